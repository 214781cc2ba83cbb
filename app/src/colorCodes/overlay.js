// The colour layer under the transparent editor control: it repeats the control's visible text as
// coloured spans (one span per colour run) in one block per line: the whole text, or a large
// document's window of lines.
import * as ovRaw from '../rawCodeModel.js';
import * as ovPalette from '../colorPalette.js';
import * as ovColorText from '../colorText.js';
import * as ovPrefs from '../preferences.js';
import * as ovState from '../state.js';
import * as ovLarge from '../largeTextMode.js';
import * as ovViewport from '../largeEditorViewport.js';
import * as ovPolicy from '../colorInputPolicy.js';
import { measureEditorTextWidthForImeBand, editorMeasureStyleKey } from '../syncViews/measure.js';
import { createLargeImeBand } from './compositionBand.js';
import { windowColorRuns } from './windowRuns.js';
import { colorRunSpan, splitRunsIntoLines, patchChunkedLineBlocks, patchChunkedStretch, holdsChunkedPaint, patchWindowLineBlocks, appendLineBlocks } from './lineBlocks.js';
import { paintedLines, changedLines, applyChangedLines } from './lineChange.js';
import { foldChange, changeFollows } from '../textChange.js';
import { installEditorSurfaceSelectionCorrection, clearEditorSurfaceMeasureCache } from './pointerCorrection.js';
import { HARD_OVERLAY_FULL_RENDER_IDLE_MS, OV_DEFAULT_CODE, OV_MIRRORED, ovDelay, mergeOverlayOptions, overlayRequestOptions, overlayDocumentWeight, decideOverlayPaintMode, computeLargeColorViewportWindow, overlayPaletteKey, isSameOverlayPaint, makeOverlayColorResolver, activeColorBeforeRawOffset } from './overlayPolicy.js';

// ---- state ----

const ovState0 = () => ({
  editor: null,
  code: null,
  wrap: null,
  layer: null,
  inner: null,
  pendingRequest: null,
  frame: 0,
  fullTimer: 0,
  lastPaint: { rawCode: '', mode: '', paletteKey: '', wrap: '', viewportKey: '' },
  heldPointerOptions: null,
  mirrored: new Map(),
  lastFullDelay: 0,
  // start-up paints still to come
  warmUpLeft: 0,
  // the lines the editor-window paint shows, with their blocks
  windowLines: null,
  // the lines the whole-text paint shows, with their blocks, and where they stand in the raw code
  // ({starts, colors, weights, rawLength, runCount}, see lineChange.js)
  lineBlocks: null,
  lineMeta: null,
  // the document and its change count the last paint was made for, and the change since then
  drawn: null,
  change: null,
  // how the last whole-text paint was made: 'change' (the lines around a change) or 'whole'
  paintedFrom: '',
  // the scroll's transform, due in this frame
  scrollFrame: 0,
  windowLinesStart: 0,
  // the window's parsed chunks, kept for the next paint
  windowChunks: null,
  // the raw piece the editor-window paint was made of, with its place and the raw code it came from
  windowSource: null,
  // paints made since the page began (for tests and diagnostics)
  paints: 0,
});
const overlay = ovState0();

function ovDispatch(name, detail) {
  try {
    window.dispatchEvent(new CustomEvent(name, { detail }));
  } catch {
    // listeners' failures are theirs
  }
}

function ovDeveloperMode() {
  return typeof document !== 'undefined' && document.documentElement.dataset.developerMode === 'true';
}

function ovDiag(key, value) {
  if (!ovDeveloperMode()) return;
  const root = document.documentElement;
  const text = String(value);
  if (root.dataset[key] !== text) root.dataset[key] = text;
}

function ovPreferences() {
  try {
    return ovPrefs.getPreferences() || {};
  } catch {
    return {};
  }
}

// The palette of the colour links as they stand, worked out again only when the preferences hand
// over other links (they are replaced, never changed in place, when the user edits them): every
// paint after a key asks for it.
let paletteOf = { links: undefined, palette: null };

function ovActivePalette() {
  try {
    const prefs = ovPreferences();
    const links = prefs.colorLinks;
    if (paletteOf.palette && links !== undefined && links === paletteOf.links) return paletteOf.palette;
    const palette = ovPalette.getActiveColorPalette(prefs) || [];
    paletteOf = { links, palette };
    return palette;
  } catch {
    return [];
  }
}

function ovRawCode() {
  try {
    return String(ovState.state.rawCode ?? '');
  } catch {
    return '';
  }
}

function ovPointerDragActive() {
  try {
    return Boolean(ovViewport.isLargeEditorPointerSelectionActive());
  } catch {
    return false;
  }
}

function ovClearMeasurementCache() {
  // glyph-box measurements of the pointer correction belong to the painted content
  overlay.measureGeneration = (overlay.measureGeneration || 0) + 1;
  clearEditorSurfaceMeasureCache();
}

function ovCancelFrame() {
  if (overlay.frame) cancelAnimationFrame(overlay.frame);
  overlay.frame = 0;
}

function ovCancelFullTimer() {
  if (overlay.fullTimer) clearTimeout(overlay.fullTimer);
  overlay.fullTimer = 0;
}

// ---- geometry ----

// The layer's least height covers the control's scroll range, rounded up to a step: the layer clips
// what lies beyond, and a height that followed every line would change with each Enter that scrolls
// the control, laying the page out once more before the scroll position is read.
const OVERLAY_MIN_HEIGHT_STEP = 1024;

function steppedMinHeight(px) {
  return Math.ceil(px / OVERLAY_MIN_HEIGHT_STEP) * OVERLAY_MIN_HEIGHT_STEP;
}

// `fromInput`: a paint after a key reads no box of the editor (a read there lays out the changed
// text once more before the frame does); the size observer and the scroll keep those in step.
export function syncOverlayMetrics({ fromInput = false } = {}) {
  const { editor, inner } = overlay;
  if (!editor || !inner) return;
  // a key changes none of the editor's mirrored styles (a change of its class or style attribute,
  // of the rendering or the preferences paints afresh, mirroring them): a read of the computed
  // style there would restyle the page in the middle of the key's frame
  if (!(fromInput && overlay.mirrored.size)) {
    const style = getComputedStyle(editor);
    for (const name of OV_MIRRORED) {
      const value = style.getPropertyValue(name);
      if (value && overlay.mirrored.get(name) !== value) {
        inner.style.setProperty(name, value);
        overlay.mirrored.set(name, value);
      }
    }
  }
  const viewportActive = ovViewport.isLargeEditorViewportActive();
  if (!viewportActive && !(fromInput && overlay.metricsSynced)) {
    overlay.metricsSynced = true;
    const width = editor.clientWidth;
    if (width > 0) {
      const px = `${width}px`;
      if (inner.style.width !== px) {
        inner.style.width = px;
        inner.style.minWidth = px;
        inner.style.maxWidth = px;
      }
    }
    const height = editor.clientHeight;
    if (height > 0) {
      const px = `${steppedMinHeight(Math.max(height, editor.scrollHeight))}px`;
      if (inner.style.minHeight !== px) inner.style.minHeight = px;
    }
  }
  ovDiag('editorSurfaceMetrics', 'synced');
  // the width is read for the diagnostics only: a read here would lay out a new window's text
  if (ovDeveloperMode()) ovDiag('editorSurfaceWidthLock', editor.clientWidth > 0 ? 'client-width' : 'none');
}

function ovApplyTransform() {
  const { editor, inner } = overlay;
  const value = ovViewport.isLargeEditorViewportActive()
    ? 'none'
    : `translate(${-(Number(editor.scrollLeft) || 0)}px, ${-(Number(editor.scrollTop) || 0)}px)`;
  if (inner.style.transform !== value) inner.style.transform = value;
  ovClearMeasurementCache();
}

// `fromInput`: as for syncOverlayMetrics.
export function syncOverlayScroll({ fromInput = false } = {}) {
  if (!overlay.inner || !overlay.editor) return;
  if (ovPointerDragActive()) {
    ovRememberPointerDeferred({ deferHeavy: false, preferFull: false, fullDelayMs: 90, policy: 'pointer-scroll-deferred' });
    return;
  }
  syncOverlayMetrics({ fromInput });
  ovApplyTransform();
}

export function syncOverlayTransformOnly() {
  if (!overlay.inner || !overlay.editor) return;
  ovApplyTransform();
}

// ---- painting ----

function ovEmptyPaint() {
  const span = document.createElement('span');
  span.className = 'editor-color-text';
  span.textContent = '\u00a0';
  return span;
}

const ovColorSpan = colorRunSpan;

function ovSpacer(height) {
  const div = document.createElement('div');
  div.className = 'editor-color-viewport-spacer';
  div.style.height = `${height}px`;
  return div;
}

export function setZeroWidthPresentState(present) {
  if (typeof document === 'undefined') return;
  const value = present ? 'on' : 'off';
  const root = document.documentElement;
  if (root.dataset.zeroWidthPresent === value) return;
  root.dataset.zeroWidthPresent = value;
  ovDispatch('glsm-rendering-changed', { rendering: null, reason: 'zero-width-fallback-state' });
}

function ovUpdateZeroWidth(raw) {
  let enabled = true;
  try {
    enabled = ovPolicy.getColorInputPolicy().zeroWidthFallbackEnabled !== false;
  } catch {
    enabled = true;
  }
  // in large documents the analysis, which follows every change, tells when no search is needed
  const maybe = enabled && (!ovLarge.isLargeTextModeActive() || ovLarge.getLargeTextModeAnalysis().hasZeroWidth !== false);
  const present = maybe && (raw.indexOf('\u2060') !== -1 || raw.indexOf('\\u2060') !== -1);
  setZeroWidthPresentState(present);
}

function ovLineHeight(editor) {
  const style = getComputedStyle(editor);
  const lh = parseFloat(style.lineHeight);
  if (Number.isFinite(lh) && lh > 0) return lh;
  const fs = parseFloat(style.fontSize);
  return Math.max(1, (Number.isFinite(fs) ? fs : 16) * 1.45);
}

function ovLineStarts(visible) {
  const starts = [0];
  for (let i = visible.indexOf('\n'); i !== -1; i = visible.indexOf('\n', i + 1)) starts.push(i + 1);
  return starts;
}

// Large documents: visible text and raw offsets without a parse of the whole document.
function ovLargeDocumentView(raw) {
  const analysis = ovLarge.getLargeTextModeAnalysis();
  const plain = analysis.rawPlain && raw.indexOf('\u00ff') === -1 && raw.indexOf('\\') === -1;
  if (plain) {
    return { visible: raw, rawAt: (v) => v, colorAt: () => OV_DEFAULT_CODE };
  }
  const visible = ovRaw.rawCodeToVisibleText(raw);
  return {
    visible,
    rawAt: (v, side) => ovRaw.rawOffsetAtVisibleOffset(raw, v, side),
    colorAt: (rawOffset) => activeColorBeforeRawOffset(raw, rawOffset),
  };
}

function ovWindowRuns(raw, docView, start, end, resolve, fragment) {
  const { runs, signature } = ovWindowRunList(raw, docView, start, end, resolve);
  appendLineBlocks(fragment, splitRunsIntoLines(runs));
  return signature;
}

// The raw piece of a window of visible offsets, its place and the colour in effect before it.
function ovWindowSource(raw, docView, start, end) {
  const rawStart = docView.rawAt(start, 'start');
  const rawEnd = end >= docView.visible.length ? raw.length : docView.rawAt(end, 'end');
  return { rawStart, rawEnd: Math.max(rawStart, rawEnd), inherited: docView.colorAt(rawStart), piece: raw.slice(rawStart, Math.max(rawStart, rawEnd)) };
}

// The window's source in the document's own text. While a syllable is composed the control's
// text (and with it the window's end) runs ahead of the document's by what the control holds
// beyond it, inside the window: the window ends that much earlier in the document, else a paint
// in the middle of the composition takes in the start of the line after the window, and the
// commit's paint, made from that one, keeps it.
function ovWindowSourceOfDocument(raw, win, viewportLength) {
  const docView = ovLargeDocumentView(raw);
  const ahead = viewportLength - docView.visible.length;
  const end = ahead > 0 ? Math.max(win.start, win.end - ahead) : win.end;
  return ovWindowSource(raw, docView, win.start, end);
}

// The editor window's source after one edit of the views inside the window painted last, from
// that paint's piece: the window starts where it did and no code before it changed, so neither
// the long new raw code nor its index is read. Null when that does not hold (any other change,
// or a second paint of the same raw code, takes the whole way).
function ovEditedWindowSource(raw, win) {
  const last = overlay.windowSource;
  const edit = last ? ovRaw.rawCodeEditLeadingTo(raw) : null;
  if (!edit || edit.previous !== last.raw || win.start !== last.winStart || win.startLine !== last.winStartLine) return null;
  if (edit.start < last.rawStart || edit.removedEnd > last.rawEnd || edit.start >= last.rawEnd) return null;
  const from = edit.start - last.rawStart;
  return {
    rawStart: last.rawStart,
    rawEnd: last.rawEnd + edit.inserted.length - (edit.removedEnd - edit.start),
    inherited: last.inherited,
    piece: last.piece.slice(0, from) + edit.inserted + last.piece.slice(edit.removedEnd - last.rawStart),
  };
}

// The editor window's runs as {text, hex}, and the paint signature.
function ovWindowRunList(raw, docView, start, end, resolve) {
  return ovWindowRunsOf(ovWindowSource(raw, docView, start, end), resolve);
}

function ovWindowRunsOf({ inherited, piece }, resolve) {
  const { runs: colored, chunks } = windowColorRuns(inherited, piece, overlay.windowChunks);
  overlay.windowChunks = chunks;
  const runs = colored.map((run) => ({ text: run.text, hex: resolve(run.color) }));
  return { runs, signature: `${inherited}|${piece}` };
}

// Brings the layer from the lines it shows to the lines of `runs` (the window starting at `start`),
// touching only the blocks that differ: a key changes one line of a window of hundreds, and a
// moved window keeps the blocks of the lines both windows share. The result equals a paint from
// scratch.
function ovPatchWindowRuns(inner, runs, start) {
  if (!runs.length) {
    inner.replaceChildren(ovEmptyPaint());
    overlay.windowLines = null;
    return;
  }
  overlay.windowLines = patchWindowLineBlocks(inner, overlay.windowLines, overlay.windowLinesStart, splitRunsIntoLines(runs), start);
  overlay.windowLinesStart = start;
}

function ovWriteRenderDiagnostics(info) {
  if (!ovDeveloperMode()) return;
  ovDiag('editorOverlayRenderMode', info.cached ? `${info.mode}-cached` : info.mode);
  if (info.runCount !== undefined) ovDiag('editorOverlayRunCount', info.runCount);
  ovDiag('editorOverlayRawLength', info.rawLength);
  if (info.visibleLength !== undefined) ovDiag('editorOverlayVisibleLength', info.visibleLength);
  if (info.hard !== undefined) ovDiag('editorOverlayHard', info.hard ? 'yes' : 'no');
  ovDiag('editorOverlayPolicy', info.policy);
  ovDiag('editorOverlayLastMs', info.ms.toFixed(1));
  if (info.window) {
    ovDiag('editorOverlayViewportStartLine', info.window.startLine + 1);
    ovDiag('editorOverlayViewportEndLine', info.window.endLine + 1);
    ovDiag('editorOverlayViewportFirstVisibleLine', info.window.firstVisibleLine + 1);
  }
  const editorText = String(overlay.editor.value ?? '').replace(/\r\n?/g, '\n');
  let consistency;
  if (ovViewport.isLargeEditorViewportActive()) {
    consistency = 'viewport-window';
  } else {
    const layerText = overlay.inner.textContent === '\u00a0' ? '' : overlay.inner.textContent;
    const visible = info.visibleText;
    if (visible === undefined) consistency = 'viewport-partial';
    else if (editorText === visible && layerText === visible) consistency = 'yes';
    else if (info.mode === 'large-color-viewport' && editorText === visible) consistency = 'viewport-partial';
    else consistency = 'no';
  }
  ovDiag('editorOverlayTextConsistency', consistency);
  const width = overlay.inner.getBoundingClientRect().width - overlay.editor.clientWidth;
  ovDiag('editorSurfaceWidthDelta', width.toFixed(2));
}

function ovSetViewportFlag(on) {
  const value = on ? 'on' : 'off';
  if (overlay.inner.dataset.viewportOverlay !== value) overlay.inner.dataset.viewportOverlay = value;
}

function ovStartFullTimer(delay, policy) {
  ovCancelFullTimer();
  overlay.lastFullDelay = delay;
  overlay.fullTimer = setTimeout(() => {
    overlay.fullTimer = 0;
    renderOverlay({ deferHeavy: false, policy });
  }, delay);
  ovDiag('editorOverlayFullDelayMs', delay);
}

function ovDocumentStamp() {
  try {
    const doc = ovState.getActiveDocument();
    return { documentId: doc.id, changeCounter: doc.changeCounter };
  } catch {
    return null;
  }
}

// A change of the document's text, handed over as it happens: folded into the change since the
// last paint.
function ovNoteTextChange(record) {
  overlay.change = foldChange(overlay.change, record);
}

// The whole-text paint brought to the text from the change since it was made, when that change
// follows the paint (the same document, the next change counts, the layer still showing that paint
// in the same palette and wrap) and the text stays in full paint: only the lines around the change
// are parsed and their blocks edited. Returns the text's weight, or null when the whole text is to
// be painted.
function ovPatchChangedLines(raw, change, drawn, resolve, paletteKey, wrap, opts) {
  const kept = overlay.lineMeta;
  const last = overlay.lastPaint;
  if (!kept || last.mode !== 'full' || last.paletteKey !== paletteKey || last.wrap !== wrap) return null;
  const doc = ovState.getActiveDocument();
  if (!changeFollows(change, drawn, doc) || raw !== doc.documentText) return null;
  const shown = overlay.lineBlocks;
  if (!shown || shown.length !== kept.starts.length || !holdsChunkedPaint(overlay.inner, shown)) return null;
  const patch = changedLines(kept, change, raw, resolve);
  if (!patch || kept.starts.length - (patch.b - patch.a) + patch.lines.length === 0) return null;
  let runCount = kept.runCount;
  for (let i = patch.a; i < patch.b; i += 1) runCount -= kept.weights[i];
  for (const w of patch.weights) runCount += w;
  const weight = overlayDocumentWeight(raw.length, runCount);
  const decision = decideOverlayPaintMode({ ...weight, deferHeavy: opts.deferHeavy, preferFull: opts.preferFull, large: false });
  if (decision.mode !== 'full') return null;
  patchChunkedStretch(overlay.inner, shown, patch.a, patch.b, patch.lines);
  applyChangedLines(kept, patch);
  return weight;
}

export function renderOverlay(options = {}) {
  const { editor, inner } = overlay;
  if (!overlay.layer || !editor || !inner) return;
  overlay.paints += 1;
  const opts = {
    deferHeavy: options.deferHeavy === true,
    preferFull: options.preferFull === true,
    fullDelayMs: ovDelay(options.fullDelayMs),
    renderPolicy: options.renderPolicy || options.policy || '',
  };
  if (ovPointerDragActive()) {
    ovRememberPointerDeferred({ ...opts, policy: opts.renderPolicy });
    return;
  }
  // every paint from here on shows the text as it stands: the change since the last one is taken
  const change = overlay.change;
  const drawn = overlay.drawn;
  overlay.change = null;
  overlay.drawn = ovDocumentStamp();
  const t0 = performance.now();
  const fromInput = opts.renderPolicy === 'editor-input';
  syncOverlayMetrics({ fromInput });
  const wrap = editor.classList.contains('wrap-disabled') ? 'disabled' : 'enabled';
  inner.classList.toggle('wrap-disabled', wrap === 'disabled');
  inner.classList.toggle('wrap-enabled', wrap === 'enabled');
  const raw = ovRaw.normalizeRawCode(ovRawCode());
  const palette = ovActivePalette();
  const paletteKey = overlayPaletteKey(palette);
  const large = ovLarge.isLargeTextModeActive();
  const resolve = makeOverlayColorResolver(palette);
  const largeReason = large ? ovLarge.getLargeTextModeAnalysis().reason : '';

  // editor-window mode: the viewport holds a window of lines; paint exactly that window
  if (large && ovViewport.isLargeEditorViewportActive()) {
    ovCancelFrame();
    ovCancelFullTimer();
    const win = ovViewport.getLargeEditorViewportWindow();
    const source = ovEditedWindowSource(raw, win) || ovWindowSourceOfDocument(raw, win, editor.value.length);
    overlay.windowSource = { ...source, raw, winStart: win.start, winStartLine: win.startLine };
    const { runs, signature } = ovWindowRunsOf(source, resolve);
    const next = {
      rawCode: signature, mode: 'large-editor-window-color', paletteKey, wrap,
      viewportKey: `${win.start}:${win.end}:${win.startLine}:${win.endLine}`,
    };
    const cached = isSameOverlayPaint(overlay.lastPaint, next);
    if (!cached) {
      overlay.lineBlocks = null;
      overlay.lineMeta = null;
      ovPatchWindowRuns(inner, runs, win.start);
      ovSetViewportFlag(true);
      overlay.lastPaint = next;
      ovClearMeasurementCache();
    }
    for (const prop of ['width', 'minWidth', 'maxWidth', 'minHeight']) {
      if (inner.style[prop] !== '100%') inner.style[prop] = '100%';
    }
    if (inner.style.transform !== 'none') inner.style.transform = 'none';
    ovUpdateZeroWidth(raw);
    ovWriteRenderDiagnostics({
      mode: next.mode, cached, rawLength: raw.length, policy: `large:${largeReason}:editor-window`, ms: performance.now() - t0,
    });
    return;
  }

  let mode;
  let deferred = false;
  let hard = false;
  let model = null;
  let win = null;
  let docView = null;
  let patchedWeight = null;
  if (large) {
    ovUpdateZeroWidth(raw);
    ovCancelFrame();
    ovCancelFullTimer();
    mode = 'large-color-viewport';
    docView = ovLargeDocumentView(raw);
    win = computeLargeColorViewportWindow({
      lineStarts: ovLineStarts(docView.visible),
      visibleLength: docView.visible.length,
      scrollTop: editor.scrollTop,
      lineHeight: ovLineHeight(editor),
      clientHeight: editor.clientHeight,
    });
  } else if ((patchedWeight = ovPatchChangedLines(raw, change, drawn, resolve, paletteKey, wrap, opts))) {
    ovUpdateZeroWidth(raw);
    if (!opts.deferHeavy) ovCancelFrame();
    ovCancelFullTimer();
    ovSetViewportFlag(false);
    overlay.windowLines = null;
    overlay.paintedFrom = 'change';
    overlay.lastPaint = { rawCode: raw, mode: 'full', paletteKey, wrap, viewportKey: '' };
    ovClearMeasurementCache();
    const visibleText = ovDeveloperMode() ? ovRaw.rawCodeToVisibleText(raw) : undefined;
    ovWriteRenderDiagnostics({
      mode: 'full-lines', cached: false, runCount: overlay.lineMeta.runCount, rawLength: raw.length, hard: patchedWeight.hard,
      policy: opts.renderPolicy || 'normal', ms: performance.now() - t0, visibleText, visibleLength: visibleText && visibleText.length,
    });
    if (!fromInput || !overlay.metricsSynced) syncOverlayScroll();
    return;
  } else {
    model = ovRaw.parseRawCode(raw);
    ovUpdateZeroWidth(raw);
    const weight = overlayDocumentWeight(raw.length, model.colorRuns.length);
    hard = weight.hard;
    if (!opts.deferHeavy) {
      ovCancelFrame();
      ovCancelFullTimer();
    }
    const decision = decideOverlayPaintMode({ ...weight, deferHeavy: opts.deferHeavy, preferFull: opts.preferFull, large });
    mode = decision.mode;
    deferred = decision.deferred;
  }
  const next = { rawCode: raw, mode, paletteKey, wrap, viewportKey: win ? win.key : '' };
  const cached = isSameOverlayPaint(overlay.lastPaint, next);
  if (!cached && mode === 'full' && model.colorRuns.length) {
    // a key changes one line: the other lines keep their blocks
    const painted = paintedLines(model, {}, resolve);
    overlay.paintedFrom = 'whole';
    overlay.lineBlocks = patchChunkedLineBlocks(inner, overlay.lineBlocks, painted.lines);
    overlay.lineMeta = {
      starts: painted.starts, colors: painted.colors, weights: painted.weights, rawLength: raw.length, runCount: model.colorRuns.length,
    };
    overlay.windowLines = null;
    overlay.lastPaint = next;
    ovClearMeasurementCache();
  } else if (!cached) {
    const fragment = document.createDocumentFragment();
    if (mode === 'full') {
      fragment.appendChild(ovEmptyPaint());
    } else if (mode === 'lightweight-deferred') {
      fragment.appendChild(model.visibleText ? ovColorSpan(model.visibleText, resolve(OV_DEFAULT_CODE)) : ovEmptyPaint());
    } else if (!docView.visible) {
      fragment.appendChild(ovEmptyPaint());
    } else {
      if (win.topSpacer > 0) fragment.appendChild(ovSpacer(win.topSpacer));
      ovWindowRuns(raw, docView, win.visibleStart, win.visibleEnd, resolve, fragment);
      if (win.bottomSpacer > 0) fragment.appendChild(ovSpacer(win.bottomSpacer));
    }
    inner.replaceChildren(fragment);
    overlay.windowLines = null;
    overlay.lineBlocks = null;
    overlay.lineMeta = null;
    overlay.lastPaint = next;
    ovClearMeasurementCache();
  }
  ovSetViewportFlag(mode === 'large-color-viewport');
  if (mode === 'large-color-viewport' || mode === 'full') ovCancelFullTimer();
  else ovStartFullTimer(hard ? HARD_OVERLAY_FULL_RENDER_IDLE_MS : opts.fullDelayMs, opts.renderPolicy);
  let policy = opts.renderPolicy;
  if (large) policy = `large:${largeReason}:color-viewport`;
  else if (!policy) policy = hard ? 'hard' : deferred ? 'soft-heavy' : 'normal';
  ovWriteRenderDiagnostics({
    mode,
    cached,
    runCount: model ? model.colorRuns.length : undefined,
    rawLength: raw.length,
    visibleLength: model ? model.visibleLength : docView.visible.length,
    visibleText: model ? model.visibleText : docView.visible,
    hard,
    policy,
    ms: performance.now() - t0,
    window: win,
  });
  // after a key the transform stands: a scroll the key caused brings its own event
  if (!fromInput || !overlay.metricsSynced) syncOverlayScroll();
}

// ---- scheduling: at most one paint per animation frame ----

export function scheduleOverlayRender(request = {}) {
  if (!overlay.layer) return;
  const options = overlayRequestOptions(request);
  overlay.pendingRequest = overlay.pendingRequest ? mergeOverlayOptions(overlay.pendingRequest, options) : options;
  if (overlay.frame) return;
  overlay.frame = requestAnimationFrame(() => {
    overlay.frame = 0;
    const pending = overlay.pendingRequest || overlayRequestOptions({ reason: '' });
    overlay.pendingRequest = null;
    renderOverlay(pending);
  });
}

export function invalidateOverlayPaintCache() {
  overlay.lastPaint = { rawCode: '', mode: '', paletteKey: '', wrap: '', viewportKey: '' };
}

export function flushEditorColorOverlayNow(reason = 'external-force') {
  if (!overlay.layer) return false;
  overlay.pendingRequest = null;
  ovCancelFrame();
  ovCancelFullTimer();
  invalidateOverlayPaintCache();
  if (String(reason).includes('history')) band.onHistoryFlush(reason);
  renderOverlay({ deferHeavy: false, preferFull: true, fullDelayMs: 90, policy: `forced:${reason}` });
  return true;
}

export function syncRecognizedColorCodes() {
  try {
    const codes = ovActivePalette().map((row) => row && row.code).filter(Boolean);
    ovColorText.setRecognizedColorCodes(codes);
  } catch {
    // the default set stays
  }
}

// ---- large-mode pointer drags: paints wait until the drag ends ----

function ovRememberPointerDeferred(options) {
  const held = overlay.heldPointerOptions;
  overlay.heldPointerOptions = held ? mergeOverlayOptions(held, options, 'pointer-deferred') : mergeOverlayOptions({}, options, 'pointer-deferred');
  ovDiag('editorOverlayPointerDeferred', overlay.heldPointerOptions.policy);
}

function ovFlushPointerDeferredOverlay(reason = 'pointer-release') {
  if (ovPointerDragActive() || (!overlay.heldPointerOptions && !band.state.deferredReason)) return false;
  const held = overlay.heldPointerOptions;
  const finish = band.takeDeferredFinishReason();
  overlay.heldPointerOptions = null;
  ovDiag('editorOverlayPointerDeferred', 'flush');
  requestAnimationFrame(() => {
    if (ovPointerDragActive()) {
      overlay.heldPointerOptions = held;
      band.restoreDeferredFinishReason(finish);
      return;
    }
    if (finish && band.state.bandOn) {
      band.finishLargeImeDirectTextOverlay(`pointer-release:${finish}`);
      return;
    }
    const options = held || {};
    renderOverlay({ ...options, policy: options.policy || `pointer-release:${reason}` });
  });
  return true;
}

// ---- composition in large mode: the control's own glyphs show the composition in one band ----

// Read once per run of the band's steps: the band's classes change colours and masks only, and a
// read after them would make the engine restyle the control again in the middle of the key.
let ovControlMetricsMemo = null;

function ovControlMetrics() {
  if (ovControlMetricsMemo) return ovControlMetricsMemo;
  ovControlMetricsMemo = ovReadControlMetrics();
  queueMicrotask(() => {
    ovControlMetricsMemo = null;
  });
  return ovControlMetricsMemo;
}

function ovReadControlMetrics() {
  const editor = overlay.editor;
  const style = getComputedStyle(editor);
  const px = (v, fallback) => {
    const n = parseFloat(v);
    return Number.isFinite(n) ? n : fallback;
  };
  return {
    borderLeft: px(style.borderLeftWidth, 0),
    paddingLeft: px(style.paddingLeft, 12),
    paddingTop: px(style.paddingTop, 0),
    scrollWidth: editor.scrollWidth,
    lineHeight: ovLineHeight(editor),
  };
}

// The editor's class and style are watched so that the layer follows a change of its look. The
// band's own places, written to the editor's style, are no such change: a paint for them (when the
// band ends, two frames after a commit) lands in the next syllable's first step, a frame late.
let ovEditorObserver = null;

function ovOnEditorAttributes(records) {
  if (records.length && !band.state.bandOn) scheduleOverlayRender({ reason: '' });
}

function ovForgetOwnStyleWrites() {
  if (!ovEditorObserver) return;
  // only what queued since the last microtask checkpoint, inside the band's own handler
  const others = ovEditorObserver.takeRecords().filter((record) => record.attributeName !== 'style');
  ovOnEditorAttributes(others);
}

const band = createLargeImeBand({
  raf: (fn) => requestAnimationFrame(fn),
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (id) => clearTimeout(id),
  isLargeMode: () => ovLarge.isLargeTextModeActive(),
  isViewportActive: () => ovViewport.isLargeEditorViewportActive(),
  getWindow: () => ovViewport.getLargeEditorViewportWindow(),
  getDocumentSelection: () => {
    const sel = ovViewport.getLargeEditorNativeDocumentSelection();
    if (sel) return sel;
    const ed = overlay.editor;
    return { start: ed.selectionStart, end: ed.selectionEnd };
  },
  readNative: () => ovViewport.readNativeEditorState(overlay.editor),
  controlText: () => overlay.editor.value,
  isPointerDrag: () => ovPointerDragActive(),
  measure: (text) => measureEditorTextWidthForImeBand(text),
  measureStyleKey: () => editorMeasureStyleKey(),
  controlMetrics: ovControlMetrics,
  setClass: (name, on) => { if (document.body) document.body.classList.toggle(name, on); },
  setVar: (name, value) => {
    if (value == null) overlay.editor.style.removeProperty(name);
    else overlay.editor.style.setProperty(name, value);
    ovForgetOwnStyleWrites();
  },
  paintNow: (options) => {
    invalidateOverlayPaintCache();
    renderOverlay(options);
  },
  // a step's change record brings the paint it follows up to date (the lines around it), and a
  // paint of an unchanged text (a composition's start, a commit of what the last step showed)
  // leaves the layer as it stands
  paintInFrame: (request) => scheduleOverlayRender(request),
  dropPending: ({ fullTimer }) => {
    overlay.pendingRequest = null;
    ovCancelFrame();
    if (fullTimer) ovCancelFullTimer();
  },
  alignTransform: () => syncOverlayTransformOnly(),
  // a composition's start changes none of the editor's mirrored styles (the band's rules change
  // its colours and mask): a read of its computed style here would restyle the page for nothing
  alignScroll: () => syncOverlayScroll({ fromInput: true }),
  diag: ovDiag,
});

export const {
  beginLargeImeDirectTextOverlay,
  renderOverlayForComposition,
  syncLargeImeNativeBand,
  finishLargeImeDirectTextOverlay,
  finishLargeImeDirectTextOverlaySoon,
  clearLargeImeCompositionMarker,
  clearLargeImeNativeBandSession,
  setLargeImeDirectTextOverlay,
} = band;

// ---- set-up ----

function ovOnViewSynced(event) {
  const detail = event.detail || {};
  if (detail.input === true && detail.source === 'editor') return;
  if (detail.forceOverlay === true) {
    flushEditorColorOverlayNow(`view-sync:${detail.reason || ''}`);
    return;
  }
  scheduleOverlayRender({ reason: detail.reason || '', policy: 'view-synced' });
}

function ovInstallListeners() {
  const { editor } = overlay;
  editor.addEventListener('scroll', () => {
    // the editor window's paint follows the window's own events: a scroll within it repaints nothing
    if (ovViewport.isLargeEditorViewportActive() && !band.state.bandOn && !ovPointerDragActive()) {
      syncOverlayTransformOnly();
      return;
    }
    if (ovLarge.isLargeTextModeActive()) {
      syncOverlayScroll();
      scheduleOverlayRender({ reason: '대용량 viewport scroll' });
      return;
    }
    // in this frame's callbacks, after the key's paint: a scroll event comes in the frame before
    // them, and a reading there would lay out the key's change once more before the frame does
    if (overlay.scrollFrame) return;
    overlay.scrollFrame = requestAnimationFrame(() => {
      overlay.scrollFrame = 0;
      syncOverlayScroll();
    });
  });
  editor.addEventListener('input', () => {
    if (band.state.bandOn) {
      band.syncLargeImeNativeBand('input');
      return;
    }
    scheduleOverlayRender({ reason: '편집창 입력', fullDelayMs: 90, policy: 'editor-input' });
  });
  editor.addEventListener('compositionstart', () => {
    if (band.onCompositionStart()) return;
    band.renderOverlayForComposition('composition-start');
  });
  // a composition step's band follows its input event: at the update the control still holds the
  // last step's text, whose band stands (a measure here would restyle and lay out the page for nothing)
  // in case no commit notice follows (nothing changed), the fallback still ends the band
  editor.addEventListener('compositionend', () => band.onCompositionEnd());
  ovEditorObserver = new MutationObserver(ovOnEditorAttributes);
  // after the layout that changed the editor's box: reading it there costs no layout of its own
  if (typeof ResizeObserver === 'function') new ResizeObserver(() => syncOverlayMetrics()).observe(editor);
  ovEditorObserver.observe(editor, { attributes: true, attributeFilter: ['class', 'style'] });
  window.addEventListener('glsm-document-view-synced', ovOnViewSynced);
  window.addEventListener('glsm-editor-composition-sync', (event) => {
    const reason = String((event.detail && event.detail.reason) || 'composition-input-sync');
    band.renderOverlayForComposition(reason);
  });
  window.addEventListener('glsm-editor-composition-force-end', (event) => {
    band.onForceEnd(String((event.detail && event.detail.reason) || ''));
  });
  window.addEventListener('glsm-large-editor-pointer-selection-changed', (event) => {
    if (!(event.detail && event.detail.active)) ovFlushPointerDeferredOverlay('pointer-release');
  });
  window.addEventListener('glsm-large-text-mode-changed', (event) => {
    if (!(event.detail && event.detail.active === true)) band.onLargeModeOff();
  });
  // the window's lines go before the editor's surface leaves the large-document scroller: the
  // next paint is of the whole text anyway, and the move would lay them all out again, once for
  // each of the viewport's reads of the page on its way out (60-100 ms of a redo at 10 MB)
  window.addEventListener('glsm-large-editor-leaving', () => {
    if (!overlay.inner || !overlay.windowLines) return;
    overlay.inner.replaceChildren(ovEmptyPaint());
    overlay.windowLines = null;
    invalidateOverlayPaintCache();
  });
  window.addEventListener('glsm-large-editor-window-changed', (event) => {
    // a composition step changes the band's line only, where the control shows its own glyphs;
    // the layer is painted again at the commit, before the band goes
    if (band.state.bandOn && band.state.composing && event.detail && event.detail.reason === 'native-input') return;
    invalidateOverlayPaintCache();
    scheduleOverlayRender({ reason: '대용량 편집창 window 변경', preferFull: false, policy: 'large-editor-window' });
  });
  window.addEventListener('glsm-rendering-changed', () => {
    invalidateOverlayPaintCache();
    scheduleOverlayRender({ reason: 'rendering changed', preferFull: true, fullDelayMs: 90, policy: 'rendering-changed' });
  });
}

const WARM_UP_PAINTS = 5;

function ovWarmUp() {
  overlay.warmUpLeft = WARM_UP_PAINTS;
  const paint = (policy) => {
    overlay.warmUpLeft = Math.max(0, overlay.warmUpLeft - 1);
    renderOverlay({ deferHeavy: false, preferFull: true, policy });
  };
  paint('startup-warmup-immediate');
  requestAnimationFrame(() => {
    paint('startup-warmup-raf-1');
    requestAnimationFrame(() => paint('startup-warmup-raf-2'));
  });
  setTimeout(() => paint('startup-warmup-timer-80'), 80);
  setTimeout(() => paint('startup-warmup-timer-240'), 240);
}

export function ensureEditorColorLayer(options = {}) {
  if (typeof document === 'undefined') return;
  const editor = options.editorElement || overlay.editor || document.getElementById('editorText');
  if (!editor || !editor.parentNode || overlay.layer) return;
  overlay.editor = editor;
  overlay.code = options.codeElement || document.getElementById('codeText');
  const wrap = document.createElement('div');
  wrap.className = 'editor-color-wrap';
  editor.parentNode.insertBefore(wrap, editor);
  wrap.appendChild(editor);
  editor.classList.add('editor-color-source');
  const layer = document.createElement('div');
  layer.className = 'editor-color-layer';
  layer.setAttribute('aria-hidden', 'true');
  const inner = document.createElement('div');
  inner.className = 'editor-color-layer-inner wrap-enabled';
  inner.dataset.viewportOverlay = 'off';
  layer.appendChild(inner);
  wrap.appendChild(layer);
  overlay.wrap = wrap;
  overlay.layer = layer;
  overlay.inner = inner;
  ovInstallListeners();
  ovState.onDocumentTextChange(ovNoteTextChange);
  installEditorSurfaceSelectionCorrection({ editor, inner, syncMetrics: syncOverlayMetrics });
  ovWarmUp();
}

// For tests and diagnostics: the overlay's own bookkeeping.
export function getOverlayDebugState() {
  return {
    lastPaint: { ...overlay.lastPaint },
    framePending: Boolean(overlay.frame),
    fullTimerPending: Boolean(overlay.fullTimer),
    lastFullDelay: overlay.lastFullDelay,
    warmUpPending: overlay.warmUpLeft > 0,
    bandOn: band.state.bandOn,
    bandRecord: band.state.record ? { ...band.state.record } : null,
    lineRunCount: overlay.lineMeta ? overlay.lineMeta.runCount : null,
    paintedFrom: overlay.paintedFrom,
    paints: overlay.paints,
  };
}
