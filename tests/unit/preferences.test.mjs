import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import * as prefs from '../../app/src/preferences.js';
import * as status from '../../app/src/statusBar.js';

let instance = 0;

// A fresh copy of the store for each loading scenario (its module state is per instance).
async function freshStore() {
  instance += 1;
  return import(`../../app/src/preferences/store.js?instance=${instance}`);
}

function memoryStorage(initial = {}) {
  const data = new Map(Object.entries(initial));
  return {
    getItem: (key) => (data.has(key) ? data.get(key) : null),
    setItem: (key, value) => data.set(key, String(value)),
    removeItem: (key) => data.delete(key),
    data,
  };
}

function installHost(answers) {
  const calls = [];
  globalThis.window = {
    glsmHost: {
      invoke(command, args) {
        calls.push({ command, args });
        const answer = answers[command];
        if (typeof answer === 'function') return answer(args);
        if (answer instanceof Error) return Promise.reject(answer.message);
        return Promise.resolve(answer === undefined ? null : answer);
      },
    },
  };
  return calls;
}

const warnings = [];
const originalWarn = console.warn;

beforeEach(() => {
  delete globalThis.window;
  globalThis.localStorage = memoryStorage();
  warnings.length = 0;
  console.warn = (...args) => warnings.push(args.map(String).join(' '));
});

afterEach(async () => {
  // Settings writes run after the test's last await: let them finish while the fakes stand.
  await new Promise((resolve) => setImmediate(resolve));
  console.warn = originalWarn;
  delete globalThis.window;
  delete globalThis.localStorage;
});

const read = (preferences) => prefs.normalizeSettings({ version: 3, preferences }).preferences;

test('the defaults table has 47 keys and a new record carries them in order', () => {
  const keys = Object.keys(prefs.DEFAULT_PREFS);
  assert.equal(keys.length, 47);
  assert.equal(keys[0], 'uiLanguage');
  assert.equal(keys.at(-1), 'layoutLabelStandard');
  const record = prefs.makeDefaultSettings();
  assert.deepEqual(Object.keys(record), ['version', 'preferences', 'recentDocuments', 'searchHistory', 'lineHistory']);
  assert.equal(record.preferences.zeroWidthFallbackFontSelectionMode, 'system');
  assert.deepEqual(Object.keys(read({})), keys);
});

test('only the number 3 passes the version gate', () => {
  for (const version of ['3', 2, 4, undefined, null]) {
    const result = prefs.normalizeSettings({
      version,
      preferences: { recentLimit: 2 },
      searchHistory: ['a'],
      recentDocuments: [{ path: 'C:\\a.txt' }],
      openDocumentPaths: ['C:\\a.txt'],
    });
    assert.deepEqual(result, prefs.makeDefaultSettings(), String(version));
    assert.equal('openDocumentPaths' in result, false);
  }
  assert.deepEqual(prefs.normalizeSettings('nonsense'), prefs.makeDefaultSettings());
  const ok = prefs.normalizeSettings({ version: 3 });
  assert.deepEqual(ok.openDocumentPaths, []);
});

test('digit, decimal and number rules', () => {
  const cases = [
    ['recentLimit', '-3', 3],
    ['recentLimit', 3.7, 10],
    ['recentLimit', '', 10],
    ['recentLimit', null, 10],
    ['recentLimit', 0, 0],
    ['searchHistoryLimit', 'x7y', 7],
    ['undoHistoryLimit', 5, 10],
    ['undoHistoryLimit', 1000, 200],
    ['toolbarFontSizePt', true, 10],
    ['colorPreviewSizePx', 40, 32],
    ['toolbarRowHeightPx', 10, 32],
    ['lineNumberFontSizePx', '14px', 14],
    ['lineNumberGutterWidthPx', 500, 120],
    ['newDocumentSequenceDigits', 0, 1],
    ['newDocumentSequenceDigits', 9, 4],
    ['zeroWidthFallbackFontSizePt', '12.34.5', 12.3],
    ['zeroWidthFallbackFontSizePt', 5, 6],
    ['zeroWidthFallbackFontSizePt', 'abc', 20],
    ['zeroWidthFallbackLineHeightPt', 2500, 2000],
    ['zeroWidthFallbackLineHeightPt', '-30.06', 30.1],
    ['inactiveFloatingOpacity', 0.456, 0.46],
    ['inactiveFloatingOpacity', 'abc', 0.4],
    ['inactiveFloatingOpacity', 5, 1],
    ['inactiveFloatingOpacity', 0.01, 0.1],
    ['inactiveFloatingOpacity', null, 0.4],
    ['leftPanePercent', 33.333, 33.3],
    ['leftPanePercent', 90, 80],
    ['verticalCodePercent', 5, 10],
    ['bottomCodePercent', Infinity, 20],
  ];
  for (const [key, stored, expected] of cases) {
    assert.equal(read({ [key]: stored })[key], expected, `${key} ${JSON.stringify(stored)}`);
  }
});

test('switches, enumerations and texts', () => {
  const cases = [
    ['newInputDefaultColor', 'true', false],
    ['newInputDefaultColor', true, true],
    ['zeroWidthFallbackEnabled', 0, true],
    ['zeroWidthFallbackEnabled', false, false],
    ['startMaximized', undefined, true],
    ['uiLanguage', 'EN', 'ko'],
    ['uiLanguage', 'en', 'en'],
    ['themeMode', 'day', 'day'],
    ['themeMode', 'light', 'dark'],
    ['editorCopyUnicodeMode', 'glyph', 'glyph'],
    ['editorCopyUnicodeMode', 'GLYPH', 'escape'],
    ['jsonKeyExtractLanguage', ' enUS ', 'enUS'],
    ['jsonKeyExtractLanguage', 'KOKR', 'koKR'],
    ['customFontSelectionMode', 'system', 'system'],
    ['customFontSelectionMode', 'other', 'path'],
    ['zeroWidthFallbackFontSource', 'custom', 'custom'],
    ['zeroWidthFallbackFontSource', 'web', 'builtinFallback'],
    ['zeroWidthFallbackFontFamily', '   ', 'GLS Embedded Fallback'],
    ['zeroWidthFallbackFontFamily', '  My Font ', 'My Font'],
    ['zeroWidthFallbackFontSelectionMode', undefined, 'path'],
    ['zeroWidthFallbackFontSelectionMode', 'system', 'system'],
    ['defaultSaveDirectory', '  D:\\Texts  ', 'D:\\Texts'],
    ['newDocumentBaseName', 'a/b', 'a_b'],
    ['newDocumentBaseName', ' x:*?"<>|\\ ', ' x________ '],
    ['newDocumentBaseName', '   ', '새 문서 '],
    ['newDocumentBaseName', undefined, '새 문서 '],
    ['layoutLabelStandard', 'old', 'left-editor-label-2026-06-17'],
  ];
  for (const [key, stored, expected] of cases) {
    assert.equal(read(stored === undefined ? {} : { [key]: stored })[key], expected, `${key} ${JSON.stringify(stored)}`);
  }
});

test('fallback font file name follows the path only when the key is missing', () => {
  assert.equal(read({ zeroWidthFallbackFontPath: 'C:\\Fonts\\my.ttf' }).zeroWidthFallbackFontFileName, 'my.ttf');
  assert.equal(read({ zeroWidthFallbackFontPath: '' }).zeroWidthFallbackFontFileName, 'embedded_fallback.ttf');
  assert.equal(
    read({ zeroWidthFallbackFontPath: 'C:\\Fonts\\my.ttf', zeroWidthFallbackFontFileName: '' }).zeroWidthFallbackFontFileName,
    '',
  );
});

test('theme colours by the hex rule; other keys dropped', () => {
  const colors = read({ editorThemeColors: { dayText: '#abc', dayCaret: '12 34 56', darkFocus: '#a1b2c3d4', extra: '#000000' } })
    .editorThemeColors;
  assert.equal(colors.dayText, '#FFFFFF');
  assert.equal(colors.dayCaret, '#123456');
  assert.equal(colors.darkFocus, '#A1B2C3');
  assert.equal(colors.dayEditorBg, '#44444F');
  assert.equal('extra' in colors, false);
  assert.equal(Object.keys(colors).length, 12);
  assert.deepEqual(read({ editorThemeColors: 'red' }).editorThemeColors, prefs.defaultEditorThemeColors());
});

test('layout modes and the one-time layout migration', () => {
  const label = prefs.CURRENT_LAYOUT_LABEL_STANDARD;
  const cases = [
    [{ defaultLayoutMode: 'split' }, 'right-editor', 'right-editor'],
    [{ defaultLayoutMode: 'split', layoutLabelStandard: label }, 'split', 'split'],
    [{ defaultLayoutMode: 'split', layoutMode: 'vertical' }, 'right-editor', 'vertical'],
    [{ defaultLayoutMode: 'split', layoutMode: 'split' }, 'right-editor', 'right-editor'],
    [{ layoutMode: 'bottom-code' }, 'bottom-code', 'bottom-code'],
    [{ defaultLayoutMode: 'nowhere', layoutMode: 'nowhere' }, 'right-editor', 'right-editor'],
    [{ defaultLayoutMode: 'code-only', layoutMode: 'editor-only', layoutLabelStandard: label }, 'code-only', 'editor-only'],
  ];
  for (const [stored, defaultLayoutMode, layoutMode] of cases) {
    const p = read(stored);
    assert.deepEqual([p.defaultLayoutMode, p.layoutMode], [defaultLayoutMode, layoutMode], JSON.stringify(stored));
    assert.equal(p.layoutLabelStandard, label);
  }
});

test('the older colour preview size in em', () => {
  assert.equal(read({ colorPreviewSizeEm: 1.5 }).colorPreviewSizePx, 24);
  assert.equal(read({ colorPreviewSizeEm: 3 }).colorPreviewSizePx, 32);
  assert.equal(read({ colorPreviewSizeEm: '1.2.5' }).colorPreviewSizePx, 20);
  assert.equal(read({ colorPreviewSizeEm: 'big' }).colorPreviewSizePx, 24);
  assert.equal(read({ colorPreviewSizeEm: 3, colorPreviewSizePx: 15 }).colorPreviewSizePx, 15);
  assert.equal('colorPreviewSizeEm' in read({ colorPreviewSizeEm: 1 }), false);
});

test('favourite fonts and lists are cut to their limits', () => {
  const ids = Array.from({ length: 81 }, (_, i) => ` id${i} `);
  const favourites = read({ renderingFavoriteFonts: [null, '', ...ids] }).renderingFavoriteFonts;
  assert.equal(favourites.length, 80);
  assert.equal(favourites[0], 'id0');
  assert.deepEqual(read({ renderingFavoriteFonts: ['a', 'a'] }).renderingFavoriteFonts, ['a', 'a']);
  assert.deepEqual(read({ renderingFavoriteFonts: 'a' }).renderingFavoriteFonts, []);

  const record = prefs.normalizeSettings({
    version: 3,
    preferences: { searchHistoryLimit: 2 },
    searchHistory: ['', ' a ', 0, 'b', 'c'],
    lineHistory: [12, 13, 14],
    recentDocuments: [
      { path: '' },
      'C:\\x.txt',
      null,
      ...Array.from({ length: 12 }, (_, i) => ({ path: `C:\\d${i}.txt`, name: `d${i}.txt`, extra: i })),
    ],
    openDocumentPaths: ['a', 'a', '', null, ...Array.from({ length: 12 }, (_, i) => `p${i}`)],
  });
  assert.deepEqual(record.searchHistory, [' a ', 'b']);
  assert.deepEqual(record.lineHistory, ['12', '13']);
  assert.equal(record.recentDocuments.length, 10);
  assert.deepEqual(record.recentDocuments[0], { path: 'C:\\d0.txt', name: 'd0.txt', extra: 0 });
  assert.deepEqual(record.openDocumentPaths, ['a', 'p0', 'p1', 'p2', 'p3', 'p4', 'p5', 'p6', 'p7', 'p8']);
  for (const key of ['searchHistory', 'lineHistory', 'recentDocuments', 'openDocumentPaths']) {
    assert.deepEqual(prefs.normalizeSettings({ version: 3, [key]: 'x' })[key], []);
  }
});

test('unknown keys vanish and the written text follows the table order', () => {
  const record = prefs.normalizeSettings({
    version: 3,
    stray: 1,
    preferences: { zzz: 1, themeMode: 'day', uiLanguage: 'en' },
    openDocumentPaths: [],
  });
  const text = prefs.snapshotJson(record);
  const parsed = JSON.parse(text);
  assert.deepEqual(Object.keys(parsed), ['version', 'preferences', 'recentDocuments', 'searchHistory', 'lineHistory', 'openDocumentPaths']);
  assert.deepEqual(Object.keys(parsed.preferences), Object.keys(prefs.DEFAULT_PREFS));
  assert.equal('zzz' in parsed.preferences, false);
  assert.equal('stray' in parsed, false);
  assert.ok(text.startsWith('{\n  "version": 3,\n  "preferences": {\n    "uiLanguage": "en",'));
});

test('written text never holds lone surrogates', () => {
  const record = prefs.normalizeSettings({
    version: 3,
    searchHistory: ['a\uD800b', 'ok \uD83D\uDE00', '\uDC00x'],
    recentDocuments: [{ path: 'C:\\\uDBFF.txt', ['k\uD800']: 'v' }],
  });
  const text = prefs.snapshotJson(record);
  assert.equal(/\\ud[89ab]/i.test(text), false);
  assert.equal(/[\uD800-\uDFFF]/.test(text.replace(/\uD83D\uDE00/g, '')), false);
  const parsed = JSON.parse(text);
  assert.deepEqual(parsed.searchHistory, ['a\uFFFDb', 'ok \uD83D\uDE00', '\uFFFDx']);
  assert.equal(parsed.recentDocuments[0].path, 'C:\\\uFFFD.txt');
  assert.equal(parsed.recentDocuments[0]['k\uFFFD'], 'v');
});

test('parseSettingsJson: blank text gives defaults, invalid JSON throws', () => {
  assert.deepEqual(prefs.parseSettingsJson('   '), prefs.makeDefaultSettings());
  assert.throws(() => prefs.parseSettingsJson('{oops'));
  assert.equal(prefs.parseSettingsJson('{"version":3,"preferences":{"recentLimit":4}}').preferences.recentLimit, 4);
});

test('without the host the record lives in local storage, built from the older keys the first time', async () => {
  globalThis.localStorage = memoryStorage({
    'Glossmith.preferences.v1': JSON.stringify({ recentLimit: 5, themeMode: 'day', unknownKey: 1 }),
    'Glossmith.recentDocuments.v1': JSON.stringify([{ path: 'C:\\old.txt', name: 'old.txt' }]),
    'Glossmith.searchHistory.v1': 'not json',
  });
  const store = await freshStore();
  await store.initSettingsStore();
  const p = store.getPreferences();
  assert.equal(p.recentLimit, 5);
  assert.equal(p.themeMode, 'day');
  assert.deepEqual(store.getRecentDocuments().map((e) => e.path), ['C:\\old.txt']);
  assert.deepEqual(store.getSearchHistory(), []);
  const saved = JSON.parse(globalThis.localStorage.getItem('Glossmith.glsmSettingsJson.v1'));
  assert.equal(saved.version, 3);
  assert.equal(saved.preferences.recentLimit, 5);
  assert.equal('unknownKey' in saved.preferences, false);
  assert.ok(globalThis.localStorage.getItem('Glossmith.preferences.v1'), 'older keys are never removed by loading');
});

test('with the host: "{}" builds from the older keys and is written back at once', async () => {
  globalThis.localStorage = memoryStorage({ 'Glossmith.searchHistory.v1': JSON.stringify(['x', 'y']) });
  const calls = installHost({ read_settings_json: '  {}  ' });
  const store = await freshStore();
  await store.initSettingsStore();
  assert.deepEqual(store.getSearchHistory(), ['x', 'y']);
  await store.persistSettings();
  const writes = calls.filter((c) => c.command === 'write_settings_json');
  assert.ok(writes.length >= 1);
  assert.deepEqual(JSON.parse(writes[0].args.content).searchHistory, ['x', 'y']);
  assert.equal(globalThis.localStorage.getItem('Glossmith.glsmSettingsJson.v1'), null);
});

test('a settings text that begins with a byte-order mark is the same record without it', async () => {
  const record = JSON.stringify({ version: 3, preferences: { recentLimit: 4, themeMode: 'day' }, searchHistory: ['kept'] });
  assert.deepEqual(prefs.parseSettingsJson(`\uFEFF${record}`), prefs.parseSettingsJson(record));
  for (const source of ['host', 'local storage']) {
    status.initStatusBar();
    status.setStatusSlot('alert', '', { visible: false });
    if (source === 'host') installHost({ read_settings_json: `\uFEFF${record}` });
    else globalThis.localStorage = memoryStorage({ 'Glossmith.glsmSettingsJson.v1': `\uFEFF${record}` });
    warnings.length = 0;
    const store = await freshStore();
    await store.initSettingsStore();
    assert.equal(store.getPreferences().recentLimit, 4, source);
    assert.equal(store.getPreferences().themeMode, 'day', source);
    assert.deepEqual(store.getSearchHistory(), ['kept'], source);
    assert.deepEqual(warnings, [], source);
    assert.equal(status.getStatusSlot('alert').visible, false, source);
    delete globalThis.window;
  }
});

test('a settings file of another version loads as defaults, says so once, and is rewritten', async () => {
  status.initStatusBar();
  status.beginUserAction();
  globalThis.localStorage = memoryStorage({ 'Glossmith.preferences.v1': JSON.stringify({ recentLimit: 1 }) });
  const calls = installHost({
    read_settings_json: JSON.stringify({ version: '3', preferences: { recentLimit: 2 }, searchHistory: ['kept?'] }),
  });
  const store = await freshStore();
  await store.initSettingsStore();
  await store.initSettingsStore(); // later calls do nothing
  assert.equal(store.getPreferences().recentLimit, 10);
  assert.deepEqual(store.getSearchHistory(), []);
  assert.equal(calls.filter((c) => c.command === 'read_settings_json').length, 1);
  const written = JSON.parse(calls.find((c) => c.command === 'write_settings_json').args.content);
  assert.equal(written.version, 3);
  assert.match(status.getStatusSlot('alert').value, /버전/);
  assert.equal(status.getStatusSlot('alert').visible, true);
});

test('unreadable or invalid settings: console line, status warning, older keys', async () => {
  for (const answer of [new Error('stream did not contain valid UTF-8'), '{"version": 3,']) {
    status.initStatusBar();
    status.setStatusSlot('alert', '', { visible: false });
    installHost({ read_settings_json: answer });
    globalThis.localStorage = memoryStorage({ 'Glossmith.preferences.v1': JSON.stringify({ searchHistoryLimit: 3 }) });
    warnings.length = 0;
    const store = await freshStore();
    await store.initSettingsStore();
    assert.equal(store.getPreferences().searchHistoryLimit, 3);
    assert.ok(warnings.some((w) => w.includes('settings load failed')));
    assert.equal(status.getStatusSlot('alert').visible, true);
    assert.match(status.getStatusSlot('alert').value, /설정 파일/);
  }
});

test('a warning raised before the status bar exists is shown when it starts', async () => {
  const fresh = await import('../../app/src/statusBar.js?before-init');
  fresh.setStatusMessage('먼저 온 경고', { type: 'warning' });
  assert.equal(fresh.getStatusSlot('alert'), null);
  fresh.initStatusBar();
  assert.equal(fresh.getStatusSlot('alert').value, '먼저 온 경고');
  assert.equal(fresh.getStatusSlot('alert').visible, true);
});

test('a failed write is shown once as a status warning until a write succeeds', async () => {
  let fail = true;
  installHost({
    read_settings_json: '{}',
    write_settings_json: () => (fail ? Promise.reject('Access is denied. (os error 5)') : Promise.resolve(null)),
  });
  const store = await freshStore();
  await store.initSettingsStore();
  status.initStatusBar();
  assert.equal(await store.persistSettings(), false);
  assert.match(status.getStatusSlot('alert').value, /설정 저장 실패: Access is denied/);
  status.setStatusSlot('alert', '', { visible: false });
  await store.persistSettings();
  assert.equal(status.getStatusSlot('alert').visible, false, 'second failure is quiet');
  assert.ok(warnings.filter((w) => w.includes('settings persist failed')).length >= 2);
  fail = false;
  assert.equal(await store.persistSettings(), true);
  fail = true;
  await store.persistSettings();
  assert.equal(status.getStatusSlot('alert').visible, true, 'shown again after a success');
});

test('setPreferences merges, normalises and writes', async () => {
  const calls = installHost({ read_settings_json: '{}' });
  const store = await freshStore();
  await store.initSettingsStore();
  const before = calls.length;
  const result = store.setPreferences({ recentLimit: '7', bogus: true, themeMode: 'day' });
  assert.equal(result.recentLimit, 7);
  assert.equal('bogus' in store.getPreferences(), false);
  await store.persistSettings();
  const lastWrite = calls.slice(before).filter((c) => c.command === 'write_settings_json').at(-1);
  assert.equal(JSON.parse(lastWrite.args.content).preferences.themeMode, 'day');
  store.setNewInputDefaultColorPreference('true');
  assert.equal(store.getPreferences().newInputDefaultColor, false);
  store.setNewInputDefaultColorPreference(true);
  assert.equal(store.getPreferences().newInputDefaultColor, true);
});

test('editor copy options', async () => {
  const store = await freshStore();
  assert.deepEqual(store.getDefaultEditorCopyOptions(), {
    editorCopyIncludeColorCodes: true,
    editorCopyUseLineBreakLiterals: false,
    editorCopyUnicodeMode: 'escape',
  });
  store.setEditorCopyOptions({ editorCopyIncludeColorCodes: false, editorCopyUnicodeMode: 'bogus' });
  let p = store.getPreferences();
  assert.equal(p.editorCopyIncludeColorCodes, false);
  assert.equal(p.editorCopyUseLineBreakLiterals, false, 'a missing key keeps the current value');
  store.setEditorCopyOptions({ editorCopyUseLineBreakLiterals: 'yes' });
  assert.equal(store.getPreferences().editorCopyUseLineBreakLiterals, true, 'a switch becomes true unless it is false');
  store.setEditorCopyOptions({ editorCopyUseLineBreakLiterals: false });
  assert.equal(p.editorCopyUnicodeMode, 'escape');
  store.setEditorCopyOptions({ editorCopyUnicodeMode: 'omit' });
  assert.equal(store.getPreferences().editorCopyIncludeColorCodes, false);
  store.resetEditorCopyOptionsToDefault();
  p = store.getPreferences();
  assert.deepEqual(
    [p.editorCopyIncludeColorCodes, p.editorCopyUseLineBreakLiterals, p.editorCopyUnicodeMode],
    [true, false, 'escape'],
  );
});

test('recent documents, histories and open documents', async () => {
  const store = await freshStore();
  store.addRecentDocument('C:\\a\\one.txt');
  store.addRecentDocument('C:/b/two.txt');
  store.addRecentDocument('C:\\a\\one.txt');
  store.addRecentDocument('c:\\a\\ONE.txt');
  const recent = store.getRecentDocuments();
  assert.deepEqual(recent.map((e) => e.path), ['c:\\a\\ONE.txt', 'C:\\a\\one.txt', 'C:/b/two.txt']);
  assert.equal(recent[2].name, 'two.txt');
  assert.match(recent[0].openedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  store.removeRecentDocument('C:\\a\\one.txt');
  assert.equal(store.getRecentDocuments().length, 2);
  store.setPreferences({ recentLimit: 0 });
  store.addRecentDocument('C:\\new.txt');
  assert.deepEqual(store.getRecentDocuments(), []);
  store.setPreferences({ recentLimit: 2 });
  ['1', '2', '3'].forEach((n) => store.addRecentDocument(`C:\\${n}.txt`));
  assert.deepEqual(store.getRecentDocuments().map((e) => e.path), ['C:\\3.txt', 'C:\\2.txt']);
  store.clearRecentDocuments();
  assert.deepEqual(store.getRecentDocuments(), []);

  store.addSearchHistory('  needle ');
  store.addSearchHistory('other');
  store.addSearchHistory('needle');
  store.addSearchHistory('   ');
  assert.deepEqual(store.getSearchHistory(), ['needle', 'other']);
  store.setPreferences({ searchHistoryLimit: 1 });
  assert.deepEqual(store.getSearchHistory(), ['needle']);
  store.addLineHistory(' 12 ');
  store.addLineHistory('30');
  assert.deepEqual(store.getLineHistory(), ['30']);
  store.clearSearchHistory();
  assert.deepEqual(store.getSearchHistory(), []);
  assert.deepEqual(store.getLineHistory(), ['30']);

  store.saveOpenDocumentPaths(['a', '', 'b', 'a', null, ...Array.from({ length: 20 }, (_, i) => `x${i}`)]);
  assert.deepEqual(store.getOpenDocumentPaths().slice(0, 3), ['a', 'b', 'x0']);
  assert.equal(store.getOpenDocumentPaths().length, 10);
});

test('default save folder lookup races 700 ms and asks again after a time-out', async () => {
  let answer = () => new Promise((resolve) => setTimeout(() => resolve('C:\\Slow'), 1500));
  const calls = installHost({ read_settings_json: '{}', get_default_save_directory: () => answer() });
  const store = await freshStore();
  const started = Date.now();
  assert.equal(await store.resolveSystemDefaultSaveDirectory(), '');
  assert.ok(Date.now() - started < 1200);
  answer = () => Promise.resolve('  D:\\Documents  ');
  assert.equal(await store.resolveSystemDefaultSaveDirectory(), 'D:\\Documents');
  const asked = calls.filter((c) => c.command === 'get_default_save_directory').length;
  assert.equal(await store.resolveSystemDefaultSaveDirectory(), 'D:\\Documents');
  assert.equal(calls.filter((c) => c.command === 'get_default_save_directory').length, asked, 'known folder is not asked again');
  // the folder now fills records that have no folder of their own
  assert.equal(store.normalizeSettings({ version: 3, preferences: {} }).preferences.defaultSaveDirectory, 'D:\\Documents');
  assert.equal(await store.preparePreferencesDefaultSaveDirectory(), 'D:\\Documents');
  assert.equal(store.getPreferences().defaultSaveDirectory, 'D:\\Documents');
});

test('default save folder lookup failure is logged and leaves the folder empty', async () => {
  installHost({ get_default_save_directory: new Error('default directory not found') });
  const store = await freshStore();
  assert.equal(await store.resolveSystemDefaultSaveDirectory(), '');
  assert.ok(warnings.some((w) => w.includes('default save directory lookup failed')));
  delete globalThis.window;
  assert.equal(await store.resolveSystemDefaultSaveDirectory(), '');
});

test('font cache paths', () => {
  const yes = [
    'C:\\Users\\u\\AppData\\Roaming\\com.brenmoor.glossmith\\fonts\\primary_custom_font.ttf',
    '  C:/x/FONTS/Fallback_Custom_Font_20240101_120000.OTF ',
    'C:\\x\\fonts\\primary_custom_font_20240101_120000_3.ttc',
    '/home/u/.config/app/fonts/MyFont_20250102_030405.ttf',
    '/home/u/.config/app/fonts/My Font_20250102_030405_12.ttf',
  ];
  const no = [
    '',
    'C:\\Windows\\Fonts\\arial.ttf',
    'C:\\x\\fonts\\primary_custom_font.woff',
    'C:\\x\\fonts\\MyFont_2025010_030405.ttf',
    'C:\\x\\notfonts\\primary_custom_font.ttf',
    'C:\\x\\fonts\\primary_custom_font_20240101.ttf',
  ];
  for (const path of yes) assert.equal(prefs.isCachedAppFontPath(path), true, path);
  for (const path of no) assert.equal(prefs.isCachedAppFontPath(path), false, path);
});

test('cacheFontPathForRole copies only outside paths, with the host', async () => {
  assert.equal(await prefs.cacheFontPathForRole('  C:\\F\\a.ttf ', 'primary'), 'C:\\F\\a.ttf', 'no host: unchanged');
  const calls = installHost({
    cache_custom_font: (args) => Promise.resolve({ path: ` C:\\cache\\fonts\\${args.role}_custom_font_20250101_000000.ttf `, file_name: 'x' }),
  });
  assert.equal(
    await prefs.cacheFontPathForRole('C:\\F\\a.ttf', ' FallBack '),
    'C:\\cache\\fonts\\fallback_custom_font_20250101_000000.ttf',
  );
  assert.deepEqual(calls.at(-1).args, { path: 'C:\\F\\a.ttf', role: 'fallback' });
  await prefs.cacheFontPathForRole('C:\\F\\a.ttf', 'custom');
  assert.equal(calls.at(-1).args.role, 'primary');
  const count = calls.length;
  assert.equal(await prefs.cacheFontPathForRole('C:\\cache\\fonts\\primary_custom_font.ttf', 'primary'), 'C:\\cache\\fonts\\primary_custom_font.ttf');
  assert.equal(await prefs.cacheFontPathForRole('   ', 'primary'), '');
  assert.equal(calls.length, count);
  installHost({ cache_custom_font: () => Promise.resolve({}) });
  assert.equal(await prefs.cacheFontPathForRole('C:\\F\\b.ttf', 'primary'), 'C:\\F\\b.ttf');
  installHost({ cache_custom_font: new Error('disk full') });
  await assert.rejects(prefs.cacheFontPathForRole('C:\\F\\b.ttf', 'primary'), (e) => e === 'disk full');
});
