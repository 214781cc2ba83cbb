// The two document views (code view with the raw code, editor view with the visible text),
// kept equal to the active document, and the one path every command edit takes.
import {
  normalizeRawCode as modelNormalizeRawCode,
  rawCodeToVisibleText,
  rawOffsetAtVisibleOffset,
  primeRawIndexAfterPlainInsert,
  makeRawCodePatch,
  normalizePlainTextToRawFragment,
  normalizeClipboardToRawFragment,
  normalizeInitialDefaultColorToken,
} from './rawCodeModel.js';
import { containsColorCodes } from './colorText.js';
import { hasColorTarget } from './rawCodeModel.js';
import * as store from './state.js';
import * as statusBar from './statusBar.js';
import * as floatingWindow from './floatingWindow.js';
import * as preferences from './preferences.js';
import * as documentTabs from './documentTabs.js';
import * as largeText from './largeTextMode.js';
import * as viewport from './largeEditorViewport.js';
import * as gutter from './lineNumbers.js';
import { getColorInputPolicy } from './colorInputPolicy.js';
import { htmlToD2rRawFragment } from './externalColorPaste.js';

export const COMPOSITION_CODE_SYNC_DELAY_MS = 260;
export const TYPING_GROUP_IDLE_MS = 650;
export const LARGE_DEFERRED_UNDO_IDLE_MS = 1100;
export const LARGE_INPUT_STATUS_THROTTLE_MS = 180;
export const CODE_PANE_PAUSED_STATUS = 'Live 중지 (대용량모드)';
export const CODE_PANE_PAUSED_STATUS_DETAIL = '편집/저장은 정상처리됨';
const COMPOSITION_GUARD_UNITS = 32;
const SEAM_GUARD_UNITS = 6;
const CODE_LABEL = '코드창';
const EDITOR_LABEL = '편집창';

const NAVIGATION_KEYS = new Set([
  'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown', 'Escape',
]);

// ---------------------------------------------------------------------------
// Pure helpers (exported for tests)
// ---------------------------------------------------------------------------

// Most texts hold no CR at all; skip the rewrite (and its copy of a long document) for them.
function normalizeLineFeeds(text) {
  const value = String(text ?? '');
  return value.indexOf('\r') === -1 ? value : value.replace(/\r\n?/g, '\n');
}

function normalizeRawCode(text) {
  const value = String(text ?? '');
  return value.indexOf('\r') === -1 ? value : modelNormalizeRawCode(value);
}

function clamp(value, min, max) {
  const n = Number(value);
  if (!Number.isFinite(n)) return min;
  return Math.max(min, Math.min(max, Math.trunc(n)));
}

// Common prefix, then common suffix of what is left: the changed span in both texts.
export function diffSpan(before, after) {
  const a = String(before);
  const b = String(after);
  const max = Math.min(a.length, b.length);
  let start = 0;
  while (start < max && a.charCodeAt(start) === b.charCodeAt(start)) start += 1;
  let suffix = 0;
  const limit = max - start;
  while (suffix < limit && a.charCodeAt(a.length - 1 - suffix) === b.charCodeAt(b.length - 1 - suffix)) suffix += 1;
  return { start, beforeEnd: a.length - suffix, afterEnd: b.length - suffix };
}

// A command's text was made from `base`, but pending input turned `base` into `ours` first (a
// composition committed by the command's own flush). Both changes are kept when they touch
// different parts of the text; null when they overlap.
export function rebaseCommandText(base, ours, theirs) {
  const a = diffSpan(base, ours);
  const b = diffSpan(base, theirs);
  const mine = ours.slice(a.start, a.afterEnd);
  const other = theirs.slice(b.start, b.afterEnd);
  if (a.beforeEnd <= b.start) {
    return base.slice(0, a.start) + mine + base.slice(a.beforeEnd, b.start) + other + base.slice(b.beforeEnd);
  }
  if (b.beforeEnd <= a.start) {
    return base.slice(0, b.start) + other + base.slice(b.beforeEnd, a.start) + mine + base.slice(a.beforeEnd);
  }
  return null;
}

// How an input counts for the undo history.
export function classifyInput(inputType, data) {
  const type = String(inputType || '');
  const text = data === null || data === undefined ? '' : String(data);
  const lineBreakData = text === '\n' || text === '\r';
  if (type === 'insertText' || type === 'insertCompositionText' || type === 'insertReplacementText' || (!type && text)) {
    return { typingLike: !lineBreakData, boundary: lineBreakData, restoreMode: 'preserve', actionType: 'typing' };
  }
  if (type === 'insertParagraph' || type === 'insertLineBreak') {
    return { typingLike: false, boundary: true, restoreMode: 'preserve', actionType: type };
  }
  if (type === 'insertFromPaste' || type === 'insertFromDrop' || type === 'insertFromYank') {
    return { typingLike: false, boundary: true, restoreMode: 'collapse-end', actionType: type };
  }
  if (type.startsWith('delete')) {
    return { typingLike: false, boundary: true, restoreMode: 'collapse-start', actionType: type };
  }
  if (type.startsWith('history')) {
    return { typingLike: false, boundary: true, restoreMode: 'preserve', actionType: type };
  }
  return { typingLike: false, boundary: true, restoreMode: 'preserve', actionType: type || 'input-command' };
}

export function replacementFragment(text, newInputDefaultColor = false) {
  const value = normalizeLineFeeds(text);
  if (!value) return '';
  if (newInputDefaultColor) {
    return normalizeClipboardToRawFragment(value, { activeColor: '\u00ffc0', preserveColorCodes: false });
  }
  return normalizePlainTextToRawFragment(value);
}

const BACKWARD_DELETES = new Set(['deleteContentBackward', 'deleteWordBackward', 'deleteHardLineBackward', 'deleteSoftLineBackward']);
const FORWARD_DELETES = new Set(['deleteContentForward', 'deleteWordForward', 'deleteHardLineForward', 'deleteSoftLineForward']);
const LARGE_PLAIN_TYPES = new Set(['insertText', 'insertCompositionText', 'insertReplacementText', 'deleteContentBackward', 'deleteContentForward']);
const PLAIN_UNSAFE = /[\u00ff\\\n\r]/;

let lastMergePath = '';
// true when the merge's result shows exactly the editor's text (no re-projection needed)
let lastMergeKeptEditorText = false;

// Merge the editor's text (visible text after the control changed it) into the previous raw code.
// options: inputType, data, beforeSelection {start, end} in visible offsets, newInputDefaultColor,
// largePlain (large-document mode is on and the last analysis found the raw code plain).
export function mergeEditorVisibleTextIntoRawCode(previousRawCode, editorText, options = {}) {
  const prev = normalizeRawCode(previousRawCode);
  const next = normalizeLineFeeds(editorText);
  const inputType = String(options.inputType || '');
  const data = options.data === null || options.data === undefined ? '' : String(options.data);
  const colorOption = options.newInputDefaultColor === true;
  const sel = options.beforeSelection || { start: 0, end: 0 };
  const isDelete = inputType.startsWith('delete');
  lastMergeKeptEditorText = false;

  // 1. Large plain document: raw code and visible text are the same string.
  if (options.largePlain && !colorOption && LARGE_PLAIN_TYPES.has(inputType) && !PLAIN_UNSAFE.test(data)) {
    const length = prev.length;
    let start = clamp(Math.min(sel.start, sel.end), 0, length);
    let end = clamp(Math.max(sel.start, sel.end), start, length);
    if (isDelete) {
      if (start === end) {
        if (inputType === 'deleteContentBackward') start = Math.max(0, start - 1);
        else end = Math.min(length, end + 1);
      }
      if (next.length === length - (end - start)) {
        lastMergePath = 'large-plain-delete';
        lastMergeKeptEditorText = true;
        return prev.slice(0, start) + prev.slice(end);
      }
    } else {
      let inserted = data;
      if (!inserted) {
        const tail = length - end;
        const middleEnd = next.length - tail;
        if (middleEnd >= start && next.startsWith(prev.slice(0, start)) && next.endsWith(prev.slice(end))) {
          inserted = next.slice(start, middleEnd);
          if (PLAIN_UNSAFE.test(inserted)) inserted = null;
        } else {
          inserted = null;
        }
      }
      if (inserted !== null) {
        lastMergePath = 'large-plain-insert';
        lastMergeKeptEditorText = next.length === length - (end - start) + inserted.length;
        return prev.slice(0, start) + inserted + prev.slice(end);
      }
    }
  }

  const visible = rawCodeToVisibleText(prev);
  const vLength = visible.length;
  const selStart = clamp(Math.min(sel.start, sel.end), 0, vLength);
  const selEnd = clamp(Math.max(sel.start, sel.end), selStart, vLength);

  // 1b. Large coloured document, a typed character at a caret: insert it through the raw
  // index instead of a parse of the whole text. The result is the patch's own (a collapsed
  // insertion needs no clean-up while the text has a target).
  if (options.large && !colorOption && selStart === selEnd && data && !PLAIN_UNSAFE.test(data)
    && (inputType === 'insertText' || inputType === 'insertReplacementText' || inputType === 'insertCompositionText')
    && next.length === vLength + data.length
    && next.startsWith(data, selStart)
    && next.slice(Math.max(0, selStart - COMPOSITION_GUARD_UNITS), selStart) === visible.slice(Math.max(0, selStart - COMPOSITION_GUARD_UNITS), selStart)
    && next.slice(selStart + data.length, selStart + data.length + COMPOSITION_GUARD_UNITS) === visible.slice(selStart, selStart + COMPOSITION_GUARD_UNITS)
    && hasColorTarget(visible)) {
    const rawStart = rawOffsetAtVisibleOffset(prev, selStart, 'start');
    const rawCode = prev.slice(0, rawStart) + data + prev.slice(rawStart);
    if (!insertionFormsToken(prev, rawStart, data)) {
      primeRawIndexAfterPlainInsert(prev, rawCode, {
        rawStart, rawFragment: data, visibleStart: selStart, insertedVisibleText: data,
      });
      lastMergeKeptEditorText = true;
    }
    lastMergePath = 'large-local-insert';
    return rawCode;
  }

  // 2. Deletes.
  if (isDelete) {
    let start = selStart;
    let end = selEnd;
    if (start === end) {
      if (BACKWARD_DELETES.has(inputType)) start = Math.max(0, start - 1);
      else if (FORWARD_DELETES.has(inputType)) end = Math.min(vLength, end + 1);
    }
    if (next !== visible.slice(0, start) + visible.slice(end)) {
      const span = diffSpan(visible, next);
      start = span.start;
      end = span.beforeEnd;
      if (span.afterEnd > span.start) {
        // the control replaced rather than removed: keep what it put in
        lastMergePath = 'delete-span-replace';
        return makeRawCodePatch(prev, start, end, replacementFragment(next.slice(span.start, span.afterEnd), colorOption)).rawCode;
      }
    }
    lastMergePath = 'delete';
    return makeRawCodePatch(prev, start, end, '').rawCode;
  }

  // 3. Inserts that carry their text.
  if ((inputType.startsWith('insert') || !inputType) && data) {
    lastMergePath = 'insert-data';
    return makeRawCodePatch(prev, selStart, selEnd, replacementFragment(data, colorOption)).rawCode;
  }

  // 4. Inserts without data: the text between the untouched head and tail.
  if (visible === next) {
    lastMergePath = 'unchanged';
    return prev;
  }
  if (inputType.startsWith('insert')) {
    const head = visible.slice(0, selStart);
    const tail = visible.slice(selEnd);
    let replacement = '';
    if (next.length >= head.length + tail.length && next.startsWith(head) && next.endsWith(tail)) {
      replacement = next.slice(head.length, next.length - tail.length);
    }
    if (replacement || inputType === 'insertText' || inputType === 'insertCompositionText' || inputType === 'insertReplacementText') {
      lastMergePath = 'insert-between';
      return makeRawCodePatch(prev, selStart, selEnd, replacementFragment(replacement, colorOption)).rawCode;
    }
  }

  // 5. Anything else: the span that differs.
  const span = diffSpan(visible, next);
  lastMergePath = 'span';
  return makeRawCodePatch(prev, span.start, span.beforeEnd, replacementFragment(next.slice(span.start, span.afterEnd), colorOption)).rawCode;
}

// Offset in a text typed as raw code, counted in visible units of what it becomes.
export function mapTypedOffsetToVisible(text, offset) {
  const value = String(text ?? '');
  const limit = clamp(offset, 0, value.length);
  let i = 0;
  let count = 0;
  while (i < limit) {
    if (value.charCodeAt(i) === 0xff && value[i + 1] === 'c' && i + 3 <= limit) {
      i += 3;
    } else if (value[i] === '\\' && value[i + 1] === 'n' && i + 2 <= limit) {
      i += 2;
      count += 1;
    } else if (value[i] === '\\' && value[i + 1] === 'u' && i + 6 <= limit && /^[0-9a-fA-F]{4}$/.test(value.slice(i + 2, i + 6))) {
      i += 6;
      count += 1;
    } else {
      i += 1;
      count += 1;
    }
  }
  return count;
}

// The code view's line-feed rule: every real line feed becomes the two characters \n.
export function rewriteCodeLineFeeds(text, caret) {
  const value = normalizeLineFeeds(text);
  const result = { text: value.replace(/\n/g, '\\n') };
  if (caret !== undefined) {
    const at = clamp(caret, 0, value.length);
    let before = 0;
    for (let i = value.indexOf('\n'); i !== -1 && i < at; i = value.indexOf('\n', i + 1)) before += 1;
    result.caret = at + before;
  }
  return result;
}

function isTokenAt(text, i) {
  if (text.charCodeAt(i) === 0xff && text[i + 1] === 'c' && i + 3 <= text.length) return 3;
  if (text[i] === '\\' && text[i + 1] === 'n') return 2;
  if (text[i] === '\\' && text[i + 1] === 'u' && i + 6 <= text.length && /^[0-9a-fA-F]{4}$/.test(text.slice(i + 2, i + 6))) return 6;
  return 0;
}

// True when the inserted text would complete a token with the raw units around the insertion.
export function insertionFormsToken(rawCode, rawStart, inserted) {
  const before = rawCode.slice(Math.max(0, rawStart - SEAM_GUARD_UNITS), rawStart);
  const after = rawCode.slice(rawStart, rawStart + SEAM_GUARD_UNITS);
  const joined = before + inserted + after;
  const insertStart = before.length;
  const insertEnd = insertStart + inserted.length;
  for (let i = 0; i < insertEnd; i += 1) {
    const length = isTokenAt(joined, i);
    if (length && i + length > insertStart && i < insertEnd) return true;
  }
  return false;
}

// Raw code of an editor composition at its commit. Returns {rawCode, direct, builder}.
export function buildCompositionRawCode(snapshotRawCode, beforeSelection, editorValue, options = {}) {
  const prev = normalizeRawCode(snapshotRawCode);
  const next = normalizeLineFeeds(editorValue);
  const sel = beforeSelection || { start: 0, end: 0 };
  const caret = options.caret === undefined ? next.length : Number(options.caret);
  const colorOption = options.newInputDefaultColor === true;
  const guard = COMPOSITION_GUARD_UNITS;

  const guardedInsert = (base, start, end) => {
    const inserted = next.length - base.length + (end - start);
    if (inserted < 0) return null;
    const insertedEnd = start + inserted;
    if (insertedEnd > next.length || insertedEnd > caret) return null;
    const text = next.slice(start, insertedEnd);
    if (PLAIN_UNSAFE.test(text)) return null;
    const from = Math.max(0, start - guard);
    if (base.slice(from, start) !== next.slice(from, start)) return null;
    if (next.slice(insertedEnd, insertedEnd + guard) !== base.slice(end, end + guard)) return null;
    return text;
  };

  if (options.large && !colorOption) {
    if (options.rawPlain && prev.indexOf('\u00ff') === -1 && prev.indexOf('\\') === -1) {
      const start = clamp(Math.min(sel.start, sel.end), 0, prev.length);
      const end = clamp(Math.max(sel.start, sel.end), start, prev.length);
      const text = guardedInsert(prev, start, end);
      if (text !== null) {
        return { rawCode: prev.slice(0, start) + text + prev.slice(end), direct: true, builder: 'plain-range' };
      }
    }
    if (Number(sel.start) === Number(sel.end)) {
      const visible = rawCodeToVisibleText(prev);
      const start = clamp(sel.start, 0, visible.length);
      const text = guardedInsert(visible, start, start);
      if (text) {
        const rawStart = rawOffsetAtVisibleOffset(prev, start, 'start');
        if (!insertionFormsToken(prev, rawStart, text)) {
          const rawCode = prev.slice(0, rawStart) + text + prev.slice(rawStart);
          primeRawIndexAfterPlainInsert(prev, rawCode, {
            rawStart, rawFragment: text, visibleStart: start, insertedVisibleText: text,
          });
          return { rawCode, direct: true, builder: 'local-guard' };
        }
      }
    }
  }
  const rawCode = mergeEditorVisibleTextIntoRawCode(prev, next, {
    inputType: 'insertCompositionText',
    data: '',
    beforeSelection: sel,
    newInputDefaultColor: colorOption,
    largePlain: Boolean(options.large && options.rawPlain),
  });
  return { rawCode, direct: false, builder: 'model-merge' };
}

// ---------------------------------------------------------------------------
// Pointer and scroll guards of the large-document editor (pure decisions)
// ---------------------------------------------------------------------------

export const USER_SCROLL_WHEEL_WINDOW_MS = 250;
export const USER_SCROLL_BAR_WINDOW_MS = 1500;
export const USER_SCROLL_VALID_MS = 5000;
export const RECENT_COMPOSITION_WINDOW_MS = 750;
export const SCROLL_GUARD_MS = 260;
export const POINTER_INTENT_MAX_AGE_MS = 2500;
const SCROLL_BAR_MIN_BAND_PX = 12;
const REVEAL_MARGIN_PX = 12;

// Which scroll bar a press at (x, y) hits: 'vertical', 'horizontal' or ''. A bar counts only
// when the content overflows in its direction; its band is as wide as the bar, at least 12 px.
// metrics: rect {left, top, right, bottom}, clientWidth/Height, offsetWidth/Height,
// scrollWidth/Height, border {left, top, right, bottom}.
export function editorScrollBarAt(x, y, metrics) {
  if (!metrics || !metrics.rect) return '';
  const rect = metrics.rect;
  const border = metrics.border || {};
  const bl = Number(border.left) || 0;
  const br = Number(border.right) || 0;
  const bt = Number(border.top) || 0;
  const bb = Number(border.bottom) || 0;
  if (!(x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom)) return '';
  const verticalBar = Math.max(0, (Number(metrics.offsetWidth) || 0) - (Number(metrics.clientWidth) || 0) - bl - br);
  const horizontalBar = Math.max(0, (Number(metrics.offsetHeight) || 0) - (Number(metrics.clientHeight) || 0) - bt - bb);
  const overflowsY = (Number(metrics.scrollHeight) || 0) > (Number(metrics.clientHeight) || 0);
  const overflowsX = (Number(metrics.scrollWidth) || 0) > (Number(metrics.clientWidth) || 0);
  if (overflowsY && x >= rect.right - br - Math.max(SCROLL_BAR_MIN_BAND_PX, verticalBar)) return 'vertical';
  if (overflowsX && y >= rect.bottom - bb - Math.max(SCROLL_BAR_MIN_BAND_PX, horizontalBar)) return 'horizontal';
  return '';
}

// Whether a press on the editor's content records a pointer intent: large mode, no native drag
// owning the selection, and an editor composition whose commit is (or was just) in play.
export function shouldRecordPointerIntent({
  large, onContent, pointerSelectionActive, commitPending, compositionRunning, lastCompositionEndAt, at,
} = {}) {
  if (!large || !onContent || pointerSelectionActive) return false;
  if (commitPending || compositionRunning) return true;
  const end = Number(lastCompositionEndAt) || 0;
  return end > 0 && Number(at) - end >= 0 && Number(at) - end <= RECENT_COMPOSITION_WINDOW_MS;
}

// Offset in a non-wrapping editor's value under a press point.
// layout: boxLeft, boxTop, scrollTop, scrollLeft, paddingTop, paddingLeft, lineHeight.
// measure(text) gives the rendered width of a text in the editor's font.
export function caretOffsetAtPoint(value, x, y, layout, measure) {
  const text = String(value ?? '');
  const lineHeight = Number(layout.lineHeight) > 0 ? Number(layout.lineHeight) : 16;
  const row = Math.floor((y - layout.boxTop + (Number(layout.scrollTop) || 0) - (Number(layout.paddingTop) || 0)) / lineHeight);
  let lineStart = 0;
  for (let r = 0; r < row; r += 1) {
    const next = text.indexOf('\n', lineStart);
    if (next === -1) return text.length;
    lineStart = next + 1;
  }
  let lineEnd = text.indexOf('\n', lineStart);
  if (lineEnd === -1) lineEnd = text.length;
  const line = text.slice(lineStart, lineEnd);
  const px = Math.max(0, x - layout.boxLeft + (Number(layout.scrollLeft) || 0) - (Number(layout.paddingLeft) || 0));
  // largest prefix whose width is at most px
  let lo = 0;
  let hi = line.length;
  while (lo < hi) {
    const mid = Math.ceil((lo + hi) / 2);
    if (measure(line.slice(0, mid)) <= px) lo = mid;
    else hi = mid - 1;
  }
  let column = lo;
  if (column < line.length) {
    const here = measure(line.slice(0, column));
    const next = measure(line.slice(0, column + 1));
    if (next - px < px - here) column += 1;
  }
  // never between the two halves of a surrogate pair
  const code = line.charCodeAt(column - 1);
  if (column > 0 && column < line.length && code >= 0xd800 && code <= 0xdbff) column -= 1;
  return lineStart + column;
}

// Scroll left that brings a caret at caretX back into a view, or null when it is in sight.
export function horizontalRevealTarget(caretX, scrollLeft, clientWidth) {
  const left = Number(scrollLeft) || 0;
  const width = Number(clientWidth) || 0;
  if (caretX >= left + REVEAL_MARGIN_PX && caretX <= left + width - REVEAL_MARGIN_PX) return null;
  const target = Math.max(0, Math.floor(caretX - width / 2));
  return Math.abs(target - left) < 1 ? null : target;
}

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------

let codeEl = null;
let editorEl = null;
let onChangeCallback = null;
let initialized = false;

// typing and undo groups
const beforeInputRecords = new Map();
let typingGroup = null;
let typingGroupTimer = 0;
let largeDeferredUndoGroup = null;
let largeDeferredTimer = 0;

// composition
let composingElement = null;
let compositionSnapshot = null;
let pendingCompositionCommit = null;
let compositionCommitCounter = 0;
let nativeCompositionMode = false;
let lastLargeCompositionEndAt = 0;

// large-mode pointer and scroll guards
let userScrollWindowUntil = 0;
let lastUserScrollGestureAt = 0;
let rememberedUserScroll = null;
let pointerIntent = null;
let editorPress = null;
let lastPointerDownPoint = null;
let scrollGuard = null;

// code-view pause and deferred update
let codePaused = false;
let pauseNotice = null;
let deferredCodeTimer = 0;

// status throttle
let lastLargeStatusAt = 0;
let pendingStatusTimer = 0;

// width measurement
let measureEl = null;
let measureStyleKey = '';
let measureCanvas = null;

// ---------------------------------------------------------------------------
// Small page helpers
// ---------------------------------------------------------------------------

function now() {
  return typeof performance !== 'undefined' ? performance.now() : Date.now();
}

function dispatch(name, detail) {
  try {
    window.dispatchEvent(new CustomEvent(name, { detail }));
  } catch {
    // a failing listener must not break the edit
  }
}

function isDeveloperMode() {
  return typeof document !== 'undefined' && document.documentElement?.dataset.developerMode === 'true';
}

function writeDiagnostic(key, value) {
  if (!isDeveloperMode()) return;
  const root = document.documentElement;
  const text = String(value);
  if (root.dataset[key] !== text) root.dataset[key] = text;
}

function viewOf(el) {
  return el && el === codeEl ? 'code' : 'editor';
}

function controlOf(view) {
  return view === 'code' ? codeEl : editorEl;
}

function activeDocId() {
  try {
    return store.getActiveDocument().id;
  } catch {
    return store.state?.activeDocumentId ?? null;
  }
}

function rawCode() {
  return String(store.state.rawCode ?? '');
}

function readSelection(el) {
  if (!el) return { start: 0, end: 0 };
  try {
    const start = Number(el.selectionStart) || 0;
    const end = Number(el.selectionEnd) || 0;
    return { start: Math.min(start, end), end: Math.max(start, end) };
  } catch {
    return { start: 0, end: 0 };
  }
}

function readScroll(el) {
  if (!el) return { top: 0, left: 0 };
  return { top: Number(el.scrollTop) || 0, left: Number(el.scrollLeft) || 0 };
}

function setSelection(el, start, end = start) {
  if (!el) return;
  try {
    const length = String(el.value ?? '').length;
    const s = clamp(start, 0, length);
    el.setSelectionRange(s, clamp(end, s, length));
  } catch {
    // the control keeps its own selection
  }
}

function withSync(fn) {
  const was = store.state.isSyncing;
  store.state.isSyncing = true;
  try {
    return fn();
  } finally {
    store.state.isSyncing = was;
  }
}

function setEditorValue(text) {
  if (!editorEl) return;
  withSync(() => {
    if (editorEl.value !== text) editorEl.value = text;
  });
}

function largeActive() {
  return largeText.isLargeTextModeActive();
}

function colorInputOption() {
  try {
    return getColorInputPolicy().newInputDefaultColor === true;
  } catch {
    return false;
  }
}

function statusMessage(text, options) {
  try {
    statusBar.setStatusMessage(text, options);
  } catch {
    // status bar not ready
  }
}

function setActiveView(view) {
  try {
    store.state.activeView = view;
  } catch {
    // store refuses
  }
  if (typeof document !== 'undefined' && document.body) document.body.dataset.lastDocumentFocus = view;
}

function callOnChange(kind, view) {
  if (typeof onChangeCallback !== 'function') return;
  try {
    onChangeCallback(kind, view);
  } catch {
    // the callback's failure is its own
  }
}

function focusWithoutScroll(el) {
  if (!el) return;
  try {
    el.focus({ preventScroll: true });
  } catch {
    el.focus();
  }
}

// ---------------------------------------------------------------------------
// Snapshots and view state
// ---------------------------------------------------------------------------

export function captureDocumentSnapshot(activeView) {
  const view = (activeView === undefined ? store.state.activeView : activeView) === 'code' ? 'code' : 'editor';
  const raw = rawCode();
  return {
    rawCode: raw,
    text: raw,
    activeView: view,
    codeSelection: readSelection(codeEl),
    editorSelection: readSelection(editorEl),
    codeScroll: readScroll(codeEl),
    editorScroll: readScroll(editorEl),
  };
}

function snapshotWithRaw(view, raw) {
  const snap = captureDocumentSnapshot(view);
  snap.rawCode = raw;
  snap.text = raw;
  return snap;
}

export function saveActiveDocumentViewState() {
  let doc;
  try {
    doc = store.getActiveDocument();
  } catch {
    return;
  }
  if (!doc) return;
  doc.selection = {
    code: codePaused ? (doc.selection?.code ?? null) : readSelection(codeEl),
    editor: readSelection(editorEl),
  };
  doc.scroll = {
    code: codePaused ? (doc.scroll?.code ?? { top: 0, left: 0 }) : readScroll(codeEl),
    editor: readScroll(editorEl),
  };
}

export function getEditorTextArea() {
  return editorEl;
}

export function getCodeTextArea() {
  return codeEl;
}

export function getActiveTextArea() {
  if (typeof document !== 'undefined') {
    const active = document.activeElement;
    if (active && active === codeEl) return codeEl;
    if (active && active === editorEl) return editorEl;
  }
  return store.state.activeView === 'code' ? codeEl : editorEl;
}

export function focusActiveDocumentTextArea() {
  const target = store.state.activeView === 'code' && !codePaused ? codeEl : editorEl;
  focusWithoutScroll(target);
}

// ---------------------------------------------------------------------------
// Code-view pause and deferred code update
// ---------------------------------------------------------------------------

function pauseApplies() {
  if (largeActive()) return true;
  try {
    return largeText.analyzeLargeTextMode(rawCode()).active;
  } catch {
    return largeActive();
  }
}

export function isCodePaneDisplayPaused() {
  return codePaused || pauseApplies();
}

function noticeText() {
  const g = (n) => Number(n).toLocaleString('ko-KR');
  return [
    '대용량 모드에서는 입력 지연을 줄이기 위해 코드창 기능을 일시 중단합니다.',
    '',
    '대용량 모드가 해제되면 다시 표시합니다.',
    '',
    '문서 저장/편집은 정상처리 됩니다.',
    '',
    '대용량 모드에서는 일부 기능이 작동하지 않거나 불완전하게 작동할 수 있습니다.',
    '',
    '[대용량모드 진입 기준]',
    `- 전체 문자 수 : ${g(largeText.LARGE_TEXT_RAW_LENGTH_LIMIT)}자 이상 (코드창 기준)`,
    `- 실제 표시 문자 : ${g(largeText.LARGE_TEXT_VISIBLE_LENGTH_LIMIT)}자 이상 (색상코드 제외한 기준)`,
    `- 줄 수 : ${g(largeText.LARGE_TEXT_LINE_COUNT_LIMIT)}행 이상`,
  ].join('\n');
}

function codePane() {
  if (!codeEl) return null;
  return codeEl.closest('.code-pane') || codeEl.parentElement;
}

function ensurePauseNotice() {
  const pane = codePane();
  if (!pane) return null;
  if (!pauseNotice) {
    pauseNotice = document.createElement('div');
    pauseNotice.className = 'code-pane-large-pause-notice';
    pauseNotice.setAttribute('aria-hidden', 'true');
    pauseNotice.hidden = true;
    const text = document.createElement('div');
    text.className = 'code-pane-large-pause-notice-text';
    pauseNotice.appendChild(text);
    pane.appendChild(pauseNotice);
  }
  return pauseNotice;
}

function showPauseStatus() {
  try {
    statusBar.setCodeStatusMessage(CODE_PANE_PAUSED_STATUS, { type: 'warning', detail: CODE_PANE_PAUSED_STATUS_DETAIL });
  } catch {
    // status bar not ready
  }
}

// An edit the code view holds but the document has not recorded yet (a composition in the
// code view) is committed before the view is emptied. The code view's value itself is no
// guide here: at a load or a switch it still shows the previous text.
function commitPendingCodeEdit() {
  if (!codeEl) return;
  if (pendingCompositionCommit && pendingCompositionCommit.source === 'code') {
    flushPendingCompositionCommit();
  } else if (composingElement === codeEl && compositionSnapshot) {
    setUpCompositionCommit(codeEl, 'code', compositionSnapshot, false);
    flushPendingCompositionCommit();
  }
}

function applyCodePanePauseState(paused, { showStatus = false } = {}) {
  if (!codeEl) return;
  const pane = codePane();
  const changed = paused !== codePaused;
  if (paused) {
    if (changed) commitPendingCodeEdit();
    if (pane) pane.classList.add('code-pane-pause-host', 'code-pane-large-paused');
    codeEl.readOnly = true;
    codeEl.setAttribute('aria-disabled', 'true');
    const notice = ensurePauseNotice();
    if (notice) {
      const text = notice.firstChild;
      const wanted = noticeText();
      if (text.textContent !== wanted) text.textContent = wanted;
      notice.hidden = false;
    }
    if (codeEl.value !== '') {
      withSync(() => {
        codeEl.value = '';
      });
    }
    if (codeEl.scrollTop) codeEl.scrollTop = 0;
    if (codeEl.scrollLeft) codeEl.scrollLeft = 0;
    codePaused = true;
    if (typeof document !== 'undefined' && document.activeElement === codeEl) focusWithoutScroll(editorEl);
    if (changed || showStatus) showPauseStatus();
  } else {
    if (pane) {
      pane.classList.add('code-pane-pause-host');
      pane.classList.remove('code-pane-large-paused');
    }
    if (codeEl.readOnly) codeEl.readOnly = false;
    if (codeEl.getAttribute('aria-disabled') !== 'false') codeEl.setAttribute('aria-disabled', 'false');
    if (pauseNotice && !pauseNotice.hidden) pauseNotice.hidden = true;
    codePaused = false;
    if (changed) {
      try {
        statusBar.setCodeStatusMessage('준비됨', { type: 'info' });
      } catch {
        // status bar not ready
      }
    }
  }
  if (changed) dispatch('glsm-code-pane-pause-changed', { paused });
  writeDiagnostic('codePanePaused', paused ? 'yes' : 'no');
}

function refusePausedCodeView() {
  showPauseStatus();
  focusWithoutScroll(editorEl);
}

function syncCodeFromDocument() {
  if (!codeEl) return;
  if (pauseApplies()) {
    applyCodePanePauseState(true);
    return;
  }
  applyCodePanePauseState(false);
  const raw = rawCode();
  if (codeEl.value !== raw) {
    withSync(() => {
      codeEl.value = raw;
    });
  }
}

function updateCodePause() {
  const wanted = pauseApplies();
  if (wanted !== codePaused) {
    if (wanted) applyCodePanePauseState(true);
    else syncCodeFromDocument();
  }
}

function cancelDeferredCodeSync() {
  if (deferredCodeTimer) clearTimeout(deferredCodeTimer);
  deferredCodeTimer = 0;
}

function runDeferredCodeSync() {
  deferredCodeTimer = 0;
  syncCodeFromDocument();
  dispatch('glsm-code-view-deferred-sync', { documentId: activeDocId() });
}

function requestDeferredCodeSync() {
  cancelDeferredCodeSync();
  if (pauseApplies()) {
    applyCodePanePauseState(true);
    return;
  }
  deferredCodeTimer = setTimeout(runDeferredCodeSync, COMPOSITION_CODE_SYNC_DELAY_MS);
}

export function flushDeferredCodeSync() {
  if (pauseApplies()) {
    cancelDeferredCodeSync();
    applyCodePanePauseState(true, { showStatus: true });
    return false;
  }
  if (deferredCodeTimer) {
    clearTimeout(deferredCodeTimer);
    runDeferredCodeSync();
    return true;
  }
  return false;
}

function onLargeTextModeChanged(event) {
  const active = Boolean(event.detail && event.detail.active);
  if (active) {
    applyCodePanePauseState(true, { showStatus: true });
  } else {
    syncCodeFromDocument();
  }
}

// ---------------------------------------------------------------------------
// Typing groups and undo steps
// ---------------------------------------------------------------------------

function endTypingGroup() {
  if (typingGroupTimer) clearTimeout(typingGroupTimer);
  typingGroupTimer = 0;
  typingGroup = null;
}

function selectionsMeet(afterSelection, beforeSelection) {
  return Boolean(afterSelection && beforeSelection)
    && afterSelection.start === afterSelection.end
    && beforeSelection.start === beforeSelection.end
    && afterSelection.start === beforeSelection.start;
}

function snapshotSelection(snapshot, view) {
  if (!snapshot) return null;
  return view === 'code' ? snapshot.codeSelection : snapshot.editorSelection;
}

function recordPendingLargeDeferredStep() {
  if (largeDeferredTimer) clearTimeout(largeDeferredTimer);
  largeDeferredTimer = 0;
  const group = largeDeferredUndoGroup;
  largeDeferredUndoGroup = null;
  if (!group) return false;
  if (group.docId !== activeDocId()) return false;
  if (group.afterRawCode === normalizeRawCode(group.startSnapshot.rawCode)) return false;
  const after = snapshotWithRaw(group.source, group.afterRawCode);
  if (group.source === 'editor') after.editorSelection = { ...group.afterSelection };
  else after.codeSelection = { ...group.afterSelection };
  store.recordEditAction({
    before: group.startSnapshot,
    after,
    actionType: 'typing',
    activeView: group.source,
    mergeKey: group.mergeKey,
    merge: false,
    selectionRestoreMode: group.selectionRestoreMode,
    storageMode: 'delta',
  });
  writeDiagnostic('editorUndoMode', 'large-deferred-recorded');
  return true;
}

function queueLargeDeferredStep(el, view, before, newRaw, restoreMode, afterSelection) {
  const docId = activeDocId();
  const t = now();
  const group = largeDeferredUndoGroup;
  const continuing = group && group.docId === docId && group.el === el && group.source === view
    && t - group.lastAt <= TYPING_GROUP_IDLE_MS
    && selectionsMeet(group.afterSelection, snapshotSelection(before, view));
  if (!continuing) {
    recordPendingLargeDeferredStep();
    largeDeferredUndoGroup = {
      docId,
      el,
      source: view,
      startSnapshot: before,
      mergeKey: `typing:${docId}:${view}:large-deferred`,
    };
  }
  const current = largeDeferredUndoGroup;
  current.afterRawCode = newRaw;
  current.afterSelection = afterSelection || readSelection(el);
  current.lastAt = t;
  current.selectionRestoreMode = restoreMode;
  if (largeDeferredTimer) clearTimeout(largeDeferredTimer);
  largeDeferredTimer = setTimeout(recordPendingLargeDeferredStep, LARGE_DEFERRED_UNDO_IDLE_MS);
  writeDiagnostic('editorUndoMode', 'large-deferred-queued');
}

function recordDocumentInputUndo(el, view, before, newRaw, inputType, data, afterSelection) {
  const kind = classifyInput(inputType, data);
  if (view === 'editor' && largeActive() && kind.typingLike && !kind.boundary) {
    endTypingGroup();
    queueLargeDeferredStep(el, view, before, newRaw, kind.restoreMode, afterSelection);
    return;
  }
  const after = snapshotWithRaw(view, newRaw);
  recordPendingLargeDeferredStep();
  if (kind.boundary) {
    endTypingGroup();
    store.recordEditAction({
      before, after, actionType: kind.actionType, activeView: view, mergeKey: null, merge: false,
      selectionRestoreMode: kind.restoreMode,
    });
    writeDiagnostic('editorUndoMode', `boundary:${kind.actionType}`);
    return;
  }
  const docId = activeDocId();
  const t = now();
  const group = typingGroup;
  const continuing = group && group.docId === docId && group.el === el && group.source === view
    && t - group.lastAt <= TYPING_GROUP_IDLE_MS
    && selectionsMeet(group.afterSelection, snapshotSelection(before, view));
  const mergeKey = `typing:${docId}:${view}`;
  store.recordEditAction({
    before: continuing ? group.startSnapshot : before,
    after,
    actionType: 'typing',
    activeView: view,
    mergeKey,
    merge: Boolean(continuing),
    selectionRestoreMode: kind.restoreMode,
  });
  if (!continuing) {
    typingGroup = { docId, el, source: view, startSnapshot: before, mergeKey };
  }
  typingGroup.lastAt = t;
  typingGroup.afterSelection = readSelection(el);
  if (typingGroupTimer) clearTimeout(typingGroupTimer);
  typingGroupTimer = setTimeout(endTypingGroup, TYPING_GROUP_IDLE_MS);
  writeDiagnostic('editorUndoMode', continuing ? 'typing-merge' : 'typing-new');
}

// Pending typing and composition steps are recorded before anything else changes the document.
export function flushDocumentInputUndoState() {
  const forced = flushActiveEditorCompositionBeforeNavigation('explicit-document-command');
  if (!forced && pendingCompositionCommit) flushPendingCompositionCommit();
  recordPendingLargeDeferredStep();
}

export function clearDocumentInputUndoState() {
  endTypingGroup();
  if (largeDeferredTimer) clearTimeout(largeDeferredTimer);
  largeDeferredTimer = 0;
  largeDeferredUndoGroup = null;
  if (pendingCompositionCommit && pendingCompositionCommit.timer) clearTimeout(pendingCompositionCommit.timer);
  pendingCompositionCommit = null;
  beforeInputRecords.clear();
  composingElement = null;
  compositionSnapshot = null;
  nativeCompositionMode = false;
  writeDiagnostic('editorCompositionSyncMode', 'normal');
  if (pendingStatusTimer) clearTimeout(pendingStatusTimer);
  pendingStatusTimer = 0;
  pointerIntent = null;
  scrollGuard = null;
  rememberedUserScroll = null;
}

// Before a switch or re-projection: keep what was typed. A composition is committed only while
// the raw code is still the one the input layer left (nobody replaced it meanwhile), so that a
// commit never overwrites another change with the control's old text.
function flushInputBeforeReprojection() {
  const raw = rawCode();
  const docId = activeDocId();
  const commit = pendingCompositionCommit;
  if (commit) {
    const intact = commit.docId === docId && (commit.source === 'code'
      || (largeActive() ? normalizeRawCode(commit.snap.rawCode) === raw : liveCompositionRaw === raw));
    if (intact) flushPendingCompositionCommit();
  } else if (composingElement === editorEl && editorEl && compositionSnapshot && largeActive()
    && normalizeRawCode(compositionSnapshot.rawCode) === raw) {
    flushActiveEditorCompositionBeforeNavigation('explicit-document-command');
  }
  recordPendingLargeDeferredStep();
}

// ---------------------------------------------------------------------------
// Status
// ---------------------------------------------------------------------------

function runStatusRefresh(message, largeTypingOnly) {
  // in large-document mode the status takes the last analysis's counts instead of scanning the text
  const largeTyping = largeTypingOnly || largeText.getLargeTextModeAnalysis().active;
  let doc;
  try {
    doc = store.getActiveDocument();
  } catch {
    doc = null;
  }
  const raw = rawCode();
  const info = {
    fileName: store.getDisplayFileName(),
    hasPath: Boolean(doc && doc.currentFilePath),
    dirty: Boolean(doc ? doc.dirty : store.state.dirty),
    length: raw.length,
  };
  if (largeTyping) {
    const analysis = largeText.getLargeTextModeAnalysis();
    info.lineCount = analysis.lineCount;
    info.hasZeroWidth = analysis.hasZeroWidth;
    info.hasTab = analysis.hasTab;
    info.fastLarge = true;
  } else {
    info.text = raw;
  }
  try {
    statusBar.setDocumentStatus(info);
  } catch {
    // status bar not ready
  }
  try {
    documentTabs.renderDocumentTabs();
  } catch {
    // tab strip not ready
  }
  if (message) statusMessage(message);
}

export function refreshStatus(message, options = {}) {
  const analysis = largeText.getLargeTextModeAnalysis();
  const kind = options.input ? classifyInput(options.inputType, options.data) : null;
  const largeTyping = Boolean(analysis.active && options.input && kind && kind.typingLike && !kind.boundary);
  if (!largeTyping) {
    runStatusRefresh(message, false);
    return;
  }
  const t = now();
  if (t - lastLargeStatusAt < LARGE_INPUT_STATUS_THROTTLE_MS) {
    if (!pendingStatusTimer) {
      pendingStatusTimer = setTimeout(() => {
        pendingStatusTimer = 0;
        lastLargeStatusAt = now();
        runStatusRefresh('', true);
      }, LARGE_INPUT_STATUS_THROTTLE_MS);
    }
    return;
  }
  lastLargeStatusAt = t;
  runStatusRefresh(message, true);
}

// ---------------------------------------------------------------------------
// Projection
// ---------------------------------------------------------------------------

function explicitDefaultEnabled(enabled) {
  if (enabled !== undefined) return enabled === true;
  try {
    return preferences.getPreferences().codePaneExplicitDefaultColor === true;
  } catch {
    return false;
  }
}

function mapOffsetThroughChange(offset, span, delta, afterLength) {
  const value = Number(offset) || 0;
  if (value < span.start) return value;
  if (value >= span.beforeEnd) return clamp(value + delta, 0, afterLength);
  return span.afterEnd;
}

function mapSelectionThroughChange(selection, span, delta, afterLength) {
  if (!selection) return selection;
  return {
    ...selection,
    start: mapOffsetThroughChange(selection.start, span, delta, afterLength),
    end: mapOffsetThroughChange(selection.end, span, delta, afterLength),
  };
}

function applyExplicitDefaultRepresentation(doc, enabled) {
  if (!doc) return false;
  const before = normalizeRawCode(doc.documentText);
  const after = normalizeInitialDefaultColorToken(before, explicitDefaultEnabled(enabled));
  if (after === before) return false;
  const span = diffSpan(before, after);
  const delta = after.length - before.length;
  doc.documentText = after;
  if (doc.selection && doc.selection.code) doc.selection.code = mapSelectionThroughChange(doc.selection.code, span, delta, after.length);
  const pending = doc.pendingRestoreSelection;
  if (pending && pending.codeSelection) {
    pending.codeSelection = mapSelectionThroughChange(pending.codeSelection, span, delta, after.length);
  }
  if (pending && typeof pending.rawCode === 'string') {
    pending.rawCode = after;
    if ('text' in pending) pending.text = after;
  }
  return true;
}

function activeDocumentOrNull() {
  try {
    return store.getActiveDocument();
  } catch {
    return null;
  }
}

export function normalizeOpenDocumentsExplicitDefaultRepresentation(enabled) {
  let count = 0;
  const docs = store.listDocuments();
  for (const doc of docs) {
    if (applyExplicitDefaultRepresentation(doc, enabled)) count += 1;
  }
  return count;
}

function updateGutter(options) {
  try {
    gutter.updateLineNumbers(options);
  } catch {
    // gutter not ready
  }
}

function lineHeightOf(el, fallback) {
  const style = getComputedStyle(el);
  const lh = parseFloat(style.lineHeight);
  return Number.isFinite(lh) && lh > 0 ? lh : fallback;
}

function revealEditorOffset(offset) {
  const value = normalizeLineFeeds(editorEl.value);
  const at = clamp(offset, 0, value.length);
  const lineStart = value.lastIndexOf('\n', at - 1) + 1;
  let line = 1;
  for (let i = value.indexOf('\n'); i !== -1 && i < at; i = value.indexOf('\n', i + 1)) line += 1;
  if (viewport.isLargeEditorViewportActive()) {
    const lh = lineHeightOf(editorEl, 27);
    editorEl.scrollTop = Math.max(0, (line - 1) * lh - Math.max(0, editorEl.clientHeight * 0.45));
  } else {
    gutter.scrollEditorToLine(line, 0.45);
  }
  if (editorEl.classList.contains('wrap-disabled') || editorEl.getAttribute('wrap') === 'off') {
    const padding = parseFloat(getComputedStyle(editorEl).paddingLeft) || 0;
    const x = padding + measureEditorTextWidthForImeBand(value.slice(lineStart, at));
    editorEl.scrollLeft = Math.max(0, x - Math.max(0, editorEl.clientWidth * 0.45));
  }
}

function revealCodeOffset(offset) {
  const style = getComputedStyle(codeEl);
  const mirror = document.createElement('div');
  const wraps = !(codeEl.classList.contains('wrap-disabled') || codeEl.getAttribute('wrap') === 'off');
  const copied = ['box-sizing', 'font-family', 'font-size', 'font-style', 'font-weight', 'letter-spacing', 'word-spacing',
    'line-height', 'padding-top', 'padding-right', 'padding-bottom', 'padding-left', 'border-top-width',
    'border-right-width', 'border-bottom-width', 'border-left-width', 'tab-size', 'text-transform', 'text-indent'];
  for (const name of copied) mirror.style.setProperty(name, style.getPropertyValue(name));
  mirror.style.position = 'absolute';
  mirror.style.left = '-99999px';
  mirror.style.top = '0';
  mirror.style.visibility = 'hidden';
  mirror.style.borderStyle = 'solid';
  mirror.style.borderColor = 'transparent';
  mirror.style.width = `${codeEl.clientWidth}px`;
  mirror.style.whiteSpace = wraps ? 'pre-wrap' : 'pre';
  mirror.style.overflowWrap = wraps ? (style.overflowWrap || 'break-word') : 'normal';
  mirror.style.wordBreak = wraps ? style.wordBreak : 'normal';
  const value = codeEl.value;
  const at = clamp(offset, 0, value.length);
  mirror.appendChild(document.createTextNode(value.slice(0, at)));
  const marker = document.createElement('span');
  marker.textContent = '\u200b';
  mirror.appendChild(marker);
  mirror.appendChild(document.createTextNode(value.slice(at, at + 1) || '\u200b'));
  document.body.appendChild(mirror);
  const x = marker.offsetLeft;
  const y = marker.offsetTop;
  mirror.remove();
  const lh = lineHeightOf(codeEl, 20);
  codeEl.scrollTop = Math.max(0, y - Math.max(0, (codeEl.clientHeight - lh) * 0.45));
  codeEl.scrollLeft = Math.max(0, x - Math.max(0, codeEl.clientWidth * 0.45));
}

function restorePendingSelection() {
  const doc = activeDocumentOrNull();
  if (!doc || !doc.pendingRestoreSelection) return;
  const pending = doc.pendingRestoreSelection;
  doc.pendingRestoreSelection = null;
  let view = pending.activeView === 'code' ? 'code' : 'editor';
  if (view === 'code' && codePaused) view = 'editor';
  const el = controlOf(view);
  if (!el) return;
  const selection = (view === 'code' ? pending.codeSelection : pending.editorSelection) || { start: 0, end: 0 };
  focusWithoutScroll(el);
  const length = String(el.value ?? '').length;
  const start = clamp(selection.start, 0, length);
  const end = clamp(selection.end, start, length);
  setSelection(el, start, end);
  setActiveView(view);
  try {
    if (view === 'code') revealCodeOffset(start);
    else revealEditorOffset(start);
  } catch {
    // a control that refuses scrolling keeps its own
  }
}

export function syncTextAreasFromState(message, options = {}) {
  flushInputBeforeReprojection();
  clearDocumentInputUndoState();
  cancelDeferredCodeSync();
  applyExplicitDefaultRepresentation(activeDocumentOrNull());
  setEditorValue(rawCodeToVisibleText(rawCode()));
  largeText.refreshLargeTextMode({ exact: true });
  syncCodeFromDocument();
  updateGutter({});
  refreshStatus(message);
  restorePendingSelection();
  dispatch('glsm-document-view-synced', {
    documentId: activeDocId(),
    reason: message || 'sync',
    input: false,
    source: store.state.activeView === 'code' ? 'code' : 'editor',
    inputType: '',
    data: '',
    forceOverlay: Boolean(options.forceOverlay),
  });
}

export function applyDocumentTextAction(nextText, options = {}) {
  let next = normalizeRawCode(nextText);
  const label = options.label === undefined ? '문서 수정' : String(options.label ?? '');
  if (next === rawCode()) {
    if (label) statusMessage(`${label}: 변경 없음`);
    return false;
  }
  const base = rawCode();
  flushDocumentInputUndoState();
  let snapshot = options.snapshot;
  const committed = rawCode();
  if (committed !== base) {
    // the flush put pending input (a large-mode composition) into the raw code the command
    // did not see: keep it, and start the command's step from it
    const rebased = rebaseCommandText(base, committed, next);
    if (rebased !== null) next = rebased;
    if (snapshot && normalizeRawCode(snapshot.rawCode) === base) snapshot = { ...snapshot, rawCode: committed, text: committed };
    if (next === committed) {
      if (label) statusMessage(`${label}: 변경 없음`);
      return false;
    }
  }
  const source = (options.source === undefined ? store.state.activeView : options.source) === 'code' ? 'code' : 'editor';
  const before = snapshot || captureDocumentSnapshot(source);
  const after = snapshotWithRaw(source, next);
  store.recordEditAction({
    before,
    after,
    actionType: options.actionType || 'command',
    activeView: source,
    mergeKey: options.mergeKey ?? null,
    merge: false,
    selectionRestoreMode: options.selectionRestoreMode || 'preserve',
  });
  store.setRawCode(next, source, { dirty: options.dirty !== false });
  syncTextAreasFromState(label, { source });
  return true;
}

function restoreStoredViewState(doc) {
  const selection = doc.selection || {};
  const scroll = doc.scroll || {};
  const apply = (el, sel, pos) => {
    if (!el) return;
    const length = String(el.value ?? '').length;
    const start = clamp(sel ? sel.start : 0, 0, length);
    setSelection(el, start, clamp(sel ? sel.end : 0, start, length));
    try {
      el.scrollTop = Number(pos && pos.top) || 0;
      el.scrollLeft = Number(pos && pos.left) || 0;
    } catch {
      // keeps its own
    }
  };
  apply(editorEl, selection.editor, scroll.editor);
  if (!codePaused) apply(codeEl, selection.code, scroll.code);
}

export function activateDocumentInViews(id, message = '문서 탭 전환') {
  flushInputBeforeReprojection();
  clearDocumentInputUndoState();
  saveActiveDocumentViewState();
  if (!store.setActiveDocumentId(id)) return false;
  cancelDeferredCodeSync();
  const doc = activeDocumentOrNull();
  applyExplicitDefaultRepresentation(doc);
  setEditorValue(rawCodeToVisibleText(rawCode()));
  largeText.refreshLargeTextMode({ exact: true });
  syncCodeFromDocument();
  updateGutter({});
  if (doc) restoreStoredViewState(doc);
  refreshStatus(message || '');
  callOnChange('change', store.state.activeView === 'code' ? 'code' : 'editor');
  dispatch('glsm-document-view-synced', {
    documentId: activeDocId(),
    reason: message || 'activate',
    input: false,
    source: store.state.activeView === 'code' ? 'code' : 'editor',
    inputType: '',
    data: '',
    forceOverlay: false,
  });
  return true;
}

export function setDocumentContent(content, options = {}) {
  flushInputBeforeReprojection();
  clearDocumentInputUndoState();
  const source = options.source || 'file';
  store.resetDocument({
    content: normalizeRawCode(content),
    path: options.path ?? null,
    dirty: options.dirty === true,
    rendering: options.rendering,
    renderingExplicit: options.renderingExplicit,
  });
  cancelDeferredCodeSync();
  setEditorValue(rawCodeToVisibleText(rawCode()));
  largeText.refreshLargeTextMode({ exact: true });
  syncCodeFromDocument();
  updateGutter({});
  refreshStatus(source === 'file' ? '파일 열기 완료' : '문서 갱신');
  callOnChange('change', source);
  dispatch('glsm-document-view-synced', {
    documentId: activeDocId(),
    reason: source,
    input: false,
    source: 'editor',
    inputType: '',
    data: '',
    forceOverlay: false,
  });
}

// After a typed change in either view, or a composition commit.
function afterDocumentChanged(message, { source, inputType = '', data = '', editorValue } = {}) {
  largeText.refreshLargeTextMode({
    input: true,
    editorValue: editorValue === undefined ? (editorEl ? editorEl.value : '') : editorValue,
    inputType,
    data,
  });
  updateCodePause();
  if (source !== 'editor') updateGutter({ input: true, inputType, data });
  refreshStatus(message, { input: true, inputType, data });
  callOnChange('change', store.state.activeView === 'code' ? 'code' : 'editor');
  dispatch('glsm-document-view-synced', {
    documentId: activeDocId(),
    reason: message,
    input: true,
    source,
    inputType: inputType || '',
    data: data || '',
    forceOverlay: false,
  });
}

// When the editor shows text that is not the visible text of the raw code (a typed colour
// code, \n or \uXXXX), show the visible text and keep the caret where the user typed.
function syncEditorAfterCommandLiteralIfNeeded(visibleKnown) {
  if (!editorEl) return;
  const current = editorEl.value;
  const visible = visibleKnown === undefined ? rawCodeToVisibleText(rawCode()) : visibleKnown;
  if (normalizeLineFeeds(current) === visible) return;
  const sel = readSelection(editorEl);
  const start = mapTypedOffsetToVisible(current, sel.start);
  const end = Math.max(start, mapTypedOffsetToVisible(current, sel.end));
  const scroll = readScroll(editorEl);
  setEditorValue(visible);
  setSelection(editorEl, start, end);
  editorEl.scrollTop = scroll.top;
  editorEl.scrollLeft = scroll.left;
  writeDiagnostic('editorRawPatchMode', 'literal-reprojected');
}

// ---------------------------------------------------------------------------
// Composition
// ---------------------------------------------------------------------------

let liveCompositionRaw = null;

export function isLargeEditorCompositionInProgress() {
  return composingElement === editorEl && editorEl !== null && largeActive();
}

function setNativeCompositionMode(on) {
  nativeCompositionMode = on;
  writeDiagnostic('editorCompositionSyncMode', on ? 'large-native-deferred' : 'normal');
}

function setUpCompositionCommit(el, source, snap, withTimer) {
  if (pendingCompositionCommit && pendingCompositionCommit.timer) clearTimeout(pendingCompositionCommit.timer);
  compositionCommitCounter += 1;
  const commit = { id: compositionCommitCounter, timer: 0, docId: activeDocId(), el, source, snap };
  pendingCompositionCommit = commit;
  if (withTimer) {
    commit.timer = setTimeout(() => {
      if (pendingCompositionCommit !== commit) return;
      flushPendingCompositionCommit();
      if (source === 'editor') setNativeCompositionMode(false);
    }, 0);
  }
  return commit;
}

function clearComposingIfOwned(commit) {
  if (composingElement === commit.el && compositionSnapshot === commit.snap) {
    composingElement = null;
    compositionSnapshot = null;
  }
}

export function flushPendingCompositionCommit() {
  const commit = pendingCompositionCommit;
  if (!commit) return false;
  if (commit.timer) clearTimeout(commit.timer);
  pendingCompositionCommit = null;
  if (!commit.snap || !commit.el || commit.docId !== activeDocId()) {
    clearComposingIfOwned(commit);
    beforeInputRecords.delete(commit.el);
    return false;
  }
  if (commit.source === 'editor') {
    const analysis = largeText.getLargeTextModeAnalysis();
    const built = buildCompositionRawCode(commit.snap.rawCode, commit.snap.editorSelection, editorEl.value, {
      large: largeActive(),
      rawPlain: analysis.rawPlain,
      newInputDefaultColor: colorInputOption(),
      caret: readSelection(editorEl).end,
    });
    writeDiagnostic('editorCompositionCommitMode', built.builder);
    if (built.rawCode !== rawCode()) {
      store.setRawCode(built.rawCode, 'editor');
      syncCodeFromDocument();
      if (!built.direct) syncEditorAfterCommandLiteralIfNeeded();
      afterDocumentChanged('편집창 수정', { source: 'editor', inputType: 'insertCompositionText', data: '' });
    }
    dispatch('glsm-editor-composition-sync', { documentId: activeDocId(), reason: 'composition-commit-sync' });
  }
  if (rawCode() !== normalizeRawCode(commit.snap.rawCode)) {
    recordDocumentInputUndo(commit.el, commit.source, commit.snap, rawCode(), 'insertCompositionText', '');
  }
  clearComposingIfOwned(commit);
  if (commit.source === 'editor') {
    setNativeCompositionMode(false);
    liveCompositionRaw = null;
    if (pointerIntent) honourPointerIntent('commit');
  }
  beforeInputRecords.delete(commit.el);
  return true;
}

export function flushActiveEditorCompositionBeforeNavigation(reason = 'explicit-document-command') {
  let ran = false;
  if (pendingCompositionCommit && pendingCompositionCommit.source === 'editor') {
    ran = flushPendingCompositionCommit();
  } else if (composingElement === editorEl && editorEl && compositionSnapshot && largeActive()) {
    setUpCompositionCommit(editorEl, 'editor', compositionSnapshot, false);
    ran = flushPendingCompositionCommit();
  }
  if (ran) {
    // a forced commit ends the composition as far as a following press is concerned
    if (largeActive()) lastLargeCompositionEndAt = now();
    dispatch('glsm-editor-composition-force-end', { documentId: activeDocId(), reason });
  }
  return ran;
}

function onCompositionStart(el) {
  if (pendingCompositionCommit) flushPendingCompositionCommit();
  composingElement = el;
  compositionSnapshot = captureDocumentSnapshot(viewOf(el));
  if (el === editorEl && largeActive()) {
    lastLargeCompositionEndAt = 0;
    setNativeCompositionMode(true);
  }
}

function onCompositionEnd(el) {
  if (el === editorEl && largeActive()) lastLargeCompositionEndAt = now();
  if (!compositionSnapshot) {
    if (composingElement === el) composingElement = null;
    beforeInputRecords.delete(el);
    return;
  }
  if (pendingCompositionCommit) flushPendingCompositionCommit();
  if (!compositionSnapshot) return;
  setUpCompositionCommit(el, viewOf(el), compositionSnapshot, true);
}

// ---------------------------------------------------------------------------
// Input handlers
// ---------------------------------------------------------------------------

function onBeforeInput(event) {
  const el = event.currentTarget;
  const view = viewOf(el);
  if (el === codeEl && codePaused) {
    event.preventDefault();
    refusePausedCodeView();
    return;
  }
  const type = event.inputType || '';
  if (type === 'historyUndo' || type === 'historyRedo') {
    event.preventDefault();
    event.stopPropagation();
    flushPendingCompositionCommit();
    endTypingGroup();
    beforeInputRecords.delete(el);
    dispatch('glsm-document-history-request', { command: type === 'historyRedo' ? 'redo' : 'undo', source: view });
    return;
  }
  if (pendingCompositionCommit && pendingCompositionCommit.el === el) flushPendingCompositionCommit();
  if (el === editorEl && largeActive() && (event.isComposing || type === 'insertCompositionText')) {
    setNativeCompositionMode(true);
    return;
  }
  if (el === codeEl) flushDeferredCodeSync();
  beforeInputRecords.set(el, { snapshot: captureDocumentSnapshot(view), inputType: type, data: event.data ?? '' });
}

function takeBeforeInputRecord(el, event) {
  const record = beforeInputRecords.get(el);
  beforeInputRecords.delete(el);
  const result = record
    ? { ...record }
    : { snapshot: captureDocumentSnapshot(viewOf(el)), inputType: event.inputType || '', data: event.data ?? '' };
  if (!result.inputType) result.inputType = event.inputType || '';
  if (!result.data) result.data = event.data ?? '';
  return result;
}

function onEditorInput(event) {
  if (store.state.isSyncing) return;
  const composing = Boolean(event.isComposing) || composingElement === editorEl;
  const large = largeActive();
  if (composing && large) {
    beforeInputRecords.delete(editorEl);
    setNativeCompositionMode(true);
    return;
  }
  const record = takeBeforeInputRecord(editorEl, event);
  const base = composing && compositionSnapshot ? compositionSnapshot : record.snapshot;
  const previous = composing ? normalizeRawCode(base.rawCode) : rawCode();
  const editorValue = editorEl.value;
  const analysis = largeText.getLargeTextModeAnalysis();
  const largePlain = large && analysis.rawPlain;
  const merged = normalizeRawCode(mergeEditorVisibleTextIntoRawCode(previous, editorValue, {
    inputType: record.inputType,
    data: record.data,
    beforeSelection: base.editorSelection,
    newInputDefaultColor: colorInputOption(),
    largePlain,
    large,
  }));
  writeDiagnostic('editorRawPatchMode', lastMergePath);
  if (!composing && merged !== previous) {
    recordDocumentInputUndo(editorEl, 'editor', record.snapshot, merged, record.inputType, record.data, readSelection(editorEl));
  }
  store.setRawCode(merged, 'editor');
  setActiveView('editor');
  if (composing) {
    liveCompositionRaw = merged;
    requestDeferredCodeSync();
  } else {
    syncCodeFromDocument();
  }
  // the large-document fast paths keep the editor's text as it is by construction
  if (!lastMergeKeptEditorText) syncEditorAfterCommandLiteralIfNeeded();
  afterDocumentChanged('편집창 수정', {
    source: 'editor', inputType: record.inputType, data: record.data, editorValue,
  });
  if (composing) dispatch('glsm-editor-composition-sync', { documentId: activeDocId(), reason: 'composition-input-sync' });
}

function onCodeInput(event) {
  if (store.state.isSyncing) return;
  if (codePaused) {
    withSync(() => {
      codeEl.value = '';
    });
    refusePausedCodeView();
    return;
  }
  if (deferredCodeTimer) cancelDeferredCodeSync();
  const record = takeBeforeInputRecord(codeEl, event);
  const composing = Boolean(event.isComposing) || composingElement === codeEl;
  const value = codeEl.value;
  const sel = readSelection(codeEl);
  const rewritten = rewriteCodeLineFeeds(value, sel.end);
  const previous = rawCode();
  if (!composing && rewritten.text !== previous) {
    recordDocumentInputUndo(codeEl, 'code', record.snapshot, rewritten.text, record.inputType, record.data);
  }
  store.setRawCode(rewritten.text, 'code');
  setActiveView('code');
  if (rewritten.text !== value && !composing) {
    withSync(() => {
      codeEl.value = rewritten.text;
    });
    setSelection(codeEl, rewritten.caret);
  }
  setEditorValue(rawCodeToVisibleText(rewritten.text));
  afterDocumentChanged('코드창 수정', { source: 'code', inputType: record.inputType, data: record.data });
}

// ---------------------------------------------------------------------------
// Commands from the views: Enter and paste in the code view, Tab and paste in the editor
// ---------------------------------------------------------------------------

function insertCodeLiteral(fragment, label, actionType, restoreMode) {
  const value = normalizeLineFeeds(codeEl.value);
  const sel = readSelection(codeEl);
  const head = rewriteCodeLineFeeds(value.slice(0, sel.start)).text;
  const tail = rewriteCodeLineFeeds(value.slice(sel.end)).text;
  const piece = rewriteCodeLineFeeds(fragment).text;
  const next = head + piece + tail;
  const snapshot = captureDocumentSnapshot('code');
  const changed = applyDocumentTextAction(next, {
    source: 'code', label, actionType, selectionRestoreMode: restoreMode, snapshot,
  });
  focusWithoutScroll(codeEl);
  setSelection(codeEl, head.length + piece.length);
  return changed;
}

function codeLineBreak() {
  const value = normalizeLineFeeds(codeEl.value);
  const sel = readSelection(codeEl);
  const next = value.slice(0, sel.start) + '\\n' + value.slice(sel.end);
  const snapshot = captureDocumentSnapshot('code');
  const changed = applyDocumentTextAction(next, {
    source: 'code', label: '줄바꿈 입력', actionType: 'insertLineBreak', snapshot,
  });
  setSelection(codeEl, sel.start + 2);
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

function onCodePaste(event) {
  if (codePaused) {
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

function onEditorPaste(event) {
  if (store.state.isSyncing || composingElement === editorEl) return;
  const payload = clipboardPayload(event);
  if (!payload) return;
  event.preventDefault();
  endTypingGroup();
  flushDocumentInputUndoState();
  const sel = readSelection(editorEl);
  const snapshot = captureDocumentSnapshot('editor');
  const patch = makeRawCodePatch(rawCode(), sel.start, sel.end, payload.rawFragment);
  const changed = applyDocumentTextAction(patch.rawCode, {
    source: 'editor', label: payload.label, actionType: payload.actionType, selectionRestoreMode: 'collapse-end', snapshot,
  });
  if (!changed) statusMessage(`${payload.label}: 변경 없음`);
  focusWithoutScroll(editorEl);
  setSelection(editorEl, sel.start + rawCodeToVisibleText(payload.rawFragment).length);
}

function insertEditorTab() {
  flushDocumentInputUndoState();
  const snapshot = captureDocumentSnapshot('editor');
  const sel = readSelection(editorEl);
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
    selectionRestoreMode: 'preserve',
  });
  store.setRawCode(patch.rawCode, 'editor');
  syncTextAreasFromState('탭 입력');
  focusWithoutScroll(editorEl);
  setSelection(editorEl, sel.start + 1);
  refreshStatus('탭 입력');
}

export function insertAtActiveView({ codeLiteral, editorText, label = '입력' } = {}) {
  const el = getActiveTextArea();
  if (el === codeEl && codeEl && !codePaused) {
    const text = codeLiteral ?? editorText ?? '';
    const changed = insertCodeLiteral(String(text), label, 'insert', 'collapse-end');
    refreshStatus(label);
    return changed;
  }
  if (!editorEl) return false;
  const text = normalizeLineFeeds(editorText ?? codeLiteral ?? '');
  flushDocumentInputUndoState();
  const sel = readSelection(editorEl);
  const value = normalizeLineFeeds(editorEl.value);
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
  focusWithoutScroll(editorEl);
  setSelection(editorEl, sel.start + text.length);
  refreshStatus(label);
  return changed;
}

// ---------------------------------------------------------------------------
// Width of a text in the editor's font
// ---------------------------------------------------------------------------

const MEASURED_PROPERTIES = ['font-family', 'font-size', 'font-style', 'font-weight', 'font-stretch', 'letter-spacing',
  'word-spacing', 'text-rendering', 'text-transform', 'tab-size', 'direction', 'unicode-bidi', 'font-kerning',
  'font-variant-ligatures', 'font-feature-settings', 'font-variation-settings', '-webkit-font-smoothing'];

export function measureEditorTextWidthForImeBand(text) {
  const value = String(text ?? '');
  if (!value) return 0;
  let style = null;
  try {
    style = editorEl ? getComputedStyle(editorEl) : null;
    if (style && typeof document !== 'undefined' && document.body) {
      if (!measureEl) {
        measureEl = document.createElement('span');
        measureEl.setAttribute('aria-hidden', 'true');
        measureEl.style.cssText = 'position:absolute;left:-100000px;top:0;visibility:hidden;display:inline-block;white-space:pre;line-height:normal;pointer-events:none;';
        document.body.appendChild(measureEl);
      }
      const values = MEASURED_PROPERTIES.map((name) => style.getPropertyValue(name));
      const key = values.join('|');
      if (key !== measureStyleKey) {
        MEASURED_PROPERTIES.forEach((name, i) => measureEl.style.setProperty(name, values[i]));
        measureStyleKey = key;
      }
      measureEl.textContent = value;
      const width = measureEl.getBoundingClientRect().width;
      if (Number.isFinite(width)) return width;
    }
  } catch {
    // fall back to the canvas
  }
  try {
    if (!measureCanvas) measureCanvas = document.createElement('canvas');
    const context = measureCanvas.getContext('2d');
    context.font = style ? `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}` : '16px sans-serif';
    return context.measureText(value.replace(/\t/g, '    ')).width;
  } catch {
    return value.length * 12;
  }
}

// ---------------------------------------------------------------------------
// Listeners
// ---------------------------------------------------------------------------

function becomeActiveView(el, withStatus) {
  const view = viewOf(el);
  setActiveView(view);
  if (withStatus) refreshStatus(view === 'code' ? CODE_LABEL : EDITOR_LABEL);
}

function installCodeListeners() {
  codeEl.addEventListener('focus', () => {
    if (codePaused || pauseApplies()) {
      if (!codePaused) applyCodePanePauseState(true);
      refusePausedCodeView();
      return;
    }
    flushDeferredCodeSync();
    setActiveView('code');
    try {
      floatingWindow.setFloatingWindowInactive(true);
    } catch {
      // no tool window
    }
    refreshStatus(CODE_LABEL);
  });
  codeEl.addEventListener('blur', () => endTypingGroup());
  codeEl.addEventListener('mousedown', (event) => {
    if (codePaused) {
      event.preventDefault();
      refusePausedCodeView();
      return;
    }
    endTypingGroup();
    setActiveView('code');
  });
  codeEl.addEventListener('keydown', (event) => {
    if (codePaused) {
      event.preventDefault();
      event.stopPropagation();
      refusePausedCodeView();
      return;
    }
    if (NAVIGATION_KEYS.has(event.key) || event.ctrlKey || event.metaKey || event.altKey) endTypingGroup();
    if (event.defaultPrevented || event.isComposing) return;
    if (event.key === 'Enter' && !event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
      endTypingGroup();
      codeLineBreak();
    } else if (event.key === 'Tab' && !event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
      endTypingGroup();
      statusMessage('Tab 이동은 비활성화됨');
    }
  });
  codeEl.addEventListener('beforeinput', onBeforeInput);
  codeEl.addEventListener('input', onCodeInput);
  codeEl.addEventListener('compositionstart', () => onCompositionStart(codeEl));
  codeEl.addEventListener('compositionend', () => onCompositionEnd(codeEl));
  codeEl.addEventListener('paste', onCodePaste);
  const release = (withCallback) => {
    if (codePaused) return;
    becomeActiveView(codeEl, true);
    if (withCallback) callOnChange('cursor', 'code');
  };
  codeEl.addEventListener('keyup', () => release(true));
  codeEl.addEventListener('mouseup', () => {
    if (codePaused) return;
    endTypingGroup();
    release(true);
  });
  codeEl.addEventListener('select', () => release(false));
  codeEl.addEventListener('scroll', () => {
    if (!codePaused) callOnChange('scroll', 'code');
  });
}

function editorWraps() {
  return !(editorEl.classList.contains('wrap-disabled') || editorEl.getAttribute('wrap') === 'off');
}

function pointerSelectionActive() {
  try {
    return viewport.isLargeEditorPointerSelectionActive() === true;
  } catch {
    return false;
  }
}

function setEditorScroll(top, left) {
  if (!editorEl || pointerSelectionActive()) return false;
  let moved = false;
  try {
    if (Math.abs(editorEl.scrollTop - top) >= 1) {
      editorEl.scrollTop = top;
      moved = true;
    }
    if (Math.abs(editorEl.scrollLeft - left) >= 1) {
      editorEl.scrollLeft = left;
      moved = true;
    }
  } catch {
    return false;
  }
  if (moved) callOnChange('scroll', 'editor');
  return moved;
}

function openUserScrollWindow(ms) {
  const t = now();
  userScrollWindowUntil = Math.max(userScrollWindowUntil, t + ms);
  lastUserScrollGestureAt = t;
  // the user takes over the scroll position
  scrollGuard = null;
}

function validRememberedScroll(docId, t) {
  const r = rememberedUserScroll;
  if (!r || r.docId !== docId || t - r.at > USER_SCROLL_VALID_MS) return null;
  return r;
}

function editorScrollBarMetrics() {
  const rect = editorEl.getBoundingClientRect();
  const style = getComputedStyle(editorEl);
  return {
    rect,
    clientWidth: editorEl.clientWidth,
    clientHeight: editorEl.clientHeight,
    offsetWidth: editorEl.offsetWidth,
    offsetHeight: editorEl.offsetHeight,
    scrollWidth: editorEl.scrollWidth,
    scrollHeight: editorEl.scrollHeight,
    border: {
      left: parseFloat(style.borderLeftWidth) || 0,
      right: parseFloat(style.borderRightWidth) || 0,
      top: parseFloat(style.borderTopWidth) || 0,
      bottom: parseFloat(style.borderBottomWidth) || 0,
    },
  };
}

function editorLineHeight(style) {
  const lh = parseFloat(style.lineHeight);
  if (Number.isFinite(lh) && lh > 0) return lh;
  return 1.2 * (parseFloat(style.fontSize) || 16);
}

// Keeps the editor at a scroll position for a short time: at once, after the current task,
// in the next frame and at every scroll event until it runs out or the user scrolls himself.
function startScrollGuard(top, left) {
  const guard = { docId: activeDocId(), top, left, startedAt: now(), until: now() + SCROLL_GUARD_MS };
  scrollGuard = guard;
  applyScrollGuard();
  setTimeout(() => {
    if (scrollGuard === guard) applyScrollGuard();
  }, 0);
  if (typeof requestAnimationFrame === 'function') {
    requestAnimationFrame(() => {
      if (scrollGuard === guard) applyScrollGuard();
    });
  }
}

function applyScrollGuard() {
  const guard = scrollGuard;
  if (!guard || !editorEl) return;
  if (now() > guard.until || guard.docId !== activeDocId() || lastUserScrollGestureAt > guard.startedAt) {
    scrollGuard = null;
    return;
  }
  if (pointerSelectionActive()) {
    scrollGuard = null;
    return;
  }
  setEditorScroll(guard.top, guard.left);
}

function recordPointerIntent(event, scrollAtPress) {
  const t = now();
  const docId = activeDocId();
  const remembered = validRememberedScroll(docId, t);
  const keep = remembered ? { top: remembered.top, left: remembered.left } : scrollAtPress;
  const rect = editorEl.getBoundingClientRect();
  // the pointer event of the same press carries the fractional point the mouse event rounds
  const fine = lastPointerDownPoint;
  const precise = fine && Math.abs(fine.x - event.clientX) < 1 && Math.abs(fine.y - event.clientY) < 1;
  pointerIntent = {
    docId,
    x: precise ? fine.x : event.clientX,
    y: precise ? fine.y : event.clientY,
    box: { left: rect.left + (editorEl.clientLeft || 0), top: rect.top + (editorEl.clientTop || 0) },
    keep,
    at: t,
    remembered: Boolean(remembered),
  };
  writeDiagnostic('editorPointerIntent', remembered ? 'recorded-remembered-scroll' : 'recorded');
  if (remembered) setEditorScroll(keep.top, keep.left);
}

// Puts the caret under the press point of the pending intent and holds the scroll position the
// user had, after a composition commit rewrote the editor's value and selection.
function honourPointerIntent(trigger) {
  const intent = pointerIntent;
  pointerIntent = null;
  if (!intent || !editorEl) return false;
  if (intent.docId !== activeDocId() || now() - intent.at > POINTER_INTENT_MAX_AGE_MS || !largeActive()) return false;
  if (pointerSelectionActive()) return false;
  // a range the user dragged out since the press is his selection, not a click
  const sel = readSelection(editorEl);
  if (sel.start !== sel.end) return false;
  if (!editorWraps()) {
    try {
      const style = getComputedStyle(editorEl);
      const offset = caretOffsetAtPoint(normalizeLineFeeds(editorEl.value), intent.x, intent.y, {
        boxLeft: intent.box.left,
        boxTop: intent.box.top,
        scrollTop: intent.keep.top,
        scrollLeft: intent.keep.left,
        paddingTop: parseFloat(style.paddingTop) || 0,
        paddingLeft: parseFloat(style.paddingLeft) || 0,
        lineHeight: editorLineHeight(style),
      }, measureEditorTextWidthForImeBand);
      if (sel.start !== offset) setSelection(editorEl, offset);
    } catch {
      // the control keeps the caret it placed itself
    }
  }
  startScrollGuard(intent.keep.top, intent.keep.left);
  writeDiagnostic('editorPointerIntent', `honoured-${trigger}`);
  return true;
}

// After a press in a non-wrapping editor in large mode: keep the caret in sight horizontally.
function revealEditorCaretHorizontally() {
  if (!editorEl || pointerSelectionActive() || editorWraps()) return;
  const value = editorEl.value;
  const caret = readSelection(editorEl).end;
  const lineStart = value.lastIndexOf('\n', caret - 1) + 1;
  const padding = parseFloat(getComputedStyle(editorEl).paddingLeft) || 0;
  const x = padding + measureEditorTextWidthForImeBand(value.slice(lineStart, caret));
  const target = horizontalRevealTarget(x, editorEl.scrollLeft, editorEl.clientWidth);
  if (target === null) return;
  editorEl.scrollLeft = target;
  callOnChange('scroll', 'editor');
}

function onEditorMouseDown(event) {
  const large = largeActive();
  const commitPending = Boolean(pendingCompositionCommit && pendingCompositionCommit.source === 'editor');
  const compositionRunning = Boolean(isLargeEditorCompositionInProgress() && compositionSnapshot);
  // a new press replaces what an earlier one left behind
  pointerIntent = null;
  // the position the user saw, before the forced commit can move it
  const scrollAtPress = readScroll(editorEl);
  flushActiveEditorCompositionBeforeNavigation('pointer-down');
  let bar = '';
  try {
    bar = editorScrollBarAt(event.clientX, event.clientY, editorScrollBarMetrics());
  } catch {
    bar = '';
  }
  if (bar) openUserScrollWindow(USER_SCROLL_BAR_WINDOW_MS);
  const onContent = !bar && event.button === 0;
  editorPress = { large, onContent, intent: false };
  if (pointerSelectionActive()) {
    pointerIntent = null;
  } else if (shouldRecordPointerIntent({
    large, onContent, pointerSelectionActive: false, commitPending, compositionRunning,
    lastCompositionEndAt: lastLargeCompositionEndAt, at: now(),
  })) {
    recordPointerIntent(event, scrollAtPress);
    editorPress.intent = true;
  }
  endTypingGroup();
  setActiveView('editor');
}

function onEditorMouseUp() {
  endTypingGroup();
  const press = editorPress;
  editorPress = null;
  if (largeActive()) {
    if (pointerSelectionActive()) {
      pointerIntent = null;
    } else if (pointerIntent) {
      if (!pendingCompositionCommit) honourPointerIntent('release');
    } else if (press && press.onContent && !press.intent) {
      revealEditorCaretHorizontally();
    }
  }
  if (isLargeEditorCompositionInProgress()) return;
  becomeActiveView(editorEl, true);
  callOnChange('cursor', 'editor');
}

function onEditorScroll() {
  applyScrollGuard();
  const t = now();
  if (t <= userScrollWindowUntil) {
    rememberedUserScroll = { docId: activeDocId(), top: editorEl.scrollTop, left: editorEl.scrollLeft, at: t };
  }
  callOnChange('scroll', 'editor');
}

function installEditorListeners() {
  editorEl.addEventListener('focus', () => {
    setActiveView('editor');
    try {
      floatingWindow.setFloatingWindowInactive(true);
    } catch {
      // no tool window
    }
    refreshStatus(EDITOR_LABEL);
  });
  editorEl.addEventListener('blur', () => {
    flushActiveEditorCompositionBeforeNavigation('blur');
    endTypingGroup();
  });
  editorEl.addEventListener('pointerdown', (event) => {
    lastPointerDownPoint = { x: event.clientX, y: event.clientY };
  });
  editorEl.addEventListener('mousedown', onEditorMouseDown);
  editorEl.addEventListener('wheel', () => openUserScrollWindow(USER_SCROLL_WHEEL_WINDOW_MS), { passive: true });
  editorEl.addEventListener('keydown', (event) => {
    // a key is the user's own move: the scroll position kept after a click gives way
    scrollGuard = null;
    if (event.key === 'PageUp' && !event.ctrlKey && !event.metaKey && !event.altKey && !event.shiftKey
      && editorEl.scrollTop <= 1) {
      requestAnimationFrame(() => {
        if (editorEl.scrollTop !== 0) editorEl.scrollTop = 0;
      });
    }
    if (NAVIGATION_KEYS.has(event.key)) {
      flushActiveEditorCompositionBeforeNavigation(`keydown:${event.key}`);
      endTypingGroup();
    }
    if (event.ctrlKey || event.metaKey || event.altKey || event.key === 'Enter' || event.key === 'Tab') endTypingGroup();
    // a Tab that a tool window (or any earlier handler) took is not also a TAB in the text
    if (event.key === 'Tab' && !event.ctrlKey && !event.metaKey && !event.altKey && !event.defaultPrevented && !event.isComposing) {
      event.preventDefault();
      insertEditorTab();
    }
  });
  editorEl.addEventListener('beforeinput', onBeforeInput);
  editorEl.addEventListener('input', onEditorInput);
  editorEl.addEventListener('compositionstart', () => onCompositionStart(editorEl));
  editorEl.addEventListener('compositionend', () => onCompositionEnd(editorEl));
  editorEl.addEventListener('paste', onEditorPaste);
  editorEl.addEventListener('keyup', () => {
    if (isLargeEditorCompositionInProgress()) return;
    becomeActiveView(editorEl, true);
    callOnChange('cursor', 'editor');
  });
  editorEl.addEventListener('mouseup', onEditorMouseUp);
  editorEl.addEventListener('select', () => {
    if (isLargeEditorCompositionInProgress()) return;
    becomeActiveView(editorEl, true);
  });
  editorEl.addEventListener('scroll', onEditorScroll);
}

export function initViews({ codeElement, editorElement, onChange } = {}) {
  codeEl = codeElement || null;
  editorEl = editorElement || null;
  onChangeCallback = typeof onChange === 'function' ? onChange : null;
  if (initialized) return;
  initialized = true;
  if (codeEl) installCodeListeners();
  if (editorEl) installEditorListeners();
  if (typeof window !== 'undefined') window.addEventListener('glsm-large-text-mode-changed', onLargeTextModeChanged);
  if (typeof document !== 'undefined' && document.body && !document.body.dataset.lastDocumentFocus) {
    document.body.dataset.lastDocumentFocus = 'editor';
  }
}

// Internal state for diagnostics and tests.
export function getViewInputDebugState() {
  return {
    typingGroup: Boolean(typingGroup),
    largeDeferredPending: Boolean(largeDeferredUndoGroup),
    pendingCompositionCommit: Boolean(pendingCompositionCommit),
    composing: composingElement === editorEl ? 'editor' : composingElement === codeEl ? 'code' : '',
    nativeCompositionMode,
    codePaused,
    lastMergePath,
    lastLargeCompositionEndAt,
    pointerIntent: pointerIntent ? { ...pointerIntent } : null,
    scrollGuard: Boolean(scrollGuard),
    rememberedUserScroll: rememberedUserScroll ? { ...rememberedUserScroll } : null,
  };
}
