// What each tab of the preferences window stores when applied, read from its form values, and
// the small arithmetic of the forms. Plain functions of plain values.
import {
  readDigits, readDecimal, readHexColor, normalizeLayoutMode, normalizeNewDocumentBaseName,
  normalizeNewDocumentSequenceDigits, normalizeUndoHistoryLimit, normalizeToolbarFontSizePt,
  normalizeColorPreviewSizePx, normalizeToolbarRowHeightPx, normalizeLineNumberFontSizePx,
  normalizeLineNumberGutterWidthPx, normalizeThemeMode, EDITOR_THEME_COLOR_KEYS,
} from './store.js';
import { JSON_KEY_EXTRACT_LANGUAGES, DEFAULT_JSON_KEY_EXTRACT_LANGUAGE } from '../jsonKeyExtract.js';
import { normalizeRenderingSettings } from '../state.js';

export const GENERATED_BASE_NAMES = Object.freeze(['새 문서 ', 'New ', 'New Document ']);

export function readGeneralForm(form) {
  const opacityDigits = String(form.inactiveFloatingOpacity ?? '').replace(/[^0-9]/g, '');
  const opacityPercent = opacityDigits ? Math.min(100, Math.max(10, parseInt(opacityDigits, 10))) : 40;
  return {
    defaultLayoutMode: normalizeLayoutMode(form.defaultLayoutMode),
    startMaximized: form.startMaximized === true,
    systemTrayEnabled: form.systemTrayEnabled === true,
    windowsShellTxtContextMenu: form.windowsShellTxtContextMenu === true,
    jsonKeyExtractLanguage: JSON_KEY_EXTRACT_LANGUAGES.includes(form.jsonKeyExtractLanguage)
      ? form.jsonKeyExtractLanguage : DEFAULT_JSON_KEY_EXTRACT_LANGUAGE,
    inactiveFloatingOpacity: opacityPercent / 100,
    undoHistoryLimit: normalizeUndoHistoryLimit(form.undoHistoryLimit),
    toolbarFontSizePt: normalizeToolbarFontSizePt(form.toolbarFontSizePt),
    colorPreviewSizePx: normalizeColorPreviewSizePx(form.colorPreviewSizePx),
    toolbarRowHeightPx: normalizeToolbarRowHeightPx(form.toolbarRowHeightPx),
    // an emptied field means none
    recentLimit: readDigits(form.recentLimit, 0, 0, 10),
    searchHistoryLimit: readDigits(form.searchHistoryLimit, 0, 0, 10),
  };
}

export function readSaveForm(form) {
  return {
    newDocumentBaseName: normalizeNewDocumentBaseName(form.newDocumentBaseName),
    newDocumentSequenceDigits: normalizeNewDocumentSequenceDigits(form.newDocumentSequenceDigits),
    restoreOpenDocuments: form.restoreOpenDocuments === true,
    saveDisplaySettingsInFile: form.saveDisplaySettingsInFile === true,
    showTabSaveWarning: form.showTabSaveWarning === true,
    showZeroWidthSaveWarning: form.showZeroWidthSaveWarning === true,
    defaultSaveDirectory: String(form.defaultSaveDirectory ?? '').trim(),
  };
}

// The stored base name as the form shows it: a generated prefix appears in the interface language.
export function shownBaseName(stored, language) {
  const text = String(stored ?? '');
  if (GENERATED_BASE_NAMES.includes(text)) return language === 'en' ? 'New ' : '새 문서 ';
  return text;
}

export function exampleDocumentName(baseName, digits) {
  const base = normalizeNewDocumentBaseName(baseName);
  return `${base}${String(1).padStart(normalizeNewDocumentSequenceDigits(digits), '0')}`;
}

export function readThemeForm(form, stored = {}) {
  const colors = {};
  const storedColors = stored || {};
  for (const [key, fallback] of EDITOR_THEME_COLOR_KEYS) {
    colors[key] = readHexColor(form.colors ? form.colors[key] : undefined, readHexColor(storedColors[key], fallback));
  }
  return { themeMode: normalizeThemeMode(form.themeMode), editorThemeColors: colors };
}

// The editor tab without its font part; `rendering` is the stored default rendering it refines.
export function readEditorNumbers(form, rendering = {}) {
  const tabDigits = String(form.tabWidth ?? '').replace(/[^0-9]/g, '');
  const textAlign = ['left', 'center', 'right'].includes(form.textAlign) ? form.textAlign : 'left';
  return {
    zeroWidthFallbackFontSizePt: readDecimal(form.zeroWidthFallbackFontSizePt, 20, 6, 999),
    zeroWidthFallbackLineHeightPt: readDecimal(form.zeroWidthFallbackLineHeightPt, 24, 6, 2000),
    lineNumberFontSizePx: normalizeLineNumberFontSizePx(form.lineNumberFontSizePx),
    lineNumberGutterWidthPx: normalizeLineNumberGutterWidthPx(form.lineNumberGutterWidthPx),
    defaultRendering: normalizeRenderingSettings({
      ...rendering,
      fontSizePt: readDecimal(form.fontSizePt, 25, 6, 999),
      lineHeightPt: readDecimal(form.lineHeightPt, 27, 6, 2000),
      textAlign,
      tabWidth: tabDigits ? Math.min(32, Math.max(1, parseInt(tabDigits, 10))) : 4,
    }),
  };
}

// The line height follows the size: scaled by new size / base, clamped, one decimal.
export function followLineHeight(baseSize, sizeText, lineHeightText) {
  const size = readDecimal(sizeText, baseSize, 6, 999);
  if (size === baseSize) return { size, lineHeight: null };
  const current = readDecimal(lineHeightText, 27, 6, 2000);
  const scaled = Math.round(Math.min(2000, Math.max(6, current * (size / baseSize))) * 10) / 10;
  return { size, lineHeight: scaled };
}

export function wholeNumberText(value) {
  return String(Math.round(Number(value)));
}

// A reading to one decimal, without a trailing ".0".
export function decimalText(value) {
  return String(Math.round(Number(value) * 10) / 10);
}

export function numberHintText(min, max) {
  return `숫자만 입력할 수 있습니다. 범위: ${min}~${max}.`;
}

// Where a font picker's panel opens: below its button, or above it when there is little room.
export function fontPanelPlacement({ windowWidth, windowHeight, dialogLeft, buttonTop, buttonBottom }) {
  const margin = 14;
  const width = Math.min(860, windowWidth - 28);
  const left = Math.max(margin, Math.min(dialogLeft + margin, windowWidth - width - margin));
  let top = buttonBottom + 6;
  let limit = windowHeight - top - margin;
  const roomAbove = buttonTop;
  const roomBelow = windowHeight - buttonBottom;
  if (limit < 240 && roomAbove > roomBelow) {
    limit = Math.max(240, buttonTop - 28);
    top = Math.max(margin, buttonTop - limit - 6);
  }
  limit = Math.max(240, limit);
  return { left, top, width, maxHeight: limit, listMaxHeight: Math.max(180, limit - 92) };
}
