// Large-document decision: when a document counts as large, and the effects of the mode.
import * as store from './state.js';
import * as model from './rawCodeModel.js';
import * as statusBar from './statusBar.js';
import { whenIdleAfterPaint } from './idleAfterPaint.js';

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
// the counts of the raw code `raw` (null after an estimate)
let lastCounts = null;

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

// Counts of a raw code that the analysis is made of, with the same scan as analyzeLargeTextMode.
// `from` and `to` must be places where that scan stands (no colour code runs across them).
function scanCounts(text, from, to) {
  return to - from > LONG_SCAN_UNITS ? scanCountsBySearch(text, from, to) : scanCountsByLoop(text, from, to);
}

// (exported for tests)
export function scanCountsByLoop(text, from, to) {
  let visible = 0;
  let lineFeeds = 0;
  let tabs = 0;
  let y = 0;
  let backslashes = 0;
  const length = text.length;
  for (let i = from; i < to; i += 1) {
    const c = text.charCodeAt(i);
    if (c === 0xff) {
      y += 1;
      if (i + 2 < length && text.charCodeAt(i + 1) === 0x63) {
        // the code's other two units may be ÿ or a backslash themselves
        const a = text.charCodeAt(i + 2);
        if (a === 0xff) y += 1;
        else if (a === 0x5c) backslashes += 1;
        i += 2;
        continue;
      }
    } else if (c === 0x5c) {
      backslashes += 1;
    } else if (c === 0x0a) {
      lineFeeds += 1;
    } else if (c === 0x09) {
      tabs += 1;
    }
    visible += 1;
  }
  return { visible, lineFeeds, tabs, y, backslashes };
}

// Above this many units the counts come from searches for the few units that matter, which the
// engine runs much faster than a loop over every unit (an opened 10 MB document is counted whole).
const LONG_SCAN_UNITS = 4096;

function countOf(text, unit, from, to) {
  let n = 0;
  for (let i = text.indexOf(unit, from); i !== -1 && i < to; i = text.indexOf(unit, i + 1)) n += 1;
  return n;
}

// The counts of scanCounts: a colour code ("ÿc" and any unit) counts as no visible unit, its third
// unit neither as a line feed nor as a tab; a "ÿ" there counts as one more "ÿ" and a backslash as a
// backslash, as in the loop.
export function scanCountsBySearch(text, from, to) {
  const length = text.length;
  let lineFeeds = countOf(text, '\n', from, to);
  let tabs = countOf(text, '\t', from, to);
  let backslashes = countOf(text, '\\', from, to);
  let visible = to - from;
  let y = 0;
  for (let i = text.indexOf('\u00ff', from); i !== -1 && i < to; i = text.indexOf('\u00ff', i + 1)) {
    y += 1;
    if (!(i + 2 < length && text.charCodeAt(i + 1) === 0x63)) continue;
    const a = text.charCodeAt(i + 2);
    visible -= Math.min(3, to - i);
    if (i + 2 < to) {
      if (a === 0xff) y += 1;
      else if (a === 0x0a) lineFeeds -= 1;
      else if (a === 0x09) tabs -= 1;
    } else if (a === 0x5c) {
      // a backslash past `to` that the search did not see
      backslashes += 1;
    } else if (a === 0xff) {
      y += 1;
    }
    i += 2;
  }
  return { visible, lineFeeds, tabs, y, backslashes };
}

const ZW_LITERAL = '\\u2060';
// Starts in [from, to); a search of a whole document from `from` would run past `to` to its end
// whenever the neighbourhood of a change holds none.
function countZeroWidthStarts(text, from, to) {
  const end = Math.min(text.length, to);
  if (end <= from) return 0;
  const part = from === 0 && end === text.length ? text : text.slice(from, Math.min(text.length, end + ZW_LITERAL.length - 1));
  const limit = end - from;
  let n = 0;
  for (let i = part.indexOf('\u2060'); i !== -1 && i < limit; i = part.indexOf('\u2060', i + 1)) n += 1;
  for (let i = part.indexOf(ZW_LITERAL); i !== -1 && i < limit; i = part.indexOf(ZW_LITERAL, i + 1)) n += 1;
  return n;
}

// Passes over a whole text, for tests: a key makes none.
let wholeTextPasses = 0;
export function wholeTextPassesForTests() {
  return wholeTextPasses;
}

function countsOf(text) {
  wholeTextPasses += 1;
  return { ...scanCounts(text, 0, text.length), zeroWidth: countZeroWidthStarts(text, 0, text.length) };
}

function analysisFromCounts(counts, rawLength) {
  const lineCount = counts.lineFeeds + 1;
  const reasons = limitReasons(rawLength, counts.visible, lineCount);
  return {
    active: reasons.length > 0,
    rawLength,
    visibleLength: counts.visible,
    lineCount,
    reason: reasons.length ? reasons.join('+') : 'normal',
    rawPlain: counts.y === 0 && counts.backslashes === 0,
    hasZeroWidth: counts.zeroWidth > 0,
    hasTab: counts.tabs > 0,
  };
}

const isY = (text, i) => i >= 0 && text.charCodeAt(i) === 0xff;

// The counts of `after` from those of `before`, where before's [start, removedEnd) became
// after's [start, start + insertedLength): only the neighbourhood of the change is scanned.
// With change.inserted (the inserted text itself) `after` is read through `before` and it alone:
// the first read of a long new text copies all of it, and a keystroke leaves that to idle time.
export function updateAnalysisCounts(counts, before, after, change) {
  const delta = after.length - before.length;
  const reader = afterReader(before, after, change);
  const afterY = (i) => i >= 0 && reader.code(i) === 0xff;
  let left = Math.max(0, Math.min(change.start, before.length, after.length));
  while (left > 0 && (isY(before, left - 1) || isY(before, left - 2))) left -= 1;
  let right = Math.min(after.length, change.start + change.insertedLength + 2);
  while (right < after.length && (afterY(right - 1) || afterY(right - 2))) right += 1;
  if (right - delta < change.removedEnd + 2 && right < after.length) {
    right = Math.min(after.length, change.removedEnd + 2 + delta);
    while (right < after.length && (afterY(right - 1) || afterY(right - 2))) right += 1;
  }
  const rightBefore = right === after.length ? before.length : right - delta;
  const zwFrom = Math.max(0, left - 6);
  // the scans look up to six units past their end; the piece reaches the text's end or beyond that
  const near = reader.slice(zwFrom, Math.min(after.length, right + 6));
  const was = scanCounts(before, left, rightBefore);
  const now = scanCounts(near, left - zwFrom, right - zwFrom);
  const next = { ...counts };
  for (const key of ['visible', 'lineFeeds', 'tabs', 'y', 'backslashes']) next[key] += now[key] - was[key];
  next.zeroWidth += countZeroWidthStarts(near, 0, right - zwFrom) - countZeroWidthStarts(before, zwFrom, rightBefore);
  return next;
}

function afterReader(before, after, change) {
  const inserted = change.inserted;
  if (typeof inserted !== 'string' || inserted.length !== change.insertedLength) {
    return { code: (i) => after.charCodeAt(i), slice: (a, b) => after.slice(a, b) };
  }
  const start = change.start;
  const insertedEnd = start + inserted.length;
  const delta = inserted.length - (change.removedEnd - start);
  return {
    code: (i) => (i < start ? before.charCodeAt(i) : i < insertedEnd ? inserted.charCodeAt(i - start) : before.charCodeAt(i - delta)),
    slice: (a, b) => {
      let out = '';
      if (a < start) out += before.slice(a, Math.min(b, start));
      if (b > start && a < insertedEnd) out += inserted.slice(Math.max(0, a - start), Math.min(inserted.length, b - start));
      if (b > insertedEnd) out += before.slice(Math.max(a, insertedEnd) - delta, b - delta);
      return out;
    },
  };
}

// The counts of the last text analysed, so that the mode's refresh that follows an analysis of the
// same text (a projection asks first, then refreshes) makes no second pass over a long document.
let analysedCounts = null;

// The change that made the shown document's latest text from the one last counted (see
// noteLargeTextChange), kept until that text is counted.
let pendingCountChange = null;
// The counts of the texts the last changes of most of a text replaced, the latest last: a change
// and its undo each replace most of the text, and the undo's own note must not drop the counts of
// the text it brings back.
let earlierCounts = [];
const EARLIER_COUNTS_KEPT = 2;

// A change of the shown document ({start, removedLength, insertedText} in units of `before`): when
// `before` was the text last counted, the next count of `after` follows from the change alone (an
// undo or a command in a long document makes no pass over all of it).
export function noteLargeTextChange(before, after, record) {
  pendingCountChange = null;
  const counted = lastCounts && lastCounts.raw === before ? lastCounts
    : (analysedCounts && analysedCounts.raw === before ? analysedCounts : null);
  if (!counted || !record || typeof record.insertedText !== 'string') return;
  // the count of a change reads both its sides: one of most of the text is counted whole instead,
  // and the counts of the text it replaced are kept for that text's return (its undo)
  if (record.removedLength + record.insertedText.length > before.length / 2) {
    const others = earlierCounts.filter((kept) => kept.raw.length !== counted.raw.length || kept.raw !== counted.raw);
    earlierCounts = others.concat([counted]).slice(-EARLIER_COUNTS_KEPT);
    return;
  }
  const change = {
    start: record.start, removedEnd: record.start + record.removedLength, insertedLength: record.insertedText.length, inserted: record.insertedText,
  };
  pendingCountChange = { counted, before, after, change };
}

function countsFromPendingChange(raw) {
  const at = earlierCounts.findIndex((kept) => kept.raw.length === raw.length && kept.raw === raw);
  if (at !== -1) {
    const counts = { ...earlierCounts[at], raw };
    earlierCounts = earlierCounts.filter((_, i) => i !== at);
    return counts;
  }
  const pending = pendingCountChange;
  if (!pending || pending.after !== raw) return null;
  pendingCountChange = null;
  return { ...updateAnalysisCounts(pending.counted, pending.before, raw, pending.change), raw };
}

// One pass over the raw code; a colour code (ÿc and a third unit) counts nothing. The counts of
// the text last refreshed serve it (a key's refresh has counted its text from the change).
export function analyzeLargeTextMode(rawCode) {
  const text = rawCode === undefined ? currentRawCode() : String(rawCode ?? '');
  let counts = analysedCounts && analysedCounts.raw === text ? analysedCounts : null;
  if (!counts && lastCounts && lastCounts.raw === text) counts = lastCounts;
  if (!counts) counts = countsFromPendingChange(text) || { ...countsOf(text), raw: text };
  analysedCounts = counts;
  return analysisFromCounts(counts, text.length);
}

// Whether a text turns the mode on; a long one does by its length alone, with no pass over it.
export function isLargeText(rawCode) {
  const text = String(rawCode ?? '');
  return text.length >= LARGE_TEXT_RAW_LENGTH_LIMIT || analyzeLargeTextMode(text).active;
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
    countsPending: Boolean(last.countsPending),
  };
}

// ---- counts left for after the first frame ----
// A new long text turns the mode on by its length; its counts (visible units, lines, tabs, zero
// widths, colour codes) follow in an idle gap once its first frame is painted, made for the
// document and change they were asked for and dropped when either changed by then (the change's
// own refresh counts the text it makes). Until then the analysis says `countsPending`.
let pendingCounts = null;
// the mode's message waits for the counts it shows
let messageAfterCounts = false;
// who shows it then, when not the mode itself (a load shows it with its own message)
let countedMessageShow = null;

// The mode's message for a caller that shows it with its own: at once when the counts are in,
// else once they come in.
export function whenLargeTextModeMessageReady(show) {
  if (!lastAnalysis.countsPending) {
    show(largeTextModeOnMessage(lastAnalysis));
    return;
  }
  messageAfterCounts = true;
  countedMessageShow = show;
}

function provisionalAnalysis(rawLength) {
  return {
    active: true,
    rawLength,
    visibleLength: rawLength,
    lineCount: 0,
    reason: 'raw-length',
    rawPlain: false,
    hasZeroWidth: undefined,
    hasTab: undefined,
    countsPending: true,
  };
}

function activeDocumentOrNull() {
  try {
    return store.getActiveDocument();
  } catch {
    return null;
  }
}

function cancelPendingCounts() {
  if (!pendingCounts) return;
  pendingCounts.cancel();
  pendingCounts = null;
}

function deferCounts(raw) {
  cancelPendingCounts();
  const doc = activeDocumentOrNull();
  const made = { raw, documentId: doc ? doc.id : null, changeCounter: doc ? doc.changeCounter : -1, cancel: () => {} };
  pendingCounts = made;
  made.cancel = whenIdleAfterPaint(() => {
    if (pendingCounts !== made) return;
    pendingCounts = null;
    const now = activeDocumentOrNull();
    if (!now || now.id !== made.documentId || now.changeCounter !== made.changeCounter || currentRawCode() !== made.raw) return;
    refreshLargeTextMode({ exact: true });
  });
}

// The counts of the text now, at once (for a caller that shows them).
export function settleLargeTextModeCounts() {
  if (lastAnalysis.countsPending) refreshLargeTextMode({ exact: true, settle: true });
  return getLargeTextModeAnalysis();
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
  // a write of the same value still restyles the control (run on every keystroke)
  const attribute = wrap ? 'soft' : 'off';
  if (view.getAttribute('wrap') !== attribute) view.setAttribute('wrap', attribute);
  if (view.classList.contains('wrap-enabled') !== wrap) view.classList.toggle('wrap-enabled', wrap);
  if (view.classList.contains('wrap-disabled') === wrap) view.classList.toggle('wrap-disabled', !wrap);
}

function applyWrapPolicy(active) {
  for (const [view, toggle] of [[editorEl, editorToggleEl], [codeEl, codeToggleEl]]) {
    if (active) {
      setViewWrap(view, false);
    } else {
      setViewWrap(view, toggle ? Boolean(toggle.checked) : true);
    }
    if (toggle) {
      if (toggle.disabled !== active) toggle.disabled = active;
      const label = toggleLabel(toggle);
      if (label) {
        label.classList.toggle('large-text-wrap-disabled', active);
        if (active) {
          if (label.dataset.tooltip !== WRAP_DISABLED_TOOLTIP) label.dataset.tooltip = WRAP_DISABLED_TOOLTIP;
        } else if (label.dataset.tooltip === WRAP_DISABLED_TOOLTIP) {
          delete label.dataset.tooltip;
        }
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
  const change = options.rawChange;
  if (modeActive && options.input && options.exact !== true && change && lastCounts
    && typeof change.previous === 'string' && change.previous === lastCounts.raw) {
    // the counts follow the change alone; the mode itself still waits for the typing to pause
    const counts = updateAnalysisCounts(lastCounts, change.previous, raw, change);
    lastCounts = { ...counts, raw };
    analysis = analysisFromCounts(counts, raw.length);
    if (!analysis.active) analysis = { ...analysis, active: true, reason: lastAnalysis.reason };
    scheduleExactAnalysis();
  } else if (modeActive && options.input && options.exact !== true) {
    lastCounts = null;
    analysis = estimateLargeTextModeForInput(lastAnalysis, raw.length, options.editorValue, options.data);
    scheduleExactAnalysis();
  } else {
    if (exactTimer) {
      clearTimeout(exactTimer);
      exactTimer = 0;
    }
    // counts kept up to date through the typing make a second pass over the document needless
    let counts = lastCounts && lastCounts.raw === raw ? lastCounts : null;
    if (!counts && analysedCounts && analysedCounts.raw === raw) counts = analysedCounts;
    if (!counts) counts = countsFromPendingChange(raw);
    analysedCounts = null;
    const waiting = !counts && !options.settle && raw.length >= LARGE_TEXT_RAW_LENGTH_LIMIT
      && (options.deferCounts || (pendingCounts && pendingCounts.raw === raw));
    if (waiting) {
      if (!pendingCounts || pendingCounts.raw !== raw) deferCounts(raw);
      lastCounts = null;
      analysis = provisionalAnalysis(raw.length);
    } else {
      cancelPendingCounts();
      if (!counts) counts = countsOf(raw);
      lastCounts = { ...counts, raw };
      analysis = analysisFromCounts(counts, raw.length);
    }
  }
  const changed = analysis.active !== modeActive;
  const wasPending = Boolean(lastAnalysis.countsPending);
  modeActive = analysis.active;
  lastAnalysis = analysis;
  // going on, the views take the page as it was laid out before the mode's classes restyle it,
  // so that reading their scroll positions lays out nothing
  if (changed && modeActive) dispatch('glsm-large-text-mode-changed', { ...analysis });
  if (typeof document !== 'undefined' && document.body) {
    document.body.classList.toggle('large-text-mode', modeActive);
    setModeSlot(modeActive);
    applyWrapPolicy(modeActive);
  }
  const counted = wasPending && !analysis.countsPending;
  if (changed) {
    if (!modeActive) dispatch('glsm-large-text-mode-changed', { ...analysis });
    messageAfterCounts = false;
    countedMessageShow = null;
    if (modeActive && analysis.countsPending) {
      messageAfterCounts = true;
    } else if (modeActive) {
      showMessage(largeTextModeOnMessage(analysis), LARGE_TEXT_ON_MESSAGE_MS);
    } else if (options.showStatus) {
      showMessage('대용량 모드 OFF: 자동 줄바꿈 설정 복귀', 1800);
    }
  } else if (counted && messageAfterCounts) {
    messageAfterCounts = false;
    const show = countedMessageShow;
    countedMessageShow = null;
    if (modeActive && show) show(largeTextModeOnMessage(analysis));
    else if (modeActive && !options.settle) showMessage(largeTextModeOnMessage(analysis), LARGE_TEXT_ON_MESSAGE_MS);
  }
  // the status shows the counts that came in
  if (counted) dispatch('glsm-large-text-counts-ready', { ...analysis });
  return { ...analysis };
}

export const LARGE_TEXT_ON_MESSAGE_MS = 2600;

// The message shown when the mode goes on, with the analysis's visible length and line count.
export function largeTextModeOnMessage(analysis = settleLargeTextModeCounts()) {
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
  lastCounts = null;
  analysedCounts = null;
  cancelPendingCounts();
  messageAfterCounts = false;
  countedMessageShow = null;
  pendingCountChange = null;
  earlierCounts = [];
}
