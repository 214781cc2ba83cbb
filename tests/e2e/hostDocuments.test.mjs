// Many documents in the real host: paths handed over by a later launch open in name order, and a
// close request with the tray preference off runs the unsaved-documents walk and ends the process.
// Needs a display with a window manager: xvfb-run -a sh -c 'openbox & node --test tests/e2e/hostDocuments.test.mjs'
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { startHost, makeIsolatedHome, hostBinary } from '../harness/hostDriver.mjs';
import { requireDesktop } from '../harness/x11.mjs';

requireDesktop(['xdotool']);
const homes = [];
const hosts = [];
after(async () => {
  for (const h of hosts) await h.stop();
  for (const home of homes) home.remove();
});

function newHome(preferences) {
  const home = makeIsolatedHome();
  homes.push(home);
  const dir = path.join(home.env.XDG_CONFIG_HOME, 'com.brenmoor.glossmith');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'glsm_settings.json'), JSON.stringify({ version: 3, preferences }));
  return home;
}

async function launch(options) {
  const host = await startHost(options);
  hosts.push(host);
  return host;
}

function runLater(home, args, cwd) {
  return new Promise((resolve) => {
    const child = spawn(hostBinary, args, { cwd, env: { ...process.env, ...home.env }, stdio: 'ignore' });
    child.once('exit', (code) => resolve(code));
  });
}

function x(cmd, ...args) {
  try {
    return execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  } catch {
    return '';
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The main window once it is the only visible window of the process (the splash has gone).
async function mainWindow(pid) {
  for (let i = 0; i < 300; i += 1) {
    const ids = x('xdotool', 'search', '--onlyvisible', '--pid', String(pid)).split('\n').filter(Boolean);
    if (ids.length === 1 && x('xdotool', 'getwindowname', ids[0]) === '퀼마크') return ids[0];
    await sleep(100);
  }
  throw new Error('no main window');
}

const ready = 'document.documentElement.dataset.pageReady === "true"';

test('a later launch with b.txt and a.txt opens both, a.txt first, b.txt active', async () => {
  const home = newHome({ restoreOpenDocuments: false });
  const docs = path.join(home.home, 'docs');
  fs.mkdirSync(docs);
  fs.writeFileSync(path.join(docs, 'b.txt'), 'ÿc2bee');
  fs.writeFileSync(path.join(docs, 'a.txt'), 'ÿc1ay');
  const host = await launch({ home });
  const page = await host.connectPage('index.html');
  try {
    await page.waitFor(ready, { timeout: 30000 });
    assert.equal(await runLater(home, ['b.txt', 'a.txt'], docs), 0);
    const opened = await page.waitFor(`import("/src/state.js").then((m) => {
      const list = m.listDocuments();
      return list.length === 2 && list.every((d) => d.currentFilePath)
        && { paths: list.map((d) => d.currentFilePath), active: m.getActiveDocument().currentFilePath, text: list[0].documentText };
    })`, { timeout: 20000 });
    assert.deepEqual(opened.paths, [path.join(docs, 'a.txt'), path.join(docs, 'b.txt')]);
    assert.equal(opened.active, path.join(docs, 'b.txt'));
    assert.equal(opened.text, 'ÿc1ay');
  } finally {
    page.close();
  }
});

test('a close request with the tray preference off runs the walk and ends the process with code 0', async () => {
  const home = newHome({ systemTrayEnabled: false, restoreOpenDocuments: false });
  const host = await launch({ home });
  const page = await host.connectPage('index.html');
  try {
    await page.waitFor(ready, { timeout: 30000 });
    await page.evaluate('import("/src/syncViews.js").then((v) => { v.setDocumentContent("unsaved", { dirty: true, source: "test" }); return true; })');
    // The window manager's close reaches the page as the host's close request.
    const main = await mainWindow(host.child.pid);
    x('xdotool', 'windowactivate', '--sync', main);
    x('xdotool', 'key', '--clearmodifiers', 'alt+F4');
    await page.waitFor('!!document.querySelector(\'.modal-window button[data-modal-value="discard"]\')', { timeout: 15000 });
    assert.equal(host.child.exitCode, null, 'nothing ends while the question is open');
    await page.evaluate('document.querySelector(\'.modal-window button[data-modal-value="discard"]\').click(); true').catch(() => true);
    const exited = await Promise.race([host.exited, sleep(15000).then(() => null)]);
    assert.deepEqual(exited, { code: 0, signal: null });
  } finally {
    page.close();
  }
});
