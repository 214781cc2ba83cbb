// Helpers for the view tests: open the page, load a document, read both views and the history.
import { waitUntil } from '../harness/browser.mjs';

export { waitUntil };
export const VIEWS_PAGE = process.env.GLSM_VIEWS_PAGE || '/index.html';

export async function openViewsPage(b, pagePath = VIEWS_PAGE, options = {}) {
  const page = await b.openPage(pagePath, options);
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true'
    && document.querySelector('.editor-color-layer-inner'), null, { timeout: 15000 });
  // the colour layer's start-up paints (the last from a 240 ms timer) and what they scheduled are done
  await waitUntil(page, async () => {
    const state = (await import('/src/colorCodes/overlay.js')).getOverlayDebugState();
    return !state.warmUpPending && !state.framePending && !state.fullTimerPending;
  });
  return page;
}

// Waits until the views' typing step and a large document's deferred step are recorded.
export function stepsRecorded(page) {
  return waitUntil(page, async () => {
    const state = (await import('/src/syncViews.js')).getViewInputDebugState();
    return !state.typingGroup && !state.largeDeferredPending;
  });
}

// Waits for `count` animation frames of the page.
export function waitFrames(page, count = 2) {
  return page.evaluate((n) => new Promise((resolve) => {
    const step = (left) => (left ? requestAnimationFrame(() => step(left - 1)) : resolve());
    step(n);
  }), count);
}

export async function loadDocument(page, content) {
  await page.evaluate(async (text) => {
    const views = await import('/src/syncViews.js');
    views.setDocumentContent(text, { source: 'session', dirty: false });
  }, content);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// Both views as they stand once the code view has taken the last key (it does so after the
// frames that show the key).
export async function readViews(page) {
  return page.evaluate(async () => {
    const { state } = await import('/src/state.js');
    const views = await import('/src/syncViews.js');
    while (views.isCodeSyncAfterFrameQueued()) await new Promise((resolve) => requestAnimationFrame(resolve));
    const editor = document.getElementById('editorText');
    const code = document.getElementById('codeText');
    return {
      raw: state.rawCode,
      editor: editor.value,
      code: code.value,
      undo: state.undoStack.length,
      redo: state.redoStack.length,
      editorSelection: [editor.selectionStart, editor.selectionEnd],
      codeSelection: [code.selectionStart, code.selectionEnd],
    };
  });
}

export async function focusEditorAt(page, offset) {
  await page.evaluate((at) => {
    const editor = document.getElementById('editorText');
    editor.focus();
    const pos = at === undefined ? editor.value.length : at;
    editor.setSelectionRange(pos, pos);
  }, offset);
}

export async function focusCodeAt(page, offset) {
  await page.evaluate((at) => {
    const code = document.getElementById('codeText');
    code.focus();
    const pos = at === undefined ? code.value.length : at;
    code.setSelectionRange(pos, pos);
  }, offset);
}

// The undo command's own steps: history, then both views again, the overlay at once.
export async function undo(page) {
  await page.evaluate(async () => {
    const views = await import('/src/syncViews.js');
    const store = await import('/src/state.js');
    views.flushDocumentInputUndoState();
    store.restoreUndo();
    views.syncTextAreasFromState('실행 취소', { forceOverlay: true });
  });
}

export async function collectEvents(page, name) {
  await page.evaluate((eventName) => {
    window.__events = window.__events || {};
    window.__events[eventName] = [];
    window.addEventListener(eventName, (event) => window.__events[eventName].push(event.detail));
  }, name);
  return () => page.evaluate((eventName) => window.__events[eventName], name);
}
