import {
  rawCodeToVisibleText, normalizeInitialDefaultColorToken, normalizeRawCode as modelNormalizeRawCode, noteRawCodeEdit, takeVisibleTextEdit,
} from '../rawCodeModel.js';
import * as store from '../state.js';
import * as preferences from '../preferences.js';
import * as largeText from '../largeTextMode.js';
import * as viewport from '../largeEditorViewport.js';
import * as gutter from '../lineNumbers.js';
import { normalizeLineFeeds, normalizeRawCode, diffSpan, rebaseCommandText } from './textMerge.js';
import { clamp } from './clamp.js';
import { views, dispatch, controlOf, activeDocId, rawCode, setSelection, setEditorValue, statusMessage, setActiveView, callOnChange, focusWithoutScroll, largeActive } from './viewState.js';
import { captureDocumentSnapshot, snapshotWithRaw, saveActiveDocumentViewState } from './snapshots.js';
import { syncCodeFromDocument, cancelDeferredCodeSync, bringCodeViewInStep } from './codePause.js';
import { clearDocumentInputUndoState } from './undoSteps.js';
import { flushDocumentInputUndoState, flushInputBeforeReprojection } from './pendingInput.js';
import { updateGutter } from './afterChange.js';
import { refreshStatus } from './status.js';
import { measureEditorTextWidthForImeBand } from './measure.js';
import { recordOfSpan } from '../textChange.js';

// ---------------------------------------------------------------------------
// Projection
// ---------------------------------------------------------------------------

function explicitDefaultEnabled(enabled) {
  if (enabled !== undefined) return enabled === true;
  try {
    return preferences.getPreferences().codePaneExplicitDefaultColor === true;
  } catch {
    return false;
  }
}

function mapOffsetThroughChange(offset, span, delta, afterLength) {
  const value = Number(offset) || 0;
  if (value < span.start) return value;
  if (value >= span.beforeEnd) return clamp(value + delta, 0, afterLength);
  return span.afterEnd;
}

function mapSelectionThroughChange(selection, span, delta, afterLength) {
  if (!selection) return selection;
  return {
    ...selection,
    start: mapOffsetThroughChange(selection.start, span, delta, afterLength),
    end: mapOffsetThroughChange(selection.end, span, delta, afterLength),
  };
}

function applyExplicitDefaultRepresentation(doc, enabled) {
  if (!doc) return false;
  // (the model's reading, which the document's text is mostly the one it read last for)
  const before = modelNormalizeRawCode(doc.documentText);
  const after = normalizeInitialDefaultColorToken(before, explicitDefaultEnabled(enabled));
  if (after === before) return false;
  const span = diffSpan(before, after);
  const delta = after.length - before.length;
  store.setDocumentText(doc, after, { start: span.start, removedLength: span.beforeEnd - span.start, insertedText: after.slice(span.start, span.afterEnd) });
  if (doc.selection && doc.selection.code) doc.selection.code = mapSelectionThroughChange(doc.selection.code, span, delta, after.length);
  const pending = doc.pendingRestoreSelection;
  if (pending && pending.codeSelection) {
    pending.codeSelection = mapSelectionThroughChange(pending.codeSelection, span, delta, after.length);
  }
  if (pending && typeof pending.rawCode === 'string') {
    pending.rawCode = after;
    if ('text' in pending) pending.text = after;
  }
  return true;
}

function activeDocumentOrNull() {
  try {
    return store.getActiveDocument();
  } catch {
    return null;
  }
}

export function normalizeOpenDocumentsExplicitDefaultRepresentation(enabled) {
  let count = 0;
  const docs = store.listDocuments();
  for (const doc of docs) {
    if (applyExplicitDefaultRepresentation(doc, enabled)) count += 1;
  }
  return count;
}

function lineHeightOf(el, fallback) {
  const style = getComputedStyle(el);
  const lh = parseFloat(style.lineHeight);
  return Number.isFinite(lh) && lh > 0 ? lh : fallback;
}

function revealEditorOffset(offset) {
  const value = normalizeLineFeeds(views.editorEl.value);
  const at = clamp(offset, 0, value.length);
  const lineStart = value.lastIndexOf('\n', at - 1) + 1;
  // the viewport knows its lines; a count of the line feeds before a caret deep in a long
  // document reads all of them
  let line = viewport.getLargeEditorLineOfOffset(at) + 1;
  if (line === 0) {
    line = 1;
    for (let i = value.indexOf('\n'); i !== -1 && i < at; i = value.indexOf('\n', i + 1)) line += 1;
  }
  if (viewport.isLargeEditorViewportActive()) {
    const lh = lineHeightOf(views.editorEl, 27);
    views.editorEl.scrollTop = Math.max(0, (line - 1) * lh - Math.max(0, views.editorEl.clientHeight * 0.45));
  } else {
    gutter.scrollEditorToLine(line, 0.45);
  }
  if (views.editorEl.classList.contains('wrap-disabled') || views.editorEl.getAttribute('wrap') === 'off') {
    const padding = parseFloat(getComputedStyle(views.editorEl).paddingLeft) || 0;
    const x = padding + measureEditorTextWidthForImeBand(value.slice(lineStart, at));
    views.editorEl.scrollLeft = Math.max(0, x - Math.max(0, views.editorEl.clientWidth * 0.45));
  }
}

function revealCodeOffset(offset) {
  bringCodeViewInStep();
  const style = getComputedStyle(views.codeEl);
  const mirror = document.createElement('div');
  const wraps = !(views.codeEl.classList.contains('wrap-disabled') || views.codeEl.getAttribute('wrap') === 'off');
  const copied = ['box-sizing', 'font-family', 'font-size', 'font-style', 'font-weight', 'letter-spacing', 'word-spacing',
    'line-height', 'padding-top', 'padding-right', 'padding-bottom', 'padding-left', 'border-top-width',
    'border-right-width', 'border-bottom-width', 'border-left-width', 'tab-size', 'text-transform', 'text-indent'];
  for (const name of copied) mirror.style.setProperty(name, style.getPropertyValue(name));
  mirror.style.position = 'absolute';
  mirror.style.left = '-99999px';
  mirror.style.top = '0';
  mirror.style.visibility = 'hidden';
  mirror.style.borderStyle = 'solid';
  mirror.style.borderColor = 'transparent';
  mirror.style.width = `${views.codeEl.clientWidth}px`;
  mirror.style.whiteSpace = wraps ? 'pre-wrap' : 'pre';
  mirror.style.overflowWrap = wraps ? (style.overflowWrap || 'break-word') : 'normal';
  mirror.style.wordBreak = wraps ? style.wordBreak : 'normal';
  const value = views.codeEl.value;
  const at = clamp(offset, 0, value.length);
  mirror.appendChild(document.createTextNode(value.slice(0, at)));
  const marker = document.createElement('span');
  marker.textContent = '\u200b';
  mirror.appendChild(marker);
  mirror.appendChild(document.createTextNode(value.slice(at, at + 1) || '\u200b'));
  document.body.appendChild(mirror);
  const x = marker.offsetLeft;
  const y = marker.offsetTop;
  mirror.remove();
  const lh = lineHeightOf(views.codeEl, 20);
  views.codeEl.scrollTop = Math.max(0, y - Math.max(0, (views.codeEl.clientHeight - lh) * 0.45));
  views.codeEl.scrollLeft = Math.max(0, x - Math.max(0, views.codeEl.clientWidth * 0.45));
}

function restorePendingSelection() {
  const doc = activeDocumentOrNull();
  if (!doc || !doc.pendingRestoreSelection) return;
  const pending = doc.pendingRestoreSelection;
  doc.pendingRestoreSelection = null;
  let view = pending.activeView === 'code' ? 'code' : 'editor';
  if (view === 'code' && views.codePaused) view = 'editor';
  const el = controlOf(view);
  if (!el) return;
  const selection = (view === 'code' ? pending.codeSelection : pending.editorSelection) || { start: 0, end: 0 };
  focusWithoutScroll(el);
  const length = String(el.value ?? '').length;
  const start = clamp(selection.start, 0, length);
  const end = clamp(selection.end, start, length);
  // the start is brought into view next: a long document's window is laid out around it at once
  if (view === 'editor') viewport.setLargeEditorNextWideSelectionShown(start);
  setSelection(el, start, end);
  viewport.setLargeEditorNextWideSelectionShown(null);
  setActiveView(view);
  try {
    if (view === 'code') revealCodeOffset(start);
    else revealEditorOffset(start);
  } catch {
    // a control that refuses scrolling keeps its own
  }
}

// The visible text into the editor. A document that turns large-document mode on does so first,
// so that the editor control never takes the whole of a large text; one that turns it off, after.
// `editorSelection`: the selection a command sets in the editor right after (its caret).
function projectIntoEditor(editorSelection = null) {
  views.shownDocumentId = activeDocId();
  const raw = rawCode();
  const becomesLarge = largeText.isLargeText(raw);
  // a long text's counts wait for an idle gap after its first frame
  if (becomesLarge) {
    viewport.noteNewTextComing();
    largeText.refreshLargeTextMode({ exact: true, deferCounts: true });
  }
  // a history step's selection, which restorePendingSelection sets and reveals next, or the
  // command's: the large viewport lays its window out around it at once
  const doc = activeDocumentOrNull();
  const pending = doc && doc.pendingRestoreSelection;
  if (becomesLarge && pending && pending.activeView !== 'code' && pending.editorSelection) {
    viewport.setLargeEditorNextValueSelection(pending.editorSelection);
  } else if (becomesLarge && editorSelection) {
    viewport.setLargeEditorNextValueSelection(editorSelection);
  }
  // the change of the visible text that made it, when the edit's index came from the one before:
  // the viewport's line index follows that instead of a search of the whole text
  const visible = rawCodeToVisibleText(raw);
  viewport.setLargeEditorNextValueChange(takeVisibleTextEdit(visible));
  setEditorValue(visible);
  viewport.setLargeEditorNextValueSelection(null);
  viewport.setLargeEditorNextValueChange(null);
  if (!becomesLarge) largeText.refreshLargeTextMode({ exact: true });
}

export function syncTextAreasFromState(message, options = {}) {
  flushInputBeforeReprojection();
  clearDocumentInputUndoState();
  cancelDeferredCodeSync();
  applyExplicitDefaultRepresentation(activeDocumentOrNull());
  projectIntoEditor(options.editorSelection || null);
  syncCodeFromDocument();
  updateGutter({});
  refreshStatus(message);
  restorePendingSelection();
  dispatch('glsm-document-view-synced', {
    documentId: activeDocId(),
    reason: message || 'sync',
    input: false,
    source: store.state.activeView === 'code' ? 'code' : 'editor',
    inputType: '',
    data: '',
    forceOverlay: Boolean(options.forceOverlay),
  });
}

// The history's shared ends of a known change ({start, removedEnd, insertedLength, inserted} in
// `before`), so that neither it nor the document's listeners compare two whole texts; null when
// the change does not fit the two texts.
function knownChangeOf(before, next, change) {
  if (!change || typeof change.inserted !== 'string' || change.inserted.length !== change.insertedLength) return null;
  if (!(change.start >= 0 && change.start <= change.removedEnd && change.removedEnd <= before.length)) return null;
  if (next.length !== before.length - (change.removedEnd - change.start) + change.insertedLength) return null;
  return {
    common: { prefix: change.start, suffix: before.length - change.removedEnd, inserted: change.inserted },
    record: recordOfSpan(change),
  };
}

// options.change: the raw change that made `nextText` from the document's text, when the caller
// knows it ({start, removedEnd, insertedLength, inserted}).
export function applyDocumentTextAction(nextText, options = {}) {
  // The host's scroll position is read while the page's layout is still clean: a long document's
  // new text then shows first the lines in view (a full window waits for an idle gap after the
  // frame), as a newly opened one does. Not for a command that sets a caret of its own (a paste),
  // which is laid out around that caret and brought into view.
  if (!options.editorSelectionNext) viewport.noteScrollBeforeNewText();
  // A known change that puts no CR into a CR-free text leaves none: noted as the views' latest
  // edit, the new text is taken as normalised without a search of all of it (whose first read
  // copies a long one, a paste into 10 MB), and the colour layer may paint from the change.
  if (options.change && typeof nextText === 'string') noteRawCodeEdit(rawCode(), nextText, options.change);
  let next = modelNormalizeRawCode(nextText);
  const label = options.label === undefined ? '문서 수정' : String(options.label ?? '');
  if (next === rawCode()) {
    if (label) statusMessage(`${label}: 변경 없음`);
    return false;
  }
  const base = rawCode();
  flushDocumentInputUndoState();
  let snapshot = options.snapshot;
  const committed = rawCode();
  // a change known for the text the command saw, while nothing came between
  const known = committed === base ? knownChangeOf(base, next, options.change) : null;
  if (committed !== base) {
    // the flush put pending input (a large-mode composition) into the raw code the command
    // did not see: keep it, and start the command's step from it
    const rebased = rebaseCommandText(base, committed, next);
    if (rebased !== null) next = rebased;
    if (snapshot && normalizeRawCode(snapshot.rawCode) === base) snapshot = { ...snapshot, rawCode: committed, text: committed };
    if (next === committed) {
      if (label) statusMessage(`${label}: 변경 없음`);
      return false;
    }
  }
  const source = (options.source === undefined ? store.state.activeView : options.source) === 'code' ? 'code' : 'editor';
  const before = snapshot || captureDocumentSnapshot(source);
  const after = snapshotWithRaw(source, next);
  // the caret the command puts after its text, which redo brings back (the control still shows
  // the selection from before the command)
  if (options.afterSelection) after[source === 'code' ? 'codeSelection' : 'editorSelection'] = { ...options.afterSelection };
  store.recordEditAction({
    before,
    after,
    actionType: options.actionType || 'command',
    activeView: source,
    mergeKey: options.mergeKey ?? null,
    merge: false,
    selectionRestoreMode: options.selectionRestoreMode || 'preserve',
    storageMode: largeActive() ? 'delta' : 'full',
    knownCommon: known && normalizeRawCode(before.rawCode) === base ? known.common : null,
  });
  store.setRawCode(next, source, { dirty: options.dirty !== false, change: known ? known.record : null });
  syncTextAreasFromState(label, { source, editorSelection: options.editorSelectionNext || null });
  return true;
}

function restoreStoredViewState(doc) {
  const selection = doc.selection || {};
  const scroll = doc.scroll || {};
  const apply = (el, sel, pos) => {
    if (!el) return;
    const length = String(el.value ?? '').length;
    const start = clamp(sel ? sel.start : 0, 0, length);
    setSelection(el, start, clamp(sel ? sel.end : 0, start, length));
    try {
      el.scrollTop = Number(pos && pos.top) || 0;
      el.scrollLeft = Number(pos && pos.left) || 0;
    } catch {
      // keeps its own
    }
  };
  apply(views.editorEl, selection.editor, scroll.editor);
  if (!views.codePaused) apply(views.codeEl, selection.code, scroll.code);
}

export function activateDocumentInViews(id, message = '문서 탭 전환') {
  flushInputBeforeReprojection();
  clearDocumentInputUndoState();
  saveActiveDocumentViewState();
  if (!store.setActiveDocumentId(id)) return false;
  cancelDeferredCodeSync();
  const doc = activeDocumentOrNull();
  applyExplicitDefaultRepresentation(doc);
  projectIntoEditor();
  syncCodeFromDocument();
  updateGutter({});
  if (doc) restoreStoredViewState(doc);
  refreshStatus(message || '');
  callOnChange('change', store.state.activeView === 'code' ? 'code' : 'editor');
  dispatch('glsm-document-view-synced', {
    documentId: activeDocId(),
    reason: message || 'activate',
    input: false,
    source: store.state.activeView === 'code' ? 'code' : 'editor',
    inputType: '',
    data: '',
    forceOverlay: false,
  });
  return true;
}

export function setDocumentContent(content, options = {}) {
  flushInputBeforeReprojection();
  clearDocumentInputUndoState();
  viewport.noteScrollBeforeNewText();
  const source = options.source || 'file';
  store.resetDocument({
    content: normalizeRawCode(content),
    path: options.path ?? null,
    dirty: options.dirty === true,
    rendering: options.rendering,
    renderingExplicit: options.renderingExplicit,
  });
  cancelDeferredCodeSync();
  projectIntoEditor();
  syncCodeFromDocument();
  updateGutter({});
  refreshStatus(source === 'file' ? '파일 열기 완료' : '문서 갱신');
  callOnChange('change', source);
  dispatch('glsm-document-view-synced', {
    documentId: activeDocId(),
    reason: source,
    input: false,
    source: 'editor',
    inputType: '',
    data: '',
    forceOverlay: false,
  });
}
