import { rawCodeToVisibleText } from '../rawCodeModel.js';
import * as store from '../state.js';
import * as largeText from '../largeTextMode.js';
import * as gutter from '../lineNumbers.js';
import { normalizeLineFeeds, mapTypedOffsetToVisible } from './textMerge.js';
import { views, dispatch, writeDiagnostic, activeDocId, rawCode, readSelection, readScroll, setSelection, setEditorValue, callOnChange } from './viewState.js';
import { updateCodePause } from './codePause.js';
import { refreshStatus } from './status.js';

// ---------------------------------------------------------------------------
// What follows every change of the document: mode, gutter, status and listeners
// ---------------------------------------------------------------------------

export function updateGutter(options) {
  try {
    // a new text in large-document mode: the rows are drawn in the next frame (the views' sync
    // event that follows asks for that too), not with a layout of the page in the middle of it
    if (!options.input && largeText.isLargeTextModeActive()) {
      gutter.updateLineNumbersInNextFrame();
      return;
    }
    gutter.updateLineNumbers(options);
  } catch {
    // gutter not ready
  }
}

// After a typed change in either view, or a composition commit.
export function afterDocumentChanged(message, { source, inputType = '', data = '', editorValue, rawChange = null } = {}) {
  largeText.refreshLargeTextMode({
    input: true,
    editorValue: editorValue === undefined ? (views.editorEl ? views.editorEl.value : '') : editorValue,
    inputType,
    data,
    rawChange,
  });
  updateCodePause();
  if (source !== 'editor') updateGutter({ input: true, inputType, data });
  refreshStatus(message, { input: true, inputType, data });
  callOnChange('change', store.state.activeView === 'code' ? 'code' : 'editor');
  dispatch('glsm-document-view-synced', {
    documentId: activeDocId(),
    reason: message,
    input: true,
    source,
    inputType: inputType || '',
    data: data || '',
    forceOverlay: false,
  });
}

// When the editor shows text that is not the visible text of the raw code (a typed colour
// code, \n or \uXXXX), show the visible text and keep the caret where the user typed. True when
// the editor's text was replaced.
export function syncEditorAfterCommandLiteralIfNeeded(visibleKnown) {
  if (!views.editorEl) return false;
  const current = views.editorEl.value;
  const visible = visibleKnown === undefined ? rawCodeToVisibleText(rawCode()) : visibleKnown;
  if (normalizeLineFeeds(current) === visible) return false;
  const sel = readSelection(views.editorEl);
  const start = mapTypedOffsetToVisible(current, sel.start);
  const end = Math.max(start, mapTypedOffsetToVisible(current, sel.end));
  const scroll = readScroll(views.editorEl);
  setEditorValue(visible);
  setSelection(views.editorEl, start, end);
  views.editorEl.scrollTop = scroll.top;
  views.editorEl.scrollLeft = scroll.left;
  writeDiagnostic('editorRawPatchMode', 'literal-reprojected');
  return true;
}
