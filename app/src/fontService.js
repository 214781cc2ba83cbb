// Font catalogue. The built-in names are final; the system list, custom faces and picker rows are
// completed with the font features.

export const BUILTIN_FONT_SOURCE = 'builtin';
export const BUILTIN_FALLBACK_FONT_SOURCE = 'builtinFallback';
export const BUILTIN_FONT_CSS_FAMILY = 'GLS Embedded Vanilla';
export const BUILTIN_FONT_FILE_NAME = 'embedded_vanilla.ttf';
export const BUILTIN_FONT_DISPLAY_NAME = '[GLS 내장] Vanilla';
export const FALLBACK_FONT_CSS_FAMILY = 'GLS Embedded Fallback';
export const FALLBACK_FONT_FILE_NAME = 'embedded_fallback.ttf';
export const FALLBACK_FONT_DISPLAY_NAME = '[GLS 내장] FallBack';
export const CUSTOM_FONT_ROLE_LABEL = '대표 글꼴';
export const FALLBACK_FONT_ROLE_LABEL = '대체 글꼴';

const SOURCES = ['builtin', 'builtinFallback', 'system', 'custom'];

export function getFontSource(entry) {
  const source = entry && typeof entry === 'object' ? entry.source : entry;
  if (source === 'customPath') return 'custom';
  return SOURCES.includes(source) ? source : 'system';
}

function text(value) {
  return value === undefined || value === null ? '' : String(value);
}

export function getFontId(entry) {
  const e = entry || {};
  return [getFontSource(e), text(e.path), text(e.fileName), text(e.familyName)].join('|').toLowerCase();
}

function fnv1a36(value) {
  let hash = 2166136261;
  for (const ch of text(value)) {
    hash ^= ch.charCodeAt(0);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return (hash >>> 0).toString(36);
}

export function getFontCssFamily(entry) {
  if (!entry) return BUILTIN_FONT_CSS_FAMILY;
  const source = getFontSource(entry);
  if (source === 'builtin') return BUILTIN_FONT_CSS_FAMILY;
  if (source === 'builtinFallback') return FALLBACK_FONT_CSS_FAMILY;
  if (source === 'custom') return `GlsmCustomFont_${fnv1a36(entry.path || entry.fileName || entry.familyName)}`;
  return text(entry.familyName) || text(entry.fileName) || 'Malgun Gothic';
}

export function getFontDisplayName(entry) {
  if (!entry) return BUILTIN_FONT_DISPLAY_NAME;
  if (entry.source === 'separator') return text(entry.label);
  const source = getFontSource(entry);
  if (source === 'builtin') return BUILTIN_FONT_DISPLAY_NAME;
  if (source === 'builtinFallback') return FALLBACK_FONT_DISPLAY_NAME;
  return text(entry.displayName) || text(entry.familyName) || text(entry.fileName) || '글꼴';
}

export function makeFontEntry(record = {}) {
  const source = getFontSource(record);
  const path = text(record.path).replace(/\//g, '\\').trim();
  const fileName = text(record.fileName) || path.split('\\').filter(Boolean).pop() || '';
  let familyName = text(record.familyName) || fileName.replace(/\.(ttf|otf|ttc)$/i, '');
  if (source === 'builtin') familyName = BUILTIN_FONT_CSS_FAMILY;
  if (source === 'builtinFallback') familyName = FALLBACK_FONT_CSS_FAMILY;
  const entry = { source, familyName, fileName, path };
  if (record.aliasRole) entry.aliasRole = record.aliasRole;
  entry.id = getFontId(entry);
  entry.displayName = text(record.displayName) || getFontDisplayName(entry);
  entry.cssFamily = getFontCssFamily(entry);
  return entry;
}

export function fontCssFamilyForUse(entry) {
  return getFontCssFamily(entry);
}

export function ensureFontFace(entry) {
  return getFontCssFamily(entry);
}

export async function resolveCustomFontEntry() {
  return null;
}

export async function listSystemFontEntries() {
  return [];
}

export async function buildFontEntries() {
  return [makeFontEntry({ source: 'builtin' }), makeFontEntry({ source: 'builtinFallback' })];
}

export function findFontEntryForRendering(rows) {
  const list = Array.isArray(rows) ? rows : [];
  return list.find((row) => row && row.source === 'builtin') || makeFontEntry({ source: 'builtin' });
}

export function renderingPatchFromFontEntry(entry) {
  const custom = getFontSource(entry) === 'custom';
  return {
    fontSource: getFontSource(entry),
    fontFamily: fontCssFamilyForUse(entry),
    fontPath: custom ? text(entry.path) : '',
    fontFileName: custom ? text(entry.fileName) : '',
  };
}

export function favoriteSetFromPreferences(prefs) {
  const list = prefs && Array.isArray(prefs.renderingFavoriteFonts) ? prefs.renderingFavoriteFonts : [];
  return new Set(list.map((id) => text(id).trim()).filter(Boolean));
}

export function isFavoriteFont(entry, prefs) {
  return favoriteSetFromPreferences(prefs).has(getFontId(entry));
}

export function getFontRoleLabel(entry) {
  const source = getFontSource(entry);
  if (source === 'builtin') return '내장';
  if (source === 'builtinFallback') return '내장 대체';
  if (entry && entry.isCustomAlias && entry.aliasRole === 'fallback') return FALLBACK_FONT_ROLE_LABEL;
  if ((entry && entry.isCustomAlias) || source === 'custom') return CUSTOM_FONT_ROLE_LABEL;
  return '';
}

export function getFontNameLabel(entry) {
  if (entry && entry.source === 'separator') return text(entry.label);
  if (entry && entry.isCustomAlias) return text(entry.aliasBaseName) || text(entry.fileName) || text(entry.familyName) || '글꼴';
  return getFontDisplayName(entry);
}
