// Edit menu commands. Minimal forms: the full clipboard rules, clean-up pipeline commands and
// tab conversion commands are completed with the edit tools.
import * as views from './syncViews.js';
import * as statusBar from './statusBar.js';
import * as host from './fileApi.js';
import * as store from './state.js';

function say(text, options) {
  statusBar.setStatusMessage(text, options);
}

function activeArea() {
  try {
    return views.getActiveTextArea();
  } catch {
    // fall through
  }
  return typeof document !== 'undefined' ? document.getElementById('editorText') : null;
}

function selectedText(area) {
  if (!area) return '';
  const start = area.selectionStart ?? 0;
  const end = area.selectionEnd ?? 0;
  return end > start ? String(area.value).slice(start, end) : '';
}

async function writeClipboard(text) {
  if (host.isHostAvailable()) return host.writeClipboardText(text);
  if (globalThis.navigator?.clipboard?.writeText) return globalThis.navigator.clipboard.writeText(text);
  throw new Error('clipboard unavailable');
}

async function readClipboard() {
  if (host.isHostAvailable()) return host.readClipboardText();
  if (globalThis.navigator?.clipboard?.readText) return globalThis.navigator.clipboard.readText();
  return '';
}

function replaceSelection(area, text, label) {
  if (!area) return false;
  const start = area.selectionStart ?? 0;
  const end = area.selectionEnd ?? 0;
  area.focus({ preventScroll: true });
  area.setRangeText(text, start, end, 'end');
  area.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: text ? 'insertText' : 'deleteContentBackward', data: text || null }));
  say(label);
  return true;
}

function historyStep(kind) {
  const redoing = kind === 'redo';
  const focused = typeof document !== 'undefined' ? document.activeElement : null;
  if (!focused || (focused.id !== 'codeText' && focused.id !== 'editorText')) {
    say('코드창/편집창에 커서가 있을 때만 문서 실행취소/다시실행을 적용합니다.');
    return false;
  }
  views.flushDocumentInputUndoState();
  const step = redoing ? store.restoreRedo : store.restoreUndo;
  if (!step()) {
    say(redoing ? '다시 실행할 내용 없음' : '실행취소할 내용 없음');
    return false;
  }
  views.syncTextAreasFromState(redoing ? '다시 실행' : '실행취소', { forceOverlay: true });
  return true;
}

export function undo() {
  return historyStep('undo');
}

export function redo() {
  return historyStep('redo');
}

export async function copy() {
  const text = selectedText(activeArea());
  if (!text) return false;
  await writeClipboard(text);
  say('복사');
  return true;
}

export async function cut() {
  const area = activeArea();
  const text = selectedText(area);
  if (!text) return false;
  await writeClipboard(text);
  return replaceSelection(area, '', '잘라내기');
}

export function paste() {
  say('일반 붙여넣기는 단축키(Ctrl+V)로만 이용');
  return false;
}

export async function pastePlainText() {
  let text = '';
  try {
    text = String((await readClipboard()) ?? '');
  } catch {
    text = '';
  }
  if (!text) {
    say('붙여넣을 텍스트 없음');
    return false;
  }
  return replaceSelection(activeArea(), text.replace(/\r\n?/g, '\n'), '텍스트로 붙여넣기');
}

export function deleteSelection() {
  const area = activeArea();
  if (!selectedText(area)) return false;
  return replaceSelection(area, '', '삭제');
}

export function selectAll() {
  const area = activeArea();
  if (!area) return false;
  area.focus({ preventScroll: true });
  area.select();
  say('모두 선택');
  return true;
}

export async function copyCurrentPath() {
  const doc = store.getActiveDocument();
  const text = doc ? (doc.currentFilePath || doc.currentFileName || '') : '';
  if (!text) return false;
  await writeClipboard(text);
  say('현재 경로/파일명 복사');
  return true;
}

function notReady(label) {
  say(`${label}: 준비 중`);
  return false;
}

export function applyTextCleanupOptions(options, label = '텍스트 정리') {
  return notReady(label);
}

export const trimBoth = () => notReady('양쪽 끝 공백 제거');
export const trimLineStart = () => notReady('행 시작 공백 제거');
export const trimLineEnd = () => notReady('행 꼬리 공백 제거');
export const removeEol = () => notReady('줄바꿈(EOL) 제거');
export const removeDuplicateEol = () => notReady('중복 줄바꿈 제거');
export const removeEolAndSpaces = () => notReady('줄바꿈 및 공백 제거');
export const removeTabs = () => notReady('탭 문자 제거');
export const implementTabs = async () => notReady('탭 구현');
export const restoreTabs = async () => notReady('탭 복원');

export function openTextCleanupDialog() {
  return notReady('텍스트 정리');
}

export function openJsonKeyExtractDialog() {
  return notReady('JSON 키 추출');
}

export const textCleanupDialog = openTextCleanupDialog;
export const jsonKeyExtractDialog = openJsonKeyExtractDialog;
