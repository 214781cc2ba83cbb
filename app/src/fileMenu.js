// Documents and files: open, save, save as, download, names of untitled documents,
// the tab commands, recent documents, reopening at start-up and the exit guard.

import {
  state,
  getActiveDocument,
  listDocuments,
  createDocument,
  createOrActivateDocumentFromPath,
  closeDocument,
  reorderDocument,
  markSaved,
  getDefaultRenderingSettings,
  getActiveDocumentRendering,
  getSavedOpenDocumentPaths,
  getDirtyDocuments,
} from './state.js';
import {
  localizedDefaultNewDocumentPrefix,
  localizeSystemGeneratedNewDocumentName,
} from './documentName.js';
import {
  cleanupRawColorCodes,
  parseRawCode,
  rawCodeContainsZeroWidth2060,
  normalizeInitialDefaultColorToken,
} from './rawCodeModel.js';
import { composeTextForSave, splitDisplayMetadata } from './displayMetadata.js';
import {
  setDocumentContent,
  activateDocumentInViews,
  saveActiveDocumentViewState,
  syncTextAreasFromState,
  refreshStatus,
  captureDocumentSnapshot,
  applyDocumentTextAction,
  focusActiveDocumentTextArea,
} from './syncViews.js';
import {
  getPreferences,
  setPreferences,
  addRecentDocument,
  getRecentDocuments,
  removeRecentDocument,
  getOpenDocumentPaths,
  saveOpenDocumentPaths,
  showPreferencesDialog,
} from './preferences.js';
import { setStatusMessage, setErrorMessage, formatCount } from './statusBar.js';
import { showModal, showInputModal } from './modal.js';
import { withNativeDialogGuard } from './nativeDialogGuard.js';
import {
  isHostAvailable,
  openFileDialog,
  readFileAtPath,
  saveFileAtPath,
  fileExists,
  saveFileDialog,
  revealInExplorer,
  exitApp,
  hideMainWindowToTray,
  takePendingOpenFilePaths,
} from './fileApi.js';
import { getRuntimeUiLanguage, translateRuntimeUiText } from './uiLanguageRuntime.js';

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------

export const SYSTEM_NEW_DOCUMENT_PREFIXES = Object.freeze(['새 문서 ', 'New ', 'New Document ']);
const FORBIDDEN_NAME_CHARS = /[\\/:*?"<>|]/g;
const TXT_SUFFIX = /\.txt$/i;
const UNTITLED_LABEL = '새 문서';

function currentLanguage() {
  try {
    return getRuntimeUiLanguage() === 'en' ? 'en' : 'ko';
  } catch {
    return 'ko';
  }
}

function defaultPrefixFor(language) {
  try {
    return localizedDefaultNewDocumentPrefix(language);
  } catch {
    return language === 'en' ? 'New ' : '새 문서 ';
  }
}

function safePreferences() {
  try {
    return getPreferences() || {};
  } catch {
    return {};
  }
}

export function hasTxtExtension(path) {
  return TXT_SUFFIX.test(String(path ?? ''));
}

// The prefix a new untitled document gets: the preference, unless it is blank or one of
// the system prefixes (which follow the interface language), with forbidden characters
// made harmless. Blanks, the trailing one included, stay.
export function effectiveNewDocumentPrefix(baseName, language = currentLanguage()) {
  const fallback = defaultPrefixFor(language);
  const raw = typeof baseName === 'string' ? baseName : '';
  if (!raw.trim() || SYSTEM_NEW_DOCUMENT_PREFIXES.includes(raw)) return fallback;
  const replaced = raw.replace(FORBIDDEN_NAME_CHARS, '_');
  return replaced.trim() ? replaced : fallback;
}

export function newDocumentSequenceDigits(value) {
  const n = parseInt(String(value ?? ''), 10);
  if (!Number.isFinite(n) || n === 0) return 2;
  return Math.min(4, Math.max(1, n));
}

// Name of a document as shown in the given language; '' when it has none.
export function localizedDocumentName(doc, language = currentLanguage()) {
  if (!doc) return '';
  const name = typeof doc.currentFileName === 'string' ? doc.currentFileName : '';
  if (!name) return '';
  if (doc.systemGeneratedName && !doc.currentFilePath) {
    try {
      return localizeSystemGeneratedNewDocumentName(name, language);
    } catch {
      return name;
    }
  }
  return name;
}

// First free prefix + number; names compare exactly, without a final ".txt".
export function nextNewDocumentName({ baseName, digits, language = currentLanguage(), documents = [], now = Date.now } = {}) {
  const prefix = effectiveNewDocumentPrefix(baseName, language);
  const width = newDocumentSequenceDigits(digits);
  const taken = new Set();
  for (const doc of documents) {
    const shown = localizedDocumentName(doc, language);
    if (shown) taken.add(shown.replace(TXT_SUFFIX, ''));
  }
  for (let i = 1; i <= 9999; i += 1) {
    const candidate = prefix + String(i).padStart(width, '0');
    if (!taken.has(candidate)) return candidate;
  }
  return prefix + now().toString(36);
}

export function makeNewDocumentName() {
  const prefs = safePreferences();
  return nextNewDocumentName({
    baseName: prefs.newDocumentBaseName,
    digits: prefs.newDocumentSequenceDigits,
    language: currentLanguage(),
    documents: listDocuments(),
  });
}

export function sanitizeBaseName(text, language = currentLanguage()) {
  const fallback = defaultPrefixFor(language);
  const source = text === undefined || text === null || text === '' ? fallback : String(text);
  const cleaned = source.replace(FORBIDDEN_NAME_CHARS, '_').trim();
  return cleaned || fallback.trim();
}

export function displayNameFromInput(value) {
  return String(value ?? '').replace(TXT_SUFFIX, '');
}

export function suggestedSaveName(doc, language = currentLanguage()) {
  const shown = localizedDocumentName(doc, language) || makeNewDocumentName();
  const base = sanitizeBaseName(shown, language);
  return hasTxtExtension(base) ? base : base + '.txt';
}

export function setDocumentTabName(doc, name) {
  if (!doc) return '';
  const clean = sanitizeBaseName(displayNameFromInput(name));
  doc.currentFileName = clean;
  doc.systemGeneratedName = false;
  return clean;
}

function isPristineDocument(doc) {
  return !!doc && !doc.currentFilePath && !doc.documentText && !doc.dirty;
}

// Exactly one document, without path, text or unsaved changes; its generated name does not count.
export function isPristineTab() {
  const docs = listDocuments();
  return docs.length === 1 && isPristineDocument(docs[0]);
}

// Settings writes answer promises; a failed write is only worth a console line here.
function quietly(what, task) {
  try {
    const result = task();
    if (result && typeof result.then === 'function') {
      result.then(undefined, (error) => console.warn(what, error));
    }
    return result;
  } catch (error) {
    console.warn(what, error);
    return undefined;
  }
}

function rememberRecent(path) {
  if (path) quietly('recent documents not updated', () => addRecentDocument(path));
}

export function persistOpenDocuments() {
  return quietly('open document list not stored', () => saveOpenDocumentPaths(getSavedOpenDocumentPaths()));
}

function errorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string') return error.message;
  return String(error);
}

function countText(n) {
  try {
    return formatCount(n);
  } catch {
    return String(n);
  }
}

// ---------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------

const METADATA_WARNING = '표시 설정 metadata를 읽지 못해 기본 표시 설정으로 열었습니다.';

export function prepareOpenedText(content, prefs = safePreferences()) {
  const split = splitDisplayMetadata(content);
  let rendering = null;
  if (prefs.saveDisplaySettingsInFile !== false && split.metadata) {
    // The block carries no tab width, so opening a file never changes it.
    let tabWidth;
    try {
      tabWidth = getDefaultRenderingSettings().tabWidth;
    } catch {
      tabWidth = undefined;
    }
    rendering = tabWidth === undefined ? { ...split.metadata } : { ...split.metadata, tabWidth };
  }
  let body = split.body;
  if (prefs.codePaneExplicitDefaultColor === true) body = normalizeInitialDefaultColorToken(body, true);
  return {
    content: body,
    rendering,
    renderingExplicit: !!rendering,
    metadataError: split.hadBlock && split.parseError ? split.parseError : null,
  };
}

function renderingArgs(prepared) {
  return prepared.rendering ? { rendering: prepared.rendering, renderingExplicit: true } : { renderingExplicit: false };
}

// Loads an opened text {path, name, content}: into the pristine tab, into the open tab of
// the same path (activated unchanged), or into a new tab.
export async function loadOpenedFile(opened, { forceNewDocument = false, showStatus = true } = {}) {
  if (!opened) return null;
  const path = typeof opened.path === 'string' && opened.path !== '' ? opened.path : null;
  if (path && !hasTxtExtension(path)) {
    setErrorMessage('지원하지 않는 파일 형식입니다. txt 파일만 열 수 있습니다.');
    return null;
  }
  saveActiveDocumentViewState();
  const prepared = prepareOpenedText(opened.content);
  const name = typeof opened.name === 'string' ? opened.name.trim() : '';

  let doc;
  let created;
  if (!forceNewDocument && (path || name) && isPristineTab()) {
    doc = getActiveDocument();
    setDocumentContent(prepared.content, {
      path,
      dirty: false,
      source: 'file',
      ...renderingArgs(prepared),
    });
    doc = getActiveDocument();
    if (!path && name) {
      setDocumentTabName(doc, name);
      syncTextAreasFromState('파일 열기 완료');
    }
    created = true;
  } else {
    const result = createOrActivateDocumentFromPath({
      path,
      content: prepared.content,
      name: path ? undefined : name || undefined,
      dirty: false,
      ...renderingArgs(prepared),
    });
    doc = result.document;
    created = !!result.created;
    activateDocumentInViews(doc.id, created ? '파일 열기 완료' : '이미 열린 문서로 전환');
  }

  rememberRecent(path);
  persistOpenDocuments();
  renderRecentDocuments();
  refreshStatus(created ? '파일 열기 완료' : '이미 열린 문서');
  if (prepared.metadataError && showStatus) {
    setStatusMessage(METADATA_WARNING, { type: 'warning', timeout: 3000 });
  }
  return { document: doc, created, metadataError: prepared.metadataError };
}

let fallbackInput = null;
let fallbackInputBound = null;

function getFallbackInput() {
  if (fallbackInput) return fallbackInput;
  if (typeof document === 'undefined') return null;
  return document.getElementById('fallbackOpenFile');
}

async function handleFallbackInputChange(event) {
  const input = event && event.currentTarget ? event.currentTarget : getFallbackInput();
  const file = input && input.files && input.files[0];
  if (!file) return;
  try {
    input.value = '';
  } catch {
    // some engines refuse resetting; the next choice still fires change
  }
  if (!hasTxtExtension(file.name)) {
    setErrorMessage('txt 파일만 열 수 있습니다.');
    return;
  }
  let content;
  try {
    content = await file.text();
  } catch (error) {
    setErrorMessage('파일 열기 실패: ' + errorText(error));
    return;
  }
  const result = await loadOpenedFile({ path: null, content });
  if (result) setStatusMessage('브라우저 방식으로 파일 열기 완료', { type: 'success' });
}

function bindFallbackInput(input) {
  if (!input || fallbackInputBound === input) return;
  input.addEventListener('change', handleFallbackInputChange);
  fallbackInputBound = input;
}

export async function openFile() {
  if (!isHostAvailable()) {
    const input = getFallbackInput();
    if (!input) {
      setErrorMessage('파일 열기 실패: file input not found');
      return false;
    }
    bindFallbackInput(input);
    input.click();
    return true;
  }
  let opened;
  try {
    opened = await withNativeDialogGuard(() => openFileDialog(safePreferences().defaultSaveDirectory));
  } catch (error) {
    setErrorMessage('파일 열기 실패: ' + errorText(error));
    return false;
  }
  if (!opened) {
    setStatusMessage('열기 취소');
    return false;
  }
  return !!(await loadOpenedFile(opened));
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

const TAB_WARNING = {
  preference: 'showTabSaveWarning',
  title: '탭 문자 저장 확인',
  lines: [
    '현재 문서에 탭 문자가 삽입되어 있습니다.',
    '탭 문자가 JSON 키값 내부에 저장되면 사용하는 파일 구조에 따라 JSON 파일이 깨질 수 있습니다.',
    '그래도 저장하시겠습니까?',
  ],
};
const ZERO_WIDTH_WARNING = {
  preference: 'showZeroWidthSaveWarning',
  title: '0 너비 문자 저장 확인',
  lines: [
    '현재 문서에 0 너비 문자(U+2060)가 삽입되어 있습니다.',
    'U+2060이 키값 내부에 삽입된 툴팁은 fallback 폰트로 출력될 수 있습니다.',
    '그래도 저장하시겠습니까?',
  ],
};

// Which warnings a save of this raw code asks, in order.
export function saveWarningsFor(rawCode, prefs = {}) {
  const text = String(rawCode ?? '');
  const list = [];
  if (prefs.showTabSaveWarning !== false && text.includes('\t')) list.push(TAB_WARNING);
  if (prefs.showZeroWidthSaveWarning !== false && rawCodeContainsZeroWidth2060(text)) list.push(ZERO_WIDTH_WARNING);
  return list;
}

async function askSaveWarning(warning) {
  const body = document.createElement('div');
  body.className = 'save-warning-body';
  for (const line of warning.lines) {
    const p = document.createElement('p');
    p.textContent = line;
    body.appendChild(p);
  }
  const label = document.createElement('label');
  label.className = 'save-warning-dont-show';
  const box = document.createElement('input');
  box.type = 'checkbox';
  const text = document.createElement('span');
  text.textContent = '다음부터 표시 안함';
  label.append(box, text);
  body.appendChild(label);
  const answer = await showModal({
    title: warning.title,
    body,
    buttons: [
      { text: '확인', value: 'ok', default: true, shortcutKey: 'y' },
      { text: '취소', value: 'cancel', shortcutKey: 'n' },
    ],
    soundOnOpen: true,
  });
  return { confirmed: answer === 'ok', dontShowAgain: !!box.checked };
}

async function runSaveWarnings() {
  const warnings = saveWarningsFor(state.rawCode, safePreferences());
  for (const warning of warnings) {
    const { confirmed, dontShowAgain } = await askSaveWarning(warning);
    if (!confirmed) {
      setStatusMessage('저장 취소');
      return false;
    }
    if (dontShowAgain) quietly('preference not stored', () => setPreferences({ [warning.preference]: false }));
  }
  return true;
}

export function countColorCodes(rawCode) {
  const model = parseRawCode(rawCode);
  return model && Array.isArray(model.colorStops) ? model.colorStops.length : 0;
}

// Removes redundant colour codes as one undoable step; answers how many went.
export function cleanupActiveRawCodeBeforeSave() {
  const raw = state.rawCode;
  const cleaned = cleanupRawColorCodes(raw);
  if (cleaned === raw) return 0;
  const removed = Math.max(0, countColorCodes(raw) - countColorCodes(cleaned));
  const view = state.activeView === 'code' ? 'code' : 'editor';
  const snapshot = captureDocumentSnapshot(view);
  applyDocumentTextAction(cleaned, {
    source: view,
    label: '저장 전 색상코드 정리',
    snapshot,
    actionType: 'save-color-cleanup',
    selectionRestoreMode: 'preserve',
  });
  return removed;
}

export function activeTextToWrite() {
  const prefs = safePreferences();
  let rendering;
  try {
    rendering = getActiveDocumentRendering();
  } catch {
    rendering = getActiveDocument().rendering;
  }
  return composeTextForSave(state.rawCode, rendering, {
    includeMetadata: prefs.saveDisplaySettingsInFile !== false,
    defaults: getDefaultRenderingSettings(),
  });
}

function withCount(text, removed) {
  return removed > 0 ? `${text} (색상코드 ${countText(removed)}개 정리)` : text;
}

const SAVE_STATUS = { write: '저장 완료', dialog: '다른이름으로 저장 완료', download: '다운로드 방식으로 저장' };

// Status text after a successful write of the given kind, naming the clean-up count.
export function saveStatusText(kind, removed = 0) {
  return withCount(SAVE_STATUS[kind] || SAVE_STATUS.write, Number(removed) > 0 ? Number(removed) : 0);
}

// Where a save goes: straight to its file, through save as (dialog or download).
// fileExists is only consulted for a document with a path while the host is present.
export function chooseSaveRoute({ path, hostAvailable, fileExists: exists }) {
  if (!path || !hostAvailable) return hostAvailable ? 'dialog' : 'download';
  return exists ? 'write' : 'missing';
}

function afterSaved(path, message) {
  markSaved(path || undefined);
  rememberRecent(path);
  renderRecentDocuments();
  refreshStatus();
  setStatusMessage(message, { type: 'success' });
}

export async function saveFile({ skipWarnings = false } = {}) {
  if (!skipWarnings && !(await runSaveWarnings())) return false;
  const removed = cleanupActiveRawCodeBeforeSave();
  const text = activeTextToWrite();
  const path = state.currentFilePath;
  const hostAvailable = isHostAvailable();
  if (chooseSaveRoute({ path, hostAvailable, fileExists: true }) !== 'write') {
    return saveFileAs({ skipWarnings: true, cleanupCount: removed });
  }
  try {
    const exists = await fileExists(path);
    if (chooseSaveRoute({ path, hostAvailable, fileExists: exists }) === 'missing') {
      setStatusMessage('원본 파일이 없어 다른 이름으로 저장을 엽니다.', { type: 'warning' });
      return saveFileAs({ skipWarnings: true, cleanupCount: removed });
    }
    const saved = await saveFileAtPath(path, text);
    afterSaved(typeof saved === 'string' && saved ? saved : path, saveStatusText('write', removed));
    return true;
  } catch (error) {
    setErrorMessage('저장 실패: ' + errorText(error));
    return false;
  }
}

function downloadText(text, fileName) {
  const blob = new Blob([text], { type: 'text/plain;charset=utf-8' });
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

// cleanupCount carries the clean-up of a save that turned into a save as, whose own
// clean-up then finds nothing left to remove.
export async function saveFileAs({ skipWarnings = false, cleanupCount = 0 } = {}) {
  if (!skipWarnings && !(await runSaveWarnings())) return false;
  const removed = cleanupActiveRawCodeBeforeSave() + (Number(cleanupCount) > 0 ? Number(cleanupCount) : 0);
  const text = activeTextToWrite();
  const doc = getActiveDocument();
  const suggested = suggestedSaveName(doc);
  if (!isHostAvailable()) {
    try {
      downloadText(text, suggested);
    } catch (error) {
      setErrorMessage('저장 실패: ' + errorText(error));
      return false;
    }
    afterSaved(null, saveStatusText('download', removed));
    return true;
  }
  let answer;
  try {
    answer = await withNativeDialogGuard(() =>
      saveFileDialog(text, doc.currentFilePath || null, safePreferences().defaultSaveDirectory, suggested),
    );
  } catch (error) {
    setErrorMessage('저장 실패: ' + errorText(error));
    return false;
  }
  if (!answer) {
    setStatusMessage('저장 취소');
    return false;
  }
  afterSaved(answer, saveStatusText('dialog', removed));
  return true;
}

export async function revealCurrentFile() {
  const path = state.currentFilePath;
  if (!path) {
    setErrorMessage('현재 파일 경로 없음');
    return false;
  }
  try {
    await revealInExplorer(path);
  } catch (error) {
    setErrorMessage('탐색기에서 파일 표시 실패: ' + errorText(error));
    return false;
  }
  setStatusMessage('탐색기에서 현재 파일 표시');
  return true;
}

// ---------------------------------------------------------------------------
// New documents and the unsaved-changes question
// ---------------------------------------------------------------------------

export function newFile() {
  saveActiveDocumentViewState();
  const name = makeNewDocumentName();
  const doc = createDocument({ content: '', name, dirty: false, systemGeneratedName: true });
  activateDocumentInViews(doc.id, name + ' 문서');
  persistOpenDocuments();
  refreshStatus('새 문서');
  return doc;
}

export function ensureActiveUntitledDocumentName(message) {
  const doc = getActiveDocument();
  if (doc && !doc.currentFilePath && !doc.currentFileName && !doc.documentText && !doc.dirty) {
    doc.currentFileName = makeNewDocumentName();
    doc.systemGeneratedName = true;
    syncTextAreasFromState(message || '새 문서 준비');
  }
  return doc;
}

export async function askSaveChanges(doc) {
  const body = document.createElement('div');
  body.className = 'save-changes-body';
  const name = document.createElement('span');
  name.setAttribute('data-i18n-skip', '');
  const shown = localizedDocumentName(doc) || translateRuntimeUiText(UNTITLED_LABEL);
  name.textContent = `"${shown}"`;
  const rest = document.createElement('span');
  rest.textContent = '에 대한 변경사항을 저장할까요?';
  body.append(name, rest);
  const answer = await showModal({
    title: '(문서 저장 확인)',
    body,
    buttons: [
      { text: '예', value: 'save', default: true, shortcutKey: 'y' },
      { text: '아니오', value: 'discard', shortcutKey: 'n' },
      { text: '취소', value: 'cancel', shortcutKey: 'c' },
    ],
    allowEsc: true,
    soundOnOpen: true,
  });
  return answer === 'save' || answer === 'discard' ? answer : 'cancel';
}

export async function confirmSaveOrDiscardActiveDocument() {
  const doc = getActiveDocument();
  if (!doc || !doc.dirty) return 'discard';
  const answer = await askSaveChanges(doc);
  if (answer === 'save') {
    const ok = await saveFile();
    return ok && !getActiveDocument().dirty ? 'save' : 'cancel';
  }
  return answer === 'discard' ? 'discard' : 'cancel';
}

// ---------------------------------------------------------------------------
// Tabs
// ---------------------------------------------------------------------------

function findDocument(id) {
  return listDocuments().find((doc) => doc.id === id) || null;
}

export function activateDocumentTab(id) {
  if (!findDocument(id)) return false;
  saveActiveDocumentViewState();
  const ok = activateDocumentInViews(id, '문서 탭 전환');
  persistOpenDocuments();
  return ok;
}

export function activateAdjacentDocumentTab(delta = 1) {
  const docs = listDocuments();
  if (docs.length <= 1) return false;
  saveActiveDocumentViewState();
  const activeId = getActiveDocument().id;
  let index = docs.findIndex((doc) => doc.id === activeId);
  if (index < 0) index = 0;
  const step = Number(delta) < 0 ? -1 : 1;
  const next = docs[(index + step + docs.length) % docs.length];
  activateDocumentInViews(next.id, '문서 탭 전환');
  try {
    focusActiveDocumentTextArea();
  } catch {
    // focusing is a courtesy
  }
  return true;
}

export function reorderDocumentTabs(id, beforeId = null) {
  saveActiveDocumentViewState();
  const moved = reorderDocument(id, beforeId || null);
  if (!moved) return false;
  persistOpenDocuments();
  syncTextAreasFromState('문서 탭 순서 변경');
  return true;
}

async function closeDocumentWithQuestion(doc, { switchLabel, cancelLabel, doneLabel }) {
  const previousId = getActiveDocument().id;
  let switched = false;
  if (doc.dirty) {
    if (doc.id !== previousId) {
      saveActiveDocumentViewState();
      activateDocumentInViews(doc.id, switchLabel);
      switched = true;
    }
    const answer = await confirmSaveOrDiscardActiveDocument();
    if (answer === 'cancel') {
      if (switched && findDocument(previousId)) activateDocumentInViews(previousId, cancelLabel);
      return false;
    }
  }
  closeDocument(doc.id);
  ensureActiveUntitledDocumentName();
  syncTextAreasFromState(doneLabel);
  persistOpenDocuments();
  refreshStatus(doneLabel);
  return true;
}

export async function closeDocumentTab(id) {
  const doc = findDocument(id);
  if (!doc) return false;
  return closeDocumentWithQuestion(doc, {
    switchLabel: '닫을 문서 확인',
    cancelLabel: '문서 탭 전환 취소',
    doneLabel: '문서 탭 닫기',
  });
}

export async function closeCurrentFile() {
  const doc = getActiveDocument();
  if (listDocuments().length === 1 && !doc.currentFilePath && !doc.documentText) {
    setStatusMessage('닫을 현재 문서 없음');
    return false;
  }
  return closeDocumentWithQuestion(doc, {
    switchLabel: '닫을 문서 확인',
    cancelLabel: '문서 탭 전환 취소',
    doneLabel: '현재 문서 닫기',
  });
}

export async function renameDocumentTab(id) {
  const doc = findDocument(id);
  if (!doc) return false;
  if (doc.currentFilePath) {
    if (getActiveDocument().id !== doc.id) {
      saveActiveDocumentViewState();
      activateDocumentInViews(doc.id, '문서명 변경');
    }
    return saveFileAs();
  }
  const current = displayNameFromInput(localizedDocumentName(doc) || makeNewDocumentName());
  const typed = await showInputModal({
    title: '(문서명 변경)',
    label: '문서명',
    placeholder: '문서명',
    defaultValue: current,
    maxLength: 90,
  });
  if (typed === null || typed === undefined) {
    setStatusMessage('문서명 변경 취소');
    return false;
  }
  setDocumentTabName(doc, typed);
  refreshStatus('문서명 변경');
  persistOpenDocuments();
  return true;
}

export async function duplicateDocumentTab(id) {
  const source = findDocument(id);
  if (!source) return false;
  saveActiveDocumentViewState();
  const shown = displayNameFromInput(localizedDocumentName(source) || translateRuntimeUiText(UNTITLED_LABEL));
  const typed = await showInputModal({
    title: '(복제할 문서명)',
    label: '복제할 문서명',
    placeholder: '복제할 문서명',
    defaultValue: sanitizeBaseName(shown + translateRuntimeUiText(' - 복제')),
    maxLength: 90,
  });
  if (typed === null || typed === undefined) {
    setStatusMessage('문서 복제 취소');
    return false;
  }
  const doc = createDocument({
    content: source.documentText,
    name: sanitizeBaseName(displayNameFromInput(typed)),
    dirty: true,
    activeView: source.activeView,
    rendering: source.rendering,
    renderingExplicit: !!source.renderingExplicit,
    systemGeneratedName: false,
  });
  activateDocumentInViews(doc.id, '문서 복제');
  syncTextAreasFromState('문서 복제');
  persistOpenDocuments();
  try {
    focusActiveDocumentTextArea();
  } catch {
    // focusing is a courtesy
  }
  return true;
}

// ---------------------------------------------------------------------------
// Recent documents
// ---------------------------------------------------------------------------

let recentMenuElement = null;
let recentRenderCallback = null;

function folderOfPath(path) {
  const trimmed = String(path).replace(/[\\/]+$/, '');
  const cut = Math.max(trimmed.lastIndexOf('\\'), trimmed.lastIndexOf('/'));
  if (cut <= 0) return String(path);
  return trimmed.slice(0, cut).replace(/[\\/]+$/, '') || String(path);
}

function fileNameOfPath(path) {
  const parts = String(path).split(/[\\/]/).filter(Boolean);
  return parts.length ? parts[parts.length - 1] : String(path);
}

function recentItems() {
  const prefs = safePreferences();
  const limitRaw = parseInt(String(prefs.recentLimit ?? ''), 10);
  const limit = Number.isFinite(limitRaw) ? Math.max(0, limitRaw) : 0;
  if (limit === 0) return [];
  let list;
  try {
    list = getRecentDocuments() || [];
  } catch {
    list = [];
  }
  return list.filter((entry) => entry && hasTxtExtension(entry.path)).slice(0, limit);
}

function keepFocus(button) {
  button.addEventListener('mousedown', (event) => event.preventDefault());
}

export function renderRecentDocuments() {
  if (typeof document === 'undefined') return;
  const root = recentMenuElement || document.getElementById('recentDocumentsMenu');
  if (!root) return;
  const items = recentItems();
  const marks = document.querySelectorAll('.recent-only');
  root.textContent = '';
  const hidden = items.length === 0;
  root.classList.toggle('hidden', hidden);
  for (const mark of marks) mark.classList.toggle('hidden', hidden);
  if (hidden) return;
  const heading = document.createElement('div');
  heading.className = 'menu-command menu-heading';
  heading.textContent = '최근 문서 목록';
  root.appendChild(heading);
  for (const entry of items) {
    const path = String(entry.path);
    const folder = folderOfPath(path);
    const row = document.createElement('div');
    row.className = 'recent-item-row';

    const open = document.createElement('button');
    open.type = 'button';
    open.className = 'menu-command recent-open-button';
    open.tabIndex = -1;
    open.title = path;
    const nameLine = document.createElement('strong');
    nameLine.className = 'recent-file-name';
    nameLine.setAttribute('data-i18n-skip', '');
    nameLine.textContent = fileNameOfPath(path);
    const pathLine = document.createElement('span');
    pathLine.className = 'recent-file-path';
    pathLine.setAttribute('data-i18n-skip', '');
    pathLine.textContent = folder;
    open.append(nameLine, pathLine);
    open.addEventListener('click', () => {
      if (typeof document !== 'undefined') document.dispatchEvent(new CustomEvent('glsm-close-menus'));
      openRecent(path);
    });

    const locate = document.createElement('button');
    locate.type = 'button';
    locate.className = 'recent-location-button';
    locate.tabIndex = -1;
    locate.title = '파일 위치 열기';
    locate.setAttribute('aria-label', '파일 위치 열기');
    locate.textContent = '📁';
    keepFocus(locate);
    locate.addEventListener('click', async (event) => {
      event.stopPropagation();
      try {
        await revealInExplorer(folder);
        setStatusMessage('최근 문서 위치 열기');
      } catch (error) {
        setErrorMessage('최근 문서 위치 열기 실패: ' + errorText(error));
      }
    });

    const remove = document.createElement('button');
    remove.type = 'button';
    remove.className = 'recent-delete-button';
    remove.tabIndex = -1;
    remove.title = '최근 문서 목록에서 삭제';
    remove.setAttribute('aria-label', '최근 문서 목록에서 삭제');
    remove.textContent = '×';
    keepFocus(remove);
    remove.addEventListener('click', (event) => {
      event.stopPropagation();
      quietly('recent entry not removed', () => removeRecentDocument(path));
      renderRecentDocuments();
      setStatusMessage('최근 문서 항목 삭제');
    });

    row.append(open, locate, remove);
    root.appendChild(row);
  }
}

export async function openRecent(path) {
  if (!hasTxtExtension(path)) {
    setErrorMessage('최근 문서 항목이 txt 파일이 아닙니다.');
    return false;
  }
  try {
    const opened = await readFileAtPath(path);
    return !!(await loadOpenedFile(opened));
  } catch (error) {
    setErrorMessage('최근 문서 열기 실패: ' + errorText(error));
    return false;
  }
}

export async function showPreferences() {
  try {
    await showPreferencesDialog({ onClose: renderRecentDocuments, renderRecent: renderRecentDocuments });
  } finally {
    renderRecentDocuments();
  }
}

// ---------------------------------------------------------------------------
// Reopening at start-up, hand-over and drops
// ---------------------------------------------------------------------------

export async function restoreOpenDocumentSession() {
  const prefs = safePreferences();
  if (prefs.restoreOpenDocuments === false || !isHostAvailable()) {
    refreshStatus();
    return 0;
  }
  let paths;
  try {
    paths = (getOpenDocumentPaths() || []).filter(hasTxtExtension);
  } catch {
    paths = [];
  }
  let restored = 0;
  for (const path of paths) {
    let opened;
    try {
      opened = await readFileAtPath(path);
    } catch (error) {
      console.warn('reopen skipped', path, error);
      continue;
    }
    const prepared = prepareOpenedText(opened && opened.content, prefs);
    const filePath = (opened && opened.path) || path;
    if (isPristineTab()) {
      setDocumentContent(prepared.content, { path: filePath, dirty: false, source: 'session', ...renderingArgs(prepared) });
      restored += 1;
    } else {
      const result = createOrActivateDocumentFromPath({ path: filePath, content: prepared.content, dirty: false, ...renderingArgs(prepared) });
      if (result.created) restored += 1;
    }
    rememberRecent(filePath);
  }
  const message = restored > 0 ? `저장된 문서 ${countText(restored)}개 복원` : '';
  if (restored > 0) {
    const docs = listDocuments();
    const first = docs.find((doc) => doc.currentFilePath === paths[0]) || docs[0];
    activateDocumentInViews(first.id, message);
    persistOpenDocuments();
  }
  renderRecentDocuments();
  refreshStatus(message || undefined);
  return restored;
}

const fileNameCollator = typeof Intl !== 'undefined'
  ? new Intl.Collator('ko', { numeric: true, sensitivity: 'base' })
  : null;

function compareByFileName(a, b) {
  const cmp = (x, y) => (fileNameCollator ? fileNameCollator.compare(x, y) : x < y ? -1 : x > y ? 1 : 0);
  return cmp(fileNameOfPath(a), fileNameOfPath(b)) || cmp(a, b);
}

export function uniqueTxtPaths(paths) {
  const seen = new Set();
  const out = [];
  for (const value of paths || []) {
    const path = String(value ?? '').trim();
    if (!path || !hasTxtExtension(path)) continue;
    const key = path.toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(path);
  }
  return out.sort(compareByFileName);
}

async function openTxtPaths(paths, label) {
  const given = (paths || []).filter((p) => typeof p === 'string' && p !== '');
  const selected = uniqueTxtPaths(given);
  const ignored = given.filter((p) => !hasTxtExtension(p.trim())).length;
  if (selected.length === 0) {
    if (given.length) setErrorMessage(label + ': ' + 'txt 파일이 없습니다.');
    return 0;
  }
  let opened = 0;
  let failed = 0;
  for (const path of selected) {
    try {
      const file = await readFileAtPath(path);
      if (await loadOpenedFile(file)) opened += 1;
      else failed += 1;
    } catch (error) {
      failed += 1;
      console.warn('open failed', path, error);
    }
  }
  reportOpenCounts(label, opened, failed, ignored);
  return opened;
}

function reportOpenCounts(label, opened, failed, ignored) {
  if (opened > 0) {
    const notes = [];
    if (ignored > 0) notes.push(translateRuntimeUiText(`비-txt ${countText(ignored)}개 제외`));
    if (failed > 0) notes.push(translateRuntimeUiText(`열기 실패 ${countText(failed)}개`));
    const suffix = notes.length ? ` (${notes.join(', ')})` : '';
    const text = currentLanguage() === 'en'
      ? `${translateRuntimeUiText(label)}: opened ${countText(opened)} txt file(s)${suffix}`
      : `${label}: txt ${countText(opened)}개 열기 완료${suffix}`;
    setStatusMessage(text, { type: 'info' });
  } else if (failed > 0) {
    setErrorMessage(label + ': ' + 'txt 파일을 열지 못했습니다.');
  }
}

let drainChain = Promise.resolve();
let externalRequestsInstalled = false;

function drainPendingPaths() {
  drainChain = drainChain.then(async () => {
    try {
      const paths = await takePendingOpenFilePaths();
      await openTxtPaths(Array.isArray(paths) ? paths : [], 'Windows 쉘 열기');
    } catch (error) {
      setErrorMessage('Windows 쉘 파일 열기 실패:' + ' ' + errorText(error));
    }
  });
  return drainChain;
}

function hostListen(event, handler) {
  const host = typeof window !== 'undefined' ? window.glsmHost : null;
  if (host && typeof host.listen === 'function') return host.listen(event, handler);
  const win = host && host.currentWindow;
  if (win && typeof win.listen === 'function') return win.listen(event, handler);
  return null;
}

export async function initExternalFileOpenRequests() {
  if (externalRequestsInstalled || !isHostAvailable()) return;
  externalRequestsInstalled = true;
  try {
    await hostListen('glsm-open-file-paths-pending', () => drainPendingPaths());
  } catch (error) {
    console.warn('hand-over listener not installed', error);
  }
  await drainPendingPaths();
}

let fileMenuInstalled = false;

async function openDroppedFiles(files) {
  const txt = Array.from(files || []).filter((file) => hasTxtExtension(file.name));
  const ignored = Array.from(files || []).length - txt.length;
  if (txt.length === 0) {
    if (ignored > 0) setErrorMessage('드래그앤드롭' + ': ' + 'txt 파일이 없습니다.');
    return;
  }
  txt.sort((a, b) => compareByFileName(a.name, b.name));
  let opened = 0;
  let failed = 0;
  for (const file of txt) {
    try {
      const content = await file.text();
      if (await loadOpenedFile({ path: null, name: file.name.replace(TXT_SUFFIX, ''), content })) opened += 1;
      else failed += 1;
    } catch (error) {
      failed += 1;
      console.warn('drop open failed', file.name, error);
    }
  }
  reportOpenCounts('드래그앤드롭', opened, failed, ignored);
}

function installDrops() {
  const body = document.body;
  if (!body) return;
  const clear = () => body.classList.remove('drop-active');
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    body.classList.add('drop-active');
  });
  document.addEventListener('dragenter', (event) => {
    event.preventDefault();
    body.classList.add('drop-active');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.target === body || event.clientX <= 0 || event.clientY <= 0) clear();
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    clear();
    if (isHostAvailable()) return;
    const files = event.dataTransfer && event.dataTransfer.files;
    if (files && files.length) openDroppedFiles(files);
  });
  const host = typeof window !== 'undefined' ? window.glsmHost : null;
  const win = host && host.currentWindow;
  if (win && typeof win.onFileDrop === 'function') {
    Promise.resolve(
      win.onFileDrop((event) => {
        const payload = event && event.payload ? event.payload : event;
        const paths = payload && Array.isArray(payload.paths) ? payload.paths : [];
        if (payload && payload.kind === 'drop' && paths.length) openTxtPaths(paths, '드래그앤드롭');
      }),
    ).catch((error) => console.warn('file drop listener not installed', error));
  }
}

export function initFileMenu({ fallbackFileInput, recentDocumentsMenu, renderRecent } = {}) {
  if (fallbackFileInput) fallbackInput = fallbackFileInput;
  if (recentDocumentsMenu) recentMenuElement = recentDocumentsMenu;
  if (typeof renderRecent === 'function') recentRenderCallback = renderRecent;
  bindFallbackInput(getFallbackInput());
  if (fileMenuInstalled || typeof document === 'undefined') return;
  fileMenuInstalled = true;
  installDrops();
}

export function getRecentRenderCallback() {
  return recentRenderCallback || renderRecentDocuments;
}

// ---------------------------------------------------------------------------
// Exit guard
// ---------------------------------------------------------------------------

let exitGuardRegistered = false;
let windowCloseInProgress = false;

export async function minimizeApplicationToTray() {
  if (!isHostAvailable()) {
    setErrorMessage('시스템 트레이는 데스크톱 앱에서만 사용할 수 있습니다.');
    return false;
  }
  persistOpenDocuments();
  try {
    await hideMainWindowToTray();
  } catch (error) {
    setErrorMessage('시스템 트레이 최소화 실패: ' + errorText(error));
    return false;
  }
  setStatusMessage('시스템 트레이로 최소화');
  return true;
}

export async function confirmExitWithUnsavedDocument() {
  const active = getActiveDocument();
  let dirty;
  try {
    dirty = getDirtyDocuments();
  } catch {
    dirty = listDocuments().filter((doc) => doc.dirty);
  }
  const ordered = [...dirty.filter((doc) => doc.id === active.id), ...dirty.filter((doc) => doc.id !== active.id)];
  if (ordered.length === 0) return true;
  const rememberedId = active.id;
  saveActiveDocumentViewState();
  for (const doc of ordered) {
    if (!findDocument(doc.id)) continue;
    activateDocumentInViews(doc.id, '저장할 문서 전환');
    const answer = await askSaveChanges(doc);
    if (answer === 'discard') {
      closeDocument(doc.id);
      ensureActiveUntitledDocumentName();
      syncTextAreasFromState('수정내용 폐기');
      persistOpenDocuments();
      continue;
    }
    if (answer === 'save') {
      const ok = await saveFile();
      if (ok && !getActiveDocument().dirty) continue;
      return false;
    }
    if (findDocument(rememberedId)) activateDocumentInViews(rememberedId, '종료 취소');
    syncTextAreasFromState('종료 취소');
    persistOpenDocuments();
    return false;
  }
  persistOpenDocuments();
  return true;
}

export async function exitApplication({ showModePrompt = true } = {}) {
  if (showModePrompt) {
    const answer = await showModal({
      title: '프로그램 종료',
      body: '프로그램을 종료하시겠습니까?',
      buttons: [
        { text: '종료', value: 'exit', shortcutKey: 'y' },
        { text: '취소', value: 'cancel', default: true, shortcutKey: 'c' },
        { text: '트레이로 최소화', value: 'tray', shortcutKey: 't' },
      ],
      soundOnOpen: true,
    });
    if (answer === 'tray') {
      await minimizeApplicationToTray();
      return false;
    }
    if (answer !== 'exit') {
      setStatusMessage('종료 취소');
      return false;
    }
  }
  if (!(await confirmExitWithUnsavedDocument())) return false;
  persistOpenDocuments();
  if (isHostAvailable()) {
    await exitApp();
  } else if (typeof window !== 'undefined') {
    window.close();
  }
  return true;
}

async function handleWindowCloseRequest() {
  if (windowCloseInProgress) return;
  windowCloseInProgress = true;
  try {
    if (safePreferences().systemTrayEnabled !== false) {
      await minimizeApplicationToTray();
    } else if (await confirmExitWithUnsavedDocument()) {
      persistOpenDocuments();
      await exitApp();
    }
  } catch (error) {
    setErrorMessage('종료 실패: ' + errorText(error));
  } finally {
    windowCloseInProgress = false;
  }
}

function listenOrWarn(event, handler) {
  try {
    const pending = hostListen(event, handler);
    if (pending && typeof pending.catch === 'function') pending.catch((error) => console.warn(event, error));
    return !!pending;
  } catch (error) {
    console.warn(event, error);
    return false;
  }
}

export function initExitGuard() {
  if (exitGuardRegistered || typeof window === 'undefined') return;
  if (!isHostAvailable()) return;
  exitGuardRegistered = true;
  const installClose = (retry) => {
    if (!listenOrWarn('glsm-window-close-requested', () => handleWindowCloseRequest()) && retry) {
      setTimeout(() => installClose(false), 150);
    }
  };
  installClose(true);
  listenOrWarn('glsm-tray-open-preferences', () => showPreferences());
  listenOrWarn('glsm-tray-exit-requested', () => exitApplication({ showModePrompt: false }));
  const win = window.glsmHost && window.glsmHost.currentWindow;
  if (win && typeof win.onCloseRequested === 'function') {
    Promise.resolve(
      win.onCloseRequested((event) => {
        if (event && typeof event.preventDefault === 'function') event.preventDefault();
        handleWindowCloseRequest();
      }),
    ).catch((error) => console.warn('close listener not installed', error));
  }
}
