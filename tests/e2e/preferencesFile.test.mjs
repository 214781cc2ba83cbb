// The preferences window's export and import through the host's real dialogs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { requireDesktop, startWindowManager } from '../harness/x11.mjs';
import { startHost, makeIsolatedHome, waitForDialogTitle } from '../harness/hostDriver.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
requireDesktop();
const home = makeIsolatedHome();
let wm;
let host;
let page;

before(async () => {
  fs.mkdirSync(path.join(home.home, 'Documents'));
  wm = startWindowManager();
  host = await startHost({ home });
  page = await host.connectPage('index.html');
  await page.waitFor('document.documentElement.dataset.pageReady === "true"');
  await page.waitFor('document.visibilityState === "visible"', { timeout: 30000 });
});

after(async () => {
  page?.close();
  await host?.stop();
  wm?.kill();
  home.remove();
});

// Clicks a footer button of the preferences window, waits for the host's dialog and types a path.
async function answerDialogOf(buttonText, filePath) {
  // clicked from a timer, so that the evaluation returns before the dialog opens
  await page.evaluate(`setTimeout(() => Array.from(document.querySelectorAll('.pref-footer button')).find((b) => b.textContent === ${JSON.stringify(buttonText)}).click(), 0)`);
  const title = await waitForDialogTitle();
  execFileSync('xdotool', ['key', 'ctrl+a']);
  execFileSync('xdotool', ['type', '--delay', '15', filePath]);
  execFileSync('xdotool', ['key', 'Return']);
  return title;
}

const prefs = () => page.evaluate('import("/src/preferences.js").then((p) => JSON.stringify(p.getPreferences()))').then(JSON.parse);

test('export writes the settings file\'s pretty form; importing it restores every preference', async () => {
  await page.evaluate(`import("/src/preferences.js").then((p) => { p.setPreferences({ undoHistoryLimit: 150, recentLimit: 3, themeMode: 'day', newDocumentBaseName: 'Draft ' }); })`);
  await page.evaluate('import("/src/preferences.js").then((p) => { p.showPreferencesDialog(); })');
  await page.waitFor('!!document.querySelector(".pref-window")');
  // read after opening: the window fills an empty default save folder first
  const stored = await prefs();
  const file = path.join(home.home, 'exported settings.json');
  assert.equal(await answerDialogOf('설정 내보내기..', file), '설정 내보내기');
  for (const deadline = Date.now() + 20000; !fs.existsSync(file) && Date.now() < deadline;) await sleep(100);
  const text = fs.readFileSync(file, 'utf8');
  const record = JSON.parse(text);
  assert.equal(record.version, 3);
  assert.equal(record.preferences.undoHistoryLimit, 150);
  // the host's pretty form: two-space indentation, keys sorted, no final newline
  assert.equal(text, JSON.stringify(record, Object.keys(flatKeys(record)).sort(), 2).replace(/\n$/, ''));

  await page.evaluate(`import("/src/preferences.js").then((p) => { p.setPreferences({ undoHistoryLimit: 20, recentLimit: 9, themeMode: 'dark', newDocumentBaseName: 'Other ' }); })`);
  await answerDialogOf('설정 가져오기..', file);
  await page.waitFor('import("/src/preferences.js").then((p) => p.getPreferences().undoHistoryLimit === 150)', { timeout: 10000 });
  assert.deepEqual(await prefs(), stored);
});

// Every key at every level, for a replacer list that keeps them all in sorted order.
function flatKeys(value, out = {}) {
  if (Array.isArray(value)) value.forEach((item) => flatKeys(item, out));
  else if (value && typeof value === 'object') {
    for (const key of Object.keys(value)) {
      out[key] = true;
      flatKeys(value[key], out);
    }
  }
  return out;
}

test('a successful import replaces the sticky error of a failed one', async () => {
  const alert = () => page.evaluate('import("/src/statusBar.js").then((s) => JSON.stringify(s.getStatusSlot("alert") || {}))').then(JSON.parse);
  await page.evaluate('import("/src/preferences.js").then((p) => { if (!document.querySelector(".pref-window")) p.showPreferencesDialog(); })');
  await page.waitFor('!!document.querySelector(".pref-window")');
  const broken = path.join(home.home, 'broken settings.json');
  fs.writeFileSync(broken, '{"version": 3, "preferences": ');
  await answerDialogOf('설정 가져오기..', broken);
  await page.waitFor('import("/src/statusBar.js").then((s) => (s.getStatusSlot("alert") || {}).visible === true)', { timeout: 10000 });
  const failed = await alert();
  assert.match(String(failed.value), /^설정 가져오기 실패: /);

  const good = path.join(home.home, 'good settings.json');
  fs.writeFileSync(good, JSON.stringify({ version: 3, preferences: { undoHistoryLimit: 77 } }));
  await answerDialogOf('설정 가져오기..', good);
  await page.waitFor('import("/src/preferences.js").then((p) => p.getPreferences().undoHistoryLimit === 77)', { timeout: 10000 });
  const after = await alert();
  assert.ok(!after.visible || !String(after.value || '').startsWith('설정 가져오기 실패'), JSON.stringify(after));
});
