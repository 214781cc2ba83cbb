// Pane context menus: the program's own menu on a right click in the editor view or the code view,
// and a small input menu for the tab-restore dialog's free-text field. Everywhere else the
// browser's menu stays off.
import * as statusBar from './statusBar.js';
import * as host from './fileApi.js';
import * as views from './syncViews.js';
import * as editMenu from './editMenu.js';
import * as insertMenu from './insertMenu.js';
import * as findMenu from './findMenu.js';
import * as preferences from './preferences.js';
import * as unicodeStore from './unicodeStore.js';
import { copySelectedFontColor, pasteCopiedFontColor, hasCopiedFontColor } from './colorCodes.js';
import { hasFloatingWindow } from './floatingWindow.js';
import { hasActiveBlockingModal, focusTopBlockingModal } from './blockingModalManager.js';

export const CONTEXT_MENU_ID = 'contextMenu';
export const TAB_RESTORE_INPUT_CLASS = 'tab-restore-custom-input';
const EDGE_GAP_PX = 4;
const ZERO_WIDTH_CODE = '2060';

// Actions that stay usable while a tool window is open, and in the code view.
const FLOATING_ALLOWED = new Set(['insertDefaultGlyph', 'cut', 'copy', 'paste', 'pastePlain', 'selectAll']);
const CODE_VIEW_ALLOWED = new Set(['removeZeroWidth', 'cut', 'copy', 'paste', 'pastePlain', 'selectAll']);

export function defaultGlyphLabel(code, toChar = unicodeStore.codeToChar) {
  const shown = code === ZERO_WIDTH_CODE ? '0 너비 문자' : toChar(code);
  return `"${shown}" 입력 (기본값)`;
}

// The pane menu's items for one opening. `context` holds what the pointer is on:
// {view: 'editor'|'code', hasSelection, floatingOpen, clipboardHasText, hasCopiedColor,
//  defaultCode, newInputDefaultColor}.
export function paneMenuItems(context, toChar = unicodeStore.codeToChar) {
  const c = context || {};
  const inCode = c.view === 'code';
  const defaultCode = c.defaultCode || ZERO_WIDTH_CODE;
  const blocked = (key) => (c.floatingOpen && !FLOATING_ALLOWED.has(key)) || (inCode && !CODE_VIEW_ALLOWED.has(key));
  const command = (key, label, run, ownDisabled = false, extra = {}) => ({
    kind: 'command', key, label, run, disabled: !!ownDisabled || blocked(key), ...extra,
  });
  const separator = { kind: 'separator' };
  const items = [command('insertDefaultGlyph', defaultGlyphLabel(defaultCode, toChar), 'insertDefaultGlyph')];
  if (defaultCode !== ZERO_WIDTH_CODE) {
    items.push(command('insertDefaultGlyph', '0 너비 문자(U+2060) 입력', 'insertZeroWidth'));
  }
  items.push(
    command('removeZeroWidth', '모든 0 너비 문자(U+2060) 삭제', 'removeZeroWidth'),
    separator,
    command('unicodeDialog', '유니코드 입력기..', 'unicodeDialog', false,
      { shortcut: 'Ctrl+G', tooltip: '유니코드 입력기 창을 엽니다. 단축키: Ctrl+G' }),
    command('textCleanup', '텍스트 정리..', 'textCleanup', false,
      { shortcut: 'Ctrl+L', tooltip: '텍스트 정리 창을 엽니다. 단축키: Ctrl+L' }),
    separator,
    { ...command('newInputDefaultColor', '새 입력 시 기본 색상', 'toggleNewInputDefaultColor'), kind: 'check', checked: !!c.newInputDefaultColor },
    separator,
    command('cut', '잘라내기', 'cut', !c.hasSelection),
    command('copy', '복사', 'copy', !c.hasSelection),
    command('copyFontColor', '글꼴 색상 복사', 'copyFontColor', inCode || !c.hasSelection,
      { shortcut: 'Ctrl+Shift+C', tooltip: '편집창 선택 영역 첫 글자의 글꼴 색상을 복사합니다.' }),
    command('pasteFontColor', '복사한 색상 붙여넣기', 'pasteFontColor', inCode || !c.hasSelection || !c.hasCopiedColor,
      { shortcut: 'Ctrl+Shift+V', tooltip: '복사한 글꼴 색상을 편집창 선택 영역에 적용합니다.' }),
    { kind: 'command', key: 'paste', label: '일반 붙여넣기는 단축키(Ctrl+V)로만 이용', run: 'paste', disabled: true,
      tooltip: '일반/HTML 색상 근사 붙여넣기는 Ctrl+V native paste로만 사용합니다.' },
    command('pastePlain', '텍스트로 붙여넣기', 'pastePlain', !c.clipboardHasText,
      { tooltip: '색상 매핑 없이 텍스트로 붙여넣습니다.' }),
    command('selectAll', '모두 선택', 'selectAll'),
    separator,
    command('gotoLine', '행 번호 찾아가기..', 'gotoLine'),
  );
  return items;
}

export function inputMenuItems({ hasSelection = false, isEmpty = true } = {}) {
  const tooltip = '문자열 입력칸에 클립보드 텍스트를 붙여넣습니다.';
  return [
    { kind: 'command', key: 'insertColorPrefix', label: '색상기호(ÿ) 입력', run: 'insertColorPrefix', disabled: false },
    { kind: 'separator' },
    { kind: 'command', key: 'cut', label: '잘라내기', run: 'fieldCut', disabled: !hasSelection },
    { kind: 'command', key: 'copy', label: '복사', run: 'fieldCopy', disabled: !hasSelection },
    { kind: 'command', key: 'paste', label: '붙여넣기', run: 'fieldPaste', disabled: false, shortcut: 'Ctrl+V', tooltip },
    { kind: 'command', key: 'pastePlain', label: '텍스트로 붙여넣기', run: 'fieldPaste', disabled: false, tooltip },
    { kind: 'command', key: 'selectAll', label: '모두 선택', run: 'fieldSelectAll', disabled: isEmpty },
  ];
}

// Top-left corner for a menu of the given size opened at (x, y): kept 4 px inside the window,
// never above or left of its origin.
export function clampMenuPosition(x, y, width, height, viewportWidth, viewportHeight) {
  const maxLeft = viewportWidth - width - EDGE_GAP_PX;
  const maxTop = viewportHeight - height - EDGE_GAP_PX;
  return {
    left: Math.max(0, Math.min(x, maxLeft)),
    top: Math.max(0, Math.min(y, maxTop)),
  };
}

// Puts text in place of a field's selection (at its end without selection information), leaves the
// caret after it and tells the dialog through a bubbling input event.
export function insertIntoField(field, text) {
  const value = String(field.value ?? '');
  const hasRange = Number.isInteger(field.selectionStart) && Number.isInteger(field.selectionEnd);
  const start = hasRange ? field.selectionStart : value.length;
  const end = hasRange ? field.selectionEnd : value.length;
  field.value = value.slice(0, start) + text + value.slice(end);
  const caret = start + text.length;
  try {
    field.setSelectionRange(caret, caret);
  } catch {
    // some input types keep no selection
  }
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

let menuElement = null;
let menuTarget = null;
let menuMode = 'closed'; // 'closed' | 'pane' | 'input'
let openSerial = 0;

function say(text, options) {
  statusBar.setStatusMessage(text, options);
}

async function clipboardHasText() {
  if (!host.isHostAvailable()) return true;
  try {
    const text = await host.readClipboardText();
    return typeof text === 'string' && text.length > 0;
  } catch {
    return true;
  }
}

async function readClipboardForField() {
  if (host.isHostAvailable()) return String((await host.readClipboardText()) ?? '');
  if (globalThis.navigator?.clipboard?.readText) return String((await globalThis.navigator.clipboard.readText()) ?? '');
  throw new Error('clipboard unavailable');
}

async function writeClipboardForField(text) {
  if (host.isHostAvailable()) return host.writeClipboardText(text);
  if (globalThis.navigator?.clipboard?.writeText) return globalThis.navigator.clipboard.writeText(text);
  throw new Error('clipboard unavailable');
}

function selectionOf(area) {
  const start = area.selectionStart ?? 0;
  const end = area.selectionEnd ?? 0;
  return { start, end, hasSelection: end > start };
}

function defaultGlyphCode() {
  try {
    const settings = unicodeStore.getGlyphSettings();
    return (settings && unicodeStore.normalizeGlyphCode(settings.defaultCode)) || ZERO_WIDTH_CODE;
  } catch {
    return ZERO_WIDTH_CODE;
  }
}

const PANE_OPERATIONS = {
  insertDefaultGlyph: () => insertMenu.insertUnicodeGlyph(defaultGlyphCode()),
  insertZeroWidth: () => insertMenu.insertZeroWidthWithNotice(),
  removeZeroWidth: () => insertMenu.removeAllZeroWidthCharacters(),
  unicodeDialog: () => insertMenu.openUnicodeDialog(),
  textCleanup: () => editMenu.textCleanupDialog(),
  toggleNewInputDefaultColor: () => {
    const current = preferences.getPreferences();
    return preferences.setNewInputDefaultColorPreference(!(current && current.newInputDefaultColor === true));
  },
  cut: () => editMenu.cut(),
  copy: () => editMenu.copy(),
  copyFontColor: () => copySelectedFontColor(),
  pasteFontColor: () => pasteCopiedFontColor(),
  paste: () => editMenu.paste(),
  pastePlain: () => editMenu.pastePlainText(),
  selectAll: () => editMenu.selectAll(),
  gotoLine: () => findMenu.gotoLineDialog(),
};

const FIELD_OPERATIONS = {
  insertColorPrefix: (field) => insertIntoField(field, '\u00ff'),
  fieldCut: async (field) => {
    const { start, end } = selectionOf(field);
    await writeClipboardForField(String(field.value).slice(start, end));
    insertIntoField(field, '');
  },
  fieldCopy: async (field) => {
    const { start, end } = selectionOf(field);
    await writeClipboardForField(String(field.value).slice(start, end));
  },
  fieldPaste: async (field) => {
    const text = await readClipboardForField();
    if (text) insertIntoField(field, text);
  },
  fieldSelectAll: (field) => field.select(),
};

function ensureMenuElement() {
  if (menuElement && menuElement.isConnected) return menuElement;
  menuElement = document.getElementById(CONTEXT_MENU_ID);
  if (!menuElement) {
    menuElement = document.createElement('div');
    menuElement.id = CONTEXT_MENU_ID;
    document.body.appendChild(menuElement);
  }
  menuElement.className = 'context-menu';
  menuElement.setAttribute('role', 'menu');
  menuElement.hidden = true;
  return menuElement;
}

export function isContextMenuOpen() {
  return menuMode !== 'closed';
}

export function closeContextMenu() {
  openSerial += 1;
  menuMode = 'closed';
  menuTarget = null;
  if (!menuElement) return;
  menuElement.hidden = true;
  menuElement.replaceChildren();
}

function buildItemElement(item, onChoose) {
  if (item.kind === 'separator') {
    const line = document.createElement('div');
    line.className = 'context-separator';
    line.setAttribute('role', 'separator');
    return line;
  }
  const button = document.createElement('button');
  button.type = 'button';
  button.tabIndex = -1;
  button.dataset.action = item.run;
  button.setAttribute('role', item.kind === 'check' ? 'menuitemcheckbox' : 'menuitem');
  button.disabled = !!item.disabled;
  if (item.tooltip) {
    button.title = item.tooltip;
    button.dataset.tooltip = item.tooltip;
  }
  const label = document.createElement('span');
  label.textContent = item.label;
  if (item.kind === 'check') {
    button.className = 'context-check-button';
    label.className = 'context-check-label';
    const mark = document.createElement('span');
    mark.className = 'context-check-mark';
    mark.textContent = item.checked ? '✓' : '';
    button.setAttribute('aria-checked', item.checked ? 'true' : 'false');
    button.append(label, mark);
  } else {
    button.className = 'context-command';
    label.className = 'context-command-label';
    button.appendChild(label);
    if (item.shortcut) {
      const kbd = document.createElement('kbd');
      kbd.className = 'context-command-shortcut';
      kbd.textContent = item.shortcut;
      button.appendChild(kbd);
    }
  }
  button.addEventListener('mousedown', (event) => event.preventDefault());
  button.addEventListener('click', (event) => {
    event.preventDefault();
    if (!button.disabled) onChoose(item);
  });
  return button;
}

function showAt(items, x, y, onChoose) {
  const element = ensureMenuElement();
  element.replaceChildren(...items.map((item) => buildItemElement(item, onChoose)));
  element.style.left = '0px';
  element.style.top = '0px';
  element.hidden = false;
  const box = element.getBoundingClientRect();
  const place = clampMenuPosition(x, y, box.width, box.height, window.innerWidth, window.innerHeight);
  element.style.left = `${Math.round(place.left)}px`;
  element.style.top = `${Math.round(place.top)}px`;
}

function giveFocusBack(target) {
  if (hasActiveBlockingModal()) {
    focusTopBlockingModal();
    return;
  }
  if (target && target.isConnected) target.focus({ preventScroll: true });
}

async function choosePaneItem(item) {
  const target = menuTarget;
  statusBar.beginUserAction();
  closeContextMenu();
  giveFocusBack(target);
  const run = PANE_OPERATIONS[item.run];
  if (run) await run();
}

async function chooseInputItem(item) {
  const field = menuTarget;
  statusBar.beginUserAction();
  closeContextMenu();
  if (hasActiveBlockingModal()) focusTopBlockingModal();
  if (field && field.isConnected) field.focus({ preventScroll: true });
  const run = FIELD_OPERATIONS[item.run];
  if (!run || !field) return;
  try {
    await run(field);
  } catch {
    // without a usable clipboard the item simply does nothing
  }
}

function viewOf(target) {
  const code = views.getCodeTextArea();
  const editor = views.getEditorTextArea();
  if (target && code && (target === code || code.contains(target))) return { view: 'code', area: code };
  if (target && editor && (target === editor || editor.contains(target))) return { view: 'editor', area: editor };
  return null;
}

async function openPaneMenu(area, view, x, y) {
  const serial = ++openSerial;
  menuTarget = area;
  area.focus({ preventScroll: true });
  const { hasSelection } = selectionOf(area);
  const hasText = await clipboardHasText();
  if (serial !== openSerial) return;
  const prefs = preferences.getPreferences() || {};
  const items = paneMenuItems({
    view,
    hasSelection,
    floatingOpen: hasFloatingWindow(),
    clipboardHasText: hasText,
    hasCopiedColor: hasCopiedFontColor(),
    defaultCode: defaultGlyphCode(),
    newInputDefaultColor: prefs.newInputDefaultColor === true,
  });
  menuMode = 'pane';
  menuTarget = area;
  showAt(items, x, y, choosePaneItem);
}

function openInputMenu(field, x, y) {
  openSerial += 1;
  menuTarget = field;
  field.focus({ preventScroll: true });
  const { hasSelection } = selectionOf(field);
  menuMode = 'input';
  showAt(inputMenuItems({ hasSelection, isEmpty: String(field.value || '') === '' }), x, y, chooseInputItem);
}

function onContextMenu(event) {
  const target = event.target;
  if (target && target.nodeType === 1 && target.closest && target.closest(`input.${TAB_RESTORE_INPUT_CLASS}`)) {
    event.preventDefault();
    openInputMenu(target.closest(`input.${TAB_RESTORE_INPUT_CLASS}`), event.clientX, event.clientY);
    return;
  }
  if (hasActiveBlockingModal()) return;
  const hit = viewOf(target);
  event.preventDefault();
  if (!hit) {
    closeContextMenu();
    return;
  }
  void openPaneMenu(hit.area, hit.view, event.clientX, event.clientY);
}

function onPressOutside(event) {
  if (menuMode === 'closed') return;
  if (menuElement && menuElement.contains(event.target)) return;
  // The input menu lives inside its dialog; the pane menu leaves presses to an open dialog.
  if (menuMode === 'pane' && hasActiveBlockingModal()) return;
  closeContextMenu();
}

function onEscape(event) {
  if (menuMode === 'closed' || event.key !== 'Escape') return;
  if (menuMode === 'pane' && hasActiveBlockingModal()) return;
  closeContextMenu();
}

// A dialog closed by its own Escape takes the input menu's field with it.
function onFocusIn() {
  if (menuMode === 'input' && menuTarget && !menuTarget.isConnected) closeContextMenu();
}

let installed = false;

export function initContextMenu() {
  if (installed || typeof document === 'undefined') return;
  installed = true;
  ensureMenuElement();
  document.addEventListener('contextmenu', onContextMenu);
  document.addEventListener('mousedown', onPressOutside, true);
  document.addEventListener('keydown', onEscape, true);
  document.addEventListener('focusin', onFocusIn, true);
}
