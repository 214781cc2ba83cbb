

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
