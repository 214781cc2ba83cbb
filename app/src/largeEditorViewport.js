// Virtualised editor viewport for large documents.
// Minimal form: the editor control keeps the whole document; the window always
// covers all of it and the viewport is never active.

export const LARGE_EDITOR_VIEWPORT_TARGET_LINES = 1000;
export const LARGE_EDITOR_VIEWPORT_MAX_CHARS = 20000;
export const LARGE_EDITOR_VIEWPORT_EDGE_LINES = 180;

let editor = null;

export function initLargeEditorViewport({ editorElement } = {}) {
  if (!editorElement || !editorElement.parentNode) return false;
  editor = editorElement;
  editor.dataset.largeViewportInitialized = 'true';
  return true;
}

export function isLargeEditorViewportActive() {
  return false;
}

export function isLargeEditorPointerSelectionActive() {
  return false;
}

export function getLargeEditorNativeDocumentSelection() {
  if (!editor) return null;
  const length = String(editor.value || '').length;
  const start = Math.max(0, Math.min(length, Number(editor.selectionStart) || 0));
  const end = Math.max(start, Math.min(length, Number(editor.selectionEnd) || 0));
  return { start, end, direction: editor.selectionDirection || 'none' };
}

export function getLargeEditorViewportWindow() {
  const text = editor ? String(editor.value || '').replace(/\r\n?/g, '\n') : '';
  let lineCount = 1;
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) lineCount += 1;
  return {
    active: false,
    enabled: false,
    fullSurfaceFallback: false,
    start: 0,
    end: text.length,
    text,
    startLine: 0,
    endLine: lineCount - 1,
    lineCount,
    documentLength: text.length,
    top: 0,
    reason: 'off',
  };
}
