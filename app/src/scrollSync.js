// Scroll synchronisation: the code view follows the editor's caret and scroll. The code view never
// moves the editor, so that scrolls cannot echo between the two.

import { state, getActiveDocumentId } from './state.js';
import { parseRawCode } from './rawCodeModel.js';
import { offsetToLineNumber } from './textCodec.js';
import { lineAtScrollTop } from './lineNumbers.js';
import { isCodePaneDisplayPaused, isCodeSyncAfterFrameQueued } from './syncViews.js';
import { measureTextareaOffsetTop, controlWraps } from './codeOffsetMeasure.js';

export const CODE_SYNC_TARGET_EVENT = 'glsm-code-sync-target';
// sent when the code view took a typed key's text after the key's frame
export const CODE_TOOK_KEY_EVENT = 'glsm-code-view-took-key';

export function initScrollSync() {}

// Line and column of an offset in a text (1-based line, column in units from the line start).
export function lineAndColumn(text, offset) {
  const s = String(text ?? '');
  const at = Math.max(0, Math.min(s.length, Number(offset) || 0));
  const lineStart = s.lastIndexOf('\n', at - 1) + 1;
  return { offset: at, line: offsetToLineNumber(s, at), column: at - lineStart };
}

// Raw start of a 1-based editor line; the raw length when the line has no entry.
export function rawOffsetOfEditorLine(model, rawLength, editorLine) {
  const entry = model && Array.isArray(model.lineIndex) ? model.lineIndex[editorLine - 1] : undefined;
  if (!entry) return rawLength;
  return Math.max(0, Math.min(rawLength, Number(entry.rawOffset) || 0));
}

export function characterWidthOf(control) {
  const style = getComputedStyle(control);
  const size = parseFloat(style.fontSize);
  try {
    const canvas = characterWidthOf.canvas || (characterWidthOf.canvas = document.createElement('canvas'));
    const context = canvas.getContext('2d');
    if (context) {
      context.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      return Math.max(1, context.measureText('0000000000').width / 10);
    }
  } catch {
    // no drawing context
  }
  return 0.62 * (Number.isFinite(size) ? size : 13);
}

export function controlLineHeight(control, fallback) {
  const style = getComputedStyle(control);
  const lh = parseFloat(style.lineHeight);
  if (Number.isFinite(lh) && lh > 0) return lh;
  const size = parseFloat(style.fontSize);
  return 1.45 * (Number.isFinite(size) ? size : fallback / 1.45);
}

// Top of an offset's row in a control's text, from the padding box's top, ignoring scroll. Used
// by the scrolling here and by the highlight bar.
export function offsetRowTop(control, offset, lineHeight, { includePadding = false } = {}) {
  const { line, column } = lineAndColumn(control.value, offset);
  const style = getComputedStyle(control);
  const padTop = parseFloat(style.paddingTop) || 0;
  if (!controlWraps(control)) return (includePadding ? padTop : 0) + (line - 1) * lineHeight;
  const measured = measureTextareaOffsetTop(control, offset);
  if (Number.isFinite(measured)) return measured;
  const content = Math.max(1, control.clientWidth - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0));
  const rows = Math.floor((column * characterWidthOf(control)) / content);
  return (includePadding ? padTop : 0) + (line - 1) * lineHeight + rows * lineHeight;
}

export function scrollCodeViewToOffset(codeEl, offset) {
  if (!codeEl) return;
  const { offset: at, column } = lineAndColumn(codeEl.value, offset);
  const lineHeight = controlLineHeight(codeEl, 15);
  const top = offsetRowTop(codeEl, at, lineHeight);
  if (controlWraps(codeEl)) {
    codeEl.scrollLeft = 0;
  } else {
    const maxLeft = Math.max(0, codeEl.scrollWidth - codeEl.clientWidth);
    const left = column * characterWidthOf(codeEl) - codeEl.clientWidth * 0.35;
    codeEl.scrollLeft = Math.max(0, Math.min(maxLeft, left));
  }
  const maxTop = Math.max(0, codeEl.scrollHeight - codeEl.clientHeight);
  const wanted = top - Math.max(0, (codeEl.clientHeight - lineHeight) * 0.5);
  codeEl.scrollTop = Math.max(0, Math.min(maxTop, wanted));
}

function paused() {
  try {
    return isCodePaneDisplayPaused();
  } catch {
    return false;
  }
}

// A caret moved or a scroll made by a typed key follows into the code view once that view has
// taken the key's text after the key's frame: a reading of the code view's rows at the key, or in
// the next frame's scroll event, would lay the page out before that frame, over a text about to be
// replaced. It follows only for the document it was asked for (a caret also only for the same text
// and caret); the latest activity of the editor takes the place of an earlier one.
let waitingActivity = null;
let tookKeyListener = false;

function caretState(editorEl) {
  return { documentId: getActiveDocumentId(), rawCode: String(state.rawCode ?? ''), start: editorEl.selectionStart, end: editorEl.selectionEnd };
}

function sameCaretState(a, b) {
  return a.documentId === b.documentId && a.rawCode === b.rawCode && a.start === b.start && a.end === b.end;
}

function onCodeTookKey() {
  const waiting = waitingActivity;
  waitingActivity = null;
  const editorEl = document.getElementById('editorText');
  if (!waiting || !editorEl) return;
  const now = caretState(editorEl);
  if (waiting.kind === 'scroll' ? waiting.state.documentId !== now.documentId : !sameCaretState(waiting.state, now)) return;
  handleViewActivity(waiting.kind, 'editor');
}

export function handleViewActivity(kind, view) {
  if (!state.scrollSyncEnabled || kind === 'change' || view !== 'editor' || paused()) return;
  if (typeof document === 'undefined') return;
  const editorEl = document.getElementById('editorText');
  const codeEl = document.getElementById('codeText');
  if (!editorEl || !codeEl) return;
  if ((kind === 'cursor' || kind === 'scroll') && isCodeSyncAfterFrameQueued()) {
    if (!tookKeyListener) {
      tookKeyListener = true;
      window.addEventListener(CODE_TOOK_KEY_EVENT, onCodeTookKey);
    }
    waitingActivity = { kind, state: caretState(editorEl) };
    return;
  }
  waitingActivity = null;
  let editorLine;
  if (kind === 'cursor') editorLine = offsetToLineNumber(editorEl.value, editorEl.selectionStart);
  else if (kind === 'scroll') editorLine = lineAtScrollTop();
  else return;
  const raw = String(state.rawCode ?? '');
  const rawOffset = rawOffsetOfEditorLine(parseRawCode(raw), raw.length, editorLine);
  scrollCodeViewToOffset(codeEl, rawOffset);
  window.dispatchEvent(new CustomEvent(CODE_SYNC_TARGET_EVENT, { detail: { rawOffset, editorLine } }));
}
