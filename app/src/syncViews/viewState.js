import * as store from '../state.js';
import * as statusBar from '../statusBar.js';
import * as largeText from '../largeTextMode.js';
import { getColorInputPolicy } from '../colorInputPolicy.js';
import { clamp } from './clamp.js';

// What the two views hold between events: their elements, pending typing and composition steps,
// pointer and scroll guards, the code view's pause and the measuring element. One record, so that
// every part of the module reads and writes the same state.
export const views = {
  // the path of the editor's last merge, for the debug state
  lastMergePath: '',
  // the document and raw code that the editor's last typed change left (see the merge's typed codes)
  lastEditorTyping: null,
  // a long raw code read for the first time after the frame (see the input handler)
  textToFlatten: null,
  flattenFrame: 0,
  codeEl: null,
  editorEl: null,
  onChangeCallback: null,
  initialized: false,
  typingGroup: null,
  typingGroupTimer: 0,
  largeDeferredUndoGroup: null,
  largeDeferredTimer: 0,
  composingElement: null,
  compositionSnapshot: null,
  pendingCompositionCommit: null,
  compositionCommitCounter: 0,
  nativeCompositionMode: false,
  lastLargeCompositionEndAt: 0,
  userScrollWindowUntil: 0,
  lastUserScrollGestureAt: 0,
  rememberedUserScroll: null,
  pointerIntent: null,
  editorPress: null,
  lastPointerDownPoint: null,
  scrollGuard: null,
  codePaused: false,
  pauseNotice: null,
  // the notice text last written into it (the interface language may show it translated)
  pauseNoticeWritten: null,
  deferredCodeTimer: 0,
  // the code view's update after typed keys: {documentId, changeCounter, owedSince}, or null; its timer
  codeSyncAfterFrame: null,
  codeSyncTimer: 0,
  // its timer runs at once: the longest lag is reached
  codeSyncDue: false,
  lastLargeStatusAt: 0,
  pendingStatusTimer: 0,
  measureEl: null,
  measureStyleKey: '',
  measureCanvas: null,
  liveCompositionRaw: null,
  // the last composition step in the editor: {base, raw, editor}, its changes from the text the
  // composition began on (base) to the one it made (liveCompositionRaw)
  liveCompositionStep: null,
  // the document whose text the views were last filled with: their caret and scroll are its own,
  // also while another document has been made active and the views have not followed yet
  shownDocumentId: null,
  // the last key pressed in a view that can put text in ({el, key, at, readyAt}, see
  // takeInputTime), taken by the input it leads to
  lastKeyDown: null,
  // when the page last caught up with a key event of the views that had waited for it
  keysCaughtUpAt: 0,
  // a large-mode typing step its timer recorded, open to a key of the same burst that was pressed
  // before the timer ran but reached the page after it
  largeRecordedGroup: null,
};

// Input records taken before each native input, by control.
export const beforeInputRecords = new Map();

// ---------------------------------------------------------------------------
// Small page helpers
// ---------------------------------------------------------------------------

export function now() {
  return typeof performance !== 'undefined' ? performance.now() : Date.now();
}

// Keys that put no text in (a modifier alone), or a shortcut, leave no time for an input.
const NO_INPUT_KEYS = new Set(['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock', 'ScrollLock', 'Escape']);

function eventTime(event) {
  const at = Number(event.timeStamp);
  return Number.isFinite(at) && at > 0 ? at : now();
}

// A key event handled this long after it was pressed was held back: the page was busy until then.
const KEY_HELD_MS = 50;

function noteCaughtUp(event) {
  const handled = now();
  if (handled - eventTime(event) > KEY_HELD_MS) views.keysCaughtUpAt = Math.max(views.keysCaughtUpAt, handled);
}

export function noteKeyDown(event) {
  // when the page had last caught up with keys held back before this one
  const readyAt = views.keysCaughtUpAt;
  noteCaughtUp(event);
  const key = String(event.key || '');
  if (NO_INPUT_KEYS.has(key) || event.ctrlKey || event.metaKey) return;
  views.lastKeyDown = { el: event.target, key, at: eventTime(event), readyAt };
}

export function noteKeyUp(event) {
  noteCaughtUp(event);
  const pressed = views.lastKeyDown;
  if (pressed && pressed.el === event.target && pressed.key === String(event.key || '')) views.lastKeyDown = null;
}

// After every handler of a view's key release (one of them may be the long task).
export function noteKeyHandled(event) {
  if (event.target === views.codeEl || event.target === views.editorEl) noteCaughtUp(event);
}

// A press of the pointer or the focus leaving: a key noted before leads to no input any more.
export function forgetKeyDown() {
  views.lastKeyDown = null;
}

// When the user gave the input that a control is about to take ({at, readyAt}): `at` the time its
// key was pressed (the key event's own time), not when the page got round to it, and `readyAt`
// when the page had last caught up with keys held back before it. A long task holds the keys
// typed meanwhile back (and the automation that waits for each key's answer, the next key too),
// so the user's pause before a key is the time from the later of the two, not the time between
// the handlings. An input no key led to: the clock's time, `readyAt` null.
export function takeInputTime(el) {
  const pressed = views.lastKeyDown;
  views.lastKeyDown = null;
  const t = now();
  if (pressed && pressed.el === el && pressed.at <= t) return { at: pressed.at, readyAt: pressed.readyAt };
  return { at: t, readyAt: null };
}

// The user's pause between an input at `time` (see takeInputTime) and the one at `lastAt`.
export function pauseBefore(time, lastAt) {
  return time.at - Math.max(lastAt, time.readyAt ?? -Infinity);
}

export function dispatch(name, detail) {
  try {
    window.dispatchEvent(new CustomEvent(name, { detail }));
  } catch {
    // a failing listener must not break the edit
  }
}

function isDeveloperMode() {
  return typeof document !== 'undefined' && document.documentElement?.dataset.developerMode === 'true';
}

export function writeDiagnostic(key, value) {
  if (!isDeveloperMode()) return;
  const root = document.documentElement;
  const text = String(value);
  if (root.dataset[key] !== text) root.dataset[key] = text;
}

export function viewOf(el) {
  return el && el === views.codeEl ? 'code' : 'editor';
}

export function controlOf(view) {
  return view === 'code' ? views.codeEl : views.editorEl;
}

export function activeDocId() {
  try {
    return store.getActiveDocument().id;
  } catch {
    return store.state?.activeDocumentId ?? null;
  }
}

export function rawCode() {
  return String(store.state.rawCode ?? '');
}

export function readSelection(el) {
  if (!el) return { start: 0, end: 0 };
  try {
    const start = Number(el.selectionStart) || 0;
    const end = Number(el.selectionEnd) || 0;
    return { start: Math.min(start, end), end: Math.max(start, end) };
  } catch {
    return { start: 0, end: 0 };
  }
}

export function readScroll(el) {
  if (!el) return { top: 0, left: 0 };
  return { top: Number(el.scrollTop) || 0, left: Number(el.scrollLeft) || 0 };
}

export function setSelection(el, start, end = start) {
  if (!el) return;
  try {
    const length = String(el.value ?? '').length;
    const s = clamp(start, 0, length);
    el.setSelectionRange(s, clamp(end, s, length));
  } catch {
    // the control keeps its own selection
  }
}

export function withSync(fn) {
  const was = store.state.isSyncing;
  store.state.isSyncing = true;
  try {
    return fn();
  } finally {
    store.state.isSyncing = was;
  }
}

export function setEditorValue(text) {
  if (!views.editorEl) return;
  withSync(() => {
    if (views.editorEl.value !== text) views.editorEl.value = text;
  });
}

export function largeActive() {
  return largeText.isLargeTextModeActive();
}

export function colorInputOption() {
  try {
    return getColorInputPolicy().newInputDefaultColor === true;
  } catch {
    return false;
  }
}

export function statusMessage(text, options) {
  try {
    statusBar.setStatusMessage(text, options);
  } catch {
    // status bar not ready
  }
}

export function setActiveView(view) {
  try {
    store.state.activeView = view;
  } catch {
    // store refuses
  }
  if (typeof document !== 'undefined' && document.body) document.body.dataset.lastDocumentFocus = view;
}

export function callOnChange(kind, view) {
  if (typeof views.onChangeCallback !== 'function') return;
  try {
    views.onChangeCallback(kind, view);
  } catch {
    // the callback's failure is its own
  }
}

export function focusWithoutScroll(el) {
  if (!el) return;
  try {
    el.focus({ preventScroll: true });
  } catch {
    el.focus();
  }
}

// A long text made of the last one and a typed change is copied into one piece on its first read
// (about a millisecond and a half per million units). The key's own work reads around the change
// only; that first read waits until the frame after the key has been drawn and the next one has
// begun, so that the copy holds back neither the key's frame nor the one after it. It must not wait
// longer (for an idle period, say): while keys come there is none, and the next key's own reads
// would then make the copy inside that key. (The light index's visible text is the editor's own,
// joined from two pieces of one flat text and the window's: no key reads it whole, and it needs no
// such copy.)
export function flattenAfterFrame(text) {
  views.textToFlatten = text;
  if (views.flattenFrame) return;
  views.flattenFrame = requestAnimationFrame(() => {
    views.flattenFrame = requestAnimationFrame(() => {
      setTimeout(() => {
        views.flattenFrame = 0;
        const pending = views.textToFlatten;
        views.textToFlatten = null;
        if (typeof pending === 'string' && pending.length) pending.charCodeAt(0);
      }, 0);
    });
  });
}
