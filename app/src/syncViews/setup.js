// Installing the views' listeners, and the state the diagnostics read.
import * as floatingWindow from '../floatingWindow.js';
import * as store from '../state.js';
import { noteRawCodeChange } from '../rawCodeModel.js';
import { noteLargeTextChange } from '../largeTextMode.js';
import { EDITOR_LABEL, NAVIGATION_KEYS } from './constants.js';
import { views, setActiveView, callOnChange, noteKeyDown, noteKeyUp, noteKeyHandled, forgetKeyDown } from './viewState.js';
import { USER_SCROLL_WHEEL_WINDOW_MS } from './pointerGuards.js';
import { onLargeTextModeChanged } from './codePause.js';
import { endTypingGroup } from './undoSteps.js';
import { refreshStatus } from './status.js';
import { isLargeEditorCompositionInProgress, flushActiveEditorCompositionBeforeNavigation, onCompositionStart, onCompositionEnd } from './composition.js';
import { onBeforeInput, onEditorInput } from './input.js';
import { onEditorPaste, insertEditorTab } from './commands.js';
import { installCodeListeners } from './codeViewListeners.js';
import { becomeActiveView } from './activeView.js';
import { openUserScrollWindow, onEditorMouseDown, onEditorMouseUp, onEditorScroll } from './editorPointer.js';
import { installCompositionEchoGuard } from './compositionEcho.js';

function installEditorListeners() {
  views.editorEl.addEventListener('focus', () => {
    setActiveView('editor');
    try {
      floatingWindow.setFloatingWindowInactive(true);
    } catch {
      // no tool window
    }
    refreshStatus(EDITOR_LABEL);
  });
  views.editorEl.addEventListener('blur', () => {
    flushActiveEditorCompositionBeforeNavigation('blur');
    endTypingGroup();
  });
  views.editorEl.addEventListener('pointerdown', (event) => {
    views.lastPointerDownPoint = { x: event.clientX, y: event.clientY };
  });
  views.editorEl.addEventListener('mousedown', onEditorMouseDown);
  views.editorEl.addEventListener('wheel', () => openUserScrollWindow(USER_SCROLL_WHEEL_WINDOW_MS), { passive: true });
  views.editorEl.addEventListener('keydown', (event) => {
    // a key is the user's own move: the scroll position kept after a click gives way
    views.scrollGuard = null;
    if (event.key === 'PageUp' && !event.ctrlKey && !event.metaKey && !event.altKey && !event.shiftKey
      && views.editorEl.scrollTop <= 1) {
      requestAnimationFrame(() => {
        if (views.editorEl.scrollTop !== 0) views.editorEl.scrollTop = 0;
      });
    }
    if (NAVIGATION_KEYS.has(event.key)) {
      flushActiveEditorCompositionBeforeNavigation(`keydown:${event.key}`);
      endTypingGroup();
    }
    if (event.ctrlKey || event.metaKey || event.altKey || event.key === 'Enter' || event.key === 'Tab') endTypingGroup();
    // a Tab that a tool window (or any earlier handler) took is not also a TAB in the text
    if (event.key === 'Tab' && !event.ctrlKey && !event.metaKey && !event.altKey && !event.defaultPrevented && !event.isComposing) {
      event.preventDefault();
      insertEditorTab();
    }
  });
  views.editorEl.addEventListener('beforeinput', onBeforeInput);
  views.editorEl.addEventListener('input', onEditorInput);
  views.editorEl.addEventListener('compositionstart', () => onCompositionStart(views.editorEl));
  views.editorEl.addEventListener('compositionend', () => onCompositionEnd(views.editorEl));
  views.editorEl.addEventListener('paste', onEditorPaste);
  views.editorEl.addEventListener('keyup', () => {
    if (isLargeEditorCompositionInProgress()) return;
    becomeActiveView(views.editorEl, 'after-paint');
    callOnChange('cursor', 'editor');
  });
  views.editorEl.addEventListener('mouseup', onEditorMouseUp);
  views.editorEl.addEventListener('select', () => {
    if (isLargeEditorCompositionInProgress()) return;
    becomeActiveView(views.editorEl, true);
  });
  views.editorEl.addEventListener('scroll', onEditorScroll);
}

export function initViews({ codeElement, editorElement, onChange } = {}) {
  views.codeEl = codeElement || null;
  views.editorEl = editorElement || null;
  views.onChangeCallback = typeof onChange === 'function' ? onChange : null;
  if (views.initialized) return;
  views.initialized = true;
  installCompositionEchoGuard([views.codeEl, views.editorEl]);
  if (views.codeEl) installCodeListeners();
  if (views.editorEl) installEditorListeners();
  for (const el of [views.codeEl, views.editorEl]) {
    if (!el) continue;
    el.addEventListener('keydown', noteKeyDown, true);
    el.addEventListener('keyup', noteKeyUp, true);
    el.addEventListener('mousedown', forgetKeyDown, true);
    el.addEventListener('blur', forgetKeyDown);
  }
  // the light index and the mode's counts of the shown document's new text follow from its change
  // (an undo, a redo, a command), so that the views' first read of the new text makes no pass
  // over all of it
  store.onDocumentTextChange((record, doc, before) => {
    if (doc !== store.getActiveDocument()) return;
    noteRawCodeChange(before, doc.documentText, record);
    noteLargeTextChange(before, doc.documentText, record);
  });
  if (typeof window !== 'undefined') {
    window.addEventListener('glsm-large-text-mode-changed', onLargeTextModeChanged);
    // a long document's counts, made after its first frame
    window.addEventListener('glsm-large-text-counts-ready', () => refreshStatus(''));
    window.addEventListener('keyup', noteKeyHandled);
  }
  if (typeof document !== 'undefined' && document.body && !document.body.dataset.lastDocumentFocus) {
    document.body.dataset.lastDocumentFocus = 'editor';
  }
}

// Internal state for diagnostics and tests.
export function getViewInputDebugState() {
  return {
    typingGroup: Boolean(views.typingGroup),
    largeDeferredPending: Boolean(views.largeDeferredUndoGroup),
    pendingCompositionCommit: Boolean(views.pendingCompositionCommit),
    // the code view's update after a composition waits for its timer
    deferredCodeSync: Boolean(views.deferredCodeTimer),
    composing: views.composingElement === views.editorEl ? 'editor' : views.composingElement === views.codeEl ? 'code' : '',
    nativeCompositionMode: views.nativeCompositionMode,
    codePaused: views.codePaused,
    lastMergePath: views.lastMergePath,
    lastLargeCompositionEndAt: views.lastLargeCompositionEndAt,
    pointerIntent: views.pointerIntent ? { ...views.pointerIntent } : null,
    scrollGuard: Boolean(views.scrollGuard),
    rememberedUserScroll: views.rememberedUserScroll ? { ...views.rememberedUserScroll } : null,
    userScrollWindowUntil: views.userScrollWindowUntil,
  };
}
