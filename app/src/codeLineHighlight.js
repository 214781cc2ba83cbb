// Highlight bar over the code-view line that matches the editor's line (the last target of the
// scroll synchronisation), redrawn on every scroll, resize and deferred code update.

import { CODE_SYNC_TARGET_EVENT, controlLineHeight, offsetRowTop } from './scrollSync.js';

let codeElement = null;
let overlay = null;
let bar = null;
let target = null;

export function getCodeLineHighlightTarget() {
  return target ? { ...target } : null;
}

// Where the bar stands inside the overlay, or hidden when its line is more than one line height
// out of view.
export function barPlacement(top, scrollTop, clientHeight, lineHeight) {
  const y = top - scrollTop;
  if (y < -lineHeight || y > clientHeight + lineHeight) return { visible: false, top: y, height: 0 };
  return { visible: true, top: y, height: Math.max(2, lineHeight) };
}

export function redrawCodeLineHighlight() {
  if (!codeElement || !overlay || !bar) return;
  overlay.style.left = `${codeElement.offsetLeft}px`;
  overlay.style.top = `${codeElement.offsetTop}px`;
  overlay.style.width = `${codeElement.clientWidth}px`;
  overlay.style.height = `${codeElement.clientHeight}px`;
  if (!target) {
    bar.classList.add('hidden');
    return;
  }
  const text = String(codeElement.value ?? '');
  const offset = Math.max(0, Math.min(text.length, target.rawOffset));
  const lineHeight = controlLineHeight(codeElement, 13);
  const top = offsetRowTop(codeElement, offset, lineHeight, { includePadding: true });
  const place = barPlacement(top, codeElement.scrollTop, codeElement.clientHeight, lineHeight);
  bar.classList.toggle('hidden', !place.visible);
  if (!place.visible) return;
  bar.style.top = `${place.top}px`;
  bar.style.height = `${place.height}px`;
}

export function initCodeLineHighlight(options = {}) {
  codeElement = options.codeElement || null;
  if (!codeElement || overlay) return Boolean(codeElement);
  const pane = codeElement.parentElement;
  if (!pane) return false;
  pane.classList.add('code-highlight-host');
  overlay = document.createElement('div');
  overlay.className = 'code-line-highlight-overlay';
  overlay.setAttribute('aria-hidden', 'true');
  bar = document.createElement('div');
  bar.className = 'code-line-highlight-rect hidden';
  overlay.appendChild(bar);
  pane.appendChild(overlay);
  codeElement.addEventListener('scroll', redrawCodeLineHighlight);
  window.addEventListener('resize', redrawCodeLineHighlight);
  if (typeof ResizeObserver === 'function') new ResizeObserver(() => redrawCodeLineHighlight()).observe(codeElement);
  window.addEventListener(CODE_SYNC_TARGET_EVENT, (event) => {
    const detail = event.detail || {};
    target = {
      rawOffset: Math.max(0, Number(detail.rawOffset) || 0),
      editorLine: Math.max(1, Number(detail.editorLine) || 1),
    };
    redrawCodeLineHighlight();
  });
  window.addEventListener('glsm-code-view-deferred-sync', redrawCodeLineHighlight);
  return true;
}
