// Document tab strip: one button per open document with a close mark, the "+" button, drag
// reordering and the tab menu.

import { listDocuments, getActiveDocumentId } from './state.js';
import { getRuntimeUiLanguage, translateRuntimeUiText } from './uiLanguageRuntime.js';
import { localizeSystemGeneratedNewDocumentName } from './documentName.js';

// A press must travel further than this before it becomes a drag.
export const TAB_DRAG_THRESHOLD_PX = 5;
export const TAB_MENU_WIDTH_PX = 210;
export const TAB_MENU_HEIGHT_PX = 132;
export const TAB_MENU_MARGIN_PX = 4;

let rootElement = null;
let callbacks = {};
let languageListenerInstalled = false;
let drag = null;
let swallowClick = false;
let tabMenu = null;
let tabMenuTargetId = null;
let menuDismissInstalled = false;

function language() {
  try {
    return getRuntimeUiLanguage() === 'en' ? 'en' : 'ko';
  } catch {
    return 'ko';
  }
}

export function documentTabTitle(doc) {
  let name = doc && typeof doc.currentFileName === 'string' ? doc.currentFileName : '';
  if (name && doc.systemGeneratedName && !doc.currentFilePath) {
    try {
      name = localizeSystemGeneratedNewDocumentName(name, language());
    } catch {
      // keep the stored name
    }
  }
  if (!name) name = translateRuntimeUiText('새 문서');
  return (doc && doc.dirty ? '*' : '') + name;
}

function call(name, ...args) {
  const fn = callbacks[name];
  if (typeof fn === 'function') return fn(...args);
  return undefined;
}

// True once a press has moved more than the threshold along either axis.
export function dragHasBegun(start, point, threshold = TAB_DRAG_THRESHOLD_PX) {
  return Math.abs(point.x - start.x) > threshold || Math.abs(point.y - start.y) > threshold;
}

// Where a dragged tab lands: before the first other tab whose middle lies right of the pointer,
// or at the end (null). `tabs` are {id, left, width} in strip order.
export function dropTargetId(tabs, draggedId, pointerX) {
  for (const tab of tabs) {
    if (tab.id === draggedId) continue;
    if (tab.left + tab.width / 2 > pointerX) return tab.id;
  }
  return null;
}

// The tab menu's corner: the pointer, kept so that the whole menu stays inside the window.
export function clampMenuPosition(x, y, viewportWidth, viewportHeight) {
  const maxX = viewportWidth - TAB_MENU_WIDTH_PX - TAB_MENU_MARGIN_PX;
  const maxY = viewportHeight - TAB_MENU_HEIGHT_PX - TAB_MENU_MARGIN_PX;
  return { x: Math.max(0, Math.min(x, maxX)), y: Math.max(0, Math.min(y, maxY)) };
}

function stripRoot() {
  return rootElement || (typeof document !== 'undefined' ? document.getElementById('documentTabs') : null);
}

function tabBoxes(root) {
  return Array.from(root.querySelectorAll('.document-tab')).map((tab) => {
    const box = tab.getBoundingClientRect();
    return { id: tab.dataset.documentId, left: box.left, width: box.width, element: tab };
  });
}

function clearDropMarks(root) {
  for (const el of root.querySelectorAll('.drop-before, .dragging')) el.classList.remove('drop-before', 'dragging');
}

function markDropPlace(root, draggedId, pointerX) {
  const boxes = tabBoxes(root);
  const targetId = dropTargetId(boxes, draggedId, pointerX);
  for (const el of root.querySelectorAll('.drop-before')) el.classList.remove('drop-before');
  const target = targetId === null ? root.querySelector('.document-tab-add') : boxes.find((b) => b.id === targetId).element;
  if (target) target.classList.add('drop-before');
  return targetId;
}

function endDrag(root, event) {
  const record = drag;
  drag = null;
  if (record && event && record.element && typeof record.element.releasePointerCapture === 'function') {
    try {
      record.element.releasePointerCapture(record.pointerId);
    } catch {
      // the capture may already be gone
    }
  }
  clearDropMarks(root);
  return record;
}

function onPointerDown(event) {
  if (event.button !== 0) return;
  const tab = event.target.closest('.document-tab');
  if (!tab) return;
  if (event.target.closest('.document-tab-close')) {
    event.preventDefault();
    return;
  }
  hideDocumentTabMenu();
  drag = { id: tab.dataset.documentId, pointerId: event.pointerId, x: event.clientX, y: event.clientY, dragging: false, element: tab };
  if (typeof tab.setPointerCapture === 'function') {
    try {
      tab.setPointerCapture(event.pointerId);
    } catch {
      // a synthetic pointer cannot be captured; the strip still sees the moves
    }
  }
}

function onPointerMove(event) {
  if (!drag || event.pointerId !== drag.pointerId) return;
  const root = stripRoot();
  if (!drag.dragging) {
    if (!dragHasBegun(drag, { x: event.clientX, y: event.clientY })) return;
    drag.dragging = true;
    drag.element.classList.add('dragging');
  }
  event.preventDefault();
  markDropPlace(root, drag.id, event.clientX);
}

function onPointerUp(event) {
  if (!drag || event.pointerId !== drag.pointerId) return;
  const root = stripRoot();
  const record = endDrag(root, event);
  if (!record.dragging) return;
  const beforeId = dropTargetId(tabBoxes(root), record.id, event.clientX);
  // The release is followed by a click on the tab; it must not activate or close anything.
  swallowClick = true;
  setTimeout(() => {
    swallowClick = false;
  }, 0);
  call('reorderDocument', record.id, beforeId);
}

function onPointerCancel(event) {
  if (!drag || event.pointerId !== drag.pointerId) return;
  endDrag(stripRoot(), event);
}

function onClick(event) {
  if (swallowClick) {
    swallowClick = false;
    event.preventDefault();
    event.stopPropagation();
    return;
  }
  if (event.target.closest('.document-tab-add')) {
    call('newDocument');
    return;
  }
  const tab = event.target.closest('.document-tab');
  if (!tab) return;
  if (event.target.closest('.document-tab-close')) call('closeDocument', tab.dataset.documentId);
  else call('activateDocument', tab.dataset.documentId);
}

function onContextMenu(event) {
  const tab = event.target.closest('.document-tab');
  if (!tab) return;
  event.preventDefault();
  showDocumentTabMenu(tab.dataset.documentId, event.clientX, event.clientY);
}

const MENU_ITEMS = [
  { text: '새 문서', action: () => call('newDocument') },
  { text: '문서명 변경..', action: (id) => call('renameDocument', id) },
  { text: '문서 복제..', action: (id) => call('duplicateDocument', id) },
  null,
  { text: '닫기', action: (id) => call('closeDocument', id) },
];

function buildTabMenu() {
  const menu = document.createElement('div');
  menu.id = 'documentTabContextMenu';
  menu.className = 'context-menu document-tab-context-menu hidden';
  menu.setAttribute('role', 'menu');
  for (const item of MENU_ITEMS) {
    if (!item) {
      const line = document.createElement('div');
      line.className = 'context-separator';
      line.setAttribute('role', 'separator');
      menu.appendChild(line);
      continue;
    }
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'context-menu-item';
    button.setAttribute('role', 'menuitem');
    button.tabIndex = -1;
    // Korean in the page; the page's live translation shows it in the interface language.
    button.textContent = item.text;
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      const id = tabMenuTargetId;
      hideDocumentTabMenu();
      item.action(id);
    });
    menu.appendChild(button);
  }
  document.body.appendChild(menu);
  return menu;
}

function installMenuDismissal() {
  if (menuDismissInstalled) return;
  menuDismissInstalled = true;
  document.addEventListener('pointerdown', (event) => {
    if (tabMenu && !tabMenu.classList.contains('hidden') && !tabMenu.contains(event.target)) hideDocumentTabMenu();
  }, true);
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && tabMenu && !tabMenu.classList.contains('hidden')) hideDocumentTabMenu();
  }, true);
  window.addEventListener('blur', () => hideDocumentTabMenu());
}

export function showDocumentTabMenu(id, x, y) {
  if (typeof document === 'undefined' || !document.body) return null;
  if (!tabMenu || !tabMenu.isConnected) tabMenu = buildTabMenu();
  installMenuDismissal();
  tabMenuTargetId = id;
  const place = clampMenuPosition(x, y, window.innerWidth, window.innerHeight);
  tabMenu.style.left = `${place.x}px`;
  tabMenu.style.top = `${place.y}px`;
  tabMenu.classList.remove('hidden');
  return tabMenu;
}

// A hidden menu leaves the page, so that nothing of it stays behind between uses.
export function hideDocumentTabMenu() {
  if (tabMenu) tabMenu.remove();
  tabMenu = null;
  tabMenuTargetId = null;
}

export function initDocumentTabs({
  rootElement: element,
  activateDocument,
  closeDocument,
  newDocument,
  reorderDocument,
  renameDocument,
  duplicateDocument,
} = {}) {
  rootElement = element || (typeof document !== 'undefined' ? document.getElementById('documentTabs') : null);
  callbacks = { activateDocument, closeDocument, newDocument, reorderDocument, renameDocument, duplicateDocument };
  if (rootElement && !rootElement.dataset.tabsBound) {
    rootElement.dataset.tabsBound = 'true';
    rootElement.addEventListener('mousedown', (event) => {
      if (event.target.closest('.document-tab-close, .document-tab-add')) event.preventDefault();
    });
    rootElement.addEventListener('pointerdown', onPointerDown);
    rootElement.addEventListener('pointermove', onPointerMove);
    rootElement.addEventListener('pointerup', onPointerUp);
    rootElement.addEventListener('pointercancel', onPointerCancel);
    rootElement.addEventListener('click', onClick);
    rootElement.addEventListener('contextmenu', onContextMenu);
  }
  if (!languageListenerInstalled && typeof document !== 'undefined') {
    languageListenerInstalled = true;
    document.addEventListener('glossmith:language-changed', () => renderDocumentTabs());
  }
  renderDocumentTabs();
}

export function renderDocumentTabs() {
  const root = stripRoot();
  if (!root) return;
  hideDocumentTabMenu();
  const activeId = getActiveDocumentId();
  const docs = listDocuments();
  // the strip is redrawn on every status refresh (each keystroke): rebuild only what it shows changed
  const key = stripKey(docs, activeId);
  if (shown.root === root && shown.key === key && shown.add && shown.add.parentNode === root
    && root.childElementCount === docs.length + 1) return;
  root.textContent = '';
  for (const doc of docs) {
    const tab = document.createElement('button');
    tab.type = 'button';
    tab.className = 'document-tab';
    if (doc.id === activeId) tab.classList.add('active');
    if (doc.dirty) tab.classList.add('dirty');
    if (drag && drag.dragging && drag.id === doc.id) {
      tab.classList.add('dragging');
      drag.element = tab;
    }
    tab.dataset.documentId = doc.id;
    const title = documentTabTitle(doc);
    tab.title = doc.currentFilePath || title;
    tab.setAttribute('data-i18n-skip', '');
    const label = document.createElement('span');
    label.className = 'document-tab-title';
    label.textContent = title;
    const close = document.createElement('span');
    close.className = 'document-tab-close';
    close.textContent = '×';
    tab.append(label, close);
    root.appendChild(tab);
  }
  const add = document.createElement('button');
  add.type = 'button';
  add.className = 'document-tab-add';
  add.title = translateRuntimeUiText('새 문서 탭 추가');
  add.textContent = '+';
  root.appendChild(add);
  shown.root = root;
  shown.key = key;
  shown.add = add;
}

const shown = { root: null, key: '', add: null };

function stripKey(docs, activeId) {
  const parts = [activeId, language(), drag && drag.dragging ? `drag:${drag.id}` : ''];
  for (const doc of docs) {
    parts.push(doc.id, doc.dirty ? 1 : 0, doc.currentFilePath || '', documentTabTitle(doc));
  }
  return JSON.stringify(parts);
}
