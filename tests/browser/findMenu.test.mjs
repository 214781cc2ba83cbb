// The find tools in the page: window, keys, histories, marker, result list, replace cycles,
// all-tabs commands, go to line and colour conversion.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from '../harness/browser.mjs';
import { openViewsPage, loadDocument, readViews, focusEditorAt, focusCodeAt } from './viewsPage.mjs';

const Y = '\u00ff';
let b;

before(async () => {
  b = await startBrowser();
});

after(async () => {
  await b.close();
});

async function freshPage(content = '') {
  const page = await openViewsPage(b);
  await loadDocument(page, content);
  return page;
}

const message = (page) => page.evaluate(async () => {
  const bar = await import('/src/statusBar.js');
  return (bar.getStatusSlot('message') || {}).value || '';
});
const alertText = (page) => page.$eval('.modal-window .confirm-message', (el) => el.textContent);
const markerBoxes = (page) => page.$$eval('.find-marker-box', (boxes) => boxes.length);

async function openFind(page, key = 'Control+F') {
  await page.keyboard.press(key);
  await page.waitForSelector('.find-replace-window');
}

async function typeFind(page, text, selector = '.fr-find-input') {
  await page.fill(selector, text);
}

async function answerModal(page, button = '확인') {
  const win = await page.waitForSelector('.modal-window');
  await page.click(`.modal-footer button:has-text("${button}")`);
  await win.waitForElementState('hidden');
}

async function check(page, label, on = true) {
  const box = page.locator('.find-replace-window label', { hasText: label }).locator('input');
  if ((await box.isChecked()) !== on) await box.click();
}

// documents: raw codes; makes the first one active and returns their ids
async function openDocuments(page, contents) {
  return page.evaluate(async (list) => {
    const store = await import('/src/state.js');
    const views = await import('/src/syncViews.js');
    const first = store.getActiveDocument();
    views.setDocumentContent(list[0], { source: 'session', dirty: false });
    const ids = [first.id];
    for (const [i, content] of list.slice(1).entries()) {
      ids.push(store.createDocument({ content, name: `doc${i + 2}.txt` }).id);
    }
    first.currentFileName = 'doc1.txt';
    views.activateDocumentInViews(ids[0]);
    return ids;
  }, contents);
}

test('Ctrl+F with a code-view selection prefills its visible form with the editor target; tabs and keys', async () => {
  const page = await freshPage(`x${Y}c1ab\\ncd y`);
  await page.evaluate(() => {
    const code = document.getElementById('codeText');
    code.focus();
    code.setSelectionRange(1, 10);
  });
  await openFind(page);
  assert.equal(await page.inputValue('.fr-find-input'), 'ab\\ncd');
  assert.equal(await page.isChecked('.find-replace-window input[value="editor"]'), true);
  assert.equal(await page.$eval('.fr-tab.selected', (el) => el.dataset.tab), 'find');
  assert.equal(await page.isVisible('.fr-replace-input'), false);
  // Alt+Enter off the replace tab switches to it; Ctrl+K to the colour tab and back with Ctrl+F
  await page.keyboard.press('Alt+Enter');
  assert.equal(await page.$eval('.fr-tab.selected', (el) => el.dataset.tab), 'replace');
  assert.equal(await page.isVisible('.fr-replace-input'), true);
  assert.equal(await page.isEnabled('.fr-swap'), true);
  await page.keyboard.press('Control+K');
  assert.equal(await page.isVisible('#frColorFrom'), true);
  assert.equal(await page.isVisible('.fr-find-input'), false);
  await page.keyboard.press('Control+F');
  assert.equal(await page.isEnabled('.fr-swap'), false);
  // F3 is swallowed with its status
  await page.focus('.fr-find-input');
  await page.keyboard.press('F3');
  assert.equal(await message(page), 'F3 브라우저 찾기 동작 차단');
  // Enter finds next, Ctrl+Enter finds all
  await page.keyboard.press('Enter');
  assert.equal(await message(page), '편집창에서 다음 찾음');
  assert.equal(await markerBoxes(page), 2);
  await page.keyboard.press('Control+Enter');
  assert.equal(await message(page), '모두 찾기: 1개');
  assert.equal(await page.$eval('.fr-count', (el) => el.textContent), '일치: 1개');
  // Escape closes an open popup first, then the window
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.isVisible('.fr-history-popup'), true);
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('.fr-history-popup'), false);
  assert.equal(await page.isVisible('.find-replace-window'), true);
  assert.equal(await page.evaluate(() => document.activeElement.classList.contains('fr-find-input')), true);
  await page.keyboard.press('Escape');
  assert.equal(await page.$('.find-replace-window'), null);
  assert.equal(await page.$('.find-marker-overlay'), null);
  // reopening shows the last texts; the active code view chooses the code target
  await focusCodeAt(page, 0);
  await openFind(page, 'Control+H');
  assert.equal(await page.inputValue('.fr-find-input'), 'ab\\ncd');
  assert.equal(await page.isChecked('.find-replace-window input[value="code"]'), true);
  // the preset twice, the exchange of the two texts and the clear button of the replace tab
  await page.click('.fr-preset');
  await page.click('.fr-preset');
  assert.deepEqual([await page.inputValue('.fr-find-input'), await page.inputValue('.fr-replace-input')], ['@Myc', `${Y}c`]);
  await page.click('.fr-swap');
  assert.deepEqual([await page.inputValue('.fr-find-input'), await page.inputValue('.fr-replace-input')], [`${Y}c`, '@Myc']);
  assert.equal(await message(page), '찾을 문자열과 바꿀 문자열 교환');
  await page.click('.fr-clear');
  assert.deepEqual([await page.inputValue('.fr-find-input'), await page.inputValue('.fr-replace-input')], ['', '']);
  assert.equal(await message(page), '찾기/바꾸기 입력란 모두 지우기');
  await page.click('.fr-find-next');
  assert.equal(await message(page), '찾을 문자열을 입력하세요');
  assert.deepEqual(page.pageErrors, []);
});

test('per-input undo keeps 20 values and the history drop-down works by mouse and by keys', async () => {
  const page = await freshPage('one two');
  await focusEditorAt(page, 0);
  await openFind(page);
  await page.keyboard.type('abcdefghijklmnopqrstuvwxy');
  for (let i = 0; i < 19; i += 1) await page.keyboard.press('Control+Z');
  assert.equal(await page.inputValue('.fr-find-input'), 'abcdef');
  await page.keyboard.press('Control+Z');
  assert.equal(await page.inputValue('.fr-find-input'), 'abcdef');
  assert.equal(await message(page), '입력칸 실행취소할 내용 없음');
  await page.keyboard.press('Control+Y');
  assert.equal(await page.inputValue('.fr-find-input'), 'abcdefg');
  await page.keyboard.press('Control+Shift+Z');
  assert.equal(await page.inputValue('.fr-find-input'), 'abcdefgh');
  // outside the two inputs only the status answers
  await page.focus('.find-replace-window input[value="code"]');
  await page.keyboard.press('Control+Z');
  assert.equal(await message(page), '찾기/바꾸기 입력칸에 커서가 있을 때만 입력칸 실행취소가 적용됩니다.');

  await page.evaluate(async () => {
    const prefs = await import('/src/preferences.js');
    prefs.saveSearchHistory(['two', 'one']);
  });
  await page.fill('.fr-find-input', '');
  // a press in the arrow zone toggles the popup without moving the caret
  const box = await page.locator('.fr-find-input').boundingBox();
  await page.mouse.click(box.x + box.width - 10, box.y + box.height / 2);
  assert.deepEqual(await page.$$eval('.fr-history-item', (items) => items.map((i) => i.textContent)), ['two', 'one']);
  await page.mouse.click(box.x + 40, box.y + box.height / 2);
  assert.equal(await page.isVisible('.fr-history-popup'), false, 'a press left of the arrow zone closes it');
  await page.mouse.click(box.x + box.width - 30, box.y + box.height / 2);
  assert.equal(await page.isVisible('.fr-history-popup'), true);
  await page.mouse.click(box.x + box.width - 10, box.y + box.height / 2);
  assert.equal(await page.isVisible('.fr-history-popup'), false);
  // Up opens at the last item; Enter on it fills the input and does not search
  await page.focus('.fr-find-input');
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.$eval('.fr-history-item.active', (el) => el.textContent), 'one');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.$eval('.fr-history-item.active', (el) => el.textContent), 'two');
  await page.keyboard.press('Enter');
  assert.equal(await page.inputValue('.fr-find-input'), 'two');
  assert.equal(await page.isVisible('.fr-history-popup'), false);
  assert.equal(await markerBoxes(page), 0);
  // a limit of 0 leaves every popup empty, whatever the input holds
  await page.evaluate(async () => {
    const prefs = await import('/src/preferences.js');
    prefs.setPreferences({ searchHistoryLimit: 0 });
  });
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.$eval('.fr-history-popup', (el) => el.textContent), '최근 검색어 없음');
  assert.deepEqual(page.pageErrors, []);
});

test('the marker: boxes per wrapped line, cleared by typing, by a press in a view and by a switch of documents', async () => {
  const long = `${'w '.repeat(30)}${'HIT'.repeat(60)} tail`;
  const page = await freshPage(long);
  await page.evaluate(() => {
    const editor = document.getElementById('editorText');
    editor.style.width = '300px';
  });
  await focusEditorAt(page, 2);
  await openFind(page);
  await typeFind(page, 'HIT'.repeat(60));
  await page.keyboard.press('Enter');
  assert.ok(await markerBoxes(page) >= 2, 'a wrapped hit has one box per line piece');
  assert.deepEqual((await readViews(page)).editorSelection, [2, 2], 'the selection never moves');
  assert.equal(await page.$eval('.find-marker-overlay', (el) => getComputedStyle(el).zIndex), '260');
  // typing in the document removes it and ends the replace state
  await page.keyboard.press('Enter');
  await page.focus('#editorText');
  await page.keyboard.type('z');
  assert.equal(await markerBoxes(page), 0);
  // a press in a view removes it
  await page.focus('.fr-find-input');
  await page.keyboard.press('Enter');
  assert.ok(await markerBoxes(page) >= 1);
  const code = await page.locator('#codeText').boundingBox();
  await page.mouse.click(code.x + code.width - 30, code.y + code.height - 30);
  assert.equal(await markerBoxes(page), 0);
  // a switch of documents removes it
  await page.focus('.fr-find-input');
  await page.keyboard.press('Enter');
  assert.ok(await markerBoxes(page) >= 1);
  await page.evaluate(async () => {
    const store = await import('/src/state.js');
    const views = await import('/src/syncViews.js');
    const active = store.getActiveDocument().id;
    const other = store.createDocument({ content: 'other' }).id;
    store.setActiveDocumentId(active);
    views.activateDocumentInViews(other);
  });
  assert.equal(await markerBoxes(page), 0);
  assert.deepEqual(page.pageErrors, []);
});

test('without wrapping the marker stands on the hit\'s line of a long document', async () => {
  const lines = [];
  for (let i = 0; i < 1500; i += 1) lines.push(i === 700 ? 'line 700 has the NEEDLE here' : `line ${i} plain text`);
  const page = await freshPage(lines.join('\\n'));
  await page.waitForFunction(() => document.getElementById('editorText').classList.contains('wrap-disabled'));
  await focusEditorAt(page, 0);
  await openFind(page);
  await typeFind(page, 'NEEDLE');
  await page.keyboard.press('Enter');
  const place = await page.evaluate(() => {
    const box = document.querySelector('.find-marker-box').getBoundingClientRect();
    const editor = document.getElementById('editorText');
    const style = getComputedStyle(editor);
    const top = editor.getBoundingClientRect().top + editor.clientTop + parseFloat(style.paddingTop);
    return { box: box.top, line: top + 700 * parseFloat(style.lineHeight) - editor.scrollTop };
  });
  assert.ok(Math.abs(place.box - place.line) < 3, JSON.stringify(place));
  assert.deepEqual(page.pageErrors, []);
});

test('find all: 500 rows and a closing line; code lines count \\n literals; a row shows its hit', async () => {
  const page = await freshPage(`${'ab '.repeat(501)}`);
  await focusEditorAt(page, 0);
  await openFind(page);
  await typeFind(page, 'ab');
  await page.click('.fr-find-all');
  assert.equal(await page.$$eval('.fr-result-row', (rows) => rows.length), 500);
  assert.equal(await page.$eval('.fr-results-more', (el) => el.textContent), '표시는 500개까지만 합니다. 나머지 1개는 생략.');
  assert.equal(await page.$eval('.fr-results-summary', (el) => el.textContent), '총 501개');
  assert.equal(await page.$eval('.fr-count-value', (el) => el.textContent), '501개');
  // any change of an option empties the panel again
  await check(page, '대소문자 구분');
  assert.equal(await page.isVisible('.fr-results'), false);

  await loadDocument(page, 'a\\nb\\nc HIT <b>x</b>');
  await check(page, '코드창 기준');
  await typeFind(page, 'HIT');
  await page.click('.fr-find-all');
  const row = await page.$eval('.fr-result-row', (el) => el.textContent);
  assert.ok(row.startsWith('1. 3행 3열'), row);
  assert.ok(row.includes('<b>x</b>'), 'snippets are text, not markup');
  await page.click('.fr-result-row');
  assert.equal(await message(page), '3행 3열로 이동');
  assert.equal(await markerBoxes(page), 1);
  assert.equal(await page.$$eval('.fr-result-row.selected', (rows) => rows.length), 1);
  assert.deepEqual(page.pageErrors, []);
});

test('replace cycle: at once after Find next, preview first otherwise, typing ends the cycle', async () => {
  const page = await freshPage('aXa aXa');
  await focusEditorAt(page, 0);
  await openFind(page, 'Control+H');
  await typeFind(page, 'a');
  await typeFind(page, 'aa', '.fr-replace-input');
  await check(page, '대소문자 구분');
  // no current hit: only a preview
  await page.click('.fr-replace');
  assert.equal((await readViews(page)).raw, 'aXa aXa');
  assert.equal(await message(page), '바꿀 대상 표시');
  await page.click('.fr-replace');
  assert.equal((await readViews(page)).raw, 'aaXa aXa');
  assert.equal(await message(page), '바꾸기 완료: 다음 대상 표시');
  // the previewed hit is the old second a, not the inserted one
  assert.deepEqual(await page.evaluate(async () => (await import('/src/findMenu.js')).getFindMarker()),
    { documentId: await page.evaluate(async () => (await import('/src/state.js')).getActiveDocumentId()), target: 'editor', start: 3, end: 4, kind: 'replace-next', text: 'a' });
  // typing into the document ends the cycle: the next press previews again
  await focusEditorAt(page, 8);
  await page.keyboard.type('!');
  await page.click('.fr-replace');
  assert.equal(await message(page), '바꿀 대상 표시');
  assert.equal((await readViews(page)).raw, 'aaXa aXa!');
  // Replace right after Find next replaces the hit found
  await page.click('.fr-find-next');
  await page.click('.fr-replace');
  assert.equal(await message(page), '바꾸기 완료: 다음 대상 표시');
  assert.equal((await readViews(page)).undo, 3, 'two replacements and the typing');
  assert.deepEqual(page.pageErrors, []);
});

test('editor-target replace: a backslash put before n or u0041 stays a backslash, by Replace and by Replace all', async () => {
  const page = await freshPage('xn xu0041 xn');
  await focusEditorAt(page, 0);
  await openFind(page, 'Control+H');
  await typeFind(page, 'x');
  await typeFind(page, '\\', '.fr-replace-input');
  await page.click('.fr-replace');
  await page.click('.fr-replace');
  assert.equal((await readViews(page)).raw, `\\${Y}c0n xu0041 xn`);
  await page.click('.fr-replace-all');
  await answerModal(page);
  const views = await readViews(page);
  assert.equal(views.raw, `\\${Y}c0n \\${Y}c0u0041 \\${Y}c0n`);
  assert.equal(views.editor, '\\n \\u0041 \\n');
  assert.deepEqual(page.pageErrors, []);
});

test('replace leaves a hit that splits an emoji and says so in replace all', async () => {
  const page = await freshPage('a\u{1f600}b');
  await focusEditorAt(page, 0);
  await openFind(page, 'Control+H');
  await check(page, '와일드카드');
  await typeFind(page, '?');
  await typeFind(page, '-', '.fr-replace-input');
  // Replace passes over the two halves and previews the next whole hit instead
  for (let press = 0; press < 5; press += 1) await page.click('.fr-replace');
  assert.equal((await readViews(page)).raw, '-\u{1f600}-');
  assert.equal(await message(page), '바꾸기 완료: 다음 대상 표시');
  // and so does the all-tabs Replace
  await loadDocument(page, 'a\u{1f600}b');
  await focusEditorAt(page, 0);
  await check(page, '모든 탭 전체');
  await check(page, '되돌아찾기', false);
  for (let press = 0; press < 5; press += 1) await page.click('.fr-replace');
  assert.equal((await readViews(page)).raw, '-\u{1f600}-');
  assert.equal(await message(page), '바꾸기 완료: 모든 탭에 다음 대상 없음');
  await check(page, '모든 탭 전체', false);
  await loadDocument(page, 'a\u{1f600}b');
  await page.click('.fr-replace-all');
  assert.equal(await alertText(page), '4개 항목을 모두 바꾸겠습니까?');
  await answerModal(page);
  assert.equal((await readViews(page)).raw, '-\u{1f600}-');
  assert.equal(await message(page), '모두 바꾸기 완료: 2개 (2개 건너뜀)');
  assert.deepEqual(page.pageErrors, []);
});

test('all-tabs replace all: one undo entry per changed document, the first active again, 2 tabs named', async () => {
  const page = await freshPage('');
  const ids = await openDocuments(page, ['one cat', 'no hits here', 'cat cat']);
  await focusEditorAt(page, 0);
  await openFind(page, 'Control+H');
  await typeFind(page, 'cat');
  await typeFind(page, 'dog', '.fr-replace-input');
  await check(page, '모든 탭 전체');
  await page.click('.fr-replace-all');
  assert.equal(await alertText(page), '3개 항목을 2개 탭에서 모두 바꾸겠습니까?');
  await answerModal(page);
  const state = await page.evaluate(async () => {
    const store = await import('/src/state.js');
    return { active: store.getActiveDocumentId(), docs: store.listDocuments().map((d) => [d.documentText, d.undoStack.length]) };
  });
  assert.equal(state.active, ids[0]);
  assert.deepEqual(state.docs, [['one dog', 1], ['no hits here', 0], ['dog dog', 1]]);
  assert.equal(await message(page), '모든 탭 모두 바꾸기 완료: 3개 / 2개 탭');
  // find next across the tabs moves to the next document with a hit
  await typeFind(page, 'dog');
  await page.evaluate(() => {
    const editor = document.getElementById('editorText');
    editor.setSelectionRange(7, 7);
  });
  await check(page, '이전 방향', false);
  await page.click('.fr-find-next');
  assert.equal(await message(page), '모든 탭 다음 찾음: doc3.txt');
  assert.equal(await page.evaluate(async () => (await import('/src/state.js')).getActiveDocumentId()), ids[2]);
  // and find all lists every document's hits with its tab label
  await page.click('.fr-find-all');
  const rows = await page.$$eval('.fr-result-place', (places) => places.map((p) => p.textContent));
  assert.deepEqual(rows, ['1. doc1.txt · 1행 5열', '2. doc3.txt · 1행 1열', '3. doc3.txt · 1행 5열']);
  assert.deepEqual(page.pageErrors, []);
});

// A change of a document while the question is open (a reload from disk, a recovery) leaves the
// hits pointing at the old text.
test('replace all does nothing once a document changed while its question was open, in one tab and in all tabs', async () => {
  const changeWhileAsked = (page, documentId, text) => page.evaluate(async ([id, next]) => {
    const store = await import('/src/state.js');
    const views = await import('/src/syncViews.js');
    await new Promise((resolve) => {
      const seen = () => document.querySelector('.modal-window .modal-footer button');
      if (seen()) resolve();
      else new MutationObserver((_, observer) => { if (seen()) { observer.disconnect(); resolve(); } }).observe(document.body, { childList: true, subtree: true });
    });
    const active = store.getActiveDocumentId();
    if (id !== active) views.activateDocumentInViews(id);
    views.applyDocumentTextAction(next, { label: 'reloaded', actionType: 'reload' });
    if (id !== active) views.activateDocumentInViews(active);
  }, [documentId, text]);
  const texts = (page) => page.evaluate(async () => (await import('/src/state.js')).listDocuments().map((d) => d.documentText));
  const page = await freshPage('');
  const ids = await openDocuments(page, ['one cat', 'cat cat']);
  await focusEditorAt(page, 0);
  await openFind(page, 'Control+H');
  await typeFind(page, 'cat');
  await typeFind(page, 'dog', '.fr-replace-input');
  for (const { allTabs, changed, text, status } of [
    { allTabs: false, changed: 0, text: 'a cat and one cat', status: '문서가 바뀌어 모두 바꾸기를 하지 않았습니다' },
    { allTabs: true, changed: 1, text: 'cat, then cat cat', status: '문서가 바뀌어 모든 탭 모두 바꾸기를 하지 않았습니다' },
  ]) {
    await check(page, '모든 탭 전체', allTabs);
    const before = await texts(page);
    await page.click('.fr-replace-all');
    await changeWhileAsked(page, ids[changed], text);
    await answerModal(page);
    const want = before.slice();
    want[changed] = text;
    assert.deepEqual(await texts(page), want);
    assert.equal(await message(page), status);
  }
  // with nothing changed meanwhile it runs
  await page.click('.fr-replace-all');
  await answerModal(page);
  assert.deepEqual(await texts(page), ['a dog and one dog', 'dog, then dog dog']);
  assert.deepEqual(page.pageErrors, []);
});

test('while the code view is paused: nothing found there alone; all tabs preview in the raw code but never replace there', async () => {
  const page = await freshPage('');
  await openDocuments(page, [`cat ${'x'.repeat(40000)}`, 'cat']);
  await page.waitForFunction(() => document.body.classList.contains('large-text-mode'));
  await focusEditorAt(page, 0);
  await openFind(page, 'Control+H');
  await check(page, '코드창 기준');
  await typeFind(page, 'cat');
  await typeFind(page, 'dog', '.fr-replace-input');
  await page.click('.fr-find-next');
  assert.equal(await alertText(page), '찾는 문자열이 없습니다.');
  await answerModal(page);
  await check(page, '모든 탭 전체');
  await page.click('.fr-replace');
  assert.equal(await message(page), '바꿀 대상 표시: doc1.txt');
  for (let press = 0; press < 2; press += 1) {
    await page.click('.fr-replace');
    assert.equal(await page.evaluate(async () => {
      const bar = await import('/src/statusBar.js');
      return (bar.getStatusSlot('alert') || {}).value;
    }), '코드창 보류 중에는 코드창 기준으로 바꿀 수 없습니다.');
  }
  assert.ok((await readViews(page)).raw.startsWith('cat '));
  assert.deepEqual(page.pageErrors, []);
});

test('go to line: digits only, 0 alerts and still enters the history, the caret goes to the line', async () => {
  const page = await freshPage('one\\ntwo\\nthree');
  await focusEditorAt(page, 0);
  await page.keyboard.press('Control+T');
  await page.waitForSelector('#lineNumberInput');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'lineNumberInput');
  await page.keyboard.type('1234567');
  assert.equal(await page.inputValue('#lineNumberInput'), '123456');
  await page.fill('#lineNumberInput', '0');
  await page.keyboard.press('Enter');
  assert.equal(await alertText(page), '행 번호는 1 이상의 숫자여야 합니다.');
  await answerModal(page);
  await page.fill('#lineNumberInput', '9');
  await page.keyboard.press('Enter');
  assert.equal(await alertText(page), '전체 행수(3행)보다 큰 행 번호는 입력할 수 없습니다.');
  await answerModal(page);
  assert.deepEqual(await page.evaluate(async () => (await import('/src/preferences.js')).getLineHistory()), ['9', '0']);
  // Down opens the line history; Enter on an item fills the input and moves nothing
  await page.fill('#lineNumberInput', '');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  assert.equal(await page.inputValue('#lineNumberInput'), '0');
  assert.deepEqual((await readViews(page)).editorSelection, [0, 0]);
  await page.fill('#lineNumberInput', '2');
  await page.keyboard.press('Enter');
  assert.equal(await page.$('#lineNumberInput'), null);
  assert.deepEqual((await readViews(page)).editorSelection, [7, 7]);
  assert.equal(await message(page), '2행 끝으로 이동');
  await page.keyboard.press('Control+T');
  await page.waitForSelector('#lineNumberInput');
  assert.equal(await page.inputValue('#lineNumberInput'), '2');
  await page.click('.goto-line-window label:has-text("행의 시작") input');
  await page.click('.goto-line-ok');
  assert.deepEqual((await readViews(page)).editorSelection, [4, 4]);
  assert.deepEqual(page.pageErrors, []);
});

test('colour tab: swap in one pass as one undo step, explicit codes only, confirmations', async () => {
  const page = await freshPage(`lead ${Y}c1red ${Y}c2green ${Y}c1more`);
  await focusEditorAt(page, 0);
  await openFind(page, 'Control+K');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'frColorFrom');
  assert.equal(await page.inputValue('#frColorFrom'), `${Y}c0`);
  assert.equal(await page.inputValue('#frColorTo'), `${Y}cE`);
  // the same colour twice: a warning and no conversion
  await page.selectOption('#frColorTo', `${Y}c0`);
  assert.equal(await page.isVisible('.fr-color-warning'), true);
  await page.click('.fr-color-buttons button:text-is("색상변환")');
  assert.equal(await message(page), '같은 색상이 선택되어 색상변환을 실행하지 않았습니다');
  // ÿc0 is not used explicitly: the uncoloured beginning stays as it is
  await page.selectOption('#frColorTo', `${Y}cE`);
  await page.click('.fr-color-buttons button:text-is("색상변환")');
  await answerModal(page);
  assert.equal(await alertText(page), '변경된 색상이 없습니다.');
  await answerModal(page);
  assert.equal((await readViews(page)).undo, 0);
  // swap ÿc1 and ÿc2
  await page.selectOption('#frColorFrom', `${Y}c1`);
  await page.selectOption('#frColorTo', `${Y}c2`);
  await page.click('.fr-color-swap input');
  await page.click('.fr-color-buttons button:text-is("색상변환")');
  assert.equal(await alertText(page), '색상을 서로 바꾸시겠습니까?');
  await answerModal(page);
  assert.equal(await alertText(page), '색상이 서로 바뀌었습니다');
  await answerModal(page);
  const views = await readViews(page);
  assert.equal(views.raw, `lead ${Y}c2red ${Y}c1green ${Y}c2more`);
  assert.equal(views.undo, 1);
  // a cancelled confirmation changes nothing
  await page.click('.fr-color-buttons button:text-is("색상변환")');
  await answerModal(page, '취소');
  assert.equal(await message(page), '색상변환 취소');
  assert.deepEqual(page.pageErrors, []);
});
