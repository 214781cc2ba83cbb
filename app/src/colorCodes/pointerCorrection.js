// Plain clicks and drags in the editor view: the caret goes next to the glyph the user sees on the
// colour layer, measured from the layer's own glyph boxes, not where the transparent control
// would put it (zero-width characters, fallback fonts and sub-pixel widths differ between the two).
import * as pcRaw from '../rawCodeModel.js';
import * as pcState from '../state.js';
import * as pcLarge from '../largeTextMode.js';
import { getNewlineOrderAdapter } from '../newlineOrderAdapter.js';

export const EDITOR_SURFACE_SELECTION_MEASURE_LIMIT = 60000;

const ZERO_WIDTH_PX = 0.5;
const HISTORY_LIMIT = 25;

const round2 = (v) => Math.round(v * 100) / 100;
const isZeroWidth = (box) => box.right - box.left <= ZERO_WIDTH_PX;
const byLeftThenBefore = (a, b) => a.left - b.left || a.before - b.before;
const byMidThenStart = (a, b) => a.midY - b.midY || a.start - b.start;

function refreshRow(row) {
  row.height = Math.max(1, row.bottom - row.top);
  row.midY = (row.top + row.bottom) / 2;
  let start = Infinity;
  let end = -Infinity;
  for (const item of row.items) {
    if (item.before < start) start = item.before;
    if (item.after > end) end = item.after;
  }
  row.start = start;
  row.end = end;
}

// Glyph boxes into visual rows: a box joins the first row whose middle is close to its own.
export function groupGlyphRows(boxes) {
  const mid = (box) => (box.top + box.bottom) / 2;
  const ordered = boxes
    .filter((box) => box.right - box.left > 0 || box.bottom - box.top > 0)
    .slice()
    .sort((a, b) => mid(a) - mid(b) || a.left - b.left || a.before - b.before);
  const rows = [];
  for (const box of ordered) {
    const boxMid = mid(box);
    const boxHeight = Math.max(1, box.bottom - box.top);
    let row = rows.find((r) => Math.abs(r.midY - boxMid) <= Math.max(2, 0.55 * r.height, 0.55 * boxHeight));
    if (!row) {
      row = { top: box.top, right: box.right, bottom: box.bottom, left: box.left, items: [] };
      rows.push(row);
    }
    row.items.push(box);
    row.top = Math.min(row.top, box.top);
    row.bottom = Math.max(row.bottom, box.bottom);
    row.left = Math.min(row.left, box.left);
    row.right = Math.max(row.right, box.right);
    refreshRow(row);
  }
  for (const row of rows) row.items.sort(byLeftThenBefore);
  return rows.sort(byMidThenStart);
}

export function explicitLines(text) {
  const lines = [];
  let start = 0;
  for (;;) {
    const lf = text.indexOf('\n', start);
    const end = lf === -1 ? text.length : lf;
    lines.push({ start, end, empty: end === start });
    if (lf === -1) return lines;
    start = lf + 1;
  }
}

// Rows per explicit line in order, with a synthetic row for each empty line (it has no glyphs to
// measure) placed one line height below the row before it. `origin` is the top of the text
// minus one line height, `left` the content box's left edge.
export function withEmptyLineRows(rows, text, geometry) {
  return rowsForLines(rows, explicitLines(text), geometry);
}

// The index of the line holding `offset` (lines ordered by start), or -1 before the first.
function lineIndexAt(lines, offset) {
  let lo = 0;
  let hi = lines.length - 1;
  if (hi < 0 || offset < lines[0].start) return -1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (lines[mid].start <= offset) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// `lines` may be a run of the text's lines. A synthetic row placed below a row of `uncertain`
// (one whose glyphs may not all have been measured) joins that set.
function rowsForLines(rows, lines, { origin, left, lineHeight }, uncertain = null) {
  const own = new Map();
  for (const row of rows) {
    for (const item of row.items) {
      const index = lineIndexAt(lines, item.before);
      if (index === -1 || item.before >= lines[index].end) continue;
      let list = own.get(index);
      if (!list) own.set(index, (list = []));
      if (list[list.length - 1] !== row) list.push(row); // rows one at a time: never twice
    }
  }
  const result = [];
  const added = new Set();
  let previousTop = origin;
  let previousUncertain = false;
  lines.forEach((line, index) => {
    if (line.empty) {
      const top = previousTop + lineHeight;
      const row = {
        top, bottom: top + lineHeight, left, right: left, height: Math.max(1, lineHeight), midY: top + lineHeight / 2,
        start: line.start, end: line.start, items: [], emptyLine: true, synthetic: true,
      };
      result.push(row);
      if (previousUncertain && uncertain) uncertain.add(row);
      previousTop = top;
      return;
    }
    const list = own.get(index);
    if (!list) return;
    for (const row of list) {
      if (added.has(row)) continue;
      added.add(row);
      result.push(row);
    }
    const last = list[list.length - 1];
    previousTop = last.top;
    previousUncertain = Boolean(uncertain && uncertain.has(last));
  });
  return result.sort(byMidThenStart);
}

const NO_BOXES = Object.freeze([]);
const FIRST_REACH = 1;

// The rows around `y` measured from a few visual rows instead of every glyph of the text, with
// the same row choice as a full measurement. `layerText` holds the layer's units (their offsets
// are the glyph boxes' `before`), `lines` the text's explicit lines, `measureUnit(k)` the glyph
// boxes of unit k. The band reaches `reach` rows above and below the glyph at y and ends on a
// glyph of the row beyond: that row and what is placed from it may be incomplete, so the chosen
// row and its neighbours must lie clear of them; otherwise the band doubles, up to the whole text.
// Only a glyph box over three line heights tall outside the band could still join a row in it.
export function measureRowsNear({ layerText, lines, measureUnit, y, geometry }) {
  const count = layerText.length;
  const isLineFeed = (k) => layerText.charCodeAt(k) === 10;
  const glyph = (k) => (isLineFeed(k) ? NO_BOXES : measureUnit(k));
  const midOf = (k) => {
    const box = glyph(k)[0];
    return (box.top + box.bottom) / 2;
  };
  const heightOf = (k) => {
    const box = glyph(k)[0];
    return box.bottom - box.top;
  };
  const firstGlyphFrom = (k) => {
    for (let j = k; j < count; j += 1) if (glyph(j).length) return j;
    return -1;
  };
  const lastGlyphBefore = (k) => {
    for (let j = k - 1; j >= 0; j -= 1) if (glyph(j).length) return j;
    return -1;
  };
  if (!Number.isFinite(y)) return null;
  // rows follow the text downwards: the first glyph whose middle is not above y
  let lo = 0;
  let hi = count;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    const j = firstGlyphFrom(mid);
    if (j === -1 || midOf(j) >= y) hi = mid;
    else lo = j + 1;
  }
  let pivot = firstGlyphFrom(lo);
  const previous = lastGlyphBefore(pivot === -1 ? count : pivot);
  // the nearer of the glyphs either side of y, so that its row is usually the one chosen
  if (pivot === -1 || (previous !== -1 && y - midOf(previous) < midOf(pivot) - y)) pivot = previous;
  if (pivot === -1) {
    // nothing but line feeds: only the empty lines' rows, which cost no measuring
    const rows = rowsForLines([], lines, geometry);
    return { charRects: [], rows, choice: chooseRow(rows, y), start: 0, end: count, whole: true };
  }

  // From the pivot in one direction (step -1 or 1): the first glyph more than `reach` rows away
  // (a line feed, or a jump of the glyphs' middles, starts a row), or -1 at the text's end.
  const glyphBeyond = (step, reach) => {
    let rowsAway = 0;
    let previousMid = midOf(pivot);
    let previousHeight = heightOf(pivot);
    for (let j = pivot + step; j >= 0 && j < count; j += step) {
      if (isLineFeed(j)) {
        rowsAway += 1;
        previousMid = null;
        continue;
      }
      if (!glyph(j).length) continue;
      if (previousMid !== null && Math.abs(midOf(j) - previousMid) > Math.max(2, 0.5 * previousHeight)) rowsAway += 1;
      if (rowsAway > reach) return j;
      previousMid = midOf(j);
      previousHeight = heightOf(j);
    }
    return -1;
  };
  for (let reach = FIRST_REACH; ; reach *= 2) {
    const above = glyphBeyond(-1, reach);
    const below = glyphBeyond(1, reach);
    const atTop = above === -1;
    const atBottom = below === -1;
    const start = atTop ? 0 : above;
    const end = atBottom ? count : below + 1;
    const charRects = [];
    for (let j = start; j < end; j += 1) for (const box of glyph(j)) charRects.push(box);
    const glyphRows = groupGlyphRows(charRects);
    const uncertain = new Set();
    const rowOf = (offset) => glyphRows.find((row) => row.items.some((item) => item.before === offset));
    if (!atTop) uncertain.add(rowOf(start));
    if (!atBottom) uncertain.add(rowOf(end - 1));
    const firstLine = atTop ? 0 : Math.max(0, lineIndexAt(lines, start));
    const lastLine = atBottom ? lines.length - 1 : Math.max(firstLine, lineIndexAt(lines, end - 1));
    const rows = rowsForLines(glyphRows, lines.slice(firstLine, lastLine + 1), geometry, uncertain);
    const choice = chooseRow(rows, y);
    const whole = atTop && atBottom;
    const clear = choice
      && (atTop || choice.index > 0) && (atBottom || choice.index < rows.length - 1)
      && [choice.index - 1, choice.index, choice.index + 1].every((i) => !rows[i] || !uncertain.has(rows[i]));
    if (whole || clear) return { charRects, rows, choice, start, end, whole };
  }
}

// The row a vertical position belongs to, with how it was chosen.
export function chooseRow(rows, y) {
  if (!rows.length || !Number.isFinite(y)) return null;
  const direct = rows.findIndex((row) => row.top <= y && y <= row.bottom);
  if (direct !== -1) return { index: direct, reason: 'direct-row-hit' };
  for (let i = 0; i + 1 < rows.length; i += 1) {
    const upper = rows[i];
    const lower = rows[i + 1];
    if (!(upper.bottom < y && y < lower.top)) continue;
    const gap = lower.top - upper.bottom;
    if (gap > Math.max(3, 0.35 * Math.min(upper.height, lower.height))) {
      return { index: y - upper.bottom < lower.top - y ? i : i + 1, reason: 'gap-nearest-row' };
    }
    return { index: Math.abs(y - lower.midY) < Math.abs(y - upper.midY) ? i + 1 : i, reason: 'tight-gap-nearest-mid' };
  }
  if (y < rows[0].top) return { index: 0, reason: 'before-first-row' };
  if (y > rows[rows.length - 1].bottom) return { index: rows.length - 1, reason: 'after-last-row' };
  return null;
}

function pastZeroWidthFollowers(row, offset) {
  let at = offset;
  for (let moved = true; moved;) {
    moved = false;
    for (const item of row.items) {
      if (isZeroWidth(item) && item.before === at) {
        at = item.after;
        moved = true;
      }
    }
  }
  return at;
}

function usableItems(row) {
  const solid = row.items.filter((item) => !isZeroWidth(item));
  return solid.length ? solid : row.items;
}

// The caret offset for a horizontal position inside a row, or null.
export function offsetFromRowX(row, x, max) {
  const clamp = (v) => Math.max(0, Math.min(max, v));
  if (!row || !Number.isFinite(x)) return null;
  if (!row.items.length) return row.emptyLine ? clamp(row.start) : null;
  const items = usableItems(row);
  const first = items[0];
  const last = items[items.length - 1];
  if (x <= first.left) return clamp(first.before);
  if (x >= last.right) return clamp(row.end);
  for (const item of items) {
    if (item.left <= x && x <= item.right) {
      return clamp(x < (item.left + item.right) / 2 ? item.before : pastZeroWidthFollowers(row, item.after));
    }
  }
  let best = null;
  let bestDistance = Infinity;
  for (const item of items) {
    const toLeft = Math.abs(x - item.left);
    if (toLeft < bestDistance) {
      bestDistance = toLeft;
      best = item.before;
    }
    const toRight = Math.abs(x - item.right);
    if (toRight < bestDistance) {
      bestDistance = toRight;
      best = pastZeroWidthFollowers(row, item.after);
    }
  }
  return clamp(best);
}

// Where x lies relative to a row's glyphs, for the row-end rule and the diagnostics.
export function rowXClass(row, x) {
  if (row.emptyLine) return 'empty-line';
  if (!row.items.length) return 'no-items';
  const items = usableItems(row);
  if (x < items[0].left) return 'before-row-left';
  if (x > items[items.length - 1].right) return 'after-row-right';
  return items.some((item) => item.left <= x && x <= item.right) ? 'inside-char' : 'between-chars';
}

// Plain primary single clicks inside the content box, outside large-document mode.
export function shouldCorrectEditorPointer(event, contentBox, large) {
  if (large || !event || event.button !== 0) return false;
  if (event.ctrlKey || event.metaKey || event.altKey || event.shiftKey) return false;
  if (Number(event.detail) > 1) return false;
  return insideContentBox(event.clientX, event.clientY, contentBox);
}

export function insideContentBox(x, y, box) {
  if (!box || !Number.isFinite(x) || !Number.isFinite(y)) return false;
  return x >= box.left && x <= box.left + box.width && y >= box.top && y <= box.top + box.height;
}

// ---- the page ----

const pc = {
  editor: null,
  inner: null,
  syncMetrics: () => {},
  cache: null,
  anchor: null,
  dragging: false,
  installed: false,
  last: null,
};

export function clearEditorSurfaceMeasureCache() {
  pc.cache = null;
}

function largeActive() {
  try {
    return pcLarge.isLargeTextModeActive() === true;
  } catch {
    return false;
  }
}

function developerMode() {
  return document.documentElement.dataset.developerMode === 'true';
}

function setRootData(key, value) {
  const root = document.documentElement;
  const text = String(value);
  if (root.dataset[key] !== text) root.dataset[key] = text;
}

function devData(key, value) {
  if (developerMode()) setRootData(key, value);
}

function contentBox(editor) {
  const rect = editor.getBoundingClientRect();
  return { left: rect.left + (editor.clientLeft || 0), top: rect.top + (editor.clientTop || 0), width: editor.clientWidth, height: editor.clientHeight };
}

function lineMetrics(editor) {
  const style = getComputedStyle(editor);
  let lineHeight = parseFloat(style.lineHeight);
  if (!(Number.isFinite(lineHeight) && lineHeight > 0)) {
    const size = parseFloat(style.fontSize);
    lineHeight = (Number.isFinite(size) && size > 0 ? size : 14) * 1.35;
  }
  return {
    rect: editor.getBoundingClientRect(),
    lineHeight: Math.max(1, lineHeight),
    paddingTop: parseFloat(style.paddingTop) || 0,
    paddingLeft: parseFloat(style.paddingLeft) || 0,
    style,
  };
}

function measureKey(text, editor, inner, style) {
  const er = editor.getBoundingClientRect();
  const ir = inner.getBoundingClientRect();
  return [
    text, editor.scrollLeft, editor.scrollTop, editor.clientWidth, editor.clientHeight,
    round2(er.left), round2(er.top), round2(ir.left), round2(ir.top),
    style.fontFamily, style.fontSize, style.lineHeight, style.letterSpacing, style.wordSpacing,
    style.whiteSpace, style.overflowWrap, style.wordBreak,
  ].join('|');
}

// One cache entry per key: the layer's units and, filled as clicks need them, their glyph boxes.
function surfaceEntry(text) {
  const { editor, inner } = pc;
  pc.syncMetrics();
  const metrics = lineMetrics(editor);
  const key = measureKey(text, editor, inner, metrics.style);
  // a layer repainted with the same text leaves the entry's nodes behind
  const held = pc.cache && pc.cache.nodes[0];
  if (pc.cache && pc.cache.key === key && (!held || inner.contains(held.node))) return pc.cache;
  const nodes = [];
  const parts = [];
  let offset = 0;
  const walker = document.createTreeWalker(inner, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    nodes.push({ node, start: offset });
    parts.push(node.data);
    offset += node.data.length;
  }
  pc.cache = {
    key,
    text,
    lines: explicitLines(text),
    layerText: parts.join(''),
    nodes,
    boxes: new Array(offset),
    range: document.createRange(),
    geometry: {
      origin: metrics.rect.top + (editor.clientTop || 0) + metrics.paddingTop - editor.scrollTop - metrics.lineHeight,
      left: metrics.rect.left + (editor.clientLeft || 0) + metrics.paddingLeft,
      lineHeight: metrics.lineHeight,
    },
    full: null,
  };
  return pc.cache;
}

// The glyph boxes of one UTF-16 unit of the layer, from the client rectangles of a range over it.
function unitBoxes(entry, k) {
  const known = entry.boxes[k];
  if (known) return known;
  let lo = 0;
  let hi = entry.nodes.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (entry.nodes[mid].start <= k) lo = mid;
    else hi = mid - 1;
  }
  const { node, start } = entry.nodes[lo];
  const { range } = entry;
  range.setStart(node, k - start);
  range.setEnd(node, k - start + 1);
  const boxes = [];
  for (const r of range.getClientRects()) {
    if (r.width === 0 && r.height === 0) continue;
    boxes.push({ top: r.top, right: r.right, bottom: r.bottom, left: r.left, before: k, after: k + 1 });
  }
  entry.boxes[k] = boxes.length ? boxes : NO_BOXES;
  return entry.boxes[k];
}

// Why a text is not measured, or null.
function measureRefusal(text) {
  if (!pc.editor || !pc.inner) return 'none';
  if (largeActive()) return 'large-text-native';
  if (text.length > EDITOR_SURFACE_SELECTION_MEASURE_LIMIT) return 'fallback-length-limit';
  return null;
}

function noteMeasurement(measurement) {
  devData('editorOverlayMeasureMode', 'range');
  devData('editorSurfaceRowCount', measurement.rows.length);
  devData('editorSurfaceSyntheticRows', measurement.rows.filter((row) => row.synthetic).length);
}

export function getOverlaySurfaceMeasurement(text) {
  const refusal = measureRefusal(text);
  if (refusal) {
    if (refusal !== 'none') devData('editorOverlayMeasureMode', refusal);
    return null;
  }
  if (!text) return { text, charRects: [], rows: [], mode: 'empty', key: '' };
  const entry = surfaceEntry(text);
  if (!entry.full) {
    const charRects = [];
    for (let k = 0; k < entry.layerText.length; k += 1) {
      // a line feed's box sits at its row's end: the caret must not be carried past it as if it
      // were a zero-width glyph, and empty lines get rows of their own
      if (entry.layerText.charCodeAt(k) === 10) continue;
      for (const box of unitBoxes(entry, k)) charRects.push(box);
    }
    const rows = withEmptyLineRows(groupGlyphRows(charRects), text, entry.geometry);
    entry.full = { text, charRects, rows, mode: 'range', key: entry.key };
    noteMeasurement(entry.full);
  }
  return entry.full;
}

// What a click at y needs: the rows near it, measured as a band (or the whole measurement when it
// is at hand), with the row chosen for y.
function measurementAt(text, y) {
  const refusal = measureRefusal(text);
  if (refusal) {
    if (refusal !== 'none') devData('editorOverlayMeasureMode', refusal);
    return null;
  }
  const entry = surfaceEntry(text);
  if (entry.full) return { measurement: entry.full, choice: chooseRow(entry.full.rows, y) };
  const band = measureRowsNear({
    layerText: entry.layerText, lines: entry.lines, measureUnit: (k) => unitBoxes(entry, k), y, geometry: entry.geometry,
  });
  if (!band) return { measurement: { text, charRects: [], rows: [], mode: 'range', key: entry.key }, choice: null };
  const measurement = { text, charRects: band.charRects, rows: band.rows, mode: 'range', key: entry.key, bandStart: band.start, bandEnd: band.end };
  if (band.whole) entry.full = measurement;
  noteMeasurement(measurement);
  return { measurement, choice: band.choice };
}

function editorText() {
  return String(pc.editor.value ?? '').replace(/\r\n?/g, '\n');
}

function documentVisibleText() {
  try {
    return pcRaw.rawCodeToVisibleText(pcRaw.normalizeRawCode(String(pcState.state.rawCode ?? '')));
  } catch {
    return null;
  }
}

function snapshotFor(x, y, measurement, choice, offset, reason) {
  const { editor, inner } = pc;
  const metrics = lineMetrics(editor);
  const er = metrics.rect;
  const ir = inner.getBoundingClientRect();
  const row = choice ? measurement.rows[choice.index] : null;
  const snap = {
    mode: measurement ? measurement.mode : 'none',
    reason,
    clientX: round2(x),
    clientY: round2(y),
    offset,
    visibleLength: editorText().length,
  };
  if (row) {
    let nearest = null;
    for (const item of row.items) {
      const mid = (item.left + item.right) / 2;
      const distance = Math.abs(x - mid);
      if (!nearest || distance < nearest.distance) {
        nearest = { before: item.before, after: item.after, left: round2(item.left), right: round2(item.right), mid: round2(mid), distance: round2(distance) };
      }
    }
    Object.assign(snap, {
      rowIndex: choice.index, rowCount: measurement.rows.length, rowStart: row.start, rowEnd: row.end,
      rowTop: round2(row.top), rowBottom: round2(row.bottom), rowMidY: round2(row.midY),
      rowLeft: round2(row.left), rowRight: round2(row.right),
      rowLeftGap: round2(x - row.left), rowRightGap: round2(x - row.right),
      rowXClass: rowXClass(row, x), rowItemCount: row.items.length,
      rowZeroWidthItems: row.items.filter(isZeroWidth).length,
      rowSynthetic: row.synthetic ? 'yes' : 'no', rowEmptyLine: row.emptyLine ? 'yes' : 'no',
      nearestItem: nearest,
    });
  }
  if (measurement) {
    Object.assign(snap, {
      charRectCount: measurement.charRects.length,
      syntheticRows: measurement.rows.filter((r) => r.synthetic).length,
      explicitLineCount: explicitLines(measurement.text).length,
    });
    // a band measurement: the units it measured
    if (measurement.bandStart !== undefined) Object.assign(snap, { measuredStart: measurement.bandStart, measuredEnd: measurement.bandEnd });
  }
  Object.assign(snap, {
    editorClientWidth: editor.clientWidth, editorClientHeight: editor.clientHeight,
    editorScrollTop: round2(editor.scrollTop), editorScrollLeft: round2(editor.scrollLeft),
    editorRectLeft: round2(er.left), editorRectTop: round2(er.top), editorRectRight: round2(er.right), editorRectBottom: round2(er.bottom),
    overlayClientWidth: inner.clientWidth, overlayScrollWidth: inner.scrollWidth,
    overlayRectLeft: round2(ir.left), overlayRectTop: round2(ir.top), overlayRectRight: round2(ir.right), overlayRectBottom: round2(ir.bottom),
    lineHeight: round2(metrics.lineHeight), paddingTop: round2(metrics.paddingTop), paddingLeft: round2(metrics.paddingLeft),
  });
  return snap;
}

const SNAPSHOT_ATTRIBUTES = [
  'mode', 'reason', 'clientX', 'clientY', 'offset', 'rowIndex', 'rowStart', 'rowEnd', 'rowXClass', 'rowRightGap',
  'rowLeftGap', 'rowItemCount', 'rowZeroWidthItems', 'rowCount', 'syntheticRows', 'explicitLineCount', 'visibleLength',
  'editorClientWidth', 'overlayClientWidth', 'editorScrollTop', 'editorScrollLeft',
];

function cursorDebug() {
  if (!window.GLS_CURSOR_DEBUG) {
    const debug = { last: null, history: [] };
    debug.copyLast = () => JSON.stringify(debug.last, null, 2);
    debug.copyHistory = () => JSON.stringify(debug.history, null, 2);
    window.GLS_CURSOR_DEBUG = debug;
  }
  return window.GLS_CURSOR_DEBUG;
}

function setCursorWrapDiagnostics(snap) {
  pc.last = snap;
  for (const field of SNAPSHOT_ATTRIBUTES) {
    const value = snap[field];
    if (value === undefined || value === null) continue;
    setRootData(`editorCursor${field[0].toUpperCase()}${field.slice(1)}`, value);
  }
  const debug = cursorDebug();
  debug.last = snap;
  debug.history.push(snap);
  while (debug.history.length > HISTORY_LIMIT) debug.history.shift();
  if (document.documentElement.dataset.editorCursorDebugConsole === 'on') console.log('[GLS cursor debug]', snap);
}

export function overlayEditorOffsetFromPoint(x, y) {
  if (!pc.editor || !pc.inner || !Number.isFinite(x) || !Number.isFinite(y)) return null;
  // in reverse line order the control's value speaks source order while it shows the lines
  // reversed: what the user sees is not the document's text
  const adapter = getNewlineOrderAdapter(pc.editor);
  if (adapter && adapter.isEnabled()) return null;
  const text = editorText();
  if (documentVisibleText() !== text) return null;
  if (!text) {
    setCursorWrapDiagnostics({ mode: 'empty', reason: 'empty-text', clientX: round2(x), clientY: round2(y), offset: 0, visibleLength: 0 });
    return 0;
  }
  const found = measurementAt(text, y);
  const measurement = found ? found.measurement : null;
  if (!measurement || !measurement.rows.length) {
    setCursorWrapDiagnostics(snapshotFor(x, y, measurement, null, null, 'native-no-measured-rows'));
    return null;
  }
  const { choice } = found;
  if (!choice) {
    setCursorWrapDiagnostics(snapshotFor(x, y, measurement, null, null, 'native-no-row-selected'));
    return null;
  }
  const offset = offsetFromRowX(measurement.rows[choice.index], x, text.length);
  const reason = offset === null ? `${choice.reason}:native-null-offset` : choice.reason;
  setCursorWrapDiagnostics(snapshotFor(x, y, measurement, choice, offset, reason));
  return offset;
}

export function setEditorSelectionFromSurface(anchor, focus) {
  const { editor } = pc;
  try {
    const max = editor.value.length;
    const a = Math.max(0, Math.min(max, anchor));
    const f = Math.max(0, Math.min(max, focus));
    editor.focus({ preventScroll: true });
    editor.setSelectionRange(Math.min(a, f), Math.max(a, f), a <= f ? 'forward' : 'backward');
    editor.dispatchEvent(new Event('select', { bubbles: true }));
    return true;
  } catch {
    return false;
  }
}

function correctionDiagnostics(result, reason, focus) {
  if (!developerMode()) return;
  const { editor } = pc;
  devData('editorPointerCorrection', result);
  devData('editorPointerCorrectionReason', reason);
  if (pc.anchor !== null) devData('editorPointerAnchor', pc.anchor);
  if (focus !== undefined && focus !== null) {
    devData('editorPointerFocus', focus);
    const nativeStart = editor.selectionStart;
    const nativeEnd = editor.selectionEnd;
    devData('editorPointerNativeStart', nativeStart);
    devData('editorPointerNativeEnd', nativeEnd);
    const lo = Math.min(pc.anchor ?? focus, focus);
    const hi = Math.max(pc.anchor ?? focus, focus);
    devData('editorPointerDelta', Math.max(Math.abs(lo - nativeStart), Math.abs(hi - nativeEnd)));
  }
}

function rightOfRowEnd(snap) {
  if (!snap || snap.mode !== 'range' || snap.rowIndex === undefined || snap.rowSynthetic === 'yes') return false;
  return snap.rowXClass === 'after-row-right' || snap.rowRightGap > 0;
}

function onMouseDown(event) {
  pc.anchor = null;
  pc.dragging = false;
  const large = largeActive();
  if (!shouldCorrectEditorPointer(event, contentBox(pc.editor), large)) {
    if (large && event.button === 0) correctionDiagnostics('skipped', 'large-text-native-textarea');
    return;
  }
  pc.last = null;
  const offset = overlayEditorOffsetFromPoint(event.clientX, event.clientY);
  if (rightOfRowEnd(pc.last)) {
    correctionDiagnostics('skipped', 'row-end-native-affinity');
    return;
  }
  if (offset === null) {
    correctionDiagnostics('skipped', 'pointerdown-no-offset');
    return;
  }
  event.preventDefault();
  pc.anchor = offset;
  pc.dragging = true;
  correctionDiagnostics('applied', 'pointerdown-anchor', offset);
  setEditorSelectionFromSurface(offset, offset);
}

function focusOffset(event) {
  if (!insideContentBox(event.clientX, event.clientY, contentBox(pc.editor))) return { reason: 'outside-editor' };
  const offset = overlayEditorOffsetFromPoint(event.clientX, event.clientY);
  return offset === null ? { reason: 'no-focus-offset' } : { offset };
}

function onMouseMove(event) {
  if (!pc.dragging || !(event.buttons & 1)) return;
  if (pc.anchor === null) {
    correctionDiagnostics('skipped', 'no-anchor');
    return;
  }
  const found = focusOffset(event);
  if (found.offset === undefined) {
    correctionDiagnostics('skipped', found.reason);
    return;
  }
  correctionDiagnostics('applied', 'pointermove', found.offset);
  setEditorSelectionFromSurface(pc.anchor, found.offset);
}

// The release's selection is applied at once, never in a later frame: a key handled before that
// frame would have its caret pulled back (and a range typed over selected again).
function onMouseUp(event) {
  if (pc.anchor === null) return;
  const anchor = pc.anchor;
  pc.dragging = false;
  pc.anchor = null;
  const found = focusOffset(event);
  if (found.offset === undefined) {
    correctionDiagnostics('skipped', found.reason);
    return;
  }
  correctionDiagnostics('applied', 'pointerup-final', found.offset);
  setEditorSelectionFromSurface(anchor, found.offset);
}

function onMouseLeave() {
  pc.anchor = null;
  pc.dragging = false;
}

export function installEditorSurfaceSelectionCorrection({ editor, inner, syncMetrics } = {}) {
  if (pc.installed || !editor || !inner) return;
  pc.installed = true;
  pc.editor = editor;
  pc.inner = inner;
  if (typeof syncMetrics === 'function') pc.syncMetrics = syncMetrics;
  editor.addEventListener('mousedown', onMouseDown);
  editor.addEventListener('mousemove', onMouseMove);
  editor.addEventListener('mouseup', onMouseUp);
  editor.addEventListener('mouseleave', onMouseLeave);
}
