// Nothing typed is lost: unsaved documents come back from the host's recovery store after the
// renderer dies, after SIGTERM and after SIGKILL of the host, byte for byte; a copy never replaces
// newer unsaved text, and a copy that cannot be written is reported in the window.
// Needs a display with a window manager: xvfb-run -a sh -c 'openbox & node --test tests/e2e/hostRecovery.test.mjs'
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startHost, makeIsolatedHome } from '../harness/hostDriver.mjs';
import { x, visibleWindowIds, windowsNamed, waitUntil, requireDesktop, describeWindows, isDialogWindow } from '../harness/x11.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
requireDesktop(['xdotool', 'xprop']);

const homes = [];
const hosts = [];
after(async () => {
  for (const h of hosts) await h.stop();
  for (const home of homes) home.remove();
});

const SAVED = 'ÿc4Sword of Dawn\\nÿc0Damage: 5-9';

function newHome() {
  const home = makeIsolatedHome();
  homes.push(home);
  const config = path.join(home.env.XDG_CONFIG_HOME, 'com.brenmoor.glossmith');
  fs.mkdirSync(config, { recursive: true });
  fs.writeFileSync(path.join(config, 'glsm_settings.json'), JSON.stringify({ version: 1, preferences: { systemTrayEnabled: false } }));
  const docs = path.join(home.home, 'docs');
  fs.mkdirSync(docs);
  fs.writeFileSync(path.join(docs, 'a.txt'), SAVED);
  const recovery = path.join(home.home, '.local', 'state', 'com.brenmoor.glossmith', 'recovery');
  return { home, docs, file: path.join(docs, 'a.txt'), recovery };
}

async function launch(setup, args = ['a.txt']) {
  const host = await startHost({ home: setup.home, args, cwd: setup.docs });
  hosts.push(host);
  const page = await host.connectPage('index.html');
  await page.waitFor('document.documentElement.dataset.pageReady === "true"', { timeout: 30000 });
  return { host, page };
}

// What the page holds of each document: the fields that must come back.
function documents(page) {
  return page.evaluate(`import('/src/state.js').then((m) => m.listDocuments().map((d) => ({
    text: d.documentText, path: d.currentFilePath, name: d.currentFileName, dirty: d.dirty,
  })))`);
}

async function typeAtEnd(page, text) {
  await page.evaluate(`(() => {
    const editor = document.getElementById('editorText');
    editor.focus();
    editor.setSelectionRange(editor.value.length, editor.value.length);
  })()`);
  for (const ch of text) await page.send('Input.insertText', { text: ch });
}

// Types into the saved a.txt and into a new document; answers the page's documents afterwards.
async function typeIntoTwoDocuments(page, file) {
  await page.waitFor(`import('/src/state.js').then((m) => m.getActiveDocument().currentFilePath === ${JSON.stringify(file)})`);
  await typeAtEnd(page, ' +2 가나 😀');
  await page.evaluate(`import('/src/fileMenu.js').then((m) => m.newFile())`);
  await typeAtEnd(page, 'ÿc1new text ÿc2다');
  await page.waitFor(`import('/src/state.js').then((m) => m.listDocuments().filter((d) => d.dirty).length === 2)`);
  const docs = await documents(page);
  assert.ok(docs.find((d) => d.path === file).text.endsWith(' +2 가나 😀'));
  return docs.filter((d) => d.dirty);
}

async function assertRestored(page, wanted, status = new RegExp(`저장하지 않은 문서 ${wanted.length}개를 복구했습니다`)) {
  await page.waitFor(`import('/src/state.js').then((m) => m.listDocuments().filter((d) => d.dirty).length === ${wanted.length})`, {
    timeout: 15000,
  });
  const docs = (await documents(page)).filter((d) => d.dirty);
  const key = (d) => `${d.path}|${d.name}`;
  assert.deepEqual(docs.sort((a, b) => key(a).localeCompare(key(b))), [...wanted].sort((a, b) => key(a).localeCompare(key(b))));
  assert.match(await page.evaluate(`document.getElementById('statusBar').textContent`), status);
}

function recoveryFiles(setup) {
  return fs.existsSync(setup.recovery) ? fs.readdirSync(setup.recovery).filter((n) => n.endsWith('.rec')) : [];
}

// The texts of the copies on disk, by file name ("GLSM-RECOVERY 1", a header line, the text).
function copiesOnDisk(setup) {
  const copies = {};
  for (const name of recoveryFiles(setup)) {
    try {
      const bytes = fs.readFileSync(path.join(setup.recovery, name), 'utf8');
      const headerEnd = bytes.indexOf('\n', bytes.indexOf('\n') + 1);
      copies[name] = bytes.slice(headerEnd + 1);
    } catch {
      // replaced or removed meanwhile
    }
  }
  return copies;
}

const copiesHold = (setup, texts) => {
  const onDisk = Object.values(copiesOnDisk(setup));
  return texts.every((text) => onDisk.includes(text));
};

// The renderer processes the host started: forked by its zygote, so they carry the zygote's
// command line.
function rendererPids(hostPid) {
  const parents = new Map();
  for (const name of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const cmd = fs.readFileSync(`/proc/${name}/cmdline`, 'utf8');
      if (cmd.includes('--type=zygote')) parents.set(name, stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch {
      // ended meanwhile
    }
  }
  return [...parents].filter(([, parent]) => parents.has(parent) && parents.get(parent) === String(hostPid)).map(([pid]) => pid);
}

// Ends the main page's renderer with `end`, acknowledges the host's message and answers the
// reloaded page once it is up.
async function afterRendererEnd(host, page, end) {
  // the main window carries the title too: a search that fails while windows come and go lists
  // nothing, and the main window would then pass for the message
  const before = new Set(await waitUntil(() => {
    const ids = windowsNamed(host.child.pid, '퀼마크');
    return ids.length ? ids : null;
  }, { timeout: 5000, what: 'the main window by its title', describe: () => describeWindows(host.child.pid) }));
  end();
  // the message: a dialog's window of that title that was not there before, on screen
  const notice = await waitUntil(
    () => windowsNamed(host.child.pid, '퀼마크')
      .find((id) => !before.has(id) && visibleWindowIds(host.child.pid).includes(id) && isDialogWindow(id)),
    { timeout: 15000, what: 'the message about the ended renderer' },
  );
  page.close();
  // a key that went elsewhere before the message took the focus is sent again; the message is gone
  // once the program's windows on screen are listed without it (a search that fails while windows
  // come and go lists nothing). The main window's title is not asked for: while the page loads
  // again it may have none for a while.
  const gone = () => {
    const ids = visibleWindowIds(host.child.pid);
    return ids.length > 0 && !ids.includes(notice);
  };
  let sent = 0;
  await waitUntil(async () => {
    if (gone()) return true;
    if (sent > 0) await sleep(1000);  // the last key may still be on its way
    if (gone()) return true;
    x('xdotool', 'windowactivate', '--sync', notice);
    x('xdotool', 'windowfocus', '--sync', notice);
    x('xdotool', 'key', '--clearmodifiers', 'Return');
    sent += 1;
    return false;
  }, { timeout: 15000, what: 'the message acknowledged',
    describe: () => `message ${notice}, ${sent} keys sent\n${describeWindows(host.child.pid)}` });
  const again = await host.connectPage('index.html');
  await again.waitFor('document.documentElement.dataset.pageReady === "true"', { timeout: 30000 });
  return again;
}

function activate(page, file) {
  return page.evaluate(`import('/src/state.js').then(async (s) => {
    const doc = s.listDocuments().find((d) => d.currentFilePath === ${JSON.stringify(file)});
    const m = await import('/src/fileMenu.js');
    return m.activateDocumentTab(doc.id);
  })`);
}

const statusText = (page) => page.evaluate(`document.getElementById('statusBar').textContent`);

test('a renderer that ends 150 ms after the last key loses nothing, and neither does a second end after more typing', async () => {
  const setup = newHome();
  const { host, page } = await launch(setup);
  try {
    const typed = await typeIntoTwoDocuments(page, setup.file);
    const renderers = rendererPids(host.child.pid);
    await sleep(150);
    const again = await afterRendererEnd(host, page, () => page.send('Page.crash').catch(() => {}));  // never answered
    await assertRestored(again, typed);
    // the reloaded page's renderer: the one that was not there before
    const [renderer, ...others] = rendererPids(host.child.pid).filter((pid) => !renderers.includes(pid));
    assert.deepEqual(others, []);
    assert.ok(renderer, 'the reloaded page has a renderer of its own');

    // more typing in both documents, the untitled one last; this time the renderer is killed
    await activate(again, setup.file);
    await typeAtEnd(again, ' 더');
    await activate(again, null);
    await typeAtEnd(again, ' ÿc3more');
    const typedAgain = (await documents(again)).filter((d) => d.dirty);
    assert.deepEqual(typedAgain.map((d) => d.text), typed.map((d) => d.text + (d.path ? ' 더' : ' ÿc3more')));
    await sleep(150);
    const third = await afterRendererEnd(host, again, () => process.kill(Number(renderer), 'SIGKILL'));
    try {
      await assertRestored(third, typedAgain);
      // saving one removes its copy; closing the other without saving removes the other
      await waitUntil(() => recoveryFiles(setup).length === 2, { timeout: 5000, what: 'both copies' });
      await third.evaluate(`import('/src/state.js').then(async (s) => {
        const doc = s.listDocuments().find((d) => d.currentFilePath === ${JSON.stringify(setup.file)});
        const m = await import('/src/fileMenu.js');
        await m.activateDocumentTab(doc.id);
        return m.saveFile({ skipWarnings: true });
      })`);
      assert.equal(fs.readFileSync(setup.file, 'utf8'), typedAgain.find((d) => d.path === setup.file).text);
      await third.evaluate(`import('/src/state.js').then((s) => {
        const doc = s.listDocuments().find((d) => d.dirty);
        s.closeDocument(doc.id);
      })`);
      await waitUntil(() => recoveryFiles(setup).length === 0, { timeout: 5000, what: 'the copies to go' });
    } finally {
      third.close();
    }
  } finally {
    await host.stop();
  }
});

test('SIGTERM right after typing: the copies are written before the orderly exit and the next start brings them back, the document typed in last in front', async () => {
  const setup = newHome();
  const first = await launch(setup);
  let typed;
  try {
    await typeIntoTwoDocuments(first.page, setup.file);
    // the untitled tab moves before a.txt (both descriptions change) and gets one more key, not at its end
    await first.page.evaluate(`import('/src/state.js').then(async (s) => {
      const [a, untitled] = s.listDocuments();
      const m = await import('/src/fileMenu.js');
      return m.reorderDocumentTabs(untitled.id, a.id);
    })`);
    await first.page.evaluate(`(() => {
      const editor = document.getElementById('editorText');
      editor.focus();
      editor.setSelectionRange(3, 3);
    })()`);
    await first.page.send('Input.insertText', { text: 'Q' });
    typed = (await documents(first.page)).filter((d) => d.dirty);
    assert.deepEqual(typed.map((d) => d.path), [null, setup.file]);
    first.page.close();
    process.kill(first.host.child.pid, 'SIGTERM');
    const end = await Promise.race([first.host.exited, sleep(10000).then(() => 'still running')]);
    assert.deepEqual(end, { code: 0, signal: null });
  } finally {
    await first.host.stop();
  }
  assert.equal(fs.readFileSync(setup.file, 'utf8'), SAVED, 'the file itself is untouched');
  // a copy that does not read is kept as it is and reported; the others come back
  const broken = 'GLSM-RECOVERY 1\n{"key":"doc-broken","info":{},"savedAt":1,"textBytes":99}\ncut short';
  fs.writeFileSync(path.join(setup.recovery, 'doc-broken.rec'), broken);

  const second = await launch(setup, []);  // a.txt comes back with the open documents
  try {
    await assertRestored(second.page, typed, /복구 파일 1개를 읽지 못해 건너뛰었습니다/);
    // the tabs in the order they had: the untitled one before the reopened a.txt
    assert.deepEqual((await documents(second.page)).map((d) => d.path), [null, setup.file]);
    // the document typed in last is in front, its caret where the typing stopped
    const front = await second.page.evaluate(`import('/src/state.js').then((m) => {
      const editor = document.getElementById('editorText');
      return { path: m.getActiveDocument().currentFilePath, caret: editor.selectionStart, length: editor.value.length };
    })`);
    assert.deepEqual(front, { path: null, caret: 4, length: 'newQ text 다'.length });  // the editor shows no codes
    assert.equal(fs.readFileSync(path.join(setup.recovery, 'doc-broken.rec'), 'utf8'), broken);
    assert.match(second.host.output(), /doc-broken\.rec is kept unread: the text holds 9 bytes instead of 99/);
  } finally {
    second.page.close();
    await second.host.stop();
  }
});

test('SIGHUP and SIGINT right after typing keep the text as SIGTERM does', async () => {
  for (const signal of ['SIGHUP', 'SIGINT']) {
    const setup = newHome();
    const first = await launch(setup);
    let typed;
    try {
      typed = await typeIntoTwoDocuments(first.page, setup.file);
      first.page.close();
      process.kill(first.host.child.pid, signal);
      const end = await Promise.race([first.host.exited, sleep(10000).then(() => 'still running')]);
      assert.deepEqual(end, { code: 0, signal: null }, signal);
    } finally {
      await first.host.stop();
    }
    const second = await launch(setup, []);
    try {
      await assertRestored(second.page, typed);
    } finally {
      second.page.close();
      await second.host.stop();
    }
  }
});

test('SIGKILL once the copies are written (within a second of the last key) loses nothing; a copy older than its file on disk is offered, not applied', async () => {
  const setup = newHome();
  const first = await launch(setup);
  let typed;
  try {
    typed = await typeIntoTwoDocuments(first.page, setup.file);
    const typedAt = Date.now();
    await waitUntil(() => copiesHold(setup, typed.map((d) => d.text)), { timeout: 10000, what: 'the copies on disk' });
    // written once a second at most, so a kill loses at most the last second (a loaded machine is slower)
    assert.ok(Date.now() - typedAt < 5000, `the copies took ${Date.now() - typedAt} ms`);
    first.page.close();
    process.kill(-first.host.child.pid, 'SIGKILL');
    await first.host.exited;
  } finally {
    await first.host.stop();
  }
  const second = await launch(setup, []);  // a.txt comes back with the open documents
  try {
    await assertRestored(second.page, typed);
  } finally {
    second.page.close();
    process.kill(-second.host.child.pid, 'SIGKILL');
    await second.host.exited;
  }

  // The file changes on disk after its copy was made: the copy waits for an answer.
  fs.writeFileSync(setup.file, 'changed elsewhere');
  const third = await launch(setup, []);
  try {
    const { page } = third;
    await page.waitFor(`document.querySelector('.modal-window') && document.querySelector('.modal-window').textContent.includes('a.txt')`, {
      timeout: 15000,
    });
    const before = (await documents(page)).find((d) => d.path === setup.file);
    assert.deepEqual({ text: before.text, dirty: before.dirty }, { text: 'changed elsewhere', dirty: false });
    await page.evaluate(`[...document.querySelectorAll('.modal-window button')].find((b) => b.textContent.includes('복구본 열기')).click()`);
    await assertRestored(page, typed, /저장하지 않은 문서 1개를 복구했습니다/);
  } finally {
    third.page.close();
    await third.host.stop();
  }
});

test('discarding at the exit walk removes the copy: the next start brings nothing back', async () => {
  const setup = newHome();
  const first = await launch(setup, []);
  try {
    const { page } = first;
    await page.evaluate(`import('/src/fileMenu.js').then((m) => m.newFile())`);
    await typeAtEnd(page, 'thrown away');
    await waitUntil(() => recoveryFiles(setup).length === 1, { timeout: 5000, what: 'the copy' });
    page.evaluate(`import('/src/fileMenu.js').then((m) => { m.exitApplication({ showModePrompt: false }); return true; })`);
    await page.waitFor(`!!document.querySelector('.modal-window')`, { timeout: 10000 });
    page.evaluate(`[...document.querySelectorAll('.modal-window button')].find((b) => b.textContent.includes('아니오')).click()`).catch(() => {});
    const end = await Promise.race([first.host.exited, sleep(10000).then(() => 'still running')]);
    assert.deepEqual(end, { code: 0, signal: null });
    assert.deepEqual(recoveryFiles(setup), []);
  } finally {
    first.page.close();
    await first.host.stop();
  }
  const second = await launch(setup, []);
  try {
    assert.deepEqual((await documents(second.page)).filter((d) => d.dirty), []);
  } finally {
    second.page.close();
    await second.host.stop();
  }
});

test('a save that makes a document clean and a close without saving remove its copy at once: a kill right after brings nothing back', async () => {
  const setup = newHome();
  const first = await launch(setup);
  try {
    const { page } = first;
    await typeIntoTwoDocuments(page, setup.file);
    await waitUntil(() => recoveryFiles(setup).length === 2, { timeout: 10000, what: 'both copies' });
    // the keys of the copies the host holds, asked right after the step in the same task chain:
    // the host takes commands in order, so the answer follows whatever the step sent
    const heldAfter = (step) => page.evaluate(`Promise.all([import('/src/state.js'), import('/src/fileMenu.js'), import('/src/fileApi.js')])
      .then(async ([s, m, api]) => {
        const result = await (${step})(s, m);
        const answer = await api.readRecoveryDocuments();
        return { result, held: answer.documents.map((d) => d.info.path || d.info.name) };
      })`);
    const saved = await heldAfter(`async (s, m) => {
      await m.activateDocumentTab(s.listDocuments().find((d) => d.currentFilePath === ${JSON.stringify(setup.file)}).id);
      return m.saveFile({ skipWarnings: true });
    }`);
    assert.equal(saved.result, true);
    assert.equal(saved.held.length, 1, `the saved document's copy is gone: ${JSON.stringify(saved.held)}`);
    assert.notEqual(saved.held[0], setup.file);
    assert.deepEqual(recoveryFiles(setup).length, 1);
    // closing the unsaved tab, answered "아니오" (discard) as the question comes up
    const closed = await heldAfter(`async (s, m) => {
      const untitled = s.listDocuments().find((d) => d.dirty);
      const closed = m.closeDocumentTab(untitled.id);
      const wait = () => new Promise((r) => setTimeout(r, 10));
      let button = null;
      while (!(button = [...document.querySelectorAll('.modal-window button')].find((b) => b.textContent.includes('아니오')))) await wait();
      button.click();
      return closed;
    }`);
    assert.deepEqual(closed, { result: true, held: [] });
    assert.deepEqual(recoveryFiles(setup), []);
    page.close();
    process.kill(-first.host.child.pid, 'SIGKILL');
    await first.host.exited;
  } finally {
    await first.host.stop();
  }
  const second = await launch(setup, []);
  try {
    assert.deepEqual((await documents(second.page)).filter((d) => d.dirty), []);
    assert.equal(await second.page.evaluate(`!!document.querySelector('.modal-window')`), false, 'nothing is offered');
    assert.equal(fs.readFileSync(setup.file, 'utf8'), `${SAVED} +2 가나 😀`);
  } finally {
    second.page.close();
    await second.host.stop();
  }
});

test('the first key in a large document, and the first after its save, reach the host\'s copy in the key\'s own task', async () => {
  const setup = newHome();
  const lines = [];
  for (let i = 0, length = 0; length < 1_200_000; i += 1) {
    // no colour code a save would drop as doing nothing: the saved text is the typed one
    lines.push(`ÿc${1 + (i % 9)}Item ${i} ÿc0Defense: ${100 + (i % 900)}\n`);
    length += lines[lines.length - 1].length;
  }
  const big = path.join(setup.docs, 'big.txt');
  fs.writeFileSync(big, lines.join(''));
  const { host, page } = await launch(setup, ['big.txt']);
  try {
    await page.waitFor(`import('/src/state.js').then((m) => m.getActiveDocument().currentFilePath === ${JSON.stringify(big)})`);
    // the clean text has gone ahead (the page is idle): nothing is a copy yet
    await page.evaluate(`import('/src/recoveryStore.js').then((m) => m.syncRecoveryStore())`);
    assert.deepEqual(recoveryFiles(setup), []);
    // a key typed with the page kept busy: the host is asked in the same task, before any idle gap
    const keyThenAsk = (text) => page.evaluate(`Promise.all([import('/src/state.js'), import('/src/fileApi.js')]).then(async ([s, api]) => {
      const editor = document.getElementById('editorText');
      editor.focus();
      editor.setSelectionRange(5, 5);
      document.execCommand('insertText', false, ${JSON.stringify(text)});
      const doc = s.getActiveDocument();
      await Promise.resolve();
      const answer = await api.readRecoveryDocuments();
      const copy = answer.documents.find((d) => d.info.path === doc.currentFilePath);
      return { dirty: doc.dirty, copied: !!copy && copy.text === doc.documentText, typed: doc.documentText.slice(0, 12), length: doc.documentText.length };
    })`);
    const first = await keyThenAsk('K');
    assert.deepEqual({ dirty: first.dirty, copied: first.copied }, { dirty: true, copied: true });
    assert.match(first.typed, /K/);
    assert.equal(await page.evaluate(`import('/src/fileMenu.js').then((m) => m.saveFile({ skipWarnings: true }))`), true);
    const second = await keyThenAsk('L');
    assert.deepEqual({ dirty: second.dirty, copied: second.copied }, { dirty: true, copied: true });
    assert.match(second.typed, /LK/);
    // and the renderer's end right then loses nothing
    const again = await afterRendererEnd(host, page, () => page.send('Page.crash').catch(() => {}));
    try {
      const back = (await documents(again)).find((d) => d.path === big);
      assert.deepEqual({ dirty: back.dirty, start: back.text.slice(0, 12), length: back.text.length },
        { dirty: true, start: second.typed, length: second.length });
    } finally {
      again.close();
    }
  } finally {
    await host.stop();
  }
});

test('an older copy opened beside newer unsaved text of its file takes a tab of its own, and each copy goes with its tab', async () => {
  const setup = newHome();
  const killed = async ({ host, page }) => {
    page.close();
    process.kill(-host.child.pid, 'SIGKILL');
    await host.exited;
  };
  const modalButton = (page, text) => page.evaluate(
    `[...document.querySelectorAll('.modal-window button')].find((b) => b.textContent.includes(${JSON.stringify(text)})).click()`,
  );
  const offered = (page) => page.waitFor(
    `document.querySelector('.modal-window') && document.querySelector('.modal-window').textContent.includes('a.txt')`,
    { timeout: 15000 },
  );

  // typed into a.txt, then the program is killed; a.txt changes in another program
  const first = await launch(setup);
  await first.page.waitFor(`import('/src/state.js').then((m) => m.getActiveDocument().currentFilePath === ${JSON.stringify(setup.file)})`);
  await typeAtEnd(first.page, ' edit-f');
  await waitUntil(() => copiesHold(setup, [`${SAVED} edit-f`]), { timeout: 10000, what: 'the first copy' });
  await killed(first);
  fs.writeFileSync(setup.file, 'changed elsewhere');

  // the copy is left for later; newer text is typed into the file's tab, then the program is killed
  const second = await launch(setup, []);
  await offered(second.page);
  await modalButton(second.page, '나중에');
  await second.page.waitFor(`!document.querySelector('.modal-window')`);
  await activate(second.page, setup.file);
  await typeAtEnd(second.page, ' newer');
  await waitUntil(() => copiesHold(setup, [`${SAVED} edit-f`, 'changed elsewhere newer']), { timeout: 10000, what: 'both copies' });
  await killed(second);

  // the newer copy comes back into a.txt; the older one, opened, takes a tab of its own
  const third = await launch(setup, []);
  await offered(third.page);
  assert.deepEqual((await documents(third.page)).filter((d) => d.dirty), [
    { text: 'changed elsewhere newer', path: setup.file, name: 'a.txt', dirty: true },
  ]);
  await modalButton(third.page, '복구본 열기');
  await assertRestored(third.page, [
    { text: 'changed elsewhere newer', path: setup.file, name: 'a.txt', dirty: true },
    { text: `${SAVED} edit-f`, path: null, name: 'a.txt (복구본)', dirty: true },
  ], /저장하지 않은 문서 1개를 복구했습니다/);
  const front = await third.page.evaluate(`import('/src/state.js').then((m) => m.getActiveDocument().currentFileName)`);
  assert.equal(front, 'a.txt (복구본)');

  // closing a tab without saving removes its copy, the one it owns and no other
  const close = (where) => third.page.evaluate(`import('/src/state.js').then((s) => {
    s.closeDocument(s.listDocuments().find((d) => ${where}).id);
  })`);
  await close(`d.currentFileName === 'a.txt (복구본)'`);
  await waitUntil(() => {
    const texts = Object.values(copiesOnDisk(setup));
    return texts.length === 1 && texts[0] === 'changed elsewhere newer';
  }, { timeout: 5000, what: 'the older copy to go' });
  await close(`d.currentFilePath === ${JSON.stringify(setup.file)}`);
  await waitUntil(() => recoveryFiles(setup).length === 0, { timeout: 5000, what: 'the newer copy to go' });
  await killed(third);

  const fourth = await launch(setup, []);
  try {
    assert.deepEqual((await documents(fourth.page)).filter((d) => d.dirty), []);
    assert.equal(await fourth.page.evaluate(`!!document.querySelector('.modal-window')`), false, 'nothing is offered');
    assert.equal(fs.readFileSync(setup.file, 'utf8'), 'changed elsewhere');
  } finally {
    fourth.page.close();
    await fourth.host.stop();
  }
});

test('a copy the host cannot write is reported in the window when the write fails, with no further key, and so is writing again', async () => {
  const setup = newHome();
  const { host, page } = await launch(setup, []);
  try {
    await typeAtEnd(page, 'abc');
    await waitUntil(() => copiesHold(setup, ['abc']), { timeout: 10000, what: 'the copy' });
    // the copy's place is taken by a folder: the host's next write of it is refused
    const [name] = recoveryFiles(setup);
    const place = path.join(setup.recovery, name);
    fs.rmSync(place);
    fs.mkdirSync(place);
    await typeAtEnd(page, 'd');  // the last key: nothing after it makes the page ask
    await page.waitFor(`document.getElementById('statusBar').textContent.includes('복구 파일을 쓰지 못했습니다')`, { timeout: 10000 });
    assert.match(await statusText(page), new RegExp(`recovery copy not written: .*${name}`));
    // the failure holds: the warning stays through the next key and the next command
    await typeAtEnd(page, 'e');
    await page.evaluate(`import('/src/statusBar.js').then((m) => m.beginUserAction())`);
    assert.match(await statusText(page), /복구 파일을 쓰지 못했습니다/);
    // the host keeps trying; once the place is free the copy is written and the window says so
    fs.rmdirSync(place);
    await page.waitFor(`document.getElementById('statusBar').textContent.includes('복구 파일을 다시 쓸 수 있습니다')`, { timeout: 10000 });
    assert.doesNotMatch(await statusText(page), /복구 파일을 쓰지 못했습니다/);
    await waitUntil(() => copiesHold(setup, ['abcde']), { timeout: 5000, what: 'the copy written again' });
    assert.equal((host.output().match(/was not written/g) || []).length, 1, 'one line in the output, not one per try');
  } finally {
    page.close();
    await host.stop();
  }
});

test('a second instance that keeps no copies (another runtime folder, the same state folder) says so in its window', async () => {
  const setup = newHome();
  const first = await launch(setup, []);
  const runtime = path.join(setup.home.home, 'runtime-2');
  fs.mkdirSync(runtime, { mode: 0o700 });
  const second = await startHost({ home: setup.home, cwd: setup.docs, env: { XDG_RUNTIME_DIR: runtime } });
  hosts.push(second);
  const page = await second.connectPage('index.html');
  try {
    await page.waitFor('document.documentElement.dataset.pageReady === "true"', { timeout: 30000 });
    await page.waitFor(`document.getElementById('statusBar').textContent.includes('이 창은 복구 파일을 남기지 않습니다')`, { timeout: 10000 });
    assert.ok((await statusText(page)).includes(setup.recovery), 'names the folder the other window keeps');
    // it holds for as long as this window runs: a key and a command do not end it
    await typeAtEnd(page, 'x');
    await page.evaluate(`import('/src/statusBar.js').then((m) => m.beginUserAction())`);
    assert.match(await statusText(page), /이 창은 복구 파일을 남기지 않습니다/);
    assert.equal(await page.evaluate(`import('/src/recoveryStore.js').then((m) => m.isRecoveryStoreEnabled())`), false);
    // the first one keeps its copies as before
    await typeAtEnd(first.page, 'kept');
    await waitUntil(() => copiesHold(setup, ['kept']), { timeout: 10000, what: 'the first window\'s copy' });
  } finally {
    page.close();
    first.page.close();
    await second.stop();
    await first.host.stop();
  }
});
