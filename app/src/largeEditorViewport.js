// Virtualised editor viewport for large documents. In large-document mode the editor control holds
// only a window of about 1,000 lines around the caret; an outer scroll host with a spacer as tall as
// the whole document scrolls instead of the control. The control's value, selection, scroll and
// size properties are redefined on the control itself, so that every other module reads and writes
// the whole document as if the control held it.

import {
  LARGE_EDITOR_VIEWPORT_MAX_CHARS, LARGE_EDITOR_VIEWPORT_EDGE_LINES, toInt, clampInt, lineOfOffset,
  offsetOfLine, patchLineStarts, chooseViewportWindow, mapSelectionToWindow, applyRangeText,
  computeViewportGeometry, visibleLinesAtScroll, pageStepLines, movedByLines, nearWindowEdge, normalizeViewportLineFeeds,
  countLineFeeds, surfaceWidth, firstWindowSpan, revealWindowSpan,
} from './largeEditorViewport/lineMath.js';
import { sharedEnds, mergeDocumentChanges, controlChangeEnds } from './largeEditorViewport/changeRecords.js';
import { vp, active, nget, nset, ncall, readNativeEditorState } from './largeEditorViewport/state.js';
import {
  dispatchWindow, metrics, forgetMetrics, hostHeight, setBodyClass, isWide, clampSel, setDocumentText, lineCount,
  readControlSelection, controlFocused, writeControlSelection, resetControlScroll, resetControlScrollSoon,
  resetControlScrollAfterFrame,
} from './largeEditorViewport/control.js';
import { whenIdleAfterPaint, afterNextPaint } from './idleAfterPaint.js';

export {
  LARGE_EDITOR_VIEWPORT_TARGET_LINES, LARGE_EDITOR_VIEWPORT_MAX_CHARS, LARGE_EDITOR_VIEWPORT_EDGE_LINES,
  normalizeViewportLineFeeds, buildLineStarts, lineOfOffset, offsetOfLine, patchLineStarts, chooseViewportWindow,
  mapSelectionToWindow, applyRangeText, viewportLineMetrics, computeViewportGeometry, visibleLinesAtScroll, pageStepLines,
  movedByLines, nearWindowEdge, SURFACE_WIDTH_STEP_PX, surfaceWidth,
} from './largeEditorViewport/lineMath.js';
export { mergeDocumentChanges } from './largeEditorViewport/changeRecords.js';
export { readNativeEditorState } from './largeEditorViewport/state.js';
export {
  getLargeEditorNativeChange, getLargeEditorCompositionChange, isLargeEditorViewportEnabled, isLargeEditorViewportActive,
  isLargeEditorPointerSelectionActive, getLargeEditorNativeDocumentSelection, getLargeEditorViewportDebugState,
  getLargeEditorLineOfOffset,
} from './largeEditorViewport/queries.js';

const RECENTRE_DELAY_MS = 120;
const FALLBACK_LEAVE_DELAY_MS = 30;
const FALLBACK_INPUT_LEAVE_DELAY_MS = 180;
const REVEAL_RATIO = 0.45;
const HOST_LABEL = '편집창 스크롤 영역';

// Sizes after a key that added or removed no line change only with the width of a line: measured
// in the next frame, without a layout forced in the middle of the key.
// Asked for during a native input, the frame is requested once every other input listener ran,
// so that the colour layer's paint of the same frame comes first and one layout serves both.
function updateGeometrySoon() {
  if (vp.geometryFrame) return;
  if (vp.inNativeInput) {
    vp.geometryAfterInput = true;
    // should a listener stop the event before it reaches the window
    setTimeout(onInputDispatched, 0);
    return;
  }
  vp.geometryFrame = requestAnimationFrame(() => {
    vp.geometryFrame = 0;
    updateGeometry();
  });
}

function onInputDispatched() {
  vp.inNativeInput = false;
  if (!vp.geometryAfterInput) return;
  vp.geometryAfterInput = false;
  updateGeometrySoon();
}

// ---------------------------------------------------------------------------
// Document and selection
// ---------------------------------------------------------------------------

function documentSelection() {
  settleRelease(false);
  if (vp.selectAll) return { start: 0, end: vp.doc.length, direction: 'forward' };
  // while the control's selection stands for the document's it is read live (keys held down
  // move it without a key release); only the user moves it, and only while it has the focus:
  // the engine may drop the selection of a control without it when the page is laid out anew
  // (a switch of documents), and the stored one stands
  if (!vp.enabled || vp.fallback || (vp.represents && !vp.pointerActive && controlFocused())) readControlSelection();
  return { ...vp.sel };
}

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------

// Heights and top follow from line counts and the kept metrics, written at once with no layout
// read; the widths need the control's laid-out scroll width and are measured after the frame.
// Returns true when the spacer's height changed (the host's scroll range with it).
function updateGeometry() {
  if (!active() || !vp.host) return false;
  const { lineHeight, paddingTop } = metrics();
  const g = computeViewportGeometry({
    lineCount: lineCount(),
    windowStartLine: vp.winStartLine,
    windowLineFeeds: vp.winEndLine - vp.winStartLine + (vp.winText.endsWith('\n') ? 1 : 0),
    reachesEnd: vp.winEnd >= vp.doc.length,
    lineHeight,
    paddingTop,
    hostHeight: hostHeight(),
  });
  // compared with what was written, not read back: the engine prints lengths of a million pixels
  // and more in six digits ("2.02501e+06px")
  const last = vp.written;
  const spacerChanged = last.spacerHeight !== g.spacerHeight || vp.spacer.style.height === '';
  if (spacerChanged) vp.spacer.style.height = `${g.spacerHeight}px`;
  if (last.surfaceTop !== g.surfaceTop || vp.surface.style.top === '') vp.surface.style.top = `${g.surfaceTop}px`;
  if (last.surfaceHeight !== g.surfaceHeight || vp.surface.style.height === '') vp.surface.style.height = `${g.surfaceHeight}px`;
  vp.written = g;
  updateWidthsAfterFrame();
  return spacerChanged;
}

function updateWidthsAfterFrame() {
  if (vp.widthsPending) return;
  vp.widthsPending = true;
  afterNextPaint(() => {
    vp.widthsPending = false;
    updateWidths();
  });
}

function updateWidths() {
  if (!active() || !vp.host) return;
  const left = vp.host.scrollLeft;
  const width = surfaceWidth(vp.host.clientWidth || 0, toInt(nget(vp.editor, 'scrollWidth')));
  const px = `${width}px`;
  if (vp.spacer.style.width !== px) vp.spacer.style.width = px;
  if (vp.surface.style.width !== px) vp.surface.style.width = px;
  if (vp.host.scrollLeft !== left) vp.host.scrollLeft = left;
  resetControlScroll();
}

// ---------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------

// A new document's text comes next: the host's scroll position is read now, while the page's
// layout is most likely clean, so that its first window is chosen with no layout of the changed page.
export function noteScrollBeforeNewText() {
  if (!active() || !vp.host) return;
  vp.knownHostScrollTop = vp.host.scrollTop;
  queueMicrotask(() => { vp.knownHostScrollTop = null; });
}

// The document's new text is set next, in this task, and may turn large-document mode on first:
// the mode's start then shows the text it replaces only as far as the lines in view (a full window
// of a text about to go is laid out for nothing, twice: once as the control takes the focus back
// in its new place and once as the host takes its scroll position).
export function noteNewTextComing() {
  vp.newTextComing = true;
  queueMicrotask(() => { vp.newTextComing = false; });
}

export function getLargeEditorViewportWindow() {
  const on = active();
  let lh = 27;
  if (vp.editor) lh = metrics().lineHeight;
  return {
    active: on,
    enabled: vp.enabled,
    fullSurfaceFallback: vp.fallback,
    start: on ? vp.winStart : 0,
    end: on ? vp.winEnd : (vp.enabled ? vp.doc.length : String(vp.editor ? nget(vp.editor, 'value') : '').length),
    text: on ? vp.winText : (vp.enabled ? vp.doc : normalizeViewportLineFeeds(vp.editor ? nget(vp.editor, 'value') : '')),
    startLine: on ? vp.winStartLine : 0,
    endLine: on ? vp.winEndLine : (vp.enabled ? lineCount() - 1 : countLineFeeds(String(vp.editor ? nget(vp.editor, 'value') : ''))),
    lineCount: vp.enabled ? lineCount() : countLineFeeds(String(vp.editor ? nget(vp.editor, 'value') : '')) + 1,
    documentLength: vp.enabled ? vp.doc.length : String(vp.editor ? nget(vp.editor, 'value') : '').length,
    top: on ? vp.winStartLine * lh : 0,
    reason: vp.reason,
    // a recentre or a leave of the fallback is waiting for its timer
    timerPending: Boolean(vp.timer),
    // a move that scrolling asked for waits for an idle gap or for the recentre's timer
    scrollMovePending: Boolean(vp.waitingScrollMove || vp.scrollMoveDue),
  };
}

// A piece of the document. After a key the document is joined from the text around the window
// and the window's text, and a slice of that joined text would copy all of it into one piece (ten
// megabytes, ten milliseconds) first: while the pieces are those of the document's text, the slice
// is joined from theirs instead.
function docSlice(start, end) {
  if (vp.piecesVersion !== vp.textVersion || vp.winStart < 0) return vp.doc.slice(start, end);
  const parts = [vp.head, vp.winText, vp.tail];
  let out = '';
  let at = 0;
  for (const part of parts) {
    const from = Math.max(start, at);
    const to = Math.min(end, at + part.length);
    if (from < to) out += from === at && to === at + part.length ? part : part.slice(from - at, to - at);
    at += part.length;
  }
  return out;
}

// targetLines: a window of fewer lines than a full one (a new text's first frame)
function renderWindow({ anchor, selection = null, hold = false, keepScroll = false, reason = 'render', targetLines }) {
  if (!active()) return false;
  if (vp.pointerActive) {
    vp.deferredProjection = reason;
    return false;
  }
  const sel = clampSel(selection || documentSelection());
  // a selection wider than a window is held by its part in the window around the anchor (the
  // control shows that part selected; the whole document never goes into the control, whose
  // layout of 10 MB takes seconds)
  const win = chooseViewportWindow({
    lineStarts: vp.lineStarts, documentLength: vp.doc.length, anchor, selection: sel, holdSelection: hold && !isWide(sel),
    ...(targetLines ? { targetLines } : {}),
  });
  vp.sel = sel;
  const text = docSlice(win.start, win.end);
  if (win.start === vp.winStart && win.end === vp.winEnd && text === vp.winText
    && nget(vp.editor, 'value') === text) {
    vp.winStartLine = win.startLine;
    vp.winEndLine = win.endLine;
    if (hold) writeControlSelection();
    updateGeometry();
    return false;
  }
  // a whole new text (the control's value) leaves the host's scroll position where it is by
  // itself: nothing anchors it, and a shorter range clamps it whether or not it is written back;
  // reading it here would lay out the page in the middle of opening a document
  const keep = keepScroll && reason !== 'value';
  const scrollTop = keep ? vp.host.scrollTop : 0;
  const scrollLeft = keep ? vp.host.scrollLeft : 0;
  // the document around the window, taken while the pieces are still the old window's
  const head = docSlice(0, win.start);
  const tail = docSlice(win.end, vp.doc.length);
  vp.winStart = win.start;
  vp.winEnd = win.end;
  vp.winStartLine = win.startLine;
  vp.winEndLine = win.endLine;
  vp.winText = text;
  // the document around the window: typing joins these with the window's text, with no copy
  // of the whole document per key
  vp.head = head;
  vp.tail = tail;
  vp.piecesVersion = vp.textVersion;
  vp.reason = reason;
  nset(vp.editor, 'value', text);
  writeControlSelection();
  // the host does not anchor its scroll to the moved surface (style sheet), and the widths are
  // measured after the frame: only a new scroll range can move the scroll position here
  if (updateGeometry() && keep) {
    vp.host.scrollTop = scrollTop;
    vp.host.scrollLeft = scrollLeft;
  }
  dispatchWindow('glsm-large-editor-window-changed', getLargeEditorViewportWindow());
  return true;
}

function scrollHostToLine(line) {
  const { lineHeight } = metrics();
  vp.host.scrollTop = Math.max(0, line * lineHeight - hostHeight() * REVEAL_RATIO);
}

function centreLine() {
  const { lineHeight, paddingTop } = metrics();
  return visibleLinesAtScroll({
    scrollTop: vp.host.scrollTop, paddingTop, lineHeight, hostHeight: hostHeight(), lineCount: lineCount(),
  });
}

function renderAroundCentre(reason) {
  const lines = centreLine();
  return renderWindow({ anchor: offsetOfLine(vp.lineStarts, lines.centre), hold: false, keepScroll: true, reason });
}

// ---------------------------------------------------------------------------
// Full-surface fallback
// ---------------------------------------------------------------------------

// `selection`: the one asked for, when it is not yet the control's own (a wide selection set by
// a command); otherwise the document selection as it stands.
function enterFallback(reason, selection = null) {
  if (!vp.enabled || vp.fallback) return;
  const sel = selection ? clampSel(selection) : documentSelection();
  const scrollTop = vp.host ? vp.host.scrollTop : 0;
  vp.fallback = true;
  vp.reason = reason;
  setBodyClass('large-editor-viewport-active', false);
  setBodyClass('large-editor-full-surface-fallback', true);
  clearSurfaceSizes();
  nset(vp.editor, 'value', vp.doc);
  ncall(vp.editor, 'setSelectionRange', sel.start, sel.end, sel.direction || 'none');
  vp.sel = sel;
  if (vp.host) vp.host.scrollTop = 0;
  nset(vp.editor, 'scrollTop', scrollTop);
  dispatchWindow('glsm-large-editor-window-changed', getLargeEditorViewportWindow());
}

function leaveFallback(reason = 'fallback-leave') {
  if (!vp.enabled || !vp.fallback || vp.composing) return;
  const own = readNativeEditorState();
  const scrollTop = toInt(nget(vp.editor, 'scrollTop'));
  const scrollLeft = toInt(nget(vp.editor, 'scrollLeft'));
  setDocumentText(own.value);
  vp.sel = clampSel(own);
  vp.fallback = false;
  vp.represents = true;
  setBodyClass('large-editor-full-surface-fallback', false);
  setBodyClass('large-editor-viewport-active', true);
  vp.winStart = -1;
  vp.winText = '';
  nset(vp.editor, 'scrollTop', 0);
  renderWindow({ anchor: vp.sel.direction === 'backward' ? vp.sel.start : vp.sel.end, selection: vp.sel, hold: true, keepScroll: false, reason });
  vp.host.scrollTop = scrollTop;
  vp.host.scrollLeft = scrollLeft;
  if (vp.fallback) return;
  renderAroundCentreIfOutside();
  // the control revealed the caret at the edge of its own box, whose height is not the host's (a
  // scroll bar, its padding): there the caret's line may be cut off in the host, and the next
  // arrow or page key would keep it so
  revealFocusLine();
}

// The selection's moving end in the host's view with a line to spare on either side.
function revealFocusLine() {
  if (!active()) return;
  const { lineHeight, paddingTop } = metrics();
  const line = lineOfOffset(vp.lineStarts, vp.sel.direction === 'backward' ? vp.sel.start : vp.sel.end);
  const top = paddingTop + line * lineHeight;
  const seen = vp.host.scrollTop;
  if (top - lineHeight < seen || top + 2 * lineHeight > seen + hostHeight()) scrollHostToLine(line);
}

// After leaving the fallback at a scroll position, the window must cover what is shown.
function renderAroundCentreIfOutside() {
  if (!active()) return;
  const lines = centreLine();
  if (lines.first < vp.winStartLine || lines.last > vp.winEndLine) renderAroundCentre('fallback-scroll');
}

function clearTimer() {
  if (vp.timer) clearTimeout(vp.timer);
  vp.timer = 0;
}

function scheduleFallbackLeave(delay) {
  clearTimer();
  vp.timer = setTimeout(() => {
    vp.timer = 0;
    if (vp.fallback && !vp.composing && !vp.pointerActive) {
      const sel = documentSelection();
      if (sel.end - sel.start <= LARGE_EDITOR_VIEWPORT_MAX_CHARS && !vp.selectAll) leaveFallback();
    }
  }, delay);
}

function scheduleRecentre(delay = RECENTRE_DELAY_MS) {
  clearTimer();
  vp.recentreFrom = vp.winStart;
  vp.timer = setTimeout(() => {
    vp.timer = 0;
    recentre();
  }, delay);
}

function recentre() {
  const scrollMove = vp.scrollMoveDue;
  vp.scrollMoveDue = false;
  if (vp.fallback) {
    if (!vp.composing && !vp.pointerActive) {
      const sel = documentSelection();
      if (!vp.selectAll && sel.end - sel.start <= LARGE_EDITOR_VIEWPORT_MAX_CHARS) leaveFallback();
    }
    return;
  }
  if (!active() || vp.composing) return;
  const sel = documentSelection();
  // the host scrolled the window away from the caret since the input: the window stays with what
  // is shown (rendered around the caret it would leave the lines in view blank)
  if (vp.recentreFrom !== vp.winStart) return;
  if (sel.start === sel.end && nearWindowEdge(lineOfOffset(vp.lineStarts, sel.end), vp.winStartLine, vp.winEndLine)) {
    cancelScrollMove();
    renderWindow({ anchor: sel.end, selection: sel, hold: true, keepScroll: true, reason: 'caret-recentre' });
  } else if (scrollMove && viewNearEdge(centreLine())) {
    // the scroll that came with the keys
    moveWindowToView();
  }
}

// ---------------------------------------------------------------------------
// Redefined properties (on the control itself)
// ---------------------------------------------------------------------------

function setDocumentSelection(start, end, direction) {
  if (!vp.enabled) {
    const length = String(nget(vp.editor, 'value')).length;
    ncall(vp.editor, 'setSelectionRange', clampInt(start, 0, length), clampInt(end, 0, length), direction || 'none');
    return;
  }
  settleRelease(false);
  if (vp.pointerActive && !vp.fallback) return;
  const sel = clampSel({ start, end, direction: direction || 'none' });
  vp.selectAll = false;
  if (vp.fallback) {
    ncall(vp.editor, 'setSelectionRange', sel.start, sel.end, sel.direction);
    vp.sel = sel;
    if (!vp.composing && sel.end - sel.start <= LARGE_EDITOR_VIEWPORT_MAX_CHARS) scheduleFallbackLeave(FALLBACK_LEAVE_DELAY_MS);
    return;
  }
  vp.sel = sel;
  const shownNext = nextWideSelectionShown;
  nextWideSelectionShown = null;
  if (isWide(sel)) {
    // the window stays where it is when it shows the selection's moving end (or the place its
    // setter brings into view), else comes to it
    const focus = sel.direction === 'backward' ? sel.start : sel.end;
    const shown = shownNext !== null && shownNext >= sel.start && shownNext <= sel.end ? shownNext : focus;
    // a new text's first window would widen around the moving end: it comes where the selection is
    // shown instead, as the lines around that place first, and widens around the lines in view
    const widening = shown !== focus && Boolean(vp.cancelWiden);
    if (widening) {
      dropFirstWindowWiden();
      const line = lineOfOffset(vp.lineStarts, shown);
      const reveal = revealWindow(line, line);
      if (reveal) {
        renderWindow({ anchor: reveal.anchor, selection: sel, hold: false, keepScroll: false, reason: 'selection-reveal', targetLines: reveal.lines });
        if (active()) {
          scrollHostToLine(line);
          widenFirstWindowWhenIdle(true);
        }
        return;
      }
    }
    if (widening || shown < vp.winStart || shown > vp.winEnd) {
      renderWindow({ anchor: shown, selection: sel, hold: true, keepScroll: false, reason: 'selection-reveal' });
      if (active()) scrollHostToLine(lineOfOffset(vp.lineStarts, shown));
    } else {
      writeControlSelection();
    }
    return;
  }
  if (sel.start < vp.winStart || sel.end > vp.winEnd) {
    renderWindow({ anchor: sel.end, selection: sel, hold: true, keepScroll: false, reason: 'selection-reveal' });
    if (active()) scrollHostToLine(lineOfOffset(vp.lineStarts, sel.end));
    return;
  }
  writeControlSelection();
}

// `revealed`: the selection is one the caller sets and brings into view next (a command's caret,
// a history step's selection), so the first window holds the lines around it, wherever the host
// scrolls to show it.
// `change`: the edit that made `text` from the document's text, when known (see setDocumentText).
function replaceDocument(text, selection, revealed = false, change = null) {
  setDocumentText(text, change);
  const sel = clampSel(selection || vp.sel);
  vp.sel = sel;
  if (!vp.enabled) {
    nset(vp.editor, 'value', vp.doc);
    return;
  }
  if (vp.fallback) {
    nset(vp.editor, 'value', vp.doc);
    ncall(vp.editor, 'setSelectionRange', sel.start, sel.end, sel.direction || 'none');
    return;
  }
  if (vp.pointerActive) {
    vp.deferredProjection = 'value';
    return;
  }
  vp.winStart = -1;
  const first = revealed ? firstWindowAroundSelection(sel) : firstWindow(sel);
  if (first) {
    renderWindow({ anchor: first.anchor, selection: sel, hold: !first.aroundView, keepScroll: true, reason: 'value', targetLines: first.lines });
    widenFirstWindowWhenIdle(first.aroundView);
  } else {
    renderWindow({ anchor: sel.end, selection: sel, hold: true, keepScroll: true, reason: 'value' });
  }
}

// A new text's first frame lays out the lines in view and a few more (see firstWindowSpan), where
// a full window takes many times as long (its text is shaped and laid out twice, in the control and
// the colour layer); the full window follows in an idle gap after that frame. Only when the host's
// scroll position is known without a read (a layout of the page). Null: a full window now.
const FIRST_WINDOW_SPARE_LINES = 4;

function firstWindow(sel) {
  dropFirstWindowWiden();
  const scrollTop = vp.knownHostScrollTop;
  // once: a second text in the same task finds the scroll position moved by the first
  vp.knownHostScrollTop = null;
  if (scrollTop === null) return null;
  const { lineHeight, paddingTop } = metrics();
  const seen = visibleLinesAtScroll({
    scrollTop, paddingTop, lineHeight, hostHeight: hostHeight(), lineCount: lineCount(),
  });
  const span = firstWindowSpan(seen, lineOfOffset(vp.lineStarts, sel.end), lineCount(), FIRST_WINDOW_SPARE_LINES);
  if (!span) return null;
  return { lines: span.lines, anchor: offsetOfLine(vp.lineStarts, span.centre), aroundView: span.aroundView };
}

// The first window of a new text shown with a selection its caller brings into view next: the lines
// around the selection (see revealWindowSpan), null for a full window.
function firstWindowAroundSelection(sel) {
  dropFirstWindowWiden();
  vp.knownHostScrollTop = null;
  const reveal = revealWindow(lineOfOffset(vp.lineStarts, sel.start), lineOfOffset(vp.lineStarts, sel.end));
  return reveal && { ...reveal, aroundView: false };
}

// The lines around the lines first to last that a view shows wherever they land in it: the window's
// line count and the offset it is centred on; null for a full window.
function revealWindow(firstLine, lastLine) {
  const { lineHeight } = metrics();
  const viewLines = Math.ceil(hostHeight() / lineHeight) + 1;
  const span = revealWindowSpan(firstLine, lastLine, viewLines, lineCount(), FIRST_WINDOW_SPARE_LINES);
  return span && { lines: span.lines, anchor: offsetOfLine(vp.lineStarts, span.centre) };
}

// A new text's first window stays as it is: its widening in the idle gap is called off.
function dropFirstWindowWiden() {
  if (!vp.cancelWiden) return;
  vp.cancelWiden();
  vp.cancelWiden = null;
}

// Made for the text and window of the first frame; dropped when either changed by then (a key, a
// scroll that moved the window, another document), or while a composition or the pointer holds it.
// `aroundView`: the first window holds the lines in view without the caret, and so does the full one.
function widenFirstWindowWhenIdle(aroundView = false) {
  const made = { version: vp.textVersion, winText: vp.winText, winStart: vp.winStart };
  const cancel = whenIdleAfterPaint(() => {
    if (vp.cancelWiden !== cancel) return;
    vp.cancelWiden = null;
    if (!active() || vp.textVersion !== made.version || vp.winText !== made.winText || vp.winStart !== made.winStart) return;
    if (vp.composing || vp.pointerActive || vp.selectAll || nget(vp.editor, 'value') !== made.winText) return;
    if (aroundView) {
      renderAroundCentre('first-window-widened');
      return;
    }
    const sel = documentSelection();
    renderWindow({ anchor: sel.end, selection: sel, hold: true, keepScroll: true, reason: 'first-window-widened' });
  });
  vp.cancelWiden = cancel;
}

// The selection the next new text of the document is shown with (a history step's or a command's
// caret, which the views set right after it): the window is laid out once, around it, instead of
// around the old selection first. Null takes it back; it holds for one new text only. A wide
// selection is left to its own setting (it holds the window at its moving end, with the anchor).
let nextValueSelection = null;

// The selection's moving end brought into the host's view when it is out of it (after a command
// that laid the window out around its new caret).
export function revealLargeEditorFocusLine() {
  revealFocusLine();
}

// The place the caller brings into view right after it sets the next selection, when that is a wide
// one whose moving end it does not show (a history step's restored selection shows its start): the
// window is laid out there at once, instead of at the moving end first and again once the host
// scrolls away from it. Null takes it back; it holds for the next selection set only.
let nextWideSelectionShown = null;

export function setLargeEditorNextWideSelectionShown(offset) {
  nextWideSelectionShown = offset === null || offset === undefined || !vp.enabled ? null : toInt(offset);
}

// The edit that makes the next new text of the document from its present one ({previous, next,
// start, removedEnd, inserted}, in the editor's units), when its caller knows it: the line index
// follows the edit instead of a search of the whole new text. Null takes it back; it holds for
// one new text only, and only for the text it names.
let nextValueChange = null;

export function setLargeEditorNextValueChange(change) {
  nextValueChange = change && vp.enabled ? change : null;
}

export function setLargeEditorNextValueSelection(selection) {
  const sel = selection && vp.enabled
    ? { start: toInt(selection.start), end: toInt(selection.end), direction: selection.direction || 'none' } : null;
  nextValueSelection = sel && !isWide(clampSel(sel, Number.MAX_SAFE_INTEGER)) ? sel : null;
}

function hostOr(name) {
  return function hostProperty() {
    if (active() && vp.host) return vp.host[name];
    return nget(this, name);
  };
}

function installProperties(el) {
  if (el.dataset.largeViewportPatched === 'true') return;
  el.dataset.largeViewportPatched = 'true';
  const define = (name, descriptor) => Object.defineProperty(el, name, { configurable: true, enumerable: false, ...descriptor });
  define('value', {
    get() {
      return vp.enabled ? vp.doc : nget(el, 'value');
    },
    set(text) {
      if (!vp.enabled) {
        nset(el, 'value', normalizeViewportLineFeeds(text));
        return;
      }
      const revealed = Boolean(nextValueSelection);
      const sel = nextValueSelection || documentSelection();
      nextValueSelection = null;
      // a text made by a known edit of the document's own (which holds no CR) that put none in
      const change = nextValueChange && nextValueChange.next === text && nextValueChange.previous === vp.doc
        && nextValueChange.inserted.indexOf('\r') === -1 ? nextValueChange : null;
      nextValueChange = null;
      const next = change ? text : normalizeViewportLineFeeds(text);
      replaceDocument(next, clampSel(sel, next.length), revealed, change);
    },
  });
  define('selectionStart', {
    get() {
      return vp.enabled && !vp.fallback ? documentSelection().start : nget(el, 'selectionStart');
    },
    set(v) {
      if (!active()) { nset(el, 'selectionStart', v); return; }
      const sel = documentSelection();
      const start = toInt(v);
      if (start > sel.end) setDocumentSelection(start, start, sel.direction);
      else setDocumentSelection(start, sel.end, sel.direction);
    },
  });
  define('selectionEnd', {
    get() {
      return vp.enabled && !vp.fallback ? documentSelection().end : nget(el, 'selectionEnd');
    },
    set(v) {
      if (!active()) { nset(el, 'selectionEnd', v); return; }
      const sel = documentSelection();
      const end = toInt(v);
      if (end < sel.start) setDocumentSelection(end, end, sel.direction);
      else setDocumentSelection(sel.start, end, sel.direction);
    },
  });
  define('selectionDirection', {
    get() {
      return vp.enabled && !vp.fallback ? documentSelection().direction : nget(el, 'selectionDirection');
    },
    set(v) {
      if (!vp.enabled) { nset(el, 'selectionDirection', v); return; }
      const sel = documentSelection();
      setDocumentSelection(sel.start, sel.end, v);
    },
  });
  define('setSelectionRange', {
    writable: true,
    value(start, end, direction) {
      if (!vp.enabled) return ncall(el, 'setSelectionRange', start, end, direction);
      setDocumentSelection(start, end === undefined ? start : end, direction);
      return undefined;
    },
  });
  define('setRangeText', {
    writable: true,
    value(replacement, start, end, mode) {
      if (!vp.enabled) return ncall(el, 'setRangeText', ...arguments);
      const sel = documentSelection();
      const useSelection = arguments.length < 3;
      const result = applyRangeText(vp.doc, sel, String(replacement ?? ''),
        useSelection ? sel.start : start, useSelection ? sel.end : end, useSelection ? 'preserve' : mode);
      replaceDocument(result.text, result.selection);
      return undefined;
    },
  });
  define('select', {
    writable: true,
    value() {
      if (!vp.enabled) return ncall(el, 'select');
      selectAll('select-all');
      ncall(el, 'select');
      return undefined;
    },
  });
  for (const name of ['scrollTop', 'scrollLeft']) {
    define(name, {
      get: hostOr(name),
      set(v) {
        if (active() && vp.host) vp.host[name] = v;
        else nset(el, name, v);
      },
    });
  }
  for (const name of ['scrollHeight', 'scrollWidth', 'clientHeight', 'clientWidth', 'offsetHeight', 'offsetWidth']) {
    define(name, { get: hostOr(name) });
  }
  define('getBoundingClientRect', {
    writable: true,
    value() {
      if (active() && vp.host) return vp.host.getBoundingClientRect();
      return ncall(el, 'getBoundingClientRect');
    },
  });
}

function selectAll(reason) {
  vp.selectAll = true;
  vp.sel = { start: 0, end: vp.doc.length, direction: 'forward' };
  vp.reason = reason;
  if (!vp.fallback) writeControlSelection();
  else ncall(vp.editor, 'setSelectionRange', 0, vp.doc.length, 'forward');
}

// ---------------------------------------------------------------------------
// Native input, keys, composition, pointer and scrolling
// ---------------------------------------------------------------------------

// The control's selection as an input begins, over the window's text as it stands then.
function onBeforeNativeInput(event) {
  settleRelease(true);
  vp.inputBase = vp.enabled && !vp.fallback && event.target === vp.editor
    ? { text: vp.winText, start: toInt(nget(vp.editor, 'selectionStart')), end: toInt(nget(vp.editor, 'selectionEnd')) }
    : null;
}

function onNativeInput(event) {
  if (!vp.enabled || event.target !== vp.editor) return;
  if (vp.fallback) {
    setDocumentText(nget(vp.editor, 'value'));
    readControlSelection();
    if (!vp.composing) scheduleFallbackLeave(FALLBACK_INPUT_LEAVE_DELAY_MS);
    return;
  }
  const now = String(nget(vp.editor, 'value'));
  const before = vp.winText;
  const type = String(event.inputType || '');
  const base = vp.inputBase;
  vp.inputBase = null;
  if (!vp.represents && !vp.composing && (vp.sel.end > vp.sel.start || !type.startsWith('delete'))) {
    // what was put in, from the input itself where it says (the two texts' shared ends can take
    // in a line feed the clipped piece ended with)
    const { prefix: p, suffix: s } = sharedEnds(before, now);
    let inserted = normalizeViewportLineFeeds(now.slice(p, now.length - s));
    if (type.startsWith('delete')) inserted = '';
    else if (type === 'insertLineBreak' || type === 'insertParagraph') inserted = '\n';
    else if (typeof event.data === 'string' && event.data) inserted = normalizeViewportLineFeeds(event.data);
    replaceSelectionFromClippedInput(inserted);
    return;
  }
  // the change where the control made it (its selection before the input), when the texts allow it
  const { prefix: p, suffix: s } = controlChangeEnds(before, now, base && base.text === before ? base : null, type);
  const inserted = now.slice(p, now.length - s);
  const docStart = vp.winStart + p;
  const docEnd = vp.winStart + before.length - s;
  const normalized = normalizeViewportLineFeeds(inserted);
  if (normalized !== inserted) nset(vp.editor, 'value', now.slice(0, p) + normalized + now.slice(now.length - s));
  vp.winText = normalized === inserted ? now : String(nget(vp.editor, 'value'));
  vp.doc = vp.head + vp.winText + vp.tail;
  vp.textVersion += 1;
  vp.piecesVersion = vp.textVersion;
  vp.lastNativeChange = { doc: vp.doc, start: docStart, removedEnd: docEnd, inserted: normalized, windowText: vp.winText };
  if (vp.composing && vp.compositionChange) {
    vp.compositionChange = mergeDocumentChanges(vp.compositionChange, docStart, docEnd, normalized.length);
  }
  const linesBefore = vp.lineStarts.length;
  patchLineStarts(vp.lineStarts, docStart, docEnd, normalized);
  vp.selectAll = false;
  vp.winEnd = vp.winStart + vp.winText.length;
  vp.winEndLine = lineOfOffset(vp.lineStarts, Math.max(vp.winStart, vp.winEnd - 1));
  vp.represents = true;
  readControlSelection();
  if (vp.lineStarts.length !== linesBefore) {
    updateGeometry();
  } else {
    vp.inNativeInput = true;
    updateGeometrySoon();
  }
  vp.reason = 'native-input';
  dispatchWindow('glsm-large-editor-window-changed', getLargeEditorViewportWindow());
  if (vp.composing) resetControlScrollAfterFrame();
  else scheduleRecentre();
}

// An input that reached the control while its own selection did not stand for the document's (text
// put in without a key first, as a committed syllable or a paste from the context menu does, after
// the host scrolled away from the caret or with a selection wider than the window): the control
// changed a clipped piece or the window's edge, the user meant the document's selection.
function replaceSelectionFromClippedInput(inserted) {
  const sel = vp.selectAll ? { start: 0, end: vp.doc.length } : vp.sel;
  vp.doc = vp.doc.slice(0, sel.start) + inserted + vp.doc.slice(sel.end);
  vp.textVersion += 1;
  patchLineStarts(vp.lineStarts, sel.start, sel.end, inserted);
  vp.selectAll = false;
  vp.lastNativeChange = null;
  const at = sel.start + inserted.length;
  vp.sel = { start: at, end: at, direction: 'none' };
  vp.winStart = -1;
  renderWindow({ anchor: at, selection: vp.sel, hold: true, keepScroll: false, reason: 'native-input' });
  if (!active()) return;
  const seen = centreLine();
  const line = lineOfOffset(vp.lineStarts, at);
  if (line < seen.first || line > seen.last) scrollHostToLine(line);
}

const EDIT_KEYS = new Set(['Process', 'Unidentified', 'Backspace', 'Delete', 'Enter', 'Tab',
  'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown']);
const FALLBACK_LEAVE_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown', 'Escape']);

function onKeyDown(event) {
  if (!vp.enabled || event.target !== vp.editor) return;
  settleRelease(true);
  const key = String(event.key || '');
  const mod = event.ctrlKey || event.metaKey;
  // a leave of the whole-document form still waiting for its timer is done before the key, from
  // the selection as it stands now: the key then works on the window, never the timer after it
  if (vp.fallback && vp.timer && !vp.composing && !event.isComposing && !vp.pointerActive && key !== 'Shift'
    && key !== 'Control' && key !== 'Meta' && key !== 'Alt') {
    const sel = documentSelection();
    if (!vp.selectAll && !isWide(sel)) {
      clearTimer();
      leaveFallback('fallback-leave-key');
    }
  }
  // the column kept over successive pages ends with any other key (a caret that came back to
  // the same place by other keys starts from its own column)
  if (key !== 'PageDown' && key !== 'PageUp' && key !== 'Shift') vp.pageGoal = null;
  if (mod && !event.altKey && key.toLowerCase() === 'a') {
    event.preventDefault();
    selectAll('native-select-all');
    return;
  }
  if (vp.fallback) {
    if ((key === 'PageDown' || key === 'PageUp') && !mod && !event.altKey && !vp.composing && !event.isComposing) {
      // the engine's own paging of the whole document keeps a wide selection where it is
      event.preventDefault();
      vp.selectAll = false;
      pageInFallback(key === 'PageDown' ? 1 : -1, event.shiftKey);
      return;
    }
    if (FALLBACK_LEAVE_KEYS.has(key)) {
      vp.selectAll = false;
      scheduleFallbackLeave(FALLBACK_LEAVE_DELAY_MS);
    }
    return;
  }
  if (vp.composing || event.isComposing) return;
  if ((key === 'Home' || key === 'End') && mod && !event.altKey && active()) {
    event.preventDefault();
    moveToDocumentEdge(key === 'End' ? 1 : -1, event.shiftKey);
    return;
  }
  if (!vp.represents) revealBeforeKey(event, key, mod);
  if ((key === 'PageDown' || key === 'PageUp') && !mod && !event.altKey && vp.enabled) {
    event.preventDefault();
    // the reveal may have put a wide selection into the whole-document control
    if (active()) movePage(key === 'PageDown' ? 1 : -1, event.shiftKey);
    else pageInFallback(key === 'PageDown' ? 1 : -1, event.shiftKey);
  }
}

// Keys that replace a selection: the control replaces its part of a wide one, and the input
// handler puts the text in for the whole of it.
const REPLACING_KEYS = new Set(['Backspace', 'Delete', 'Enter', 'Tab']);

// A key with a selection wider than a window. Typing keys work on the control's part of it (the
// window is brought to its moving end first, so that part is never empty); an arrow collapses it
// to its start or end, Home and End move from its moving end; keys that extend it, and input
// method keys, put the whole document into the control (the engine's own handling of them needs it).
function keyOnWideSelection(event, key, mod) {
  const sel = documentSelection();
  const focus = sel.direction === 'backward' ? sel.start : sel.end;
  if (key === 'PageDown' || key === 'PageUp') return;
  if ((key.length === 1 && !mod) || REPLACING_KEYS.has(key)) {
    const local = mapSelectionToWindow(sel, vp.winStart, vp.winEnd);
    if (local.start === local.end) {
      const moved = renderWindow({ anchor: focus, selection: sel, hold: true, keepScroll: false, reason: 'key-reveal' });
      if (moved && active()) scrollHostToLine(lineOfOffset(vp.lineStarts, focus));
    }
    return;
  }
  const arrow = key.startsWith('Arrow');
  if (!event.shiftKey && !event.altKey && (arrow || ((key === 'Home' || key === 'End') && !mod))) {
    const to = arrow ? (key === 'ArrowLeft' || key === 'ArrowUp' ? sel.start : sel.end) : focus;
    if (arrow) event.preventDefault();
    setDocumentSelection(to, to, 'none');
    if (!active()) return;
    const seen = centreLine();
    const line = lineOfOffset(vp.lineStarts, to);
    if (line < seen.first || line > seen.last) scrollHostToLine(line);
    return;
  }
  enterFallback('wide-selection-key', sel);
}

function revealBeforeKey(event, key, mod) {
  if (mod && ['c', 'x', 'v', 'z', 'y'].includes(key.toLowerCase())) return;
  if (!(key.length === 1 || EDIT_KEYS.has(key))) return;
  if (isWide(vp.selectAll ? documentSelection() : vp.sel)) {
    keyOnWideSelection(event, key, mod);
    return;
  }
  revealSelection('key-reveal');
}

// The document's selection into the control (a window around it, or for a wide one the window at
// its end with its part of it), so that what comes next replaces all of it.
function revealSelection(reason) {
  const sel = { ...vp.sel };
  const moved = renderWindow({ anchor: sel.end, selection: sel, hold: true, keepScroll: false, reason });
  if (moved && active()) scrollHostToLine(lineOfOffset(vp.lineStarts, sel.end));
  else if (active()) writeControlSelection();
}

// The control has no scroll of its own here, so the engine's paging would scroll the host and
// leave the caret behind: the viewport pages itself, caret and host by the same lines, keeping the
// caret's column over successive pages.
function movePage(sign, extend) {
  const { lineHeight } = metrics();
  // read now: a horizontal scroll bar that came or went changes the page by a row
  vp.hostHeight = vp.host.clientHeight || vp.hostHeight;
  const lines = sign * pageStepLines(hostHeight(), lineHeight);
  const sel = documentSelection();
  const backward = sel.direction === 'backward';
  const focus = backward ? sel.start : sel.end;
  const anchor = backward ? sel.end : sel.start;
  const column = vp.pageGoal && vp.pageGoal.offset === focus
    ? vp.pageGoal.column
    : focus - offsetOfLine(vp.lineStarts, lineOfOffset(vp.lineStarts, focus));
  const next = movedByLines(vp.lineStarts, vp.doc.length, focus, lines, column);
  vp.pageGoal = { offset: next, column };
  vp.host.scrollTop += lines * lineHeight;
  // as in the control's own paging, a focus already at the document's end (start) keeps the selection
  if (next !== focus) {
    if (!extend) setDocumentSelection(next, next, 'none');
    else setDocumentSelection(Math.min(anchor, next), Math.max(anchor, next), next < anchor ? 'backward' : 'forward');
  }
  // a caret that was out of sight (the host scrolled away from it) is brought into view
  if (!active()) return;
  const seen = centreLine();
  const line = lineOfOffset(vp.lineStarts, next);
  if (line < seen.first || line > seen.last) scrollHostToLine(line);
}

// The engine's own Ctrl+Home and Ctrl+End would stop at the window's edges.
function moveToDocumentEdge(sign, extend) {
  const sel = documentSelection();
  const anchor = sel.direction === 'backward' ? sel.end : sel.start;
  const next = sign > 0 ? vp.doc.length : 0;
  vp.pageGoal = null;
  if (!extend) setDocumentSelection(next, next, 'none');
  else setDocumentSelection(Math.min(anchor, next), Math.max(anchor, next), next < anchor ? 'backward' : 'forward');
  if (vp.fallback) {
    // a selection too wide for a window: the control holds the document and scrolls itself,
    // once more after the frame that laid out its new text (the first scroll range may be short)
    const toEdge = () => nset(vp.editor, 'scrollTop', sign > 0 ? toInt(nget(vp.editor, 'scrollHeight')) : 0);
    toEdge();
    requestAnimationFrame(() => { if (vp.fallback) toEdge(); });
    return;
  }
  if (!active()) return;
  const seen = centreLine();
  const line = lineOfOffset(vp.lineStarts, next);
  if (line < seen.first || line > seen.last) scrollHostToLine(line);
}

function pageInFallback(sign, extend) {
  const { lineHeight } = metrics();
  const lines = sign * pageStepLines(toInt(nget(vp.editor, 'clientHeight')) || hostHeight(), lineHeight);
  const sel = documentSelection();
  const backward = sel.direction === 'backward';
  const focus = backward ? sel.start : sel.end;
  const anchor = backward ? sel.end : sel.start;
  const column = focus - offsetOfLine(vp.lineStarts, lineOfOffset(vp.lineStarts, focus));
  const next = movedByLines(vp.lineStarts, vp.doc.length, focus, lines, column);
  vp.pageGoal = { offset: next, column };
  // as in the control's own paging, a focus already at the document's end (start) keeps the selection
  if (next === focus) return;
  if (!extend) setDocumentSelection(next, next, 'none');
  else setDocumentSelection(Math.min(anchor, next), Math.max(anchor, next), next < anchor ? 'backward' : 'forward');
  // the control scrolls itself here; leaving the fallback hands its scroll to the host
  const { paddingTop } = metrics();
  const client = toInt(nget(vp.editor, 'clientHeight'));
  nset(vp.editor, 'scrollTop', Math.max(0, paddingTop + lineOfOffset(vp.lineStarts, next) * lineHeight - client * REVEAL_RATIO));
}

function onKeyUpOrSelect(event) {
  if (!vp.enabled || event.target !== vp.editor) return;
  if (event.type === 'keyup') settleRelease(true);
  if (vp.fallback) {
    if (!vp.selectAll) readControlSelection();
    return;
  }
  // a select event of a control without the focus comes from a selection set by code, or from the
  // engine dropping it (see documentSelection)
  if (vp.represents && !vp.pointerActive && controlFocused()) readControlSelection();
}

// The control taking the focus shows the stored selection again (see documentSelection); a press
// places its own.
function onControlFocus(event) {
  if (!active() || event.target !== vp.editor || vp.winStart < 0 || vp.pointerActive || vp.composing || vp.selectAll) return;
  const own = readNativeEditorState();
  const local = mapSelectionToWindow(vp.sel, vp.winStart, vp.winEnd);
  if (own.start !== local.start || own.end !== local.end) writeControlSelection();
}

function onCompositionStart(event) {
  if (!vp.enabled || event.target !== vp.editor) return;
  settleRelease(true);
  // some input methods send no key before a composition: the reveal of its key comes here
  if (active() && !vp.represents && !vp.pointerActive) revealSelection('composition-reveal');
  readControlSelection();
  // a composition over a selection wider than a window needs the whole document in the control
  // (an input method key comes first most of the time; one that puts text in without a key not)
  if (active() && !vp.represents && isWide(documentSelection())) enterFallback('wide-selection-composition', documentSelection());
  vp.composing = true;
  vp.compositionChange = active()
    ? { baseDoc: vp.doc, baseWindowText: vp.winText, baseWindowStart: vp.winStart, start: 0, removedEnd: 0, insertedLength: 0, empty: true }
    : null;
  clearTimer();
  if (active()) resetControlScrollAfterFrame();
}

function onCompositionUpdate(event) {
  if (!vp.enabled || event.target !== vp.editor) return;
  if (active()) resetControlScrollAfterFrame();
}

function onCompositionEnd(event) {
  if (!vp.enabled || event.target !== vp.editor) return;
  onNativeInputIfChanged();
  vp.composing = false;
  if (active()) {
    resetControlScrollSoon();
    scheduleRecentre(FALLBACK_LEAVE_DELAY_MS);
  } else if (vp.fallback) {
    scheduleFallbackLeave(FALLBACK_LEAVE_DELAY_MS);
  }
}

// compositionend may come without a last input event
function onNativeInputIfChanged() {
  if (vp.fallback) {
    if (nget(vp.editor, 'value') !== vp.doc) onNativeInput({ target: vp.editor });
    return;
  }
  if (active() && nget(vp.editor, 'value') !== vp.winText) onNativeInput({ target: vp.editor });
}

function onControlScroll(event) {
  if (!active() || event.target !== vp.editor || !event.isTrusted) return;
  if (nget(vp.editor, 'scrollTop') !== 0) {
    nset(vp.editor, 'scrollTop', 0);
    event.stopImmediatePropagation();
  }
}

function setPointerActive(on, reason) {
  if (vp.pointerActive === on) return;
  vp.pointerActive = on;
  setBodyClass('large-editor-pointer-selecting', on);
  dispatchWindow('glsm-large-editor-pointer-selection-changed', { active: on, reason });
}

function onPress(event) {
  if (!active() || event.button !== 0) return;
  cancelRelease();
  const mouse = event.type === 'mousedown';
  if (mouse) vp.selectAll = false;
  if (mouse || event.type === 'pointerdown') {
    if (event.shiftKey) {
      const sel = documentSelection();
      vp.shiftClick = {
        anchor: sel.direction === 'backward' ? sel.end : sel.start,
        windowStart: vp.winStart,
        windowEnd: vp.winEnd,
      };
      vp.represents = false;
    } else {
      vp.shiftClick = null;
    }
  }
  setPointerActive(true, event.shiftKey && mouse ? 'shift-mousedown' : event.type);
}

// The engine settles its own selection at the end of the release's task (a click inside a selection
// collapses it after the mouseup listeners), so the release is read in the next frame, or sooner
// when a key, an input or a read of the selection comes first (settleRelease).
function onRelease(event) {
  if (!vp.pointerActive || vp.releaseFrame) return;
  const pending = { reason: event.type, settled: false };
  vp.pendingRelease = pending;
  vp.releaseFrame = requestAnimationFrame(() => {
    vp.releaseFrame = 0;
    vp.pendingRelease = null;
    finishRelease(pending.reason);
  });
  setTimeout(() => { pending.settled = true; }, 0);
}

function cancelRelease() {
  if (vp.releaseFrame) cancelAnimationFrame(vp.releaseFrame);
  vp.releaseFrame = 0;
  vp.pendingRelease = null;
}

// Runs a release still waiting for its frame now: before a key, an input or a composition (each a
// later task than the release) and before a read or a write of the selection once the release's
// task is over. Otherwise the key would act on, and the read return, the selection from before the press.
function settleRelease(always) {
  const pending = vp.pendingRelease;
  if (!pending || !vp.releaseFrame || !(always || pending.settled)) return;
  cancelRelease();
  finishRelease(pending.reason);
}

function finishRelease(reason) {
  if (!vp.pointerActive) return;
  if (active()) {
    const own = readNativeEditorState();
    if (vp.shiftClick) {
      const click = vp.shiftClick;
      let local = own.direction === 'backward' ? own.start : own.end;
      if (click.anchor < click.windowStart) local = own.end;
      else if (click.anchor > click.windowEnd) local = own.start;
      const focus = click.windowStart + local;
      const forward = click.anchor <= focus;
      vp.sel = clampSel({ start: Math.min(click.anchor, focus), end: Math.max(click.anchor, focus), direction: forward ? 'forward' : 'backward' });
      vp.shiftClick = null;
      writeControlSelection();
    } else {
      vp.represents = true;
      readControlSelection();
    }
  } else if (vp.fallback) {
    readControlSelection();
  }
  setPointerActive(false, reason);
  if (!vp.composing && active()) {
    if (vp.deferredProjection) {
      const deferred = vp.deferredProjection;
      vp.deferredProjection = '';
      vp.deferredScroll = false;
      const focus = vp.sel.direction === 'backward' ? vp.sel.start : vp.sel.end;
      vp.winStart = -1;
      renderWindow({ anchor: focus, selection: vp.sel, hold: true, keepScroll: true, reason: `pointer-release:${deferred}` });
    } else if (vp.deferredScroll) {
      vp.deferredScroll = false;
      renderAroundCentre('pointer-release:scroll-window');
    }
  }
  if (vp.fallback && !vp.composing && vp.sel.end - vp.sel.start <= LARGE_EDITOR_VIEWPORT_MAX_CHARS) {
    scheduleFallbackLeave(FALLBACK_LEAVE_DELAY_MS);
  }
}

// The lines in view near the window's edge: the window is moved around them. The move lays out the
// control's whole new text, which takes a frame or more; while the window still holds the lines in
// view with SCROLL_MOVE_NOW_LINES to spare, it waits, so that it falls in no key's frame and no
// scrolling frame: for the recentre's timer while keys come (a key's own scroll, the caret's
// reveal, would otherwise move the window in the key's frame), else for an idle gap after the paint.
const SCROLL_MOVE_NOW_LINES = 60;

const viewNearEdge = (lines) => lines.first < vp.winStartLine + LARGE_EDITOR_VIEWPORT_EDGE_LINES
  || lines.last > vp.winEndLine - LARGE_EDITOR_VIEWPORT_EDGE_LINES;

function viewWellInside(lines) {
  const topOk = vp.winStartLine === 0 || lines.first >= vp.winStartLine + SCROLL_MOVE_NOW_LINES;
  const bottomOk = vp.winEndLine >= lineCount() - 1 || lines.last <= vp.winEndLine - SCROLL_MOVE_NOW_LINES;
  return topOk && bottomOk;
}

function cancelScrollMove() {
  vp.scrollMoveDue = false;
  const waiting = vp.waitingScrollMove;
  vp.waitingScrollMove = null;
  if (waiting) waiting.cancel();
}

function moveWindowToView() {
  cancelScrollMove();
  const lines = centreLine();
  renderWindow({ anchor: offsetOfLine(vp.lineStarts, lines.centre), hold: false, keepScroll: true, reason: 'scroll-window' });
}

// Made for the text, window and selection of the scroll; dropped when any of them changed by then
// (a key schedules its own recentre, which takes the move over), or while a composition, the
// pointer or a recentre's timer holds the window.
function moveWindowWhenIdle() {
  if (vp.timer) {
    vp.scrollMoveDue = true;
    return;
  }
  // one already waiting for this text and window stands; one made for an earlier window (the
  // window moved since by other means) would be dropped when it runs, and this scroll's move with it
  const waiting = vp.waitingScrollMove;
  if (waiting && waiting.version === vp.textVersion && waiting.winStart === vp.winStart) return;
  cancelScrollMove();
  const made = { version: vp.textVersion, winStart: vp.winStart, sel: { ...vp.sel }, selectAll: vp.selectAll, cancel: null };
  made.cancel = whenIdleAfterPaint(() => {
    if (vp.waitingScrollMove !== made) return;
    vp.waitingScrollMove = null;
    if (!active() || vp.textVersion !== made.version || vp.winStart !== made.winStart) return;
    if (vp.composing || vp.pointerActive || vp.timer || vp.selectAll !== made.selectAll) return;
    const sel = documentSelection();
    if (sel.start !== made.sel.start || sel.end !== made.sel.end) return;
    if (viewNearEdge(centreLine())) moveWindowToView();
  }, { timeout: 250 });
  vp.waitingScrollMove = made;
}

function onHostScroll() {
  if (!active()) return;
  const lines = centreLine();
  // a new text's first window that still holds the lines in view (the host taking its scroll
  // position as the mode starts) widens in the idle gap after the first frame, not in it
  const firstWindowHolds = Boolean(vp.cancelWiden) && lines.first >= vp.winStartLine && lines.last <= vp.winEndLine;
  if (viewNearEdge(lines) && !vp.composing && !firstWindowHolds) {
    if (vp.pointerActive) vp.deferredScroll = true;
    else if (viewWellInside(lines)) moveWindowWhenIdle();
    else moveWindowToView();
  }
  scheduleHostScrollEvent();
}

// The control's listeners hear of the host's scrolling once a frame.
function scheduleHostScrollEvent() {
  if (vp.scrollFrame) return;
  vp.scrollFrame = requestAnimationFrame(() => {
    vp.scrollFrame = 0;
    if (vp.editor) vp.editor.dispatchEvent(new Event('scroll'));
  });
}

function onResizeOrRendering(reason) {
  forgetMetrics();
  if (!active() || vp.composing) return;
  updateGeometry();
  renderAroundCentre(reason);
}

// ---------------------------------------------------------------------------
// Activation
// ---------------------------------------------------------------------------

function clearSurfaceSizes() {
  vp.written = {};
  if (vp.surface) {
    vp.surface.style.top = '';
    vp.surface.style.height = '';
    vp.surface.style.width = '';
  }
  if (vp.spacer) {
    vp.spacer.style.height = '';
    vp.spacer.style.width = '';
  }
}

function currentSurface() {
  const el = vp.editor;
  const wrap = el.closest ? el.closest('.editor-color-wrap') : null;
  return wrap || el;
}

// Moving the surface in or out of the host takes it out of the page for a moment, which blurs the
// control: a document that crosses the large-document limit while being typed in (select-all and a
// key, an undo) must keep its caret, or the next key (Ctrl+Z among them) reaches no view.
function editorHasFocus() {
  return typeof document !== 'undefined' && document.activeElement === vp.editor;
}

function keepFocus() {
  if (document.activeElement === vp.editor) return;
  try {
    vp.editor.focus({ preventScroll: true });
  } catch {
    // a control that cannot take the focus keeps none
  }
}

function activate(reason = 'large-mode-on') {
  if (vp.enabled || !vp.editor) return false;
  forgetMetrics();
  const own = readNativeEditorState();
  const scrollTop = toInt(nget(vp.editor, 'scrollTop'));
  const scrollLeft = toInt(nget(vp.editor, 'scrollLeft'));
  const surface = currentSurface();
  const parent = surface.parentNode;
  if (!parent) return false;
  // the host takes the surface's place and size: read before the page changes (free while its
  // layout is clean), until the host's own is measured after the frame's layout
  vp.hostHeight = toInt(surface.clientHeight);
  const focused = editorHasFocus();
  try {
    parent.insertBefore(vp.host, surface);
    vp.spacer.appendChild(surface);
  } catch {
    return false;
  }
  // the text about to go need not be laid out in the control's new place (taking the focus back
  // lays the page out)
  const briefly = vp.newTextComing;
  if (briefly) nset(vp.editor, 'value', '');
  if (focused) keepFocus();
  vp.surface = surface;
  setDocumentText(own.value);
  vp.sel = clampSel(own);
  vp.enabled = true;
  vp.fallback = false;
  vp.selectAll = false;
  vp.represents = true;
  vp.deferredProjection = '';
  vp.deferredScroll = false;
  vp.pointerActive = false;
  vp.shiftClick = null;
  setBodyClass('large-editor-pointer-selecting', false);
  setBodyClass('large-editor-viewport-active', true);
  vp.winStart = -1;
  vp.winText = '';
  // the control is sized to its window and cannot scroll: its layout puts it back to the top (a
  // write here would lay the page out now), and the widths' update after the frame makes sure
  const { lineHeight, paddingTop } = metrics();
  const seen = visibleLinesAtScroll({ scrollTop, paddingTop, lineHeight, hostHeight: hostHeight(), lineCount: lineCount() });
  const caretLine = lineOfOffset(vp.lineStarts, vp.sel.end);
  // the lines in view and a few more (not the caret's, unless it is in view)
  const viewLines = Math.min(lineCount(), seen.last - seen.first + 1 + 2 * FIRST_WINDOW_SPARE_LINES);
  const brief = briefly ? { targetLines: viewLines } : {};
  if (caretLine >= seen.first && caretLine <= seen.last && !briefly) {
    renderWindow({ anchor: vp.sel.end, selection: vp.sel, hold: true, keepScroll: false, reason });
  } else {
    const scrollAnchor = caretLine >= seen.first && caretLine <= seen.last ? '' : '-scroll-anchor';
    renderWindow({ anchor: offsetOfLine(vp.lineStarts, seen.centre), selection: vp.sel, hold: false, keepScroll: false, reason: `${reason}${scrollAnchor}`, ...brief });
  }
  // a host put back into the page starts at the top
  if (scrollTop) vp.host.scrollTop = scrollTop;
  if (scrollLeft) vp.host.scrollLeft = scrollLeft;
  // known until this task ends (a new text that follows in it needs no read of it); after the
  // write above, the page is laid out and the read costs nothing
  vp.knownHostScrollTop = scrollTop ? (briefly ? vp.host.scrollTop : null) : 0;
  queueMicrotask(() => { vp.knownHostScrollTop = null; });
  return true;
}

function deactivate() {
  if (!vp.enabled) return;
  // the colour layer lets go of the window's lines before the surface moves (it paints the whole
  // text next)
  dispatchWindow('glsm-large-editor-leaving', {});
  cancelScrollMove();
  dropFirstWindowWiden();
  const sel = documentSelection();
  const scrollTop = vp.fallback ? toInt(nget(vp.editor, 'scrollTop')) : vp.host.scrollTop;
  const scrollLeft = vp.fallback ? toInt(nget(vp.editor, 'scrollLeft')) : vp.host.scrollLeft;
  const doc = vp.doc;
  vp.enabled = false;
  vp.fallback = false;
  vp.selectAll = false;
  vp.composing = false;
  vp.shiftClick = null;
  vp.deferredProjection = '';
  vp.deferredScroll = false;
  clearTimer();
  setPointerActive(false, 'large-mode-off');
  setBodyClass('large-editor-viewport-active', false);
  setBodyClass('large-editor-full-surface-fallback', false);
  nset(vp.editor, 'value', doc);
  ncall(vp.editor, 'setSelectionRange', sel.start, sel.end, sel.direction || 'none');
  clearSurfaceSizes();
  vp.host.scrollTop = 0;
  if (vp.host.parentNode && vp.surface) {
    const focused = editorHasFocus();
    vp.host.parentNode.insertBefore(vp.surface, vp.host);
    vp.host.remove();
    if (focused) keepFocus();
  }
  vp.doc = '';
  vp.lineStarts = [0];
  vp.winText = '';
  nset(vp.editor, 'scrollTop', scrollTop);
  nset(vp.editor, 'scrollLeft', scrollLeft);
  vp.reason = 'large-mode-off';
  dispatchWindow('glsm-large-editor-window-changed', { ...getLargeEditorViewportWindow(), reason: 'large-mode-off' });
}

function onLargeModeChanged(event) {
  const on = Boolean(event && event.detail && event.detail.active);
  if (on) activate();
  else deactivate();
}

function createHost() {
  const host = document.createElement('div');
  host.className = 'large-editor-scroll-host';
  host.setAttribute('aria-label', HOST_LABEL);
  const spacer = document.createElement('div');
  spacer.className = 'large-editor-scroll-spacer';
  host.appendChild(spacer);
  vp.host = host;
  vp.spacer = spacer;
  host.addEventListener('scroll', onHostScroll, { passive: true });
  if (typeof ResizeObserver === 'function') {
    // reported after layout, so the read is free; a height other than the one the geometry
    // assumed (taken from the surface on activation) sizes the spacer anew in the next frame
    // (a write here would lay the page out again for the observers after this one)
    new ResizeObserver(() => {
      const height = host.clientHeight || 0;
      if (height === vp.hostHeight) return;
      vp.hostHeight = height;
      if (height && active()) updateGeometrySoon();
    }).observe(host);
  }
  // a click below the last line, in the spacer, belongs to the document's end; one beside a window
  // that does not cover the lines in view (yet) brings the window there and moves nothing
  host.addEventListener('mousedown', (event) => {
    if (!active() || event.target === vp.editor || vp.surface.contains(event.target) || event.button !== 0) return;
    event.preventDefault();
    vp.editor.focus({ preventScroll: true });
    const { lineHeight, paddingTop } = metrics();
    const y = event.clientY - vp.spacer.getBoundingClientRect().top - paddingTop;
    if (y < lineCount() * lineHeight) {
      renderAroundCentre('spacer-press');
      return;
    }
    setDocumentSelection(vp.doc.length, vp.doc.length, 'none');
  });
}

function installListeners(el) {
  window.addEventListener('input', onNativeInput, true);
  window.addEventListener('input', onInputDispatched);
  el.addEventListener('keydown', onKeyDown, true);
  el.addEventListener('beforeinput', onBeforeNativeInput, true);
  el.addEventListener('keyup', onKeyUpOrSelect, true);
  el.addEventListener('select', onKeyUpOrSelect, true);
  el.addEventListener('focus', onControlFocus, true);
  el.addEventListener('compositionstart', onCompositionStart, true);
  el.addEventListener('compositionupdate', onCompositionUpdate, true);
  el.addEventListener('compositionend', onCompositionEnd, true);
  el.addEventListener('scroll', onControlScroll, true);
  el.addEventListener('pointerdown', onPress, true);
  el.addEventListener('mousedown', onPress, true);
  for (const name of ['pointerup', 'pointercancel', 'mouseup']) el.addEventListener(name, onRelease, true);
  window.addEventListener('mouseup', onRelease, true);
  window.addEventListener('blur', onRelease);
  window.addEventListener('resize', () => onResizeOrRendering('resize-window'));
  window.addEventListener('glsm-rendering-changed', () => onResizeOrRendering('rendering-change'));
  window.addEventListener('glsm-large-text-mode-changed', onLargeModeChanged);
}

export function initLargeEditorViewport({ editorElement } = {}) {
  const el = editorElement;
  if (!el || typeof document === 'undefined') return false;
  if (el.dataset.largeViewportInitialized === 'true' && vp.editor === el) return true;
  const surface = el.closest ? (el.closest('.editor-color-wrap') || el) : el;
  if (!surface.parentNode) return false;
  vp.editor = el;
  el.dataset.largeViewportInitialized = 'true';
  createHost();
  installProperties(el);
  installListeners(el);
  vp.doc = '';
  let largeOn = false;
  try {
    largeOn = document.body.classList.contains('large-text-mode');
  } catch {
    largeOn = false;
  }
  if (largeOn) activate('install');
  return true;
}

// On for large-document mode (active or in the fallback): the control's value is the document.
