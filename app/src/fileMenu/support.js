// Helpers the file commands share: interface language, preferences, quiet settings writes,
// error and count texts, host event listening.

import { localizedDefaultNewDocumentPrefix } from '../documentName.js';
import { addRecentDocument, getPreferences, saveOpenDocumentPaths } from '../preferences.js';
import { getSavedOpenDocumentPaths } from '../state.js';
import { LARGE_TEXT_ON_MESSAGE_MS, isLargeTextModeActive, whenLargeTextModeMessageReady } from '../largeTextMode.js';
import { formatCount, setStatusMessage } from '../statusBar.js';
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

// Watches a load for large-document mode going on: the load's own message, shown last, would hide
// the mode's message, so the returned reporter shows both (the mode's as the detail) when it did.
export function watchLargeModeOn() {
  const wasActive = isLargeTextModeActive();
  return (text, options = {}) => {
    if (wasActive || !isLargeTextModeActive()) return false;
    // the mode's message shows the document's counts, made after its first frame: the load's
    // message stands alone until then
    let shown = false;
    whenLargeTextModeMessageReady((detail) => {
      shown = true;
      setStatusMessage(text, {
        ...options,
        detail,
        timeout: Math.max(Number(options.timeout) || 0, LARGE_TEXT_ON_MESSAGE_MS),
        force: true,
      });
    });
    if (!shown) setStatusMessage(text, options);
    return true;
  };
}

// A document read from a file whose bytes were not all UTF-8 holds U+FFFD in their place, and a save
// writes those: say so until the next user action.
export function warnReplacedBytes(opened) {
  const count = Math.trunc(Number(opened && opened.invalidUtf8Sequences) || 0);
  if (count <= 0) return false;
  setStatusMessage(`UTF-8이 아닌 바이트가 U+FFFD로 바뀌었습니다: 저장하면 그대로 기록됩니다 (${countText(count)}곳)`, {
    type: 'warning',
    sticky: true,
  });
  return true;
}

export function hostListen(event, handler) {
  const host = typeof window !== 'undefined' ? window.glsmHost : null;
  if (host && typeof host.listen === 'function') return host.listen(event, handler);
  const win = host && host.currentWindow;
  if (win && typeof win.listen === 'function') return win.listen(event, handler);
  return null;
}

