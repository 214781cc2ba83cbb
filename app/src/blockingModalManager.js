// Keeps keyboard focus and pointer input inside the top blocking dialog and returns focus when it closes.
import { focusableElements, isVisibleElement, focusElement } from './focusTools.js';

const entries = [];
let guardInstalled = false;

// Covers that stand above dialogs and handle their own presses.
// The context menu serves a dialog's text field from outside the dialog's layer.
const OVERLAY_SELECTOR = '.native-dialog-guard, .operation-progress-layer, .context-menu';

export function hasActiveBlockingModal() {
  return entries.length > 0;
}

export function getTopBlockingModal() {
  return entries.length ? entries[entries.length - 1] : null;
}

function isInsideAnyDialog(node) {
  return entries.some((entry) => entry.layer && entry.layer.contains(node));
}

function isUsable(entry, element) {
  if (!element || !element.isConnected || !entry.layer.contains(element)) return false;
  if (element.disabled) return false;
  return isVisibleElement(element);
}

function focusTarget(entry) {
  const { layer, win } = entry;
  const scope = win || layer;
  const candidates = [
    entry.initialFocus,
    scope.querySelector('[data-initial-focus]'),
    scope.querySelector('input:not([type="hidden"]), textarea, select'),
    entry.defaultFocus,
    focusableElements(scope)[0],
    win,
    layer,
  ];
  for (const candidate of candidates) {
    if (candidate && (candidate === win || candidate === layer ? candidate.isConnected : isUsable(entry, candidate))) {
      return candidate;
    }
  }
  return null;
}

function focusEntry(entry) {
  const target = focusTarget(entry);
  if (!target) return false;
  focusElement(target);
  if (!entry.selected && target.dataset && target.dataset.selectOnFocus === 'true' && typeof target.select === 'function') {
    entry.selected = true;
    target.select();
  }
  return true;
}

export function focusTopBlockingModal() {
  const top = getTopBlockingModal();
  if (!top) return false;
  return focusEntry(top);
}

function isOnOverlay(target) {
  return !!(target && target.closest && target.closest(OVERLAY_SELECTOR));
}

function onFocusIn(event) {
  const top = getTopBlockingModal();
  if (!top) return;
  const target = event.target;
  if (target && target.nodeType === 1 && top.layer.contains(target)) return;
  if (isOnOverlay(target)) return;
  focusEntry(top);
}

function onPointerOutside(event) {
  const top = getTopBlockingModal();
  if (!top) return;
  const target = event.target;
  if (target && target.nodeType === 1 && top.layer.contains(target)) return;
  if (isOnOverlay(target)) return;
  event.preventDefault();
  event.stopPropagation();
  focusEntry(top);
}

function onWindowFocus() {
  if (entries.length) focusTopBlockingModal();
}

function installGuard() {
  if (guardInstalled || typeof document === 'undefined') return;
  guardInstalled = true;
  document.addEventListener('focusin', onFocusIn, true);
  document.addEventListener('mousedown', onPointerOutside, true);
  document.addEventListener('pointerdown', onPointerOutside, true);
  document.addEventListener('contextmenu', onPointerOutside, true);
  window.addEventListener('focus', onWindowFocus);
}

function lastDocumentPane() {
  const body = document.body;
  const which = body && body.dataset.lastDocumentFocus === 'code' ? 'code' : 'editor';
  const preferred = document.getElementById(which === 'code' ? 'codeText' : 'editorText');
  const other = document.getElementById(which === 'code' ? 'editorText' : 'codeText');
  if (preferred && isVisibleElement(preferred) && !preferred.disabled) return preferred;
  if (other && isVisibleElement(other) && !other.disabled) return other;
  return null;
}

// Focus back to the document pane the user used last, else the page body.
export function focusLastDocumentPane() {
  if (typeof document === 'undefined') return false;
  const pane = lastDocumentPane();
  if (pane) return focusElement(pane);
  if (document.body) {
    if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur();
    return true;
  }
  return false;
}

function restoreAfter(entry) {
  if (entries.length) {
    focusTopBlockingModal();
    return;
  }
  const back = entry.restoreFocus;
  if (back && back.isConnected && !isInsideAnyDialog(back) && !back.disabled && isVisibleElement(back)) {
    focusElement(back);
    return;
  }
  focusLastDocumentPane();
}

export function registerBlockingModal({ layer, win, onCancel, allowEsc = true, initialFocus, defaultFocus, restoreFocus } = {}) {
  if (!layer) throw new Error('registerBlockingModal needs a layer');
  installGuard();
  const entry = {
    layer,
    win: win || layer,
    onCancel: typeof onCancel === 'function' ? onCancel : null,
    allowEsc: allowEsc !== false,
    initialFocus: initialFocus || null,
    defaultFocus: defaultFocus || null,
    restoreFocus: restoreFocus === undefined ? (typeof document !== 'undefined' ? document.activeElement : null) : restoreFocus,
    selected: false,
  };
  entries.push(entry);
  focusEntry(entry);
  let done = false;
  return function unregister() {
    if (done) return;
    done = true;
    const index = entries.indexOf(entry);
    if (index !== -1) entries.splice(index, 1);
    restoreAfter(entry);
  };
}
