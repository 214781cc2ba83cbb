// The page's only road to the native host: one async operation per host command.

let rememberedDialogFolder = '';

function hostInterface() {
  const win = typeof window !== 'undefined' ? window : globalThis;
  return win ? win.glsmHost : undefined;
}

export function isHostAvailable() {
  const host = hostInterface();
  return !!host && typeof host.invoke === 'function';
}

export const HOST_NOT_FOUND_MESSAGE = 'host interface (window.glsmHost) not found';

export async function invokeHost(command, args) {
  const host = hostInterface();
  if (!host || typeof host.invoke !== 'function') {
    throw new Error(HOST_NOT_FOUND_MESSAGE);
  }
  return args === undefined ? host.invoke(command, {}) : host.invoke(command, args);
}

function optionalText(value) {
  return value === undefined || value === null ? null : value;
}

function trimmedFolderOrNull(folder) {
  if (folder === undefined || folder === null) return null;
  const trimmed = String(folder).trim();
  return trimmed ? trimmed : null;
}

// Parent folder of an answered path. A separator at position 0 (or none) keeps the
// whole text. A file directly in a drive root ("C:\a.txt") keeps the root's separator:
// "C:" alone would mean the drive's current folder, not its root.
export function parentFolderOf(path) {
  const text = String(path);
  const cut = Math.max(text.lastIndexOf('\\'), text.lastIndexOf('/'));
  if (cut <= 0) return text;
  const head = text.slice(0, cut);
  if (/^[A-Za-z]:$/.test(head)) return text.slice(0, cut + 1);
  return head;
}

export function getRememberedDialogFolder() {
  return rememberedDialogFolder;
}

export function resetRememberedDialogFolder() {
  rememberedDialogFolder = '';
}

function rememberFrom(path) {
  if (typeof path === 'string' && path !== '') {
    rememberedDialogFolder = parentFolderOf(path);
  }
}

export function resolveDialogStartDir(defaultFolder) {
  if (rememberedDialogFolder) return rememberedDialogFolder;
  return trimmedFolderOrNull(defaultFolder);
}

// 1
export async function openFileDialog(defaultFolder) {
  const answer = await invokeHost('open_file_dialog', { startDir: resolveDialogStartDir(defaultFolder) });
  if (answer && typeof answer === 'object') rememberFrom(answer.path);
  return answer;
}

// 2
export function readFileAtPath(path) {
  return invokeHost('read_file_at_path', { path });
}

// 3
export function takePendingOpenFilePaths() {
  return invokeHost('take_pending_open_file_paths', {});
}

// 4
export function saveFileAtPath(path, content) {
  return invokeHost('save_file_at_path', { path, content });
}

// 5
export function fileExists(path) {
  return invokeHost('file_exists', { path });
}

// 6
export async function saveFileDialog(content, currentPath = null, defaultFolder, suggestedName = null) {
  const answer = await invokeHost('save_file_dialog', {
    content,
    currentPath: optionalText(currentPath),
    startDir: resolveDialogStartDir(defaultFolder),
    suggestedName: optionalText(suggestedName),
  });
  rememberFrom(answer);
  return answer;
}

// 7
export function revealInExplorer(path) {
  return invokeHost('reveal_in_explorer', { path });
}

// 8
export function exitApp() {
  return invokeHost('exit_app', {});
}

// 9
export function openMainDevtools() {
  return invokeHost('open_main_devtools', {});
}

// 10
export function openExternalUrl(url) {
  return invokeHost('open_external_url', { url });
}

// 11
export function setSystemTrayEnabled(enabled) {
  return invokeHost('set_system_tray_enabled', { enabled: enabled !== false });
}

// 12
export function setShellContextMenuEnabled(enabled) {
  return invokeHost('set_shell_context_menu_enabled', { enabled: enabled !== false });
}

// 13
export function setNativeUiLanguage(language) {
  const text = language === undefined || language === null || language === '' ? 'ko' : String(language);
  return invokeHost('set_ui_language', { language: text || 'ko' });
}

// 14
export function hideMainWindowToTray() {
  return invokeHost('hide_main_window_to_tray', {});
}

// 16
export function setStartupSplashProgress(progress) {
  return invokeHost('set_startup_splash_progress', { progress });
}

// 17
export function finishStartupSplash(startMaximized = true) {
  return invokeHost('finish_startup_splash', { startMaximized: startMaximized !== false });
}

// 21
export function readClipboardText() {
  return invokeHost('read_clipboard_text', {});
}

// 22
export function writeClipboardText(text) {
  return invokeHost('write_clipboard_text', { text });
}

// 23
export function readSettingsJson() {
  return invokeHost('read_settings_json', {});
}

// 24
export function writeSettingsJson(content) {
  return invokeHost('write_settings_json', { content });
}

// 25
export async function exportSettingsJsonDialog(content, defaultFolder) {
  const answer = await invokeHost('export_settings_json_dialog', {
    content,
    startDir: resolveDialogStartDir(defaultFolder),
  });
  rememberFrom(answer);
  return answer;
}

// 26
export async function importSettingsJsonDialog(defaultFolder) {
  const answer = await invokeHost('import_settings_json_dialog', { startDir: resolveDialogStartDir(defaultFolder) });
  if (!answer || typeof answer !== 'object') return null;
  rememberFrom(answer.path);
  return answer.content;
}

// 27
export function getDefaultSaveDirectory() {
  return invokeHost('get_default_save_directory', {});
}

// 28
export async function selectDefaultSaveDirectoryDialog(defaultFolder) {
  const answer = await invokeHost('select_default_save_directory_dialog', {
    startDir: resolveDialogStartDir(defaultFolder),
  });
  rememberFrom(answer);
  return answer;
}

// 29
export function listSystemFonts() {
  return invokeHost('list_system_fonts', {});
}

// 30
export function getUserFontDirectory() {
  return invokeHost('get_user_font_directory', {});
}

// 31: starts where the caller says, never in the remembered folder
export async function selectFontFileDialog(folder) {
  const answer = await invokeHost('select_font_file_dialog', { startDir: trimmedFolderOrNull(folder) });
  rememberFrom(answer);
  return answer;
}

// 32
export function readFontFileDataUrl(path) {
  return invokeHost('read_font_file_data_url', { path });
}

// 33
export function cacheCustomFont(path, role) {
  return invokeHost('cache_custom_font', { path, role });
}

// 34
export function cleanupUserDataAndExit() {
  return invokeHost('cleanup_user_data_and_exit', {});
}

// 35-39: the recovery store of unsaved documents (lengths and offsets in UTF-16 units)
export function readRecoveryDocuments() {
  return invokeHost('read_recovery_documents', {});
}

export function writeRecoveryText(key, info, offset, text, final, totalLength) {
  return invokeHost('write_recovery_text', { key, info, offset, text, final, totalLength });
}

// `sequence`: the number of the last change the host took for this text (0 after a whole text).
export function patchRecoveryText(key, info, start, removedLength, inserted, totalLength, sequence) {
  return invokeHost('patch_recovery_text', { key, info, start, removedLength, inserted, totalLength, sequence });
}

export function removeRecoveryDocument(key) {
  return invokeHost('remove_recovery_document', { key });
}

// The document was saved: its copy's file goes, the host keeps its text (`totalLength` units after
// the change numbered `sequence`) for the document's next change.
export function setAsideRecoveryText(key, totalLength, sequence) {
  return invokeHost('set_aside_recovery_text', { key, totalLength, sequence });
}

export function flushRecoveryStore() {
  return invokeHost('flush_recovery_store', {});
}

// Host events and the window's own events; without the host these are no-ops.
export async function listenHostEvent(event, handler) {
  const host = hostInterface();
  if (!host || typeof host.listen !== 'function') return () => {};
  return host.listen(event, handler);
}

export function getHostWindowLabel() {
  const host = hostInterface();
  return host && host.currentWindow ? host.currentWindow.label : null;
}

export async function onHostCloseRequested(handler) {
  const host = hostInterface();
  const win = host && host.currentWindow;
  if (!win || typeof win.onCloseRequested !== 'function') return () => {};
  return win.onCloseRequested(handler);
}

export async function onHostFileDrop(handler) {
  const host = hostInterface();
  const win = host && host.currentWindow;
  if (!win || typeof win.onFileDrop !== 'function') return () => {};
  return win.onFileDrop(handler);
}
