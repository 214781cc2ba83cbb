// Menu bar, the command table behind every data-command element, the menu's keyboard mode and
// the page-wide keyboard shortcuts (including the browser shortcuts a desktop editor blocks).
import * as statusBar from './statusBar.js';
import * as menuState from './menuState.js';
import * as fileMenu from './fileMenu.js';
import * as editMenu from './editMenu.js';
import * as insertMenu from './insertMenu.js';
import * as findMenu from './findMenu.js';
import * as layout from './layout.js';
import * as infoDialog from './infoDialog.js';
import * as language from './language.js';
import * as views from './syncViews.js';
import * as colorCodes from './colorCodes.js';
import * as modal from './modal.js';
import * as blocking from './blockingModalManager.js';
import * as floating from './floatingWindow.js';
import * as focusLayers from './focusHierarchy.js';

function op(mod, name, ...args) {
  return () => {
    const fn = mod && mod[name];
    if (typeof fn !== 'function') throw new Error(`${name} is not available`);
    return fn(...args);
  };
}

// Every command of the page: identifier -> operation (called without arguments unless named).
export const COMMAND_TABLE = Object.freeze({
  'file:new': op(fileMenu, 'newFile'),
  'file:open': op(fileMenu, 'openFile'),
  'file:reveal': op(fileMenu, 'revealCurrentFile'),
  'file:save': op(fileMenu, 'saveFile'),
  'file:saveAs': op(fileMenu, 'saveFileAs'),
  'file:close': op(fileMenu, 'closeCurrentFile'),
  'app:exit': op(fileMenu, 'exitApplication'),
  'edit:undo': op(editMenu, 'undo'),
  'edit:redo': op(editMenu, 'redo'),
  'edit:cut': op(editMenu, 'cut'),
  'edit:copyPath': op(editMenu, 'copyCurrentPath'),
  'edit:copy': op(editMenu, 'copy'),
  'edit:paste': op(editMenu, 'paste'),
  'edit:pastePlain': op(editMenu, 'pastePlainText'),
  'edit:delete': op(editMenu, 'deleteSelection'),
  'edit:selectAll': op(editMenu, 'selectAll'),
  'edit:textCleanup': op(editMenu, 'textCleanupDialog'),
  'edit:jsonKeyExtract': op(editMenu, 'jsonKeyExtractDialog'),
  'edit:implementTabs': op(editMenu, 'implementTabs'),
  'edit:restoreTabs': op(editMenu, 'restoreTabs'),
  'edit:trimBoth': op(editMenu, 'trimBoth'),
  'edit:trimLineStart': op(editMenu, 'trimLineStart'),
  'edit:trimLineEnd': op(editMenu, 'trimLineEnd'),
  'edit:removeEol': op(editMenu, 'removeEol'),
  'edit:removeDuplicateEol': op(editMenu, 'removeDuplicateEol'),
  'edit:removeEolAndSpaces': op(editMenu, 'removeEolAndSpaces'),
  'edit:removeTabs': op(editMenu, 'removeTabs'),
  'insert:zeroWidth': op(insertMenu, 'insertZeroWidth'),
  'insert:removeZeroWidth': op(insertMenu, 'removeZeroWidth'),
  'insert:unicodeDialog': op(insertMenu, 'unicodeDialog'),
  'find:find': op(findMenu, 'findDialog'),
  'find:replace': op(findMenu, 'replaceDialog'),
  'find:colorConvert': op(findMenu, 'colorConvertDialog'),
  'find:nextTab': op(fileMenu, 'activateAdjacentDocumentTab', 1),
  'find:prevTab': op(fileMenu, 'activateAdjacentDocumentTab', -1),
  'find:gotoLine': op(findMenu, 'gotoLineDialog'),
  'settings:preferences': op(fileMenu, 'showPreferences'),
  'layout:right-editor': op(layout, 'applyLayoutMode', 'right-editor', { announce: true }),
  'layout:split': op(layout, 'applyLayoutMode', 'split', { announce: true }),
  'layout:bottom-code': op(layout, 'applyLayoutMode', 'bottom-code', { announce: true }),
  'layout:vertical': op(layout, 'applyLayoutMode', 'vertical', { announce: true }),
  'layout:editor-only': op(layout, 'applyLayoutMode', 'editor-only', { announce: true }),
  'layout:code-only': op(layout, 'applyLayoutMode', 'code-only', { announce: true }),
  'info:help': op(infoDialog, 'showHelpDialog'),
  'info:about': op(infoDialog, 'showVersionDialog'),
  'language:en': op(language, 'setUiLanguage', 'en'),
  'language:ko': op(language, 'setUiLanguage', 'ko'),
});

export const COMMAND_IDS = Object.freeze(Object.keys(COMMAND_TABLE));

// ---- menu state ----

let menuBarElement = null;
let groups = [];
let activeGroupIndex = -1;
let openPopup = null;
let activeItemIndex = -1;
let keyboardMode = false;
let pendingAlt = false;
let returnFocusElement = null;
let menuBarInstalled = false;
let shortcutsInstalled = false;

function say(text, options) {
  statusBar.setStatusMessage(text, options);
}

function beginUserAction() {
  statusBar.beginUserAction();
}

function setCursorLocation(text) {
  statusBar.setCursorLocation(text);
}

function safe(fn, fallback = false) {
  try {
    return fn();
  } catch {
    return fallback;
  }
}

function blockingDialogOpen() {
  return safe(() => modal.hasBlockingModal() || blocking.hasActiveBlockingModal());
}

function toolWindowOpen() {
  return safe(() => floating.hasFloatingWindow());
}

function isDocumentView(element) {
  return !!element && (element.id === 'codeText' || element.id === 'editorText');
}

function activeTextArea() {
  const focused = document.activeElement;
  if (isDocumentView(focused)) return focused;
  const area = safe(() => views.getActiveTextArea(), null);
  return area || document.getElementById('editorText');
}

function cursorWordFor(element) {
  if (!element) return '';
  if (element.id === 'codeText') return '코드창';
  if (element.id === 'editorText') return '편집창';
  return '';
}

export async function refreshStates() {
  // The rules run at once so a menu never opens with stale states; the clipboard probe follows.
  safe(() => menuState.updateMenuState());
  try {
    await menuState.updateClipboardState();
  } catch {
    // counts as text present
  }
  safe(() => menuState.updateMenuState());
}

export function isMenuKeyboardRoutingActive() {
  return keyboardMode || !!openPopup;
}

export function getMenuBarStateForTests() {
  return { activeGroupIndex, activeItemIndex, keyboardMode, pendingAlt, open: !!openPopup };
}

function rememberFocus() {
  const focused = document.activeElement;
  if (isDocumentView(focused)) {
    returnFocusElement = focused;
    return;
  }
  if (returnFocusElement && returnFocusElement.isConnected) return;
  returnFocusElement = activeTextArea();
}

function clearHighlights() {
  if (!menuBarElement) return;
  menuBarElement.querySelectorAll('.keyboard-active').forEach((el) => el.classList.remove('keyboard-active'));
}

export function closeAllMenus() {
  for (const group of groups) group.classList.remove('open', 'menu-keyboard-focus');
  clearHighlights();
  openPopup = null;
  activeItemIndex = -1;
  activeGroupIndex = -1;
  keyboardMode = false;
}

export function closeMenusWithFocusReturn() {
  closeAllMenus();
  const target = returnFocusElement && returnFocusElement.isConnected ? returnFocusElement : activeTextArea();
  if (target && typeof target.focus === 'function') {
    target.focus({ preventScroll: true });
    const word = cursorWordFor(target);
    if (word) setCursorLocation(word);
  }
}

function wrapIndex(index) {
  const n = groups.length;
  if (!n) return -1;
  return ((index % n) + n) % n;
}

function activateGroup(index, { open = false } = {}) {
  const i = wrapIndex(index);
  if (i < 0) return;
  activeGroupIndex = i;
  groups.forEach((group, k) => group.classList.toggle('menu-keyboard-focus', k === i));
  setCursorLocation('메뉴바');
  const group = groups[i];
  if (keyboardMode) {
    const button = group.querySelector('.menu-button');
    if (button) button.focus({ preventScroll: true });
  }
  if (open) {
    groups.forEach((other, k) => {
      if (k !== i) other.classList.remove('open');
    });
    group.classList.add('open');
    clearHighlights();
    openPopup = group.querySelector('.menu-popup');
    activeItemIndex = -1;
  }
}

function isItemDisabled(item) {
  if (item.disabled || item.getAttribute('aria-disabled') === 'true' || item.classList.contains('disabled')) return true;
  const box = item.classList.contains('menu-check') ? item.querySelector('input') : null;
  return !!(box && box.disabled);
}

function isItemShown(item) {
  return !item.classList.contains('hidden') && item.getClientRects().length > 0;
}

export function popupItems(popup = openPopup) {
  if (!popup) return [];
  return Array.from(popup.children).filter((child) =>
    (child.classList.contains('menu-command') || child.classList.contains('menu-check'))
    && !child.classList.contains('menu-heading')
    && !isItemDisabled(child)
    && isItemShown(child));
}

function highlightItem(item) {
  clearHighlights();
  if (!item) return;
  item.classList.add('keyboard-active');
  if (typeof item.scrollIntoView === 'function') item.scrollIntoView({ block: 'nearest' });
}

function highlightIndex(index) {
  const items = popupItems();
  if (!items.length) {
    activeItemIndex = -1;
    clearHighlights();
    return;
  }
  activeItemIndex = ((index % items.length) + items.length) % items.length;
  highlightItem(items[activeItemIndex]);
}

function activateItem(item) {
  if (!item) return;
  if (item.classList.contains('menu-check')) {
    const box = item.querySelector('input[type="checkbox"]');
    if (box && !box.disabled) {
      box.checked = !box.checked;
      box.dispatchEvent(new Event('change', { bubbles: true }));
    }
    closeAllMenus();
    return;
  }
  runCommandFromElement(item);
}

// ---- running commands ----

function isElementDisabled(element) {
  return !!element.disabled || element.getAttribute('aria-disabled') === 'true';
}

export async function runCommand(id) {
  const operation = COMMAND_TABLE[id];
  if (!operation) return false;
  beginUserAction();
  closeAllMenus();
  try {
    await operation();
  } catch (error) {
    console.error(`command ${id} failed`, error);
  }
  await refreshStates();
  return true;
}

export function runCommandFromElement(element) {
  if (!element) return Promise.resolve(false);
  const id = element.getAttribute('data-command');
  if (!id || !COMMAND_TABLE[id]) return Promise.resolve(false);
  safe(() => menuState.flushMenuStateUpdate());
  if (isElementDisabled(element)) return Promise.resolve(false);
  return runCommand(id);
}

function onDocumentClick(event) {
  const target = event.target && event.target.nodeType === 1 ? event.target : event.target?.parentElement;
  const element = target ? target.closest('[data-command]') : null;
  if (!element) return;
  event.preventDefault();
  runCommandFromElement(element);
}

function onMouseDownCapture(event) {
  const target = event.target && event.target.nodeType === 1 ? event.target : null;
  if (target && target.closest('[data-command], .menu-button, .menu-check')) event.preventDefault();
  if (target && menuBarElement && !menuBarElement.contains(target)) {
    if (openPopup || keyboardMode || activeGroupIndex >= 0) closeAllMenus();
    const word = cursorWordFor(document.activeElement);
    if (word) setCursorLocation(word);
  }
}

function bindMenuBar() {
  groups.forEach((group, index) => {
    const button = group.querySelector('.menu-button');
    if (button) {
      button.tabIndex = -1;
      button.addEventListener('click', (event) => {
        event.stopPropagation();
        beginUserAction();
        rememberFocus();
        const wasOpen = group.classList.contains('open');
        closeAllMenus();
        if (!wasOpen) {
          refreshStates();
          keyboardMode = false;
          activateGroup(index, { open: true });
        }
      });
    }
    group.addEventListener('pointerenter', () => {
      if (!openPopup || groups[activeGroupIndex] === group) return;
      refreshStates();
      activateGroup(index, { open: true });
    });
    const popup = group.querySelector('.menu-popup');
    if (popup) {
      popup.addEventListener('pointerover', (event) => {
        if (popup !== openPopup) return;
        const item = event.target.closest ? event.target.closest('.menu-command, .menu-check') : null;
        if (!item || item.parentElement !== popup) return;
        const items = popupItems();
        const index2 = items.indexOf(item);
        if (index2 < 0) return;
        activeItemIndex = index2;
        highlightItem(item);
      });
      popup.addEventListener('click', (event) => {
        const check = event.target.closest ? event.target.closest('.menu-check') : null;
        // the box toggles itself on the label's click; only the menu closes here
        if (!check || event.target.tagName !== 'INPUT') return;
        closeAllMenus();
        // the label's activation focused the box, which the closed popup now hides
        const focused = document.activeElement;
        if (focused === event.target || focused === document.body || !focused) {
          const back = returnFocusElement && returnFocusElement.isConnected ? returnFocusElement : activeTextArea();
          if (back && typeof back.focus === 'function') back.focus({ preventScroll: true });
        }
      });
    }
  });
  menuBarElement.querySelectorAll('.menu-command, .menu-check input, .menu-button').forEach((el) => {
    el.tabIndex = -1;
  });
}

function mnemonicGroupIndex(letter) {
  if (!letter) return -1;
  return groups.findIndex((group) => {
    const button = group.querySelector('.menu-button');
    return button && String(button.dataset.mnemonic || '').toLowerCase() === letter;
  });
}

function eventLetter(event) {
  const key = typeof event.key === 'string' ? event.key : '';
  if (key.length === 1 && /[a-z0-9]/i.test(key)) return key.toLowerCase();
  const code = typeof event.code === 'string' ? event.code : '';
  const match = /^Key([A-Z])$/.exec(code) || /^Digit([0-9])$/.exec(code);
  if (match && key.length <= 1) return match[1].toLowerCase();
  return key.length === 1 ? key.toLowerCase() : '';
}

function stop(event) {
  event.preventDefault();
  event.stopPropagation();
}

function onMenuKeyDown(event) {
  const key = event.key;
  const bare = !event.ctrlKey && !event.shiftKey && !event.metaKey;
  const isAltTab = event.altKey && key === 'Tab';

  if (blockingDialogOpen()) {
    if (isAltTab) return;
    if (event.altKey || key === 'Alt' || key === 'F10') {
      stop(event);
      if (key === 'F10') safe(() => modal.pokeTopModal(true));
    }
    return;
  }

  if (toolWindowOpen()) {
    if (isAltTab) {
      pendingAlt = false;
      return;
    }
    if (key === 'Alt' && bare) {
      stop(event);
      pendingAlt = false;
      return;
    }
    if (key === 'F10' && bare && !event.altKey) {
      stop(event);
      safe(() => {
        floating.focusFloatingWindow();
        floating.pokeActiveFloatingWindow(true);
      });
      return;
    }
  }

  if (isAltTab) {
    pendingAlt = false;
    return;
  }
  if (key === 'Alt' && bare) {
    stop(event);
    pendingAlt = true;
    return;
  }
  if (event.altKey) pendingAlt = false;

  // Space is the menu's activation key, never a mnemonic candidate.
  const printable = typeof key === 'string' && key !== ' '
    && (key.length === 1 || (key.length === 2 && /[\uD800-\uDBFF]/.test(key[0])));
  if (printable && (keyboardMode || (event.altKey && bare))) {
    const index = mnemonicGroupIndex(eventLetter(event));
    if (index >= 0) {
      stop(event);
      rememberFocus();
      keyboardMode = true;
      refreshStates();
      activateGroup(index, { open: true });
      return;
    }
    if (keyboardMode) {
      stop(event);
      closeMenusWithFocusReturn();
      return;
    }
  }

  if (!isMenuKeyboardRoutingActive()) return;

  switch (key) {
    case 'Escape':
      stop(event);
      closeMenusWithFocusReturn();
      break;
    case 'Tab':
      stop(event);
      say('Tab 이동은 비활성화됨');
      break;
    case 'ArrowRight':
    case 'ArrowLeft': {
      stop(event);
      const wasOpen = !!openPopup;
      refreshStates();
      const base = activeGroupIndex < 0 ? 0 : activeGroupIndex;
      activateGroup(base + (key === 'ArrowRight' ? 1 : -1), { open: wasOpen });
      break;
    }
    case 'ArrowDown':
    case 'ArrowUp': {
      stop(event);
      const down = key === 'ArrowDown';
      if (!openPopup) {
        refreshStates();
        activateGroup(activeGroupIndex < 0 ? 0 : activeGroupIndex, { open: true });
        highlightIndex(down ? 0 : -1);
      } else if (activeItemIndex < 0) {
        highlightIndex(down ? 0 : -1);
      } else {
        highlightIndex(activeItemIndex + (down ? 1 : -1));
      }
      break;
    }
    case 'Enter':
    case ' ':
    case 'Spacebar': {
      stop(event);
      if (!openPopup) {
        refreshStates();
        activateGroup(activeGroupIndex < 0 ? 0 : activeGroupIndex, { open: true });
      } else {
        const items = popupItems();
        const item = activeItemIndex >= 0 ? items[activeItemIndex] : null;
        if (item) activateItem(item);
      }
      break;
    }
    default:
      break;
  }
}

function onMenuKeyUp(event) {
  if (event.key !== 'Alt' || event.ctrlKey || event.shiftKey || event.metaKey || !pendingAlt) return;
  stop(event);
  pendingAlt = false;
  if (isMenuKeyboardRoutingActive()) {
    closeMenusWithFocusReturn();
    return;
  }
  rememberFocus();
  keyboardMode = true;
  refreshStates();
  activateGroup(0, { open: false });
}

export function initMenuBar() {
  if (menuBarInstalled) return;
  menuBarElement = document.getElementById('menuBar');
  if (!menuBarElement) return;
  menuBarInstalled = true;
  groups = Array.from(menuBarElement.querySelectorAll('.menu-group'));
  bindMenuBar();

  document.addEventListener('click', onDocumentClick);
  document.addEventListener('mousedown', onMouseDownCapture, true);
  document.addEventListener('keydown', onMenuKeyDown, true);
  document.addEventListener('keyup', onMenuKeyUp, true);
  window.addEventListener('blur', () => {
    pendingAlt = false;
  });
  window.addEventListener('focus', () => refreshStates());
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') refreshStates();
  });
  const afterClipboardChange = () => setTimeout(() => refreshStates(), 0);
  document.addEventListener('copy', afterClipboardChange, true);
  document.addEventListener('cut', afterClipboardChange, true);
  document.addEventListener('selectionchange', () => safe(() => menuState.requestMenuStateUpdate()));
  document.addEventListener('select', () => safe(() => menuState.requestMenuStateUpdate()), true);

  fileMenu.useRecentMenuCloser(closeMenusWithFocusReturn);
  try {
    fileMenu.renderRecentDocuments();
  } catch (error) {
    console.error('recent documents could not be drawn', error);
  }
  refreshStates();
}

// ---- global shortcuts ----

function consume(event, text) {
  event.preventDefault();
  event.stopPropagation();
  event.stopImmediatePropagation();
  if (text) say(text);
}

function handled(event, { exclusive = false } = {}) {
  event.preventDefault();
  event.stopPropagation();
  if (exclusive) event.stopImmediatePropagation();
  beginUserAction();
}

function runShortcut(operation, label) {
  Promise.resolve()
    .then(operation)
    .catch((error) => console.error(`shortcut ${label} failed`, error))
    .then(() => refreshStates());
}

function isTextField(element) {
  if (!element || element.nodeType !== 1) return false;
  if (element.tagName === 'TEXTAREA' || element.isContentEditable) return true;
  if (element.tagName !== 'INPUT') return false;
  const type = String(element.type || 'text').toLowerCase();
  return !['checkbox', 'radio', 'button', 'submit', 'reset', 'range', 'color', 'file', 'image'].includes(type);
}

function insideFindWindow(element) {
  return !!(element && element.closest && element.closest('.find-replace-window, .find-window, [data-tool-window="find"]'));
}

function openUnicodePicker() {
  const fn = insertMenu.unicodeDialog || insertMenu.openUnicodeDialog;
  if (typeof fn === 'function') runShortcut(() => fn(), 'unicode');
}

export function onGlobalShortcutKeyDown(event) {
  const key = typeof event.key === 'string' ? event.key : '';
  const code = typeof event.code === 'string' ? event.code : '';
  const ctrl = event.ctrlKey || event.metaKey;
  const letter = eventLetter(event);

  if (key === 'F3' || code === 'F3') return consume(event, 'F3 브라우저 찾기 동작 차단');
  if (key === 'F5' || code === 'F5' || (ctrl && letter === 'r')) return consume(event, '새로고침 단축키 차단');
  if (key === 'F7' || code === 'F7') return consume(event, 'F7 커서 브라우징 단축키 차단');
  if (ctrl && !event.altKey && letter === 'p') return consume(event, 'Ctrl+P 인쇄 단축키 차단');
  if (ctrl && !event.altKey && letter === 'j') return consume(event, 'Ctrl+J 다운로드 단축키 차단');
  if (ctrl && letter === 'g') {
    if (event.shiftKey) return consume(event, 'Ctrl+Shift+G 브라우저 찾기 동작 차단');
    if (event.altKey) return undefined;
    consume(event, '유니코드 입력기 열기');
    if (!blockingDialogOpen()) {
      beginUserAction();
      openUnicodePicker();
    }
    return undefined;
  }

  if (blockingDialogOpen() || isMenuKeyboardRoutingActive()) return undefined;
  if (safe(() => focusLayers.shouldYieldGlobalShortcutToFocusLayer(event))) return undefined;
  if (!ctrl || event.altKey) return undefined;

  const target = event.target && event.target.nodeType === 1 ? event.target : document.activeElement;
  const shift = event.shiftKey;

  if (key === 'Tab') {
    handled(event);
    return runShortcut(op(fileMenu, 'activateAdjacentDocumentTab', shift ? -1 : 1), 'tab');
  }
  if (key === 'PageDown' && !shift) {
    handled(event);
    return runShortcut(op(fileMenu, 'activateAdjacentDocumentTab', 1), 'next tab');
  }
  if (key === 'PageUp' && !shift) {
    handled(event);
    return runShortcut(op(fileMenu, 'activateAdjacentDocumentTab', -1), 'previous tab');
  }
  if (letter === 'f') {
    handled(event);
    return runShortcut(op(findMenu, 'findDialog'), 'find');
  }
  if (letter === 'h') {
    handled(event);
    return runShortcut(op(findMenu, 'replaceDialog'), 'replace');
  }
  if (letter === 'k') {
    handled(event);
    return runShortcut(op(findMenu, 'colorConvertDialog'), 'colour conversion');
  }
  if (letter === 'l' && !shift) {
    handled(event);
    return runShortcut(op(editMenu, 'textCleanupDialog'), 'text clean-up');
  }
  if (letter === 't' && !shift) {
    handled(event);
    return runShortcut(op(findMenu, 'gotoLineDialog'), 'go to line');
  }

  if (isDocumentView(target)) {
    if (letter === 'z' || letter === 'y') {
      handled(event, { exclusive: true });
      const redo = letter === 'y' || (letter === 'z' && shift);
      return runShortcut(op(editMenu, redo ? 'redo' : 'undo'), redo ? 'redo' : 'undo');
    }
    if (letter === 'c' && shift) {
      handled(event, { exclusive: true });
      return runShortcut(op(colorCodes, 'copySelectedFontColor'), 'copy font colour');
    }
    if (letter === 'v' && shift) {
      handled(event, { exclusive: true });
      return runShortcut(op(colorCodes, 'pasteCopiedFontColor'), 'paste font colour');
    }
    if (letter === 'v') return undefined;
  }

  const inMenuBar = !!(target && target.closest && target.closest('#menuBar'));
  const inTool = !!(target && target.closest && target.closest('.floating-window, .modal-root, .modal-layer'));
  if (letter === 'a' && !isTextField(target) && !inTool && !inMenuBar) {
    handled(event);
    return runShortcut(op(editMenu, 'selectAll'), 'select all');
  }
  if (insideFindWindow(target)) return undefined;
  if (['z', 'y', 'x', 'c', 'v', 'a'].includes(letter) && isTextField(target)) return undefined;

  // Shift tells two commands apart only for O and S; Ctrl+Shift+N and Ctrl+Shift+W act as without it.
  const fileCommands = [
    ['n', null, 'newFile'],
    ['o', true, 'revealCurrentFile'],
    ['o', false, 'openFile'],
    ['s', true, 'saveFileAs'],
    ['s', false, 'saveFile'],
    ['w', null, 'closeCurrentFile'],
  ];
  for (const [wanted, needShift, name] of fileCommands) {
    if (letter === wanted && (needShift === null || shift === needShift)) {
      handled(event);
      return runShortcut(op(fileMenu, name), name);
    }
  }
  return undefined;
}

function onHistoryRequest(event) {
  const command = event && event.detail ? event.detail.command : '';
  beginUserAction();
  runShortcut(op(editMenu, command === 'redo' ? 'redo' : 'undo'), 'history request');
}

export function handleGlobalShortcuts() {
  if (shortcutsInstalled) return;
  shortcutsInstalled = true;
  document.addEventListener('keydown', onGlobalShortcutKeyDown, true);
  window.addEventListener('glsm-document-history-request', onHistoryRequest);
}
