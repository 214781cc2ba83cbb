// Rendering toolbar: font, size, line height, tab width and alignment of the active document.
// Minimal form: applies the active document's rendering to the root's style variables.
import * as store from './state.js';

export const FONT_SIZE_PRESETS = [6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 24, 28, 32, 36, 48, 56, 64, 72, 88, 96, 112];

let editor = null;

function cssFamily(family) {
  return `"${String(family).replace(/[\\"]/g, '\\$&')}", "Malgun Gothic", sans-serif`;
}

export function applyActiveRenderingToRoot() {
  if (typeof document === 'undefined') return null;
  const rendering = store.getActiveDocumentRendering();
  if (!rendering) return null;
  const root = document.documentElement.style;
  root.setProperty('--render-font-family', cssFamily(rendering.fontFamily));
  root.setProperty('--render-font-size', `${rendering.fontSizePt}pt`);
  root.setProperty('--render-line-height', `${rendering.lineHeightPt}pt`);
  root.setProperty('--render-text-align', rendering.textAlign);
  root.setProperty('--render-tab-size', String(Math.round(rendering.tabWidth)));
  if (editor) editor.style.textAlign = rendering.textAlign;
  return rendering;
}

export function initRenderingToolbar({ editorElement } = {}) {
  if (typeof document === 'undefined') return;
  editor = editorElement || document.getElementById('editorText');
  applyActiveRenderingToRoot();
  window.addEventListener('glsm-document-view-synced', (event) => {
    if (event.detail && event.detail.input) return;
    applyActiveRenderingToRoot();
  });
}
