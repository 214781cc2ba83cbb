// The two document views (code view with the raw code, editor view with the visible text),
// kept equal to the active document, and the one path every command edit takes.
// This file is the module's face; its parts live in syncViews/.
export {
  COMPOSITION_CODE_SYNC_DELAY_MS,
  TYPING_GROUP_IDLE_MS,
  LARGE_DEFERRED_UNDO_IDLE_MS,
  LARGE_INPUT_STATUS_THROTTLE_MS,
  CODE_PANE_PAUSED_STATUS,
  CODE_PANE_PAUSED_STATUS_DETAIL,
} from './syncViews/constants.js';
export {
  diffSpan,
  rebaseCommandText,
  classifyInput,
  replacementFragment,
  mergeEditorVisibleTextIntoRawCode,
  mapTypedOffsetToVisible,
  rewriteCodeLineFeeds,
  insertionFormsToken,
  buildCompositionRawCode,
} from './syncViews/textMerge.js';
export {
  USER_SCROLL_WHEEL_WINDOW_MS,
  USER_SCROLL_BAR_WINDOW_MS,
  USER_SCROLL_VALID_MS,
  RECENT_COMPOSITION_WINDOW_MS,
  SCROLL_GUARD_MS,
  POINTER_INTENT_MAX_AGE_MS,
  editorScrollBarAt,
  shouldRecordPointerIntent,
  caretOffsetAtPoint,
  horizontalRevealTarget,
} from './syncViews/pointerGuards.js';
export {
  captureDocumentSnapshot,
  saveActiveDocumentViewState,
  getEditorTextArea,
  getCodeTextArea,
  getActiveTextArea,
  focusActiveDocumentTextArea,
} from './syncViews/snapshots.js';
export {
  isCodePaneDisplayPaused,
  flushDeferredCodeSync,
  bringCodeViewInStep,
  isCodeSyncAfterFrameQueued,
} from './syncViews/codePause.js';
export {
  clearDocumentInputUndoState,
} from './syncViews/undoSteps.js';
export {
  flushDocumentInputUndoState,
} from './syncViews/pendingInput.js';
export {
  refreshStatus,
} from './syncViews/status.js';
export {
  normalizeOpenDocumentsExplicitDefaultRepresentation,
  syncTextAreasFromState,
  applyDocumentTextAction,
  activateDocumentInViews,
  setDocumentContent,
} from './syncViews/projection.js';
export {
  isLargeEditorCompositionInProgress,
  flushPendingCompositionCommit,
  flushActiveEditorCompositionBeforeNavigation,
} from './syncViews/composition.js';
export {
  buildPastePayload,
  insertAtActiveView,
} from './syncViews/commands.js';
export {
  measureEditorTextWidthForImeBand,
} from './syncViews/measure.js';
export {
  initViews,
  getViewInputDebugState,
} from './syncViews/setup.js';
