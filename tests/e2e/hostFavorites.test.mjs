// The Unicode picker's favourites file in the real host: a file of every code point imports and is
// kept in the page's storage; a write the storage refuses is reported and keeps the old favourites.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { requireDesktop, startWindowManager } from '../harness/x11.mjs';
import { startHost, makeIsolatedHome, waitForDialogTitle } from '../harness/hostDriver.mjs';

requireDesktop();
const home = makeIsolatedHome();
const EVERY_CODE_POINT = 0x110000 - 0x800;
let wm;
let host;
let page;

before(async () => {
  wm = startWindowManager();
  host = await startHost({ home });
  page = await host.connectPage('index.html');
  await page.waitFor('document.documentElement.dataset.pageReady === "true"');
  await page.waitFor('document.visibilityState === "visible"', { timeout: 30000 });
  await page.evaluate(`import('/src/unicodeDialog.js').then((m) => { m.openUnicodeDialog(); })`);
  await page.waitFor(`import('/src/unicodeDialog.js').then((m) => !!document.querySelector('.unicode-window') && !m.getUnicodeDialogState().loading)`);
});

after(async () => {
  page?.close();
  await host?.stop();
  wm?.kill();
  home.remove();
});

function favoritesFile(name, codes) {
  const file = path.join(home.home, name);
  fs.writeFileSync(file, `# GLSM_UNICODE_FAVORITES v1\n${codes.map((n) => `U+${n.toString(16).toUpperCase().padStart(4, '0')}`).join('\n')}\n`);
  return file;
}

// The picker's import button, its open dialog answered with the file's path.
async function importThroughDialog(file) {
  await page.evaluate(`setTimeout(() => document.querySelector('.unicode-import').click(), 0)`);
  await waitForDialogTitle();
  execFileSync('xdotool', ['key', 'ctrl+a']);
  execFileSync('xdotool', ['type', '--delay', '10', file]);
  execFileSync('xdotool', ['key', 'Return']);
}

const statusValue = (id) => page.evaluate(`import('/src/statusBar.js').then((s) => JSON.stringify(s.getStatusSlot(${JSON.stringify(id)}) || {}))`).then(JSON.parse);
const storedCount = () => page.evaluate(`import('/src/unicodeStore.js').then((u) => u.getGlyphSettings().favoriteCodes.length)`);
const pickerCount = () => page.evaluate(`import('/src/unicodeDialog.js').then((m) => m.getUnicodeDialogState().favoriteCodes.length)`);

test('a favourites file of every code point imports and is stored compactly', async () => {
  const every = [];
  for (let n = 0; n <= 0x10ffff; n += 1) if (n < 0xd800 || n > 0xdfff) every.push(n);
  assert.equal(every.length, EVERY_CODE_POINT);
  await importThroughDialog(favoritesFile('every code point.txt', every));
  await page.waitFor(`import('/src/statusBar.js').then((s) => String((s.getStatusSlot('message') || {}).value).includes('불러오기 완료'))`, { timeout: 60000 });
  assert.equal((await statusValue('message')).value, '유니코드 즐겨찾기 불러오기 완료: 1,112,064개 복원');
  assert.notEqual((await statusValue('alert')).visible, true);
  assert.equal(await storedCount(), EVERY_CODE_POINT);
  assert.equal(await pickerCount(), EVERY_CODE_POINT);
  const stored = await page.evaluate(`localStorage.getItem('Glossmith.unicodeGlyphs.v1')`);
  assert.ok(stored.length < 200, stored);
});

test('a write the full storage refuses shows the sticky error and keeps the old favourites', async () => {
  const before = await storedCount();
  // Fill the page's storage to the last character its quota allows.
  await page.evaluate(`(() => {
    let filled = '';
    for (let step = 1 << 23; step >= 1; step >>= 1) {
      const next = filled + 'x'.repeat(step);
      try { localStorage.setItem('glsm-test-fill', next); filled = next; } catch { /* over the quota */ }
    }
    return filled.length;
  })()`);
  try {
    const scattered = [];
    for (let n = 0xe000; n < 0xe400; n += 2) scattered.push(n);
    await importThroughDialog(favoritesFile('scattered.txt', scattered));
    await page.waitFor(`import('/src/statusBar.js').then((s) => (s.getStatusSlot('alert') || {}).visible === true)`, { timeout: 20000 });
    assert.match(String((await statusValue('alert')).value), /^유니코드 즐겨찾기 불러오기 실패: .+/);
    assert.equal(await storedCount(), before);
    assert.equal(await pickerCount(), before);
  } finally {
    await page.evaluate(`localStorage.removeItem('glsm-test-fill')`);
  }
});
