export const SETTINGS_VERSION = 3;
export const CURRENT_LAYOUT_LABEL_STANDARD = 'left-editor-label-2026-06-17';
export const DEFAULT_PREFS = {};

export function initSettingsStore() {
  return undefined;
}

export function getPreferences() {
  return undefined;
}

export function setPreferences() {
  return undefined;
}

export function applyPreferencesToRuntime() {
  return undefined;
}

export function setNewInputDefaultColorPreference() {
  return undefined;
}

export function getDefaultEditorCopyOptions() {
  return undefined;
}

export function setEditorCopyOptions() {
  return undefined;
}

export function resetEditorCopyOptionsToDefault() {
  return undefined;
}

export function getRecentDocuments() {
  return undefined;
}

export function saveRecentDocuments() {
  return undefined;
}

export function addRecentDocument() {
  return undefined;
}

export function removeRecentDocument() {
  return undefined;
}

export function clearRecentDocuments() {
  return undefined;
}

export function getSearchHistory() {
  return undefined;
}

export function getLineHistory() {
  return undefined;
}

export function saveSearchHistory() {
  return undefined;
}

export function saveLineHistory() {
  return undefined;
}

export function addSearchHistory() {
  return undefined;
}

export function addLineHistory() {
  return undefined;
}

export function clearSearchHistory() {
  return undefined;
}

export function getOpenDocumentPaths() {
  return undefined;
}

export function saveOpenDocumentPaths() {
  return undefined;
}

export function makeDefaultSettings() {
  return undefined;
}

export function normalizeSettings() {
  return undefined;
}

export function parseSettingsJson() {
  return undefined;
}

export function snapshotJson() {
  return undefined;
}

export function persistSettings() {
  return undefined;
}

export function resolveSystemDefaultSaveDirectory() {
  return undefined;
}

export function preparePreferencesDefaultSaveDirectory() {
  return undefined;
}

export function isCachedAppFontPath() {
  return undefined;
}

export function cacheFontPathForRole() {
  return undefined;
}

export function showPreferencesDialog() {
  return undefined;
}

