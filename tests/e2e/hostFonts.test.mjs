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

// Canvas widths of a text in the editor's font, in the fallback families it would otherwise get,
// and in a family given by name.
const widths = (otherFamily) => `(() => {
  const c = document.createElement('canvas').getContext('2d');
  const width = (f) => { c.font = '40px ' + f; return c.measureText('Quick 0123 가나다라').width; };
  return {
    editor: width(getComputedStyle(document.getElementById('editorText')).fontFamily),
    fallback: width('"Malgun Gothic", sans-serif'),
    other: width(${JSON.stringify(JSON.stringify(otherFamily))} + ', sans-serif'),
  };
})()`;

test('an installed font chosen from the list is the font the editor draws', async () => {
  const { host, page } = await launch();
  try {
    const fonts = await page.evaluate('window.glsmHost.invoke("list_system_fonts", {})');
    // Stems that are no family name, a regular face drawn by its family, and a bold one drawn
    // from its file (its family's name alone would draw the regular face).
    const cases = [
      { file: 'DejaVuSansMono.ttf', family: 'DejaVu Sans Mono' },
      { file: 'DejaVuSerif.ttf', family: 'DejaVu Serif' },
      { file: 'NanumSquareR.ttf', family: 'NanumSquare' },
      { file: 'DejaVuSerif-Bold.ttf', family: 'DejaVu Serif', fromFile: true },
    ];
    for (const c of cases) {
      const stem = c.file.replace(/\.ttf$/, '');
      const listed = fonts.find((f) => f.file_name === c.file);
      assert.ok(listed, `${c.file} is installed`);
      assert.deepEqual([listed.family_name, listed.face_family, listed.face_drawn_by_name], [stem, c.family, !c.fromFile]);

      await page.evaluate(`(() => {
        if (document.getElementById('renderFontPanel').hidden) document.getElementById('renderFontButton').click();
        const search = document.getElementById('renderFontSearch');
        search.value = ${JSON.stringify(stem.toLowerCase())};
        search.dispatchEvent(new Event('input'));
      })()`);
      const row = `[...document.querySelectorAll('#renderFontItems .render-font-row')].find((r) => r.querySelector('.render-font-name').textContent === ${JSON.stringify(stem)})`;
      await page.waitFor(`!!${row}`);
      await page.evaluate(`${row}.click()`);
      const rendering = await page.evaluate(`import('./src/state.js').then((s) => s.getActiveDocumentRendering())`);
      assert.deepEqual([rendering.fontSource, rendering.fontFamily], ['system', stem], 'the stored choice keeps the listed name');
      assert.equal(await page.evaluate(`document.getElementById('renderFontLabel').textContent`), stem);
      if (c.fromFile) {
        await page.waitFor(`(${widths(c.family)}).editor !== (${widths(c.family)}).other`);
      }
      const w = await page.evaluate(widths(c.family));
      assert.notEqual(w.editor, w.fallback, `${c.file} draws unlike the fallback`);
      if (c.fromFile) assert.notEqual(w.editor, w.other, `${c.file} draws unlike its family's regular face`);
      else assert.equal(w.editor, w.other, `${c.file} draws as its family`);
    }
    page.close();
  } finally {
    await host.stop();
  }
});

test('a damaged custom font fails to load and says so', async () => {
  const damaged = path.join(home.home, 'my fonts', 'Damaged Face.ttf');
  fs.writeFileSync(damaged, fs.readFileSync(path.join(repoRoot, 'app', 'assets', 'embedded_fallback.ttf')).subarray(0, 3000));
  const { host, page } = await launch();
  try {
    const outcome = await page.evaluate(`(async () => {
      const fonts = await import('./src/fontService.js');
      const events = [];
      for (const name of ['glossmith:font-face-loaded', 'glossmith:font-face-failed']) {
        document.addEventListener(name, (e) => { if (e.detail.path === ${JSON.stringify(damaged)}) events.push(name); });
      }
      const entry = await fonts.resolveCustomFontEntry(${JSON.stringify(damaged)}, 'custom');
      const family = fonts.fontCssFamilyForUse(entry);
      const deadline = Date.now() + 15000;
      while (!events.length && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
      return { events, status: fonts.getFontFaceStatus(family) };
    })()`);
    assert.deepEqual(outcome, { events: ['glossmith:font-face-failed'], status: 'failed' });
    await page.waitFor(`import('./src/statusBar.js').then((s) => (s.getStatusSlot('alert') || {}).value === '대표 글꼴 로드 실패: Damaged Face.ttf')`);
    page.close();
  } finally {
    await host.stop();
  }
});
