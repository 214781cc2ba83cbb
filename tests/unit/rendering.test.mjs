import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  readDecimalField,
  readWholeField,
  formatShownNumber,
  lineHeightFollowingSize,
  stepFontSizePreset,
  visibleRowRange,
  filterFontRows,
  presetValueForSize,
  SIZE_RANGE,
  LINE_HEIGHT_RANGE,
  TAB_WIDTH_RANGE,
} from '../../app/src/rendering.js';

test('decimal fields: digits and the first point, clamped, one decimal', () => {
  const cases = [
    ['12.34', 12.3],
    ['12.36', 12.4],
    [' 1 2 pt', 12],
    ['12.3.4', 12.3],
    ['abc', 25],
    ['', 25],
    ['.', 25],
    ['.5', 6],
    ['-8', 8],
    ['5000', 999],
    ['5', 6],
  ];
  for (const [input, expected] of cases) assert.equal(readDecimalField(input, 25, SIZE_RANGE), expected, input);
  assert.equal(readDecimalField('99999', 27, LINE_HEIGHT_RANGE), 2000);
  assert.equal(readWholeField('4.9', 4, TAB_WIDTH_RANGE), 32, 'whole fields drop the point: 49');
  assert.equal(readWholeField('x', 4, TAB_WIDTH_RANGE), 4);
  assert.equal(readWholeField('0', 4, TAB_WIDTH_RANGE), 1);
  assert.deepEqual([12, 12.5, 12.3, 7.25].map(formatShownNumber), ['12', '12.5', '12.3', '7.3']);
});

test('line height follows size by the same ratio, clamped', () => {
  assert.equal(lineHeightFollowingSize(25, 50, 27), 54);
  assert.equal(lineHeightFollowingSize(25, 999, 1500), 2000);
  assert.equal(lineHeightFollowingSize(undefined, 50, undefined), 54, 'missing old values count as 25 and 27');
  assert.equal(lineHeightFollowingSize(2, 12, 10), 20, 'the old size is clamped to 6 first');
  assert.equal(lineHeightFollowingSize(100, 6, 10), 6);
});

test('preset steps', () => {
  const cases = [
    [12.5, 1, 13],
    [12.5, -1, 12],
    [112, 1, 112],
    [6, -1, 6],
    [200, 1, 112],
    [200, -1, 112],
    [3, 1, 6],
    [NaN, 1, 6],
    [NaN, -1, 112],
    [18, 1, 20],
  ];
  for (const [size, direction, expected] of cases) assert.equal(stepFontSizePreset(size, direction), expected, `${size} ${direction}`);
  assert.equal(presetValueForSize(25, 25), 'default', 'the default size shows "default" even when it is no preset');
  assert.equal(presetValueForSize(25.4, 25), 'default');
  assert.equal(presetValueForSize(24, 25), '24');
  assert.equal(presetValueForSize(23, 25), '');
});

test('virtual rows: those in view plus 5 above and 8 below', () => {
  assert.deepEqual(visibleRowRange(500, 0, 340), { first: 0, end: 18 });
  assert.deepEqual(visibleRowRange(500, 3400, 340), { first: 95, end: 118 });
  assert.deepEqual(visibleRowRange(500, 0, 0), { first: 0, end: 16 }, 'a viewport without height counts as 240 px');
  assert.deepEqual(visibleRowRange(20, 3400, 340), { first: 95, end: 95 });
});

test('search keeps separators between matches and drops one at the end', () => {
  const sep = { source: 'separator', label: '시스템 설치 글꼴' };
  const row = (displayName, path = '') => ({ source: 'system', displayName, familyName: displayName, fileName: '', path });
  const rows = [row('[GLS 내장] Vanilla'), row('Nanum'), sep, row('Arial', '/usr/share/fonts/arial.ttf'), row('NanumMyeongjo')];
  const names = (q) => filterFontRows(rows, q).map((r) => r.label || r.displayName);
  assert.deepEqual(names('  '), names(''));
  assert.deepEqual(names('vanilla'), ['[GLS 내장] Vanilla']);
  assert.deepEqual(names('NANUM'), ['Nanum', '시스템 설치 글꼴', 'NanumMyeongjo']);
  assert.deepEqual(names('/usr/share'), ['시스템 설치 글꼴', 'Arial']);
});
