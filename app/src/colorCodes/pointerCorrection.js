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
export function withEmptyLineRows(rows, text, { origin, left, lineHeight }) {
  const lines = explicitLines(text);
  const touches = (row, line) => row.items.some((item) => item.before >= line.start && item.before < line.end);
  const result = [];
  let previousTop = origin;
  for (const line of lines) {
    if (line.empty) {
      const top = previousTop + lineHeight;
      result.push({
        top, bottom: top + lineHeight, left, right: left, height: Math.max(1, lineHeight), midY: top + lineHeight / 2,
        start: line.start, end: line.start, items: [], emptyLine: true, synthetic: true,
      });
      previousTop = top;
      continue;
    }
    const own = rows.filter((row) => touches(row, line));
    if (!own.length) continue;
    for (const row of own) if (!result.includes(row)) result.push(row);
    previousTop = own[own.length - 1].top;
  }
  return result.sort(byMidThenStart);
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
  releaseFrame: 0,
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

function glyphBoxes(inner) {
  const boxes = [];
  const walker = document.createTreeWalker(inner, NodeFilter.SHOW_TEXT);
  const range = document.createRange();
  let offset = 0;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const data = node.data;
    for (let i = 0; i < data.length; i += 1) {
      // a line feed's box sits at its row's end: the caret must not be carried past it as if it
      // were a zero-width glyph, and empty lines get rows of their own
      if (data.charCodeAt(i) === 10) continue;
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      for (const r of range.getClientRects()) {
        if (r.width === 0 && r.height === 0) continue;
        boxes.push({ top: r.top, right: r.right, bottom: r.bottom, left: r.left, before: offset + i, after: offset + i + 1 });
      }
    }
    offset += data.length;
  }
  range.detach();
  return boxes;
}

export function getOverlaySurfaceMeasurement(text) {
  const { editor, inner } = pc;
  if (!editor || !inner) return null;
  if (largeActive()) {
    devData('editorOverlayMeasureMode', 'large-text-native');
    return null;
  }
  if (text.length > EDITOR_SURFACE_SELECTION_MEASURE_LIMIT) {
    devData('editorOverlayMeasureMode', 'fallback-length-limit');
    return null;
  }
  if (!text) return { text, charRects: [], rows: [], mode: 'empty', key: '' };
  pc.syncMetrics();
  const metrics = lineMetrics(editor);
  const key = measureKey(text, editor, inner, metrics.style);
  if (pc.cache && pc.cache.key === key) return pc.cache.measurement;
  const charRects = glyphBoxes(inner);
  const rows = withEmptyLineRows(groupGlyphRows(charRects), text, {
    origin: metrics.rect.top + (editor.clientTop || 0) + metrics.paddingTop - editor.scrollTop - metrics.lineHeight,
    left: metrics.rect.left + (editor.clientLeft || 0) + metrics.paddingLeft,
    lineHeight: metrics.lineHeight,
  });
  const measurement = { text, charRects, rows, mode: 'range', key };
  pc.cache = { key, measurement };
  devData('editorOverlayMeasureMode', 'range');
  devData('editorSurfaceRowCount', rows.length);
  devData('editorSurfaceSyntheticRows', rows.filter((row) => row.synthetic).length);
  return measurement;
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
  const measurement = getOverlaySurfaceMeasurement(text);
  if (!measurement || !measurement.rows.length) {
    setCursorWrapDiagnostics(snapshotFor(x, y, measurement, null, null, 'native-no-measured-rows'));
    return null;
  }
  const choice = chooseRow(measurement.rows, y);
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
  // a press that follows at once (the second of a double click) must not be overwritten by the
  // final correction the last release left for the next frame
  if (pc.releaseFrame) cancelAnimationFrame(pc.releaseFrame);
  pc.releaseFrame = 0;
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
  pc.releaseFrame = requestAnimationFrame(() => {
    pc.releaseFrame = 0;
    correctionDiagnostics('applied', 'pointerup-final', found.offset);
    setEditorSelectionFromSurface(anchor, found.offset);
  });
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
