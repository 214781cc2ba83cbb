// Settings store: one settings record for the life of the page, normalised on every entry and written
// back whole after every change (host settings file, or local storage without the host).
import {
  isHostAvailable,
  readSettingsJson,
  writeSettingsJson,
  getDefaultSaveDirectory,
  cacheCustomFont,
} from '../fileApi.js';
import { setStatusMessage } from '../statusBar.js';
import { setFloatingInactiveOpacity } from '../floatingWindow.js';
import { setColorInputPolicy, DEFAULT_COLOR_INPUT_POLICY } from '../colorInputPolicy.js';
import { normalizeColorLinks, defaultColorLinks } from '../colorPalette.js';
import { setPreserveExplicitDefaultColorTokens } from '../rawCodeModel.js';
import { normalizeRenderingSettings, setDefaultDocumentRendering, setUndoHistoryLimit } from '../state.js';
import { normalizeJsonKeyExtractLanguage, DEFAULT_JSON_KEY_EXTRACT_LANGUAGE } from '../jsonKeyExtract.js';
import {
  BUILTIN_FONT_SOURCE,
  BUILTIN_FONT_CSS_FAMILY,
  BUILTIN_FALLBACK_FONT_SOURCE,
  FALLBACK_FONT_CSS_FAMILY,
  FALLBACK_FONT_FILE_NAME,
} from '../fontService.js';

export const SETTINGS_VERSION = 3;
export const CURRENT_LAYOUT_LABEL_STANDARD = 'left-editor-label-2026-06-17';
export const SETTINGS_STORAGE_KEY = 'Glossmith.glsmSettingsJson.v1';
export const LEGACY_PREFERENCES_KEY = 'Glossmith.preferences.v1';
export const LEGACY_RECENT_DOCUMENTS_KEY = 'Glossmith.recentDocuments.v1';
export const LEGACY_SEARCH_HISTORY_KEY = 'Glossmith.searchHistory.v1';

export const MAX_RECENT_DOCUMENTS = 10;
export const MAX_OPEN_DOCUMENT_PATHS = 10;
export const MAX_FAVORITE_FONTS = 80;
export const DEFAULT_SAVE_DIRECTORY_TIMEOUT_MS = 700;

export const LAYOUT_MODES = Object.freeze(['right-editor', 'split', 'bottom-code', 'vertical', 'editor-only', 'code-only']);
export const EDITOR_COPY_UNICODE_MODES = Object.freeze(['escape', 'glyph', 'omit']);
export const FALLBACK_FONT_SOURCES = Object.freeze(['builtin', 'builtinFallback', 'system', 'custom']);
const FORBIDDEN_NAME_CHARS = /[\\/:*?"<>|]/g;

// key, default, CSS property on the root element
export const EDITOR_THEME_COLOR_KEYS = Object.freeze([
  ['dayEditorBg', '#44444F', '--day-editor-bg'],
  ['dayCodeBg', '#4D4D4D', '--day-code-bg'],
  ['dayText', '#FFFFFF', '--day-editor-text'],
  ['dayCaret', '#FFFFFF', '--day-editor-caret'],
  ['dayMarker', '#2BBE5C', '--day-find-marker-bg'],
  ['dayFocus', '#00FFEE', '--day-editor-focus'],
  ['darkEditorBg', '#07080A', '--dark-editor-bg'],
  ['darkCodeBg', '#0F1116', '--dark-code-bg'],
  ['darkText', '#FFFFFF', '--dark-editor-text'],
  ['darkCaret', '#FFFFFF', '--dark-editor-caret'],
  ['darkMarker', '#FFD166', '--dark-find-marker-bg'],
  ['darkFocus', '#5B8DFF', '--dark-editor-focus'],
]);

export function defaultEditorThemeColors() {
  const colors = {};
  for (const [key, value] of EDITOR_THEME_COLOR_KEYS) colors[key] = value;
  return colors;
}

export const DEFAULT_RENDERING_PREFERENCE = Object.freeze({
  fontSource: BUILTIN_FONT_SOURCE,
  fontFamily: BUILTIN_FONT_CSS_FAMILY,
  fontPath: '',
  fontFileName: '',
  fontSizePt: 25,
  lineHeightPt: 27,
  textAlign: 'left',
  tabWidth: 4,
});

// The defaults table; its key order is the written order. `defaultSaveDirectory` is filled in place
// once the host's default folder is known.
export const DEFAULT_PREFS = {
  uiLanguage: 'ko',
  recentLimit: 10,
  searchHistoryLimit: 10,
  inactiveFloatingOpacity: 0.4,
  undoHistoryLimit: 100,
  toolbarFontSizePt: 10,
  colorPreviewSizePx: 24,
  toolbarRowHeightPx: 42,
  lineNumberFontSizePx: 12,
  lineNumberGutterWidthPx: 46,
  newInputDefaultColor: false,
  zeroWidthFallbackEnabled: true,
  codePaneExplicitDefaultColor: false,
  editorCopyIncludeColorCodes: true,
  editorCopyUseLineBreakLiterals: false,
  editorCopyUnicodeMode: 'escape',
  jsonKeyExtractLanguage: DEFAULT_JSON_KEY_EXTRACT_LANGUAGE,
  colorLinks: defaultColorLinks(),
  colorShortcutIgnoreShift: true,
  zeroWidthFallbackFontFamily: DEFAULT_COLOR_INPUT_POLICY.zeroWidthFallbackFontFamily || FALLBACK_FONT_CSS_FAMILY,
  zeroWidthFallbackFontSource: BUILTIN_FALLBACK_FONT_SOURCE,
  zeroWidthFallbackFontPath: '',
  zeroWidthFallbackFontFileName: FALLBACK_FONT_FILE_NAME,
  zeroWidthFallbackFontSelectionMode: 'system',
  zeroWidthFallbackFontSizePt: DEFAULT_COLOR_INPUT_POLICY.zeroWidthFallbackFontSizePt ?? 20,
  zeroWidthFallbackLineHeightPt: DEFAULT_COLOR_INPUT_POLICY.zeroWidthFallbackLineHeightPt ?? 24,
  startMaximized: true,
  systemTrayEnabled: true,
  windowsShellTxtContextMenu: true,
  themeMode: 'dark',
  defaultLayoutMode: 'right-editor',
  layoutMode: 'right-editor',
  defaultSaveDirectory: '',
  restoreOpenDocuments: true,
  saveDisplaySettingsInFile: true,
  showTabSaveWarning: true,
  showZeroWidthSaveWarning: true,
  newDocumentBaseName: '새 문서 ',
  newDocumentSequenceDigits: 2,
  renderingFavoriteFonts: [],
  customFontSelectionMode: 'path',
  editorThemeColors: defaultEditorThemeColors(),
  defaultRendering: { ...DEFAULT_RENDERING_PREFERENCE },
  leftPanePercent: 30,
  verticalCodePercent: 20,
  bottomCodePercent: 20,
  layoutLabelStandard: CURRENT_LAYOUT_LABEL_STANDARD,
};

// ---------------------------------------------------------------------------------------------
// Reading rules

function has(object, key) {
  return !!object && Object.prototype.hasOwnProperty.call(object, key);
}

function isRecord(value) {
  return !!value && typeof value === 'object' && !Array.isArray(value);
}

function clamp(value, min, max) {
  return Math.min(max, Math.max(min, value));
}

function roundTo(value, decimals) {
  const factor = 10 ** decimals;
  return Math.round(value * factor) / factor;
}

export function readTrueUnlessFalse(value) {
  return value !== false;
}

export function readFalseUnlessTrue(value) {
  return value === true;
}

export function readDigits(value, fallback, min, max) {
  if (value === undefined) return fallback;
  const digits = String(value).replace(/[^0-9]/g, '');
  if (!digits) return fallback;
  return clamp(parseInt(digits, 10), min, max);
}

export function readDecimal(value, fallback, min, max) {
  if (value === undefined || value === null) return fallback;
  const cleaned = String(value).replace(/[^0-9.]/g, '');
  const number = parseFloat(cleaned);
  if (!Number.isFinite(number)) return fallback;
  return roundTo(clamp(number, min, max), 1);
}

export function readNumber(value, fallback, min, max, step) {
  let number = NaN;
  if (typeof value === 'number') number = value;
  else if (typeof value === 'string' && value.trim() !== '') number = Number(value.trim());
  if (!Number.isFinite(number)) return fallback;
  const decimals = step >= 1 ? 0 : Math.round(-Math.log10(step));
  return roundTo(Math.round(clamp(number, min, max) / step) * step, decimals);
}

export function readHexColor(value, fallback) {
  if (value === undefined || value === null) return fallback;
  let text = String(value).trim();
  if (text.startsWith('#')) text = text.slice(1);
  const digits = text.replace(/[^0-9a-fA-F]/g, '').slice(0, 6);
  return digits.length === 6 ? `#${digits.toUpperCase()}` : fallback;
}

export function readTrimmedText(value, fallback) {
  if (value === undefined || value === null) return fallback;
  return String(value).trim();
}

export function normalizeUiLanguage(value) {
  return value === 'en' ? 'en' : 'ko';
}

export function normalizeThemeMode(value) {
  return value === 'day' ? 'day' : 'dark';
}

export function normalizeLayoutMode(value, fallback = 'right-editor') {
  return LAYOUT_MODES.includes(value) ? value : fallback;
}

export function normalizeEditorCopyUnicodeMode(value) {
  return EDITOR_COPY_UNICODE_MODES.includes(value) ? value : 'escape';
}

export function normalizeSelectionMode(value) {
  return value === 'system' ? 'system' : 'path';
}

export function normalizeFallbackFontSource(value) {
  return FALLBACK_FONT_SOURCES.includes(value) ? value : BUILTIN_FALLBACK_FONT_SOURCE;
}

export function normalizeNewDocumentBaseName(value) {
  if (value === undefined || value === null) return DEFAULT_PREFS.newDocumentBaseName;
  const replaced = String(value).replace(FORBIDDEN_NAME_CHARS, '_');
  return replaced.trim() ? replaced : '새 문서 ';
}

export function normalizeRecentLimit(value) {
  return readDigits(value, 10, 0, 10);
}

export function normalizeSearchHistoryLimit(value) {
  return readDigits(value, 10, 0, 10);
}

export function normalizeUndoHistoryLimit(value) {
  return readDigits(value, 100, 10, 200);
}

export function normalizeToolbarFontSizePt(value) {
  return readDigits(value, 10, 8, 18);
}

export function normalizeColorPreviewSizePx(value) {
  return readDigits(value, 24, 13, 32);
}

export function normalizeToolbarRowHeightPx(value) {
  return readDigits(value, 42, 32, 72);
}

export function normalizeLineNumberFontSizePx(value) {
  return readDigits(value, 12, 8, 32);
}

export function normalizeLineNumberGutterWidthPx(value) {
  return readDigits(value, 46, 32, 120);
}

export function normalizeNewDocumentSequenceDigits(value) {
  return readDigits(value, 2, 1, 4);
}

export function normalizeInactiveFloatingOpacity(value) {
  return readNumber(value, 0.4, 0.1, 1, 0.01);
}

export function normalizeZeroWidthFallbackFontSizePt(value) {
  return readDecimal(value, 20, 6, 999);
}

export function normalizeZeroWidthFallbackLineHeightPt(value) {
  return readDecimal(value, 24, 6, 2000);
}

export function normalizeLeftPanePercent(value) {
  return readNumber(value, 30, 15, 80, 0.1);
}

export function normalizeVerticalCodePercent(value) {
  return readNumber(value, 20, 10, 75, 0.1);
}

export function normalizeBottomCodePercent(value) {
  return readNumber(value, 20, 10, 75, 0.1);
}

export function colorPreviewSizeFromEm(value) {
  let text = String(value === undefined || value === null ? '' : value).replace(/[^0-9.]/g, '');
  if ((text.match(/\./g) || []).length >= 2) {
    const last = text.lastIndexOf('.');
    text = text.slice(0, last) + text.slice(last + 1);
  }
  const number = parseFloat(text);
  if (!Number.isFinite(number)) return 24;
  return clamp(Math.round(number * 16), 13, 32);
}

export function normalizeEditorThemeColors(value) {
  const source = isRecord(value) ? value : {};
  const colors = {};
  for (const [key, fallback] of EDITOR_THEME_COLOR_KEYS) colors[key] = readHexColor(source[key], fallback);
  return colors;
}

export function normalizeRenderingFavoriteFonts(value) {
  if (!Array.isArray(value)) return [];
  const list = [];
  for (const entry of value) {
    const text = entry ? String(entry).trim() : '';
    if (text) list.push(text);
    if (list.length >= MAX_FAVORITE_FONTS) break;
  }
  return list;
}

export function normalizeDefaultRenderingPreference(value) {
  const stored = isRecord(value) ? value : {};
  return normalizeRenderingSettings({ ...DEFAULT_RENDERING_PREFERENCE, ...stored });
}

function lastPathComponent(path) {
  const parts = String(path).split(/[\\/]/).filter((part) => part !== '');
  return parts.length ? parts[parts.length - 1] : String(path);
}

// Reads a stored preferences object key by key (dependent keys after the ones they depend on) and
// returns a fresh object in the written order.
export function normalizePreferences(value) {
  const p = isRecord(value) ? value : {};
  const r = {};
  r.recentLimit = normalizeRecentLimit(p.recentLimit);
  r.searchHistoryLimit = normalizeSearchHistoryLimit(p.searchHistoryLimit);
  r.inactiveFloatingOpacity = normalizeInactiveFloatingOpacity(p.inactiveFloatingOpacity);
  r.toolbarFontSizePt = normalizeToolbarFontSizePt(p.toolbarFontSizePt);
  if (!has(p, 'colorPreviewSizePx') && has(p, 'colorPreviewSizeEm')) {
    r.colorPreviewSizePx = colorPreviewSizeFromEm(p.colorPreviewSizeEm);
  } else {
    r.colorPreviewSizePx = normalizeColorPreviewSizePx(p.colorPreviewSizePx);
  }
  r.toolbarRowHeightPx = normalizeToolbarRowHeightPx(p.toolbarRowHeightPx);
  r.lineNumberFontSizePx = normalizeLineNumberFontSizePx(p.lineNumberFontSizePx);
  r.lineNumberGutterWidthPx = normalizeLineNumberGutterWidthPx(p.lineNumberGutterWidthPx);
  r.newInputDefaultColor = readFalseUnlessTrue(p.newInputDefaultColor);
  r.zeroWidthFallbackEnabled = readTrueUnlessFalse(p.zeroWidthFallbackEnabled);
  r.codePaneExplicitDefaultColor = readFalseUnlessTrue(p.codePaneExplicitDefaultColor);
  r.editorCopyIncludeColorCodes = readTrueUnlessFalse(p.editorCopyIncludeColorCodes);
  r.editorCopyUseLineBreakLiterals = readFalseUnlessTrue(p.editorCopyUseLineBreakLiterals);
  r.editorCopyUnicodeMode = normalizeEditorCopyUnicodeMode(p.editorCopyUnicodeMode);
  r.jsonKeyExtractLanguage = normalizeJsonKeyExtractLanguage(p.jsonKeyExtractLanguage);
  r.colorLinks = Array.isArray(p.colorLinks) ? normalizeColorLinks(p.colorLinks) : normalizeColorLinks(undefined);
  r.colorShortcutIgnoreShift = readTrueUnlessFalse(p.colorShortcutIgnoreShift);
  r.zeroWidthFallbackFontFamily =
    readTrimmedText(p.zeroWidthFallbackFontFamily, '') || DEFAULT_PREFS.zeroWidthFallbackFontFamily;
  r.zeroWidthFallbackFontSource = normalizeFallbackFontSource(p.zeroWidthFallbackFontSource);
  r.zeroWidthFallbackFontPath = readTrimmedText(p.zeroWidthFallbackFontPath, '');
  if (has(p, 'zeroWidthFallbackFontFileName')) {
    r.zeroWidthFallbackFontFileName = readTrimmedText(p.zeroWidthFallbackFontFileName, '');
  } else {
    r.zeroWidthFallbackFontFileName = r.zeroWidthFallbackFontPath
      ? lastPathComponent(r.zeroWidthFallbackFontPath)
      : FALLBACK_FONT_FILE_NAME;
  }
  r.zeroWidthFallbackFontSelectionMode = normalizeSelectionMode(p.zeroWidthFallbackFontSelectionMode);
  r.zeroWidthFallbackFontSizePt = normalizeZeroWidthFallbackFontSizePt(p.zeroWidthFallbackFontSizePt);
  r.zeroWidthFallbackLineHeightPt = normalizeZeroWidthFallbackLineHeightPt(p.zeroWidthFallbackLineHeightPt);
  r.undoHistoryLimit = normalizeUndoHistoryLimit(p.undoHistoryLimit);
  r.uiLanguage = normalizeUiLanguage(p.uiLanguage);
  r.themeMode = normalizeThemeMode(p.themeMode);
  r.editorThemeColors = normalizeEditorThemeColors(p.editorThemeColors);
  r.customFontSelectionMode = normalizeSelectionMode(p.customFontSelectionMode);
  r.renderingFavoriteFonts = normalizeRenderingFavoriteFonts(p.renderingFavoriteFonts);
  r.defaultRendering = normalizeDefaultRenderingPreference(p.defaultRendering);
  r.startMaximized = readTrueUnlessFalse(p.startMaximized);
  r.systemTrayEnabled = readTrueUnlessFalse(p.systemTrayEnabled);
  r.windowsShellTxtContextMenu = readTrueUnlessFalse(p.windowsShellTxtContextMenu);
  r.defaultSaveDirectory = has(p, 'defaultSaveDirectory')
    ? readTrimmedText(p.defaultSaveDirectory, '')
    : DEFAULT_PREFS.defaultSaveDirectory;
  r.restoreOpenDocuments = readTrueUnlessFalse(p.restoreOpenDocuments);
  r.saveDisplaySettingsInFile = readTrueUnlessFalse(p.saveDisplaySettingsInFile);
  r.showTabSaveWarning = readTrueUnlessFalse(p.showTabSaveWarning);
  r.showZeroWidthSaveWarning = readTrueUnlessFalse(p.showZeroWidthSaveWarning);
  r.newDocumentBaseName = normalizeNewDocumentBaseName(p.newDocumentBaseName);
  r.newDocumentSequenceDigits = normalizeNewDocumentSequenceDigits(p.newDocumentSequenceDigits);

  const storedDefaultLayout = LAYOUT_MODES.includes(p.defaultLayoutMode) ? p.defaultLayoutMode : null;
  const storedLayout = LAYOUT_MODES.includes(p.layoutMode) ? p.layoutMode : null;
  r.defaultLayoutMode = storedDefaultLayout || storedLayout || 'right-editor';
  r.layoutMode = storedLayout || r.defaultLayoutMode;
  if (p.layoutLabelStandard !== CURRENT_LAYOUT_LABEL_STANDARD && r.defaultLayoutMode === 'split') {
    // Records written before the layout labels were settled: "split" then meant the editor on the right.
    r.defaultLayoutMode = 'right-editor';
    if (p.layoutMode === undefined || p.layoutMode === null || p.layoutMode === '' || p.layoutMode === 'split') {
      r.layoutMode = 'right-editor';
    }
  }
  r.layoutLabelStandard = CURRENT_LAYOUT_LABEL_STANDARD;
  r.leftPanePercent = normalizeLeftPanePercent(p.leftPanePercent);
  r.verticalCodePercent = normalizeVerticalCodePercent(p.verticalCodePercent);
  r.bottomCodePercent = normalizeBottomCodePercent(p.bottomCodePercent);

  const ordered = {};
  for (const key of Object.keys(DEFAULT_PREFS)) ordered[key] = r[key];
  return ordered;
}

function textList(value, limit) {
  if (!Array.isArray(value)) return [];
  const list = [];
  for (const entry of value) {
    if (list.length >= limit) break;
    if (entry) list.push(String(entry));
  }
  return list;
}

function normalizeRecentList(value, limit = MAX_RECENT_DOCUMENTS) {
  if (!Array.isArray(value)) return [];
  const list = [];
  for (const entry of value) {
    if (list.length >= limit) break;
    if (isRecord(entry) && entry.path) list.push({ ...entry });
  }
  return list;
}

function normalizeOpenPaths(value) {
  if (!Array.isArray(value)) return [];
  const list = [];
  for (const entry of value) {
    if (list.length >= MAX_OPEN_DOCUMENT_PATHS) break;
    if (!entry) continue;
    const text = String(entry);
    if (!list.includes(text)) list.push(text);
  }
  return list;
}

export function makeDefaultSettings() {
  return {
    version: SETTINGS_VERSION,
    preferences: clonePlain(DEFAULT_PREFS),
    recentDocuments: [],
    searchHistory: [],
    lineHistory: [],
  };
}

function clonePlain(value) {
  return JSON.parse(JSON.stringify(value));
}

export function normalizeSettings(value) {
  const source = isRecord(value) ? value : {};
  if (source.version !== SETTINGS_VERSION) return makeDefaultSettings();
  const preferences = normalizePreferences(source.preferences);
  return {
    version: SETTINGS_VERSION,
    preferences,
    recentDocuments: normalizeRecentList(source.recentDocuments),
    searchHistory: textList(source.searchHistory, preferences.searchHistoryLimit),
    lineHistory: textList(source.lineHistory, preferences.searchHistoryLimit),
    openDocumentPaths: normalizeOpenPaths(source.openDocumentPaths),
  };
}

// Windows editors start a saved file with a byte-order mark; the record is the text after it.
function withoutByteOrderMark(text) {
  const source = text === undefined || text === null ? '' : String(text);
  return source.charCodeAt(0) === 0xfeff ? source.slice(1) : source;
}

export function parseSettingsJson(text) {
  const source = withoutByteOrderMark(text);
  if (!source.trim()) return makeDefaultSettings();
  return normalizeSettings(JSON.parse(source));
}

// The host's strict reader refuses lone surrogates; written texts carry U+FFFD in their place.
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

export function replaceLoneSurrogates(text) {
  return String(text).replace(LONE_SURROGATE, '\uFFFD');
}

function wellFormedCopy(value) {
  if (typeof value === 'string') return replaceLoneSurrogates(value);
  if (Array.isArray(value)) return value.map(wellFormedCopy);
  if (value && typeof value === 'object') {
    const copy = {};
    for (const key of Object.keys(value)) copy[replaceLoneSurrogates(key)] = wellFormedCopy(value[key]);
    return copy;
  }
  return value;
}

export function snapshotJson(record = settings) {
  return JSON.stringify(wellFormedCopy(record), null, 2);
}

// ---------------------------------------------------------------------------------------------
// Module state

let settings = makeDefaultSettings();
let loaded = false;
let loadPromise = null;
let persistWarningShown = false;

export function isSettingsStoreLoaded() {
  return loaded;
}

export function getSettingsRecord() {
  return settings;
}

// Replaces the record whole (reset-all and import of the preferences window).
export function replaceSettingsRecord(record) {
  settings = normalizeSettings(record);
  return settings;
}

// Replaces the record whole, applies it, tells the page and writes it; answers the write.
export function adoptSettingsRecord(record) {
  replaceSettingsRecord(record);
  applyPreferencesToRuntime();
  dispatchPreferencesChanged();
  return persistSettings();
}

function storage() {
  try {
    return globalThis.localStorage || null;
  } catch {
    return null;
  }
}

function readStorageJson(key) {
  const store = storage();
  if (!store) return null;
  try {
    const text = store.getItem(key);
    if (text === null || text === undefined) return null;
    return JSON.parse(text);
  } catch {
    return null;
  }
}

export function readLegacySettings() {
  const base = makeDefaultSettings();
  const legacyPrefs = readStorageJson(LEGACY_PREFERENCES_KEY);
  const recent = readStorageJson(LEGACY_RECENT_DOCUMENTS_KEY);
  const search = readStorageJson(LEGACY_SEARCH_HISTORY_KEY);
  return normalizeSettings({
    version: SETTINGS_VERSION,
    preferences: { ...base.preferences, ...(isRecord(legacyPrefs) ? legacyPrefs : {}) },
    recentDocuments: Array.isArray(recent) ? recent : [],
    searchHistory: Array.isArray(search) ? search : [],
    lineHistory: [],
  });
}

function dispatchPreferencesChanged() {
  if (typeof document === 'undefined' || typeof CustomEvent === 'undefined') return;
  document.dispatchEvent(new CustomEvent('glossmith:preferences-changed', { detail: getPreferences() }));
}

function notifySettingsFallback(reason) {
  const text =
    reason === 'version'
      ? '설정 파일의 버전이 달라 기본 설정으로 시작합니다.'
      : '설정 파일을 읽을 수 없어 기본 설정으로 시작합니다.';
  setStatusMessage(text, { type: 'warning', timeout: 6000 });
}

export function initSettingsStore() {
  if (loadPromise) return loadPromise;
  loadPromise = (async () => {
    let fallbackReason = '';
    try {
      let text;
      if (isHostAvailable()) {
        text = await readSettingsJson();
        text = withoutByteOrderMark(text);
        const trimmed = text.trim();
        if (trimmed && trimmed !== '{}') settings = parseAndCheck(text);
        else settings = readLegacySettings();
      } else {
        const store = storage();
        text = store ? store.getItem(SETTINGS_STORAGE_KEY) : null;
        if (text) settings = parseAndCheck(text);
        else settings = readLegacySettings();
      }
    } catch (error) {
      console.warn('settings load failed', error);
      fallbackReason = error && error.settingsVersionMismatch ? 'version' : 'unreadable';
      // A parsed record of another version loses everything (the version gate); text that could not be
      // read or parsed falls back to the older local-storage keys.
      settings = error && error.settingsNotCurrent ? makeDefaultSettings() : readLegacySettings();
    }
    loaded = true;
    if (fallbackReason) notifySettingsFallback(fallbackReason);
    applyPreferencesToRuntime();
    if (typeof document !== 'undefined' && document.documentElement) {
      document.documentElement.setAttribute('data-theme', settings.preferences.themeMode === 'day' ? 'day' : 'dark');
    }
    dispatchPreferencesChanged();
    persistSettings();
  })();
  return loadPromise;
}

function parseAndCheck(rawText) {
  const text = withoutByteOrderMark(rawText);
  if (!text.trim()) return makeDefaultSettings();
  const parsed = JSON.parse(text);
  if (!isRecord(parsed) || parsed.version !== SETTINGS_VERSION) {
    const error = new Error(`settings record of version ${isRecord(parsed) ? JSON.stringify(parsed.version) : 'none'} ignored`);
    error.settingsVersionMismatch = isRecord(parsed) && has(parsed, 'version');
    error.settingsNotCurrent = true;
    throw error;
  }
  return normalizeSettings(parsed);
}

let writeChain = Promise.resolve();

export function persistSettings() {
  const text = snapshotJson(settings);
  const write = async () => {
    try {
      if (isHostAvailable()) {
        await writeSettingsJson(text);
      } else {
        const store = storage();
        if (!store) throw new Error('local storage unavailable');
        store.setItem(SETTINGS_STORAGE_KEY, text);
      }
      persistWarningShown = false;
      return true;
    } catch (error) {
      console.warn('settings persist failed', error);
      if (!persistWarningShown) {
        persistWarningShown = true;
        setStatusMessage(`설정 저장 실패: ${errorText(error)}`, { type: 'warning', timeout: 6000 });
      }
      return false;
    }
  };
  // Writes are sent in the order they were started; the last one carries the latest record.
  const result = writeChain.then(write, write);
  writeChain = result;
  return result;
}

function errorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string') return error.message;
  return String(error);
}

// ---------------------------------------------------------------------------------------------
// Preferences

export function getPreferences() {
  return { ...DEFAULT_PREFS, ...settings.preferences };
}

export function setPreferences(partial = {}) {
  const merged = { ...getPreferences(), ...(isRecord(partial) ? partial : {}) };
  settings = normalizeSettings({ ...settings, version: SETTINGS_VERSION, preferences: merged });
  applyPreferencesToRuntime();
  dispatchPreferencesChanged();
  persistSettings();
  return getPreferences();
}

function setRootProperty(root, name, value) {
  if (root && root.style) root.style.setProperty(name, value);
}

export function applyPreferencesToRuntime() {
  const prefs = getPreferences();
  setFloatingInactiveOpacity(prefs.inactiveFloatingOpacity);
  const root = typeof document !== 'undefined' ? document.documentElement : null;
  if (root) {
    const colors = normalizeEditorThemeColors(prefs.editorThemeColors);
    for (const [key, , property] of EDITOR_THEME_COLOR_KEYS) setRootProperty(root, property, colors[key]);
    setRootProperty(root, '--toolbar-font-size', `${normalizeToolbarFontSizePt(prefs.toolbarFontSizePt)}pt`);
    setRootProperty(root, '--color-preview-size-px', `${normalizeColorPreviewSizePx(prefs.colorPreviewSizePx)}px`);
    setRootProperty(root, '--toolbar-row-height', `${normalizeToolbarRowHeightPx(prefs.toolbarRowHeightPx)}px`);
    setRootProperty(root, '--line-number-font-size', `${normalizeLineNumberFontSizePx(prefs.lineNumberFontSizePx)}px`);
    setRootProperty(root, '--line-gutter-width', `${normalizeLineNumberGutterWidthPx(prefs.lineNumberGutterWidthPx)}px`);
  }
  setColorInputPolicy(prefs);
  setPreserveExplicitDefaultColorTokens(prefs.codePaneExplicitDefaultColor);
  setUndoHistoryLimit(prefs.undoHistoryLimit);
  setDefaultDocumentRendering(prefs.defaultRendering);
}

export function setNewInputDefaultColorPreference(value) {
  return setPreferences({ newInputDefaultColor: value === true });
}

export function getDefaultEditorCopyOptions() {
  return {
    editorCopyIncludeColorCodes: DEFAULT_PREFS.editorCopyIncludeColorCodes,
    editorCopyUseLineBreakLiterals: DEFAULT_PREFS.editorCopyUseLineBreakLiterals,
    editorCopyUnicodeMode: DEFAULT_PREFS.editorCopyUnicodeMode,
  };
}

export function setEditorCopyOptions(partial = {}) {
  const current = getPreferences();
  const given = isRecord(partial) ? partial : {};
  const pick = (key) => (has(given, key) ? given[key] : current[key]);
  return setPreferences({
    editorCopyIncludeColorCodes: pick('editorCopyIncludeColorCodes') !== false,
    editorCopyUseLineBreakLiterals: pick('editorCopyUseLineBreakLiterals') !== false,
    editorCopyUnicodeMode: normalizeEditorCopyUnicodeMode(pick('editorCopyUnicodeMode')),
  });
}

export function resetEditorCopyOptionsToDefault() {
  return setEditorCopyOptions(getDefaultEditorCopyOptions());
}

// ---------------------------------------------------------------------------------------------
// Lists

function recentLimitValue() {
  return normalizeRecentLimit(settings.preferences.recentLimit);
}

function historyLimitValue() {
  return normalizeSearchHistoryLimit(settings.preferences.searchHistoryLimit);
}

export function getRecentDocuments() {
  const list = Array.isArray(settings.recentDocuments) ? settings.recentDocuments : [];
  return list.filter((entry) => isRecord(entry) && entry.path);
}

export function saveRecentDocuments(list) {
  settings.recentDocuments = normalizeRecentList(list, recentLimitValue());
  return persistSettings();
}

function nameOfPath(path) {
  const parts = String(path).split(/[\\/]/).filter((part) => part !== '');
  return parts.length ? parts[parts.length - 1] : String(path);
}

export function addRecentDocument(path) {
  if (!path) return undefined;
  const text = String(path);
  const limit = recentLimitValue();
  if (limit === 0) return saveRecentDocuments([]);
  const entry = { path: text, name: nameOfPath(text), openedAt: new Date().toISOString() };
  const rest = getRecentDocuments().filter((item) => item.path !== text);
  return saveRecentDocuments([entry, ...rest]);
}

export function removeRecentDocument(path) {
  return saveRecentDocuments(getRecentDocuments().filter((item) => item.path !== path));
}

export function clearRecentDocuments() {
  return saveRecentDocuments([]);
}

export function getSearchHistory() {
  return textList(settings.searchHistory, historyLimitValue());
}

export function getLineHistory() {
  return textList(settings.lineHistory, historyLimitValue());
}

export function saveSearchHistory(list) {
  settings.searchHistory = textList(list, historyLimitValue());
  return persistSettings();
}

export function saveLineHistory(list) {
  settings.lineHistory = textList(list, historyLimitValue());
  return persistSettings();
}

function addToHistory(list, text) {
  const value = text === undefined || text === null ? '' : String(text).trim();
  if (!value) return null;
  return [value, ...list.filter((item) => item !== value)];
}

export function addSearchHistory(text) {
  const next = addToHistory(getSearchHistory(), text);
  return next ? saveSearchHistory(next) : undefined;
}

export function addLineHistory(text) {
  const next = addToHistory(getLineHistory(), text);
  return next ? saveLineHistory(next) : undefined;
}

export function clearSearchHistory() {
  return saveSearchHistory([]);
}

export function getOpenDocumentPaths() {
  const list = Array.isArray(settings.openDocumentPaths) ? settings.openDocumentPaths : [];
  return list.filter(Boolean).map(String);
}

export function saveOpenDocumentPaths(list) {
  settings.openDocumentPaths = normalizeOpenPaths(list);
  return persistSettings();
}

// ---------------------------------------------------------------------------------------------
// Default save folder and the font cache

export async function resolveSystemDefaultSaveDirectory() {
  if (DEFAULT_PREFS.defaultSaveDirectory) return DEFAULT_PREFS.defaultSaveDirectory;
  if (!isHostAvailable()) return '';
  let timer;
  try {
    const answer = await Promise.race([
      getDefaultSaveDirectory(),
      new Promise((resolve) => {
        timer = setTimeout(() => resolve(''), DEFAULT_SAVE_DIRECTORY_TIMEOUT_MS);
      }),
    ]);
    DEFAULT_PREFS.defaultSaveDirectory = answer === undefined || answer === null ? '' : String(answer).trim();
  } catch (error) {
    console.warn('default save directory lookup failed', error);
  } finally {
    clearTimeout(timer);
  }
  return DEFAULT_PREFS.defaultSaveDirectory || '';
}

export async function preparePreferencesDefaultSaveDirectory() {
  if (settings.preferences.defaultSaveDirectory) return settings.preferences.defaultSaveDirectory;
  const folder = await resolveSystemDefaultSaveDirectory();
  if (folder) {
    settings = normalizeSettings({
      ...settings,
      preferences: { ...settings.preferences, defaultSaveDirectory: folder },
    });
    persistSettings();
  }
  return settings.preferences.defaultSaveDirectory;
}

const CACHED_FONT_NAME =
  /[\\/]fonts[\\/](?:(?:primary|fallback)_custom_font(?:_\d{8}_\d{6}(?:_\d+)?)?|[^\\/]+_\d{8}_\d{6}(?:_\d+)?)\.(?:ttf|otf|ttc)$/i;

export function isCachedAppFontPath(path) {
  const text = path === undefined || path === null ? '' : String(path).trim();
  return !!text && CACHED_FONT_NAME.test(text);
}

export async function cacheFontPathForRole(path, role) {
  const text = path === undefined || path === null ? '' : String(path).trim();
  if (!text || isCachedAppFontPath(text) || !isHostAvailable()) return text;
  const normalizedRole = String(role === undefined || role === null ? '' : role).trim().toLowerCase() === 'fallback' ? 'fallback' : 'primary';
  const result = await cacheCustomFont(text, normalizedRole);
  const cached = result && typeof result.path === 'string' ? result.path.trim() : '';
  return cached || text;
}
