// Which characters are written as \uXXXX escapes, the escape form, glyph codes typed by the
// user, and the favourite glyphs with the quick-insert glyph in local storage (the favourites as
// runs of code points; the earlier lists of codes are still read).

export const UNICODE_GLYPH_STORAGE_KEY = 'Glossmith.unicodeGlyphs.v1';
export const DEFAULT_GLYPH_CODE = '2060';
export const GLYPH_SETTINGS_MODEL = 3;

const asText = (value) => (value === undefined || value === null ? '' : String(value));

export function shouldEncodeUnicodeCodePoint(codePoint) {
  const c = Number(codePoint);
  return c === 0x2060 || (c >= 0xe000 && c <= 0xf8ff) || (c >= 0xff00 && c <= 0xffbf);
}

// The same code points as the body of a regular-expression class, to search a text for them.
export const ENCODED_CODE_POINT_CLASS = '\\u2060\\ue000-\\uf8ff\\uff00-\\uffbf';

const formatCode = (value) => value.toString(16).toUpperCase().padStart(4, '0');

// The code point a typed glyph code names, or -1.
function glyphCodeNumber(value) {
  let text = asText(value).trim().toUpperCase();
  if (text.startsWith('U+')) text = text.slice(2);
  if (text.startsWith('\\U')) text = text.slice(2);
  if (text.startsWith('0X')) text = text.slice(2);
  if (!/^[0-9A-F]{1,6}$/.test(text)) return -1;
  const n = parseInt(text, 16);
  if (n > 0x10ffff || (n >= 0xd800 && n <= 0xdfff)) return -1;
  return n;
}

export function normalizeGlyphCode(value) {
  const n = glyphCodeNumber(value);
  return n < 0 ? null : formatCode(n);
}

export function codePointToUnicodeEscapes(code) {
  const normalized = normalizeGlyphCode(code);
  if (normalized === null) return null;
  const n = parseInt(normalized, 16);
  if (n <= 0xffff) return `\\u${formatCode(n)}`;
  const v = n - 0x10000;
  return `\\u${formatCode(0xd800 + (v >> 10))}\\u${formatCode(0xdc00 + (v & 0x3ff))}`;
}

export function codeToChar(code) {
  const normalized = normalizeGlyphCode(code) ?? DEFAULT_GLYPH_CODE;
  return String.fromCodePoint(parseInt(normalized, 16));
}

export function unicodeAddress(code) {
  return `U+${normalizeGlyphCode(code) ?? DEFAULT_GLYPH_CODE}`;
}

function range(from, to) {
  const out = [];
  for (let n = from; n <= to; n += 1) out.push(formatCode(n));
  return out;
}

const DEFAULT_FAVORITES = Object.freeze([
  '2060', ...range(0xe031, 0xe036), ...range(0xf020, 0xf07d), ...range(0xff60, 0xffbf),
]);

export function defaultFavoriteGlyphCodes() {
  return DEFAULT_FAVORITES.slice();
}

function uniqueSortedNumbers(numbers) {
  const sorted = Uint32Array.from(numbers).sort();
  const out = [];
  for (let i = 0; i < sorted.length; i += 1) if (i === 0 || sorted[i] !== sorted[i - 1]) out.push(sorted[i]);
  return out;
}

// Code points of the given entries: valid ones only, each once, in numeric order. Numbers are sorted
// rather than texts, so that a list of every code point stays quick.
function codeNumbers(list) {
  const numbers = [];
  for (const item of Array.isArray(list) ? list : []) {
    const n = glyphCodeNumber(item);
    if (n >= 0) numbers.push(n);
  }
  return uniqueSortedNumbers(numbers);
}

function normalizeCodeList(list) {
  return codeNumbers(list).map(formatCode);
}

// The stored list is a text of runs, "2060 E031-E036 F020-F07D", so that even every code point
// (1,112,063 of them) is a few bytes of storage.
export function encodeCodeRanges(codes) {
  return runsText(codeNumbers(codes));
}

function runsText(numbers) {
  const runs = [];
  for (let i = 0; i < numbers.length; ) {
    let j = i;
    while (j + 1 < numbers.length && numbers[j + 1] === numbers[j] + 1) j += 1;
    runs.push(j === i ? formatCode(numbers[i]) : `${formatCode(numbers[i])}-${formatCode(numbers[j])}`);
    i = j + 1;
  }
  return runs.join(' ');
}

const CODE_RUN = /^([0-9A-F]{1,6})(?:-([0-9A-F]{1,6}))?$/i;

// Glyph codes of the valid runs, each once, in numeric order; surrogates inside a run are left out.
export function decodeCodeRanges(text) {
  const numbers = [];
  for (const run of String(text === undefined || text === null ? '' : text).split(/[\s,]+/)) {
    const match = CODE_RUN.exec(run);
    if (!match) continue;
    const from = parseInt(match[1], 16);
    const to = match[2] === undefined ? from : parseInt(match[2], 16);
    if (to < from || to > 0x10ffff) continue;
    for (let n = from; n <= to; n += 1) if (n < 0xd800 || n > 0xdfff) numbers.push(n);
  }
  return uniqueSortedNumbers(numbers).map(formatCode);
}

function settingsRecord(favorites, defaultCode) {
  return { favoriteCodes: favorites.slice(), codes: favorites.slice(), defaultCode };
}

function readFavorites(stored) {
  if (typeof stored.favoriteRanges === 'string') return decodeCodeRanges(stored.favoriteRanges);
  if (Array.isArray(stored.favoriteCodes)) return normalizeCodeList(stored.favoriteCodes);
  if (Array.isArray(stored.codes)) return normalizeCodeList(stored.codes);
  if (Array.isArray(stored.userCodes) || Array.isArray(stored.removedDefaultCodes)) {
    const removed = new Set(normalizeCodeList(stored.removedDefaultCodes));
    const kept = DEFAULT_FAVORITES.filter((code) => !removed.has(code));
    return normalizeCodeList(kept.concat(normalizeCodeList(stored.userCodes)));
  }
  return DEFAULT_FAVORITES.slice();
}

// The last stored text read and its favourites: a long list is unpacked once, not at every read,
// and a read still answers what the storage holds now.
let lastRead = { text: undefined, favorites: null };

function favoritesOfText(text, stored) {
  if (lastRead.favorites && lastRead.text === text) return lastRead.favorites;
  const favorites = readFavorites(stored);
  lastRead = { text, favorites };
  return favorites;
}

export function getGlyphSettings() {
  try {
    const text = globalThis.localStorage.getItem(UNICODE_GLYPH_STORAGE_KEY);
    let stored = text === null || text === undefined ? {} : JSON.parse(text);
    if (!stored || typeof stored !== 'object') stored = {};
    return settingsRecord(favoritesOfText(text, stored), normalizeGlyphCode(stored.defaultCode) ?? DEFAULT_GLYPH_CODE);
  } catch {
    return settingsRecord(DEFAULT_FAVORITES, DEFAULT_GLYPH_CODE);
  }
}

// A failing write (the storage's quota among others) reaches the caller, and the stored record
// stays as it was.
function writeGlyphSettings(numbers, defaultCode) {
  const record = { model: GLYPH_SETTINGS_MODEL, favoriteRanges: runsText(numbers), defaultCode };
  const text = JSON.stringify(record);
  globalThis.localStorage.setItem(UNICODE_GLYPH_STORAGE_KEY, text);
  const favorites = numbers.map(formatCode);
  lastRead = { text, favorites };
  return settingsRecord(favorites, defaultCode);
}

export function saveGlyphSettings(settings) {
  const source = settings && typeof settings === 'object' ? settings : {};
  let list = DEFAULT_FAVORITES;
  if (Array.isArray(source.favoriteCodes)) list = source.favoriteCodes;
  else if (Array.isArray(source.codes)) list = source.codes;
  return writeGlyphSettings(codeNumbers(list), normalizeGlyphCode(source.defaultCode) ?? DEFAULT_GLYPH_CODE);
}

export function resetGlyphSettings() {
  return writeGlyphSettings(codeNumbers(DEFAULT_FAVORITES), DEFAULT_GLYPH_CODE);
}
