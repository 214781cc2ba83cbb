import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

// Every test gets its own module instance: the system list is cached for a page's life.
let instance = 0;
const freshService = () => import(`../../app/src/fontService.js?fresh=${(instance += 1)}`);

function installHost({ fonts = [], existing = [], failList = false, fontData = null } = {}) {
  const calls = [];
  globalThis.window = {
    glsmHost: {
      invoke(command, args) {
        calls.push({ command, args });
        if (command === 'list_system_fonts') return failList ? Promise.reject('boom') : Promise.resolve(fonts);
        if (command === 'file_exists') return Promise.resolve(existing.includes(args.path));
        if (command === 'read_font_file_data_url' && fontData) return Promise.resolve(fontData);
        return Promise.reject(`unexpected ${command}`);
      },
    },
  };
  return calls;
}

beforeEach(() => {
  delete globalThis.window;
});

test('custom family hash: FNV-1a in base 36, one step per code point', async () => {
  const fonts = await freshService();
  assert.equal(fonts.customFamilyHash('abc'), '7aigaz');
  assert.equal(fonts.customFamilyHash(''), 'ztntfp');
  // A character outside the BMP contributes its high surrogate only, once.
  assert.equal(fonts.customFamilyHash('\u{1F600}'), fonts.customFamilyHash('\uD83D'));
  assert.equal(fonts.getFontCssFamily({ source: 'custom', path: 'abc' }), 'GlsmCustomFont_7aigaz');
  assert.notEqual(fonts.getFontCssFamily({ source: 'custom', path: 'C:\\F.ttf' }), fonts.getFontCssFamily({ source: 'custom', path: 'c:\\f.ttf' }));
});

test('entries: host separators kept, names, ids and the Korean-name table', async () => {
  const fonts = await freshService();
  const custom = fonts.makeFontEntry({ source: 'customPath', path: '  /home/u/.fonts/My Font.TTF ' });
  assert.deepEqual(
    [custom.source, custom.path, custom.fileName, custom.familyName, custom.displayName],
    ['custom', '/home/u/.fonts/My Font.TTF', 'My Font.TTF', 'My Font', 'My Font.TTF (대표 글꼴)'],
  );
  assert.equal(custom.id, 'custom|/home/u/.fonts/my font.ttf|my font.ttf|my font');
  const win = fonts.makeFontEntry({ source: 'custom', path: 'C:\\Fonts\\x.otf', aliasRole: 'fallback' });
  assert.equal(win.fileName, 'x.otf');
  assert.equal(win.displayName, 'x.otf (대체 글꼴)');

  const cases = [
    [{ source: 'system', familyName: 'Malgun Gothic', fileName: 'malgun.ttf' }, '맑은 고딕', '맑은 고딕'],
    [{ source: 'system', fileName: 'GULIM.TTC' }, '굴림', '굴림'],
    [{ source: 'system', familyName: 'Dotum', fileName: 'gulim.ttc' }, '돋움', '돋움'],
    [{ source: 'system', familyName: 'Nanum Gothic', fileName: 'NanumGothic.ttf' }, 'Nanum Gothic', 'Nanum Gothic'],
    [{ source: 'system' }, '글꼴', '글꼴'],
    [{ source: 'odd', familyName: 'X' }, 'X', 'X'],
    [{ source: 'builtin', familyName: 'whatever' }, 'GLS Embedded Vanilla', '[GLS 내장] Vanilla'],
    [{ source: 'builtinFallback' }, 'GLS Embedded Fallback', '[GLS 내장] FallBack'],
  ];
  for (const [record, family, display] of cases) {
    const entry = fonts.makeFontEntry(record);
    assert.equal(entry.familyName, family, JSON.stringify(record));
    assert.equal(entry.displayName, display, JSON.stringify(record));
  }
  assert.equal(fonts.getFontSource({ source: 'odd' }), 'system');
  assert.equal(fonts.getFontCssFamily(null), 'GLS Embedded Vanilla');
  assert.equal(fonts.getFontCssFamily({ source: 'system' }), 'Malgun Gothic');
  assert.deepEqual(
    [fonts.getFontRoleLabel({ source: 'builtin' }), fonts.getFontRoleLabel({ source: 'builtinFallback' }), fonts.getFontRoleLabel(custom), fonts.getFontRoleLabel({ source: 'system' })],
    ['내장', '내장 대체', '대표 글꼴', ''],
  );
});

test('system list: host rows trimmed, per-user folder beats system folder, longer path on equal rank, collated order', async () => {
  installHost({
    fonts: [
      { family_name: ' Zeta ', file_name: ' zeta.ttf ', path: ' /usr/share/fonts/zeta.ttf ' },
      { family_name: 'Alpha', file_name: 'alpha.ttf', path: '/usr/share/fonts/truetype/alpha.ttf' },
      { family_name: 'Alpha', file_name: 'alpha.ttf', path: '/home/u/.local/share/fonts/alpha.ttf' },
      { family_name: 'Beta', file_name: 'b.ttf', path: '/opt/f/b.ttf' },
      { family_name: 'Beta', file_name: 'b.ttf', path: '/opt/fonts/b.ttf' },
      { family_name: '가나', file_name: 'ga.ttf', path: 'C:\\Windows\\Fonts\\ga.ttf' },
      { family_name: '가나', file_name: 'ga.ttf', path: 'C:\\Users\\u\\AppData\\Local\\Microsoft\\Windows\\Fonts\\ga.ttf' },
      { family_name: '', file_name: '', path: '/x.ttf' },
      'not a record',
    ],
  });
  const fonts = await freshService();
  const rows = await fonts.listSystemFontEntries();
  assert.deepEqual(
    rows.map((r) => [r.displayName, r.path]),
    [
      // The Korean collation puts Hangul before Latin letters.
      ['가나', 'C:\\Users\\u\\AppData\\Local\\Microsoft\\Windows\\Fonts\\ga.ttf'],
      ['Alpha', '/home/u/.local/share/fonts/alpha.ttf'],
      ['Beta', '/opt/fonts/b.ttf'],
      ['Zeta', '/usr/share/fonts/zeta.ttf'],
    ],
  );
  rows[0].displayName = 'changed';
  assert.equal((await fonts.listSystemFontEntries())[0].displayName, '가나', 'callers get copies');
});

test('system list: a failed or empty answer gives the seven fallback rows, once per page life', async () => {
  for (const options of [{ failList: true }, { fonts: [] }, { fonts: { not: 'a list' } }, null]) {
    const calls = options ? installHost(options) : [];
    if (!options) delete globalThis.window;
    const fonts = await freshService();
    const rows = await fonts.listSystemFontEntries();
    assert.equal(rows.length, 7);
    assert.ok(rows.every((r) => r.path === '' && r.source === 'system'));
    assert.ok(rows.some((r) => r.displayName === '맑은 고딕' && r.fileName === 'malgun.ttf'));
    await fonts.listSystemFontEntries();
    assert.ok(calls.filter((c) => c.command === 'list_system_fonts').length <= 1);
  }
});

const NANUM = '/usr/share/fonts/truetype/nanum/NanumGothic.ttf';
const SYSTEM_FONTS = [
  { family_name: 'NanumGothic', file_name: 'NanumGothic.ttf', path: NANUM },
  { family_name: 'DejaVuSans', file_name: 'DejaVuSans.ttf', path: '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf' },
  { family_name: 'Arial', file_name: 'arial.ttf', path: '/usr/share/fonts/arial.ttf' },
  { family_name: '맑은 고딕', file_name: 'malgun.ttf', path: 'C:\\Windows\\Fonts\\malgun.ttf' },
];

test('picker rows: base rows, configured fonts, favourites in list order, separator, the rest', async () => {
  const configured = NANUM.replace(/\//g, '\\').toUpperCase();
  installHost({ fonts: SYSTEM_FONTS, existing: [configured] });
  const fonts = await freshService();
  const system = await fonts.listSystemFontEntries();
  const byName = (name) => system.find((r) => r.displayName === name);
  const prefs = {
    // Another case and other separators than the installed path: still that installed font.
    defaultRendering: { fontSource: 'custom', fontPath: configured },
    zeroWidthFallbackFontSource: 'custom',
    zeroWidthFallbackFontPath: '/home/u/fonts/missing.otf',
    zeroWidthFallbackFontFamily: 'DejaVuSans',
    renderingFavoriteFonts: [byName('DejaVuSans').id, 'system|gone|gone.ttf|gone', byName('Arial').id],
  };
  const rows = await fonts.buildFontEntries({ prefs });
  assert.deepEqual(
    rows.map((r) => (r.source === 'separator' ? `-- ${r.label}` : r.displayName)),
    ['[GLS 내장] Vanilla', '[GLS 내장] FallBack', '맑은 고딕', 'NanumGothic (대표 글꼴)', 'DejaVuSans (대체 글꼴)', 'Arial', 'DejaVuSans', '-- 시스템 설치 글꼴', 'NanumGothic'],
  );
  const primary = rows[3];
  assert.equal(primary.isCustomAlias, true);
  assert.equal(primary.aliasBaseName, 'NanumGothic');
  assert.equal(primary.path, NANUM, 'takes over the installed font path');
  assert.equal(primary.source, 'custom');
  assert.equal(primary.cssFamily, fonts.getFontCssFamily({ source: 'custom', path: configured }));
  const fallback = rows[4];
  assert.equal(fallback.id, `${byName('DejaVuSans').id}|fallback-alias`);
  assert.equal(fallback.cssFamily, 'DejaVuSans');
  assert.equal(fonts.getFontNameLabel(fallback), 'DejaVuSans');
  assert.equal(fonts.getFontRoleLabel(fallback), '대체 글꼴');

  const plain = await fonts.buildFontEntries({ prefs, includeCustom: false });
  assert.equal(plain.filter((r) => r.isCustomAlias).length, 0);

  // Favourites covering every installed row: no separator.
  const all = await fonts.buildFontEntries({ prefs: { renderingFavoriteFonts: system.map((r) => r.id) } });
  assert.equal(all.some((r) => r.source === 'separator'), false);
});

test('fallback alias by family only: an uninstalled family still gets its own row', async () => {
  installHost({ fonts: SYSTEM_FONTS });
  const fonts = await freshService();
  const rows = await fonts.buildFontEntries({ prefs: { zeroWidthFallbackFontSource: 'system', zeroWidthFallbackFontFamily: ' Not Installed ' } });
  const alias = rows.find((r) => r.isCustomAlias);
  assert.equal(alias.displayName, 'Not Installed (대체 글꼴)');
  assert.equal(alias.cssFamily, 'Not Installed');
  const builtinSource = await fonts.buildFontEntries({ prefs: { zeroWidthFallbackFontSource: 'builtinFallback', zeroWidthFallbackFontFamily: 'X' } });
  assert.equal(builtinSource.some((r) => r.isCustomAlias), false);
});

test('matching a rendering', async () => {
  installHost({ fonts: SYSTEM_FONTS, existing: ['/home/u/a.ttf'] });
  const fonts = await freshService();
  const rows = await fonts.buildFontEntries({ prefs: { defaultRendering: { fontPath: '/home/u/a.ttf' } } });
  const find = (rendering) => fonts.findFontEntryForRendering(rows, rendering).displayName;
  assert.equal(find({ fontSource: 'system', fontFamily: 'Malgun Gothic' }), '맑은 고딕');
  assert.equal(find({ fontSource: 'system', fontFamily: 'NanumGothic' }), 'NanumGothic');
  assert.equal(find({ fontSource: 'custom', fontPath: '/HOME/U/A.TTF' }), 'a.ttf (대표 글꼴)');
  assert.equal(find({ fontSource: 'custom', fontPath: '/home/u/elsewhere.ttf' }), '[GLS 내장] Vanilla');
  assert.equal(find({ fontSource: 'builtinFallback', fontFamily: 'GLS Embedded Fallback' }), '[GLS 내장] FallBack');
  assert.equal(find({ fontSource: 'system', fontFamily: 'Nope' }), '[GLS 내장] Vanilla');
  assert.equal(fonts.findFontEntryForRendering([], {}).source, 'builtin');

  const patch = fonts.renderingPatchFromFontEntry(rows.find((r) => r.displayName === 'NanumGothic'));
  assert.deepEqual(patch, { fontSource: 'system', fontFamily: 'NanumGothic', fontPath: '', fontFileName: '' });
});

test('resolving a custom path asks the host only for font files', async () => {
  const calls = installHost({ existing: ['/f/ok.ttc'] });
  const fonts = await freshService();
  assert.equal(await fonts.resolveCustomFontEntry('/f/readme.txt', 'custom'), null);
  assert.equal(await fonts.resolveCustomFontEntry('  ', 'custom'), null);
  assert.equal(await fonts.resolveCustomFontEntry('/f/missing.ttf', 'custom'), null);
  const entry = await fonts.resolveCustomFontEntry(' /f/ok.ttc ', 'fallback');
  assert.deepEqual([entry.source, entry.path, entry.familyName, entry.aliasRole], ['custom', '/f/ok.ttc', 'ok', 'fallback']);
  assert.deepEqual(calls.map((c) => c.args.path), ['/f/missing.ttf', '/f/ok.ttc']);
});

test('favourites: only installed rows other than Malgun carry a star; toggling adds and removes the id', async () => {
  const fonts = await freshService();
  const arial = fonts.makeFontEntry({ source: 'system', familyName: 'Arial', fileName: 'arial.ttf' });
  assert.equal(fonts.canMarkFavoriteFont(arial), true);
  assert.equal(fonts.canMarkFavoriteFont(fonts.makeMalgunEntry()), false);
  assert.equal(fonts.canMarkFavoriteFont(fonts.makeFontEntry({ source: 'builtin' })), false);
  const added = fonts.toggledFavoriteFonts({ renderingFavoriteFonts: ['x'] }, arial);
  assert.deepEqual(added, ['x', arial.id]);
  assert.equal(fonts.isFavoriteFont(arial, { renderingFavoriteFonts: added }), true);
  assert.deepEqual(fonts.toggledFavoriteFonts({ renderingFavoriteFonts: added }, arial), ['x']);
});

test('installed fonts: drawn by the family of their name table, stored and identified by their listed name', async () => {
  installHost({
    fonts: [
      { family_name: 'DejaVuSerif', file_name: 'DejaVuSerif.ttf', path: '/f/DejaVuSerif.ttf', face_family: 'DejaVu Serif', face_drawn_by_name: true },
      { family_name: 'DejaVuSerif-Bold', file_name: 'DejaVuSerif-Bold.ttf', path: '/f/DejaVuSerif-Bold.ttf', face_family: 'DejaVu Serif', face_drawn_by_name: false },
      { family_name: 'Plain', file_name: 'Plain.ttf', path: '/f/Plain.ttf' },
    ],
    fontData: 'data:font/ttf;base64,AAEAAA==',
  });
  const fonts = await freshService();
  const [bold, regular, plain] = ['DejaVuSerif-Bold', 'DejaVuSerif', 'Plain'];
  const rows = await fonts.listSystemFontEntries();
  const row = (name) => rows.find((r) => r.familyName === name);
  assert.deepEqual(rows.map((r) => [r.displayName, r.cssFamily, r.id]), [
    [regular, 'DejaVu Serif', 'system|/f/dejavuserif.ttf|dejavuserif.ttf|dejavuserif'],
    [bold, 'DejaVu Serif', 'system|/f/dejavuserif-bold.ttf|dejavuserif-bold.ttf|dejavuserif-bold'],
    [plain, 'Plain', 'system|/f/plain.ttf|plain.ttf|plain'],
  ]);
  // Without a canvas every family counts as drawable by name: only the bold face needs its file.
  assert.equal(fonts.fontCssFamilyForDrawing(row(regular)), 'DejaVu Serif');
  assert.equal(fonts.fontCssFamilyForDrawing(row(plain)), 'Plain');
  assert.equal(fonts.fontCssFamilyForDrawing(row(bold)), fonts.systemFileFamily(row(bold)));
  assert.match(fonts.systemFileFamily(row(bold)), /^GlsmSystemFont_[0-9a-z]+$/);
  assert.equal(fonts.getFontFaceStatus(fonts.systemFileFamily(row(bold))), 'loading');
  // The stored choice is the listed name, and it finds its own row again, not a sibling of its family.
  const patch = fonts.renderingPatchFromFontEntry(row(bold));
  assert.deepEqual(patch, { fontSource: 'system', fontFamily: bold, fontPath: '', fontFileName: '' });
  assert.equal(fonts.findFontEntryForRendering(rows, patch), row(bold));
  assert.equal(fonts.findFontEntryForRendering(rows, { fontSource: 'system', fontFamily: 'DejaVu Serif' }), row(regular));
});
