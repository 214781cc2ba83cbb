import test from 'node:test';
import assert from 'node:assert/strict';
import {
  reorderRegularColorLinks,
  assignFnShortcutInLinks,
  effectiveToolbarPreferences,
  chipShortcutLabel,
  checkedChipHex,
  colorFunctionKeyOf,
} from '../../app/src/colorCodes.js';
import { defaultColorLinks, getToolbarColorPalette } from '../../app/src/colorPalette.js';

const codes = (links) => links.map((row) => row.code);
const withFn = (links, map) => links.map((row) => (map[row.code] ? { ...row, shortcutKey: map[row.code] } : row));

test('reordering moves a regular colour and leaves function-key rows in place', () => {
  const base = withFn(defaultColorLinks(), { 'ÿc5': 'F2' }); // third row holds F2
  const before = codes(base);
  const moved = reorderRegularColorLinks(base, 'ÿc1', 'ÿc0');
  assert.deepEqual(codes(moved).slice(0, 5), ['ÿc1', 'ÿc0', 'ÿc5', 'ÿcE', 'ÿc6']);
  assert.equal(moved[2].shortcutKey, 'F2');
  // to the end of the regular order
  const toEnd = reorderRegularColorLinks(base, 'ÿc0', '');
  assert.equal(codes(toEnd)[codes(toEnd).length - 1], 'ÿc0');
  assert.equal(codes(toEnd)[2], 'ÿc5');
  // no-ops
  assert.equal(reorderRegularColorLinks(base, 'ÿc1', 'ÿc1'), null);
  assert.equal(reorderRegularColorLinks(base, 'ÿcE', 'ÿc6'), null, 'already before the next regular row');
  const pastFixed = reorderRegularColorLinks(base, 'ÿcE', 'ÿc5');
  assert.equal(codes(pastFixed)[codes(pastFixed).length - 1], 'ÿcE', 'a function-key target means the end');
  assert.equal(reorderRegularColorLinks(base, 'ÿc5', 'ÿc0'), null, 'function-key rows never move');
  assert.equal(reorderRegularColorLinks(base, 'ÿcZ', 'ÿc0'), null);
  assert.deepEqual(codes(base), before, 'input untouched');
});

test('function-key assignment moves, releases and takes keys', () => {
  const base = withFn(defaultColorLinks(), { 'ÿc1': 'F3' });
  const moved = assignFnShortcutInLinks(base, 'ÿc2', 'F3');
  assert.equal(moved.colorLinks.find((r) => r.code === 'ÿc2').shortcutKey, 'F3');
  assert.equal(moved.colorLinks.find((r) => r.code === 'ÿc1').shortcutKey, '');
  assert.equal(moved.message, '초록: F3 단축키 지정');
  const released = assignFnShortcutInLinks(base, 'ÿc1', 'f3');
  assert.equal(released.colorLinks.find((r) => r.code === 'ÿc1').shortcutKey, '');
  assert.equal(released.message, '빨강: F3 해제, 기본 문자 단축키로 복귀');
  assert.equal(assignFnShortcutInLinks(base, 'ÿcZ', 'F3'), null);
  assert.equal(assignFnShortcutInLinks(base, 'ÿc1', 'F13'), null);
});

test('developer mode shows the F12 colour as a regular chip', () => {
  const prefs = { colorLinks: withFn(defaultColorLinks(), { 'ÿc4': 'F12', 'ÿc1': 'F1' }) };
  const normal = getToolbarColorPalette(effectiveToolbarPreferences(prefs, false).preferences);
  assert.deepEqual(normal.fnItems.map((r) => r.code), ['ÿc1', 'ÿc4']);
  const dev = effectiveToolbarPreferences(prefs, true);
  assert.deepEqual([...dev.suspendedCodes], ['ÿc4']);
  const palette = getToolbarColorPalette(dev.preferences);
  assert.deepEqual(palette.fnItems.map((r) => r.code), ['ÿc1']);
  const row = palette.normalItems.find((r) => r.code === 'ÿc4');
  assert.equal(chipShortcutLabel(row), '4');
  assert.equal(prefs.colorLinks.find((r) => r.code === 'ÿc4').shortcutKey, 'F12', 'stored links untouched');
});

test('chip labels and colours', () => {
  assert.equal(chipShortcutLabel({ code: 'ÿc1', key: '1', shortcutKey: 'F5' }), 'F5');
  assert.equal(chipShortcutLabel({ code: 'ÿc<', key: '<', shortcutKey: '' }), '<');
  assert.equal(checkedChipHex('#ab12cd'), '#AB12CD');
  assert.equal(checkedChipHex('red;background:url(x)'), '#FFFFFF');
  assert.equal(checkedChipHex(undefined), '#FFFFFF');
});

test('function keys count only without modifiers and outside composition', () => {
  const key = (k, extra = {}) => ({ key: k, code: k, ...extra });
  assert.equal(colorFunctionKeyOf(key('F5')), 'F5');
  assert.equal(colorFunctionKeyOf(key('F5', { shiftKey: true })), '');
  assert.equal(colorFunctionKeyOf(key('F5', { isComposing: true })), '');
  assert.equal(colorFunctionKeyOf({ key: 'Unidentified', code: 'F7' }), 'F7');
  assert.equal(colorFunctionKeyOf(key('F12'), true), '');
  assert.equal(colorFunctionKeyOf(key('F12'), false), 'F12');
  assert.equal(colorFunctionKeyOf(key('a')), '');
});
