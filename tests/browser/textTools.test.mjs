// The text tools in the page: clipboard rules through the page's and a host's clipboard, native copy
// and cut of the editor view, undo refusals, the clean-up window, tab implementation and restoration,
// JSON key extraction, U+2060 and code-point insertion.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from '../harness/browser.mjs';
import { openViewsPage, loadDocument, readViews, focusEditorAt, focusCodeAt, waitUntil } from './viewsPage.mjs';

const Y = '\u00ff';
let b;

before(async () => {
  b = await startBrowser();
});

after(async () => {
  await b.close();
});

async function freshPage(content = '', options) {
  const page = await openViewsPage(b, undefined, options);
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  await loadDocument(page, content);
  return page;
}

const slot = (page, name) => page.evaluate(async (which) => {
  const bar = await import('/src/statusBar.js');
  return (bar.getStatusSlot(which) || {}).value || '';
}, name);
const message = (page) => slot(page, 'message');

// Starts a command without waiting for it (its dialogs are answered by the test).
const startCommand = (page, id) => page.evaluate((command) => {
  window.__command = import('/src/menuBar.js').then((m) => m.runCommand(command));
}, id);
const commandDone = (page) => page.evaluate(() => window.__command);

// Presses a button of the topmost dialog and returns the dialog's message.
async function answerModal(page, value = 'ok') {
  await page.waitForSelector('.modal-layer .modal-footer button');
  return page.evaluate((wanted) => {
    const layers = document.querySelectorAll('.modal-layer');
    const top = layers[layers.length - 1];
    const text = top.querySelector('.confirm-message')?.textContent ?? '';
    top.querySelector(`.modal-footer button[data-modal-value="${wanted}"]`).click();
    return text;
  }, value);
}

const selectEditor = (page, start, end) => page.evaluate(([s, e]) => {
  const editor = document.getElementById('editorText');
  editor.focus();
  editor.setSelectionRange(s, e);
}, [start, end]);

test('copy from the editor view carries the colour code; pasting it as text into the code view keeps it', async () => {
  const page = await freshPage(`ab ${Y}c1word${Y}c0 cd\uE031`);
  await selectEditor(page, 3, 7);
  await page.evaluate(() => import('/src/editMenu.js').then((m) => m.copy()));
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `${Y}c1word`);
  assert.equal(await message(page), '편집창 복사');

  // the native copy of the editor view follows the same rules
  await selectEditor(page, 9, 11);
  await page.keyboard.press('Control+c');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'd\\uE031');
  await page.evaluate(() => import('/src/preferences.js').then((m) => m.setPreferences({ editorCopyUnicodeMode: 'omit' })));
  await page.keyboard.press('Control+c');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'd');
  await page.evaluate(() => import('/src/preferences.js').then((m) => m.setPreferences({ editorCopyUnicodeMode: 'escape' })));

  await page.evaluate((text) => navigator.clipboard.writeText(text), `${Y}c1word\nx`);
  const before = await readViews(page);
  await focusCodeAt(page);
  await page.evaluate(() => import('/src/editMenu.js').then((m) => m.pastePlainText()));
  const after = await readViews(page);
  assert.equal(after.raw, `${before.raw}${Y}c1word\\nx`);
  assert.equal(after.code, after.raw);
  assert.deepEqual(after.codeSelection, [after.raw.length, after.raw.length]);
  assert.equal(after.undo, before.undo + 1);
  assert.equal(await message(page), '텍스트로 붙여넣기');

  // the code view's own copy is the selected code exactly
  await page.evaluate(() => {
    const code = document.getElementById('codeText');
    code.focus();
    code.setSelectionRange(0, 7);
  });
  await page.evaluate(() => import('/src/editMenu.js').then((m) => m.copy()));
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `ab ${Y}c1w`);
  assert.equal(await message(page), '복사');
  await page.context().close();
});

test('native cut of the editor view: clipboard first, then one undo step', async () => {
  const page = await freshPage(`${Y}c1abc ${Y}c2def`);
  await selectEditor(page, 0, 3);
  await page.keyboard.press('Control+x');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `${Y}c1abc`);
  const v = await readViews(page);
  assert.equal(v.editor, ' def');
  assert.deepEqual(v.editorSelection, [0, 0]);
  assert.equal(v.undo, 1);
  assert.equal(await message(page), '잘라내기');
  // the code view's native cut stays the browser's own
  await page.evaluate(() => {
    const code = document.getElementById('codeText');
    code.focus();
    code.setSelectionRange(0, 1);
  });
  await page.keyboard.press('Control+x');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), (v.raw)[0]);
  await page.context().close();
});

// A stand-in host whose clipboard can be told to fail.
const FAKE_HOST = () => {
  window.__clipboard = 'from host';
  window.__failWrite = '';
  window.glsmHost = {
    invoke(command, args) {
      if (command === 'take_pending_open_file_paths') return Promise.resolve([]);
      if (command === 'read_clipboard_text') return Promise.resolve(window.__clipboard);
      if (command === 'write_clipboard_text') {
        if (window.__failWrite) return Promise.reject(window.__failWrite);
        window.__clipboard = args.text;
        return Promise.resolve(null);
      }
      if (command === 'set_shell_context_menu_enabled') return Promise.resolve(args.enabled);
      return Promise.resolve(null);
    },
    listen: () => Promise.resolve(() => {}),
    currentWindow: { label: 'main', onCloseRequested: () => Promise.resolve(() => {}), onFileDrop: () => Promise.resolve(() => {}) },
  };
};

test('with a host: its clipboard commands; a failed write leaves the document as it was', async () => {
  const page = await freshPage(`${Y}c1abc def`, { init: FAKE_HOST });
  await selectEditor(page, 0, 3);
  await page.evaluate(() => { window.__failWrite = 'clipboard busy'; });
  assert.equal(await page.evaluate(() => import('/src/editMenu.js').then((m) => m.cut())), false);
  assert.equal((await readViews(page)).raw, `${Y}c1abc def`);
  assert.equal(await slot(page, 'alert'), '클립보드 쓰기 실패: clipboard busy');
  // the native cut with no clipboard data on the event goes through the host as well: its write fails too
  await page.evaluate(async () => {
    (await import('/src/statusBar.js')).setStatusSlot('alert', undefined, { visible: false });
    document.getElementById('editorText').dispatchEvent(new ClipboardEvent('cut', { bubbles: true, cancelable: true }));
  });
  await waitUntil(page, async () => ((await import('/src/statusBar.js')).getStatusSlot('alert') || {}).visible === true);
  assert.equal(await slot(page, 'alert'), '클립보드 쓰기 실패: clipboard busy');
  assert.equal((await readViews(page)).raw, `${Y}c1abc def`);

  await page.evaluate(() => { window.__failWrite = ''; });
  await selectEditor(page, 0, 3);
  assert.equal(await page.evaluate(() => import('/src/editMenu.js').then((m) => m.cut())), true);
  assert.equal(await page.evaluate(() => window.__clipboard), `${Y}c1abc`);
  assert.equal((await readViews(page)).editor, ' def');

  // paste as text reads the host's clipboard; new input may take the default colour
  await page.evaluate(async () => {
    (await import('/src/colorInputPolicy.js')).setColorInputPolicy({ newInputDefaultColor: true });
    window.__clipboard = 'new';
  });
  await selectEditor(page, 4, 4);
  await page.evaluate(() => import('/src/editMenu.js').then((m) => m.pastePlainText()));
  const v = await readViews(page);
  assert.equal(v.editor, ' defnew');
  assert.match(v.raw, new RegExp(`def${Y}c0new$`));
  assert.deepEqual(v.editorSelection, [7, 7]);
  await page.context().close();
});

test('undo and redo are refused by where the focus is', async () => {
  const page = await freshPage('abc');
  await page.evaluate(() => import('/src/editMenu.js').then((m) => m.openTextCleanupDialog()));
  const cases = [
    ['.text-cleanup-run', 'undo', '입력 가능한 텍스트 박스에 커서가 없으면 실행취소/다시실행하지 않습니다.'],
    ['.text-cleanup-replacement', 'undo', '현재 입력칸 실행취소만 허용됩니다.'],
    ['.text-cleanup-replacement', 'redo', '현재 입력칸 다시 실행만 허용됩니다.'],
    ['body', 'undo', '코드창/편집창에 커서가 있을 때만 문서 실행취소/다시실행을 적용합니다.'],
  ];
  for (const [selector, kind, expected] of cases) {
    const done = await page.evaluate(async ([sel, command]) => {
      const target = document.querySelector(sel);
      if (sel === 'body') document.activeElement.blur();
      else target.focus();
      const m = await import('/src/editMenu.js');
      return m[command]();
    }, [selector, kind]);
    assert.equal(done, false);
    assert.equal(await message(page), expected, `${selector} ${kind}`);
  }
  await page.click('.text-cleanup-close');

  // in the find window the command steps the find field's own history, not the document's
  await page.keyboard.press('Control+f');
  await page.waitForSelector('.find-replace-window');
  await page.click('.fr-find-input');
  await page.keyboard.type('xy');
  await page.evaluate(() => import('/src/editMenu.js').then((m) => m.undo()));
  assert.notEqual(await page.inputValue('.fr-find-input'), 'xy');
  assert.deepEqual([(await readViews(page)).raw, (await readViews(page)).undo], ['abc', 0]);
  await page.context().close();
});

async function cleanupOptions(page) {
  return page.$$eval('.text-cleanup-window input[type="checkbox"]', (boxes) => Object.fromEntries(boxes.map((b) => [b.dataset.option, b.checked])));
}
const tick = (page, option) => page.click(`.text-cleanup-window input[data-option="${option}"]`);
const warningShown = (page) => page.isVisible('.text-cleanup-warning');

test('the clean-up window: exclusive boxes, the empty-replacement warning, result alerts', async () => {
  const page = await freshPage(`${Y}c1a\tb\tc  \\n  ${Y}c2d`);
  await page.keyboard.press('Control+l');
  await page.waitForSelector('.text-cleanup-window');
  assert.equal(await message(page), '텍스트 정리 창 열림');
  const box = await page.$eval('.text-cleanup-window', (el) => el.getBoundingClientRect().width);
  assert.equal(Math.round(box), 680);
  assert.deepEqual(await cleanupOptions(page), {
    trimLineStart: true, trimLineEnd: true, removeSpaces: false, collapseSpaces: false, removeEol: false,
    removeDuplicateEol: false, cleanupUnsafe: true, removeTabs: false, replaceTabs: false, removeZeroWidth: false,
  });
  await tick(page, 'removeSpaces');
  await tick(page, 'collapseSpaces');
  let o = await cleanupOptions(page);
  assert.deepEqual([o.removeSpaces, o.collapseSpaces], [false, true]);
  await tick(page, 'collapseSpaces');
  assert.equal(await warningShown(page), false);
  await tick(page, 'replaceTabs');
  assert.equal(await warningShown(page), true);
  await page.fill('.text-cleanup-replacement', '-');
  assert.equal(await warningShown(page), false);
  await page.fill('.text-cleanup-replacement', '');
  await tick(page, 'removeTabs');
  o = await cleanupOptions(page);
  assert.deepEqual([o.removeTabs, o.replaceTabs], [true, false]);
  assert.equal(await warningShown(page), false);
  await tick(page, 'replaceTabs');
  assert.equal(await warningShown(page), true);

  // the help link's tooltip
  await page.hover('.text-cleanup-help-link');
  assert.match(await page.$eval('.text-cleanup-tooltip', (el) => (el.hidden ? '' : el.textContent)), /방향 제어 문자/);

  // replacing tabs by nothing removes them and says so
  await page.click('.text-cleanup-run');
  assert.equal(await answerModal(page), '체크한 항목에 따라 설정된 문자열들을 제거하거나 변환하시겠습니까?');
  assert.equal(await answerModal(page), '텍스트 정리가 반영되었습니다.\n\n행 시작: 2개\n행 꼬리: 2개\n탭 문자 제거: 2개');
  assert.equal((await readViews(page)).raw, `${Y}c1abc\\n${Y}c2d`);
  await page.waitForSelector('.text-cleanup-window', { state: 'detached' });
  assert.equal(await page.isVisible('.text-cleanup-tooltip'), false);

  // the window opens again with the options of the last run; a run that changes nothing keeps it open
  await page.keyboard.press('Control+l');
  await page.waitForSelector('.text-cleanup-window');
  assert.equal((await cleanupOptions(page)).replaceTabs, true);
  await page.click('.text-cleanup-run');
  await answerModal(page);
  assert.equal(await answerModal(page), '반영된 변경 사항이 없습니다.\n\n변경된 항목 없음');
  assert.equal(await page.isVisible('.text-cleanup-window'), true);
  assert.equal((await readViews(page)).undo, 1);

  // nothing ticked, and a cancelled confirmation
  for (const [option, on] of Object.entries(await cleanupOptions(page))) if (on) await tick(page, option);
  await page.click('.text-cleanup-run');
  assert.equal(await answerModal(page), '정리할 항목을 하나 이상 선택하세요.');
  await tick(page, 'removeEol');
  await page.click('.text-cleanup-run');
  await answerModal(page, 'cancel');
  assert.equal(await answerModal(page), '텍스트 정리가 취소되었습니다.');

  await page.click('.text-cleanup-close');
  assert.equal(await page.isVisible('.text-cleanup-window'), false);
  assert.equal(await message(page), '텍스트 정리 창 닫힘');
  await page.context().close();
});

// Widths in the editor's own font (through a measurer of the page, which reads a span styled as the
// editor): the line up to each former tab against the line with its fillers.
const fillerErrors = (page, original) => page.evaluate(async (source) => {
  const { state, getActiveDocumentRendering } = await import('/src/state.js');
  const { rawCodeToVisibleText } = await import('/src/rawCodeModel.js');
  const { createTextWidthMeasurer } = await import('/src/tabConvert.js');
  const measurer = createTextWidthMeasurer({ rendering: getActiveDocumentRendering(), editorElement: document.getElementById('editorText') });
  const fillers = [...state.rawCode.matchAll(/\u00ffc6([^\u00ff]+)\u00ffc./g)].map((m) => m[1]);
  const errors = [];
  for (const line of rawCodeToVisibleText(source).split('\n')) {
    const pieces = line.split('\t');
    let logical = pieces[0];
    let rendered = pieces[0];
    for (let k = 1; k < pieces.length; k += 1) {
      const filler = fillers.shift();
      errors.push(Math.abs(measurer.width(rendered + filler) - measurer.width(`${logical}\t`)));
      if (/['"`\\]/.test(filler)) errors.push(Infinity);
      logical += `\t${pieces[k]}`;
      rendered += filler + pieces[k];
    }
  }
  return { errors, left: fillers.length, space: measurer.width(' ') };
}, original);

test('tab implementation in the built-in font under the progress overlay, and restoration', async () => {
  const lines = Array.from({ length: 30 }, (_, k) => `${Y}c1name${k}\tvalue ${k * 7}\t\tend`);
  const original = lines.join('\\n');
  const page = await freshPage(original);
  await page.evaluate(() => {
    window.__overlay = [];
    const observer = new MutationObserver(() => {
      const layer = document.querySelector('.operation-progress-layer');
      if (layer && !layer.hidden) window.__overlay.push(layer.querySelector('.operation-progress-detail').textContent);
    });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  });
  await startCommand(page, 'edit:implementTabs');
  assert.equal(await answerModal(page), '탭을 현재 글꼴/탭 너비 기준 검은 점·공백 조합으로 구현하시겠습니까?\n\n대상 탭: 90개');
  await commandDone(page);
  // the overlay was repainted on the way (every 12 tabs, or sooner when measuring takes long)
  const overlay = [...new Set(await page.evaluate(() => window.__overlay))];
  assert.ok(overlay.length >= 4 && overlay.includes('90 / 90개 탭 처리'), overlay.join('|'));
  const done = overlay.map((text) => Number(text.split(' ')[0]));
  for (let k = 1; k < done.length; k += 1) assert.ok(done[k] - done[k - 1] <= 12, overlay.join('|'));
  assert.equal(await page.isVisible('.operation-progress-layer'), false);
  const implemented = await readViews(page);
  assert.ok(!implemented.raw.includes('\t'));
  assert.equal(implemented.undo, 1);
  assert.equal(await message(page), '탭 구현: 90개');
  assert.match(implemented.raw, new RegExp(`^${Y}c1name0${Y}c6[^${Y}]+${Y}c1value 0${Y}c6`));
  // a filler is made of marks of a few pixels each: it meets its stop within one of them
  const { errors, left, space } = await fillerErrors(page, original);
  assert.equal(left, 0);
  assert.ok(Math.max(...errors) <= space, `largest miss ${Math.max(...errors)} px (space ${space} px)`);

  // back to tab characters: the document as it was
  await startCommand(page, 'edit:restoreTabs');
  await page.waitForSelector('.tab-restore-window');
  assert.equal(await page.isDisabled('.tab-restore-scope'), true);
  await answerModal(page);
  await commandDone(page);
  assert.equal((await readViews(page)).raw, original);
  assert.equal(await message(page), '탭 복원: 90개');

  // into a text of one's own: a run of adjacent fillers becomes one text, or one per tab
  await loadDocument(page, `${Y}c1a\t\t\tb`);
  await startCommand(page, 'edit:implementTabs');
  await answerModal(page);
  await commandDone(page);
  await startCommand(page, 'edit:restoreTabs');
  await page.waitForSelector('.tab-restore-window');
  await page.click('.tab-restore-custom-input');
  await page.selectOption('.tab-restore-scope', 'all-consecutive');
  await page.fill('.tab-restore-custom-input', '-');
  await page.press('.tab-restore-custom-input', 'Enter');
  await commandDone(page);
  assert.equal((await readViews(page)).raw, `${Y}c1a-b`);

  // the scope is remembered, also through a cancel
  await loadDocument(page, `${Y}c1a\t\t\tb`);
  await startCommand(page, 'edit:implementTabs');
  await answerModal(page);
  await commandDone(page);
  await startCommand(page, 'edit:restoreTabs');
  await page.waitForSelector('.tab-restore-window');
  assert.equal(await page.inputValue('.tab-restore-scope'), 'all-consecutive');
  await page.focus('.tab-restore-custom-input');
  await page.selectOption('.tab-restore-scope', 'per-tab');
  await answerModal(page, 'cancel');
  await commandDone(page);
  assert.equal(await message(page), '탭 복원 취소');
  await startCommand(page, 'edit:restoreTabs');
  await page.waitForSelector('.tab-restore-window');
  assert.equal(await page.inputValue('.tab-restore-scope'), 'per-tab');
  await page.focus('.tab-restore-custom-input');
  assert.equal(await page.isChecked('.tab-restore-option input[value="custom"]'), true);
  await page.fill('.tab-restore-custom-input', '-');
  await answerModal(page);
  await commandDone(page);
  assert.equal((await readViews(page)).raw, `${Y}c1a---b`);

  // nothing to do: no confirmation, no dialog answer needed
  await loadDocument(page, 'plain');
  await page.evaluate(() => import('/src/editMenu.js').then((m) => m.implementTabs()));
  assert.equal(await message(page), '탭 구현: 변환할 탭 없음');
  assert.equal(await page.isVisible('.modal-layer'), false);
  await page.context().close();
});

test('a document switch under the progress overlay leaves both documents unchanged', async () => {
  const original = Array.from({ length: 400 }, (_, k) => `line ${k}\tcell\tcell`).join('\n');
  const page = await freshPage(original);
  await page.evaluate(() => {
    window.__command = import('/src/editMenu.js').then((m) => m.implementTabs());
  });
  await answerModal(page);
  await page.waitForSelector('.operation-progress-layer:not([hidden])');
  const otherId = await page.evaluate(async () => {
    // what a hand-over does: a new document tab becomes active
    const store = await import('/src/state.js');
    const views = await import('/src/syncViews.js');
    const id = store.createDocument({ content: 'other\tdoc', name: 'other.txt' }).id;
    views.activateDocumentInViews(id);
    return id;
  });
  assert.equal(await commandDone(page), false);
  assert.equal(await message(page), '탭 구현 취소: 문서가 바뀌었습니다');
  const contents = await page.evaluate(async (id) => {
    const store = await import('/src/state.js');
    return store.listDocuments().map((doc) => [doc.id === id, doc.documentText, doc.undoStack.length]);
  }, otherId);
  assert.deepEqual(contents, [[false, original, 0], [true, 'other\tdoc', 0]]);

  // a drop that loads new text into the converted document itself
  await loadDocument(page, original);
  await page.evaluate(() => {
    window.__command = import('/src/editMenu.js').then((m) => m.implementTabs());
  });
  await answerModal(page);
  await page.waitForSelector('.operation-progress-layer:not([hidden])');
  await page.evaluate(async () => {
    const views = await import('/src/syncViews.js');
    views.setDocumentContent('dropped\ttext', { source: 'file', dirty: false });
  });
  assert.equal(await commandDone(page), false);
  assert.equal(await message(page), '탭 구현 취소: 문서가 바뀌었습니다');
  assert.equal((await readViews(page)).raw, 'dropped\ttext');
  await page.context().close();
});

test('JSON key extraction window: the chosen key replaces the document; a missing key leaves it', async () => {
  const json = '[\n {"id": 1, "Key": "a", "enUS": "ÿc1First", "koKR": "첫째"},\n {"enUS": "Second\\\\u2060", "koKR": "둘째"}\n]';
  const page = await freshPage(json);
  await page.evaluate(() => import('/src/menuBar.js').then((m) => m.runCommand('edit:jsonKeyExtract')));
  await page.waitForSelector('.json-extract-window');
  assert.equal(await message(page), 'JSON 키 추출 창 열림');
  assert.equal(await page.$eval('.json-extract-language option:checked', (o) => o.textContent), 'koKR (기본값)');
  await page.selectOption('.json-extract-language', 'enUS');
  await page.click('.json-extract-run');
  assert.equal(await answerModal(page), '키를 추출하시겠습니까?');
  assert.equal(await answerModal(page), '정상적으로 추출되었습니다.\n\n추출된 항목: 2개');
  const v = await readViews(page);
  assert.equal(v.raw, `${Y}c0${Y}c1First\n\n${Y}c0Second\u2060`);
  assert.equal(v.undo, 1);
  assert.equal(await page.isVisible('.json-extract-window'), false);
  assert.equal(await message(page), 'JSON 키 추출 창 닫힘');

  await loadDocument(page, '{"x": "koKR"}');
  await page.evaluate(() => import('/src/editMenu.js').then((m) => m.openJsonKeyExtractDialog()));
  await page.waitForSelector('.json-extract-window');
  await page.click('.json-extract-run');
  await answerModal(page);
  assert.equal(await answerModal(page), '예기치 못한 오류로 인해 추출이 취소되었습니다.\n\n선택한 언어 키(koKR)를 찾지 못했습니다.');
  assert.equal((await readViews(page)).raw, '{"x": "koKR"}');
  assert.equal(await message(page), 'JSON 키 추출 취소');
  assert.equal(await page.isVisible('.json-extract-window'), true);
  await page.click('.json-extract-close');
  await page.context().close();
});

test('U+2060 removal and code-point insertion in both views', async () => {
  const page = await freshPage(`a\u2060b\\U2060c`);
  await startCommand(page, 'insert:removeZeroWidth');
  await answerModal(page);
  await commandDone(page);
  assert.equal((await readViews(page)).raw, 'abc');
  assert.equal(await message(page), '모든 U+2060 삭제: 2개');

  await loadDocument(page, `${Y}c\\u2060A`);
  await startCommand(page, 'insert:removeZeroWidth');
  await answerModal(page);
  await commandDone(page);
  assert.equal((await readViews(page)).raw, `${Y}c\\u2060A`);
  assert.equal(await message(page), '모든 U+2060 삭제: 변경 없음');

  await loadDocument(page, 'ab');
  await focusCodeAt(page, 1);
  await page.evaluate(() => import('/src/insertMenu.js').then((m) => m.insertUnicodeGlyph('1F600')));
  assert.equal((await readViews(page)).raw, 'a\\uD83D\\uDE00b');
  assert.equal(await message(page), 'U+1F600 입력');
  await focusEditorAt(page, 0);
  await page.evaluate(() => import('/src/insertMenu.js').then((m) => m.insertUnicodeGlyph('U+E031')));
  assert.equal((await readViews(page)).editor.slice(0, 1), '\uE031');
  assert.equal(await page.evaluate(() => import('/src/insertMenu.js').then((m) => m.insertUnicodeGlyph('D800'))), false);
  assert.equal(await slot(page, 'alert'), '유효한 유니코드 주소가 아닙니다.');
  await page.context().close();
});
