// Clicks and drags in the real host's editor view with keys typed right after them, sent through
// the host's DevTools input: the keys go where the press put the caret.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startHost, makeIsolatedHome } from '../harness/hostDriver.mjs';
import { runClickThenType } from '../harness/clickThenType.mjs';

const home = makeIsolatedHome();
let host;
let page;

before(async () => {
  const dir = path.join(home.env.XDG_CONFIG_HOME, 'com.brenmoor.glossmith');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'glsm_settings.json'), JSON.stringify({ version: 3, preferences: { startMaximized: false } }));
  host = await startHost({ home });
  page = await host.connectPage('index.html');
  await page.waitFor('document.documentElement.dataset.pageReady === "true"');
  await page.waitFor('document.visibilityState === "visible"', { timeout: 30000 });
  await page.waitFor('Boolean(document.querySelector(".editor-color-layer-inner"))');
});

after(async () => {
  page?.close();
  await host?.stop();
  home.remove();
});

test('keys typed right after a click or drag go where it put the caret', async () => {
  const results = await runClickThenType(page, page);
  assert.equal(results.length, 8);
  const wrong = results.filter(({ item, value, selection, prevented }) => value !== item.want
    || selection[0] !== item.caret || selection[1] !== item.caret || prevented !== true);
  assert.deepEqual(wrong.map(({ label, value, selection }) => `${label}: ${JSON.stringify(value)} ${selection}`), []);
});
