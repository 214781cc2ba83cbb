import test from 'node:test';
import assert from 'node:assert/strict';
import {
  readGeneralForm, readSaveForm, readThemeForm, readEditorNumbers, shownBaseName, exampleDocumentName,
  followLineHeight, fontPanelPlacement, numberHintText,
} from '../../app/src/preferences/readings.js';
import {
  toolbarOrder, moveCheckedRows, sortRows, nextSortState, sortStatusText, freeColorName, hexToHsl, colorGroup,
  keyCandidateFromEvent, keyUsedByOtherRow, applyKeyCandidate, limitMemoWhileTyping,
} from '../../app/src/preferences/colorLinkRules.js';
import { parseImportedSettings, UNSUPPORTED_SETTINGS_FILE } from '../../app/src/preferences/settingsFile.js';
import { readFontForm, fontBrowseStartFolder, rowMatchesSearch } from '../../app/src/preferences/fontPickers.js';
import { makeDefaultSettings, getPreferences } from '../../app/src/preferences.js';

test('general tab: limits from digits (empty reads 0), opacity from digits (40 when none), clamped rules', () => {
  const cases = [
    [{ recentLimit: '' }, 'recentLimit', 0],
    [{ recentLimit: '7x' }, 'recentLimit', 7],
    [{ recentLimit: '25' }, 'recentLimit', 10],
    [{ searchHistoryLimit: '' }, 'searchHistoryLimit', 0],
    [{ inactiveFloatingOpacity: '' }, 'inactiveFloatingOpacity', 0.4],
    [{ inactiveFloatingOpacity: '5' }, 'inactiveFloatingOpacity', 0.1],
    [{ inactiveFloatingOpacity: '250' }, 'inactiveFloatingOpacity', 1],
    [{ inactiveFloatingOpacity: '7a5' }, 'inactiveFloatingOpacity', 0.75],
    [{ undoHistoryLimit: '5' }, 'undoHistoryLimit', 10],
    [{ toolbarFontSizePt: '' }, 'toolbarFontSizePt', 10],
    [{ defaultLayoutMode: 'nonsense' }, 'defaultLayoutMode', 'right-editor'],
    [{ jsonKeyExtractLanguage: 'xxXX' }, 'jsonKeyExtractLanguage', 'koKR'],
    [{ startMaximized: 'true' }, 'startMaximized', false],
  ];
  for (const [form, key, expected] of cases) assert.equal(readGeneralForm(form)[key], expected, `${key} ${JSON.stringify(form)}`);
});

test('save tab and theme tab readings; the example name and the shown base name', () => {
  const save = readSaveForm({ newDocumentBaseName: '   ', newDocumentSequenceDigits: '3', defaultSaveDirectory: '  /home/x  ', restoreOpenDocuments: true });
  assert.equal(save.newDocumentBaseName, '새 문서 ');
  assert.equal(save.newDocumentSequenceDigits, 3);
  assert.equal(save.defaultSaveDirectory, '/home/x');
  assert.equal(save.restoreOpenDocuments, true);
  assert.equal(exampleDocumentName('Draft ', '3'), 'Draft 001');
  assert.equal(exampleDocumentName('', '1'), '새 문서 1');
  assert.equal(shownBaseName('New ', 'ko'), '새 문서 ');
  assert.equal(shownBaseName('New Document ', 'en'), 'New ');
  assert.equal(shownBaseName('Mine ', 'en'), 'Mine ');
  const theme = readThemeForm({ themeMode: 'day', colors: { dayEditorBg: 'abc', dayText: '12ab3f' } }, { dayEditorBg: '#010203' });
  assert.equal(theme.themeMode, 'day');
  assert.equal(theme.editorThemeColors.dayEditorBg, '#010203', 'an unreadable field keeps the stored colour');
  assert.equal(theme.editorThemeColors.dayText, '#12AB3F');
  assert.equal(readThemeForm({ themeMode: 'x' }).themeMode, 'dark');
});

test('editor numbers by the decimal rule; tab width from digits; line height follows the size', () => {
  const r = readEditorNumbers({ fontSizePt: '12.34', lineHeightPt: '5000', tabWidth: '', textAlign: 'justify',
    zeroWidthFallbackFontSizePt: '', zeroWidthFallbackLineHeightPt: 'abc' }, {});
  assert.equal(r.defaultRendering.fontSizePt, 12.3);
  assert.equal(r.defaultRendering.lineHeightPt, 2000);
  assert.equal(r.defaultRendering.tabWidth, 4);
  assert.equal(r.defaultRendering.textAlign, 'left');
  assert.equal(r.zeroWidthFallbackFontSizePt, 20);
  assert.equal(r.zeroWidthFallbackLineHeightPt, 24);
  assert.equal(readEditorNumbers({ tabWidth: '99' }).defaultRendering.tabWidth, 32);
  assert.deepEqual(followLineHeight(25, '50', '27'), { size: 50, lineHeight: 54 });
  assert.deepEqual(followLineHeight(25, '25', '27'), { size: 25, lineHeight: null });
  assert.deepEqual(followLineHeight(25, '', '27'), { size: 25, lineHeight: null }, 'an empty size keeps the base');
  assert.deepEqual(followLineHeight(10, '999', '1500'), { size: 999, lineHeight: 2000 });
  assert.equal(numberHintText(10, 200), '숫자만 입력할 수 있습니다. 범위: 10~200.');
});

test('font panel placement: below the button, or above it when the room below is short', () => {
  const below = fontPanelPlacement({ windowWidth: 1200, windowHeight: 800, dialogLeft: 100, buttonTop: 200, buttonBottom: 230 });
  assert.deepEqual(below, { left: 114, top: 236, width: 860, maxHeight: 550, listMaxHeight: 458 });
  const above = fontPanelPlacement({ windowWidth: 700, windowHeight: 800, dialogLeft: 0, buttonTop: 640, buttonBottom: 670 });
  assert.equal(above.width, 672);
  assert.equal(above.left, 14);
  assert.equal(above.maxHeight, 612);
  assert.equal(above.top, 22);
  const cramped = fontPanelPlacement({ windowWidth: 700, windowHeight: 300, dialogLeft: 0, buttonTop: 40, buttonBottom: 70 });
  assert.equal(cramped.maxHeight, 240, 'never under 240');
});

const row = (key, name, hex = '#FFFFFF', shortcutKey = '') => ({ key, name, hex, shortcutKey, memo: '' });
const items = (rows, checked = []) => rows.map((r, i) => ({ row: r, checked: checked.includes(i) }));
const names = (list) => list.map((x) => x.row.name);

test('colour links: toolbar order keeps function-key rows on top; moves act on blocks of checked rows', () => {
  const rows = [row('a', 'A'), row('b', 'B', '#FFFFFF', 'F2'), row('c', 'C'), row('d', 'D', '#FFFFFF', 'F1'), row('e', 'E')];
  assert.deepEqual(names(toolbarOrder(items(rows))), ['D', 'B', 'A', 'C', 'E']);
  const shown = toolbarOrder(items(rows, [4]));
  const top = toolbarOrder(moveCheckedRows(shown, 'top'));
  assert.deepEqual(names(top), ['D', 'B', 'E', 'A', 'C'], 'a moved row lands under the function-key rows');
  assert.equal(top[2].checked, true);
  const fnBottom = toolbarOrder(moveCheckedRows(toolbarOrder(items(rows, [3])), 'bottom'));
  assert.deepEqual(names(fnBottom), ['D', 'B', 'A', 'C', 'E'], 'a function-key row cannot leave the top');
  const plain = items([row('1', 'P'), row('2', 'Q'), row('3', 'R'), row('4', 'S')], [1, 2]);
  assert.deepEqual(names(moveCheckedRows(plain, 'up')), ['Q', 'R', 'P', 'S']);
  assert.deepEqual(names(moveCheckedRows(plain, 'down')), ['P', 'S', 'Q', 'R']);
  const edge = items([row('1', 'P'), row('2', 'Q'), row('3', 'R')], [0, 1]);
  assert.deepEqual(names(moveCheckedRows(edge, 'up')), ['P', 'Q', 'R'], 'a block at the edge stays');
});

test('colour links: the three sorts, their directions and status texts', () => {
  const rows = [
    row('b', 'Red', '#FF0000'), row('x', 'Gray', '#808080'), row('', 'None', '#FFFFFF'), row('a', 'White', '#FFFFFF'),
    row('q', 'Blue', '#0000FF', 'F10'), row('k', 'Black', '#000000'), row('m', 'Green', '#00FF00', 'F2'),
  ];
  let state = nextSortState(null, 'key');
  assert.deepEqual(state, { field: 'key', descending: true });
  assert.deepEqual(names(sortRows(items(rows), 'key', true)), ['Green', 'Blue', 'None', 'Gray', 'Black', 'Red', 'White']);
  state = nextSortState(state, 'key');
  assert.equal(sortStatusText(state), '문자순 오름차순 정렬');
  assert.deepEqual(names(sortRows(items(rows), 'key', false)), ['Green', 'Blue', 'White', 'Red', 'Black', 'Gray', 'None']);
  assert.deepEqual(nextSortState(state, 'name'), { field: 'name', descending: true });
  assert.deepEqual(names(sortRows(items(rows), 'name', false)), ['Black', 'Blue', 'Gray', 'Green', 'None', 'Red', 'White']);
  // greys first, lightest first when ascending; then hue groups
  const colours = sortRows(items(rows), 'color', false).map((x) => x.row.hex);
  assert.deepEqual(colours.slice(0, 5), ['#FFFFFF', '#FFFFFF', '#808080', '#000000', '#FF0000']);
  assert.equal(colorGroup(hexToHsl('#FF0000')), 1);
  assert.equal(colorGroup(hexToHsl('#00FF00')), 4);
  assert.equal(colorGroup(hexToHsl('#7A8080')), 0);
  assert.equal(sortStatusText({ field: 'color', descending: true }), '색상순 내림차순 정렬');
});

test('colour links: free names, the key dialog rules and the memo limit', () => {
  assert.equal(freeColorName([row('a', '색상1'), row('b', ' 색상2 ')], 'ko'), '색상3');
  assert.equal(freeColorName([], 'en'), 'Color1');
  const cases = [
    [{ key: 'F3' }, { kind: 'shortcut', value: 'F3' }],
    [{ key: 'F3', shiftKey: true }, { kind: 'refused' }],
    [{ key: 'F13' }, { kind: 'refused' }],
    [{ key: 'a', ctrlKey: true }, { kind: 'refused' }],
    [{ key: 'a', metaKey: true }, { kind: 'refused' }],
    [{ key: '#', shiftKey: true }, { kind: 'char', value: '#' }],
    [{ key: ' ' }, { kind: 'refused' }],
    [{ key: 'Shift', shiftKey: true }, { kind: 'refused' }],
  ];
  for (const [event, expected] of cases) assert.deepEqual(keyCandidateFromEvent(event), expected, JSON.stringify(event));
  const rows = [row('a', 'A', '#FFFFFF', 'F3'), row('A', 'B'), row('c', 'C')];
  assert.equal(keyUsedByOtherRow(rows, 2, 'A'), true, 'compared without case');
  assert.equal(keyUsedByOtherRow(rows, 0, 'a'), true);
  const moved = applyKeyCandidate(rows, 2, { kind: 'shortcut', value: 'F3' });
  assert.deepEqual(moved.map((r) => [r.key, r.shortcutKey]), [['a', ''], ['A', ''], ['c', 'F3']]);
  const keyed = applyKeyCandidate(moved, 2, { kind: 'char', value: 'z' });
  assert.deepEqual(keyed[2], { ...moved[2], key: 'z', shortcutKey: '' });
  assert.equal(limitMemoWhileTyping('1234567890123456789\r\nsecond\nthird'), '123456789012345\nsecond');
});

test('import takes only this program\'s own settings records', () => {
  const own = JSON.stringify(makeDefaultSettings());
  assert.equal(parseImportedSettings(own).version, 3);
  for (const text of ['[]', '{"version":2}', '{"preferences":{}}', '"x"', '{"version":"3"}']) {
    assert.throws(() => parseImportedSettings(text), (error) => error.message === UNSUPPORTED_SETTINGS_FILE, text);
  }
  assert.throws(() => parseImportedSettings('{not json'), SyntaxError);
});

test('font part of the editor panel: stored sources, families, paths and modes', () => {
  const prefs = getPreferences();
  const custom = readFontForm({
    primarySource: 'custom', primaryPath: ' /fonts/My Font.ttf ', primaryMode: 'system',
    fallbackSource: 'system', fallbackFamily: ' Noto Sans ', fallbackPath: '', fallbackMode: 'system',
  }, prefs);
  assert.equal(custom.customFontSelectionMode, 'system');
  assert.equal(custom.rendering.fontSource, 'custom');
  assert.equal(custom.rendering.fontPath, '/fonts/My Font.ttf');
  assert.equal(custom.rendering.fontFileName, 'My Font.ttf');
  assert.match(custom.rendering.fontFamily, /^GlsmCustomFont_/);
  assert.equal(custom.zeroWidthFallbackFontSource, 'system');
  assert.equal(custom.zeroWidthFallbackFontFamily, 'Noto Sans');
  assert.equal(custom.zeroWidthFallbackFontFileName, '');
  const builtin = readFontForm({ primarySource: 'nonsense', fallbackSource: 'builtinFallback', fallbackPath: '/x/f.ttf', fallbackMode: 'path', fallbackFamily: '' }, prefs);
  assert.equal(builtin.rendering.fontSource, 'builtin');
  assert.equal(builtin.rendering.fontFamily, 'GLS Embedded Vanilla');
  assert.equal(builtin.rendering.fontPath, '');
  assert.equal(builtin.zeroWidthFallbackFontSource, 'builtinFallback');
  assert.equal(builtin.zeroWidthFallbackFontPath, '', 'a built-in source stores no path');
  assert.equal(builtin.zeroWidthFallbackFontFamily, 'GLS Embedded Fallback');
  const byPath = readFontForm({ primarySource: 'system', fallbackSource: 'system', fallbackPath: 'C:\\F\\fb.otf', fallbackMode: 'path', fallbackFamily: 'X' }, prefs);
  assert.equal(byPath.rendering.fontFamily, 'Malgun Gothic');
  assert.equal(byPath.zeroWidthFallbackFontSource, 'custom');
  assert.equal(byPath.zeroWidthFallbackFontFileName, 'fb.otf');
  assert.equal(byPath.zeroWidthFallbackFontSelectionMode, 'path');
  assert.deepEqual(fontBrowseStartFolder('C:\\Windows\\Fonts\\a.ttf', '/docs'), { useUserFontFolder: true, fallback: '/docs' });
  assert.deepEqual(fontBrowseStartFolder('/home/u/fonts/a.ttf', ''), { useUserFontFolder: false, folder: '/home/u/fonts' });
  assert.equal(fontBrowseStartFolder('a.ttf', '').useUserFontFolder, true);
  assert.equal(rowMatchesSearch({ familyName: 'Noto Sans', fileName: 'noto.ttf', displayName: 'Noto' }, ' NOTO.T '), true);
  assert.equal(rowMatchesSearch({ familyName: 'Arial' }, 'noto'), false);
});
