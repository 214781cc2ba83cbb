// Documents: open, save, naming, tabs commands, recent documents, exit guard.
export async function newFile() {}
export async function openFile() {}
export async function saveFile() { return false; }
export async function saveFileAs() { return false; }
export async function revealCurrentFile() {}
export function ensureActiveUntitledDocumentName() {}
export async function loadOpenedFile() {}
export function prepareOpenedText(content) { return { content: String(content ?? ""), rendering: null, renderingExplicit: false, metadataError: null }; }
export async function askSaveChanges() { return "cancel"; }
export async function confirmSaveOrDiscardActiveDocument() { return "cancel"; }
export function makeNewDocumentName() { return "새 문서 01"; }
export function localizedDocumentName(doc) { return doc?.currentFileName ?? ""; }
export function displayNameFromInput(v) { return String(v ?? ""); }
export function setDocumentTabName() {}
export function persistOpenDocuments() {}
export function activateDocumentTab() {}
export function activateAdjacentDocumentTab() { return false; }
export async function closeDocumentTab() {}
export async function closeCurrentFile() {}
export async function renameDocumentTab() {}
export async function duplicateDocumentTab() {}
export function reorderDocumentTabs() {}
export function renderRecentDocuments() {}
export async function openRecent() {}
export async function showPreferences() {}
export async function exitApplication() {}
export async function minimizeApplicationToTray() { return false; }
export async function restoreOpenDocumentSession() {}
export async function initExternalFileOpenRequests() {}
export function initFileMenu() {}
export function initExitGuard() {}
