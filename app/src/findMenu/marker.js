// The hit marker: boxes drawn over a view where a hit stands, measured through a hidden mirror
// of the view. It never touches the document's selection.
import * as views from '../syncViews.js';
import * as store from '../state.js';
import { setStatusMessage } from '../statusBar.js';
import { scrollEditorToLine } from '../lineNumbers.js';
import { codeOffsetToEditorLine } from '../textCodec.js';
import { session, clearReplaceState } from './session.js';

const MIRRORED_STYLES = [
  'font-family', 'font-size', 'font-weight', 'font-style', 'letter-spacing', 'line-height',
  'padding-top', 'padding-right', 'padding-bottom', 'padding-left',
  'border-top-width', 'border-right-width', 'border-bottom-width', 'border-left-width',
  'box-sizing', 'white-space', 'overflow-wrap', 'word-break', 'tab-size',
];

let findMarker = null; // { documentId, target, start, end, kind, text }
let overlay = null;
let mirror = null;
let listenersInstalled = false;

export function viewOf(target) {
  return target === 'code' ? views.getCodeTextArea() : views.getEditorTextArea();
}

function activeDocumentId() {
  try {
    return store.getActiveDocumentId();
  } catch {
    return null;
  }
}

export function getFindMarker() {
  return findMarker ? { ...findMarker } : null;
}

export function clearMirrorOverlay() {
  findMarker = null;
  if (overlay) overlay.remove();
  if (mirror) mirror.remove();
  overlay = null;
  mirror = null;
}

export function setFindMarker({ target, start, end, kind = 'find-current' }) {
  const view = viewOf(target);
  const value = view ? String(view.value ?? '') : '';
  const from = Math.max(0, Math.min(value.length, Number(start) || 0));
  const to = Math.max(from, Math.min(value.length, Number(end) || 0));
  if (to === from) {
    clearMirrorOverlay();
    return null;
  }
  findMarker = {
    documentId: activeDocumentId(),
    target: target === 'code' ? 'code' : 'editor',
    start: from,
    end: to,
    kind: kind === 'replace-next' ? 'replace-next' : 'find-current',
    text: value.slice(from, to),
  };
  drawFindMarker();
  return findMarker;
}

function mirrorText(text) {
  return text === '' ? '\u200b' : text;
}

export function drawFindMarker() {
  if (!findMarker) return;
  const view = viewOf(findMarker.target);
  const value = view ? String(view.value ?? '') : '';
  if (!view || findMarker.documentId !== activeDocumentId()
    || value.slice(findMarker.start, findMarker.end) !== findMarker.text) {
    clearMirrorOverlay();
    return;
  }
  const style = getComputedStyle(view);
  if (!mirror) {
    mirror = document.createElement('div');
    mirror.className = 'find-marker-mirror';
    mirror.setAttribute('data-i18n-skip', '');
    mirror.setAttribute('aria-hidden', 'true');
    document.body.appendChild(mirror);
  }
  for (const name of MIRRORED_STYLES) mirror.style.setProperty(name, style.getPropertyValue(name));
  mirror.style.borderStyle = 'solid';
  mirror.style.borderColor = 'transparent';
  const rect = view.getBoundingClientRect();
  const px = (name) => parseFloat(style.getPropertyValue(name)) || 0;
  // the mirror's text box is as wide as the view's, whatever its box sizing says
  const width = style.boxSizing === 'border-box'
    ? view.clientWidth + px('border-left-width') + px('border-right-width')
    : view.clientWidth - px('padding-left') - px('padding-right');
  mirror.style.width = `${Math.max(0, width)}px`;
  const wraps = !(view.classList.contains('wrap-disabled') || view.getAttribute('wrap') === 'off');
  if (!wraps) {
    mirror.style.whiteSpace = 'pre';
    mirror.style.overflowWrap = 'normal';
  }
  // Without wrapping every line is one line high, so only the hit's own lines need a mirror,
  // moved down by the lines before them: a long document is not laid out again for each draw.
  const lineHeight = parseFloat(style.lineHeight);
  let from = 0;
  let to = value.length;
  if (!wraps && lineHeight > 0) {
    from = value.lastIndexOf('\n', findMarker.start - 1) + 1;
    const after = value.indexOf('\n', findMarker.end);
    to = after === -1 ? value.length : after;
  }
  const key = `${from}:${to}:${findMarker.start}:${findMarker.end}:${width}`;
  if (mirror.dataset.key !== key) {
    // lines above the mirrored ones, counted once per marker rather than on every scroll
    let lines = 0;
    for (let at = value.indexOf('\n'); at !== -1 && at < from; at = value.indexOf('\n', at + 1)) lines += 1;
    mirror.dataset.linesAbove = String(from === 0 ? 0 : lines);
    const span = document.createElement('span');
    span.textContent = mirrorText(findMarker.text);
    mirror.replaceChildren(
      document.createTextNode(mirrorText(value.slice(from, findMarker.start))),
      span,
      document.createTextNode(mirrorText(value.slice(findMarker.end, to))),
    );
    mirror.dataset.key = key;
  }
  const shift = from === 0 ? 0 : Number(mirror.dataset.linesAbove) * lineHeight;
  mirror.style.left = `${rect.left - view.scrollLeft}px`;
  mirror.style.top = `${rect.top - view.scrollTop + shift}px`;
  const hitSpan = mirror.childNodes[1];
  if (!overlay) {
    overlay = document.createElement('div');
    overlay.className = 'find-marker-overlay';
    overlay.setAttribute('aria-hidden', 'true');
    document.body.appendChild(overlay);
  }
  const clip = {
    left: rect.left + view.clientLeft,
    top: rect.top + view.clientTop,
    right: rect.left + view.clientLeft + view.clientWidth,
    bottom: rect.top + view.clientTop + view.clientHeight,
  };
  overlay.style.left = `${clip.left}px`;
  overlay.style.top = `${clip.top}px`;
  overlay.style.width = `${Math.max(0, clip.right - clip.left)}px`;
  overlay.style.height = `${Math.max(0, clip.bottom - clip.top)}px`;
  overlay.dataset.kind = findMarker.kind;
  const boxes = [];
  for (const r of hitSpan.getClientRects()) {
    const left = Math.max(r.left, clip.left);
    const right = Math.min(r.right, clip.right);
    const top = Math.max(r.top, clip.top);
    const bottom = Math.min(r.bottom, clip.bottom);
    if (right <= left || bottom <= top) continue;
    const box = document.createElement('div');
    box.className = 'find-marker-box';
    box.style.left = `${left - clip.left}px`;
    box.style.top = `${top - clip.top}px`;
    box.style.width = `${right - left}px`;
    box.style.height = `${bottom - top}px`;
    boxes.push(box);
  }
  overlay.replaceChildren(...boxes);
}

function countLineFeedsBefore(text, offset) {
  let n = 0;
  for (let at = text.indexOf('\n'); at !== -1 && at < offset; at = text.indexOf('\n', at + 1)) n += 1;
  return n;
}

// The code view's lines are usually joined by `\n` literals, so its text is one line that wraps,
// or runs on past the view's width: the count of real line feeds cannot place a hit there. The
// mirror can: the view is scrolled to where the hit's first box stands, and the marker drawn again.
function revealMarkedHit(view) {
  if (!findMarker || !mirror || !view) return;
  const span = mirror.childNodes[1];
  const box = span && span.getClientRects()[0];
  if (!box) return;
  const rect = view.getBoundingClientRect();
  const top = box.top - rect.top - view.clientTop;
  const left = box.left - rect.left - view.clientLeft;
  let moved = false;
  if (top < 0 || top + box.height > view.clientHeight) {
    view.scrollTop = Math.max(0, view.scrollTop + top - Math.max(0, (view.clientHeight - box.height) * 0.5));
    moved = true;
  }
  if (left < 0 || left + Math.min(box.width, view.clientWidth) > view.clientWidth) {
    view.scrollLeft = Math.max(0, view.scrollLeft + left - view.clientWidth * 0.3);
    moved = true;
  }
  if (moved) drawFindMarker();
}

export function showRange(target, start, end, message, kind = 'find-current') {
  const remembered = document.activeElement;
  const view = viewOf(target);
  if (view) {
    const value = String(view.value ?? '');
    const style = getComputedStyle(view);
    const fontSize = parseFloat(style.fontSize) || 15;
    const lineHeight = parseFloat(style.lineHeight) || fontSize * 1.45;
    const line = countLineFeedsBefore(value, start);
    view.scrollTop = Math.max(0, line * lineHeight - Math.max(0, (view.clientHeight - lineHeight) * 0.5));
    const editorLine = target === 'code' ? codeOffsetToEditorLine(value, start) : line + 1;
    try {
      scrollEditorToLine(editorLine, 0.45);
    } catch {
      // gutter not ready
    }
  }
  setFindMarker({ target, start, end, kind });
  if (target === 'code') {
    revealMarkedHit(view);
    // the editor's scroll above moves the code view once more through scroll synchronisation,
    // to where a line's estimated width puts the hit: the hit is brought back after it
    const marked = findMarker;
    const again = () => { if (findMarker === marked) revealMarkedHit(view); };
    requestAnimationFrame(() => requestAnimationFrame(again));
    setTimeout(again, 120);
  }
  if (remembered && remembered !== view && remembered.isConnected && remembered !== document.body) {
    try {
      remembered.focus({ preventScroll: true });
    } catch {
      remembered.focus();
    }
    if (remembered.tagName === 'INPUT' && typeof remembered.selectionStart === 'number') {
      const at = remembered.selectionStart;
      try {
        remembered.setSelectionRange(at, at);
      } catch {
        // not a text input
      }
    }
  }
  if (message) setStatusMessage(message);
}

// Installed once, when the find and replace window first opens.
export function installMarkerListeners() {
  if (listenersInstalled) return;
  listenersInstalled = true;
  const redraw = () => {
    if (findMarker) drawFindMarker();
  };
  for (const view of [views.getEditorTextArea(), views.getCodeTextArea()]) {
    if (!view) continue;
    view.addEventListener('input', () => {
      clearMirrorOverlay();
      clearReplaceState();
    });
    view.addEventListener('mousedown', clearMirrorOverlay);
    view.addEventListener('focus', clearMirrorOverlay);
    view.addEventListener('scroll', redraw);
  }
  window.addEventListener('glsm-document-view-synced', clearMirrorOverlay);
  window.addEventListener('resize', redraw);
}

