// Pointer presses and scrolling in the large-document editor: scroll guards, remembered user
// scrolls and pointer intents.
import { USER_SCROLL_BAR_WINDOW_MS, USER_SCROLL_VALID_MS, editorScrollBarAt, shouldRecordPointerIntent, horizontalRevealTarget } from './pointerGuards.js';
import { views, now, writeDiagnostic, activeDocId, readSelection, readScroll, largeActive, setActiveView, callOnChange } from './viewState.js';
import { endTypingGroup } from './undoSteps.js';
import { isLargeEditorCompositionInProgress, flushActiveEditorCompositionBeforeNavigation } from './composition.js';
import { measureEditorTextWidthForImeBand } from './measure.js';
import { becomeActiveView } from './activeView.js';
import { editorWraps, pointerSelectionActive, setEditorScroll, applyScrollGuard, honourPointerIntent } from './pointerIntent.js';

export function openUserScrollWindow(ms) {
  const t = now();
  views.userScrollWindowUntil = Math.max(views.userScrollWindowUntil, t + ms);
  views.lastUserScrollGestureAt = t;
  // the user takes over the scroll position
  views.scrollGuard = null;
}

function validRememberedScroll(docId, t) {
  const r = views.rememberedUserScroll;
  if (!r || r.docId !== docId || t - r.at > USER_SCROLL_VALID_MS) return null;
  return r;
}

function editorScrollBarMetrics() {
  const rect = views.editorEl.getBoundingClientRect();
  const style = getComputedStyle(views.editorEl);
  return {
    rect,
    clientWidth: views.editorEl.clientWidth,
    clientHeight: views.editorEl.clientHeight,
    offsetWidth: views.editorEl.offsetWidth,
    offsetHeight: views.editorEl.offsetHeight,
    scrollWidth: views.editorEl.scrollWidth,
    scrollHeight: views.editorEl.scrollHeight,
    border: {
      left: parseFloat(style.borderLeftWidth) || 0,
      right: parseFloat(style.borderRightWidth) || 0,
      top: parseFloat(style.borderTopWidth) || 0,
      bottom: parseFloat(style.borderBottomWidth) || 0,
    },
  };
}

function recordPointerIntent(event, scrollAtPress) {
  const t = now();
  const docId = activeDocId();
  const remembered = validRememberedScroll(docId, t);
  const keep = remembered ? { top: remembered.top, left: remembered.left } : scrollAtPress;
  const rect = views.editorEl.getBoundingClientRect();
  // the pointer event of the same press carries the fractional point the mouse event rounds
  const fine = views.lastPointerDownPoint;
  const precise = fine && Math.abs(fine.x - event.clientX) < 1 && Math.abs(fine.y - event.clientY) < 1;
  views.pointerIntent = {
    docId,
    x: precise ? fine.x : event.clientX,
    y: precise ? fine.y : event.clientY,
    box: { left: rect.left + (views.editorEl.clientLeft || 0), top: rect.top + (views.editorEl.clientTop || 0) },
    keep,
    at: t,
    remembered: Boolean(remembered),
  };
  writeDiagnostic('editorPointerIntent', remembered ? 'recorded-remembered-scroll' : 'recorded');
  if (remembered) setEditorScroll(keep.top, keep.left);
}

// After a press in a non-wrapping editor in large mode: keep the caret in sight horizontally.
function revealEditorCaretHorizontally() {
  if (!views.editorEl || pointerSelectionActive() || editorWraps()) return;
  const value = views.editorEl.value;
  const caret = readSelection(views.editorEl).end;
  const lineStart = value.lastIndexOf('\n', caret - 1) + 1;
  const padding = parseFloat(getComputedStyle(views.editorEl).paddingLeft) || 0;
  const x = padding + measureEditorTextWidthForImeBand(value.slice(lineStart, caret));
  const target = horizontalRevealTarget(x, views.editorEl.scrollLeft, views.editorEl.clientWidth);
  if (target === null) return;
  views.editorEl.scrollLeft = target;
  callOnChange('scroll', 'editor');
}

// The viewport owns the selection until it has taken the release (one frame later): reveal then.
function revealAfterPointerRelease() {
  const onChange = (event) => {
    if (event.detail && event.detail.active) return;
    window.removeEventListener('glsm-large-editor-pointer-selection-changed', onChange);
    revealEditorCaretHorizontally();
  };
  window.addEventListener('glsm-large-editor-pointer-selection-changed', onChange);
}

export function onEditorMouseDown(event) {
  const large = largeActive();
  const commitPending = Boolean(views.pendingCompositionCommit && views.pendingCompositionCommit.source === 'editor');
  const compositionRunning = Boolean(isLargeEditorCompositionInProgress() && views.compositionSnapshot);
  // a new press replaces what an earlier one left behind
  views.pointerIntent = null;
  // the position the user saw, before the forced commit can move it
  const scrollAtPress = readScroll(views.editorEl);
  flushActiveEditorCompositionBeforeNavigation('pointer-down');
  let bar = '';
  try {
    bar = editorScrollBarAt(event.clientX, event.clientY, editorScrollBarMetrics());
  } catch {
    bar = '';
  }
  if (bar) openUserScrollWindow(USER_SCROLL_BAR_WINDOW_MS);
  const onContent = !bar && event.button === 0;
  views.editorPress = { large, onContent, intent: false };
  if (pointerSelectionActive()) {
    views.pointerIntent = null;
  } else if (shouldRecordPointerIntent({
    large, onContent, pointerSelectionActive: false, commitPending, compositionRunning,
    lastCompositionEndAt: views.lastLargeCompositionEndAt, at: now(),
  })) {
    recordPointerIntent(event, scrollAtPress);
    views.editorPress.intent = true;
  }
  endTypingGroup();
  setActiveView('editor');
}

export function onEditorMouseUp() {
  endTypingGroup();
  const press = views.editorPress;
  views.editorPress = null;
  if (largeActive()) {
    if (press && press.onContent && !press.intent && pointerSelectionActive()) {
      views.pointerIntent = null;
      revealAfterPointerRelease();
    } else if (pointerSelectionActive()) {
      views.pointerIntent = null;
    } else if (views.pointerIntent) {
      if (!views.pendingCompositionCommit) honourPointerIntent('release');
    } else if (press && press.onContent && !press.intent) {
      revealEditorCaretHorizontally();
    }
  }
  if (isLargeEditorCompositionInProgress()) return;
  becomeActiveView(views.editorEl, true);
  callOnChange('cursor', 'editor');
}

export function onEditorScroll() {
  applyScrollGuard();
  const t = now();
  if (t <= views.userScrollWindowUntil) {
    views.rememberedUserScroll = { docId: activeDocId(), top: views.editorEl.scrollTop, left: views.editorEl.scrollLeft, at: t };
  }
  callOnChange('scroll', 'editor');
}
