// Open, save and colour application in the real main page, without the host (file
// chooser and download) and with a fake host interface (bridge calls recorded).
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import { startBrowser, waitUntil } from '../harness/browser.mjs';

const BEGIN = '-----BEGIN GLS DISPLAY SETTINGS-----';

// Installed before the page's scripts: an in-memory host with files, dialog answers and failures.
function fakeHostInit() {
  // hold[command]: its calls wait in `held` until the test lets them through (answered then)
  const fake = { calls: [], files: {}, openAnswer: null, saveAnswer: null, fail: {}, settings: '{}', hold: {}, held: [] };
  window.__fake = fake;
  const answer = (command, args) => {
    switch (command) {
      case 'read_settings_json': return fake.settings;
      case 'write_settings_json': fake.settings = args.content; return null;
      case 'open_file_dialog': return fake.openAnswer;
      case 'read_file_at_path':
        if (Object.prototype.hasOwnProperty.call(fake.files, args.path)) return { path: args.path, content: fake.files[args.path] };
        throw 'The system cannot find the file specified. (os error 2)';
      case 'file_exists': return Object.prototype.hasOwnProperty.call(fake.files, args.path);
      case 'save_file_at_path': fake.files[args.path] = args.content; return args.path;
      case 'save_file_dialog':
        if (!fake.saveAnswer) return null;
        fake.files[fake.saveAnswer] = args.content;
        return fake.saveAnswer;
      case 'take_pending_open_file_paths': return [];
      case 'read_recovery_documents': return fake.recovery || null;
      case 'get_default_save_directory': return 'C:\\Docs';
      default: return null;
    }
  };
  window.glsmHost = {
    invoke(command, args) {
      fake.calls.push({ command, args });
      if (fake.fail[command]) return Promise.reject(fake.fail[command]);
      if (fake.hold[command]) {
        return new Promise((resolve, reject) => {
          fake.held.push({ command, go: () => { try { resolve(answer(command, args || {})); } catch (error) { reject(error); } } });
        });
      }
      try {
        return Promise.resolve(answer(command, args || {}));
      } catch (error) {
        return Promise.reject(error);
      }
    },
    listen() { return Promise.resolve(() => {}); },
    currentWindow: {
      label: 'main',
      onCloseRequested() { return Promise.resolve(() => {}); },
      onFileDrop() { return Promise.resolve(() => {}); },
    },
  };
}

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b.close(); });

async function openApp(init) {
  const page = await b.openPage('/index.html', init ? { init } : {});
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true', null, { timeout: 20000 });
  return page;
}

// Page-side helpers reached through the app's own modules.
const inPage = {
  docs: (page) => page.evaluate(async () => {
    const s = await import('/src/state.js');
    return s.listDocuments().map((d) => ({ id: d.id, path: d.currentFilePath, name: d.currentFileName, text: d.documentText, dirty: d.dirty }));
  }),
  active: (page) => page.evaluate(async () => {
    const s = await import('/src/state.js');
    const d = s.getActiveDocument();
    return { id: d.id, path: d.currentFilePath, name: d.currentFileName, text: d.documentText, dirty: d.dirty, undo: d.undoStack.length };
  }),
  call: (page, name, ...args) => page.evaluate(async ([n, a]) => {
    const m = await import('/src/fileMenu.js');
    return m[n](...a);
  }, [name, args]),
  statusText: (page) => page.evaluate(() => document.getElementById('statusBar').textContent),
  setEditorSelection: (page, start, end) => page.evaluate(([s, e]) => {
    const el = document.getElementById('editorText');
    el.focus();
    el.setSelectionRange(s, e);
  }, [start, end]),
};

async function loadText(page, content, path = 'C:\\Docs\\t.txt') {
  await page.evaluate(async ([c, p]) => {
    const m = await import('/src/fileMenu.js');
    await m.loadOpenedFile({ path: p, content: c }, { forceNewDocument: false });
  }, [content, path]);
}

test('no host: open through the file chooser, save as a download', async () => {
  const page = await openApp();
  try {
    const chooser = page.waitForEvent('filechooser');
    await inPage.call(page, 'openFile');
    await (await chooser).setFiles({ name: 'note.txt', mimeType: 'text/plain', buffer: Buffer.from('ÿc1ab\r\nc', 'utf8') });
    await waitUntil(page, async () => (await import('/src/state.js')).getActiveDocument().documentText === 'ÿc1ab\nc');
    const docs = await inPage.docs(page);
    assert.equal(docs.length, 2, 'a browser open always makes a new document');
    assert.match(await inPage.statusText(page), /브라우저 방식으로 파일 열기 완료/);

    const download = page.waitForEvent('download');
    assert.equal(await inPage.call(page, 'saveFile'), true);
    const file = await download;
    assert.match(file.suggestedFilename(), /\.txt$/);
    assert.equal(await fs.readFile(await file.path(), 'utf8'), 'ÿc1ab\nc');
    assert.equal((await inPage.active(page)).dirty, false);
    assert.match(await inPage.statusText(page), /다운로드 방식으로 저장/);

    const wrong = page.waitForEvent('filechooser');
    await inPage.call(page, 'openFile');
    await (await wrong).setFiles({ name: 'x.md', mimeType: 'text/plain', buffer: Buffer.from('z') });
    await page.waitForFunction(() => document.getElementById('statusBar').textContent.includes('txt 파일만 열 수 있습니다.'));
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.context().close();
  }
});

test('fake host: pristine tab, same path activates, save paths and failures', async () => {
  const page = await openApp(fakeHostInit);
  try {
    await page.evaluate(() => { window.__fake.openAnswer = { path: 'C:\\Docs\\a.txt', content: 'hello' }; });
    assert.equal(await inPage.call(page, 'openFile'), true);
    let docs = await inPage.docs(page);
    assert.equal(docs.length, 1, 'loaded into the pristine tab');
    assert.equal(docs[0].path, 'C:\\Docs\\a.txt');
    assert.equal(docs[0].name, 'a.txt');
    assert.equal(docs[0].text, 'hello');

    // the same path again: activated unchanged, no second tab
    await page.evaluate(() => { window.__fake.openAnswer = { path: 'C:\\Docs\\b.txt', content: 'bee' }; });
    await inPage.call(page, 'openFile');
    await page.evaluate(() => { window.__fake.openAnswer = { path: 'C:\\Docs\\a.txt', content: 'changed on disk' }; });
    await inPage.call(page, 'openFile');
    docs = await inPage.docs(page);
    assert.equal(docs.length, 2);
    const active = await inPage.active(page);
    assert.equal(active.path, 'C:\\Docs\\a.txt');
    assert.equal(active.text, 'hello');
    assert.match(await inPage.statusText(page), /이미 열린 문서/);

    // a failed open shows a sticky error with the host's text
    await page.evaluate(() => { window.__fake.fail.open_file_dialog = 'disk on fire'; });
    assert.equal(await inPage.call(page, 'openFile'), false);
    assert.match(await inPage.statusText(page), /파일 열기 실패: disk on fire/);
    await page.evaluate(() => { delete window.__fake.fail.open_file_dialog; });

    // save: redundant codes are cleaned first and the count reported
    await loadText(page, 'ÿc1ÿc1xÿc1y', 'C:\\Docs\\c.txt');
    await page.evaluate(() => { window.__fake.files['C:\\Docs\\c.txt'] = 'old'; });
    assert.equal(await inPage.call(page, 'saveFile'), true);
    assert.equal(await page.evaluate(() => window.__fake.files['C:\\Docs\\c.txt']), 'ÿc1xy');
    assert.match(await inPage.statusText(page), /저장 완료 \(색상코드 2개 정리\)/);
    assert.equal((await inPage.active(page)).dirty, false);
    assert.equal(
      await page.evaluate(async () => {
        const s = await import('/src/state.js');
        s.restoreUndo();
        const text = s.getActiveDocument().documentText;
        s.restoreRedo();
        return text;
      }),
      'ÿc1ÿc1xÿc1y',
      'one undo brings the removed codes back',
    );

    // the file vanished: save turns into save as and keeps the count
    await loadText(page, 'ÿc2pÿc2q', 'C:\\Docs\\gone.txt');
    await page.evaluate(() => { window.__fake.saveAnswer = 'C:\\Other\\kept.txt'; });
    assert.equal(await inPage.call(page, 'saveFile'), true);
    const calls = await page.evaluate(() => window.__fake.calls.map((c) => c.command));
    assert.ok(calls.includes('save_file_dialog'));
    assert.equal(await page.evaluate(() => window.__fake.files['C:\\Other\\kept.txt']), 'ÿc2pq');
    assert.match(await inPage.statusText(page), /다른이름으로 저장 완료 \(색상코드 1개 정리\)/);
    assert.equal((await inPage.active(page)).path, 'C:\\Other\\kept.txt');

    // a write failure is a sticky error and nothing is marked saved
    await loadText(page, 'dirty me', 'C:\\Docs\\d.txt');
    await page.evaluate(async () => {
      window.__fake.files['C:\\Docs\\d.txt'] = '';
      window.__fake.fail.save_file_at_path = 'Access is denied. (os error 5)';
      const s = await import('/src/state.js');
      s.getActiveDocument().dirty = true;
    });
    assert.equal(await inPage.call(page, 'saveFile'), false);
    assert.match(await inPage.statusText(page), /저장 실패: Access is denied/);
    assert.equal((await inPage.active(page)).dirty, true);
    await page.evaluate(() => { delete window.__fake.fail.save_file_at_path; });

    // reveal without and with failure
    await page.evaluate(() => { window.__fake.fail.reveal_in_explorer = 'no shell'; });
    assert.equal(await inPage.call(page, 'revealCurrentFile'), false);
    assert.match(await inPage.statusText(page), /no shell/);
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.context().close();
  }
});

test('fake host: tab warning can refuse the save; the display block is written when wanted', async () => {
  const page = await openApp(fakeHostInit);
  try {
    await loadText(page, 'a\tb', 'C:\\Docs\\tab.txt');
    await page.evaluate(() => { window.__fake.files['C:\\Docs\\tab.txt'] = ''; });
    const pending = inPage.call(page, 'saveFile');
    await page.waitForSelector('text=탭 문자 저장 확인');
    await page.keyboard.press('Escape');
    assert.equal(await pending, false);
    assert.equal(await page.evaluate(() => window.__fake.files['C:\\Docs\\tab.txt']), '');
    assert.match(await inPage.statusText(page), /저장 취소/);

    // confirm with "don't show again": saved, and the next save asks nothing
    const second = inPage.call(page, 'saveFile');
    await page.waitForSelector('text=다음부터 표시 안함');
    await page.locator('label:has-text("다음부터 표시 안함") input[type=checkbox]').check();
    await page.locator('button:has-text("확인")').last().click();
    assert.equal(await second, true);
    assert.equal(await page.evaluate(() => window.__fake.files['C:\\Docs\\tab.txt']), 'a\tb');
    const prefs = await page.evaluate(async () => (await import('/src/preferences.js')).getPreferences());
    assert.equal(prefs.showTabSaveWarning, false);

    // non-default rendering: the block follows the raw code
    await page.evaluate(async () => {
      const s = await import('/src/state.js');
      s.setActiveDocumentRendering({ fontSizePt: 30, lineHeightPt: 32.5, textAlign: 'center' });
      s.getActiveDocument().dirty = true;
    });
    assert.equal(await inPage.call(page, 'saveFile'), true);
    const written = await page.evaluate(() => window.__fake.files['C:\\Docs\\tab.txt']);
    assert.ok(written.startsWith('a\tb\n\n' + BEGIN), written.slice(0, 40));
    assert.match(written, /"fontSizePt": 30/);

    // with the preference off the block stays out
    await page.evaluate(async () => {
      (await import('/src/preferences.js')).setPreferences({ saveDisplaySettingsInFile: false });
    });
    assert.equal(await inPage.call(page, 'saveFile'), true);
    assert.equal(await page.evaluate(() => window.__fake.files['C:\\Docs\\tab.txt']), 'a\tb');
  } finally {
    await page.context().close();
  }
});

test('fake host: a block with broken JSON opens the body and warns', async () => {
  const page = await openApp(fakeHostInit);
  try {
    const content = 'body\n\n' + BEGIN + '\n※\n{ broken\n-----END GLS DISPLAY SETTINGS-----';
    await page.evaluate((c) => { window.__fake.openAnswer = { path: 'C:\\Docs\\m.txt', content: c }; }, content);
    await inPage.call(page, 'openFile');
    assert.equal((await inPage.active(page)).text, 'body');
    assert.match(await inPage.statusText(page), /표시 설정 metadata를 읽지 못해/);
  } finally {
    await page.context().close();
  }
});

test('fake host: replaced invalid bytes warn until the next action; a large document keeps its mode message', async () => {
  const page = await openApp(fakeHostInit);
  const slot = (id) => page.evaluate(async (slotId) => (await import('/src/statusBar.js')).getStatusSlot(slotId), id);
  try {
    await page.evaluate(() => {
      window.__fake.openAnswer = { path: 'C:\\Docs\\bytes.txt', content: 'a\uFFFDb\uFFFD', invalidUtf8Sequences: 1234 };
    });
    await inPage.call(page, 'openFile');
    assert.equal((await inPage.active(page)).text, 'a\uFFFDb\uFFFD');
    let alert = await slot('alert');
    assert.equal(alert.value, 'UTF-8이 아닌 바이트가 U+FFFD로 바뀌었습니다: 저장하면 그대로 기록됩니다 (1,234곳)');
    assert.deepEqual([alert.visible, alert.type], [true, 'warning']);
    // a sleep: the warning must not go by itself, and a plain warning goes after 1.5 s
    await page.waitForTimeout(1700);
    assert.equal((await slot('alert')).visible, true, 'the warning stays');
    await page.evaluate(async () => (await import('/src/statusBar.js')).beginUserAction());
    assert.equal((await slot('alert')).visible, false);

    // a clean file says nothing of the kind
    await page.evaluate(() => { window.__fake.openAnswer = { path: 'C:\\Docs\\clean.txt', content: 'clean' }; });
    await inPage.call(page, 'openFile');
    assert.equal((await slot('alert')).visible, false);

    // Opening a large document: the open message, with the mode message and its counts beside it,
    // through the open dialog and through a hand-over of paths.
    const big = `${'a'.repeat(39_990)}\n${'b'.repeat(9)}`;
    const cases = [
      ['dialog', '파일 열기 완료'],
      ['hand-over', 'Windows 쉘 열기: txt 1개 열기 완료'],
    ];
    for (const [how, openMessage] of cases) {
      await page.evaluate(async ([text, way]) => {
        const views = await import('/src/syncViews.js');
        views.setDocumentContent('small', { source: 'session', dirty: false }); // leave large mode first
        window.__fake.files[`C:\\Docs\\${way}.txt`] = text;
        window.__fake.openAnswer = { path: `C:\\Docs\\${way}.txt`, content: text };
        if (way === 'dialog') await (await import('/src/fileMenu.js')).openFile();
        else await (await import('/src/fileMenu/handOver.js')).openTxtPaths([`C:\\Docs\\${way}.txt`], 'Windows 쉘 열기');
      }, [big, how]);
      // the mode's counts come in after the document's first frame, and the detail with them
      const message = await waitUntil(page, async () => {
        const shown = (await import('/src/statusBar.js')).getStatusSlot('message');
        return shown && shown.detail ? shown : null;
      });
      assert.equal(message.value, openMessage, how);
      assert.equal(message.detail,
        '대용량 최적화 ON: 편집창은 화면 주변 구간만 불러오며 색상 표시는 계속 유지합니다 (40,000자 / 2행)', how);
    }
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.context().close();
  }
});

test('colour chip, function key and Ctrl+Alt letter each write minimal codes as one undo step', async () => {
  const page = await openApp(fakeHostInit);
  try {
    await loadText(page, 'abc', 'C:\\Docs\\col.txt');
    await page.evaluate(() => { window.__fake.files['C:\\Docs\\col.txt'] = ''; });
    const code = () => page.evaluate(() => document.getElementById('codeText').value);

    // chip click keeps the editor selection and colours it
    await inPage.setEditorSelection(page, 1, 2);
    await page.click('.color-chip[data-color-code="ÿc1"]');
    assert.equal(await code(), 'aÿc1bÿc0c');
    assert.equal((await inPage.active(page)).undo, 1);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'editorText');
    const undone = await page.evaluate(async () => {
      const s = await import('/src/state.js');
      s.restoreUndo();
      return s.getActiveDocument().documentText;
    });
    assert.equal(undone, 'abc');
    await page.evaluate(async () => (await import('/src/syncViews.js')).syncTextAreasFromState('test'));

    // Ctrl+Alt+its key
    await inPage.setEditorSelection(page, 0, 1);
    await page.keyboard.press('Control+Alt+2');
    assert.equal(await code(), 'ÿc2aÿc0bc');
    assert.equal((await inPage.active(page)).undo, 1);

    // a function key: assign F5 to the hovered chip, then press it over a selection
    await page.hover('.color-chip[data-color-code="ÿc4"]');
    await page.keyboard.press('F5');
    await page.waitForSelector('.color-chip[data-color-code="ÿc4"][data-fn-assigned="true"]');
    const first = await page.evaluate(() => document.querySelector('.color-chip').dataset.colorCode);
    assert.equal(first, 'ÿc4', 'function-key chips come first');
    await page.mouse.move(5, 700);
    await inPage.setEditorSelection(page, 2, 3);
    await page.keyboard.press('F5');
    assert.equal(await code(), 'ÿc2aÿc0bÿc4c');
    assert.equal((await inPage.active(page)).undo, 2);

    // from the code view: the raw selection maps to visible offsets, the caret stays in the code view
    await page.evaluate(() => {
      const el = document.getElementById('codeText');
      el.focus();
      el.setSelectionRange(0, 4); // "ÿc2a"
    });
    await page.keyboard.press('Control+Alt+5');
    assert.equal(await code(), 'ÿc5aÿc0bÿc4c');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'codeText');
    assert.equal((await inPage.active(page)).undo, 3);
    await page.evaluate(async () => {
      const s = await import('/src/state.js');
      s.restoreUndo();
      (await import('/src/syncViews.js')).syncTextAreasFromState('test');
    });
    assert.equal(await code(), 'ÿc2aÿc0bÿc4c');

    // empty selection and blank-only selection are refused
    await inPage.setEditorSelection(page, 1, 1);
    await page.keyboard.press('Control+Alt+1');
    assert.match(await inPage.statusText(page), /색상을 적용할 선택 영역 없음/);

    // the saved file holds exactly the raw code
    assert.equal(await inPage.call(page, 'saveFile'), true);
    assert.equal(await page.evaluate(() => window.__fake.files['C:\\Docs\\col.txt']), 'ÿc2aÿc0bÿc4c');
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.context().close();
  }
});

test('chips: Ctrl+drag reorders regular colours, a small drag does nothing, names are text', async () => {
  const page = await openApp(fakeHostInit);
  try {
    const order = () => page.evaluate(() => Array.from(document.querySelectorAll('.color-chip')).map((c) => c.dataset.colorCode));
    const start = await order();
    const box = async (code) => page.locator(`.color-chip[data-color-code="${code}"]`).boundingBox();

    // a drag that stays within 5 px: no reorder, and the following click applies nothing
    await loadText(page, 'abc', 'C:\\Docs\\drag.txt');
    await inPage.setEditorSelection(page, 0, 3);
    const b1 = await box('ÿc1');
    await page.keyboard.down('Control');
    await page.mouse.move(b1.x + 10, b1.y + 10);
    await page.mouse.down();
    await page.mouse.move(b1.x + 14, b1.y + 13);
    await page.mouse.up();
    await page.keyboard.up('Control');
    assert.deepEqual(await order(), start);
    assert.equal(await page.evaluate(() => document.getElementById('codeText').value), 'abc');

    // drag ÿc1 past the right edge of the last chip: it becomes the last regular colour
    const last = await box(start[start.length - 1]);
    await page.keyboard.down('Control');
    await page.mouse.move(b1.x + 10, b1.y + 10);
    await page.mouse.down();
    await page.mouse.move(b1.x + 40, b1.y + 10, { steps: 4 });
    await page.mouse.move(last.x + last.width + 30, last.y + 10, { steps: 4 });
    await page.mouse.up();
    await page.keyboard.up('Control');
    const moved = await order();
    assert.equal(moved[moved.length - 1], 'ÿc1');
    assert.deepEqual(moved.filter((c) => c !== 'ÿc1'), start.filter((c) => c !== 'ÿc1'));
    assert.match(await inPage.statusText(page), /색상 버튼 순서 변경/);

    // a name and memo with markup stay text; a bad colour never reaches the style
    await page.evaluate(async () => {
      const p = await import('/src/preferences.js');
      const links = p.getPreferences().colorLinks.map((r) => ({ ...r }));
      links[0] = { ...links[0], name: '<b>x', memo: '<img src=x onerror=alert(1)>', hex: 'red;x' };
      p.setPreferences({ colorLinks: links });
    });
    const chip = await page.evaluate(() => {
      const c = document.querySelector('.color-chip[data-color-code="ÿc0"]');
      return { name: c.querySelector('.color-chip-name').textContent, imgs: c.querySelectorAll('img, b').length, color: c.style.getPropertyValue('--chip-color'), tip: c.dataset.tooltip };
    });
    assert.equal(chip.imgs, 0);
    assert.match(chip.color, /^#[0-9A-F]{6}$/);
    assert.ok(chip.tip.startsWith(chip.color + ' '));
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.context().close();
  }
});

test('tabs: generated names, activation by click, closing', async () => {
  const page = await openApp(fakeHostInit);
  try {
    let docs = await inPage.docs(page);
    assert.equal(docs.length, 1);
    assert.equal(docs[0].name, '새 문서 01', 'the start-up document is named');
    await page.click('.document-tab-add');
    docs = await inPage.docs(page);
    assert.deepEqual(docs.map((d) => d.name), ['새 문서 01', '새 문서 02']);
    assert.equal(await page.locator('.document-tab.active .document-tab-title').textContent(), '새 문서 02');
    await page.click('.document-tab >> text=새 문서 01');
    assert.equal((await inPage.active(page)).name, '새 문서 01');
    await page.locator('.document-tab.active .document-tab-close').click();
    docs = await inPage.docs(page);
    assert.deepEqual(docs.map((d) => d.name), ['새 문서 02']);
    // the only tab, pristine: closing does nothing
    assert.equal(await inPage.call(page, 'closeCurrentFile'), false);
    assert.match(await inPage.statusText(page), /닫을 현재 문서 없음/);
    // a dirty tab asks first; "아니오" discards
    await loadText(page, 'x', 'C:\\Docs\\x.txt');
    await page.evaluate(async () => { (await import('/src/state.js')).getActiveDocument().dirty = true; });
    const closing = inPage.call(page, 'closeCurrentFile');
    await page.waitForSelector('text=변경사항을 저장할까요?');
    await page.keyboard.press('n');
    assert.equal(await closing, true);
    assert.equal((await inPage.docs(page)).some((d) => d.path === 'C:\\Docs\\x.txt'), false);
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.context().close();
  }
});

test('option strip switches the colour input and copy preferences', async () => {
  const page = await openApp(fakeHostInit);
  try {
    const prefs = () => page.evaluate(async () => (await import('/src/preferences.js')).getPreferences());
    await page.click('#newInputDefaultColorToolbarToggle');
    assert.equal((await prefs()).newInputDefaultColor, true);
    assert.match(await inPage.statusText(page), /새 입력 시 기본 색: 켜짐/);

    await page.click('#editorCopyUnicodeEnabledToggle');
    assert.equal((await prefs()).editorCopyUnicodeMode, 'omit');
    assert.equal(await page.locator('#editorCopyUnicodeModeSelect').isDisabled(), true);
    await page.click('#editorCopyIncludeColorCodesToggle');
    assert.equal((await prefs()).editorCopyIncludeColorCodes, false);
    assert.match(await page.locator('.copy-color-control').textContent(), /색상기호 미포함 \(현재\)/);
    await page.click('#editorCopyDefaultsButton');
    const p = await prefs();
    assert.equal(p.editorCopyUnicodeMode, 'escape');
    assert.equal(p.editorCopyIncludeColorCodes, true);
    assert.equal(await page.locator('#editorCopyUnicodeModeSelect').isDisabled(), false);

    // explicit default colour in the code view for an open document
    await loadText(page, 'abc', 'C:\\Docs\\e.txt');
    await page.click('#codePaneExplicitDefaultColorToggle');
    assert.equal(await page.evaluate(() => document.getElementById('codeText').value), 'ÿc0abc');
    assert.equal((await prefs()).codePaneExplicitDefaultColor, true);
    // the scroll-sync switch and theme button moved into the option strip
    assert.equal(await page.locator('.color-option-strip #scrollSyncToggle').count(), 1);
    assert.equal(await page.locator('.color-option-strip #themeToggleButton').count(), 1);
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.context().close();
  }
});

test('function keys: pressing the assigned key again releases it; F12 rests in developer mode', async () => {
  const page = await openApp(fakeHostInit);
  try {
    const fnOf = (code) => page.evaluate((c) => document.querySelector(`.color-chip[data-color-code="${c}"]`).dataset.fnAssigned, code);
    await page.hover('.color-chip[data-color-code="ÿc8"]');
    await page.keyboard.press('F3');
    await page.waitForFunction(() => document.querySelector('.color-chip[data-color-code="ÿc8"]').dataset.fnAssigned === 'true');
    // the chip was rebuilt under the pointer; hover it again and press F3 once more
    await page.mouse.move(2, 700);
    await page.hover('.color-chip[data-color-code="ÿc8"]');
    await page.keyboard.press('F3');
    await page.waitForFunction(() => document.querySelector('.color-chip[data-color-code="ÿc8"]').dataset.fnAssigned === 'false');
    assert.match(await inPage.statusText(page), /F3 해제, 기본 문자 단축키로 복귀/);

    await page.mouse.move(2, 700);
    await page.hover('.color-chip[data-color-code="ÿc9"]');
    await page.keyboard.press('F12');
    await page.waitForFunction(() => document.querySelector('.color-chip[data-color-code="ÿc9"]').dataset.fnAssigned === 'true');
    await page.mouse.move(2, 700);
    await page.evaluate(async () => (await import('/src/developerMode.js')).setDeveloperModeEnabled(true, { showStatus: false }));
    assert.equal(await fnOf('ÿc9'), 'false');
    assert.equal(await page.evaluate(() => document.querySelector('.color-chip[data-color-code="ÿc9"] .color-chip-code-suffix').textContent), '9');
    await loadText(page, 'abc', 'C:\\Docs\\f12.txt');
    await inPage.setEditorSelection(page, 0, 1);
    await page.keyboard.press('F12');
    assert.equal(await page.evaluate(() => document.getElementById('codeText').value), 'abc');
    await page.evaluate(async () => (await import('/src/developerMode.js')).setDeveloperModeEnabled(false, { showStatus: false }));
    assert.equal(await fnOf('ÿc9'), 'true');
    await inPage.setEditorSelection(page, 0, 1);
    await page.keyboard.press('F12');
    assert.equal(await page.evaluate(() => document.getElementById('codeText').value), 'ÿc9aÿc0bc');
  } finally {
    await page.context().close();
  }
});

// Holding back a host command, and letting its waiting calls through.
const held = {
  hold: (page, command) => page.evaluate((c) => { window.__fake.hold[c] = true; }, command),
  waiting: (page, command) => page.waitForFunction((c) => window.__fake.held.some((h) => h.command === c), command, { timeout: 10000 }),
  release: (page, command) => page.evaluate((c) => {
    const fake = window.__fake;
    delete fake.hold[c];
    const go = fake.held.filter((h) => h.command === c);
    fake.held = fake.held.filter((h) => h.command !== c);
    for (const h of go) h.go();
  }, command),
};

async function typeAtEnd(page, text) {
  const length = await page.evaluate(() => document.getElementById('editorText').value.length);
  await inPage.setEditorSelection(page, length, length);
  await page.keyboard.type(text);
  await page.waitForFunction((t) => document.getElementById('editorText').value.endsWith(t), text);
}

const clickTab = (page, id) => page.click(`.document-tab[data-document-id="${id}"] .document-tab-title`);
const waitStatus = (page, pattern) => page.waitForFunction(
  (p) => new RegExp(p).test(document.getElementById('statusBar').textContent), pattern.source, { timeout: 10000 });

test('a save waits for the host while the user types: the later text stays unsaved, and Exit still asks', async () => {
  const page = await openApp(fakeHostInit);
  try {
    await loadText(page, 'alpha', 'C:\\Docs\\a.txt');
    await page.evaluate(() => { window.__fake.files['C:\\Docs\\a.txt'] = 'alpha'; });
    await typeAtEnd(page, ' one');
    await held.hold(page, 'save_file_at_path');
    await page.keyboard.press('Control+s');
    await held.waiting(page, 'save_file_at_path');
    await page.keyboard.type(' two');
    await page.waitForFunction(() => document.getElementById('editorText').value === 'alpha one two');
    await held.release(page, 'save_file_at_path');
    await waitStatus(page, /저장 완료/);
    assert.equal(await page.evaluate(() => window.__fake.files['C:\\Docs\\a.txt']), 'alpha one');
    const doc = await inPage.active(page);
    assert.deepEqual([doc.text, doc.dirty, doc.path], ['alpha one two', true, 'C:\\Docs\\a.txt']);
    assert.equal(await page.locator('.document-tab.active.dirty').count(), 1, 'the tab still shows unsaved changes');
    assert.match(await inPage.statusText(page), /저장하는 동안 바뀐 내용은 아직 저장되지 않았습니다/);

    // Exit asks about the unsaved text; the exit walk's own save is judged by the same rule
    const asking = inPage.call(page, 'confirmExitWithUnsavedDocument');
    await page.waitForSelector('text=변경사항을 저장할까요?');
    await held.hold(page, 'save_file_at_path');
    await page.keyboard.press('y');
    await held.waiting(page, 'save_file_at_path');
    await typeAtEnd(page, ' three');
    await held.release(page, 'save_file_at_path');
    assert.equal(await asking, false, 'the walk stops at a document typed into during its save');
    assert.equal(await page.evaluate(() => window.__fake.files['C:\\Docs\\a.txt']), 'alpha one two');
    const after = await inPage.active(page);
    assert.deepEqual([after.text, after.dirty], ['alpha one two three', true]);

    // a save with nothing typed meanwhile leaves it clean
    assert.equal(await inPage.call(page, 'saveFile'), true);
    assert.equal((await inPage.active(page)).dirty, false);
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.context().close();
  }
});

test('a save waits for the host while the user switches tabs: only the saved document takes the path', async () => {
  const page = await openApp(fakeHostInit);
  try {
    await loadText(page, 'first', 'C:\\Docs\\a.txt');
    await page.evaluate(() => { window.__fake.files['C:\\Docs\\a.txt'] = 'first'; });
    await typeAtEnd(page, ' A');
    const a = (await inPage.active(page)).id;
    await page.click('.document-tab-add');
    await typeAtEnd(page, 'bee');
    const b = (await inPage.active(page)).id;
    assert.notEqual(a, b);

    // Ctrl+S in A, then a click on B while the write is on its way
    await clickTab(page, a);
    await held.hold(page, 'save_file_at_path');
    await page.keyboard.press('Control+s');
    await held.waiting(page, 'save_file_at_path');
    await clickTab(page, b);
    await held.release(page, 'save_file_at_path');
    await waitStatus(page, /저장 완료/);
    const byId = async () => Object.fromEntries((await inPage.docs(page)).map((d) => [d.id, d]));
    let docs = await byId();
    assert.deepEqual([docs[a].path, docs[a].dirty, docs[a].text], ['C:\\Docs\\a.txt', false, 'first A']);
    assert.deepEqual([docs[b].path, docs[b].dirty, docs[b].text], [null, true, 'bee'], 'B keeps its own state');
    assert.equal((await inPage.active(page)).id, b);
    assert.equal(await page.locator(`.document-tab.dirty[data-document-id="${a}"]`).count(), 0, "A's tab shows it saved");

    // Ctrl+S in B asks for a name (refused here) and writes nothing over A's file
    await page.keyboard.press('Control+s');
    await waitStatus(page, /저장 취소/);
    assert.equal(await page.evaluate(() => window.__fake.files['C:\\Docs\\a.txt']), 'first A');
    assert.equal(await page.evaluate(() => window.__fake.calls.filter((c) => c.command === 'save_file_at_path').length), 1);

    // Save As of B; while its dialog is open (it covers the page) the file manager hands over
    // A's file, which brings A forward: B takes the chosen path all the same
    await page.evaluate(() => { window.__fake.saveAnswer = 'C:\\Docs\\bee.txt'; });
    await held.hold(page, 'save_file_dialog');
    await page.keyboard.press('Control+Shift+s');
    await held.waiting(page, 'save_file_dialog');
    await page.evaluate(async () => (await import('/src/fileMenu/handOver.js')).openTxtPaths(['C:\\Docs\\a.txt'], 'Windows 쉘 열기'));
    assert.equal((await inPage.active(page)).id, a);
    await held.release(page, 'save_file_dialog');
    await waitStatus(page, /다른이름으로 저장 완료/);
    docs = await byId();
    assert.deepEqual([docs[b].path, docs[b].name, docs[b].dirty], ['C:\\Docs\\bee.txt', 'bee.txt', false]);
    assert.deepEqual([docs[a].path, docs[a].name, docs[a].dirty], ['C:\\Docs\\a.txt', 'a.txt', false]);
    const recent = await page.evaluate(async () => (await import('/src/preferences.js')).getRecentDocuments().map((e) => e.path));
    assert.ok(recent.includes('C:\\Docs\\bee.txt'));

    // A's file vanished; a switch to B while the host checks: no dialog opens for either
    await typeAtEnd(page, ' more');
    const dialogs = () => page.evaluate(() => window.__fake.calls.filter((c) => c.command === 'save_file_dialog').length);
    const dialogsBefore = await dialogs();
    await page.evaluate(() => { delete window.__fake.files['C:\\Docs\\a.txt']; });
    await held.hold(page, 'file_exists');
    await page.keyboard.press('Control+s');
    await held.waiting(page, 'file_exists');
    await clickTab(page, b);
    await held.release(page, 'file_exists');
    await waitStatus(page, /원본 파일이 없어 저장하지 않았습니다/);
    assert.equal(await dialogs(), dialogsBefore);
    docs = await byId();
    assert.deepEqual([docs[a].dirty, docs[b].dirty, docs[b].path], [true, false, 'C:\\Docs\\bee.txt']);
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.context().close();
  }
});

// Both routes that write a file, each held while the user types into the saved document and then
// moves to another tab and types there.
const HELD_SAVES = [
  { name: 'save', key: 'Control+s', command: 'save_file_at_path', file: 'C:\\Docs\\a.txt', status: /저장 완료/ },
  { name: 'save as', key: 'Control+Shift+s', command: 'save_file_dialog', file: 'C:\\Docs\\a2.txt', status: /다른이름으로 저장 완료/ },
];

for (const route of HELD_SAVES) {
  test(`${route.name} held while the user types and switches tabs: neither document is taken for saved, and Ctrl+S in the other writes over nothing`, async () => {
    const page = await openApp(fakeHostInit);
    try {
      await loadText(page, 'first', 'C:\\Docs\\a.txt');
      await page.evaluate((answer) => { window.__fake.files['C:\\Docs\\a.txt'] = 'first'; window.__fake.saveAnswer = answer; }, route.file);
      await typeAtEnd(page, ' A');
      const a = (await inPage.active(page)).id;
      await page.click('.document-tab-add');
      await typeAtEnd(page, 'bee');
      const b = (await inPage.active(page)).id;
      await clickTab(page, a);

      await held.hold(page, route.command);
      await page.keyboard.press(route.key);
      await held.waiting(page, route.command);
      await typeAtEnd(page, ' late');
      // keys, as the dialog's cover takes the pointer
      await page.keyboard.press('Control+PageDown');
      await waitUntil(page, async (id) => (await import('/src/state.js')).getActiveDocument().id === id, b);
      await typeAtEnd(page, ' B2');
      await held.release(page, route.command);
      await waitStatus(page, route.status);

      const byId = Object.fromEntries((await inPage.docs(page)).map((d) => [d.id, d]));
      assert.equal(await page.evaluate((f) => window.__fake.files[f], route.file), 'first A', 'the file holds what the save took');
      assert.deepEqual([byId[a].path, byId[a].dirty, byId[a].text], [route.file, true, 'first A late']);
      assert.deepEqual([byId[b].path, byId[b].dirty, byId[b].text], [null, true, 'bee B2'], 'B keeps its own state');
      assert.equal(await page.locator(`.document-tab.dirty[data-document-id="${a}"]`).count(), 1);
      assert.match(await inPage.statusText(page), /저장하는 동안 바뀐 내용은 아직 저장되지 않았습니다/);

      // Ctrl+S in B asks for a name (refused) and writes nothing over A's file
      await page.evaluate(() => { window.__fake.saveAnswer = null; });
      const writesBefore = await page.evaluate(() => window.__fake.calls.filter((c) => c.command === 'save_file_at_path').length);
      await page.keyboard.press('Control+s');
      await waitStatus(page, /저장 취소/);
      assert.equal(await page.evaluate((f) => window.__fake.files[f], route.file), 'first A');
      assert.equal(await page.evaluate(() => window.__fake.calls.filter((c) => c.command === 'save_file_at_path').length), writesBefore);

      // back in A, a save with nothing typed meanwhile writes the later text and leaves it clean
      await page.keyboard.press('Control+PageUp');
      await waitUntil(page, async (id) => (await import('/src/state.js')).getActiveDocument().id === id, a);
      assert.equal(await inPage.call(page, 'saveFile'), true);
      assert.equal(await page.evaluate((f) => window.__fake.files[f], route.file), 'first A late');
      assert.equal((await inPage.active(page)).dirty, false);
      assert.deepEqual(page.pageErrors, []);
    } finally {
      await page.context().close();
    }
  });
}

test('the exit walk asks about a document typed into while its save, or the last copies, were on their way', async () => {
  // a host that keeps recovery copies, so the exit writes them before it ends the program
  const init = `(${fakeHostInit})(); window.__fake.recovery = { documents: [] };`;
  const page = await openApp(init);
  try {
    await loadText(page, 'alpha', 'C:\\Docs\\a.txt');
    await loadText(page, 'beta', 'C:\\Docs\\b.txt');
    await page.evaluate(() => { window.__fake.files['C:\\Docs\\a.txt'] = 'alpha'; window.__fake.files['C:\\Docs\\b.txt'] = 'beta'; });
    const ids = (await inPage.docs(page)).filter((d) => d.path).map((d) => d.id);
    const [a, b] = ids;
    await clickTab(page, a);
    await typeAtEnd(page, ' one');
    const exits = () => page.evaluate(() => window.__fake.calls.filter((c) => c.command === 'exit_app').length);

    // yes for A; while A's write is held the user goes to B (clean when the walk began) and types
    const walking = inPage.call(page, 'confirmExitWithUnsavedDocument');
    await page.waitForSelector('text=변경사항을 저장할까요?');
    await held.hold(page, 'save_file_at_path');
    await page.keyboard.press('y');
    await held.waiting(page, 'save_file_at_path');
    await clickTab(page, b);
    await typeAtEnd(page, ' two');
    await held.release(page, 'save_file_at_path');
    await page.waitForFunction(() => /"b\.txt"/.test(document.querySelector('.save-changes-body')?.textContent || ''), null, { timeout: 10000 });
    await page.keyboard.press('c');
    assert.equal(await walking, false, 'the walk stops at the question about B');
    let docs = Object.fromEntries((await inPage.docs(page)).map((d) => [d.id, d]));
    assert.deepEqual([docs[a].dirty, docs[b].dirty, docs[b].text], [false, true, 'beta two']);

    // Exit: no for B, whose copy the exit then removes; typing while that is on its way brings
    // the question back instead of ending the program
    await page.evaluate(async () => (await import('/src/recoveryStore.js')).syncRecoveryStore());
    await page.waitForFunction(() => window.__fake.calls.some((c) => c.command === 'write_recovery_text' || c.command === 'patch_recovery_text'));
    await held.hold(page, 'remove_recovery_document');
    const exiting = inPage.call(page, 'exitApplication', { showModePrompt: false });
    await page.waitForSelector('text=변경사항을 저장할까요?');
    await page.keyboard.press('n');
    await held.waiting(page, 'remove_recovery_document');
    await clickTab(page, a);
    await typeAtEnd(page, ' late');
    await held.release(page, 'remove_recovery_document');
    await page.waitForFunction(() => /"a\.txt"/.test(document.querySelector('.save-changes-body')?.textContent || ''), null, { timeout: 10000 });
    await page.keyboard.press('c');
    assert.equal(await exiting, false);
    assert.equal(await exits(), 0, 'the program was not ended over unsaved text');
    docs = await inPage.docs(page);
    assert.deepEqual(docs.map((d) => [d.text, d.dirty]), [['alpha one late', true]]);
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.context().close();
  }
});

test('Save As cleans redundant colour codes only when the file is written; a cancelled one changes nothing', async () => {
  const page = await openApp(fakeHostInit);
  try {
    await loadText(page, 'ÿc1ÿc1xÿc1y', 'C:\\Docs\\codes.txt');
    await page.evaluate(() => { window.__fake.files['C:\\Docs\\codes.txt'] = 'ÿc1ÿc1xÿc1y'; });
    // the dialog refused, directly and through a save whose file vanished
    await page.evaluate(() => { window.__fake.saveAnswer = null; });
    assert.equal(await inPage.call(page, 'saveFileAs'), false);
    await page.evaluate(() => { delete window.__fake.files['C:\\Docs\\codes.txt']; });
    assert.equal(await inPage.call(page, 'saveFile'), false);
    let doc = await inPage.active(page);
    assert.deepEqual([doc.text, doc.undo, doc.dirty], ['ÿc1ÿc1xÿc1y', 0, false], 'the document is as it was');
    assert.equal(await page.evaluate(() => document.getElementById('codeText').value), 'ÿc1ÿc1xÿc1y');

    await page.evaluate(() => { window.__fake.saveAnswer = 'C:\\Docs\\clean.txt'; });
    assert.equal(await inPage.call(page, 'saveFileAs'), true);
    doc = await inPage.active(page);
    assert.deepEqual([doc.text, doc.undo, doc.dirty, doc.path], ['ÿc1xy', 1, false, 'C:\\Docs\\clean.txt']);
    assert.equal(await page.evaluate(() => window.__fake.files['C:\\Docs\\clean.txt']), 'ÿc1xy');
    assert.match(await inPage.statusText(page), /다른이름으로 저장 완료 \(색상코드 2개 정리\)/);

    // typing while the dialog is open: the file has the cleaned text, the document keeps its codes
    // and what was typed, and stays unsaved
    await page.evaluate(() => {
      const el = document.getElementById('codeText');
      el.focus();
      el.setSelectionRange(el.value.length, el.value.length);
    });
    await page.keyboard.type('ÿc1ÿc1q');
    await waitUntil(page, async () => (await import('/src/state.js')).getActiveDocument().documentText === 'ÿc1xyÿc1ÿc1q');
    await page.evaluate(() => { window.__fake.saveAnswer = 'C:\\Docs\\late.txt'; });
    await held.hold(page, 'save_file_dialog');
    await page.keyboard.press('Control+Shift+s');
    await held.waiting(page, 'save_file_dialog');
    await page.keyboard.type('!');
    await waitUntil(page, async () => (await import('/src/state.js')).getActiveDocument().documentText.endsWith('!'));
    await held.release(page, 'save_file_dialog');
    await waitStatus(page, /정리한 색상코드는 파일에만 저장되었습니다/);
    assert.equal(await page.evaluate(() => window.__fake.files['C:\\Docs\\late.txt']), 'ÿc1xyq');
    doc = await inPage.active(page);
    assert.deepEqual([doc.text, doc.dirty, doc.path], ['ÿc1xyÿc1ÿc1q!', true, 'C:\\Docs\\late.txt']);
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.context().close();
  }
});

test('a document brought forward by a hand-over, a new tab or a tab click keeps its own caret', async () => {
  const page = await openApp(fakeHostInit);
  try {
    const caret = () => page.evaluate(() => {
      const el = document.getElementById('editorText');
      return [el.selectionStart, el.selectionEnd];
    });
    await page.evaluate(() => {
      window.__fake.files['C:\\Docs\\a.txt'] = 'aaaaaaaaaa';
      window.__fake.files['C:\\Docs\\b.txt'] = 'bbbbbbbbbbbbbbbb';
    });
    const handOver = (path) => page.evaluate(async (p) => (await import('/src/fileMenu/handOver.js')).openTxtPaths([p], 'Windows 쉘 열기'), path);
    await handOver('C:\\Docs\\a.txt');
    await inPage.setEditorSelection(page, 7, 7);
    const a = (await inPage.active(page)).id;
    await handOver('C:\\Docs\\b.txt');
    await inPage.setEditorSelection(page, 2, 5);
    const b = (await inPage.active(page)).id;

    // the open file comes forward with its caret, not with the one of the document before it
    await handOver('C:\\Docs\\a.txt');
    assert.equal((await inPage.active(page)).id, a);
    assert.deepEqual(await caret(), [7, 7]);
    await clickTab(page, b);
    assert.deepEqual(await caret(), [2, 5], "B's caret was kept with B");
    await clickTab(page, a);
    assert.deepEqual(await caret(), [7, 7]);

    // a new tab starts at its start; its source's caret stays with the source
    await page.click('.document-tab-add');
    assert.deepEqual(await caret(), [0, 0]);
    await clickTab(page, a);
    assert.deepEqual(await caret(), [7, 7]);
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.context().close();
  }
});
