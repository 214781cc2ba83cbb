// Font catalogue: the two built-in fonts, the installed fonts the host lists, fonts given by file
// path ("custom"), the rows of every font picker, stable ids for favourites, the family each font
// is drawn with, and loading of custom faces from their bytes.
import { isHostAvailable, fileExists, listSystemFonts, readFontFileDataUrl } from './fileApi.js';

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
export const SYSTEM_FONTS_SEPARATOR_LABEL = '시스템 설치 글꼴';
export const MALGUN_DISPLAY_NAME = '맑은 고딕';

const SOURCES = ['builtin', 'builtinFallback', 'system', 'custom'];
const FONT_EXTENSION = /\.(ttf|otf|ttc)$/i;

const KOREAN_NAMES = new Map([
  ['malgun gothic', MALGUN_DISPLAY_NAME],
  ['malgun', MALGUN_DISPLAY_NAME],
  ['malgun.ttf', MALGUN_DISPLAY_NAME],
  ['malgunbd.ttf', MALGUN_DISPLAY_NAME],
  ['gulim', '굴림'],
  ['gulim.ttc', '굴림'],
  ['dotum', '돋움'],
  ['batang', '바탕'],
  ['batang.ttc', '바탕'],
  ['gungsuh', '궁서'],
]);

// Shown when the host lists nothing (or is absent).
const FALLBACK_SYSTEM_FONTS = [
  ['Malgun Gothic', 'malgun.ttf'],
  ['Gulim', 'gulim.ttc'],
  ['Dotum', 'gulim.ttc'],
  ['Batang', 'batang.ttc'],
  ['Consolas', 'consola.ttf'],
  ['Segoe UI', 'segoeui.ttf'],
  ['Arial', 'arial.ttf'],
];

const text = (value) => (value === undefined || value === null ? '' : String(value));

export function getFontSource(entry) {
  const source = entry && typeof entry === 'object' ? entry.source : entry;
  if (source === 'customPath') return 'custom';
  return SOURCES.includes(source) ? source : 'system';
}

export function getFontId(entry) {
  const e = entry || {};
  return [getFontSource(e), text(e.path), text(e.fileName), text(e.familyName)].join('|').toLowerCase();
}

// ---- paths ----------------------------------------------------------------------------------

// Paths keep the host's own separators; only outer blanks go.
export function normalizeFontPath(path) {
  return text(path).trim();
}

export function lastPathComponent(path) {
  const parts = text(path).split(/[\\/]/);
  for (let i = parts.length - 1; i >= 0; i -= 1) if (parts[i]) return parts[i];
  return '';
}

// One spelling for comparisons: "/" and "\" count as one separator.
function separatorKey(path) {
  return normalizeFontPath(path).replace(/\//g, '\\');
}

// Case-insensitive path comparison key.
export function fontPathKey(path) {
  return separatorKey(path).toLowerCase();
}

export function hasFontExtension(name) {
  return FONT_EXTENSION.test(text(name).trim());
}

// Per-user font folders rank 0, system folders 1, any other path 2, no path 3.
const USER_FONT_FOLDERS = [
  '\\appdata\\local\\microsoft\\windows\\fonts',
  '\\appdata\\roaming\\microsoft\\windows\\fonts',
  '\\.local\\share\\fonts\\',
  '\\.fonts\\',
];
const SYSTEM_FONT_FOLDERS = ['\\windows\\fonts', '\\usr\\share\\fonts\\', '\\usr\\local\\share\\fonts\\'];

export function fontPathRank(path) {
  const key = fontPathKey(path);
  if (!key) return 3;
  if (USER_FONT_FOLDERS.some((folder) => key.includes(folder))) return 0;
  if (SYSTEM_FONT_FOLDERS.some((folder) => key.includes(folder))) return 1;
  return 2;
}

// ---- names ----------------------------------------------------------------------------------

export function koreanFontName(familyName, fileName) {
  const family = text(familyName).trim();
  const file = text(fileName).trim();
  const key = (family || file).toLowerCase();
  return (key && KOREAN_NAMES.get(key)) || family || file || '글꼴';
}

// 32-bit FNV-1a over the first UTF-16 unit of every code point, in base 36.
export function customFamilyHash(value) {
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
  if (source === 'custom') return `GlsmCustomFont_${customFamilyHash(text(entry.path) || text(entry.fileName) || text(entry.familyName))}`;
  return text(entry.faceFamily) || storedSystemFamily(entry);
}

// The family name a rendering stores for an installed font: its listed name (the file's stem
// where the host knows no other), so that stored choices keep matching their row.
function storedSystemFamily(entry) {
  return text(entry.familyName) || text(entry.fileName) || 'Malgun Gothic';
}

// The family under which an installed font's file is loaded when its family name cannot draw it.
export function systemFileFamily(entry) {
  return `GlsmSystemFont_${customFamilyHash(normalizeFontPath(entry && entry.path))}`;
}

function roleLabelFor(entry) {
  return entry && entry.aliasRole === 'fallback' ? FALLBACK_FONT_ROLE_LABEL : CUSTOM_FONT_ROLE_LABEL;
}

export function getFontDisplayName(entry) {
  if (!entry) return BUILTIN_FONT_DISPLAY_NAME;
  if (entry.source === 'separator') return text(entry.label);
  const source = getFontSource(entry);
  if (source === 'builtin') return BUILTIN_FONT_DISPLAY_NAME;
  if (source === 'builtinFallback') return FALLBACK_FONT_DISPLAY_NAME;
  if (entry.isCustomAlias && text(entry.displayName)) return text(entry.displayName);
  if (source === 'custom') {
    if (text(entry.displayName)) return text(entry.displayName);
    const name = text(entry.fileName) || lastPathComponent(entry.path) || text(entry.familyName) || '글꼴';
    return `${name} (${roleLabelFor(entry)})`;
  }
  return text(entry.displayName) || koreanFontName(entry.familyName, entry.fileName);
}

export function makeFontEntry(record = {}) {
  const r = record && typeof record === 'object' ? record : {};
  const source = getFontSource(r);
  const path = normalizeFontPath(r.path);
  const fileName = text(r.fileName).trim() || lastPathComponent(path);
  let familyName = koreanFontName(text(r.familyName).trim() || fileName.replace(FONT_EXTENSION, ''), fileName);
  if (source === 'builtin') familyName = BUILTIN_FONT_CSS_FAMILY;
  if (source === 'builtinFallback') familyName = FALLBACK_FONT_CSS_FAMILY;
  const entry = { source, familyName, fileName, path };
  // An installed font's family as its own name table gives it, and whether that name alone draws
  // this face (a bold or italic file is drawn from its bytes instead).
  const faceFamily = source === 'system' ? text(r.faceFamily).trim() : '';
  if (faceFamily) {
    entry.faceFamily = faceFamily;
    entry.faceDrawnByName = r.faceDrawnByName !== false;
  }
  if (r.aliasRole) entry.aliasRole = r.aliasRole;
  entry.id = getFontId(entry);
  entry.displayName = text(r.displayName) || getFontDisplayName(entry);
  entry.cssFamily = getFontCssFamily(entry);
  return entry;
}

// The key under which pickers drop repeated rows.
export function fontDisplayKey(entry) {
  if (!entry) return '';
  return (text(entry.displayName) || text(entry.familyName) || text(entry.fileName) || text(entry.path)).trim().toLowerCase();
}

// ---- custom faces ---------------------------------------------------------------------------

const faceRegistry = new Map();

function cssString(value) {
  return text(value).replace(/[\\"]/g, '\\$&');
}

function fontFormatFor(name) {
  const match = /\.([^.\\/]+)$/.exec(text(name));
  const ext = match ? match[1].toLowerCase() : '';
  if (ext === 'otf') return 'opentype';
  if (ext === 'ttc') return 'truetype-collection';
  return 'truetype';
}

function dispatchDocumentEvent(name, detail) {
  if (typeof document === 'undefined' || typeof CustomEvent !== 'function') return;
  document.dispatchEvent(new CustomEvent(name, { detail }));
}

const unquotedFamily = (value) => text(value).replace(/^(["'])(.*)\1$/, '$2');

// A style rule is accepted whatever its bytes hold: only the document's font set tells whether
// the face could be decoded (a damaged file ends in the status "error").
async function confirmFaceLoaded(family) {
  if (typeof document === 'undefined' || !document.fonts || typeof document.fonts.load !== 'function') return;
  try {
    await document.fonts.load(`16px "${cssString(family)}"`);
  } catch {
    // the statuses below tell what happened
  }
  const faces = [];
  document.fonts.forEach((face) => {
    if (unquotedFamily(face.family) === family) faces.push(face);
  });
  if (!faces.some((face) => face.status === 'loaded')) throw new Error('font data could not be read as a font');
}

async function loadFace(family, path, fileName) {
  const record = faceRegistry.get(family);
  try {
    const url = await readFontFileDataUrl(path);
    if (!url) throw new Error('font data is empty');
    const rule = `@font-face{font-family:"${cssString(family)}";src:url("${cssString(url)}") format("${fontFormatFor(fileName || path)}");font-display:swap}`;
    if (typeof document !== 'undefined') {
      const style = document.createElement('style');
      style.dataset.glsmFontFace = family;
      style.textContent = rule;
      document.head.appendChild(style);
      record.style = style;
    }
    await confirmFaceLoaded(family);
    record.status = 'loaded';
    dispatchDocumentEvent('glossmith:font-face-loaded', { family, path });
  } catch (error) {
    const message = (error && (error.message || (typeof error === 'string' ? error : ''))) || 'unknown error';
    if (record.style) record.style.remove();
    delete record.style;
    record.status = 'failed';
    record.error = message;
    console.warn('custom font load failed', family, message);
    dispatchDocumentEvent('glossmith:font-face-failed', { family, path, error: message });
  }
}

export function ensureFontFace(entry) {
  const family = getFontCssFamily(entry);
  if (getFontSource(entry) !== 'custom') return family;
  const path = normalizeFontPath(entry.path);
  if (!path || !hasFontExtension(text(entry.fileName) || path)) return family;
  startFaceLoad(family, path, text(entry.fileName));
  return family;
}

export function fontCssFamilyForUse(entry) {
  return ensureFontFace(entry);
}

const drawableFamilies = new Map();

// Whether the system draws a family by its name: text in it measures unlike two generic families.
export function isFamilyDrawableByName(family) {
  const name = text(family);
  if (drawableFamilies.has(name)) return drawableFamilies.get(name);
  let drawable = true;
  const context = typeof document === 'undefined' ? null : document.createElement('canvas').getContext('2d');
  if (context) {
    // Latin and three Hangul syllables: a Korean font may share its Latin letters with a fallback.
    const sample = `mmmwwwiiilll 0123 ${String.fromCharCode(0xac00, 0xb098, 0xb2e4)}`;
    const width = (font) => {
      context.font = `40px ${font}`;
      return context.measureText(sample).width;
    };
    drawable = ['monospace', 'serif'].some((generic) => width(`"${cssString(name)}", ${generic}`) !== width(generic));
  }
  drawableFamilies.set(name, drawable);
  return drawable;
}

function startFaceLoad(family, path, fileName) {
  if (faceRegistry.has(family)) return;
  faceRegistry.set(family, { status: 'loading', path });
  loadFace(family, path, fileName);
}

// The family to draw the editor (or any text shown in the chosen font) with. An installed font
// whose family name cannot draw it, such as a bold file of a family or a font the system's font
// matching does not know, is loaded from its file as custom fonts are.
export function fontCssFamilyForDrawing(entry) {
  if (getFontSource(entry) !== 'system') return ensureFontFace(entry);
  const family = getFontCssFamily(entry);
  const path = normalizeFontPath(entry.path);
  if (!path || !hasFontExtension(text(entry.fileName) || path)) return family;
  if (entry.faceDrawnByName !== false && isFamilyDrawableByName(family)) return family;
  const fileFamily = systemFileFamily(entry);
  startFaceLoad(fileFamily, path, text(entry.fileName));
  return fileFamily;
}

// "loading", "loaded", "failed" or "" for a family never asked for.
export function getFontFaceStatus(family) {
  const record = faceRegistry.get(family);
  return record ? record.status : '';
}

// ---- custom entries by path -----------------------------------------------------------------

export async function resolveCustomFontEntry(path, role) {
  const normalized = normalizeFontPath(path);
  if (!normalized || !hasFontExtension(normalized) || !isHostAvailable()) return null;
  try {
    if ((await fileExists(normalized)) !== true) return null;
  } catch {
    return null;
  }
  const fileName = lastPathComponent(normalized);
  return makeFontEntry({ source: 'custom', path: normalized, fileName, familyName: fileName.replace(FONT_EXTENSION, ''), aliasRole: role });
}

// ---- the system list ------------------------------------------------------------------------

let systemListPromise = null;
const collator = typeof Intl !== 'undefined' ? new Intl.Collator('ko') : null;
const collate = (a, b) => (collator ? collator.compare(a, b) : a < b ? -1 : a > b ? 1 : 0);

function systemRowsFromHost(answer) {
  if (!Array.isArray(answer)) return [];
  const rows = [];
  for (const item of answer) {
    if (!item || typeof item !== 'object') continue;
    const familyName = (text(item.family_name) || text(item.familyName) || text(item.file_name) || text(item.fileName)).trim();
    const fileName = (text(item.file_name) || text(item.fileName)).trim();
    if (!familyName && !fileName) continue;
    rows.push(makeFontEntry({
      source: 'system', familyName, fileName, path: text(item.path).trim(),
      faceFamily: item.face_family, faceDrawnByName: item.face_drawn_by_name !== false,
    }));
  }
  return rows;
}

// One row per display key: the better path rank wins, then the longer path, then the first seen.
export function dedupSystemFontEntries(rows) {
  const kept = new Map();
  for (const row of rows) {
    const key = fontDisplayKey(row);
    if (!key) continue;
    const held = kept.get(key);
    if (!held) {
      kept.set(key, row);
      continue;
    }
    const rank = fontPathRank(row.path);
    const heldRank = fontPathRank(held.path);
    if (rank < heldRank || (rank === heldRank && row.path.length > held.path.length)) kept.set(key, row);
  }
  return Array.from(kept.values());
}

export function sortSystemFontEntries(rows) {
  return rows
    .slice()
    .sort((a, b) => collate(a.displayName, b.displayName) || collate(a.fileName, b.fileName) || collate(a.path, b.path));
}

async function fetchSystemList() {
  let rows = [];
  if (isHostAvailable()) {
    try {
      rows = systemRowsFromHost(await listSystemFonts());
    } catch {
      rows = [];
    }
  }
  if (!rows.length) rows = FALLBACK_SYSTEM_FONTS.map(([familyName, fileName]) => makeFontEntry({ source: 'system', familyName, fileName }));
  return sortSystemFontEntries(dedupSystemFontEntries(rows));
}

export async function listSystemFontEntries() {
  if (!systemListPromise) systemListPromise = fetchSystemList();
  const rows = await systemListPromise;
  return rows.map((row) => ({ ...row }));
}

// ---- picker rows ----------------------------------------------------------------------------

export function makeSeparatorEntry(label = SYSTEM_FONTS_SEPARATOR_LABEL) {
  return { source: 'separator', label };
}

export function makeMalgunEntry() {
  return makeFontEntry({ source: 'system', familyName: 'Malgun Gothic', fileName: 'malgun.ttf', displayName: MALGUN_DISPLAY_NAME });
}

// The rows every picker starts with, before the installed fonts are known.
export function baseFontEntries() {
  return [makeFontEntry({ source: 'builtin' }), makeFontEntry({ source: 'builtinFallback' }), makeMalgunEntry()];
}

function markAlias(row, role, baseName) {
  row.isCustomAlias = true;
  row.aliasRole = role;
  row.aliasBaseName = baseName;
  row.displayName = `${baseName} (${role === 'fallback' ? FALLBACK_FONT_ROLE_LABEL : CUSTOM_FONT_ROLE_LABEL})`;
  return row;
}

async function pathAlias(path, role, systemRows) {
  const entry = await resolveCustomFontEntry(path, role);
  if (!entry) return null;
  const key = fontPathKey(entry.path);
  const installed = systemRows.find((row) => row.path && fontPathKey(row.path) === key);
  let baseName = entry.fileName || entry.familyName || '글꼴';
  if (installed) {
    entry.familyName = installed.familyName;
    entry.fileName = installed.fileName;
    entry.path = installed.path;
    baseName = installed.displayName || installed.fileName || installed.familyName || '글꼴';
  }
  return markAlias(entry, role, baseName);
}

function familyAlias(prefs, systemRows) {
  const source = text(prefs.zeroWidthFallbackFontSource);
  if (source === BUILTIN_FONT_SOURCE || source === BUILTIN_FALLBACK_FONT_SOURCE) return null;
  const family = text(prefs.zeroWidthFallbackFontFamily).trim();
  const file = text(prefs.zeroWidthFallbackFontFileName).trim();
  if (!family && !file) return null;
  const familyKey = family.toLowerCase();
  const base =
    systemRows.find(
      (row) =>
        (familyKey && (row.cssFamily.toLowerCase() === familyKey || row.familyName.toLowerCase() === familyKey)) ||
        (file && row.fileName === file),
    ) || makeFontEntry({ source: 'system', familyName: family, fileName: file });
  const alias = markAlias({ ...base }, 'fallback', base.displayName);
  alias.cssFamily = base.cssFamily;
  alias.id = `${base.id}|fallback-alias`;
  return alias;
}

export async function buildFontEntries({ prefs = {}, includeCustom = true } = {}) {
  const p = prefs && typeof prefs === 'object' ? prefs : {};
  const systemRows = await listSystemFontEntries();
  const rows = [];
  const taken = new Set();
  const push = (row) => {
    if (!row) return;
    const key = fontDisplayKey(row);
    if (taken.has(key)) return;
    taken.add(key);
    rows.push(row);
  };
  baseFontEntries().forEach(push);
  if (includeCustom) {
    const rendering = p.defaultRendering && typeof p.defaultRendering === 'object' ? p.defaultRendering : {};
    push(await pathAlias(rendering.fontPath, 'custom', systemRows));
    const fallbackPath = await pathAlias(p.zeroWidthFallbackFontPath, 'fallback', systemRows);
    push(fallbackPath || familyAlias(p, systemRows));
  }
  const leading = new Set(taken);
  const remaining = systemRows.filter((row) => !leading.has(fontDisplayKey(row)));
  const favorites = favoriteSetFromPreferences(p);
  const rest = [];
  for (const row of remaining) {
    if (favorites.has(row.id)) push(row);
    else rest.push(row);
  }
  const others = rest.filter((row) => !taken.has(fontDisplayKey(row)));
  if (others.length) {
    rows.push(makeSeparatorEntry());
    others.forEach(push);
  }
  return rows;
}

// ---- matching a rendering -------------------------------------------------------------------

export function findFontEntryForRendering(rows, rendering) {
  const list = (Array.isArray(rows) ? rows : []).filter((row) => row && row.source !== 'separator');
  const r = rendering && typeof rendering === 'object' ? rendering : {};
  const source = getFontSource(r.fontSource);
  const path = normalizeFontPath(r.fontPath);
  if (source === 'custom' && path) {
    const key = fontPathKey(path);
    const byPath = list.find((row) => fontPathKey(row.path) === key);
    if (byPath) return byPath;
  }
  const family = text(r.fontFamily).trim();
  const koreanFamily = family ? koreanFontName(family, '') : '';
  // Installed fonts are stored by their listed name, which is one file's; the family they are drawn
  // with may be shared by several files of one family, so it is looked at last.
  const byName = (row) => row.familyName === family || row.familyName === koreanFamily;
  const byDrawnFamily = (row) => row.cssFamily === family || row.cssFamily === koreanFamily;
  const matcher = (test) => (row) => {
    if (getFontSource(row) !== source) return false;
    if (source === 'custom') return separatorKey(row.path) === separatorKey(path);
    return !!family && test(row);
  };
  // A plain row before a fallback alias that stands for the same installed font.
  const findPlainFirst = (matches) =>
    list.find((row) => matches(row) && !(row.isCustomAlias && row.aliasRole === 'fallback')) || list.find(matches);
  const found = findPlainFirst(matcher(byName)) || findPlainFirst(matcher(byDrawnFamily));
  if (found) return found;
  return list.find((row) => row.source === BUILTIN_FONT_SOURCE) || makeFontEntry({ source: BUILTIN_FONT_SOURCE });
}

export function renderingPatchFromFontEntry(entry) {
  const custom = getFontSource(entry) === 'custom';
  const source = getFontSource(entry);
  return {
    fontSource: source,
    fontFamily: source === 'system' ? storedSystemFamily(entry) : fontCssFamilyForUse(entry),
    fontPath: custom ? text(entry.path) : '',
    fontFileName: custom ? text(entry.fileName) : '',
  };
}

// ---- favourites and labels ------------------------------------------------------------------

export function favoriteSetFromPreferences(prefs) {
  const list = prefs && Array.isArray(prefs.renderingFavoriteFonts) ? prefs.renderingFavoriteFonts : [];
  return new Set(list.map((id) => text(id).trim()).filter(Boolean));
}

export function isFavoriteFont(entry, prefs) {
  return favoriteSetFromPreferences(prefs).has(getFontId(entry));
}

// Only installed fonts other than the Malgun row carry a star.
export function canMarkFavoriteFont(entry) {
  return !!entry && entry.source === 'system' && !entry.isCustomAlias && entry.displayName !== MALGUN_DISPLAY_NAME;
}

// The favourites list with the entry's id added or removed.
export function toggledFavoriteFonts(prefs, entry) {
  const list = prefs && Array.isArray(prefs.renderingFavoriteFonts) ? prefs.renderingFavoriteFonts.map((id) => text(id).trim()).filter(Boolean) : [];
  const id = getFontId(entry);
  return list.includes(id) ? list.filter((item) => item !== id) : list.concat(id);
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

// The lower-cased text a picker search looks in.
export function fontSearchText(entry) {
  if (!entry) return '';
  return [entry.familyName, entry.fileName, entry.path, entry.displayName, entry.label].map(text).join(' ').toLowerCase();
}
