// Menu bar, command table, keyboard mode, shortcuts, blocked browser keys and enable rules.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, waitUntil } from '../harness/browser.mjs';
import { fakeHostScript } from '../harness/fakeHost.mjs';

let b;
before(async () => {
  b = await startBrowser();
});
after(async () => {
  await b.close();
});

async function open() {
  const page = await b.openPage('/index.html');
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true', null, { timeout: 15000 });
  return page;
}

const statusText = (page) => page.evaluate(async () => (await import('/src/statusBar.js')).getStatusSlot('message')?.value);
const menuInfo = (page) => page.evaluate(() => ({
  focus: document.querySelector('.menu-group.menu-keyboard-focus')?.dataset.menu || null,
  open: document.querySelector('.menu-group.open')?.dataset.menu || null,
  item: document.querySelector('.menu-group.open .keyboard-active')?.textContent.trim() || null,
  active: document.activeElement?.id || document.activeElement?.className || null,
}));

const SHORTCUTS = {
  'file:new': 'Ctrl+N', 'file:open': 'Ctrl+O', 'file:reveal': 'Ctrl+Shift+O', 'file:save': 'Ctrl+S',
  'file:saveAs': 'Ctrl+Shift+S', 'file:close': 'Ctrl+W', 'edit:undo': 'Ctrl+Z', 'edit:redo': 'Ctrl+Y',
  'edit:cut': 'Ctrl+X', 'edit:copy': 'Ctrl+C', 'edit:selectAll': 'Ctrl+A', 'edit:textCleanup': 'Ctrl+L',
  'insert:unicodeDialog': 'Ctrl+G', 'find:find': 'Ctrl+F', 'find:replace': 'Ctrl+H', 'find:colorConvert': 'Ctrl+K',
  'find:nextTab': 'Ctrl+PageDown', 'find:prevTab': 'Ctrl+PageUp', 'find:gotoLine': 'Ctrl+T',
};

test('all 47 commands stand in their menus with their shortcut texts', async () => {
  const page = await open();
  const data = await page.evaluate(async () => {
    const { COMMAND_IDS } = await import('/src/menuBar.js');
    const items = Array.from(document.querySelectorAll('.menu-popup > .menu-command[data-command]'));
    return {
      ids: COMMAND_IDS,
      menuIds: items.map((item) => item.dataset.command),
      pageIds: Array.from(new Set(Array.from(document.querySelectorAll('[data-command]')).map((el) => el.dataset.command))),
      kbd: Object.fromEntries(items.map((item) => [item.dataset.command, item.querySelector('kbd')?.textContent || null])),
      tabbable: Array.from(document.querySelectorAll('#menuBar .menu-button, #menuBar .menu-command, #menuBar .menu-check input'))
        .filter((el) => el.tabIndex >= 0).length,
    };
  });
  assert.equal(data.ids.length, 47);
  assert.deepEqual([...data.menuIds].sort(), [...data.ids].sort());
  assert.deepEqual([...data.pageIds].sort(), [...data.ids].sort());
  for (const id of data.ids) assert.equal(data.kbd[id], SHORTCUTS[id] || null, id);
  assert.equal(data.tabbable, 0);
  await page.context().close();
});

test('menus open and close with the mouse without taking the focus', async () => {
  const page = await open();
  await page.click('#editorText');
  await page.click('.menu-group[data-menu="edit"] > .menu-button');
  assert.equal((await menuInfo(page)).open, 'edit');
  assert.equal((await menuInfo(page)).active, 'editorText');
  await page.hover('.menu-group[data-menu="view"] > .menu-button');
  assert.equal((await menuInfo(page)).open, 'view');
  await page.hover('.menu-group[data-menu="view"] .menu-command[data-command="layout:split"]');
  assert.equal((await menuInfo(page)).item, '우측 편집창으로 보기');
  await page.click('.menu-group[data-menu="view"] > .menu-button');
  assert.equal((await menuInfo(page)).open, null);
  await page.click('.menu-group[data-menu="file"] > .menu-button');
  await page.mouse.click(600, 600);
  assert.equal((await menuInfo(page)).open, null);
  // a check item toggles its box and closes the menu
  await page.click('.menu-group[data-menu="view"] > .menu-button');
  await page.click('label.menu-check:has(#codeWrapToggle)');
  const wrap = await page.evaluate(() => [document.getElementById('codeWrapToggle').checked,
    document.getElementById('codeText').classList.contains('wrap-enabled')]);
  assert.deepEqual(wrap, [false, false]);
  assert.equal((await menuInfo(page)).open, null);
  await page.context().close();
});

test('bare Alt highlights the first menu; arrows move; Escape returns the focus', async () => {
  const page = await open();
  await page.click('#editorText');
  await page.keyboard.press('Alt');
  let info = await menuInfo(page);
  assert.deepEqual([info.focus, info.open], ['file', null]);
  await page.keyboard.press('ArrowDown');
  info = await menuInfo(page);
  assert.deepEqual([info.open, info.item], ['file', '새 파일Ctrl+N']);
  await page.keyboard.press('ArrowDown');
  // the reveal command is disabled without a path and is skipped
  assert.equal((await menuInfo(page)).item, '열기..Ctrl+O');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  assert.equal((await menuInfo(page)).item, '종료');
  await page.keyboard.press('ArrowRight');
  info = await menuInfo(page);
  assert.deepEqual([info.focus, info.open, info.item], ['edit', 'edit', null]);
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  assert.equal((await menuInfo(page)).open, 'language');
  await page.keyboard.press('Escape');
  info = await menuInfo(page);
  assert.deepEqual([info.focus, info.open, info.active], [null, null, 'editorText']);
  // a second bare Alt leaves the keyboard mode
  await page.keyboard.press('Alt');
  assert.equal((await menuInfo(page)).focus, 'file');
  await page.keyboard.press('Alt');
  info = await menuInfo(page);
  assert.deepEqual([info.focus, info.active], [null, 'editorText']);
  await page.context().close();
});

test('Alt plus a mnemonic opens its menu; Enter runs the highlighted item', async () => {
  const page = await open();
  await page.click('#codeText');
  await page.keyboard.press('Alt+t');
  assert.equal((await menuInfo(page)).open, 'search');
  await page.keyboard.press('q');
  let info = await menuInfo(page);
  assert.deepEqual([info.open, info.active], [null, 'codeText']);
  await page.keyboard.press('Alt+v');
  for (let i = 0; i < 7; i += 1) await page.keyboard.press('ArrowDown');
  assert.equal((await menuInfo(page)).item, '편집창만 보기');
  await page.keyboard.press('Enter');
  info = await menuInfo(page);
  assert.equal(info.open, null);
  assert.ok(await page.evaluate(() => document.getElementById('splitLayout').classList.contains('layout-editor-only')));
  // Space on a check item toggles it
  await page.keyboard.press('Alt+v');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press(' ');
  assert.equal(await page.evaluate(() => document.getElementById('editorWrapToggle').checked), false);
  // Tab is held inside the menu
  await page.keyboard.press('Alt+e');
  await page.keyboard.press('Tab');
  assert.equal((await menuInfo(page)).open, 'edit');
  await page.context().close();
});

const BLOCKED = ['F3', 'F5', 'Control+r', 'F7', 'Control+p', 'Control+j', 'Control+Shift+g'];

async function pressAndSee(page, key) {
  await page.evaluate(() => {
    window.__keySeen = [];
    if (!window.__keyProbe) {
      window.__keyProbe = true;
      window.addEventListener('keydown', (event) => window.__keyEvent = event, true);
      document.addEventListener('keydown', (event) => {
        if (!['Control', 'Shift', 'Alt', 'Meta'].includes(event.key)) window.__keySeen.push(event.key);
      });
    }
  });
  await page.keyboard.press(key);
  return page.evaluate(() => ({ prevented: window.__keyEvent.defaultPrevented, reached: window.__keySeen.length > 0 }));
}

test('browser keys are consumed in every state', async () => {
  const page = await open();
  const states = {
    editor: async () => page.click('#editorText'),
    toolbarInput: async () => page.focus('#renderFontSizeInput'),
    menuOpen: async () => {
      await page.click('#editorText');
      await page.keyboard.press('Alt+e');
    },
    dialog: async () => {
      await page.evaluate(async () => {
        const modal = await import('/src/modal.js');
        window.__dialog = modal.showModal({ title: 't', body: 'b' });
      });
    },
  };
  for (const [name, enter] of Object.entries(states)) {
    await enter();
    for (const key of BLOCKED) {
      const seen = await pressAndSee(page, key);
      assert.deepEqual(seen, { prevented: true, reached: false }, `${name} ${key}`);
    }
  }
  await page.context().close();
});

test('blocked keys say what they blocked', async () => {
  const page = await open();
  await page.click('#editorText');
  for (const [key, text] of [['F5', '새로고침 단축키 차단'], ['Control+p', 'Ctrl+P 인쇄 단축키 차단'],
    ['Control+j', 'Ctrl+J 다운로드 단축키 차단'], ['F7', 'F7 커서 브라우징 단축키 차단'], ['F3', 'F3 브라우저 찾기 동작 차단'],
    ['Control+Shift+g', 'Ctrl+Shift+G 브라우저 찾기 동작 차단']]) {
    await page.keyboard.press(key);
    assert.equal(await statusText(page), text);
  }
  await page.context().close();
});

test('with a dialog open Alt+F opens nothing and Ctrl+G only reports', async () => {
  const page = await open();
  await page.evaluate(async () => {
    const modal = await import('/src/modal.js');
    modal.showModal({ title: 't', body: 'b' });
  });
  await page.keyboard.press('Alt+f');
  assert.equal((await menuInfo(page)).open, null);
  await page.keyboard.press('Control+g');
  assert.equal(await statusText(page), '유니코드 입력기 열기');
  await page.context().close();
});

test('document shortcuts: new, switch and close tabs, select all from the toolbar', async () => {
  const page = await open();
  const docs = () => page.evaluate(async () => {
    const store = await import('/src/state.js');
    return { count: store.listDocuments().length, active: store.getActiveDocumentId() };
  });
  await page.click('#editorText');
  const first = await docs();
  await page.keyboard.press('Control+n');
  const second = await docs();
  assert.equal(second.count, first.count + 1);
  assert.notEqual(second.active, first.active);
  await page.click('#editorText');
  await page.keyboard.press('Control+PageUp');
  assert.equal((await docs()).active, first.active);
  await page.keyboard.press('Control+PageDown');
  assert.equal((await docs()).active, second.active);
  await page.click('#editorText');
  await page.keyboard.press('Control+w');
  assert.equal((await docs()).count, first.count);
  // with Shift held the key reads as a capital letter: still a new document, still a close
  await page.click('#editorText');
  await page.keyboard.press('Control+Shift+N');
  assert.equal((await docs()).count, first.count + 1);
  await page.click('#editorText');
  await page.keyboard.press('Control+Shift+W');
  assert.equal((await docs()).count, first.count);

  await page.click('#editorText');
  await page.keyboard.type('abc');
  await page.focus('#layoutModeSelect');
  await page.keyboard.press('Control+a');
  const selection = await page.evaluate(() => {
    const el = document.getElementById('editorText');
    return [el.selectionStart, el.selectionEnd, document.activeElement.id];
  });
  assert.deepEqual(selection, [0, 3, 'editorText']);
  await page.context().close();
});

test('enable rules follow the document, and disabled commands do nothing', async () => {
  const page = await open();
  const states = () => page.evaluate(() => Object.fromEntries(
    ['file:close', 'file:reveal', 'edit:cut', 'edit:copy', 'edit:delete', 'edit:paste', 'edit:undo',
      'edit:implementTabs', 'find:colorConvert'].map((id) => [id,
      Array.from(document.querySelectorAll(`[data-command="${id}"]`)).map((el) => el.getAttribute('aria-disabled'))]),
  ));
  let s = await states();
  for (const id of ['file:close', 'file:reveal', 'edit:cut', 'edit:copy', 'edit:delete', 'edit:paste', 'edit:undo', 'edit:implementTabs']) {
    assert.ok(s[id].every((value) => value === 'true'), `${id} ${s[id]}`);
  }
  assert.ok(s['find:colorConvert'].every((value) => value !== 'true'));

  // a click on a disabled command does nothing
  const before = await statusText(page);
  await page.evaluate(() => document.querySelector('.menu-command[data-command="file:close"] .menu-command-label').click());
  assert.equal(await statusText(page), before);

  await page.click('#editorText');
  await page.keyboard.type('ab');
  await page.keyboard.press('Tab');
  await page.keyboard.type('c');
  await page.keyboard.press('Shift+ArrowLeft');
  await page.waitForFunction(() => document.querySelector('[data-command="edit:copy"]').getAttribute('aria-disabled') === 'false');
  s = await states();
  for (const id of ['file:close', 'edit:cut', 'edit:copy', 'edit:delete']) assert.ok(s[id].every((v) => v === 'false'), id);
  assert.deepEqual(s['file:reveal'], ['true']);
  assert.ok(s['edit:paste'].every((v) => v === 'true'));
  await page.context().close();
});

// The enable rules of a key or a selection move wait for the frame that shows it; a command run
// before that frame (here in the same task) is judged by the rules as they stand, and after a
// composition's commit the rules follow it.
test('enable rules a change has not applied yet still let its command run; a commit brings them up to date', async () => {
  const page = await open();
  await page.click('#editorText');
  const value = await page.evaluate(() => {
    const editor = document.getElementById('editorText');
    document.execCommand('insertText', false, 'abc');
    editor.setSelectionRange(0, 2);
    document.querySelector('.menu-command[data-command="edit:delete"] .menu-command-label').click();
    return editor.value;
  });
  assert.equal(value, 'c');
  await page.evaluate(() => document.getElementById('editorText').setSelectionRange(1, 1));
  await page.waitForFunction(() => document.querySelector('[data-command="edit:copy"]').getAttribute('aria-disabled') === 'true');
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.imeSetComposition', { text: 'ㅎ', selectionStart: 1, selectionEnd: 1 });
  await cdp.send('Input.imeSetComposition', { text: '하', selectionStart: 1, selectionEnd: 1 });
  await cdp.send('Input.insertText', { text: '한' });
  await page.evaluate(() => document.getElementById('editorText').setSelectionRange(0, 2));
  await page.waitForFunction(() => document.querySelector('[data-command="edit:copy"]').getAttribute('aria-disabled') === 'false');
  assert.equal(await page.$eval('#editorText', (el) => el.value), 'c한');
  await page.context().close();
});

test('an open tool window disables its commands but not colour conversion', async () => {
  const page = await open();
  await page.evaluate(async () => {
    const floating = await import('/src/floatingWindow.js');
    const content = document.createElement('div');
    content.textContent = 'tool';
    floating.createFloatingWindow({ title: 'tool', content });
  });
  await page.click('.menu-group[data-menu="search"] > .menu-button');
  const disabled = await page.evaluate(() => Object.fromEntries(
    ['find:find', 'find:replace', 'find:colorConvert', 'find:gotoLine', 'settings:preferences', 'edit:textCleanup']
      .map((id) => [id, document.querySelector(`.menu-command[data-command="${id}"]`).disabled]),
  ));
  assert.deepEqual(disabled, {
    'find:find': true, 'find:replace': true, 'find:colorConvert': false,
    'find:gotoLine': true, 'settings:preferences': true, 'edit:textCleanup': true,
  });
  // a bare Alt does not start the keyboard mode while a tool window is open
  await page.mouse.click(600, 700);
  await page.keyboard.press('Alt');
  assert.equal((await menuInfo(page)).focus, null);
  await page.context().close();
});

test('every menu shortcut is taken by the page from a document view', async () => {
  const page = await open();
  await page.click('#editorText');
  const keys = ['Control+n', 'Control+o', 'Control+Shift+o', 'Control+s', 'Control+Shift+s', 'Control+w',
    'Control+l', 'Control+g', 'Control+f', 'Control+h', 'Control+k', 'Control+t', 'Control+PageDown', 'Control+PageUp',
    'Control+z', 'Control+y'];
  for (const key of keys) {
    await page.click('#editorText');
    await page.evaluate(() => {
      window.__lastKey = null;
      if (!window.__shortcutProbe) {
        window.__shortcutProbe = true;
        window.addEventListener('keydown', (event) => {
          if (!['Control', 'Shift'].includes(event.key)) window.__lastKey = event;
        }, true);
      }
    });
    await page.keyboard.press(key);
    assert.equal(await page.evaluate(() => window.__lastKey && window.__lastKey.defaultPrevented), true, key);
    // close whatever the command opened
    await page.evaluate(async () => {
      for (const button of document.querySelectorAll('.modal-layer .modal-close-button, .floating-window .floating-close')) button.click();
    });
  }
  await page.context().close();
});

test('Ctrl+Z and Ctrl+Y step the document history; the editor history request does too', async () => {
  const page = await open();
  await page.click('#editorText');
  await page.keyboard.type('abc');
  const value = () => page.$eval('#editorText', (el) => el.value);
  assert.equal(await value(), 'abc');
  // the typing is one step of the history once it paused
  await waitUntil(page, async () => (await import('/src/state.js')).state.undoStack.length === 1);
  await page.waitForFunction(() => document.querySelector('[data-command="edit:undo"]').getAttribute('aria-disabled') === 'false');
  await page.keyboard.press('Control+z');
  assert.equal(await value(), '');
  await page.keyboard.press('Control+y');
  assert.equal(await value(), 'abc');
  await page.evaluate(() => window.dispatchEvent(new CustomEvent('glsm-document-history-request', { detail: { command: 'undo' } })));
  await page.waitForFunction(() => document.getElementById('editorText').value === '');
  // the tool-strip button runs the same command
  await page.click('.tool-button[data-command="edit:redo"]');
  assert.equal(await value(), 'abc');
  await page.context().close();
});

// A host with a few files to open, for the recent-documents list.
async function filesHostAnswer(command, args, fake) {
  switch (command) {
    case 'read_settings_json': return fake.settings;
    case 'write_settings_json': fake.settings = args.content; return null;
    case 'read_file_at_path':
      if (Object.prototype.hasOwnProperty.call(fake.files, args.path)) return { path: args.path, content: fake.files[args.path] };
      throw 'The system cannot find the file specified. (os error 2)';
    case 'file_exists': return Object.prototype.hasOwnProperty.call(fake.files, args.path);
    case 'take_pending_open_file_paths': return [];
    default: return null;
  }
}

async function openWithFiles() {
  const files = { 'C:\\Docs\\a.txt': 'aaa', 'C:\\Docs\\b.txt': 'bbb' };
  const init = `${fakeHostScript(filesHostAnswer, `fake.settings = '{}'; fake.files = ${JSON.stringify(files)};`)} localStorage.clear();`;
  const page = await b.openPage('/index.html', { init });
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true', null, { timeout: 15000 });
  await page.evaluate(async () => {
    const prefs = await import('/src/preferences.js');
    for (const path of ['C:\\Docs\\gone.txt', 'C:\\Docs\\a.txt', 'C:\\Docs\\b.txt']) prefs.addRecentDocument(path);
    (await import('/src/fileMenu.js')).renderRecentDocuments();
  });
  return page;
}

const activePath = (page) => page.evaluate(async () => (await import('/src/state.js')).getActiveDocument().currentFilePath);
const alertSlot = (page) => page.evaluate(async () => (await import('/src/statusBar.js')).getStatusSlot('alert'));
// Opens the File menu and clicks the entry; answers where the click landed.
const clickRecent = async (page, path) => {
  await page.click('.menu-group[data-menu="file"] > .menu-button');
  const entry = page.locator(`.recent-open-button[title="${path.replace(/\\/g, '\\\\')}"]`);
  const box = await entry.boundingBox();
  const point = [box.x + box.width / 2, box.y + box.height / 2];
  await page.mouse.click(...point);
  return point;
};

test('a click on a recent document closes the File menu and opens that document', async () => {
  const page = await openWithFiles();
  await page.click('#editorText');
  const point = await clickRecent(page, 'C:\\Docs\\a.txt');
  await waitUntil(page, async () => (await import('/src/state.js')).getActiveDocument().currentFilePath === 'C:\\Docs\\a.txt');
  const info = await menuInfo(page);
  assert.equal(info.open, null, 'the menu is closed');
  assert.equal(info.active, 'editorText', 'the focus is back in the document');
  // the list re-ordered (a.txt leads now, b.txt stands where a.txt was); a second click where the
  // pointer rests opens nothing
  const order = await page.evaluate(() => Array.from(document.querySelectorAll('.recent-open-button')).map((el) => el.title));
  assert.deepEqual(order.slice(0, 2), ['C:\\Docs\\a.txt', 'C:\\Docs\\b.txt']);
  const reads = () => page.evaluate(() => window.__fake.calls.filter((c) => c.command === 'read_file_at_path').length);
  assert.equal(await reads(), 1);
  await page.mouse.click(...point);
  assert.equal(await reads(), 1, 'an entry asks the host for its file as it is clicked; none was');
  assert.equal(await activePath(page), 'C:\\Docs\\a.txt');
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test('the error of a refused open gives way to the next command that succeeds', async () => {
  const page = await openWithFiles();
  // a recent document that is gone, then one that opens
  await clickRecent(page, 'C:\\Docs\\gone.txt');
  await waitUntil(page, async () => (await import('/src/statusBar.js')).getStatusSlot('alert').visible);
  assert.match((await alertSlot(page)).value, /최근 문서 열기 실패/);
  await clickRecent(page, 'C:\\Docs\\b.txt');
  await waitUntil(page, async () => (await import('/src/state.js')).getActiveDocument().currentFilePath === 'C:\\Docs\\b.txt');
  assert.equal((await alertSlot(page)).visible, false, 'the error is gone');
  assert.match(await statusText(page), /파일 열기 완료/);

  // a hand-over of a file that is not a text file, then of one that opens
  await page.evaluate(async () => (await import('/src/fileMenu/handOver.js')).openTxtPaths(['C:\\Docs\\x.md'], 'Windows 쉘 열기'));
  assert.match((await alertSlot(page)).value, /txt 파일이 없습니다/);
  await page.evaluate(async () => (await import('/src/fileMenu/handOver.js')).openTxtPaths(['C:\\Docs\\a.txt'], 'Windows 쉘 열기'));
  assert.equal(await activePath(page), 'C:\\Docs\\a.txt');
  assert.equal((await alertSlot(page)).visible, false);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
