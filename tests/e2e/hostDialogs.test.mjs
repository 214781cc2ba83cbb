// The host's real file dialogs, answered with the keyboard through xdotool under a window manager.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { requireDesktop, startWindowManager } from '../harness/x11.mjs';
import { startHost, makeIsolatedHome, waitForDialogTitle, loadedQtCatalogues } from '../harness/hostDriver.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
requireDesktop();
const home = makeIsolatedHome();
const documents = path.join(home.home, 'Documents');
let wm;
let host;
let page;

before(async () => {
  fs.mkdirSync(documents);
  wm = startWindowManager();
  host = await startHost({ home });
  page = await host.connectPage('index.html');
  await page.waitFor('document.visibilityState === "visible"', { timeout: 30000 });
});

after(async () => {
  page?.close();
  await host?.stop();
  wm?.kill();
  home.remove();
});

// Starts a command that opens a dialog, waits for the dialog, then plays the keys.
async function withDialog(command, args, keys) {
  const answer = page.evaluate(`window.glsmHost.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})
    .then((value) => ({ value }), (error) => ({ error }))`);
  const title = await waitForDialogTitle();
  for (const step of keys) {
    if (step.type) execFileSync('xdotool', ['type', '--delay', '20', step.type]);
    if (step.key) execFileSync('xdotool', ['key', step.key]);
    // pacing, not a wait for a result: the dialog's name completer takes each step before the next
    await sleep(150);
  }
  return { title, ...(await answer) };
}

test('save dialog: proposed name in Documents, the typed name gets .txt, the file holds the text', async () => {
  const result = await withDialog('save_file_dialog', { content: 'ÿc4dialog\ntext' },
    [{ key: 'ctrl+a' }, { type: 'typed_name' }, { key: 'Return' }]);
  assert.equal(result.title, '다른이름으로 저장');
  assert.equal(result.value, path.join(documents, 'typed_name.txt'));
  assert.equal(fs.readFileSync(path.join(documents, 'typed_name.txt'), 'utf8'), 'ÿc4dialog\ntext');
});

test('open dialog: a cancel answers null, a choice answers the opened file', async () => {
  const cancelled = await withDialog('open_file_dialog', { startDir: null }, [{ key: 'Escape' }]);
  assert.equal(cancelled.title, '열기');
  // a Korean start loads Qt's Korean catalogue, so the dialog's buttons and labels are Korean too
  assert.ok(loadedQtCatalogues(host.child.pid).includes('qtbase_ko.qm'));
  assert.equal(cancelled.value, null);

  const file = path.join(home.home, 'pick me.txt');
  fs.writeFileSync(file, '\ufeffpicked ÿc1');
  const chosen = await withDialog('open_file_dialog', { startDir: file },
    [{ key: 'ctrl+a' }, { type: 'pick me.txt' }, { key: 'Return' }]);
  assert.deepEqual(chosen.value, { path: file, content: 'picked ÿc1' });
});

test('settings export dialog writes the pretty form under the typed name', async () => {
  const result = await withDialog('export_settings_json_dialog', { content: '{"b":[1],"a":true}', startDir: home.home },
    [{ key: 'ctrl+a' }, { type: 'exported' }, { key: 'Return' }]);
  assert.equal(result.title, '설정 내보내기');
  assert.equal(result.value, path.join(home.home, 'exported.json'));
  assert.equal(fs.readFileSync(path.join(home.home, 'exported.json'), 'utf8'), '{\n  "a": true,\n  "b": [\n    1\n  ]\n}');
});
