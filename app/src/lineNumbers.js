// Line-number gutter beside the editor view.
// Minimal form: one row of one line height per logical line (no wrap measurement yet).

export const HEAVY_LINE_VALUE_LENGTH = 80000;
export const HEAVY_LINE_COUNT = 1200;
export const HEAVY_LINE_MAX_LOGICAL_CHARS = 6000;
export const HARD_LINE_VALUE_LENGTH = 180000;
export const HARD_LINE_COUNT = 3000;
export const HARD_LINE_MAX_LOGICAL_CHARS = 18000;
export const HEAVY_LINE_FULL_RENDER_IDLE_MS = 900;

let editor = null;
let gutter = null;
let inner = null;
let lastLineCount = 0;
let lineHeightPx = 15;

function readLineHeight() {
  if (!editor) return 15;
  const style = getComputedStyle(editor);
  const lh = parseFloat(style.lineHeight);
  if (Number.isFinite(lh) && lh > 0) return lh;
  const fs = parseFloat(style.fontSize);
  return Number.isFinite(fs) ? fs * 1.45 : 15;
}

function countLines(text) {
  let n = 1;
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) n += 1;
  return n;
}

export function initLineNumbers({ editorElement, gutterElement, innerElement } = {}) {
  editor = editorElement || null;
  gutter = gutterElement || null;
  inner = innerElement || null;
  if (!editor || !inner) return;
  editor.addEventListener('scroll', syncLineNumberScroll);
  window.addEventListener('glsm-document-view-synced', (event) => {
    if (event.detail && event.detail.input) return;
    requestAnimationFrame(() => updateLineNumbers());
  });
  editor.addEventListener('input', (event) => updateLineNumbers({ input: true, inputType: event.inputType, data: event.data }));
  window.addEventListener('resize', () => requestAnimationFrame(() => updateLineNumbers()));
  updateLineNumbers();
}

export function updateLineNumbers(options = {}) {
  if (!editor || !inner) return;
  const addsNoLine = options.input && inner.childElementCount > 0
    && ['insertText', 'insertCompositionText', 'insertReplacementText'].includes(options.inputType)
    && !/[\r\n]/.test(String(options.data ?? ''));
  if (addsNoLine) {
    syncLineNumberScroll();
    return;
  }
  const text = String(editor.value || '').replace(/\r\n?/g, '\n');
  const count = countLines(text);
  lineHeightPx = readLineHeight();
  if (options.input && count === lastLineCount && inner.childElementCount === count) {
    syncLineNumberScroll();
    return;
  }
  if (gutter) gutter.style.lineHeight = `${lineHeightPx}px`;
  const style = getComputedStyle(editor);
  inner.style.paddingTop = style.paddingTop;
  inner.style.paddingBottom = style.paddingBottom;
  const fragment = document.createDocumentFragment();
  for (let i = 1; i <= count; i += 1) {
    const row = document.createElement('div');
    row.className = 'line-number-row';
    row.textContent = String(i);
    row.style.height = `${lineHeightPx}px`;
    row.style.lineHeight = `${lineHeightPx}px`;
    fragment.appendChild(row);
  }
  inner.replaceChildren(fragment);
  lastLineCount = count;
  syncLineNumberScroll();
}

export function syncLineNumberScroll() {
  if (!editor || !inner) return;
  inner.style.transform = `translateY(${-(Number(editor.scrollTop) || 0)}px)`;
}

export function lineAtScrollTop(scrollTop) {
  const top = scrollTop === undefined ? Number(editor?.scrollTop) || 0 : Number(scrollTop) || 0;
  if (!lastLineCount) return 1;
  const padding = editor ? parseFloat(getComputedStyle(editor).paddingTop) || 0 : 0;
  const line = Math.floor(Math.max(0, top - padding) / lineHeightPx) + 1;
  return Math.max(1, Math.min(lastLineCount, line));
}

export function scrollEditorToLine(lineNumber, ratio = 0.5) {
  if (!editor) return;
  let line = parseInt(lineNumber, 10);
  if (!Number.isFinite(line)) line = 1;
  line = Math.max(1, Math.min(Math.max(1, lastLineCount), line));
  const padding = parseFloat(getComputedStyle(editor).paddingTop) || 0;
  const rowTop = padding + (line - 1) * lineHeightPx;
  editor.scrollTop = Math.max(0, rowTop - editor.clientHeight * ratio);
  syncLineNumberScroll();
}
