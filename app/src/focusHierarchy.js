// Focus layers of the page; global shortcuts yield to dialogs, tool windows and the menu bar.
import { hasActiveBlockingModal } from './blockingModalManager.js';

export const FOCUS_LAYERS = Object.freeze({
  MODAL: 'modal',
  FLOATING_WINDOW: 'floating-window',
  MENU_BAR: 'menu-bar',
  TOOLBAR_INPUT: 'toolbar-input',
  CODE_EDITOR: 'code-editor',
  PREVIEW_EDITOR: 'preview-editor',
  DOCUMENT_BODY: 'document-body',
});

const YIELDING_LAYERS = new Set([FOCUS_LAYERS.MODAL, FOCUS_LAYERS.FLOATING_WINDOW, FOCUS_LAYERS.MENU_BAR]);
const TOOLBAR_SELECTOR =
  'header, .app-header, .tool-strip, .render-strip, .color-strip, .color-option-strip, [role="toolbar"], #statusBar, .status-bar';

function asElement(target) {
  if (!target) return null;
  if (target.nodeType === 1) return target;
  return target.parentElement || null;
}

function activeElement() {
  return typeof document !== 'undefined' ? document.activeElement : null;
}

export function isModalLayerActive() {
  return hasActiveBlockingModal();
}

export function isInsideFloatingWindow(target = activeElement()) {
  const el = asElement(target);
  return !!(el && el.closest('.floating-window'));
}

// Menu groups live in the menu bar and context menus are children of the body: look there only,
// not through the whole document (the editor's colour layer alone holds thousands of spans).
function anyMenuOpen() {
  if (typeof document === 'undefined') return false;
  const bar = document.getElementById('menuBar');
  if (bar ? bar.querySelector('.menu-group.open') : document.querySelector('.menu-group.open')) return true;
  const body = document.body;
  if (!body) return false;
  for (let el = body.firstElementChild; el; el = el.nextElementSibling) {
    if (el.classList.contains('context-menu') && el.classList.contains('open') && !el.hidden) return true;
  }
  return false;
}

export function isInsideMenu(target = activeElement()) {
  const el = asElement(target);
  if (el && el.closest('#menuBar, .menu-bar, .menu-popup, .context-menu')) return true;
  return anyMenuOpen();
}

export function isToolbarOrInputLayer(target = activeElement()) {
  const el = asElement(target);
  if (!el) return false;
  if (el.closest(TOOLBAR_SELECTOR)) return true;
  const tag = el.tagName;
  return tag === 'INPUT' || tag === 'SELECT' || tag === 'BUTTON';
}

export function getFocusLayer(target = activeElement()) {
  if (hasActiveBlockingModal()) return FOCUS_LAYERS.MODAL;
  const el = asElement(target);
  if (el && el.closest('.floating-window')) return FOCUS_LAYERS.FLOATING_WINDOW;
  if (isInsideMenu(el)) return FOCUS_LAYERS.MENU_BAR;
  if (el && el.id === 'codeText') return FOCUS_LAYERS.CODE_EDITOR;
  if (el && el.id === 'editorText') return FOCUS_LAYERS.PREVIEW_EDITOR;
  if (isToolbarOrInputLayer(el)) return FOCUS_LAYERS.TOOLBAR_INPUT;
  return FOCUS_LAYERS.DOCUMENT_BODY;
}

export function shouldYieldGlobalShortcutToFocusLayer(event) {
  const target = (event && event.target && event.target.nodeType === 1 ? event.target : null) || activeElement();
  return YIELDING_LAYERS.has(getFocusLayer(target));
}
