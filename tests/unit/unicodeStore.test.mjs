import test from 'node:test';
import assert from 'node:assert/strict';
import * as u from '../../app/src/unicodeStore.js';

const KEY = 'Glossmith.unicodeGlyphs.v1';

function memoryStorage(initial = {}) {
  const data = new Map(Object.entries(initial));
  return {
    getItem: (k) => (data.has(k) ? data.get(k) : null),
    setItem: (k, v) => { data.set(k, String(v)); },
    removeItem: (k) => { data.delete(k); },
    data,
  };
}

function withStorage(storage, fn) {
  const saved = Object.getOwnPropertyDescriptor(globalThis, 'localStorage');
  Object.defineProperty(globalThis, 'localStorage', { value: storage, configurable: true, writable: true });
  try { return fn(); } finally {
    if (saved) Object.defineProperty(globalThis, 'localStorage', saved);
    else delete globalThis.localStorage;
  }
}

test('special code points and escapes', () => {
  for (const [cp, want] of [[0x2060, true], [0x2061, false], [0xe000, true], [0xf8ff, true], [0xf900, false], [0xff00, true], [0xffbf, true], [0xffc0, false], [0x41, false]]) {
    assert.equal(u.shouldEncodeUnicodeCodePoint(cp), want, cp.toString(16));
  }
  assert.equal(u.codePointToUnicodeEscapes('1F600'), '\\uD83D\\uDE00');
  assert.equal(u.codePointToUnicodeEscapes('e031'), '\\uE031');
  assert.equal(u.codePointToUnicodeEscapes('41'), '\\u0041');
  assert.equal(u.codePointToUnicodeEscapes('D800'), null);
  assert.equal(u.codeToChar('1f600'), '\u{1F600}');
  assert.equal(u.codeToChar('zz'), '\u2060');
  assert.equal(u.unicodeAddress('e031'), 'U+E031');
  assert.equal(u.unicodeAddress(''), 'U+2060');
});

test('glyph codes typed by the user', () => {
  const accepted = [['U+2060', '2060'], ['0x2060', '2060'], ['\\u2060', '2060'], ['\\U2060', '2060'], ['1f600', '1F600'],
    [' u+e031 ', 'E031'], ['0', '0000'], ['10FFFF', '10FFFF'], ['41', '0041']];
  for (const [value, want] of accepted) assert.equal(u.normalizeGlyphCode(value), want, value);
  for (const value of ['D800', 'DFFF', '110000', '', '1234567', 'U+', 'xyz', 'U+U+2060', null]) {
    assert.equal(u.normalizeGlyphCode(value), null, String(value));
  }
});

test('default favourites', () => {
  const defaults = u.defaultFavoriteGlyphCodes();
  assert.equal(defaults.length, 197);
  assert.deepEqual(defaults.slice(0, 8), ['2060', 'E031', 'E032', 'E033', 'E034', 'E035', 'E036', 'F020']);
  assert.equal(defaults[defaults.length - 1], 'FFBF');
  assert.ok(defaults.includes('F07D') && !defaults.includes('F07E') && defaults.includes('FF60') && !defaults.includes('FF5F'));
});

test('reading the glyph store', () => {
  const defaults = u.defaultFavoriteGlyphCodes();
  const read = (value) => withStorage(memoryStorage(value === undefined ? {} : { [KEY]: value }), () => u.getGlyphSettings());
  for (const value of [undefined, 'null', 'not json', '{}', '42']) {
    const s = read(value);
    assert.deepEqual(s.favoriteCodes, defaults, String(value));
    assert.equal(s.defaultCode, '2060');
  }
  assert.deepEqual(Object.keys(read(undefined)), ['favoriteCodes', 'codes', 'defaultCode']);
  const legacy = read(JSON.stringify({ userCodes: ['E000'], removedDefaultCodes: ['2060'] }));
  assert.deepEqual(legacy.favoriteCodes, defaults.slice(1, 7).concat(['E000'], defaults.slice(7)).sort((a, b) => parseInt(a, 16) - parseInt(b, 16)));
  assert.equal(legacy.favoriteCodes[0], 'E000');
  const listed = read(JSON.stringify({ favoriteCodes: ['ff61', 'bogus', 'U+0041', 'FF61', '1F600'], defaultCode: 'e031' }));
  assert.deepEqual(listed.favoriteCodes, ['0041', 'FF61', '1F600']);
  assert.deepEqual(listed.codes, listed.favoriteCodes);
  assert.equal(listed.defaultCode, 'E031');
  assert.deepEqual(read(JSON.stringify({ codes: ['41'] })).favoriteCodes, ['0041']);
  assert.deepEqual(read(JSON.stringify({ favoriteCodes: [] })).favoriteCodes, []);
  // no storage at all
  assert.equal(withStorage(undefined, () => u.getGlyphSettings()).favoriteCodes.length, 197);
});

test('writing and resetting the glyph store', () => {
  const storage = memoryStorage();
  withStorage(storage, () => {
    const saved = u.saveGlyphSettings({ favoriteCodes: ['E031', '41', 'e031', 'nope'], defaultCode: 'bogus' });
    assert.deepEqual(saved, { favoriteCodes: ['0041', 'E031'], codes: ['0041', 'E031'], defaultCode: '2060' });
    assert.equal(storage.data.get(KEY), '{"model":3,"favoriteRanges":"0041 E031","defaultCode":"2060"}');
    assert.deepEqual(u.getGlyphSettings(), saved);
    assert.deepEqual(u.saveGlyphSettings({ codes: ['FF60'], defaultCode: 'U+FF60' }).defaultCode, 'FF60');
    assert.equal(u.saveGlyphSettings({}).favoriteCodes.length, 197);
    const reset = u.resetGlyphSettings();
    assert.equal(reset.favoriteCodes.length, 197);
    assert.equal(JSON.parse(storage.data.get(KEY)).defaultCode, '2060');
  });
  const failing = { getItem: () => null, setItem: () => { throw new Error('quota'); } };
  withStorage(failing, () => assert.throws(() => u.saveGlyphSettings({}), /quota/));
});

test('favourites are stored as runs, so that every code point fits; the earlier lists still read', () => {
  assert.equal(u.encodeCodeRanges(['E032', 'e031', '2060', 'E033', '1F600', 'E031', 'nope']), '2060 E031-E033 1F600');
  assert.deepEqual(u.decodeCodeRanges('2060 E031-E033 1F600'), ['2060', 'E031', 'E032', 'E033', '1F600']);
  // Invalid runs are skipped; surrogates inside a run are no characters.
  assert.deepEqual(u.decodeCodeRanges('D7FF-E000 zz 0010-000F 10FFFF-110000 41'), ['0041', 'D7FF', 'E000']);
  const every = [];
  for (let n = 0; n <= 0x10ffff; n += 1) if (n < 0xd800 || n > 0xdfff) every.push(n.toString(16));
  const storage = memoryStorage();
  withStorage(storage, () => {
    const saved = u.saveGlyphSettings({ favoriteCodes: every, defaultCode: '2060' });
    assert.equal(saved.favoriteCodes.length, 1112064);
    assert.equal(storage.data.get(KEY), '{"model":3,"favoriteRanges":"0000-D7FF E000-10FFFF","defaultCode":"2060"}');
    const read = u.getGlyphSettings();
    assert.equal(read.favoriteCodes.length, 1112064);
    assert.deepEqual([read.favoriteCodes[0], read.favoriteCodes[0xd800], read.favoriteCodes.at(-1)], ['0000', 'E000', '10FFFF']);
  });
  // A record of the earlier form reads as before and is written in the new one at the next change.
  const older = memoryStorage({ [KEY]: '{"model":2,"favoriteCodes":["E031","2060"],"defaultCode":"E031"}' });
  withStorage(older, () => {
    assert.deepEqual(u.getGlyphSettings(), { favoriteCodes: ['2060', 'E031'], codes: ['2060', 'E031'], defaultCode: 'E031' });
    u.saveGlyphSettings(u.getGlyphSettings());
    assert.equal(older.data.get(KEY), '{"model":3,"favoriteRanges":"2060 E031","defaultCode":"E031"}');
  });
  // A refused write leaves the stored record and what reads answer as they were.
  const full = memoryStorage({ [KEY]: '{"model":3,"favoriteRanges":"E031","defaultCode":"2060"}' });
  full.setItem = () => { throw new Error('QuotaExceededError'); };
  withStorage(full, () => {
    assert.throws(() => u.saveGlyphSettings({ favoriteCodes: ['41'] }), /Quota/);
    assert.deepEqual(u.getGlyphSettings().favoriteCodes, ['E031']);
  });
});

test('the class that searches a text for escaped code points holds exactly the escaped ones', () => {
  const escaped = new RegExp(`[${u.ENCODED_CODE_POINT_CLASS}]`);
  for (let c = 0; c <= 0xffff; c += 1) {
    if (escaped.test(String.fromCharCode(c)) !== u.shouldEncodeUnicodeCodePoint(c)) assert.fail(`U+${c.toString(16)}`);
  }
});
