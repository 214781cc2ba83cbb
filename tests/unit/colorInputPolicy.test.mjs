import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  normalizeColorInputPolicy,
  cssFamilyList,
  setColorInputPolicy,
  getColorInputPolicy,
  DEFAULT_COLOR_INPUT_POLICY,
} from '../../app/src/colorInputPolicy.js';

test('defaults for anything that is not a record', () => {
  for (const value of [undefined, null, 3, 'x', true]) {
    assert.deepEqual(normalizeColorInputPolicy(value), { ...DEFAULT_COLOR_INPUT_POLICY });
  }
  assert.equal(DEFAULT_COLOR_INPUT_POLICY.zeroWidthFallbackFontFamily, 'GLS Embedded Fallback');
});

test('sizes are clamped and rounded to one decimal', () => {
  const cases = [
    [{ zeroWidthFallbackFontSizePt: 5 }, 'zeroWidthFallbackFontSizePt', 6],
    [{ zeroWidthFallbackFontSizePt: 1000 }, 'zeroWidthFallbackFontSizePt', 999],
    [{ zeroWidthFallbackFontSizePt: 12.34 }, 'zeroWidthFallbackFontSizePt', 12.3],
    [{ zeroWidthFallbackFontSizePt: 'abc' }, 'zeroWidthFallbackFontSizePt', 20],
    [{ zeroWidthFallbackFontSizePt: '' }, 'zeroWidthFallbackFontSizePt', 20],
    [{ zeroWidthFallbackLineHeightPt: 2500 }, 'zeroWidthFallbackLineHeightPt', 2000],
    [{ zeroWidthFallbackLineHeightPt: 3 }, 'zeroWidthFallbackLineHeightPt', 6],
    [{ zeroWidthFallbackLineHeightPt: 'x' }, 'zeroWidthFallbackLineHeightPt', 24],
  ];
  for (const [input, field, expected] of cases) {
    assert.equal(normalizeColorInputPolicy(input)[field], expected, JSON.stringify(input));
  }
});

test('flags: only the exact boolean changes them', () => {
  for (const value of [0, 'false', 'off', null]) {
    assert.equal(normalizeColorInputPolicy({ zeroWidthFallbackEnabled: value }).zeroWidthFallbackEnabled, true);
  }
  assert.equal(normalizeColorInputPolicy({ zeroWidthFallbackEnabled: false }).zeroWidthFallbackEnabled, false);
  assert.equal(normalizeColorInputPolicy({ newInputDefaultColor: 'true' }).newInputDefaultColor, false);
  assert.equal(normalizeColorInputPolicy({ newInputDefaultColor: true }).newInputDefaultColor, true);
});

test('family list in CSS form', () => {
  assert.equal(cssFamilyList("My Font, 'Other'"), "'My Font', 'Other'");
  assert.equal(cssFamilyList(' A , , "B" '), "'A', \"B\"");
  assert.equal(cssFamilyList("O'Brien"), "'O\\'Brien'");
  assert.equal(normalizeColorInputPolicy({ zeroWidthFallbackFontFamily: '   ' }).zeroWidthFallbackFontFamily, 'GLS Embedded Fallback');
});

test('set stores a normalised copy and get hands out copies', () => {
  const result = setColorInputPolicy({ newInputDefaultColor: true, zeroWidthFallbackFontSizePt: 5, extra: 1 });
  assert.equal(result.newInputDefaultColor, true);
  assert.equal(result.zeroWidthFallbackFontSizePt, 6);
  assert.equal('extra' in result, false);
  const copy = getColorInputPolicy();
  copy.newInputDefaultColor = false;
  assert.equal(getColorInputPolicy().newInputDefaultColor, true);
  setColorInputPolicy(undefined);
  assert.equal(getColorInputPolicy().newInputDefaultColor, false);
});
