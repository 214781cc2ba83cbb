// Applies a set of clean-up options to the whole document as one undo step. Shared by the Edit
// menu's one-click clean-ups and the text clean-up window.
import * as views from './syncViews.js';
import * as statusBar from './statusBar.js';
import * as store from './state.js';
import { normalizeRawCode } from './rawCodeModel.js';
import { buildTextCleanupResult } from './textCleanupCore.js';

// The view the clean-up is recorded against; a paused code view gives way to the editor.
function activeSource() {
  const area = views.getActiveTextArea();
  const code = views.getCodeTextArea();
  return area && area === code && !views.isCodePaneDisplayPaused() ? 'code' : 'editor';
}

export function applyTextCleanupOptions(options, label = '텍스트 정리') {
  views.flushDocumentInputUndoState();
  const source = activeSource();
  const snapshot = views.captureDocumentSnapshot(source);
  const raw = normalizeRawCode(store.state.rawCode);
  const result = buildTextCleanupResult(raw, options);
  if (!result.changed || result.text === raw) {
    statusBar.setStatusMessage(`${label}: 변경 없음`);
    return { ...result, changed: false };
  }
  views.applyDocumentTextAction(result.text, { source, label, actionType: 'text-cleanup', snapshot });
  return result;
}
