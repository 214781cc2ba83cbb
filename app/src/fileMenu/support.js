// Helpers the file commands share: interface language, preferences, quiet settings writes,
// error and count texts, host event listening.

import { localizedDefaultNewDocumentPrefix } from '../documentName.js';
import { addRecentDocument, getPreferences, saveOpenDocumentPaths } from '../preferences.js';
import { getSavedOpenDocumentPaths } from '../state.js';
import { formatCount } from '../statusBar.js';
import { getRuntimeUiLanguage } from '../uiLanguageRuntime.js';

export function currentLanguage() {
  try {
    return getRuntimeUiLanguage() === 'en' ? 'en' : 'ko';
  } catch {
    return 'ko';
  }
}

export function defaultPrefixFor(language) {
  try {
    return localizedDefaultNewDocumentPrefix(language);
  } catch {
    return language === 'en' ? 'New ' : '새 문서 ';
  }
}

export function safePreferences() {
  try {
    return getPreferences() || {};
  } catch {
    return {};
  }
}

// Settings writes answer promises; a failed write is only worth a console line here.
export function quietly(what, task) {
  try {
    const result = task();
    if (result && typeof result.then === 'function') {
      result.then(undefined, (error) => console.warn(what, error));
    }
    return result;
  } catch (error) {
    console.warn(what, error);
    return undefined;
  }
}

export function rememberRecent(path) {
  if (path) quietly('recent documents not updated', () => addRecentDocument(path));
}

export function persistOpenDocuments() {
  return quietly('open document list not stored', () => saveOpenDocumentPaths(getSavedOpenDocumentPaths()));
}

export function errorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string') return error.message;
  return String(error);
}

export function countText(n) {
  try {
    return formatCount(n);
  } catch {
    return String(n);
  }
}

export function hostListen(event, handler) {
  const host = typeof window !== 'undefined' ? window.glsmHost : null;
  if (host && typeof host.listen === 'function') return host.listen(event, handler);
  const win = host && host.currentWindow;
  if (win && typeof win.listen === 'function') return win.listen(event, handler);
  return null;
}

