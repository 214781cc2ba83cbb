import * as store from '../state.js';
import * as statusBar from '../statusBar.js';
import * as documentTabs from '../documentTabs.js';
import * as largeText from '../largeTextMode.js';
import { LARGE_INPUT_STATUS_THROTTLE_MS } from './constants.js';
import { classifyInput } from './textMerge.js';
import { views, now, rawCode, statusMessage } from './viewState.js';
import { afterNextPaint } from '../idleAfterPaint.js';

// ---------------------------------------------------------------------------
// Status
// ---------------------------------------------------------------------------

// A typed key's counts and the tabs' marks are drawn right after the frame that shows the key, in
// every mode (a long document's letters at most once in a short while): drawing their texts in
// that frame adds a layout of the status bar and the tab strip to it. A later key's request joins
// the waiting one, and a refresh drawn meanwhile ends it; it draws the document shown when it
// runs, whichever that is, so it can be stale in nothing.
let statusAfterPaint = null;

function refreshStatusAfterPaint(message) {
  if (message) statusMessage(message);
  if (statusAfterPaint) return;
  const request = {};
  statusAfterPaint = request;
  afterNextPaint(() => {
    if (statusAfterPaint !== request) return;
    statusAfterPaint = null;
    runStatusRefresh('', false);
  });
}

function runStatusRefresh(message, largeTypingOnly) {
  statusAfterPaint = null;
  // in large-document mode the status takes the last analysis's counts instead of scanning the text
  const largeTyping = largeTypingOnly || largeText.getLargeTextModeAnalysis().active;
  let doc;
  try {
    doc = store.getActiveDocument();
  } catch {
    doc = null;
  }
  const raw = rawCode();
  const info = {
    fileName: store.getDisplayFileName(),
    hasPath: Boolean(doc && doc.currentFilePath),
    dirty: Boolean(doc ? doc.dirty : store.state.dirty),
    length: raw.length,
  };
  if (largeTyping) {
    const analysis = largeText.getLargeTextModeAnalysis();
    info.lineCount = analysis.lineCount;
    info.hasZeroWidth = analysis.hasZeroWidth;
    info.hasTab = analysis.hasTab;
    info.countsPending = Boolean(analysis.countsPending);
    info.fastLarge = true;
  } else {
    info.text = raw;
  }
  try {
    statusBar.setDocumentStatus(info);
  } catch {
    // status bar not ready
  }
  try {
    documentTabs.renderDocumentTabs();
  } catch {
    // tab strip not ready
  }
  if (message) statusMessage(message);
}

export function refreshStatus(message, options = {}) {
  if (options.afterPaint) {
    refreshStatusAfterPaint(message);
    return;
  }
  const analysis = largeText.getLargeTextModeAnalysis();
  const kind = options.input ? classifyInput(options.inputType, options.data) : null;
  const largeTyping = Boolean(analysis.active && options.input && kind && kind.typingLike && !kind.boundary);
  if (!largeTyping) {
    if (options.input) refreshStatusAfterPaint(message);
    else runStatusRefresh(message, false);
    return;
  }
  const t = now();
  if (t - views.lastLargeStatusAt < LARGE_INPUT_STATUS_THROTTLE_MS) {
    if (!views.pendingStatusTimer) {
      views.pendingStatusTimer = setTimeout(() => {
        views.pendingStatusTimer = 0;
        views.lastLargeStatusAt = now();
        runStatusRefresh('', true);
      }, LARGE_INPUT_STATUS_THROTTLE_MS);
    }
    return;
  }
  views.lastLargeStatusAt = t;
  refreshStatusAfterPaint(message);
}
