// Save As in the real host: where it starts for a user without a Documents folder or with a
// localised one, and that a name as long as the file system allows saves and replaces atomically.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { requireDesktop, startWindowManager } from '../harness/x11.mjs';
import { startHost, makeIsolatedHome, waitForDialogTitle } from '../harness/hostDriver.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
requireDesktop();
let wm;
const cleanups = [];

after(async () => {
  for (const cleanup of cleanups.reverse()) await cleanup();
  wm?.kill();
});

// A host whose working folder is a checkout-like folder inside the home, never a place to save in.
async function startIn(home) {
  wm ??= startWindowManager();
  const checkout = path.join(home.home, 'checkout');
  fs.mkdirSync(checkout, { recursive: true });
  const host = await startHost({ home, cwd: checkout });
  const page = await host.connectPage('index.html');
  await page.waitFor('document.visibilityState === "visible"', { timeout: 30000 });
  cleanups.push(async () => {
    page.close();
    await host.stop();
    home.remove();
  });
  return { host, page, checkout };
}

// The page's own Save As of the active document; the dialog is answered with the typed name.
async function saveAsTyping(page, name) {
  const done = page.evaluate(`import('/src/fileMenu.js').then((m) => m.saveFileAs())
    .then(() => import('/src/state.js')).then((m) => m.getActiveDocument().currentFilePath || '')`);
  const title = await waitForDialogTitle();
  execFileSync('xdotool', ['key', 'ctrl+a']);
  execFileSync('xdotool', ['type', '--delay', '4', name]);
  // pacing, not a wait for a result: the dialog's name completer takes the name before Return
  await sleep(200);
  execFileSync('xdotool', ['key', 'Return']);
  return { title, path: await done };
}

const inode = (file) => fs.statSync(file).ino;

test('without Documents, Save As starts in the home folder, not the working folder', async () => {
  const home = makeIsolatedHome();
  const { page, checkout } = await startIn(home);
  assert.equal(await page.evaluate(`window.glsmHost.invoke('get_default_save_directory', {})`), home.home);
  const saved = await saveAsTyping(page, 'in_home');
  assert.equal(saved.title, '다른이름으로 저장');
  assert.equal(saved.path, path.join(home.home, 'in_home.txt'));
  assert.ok(fs.existsSync(saved.path));
  assert.deepEqual(fs.readdirSync(checkout), []);
});

test('the documents folder of user-dirs.dirs is the default; a 250-byte name saves and replaces atomically', async () => {
  const home = makeIsolatedHome();
  const documents = path.join(home.home, '문서');
  fs.mkdirSync(documents);
  fs.writeFileSync(path.join(home.env.XDG_CONFIG_HOME, 'user-dirs.dirs'), 'XDG_DESKTOP_DIR="$HOME/Desktop"\nXDG_DOCUMENTS_DIR="$HOME/문서"\n');
  const { page, checkout } = await startIn(home);
  assert.equal(await page.evaluate(`window.glsmHost.invoke('get_default_save_directory', {})`), documents);

  const name = `${'a'.repeat(246)}.txt`;
  assert.equal(Buffer.byteLength(name), 250);
  const saved = await saveAsTyping(page, name);
  const target = path.join(documents, name);
  assert.equal(saved.path, target);
  const before = inode(target);

  // Saving again replaces the file by a rename: a new inode, the new text, nothing else left behind.
  const replaced = await page.evaluate(`window.glsmHost.invoke('save_file_at_path', { path: ${JSON.stringify(target)}, content: 'ÿc4replaced' })
    .then((value) => ({ value }), (error) => ({ error: String(error) }))`);
  assert.deepEqual(replaced, { value: target });
  assert.equal(fs.readFileSync(target, 'utf8'), 'ÿc4replaced');
  assert.notEqual(inode(target), before);
  assert.deepEqual(fs.readdirSync(documents), [name]);
  assert.deepEqual(fs.readdirSync(checkout), []);
});
