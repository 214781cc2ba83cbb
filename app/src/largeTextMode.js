// Large-document decision: when a document counts as large, and the effects of the mode.
import * as store from './state.js';
import * as model from './rawCodeModel.js';
import * as statusBar from './statusBar.js';

export const LARGE_TEXT_RAW_LENGTH_LIMIT = 35000;
export const LARGE_TEXT_VISIBLE_LENGTH_LIMIT = 15000;
export const LARGE_TEXT_LINE_COUNT_LIMIT = 1000;
export const LARGE_TEXT_EXACT_ANALYSIS_IDLE_MS = 520;

const WRAP_DISABLED_TOOLTIP = '대용량 모드에서는 행번호/커서 안정성을 위해 자동 줄바꿈을 임시로 끕니다.';

function initialAnalysis() {
  return {
    active: false,
    rawLength: 0,
    visibleLength: 0,
    lineCount: 1,
    reason: 'empty',
    rawPlain: true,
    hasZeroWidth: false,
    hasTab: false,
  };
}

let modeActive = false;
let lastAnalysis = initialAnalysis();
let editorEl = null;
let codeEl = null;
let editorToggleEl = null;
let codeToggleEl = null;
let exactTimer = 0;
let initialized = false;

function limitReasons(rawLength, visibleLength, lineCount) {
  const reasons = [];
  if (rawLength >= LARGE_TEXT_RAW_LENGTH_LIMIT) reasons.push('raw-length');
  if (visibleLength >= LARGE_TEXT_VISIBLE_LENGTH_LIMIT) reasons.push('visible-length');
  if (lineCount >= LARGE_TEXT_LINE_COUNT_LIMIT) reasons.push('line-count');
  return reasons;
}

function currentRawCode() {
  try {
    return String(store.state?.rawCode ?? '');
  } catch {
    return '';
  }
}

// One pass over the raw code; a colour code (ÿc and a third unit) counts nothing.
export function analyzeLargeTextMode(rawCode) {
  const text = rawCode === undefined ? currentRawCode() : String(rawCode ?? '');
  const length = text.length;
  let visibleLength = 0;
  let lineCount = 1;
  let rawPlain = true;
  let hasTab = false;
  for (let i = 0; i < length; i += 1) {
    const c = text.charCodeAt(i);
    if (c === 0xff) {
      rawPlain = false;
      if (i + 2 < length && text.charCodeAt(i + 1) === 0x63) {
        i += 2;
        continue;
      }
    } else if (c === 0x5c) {
      rawPlain = false;
    } else if (c === 0x0a) {
      lineCount += 1;
    } else if (c === 0x09) {
      hasTab = true;
    }
    visibleLength += 1;
  }
  const reasons = limitReasons(length, visibleLength, lineCount);
  return {
    active: reasons.length > 0,
    rawLength: length,
    visibleLength,
    lineCount,
    reason: reasons.length ? reasons.join('+') : 'normal',
    rawPlain,
    hasZeroWidth: model.rawCodeContainsZeroWidth2060(text),
    hasTab,
  };
}

// Cheap estimate while typing in large mode: no pass over the document.
export function estimateLargeTextModeForInput(last, rawLength, editorValue, data) {
  const text = String(data ?? '');
  const editorLength = String(editorValue ?? '').length;
  const visibleLength = editorLength > 0 ? editorLength : Math.min(last.visibleLength, rawLength);
  const lineCount = last.lineCount;
  const reasons = limitReasons(rawLength, visibleLength, lineCount);
  return {
    active: true,
    rawLength,
    visibleLength,
    lineCount,
    reason: reasons.length ? reasons.join('+') : last.reason,
    rawPlain: Boolean(last.rawPlain) && !text.includes('\u00ff') && !text.includes('\\'),
    hasZeroWidth: Boolean(last.hasZeroWidth) || model.rawCodeContainsZeroWidth2060(text),
    hasTab: Boolean(last.hasTab) || text.includes('\t'),
  };
}

function dispatch(name, detail) {
  try {
    window.dispatchEvent(new CustomEvent(name, { detail }));
  } catch {
    // listeners failing must not stop the analysis
  }
}

function groupDigits(n) {
  return Number(n).toLocaleString('ko-KR');
}

function setModeSlot(on) {
  try {
    statusBar.setStatusSlot('mode', on ? '대용량 모드 · 색상 표시' : '', {
      label: '모드', order: 10, type: 'mode', tone: 'warning', visible: on,
    });
  } catch {
    // status bar not ready
  }
}

function showMessage(text, timeout) {
  try {
    statusBar.setStatusMessage(text, { timeout });
  } catch {
    // status bar not ready
  }
}

function toggleLabel(toggle) {
  if (!toggle) return null;
  return toggle.closest?.('label') || toggle.closest?.('.menu-item') || toggle.parentElement || null;
}

function setViewWrap(view, wrap) {
  if (!view) return;
  view.setAttribute('wrap', wrap ? 'soft' : 'off');
  view.classList.toggle('wrap-enabled', wrap);
  view.classList.toggle('wrap-disabled', !wrap);
}

function applyWrapPolicy(active) {
  for (const [view, toggle] of [[editorEl, editorToggleEl], [codeEl, codeToggleEl]]) {
    if (active) {
      setViewWrap(view, false);
    } else {
      setViewWrap(view, toggle ? Boolean(toggle.checked) : true);
    }
    if (toggle) {
      toggle.disabled = active;
      const label = toggleLabel(toggle);
      if (label) {
        label.classList.toggle('large-text-wrap-disabled', active);
        if (active) label.dataset.tooltip = WRAP_DISABLED_TOOLTIP;
        else if (label.dataset.tooltip === WRAP_DISABLED_TOOLTIP) delete label.dataset.tooltip;
      }
    }
  }
}

function scheduleExactAnalysis() {
  if (exactTimer) clearTimeout(exactTimer);
  exactTimer = setTimeout(() => {
    exactTimer = 0;
    refreshLargeTextMode({ exact: true });
  }, LARGE_TEXT_EXACT_ANALYSIS_IDLE_MS);
}

export function refreshLargeTextMode(options = {}) {
  const raw = currentRawCode();
  let analysis;
  if (modeActive && options.input && options.exact !== true) {
    analysis = estimateLargeTextModeForInput(lastAnalysis, raw.length, options.editorValue, options.data);
    scheduleExactAnalysis();
  } else {
    if (exactTimer) {
      clearTimeout(exactTimer);
      exactTimer = 0;
    }
    analysis = analyzeLargeTextMode(raw);
  }
  const changed = analysis.active !== modeActive;
  modeActive = analysis.active;
  lastAnalysis = analysis;
  if (typeof document !== 'undefined' && document.body) {
    document.body.classList.toggle('large-text-mode', modeActive);
    setModeSlot(modeActive);
    applyWrapPolicy(modeActive);
  }
  if (changed) {
    dispatch('glsm-large-text-mode-changed', { ...analysis });
    if (modeActive) {
      showMessage(largeTextModeOnMessage(analysis), LARGE_TEXT_ON_MESSAGE_MS);
    } else if (options.showStatus) {
      showMessage('대용량 모드 OFF: 자동 줄바꿈 설정 복귀', 1800);
    }
  }
  return { ...analysis };
}

export const LARGE_TEXT_ON_MESSAGE_MS = 2600;

// The message shown when the mode goes on, with the analysis's visible length and line count.
export function largeTextModeOnMessage(analysis = lastAnalysis) {
  return `대용량 최적화 ON: 편집창은 화면 주변 구간만 불러오며 색상 표시는 계속 유지합니다 (${groupDigits(analysis.visibleLength)}자 / ${groupDigits(analysis.lineCount)}행)`;
}

export function applyLargeTextWrapPolicy(options = {}) {
  return refreshLargeTextMode(options);
}

export function getLargeTextModeAnalysis() {
  return { ...lastAnalysis, keepColorOverlay: true };
}

export function isLargeTextModeActive() {
  return modeActive;
}

export function initLargeTextMode({ editorElement, codeElement, editorToggle, codeToggle } = {}) {
  editorEl = editorElement || null;
  codeEl = codeElement || null;
  editorToggleEl = editorToggle || null;
  codeToggleEl = codeToggle || null;
  if (!initialized && typeof window !== 'undefined') {
    initialized = true;
    window.addEventListener('glsm-document-view-synced', (event) => {
      if (event.detail && event.detail.input) return;
      refreshLargeTextMode({ exact: true });
    });
    window.addEventListener('glsm-rendering-changed', () => refreshLargeTextMode({ exact: true }));
  }
  return refreshLargeTextMode({ exact: true });
}

// For tests: back to the state before the first analysis.
export function resetLargeTextModeForTests() {
  if (exactTimer) clearTimeout(exactTimer);
  exactTimer = 0;
  modeActive = false;
  lastAnalysis = initialAnalysis();
}
