// The two document views (editor and code) and the one path every edit takes.
// (Being filled in; exported names are final.)
export const COMPOSITION_CODE_SYNC_DELAY_MS = 260;
export const TYPING_GROUP_IDLE_MS = 650;
export const LARGE_DEFERRED_UNDO_IDLE_MS = 1100;
export const LARGE_INPUT_STATUS_THROTTLE_MS = 180;
export const CODE_PANE_PAUSED_STATUS = 'Live 중지 (대용량모드)';
export const CODE_PANE_PAUSED_STATUS_DETAIL = '편집/저장은 정상처리됨';

let codeEl = null;
let editorEl = null;

export function initViews({ codeElement, editorElement } = {}) { codeEl = codeElement || null; editorEl = editorElement || null; }
export function applyDocumentTextAction() { return false; }
export function captureDocumentSnapshot() { return null; }
export function syncTextAreasFromState() {}
export function setDocumentContent() {}
export function activateDocumentInViews() { return false; }
export function saveActiveDocumentViewState() {}
export function normalizeOpenDocumentsExplicitDefaultRepresentation() { return 0; }
export function refreshStatus() {}
export function insertAtActiveView() { return false; }
export function getActiveTextArea() { return editorEl; }
export function getEditorTextArea() { return editorEl; }
export function getCodeTextArea() { return codeEl; }
export function focusActiveDocumentTextArea() {}
export function measureEditorTextWidthForImeBand() { return 0; }
export function flushDocumentInputUndoState() {}
export function clearDocumentInputUndoState() {}
export function isCodePaneDisplayPaused() { return false; }
export function flushDeferredCodeSync() { return false; }
export function isLargeEditorCompositionInProgress() { return false; }
export function flushActiveEditorCompositionBeforeNavigation() { return false; }
