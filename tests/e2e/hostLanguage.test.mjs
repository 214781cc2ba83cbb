// The interface language end to end: the tables come from the embedded files, the host's window and
// dialog titles follow the page's language.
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
let wm;
let host;
let page;

before(async () => {
  const dir = path.join(home.env.XDG_CONFIG_HOME, 'com.brenmoor.glossmith');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'glsm_settings.json'), JSON.stringify({ version: 3, preferences: { uiLanguage: 'en' } }));
  wm = startWindowManager();
  host = await startHost({ home });
  page = await host.connectPage('index.html');
  await page.waitFor('document.visibilityState === "visible" && document.documentElement.dataset.uiLanguage === "en"', { timeout: 30000 });
});

after(async () => {
  page?.close();
  await host?.stop();
  wm?.kill();
  home.remove();
});

function mainWindowTitles() {
  const ids = execFileSync('xdotool', ['search', '--pid', String(host.child.pid), '--name', '.'], { encoding: 'utf8' })
    .split('\n').filter(Boolean);
  return ids.map((id) => execFileSync('xdotool', ['getwindowname', id], { encoding: 'utf8' }).trim());
}

async function waitForWindowTitle(title) {
  for (const deadline = Date.now() + 20000; !mainWindowTitles().includes(title) && Date.now() < deadline;) await sleep(100);
  return mainWindowTitles();
}

// Opens the host's open dialog, reads the active window's title and cancels it.
async function openDialogTitle() {
  const answer = page.evaluate(`window.glsmHost.invoke('open_file_dialog', { startDir: null })`);
  const title = await waitForDialogTitle();
  execFileSync('xdotool', ['key', 'Escape']);
  assert.equal(await answer, null);
  return title;
}

const qtCatalogues = () => loadedQtCatalogues(host.child.pid);

const menuTitle = `document.querySelector('[data-menu="file"] .menu-button').firstChild.nodeValue`;

test('English chosen in the settings: English page and window title from the start', async () => {
  assert.equal(await page.evaluate(menuTitle), 'File(');
  assert.equal(await page.evaluate('document.title'), 'Quillmark');
  assert.ok((await waitForWindowTitle('Quillmark')).includes('Quillmark'));
  assert.equal(await openDialogTitle(), 'Open');
  assert.deepEqual(qtCatalogues(), [], "Qt's own texts stay English");
});

test('switching the language retitles the main window and the dialogs', async () => {
  assert.equal(await page.evaluate(`import('/src/language.js').then((m) => m.setUiLanguage('ko'))`), 'ko');
  assert.equal(await page.evaluate(menuTitle), '파일(');
  assert.ok((await waitForWindowTitle('퀼마크')).includes('퀼마크'));
  assert.equal(await openDialogTitle(), '열기');
  // the dialogs' own buttons and labels come from Qt's Korean catalogue
  assert.ok(qtCatalogues().includes('qtbase_ko.qm'), qtCatalogues().join(' '));
  assert.equal(await page.evaluate(`import('/src/language.js').then((m) => m.setUiLanguage('en'))`), 'en');
  assert.ok((await waitForWindowTitle('Quillmark')).includes('Quillmark'));
  assert.equal(await openDialogTitle(), 'Open');
  assert.deepEqual(qtCatalogues(), []);
});
