export const COLOR_CODE_LENGTH = 3;
export const LINE_BREAK_LITERAL = '\\n';
export const UNICODE_LITERAL_LENGTH = 6;
export const PARSE_CACHE_LIMIT = 6;
export const RAW_INDEX_STEP = 512;
export const RAW_INDEX_CACHE_LIMIT = 4;
export function normalizeRawCode(t) { return String(t ?? '').replace(/\r\n?/g, '\n'); }
export function rawCodeContainsZeroWidth2060(t) { const s = String(t ?? ''); return s.includes('\u2060') || s.includes('\\u2060'); }
export function isRawColorCodeAt() { return false; }
export function isRawLineBreakAt() { return false; }
export function isRawUnicodeEscapeAt() { return false; }
export function decodeRawUnicodeEscape() { return ''; }
export function isColorTargetChar() { return true; }
export function hasColorTarget() { return false; }
export function parseRawCode(t) { const s = normalizeRawCode(t); return { rawCode: s, rawLength: s.length, visibleText: s, visibleLength: s.length, tokens: [], colorRuns: [], rawToVisibleIndex: [], visibleToRawIndex: [], visibleToRawEndIndex: [], lineIndex: [{ visibleOffset: 0, rawOffset: 0 }], colorStops: [], lineCount: 1 }; }
export function getRawIndex(t) { const s = normalizeRawCode(t); return { rawCode: s, rawLength: s.length, visibleText: s, visibleLength: s.length, cpVisible: [], cpRawStart: [], cpPrevRawEnd: [] }; }
export function rawCodeToVisibleText(t) { return normalizeRawCode(t); }
export function rawOffsetAtVisibleOffset(t, v) { return Number(v) || 0; }
export function primeRawIndexAfterPlainInsert() { return false; }
export function visibleOffsetToRawOffset(m, v) { return Number(v) || 0; }
export function rawOffsetToVisibleOffset(m, r) { return Number(r) || 0; }
export function activeColorAtRawOffset() { return '\u00FFc0'; }
export function activeColorAtVisibleOffset() { return '\u00FFc0'; }
export function setPreserveExplicitDefaultColorTokens() {}
export function getPreserveExplicitDefaultColorTokens() { return false; }
export function cleanupRawColorCodes(t) { return normalizeRawCode(t); }
export function normalizeInitialDefaultColorToken(t) { return normalizeRawCode(t); }
export function applyColorToRawVisibleRange(t) { const s = normalizeRawCode(t); return { changed: false, rawCode: s, caretRawOffset: 0, reason: 'empty' }; }
export function makeRawCodePatch(t) { const s = normalizeRawCode(t); return { rawCode: s, rawStart: 0, rawEnd: 0, insertedRawLength: 0, trailingColorRestore: '', cleanupApplied: false }; }
export function rawFragmentFromVisibleRange() { return ''; }
export function normalizePlainTextToRawFragment(t) { return normalizeRawCode(t).replace(/\n/g, '\\n'); }
export function normalizeClipboardToRawFragment(t) { return normalizePlainTextToRawFragment(t); }
