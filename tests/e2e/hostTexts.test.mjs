// Whole, consistent interface texts in the real host: the toolbar's layout box shows its longest
// option uncut in both languages and at the largest toolbar font, and help names the paste switch
// by the label the toolbar shows.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startHost, makeIsolatedHome } from '../harness/hostDriver.mjs';

const home = makeIsolatedHome();
let host;
let page;

before(async () => {
  const dir = path.join(home.env.XDG_CONFIG_HOME, 'com.brenmoor.glossmith');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'glsm_settings.json'), JSON.stringify({ version: 3, preferences: { uiLanguage: 'en', startMaximized: false } }));
  host = await startHost({ home });
  page = await host.connectPage('index.html');
  await page.waitFor('document.documentElement.dataset.pageReady === "true" && document.documentElement.dataset.uiLanguage === "en"', { timeout: 30000 });
});

after(async () => {
  page?.close();
  await host?.stop();
  home.remove();
});

// The box's width against the width the engine itself gives the same box sized to its options
// (the widest option, its padding and the arrow).
const layoutBoxFit = `(() => {
  const select = document.getElementById('layoutModeSelect');
  const probe = select.cloneNode(true);
  probe.removeAttribute('id');
  Object.assign(probe.style, { width: 'auto', minWidth: '0', maxWidth: 'none', position: 'absolute', visibility: 'hidden' });
  select.parentNode.appendChild(probe);
  const needed = probe.getBoundingClientRect().width;
  probe.remove();
  const widest = Array.from(select.options).map((o) => o.textContent).sort((a, b) => b.length - a.length)[0];
  return JSON.stringify({ width: select.getBoundingClientRect().width, needed, widest });
})()`;

test('the layout box fits its longest option in English and Korean, at the smallest and largest toolbar font', async () => {
  for (const language of ['en', 'ko']) {
    assert.equal(await page.evaluate(`import('/src/language.js').then((m) => m.setUiLanguage('${language}'))`), language);
    for (const toolbarFontSizePt of [10, 18]) {
      await page.evaluate(`import('/src/preferences.js').then((p) => { p.setPreferences({ toolbarFontSizePt: ${toolbarFontSizePt} }); })`);
      await page.waitFor(`getComputedStyle(document.documentElement).getPropertyValue('--toolbar-font-size').trim() === '${toolbarFontSizePt}pt'`);
      const fit = JSON.parse(await page.evaluate(layoutBoxFit));
      assert.ok(fit.width + 0.5 >= fit.needed, `${language} ${toolbarFontSizePt}pt: "${fit.widest}" needs ${fit.needed}px, the box is ${fit.width}px`);
    }
  }
  const english = await page.evaluate(`import('/src/language.js').then((m) => m.setUiLanguage('en'))
    .then(() => Array.from(document.getElementById('layoutModeSelect').options).map((o) => o.textContent))`);
  assert.ok(english.includes('Editor on the Left (Default)'), english.join(', '));
});

test('help names the paste switch as the toolbar shows it, in both languages', async () => {
  for (const language of ['en', 'ko']) {
    await page.evaluate(`import('/src/language.js').then((m) => m.setUiLanguage('${language}'))`);
    const label = await page.evaluate(`document.querySelector('.gls-external-color-paste-label').textContent`);
    await page.evaluate(`import('/src/infoDialog.js').then((m) => { m.showHelpDialog(); })`);
    await page.waitFor(`!!document.querySelector('.help-dialog-body')`);
    const helpText = await page.evaluate(`document.querySelector('.help-dialog-body').textContent`);
    const bold = await page.evaluate(`Array.from(document.querySelectorAll('.help-dialog-body b')).map((b) => b.textContent)`);
    assert.ok(helpText.length > 1000, language);
    assert.ok(bold.includes(label), `${language}: help does not name "${label}"`);
    await page.evaluate(`document.querySelector('.help-modal-window .modal-footer button').click()`);
    await page.waitFor(`!document.querySelector('.help-dialog-body')`);
  }
});
