import { fragmentVisibleText, makeRawCodePatch, normalizeClipboardToRawFragment } from '../rawCodeModel.js';
import { containsColorCodes } from '../colorText.js';
import * as store from '../state.js';
import * as preferences from '../preferences.js';
import { htmlToD2rRawFragment } from '../externalColorPaste.js';
import { revealLargeEditorFocusLine } from '../largeEditorViewport.js';
import { normalizeLineFeeds, mergeEditorVisibleTextIntoRawCode, rewriteCodeLineFeeds, patchVisibleRange } from './textMerge.js';
import { views, rawCode, readSelection, setSelection, statusMessage, focusWithoutScroll, largeActive } from './viewState.js';
import { captureDocumentSnapshot, snapshotWithRaw, getActiveTextArea } from './snapshots.js';
import { refusePausedCodeView, syncCodeFromDocument } from './codePause.js';
import { endTypingGroup, clearDocumentInputUndoState } from './undoSteps.js';
import { flushDocumentInputUndoState } from './pendingInput.js';
import { refreshStatus } from './status.js';
import { syncTextAreasFromState, applyDocumentTextAction } from './projection.js';

// ---------------------------------------------------------------------------
// Commands from the views: Enter and paste in the code view, Tab and paste in the editor
// ---------------------------------------------------------------------------

function insertCodeLiteral(fragment, label, actionType, restoreMode) {
  const value = normalizeLineFeeds(views.codeEl.value);
  const sel = readSelection(views.codeEl);
  const head = rewriteCodeLineFeeds(value.slice(0, sel.start)).text;
  const tail = rewriteCodeLineFeeds(value.slice(sel.end)).text;
  const piece = rewriteCodeLineFeeds(fragment).text;
  const next = head + piece + tail;
  const snapshot = captureDocumentSnapshot('code');
  const caret = head.length + piece.length;
  const changed = applyDocumentTextAction(next, {
    source: 'code', label, actionType, selectionRestoreMode: restoreMode, snapshot, afterSelection: { start: caret, end: caret },
  });
  focusWithoutScroll(views.codeEl);
  setSelection(views.codeEl, caret);
  return changed;
}

export function codeLineBreak() {
  const value = normalizeLineFeeds(views.codeEl.value);
  const sel = readSelection(views.codeEl);
  const next = value.slice(0, sel.start) + '\\n' + value.slice(sel.end);
  const snapshot = captureDocumentSnapshot('code');
  const changed = applyDocumentTextAction(next, {
    source: 'code', label: '줄바꿈 입력', actionType: 'insertLineBreak', snapshot,
    afterSelection: { start: sel.start + 2, end: sel.start + 2 },
  });
  setSelection(views.codeEl, sel.start + 2);
  return changed;
}

function readPreferencesSafe() {
  try {
    return preferences.getPreferences() || {};
  } catch {
    return {};
  }
}

// What a paste brings: a raw fragment, its label and action type; null when nothing.
export function buildPastePayload(plainText, html, prefs = {}) {
  const text = plainText === undefined || plainText === null ? '' : String(plainText);
  if (html) {
    let result = null;
    try {
      result = htmlToD2rRawFragment(html, { plainText: text, preferences: prefs });
    } catch {
      result = null;
    }
    if (result && (result.rawFragment || result.text)) {
      const fragment = result.rawFragment || normalizeClipboardToRawFragment(result.text, { preserveColorCodes: true });
      if (result.hadMappedColor) {
        return { rawFragment: fragment, label: '외부 색상 근사 붙여넣기', actionType: 'paste-external-color' };
      }
      return { rawFragment: fragment, label: '붙여넣기', actionType: 'paste-html' };
    }
  }
  if (text) {
    const fragment = normalizeClipboardToRawFragment(text, { preserveColorCodes: true });
    if (containsColorCodes(text)) {
      return { rawFragment: fragment, label: '색상 코드 포함 붙여넣기', actionType: 'paste-colored-document' };
    }
    return { rawFragment: fragment, label: '붙여넣기', actionType: 'paste-plain-document' };
  }
  return null;
}

function clipboardPayload(event) {
  const data = event.clipboardData;
  if (!data) return null;
  return buildPastePayload(data.getData('text/plain'), data.getData('text/html'), readPreferencesSafe());
}

export function onCodePaste(event) {
  if (views.codePaused) {
    event.preventDefault();
    refusePausedCodeView();
    return;
  }
  endTypingGroup();
  const payload = clipboardPayload(event);
  event.preventDefault();
  if (!payload) return;
  // the code view shows the raw code: the fragment goes in as it is
  const changed = insertCodeLiteral(payload.rawFragment, payload.label, payload.actionType, 'collapse-end');
  if (!changed) syncCodeFromDocument();
}

export function onEditorPaste(event) {
  if (store.state.isSyncing || views.composingElement === views.editorEl) return;
  const payload = clipboardPayload(event);
  if (!payload) return;
  event.preventDefault();
  endTypingGroup();
  flushDocumentInputUndoState();
  const sel = readSelection(views.editorEl);
  const snapshot = captureDocumentSnapshot('editor');
  const caret = sel.start + fragmentVisibleText(payload.rawFragment).length;
  const patch = patchVisibleRange(rawCode(), sel.start, sel.end, payload.rawFragment);
  // the large viewport lays out the new text around the caret set next, and brings it into view
  const changed = applyDocumentTextAction(patch.rawCode, {
    source: 'editor', label: payload.label, actionType: payload.actionType, selectionRestoreMode: 'collapse-end', snapshot,
    afterSelection: { start: caret, end: caret }, change: patch.change, editorSelectionNext: { start: caret, end: caret },
  });
  if (!changed) statusMessage(`${payload.label}: 변경 없음`);
  focusWithoutScroll(views.editorEl);
  setSelection(views.editorEl, caret);
  if (changed) revealLargeEditorFocusLine();
}

export function insertEditorTab() {
  flushDocumentInputUndoState();
  const snapshot = captureDocumentSnapshot('editor');
  const sel = readSelection(views.editorEl);
  const raw = rawCode();
  const patch = makeRawCodePatch(raw, sel.start, sel.end, '\t');
  if (patch.rawCode === raw) {
    statusMessage('탭 입력: 변경 없음');
    return;
  }
  clearDocumentInputUndoState();
  const after = snapshotWithRaw('editor', patch.rawCode);
  after.editorSelection = { start: sel.start + 1, end: sel.start + 1 };
  store.recordEditAction({
    before: snapshot, after, actionType: 'insert-tab', activeView: 'editor', mergeKey: null, merge: false,
    selectionRestoreMode: 'preserve', storageMode: largeActive() ? 'delta' : 'full',
  });
  store.setRawCode(patch.rawCode, 'editor');
  syncTextAreasFromState('탭 입력');
  focusWithoutScroll(views.editorEl);
  setSelection(views.editorEl, sel.start + 1);
  refreshStatus('탭 입력');
}

export function insertAtActiveView({ codeLiteral, editorText, label = '입력' } = {}) {
  const el = getActiveTextArea();
  if (el === views.codeEl && views.codeEl && !views.codePaused) {
    const text = codeLiteral ?? editorText ?? '';
    const changed = insertCodeLiteral(String(text), label, 'insert', 'collapse-end');
    refreshStatus(label);
    return changed;
  }
  if (!views.editorEl) return false;
  const text = normalizeLineFeeds(editorText ?? codeLiteral ?? '');
  flushDocumentInputUndoState();
  const sel = readSelection(views.editorEl);
  const value = normalizeLineFeeds(views.editorEl.value);
  const snapshot = captureDocumentSnapshot('editor');
  const next = mergeEditorVisibleTextIntoRawCode(rawCode(), value.slice(0, sel.start) + text + value.slice(sel.end), {
    inputType: 'insertReplacementText',
    data: text,
    beforeSelection: sel,
    newInputDefaultColor: false,
  });
  const changed = applyDocumentTextAction(next, {
    source: 'editor', label, actionType: 'insert', selectionRestoreMode: 'collapse-end', snapshot,
  });
  focusWithoutScroll(views.editorEl);
  setSelection(views.editorEl, sel.start + text.length);
  refreshStatus(label);
  return changed;
}
