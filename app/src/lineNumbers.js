// Line-number gutter beside the editor view: one row per logical line, as tall as the line's
// wrapped height, scrolled with the editor.
//
// Row metrics are kept for every line; only the rows near the view become elements, between two
// spacers (all of them while the lines are shown in reversed order). In large-document mode all
// rows are one line height, so the metrics are implicit.

import { isLargeTextModeActive } from './largeTextMode.js';
import { isLargeEditorViewportActive, getLargeEditorViewportWindow, buildLineStarts, lineOfOffset } from './largeEditorViewport.js';
import { getActiveDocument } from './state.js';
import { foldChange, changeFollows } from './textChange.js';

export const HEAVY_LINE_VALUE_LENGTH = 80000;
export const HEAVY_LINE_COUNT = 1200;
export const HEAVY_LINE_MAX_LOGICAL_CHARS = 6000;
export const HARD_LINE_VALUE_LENGTH = 180000;
export const HARD_LINE_COUNT = 3000;
export const HARD_LINE_MAX_LOGICAL_CHARS = 18000;
export const HEAVY_LINE_FULL_RENDER_IDLE_MS = 900;

// Rows drawn beyond each edge of the view.
export const VIRTUAL_ROW_OVERSCAN = 60;

const MEASURED_STYLE_PROPERTIES = [
  'font-family', 'font-size', 'font-style', 'font-weight', 'font-stretch', 'line-height', 'letter-spacing',
  'word-spacing', 'text-align', 'text-indent', 'text-rendering', 'text-transform', 'tab-size', 'direction',
  'unicode-bidi', 'font-kerning', 'font-variant-ligatures', 'font-variant-caps', 'font-feature-settings',
  'font-variation-settings', '-webkit-font-smoothing',
];
const NO_LINE_INPUT_TYPES = ['insertText', 'insertCompositionText', 'insertReplacementText'];
const MEASURE_CACHE_LIMIT = 20000;

let editor = null;
let gutter = null;
let inner = null;
let measurer = null;
let listenersInstalled = false;
let frameRequested = false;
// the drawing after typed keys, once in their frame
let inputDrawFrame = 0;
let inputDrawOptions = null;
let measuredTimer = 0;
let lineHeightPx = 15;
let lastWrap = null;

// {count, uniform, lineHeight, tops, heights}; tops and heights only when not uniform.
let metrics = { count: 0, uniform: true, lineHeight: 15, tops: null, heights: null };
// Rows currently in the page in virtual drawing: [first, last] 0-based, or null.
let virtualRange = null;
let virtualMode = false;
let measureCache = new Map();
let measureCacheKey = '';
const stats = { lastDrawMs: 0, lastMoveMs: 0, draws: 0, kind: '' };
// The measured drawing's lines: where each starts in the editor's text it drew, that text's
// length, and the document and change count it was drawn for; the editor's changes since then
// as one change (see textChange.js foldChange).
let drawnLines = null;
let editorChange = null;

// ---- pure rules ----

export function lineHeightFromStyle(lineHeight, fontSize) {
  const lh = parseFloat(lineHeight);
  if (Number.isFinite(lh) && lh > 0) return lh;
  const fs = parseFloat(fontSize);
  return Number.isFinite(fs) ? fs * 1.45 : 15;
}

export function inputAddsNoLine(inputType, data) {
  return NO_LINE_INPUT_TYPES.includes(inputType) && !/[\r\n]/.test(String(data ?? ''));
}

export function countLineFeeds(text) {
  let n = 0;
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) n += 1;
  return n;
}

// Line count and longest line of a text, in one pass without building the lines.
export function scanLines(text) {
  const value = String(text ?? '');
  let count = 1;
  let longest = 0;
  let start = 0;
  for (let i = value.indexOf('\n'); i !== -1; i = value.indexOf('\n', i + 1)) {
    if (i - start > longest) longest = i - start;
    start = i + 1;
    count += 1;
  }
  if (value.length - start > longest) longest = value.length - start;
  return { count, longest, length: value.length };
}

// Which drawing a text gets: 'hard' (one line height, never measured), 'light' (one line height
// now, measured later) or 'measured'.
export function chooseDrawing({ length, count, longest }, { large = false, forceFull = false } = {}) {
  const hard = large || length >= HARD_LINE_VALUE_LENGTH || count >= HARD_LINE_COUNT
    || longest >= HARD_LINE_MAX_LOGICAL_CHARS;
  if (hard) return 'hard';
  const heavy = length >= HEAVY_LINE_VALUE_LENGTH || count >= HEAVY_LINE_COUNT
    || longest >= HEAVY_LINE_MAX_LOGICAL_CHARS;
  return heavy && !forceFull ? 'light' : 'measured';
}

export function uniformMetrics(count, lineHeight) {
  return { count, uniform: true, lineHeight, tops: null, heights: null };
}

export function measuredMetrics(heights) {
  const count = heights.length;
  const tops = new Float64Array(count);
  const hs = new Float64Array(count);
  let top = 0;
  for (let i = 0; i < count; i += 1) {
    tops[i] = top;
    hs[i] = heights[i];
    top += heights[i];
  }
  return { count, uniform: false, lineHeight: count ? hs[0] : 15, tops, heights: hs };
}

export function rowTop(m, index) {
  return m.uniform ? index * m.lineHeight : m.tops[index];
}

export function rowHeight(m, index) {
  return m.uniform ? m.lineHeight : m.heights[index];
}

// 1-based line of the first row whose bottom lies below the position (a position on a boundary
// belongs to the row below it).
export function lineAtPosition(m, position) {
  if (!m || !m.count) return 1;
  const y = Number(position) || 0;
  if (m.uniform) {
    const index = Math.floor(y / m.lineHeight);
    return Math.max(1, Math.min(m.count, index + 1));
  }
  let lo = 0;
  let hi = m.count - 1;
  let found = m.count - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (m.tops[mid] + m.heights[mid] > y) {
      found = mid;
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return Math.max(1, Math.min(m.count, found + 1));
}

// Rows to put into the page for a view from scrollTop of the given height.
export function visibleRowRange(m, scrollTop, viewHeight, overscan = VIRTUAL_ROW_OVERSCAN) {
  if (!m.count) return { first: 0, last: -1 };
  const first = lineAtPosition(m, Math.max(0, scrollTop)) - 1;
  const last = lineAtPosition(m, Math.max(0, scrollTop + Math.max(0, viewHeight))) - 1;
  return { first: Math.max(0, first - overscan), last: Math.min(m.count - 1, last + overscan) };
}

// ---- page side ----

function wrapEnabled() {
  return !!editor && !editor.classList.contains('wrap-disabled') && editor.getAttribute('wrap') !== 'off';
}

function largeMode() {
  try {
    return isLargeTextModeActive();
  } catch {
    return false;
  }
}

function editorText() {
  return String(editor.value ?? '').replace(/\r\n?/g, '\n');
}

// In large-document mode the viewport knows the document's line count; reading it spares a scan
// of the whole text.
function largeModeLineCount() {
  try {
    if (isLargeEditorViewportActive()) {
      const win = getLargeEditorViewportWindow();
      if (win && Number.isFinite(win.lineCount) && win.lineCount > 0) return win.lineCount;
    }
  } catch {
    // fall back to counting
  }
  return null;
}

function makeRow(index, height) {
  const row = document.createElement('div');
  row.className = 'line-number-row';
  row.textContent = String(index + 1);
  row.style.height = `${height}px`;
  row.style.lineHeight = `${lineHeightPx}px`;
  return row;
}

function makeSpacer(height) {
  const spacer = document.createElement('div');
  spacer.className = 'line-gutter-spacer';
  spacer.style.height = `${Math.max(0, height)}px`;
  return spacer;
}

// The heights and the line height the rows were last written with, so that a drawing touches only
// the rows whose height changed (a key changes one or two). A reversed line order rewrites the
// rows' heights itself: then, and after it, every row is corrected.
let writtenRows = null;

function rowsReordered() {
  return Boolean(gutter && typeof gutter.closest === 'function' && gutter.closest('.gls-newline-order-back'));
}

// Every row an element; rows that exist are kept and only corrected.
function writeAllRows() {
  if (virtualMode) {
    inner.textContent = '';
    virtualMode = false;
    virtualRange = null;
    writtenRows = null;
  }
  const rows = inner.children;
  const reordered = rowsReordered();
  const written = !reordered && writtenRows && writtenRows.lineHeight === lineHeightPx && writtenRows.heights.length === rows.length
    ? writtenRows.heights : null;
  while (rows.length > metrics.count) inner.lastChild.remove();
  const heights = new Array(metrics.count);
  for (let i = 0; i < metrics.count; i += 1) heights[i] = rowHeight(metrics, i);
  for (let i = 0; i < rows.length; i += 1) {
    if (written && written[i] === heights[i]) continue;
    const row = rows[i];
    const height = `${heights[i]}px`;
    if (row.style.height !== height) row.style.height = height;
    if (row.style.lineHeight !== `${lineHeightPx}px`) row.style.lineHeight = `${lineHeightPx}px`;
    // A reordered display keeps its own copy of the heights; a fresh drawing starts from ours.
    if (row.dataset.glsCanonicalHeight !== undefined) delete row.dataset.glsCanonicalHeight;
  }
  if (rows.length < metrics.count) {
    const fragment = document.createDocumentFragment();
    for (let i = rows.length; i < metrics.count; i += 1) fragment.appendChild(makeRow(i, heights[i]));
    inner.appendChild(fragment);
  }
  writtenRows = reordered ? null : { heights, lineHeight: lineHeightPx };
}

function writeVirtualRows(force = false) {
  const range = visibleRowRange(metrics, Number(editor.scrollTop) || 0, gutterViewHeight(), 0);
  if (!force && virtualMode && virtualRange && range.first >= virtualRange.first && range.last <= virtualRange.last) return;
  // Draw a little more than the view so that small scrolls only move the box.
  writeVirtualRange(Math.max(0, range.first - VIRTUAL_ROW_OVERSCAN), Math.min(metrics.count - 1, range.last + VIRTUAL_ROW_OVERSCAN));
}

function writeVirtualRange(first, last) {
  const fragment = document.createDocumentFragment();
  fragment.appendChild(makeSpacer(first <= last ? rowTop(metrics, first) : 0));
  for (let i = first; i <= last; i += 1) fragment.appendChild(makeRow(i, rowHeight(metrics, i)));
  fragment.appendChild(makeSpacer(first <= last ? spaceAfterRow(last) : 0));
  inner.replaceChildren(fragment);
  virtualMode = true;
  virtualRange = { first, last, reachesEnd: last >= metrics.count - 1 };
  writtenRows = null;
}

// The kept range of rows for the lines as they are now: one that reached the last line follows it,
// unless so many lines came that the rows are better drawn around the view.
function keptVirtualRange() {
  const { first } = virtualRange;
  const last = virtualRange.reachesEnd ? metrics.count - 1 : Math.min(virtualRange.last, metrics.count - 1);
  if (first > last || last - virtualRange.last > VIRTUAL_ROW_OVERSCAN) return null;
  return { first, last };
}

function spaceAfterRow(last) {
  const end = metrics.count ? rowTop(metrics, metrics.count - 1) + rowHeight(metrics, metrics.count - 1) : 0;
  const afterLast = last >= 0 && last < metrics.count ? rowTop(metrics, last) + rowHeight(metrics, last) : 0;
  return end - afterLast;
}

// The rows in the page after a typed key changed the lines' heights or their count: they keep
// their range (a key that scrolls the view moves it with its scroll event, and a reading of the
// scroll position here would lay the page out in the middle of the key) and only heights that
// changed are written; a range that reached the last line follows it as lines come or go.
function patchVirtualRows() {
  const kept = keptVirtualRange();
  const rows = inner.children;
  if (!kept || rows.length !== virtualRange.last - virtualRange.first + 3) {
    writeVirtualRows(true);
    return;
  }
  const { first, last } = kept;
  while (rows.length > last - first + 3) rows[rows.length - 2].remove();
  for (let i = first; i <= last; i += 1) {
    const index = i - first + 1;
    if (index < rows.length - 1) {
      const height = `${rowHeight(metrics, i)}px`;
      if (rows[index].style.height !== height) rows[index].style.height = height;
    } else {
      inner.insertBefore(makeRow(i, rowHeight(metrics, i)), inner.lastChild);
    }
  }
  const top = `${Math.max(0, rowTop(metrics, first))}px`;
  if (rows[0].style.height !== top) rows[0].style.height = top;
  const bottom = `${Math.max(0, spaceAfterRow(last))}px`;
  if (inner.lastChild.style.height !== bottom) inner.lastChild.style.height = bottom;
  virtualRange = { first, last, reachesEnd: last >= metrics.count - 1 };
}

// A key that added or removed lines in large-document mode: the rows are one line height each and
// numbered by their place, so the rows in the page stay right while they end before the last line;
// only the count and the space after the last row change. A redraw would read the scroll position
// and so force a layout in the middle of the key (a scroll the key causes moves the rows anyway).
function keepVirtualRows(count) {
  if (!virtualMode || !virtualRange || !metrics.uniform || metrics.lineHeight !== lineHeightPx) return false;
  if (virtualRange.last >= count - 1 || virtualRange.last >= metrics.count - 1) return false;
  const spacer = inner.lastElementChild;
  if (!spacer || spacer.className !== 'line-gutter-spacer') return false;
  metrics = uniformMetrics(count, lineHeightPx);
  spacer.style.height = `${Math.max(0, (count - 1 - virtualRange.last) * lineHeightPx)}px`;
  stats.kind = 'hard-virtual-kept';
  return true;
}

// Read on drawings that are not typing, so that a keystroke forces no layout of the page.
let viewHeightPx = 0;
let paddingTopPx = '';
let paddingBottomPx = '';

function gutterViewHeight() {
  if (!viewHeightPx) viewHeightPx = (gutter ? gutter.clientHeight : 0) || (editor ? editor.clientHeight : 0) || 600;
  return viewHeightPx;
}

function readBoxStyle() {
  const style = getComputedStyle(editor);
  lineHeightPx = lineHeightFromStyle(style.lineHeight, style.fontSize);
  paddingTopPx = style.paddingTop;
  paddingBottomPx = style.paddingBottom;
  viewHeightPx = 0;
}

// The rows around the view only: a key that adds a line changes the height of every row after it
// wherever lines differ in height, and with every row in the page that laid them all out again.
// A reversed line order rewrites the heights of the rows in the page itself, so it gets them all.
// `keepRange`: a typed key's drawing keeps the rows' range (see patchVirtualRows).
function writeRows(large, keepRange = false) {
  const kept = keepRange && virtualMode && virtualRange ? keptVirtualRange() : null;
  if (!large && rowsReordered()) writeAllRows();
  else if (kept) writeVirtualRange(kept.first, kept.last);
  else writeVirtualRows(true);
}

function styleSignature(style, width, wraps) {
  const parts = [width, wraps ? 'w' : 'n', style.overflowWrap, style.wordBreak];
  for (const name of MEASURED_STYLE_PROPERTIES) parts.push(style.getPropertyValue(name));
  return parts.join('|');
}

function ensureMeasurer() {
  if (measurer && measurer.isConnected) return measurer;
  measurer = document.createElement('div');
  measurer.className = 'line-measurer';
  measurer.setAttribute('aria-hidden', 'true');
  document.body.appendChild(measurer);
  return measurer;
}

// Heights of the given lines as the editor lays them out: all unknown lines are measured in one
// layout of the measuring element; known lines come from a cache kept per text style and width.
// `typing`: a key changes neither the style nor the width (a resize draws afresh), so the measuring
// element keeps the last drawing's settings and no box of the editor is read in the middle of the key.
let measuredWraps = null;
let measuredBox = null;

function measureLineHeights(lines, typing = false) {
  const wraps = wrapEnabled();
  const box = ensureMeasurer();
  const settled = typing && measureCacheKey && measuredWraps === wraps && measuredBox === box && measureCache.size <= MEASURE_CACHE_LIMIT;
  let style = null;
  let width = 0;
  if (!settled) {
    style = getComputedStyle(editor);
    const padding = (parseFloat(style.paddingLeft) || 0) + (parseFloat(style.paddingRight) || 0);
    width = Math.max(1, Math.floor(editor.clientWidth - padding));
    const signature = styleSignature(style, width, wraps);
    if (signature !== measureCacheKey || measureCache.size > MEASURE_CACHE_LIMIT) {
      measureCache = new Map();
      measureCacheKey = signature;
      measuredWraps = null;
    }
  }
  const wanted = new Set();
  for (const line of lines) if (!measureCache.has(line)) wanted.add(line);
  const missing = Array.from(wanted);
  if (missing.length && !settled) {
    measuredWraps = wraps;
    measuredBox = box;
    for (const name of MEASURED_STYLE_PROPERTIES) box.style.setProperty(name, style.getPropertyValue(name));
    box.style.width = `${width}px`;
    box.style.boxSizing = 'content-box';
    box.style.padding = '0';
    box.style.border = '0';
    box.style.whiteSpace = wraps ? 'pre-wrap' : 'pre';
    box.style.overflowWrap = wraps ? (style.overflowWrap && style.overflowWrap !== 'normal' ? style.overflowWrap : 'anywhere') : 'normal';
    box.style.wordBreak = style.wordBreak;
  }
  if (missing.length) {
    const fragment = document.createDocumentFragment();
    for (const line of missing) {
      const piece = document.createElement('div');
      piece.textContent = line === '' ? ' ' : line;
      fragment.appendChild(piece);
    }
    box.replaceChildren(fragment);
    const pieces = box.children;
    for (let i = 0; i < missing.length; i += 1) {
      measureCache.set(missing[i], pieces[i].getBoundingClientRect().height);
    }
    box.textContent = '';
  }
  return lines.map((line) => {
    const measured = measureCache.get(line);
    return Math.max(lineHeightPx, Math.ceil(Number.isFinite(measured) ? measured : lineHeightPx));
  });
}

function cancelMeasured() {
  if (measuredTimer) clearTimeout(measuredTimer);
  measuredTimer = 0;
}

function scheduleMeasured() {
  cancelMeasured();
  measuredTimer = setTimeout(() => {
    measuredTimer = 0;
    updateLineNumbers({ forceFull: true });
  }, HEAVY_LINE_FULL_RENDER_IDLE_MS);
}

// The editor's change of its own text by a typed key, as the input handler worked it out:
// { documentId, changeCounter, start, removedLength, insertedText } in the editor's text before it.
export function noteEditorTextChange(record) {
  editorChange = foldChange(editorChange, record);
}

function documentStamp() {
  try {
    const doc = getActiveDocument();
    return { documentId: doc.id, changeCounter: doc.changeCounter };
  } catch {
    return null;
  }
}

// A typed key's drawing from the editor's change since the last measured drawing: the lines it
// touched are measured (a line kept in the cache costs no layout) and their rows written only
// where a height changed; rows come or go at the end as lines are added or removed. False when
// the rows are to be drawn from the whole text (no change that follows the drawing, another kind
// of drawing, rows in reversed order).
function drawFromChange(change, drawn) {
  const kept = drawnLines;
  if (!kept || metrics.uniform || !changeFollows(change, drawn, getActiveDocument())) return false;
  if (rowsReordered() || !(virtualMode ? virtualRange : writtenRows) || metrics.count !== kept.starts.length) return false;
  const text = String(editor.value ?? '');
  const delta = change.insertedLength - (change.removedEnd - change.start);
  if (text.length !== kept.length + delta || change.removedEnd > kept.length) return false;
  const { starts } = kept;
  const a = lineOfOffset(starts, change.start);
  const b = lineOfOffset(starts, change.removedEnd);
  const oldEnd = b + 1 < starts.length ? starts[b + 1] - 1 : kept.length;
  const piece = text.slice(starts[a], oldEnd + delta);
  if (piece.indexOf('\r') !== -1) return false;
  const lines = piece.split('\n');
  const count = starts.length - (b - a + 1) + lines.length;
  let longest = 0;
  const nextStarts = starts.slice(0, a + 1);
  for (let i = 1; i < lines.length; i += 1) nextStarts.push(nextStarts[nextStarts.length - 1] + lines[i - 1].length + 1);
  for (let i = b + 1; i < starts.length; i += 1) nextStarts.push(starts[i] + delta);
  for (let i = 1; i < count; i += 1) longest = Math.max(longest, nextStarts[i] - nextStarts[i - 1] - 1);
  longest = Math.max(longest, text.length - nextStarts[count - 1]);
  if (chooseDrawing({ count, longest, length: text.length }) !== 'measured') return false;
  const measured = measureLineHeights(lines, true);
  const heights = new Array(count);
  for (let i = 0; i < a; i += 1) heights[i] = metrics.heights[i];
  for (let i = 0; i < lines.length; i += 1) heights[a + i] = measured[i];
  for (let i = b + 1; i < starts.length; i += 1) heights[i - (b + 1) + a + lines.length] = metrics.heights[i];
  metrics = measuredMetrics(heights);
  if (virtualMode) patchVirtualRows();
  else writeAllRows();
  drawnLines = { starts: nextStarts, length: text.length };
  return true;
}

export function initLineNumbers({ editorElement, gutterElement, innerElement } = {}) {
  editor = editorElement || null;
  gutter = gutterElement || null;
  inner = innerElement || null;
  if (!editor || !inner) return;
  if (!listenersInstalled) {
    listenersInstalled = true;
    editor.addEventListener('input', (event) => {
      const options = { input: true, inputType: event.inputType, data: event.data };
      if (largeMode()) {
        updateLineNumbers(options);
        return;
      }
      // in the key's frame, after the key's other handlers: their readings (the undo step's scroll)
      // find the page as the key itself laid it out, and the rows are written once a frame
      inputDrawOptions = options;
      if (inputDrawFrame) return;
      inputDrawFrame = requestAnimationFrame(() => {
        inputDrawFrame = 0;
        const drawn = inputDrawOptions;
        inputDrawOptions = null;
        if (drawn) updateLineNumbers(drawn);
      });
    });
    editor.addEventListener('scroll', syncLineNumberScroll);
    window.addEventListener('glsm-document-view-synced', (event) => {
      if (event.detail && event.detail.input) return;
      updateLineNumbersNextFrame();
    });
    window.addEventListener('glsm-rendering-changed', updateLineNumbersNextFrame);
    window.addEventListener('resize', updateLineNumbersNextFrame);
    if (typeof document !== 'undefined' && document.fonts && typeof document.fonts.addEventListener === 'function') {
      document.fonts.addEventListener('loadingdone', updateLineNumbersNextFrame);
    }
    if (typeof ResizeObserver === 'function') {
      let seen = null;
      new ResizeObserver((entries) => {
        const box = entries[entries.length - 1].contentRect;
        const size = { width: box.width, height: box.height };
        // The first report only describes the size the editor started with.
        const before = seen;
        seen = size;
        if (!before || !resizeChangesRows(before, size)) return;
        updateLineNumbers();
      }).observe(editor);
    }
  }
  updateLineNumbers();
}

// In the large-document viewport the control is the window's surface, whose size follows the
// window and its longest line at every key; the rows follow the scroll host instead. Without
// wrapping, a width alone changes no row.
function resizeChangesRows(before, after) {
  if (isLargeEditorViewportActive()) return false;
  if (before.height !== after.height) return true;
  return before.width !== after.width && wrapEnabled();
}

// A drawing in the next frame, where its read of the scroll position costs no layout of its own.
export function updateLineNumbersInNextFrame() {
  updateLineNumbersNextFrame();
}

function updateLineNumbersNextFrame() {
  if (frameRequested) return;
  frameRequested = true;
  requestAnimationFrame(() => {
    frameRequested = false;
    updateLineNumbers();
  });
}

export function updateLineNumbers(options = {}) {
  if (!editor || !inner) return;
  const began = performance.now();
  const large = largeMode();
  const wraps = wrapEnabled();
  if (large && options.input && metrics.count > 0 && wraps === lastWrap && inputAddsNoLine(options.inputType, options.data)) {
    // a caret revealed by the key scrolls the view, and its scroll event moves the rows; reading
    // the scroll position here would force a layout in the middle of the key
    if (!isLargeEditorViewportActive()) syncLineNumberScroll();
    return;
  }
  // every drawing from here on is of the editor's text as it stands
  const change = editorChange;
  const drawn = drawnLines ? drawnLines.stamp : null;
  editorChange = null;
  if (!large && options.input && paddingTopPx && wraps === lastWrap && drawFromChange(change, drawn)) {
    drawnLines.stamp = documentStamp();
    stats.lastDrawMs = performance.now() - began;
    stats.draws += 1;
    stats.kind = 'measured-change';
    return;
  }
  drawnLines = null;
  // Typing changes no style: the line height and paddings of the last other drawing still hold.
  if (!options.input || !paddingTopPx) readBoxStyle();
  if (gutter && gutter.style.lineHeight !== `${lineHeightPx}px`) gutter.style.lineHeight = `${lineHeightPx}px`;
  if (inner.style.paddingTop !== paddingTopPx) inner.style.paddingTop = paddingTopPx;
  if (inner.style.paddingBottom !== paddingBottomPx) inner.style.paddingBottom = paddingBottomPx;

  let scan;
  let text = null;
  const known = large ? largeModeLineCount() : null;
  if (known !== null) {
    scan = { count: known, longest: 0, length: 0 };
  } else if (large) {
    // Large documents are drawn hard whatever their lines: only the count matters, and the page
    // keeps line feeds normalised, so no copy of the text is made.
    scan = { count: countLineFeeds(String(editor.value ?? '')) + 1, longest: 0, length: 0 };
  } else {
    text = editorText();
    scan = scanLines(text);
  }
  if (large && options.input && scan.count === metrics.count && wraps === lastWrap && (virtualMode || !inner.childElementCount)) {
    syncLineNumberScroll();
    return;
  }
  if (large && options.input && wraps === lastWrap && keepVirtualRows(scan.count)) return;
  const drawing = chooseDrawing(scan, { large, forceFull: options.forceFull === true });
  if (drawing === 'measured') {
    cancelMeasured();
    const drawnText = text ?? editorText();
    metrics = measuredMetrics(measureLineHeights(drawnText.split('\n'), options.input === true));
    if (!large) drawnLines = { starts: buildLineStarts(drawnText), length: drawnText.length, stamp: documentStamp() };
  } else {
    metrics = uniformMetrics(scan.count, lineHeightPx);
    if (drawing === 'light') scheduleMeasured();
    else cancelMeasured();
  }
  writeRows(large, options.input === true && !large);
  lastWrap = wraps;
  // a key's own scroll (the caret revealed) brings a scroll event, which moves the rows: a reading
  // here would lay the page out in the middle of the key
  if (!(options.input && !large)) syncLineNumberScroll();
  stats.lastDrawMs = performance.now() - began;
  stats.draws += 1;
  stats.kind = `${drawing}${large ? '-virtual' : ''}`;
}

export function syncLineNumberScroll() {
  if (!editor || !inner) return;
  const began = performance.now();
  if (virtualMode) writeVirtualRows(false);
  inner.style.transform = `translateY(${-(Number(editor.scrollTop) || 0)}px)`;
  stats.lastMoveMs = performance.now() - began;
}

export function lineAtScrollTop(scrollTop) {
  const top = scrollTop === undefined ? Number(editor?.scrollTop) || 0 : Number(scrollTop) || 0;
  return lineAtPosition(metrics, top);
}

export function scrollEditorToLine(lineNumber, ratio = 0.5) {
  if (!editor) return;
  let line = parseInt(lineNumber, 10);
  if (!Number.isFinite(line)) line = 1;
  line = Math.max(1, Math.min(Math.max(1, metrics.count), line));
  const top = metrics.count ? rowTop(metrics, line - 1) : 0;
  editor.scrollTop = Math.max(0, top - editor.clientHeight * ratio);
  syncLineNumberScroll();
}

// Row metrics of the last drawing and the cost of the last drawing and move (benchmarks, tests).
export function getLineNumberMetrics() {
  return {
    count: metrics.count,
    uniform: metrics.uniform,
    lineHeight: metrics.lineHeight,
    rowsInPage: inner ? inner.querySelectorAll('.line-number-row').length : 0,
    virtual: virtualMode,
    pendingMeasure: !!measuredTimer,
    ...stats,
  };
}

export function getLineRowMetrics(line) {
  const index = Math.max(1, Math.min(Math.max(1, metrics.count), parseInt(line, 10) || 1)) - 1;
  if (!metrics.count) return { top: 0, height: lineHeightPx, bottom: lineHeightPx };
  const top = rowTop(metrics, index);
  const height = rowHeight(metrics, index);
  return { top, height, bottom: top + height };
}
