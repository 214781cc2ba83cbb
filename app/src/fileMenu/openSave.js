// Opening and saving documents, new documents and the unsaved-changes question.

import { composeTextForSave, splitDisplayMetadata } from '../displayMetadata.js';
import {
  fileExists,
  isHostAvailable,
  openFileDialog,
  revealInExplorer,
  saveFileAtPath,
  saveFileDialog,
} from '../fileApi.js';
import { showModal } from '../modal.js';
import { withNativeDialogGuard } from '../nativeDialogGuard.js';
import { setPreferences } from '../preferences.js';
import {
  cleanupRawColorCodes,
  normalizeInitialDefaultColorToken,
  parseRawCode,
  rawCodeContainsZeroWidth2060,
} from '../rawCodeModel.js';
import {
  createDocument,
  createOrActivateDocumentFromPath,
  getActiveDocument,
  getDefaultRenderingSettings,
  listDocuments,
  markDocumentSaved,
  state,
} from '../state.js';
import { endStandingAlert, setErrorMessage, setStatusMessage } from '../statusBar.js';
import {
  activateDocumentInViews,
  applyDocumentTextAction,
  captureDocumentSnapshot,
  refreshStatus,
  saveActiveDocumentViewState,
  setDocumentContent,
  syncTextAreasFromState,
} from '../syncViews.js';
import { translateRuntimeUiText } from '../uiLanguageRuntime.js';
import {
  UNTITLED_LABEL,
  isPristineTab,
  localizedDocumentName,
  makeNewDocumentName,
  setDocumentTabName,
  suggestedSaveName,
} from './documentNames.js';
import { hasTxtExtension, samePath } from './paths.js';
import { renderRecentDocuments } from './recentList.js';
import {
  countText,
  errorText,
  persistOpenDocuments,
  quietly,
  rememberRecent,
  safePreferences,
  warnReplacedBytes,
  watchLargeModeOn,
} from './support.js';

// Opening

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

export function renderingArgs(prepared) {
  return prepared.rendering ? { rendering: prepared.rendering, renderingExplicit: true } : { renderingExplicit: false };
}

// The path under which a file is open in a tab, by this system's file-name rule; the path itself
// when no tab holds it.
export function openPathFor(path) {
  if (!path) return path;
  const open = listDocuments().find((doc) => samePath(doc.currentFilePath, path));
  return open ? open.currentFilePath : path;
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
  const reportLargeMode = watchLargeModeOn();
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
      path: openPathFor(path),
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
  // the open succeeded: an error left by an earlier refused one no longer stands
  endStandingAlert();
  const openMessage = created ? '파일 열기 완료' : '이미 열린 문서';
  if (reportLargeMode(openMessage)) refreshStatus();
  else refreshStatus(openMessage);
  if (created) warnReplacedBytes(opened);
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
  const reportLargeMode = watchLargeModeOn();
  const result = await loadOpenedFile({ path: null, content });
  if (result && !reportLargeMode('브라우저 방식으로 파일 열기 완료', { type: 'success' })) {
    setStatusMessage('브라우저 방식으로 파일 열기 완료', { type: 'success' });
  }
}

function bindFallbackInput(input) {
  if (!input || fallbackInputBound === input) return;
  input.addEventListener('change', handleFallbackInputChange);
  fallbackInputBound = input;
}

// The page's hidden file input, used to open a file without the host.
export function useFallbackInput(input) {
  if (input) fallbackInput = input;
  bindFallbackInput(getFallbackInput());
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

// Saving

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

// The redundant colour codes of a raw code: the cleaned text and how many codes go.
function cleanupOf(raw) {
  const cleaned = cleanupRawColorCodes(raw);
  const removed = cleaned === raw ? 0 : Math.max(0, countColorCodes(raw) - countColorCodes(cleaned));
  return { raw, cleaned, removed };
}

// Puts the cleaned text into the active document as one undoable step.
function applyCleanup(cleaned) {
  const view = state.activeView === 'code' ? 'code' : 'editor';
  const snapshot = captureDocumentSnapshot(view);
  applyDocumentTextAction(cleaned, {
    source: view,
    label: '저장 전 색상코드 정리',
    snapshot,
    actionType: 'save-color-cleanup',
    selectionRestoreMode: 'preserve',
  });
}

// Removes redundant colour codes as one undoable step; answers how many went.
export function cleanupActiveRawCodeBeforeSave() {
  const cleanup = cleanupOf(state.rawCode);
  if (cleanup.cleaned === cleanup.raw) return 0;
  applyCleanup(cleanup.cleaned);
  return cleanup.removed;
}

// The text a save of the document writes for the given raw code: the code and, when wanted, the
// block of its display settings.
function textToWrite(doc, rawCode) {
  const prefs = safePreferences();
  const rendering = doc.rendering && typeof doc.rendering === 'object' ? { ...doc.rendering } : getDefaultRenderingSettings();
  return composeTextForSave(rawCode, rendering, {
    includeMetadata: prefs.saveDisplaySettingsInFile !== false,
    defaults: getDefaultRenderingSettings(),
  });
}

export function activeTextToWrite() {
  return textToWrite(getActiveDocument(), state.rawCode);
}

function withCount(text, removed) {
  return removed > 0 ? `${text} (색상코드 ${countText(removed)}개 정리)` : text;
}

const SAVE_STATUS = { write: '저장 완료', dialog: '다른이름으로 저장 완료', download: '다운로드 방식으로 저장' };
const CHANGED_DURING_SAVE = '저장하는 동안 바뀐 내용은 아직 저장되지 않았습니다';
const CLEANUP_LEFT_UNSAVED = '문서가 바뀌거나 전환되어 정리한 색상코드는 파일에만 저장되었습니다';
const SWITCHED_BEFORE_SAVE_AS = '원본 파일이 없어 저장하지 않았습니다: 그사이 다른 문서로 전환됨';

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

function documentById(id) {
  return listDocuments().find((doc) => doc.id === id) || null;
}

// The display settings a save writes for the document (its block, or nothing when none is written).
function settingsToWrite(doc) {
  return textToWrite(doc, '');
}

// What a save writes, taken as it starts: the document by id, the text for its file, and the count
// of the document's text changes and its display settings at that moment. The user may type or
// switch tabs until the write comes back, so its end is judged against these.
function takeSave(doc, rawCode = doc.documentText) {
  return { id: doc.id, text: textToWrite(doc, rawCode), changeCounter: doc.changeCounter, settings: settingsToWrite(doc) };
}

// Whether the document still holds what the save took: no text change since, the same settings.
function holdsSavedState(doc, save) {
  return !!doc && doc.changeCounter === save.changeCounter && settingsToWrite(doc) === save.settings;
}

// The end of a write: the document written (not the active one) takes the path, and is clean only
// while it still holds the written text and display settings; later changes keep it unsaved.
function afterSaved(save, path, message, detail = CHANGED_DURING_SAVE) {
  rememberRecent(path);
  const doc = documentById(save.id);
  const clean = holdsSavedState(doc, save);
  markDocumentSaved(save.id, path, clean);
  renderRecentDocuments();
  refreshStatus();
  if (doc && !clean) setStatusMessage(message, { type: 'warning', detail, timeout: 4000 });
  else setStatusMessage(message, { type: 'success' });
}

export async function saveFile({ skipWarnings = false } = {}) {
  if (!skipWarnings && !(await runSaveWarnings())) return false;
  const doc = getActiveDocument();
  const path = doc.currentFilePath;
  const hostAvailable = isHostAvailable();
  if (chooseSaveRoute({ path, hostAvailable, fileExists: true }) !== 'write') {
    return saveFileAs({ skipWarnings: true });
  }
  try {
    const exists = await fileExists(path);
    // the question took a host round trip: the document may have been closed, renamed or left
    const target = documentById(doc.id);
    if (!target || target.currentFilePath !== path) {
      setStatusMessage('저장 취소');
      return false;
    }
    const active = getActiveDocument().id === target.id;
    if (chooseSaveRoute({ path, hostAvailable, fileExists: exists }) === 'missing') {
      if (!active) {
        setStatusMessage(SWITCHED_BEFORE_SAVE_AS, { type: 'warning' });
        return false;
      }
      setStatusMessage('원본 파일이 없어 다른 이름으로 저장을 엽니다.', { type: 'warning' });
      return saveFileAs({ skipWarnings: true });
    }
    // the clean-up edits the views, so only a document still shown is cleaned
    const removed = active ? cleanupActiveRawCodeBeforeSave() : 0;
    const save = takeSave(target);
    const saved = await saveFileAtPath(path, save.text);
    afterSaved(save, typeof saved === 'string' && saved ? saved : path, saveStatusText('write', removed));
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

// The clean-up of a save as, once the file is written: into the document it was made for, while
// that is shown and has not changed since; the save then stands for the cleaned text. Answers
// false when the document still holds codes the file no longer has.
function applyCleanupAfterSave(save, cleanup) {
  if (cleanup.cleaned === cleanup.raw) return true;
  const doc = getActiveDocument();
  if (doc.id !== save.id || doc.changeCounter !== save.changeCounter) return false;
  applyCleanup(cleanup.cleaned);
  save.changeCounter = doc.changeCounter;
  return true;
}

// The end of a save as: the clean-up, then the document marked by what it holds.
function afterSavedAs(save, cleanup, path, message) {
  const cleaned = applyCleanupAfterSave(save, cleanup);
  afterSaved(save, path, message, cleaned ? CHANGED_DURING_SAVE : CLEANUP_LEFT_UNSAVED);
}

// The file takes the cleaned text; the document is cleaned only once the save went ahead (a
// cancelled dialog leaves it as it was).
export async function saveFileAs({ skipWarnings = false } = {}) {
  if (!skipWarnings && !(await runSaveWarnings())) return false;
  const doc = getActiveDocument();
  const cleanup = cleanupOf(doc.documentText);
  const save = takeSave(doc, cleanup.cleaned);
  const suggested = suggestedSaveName(doc);
  if (!isHostAvailable()) {
    try {
      downloadText(save.text, suggested);
    } catch (error) {
      setErrorMessage('저장 실패: ' + errorText(error));
      return false;
    }
    afterSavedAs(save, cleanup, null, saveStatusText('download', cleanup.removed));
    return true;
  }
  let answer;
  try {
    answer = await withNativeDialogGuard(() =>
      saveFileDialog(save.text, doc.currentFilePath || null, safePreferences().defaultSaveDirectory, suggested),
    );
  } catch (error) {
    setErrorMessage('저장 실패: ' + errorText(error));
    return false;
  }
  if (!answer) {
    setStatusMessage('저장 취소');
    return false;
  }
  afterSavedAs(save, cleanup, answer, saveStatusText('dialog', cleanup.removed));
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

// New documents and the unsaved-changes question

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
    const saved = documentById(doc.id);
    return ok && !(saved && saved.dirty) ? 'save' : 'cancel';
  }
  return answer === 'discard' ? 'discard' : 'cancel';
}
