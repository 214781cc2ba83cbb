// Fonts in the real host: the installed fonts reach the page and draw a document; a font file
// given by path is copied into the font cache and draws again after a restart.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startHost, makeIsolatedHome } from '../harness/hostDriver.mjs';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const home = makeIsolatedHome();
const settingsFile = path.join(home.env.XDG_CONFIG_HOME, 'com.brenmoor.glossmith', 'glsm_settings.json');
const customFont = path.join(home.home, 'my fonts', 'Custom Face.ttf');
fs.mkdirSync(path.dirname(customFont), { recursive: true });
fs.copyFileSync(path.join(repoRoot, 'app', 'assets', 'embedded_fallback.ttf'), customFont);
fs.mkdirSync(path.dirname(settingsFile), { recursive: true });
fs.writeFileSync(settingsFile, JSON.stringify({ version: 3, preferences: { startMaximized: false, restoreOpenDocuments: false } }));

after(() => home.remove());

async function launch() {
  const host = await startHost({ home });
  const page = await host.connectPage('index.html');
  await page.waitFor('document.documentElement.dataset.pageReady === "true"');
  return { host, page };
}

// Whether a family draws Hangul differently from a family that does not exist.
const drawsInFamily = (family) => `(() => {
  const c = document.createElement('canvas').getContext('2d');
  const width = (f) => { c.font = '40px ' + f; return c.measureText('가나다라 ABC').width; };
  return width(${JSON.stringify(JSON.stringify(family))} + ', monospace') !== width('"no such family here", monospace');
})()`;

test('installed fonts are listed and a document draws in one', async () => {
  const { host, page } = await launch();
  try {
    const fonts = await page.evaluate('window.glsmHost.invoke("list_system_fonts", {})');
    const nanum = fonts.find((f) => f.file_name === 'NanumGothic.ttf');
    assert.ok(nanum, `NanumGothic.ttf among ${fonts.length} fonts`);
    assert.equal(nanum.family_name, 'NanumGothic');
    assert.ok(nanum.path.startsWith('/usr/share/fonts/') && nanum.path.endsWith('/NanumGothic.ttf'), nanum.path);

    await page.evaluate(`(() => {
      document.getElementById('renderFontButton').click();
      const search = document.getElementById('renderFontSearch');
      search.value = 'NanumGothic.ttf';
      search.dispatchEvent(new Event('input'));
    })()`);
    await page.waitFor(`[...document.querySelectorAll('#renderFontItems .render-font-name')].some((n) => n.textContent === 'NanumGothic')`);
    await page.evaluate(`[...document.querySelectorAll('#renderFontItems .render-font-row')].find((r) => r.querySelector('.render-font-name').textContent === 'NanumGothic').click()`);
    const family = await page.evaluate(`getComputedStyle(document.getElementById('editorText')).fontFamily`);
    assert.match(family, /^"?NanumGothic"?, /);
    assert.equal(await page.evaluate(drawsInFamily('NanumGothic')), true, 'NanumGothic is drawn, not a fallback');
    page.close();
  } finally {
    await host.stop();
  }
});

test('a font file given by path is cached and draws again after a restart', async () => {
  let { host, page } = await launch();
  let cachedPath;
  try {
    cachedPath = await page.evaluate(`(async () => {
      const prefs = await import('./src/preferences.js');
      const cached = await prefs.cacheFontPathForRole(${JSON.stringify(customFont)}, 'primary');
      const name = cached.split('/').pop();
      prefs.setPreferences({ defaultRendering: { ...prefs.getPreferences().defaultRendering, fontSource: 'custom', fontPath: cached, fontFileName: name } });
      return cached;
    })()`);
    assert.match(path.basename(cachedPath), /^Custom Face_\d{8}_\d{6}\.ttf$/);
    assert.equal(path.dirname(cachedPath), path.join(home.env.XDG_CONFIG_HOME, 'com.brenmoor.glossmith', 'fonts'));
    assert.deepEqual(fs.readFileSync(cachedPath), fs.readFileSync(customFont));
    await page.waitFor(`document.querySelectorAll('style[data-glsm-font-face]').length === 1`);
    page.close();
  } finally {
    await host.stop();
  }

  fs.rmSync(customFont);
  ({ host, page } = await launch());
  try {
    await page.waitFor(`document.querySelectorAll('style[data-glsm-font-face]').length === 1`, { timeout: 20000 });
    const family = await page.evaluate(`document.querySelector('style[data-glsm-font-face]').dataset.glsmFontFace`);
    await page.waitFor(`document.fonts.check('16px "${family}"') && [...document.fonts].some((f) => f.family.replace(/"/g, '') === ${JSON.stringify(family)} && f.status === 'loaded')`);
    assert.match(await page.evaluate(`getComputedStyle(document.documentElement).getPropertyValue('--render-font-family')`), new RegExp(`^"${family}"`));
    assert.equal(await page.evaluate(drawsInFamily(family)), true);
    assert.equal(await page.evaluate(`document.getElementById('renderFontLabel').textContent`), `${path.basename(cachedPath)} (대표 글꼴)`);
    page.close();
  } finally {
    await host.stop();
  }
});
