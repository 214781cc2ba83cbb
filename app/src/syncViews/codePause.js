import * as statusBar from '../statusBar.js';
import * as store from '../state.js';
import * as largeText from '../largeTextMode.js';
import {
  COMPOSITION_CODE_SYNC_DELAY_MS, CODE_VIEW_TYPING_PAUSE_MS, CODE_VIEW_MAX_LAG_MS, CODE_PANE_PAUSED_STATUS, CODE_PANE_PAUSED_STATUS_DETAIL,
} from './constants.js';
import { views, dispatch, writeDiagnostic, activeDocId, rawCode, withSync, largeActive, focusWithoutScroll } from './viewState.js';

// ---------------------------------------------------------------------------
// Code-view pause and deferred code update
// ---------------------------------------------------------------------------

export function pauseApplies() {
  if (largeActive()) return true;
  try {
    return largeText.isLargeText(rawCode());
  } catch {
    return largeActive();
  }
}

export function isCodePaneDisplayPaused() {
  return views.codePaused || pauseApplies();
}

let noticeTextCache = '';

// Built once: it is compared on every keystroke of a large document, and number formatting is slow.
function noticeText() {
  if (!noticeTextCache) noticeTextCache = buildNoticeText();
  return noticeTextCache;
}

function buildNoticeText() {
  const g = (n) => Number(n).toLocaleString('ko-KR');
  return [
    '대용량 모드에서는 입력 지연을 줄이기 위해 코드창 기능을 일시 중단합니다.',
    '',
    '대용량 모드가 해제되면 다시 표시합니다.',
    '',
    '문서 저장/편집은 정상처리 됩니다.',
    '',
    '대용량 모드에서는 일부 기능이 작동하지 않거나 불완전하게 작동할 수 있습니다.',
    '',
    '[대용량모드 진입 기준]',
    `- 전체 문자 수 : ${g(largeText.LARGE_TEXT_RAW_LENGTH_LIMIT)}자 이상 (코드창 기준)`,
    `- 실제 표시 문자 : ${g(largeText.LARGE_TEXT_VISIBLE_LENGTH_LIMIT)}자 이상 (색상코드 제외한 기준)`,
    `- 줄 수 : ${g(largeText.LARGE_TEXT_LINE_COUNT_LIMIT)}행 이상`,
  ].join('\n');
}

function codePane() {
  if (!views.codeEl) return null;
  return views.codeEl.closest('.code-pane') || views.codeEl.parentElement;
}

function ensurePauseNotice() {
  const pane = codePane();
  if (!pane) return null;
  if (!views.pauseNotice) {
    views.pauseNotice = document.createElement('div');
    views.pauseNotice.className = 'code-pane-large-pause-notice';
    views.pauseNotice.setAttribute('aria-hidden', 'true');
    views.pauseNotice.hidden = true;
    const text = document.createElement('div');
    text.className = 'code-pane-large-pause-notice-text';
    views.pauseNotice.appendChild(text);
    pane.appendChild(views.pauseNotice);
  }
  return views.pauseNotice;
}

function showPauseStatus() {
  try {
    statusBar.setCodeStatusMessage(CODE_PANE_PAUSED_STATUS, { type: 'warning', detail: CODE_PANE_PAUSED_STATUS_DETAIL });
  } catch {
    // status bar not ready
  }
}

// An edit the code view holds but the document has not recorded yet (a composition in the code
// view) is committed before the view is emptied. The composition part fills this in: it sits above
// this one, as its commits bring the code view up to date.
let commitPendingCodeEdit = () => {};

export function setPendingCodeEditCommit(commit) {
  commitPendingCodeEdit = commit;
}

export function applyCodePanePauseState(paused, { showStatus = false } = {}) {
  if (!views.codeEl) return;
  const pane = codePane();
  const changed = paused !== views.codePaused;
  if (paused) {
    if (changed) commitPendingCodeEdit();
    // same-value writes still restyle: this runs on every keystroke of a large document
    if (pane && !(pane.classList.contains('code-pane-pause-host') && pane.classList.contains('code-pane-large-paused'))) {
      pane.classList.add('code-pane-pause-host', 'code-pane-large-paused');
    }
    if (!views.codeEl.readOnly) views.codeEl.readOnly = true;
    if (views.codeEl.getAttribute('aria-disabled') !== 'true') views.codeEl.setAttribute('aria-disabled', 'true');
    const notice = ensurePauseNotice();
    if (notice) {
      const text = notice.firstChild;
      const wanted = noticeText();
      // compared with what was written, not with the node: the interface language may have
      // translated the node, and writing it again would start that over on every key
      if (views.pauseNoticeWritten !== wanted || !text.textContent) {
        text.textContent = wanted;
        views.pauseNoticeWritten = wanted;
      }
      if (notice.hidden) notice.hidden = false;
    }
    // an emptied control cannot scroll: its next layout puts it back to the top (reading or
    // writing its scroll position here would lay out the page in the middle of opening a document)
    if (views.codeEl.value !== '') {
      withSync(() => {
        views.codeEl.value = '';
      });
    }
    views.codePaused = true;
    if (typeof document !== 'undefined' && document.activeElement === views.codeEl) focusWithoutScroll(views.editorEl);
    if (changed || showStatus) showPauseStatus();
  } else {
    if (pane && (!pane.classList.contains('code-pane-pause-host') || pane.classList.contains('code-pane-large-paused'))) {
      pane.classList.add('code-pane-pause-host');
      pane.classList.remove('code-pane-large-paused');
    }
    if (views.codeEl.readOnly) views.codeEl.readOnly = false;
    if (views.codeEl.getAttribute('aria-disabled') !== 'false') views.codeEl.setAttribute('aria-disabled', 'false');
    if (views.pauseNotice && !views.pauseNotice.hidden) views.pauseNotice.hidden = true;
    views.codePaused = false;
    if (changed) {
      try {
        statusBar.setCodeStatusMessage('준비됨', { type: 'info' });
      } catch {
        // status bar not ready
      }
    }
  }
  if (changed) dispatch('glsm-code-pane-pause-changed', { paused });
  writeDiagnostic('codePanePaused', paused ? 'yes' : 'no');
}

export function refusePausedCodeView() {
  showPauseStatus();
  focusWithoutScroll(views.editorEl);
}

export function syncCodeFromDocument() {
  if (!views.codeEl) return;
  if (pauseApplies()) {
    applyCodePanePauseState(true);
    return;
  }
  applyCodePanePauseState(false);
  const raw = rawCode();
  if (views.codeEl.value !== raw) {
    withSync(() => {
      views.codeEl.value = raw;
    });
  }
}

export function updateCodePause() {
  const wanted = pauseApplies();
  if (wanted !== views.codePaused) {
    if (wanted) applyCodePanePauseState(true);
    else syncCodeFromDocument();
  }
}

export function cancelDeferredCodeSync() {
  if (views.deferredCodeTimer) clearTimeout(views.deferredCodeTimer);
  if (views.codeSyncTimer) clearTimeout(views.codeSyncTimer);
  views.deferredCodeTimer = 0;
  views.codeSyncTimer = 0;
  views.codeSyncDue = false;
  views.codeSyncAfterFrame = null;
}

function runDeferredCodeSync() {
  cancelDeferredCodeSync();
  syncCodeFromDocument();
  dispatch('glsm-code-view-deferred-sync', { documentId: activeDocId() });
}

function activeChangeCounter() {
  try {
    return store.getActiveDocument().changeCounter;
  } catch {
    return null;
  }
}

function takeTypedText(request) {
  cancelDeferredCodeSync();
  if (activeDocId() !== request.documentId) return;
  // a later change that did not ask again (a command, undo) brought the code view in step itself
  if (activeChangeCounter() !== request.changeCounter && views.codeEl && views.codeEl.value === rawCode()) return;
  // as a key's immediate update did: the highlight bar follows the scroll synchronisation
  syncCodeFromDocument();
  dispatch('glsm-code-view-took-key', { documentId: request.documentId });
}

// After keys typed in the editor the code view takes the new text once the keys pause: a new value
// makes the control lay its whole text out again, which at 14,000 units costs about what the key
// itself costs, so a burst of keys gives the code view one new value. It waits until the frame
// that shows the latest key and the frame after it have begun, then CODE_VIEW_TYPING_PAUSE_MS more
// without a key; a long burst waits no longer than CODE_VIEW_MAX_LAG_MS from the first key the
// code view has not shown, and an update so due takes the keys that come before it runs. The
// request names the document and its change counter; a request of a later key replaces it
// (keeping the first key's time), a focus on or an input in the code view, or a reading of its
// text (find), takes it at once, and another document in the views drops it (their projection
// fills both views).
export function requestCodeSyncAfterFrame() {
  const owed = views.codeSyncAfterFrame;
  const documentId = activeDocId();
  const sameDocument = Boolean(owed) && owed.documentId === documentId;
  const due = sameDocument && views.codeSyncDue;
  if (!due || pauseApplies()) cancelDeferredCodeSync();
  if (pauseApplies()) {
    applyCodePanePauseState(true);
    return;
  }
  const request = { documentId, changeCounter: activeChangeCounter(), owedSince: sameDocument ? owed.owedSince : performance.now() };
  views.codeSyncAfterFrame = request;
  if (due) return;
  requestAnimationFrame(() => requestAnimationFrame(() => {
    if (views.codeSyncAfterFrame !== request) return;
    const wait = Math.min(CODE_VIEW_TYPING_PAUSE_MS, request.owedSince + CODE_VIEW_MAX_LAG_MS - performance.now());
    views.codeSyncDue = wait <= 0;
    views.codeSyncTimer = setTimeout(() => {
      views.codeSyncTimer = 0;
      views.codeSyncDue = false;
      const latest = views.codeSyncAfterFrame;
      if (latest && latest.owedSince === request.owedSince) takeTypedText(latest);
    }, Math.max(0, wait));
  }));
}

export function requestDeferredCodeSync() {
  cancelDeferredCodeSync();
  if (pauseApplies()) {
    applyCodePanePauseState(true);
    return;
  }
  views.deferredCodeTimer = setTimeout(runDeferredCodeSync, COMPOSITION_CODE_SYNC_DELAY_MS);
}

// Whether the code view still waits for the frame of a typed key to take its text.
export function isCodeSyncAfterFrameQueued() {
  return Boolean(views.codeSyncAfterFrame);
}

export function flushDeferredCodeSync() {
  if (pauseApplies()) {
    cancelDeferredCodeSync();
    applyCodePanePauseState(true, { showStatus: true });
    return false;
  }
  const typed = views.codeSyncAfterFrame;
  if (typed) {
    takeTypedText(typed);
    dispatch('glsm-code-view-deferred-sync', { documentId: activeDocId() });
    return true;
  }
  if (views.deferredCodeTimer) {
    runDeferredCodeSync();
    return true;
  }
  return false;
}

// For a reading of the code view's text from outside the views (find in the code target): a
// typed text or a composition the code view has not taken yet is taken now. Nothing is shown
// when the code view is paused.
export function bringCodeViewInStep() {
  if (!views.codeSyncAfterFrame && !views.deferredCodeTimer) return;
  if (pauseApplies()) return;
  flushDeferredCodeSync();
}

export function onLargeTextModeChanged(event) {
  const active = Boolean(event.detail && event.detail.active);
  if (active) {
    applyCodePanePauseState(true, { showStatus: true });
  } else {
    syncCodeFromDocument();
  }
}
