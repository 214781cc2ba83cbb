import { rawCodeToVisibleText, noteNormalizedRawCode, noteRawCodeEdit } from '../rawCodeModel.js';
import * as store from '../state.js';
import * as largeText from '../largeTextMode.js';
import * as viewport from '../largeEditorViewport.js';
import { normalizeRawCode, normalizeLineFeeds, diffSpan, mergeEditorInput, rewriteCodeLineFeeds } from './textMerge.js';
import { flattenAfterFrame, views, beforeInputRecords, takeInputTime, dispatch, writeDiagnostic, viewOf, activeDocId, rawCode, readSelection, setSelection, withSync, setEditorValue, largeActive, colorInputOption, setActiveView } from './viewState.js';
import { captureDocumentSnapshot } from './snapshots.js';
import { refusePausedCodeView, cancelDeferredCodeSync, requestDeferredCodeSync, requestCodeSyncAfterFrame, flushDeferredCodeSync } from './codePause.js';
import { endTypingGroup, recordDocumentInputUndo } from './undoSteps.js';
import { afterDocumentChanged, syncEditorAfterCommandLiteralIfNeeded } from './afterChange.js';
import * as gutter from '../lineNumbers.js';
import { changeFromChangeToChange, recordOfSpan } from '../textChange.js';
import { setNativeCompositionMode, flushPendingCompositionCommit } from './composition.js';

// ---------------------------------------------------------------------------
// Input handlers
// ---------------------------------------------------------------------------

export function onBeforeInput(event) {
  const el = event.currentTarget;
  const view = viewOf(el);
  if (el === views.codeEl && views.codePaused) {
    event.preventDefault();
    refusePausedCodeView();
    return;
  }
  const type = event.inputType || '';
  if (type === 'historyUndo' || type === 'historyRedo') {
    event.preventDefault();
    event.stopPropagation();
    flushPendingCompositionCommit();
    endTypingGroup();
    beforeInputRecords.delete(el);
    dispatch('glsm-document-history-request', { command: type === 'historyRedo' ? 'redo' : 'undo', source: view });
    return;
  }
  if (views.pendingCompositionCommit && views.pendingCompositionCommit.el === el) flushPendingCompositionCommit();
  if (el === views.editorEl && largeActive() && (event.isComposing || type === 'insertCompositionText')) {
    setNativeCompositionMode(true);
    return;
  }
  if (el === views.codeEl) flushDeferredCodeSync();
  beforeInputRecords.set(el, {
    snapshot: captureDocumentSnapshot(view), inputType: type, data: event.data ?? '', time: takeInputTime(el), ...documentStamp(),
  });
}

// The document a record was made for and its change count then.
function documentStamp() {
  try {
    const doc = store.getActiveDocument();
    return { documentId: doc.id, changeCounter: doc.changeCounter };
  } catch {
    return { documentId: null, changeCounter: -1 };
  }
}

// The record of this input's beforeinput, or one made now. A record left by a beforeinput whose
// input never came (cancelled by another listener) was made for another text and is not taken.
// Without one, the selection before the input is worked out from the input's own change: the
// selection read now is the one after it (a typed letter would go in one place too far on).
function takeBeforeInputRecord(el, event, selectionBefore) {
  const record = beforeInputRecords.get(el);
  beforeInputRecords.delete(el);
  const stamp = documentStamp();
  const current = record && record.documentId === stamp.documentId && record.changeCounter === stamp.changeCounter;
  let result;
  if (current) {
    result = { ...record };
  } else {
    const snapshot = captureDocumentSnapshot(viewOf(el));
    const selection = selectionBefore(snapshot.rawCode);
    if (el === views.codeEl) snapshot.codeSelection = selection;
    else snapshot.editorSelection = selection;
    result = { snapshot, inputType: event.inputType || '', data: event.data ?? '', time: takeInputTime(el) };
  }
  if (!result.inputType) result.inputType = event.inputType || '';
  if (!result.data) result.data = event.data ?? '';
  return result;
}

// The editor's selection before an input that came without a beforeinput: where the large view's
// record of the control's change puts it (made for exactly this text), else where the previous
// visible text and the editor's differ.
function editorSelectionBefore(previousRaw, editorValue) {
  const native = largeActive() ? viewport.getLargeEditorNativeChange() : null;
  if (native && native.doc === editorValue) return { start: native.start, end: native.removedEnd };
  const span = diffSpan(rawCodeToVisibleText(previousRaw), normalizeLineFeeds(editorValue));
  return { start: span.start, end: span.beforeEnd };
}

// A composition step's changes of the document's raw code and of the editor's text from what the
// step before it left ({raw, editor}, either null when unknown): the merge knows them from the text
// the composition began on (`base`), the first step's are those; a later step's follow from the
// last step's, while the document still holds the text that step made.
function compositionStepChanges(base, change, editorChange) {
  if (!change || typeof change.inserted !== 'string') return null;
  const current = rawCode();
  if (current === base) return { raw: recordOfSpan(change), editor: editorChange };
  const last = views.liveCompositionStep;
  if (!last || last.base !== base || views.liveCompositionRaw !== current) return null;
  const raw = changeFromChangeToChange(base, last.raw, change);
  let editor = null;
  if (editorChange && last.editor) {
    const asSpan = (c) => ({ start: c.start, removedEnd: c.start + c.removedLength, inserted: c.insertedText });
    editor = changeFromChangeToChange(rawCodeToVisibleText(base), asSpan(last.editor), asSpan(editorChange));
  }
  return { raw, editor };
}

export function onEditorInput(event) {
  if (store.state.isSyncing) return;
  const composing = Boolean(event.isComposing) || views.composingElement === views.editorEl;
  const large = largeActive();
  if (composing && large) {
    beforeInputRecords.delete(views.editorEl);
    setNativeCompositionMode(true);
    return;
  }
  const record = takeBeforeInputRecord(views.editorEl, event, (raw) => editorSelectionBefore(raw, views.editorEl.value));
  const base = composing && views.compositionSnapshot ? views.compositionSnapshot : record.snapshot;
  const previous = composing ? normalizeRawCode(base.rawCode) : rawCode();
  const editorValue = views.editorEl.value;
  const analysis = largeText.getLargeTextModeAnalysis();
  const largePlain = large && analysis.rawPlain;
  const typed = views.lastEditorTyping;
  const result = mergeEditorInput(previous, editorValue, {
    inputType: record.inputType,
    data: record.data,
    beforeSelection: base.editorSelection,
    newInputDefaultColor: colorInputOption(),
    largePlain,
    large,
    // nothing has touched the document since the editor's last typed change
    continuesTyping: Boolean(typed && typed.docId === activeDocId() && typed.rawCode === previous),
    lineFeedsNormal: large && viewport.isLargeEditorViewportEnabled(),
    previousNormal: !composing,
    nativeChange: large && !composing ? viewport.getLargeEditorNativeChange() : null,
  });
  const change = result.change;
  // a fast path's result is made of CR-free pieces
  const merged = change ? result.rawCode : normalizeRawCode(result.rawCode);
  if (change) noteNormalizedRawCode(merged);
  noteRawCodeEdit(previous, merged, change);
  if (large) flattenAfterFrame(merged);
  views.lastEditorTyping = composing ? null : { docId: activeDocId(), rawCode: merged };
  views.lastMergePath = result.path;
  writeDiagnostic('editorRawPatchMode', result.path);
  // with a known change the texts differ by construction (no comparison of two whole documents)
  const changed = change ? change.insertedLength > 0 || change.removedEnd > change.start : merged !== previous;
  if (!composing && changed) {
    recordDocumentInputUndo(views.editorEl, 'editor', record.snapshot, merged, record.inputType, record.data,
      readSelection(views.editorEl), change, record.time);
  }
  // the merge's change is one of the document's own text; a composition step's is one of the text
  // the composition began on, from which the change since the step before follows
  const step = composing ? compositionStepChanges(previous, change, result.editorChange) : null;
  const textRecord = store.setRawCode(merged, 'editor', {
    change: composing ? step && step.raw : change && recordOfSpan(change),
  });
  setActiveView('editor');
  if (composing) {
    views.liveCompositionRaw = merged;
    views.liveCompositionStep = change && typeof change.inserted === 'string'
      ? { base: previous, raw: change, editor: result.editorChange } : null;
    requestDeferredCodeSync();
  } else {
    requestCodeSyncAfterFrame();
  }
  // the large-document fast paths keep the editor's text as it is by construction
  const reprojected = !result.keptEditorText && syncEditorAfterCommandLiteralIfNeeded();
  // the gutter follows the control's own change of the editor's text, made for this change count
  const editorChange = composing ? step && step.editor : result.editorChange;
  if (textRecord && editorChange && !reprojected && !large) {
    gutter.noteEditorTextChange({ documentId: textRecord.documentId, changeCounter: textRecord.changeCounter, ...editorChange });
  }
  afterDocumentChanged('편집창 수정', {
    source: 'editor', inputType: record.inputType, data: record.data, editorValue,
    rawChange: change ? { ...change, previous } : null,
  });
  if (composing) dispatch('glsm-editor-composition-sync', { documentId: activeDocId(), reason: 'composition-input-sync' });
}

export function onCodeInput(event) {
  if (store.state.isSyncing) return;
  if (views.codePaused) {
    withSync(() => {
      views.codeEl.value = '';
    });
    refusePausedCodeView();
    return;
  }
  if (views.deferredCodeTimer || views.codeSyncAfterFrame) cancelDeferredCodeSync();
  const record = takeBeforeInputRecord(views.codeEl, event, (raw) => {
    const span = diffSpan(raw, rewriteCodeLineFeeds(views.codeEl.value).text);
    return { start: span.start, end: span.beforeEnd };
  });
  const composing = Boolean(event.isComposing) || views.composingElement === views.codeEl;
  const value = views.codeEl.value;
  const sel = readSelection(views.codeEl);
  const rewritten = rewriteCodeLineFeeds(value, sel.end);
  const previous = rawCode();
  if (!composing && rewritten.text !== previous) {
    recordDocumentInputUndo(views.codeEl, 'code', record.snapshot, rewritten.text, record.inputType, record.data, undefined, null, record.time);
  }
  store.setRawCode(rewritten.text, 'code');
  setActiveView('code');
  if (rewritten.text !== value && !composing) {
    withSync(() => {
      views.codeEl.value = rewritten.text;
    });
    setSelection(views.codeEl, rewritten.caret);
  }
  setEditorValue(rawCodeToVisibleText(rewritten.text));
  afterDocumentChanged('코드창 수정', { source: 'code', inputType: record.inputType, data: record.data });
}
