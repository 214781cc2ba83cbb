import * as store from '../state.js';
import { views, rawCode, readSelection, readScroll, focusWithoutScroll } from './viewState.js';

// ---------------------------------------------------------------------------
// Snapshots and view state
// ---------------------------------------------------------------------------

export function captureDocumentSnapshot(activeView) {
  const view = (activeView === undefined ? store.state.activeView : activeView) === 'code' ? 'code' : 'editor';
  const raw = rawCode();
  return {
    rawCode: raw,
    text: raw,
    activeView: view,
    codeSelection: readSelection(views.codeEl),
    editorSelection: readSelection(views.editorEl),
    codeScroll: readScroll(views.codeEl),
    editorScroll: readScroll(views.editorEl),
  };
}

// The views right after a key: the selection as it stands and the scroll the key began with
// (`before`, a snapshot taken before it). A read of the scroll in the key would lay its change out
// before the frame does; the step's scroll is read after the frame (see undoSteps).
export function snapshotAfterKey(view, raw, before) {
  return {
    rawCode: raw,
    text: raw,
    activeView: view === 'code' ? 'code' : 'editor',
    codeSelection: readSelection(views.codeEl),
    editorSelection: readSelection(views.editorEl),
    codeScroll: before && before.codeScroll ? { ...before.codeScroll } : readScroll(views.codeEl),
    editorScroll: before && before.editorScroll ? { ...before.editorScroll } : readScroll(views.editorEl),
  };
}

export function snapshotWithRaw(view, raw) {
  const snap = captureDocumentSnapshot(view);
  snap.rawCode = raw;
  snap.text = raw;
  return snap;
}

// The document the views show; null when it was closed since.
function shownDocument() {
  const id = views.shownDocumentId;
  if (id === null || id === undefined) return store.getActiveDocument();
  return store.listDocuments().find((doc) => doc.id === id) || null;
}

// Keeps the views' caret and scroll with the document they show. A document made or brought forward
// just before (a hand-over, a new tab) is not shown yet and keeps its own.
export function saveActiveDocumentViewState() {
  let doc;
  try {
    doc = shownDocument();
  } catch {
    return;
  }
  if (!doc) return;
  doc.selection = {
    code: views.codePaused ? (doc.selection?.code ?? null) : readSelection(views.codeEl),
    editor: readSelection(views.editorEl),
  };
  doc.scroll = {
    code: views.codePaused ? (doc.scroll?.code ?? { top: 0, left: 0 }) : readScroll(views.codeEl),
    editor: readScroll(views.editorEl),
  };
}

export function getEditorTextArea() {
  return views.editorEl;
}

export function getCodeTextArea() {
  return views.codeEl;
}

export function getActiveTextArea() {
  if (typeof document !== 'undefined') {
    const active = document.activeElement;
    if (active && active === views.codeEl) return views.codeEl;
    if (active && active === views.editorEl) return views.editorEl;
  }
  return store.state.activeView === 'code' ? views.codeEl : views.editorEl;
}

export function focusActiveDocumentTextArea() {
  const target = store.state.activeView === 'code' && !views.codePaused ? views.codeEl : views.editorEl;
  focusWithoutScroll(target);
}
