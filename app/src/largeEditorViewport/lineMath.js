// Line index, window choice and surface sizes of the large-document viewport: pure functions of
// text, offsets and measured sizes.

export const LARGE_EDITOR_VIEWPORT_TARGET_LINES = 1000;
export const LARGE_EDITOR_VIEWPORT_MAX_CHARS = 20000;
export const LARGE_EDITOR_VIEWPORT_EDGE_LINES = 180;

const HALF_WINDOW_LINES = 500;

// ---------------------------------------------------------------------------
// Line index and window choice (pure)
// ---------------------------------------------------------------------------

export function toInt(value, fallback = 0) {
  const n = Number(value);
  return Number.isFinite(n) ? Math.trunc(n) : fallback;
}

export function clampInt(value, min, max) {
  return Math.max(min, Math.min(max, toInt(value, min)));
}

export function normalizeViewportLineFeeds(text) {
  const value = String(text ?? '');
  return value.indexOf('\r') === -1 ? value : value.replace(/\r\n?/g, '\n');
}

// 0 and the offset after every line feed.
export function buildLineStarts(text) {
  const starts = [0];
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) starts.push(i + 1);
  return starts;
}

// The line of an offset: the last start at or before it.
export function lineOfOffset(lineStarts, offset) {
  let lo = 0;
  let hi = lineStarts.length - 1;
  const at = Math.max(0, toInt(offset));
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (lineStarts[mid] <= at) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

export function offsetOfLine(lineStarts, line) {
  return lineStarts[clampInt(line, 0, lineStarts.length - 1)];
}

// The starts from `from` on moved by `delta`: every key of a long document moves the tens of
// thousands after it. A function of its own, so that the loop keeps its compiled form whatever
// the key does around it (a key of a kind not seen before sends the code around back to the
// interpreter, where this loop takes several milliseconds).
function shiftStarts(lineStarts, from, delta) {
  for (let i = from; i < lineStarts.length; i += 1) lineStarts[i] += delta;
}

// A splice of `list` with the new items passed a piece at a time: a spread of a hundred thousand
// arguments and more overflows the engine's stack (a paste of that many lines).
const SPLICE_PIECE = 16384;

function spliceItems(list, at, removeCount, items) {
  if (items.length <= SPLICE_PIECE) {
    list.splice(at, removeCount, ...items);
    return;
  }
  list.splice(at, removeCount);
  for (let i = 0; i < items.length; i += SPLICE_PIECE) list.splice(at + i, 0, ...items.slice(i, i + SPLICE_PIECE));
}

// The line index after the document's span [start, removedEnd) was replaced by `inserted`:
// starts inside the replaced span dropped, later ones shifted, those of inserted line feeds added.
// Works in place on `lineStarts` and returns it.
export function patchLineStarts(lineStarts, start, removedEnd, inserted) {
  const delta = inserted.length - (removedEnd - start);
  // first start after `start` (starts at or before `start` stay)
  let first = lineOfOffset(lineStarts, start) + 1;
  let last = first;
  while (last < lineStarts.length && lineStarts[last] <= removedEnd) last += 1;
  const added = [];
  for (let i = inserted.indexOf('\n'); i !== -1; i = inserted.indexOf('\n', i + 1)) added.push(start + i + 1);
  if (delta !== 0) shiftStarts(lineStarts, last, delta);
  if (last - first !== added.length) spliceItems(lineStarts, first, last - first, added);
  else for (let i = 0; i < added.length; i += 1) lineStarts[first + i] = added[i];
  // a start equal to a kept one (a line feed inserted just before a later start) is a duplicate
  for (let i = Math.max(1, first - 1); i < Math.min(lineStarts.length, first + added.length + 1); i += 1) {
    if (lineStarts[i] <= lineStarts[i - 1]) {
      lineStarts.splice(i, 1);
      i -= 1;
    }
  }
  return lineStarts;
}

// The window of lines around an anchor offset; holds a selection of at most 1,000 lines when asked.
export function chooseViewportWindow({
  lineStarts, documentLength, anchor = 0, selection = null, holdSelection = false,
  targetLines = LARGE_EDITOR_VIEWPORT_TARGET_LINES, maxChars = LARGE_EDITOR_VIEWPORT_MAX_CHARS,
}) {
  const n = lineStarts.length;
  const length = Math.max(0, toInt(documentLength));
  const anchorLine = lineOfOffset(lineStarts, clampInt(anchor, 0, length));
  let startLine = Math.max(0, anchorLine - Math.min(HALF_WINDOW_LINES, Math.floor(targetLines / 2)));
  let endLine = Math.min(n - 1, startLine + targetLines - 1);
  startLine = Math.max(0, endLine - (targetLines - 1));
  // lines a held selection covers, which trimming to the character limit keeps
  let keepFirst = n;
  let keepLast = -1;
  if (holdSelection && selection) {
    const selFirst = lineOfOffset(lineStarts, clampInt(Math.min(selection.start, selection.end), 0, length));
    const selLast = lineOfOffset(lineStarts, clampInt(Math.max(selection.start, selection.end), 0, length));
    if (selLast - selFirst + 1 <= targetLines) {
      keepFirst = selFirst;
      keepLast = selLast;
      if (selFirst < startLine) {
        startLine = selFirst;
        endLine = Math.min(n - 1, startLine + targetLines - 1);
      }
      if (selLast > endLine) {
        endLine = selLast;
        startLine = Math.max(0, endLine - (targetLines - 1));
      }
    }
  }
  const startOf = (line) => lineStarts[line];
  const endOf = (line) => (line + 1 < n ? lineStarts[line + 1] : length);
  while (endLine > startLine && endOf(endLine) - startOf(startLine) > maxChars) {
    const canTop = startLine < keepFirst && startLine < anchorLine;
    const canBottom = endLine > keepLast && endLine > anchorLine;
    const fromTop = anchorLine - startLine > endLine - anchorLine;
    if (fromTop ? canTop : !canBottom && canTop) startLine += 1;
    else if (canBottom) endLine -= 1;
    else if (keepLast < 0) startLine += 1;
    else break;
  }
  return { startLine, endLine, start: startOf(startLine), end: endOf(endLine) };
}

// A document selection seen from a window: where the control's selection goes, and whether
// that selection stands for the document's.
export function mapSelectionToWindow(selection, windowStart, windowEnd) {
  const s = Math.min(selection.start, selection.end);
  const e = Math.max(selection.start, selection.end);
  const represents = s >= windowStart && e <= windowEnd;
  const local = (offset) => clampInt(offset, windowStart, windowEnd) - windowStart;
  return { start: local(s), end: local(e), represents };
}

// The text and selection after setRangeText(replacement, start, end, mode) on a document.
export function applyRangeText(text, selection, replacement, rangeStart, rangeEnd, mode = 'preserve') {
  const length = text.length;
  const inserted = normalizeViewportLineFeeds(replacement);
  const start = clampInt(rangeStart, 0, length);
  const end = clampInt(rangeEnd, start, length);
  const next = text.slice(0, start) + inserted + text.slice(end);
  const delta = inserted.length - (end - start);
  const insertedEnd = start + inserted.length;
  let sel;
  if (mode === 'start') sel = { start, end: start };
  else if (mode === 'end') sel = { start: insertedEnd, end: insertedEnd };
  else if (mode === 'select') sel = { start, end: insertedEnd };
  else {
    const shift = (offset) => {
      if (offset <= start) return offset;
      if (offset >= end) return offset + delta;
      return null;
    };
    const a = shift(selection.start);
    const b = shift(selection.end);
    if (a === null || b === null || (selection.start < start && selection.end > end)) {
      sel = { start, end: insertedEnd };
      if (selection.start < start && selection.end > end) sel = { start: selection.start, end: selection.end + delta };
    } else {
      sel = { start: a, end: b };
    }
  }
  return { text: next, selection: { start: sel.start, end: sel.end, direction: selection.direction || 'none' } };
}

// Line height and top padding from a computed style, with the fallbacks of the editor.
export function viewportLineMetrics(style) {
  if (!style) return { lineHeight: 27, paddingTop: 12 };
  const lh = parseFloat(style.lineHeight);
  let lineHeight = lh;
  if (!(Number.isFinite(lh) && lh > 0)) {
    const fs = parseFloat(style.fontSize);
    lineHeight = (Number.isFinite(fs) ? fs : 16) * 1.45;
  }
  const pt = parseFloat(style.paddingTop);
  return { lineHeight, paddingTop: Number.isFinite(pt) ? pt : 12 };
}

// Sizes of the spacer and the surface for a window.
export function computeViewportGeometry({
  lineCount, windowStartLine, windowLineFeeds, reachesEnd, lineHeight, paddingTop, hostHeight,
}) {
  const lh = lineHeight;
  const spacerHeight = Math.max(hostHeight, Math.ceil(paddingTop + lineCount * lh + Math.max(12, Math.round(hostHeight * 0.5))));
  const surfaceTop = Math.floor(windowStartLine * lh);
  let surfaceHeight = Math.max(lh + paddingTop + 12, Math.ceil(paddingTop + (windowLineFeeds + 1) * lh + 12));
  if (reachesEnd) surfaceHeight = Math.max(surfaceHeight, spacerHeight - surfaceTop);
  return { spacerHeight, surfaceTop, surfaceHeight };
}

// The lines visible at a host scroll position.
export function visibleLinesAtScroll({ scrollTop, paddingTop, lineHeight, hostHeight, lineCount }) {
  const first = Math.max(0, Math.floor((scrollTop - paddingTop) / lineHeight));
  const count = Math.ceil(hostHeight / lineHeight) + 1;
  const last = Math.max(first, Math.min(lineCount - 1, first + count - 1));
  const firstClamped = Math.min(first, last);
  return { first: firstClamped, last, centre: Math.floor((firstClamped + last) / 2) };
}

// The lines of a new text's first window: those in view (`seen`) and `spare` more on either side,
// with the caret's line when it is in view or near it, else the lines in view alone (a new text
// that keeps the last one's caret far below what is shown: a window around that caret would leave
// the lines in view blank). Null for a short text, or a view too tall: a full window then.
const FIRST_WINDOW_MAX_LINES = 160;

// Lines `from` to `to` and `spare` more on either side, within the text: their count and the
// line in their middle.
function spanAround(from, to, lineCount, spare) {
  const first = Math.max(0, from - spare);
  const last = Math.min(lineCount - 1, to + spare);
  const lines = last - first + 1;
  return { lines, centre: first + Math.floor(lines / 2) };
}

export function firstWindowSpan(seen, caretLine, lineCount, spare) {
  if (lineCount <= 2 * FIRST_WINDOW_MAX_LINES) return null;
  const span = (from, to) => spanAround(from, to, lineCount, spare);
  const withCaret = span(Math.min(seen.first, caretLine), Math.max(seen.last, caretLine));
  if (withCaret.lines <= FIRST_WINDOW_MAX_LINES) return { ...withCaret, aroundView: false };
  const view = span(seen.first, seen.last);
  return view.lines <= FIRST_WINDOW_MAX_LINES ? { ...view, aroundView: true } : null;
}

// The lines of a new text's first window around a place the caller brings into view next, before
// the host scrolls there (a command's caret, a history step's selection): wherever in the view that
// place's lines land, the lines within a view's height of them and `spare` more. `viewLines`: the
// lines a view shows. Null as for firstWindowSpan, or when the place spans more lines than that.
export function revealWindowSpan(firstLine, lastLine, viewLines, lineCount, spare) {
  if (lineCount <= 2 * FIRST_WINDOW_MAX_LINES) return null;
  const span = spanAround(firstLine - viewLines, lastLine + viewLines, lineCount, spare);
  return span.lines <= FIRST_WINDOW_MAX_LINES ? span : null;
}

// Lines a paging key moves by: the step the engine pages a scroller of that height by.
export function pageStepLines(hostHeight, lineHeight) {
  const step = Math.max(hostHeight * 0.875, hostHeight - 40);
  return Math.max(1, Math.floor(step / lineHeight));
}

// The offset `lines` lines below (negative: above) `offset`, at `column` or the line's end when it is
// shorter; past the first line the document's start, past the last its end.
export function movedByLines(lineStarts, documentLength, offset, lines, column) {
  const target = lineOfOffset(lineStarts, offset) + lines;
  if (target < 0) return 0;
  if (target > lineStarts.length - 1) return documentLength;
  const end = target + 1 < lineStarts.length ? lineStarts[target + 1] - 1 : documentLength;
  return Math.min(lineStarts[target] + Math.max(0, column), end);
}

// True when a line lies within the edge distance of the window's first or last line.
export function nearWindowEdge(line, windowStartLine, windowEndLine, edge = LARGE_EDITOR_VIEWPORT_EDGE_LINES) {
  return line < windowStartLine + edge || line > windowEndLine - edge;
}

export function countLineFeeds(text) {
  let n = 0;
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) n += 1;
  return n;
}

// Past the host's width the surface grows in steps: a width that followed the longest line
// exactly would change with every key typed on that line, and each change lays out every line of
// the control and of the colour layer again.
export const SURFACE_WIDTH_STEP_PX = 512;

export function surfaceWidth(hostWidth, contentWidth) {
  if (contentWidth <= hostWidth) return hostWidth;
  return Math.max(hostWidth, Math.ceil(contentWidth / SURFACE_WIDTH_STEP_PX) * SURFACE_WIDTH_STEP_PX);
}
