import test from 'node:test';
import assert from 'node:assert/strict';
import * as p from '../../app/src/colorPalette.js';

const Y = '\u00FF';
const DEFAULT_KEYS = ['0', 'E', '5', '6', '1', 'V', 'T', '8', '4', '7', '9', 'S', '2', '<', 'A', 'O', 'U', 'Q', '3', ';', 'M', 'P'];

test('constants and the built-in palette', () => {
  assert.equal(p.COLOR_PREFIX, `${Y}c`);
  assert.equal(p.DEFAULT_COLOR_CODE, `${Y}c0`);
  assert.equal(p.DEFAULT_COLOR_PALETTE.length, 22);
  assert.deepEqual(p.DEFAULT_COLOR_PALETTE.map((row) => row.code), DEFAULT_KEYS.map((k) => `${Y}c${k}`));
  assert.deepEqual(p.DEFAULT_COLOR_PALETTE[13], { code: `${Y}c<`, name: '녹색', hex: '#01CA01', memo: '초록' });
  assert.ok(Object.isFrozen(p.DEFAULT_COLOR_PALETTE) && Object.isFrozen(p.DEFAULT_COLOR_PALETTE[0]));
});

test('default colour links', () => {
  for (const value of [undefined, null, 'x', {}, 5]) {
    const links = p.normalizeColorLinks(value);
    assert.deepEqual(links.map((row) => row.key), DEFAULT_KEYS);
    assert.ok(links.every((row) => row.shortcutKey === ''));
  }
  assert.deepEqual(p.normalizeColorLinks([]), []);
  const first = p.defaultColorLinks()[0];
  assert.deepEqual(Object.keys(first), ['code', 'key', 'shortcutKey', 'name', 'hex', 'memo']);
  assert.deepEqual(first, { code: `${Y}c0`, key: '0', shortcutKey: '', name: '기본', hex: '#FFFFFF', memo: '기본 복귀' });
  const copy = p.defaultColorLinks();
  copy[0].name = 'x';
  assert.equal(p.defaultColorLinks()[0].name, '기본');
  assert.deepEqual(p.normalizeColorLinks(p.defaultColorLinks()), p.defaultColorLinks());
});

test('keys, legacy shortcuts and duplicates', () => {
  const links = p.normalizeColorLinks([{ key: 'F3' }, { key: '1', shortcutKey: 'F3' }, { key: '1' }, { key: '1' }, { code: `${Y}cZ` }]);
  assert.deepEqual(links.map((row) => [row.key, row.shortcutKey]), [['0', 'F3'], ['1', ''], ['5', ''], ['6', ''], ['Z', '']]);
  // position fallback taken: first free default key
  const taken = p.normalizeColorLinks([{ key: 'E' }, { key: 'E' }]);
  assert.deepEqual(taken.map((row) => row.key), ['E', '0']);
  // rows past the 22nd fall back to the last default row
  const many = p.normalizeColorLinks(Array.from({ length: 24 }, () => ({ key: 'x', name: 'n' })));
  assert.deepEqual(many.map((row) => row.key), ['x', ...DEFAULT_KEYS.slice(1), '0', '']);
  assert.equal(many[23].code, '');
  // lower and upper case are different keys
  assert.deepEqual(p.normalizeColorLinks([{ key: 'a' }, { key: 'A' }]).map((row) => row.key), ['a', 'A']);
  // the first code point of the key text, after "ÿc" and white space
  assert.equal(p.normalizeColorLinks([{ key: `  ${Y}cq` }])[0].key, `${Y}`);
  assert.equal(p.normalizeColorLinks([{ key: `${Y}c q` }])[0].key, 'q');
  assert.equal(p.normalizeColorLinks([{ key: '\u{1F600}x' }])[0].key, '\u{1F600}');
  // shortcut sources in order; an empty text counts as present
  assert.equal(p.normalizeColorLinks([{ key: 'a', fnShortcut: 'fn5' }])[0].shortcutKey, 'F5');
  assert.equal(p.normalizeColorLinks([{ key: 'a', shortcut: { key: 'F7' } }])[0].shortcutKey, 'F7');
  assert.equal(p.normalizeColorLinks([{ key: 'a', shortcutKey: '', fnShortcut: 'F5' }])[0].shortcutKey, '');
  // non-record entries count as empty records
  const odd = p.normalizeColorLinks([null, 7]);
  assert.deepEqual(odd.map((row) => row.key), ['', '']);
  assert.equal(odd[0].name, '기본');
});

test('names, colours and memos', () => {
  const [row] = p.normalizeColorLinks([{ key: 'q', name: '일곱글자이름임', hex: '12-34-ab', memo: 'a\nb\nc' }]);
  assert.equal(row.name, '일곱글자이');
  assert.equal(row.hex, '#1234AB');
  assert.equal(row.memo, 'a\nb');
  assert.equal(p.normalizeColorLinks([{ key: '1', hex: '#abc' }])[0].hex, '#FF5151');
  assert.equal(p.normalizeColorLinks([{ key: 'q', hex: 'abc' }])[0].hex, '#FFFFFF');
  assert.equal(p.normalizeColorLinks([{ key: 'q', name: ' a\u0007b ' }])[0].name, 'ab');
  assert.equal(p.normalizeColorLinks([{ key: 'q', name: '' }])[0].name, '');
  assert.equal(p.normalizeColorLinks([{ key: '1' }])[0].name, '빨강');
  assert.equal(p.normalizeColorMemo('one\n  \nthree'), 'one');
  assert.equal(p.normalizeColorMemo('a\r\nb'), 'a\nb');
  assert.equal(p.normalizeColorMemo(`  ${'x'.repeat(20)}  `), 'x'.repeat(15));
  assert.equal(p.normalizeColorMemo(null), '');
});

test('cuts never leave half of a surrogate pair', () => {
  const [row] = p.normalizeColorLinks([{ key: 'q', name: 'abcd\u{1F600}', memo: `${'m'.repeat(14)}\u{1F600}z\n${'n'.repeat(14)}\u{1F601}` }]);
  assert.equal(row.name, 'abcd');
  assert.equal(row.memo, `${'m'.repeat(14)}\n${'n'.repeat(14)}`);
  assert.equal(p.normalizeColorLinks([{ key: 'q', name: 'abc\u{1F600}' }])[0].name, 'abc\u{1F600}');
  for (const text of [row.name, row.memo]) assert.doesNotThrow(() => encodeURIComponent(text));
});

test('function-key shortcuts and labels', () => {
  const cases = [['fn12', 'F12'], [' f3 ', 'F3'], ['F10', 'F10'], ['F13', ''], ['F0', ''], ['F01', ''], ['Fn1', 'F1'], ['x', ''], [null, '']];
  for (const [value, want] of cases) assert.equal(p.normalizeFnShortcut(value), want, String(value));
  assert.equal(p.normalizeFnShortcut('F13', 'none'), 'none');
  assert.equal(p.fnShortcutNumber('f11'), 11);
  assert.equal(p.fnShortcutNumber('F13'), 0);
  assert.equal(p.colorShortcutDisplay({ key: 'a', shortcutKey: 'F2' }), 'F2');
  assert.equal(p.colorShortcutDisplay({ key: `${Y}cb`, shortcutKey: 'F22' }), 'b');
  assert.equal(p.colorShortcutDisplay({}), '');
  assert.equal(p.colorShortcutDisplay(null), '');
  assert.equal(p.normalizeColorKey('', ''), '');
  assert.equal(p.normalizeColorKey('   '), '0');
  assert.equal(p.normalizeColorKey(undefined, 'xy'), 'x');
});

test('active palette, toolbar order and lookups', () => {
  const colorLinks = [
    { key: 'a', name: 'A', shortcutKey: 'F5' },
    { key: 'b', name: '  ' },
    { key: 'c', name: 'C' },
    { key: 'd', name: 'D', shortcutKey: 'F2' },
    { key: 'e', name: 'E2' },
  ];
  const prefs = { colorLinks };
  assert.deepEqual(p.getActiveColorPalette(prefs).map((row) => row.key), ['a', 'c', 'd', 'e']);
  const bar = p.getToolbarColorPalette(prefs);
  assert.deepEqual(bar.fnItems.map((row) => row.key), ['d', 'a']);
  assert.deepEqual(bar.normalItems.map((row) => row.key), ['c', 'e']);
  assert.deepEqual(bar.items.map((row) => row.key), ['d', 'a', 'c', 'e']);
  assert.equal(bar.hasFn, true);
  assert.equal(p.getToolbarColorPalette({}).hasFn, false);
  assert.equal(p.getColorByCode(`${Y}cc`, prefs).name, 'C');
  assert.equal(p.getColorByCode(`${Y}cb`, prefs), null);
  assert.equal(p.getColorByCode(`${Y}c1`).name, '빨강');
  assert.deepEqual([...p.getColorFnShortcutMap(prefs)], [['F5', `${Y}ca`], ['F2', `${Y}cd`]]);
  const maps = p.getColorShortcutMaps(prefs);
  assert.deepEqual([...maps.exact], [['C', `${Y}cc`], ['E', `${Y}ce`]]);
});

test('key maps with and without shift', () => {
  const maps = p.getColorShortcutMaps({});
  assert.deepEqual([...maps.ignoreShift], [[',', `${Y}c<`]]);
  assert.equal(maps.exact.size, 22);
  assert.equal(maps.exact.get('<'), `${Y}c<`);
  assert.equal(p.getColorShortcutMaps({ colorShortcutIgnoreShift: false }).ignoreShift.size, 0);
  const withComma = p.getColorShortcutMaps({ colorLinks: [{ key: '<', name: 'x' }, { key: ',', name: 'y' }] });
  assert.equal(withComma.ignoreShift.has(','), false);
  // two shifted symbols on different base keys, one base key produced twice
  const grouped = p.getColorShortcutMaps({ colorLinks: [{ key: '!', name: 'a' }, { key: '@', name: 'b' }, { key: '?', name: 'c' }] });
  assert.deepEqual([...grouped.ignoreShift].sort(), [['/', `${Y}c?`], ['1', `${Y}c!`], ['2', `${Y}c@`]]);
  // later rows win when keys upper-case alike
  const cased = p.getColorShortcutMaps({ colorLinks: [{ key: 'a', name: 'a' }, { key: 'A', name: 'b' }] });
  assert.equal(cased.exact.get('A'), `${Y}cA`);
  // rows with a function key take no part
  const fn = p.getColorShortcutMaps({ colorLinks: [{ key: '<', name: 'x', shortcutKey: 'F1' }] });
  assert.equal(fn.exact.size + fn.ignoreShift.size, 0);
});
