// The rendering strip and custom font faces in the real main page, with a fake host that lists
// installed fonts and serves font files as data URLs.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, waitUntil } from '../harness/browser.mjs';
import { fakeHostScript } from '../harness/fakeHost.mjs';

// `/fonts/good*.ttf` answer the shipped fallback font's bytes, `/fonts/damaged.ttf` its first
// 3,000 bytes, `/fonts/broken.ttf` fails, everything else is missing; 500 installed fonts are listed.
async function fontHostAnswer(command, args, fake) {
  switch (command) {
    case 'read_settings_json': return fake.settings;
    case 'write_settings_json': fake.settings = args.content; return null;
    case 'list_system_fonts': {
      const rows = [];
      for (let i = 0; i < 500; i += 1) {
        rows.push({ family_name: `Font ${String(i).padStart(3, '0')}`, file_name: `font_${i}.ttf`, path: `/usr/share/fonts/font_${i}.ttf` });
      }
      return rows.concat(fake.extraFonts || []);
    }
    case 'file_exists': return /^\/fonts\/(good|broken|damaged)/.test(args.path);
    case 'read_font_file_data_url': {
      if (!/^\/fonts\/(good|damaged)/.test(args.path)) throw 'font file not found';
      let blob = await (await fetch('/assets/embedded_fallback.ttf')).blob();
      if (args.path.startsWith('/fonts/damaged')) blob = blob.slice(0, 3000);
      return new Promise((resolve) => {
        const reader = new FileReader();
        reader.onload = () => resolve(String(reader.result).replace(/^data:[^;,]*/, 'data:font/ttf'));
        reader.readAsDataURL(blob);
      });
    }
    case 'take_pending_open_file_paths': return [];
    case 'get_default_save_directory': return '/home/u/Documents';
    default: return null;
  }
}

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b.close(); });

async function openApp(settings, extraFonts = []) {
  const init = fakeHostScript(fontHostAnswer, `fake.settings = ${JSON.stringify(JSON.stringify(settings || {}))}; fake.extraFonts = ${JSON.stringify(extraFonts)};`);
  const page = await b.openPage('/index.html', { init });
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true', null, { timeout: 20000 });
  await page.waitForFunction(() => /개 글꼴 표시/.test(document.getElementById('renderFontStatus').textContent));
  return page;
}

const active = (page) => page.evaluate(async () => {
  const s = await import('/src/state.js');
  const d = s.getActiveDocument();
  return { dirty: d.dirty, rendering: s.getActiveDocumentRendering() };
});
const cleanDocument = (page) => page.evaluate(async () => { (await import('/src/state.js')).getActiveDocument().dirty = false; });
const statusText = (page, slot = 'message') => page.evaluate(async (id) => ((await import('/src/statusBar.js')).getStatusSlot(id) || {}).value, slot);

async function typeInto(page, selector, text) {
  await page.fill(selector, text);
  await page.press(selector, 'Tab');
}

test('size, line height and tab fields read leniently; line height follows size; presets step', async () => {
  const page = await openApp();
  assert.deepEqual(page.pageErrors, []);
  await typeInto(page, '#renderFontSizeInput', '12.34');
  let r = (await active(page)).rendering;
  assert.equal(r.fontSizePt, 12.3);
  assert.equal(r.lineHeightPt, 13.3, 'line height scaled from 25/27');
  assert.equal(await page.inputValue('#renderFontSizeInput'), '12.3');
  assert.equal(await statusText(page), '글꼴 크기 변경');

  await typeInto(page, '#renderFontSizeInput', 'abc');
  assert.equal((await active(page)).rendering.fontSizePt, 12.3);
  assert.equal(await page.inputValue('#renderFontSizeInput'), '12.3');

  await typeInto(page, '#renderLineHeightInput', '1500');
  await typeInto(page, '#renderFontSizeInput', '5000');
  r = (await active(page)).rendering;
  assert.deepEqual([r.fontSizePt, r.lineHeightPt], [999, 2000]);
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--render-font-size').trim()), '999pt');

  await typeInto(page, '#renderFontSizeInput', '12.5');
  await page.click('#renderFontSizeUp');
  assert.equal((await active(page)).rendering.fontSizePt, 13);
  await page.focus('#renderFontSizeInput');
  await page.keyboard.press('ArrowDown');
  assert.equal((await active(page)).rendering.fontSizePt, 12);
  await page.selectOption('#renderFontSizePreset', '112');
  await page.click('#renderFontSizeUp');
  assert.equal((await active(page)).rendering.fontSizePt, 112);
  await page.selectOption('#renderFontSizePreset', 'default');
  assert.equal((await active(page)).rendering.fontSizePt, 25);
  assert.equal(await page.inputValue('#renderFontSizePreset'), 'default');

  await typeInto(page, '#renderTabWidthInput', 'x40');
  assert.equal((await active(page)).rendering.tabWidth, 32);
  assert.equal(await page.inputValue('#renderTabWidthSlider'), '32');
  assert.equal(await statusText(page), '탭 너비 변경: 32칸');
  await page.click('#renderAlignCenter');
  assert.equal(await page.evaluate(() => document.getElementById('editorText').style.textAlign), 'center');
  assert.equal(await page.getAttribute('#renderAlignCenter', 'class').then((c) => c.includes('active')), true);
});

test('what marks the document changed: block fields only, and only with display settings in files', async () => {
  const page = await openApp();
  await cleanDocument(page);
  await typeInto(page, '#renderTabWidthInput', '8');
  assert.equal((await active(page)).dirty, false, 'tab width is not stored in the block');
  await page.click('#renderAlignLeft');
  assert.equal((await active(page)).dirty, false, 'choosing the alignment already active');
  await page.click('#renderAlignRight');
  assert.equal((await active(page)).dirty, true);

  await cleanDocument(page);
  await page.evaluate(async () => (await import('/src/preferences.js')).setPreferences({ saveDisplaySettingsInFile: false }));
  await page.click('#renderAlignCenter');
  await typeInto(page, '#renderFontSizeInput', '40');
  await page.click('#renderResetFontButton');
  assert.equal((await active(page)).dirty, false);
  assert.equal((await active(page)).rendering.fontSizePt, 25);
});

test('500 installed fonts: only the rows in view and 13 more are built, search and separator', async () => {
  const page = await openApp();
  await page.click('#renderFontButton');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'renderFontSearch');
  assert.equal(await page.textContent('#renderFontStatus'), '503개 글꼴 표시');
  const counts = () => page.evaluate(() => {
    const viewport = document.getElementById('renderFontViewport');
    return { built: document.querySelectorAll('#renderFontItems > *').length, visible: Math.ceil(viewport.clientHeight / 34), spacer: document.getElementById('renderFontSpacer').style.height };
  });
  let c = await counts();
  assert.equal(c.spacer, `${504 * 34}px`);
  assert.ok(c.built <= c.visible + 8 + 1, JSON.stringify(c));
  await page.evaluate(() => { document.getElementById('renderFontViewport').scrollTop = 200 * 34; });
  await page.waitForFunction(() => document.querySelector('#renderFontItems > *:first-child .render-font-name')?.textContent === 'Font 191');
  c = await counts();
  assert.ok(c.built <= c.visible + 13 + 1, JSON.stringify(c));

  await page.fill('#renderFontSearch', 'font 49');
  assert.equal(await page.textContent('#renderFontStatus'), '10개 글꼴 표시');
  assert.equal(await page.textContent('#renderFontItems > :first-child'), '시스템 설치 글꼴');
  await page.fill('#renderFontSearch', 'vanilla');
  assert.equal(await page.$$eval('.render-font-separator', (els) => els.length), 0);

  await page.keyboard.press('Escape');
  assert.equal(await page.isHidden('#renderFontPanel'), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'renderFontButton');
});

test('a favourite star goes to the preferences and moves the font before the separator', async () => {
  const page = await openApp();
  await page.click('#renderFontButton');
  await page.fill('#renderFontSearch', 'Font 123');
  await page.click('.render-font-row .render-font-star[data-favorite]');
  await page.waitForFunction(() => document.querySelector('.render-font-star.active'));
  const prefs = await page.evaluate(async () => (await import('/src/preferences.js')).getPreferences().renderingFavoriteFonts);
  assert.deepEqual(prefs, ['system|/usr/share/fonts/font_123.ttf|font_123.ttf|font 123']);
  await page.fill('#renderFontSearch', '');
  const names = await page.$$eval('#renderFontItems > *', (els) => els.slice(0, 5).map((e) => e.querySelector('.render-font-name')?.textContent || e.textContent));
  assert.deepEqual(names, ['[GLS 내장] Vanilla', '[GLS 내장] FallBack', '맑은 고딕', 'Font 123', '시스템 설치 글꼴']);
  assert.equal(await page.isVisible('#renderFontPanel'), true, 'a star does not choose the font');
});

test('a custom font draws the document and loads once; a failing one is reported and not read again', async () => {
  const page = await openApp({ version: 3, preferences: { defaultRendering: { fontSource: 'custom', fontPath: '/fonts/good.ttf', fontFileName: 'good.ttf' } } });
  const family = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--render-font-family'));
  assert.match(family, /^"GlsmCustomFont_[0-9a-z]+", "Malgun Gothic", sans-serif$/);
  const cssName = family.split('"')[1];
  await page.waitForFunction((name) => document.fonts.check(`16px "${name}"`) && [...document.fonts].some((f) => f.family.replace(/"/g, '') === name && f.status === 'loaded'), cssName);
  assert.equal(await page.textContent('#renderFontLabel'), 'good.ttf (대표 글꼴)');
  await page.click('#renderFontButton');
  await page.click('#renderFontButton');
  const reads = (p) => p.evaluate((path) => window.__fake.calls.filter((c) => c.command === 'read_font_file_data_url' && c.args.path === path).length, '/fonts/good.ttf');
  assert.equal(await reads(page), 1);
  assert.equal(await page.$$eval('style[data-glsm-font-face]', (els) => els.length), 1);

  const broken = await openApp({ version: 3, preferences: { defaultRendering: { fontSource: 'custom', fontPath: '/fonts/broken.ttf', fontFileName: 'broken.ttf' } } });
  await waitUntil(broken, async () => ((await import('/src/statusBar.js')).getStatusSlot('alert') || {}).value === '대표 글꼴 로드 실패: broken.ttf');
  await broken.click('#renderFontButton');
  await broken.click('.render-font-row.render-font-alias');
  // the click made the choice (the list closed); a read it started would be asked for by the frames
  // and the task after it
  await broken.waitForSelector('.render-font-row.render-font-alias', { state: 'hidden' });
  await broken.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0)))));
  assert.equal(await broken.evaluate(() => window.__fake.calls.filter((c) => c.command === 'read_font_file_data_url').length), 1);
});

test('a damaged custom font is reported as failed, not as loaded', async () => {
  const page = await openApp({ version: 3, preferences: {} });
  const outcome = await page.evaluate(async () => {
    const fonts = await import('/src/fontService.js');
    const events = [];
    for (const name of ['glossmith:font-face-loaded', 'glossmith:font-face-failed']) {
      document.addEventListener(name, (e) => events.push([name, e.detail.path, e.detail.error || '']));
    }
    const prefs = await import('/src/preferences.js');
    prefs.setPreferences({ defaultRendering: { ...prefs.getPreferences().defaultRendering, fontSource: 'custom', fontPath: '/fonts/damaged.ttf', fontFileName: 'damaged.ttf' } });
    const family = fonts.getFontCssFamily(fonts.makeFontEntry({ source: 'custom', path: '/fonts/damaged.ttf' }));
    const deadline = Date.now() + 10000;
    while (!events.length && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
    return { events, status: fonts.getFontFaceStatus(family), styles: document.querySelectorAll('style[data-glsm-font-face]').length };
  });
  assert.deepEqual(outcome.events.map(([name, path]) => [name, path]), [['glossmith:font-face-failed', '/fonts/damaged.ttf']]);
  assert.ok(outcome.events[0][2], 'the failure carries a reason');
  assert.equal(outcome.status, 'failed');
  assert.equal(outcome.styles, 0, 'the undecodable face is not left in the page');
  await waitUntil(page, async () => ((await import('/src/statusBar.js')).getStatusSlot('alert') || {}).value === '대표 글꼴 로드 실패: damaged.ttf');
});

test('an installed font whose family the system does not draw by name is drawn from its file', async () => {
  const page = await openApp({ version: 3, preferences: {} }, [
    { family_name: 'Elsewhere', file_name: 'good-elsewhere.ttf', path: '/fonts/good-elsewhere.ttf', face_family: 'Family Unknown To The System', face_drawn_by_name: true },
  ]);
  await page.click('#renderFontButton');
  await page.fill('#renderFontSearch', 'elsewhere');
  await page.click('.render-font-row >> text=Elsewhere');
  const r = (await active(page)).rendering;
  assert.deepEqual([r.fontSource, r.fontFamily], ['system', 'Elsewhere']);
  const family = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--render-font-family'));
  assert.match(family, /^"GlsmSystemFont_[0-9a-z]+", "Malgun Gothic", sans-serif$/);
  const cssName = family.split('"')[1];
  await page.waitForFunction((name) => [...document.fonts].some((f) => f.family.replace(/"/g, '') === name && f.status === 'loaded'), cssName);
  assert.equal(await page.evaluate(() => window.__fake.calls.filter((c) => c.command === 'read_font_file_data_url').map((c) => c.args.path).join()), '/fonts/good-elsewhere.ttf');
  assert.equal(await page.textContent('#renderFontLabel'), 'Elsewhere');
});

test('choosing an installed font and the theme button', async () => {
  const page = await openApp();
  await page.click('#renderFontButton');
  await page.fill('#renderFontSearch', 'Font 007');
  await page.click('.render-font-row >> text=Font 007');
  assert.equal(await page.isHidden('#renderFontPanel'), true);
  const r = (await active(page)).rendering;
  assert.deepEqual([r.fontSource, r.fontFamily, r.fontPath], ['system', 'Font 007', '']);
  assert.equal(await page.textContent('#renderFontLabel'), 'Font 007');
  assert.equal(await statusText(page), '편집창 글꼴 변경: Font 007');

  const before = (await page.evaluate(() => window.__fake.calls.filter((c) => c.command === 'write_settings_json').length));
  assert.equal(await page.textContent('#themeToggleButton'), '☀ 데이모드로 전환');
  await page.click('#themeToggleButton');
  assert.equal(await page.getAttribute('html', 'data-theme'), 'day');
  assert.equal(await page.textContent('#themeToggleButton'), '☾ 다크모드로 전환');
  assert.equal(await page.evaluate(() => window.__fake.calls.filter((c) => c.command === 'write_settings_json').length), before);
});
