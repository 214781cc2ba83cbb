import * as store from '../state.js';
import * as largeText from '../largeTextMode.js';
import { buildCompositionRawCode, rewriteCodeLineFeeds } from './textMerge.js';
import { normalizeRawCode, noteNormalizedRawCode, noteRawCodeEdit } from '../rawCodeModel.js';
import * as viewport from '../largeEditorViewport.js';
import { flattenAfterFrame, views, beforeInputRecords, now, dispatch, writeDiagnostic, viewOf, activeDocId, rawCode, readSelection, setSelection, withSync, largeActive, colorInputOption } from './viewState.js';
import { captureDocumentSnapshot } from './snapshots.js';
import { syncCodeFromDocument, setPendingCodeEditCommit } from './codePause.js';
import { recordDocumentInputUndo } from './undoSteps.js';
import { afterDocumentChanged, syncEditorAfterCommandLiteralIfNeeded } from './afterChange.js';
import { honourPointerIntent } from './pointerIntent.js';
import { recordOfSpan } from '../textChange.js';

// ---------------------------------------------------------------------------
// Composition
// ---------------------------------------------------------------------------

export function isLargeEditorCompositionInProgress() {
  return views.composingElement === views.editorEl && views.editorEl !== null && largeActive();
}

export function setNativeCompositionMode(on) {
  views.nativeCompositionMode = on;
  writeDiagnostic('editorCompositionSyncMode', on ? 'large-native-deferred' : 'normal');
}

export function setUpCompositionCommit(el, source, snap, withTimer) {
  if (views.pendingCompositionCommit && views.pendingCompositionCommit.timer) clearTimeout(views.pendingCompositionCommit.timer);
  views.compositionCommitCounter += 1;
  const commit = { id: views.compositionCommitCounter, timer: 0, docId: activeDocId(), el, source, snap };
  views.pendingCompositionCommit = commit;
  if (withTimer) {
    commit.timer = setTimeout(() => {
      if (views.pendingCompositionCommit !== commit) return;
      flushPendingCompositionCommit();
      if (source === 'editor') setNativeCompositionMode(false);
    }, 0);
  }
  return commit;
}

function clearComposingIfOwned(commit) {
  if (views.composingElement === commit.el && views.compositionSnapshot === commit.snap) {
    views.composingElement = null;
    views.compositionSnapshot = null;
  }
}

// While a composition runs the code view keeps what the user sees (a line break stays a real one);
// the document already holds the stored form. At the commit the view shows that form, the caret kept
// after the same text.
function showStoredCodeAfterCommit() {
  const el = views.codeEl;
  if (!el || views.codePaused) return;
  const raw = rawCode();
  const value = el.value;
  if (value === raw) return;
  const rewritten = rewriteCodeLineFeeds(value, readSelection(el).end);
  withSync(() => {
    el.value = raw;
  });
  setSelection(el, rewritten.caret);
}

// The snapshot holds the document's raw code, which the model has usually seen normalised last
// (then this costs no search of a long text for a CR).
function snapshotIsNormal(snapshotRawCode) {
  return typeof snapshotRawCode === 'string' && normalizeRawCode(snapshotRawCode) === snapshotRawCode;
}

export function flushPendingCompositionCommit() {
  const commit = views.pendingCompositionCommit;
  if (!commit) return false;
  if (commit.timer) clearTimeout(commit.timer);
  views.pendingCompositionCommit = null;
  if (!commit.snap || !commit.el || commit.docId !== activeDocId()) {
    clearComposingIfOwned(commit);
    beforeInputRecords.delete(commit.el);
    return false;
  }
  const snapshotNormal = snapshotIsNormal(commit.snap.rawCode);
  const snapshotRaw = snapshotNormal ? commit.snap.rawCode : normalizeRawCode(commit.snap.rawCode);
  let committedChange = null;
  if (commit.source === 'editor') {
    const analysis = largeText.getLargeTextModeAnalysis();
    const large = largeActive();
    const built = buildCompositionRawCode(commit.snap.rawCode, commit.snap.editorSelection, views.editorEl.value, {
      large,
      rawPlain: analysis.rawPlain,
      newInputDefaultColor: colorInputOption(),
      caret: readSelection(views.editorEl).end,
      previousNormal: snapshotNormal,
      lineFeedsNormal: large && viewport.isLargeEditorViewportEnabled(),
      compositionChange: large ? viewport.getLargeEditorCompositionChange() : null,
    });
    writeDiagnostic('editorCompositionCommitMode', built.builder);
    if (built.rawCode !== rawCode()) {
      // the direct builders join CR-free pieces
      if (built.direct) noteNormalizedRawCode(built.rawCode);
      noteRawCodeEdit(snapshotRaw, built.rawCode, built.change);
      // the builder's change is one of the document's own text when the composition began on it
      // (no comparison of two whole texts, whose first read copies the new one whole)
      const change = built.change && typeof built.change.inserted === 'string' && rawCode() === snapshotRaw
        ? recordOfSpan(built.change)
        : null;
      store.setRawCode(built.rawCode, 'editor', { change });
      if (large) flattenAfterFrame(built.rawCode);
      syncCodeFromDocument();
      if (!built.direct) syncEditorAfterCommandLiteralIfNeeded();
      afterDocumentChanged('편집창 수정', {
        source: 'editor',
        inputType: 'insertCompositionText',
        data: '',
        // the builder's change of the text the composition began on: the mode's counts follow it
        // as they follow a key's, and the next syllable's commit finds them for its own
        rawChange: built.change ? { ...built.change, previous: snapshotRaw } : null,
      });
    }
    dispatch('glsm-editor-composition-sync', { documentId: activeDocId(), reason: 'composition-commit-sync' });
    if (rawCode() === built.rawCode) committedChange = built.change || null;
  }
  if (rawCode() !== snapshotRaw) {
    // a known change spares the undo step a comparison of the two whole texts
    recordDocumentInputUndo(commit.el, commit.source, commit.snap, rawCode(), 'insertCompositionText', '', undefined, committedChange);
  }
  clearComposingIfOwned(commit);
  if (commit.source === 'code') showStoredCodeAfterCommit();
  if (commit.source === 'editor') {
    setNativeCompositionMode(false);
    views.liveCompositionRaw = null;
    views.liveCompositionStep = null;
    if (views.pointerIntent) honourPointerIntent('commit');
  }
  beforeInputRecords.delete(commit.el);
  return true;
}

// An edit the code view holds but the document has not recorded yet (a composition in the
// code view) is committed before the view is emptied. The code view's value itself is no
// guide here: at a load or a switch it still shows the previous text.
function commitPendingCodeEdit() {
  if (!views.codeEl) return;
  if (views.pendingCompositionCommit && views.pendingCompositionCommit.source === 'code') {
    flushPendingCompositionCommit();
  } else if (views.composingElement === views.codeEl && views.compositionSnapshot) {
    setUpCompositionCommit(views.codeEl, 'code', views.compositionSnapshot, false);
    flushPendingCompositionCommit();
  }
}

setPendingCodeEditCommit(commitPendingCodeEdit);

export function flushActiveEditorCompositionBeforeNavigation(reason = 'explicit-document-command') {
  let ran = false;
  if (views.pendingCompositionCommit && views.pendingCompositionCommit.source === 'editor') {
    ran = flushPendingCompositionCommit();
  } else if (views.composingElement === views.editorEl && views.editorEl && views.compositionSnapshot && largeActive()) {
    setUpCompositionCommit(views.editorEl, 'editor', views.compositionSnapshot, false);
    ran = flushPendingCompositionCommit();
  }
  if (ran) {
    // a forced commit ends the composition as far as a following press is concerned
    if (largeActive()) views.lastLargeCompositionEndAt = now();
    dispatch('glsm-editor-composition-force-end', { documentId: activeDocId(), reason });
  }
  return ran;
}

export function onCompositionStart(el) {
  if (views.pendingCompositionCommit) flushPendingCompositionCommit();
  views.composingElement = el;
  views.compositionSnapshot = captureDocumentSnapshot(viewOf(el));
  if (el === views.editorEl && largeActive()) {
    views.lastLargeCompositionEndAt = 0;
    setNativeCompositionMode(true);
  }
}

export function onCompositionEnd(el) {
  if (el === views.editorEl && largeActive()) views.lastLargeCompositionEndAt = now();
  if (!views.compositionSnapshot) {
    if (views.composingElement === el) views.composingElement = null;
    beforeInputRecords.delete(el);
    return;
  }
  if (views.pendingCompositionCommit) flushPendingCompositionCommit();
  if (!views.compositionSnapshot) return;
  setUpCompositionCommit(el, viewOf(el), views.compositionSnapshot, true);
}
