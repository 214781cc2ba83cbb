import test from 'node:test';
import assert from 'node:assert/strict';
import {
  parseCssColor, nearestPaletteColorCode, segmentsToRawCode, declarationFromStyleText, htmlToD2rRawFragment,
} from '../../app/src/externalColorPaste.js';
import {
  isExternalColorPastePreservationEnabled, setExternalColorPastePreservationEnabled, EXTERNAL_COLOR_PASTE_STORAGE_KEY,
} from '../../app/src/externalColorPastePreference.js';

function memoryStorage() {
  const map = new Map();
  return {
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem: (k, v) => map.set(k, String(v)),
    removeItem: (k) => map.delete(k),
  };
}

test('CSS colours: hex, rgb and rgba forms, percentages, alpha over white, names and refusals', () => {
  const cases = [
    ['#f00', { r: 255, g: 0, b: 0 }],
    ['  #12AbEf  ', { r: 0x12, g: 0xab, b: 0xef }],
    ['#abcd', null],
    ['#12345', null],
    ['rgb(1, 2, 3)', { r: 1, g: 2, b: 3 }],
    ['RGB(1 2 3)', { r: 1, g: 2, b: 3 }],
    ['rgb(100% 0% 40%)', { r: 255, g: 0, b: 102 }],
    ['rgb(300, -5, x)', { r: 255, g: 0, b: 0 }],
    ['rgba(0, 0, 255, 0.5)', { r: 128, g: 128, b: 255 }],
    ['rgb(0 0 255 / 0.5)', { r: 128, g: 128, b: 255 }],
    ['rgba(10, 20, 30, 1)', { r: 10, g: 20, b: 30 }],
    ['rgb(1, 2)', null],
    ['red !important', { r: 255, g: 0, b: 0 }],
    ['#00FF00 !IMPORTANT', { r: 0, g: 255, b: 0 }],
    ['Orange', { r: 255, g: 165, b: 0 }],
    ['magenta', { r: 255, g: 0, b: 255 }],
    ['transparent', null],
    ['rebeccapurple', null],
    ['hsl(0, 100%, 50%)', null],
    ['', null],
    [null, null],
  ];
  for (const [value, expected] of cases) assert.deepEqual(parseCssColor(value), expected, String(value));
});

test('nearest palette code: near-black is the default colour, weights decide, first minimum wins', () => {
  assert.equal(nearestPaletteColorCode(null), '');
  assert.equal(nearestPaletteColorCode({ r: 30, g: 30, b: 30 }), 'ÿc0');
  assert.equal(nearestPaletteColorCode({ r: 64, g: 32, b: 40 }), 'ÿc0');
  assert.equal(nearestPaletteColorCode({ r: 255, g: 0, b: 0 }), 'ÿcV');
  assert.equal(nearestPaletteColorCode({ r: 128, g: 128, b: 255 }), 'ÿc3');
  const links = [
    { code: 'ÿc1', key: '1', name: 'a', hex: '#FF0000', memo: '' },
    { code: 'ÿc2', key: '2', name: 'b', hex: '#00FF00', memo: '' },
    { code: 'ÿc3', key: '3', name: 'c', hex: '#0000FF', memo: '' },
    { code: 'ÿc4', key: '4', name: 'd', hex: '#FF0000', memo: '' },
  ];
  // green weighs most: (128, 200, 128) is nearer green than red
  assert.equal(nearestPaletteColorCode({ r: 200, g: 128, b: 200 }, { colorLinks: links }), 'ÿc1');
  assert.equal(nearestPaletteColorCode({ r: 250, g: 10, b: 10 }, { colorLinks: links }), 'ÿc1', 'first of two equal rows');
  // a blue difference costs less than the same red or green difference
  const near = [
    { code: 'ÿc1', key: '1', name: 'r', hex: '#646464', memo: '' },
    { code: 'ÿc2', key: '2', name: 'b', hex: '#C8C8FA', memo: '' },
  ];
  assert.equal(nearestPaletteColorCode({ r: 200, g: 200, b: 100 }, { colorLinks: near }), 'ÿc2');
});

test('segments to raw code: codes only where the colour changes, a return to the default, no trailing breaks', () => {
  assert.equal(segmentsToRawCode([{ text: 'A', colorCode: 'ÿcV' }, { text: 'B', colorCode: 'ÿc0' }]), 'ÿcVAÿc0B');
  assert.equal(segmentsToRawCode([{ text: 'one\ntwo\n\n', colorCode: 'ÿc0' }]), 'ÿc0one\\ntwo');
  assert.equal(segmentsToRawCode([{ text: 'x', colorCode: 'ÿc1' }, { text: 'y', colorCode: '' }, { text: 'z', colorCode: '' }]), 'ÿc1xÿc0yz');
  assert.equal(segmentsToRawCode([{ text: '', colorCode: 'ÿc1' }, { text: 'q', colorCode: '' }]), 'q');
});

test('style attribute text gives the first declaration of a name, whatever its case', () => {
  assert.equal(declarationFromStyleText('font-weight:bold; COLOR : #f00 ; color: blue', 'color'), '#f00');
  assert.equal(declarationFromStyleText('background-color: red', 'color'), '');
  assert.equal(declarationFromStyleText('', 'color'), '');
});

test('the switch: stored off, false or 0 mean off; anything else and failures mean on; the fallback keeps codes', () => {
  const saved = Object.getOwnPropertyDescriptor(globalThis, 'localStorage');
  const store = memoryStorage();
  Object.defineProperty(globalThis, 'localStorage', { value: store, configurable: true, writable: true });
  try {
    for (const [value, on] of [[null, true], ['', true], ['on', true], ['yes', true], ['off', false], ['false', false], ['0', false]]) {
      if (value === null) store.removeItem(EXTERNAL_COLOR_PASTE_STORAGE_KEY);
      else store.setItem(EXTERNAL_COLOR_PASTE_STORAGE_KEY, value);
      assert.equal(isExternalColorPastePreservationEnabled(), on, String(value));
    }
    assert.equal(setExternalColorPastePreservationEnabled(false), false);
    assert.equal(store.getItem(EXTERNAL_COLOR_PASTE_STORAGE_KEY), 'off');
    const off = htmlToD2rRawFragment('<span style="color:red">A</span>', { plainText: 'ÿc1A\nB' });
    assert.deepEqual(off, { rawFragment: 'ÿc1A\\nB', text: 'ÿc1A\nB', hadHtml: false, hadMappedColor: false, mappedColorCount: 0 });
    assert.equal(setExternalColorPastePreservationEnabled(true), true);
    assert.equal(htmlToD2rRawFragment('   ', { plainText: 'p' }).hadHtml, false, 'blank HTML falls back');
    Object.defineProperty(globalThis, 'localStorage', { get() { throw new Error('denied'); }, configurable: true });
    assert.equal(isExternalColorPastePreservationEnabled(), true);
    assert.equal(setExternalColorPastePreservationEnabled(false), true, 'a failing storage reads as on');
  } finally {
    if (saved) Object.defineProperty(globalThis, 'localStorage', saved);
    else delete globalThis.localStorage;
  }
});
