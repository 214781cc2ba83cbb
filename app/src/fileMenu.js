// Documents and files: open, save, save as, download, names of untitled documents,
// the tab commands, recent documents, reopening at start-up, hand-over, drops and the exit guard.
// This file is the module's face; each concern lives in its own file under fileMenu/.

import { useFallbackInput } from './fileMenu/openSave.js';
import { useRecentMenu } from './fileMenu/recent.js';
import { installDrops } from './fileMenu/handOver.js';

export {
  SYSTEM_NEW_DOCUMENT_PREFIXES,
  effectiveNewDocumentPrefix,
  newDocumentSequenceDigits,
  localizedDocumentName,
  nextNewDocumentName,
  makeNewDocumentName,
  sanitizeBaseName,
  displayNameFromInput,
  suggestedSaveName,
  setDocumentTabName,
  isPristineTab,
} from './fileMenu/documentNames.js';
export {
  prepareOpenedText,
  loadOpenedFile,
  openFile,
  saveWarningsFor,
  countColorCodes,
  cleanupActiveRawCodeBeforeSave,
  activeTextToWrite,
  saveStatusText,
  chooseSaveRoute,
  saveFile,
  saveFileAs,
  revealCurrentFile,
  newFile,
  ensureActiveUntitledDocumentName,
  askSaveChanges,
  confirmSaveOrDiscardActiveDocument,
} from './fileMenu/openSave.js';
export {
  activateDocumentTab,
  activateAdjacentDocumentTab,
  reorderDocumentTabs,
  closeDocumentTab,
  closeCurrentFile,
  renameDocumentTab,
  duplicateDocumentTab,
} from './fileMenu/tabs.js';
export {
  renderRecentDocuments,
  openRecent,
  showPreferences,
  getRecentRenderCallback,
  useRecentMenuCloser,
} from './fileMenu/recent.js';
export {
  restoreOpenDocumentSession,
} from './fileMenu/session.js';
export {
  initExternalFileOpenRequests,
} from './fileMenu/handOver.js';
export {
  minimizeApplicationToTray,
  confirmExitWithUnsavedDocument,
  exitApplication,
  initExitGuard,
} from './fileMenu/exit.js';
export {
  hasTxtExtension,
  uniqueTxtPaths,
} from './fileMenu/paths.js';
export {
  persistOpenDocuments,
} from './fileMenu/support.js';

let fileMenuInstalled = false;

export function initFileMenu({ fallbackFileInput, recentDocumentsMenu, renderRecent } = {}) {
  useRecentMenu(recentDocumentsMenu, renderRecent);
  useFallbackInput(fallbackFileInput);
  if (fileMenuInstalled || typeof document === 'undefined') return;
  fileMenuInstalled = true;
  installDrops();
}
