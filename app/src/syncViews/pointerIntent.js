import * as viewport from '../largeEditorViewport.js';
import { normalizeLineFeeds } from './textMerge.js';
import { SCROLL_GUARD_MS, POINTER_INTENT_MAX_AGE_MS, caretOffsetAtPoint } from './pointerGuards.js';
import { views, now, writeDiagnostic, activeDocId, readSelection, setSelection, largeActive, callOnChange } from './viewState.js';
import { measureEditorTextWidthForImeBand } from './measure.js';

// The large-document editor's scroll guard and the pending pointer intent a composition commit
// honours: the caret under the press point, the scroll position the user had.

export function editorWraps() {
  return !(views.editorEl.classList.contains('wrap-disabled') || views.editorEl.getAttribute('wrap') === 'off');
}

export function pointerSelectionActive() {
  try {
    return viewport.isLargeEditorPointerSelectionActive() === true;
  } catch {
    return false;
  }
}

export function setEditorScroll(top, left) {
  if (!views.editorEl || pointerSelectionActive()) return false;
  let moved = false;
  try {
    if (Math.abs(views.editorEl.scrollTop - top) >= 1) {
      views.editorEl.scrollTop = top;
      moved = true;
    }
    if (Math.abs(views.editorEl.scrollLeft - left) >= 1) {
      views.editorEl.scrollLeft = left;
      moved = true;
    }
  } catch {
    return false;
  }
  if (moved) callOnChange('scroll', 'editor');
  return moved;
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
  views.scrollGuard = guard;
  applyScrollGuard();
  setTimeout(() => {
    if (views.scrollGuard === guard) applyScrollGuard();
  }, 0);
  if (typeof requestAnimationFrame === 'function') {
    requestAnimationFrame(() => {
      if (views.scrollGuard === guard) applyScrollGuard();
    });
  }
}

export function applyScrollGuard() {
  const guard = views.scrollGuard;
  if (!guard || !views.editorEl) return;
  if (now() > guard.until || guard.docId !== activeDocId() || views.lastUserScrollGestureAt > guard.startedAt) {
    views.scrollGuard = null;
    return;
  }
  if (pointerSelectionActive()) {
    views.scrollGuard = null;
    return;
  }
  setEditorScroll(guard.top, guard.left);
}

// Puts the caret under the press point of the pending intent and holds the scroll position the
// user had, after a composition commit rewrote the editor's value and selection.
export function honourPointerIntent(trigger) {
  const intent = views.pointerIntent;
  views.pointerIntent = null;
  if (!intent || !views.editorEl) return false;
  if (intent.docId !== activeDocId() || now() - intent.at > POINTER_INTENT_MAX_AGE_MS || !largeActive()) return false;
  if (pointerSelectionActive()) return false;
  // a range the user dragged out since the press is his selection, not a click
  const sel = readSelection(views.editorEl);
  if (sel.start !== sel.end) return false;
  if (!editorWraps()) {
    try {
      const style = getComputedStyle(views.editorEl);
      const offset = caretOffsetAtPoint(normalizeLineFeeds(views.editorEl.value), intent.x, intent.y, {
        boxLeft: intent.box.left,
        boxTop: intent.box.top,
        scrollTop: intent.keep.top,
        scrollLeft: intent.keep.left,
        paddingTop: parseFloat(style.paddingTop) || 0,
        paddingLeft: parseFloat(style.paddingLeft) || 0,
        lineHeight: editorLineHeight(style),
      }, measureEditorTextWidthForImeBand);
      if (sel.start !== offset) setSelection(views.editorEl, offset);
    } catch {
      // the control keeps the caret it placed itself
    }
  }
  startScrollGuard(intent.keep.top, intent.keep.left);
  writeDiagnostic('editorPointerIntent', `honoured-${trigger}`);
  return true;
}
