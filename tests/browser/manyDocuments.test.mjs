// Many documents in the real main page: hand-over and drops, the exit walk and close requests
// from a fake host, tab drag and the tab menu, the recent block.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from '../harness/browser.mjs';

// A host interface with files, a hand-over queue, events the test can send and recorded calls.
function fakeHostInit() {
  const fake = {
    calls: [], files: {}, pending: [], handlers: {}, closeHandlers: [], dropHandlers: [], fail: {},
    settings: '{}', drainDelayMs: 0, drainsRunning: 0, maxDrainsRunning: 0, platform: null,
  };
  window.__fake = fake;
  const answer = async (command, args) => {
    switch (command) {
      case 'read_settings_json': return fake.settings;
      case 'write_settings_json': fake.settings = args.content; return null;
      case 'read_file_at_path':
        if (Object.prototype.hasOwnProperty.call(fake.files, args.path)) return { path: args.path, content: fake.files[args.path] };
        throw 'No such file or directory (os error 2)';
      case 'get_default_save_directory': return '/docs';
      case 'file_exists': return Object.prototype.hasOwnProperty.call(fake.files, args.path);
      case 'save_file_at_path': fake.files[args.path] = args.content; return args.path;
      case 'take_pending_open_file_paths': {
        fake.drainsRunning += 1;
        fake.maxDrainsRunning = Math.max(fake.maxDrainsRunning, fake.drainsRunning);
        const taken = fake.pending.splice(0);
        await new Promise((resolve) => setTimeout(resolve, fake.drainDelayMs));
        fake.drainsRunning -= 1;
        return taken;
      }
      default: return null;
    }
  };
  const host = {
    invoke(command, args) {
      fake.calls.push({ command, args });
      if (fake.fail[command]) return Promise.reject(fake.fail[command]);
      return answer(command, args || {});
    },
    listen(event, handler) {
      (fake.handlers[event] = fake.handlers[event] || []).push(handler);
      return Promise.resolve(() => {});
    },
    currentWindow: {
      label: 'main',
      onCloseRequested(handler) { fake.closeHandlers.push(handler); return Promise.resolve(() => {}); },
      onFileDrop(handler) { fake.dropHandlers.push(handler); return Promise.resolve(() => {}); },
    },
  };
  Object.defineProperty(host, 'platform', { get: () => fake.platform, enumerable: true });
  window.glsmHost = host;
  fake.emit = (event) => (fake.handlers[event] || []).forEach((handler) => handler({ event, payload: null }));
  fake.count = (command) => fake.calls.filter((c) => c.command === command).length;
}

let b;
// Synchronous handles on the page's modules, for waitForFunction predicates.
const exposeModules = (page) => page.evaluate(async () => {
  window.__state = await import('/src/state.js');
  window.__lines = await import('/src/lineNumbers.js');
});
before(async () => { b = await startBrowser(); });
after(async () => { await b.close(); });

async function openApp({ host = true, viewport } = {}) {
  const page = await b.openPage('/index.html', { ...(host ? { init: fakeHostInit } : {}), ...(viewport ? { viewport } : {}) });
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true', null, { timeout: 20000 });
  await exposeModules(page);
  return page;
}

const docs = (page) => page.evaluate(async () => {
  const s = await import('/src/state.js');
  const active = s.getActiveDocument().id;
  return s.listDocuments().map((d) => ({ id: d.id, path: d.currentFilePath, name: d.currentFileName, dirty: d.dirty, active: d.id === active }));
});
const statusText = (page) => page.evaluate(() => document.getElementById('statusBar').textContent);
const modalTitles = (page) => page.evaluate(() => Array.from(document.querySelectorAll('.modal-window')).map((w) => w.textContent));
async function answerModal(page, value) {
  await page.waitForSelector(`.modal-window button[data-modal-value="${value}"]`);
  await page.click(`.modal-window:last-of-type button[data-modal-value="${value}"]`);
}
async function handOver(page, paths) {
  await page.evaluate(async (list) => {
    const fake = window.__fake;
    for (const p of list) if (!(p in fake.files)) fake.files[p] = 'text of ' + p;
    fake.pending.push(...list);
    fake.emit('glsm-open-file-paths-pending');
  }, paths);
}
async function openFileMenu(page) {
  const open = () => page.evaluate(() => !!document.querySelector('.menu-button[data-mnemonic="f"]').closest('.menu-group').classList.contains('open'));
  if (!(await open())) await page.click('.menu-button[data-mnemonic="f"]');
  assert.equal(await open(), true);
}
const idle = (page) => page.waitForFunction(() => window.__fake.drainsRunning === 0 && window.__fake.pending.length === 0);

test('hand-over: name order, last active, open path activates, platform rule for letter case', async () => {
  const page = await openApp();
  try {
    await handOver(page, ['/d/b.txt', '/d/a10.txt', '/d/a2.txt', '/d/notes.doc']);
    await page.waitForFunction(() => window.__state.listDocuments().length === 3);
    let list = await docs(page);
    assert.deepEqual(list.map((d) => d.path), ['/d/a2.txt', '/d/a10.txt', '/d/b.txt'], 'a2 fills the pristine tab, then a10 and b');
    assert.equal(list.find((d) => d.active).path, '/d/b.txt');
    assert.match(await statusText(page), /Windows 쉘 열기: txt 3개 열기 완료 \(비-txt 1개 제외\)/);

    await handOver(page, ['/d/a10.txt']);
    await page.waitForFunction(() => window.__state.getActiveDocument().currentFilePath === '/d/a10.txt');
    assert.equal((await docs(page)).length, 3, 'an open path only activates its tab');

    // Exact comparison here: a.txt and A.txt are two files.
    await handOver(page, ['/d/a.txt', '/d/A.txt']);
    await page.waitForFunction(() => window.__state.listDocuments().length === 5);
    await handOver(page, ['/d/B.txt']);
    await page.waitForFunction(() => window.__state.listDocuments().length === 6);

    // The Windows rule: one file whatever the letter case, in the queue and against open tabs.
    await page.evaluate(() => { window.__fake.platform = 'windows'; });
    await handOver(page, ['/d/X.txt', '/d/x.txt', '/d/A2.TXT']);
    await page.waitForFunction(() => window.__state.getActiveDocument().currentFilePath === '/d/X.txt');
    list = await docs(page);
    assert.equal(list.length, 7, 'X.txt once; A2.TXT only activated a2.txt');
    assert.equal(list.filter((d) => /x\.txt$/i.test(d.path)).length, 1);
    assert.equal(list.filter((d) => /a2\.txt$/i.test(d.path)).length, 1);
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.close();
  }
});

test('hand-over drains run one at a time, an event during a drain is not lost, a failure is reported', async () => {
  const page = await openApp();
  try {
    await page.evaluate(() => { window.__fake.drainDelayMs = 300; });
    await handOver(page, ['/q/one.txt']);
    // The next events come while the first drain waits for its answer.
    await handOver(page, ['/q/two.txt']);
    await handOver(page, ['/q/three.txt']);
    await idle(page);
    await page.waitForFunction(() => window.__state.listDocuments().length === 3);
    assert.equal(await page.evaluate(() => window.__fake.maxDrainsRunning), 1);

    await page.evaluate(() => { window.__fake.fail.take_pending_open_file_paths = 'queue folder unreadable'; });
    await page.evaluate(() => window.__fake.emit('glsm-open-file-paths-pending'));
    await page.waitForFunction(() => /Windows 쉘 파일 열기 실패: queue folder unreadable/.test(document.getElementById('statusBar').textContent));
    await page.evaluate(() => { delete window.__fake.fail.take_pending_open_file_paths; });
    await handOver(page, ['/q/four.txt']);
    await page.waitForFunction(() => window.__state.getActiveDocument().currentFilePath === '/q/four.txt');
  } finally {
    await page.close();
  }
});

test('drops: files without the host, paths from the host window, only non-txt files', async () => {
  const page = await openApp({ host: false });
  const drop = (names) => page.evaluate((list) => {
    const data = new DataTransfer();
    for (const name of list) data.items.add(new File(['body of ' + name], name, { type: 'text/plain' }));
    document.body.dispatchEvent(new DragEvent('dragenter', { bubbles: true, cancelable: true, dataTransfer: data }));
    const active = document.body.classList.contains('drop-active');
    document.body.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data }));
    return { active, after: document.body.classList.contains('drop-active') };
  }, names);
  try {
    assert.deepEqual(await drop(['a.png', 'b.doc']), { active: true, after: false });
    await page.waitForFunction(() => document.getElementById('statusBar').textContent.includes('드래그앤드롭: txt 파일이 없습니다.'));
    await drop(['z.TXT', 'a.txt', 'c.png']);
    await page.waitForFunction(() => window.__state.listDocuments().length === 2);
    const list = await docs(page);
    assert.deepEqual(list.map((d) => d.name), ['a', 'z'], 'sorted by name, the first into the pristine tab');
    assert.ok(list.every((d) => d.path === null));
    assert.match(await statusText(page), /드래그앤드롭: txt 2개 열기 완료 \(비-txt 1개 제외\)/);
  } finally {
    await page.close();
  }

  const hosted = await openApp();
  try {
    await hosted.evaluate(() => {
      window.__fake.files['/h/k.txt'] = 'k';
      window.__fake.dropHandlers.forEach((handler) => handler({ kind: 'drop', paths: ['/h/k.txt', '/h/missing.txt'] }));
    });
    await hosted.waitForFunction(() => /드래그앤드롭: txt 1개 열기 완료 \(열기 실패 1개\)/.test(document.getElementById('statusBar').textContent));
    assert.equal((await docs(hosted))[0].path, '/h/k.txt');
  } finally {
    await hosted.close();
  }
});

async function threeDirtyDocuments(page) {
  return page.evaluate(async () => {
    const fm = await import('/src/fileMenu.js');
    const views = await import('/src/syncViews.js');
    const ids = [];
    for (const name of ['one', 'two', 'three']) {
      window.__fake.files[`/w/${name}.txt`] = name;
      await fm.loadOpenedFile({ path: `/w/${name}.txt`, content: name });
      views.setDocumentContent(name + ' changed', { path: `/w/${name}.txt`, dirty: true, source: 'test' });
      ids.push((await import('/src/state.js')).getActiveDocument().id);
    }
    fm.activateDocumentTab(ids[1]);
    return ids;
  });
}

test('exit walk: discard the first, cancel at the second, the active document comes back', async () => {
  const page = await openApp();
  try {
    const ids = await threeDirtyDocuments(page);
    const done = page.evaluate(async () => (await import('/src/fileMenu.js')).exitApplication({ showModePrompt: false }));
    await answerModal(page, 'discard');
    await page.waitForFunction(() => window.__state.listDocuments().length === 2);
    await answerModal(page, 'cancel');
    assert.equal(await done, false);
    const list = await docs(page);
    assert.deepEqual(list.map((d) => d.id), [ids[0], ids[2]], 'the walk began with the active document, which was discarded');
    assert.equal(list.find((d) => d.active).id, ids[0], 'the remembered document is gone: the one asked about stays active');
    assert.equal(await page.evaluate(() => window.__fake.count('exit_app')), 0);

    // Saving the first and cancelling at the second: the document active before the walk returns.
    await page.evaluate(async (id) => (await import('/src/fileMenu.js')).activateDocumentTab(id), ids[2]);
    const second = page.evaluate(async () => (await import('/src/fileMenu.js')).exitApplication({ showModePrompt: false }));
    await answerModal(page, 'save');
    await page.waitForFunction(() => window.__fake.files['/w/three.txt'] === 'three changed');
    await answerModal(page, 'cancel');
    assert.equal(await second, false);
    const after2 = await docs(page);
    assert.equal(after2.find((d) => d.active).id, ids[2]);
    assert.equal(after2.find((d) => d.id === ids[2]).dirty, false);
  } finally {
    await page.close();
  }
});

test('close requests: tray on hides without a question, a second click is ignored, no tray or tray off walks and exits', async () => {
  const page = await openApp();
  try {
    await threeDirtyDocuments(page);
    await page.evaluate(() => window.__fake.emit('glsm-window-close-requested'));
    await page.waitForFunction(() => window.__fake.count('hide_main_window_to_tray') === 1);
    assert.deepEqual(await modalTitles(page), []);
    assert.equal(await page.evaluate(() => window.__fake.count('exit_app')), 0);

    // The host has no notification area: the close means exit, after the walk.
    await page.evaluate(() => { window.__fake.fail.hide_main_window_to_tray = 'system tray not available'; });
    await page.evaluate(() => window.__fake.closeHandlers.forEach((handler) => handler({ preventDefault() {} })));
    await page.waitForSelector('.modal-window');
    // Both routes may report one click; and a click while the question is open is ignored.
    const hides = await page.evaluate(() => window.__fake.count('hide_main_window_to_tray'));
    await page.evaluate(() => window.__fake.emit('glsm-window-close-requested'));
    // a click that is not ignored asks the host to hide the window again within the frames after it
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0)))));
    assert.equal(await page.evaluate(() => window.__fake.count('hide_main_window_to_tray')), hides);
    assert.equal((await modalTitles(page)).length, 1);
    await answerModal(page, 'discard');
    await answerModal(page, 'discard');
    await answerModal(page, 'discard');
    await page.waitForFunction(() => window.__fake.count('exit_app') === 1);
    assert.match(await statusText(page), /알림 영역이 없어 트레이 대신 종료합니다/);
  } finally {
    await page.close();
  }

  const off = await openApp();
  try {
    await off.evaluate(async () => (await import('/src/preferences.js')).setPreferences({ systemTrayEnabled: false }));
    await off.evaluate(() => window.__fake.emit('glsm-window-close-requested'));
    await off.waitForFunction(() => window.__fake.count('exit_app') === 1);
    assert.equal(await off.evaluate(() => window.__fake.count('hide_main_window_to_tray')), 0);
  } finally {
    await off.close();
  }
});

test('tray events: exit runs the walk without the exit-mode question, preferences open the window', async () => {
  const page = await openApp();
  try {
    await page.evaluate(async () => {
      const views = await import('/src/syncViews.js');
      views.setDocumentContent('unsaved', { dirty: true, source: 'test' });
    });
    await page.evaluate(() => window.__fake.emit('glsm-tray-exit-requested'));
    await page.waitForSelector('.modal-window');
    const texts = await modalTitles(page);
    assert.equal(texts.length, 1);
    assert.ok(!texts[0].includes('프로그램을 종료하시겠습니까?'), 'no exit-mode question');
    await answerModal(page, 'discard');
    await page.waitForFunction(() => window.__fake.count('exit_app') === 1);

    const asked = () => page.evaluate(() => window.__fake.count('get_default_save_directory'));
    const before = await asked();
    await page.evaluate(() => window.__fake.emit('glsm-tray-open-preferences'));
    await page.waitForFunction((n) => window.__fake.count('get_default_save_directory') > n, before);
  } finally {
    await page.close();
  }
});

test('tabs: drag threshold, drop at the end, the menu inside the window, rename and duplicate', async () => {
  const page = await openApp({ host: false, viewport: { width: 900, height: 600 } });
  try {
    await page.evaluate(async () => {
      const fm = await import('/src/fileMenu.js');
      for (const name of ['A', 'B', 'C']) await fm.loadOpenedFile({ path: null, name, content: name.toLowerCase() }, { forceNewDocument: true });
      const s = await import('/src/state.js');
      s.closeDocument(s.listDocuments()[0].id);
      (await import('/src/syncViews.js')).syncTextAreasFromState('test');
    });
    const names = async () => (await docs(page)).map((d) => d.name);
    assert.deepEqual(await names(), ['A', 'B', 'C']);
    const box = async (i) => page.locator('.document-tab').nth(i).boundingBox();
    const a = await box(0);
    const startX = a.x + 20;
    const y = a.y + a.height / 2;

    await page.mouse.move(startX, y);
    await page.mouse.down();
    await page.mouse.move(startX + 5, y);
    assert.equal(await page.locator('.document-tab.dragging').count(), 0, '5 px is still a click');
    await page.mouse.up();
    assert.deepEqual(await names(), ['A', 'B', 'C']);

    await page.evaluate(async () => {
      const s = await import('/src/state.js');
      (await import('/src/fileMenu.js')).activateDocumentTab(s.listDocuments()[2].id);
    });
    await page.mouse.move(startX, y);
    await page.mouse.down();
    await page.mouse.move(startX + 6, y);
    assert.equal(await page.locator('.document-tab.dragging').count(), 1, '6 px starts the drag');
    const c = await box(2);
    await page.mouse.move(c.x + c.width / 2 + 3, y);
    assert.equal(await page.locator('.document-tab-add.drop-before').count(), 1);
    await page.mouse.up();
    assert.deepEqual(await names(), ['B', 'C', 'A'], 'right of the last middle: to the end');
    assert.equal(await page.locator('.drop-before, .dragging').count(), 0);
    const activeName = (await docs(page)).find((d) => d.active).name;
    assert.equal(activeName, 'C', 'the swallowed click activated nothing');

    // The menu at the bottom-right corner stays 4 px inside.
    await page.locator('.document-tab').nth(0).click({ button: 'right', position: { x: 10, y: 10 } });
    await page.evaluate(async () => (await import('/src/documentTabs.js')).showDocumentTabMenu(
      (await import('/src/state.js')).listDocuments()[0].id, 895, 598));
    const place = await page.evaluate(() => {
      const m = document.getElementById('documentTabContextMenu');
      return { left: parseFloat(m.style.left), top: parseFloat(m.style.top), items: Array.from(m.querySelectorAll('button')).map((x) => x.textContent) };
    });
    assert.deepEqual(place, { left: 900 - 210 - 4, top: 600 - 132 - 4, items: ['새 문서', '문서명 변경..', '문서 복제..', '닫기'] });
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#documentTabContextMenu').count(), 0, 'Escape hides the menu');

    // Rename the first tab through its menu; duplicate it.
    await page.locator('.document-tab').nth(0).click({ button: 'right' });
    await page.click('#documentTabContextMenu button:nth-of-type(2)');
    await page.waitForSelector('.modal-input');
    await page.fill('.modal-input', 'Re<b>named.txt');
    await answerModal(page, 'ok');
    await page.waitForFunction(() => window.__state.listDocuments()[0].currentFileName === 'Re_b_named');
    assert.equal(await page.locator('.document-tab').nth(0).locator('.document-tab-title').textContent(), 'Re_b_named');
    await page.locator('.document-tab').nth(0).click({ button: 'right' });
    await page.click('#documentTabContextMenu button:nth-of-type(3)');
    await page.waitForSelector('.modal-input');
    assert.equal(await page.inputValue('.modal-input'), 'Re_b_named - 복제');
    await answerModal(page, 'ok');
    await page.waitForFunction(() => window.__state.listDocuments().length === 4);
    const dup = (await docs(page))[3];
    assert.deepEqual([dup.name, dup.dirty, dup.active, dup.path], ['Re_b_named - 복제', true, true, null]);
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.close();
  }
});

test('closing the only pristine tab only reports it; closing the only tab with text leaves a new named tab', async () => {
  const page = await openApp({ host: false });
  try {
    const before = await docs(page);
    assert.equal(await page.evaluate(async () => (await import('/src/fileMenu.js')).closeCurrentFile()), false);
    assert.match(await statusText(page), /닫을 현재 문서 없음/);
    assert.deepEqual(await docs(page), before);
    await page.evaluate(async () => (await import('/src/syncViews.js')).setDocumentContent('x', { dirty: false, source: 'test' }));
    assert.equal(await page.evaluate(async () => (await import('/src/fileMenu.js')).closeCurrentFile()), true);
    const after = await docs(page);
    assert.equal(after.length, 1);
    assert.ok(after[0].name && after[0].id !== before[0].id, 'a fresh tab with a generated name');
  } finally {
    await page.close();
  }
});

test('recent block: limit 0 hides it with its separators; open, reveal and delete an entry', async () => {
  const page = await openApp();
  try {
    const state = () => page.evaluate(() => ({
      hidden: Array.from(document.querySelectorAll('.recent-only')).map((el) => el.classList.contains('hidden')),
      rows: Array.from(document.querySelectorAll('#recentDocumentsMenu .recent-item-row')).map((r) => r.querySelector('.recent-open-button').textContent),
    }));
    await page.evaluate(async () => {
      const prefs = await import('/src/preferences.js');
      window.__fake.files['/r/one.txt'] = 'one';
      prefs.addRecentDocument('/r/<b>two.TXT');
      prefs.addRecentDocument('/r/one.txt');
      prefs.addRecentDocument('/r/three.doc');
      prefs.setPreferences({ recentLimit: 0 });
      (await import('/src/fileMenu.js')).renderRecentDocuments();
    });
    assert.deepEqual(await state(page), { hidden: [true, true, true], rows: [] });
    await page.evaluate(async () => {
      (await import('/src/preferences.js')).setPreferences({ recentLimit: 5 });
      (await import('/src/fileMenu.js')).renderRecentDocuments();
    });
    assert.deepEqual(await state(page), { hidden: [false, false, false], rows: ['one.txt/r', '<b>two.TXT/r'] });
    assert.equal(await page.locator('#recentDocumentsMenu b').count(), 0, 'names are text');

    await openFileMenu(page);
    await page.click('#recentDocumentsMenu .recent-item-row:nth-of-type(2) .recent-location-button');
    await page.waitForFunction(() => window.__fake.count('reveal_in_explorer') === 1);
    assert.equal(await page.evaluate(() => window.__fake.calls.find((c) => c.command === 'reveal_in_explorer').args.path), '/r');

    await page.click('#recentDocumentsMenu .recent-item-row:nth-of-type(2) .recent-open-button');
    await page.waitForFunction(() => window.__state.getActiveDocument().currentFilePath === '/r/one.txt');

    await openFileMenu(page);
    await page.click('#recentDocumentsMenu .recent-item-row:nth-of-type(3) .recent-open-button');
    await page.waitForFunction(() => document.getElementById('statusBar').textContent.includes('최근 문서 열기 실패: No such file or directory (os error 2)'));

    await openFileMenu(page);
    await page.click('#recentDocumentsMenu .recent-item-row:nth-of-type(3) .recent-delete-button');
    assert.deepEqual((await state(page)).rows, ['one.txt/r']);
    assert.match(await statusText(page), /최근 문서 항목 삭제/);
  } finally {
    await page.close();
  }
});
