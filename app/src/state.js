export const DEFAULT_UNDO_HISTORY_LIMIT = 100;
export const BUILTIN_FONT_CSS_FAMILY = 'GLS Embedded Vanilla';
export const FALLBACK_FONT_CSS_FAMILY = 'GLS Embedded Fallback';
const docs = [{ id: 'doc-0-1', documentText: '', currentFilePath: null, currentFileName: null, systemGeneratedName: false, dirty: false, undoStack: [], redoStack: [], pendingRestoreSelection: null, activeView: 'editor', selection: { code: null, editor: null }, scroll: { code: { top: 0, left: 0 }, editor: { top: 0, left: 0 } }, renderingExplicit: false, rendering: null }];
export const state = { documents: docs, activeDocumentId: 'doc-0-1', rawCode: '', documentText: '', dirty: false, isSyncing: false, scrollSyncEnabled: true, undoStack: [], redoStack: [], pendingRestoreSelection: null, activeView: 'editor', currentFilePath: null, currentFileName: null, rendering: null };
export function listDocuments() { return docs.slice(); }
export function getActiveDocumentId() { return docs[0].id; }
export function getActiveDocument() { return docs[0]; }
export function setActiveDocumentId() { return false; }
export function createDocument() { return docs[0]; }
export function createOrActivateDocumentFromPath() { return { document: docs[0], created: false }; }
export function closeDocument() { return docs[0]; }
export function reorderDocument() { return false; }
export function getDirtyDocuments() { return []; }
export function getSavedOpenDocumentPaths() { return []; }
export function setRawCode() {}
export function resetDocument() {}
export function setCurrentFilePath() {}
export function markSaved() {}
export function markDirty() {}
export function getDisplayFileName() { return '저장되지 않음'; }
export function normalizeRenderingSettings(v) { return { fontSource: 'builtin', fontFamily: BUILTIN_FONT_CSS_FAMILY, fontPath: '', fontFileName: '', fontSizePt: 25, lineHeightPt: 27, textAlign: 'left', tabWidth: 4 }; }
export function getDefaultRenderingSettings() { return normalizeRenderingSettings(); }
export function setDefaultDocumentRendering() {}
export function getActiveDocumentRendering() { return normalizeRenderingSettings(); }
export function setActiveDocumentRendering() { return normalizeRenderingSettings(); }
export function setUndoHistoryLimit() {}
export function getUndoHistoryLimit() { return 100; }
export function recordEditAction() { return false; }
export function restoreUndo() { return false; }
export function restoreRedo() { return false; }
export function makeRawDeltaPatch() { return null; }
