// Edit menu commands: history steps, the clipboard rules of both views (the menu's and the editor
// view's native copy and cut), paste as text, the one-click clean-ups, tab implementation and
// restoration.
import * as views from './syncViews.js';
import * as statusBar from './statusBar.js';
import * as host from './fileApi.js';
import * as store from './state.js';
import * as preferences from './preferences.js';
import * as colorInputPolicy from './colorInputPolicy.js';
import * as findMenu from './findMenu.js';
import * as colorCodes from './colorCodes.js';
import * as modal from './modal.js';
import { showProgressOverlay } from './progressOverlay.js';
import {
  rawFragmentFromVisibleRange, makeRawCodePatch, normalizeClipboardToRawFragment, rawCodeToVisibleText,
  normalizeRawCode,
} from './rawCodeModel.js';
import { formatCopyLineBreaks, normalizeNewlines, isUnicodeEscapeAt } from './textCodec.js';
import { shouldEncodeUnicodeCodePoint } from './unicodeStore.js';
import { DEFAULT_COLOR_CODE } from './colorPalette.js';
import { applyTextCleanupOptions } from './textCleanupApply.js';
import { convertTabsToFillersAsync, restoreTabFillers, countRawTabs } from './tabConvert.js';
import * as textCleanupWindow from './textCleanupDialog.js';
import * as jsonKeyExtractWindow from './jsonKeyExtractDialog.js';

const say = (text, options) => statusBar.setStatusMessage(text, options);
const fail = (text) => statusBar.setErrorMessage(text);

export function errorText(error) {
  if (error === undefined || error === null) return '';
  if (typeof error === 'string') return error;
  if (typeof error.message === 'string' && error.message) return error.message;
  return String(error);
}

// ---- views ----

function activeArea() {
  return views.getActiveTextArea();
}

function sourceOf(area) {
  return area && area === views.getCodeTextArea() ? 'code' : 'editor';
}

// The view a command works on and its source name; a paused code view gives way to the editor.
function activeTarget() {
  let area = activeArea();
  if (area && area === views.getCodeTextArea() && views.isCodePaneDisplayPaused()) area = views.getEditorTextArea();
  return { area, source: sourceOf(area) };
}

function readSelection(area) {
  if (!area) return { start: 0, end: 0 };
  const a = Number(area.selectionStart) || 0;
  const b = Number(area.selectionEnd) || 0;
  return { start: Math.min(a, b), end: Math.max(a, b) };
}

function focusView(area) {
  if (!area) return;
  try {
    area.focus({ preventScroll: true });
  } catch {
    area.focus();
  }
}

function placeCaret(area, offset) {
  if (!area) return;
  focusView(area);
  const length = String(area.value ?? '').length;
  const at = Math.max(0, Math.min(length, Number(offset) || 0));
  try {
    area.setSelectionRange(at, at);
  } catch {
    // a control without a selection keeps its own
  }
}

const rawCode = () => normalizeRawCode(store.state.rawCode);

function copyPreferences() {
  try {
    return preferences.getPreferences() || {};
  } catch {
    return {};
  }
}

// ---- copy text (what a copy from either view puts on the clipboard) ----

function writeSpecial(out, codePoint, mode) {
  if (mode === 'omit') return out;
  if (mode === 'glyph') return out + String.fromCharCode(codePoint);
  return `${out}\\u${codePoint.toString(16).toUpperCase().padStart(4, '0')}`;
}

// Special code points as the copy mode wants them. In a raw fragment the colour codes are passed
// over whole and an escape of a special code point counts as that code point.
export function applyCopyUnicodeMode(text, mode = 'escape', { rawFragment = false } = {}) {
  const s = String(text ?? '');
  const wanted = mode === 'glyph' || mode === 'omit' ? mode : 'escape';
  let out = '';
  let from = 0;
  let i = 0;
  while (i < s.length) {
    const c = s.charCodeAt(i);
    if (rawFragment && c === 0xff && s.charCodeAt(i + 1) === 0x63 && i + 3 <= s.length) {
      i += 3;
      continue;
    }
    if (rawFragment && c === 0x5c && isUnicodeEscapeAt(s, i)) {
      const value = parseInt(s.slice(i + 2, i + 6), 16);
      if (shouldEncodeUnicodeCodePoint(value)) {
        out = writeSpecial(out + s.slice(from, i), value, wanted);
        from = i + 6;
      }
      i += 6;
      continue;
    }
    if (shouldEncodeUnicodeCodePoint(c)) {
      out = writeSpecial(out + s.slice(from, i), c, wanted);
      from = i + 1;
    }
    i += 1;
  }
  return out + s.slice(from);
}

// Copy text of a visible range of the editor view, by the copy preferences.
export function editorCopyText(raw, start, end, prefs = {}) {
  const includeCodes = prefs.editorCopyIncludeColorCodes !== false;
  const text = includeCodes
    ? rawFragmentFromVisibleRange(raw, start, end)
    : rawCodeToVisibleText(raw).slice(start, end);
  const unified = normalizeNewlines(text);
  const moded = applyCopyUnicodeMode(unified, prefs.editorCopyUnicodeMode, { rawFragment: includeCodes });
  return formatCopyLineBreaks(moded, prefs.editorCopyUseLineBreakLiterals === true);
}

export function selectedCopyText(area = activeArea()) {
  const { start, end } = readSelection(area);
  if (end <= start) return '';
  if (sourceOf(area) === 'code') return String(area.value).slice(start, end);
  return editorCopyText(rawCode(), start, end, copyPreferences());
}

// ---- clipboard ----

async function writeClipboard(text) {
  if (host.isHostAvailable()) {
    await host.writeClipboardText(text);
    return;
  }
  const clipboard = globalThis.navigator && globalThis.navigator.clipboard;
  if (!clipboard || typeof clipboard.writeText !== 'function') throw new Error('clipboard unavailable');
  await clipboard.writeText(text);
}

async function readClipboard() {
  if (host.isHostAvailable()) return host.readClipboardText();
  const clipboard = globalThis.navigator && globalThis.navigator.clipboard;
  if (!clipboard || typeof clipboard.readText !== 'function') throw new Error('clipboard unavailable');
  return clipboard.readText();
}

// True when the text is on the clipboard; a failure is shown as a sticky error.
async function writeClipboardOrReport(text) {
  try {
    await writeClipboard(text);
    return true;
  } catch (error) {
    fail(`클립보드 쓰기 실패: ${errorText(error)}`);
    return false;
  }
}

// ---- deleting and pasting over a selection ----

const codeForm = (text) => views.rewriteCodeLineFeeds(text).text;

// The raw code and caret after deleting the selection of a view.
export function planSelectionDelete({ source, raw, codeValue = '', selection }) {
  const { start, end } = selection;
  if (source === 'code') {
    const value = normalizeNewlines(codeValue);
    const head = codeForm(value.slice(0, start));
    return { rawCode: head + codeForm(value.slice(end)), caret: head.length };
  }
  return { rawCode: makeRawCodePatch(raw, start, end, '').rawCode, caret: start };
}

// The raw code, caret and action type after pasting a text over the selection of a view.
export function planPlainTextPaste({ source, raw, codeValue = '', selection, text, newInputDefaultColor = false }) {
  const fragment = normalizeClipboardToRawFragment(text, {
    preserveColorCodes: true,
    activeColor: newInputDefaultColor ? DEFAULT_COLOR_CODE : '',
  });
  const { start, end } = selection;
  if (source === 'code') {
    const value = normalizeNewlines(codeValue);
    const head = codeForm(value.slice(0, start));
    return {
      rawCode: head + fragment + codeForm(value.slice(end)),
      caret: head.length + fragment.length,
      actionType: 'replace-selection',
    };
  }
  return {
    rawCode: makeRawCodePatch(raw, start, end, fragment).rawCode,
    caret: start + rawCodeToVisibleText(fragment).length,
    actionType: 'paste-plain-text',
  };
}

function deleteSelectionOf(area, { label, actionType, status = label }) {
  views.flushDocumentInputUndoState();
  const source = sourceOf(area);
  const selection = readSelection(area);
  const snapshot = views.captureDocumentSnapshot(source);
  const plan = planSelectionDelete({ source, raw: rawCode(), codeValue: area.value, selection });
  const changed = views.applyDocumentTextAction(plan.rawCode, {
    source, label, actionType, selectionRestoreMode: 'collapse-start', snapshot,
  });
  placeCaret(area, plan.caret);
  if (changed) views.refreshStatus(status);
  return changed;
}

// ---- history ----

const EDITABLE_INPUT_TYPES = new Set(['text', 'search', 'number', 'url', 'email', 'tel', 'password']);

function isEditableField(el) {
  if (!el || el.nodeType !== 1) return false;
  if (el.tagName === 'TEXTAREA') return true;
  return el.tagName === 'INPUT' && EDITABLE_INPUT_TYPES.has(String(el.type || 'text').toLowerCase());
}

const closestOf = (el, selector) => (el && el.nodeType === 1 && el.closest ? el.closest(selector) : null);

function historyStep(kind) {
  const redoing = kind === 'redo';
  const focused = typeof document !== 'undefined' ? document.activeElement : null;
  // the find and replace window steps its own fields' history
  if (findMenu.handleFindReplaceEditCommand(kind)) return false;
  const isView = focused && (focused === views.getCodeTextArea() || focused === views.getEditorTextArea());
  if (!isView) {
    if (closestOf(focused, '.floating-window')) {
      if (isEditableField(focused)) say(redoing ? '현재 입력칸 다시 실행만 허용됩니다.' : '현재 입력칸 실행취소만 허용됩니다.');
      else say('입력 가능한 텍스트 박스에 커서가 없으면 실행취소/다시실행하지 않습니다.');
    } else {
      say('코드창/편집창에 커서가 있을 때만 문서 실행취소/다시실행을 적용합니다.');
    }
    return false;
  }
  views.flushDocumentInputUndoState();
  const step = redoing ? store.restoreRedo : store.restoreUndo;
  if (!step()) {
    say(redoing ? '다시 실행할 내용 없음' : '실행취소할 내용 없음');
    return false;
  }
  const label = redoing ? '다시 실행' : '실행취소';
  views.syncTextAreasFromState(label, { forceOverlay: true });
  // a history flush also ends a large-mode composition band at once
  colorCodes.flushEditorColorOverlayNow(`history-${kind}`);
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => colorCodes.flushEditorColorOverlayNow(`history-${kind}`));
  return true;
}

export function undo() {
  return historyStep('undo');
}

export function redo() {
  return historyStep('redo');
}

// ---- clipboard commands ----

export async function copy() {
  const { area, source } = activeTarget();
  if (!area) return false;
  focusView(area);
  const text = selectedCopyText(area);
  if (!text) {
    say('복사할 선택 영역 없음');
    return false;
  }
  if (!(await writeClipboardOrReport(text))) return false;
  say(source === 'editor' ? '편집창 복사' : '복사');
  return true;
}

export async function cut() {
  const { area } = activeTarget();
  if (!area) return false;
  focusView(area);
  const selection = readSelection(area);
  if (selection.end <= selection.start) {
    say('잘라낼 선택 영역 없음');
    return false;
  }
  const text = selectedCopyText(area);
  if (!(await writeClipboardOrReport(text))) return false;
  // the selection may have moved while the clipboard was written
  try {
    area.setSelectionRange(selection.start, selection.end);
  } catch {
    // keeps its own
  }
  return deleteSelectionOf(area, { label: '잘라내기', actionType: 'cut' });
}

export function paste() {
  say('일반 붙여넣기는 단축키(Ctrl+V)로만 이용');
  return false;
}

export async function pastePlainText() {
  const { area, source } = activeTarget();
  if (!area) return false;
  focusView(area);
  let text;
  try {
    text = await readClipboard();
  } catch (error) {
    fail(`클립보드 읽기 실패: ${errorText(error)}`);
    return false;
  }
  text = text === undefined || text === null ? '' : String(text);
  if (!text) {
    say('붙여넣을 텍스트 없음');
    return false;
  }
  views.flushDocumentInputUndoState();
  const selection = readSelection(area);
  const snapshot = views.captureDocumentSnapshot(source);
  const plan = planPlainTextPaste({
    source,
    raw: rawCode(),
    codeValue: area.value,
    selection,
    text,
    newInputDefaultColor: colorInputPolicy.getColorInputPolicy().newInputDefaultColor === true,
  });
  const changed = views.applyDocumentTextAction(plan.rawCode, {
    source, label: '텍스트로 붙여넣기', actionType: plan.actionType, selectionRestoreMode: 'collapse-end', snapshot,
    afterSelection: { start: plan.caret, end: plan.caret },
  });
  placeCaret(area, plan.caret);
  if (changed) views.refreshStatus('텍스트로 붙여넣기');
  return changed;
}

export function deleteSelection() {
  const { area } = activeTarget();
  if (!area) return false;
  focusView(area);
  const selection = readSelection(area);
  if (selection.end <= selection.start) return false;
  return deleteSelectionOf(area, { label: '삭제 완료', actionType: 'delete-selection' });
}

export function selectAll() {
  const { area } = activeTarget();
  if (!area) return false;
  focusView(area);
  area.select();
  say('모두 선택');
  return true;
}

export async function copyCurrentPath() {
  const doc = store.getActiveDocument();
  const text = doc ? (doc.currentFilePath || doc.currentFileName || '') : '';
  if (!text) {
    fail('복사할 현재 경로/파일명 없음');
    return false;
  }
  if (!(await writeClipboardOrReport(text))) return false;
  say('현재 경로/파일명 복사 완료');
  return true;
}

// ---- native copy and cut of the editor view ----

function onNativeClipboardEvent(event) {
  const editor = views.getEditorTextArea();
  if (!editor) return;
  if (event.target !== editor && document.activeElement !== editor) return;
  const selection = readSelection(editor);
  if (selection.end <= selection.start) return;
  const cutting = event.type === 'cut';
  const text = editorCopyText(rawCode(), selection.start, selection.end, copyPreferences());
  event.preventDefault();
  const afterWrite = () => {
    if (!cutting) {
      say('편집창 복사');
      return;
    }
    try {
      editor.setSelectionRange(selection.start, selection.end);
    } catch {
      // keeps its own
    }
    deleteSelectionOf(editor, { label: '잘라내기', actionType: 'cut' });
  };
  if (event.clipboardData) {
    event.clipboardData.setData('text/plain', text);
    event.stopPropagation();
    afterWrite();
    return;
  }
  writeClipboardOrReport(text).then((written) => {
    if (written) afterWrite();
  });
}

let nativeClipboardInstalled = false;

export function installEditorClipboardHandlers() {
  if (nativeClipboardInstalled || typeof document === 'undefined' || typeof document.addEventListener !== 'function') return;
  nativeClipboardInstalled = true;
  document.addEventListener('copy', onNativeClipboardEvent, true);
  document.addEventListener('cut', onNativeClipboardEvent, true);
}

installEditorClipboardHandlers();

// ---- text clean-up ----

export { applyTextCleanupOptions };

function cleanupCommand(options, label) {
  return () => {
    const result = applyTextCleanupOptions(options, label);
    if (result.changed) say(label);
    return result.changed;
  };
}

export const trimBoth = cleanupCommand({ trimDocumentEdges: true }, '양쪽 끝 공백 제거');
export const trimLineStart = cleanupCommand({ trimLineStart: true, includeTabsInLineTrim: true }, '행 시작 공백 제거');
export const trimLineEnd = cleanupCommand({ trimLineEnd: true, includeTabsInLineTrim: true }, '행 꼬리 공백 제거');
export const removeEol = cleanupCommand({ removeEol: true }, '줄바꿈 제거');
export const removeDuplicateEol = cleanupCommand({ removeDuplicateEol: true }, '중복 줄바꿈 제거');
export const removeEolAndSpaces = cleanupCommand({ removeEol: true, removeSpaces: true, removeTabs: true }, '줄바꿈 및 공백 제거');
export const removeTabs = cleanupCommand({ removeTabs: true }, '탭 문자 제거');

// ---- tab implementation ----

// Both tab commands change the whole document as one step and keep the selections where they were.
function applyTabCommand(rawCode, { source, snapshot, label, actionType }) {
  return views.applyDocumentTextAction(rawCode, { source, snapshot, label, actionType, selectionRestoreMode: 'preserve' });
}

export async function implementTabs() {
  const total = countRawTabs(rawCode());
  if (!total) {
    say('탭 구현: 변환할 탭 없음');
    return false;
  }
  const confirmed = await modal.showConfirmModal(
    `탭을 현재 글꼴/탭 너비 기준 검은 점·공백 조합으로 구현하시겠습니까?\n\n대상 탭: ${statusBar.formatCount(total)}개`,
    { title: '탭 구현 확인' },
  );
  if (!confirmed) {
    say('탭 구현 취소');
    return false;
  }
  views.flushDocumentInputUndoState();
  const { source } = activeTarget();
  const snapshot = views.captureDocumentSnapshot(source);
  const documentId = store.getActiveDocumentId();
  const before = rawCode();
  const message = '현재 글꼴/탭 너비 기준으로 탭을 변환하는 중입니다.';
  const overlay = showProgressOverlay({ title: '탭 구현 중', message });
  let result;
  try {
    result = await convertTabsToFillersAsync(before, {
      rendering: store.getActiveDocumentRendering(),
      editorElement: views.getEditorTextArea(),
      onProgress: ({ done, total: all }) => overlay.setProgress({
        done, total: all, message, detail: `${statusBar.formatCount(done)} / ${statusBar.formatCount(all)}개 탭 처리`,
      }),
    });
  } catch (error) {
    console.error('tab implementation failed', error);
    fail(`탭 구현 실패: ${errorText(error)}`);
    return false;
  } finally {
    overlay.close();
  }
  // a hand-over or a drop may have switched or changed the document under the overlay
  if (store.getActiveDocumentId() !== documentId || rawCode() !== before) {
    say('탭 구현 취소: 문서가 바뀌었습니다');
    return false;
  }
  if (!result.changed || !result.converted) {
    say('탭 구현: 변환할 탭 없음');
    return false;
  }
  return applyTabCommand(result.rawCode, { source, snapshot, label: `탭 구현: ${statusBar.formatCount(result.converted)}개`, actionType: 'implement-tabs' });
}

// ---- tab restoration ----

let rememberedRestoreScope = 'per-tab';

function restoreOption(name, value, labelText, checked) {
  const row = document.createElement('label');
  row.className = 'tab-restore-option';
  const radio = document.createElement('input');
  radio.type = 'radio';
  radio.name = name;
  radio.value = value;
  radio.checked = checked;
  const label = document.createElement('span');
  label.className = 'tab-restore-option-label';
  label.textContent = labelText;
  row.append(radio, label);
  return { row, radio };
}

// The restore dialog: resolves with { mode, customText, customScope } or null when cancelled.
function askRestoreChoice() {
  const body = document.createElement('div');
  body.className = 'tab-restore-body';
  const question = document.createElement('div');
  question.className = 'tab-restore-question';
  question.textContent = '탭 구현 흔적을 무엇으로 바꿀까요?';
  const name = `tab-restore-${Date.now()}`;
  const tabChoice = restoreOption(name, 'tab', '탭 문자로 복원', true);
  tabChoice.radio.dataset.initialFocus = 'true';
  const note = document.createElement('div');
  note.className = 'tab-restore-note';
  note.textContent = '정확한 복구가 어려울 수도 있습니다';
  tabChoice.row.append(note);
  const divider = document.createElement('hr');
  divider.className = 'tab-restore-divider';
  const customChoice = restoreOption(name, 'custom', '직접 입력한 문자열로 바꾸기', false);
  const controls = document.createElement('div');
  controls.className = 'tab-restore-custom-controls';
  const scope = document.createElement('select');
  scope.className = 'tab-restore-scope';
  for (const [value, text] of [['per-tab', '탭 당 1개'], ['all-consecutive', '모든 탭을 치환']]) {
    const option = document.createElement('option');
    option.value = value;
    option.textContent = text;
    scope.appendChild(option);
  }
  scope.value = rememberedRestoreScope;
  const input = document.createElement('input');
  input.type = 'text';
  input.className = 'tab-restore-custom-input';
  input.placeholder = '색상코드 포함 가능: 예) ÿc1---ÿc0';
  input.autocomplete = 'off';
  input.spellcheck = false;
  controls.append(scope, input);
  customChoice.row.append(controls);
  body.append(question, tabChoice.row, divider, customChoice.row);

  // the input stays focusable so that focusing it chooses its option; it only looks inactive
  const refresh = () => {
    const custom = customChoice.radio.checked;
    scope.disabled = !custom;
    input.classList.toggle('inactive', !custom);
    tabChoice.row.classList.toggle('selected', !custom);
    customChoice.row.classList.toggle('selected', custom);
  };
  input.addEventListener('focus', () => {
    customChoice.radio.checked = true;
    refresh();
  });
  tabChoice.radio.addEventListener('change', refresh);
  customChoice.radio.addEventListener('change', refresh);
  scope.addEventListener('change', () => {
    rememberedRestoreScope = scope.value === 'all-consecutive' ? 'all-consecutive' : 'per-tab';
  });
  refresh();

  const answer = modal.showModal({
    title: '탭 복원',
    body,
    windowClass: 'tab-restore-window',
    buttons: [
      { text: '확인', value: 'ok', default: true, shortcutKey: 'y' },
      { text: '취소', value: 'cancel', shortcutKey: 'n' },
    ],
  });
  input.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.isComposing) return;
    event.preventDefault();
    answer.close('ok');
  });
  return answer.then((value) => {
    if (value !== 'ok') return null;
    const custom = customChoice.radio.checked;
    return {
      mode: custom ? 'custom' : 'tab',
      customText: custom ? input.value : '',
      customScope: rememberedRestoreScope,
    };
  });
}

export async function restoreTabs() {
  const choice = await askRestoreChoice();
  if (!choice) {
    say('탭 복원 취소');
    return false;
  }
  views.flushDocumentInputUndoState();
  const { source } = activeTarget();
  const snapshot = views.captureDocumentSnapshot(source);
  const result = restoreTabFillers(rawCode(), choice);
  if (!result.changed || !result.restored) {
    say('탭 복원: 복원할 흔적 없음');
    return false;
  }
  return applyTabCommand(result.rawCode, { source, snapshot, label: `탭 복원: ${statusBar.formatCount(result.restored)}개`, actionType: 'restore-tabs' });
}

// ---- tool windows ----

export function openTextCleanupDialog() {
  return textCleanupWindow.openTextCleanupDialog();
}

export function openJsonKeyExtractDialog() {
  return jsonKeyExtractWindow.openJsonKeyExtractDialog();
}

export const textCleanupDialog = openTextCleanupDialog;
export const jsonKeyExtractDialog = openJsonKeyExtractDialog;
