import * as floatingWindow from '../floatingWindow.js';
import { CODE_LABEL, NAVIGATION_KEYS } from './constants.js';
import { views, statusMessage, setActiveView, callOnChange } from './viewState.js';
import { pauseApplies, applyCodePanePauseState, refusePausedCodeView, flushDeferredCodeSync } from './codePause.js';
import { endTypingGroup } from './undoSteps.js';
import { refreshStatus } from './status.js';
import { becomeActiveView } from './activeView.js';
import { onCompositionStart, onCompositionEnd } from './composition.js';
import { onBeforeInput, onCodeInput } from './input.js';
import { codeLineBreak, onCodePaste } from './commands.js';

// ---------------------------------------------------------------------------
// Listeners
// ---------------------------------------------------------------------------

export function installCodeListeners() {
  views.codeEl.addEventListener('focus', () => {
    if (views.codePaused || pauseApplies()) {
      if (!views.codePaused) applyCodePanePauseState(true);
      refusePausedCodeView();
      return;
    }
    flushDeferredCodeSync();
    setActiveView('code');
    try {
      floatingWindow.setFloatingWindowInactive(true);
    } catch {
      // no tool window
    }
    refreshStatus(CODE_LABEL);
  });
  views.codeEl.addEventListener('blur', () => endTypingGroup());
  // The paused view takes no pointer events, so a press on it lands on its pane: without this the
  // focus would fall to the page body and the next keys would go nowhere.
  const pane = views.codeEl.closest('.code-pane');
  if (pane) {
    pane.addEventListener('mousedown', (event) => {
      if (!views.codePaused || event.target === views.codeEl) return;
      if (event.target.closest && event.target.closest('.pane-title')) return;
      event.preventDefault();
      refusePausedCodeView();
    });
  }
  views.codeEl.addEventListener('mousedown', (event) => {
    if (views.codePaused) {
      event.preventDefault();
      refusePausedCodeView();
      return;
    }
    endTypingGroup();
    setActiveView('code');
  });
  views.codeEl.addEventListener('keydown', (event) => {
    if (views.codePaused) {
      event.preventDefault();
      event.stopPropagation();
      refusePausedCodeView();
      return;
    }
    if (NAVIGATION_KEYS.has(event.key) || event.ctrlKey || event.metaKey || event.altKey) endTypingGroup();
    if (event.defaultPrevented || event.isComposing) return;
    if (event.key === 'Enter' && !event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
      endTypingGroup();
      codeLineBreak();
    } else if (event.key === 'Tab' && !event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
      endTypingGroup();
      // forced: the status bar drops this text by rule when it is not
      statusMessage('Tab 이동은 비활성화됨', { force: true });
    }
  });
  views.codeEl.addEventListener('beforeinput', onBeforeInput);
  views.codeEl.addEventListener('input', onCodeInput);
  views.codeEl.addEventListener('compositionstart', () => onCompositionStart(views.codeEl));
  views.codeEl.addEventListener('compositionend', () => onCompositionEnd(views.codeEl));
  views.codeEl.addEventListener('paste', onCodePaste);
  const release = (withCallback, withStatus = true) => {
    if (views.codePaused) return;
    becomeActiveView(views.codeEl, withStatus);
    if (withCallback) callOnChange('cursor', 'code');
  };
  views.codeEl.addEventListener('keyup', () => release(true, 'after-paint'));
  views.codeEl.addEventListener('mouseup', () => {
    if (views.codePaused) return;
    endTypingGroup();
    release(true);
  });
  views.codeEl.addEventListener('select', () => release(false));
  views.codeEl.addEventListener('scroll', () => {
    if (!views.codePaused) callOnChange('scroll', 'code');
  });
}
