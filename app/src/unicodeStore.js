// Which characters are written as \uXXXX escapes, the escape form, glyph codes typed by the
// user, and the favourite glyphs with the quick-insert glyph in local storage.

export const UNICODE_GLYPH_STORAGE_KEY = 'Glossmith.unicodeGlyphs.v1';
export const DEFAULT_GLYPH_CODE = '2060';
export const GLYPH_SETTINGS_MODEL = 2;

const asText = (value) => (value === undefined || value === null ? '' : String(value));

export function shouldEncodeUnicodeCodePoint(codePoint) {
  const c = Number(codePoint);
  return c === 0x2060 || (c >= 0xe000 && c <= 0xf8ff) || (c >= 0xff00 && c <= 0xffbf);
}

const formatCode = (value) => value.toString(16).toUpperCase().padStart(4, '0');

export function normalizeGlyphCode(value) {
  let text = asText(value).trim().toUpperCase();
  if (text.startsWith('U+')) text = text.slice(2);
  if (text.startsWith('\\U')) text = text.slice(2);
  if (text.startsWith('0X')) text = text.slice(2);
  if (!/^[0-9A-F]{1,6}$/.test(text)) return null;
  const n = parseInt(text, 16);
  if (n > 0x10ffff || (n >= 0xd800 && n <= 0xdfff)) return null;
  return formatCode(n);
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

function normalizeCodeList(list) {
  const seen = new Set();
  const out = [];
  for (const item of Array.isArray(list) ? list : []) {
    const code = normalizeGlyphCode(item);
    if (code !== null && !seen.has(code)) {
      seen.add(code);
      out.push(code);
    }
  }
  return out.sort((a, b) => parseInt(a, 16) - parseInt(b, 16));
}

function settingsRecord(favorites, defaultCode) {
  return { favoriteCodes: favorites.slice(), codes: favorites.slice(), defaultCode };
}

function readFavorites(stored) {
  if (Array.isArray(stored.favoriteCodes)) return normalizeCodeList(stored.favoriteCodes);
  if (Array.isArray(stored.codes)) return normalizeCodeList(stored.codes);
  if (Array.isArray(stored.userCodes) || Array.isArray(stored.removedDefaultCodes)) {
    const removed = new Set(normalizeCodeList(stored.removedDefaultCodes));
    const kept = DEFAULT_FAVORITES.filter((code) => !removed.has(code));
    return normalizeCodeList(kept.concat(normalizeCodeList(stored.userCodes)));
  }
  return DEFAULT_FAVORITES.slice();
}

export function getGlyphSettings() {
  try {
    const text = globalThis.localStorage.getItem(UNICODE_GLYPH_STORAGE_KEY);
    let stored = text === null || text === undefined ? {} : JSON.parse(text);
    if (!stored || typeof stored !== 'object') stored = {};
    return settingsRecord(readFavorites(stored), normalizeGlyphCode(stored.defaultCode) ?? DEFAULT_GLYPH_CODE);
  } catch {
    return settingsRecord(DEFAULT_FAVORITES, DEFAULT_GLYPH_CODE);
  }
}

function writeGlyphSettings(favorites, defaultCode) {
  const record = { model: GLYPH_SETTINGS_MODEL, favoriteCodes: favorites, defaultCode };
  globalThis.localStorage.setItem(UNICODE_GLYPH_STORAGE_KEY, JSON.stringify(record));
  return settingsRecord(favorites, defaultCode);
}

export function saveGlyphSettings(settings) {
  const source = settings && typeof settings === 'object' ? settings : {};
  let list = DEFAULT_FAVORITES;
  if (Array.isArray(source.favoriteCodes)) list = source.favoriteCodes;
  else if (Array.isArray(source.codes)) list = source.codes;
  return writeGlyphSettings(normalizeCodeList(list), normalizeGlyphCode(source.defaultCode) ?? DEFAULT_GLYPH_CODE);
}

export function resetGlyphSettings() {
  return writeGlyphSettings(DEFAULT_FAVORITES.slice(), DEFAULT_GLYPH_CODE);
}
