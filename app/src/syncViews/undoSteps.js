import * as store from '../state.js';
import { TYPING_GROUP_IDLE_MS, LARGE_DEFERRED_UNDO_IDLE_MS } from './constants.js';
import { classifyInput } from './textMerge.js';
import { views, beforeInputRecords, now, pauseBefore, writeDiagnostic, activeDocId, rawCode, readSelection, readScroll, largeActive } from './viewState.js';
import { snapshotWithRaw, snapshotAfterKey } from './snapshots.js';
import { afterNextPaintReading } from '../idleAfterPaint.js';

// ---------------------------------------------------------------------------
// Typing groups and undo steps
// ---------------------------------------------------------------------------

export function endTypingGroup() {
  if (views.typingGroupTimer) clearTimeout(views.typingGroupTimer);
  views.typingGroupTimer = 0;
  views.typingGroup = null;
}

function selectionsMeet(afterSelection, beforeSelection) {
  return Boolean(afterSelection && beforeSelection)
    && afterSelection.start === afterSelection.end
    && beforeSelection.start === beforeSelection.end
    && afterSelection.start === beforeSelection.start;
}

function snapshotSelection(snapshot, view) {
  if (!snapshot) return null;
  return view === 'code' ? snapshot.codeSelection : snapshot.editorSelection;
}

// The latest step's scroll after a key, read once the key's frame has been drawn, while the views
// still show the document in the state the key left it. The state is taken once the key's own
// handling is over: a typed key's step is recorded before its text is set.
function readStepScrollAfterFrame() {
  const stepId = topStepId();
  if (!stepId || typeof requestAnimationFrame !== 'function' || typeof MessageChannel !== 'function') return;
  queueMicrotask(() => {
    const doc = store.getActiveDocument();
    const stamp = { documentId: doc.id, changeCounter: doc.changeCounter, stepId };
    afterNextPaintReading(() => {
      if (activeDocId() !== stamp.documentId) return;
      store.setLatestStepScrollAfter(stamp, { code: readScroll(views.codeEl), editor: readScroll(views.editorEl) });
    });
  });
}

// `byTimer`: the step's own timer records it; the burst stays open to a key pressed in time
// that reached the page only after the timer (see queueLargeDeferredStep). `keyBefore`: the
// snapshot of a key that ends the burst, whose scroll is the burst's last.
export function recordPendingLargeDeferredStep(byTimer = false, keyBefore = null) {
  if (views.largeDeferredTimer) clearTimeout(views.largeDeferredTimer);
  views.largeDeferredTimer = 0;
  views.largeRecordedGroup = null;
  const group = views.largeDeferredUndoGroup;
  views.largeDeferredUndoGroup = null;
  if (!group) return false;
  if (group.docId !== activeDocId()) return false;
  // the burst's first text is the document's raw code the editor's merge took as it is (it holds
  // no CR): no search of the long text for one in the middle of the key that ends the burst
  const startRaw = String(group.startSnapshot.rawCode ?? '');
  const known = group.common || null;
  if (known && startRaw.length === group.afterRawCode.length) {
    // only the span between the shared start and end can differ
    const end = startRaw.length - known.suffix;
    if (known.prefix >= end || startRaw.slice(known.prefix, end) === group.afterRawCode.slice(known.prefix, end)) return false;
  } else if (!known && group.afterRawCode === startRaw) {
    return false;
  }
  const after = keyBefore ? snapshotAfterKey(group.source, group.afterRawCode, keyBefore) : snapshotWithRaw(group.source, group.afterRawCode);
  if (group.source === 'editor') after.editorSelection = { ...group.afterSelection };
  else after.codeSelection = { ...group.afterSelection };
  // a burst taken up again after its timer recorded it extends that step, while it is still the
  // last one; had anything been recorded since, the burst's later keys make a step of their own
  const reopened = group.reopened && topStepId() === group.reopened.stepId ? group.reopened : null;
  const lateKeys = group.reopened && !reopened;
  store.recordEditAction({
    before: lateKeys ? group.reopened.snapshot : group.startSnapshot,
    after,
    actionType: 'typing',
    activeView: group.source,
    mergeKey: group.mergeKey,
    merge: Boolean(reopened),
    selectionRestoreMode: group.selectionRestoreMode,
    storageMode: 'delta',
    knownCommon: lateKeys ? null : known,
  });
  writeDiagnostic('editorUndoMode', reopened ? 'large-deferred-extended' : 'large-deferred-recorded');
  if (byTimer) {
    views.largeRecordedGroup = { ...group, reopened: null, stepId: topStepId(), changeCounter: store.getActiveDocument().changeCounter };
  }
  return true;
}

function topStepId() {
  const stack = store.state.undoStack;
  const top = stack.length > 0 ? stack[stack.length - 1] : null;
  return top ? top.id : null;
}

// The lengths a burst's first text and its latest text share at their start and end, carried
// through one more change ({start, removedEnd, insertedLength} in the text before it); null when
// a change of the burst is unknown.
export function extendCommonSpan(common, beforeLength, change) {
  if (!common || !change) return null;
  const suffixAfterChange = beforeLength - change.removedEnd;
  return { prefix: Math.min(common.prefix, change.start), suffix: Math.max(0, Math.min(common.suffix, suffixAfterChange)) };
}

// Whether an input at `time` (see takeInputTime) with the snapshot `before` goes on with a burst
// or group.
function continuesGroup(group, docId, el, view, before, time) {
  return Boolean(group) && group.docId === docId && group.el === el && group.source === view
    && pauseBefore(time, group.lastAt) <= TYPING_GROUP_IDLE_MS
    && selectionsMeet(group.afterSelection, snapshotSelection(before, view));
}

function queueLargeDeferredStep(el, view, before, newRaw, restoreMode, afterSelection, change, time) {
  const docId = activeDocId();
  // a key of the burst pressed before the step's timer ran, handled after it (a long task held
  // both back): the burst goes on from the recorded step, while that is still the last one and
  // the document has not changed since (this key was typed into the step's text)
  const recorded = views.largeRecordedGroup;
  views.largeRecordedGroup = null;
  if (!views.largeDeferredUndoGroup && recorded && continuesGroup(recorded, docId, el, view, before, time)
    && recorded.stepId === topStepId() && recorded.changeCounter === store.getActiveDocument().changeCounter) {
    views.largeDeferredUndoGroup = { ...recorded, reopened: { stepId: recorded.stepId, snapshot: before } };
  }
  const group = views.largeDeferredUndoGroup;
  const continuing = continuesGroup(group, docId, el, view, before, time);
  if (!continuing) {
    recordPendingLargeDeferredStep();
    views.largeDeferredUndoGroup = {
      docId,
      el,
      source: view,
      startSnapshot: before,
      mergeKey: `typing:${docId}:${view}:large-deferred`,
    };
  }
  const current = views.largeDeferredUndoGroup;
  const previousLength = continuing ? current.afterRawCode.length : String(before.rawCode ?? '').length;
  if (!continuing) current.common = change ? { prefix: previousLength, suffix: previousLength } : null;
  current.common = extendCommonSpan(current.common, previousLength, change);
  current.afterRawCode = newRaw;
  current.afterSelection = afterSelection || readSelection(el);
  current.lastAt = time.at;
  current.selectionRestoreMode = restoreMode;
  if (views.largeDeferredTimer) clearTimeout(views.largeDeferredTimer);
  views.largeDeferredTimer = setTimeout(() => recordPendingLargeDeferredStep(true), LARGE_DEFERRED_UNDO_IDLE_MS);
  writeDiagnostic('editorUndoMode', 'large-deferred-queued');
}

// The lengths the texts before and after a known change ({start, removedEnd, insertedLength})
// share at their start and end; null when the change does not fit the two texts.
function knownCommonOfChange(beforeRaw, afterRaw, change) {
  if (!change || change.removedEnd > beforeRaw.length || change.start > change.removedEnd) return null;
  if (afterRaw.length !== beforeRaw.length - (change.removedEnd - change.start) + change.insertedLength) return null;
  const common = { prefix: change.start, suffix: beforeRaw.length - change.removedEnd };
  // the new text between those ends, so the step never reads the new text itself
  if (typeof change.inserted === 'string' && change.inserted.length === change.insertedLength) common.inserted = change.inserted;
  return common;
}

// `time`: when the user gave the input (see takeInputTime); the clock's time when not given.
export function recordDocumentInputUndo(el, view, before, newRaw, inputType, data, afterSelection, change = null, time = null) {
  const when = time || { at: now(), readyAt: null };
  const kind = classifyInput(inputType, data);
  if (view === 'editor' && largeActive() && kind.typingLike && !kind.boundary) {
    endTypingGroup();
    queueLargeDeferredStep(el, view, before, newRaw, kind.restoreMode, afterSelection, change, when);
    return;
  }
  const after = snapshotAfterKey(view, newRaw, before);
  recordPendingLargeDeferredStep(false, before);
  if (kind.boundary) {
    endTypingGroup();
    const large = largeActive();
    const recorded = store.recordEditAction({
      before, after, actionType: kind.actionType, activeView: view, mergeKey: null, merge: false,
      selectionRestoreMode: kind.restoreMode,
      // a long document's history keeps the change, not another whole copy of the text
      storageMode: large ? 'delta' : 'full',
      knownCommon: large ? knownCommonOfChange(String(before.rawCode ?? ''), newRaw, change) : null,
    });
    if (recorded) readStepScrollAfterFrame();
    writeDiagnostic('editorUndoMode', `boundary:${kind.actionType}`);
    return;
  }
  const docId = activeDocId();
  const group = views.typingGroup;
  const continuing = continuesGroup(group, docId, el, view, before, when);
  const mergeKey = `typing:${docId}:${view}`;
  const recorded = store.recordEditAction({
    before: continuing ? group.startSnapshot : before,
    after,
    actionType: 'typing',
    activeView: view,
    mergeKey,
    merge: Boolean(continuing),
    selectionRestoreMode: kind.restoreMode,
  });
  if (recorded) readStepScrollAfterFrame();
  if (!continuing) {
    views.typingGroup = { docId, el, source: view, startSnapshot: before, mergeKey };
  }
  views.typingGroup.lastAt = when.at;
  views.typingGroup.afterSelection = readSelection(el);
  if (views.typingGroupTimer) clearTimeout(views.typingGroupTimer);
  views.typingGroupTimer = setTimeout(endTypingGroup, TYPING_GROUP_IDLE_MS);
  writeDiagnostic('editorUndoMode', continuing ? 'typing-merge' : 'typing-new');
}

export function clearDocumentInputUndoState() {
  endTypingGroup();
  if (views.largeDeferredTimer) clearTimeout(views.largeDeferredTimer);
  views.largeDeferredTimer = 0;
  views.largeDeferredUndoGroup = null;
  views.largeRecordedGroup = null;
  if (views.pendingCompositionCommit && views.pendingCompositionCommit.timer) clearTimeout(views.pendingCompositionCommit.timer);
  views.pendingCompositionCommit = null;
  beforeInputRecords.clear();
  views.composingElement = null;
  views.compositionSnapshot = null;
  views.nativeCompositionMode = false;
  writeDiagnostic('editorCompositionSyncMode', 'normal');
  if (views.pendingStatusTimer) clearTimeout(views.pendingStatusTimer);
  views.pendingStatusTimer = 0;
  views.pointerIntent = null;
  views.scrollGuard = null;
  views.lastEditorTyping = null;
  views.rememberedUserScroll = null;
}
