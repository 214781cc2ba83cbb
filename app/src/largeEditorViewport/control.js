// The control and the page as the viewport reads and writes them through its shared state: line
// metrics, the host's height, the stored text and selection and the control's own, the control's
// scroll (kept at zero: the host scrolls instead), and the window's notices.

import {
  LARGE_EDITOR_VIEWPORT_MAX_CHARS, clampInt, buildLineStarts, patchLineStarts, mapSelectionToWindow, viewportLineMetrics,
} from './lineMath.js';
import { vp, active, nget, nset, ncall, readNativeEditorState } from './state.js';
import { afterNextPaint } from '../idleAfterPaint.js';

export function dispatchWindow(name, detail) {
  try {
    window.dispatchEvent(new CustomEvent(name, { detail }));
  } catch {
    // a failing listener must not stop the viewport
  }
}

// Line metrics, read again after activation, resizes and rendering changes only (a read of the
// computed style per key would recompute styles on every keystroke).
export function metrics() {
  if (vp.metrics) return vp.metrics;
  try {
    vp.metrics = viewportLineMetrics(getComputedStyle(vp.editor));
  } catch {
    return viewportLineMetrics(null);
  }
  return vp.metrics;
}

export function forgetMetrics() {
  vp.metrics = null;
  vp.hostHeight = 0;
}

// Kept between size changes (a resize observer refreshes it), so that a window change reads no
// layout of the text it has just set.
export function hostHeight() {
  if (!vp.host) return 0;
  if (!vp.hostHeight) vp.hostHeight = vp.host.clientHeight || 0;
  return vp.hostHeight;
}

export function setBodyClass(name, on) {
  if (typeof document !== 'undefined' && document.body) document.body.classList.toggle(name, on);
}

// A selection no window holds whole.
export const isWide = (sel) => sel.end - sel.start > LARGE_EDITOR_VIEWPORT_MAX_CHARS;

export function clampSel(sel, length = vp.doc.length) {
  const a = clampInt(sel.start, 0, length);
  const b = clampInt(sel.end, 0, length);
  return { start: Math.min(a, b), end: Math.max(a, b), direction: sel.direction || 'none' };
}

// `text` holds line feeds alone: the value setter's normalised text, or the control's own value.
// `change`: the edit that made it from the document's text ({start, removedEnd, inserted}), when
// known; the line index then follows that edit.
export function setDocumentText(text, change = null) {
  vp.doc = text;
  vp.textVersion += 1;
  vp.lineStarts = change ? patchLineStarts(vp.lineStarts, change.start, change.removedEnd, change.inserted) : buildLineStarts(vp.doc);
  vp.selectAll = false;
}

export function lineCount() {
  return vp.lineStarts.length;
}

// The control's selection into the stored one (only while it stands for the document's).
export function readControlSelection() {
  if (!vp.editor) return;
  const own = readNativeEditorState();
  if (!vp.enabled || vp.fallback) {
    vp.sel = clampSel(own);
    return;
  }
  // no window in the control yet (switching over): the stored selection stands
  if (!vp.represents || vp.winStart < 0) return;
  vp.sel = clampSel({ start: vp.winStart + own.start, end: vp.winStart + own.end, direction: own.direction });
}

export const controlFocused = () => typeof document !== 'undefined' && document.activeElement === vp.editor;

export function writeControlSelection() {
  const local = mapSelectionToWindow(vp.sel, vp.winStart, vp.winEnd);
  vp.represents = local.represents;
  ncall(vp.editor, 'setSelectionRange', local.start, local.end, vp.sel.direction || 'none');
}

export function resetControlScroll() {
  if (!vp.editor) return;
  if (nget(vp.editor, 'scrollTop')) nset(vp.editor, 'scrollTop', 0);
}

export function resetControlScrollSoon() {
  resetControlScroll();
  setTimeout(() => { if (active()) resetControlScroll(); }, 0);
  requestAnimationFrame(() => { if (active()) resetControlScroll(); });
}

// A composition's steps: the control scrolled by the engine (to show the marked text) tells by its
// scroll event, which onControlScroll answers before the frame is painted; a look once the frame
// is past, when the read costs no layout, catches one that came without it. A read during the step
// or before its frame would lay out the changed window in the middle of it.
export function resetControlScrollAfterFrame() {
  if (vp.scrollCheckAsked) return;
  vp.scrollCheckAsked = true;
  afterNextPaint(() => {
    vp.scrollCheckAsked = false;
    if (active()) resetControlScroll();
  });
}
