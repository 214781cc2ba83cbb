export const UNICODE_GLYPH_STORAGE_KEY = 'Glossmith.unicodeGlyphs.v1';
export const DEFAULT_GLYPH_CODE = '2060';
export function shouldEncodeUnicodeCodePoint() { return false; }
export function normalizeGlyphCode() { return null; }
export function codePointToUnicodeEscapes() { return null; }
export function codeToChar() { return '\u2060'; }
export function unicodeAddress() { return 'U+2060'; }
export function defaultFavoriteGlyphCodes() { return []; }
export function getGlyphSettings() { return { favoriteCodes: [], codes: [], defaultCode: '2060' }; }
export function saveGlyphSettings() { return getGlyphSettings(); }
export function resetGlyphSettings() { return getGlyphSettings(); }
