import { normalizeRawCode } from './textMerge.js';
import { views, activeDocId, rawCode, largeActive } from './viewState.js';
import { recordPendingLargeDeferredStep } from './undoSteps.js';
import { flushPendingCompositionCommit, flushActiveEditorCompositionBeforeNavigation } from './composition.js';

// ---------------------------------------------------------------------------
// Input still pending (a composition, a large document's deferred typing step), recorded
// before a command or a re-projection changes the document
// ---------------------------------------------------------------------------

// Pending typing and composition steps are recorded before anything else changes the document.
export function flushDocumentInputUndoState() {
  const forced = flushActiveEditorCompositionBeforeNavigation('explicit-document-command');
  if (!forced && views.pendingCompositionCommit) flushPendingCompositionCommit();
  recordPendingLargeDeferredStep();
}

// Before a switch or re-projection: keep what was typed. A composition is committed only while
// the raw code is still the one the input layer left (nobody replaced it meanwhile), so that a
// commit never overwrites another change with the control's old text.
export function flushInputBeforeReprojection() {
  const raw = rawCode();
  const docId = activeDocId();
  const commit = views.pendingCompositionCommit;
  if (commit) {
    const intact = commit.docId === docId && (commit.source === 'code'
      || (largeActive() ? normalizeRawCode(commit.snap.rawCode) === raw : views.liveCompositionRaw === raw));
    if (intact) flushPendingCompositionCommit();
  } else if (views.composingElement === views.editorEl && views.editorEl && views.compositionSnapshot && largeActive()
    && normalizeRawCode(views.compositionSnapshot.rawCode) === raw) {
    flushActiveEditorCompositionBeforeNavigation('explicit-document-command');
  }
  recordPendingLargeDeferredStep();
}
