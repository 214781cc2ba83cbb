// Non-blocking tool windows: one at a time, stacked, dimmed while the document has focus.
import { hasActiveBlockingModal, focusTopBlockingModal, focusLastDocumentPane } from './blockingModalManager.js';
import { focusableElements, focusElement, buildTitledFrame } from './focusTools.js';
import { playDong } from './sound.js';
import { peekActiveDocumentId } from './state.js';

const INITIAL_MARGIN = 12;
const NULL_HEIGHT_STAND_IN = 300;
const DEFAULT_INACTIVE_OPACITY = 0.4;

const openWindows = new Set();
const records = new WeakMap(); // window -> { onClose, onResize, closed }
let topLevelWindow = null;
let zCounter = 300;
let inactiveOpacity = DEFAULT_INACTIVE_OPACITY;
let keyListenerInstalled = false;
let focusListenerInstalled = false;
// The focus handed back after the last tool window closed, waiting for the next frame.
let pendingCloseFocus = null;

export function hasFloatingWindow() {
  return openWindows.size > 0;
}

export function getOpenFloatingWindow() {
  if (topLevelWindow && openWindows.has(topLevelWindow)) return topLevelWindow;
  return highestWindow();
}

function highestWindow() {
  let best = null;
  let bestZ = -Infinity;
  for (const win of openWindows) {
    const z = Number(win.style.zIndex) || 0;
    if (z >= bestZ) {
      best = win;
      bestZ = z;
    }
  }
  return best;
}

export function getFloatingInactiveOpacity() {
  return inactiveOpacity;
}

export function setFloatingInactiveOpacity(value) {
  let number = NaN;
  if (typeof value === 'number') number = value;
  else if (typeof value === 'string' && value.trim() !== '') number = Number(value.trim());
  inactiveOpacity = Number.isFinite(number) ? Math.min(1, Math.max(0.1, number)) : DEFAULT_INACTIVE_OPACITY;
  if (typeof document !== 'undefined' && document.documentElement) {
    document.documentElement.style.setProperty('--inactive-floating-opacity', String(inactiveOpacity));
  }
  return inactiveOpacity;
}

function viewportSize() {
  const el = document.documentElement;
  return { width: el.clientWidth || window.innerWidth, height: el.clientHeight || window.innerHeight };
}

export function keepFloatingWindowInViewport(win, left = win.offsetLeft, top = win.offsetTop) {
  const { width, height } = viewportSize();
  const x = Math.max(0, Math.min(left, width - win.offsetWidth));
  const y = Math.max(0, Math.min(top, height - win.offsetHeight));
  win.style.left = `${Math.round(x)}px`;
  win.style.top = `${Math.round(y)}px`;
}

function blink(win) {
  win.classList.remove('floating-blink');
  void win.offsetWidth;
  win.classList.add('floating-blink');
  playDong();
}

export function pokeActiveFloatingWindow() {
  const win = getOpenFloatingWindow();
  if (!win) return false;
  focusFloatingWindow(win);
  blink(win);
  return true;
}

export function focusFloatingWindow(win) {
  if (!win || !openWindows.has(win)) return false;
  if (hasActiveBlockingModal()) {
    focusTopBlockingModal();
    return false;
  }
  zCounter += 1;
  win.style.zIndex = String(zCounter);
  for (const other of openWindows) other.classList.toggle('floating-inactive', other !== win);
  win.classList.remove('floating-inactive');
  if (!win.contains(document.activeElement)) focusElement(win);
  return true;
}

export function setFloatingWindowInactive(flag) {
  const win = getOpenFloatingWindow();
  if (!win) return false;
  win.classList.toggle('floating-inactive', !!flag);
  return true;
}

export function attachFloatingOpacityControl(win, { label = '창 투명도' } = {}) {
  if (!win) return null;
  const header = win.querySelector('.floating-header');
  const close = header ? header.querySelector('.floating-close') : null;
  if (!header || !close) return null;
  const existing = header.querySelector('.floating-header-opacity input[type="range"]');
  if (existing) return existing;
  const box = document.createElement('span');
  box.className = 'floating-header-opacity fr-header-opacity';
  const slider = document.createElement('input');
  slider.type = 'range';
  slider.min = '35';
  slider.max = '100';
  slider.step = '1';
  slider.value = '100';
  slider.className = 'floating-opacity-slider';
  slider.setAttribute('aria-label', String(label));
  slider.dataset.tooltip = String(label);
  const apply = () => {
    win.style.setProperty('--floating-own-opacity', String(Number(slider.value) / 100));
  };
  slider.addEventListener('input', apply);
  slider.addEventListener('change', apply);
  box.appendChild(slider);
  header.insertBefore(box, close);
  return slider;
}

function makeDraggable(win, header) {
  header.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || event.target !== header) return;
    event.preventDefault();
    focusFloatingWindow(win);
    const rect = win.getBoundingClientRect();
    const dx = event.clientX - rect.left;
    const dy = event.clientY - rect.top;
    const move = (e) => keepFloatingWindowInViewport(win, e.clientX - dx, e.clientY - dy);
    const up = (e) => {
      document.removeEventListener('mousemove', move, true);
      document.removeEventListener('mouseup', up, true);
      keepFloatingWindowInViewport(win, e.clientX - dx, e.clientY - dy);
    };
    document.addEventListener('mousemove', move, true);
    document.addEventListener('mouseup', up, true);
  });
}

export function createFloatingWindow({ title = '', width = 760, height = 520, content, onClose, opacityControl = true } = {}) {
  installFloatingKeyHandler();
  installWindowFocusHandler();
  if (openWindows.size > 0) {
    pokeActiveFloatingWindow();
    return null;
  }
  // the new window takes the focus: the one handed back from the window before is void
  pendingCloseFocus = null;
  const w = Number.isFinite(Number(width)) && width !== null ? Number(width) : 760;
  const h = height === null ? null : Number.isFinite(Number(height)) ? Number(height) : 520;
  const win = document.createElement('div');
  win.className = 'floating-window';
  win.tabIndex = -1;
  win.setAttribute('role', 'dialog');
  win.setAttribute('aria-label', String(title));
  win.style.width = `${w}px`;
  if (h !== null) win.style.height = `${h}px`;
  const { width: vw, height: vh } = viewportSize();
  win.style.left = `${Math.max(INITIAL_MARGIN, Math.round((vw - w) / 2))}px`;
  win.style.top = `${Math.max(INITIAL_MARGIN, Math.round((vh - (h === null ? NULL_HEIGHT_STAND_IN : h)) / 2))}px`;

  const { header, closeButton: close, body } = buildTitledFrame({ prefix: 'floating', title, content });
  win.append(header, body);

  const record = { onClose: typeof onClose === 'function' ? onClose : null, onResize: null, closed: false };
  records.set(win, record);
  document.body.appendChild(win);
  openWindows.add(win);
  topLevelWindow = win;
  if (opacityControl !== false) attachFloatingOpacityControl(win);

  close.addEventListener('click', () => closeFloatingWindow(win));
  win.addEventListener('mousedown', () => focusFloatingWindow(win), true);
  win.addEventListener('contextmenu', (event) => event.preventDefault());
  makeDraggable(win, header);
  record.onResize = () => keepFloatingWindowInViewport(win);
  window.addEventListener('resize', record.onResize);

  focusFloatingWindow(win);
  keepFloatingWindowInViewport(win);
  return win;
}

// One tool window of a kind: when it is open it comes forward, when another tool window is open that
// one is poked, else `build` gives the content ({ content, onClose }) of a new window.
export function openToolWindow(current, { title = '', width = 760, height = null, className = '', build } = {}) {
  if (current && current.isConnected) {
    focusFloatingWindow(current);
    return { win: current, created: false };
  }
  if (openWindows.size > 0) {
    pokeActiveFloatingWindow();
    return { win: null, created: false };
  }
  const { content, onClose } = build();
  const win = createFloatingWindow({ title, width, height, content, onClose });
  if (!win) return { win: null, created: false };
  if (className) win.classList.add(className);
  keepFloatingWindowInViewport(win);
  return { win, created: true };
}

// The focus goes back in the next frame, after the close callback and the press that closed the
// window are done with it. It belongs to the moment it was scheduled: a key or press since, a
// tool window opened since, focus moved elsewhere or another document in front drops it.
function scheduleFocusAfterClose() {
  const pending = {
    // the key or press being handled, which closed the window
    cause: typeof window !== 'undefined' ? window.event : undefined,
    active: document.activeElement,
    docId: peekActiveDocumentId(),
  };
  pendingCloseFocus = pending;
  requestAnimationFrame(() => focusAfterClose(pending));
}

function dropCloseFocusOnInput(event) {
  if (pendingCloseFocus && event !== pendingCloseFocus.cause) pendingCloseFocus = null;
}

function focusAfterClose(pending) {
  if (pendingCloseFocus !== pending) return;
  pendingCloseFocus = null;
  if (openWindows.size > 0 || document.activeElement !== pending.active || peekActiveDocumentId() !== pending.docId) return;
  if (hasActiveBlockingModal()) {
    focusTopBlockingModal();
    return;
  }
  const active = document.activeElement;
  if (active && (active.id === 'codeText' || active.id === 'editorText')) return;
  focusLastDocumentPane();
}

export function closeFloatingWindow(win, onClose) {
  const record = win ? records.get(win) : null;
  if (!win || !record || record.closed) return false;
  record.closed = true;
  openWindows.delete(win);
  if (topLevelWindow === win) topLevelWindow = null;
  if (record.onResize) window.removeEventListener('resize', record.onResize);
  win.remove();
  const callback = typeof onClose === 'function' ? onClose : record.onClose;
  if (callback) {
    try {
      callback(win);
    } catch (error) {
      console.error('tool window close callback failed', error);
    }
  }
  const next = highestWindow();
  if (next) {
    topLevelWindow = next;
    focusFloatingWindow(next);
  } else {
    scheduleFocusAfterClose();
  }
  return true;
}

function isShown(el) {
  return !!el && !el.hidden && getComputedStyle(el).display !== 'none' && getComputedStyle(el).visibility !== 'hidden';
}

// Escape closes an open inline pop-up before the window itself.
function closeInlinePopup(event) {
  const win = getOpenFloatingWindow();
  const popups = win ? win.querySelectorAll('.fr-combo .fr-history-popup') : [];
  for (const popup of popups) {
    if (!isShown(popup)) continue;
    const combo = popup.closest('.fr-combo');
    const field = combo ? combo.querySelector('input, textarea') : null;
    popup.hidden = true;
    popup.classList.remove('open', 'visible');
    if (field) {
      const { selectionStart, selectionEnd } = field;
      focusElement(field);
      try {
        field.setSelectionRange(selectionStart, selectionEnd);
      } catch {
        // not a text field
      }
    }
    return true;
  }
  const target = event.target && event.target.nodeType === 1 ? event.target : null;
  for (const panel of document.querySelectorAll('.pref-font-panel')) {
    if (!isShown(panel)) continue;
    const picker = panel.closest('.pref-font-picker') || panel.parentElement;
    const button = picker ? picker.querySelector('.pref-font-picker-button') : null;
    if (!target || !(panel.contains(target) || (button && button.contains(target)))) continue;
    panel.hidden = true;
    panel.classList.remove('open');
    if (button) focusElement(button);
    return true;
  }
  return false;
}

// The body's controls come first, so Tab from the document lands on the tool's own first control;
// the header's slider and close button follow.
function toolWindowTabOrder(win) {
  const body = win.querySelector('.floating-body');
  const header = win.querySelector('.floating-header');
  if (!body || !header) return focusableElements(win);
  return [...focusableElements(body), ...focusableElements(header)];
}

function onFloatingKeyDown(event) {
  if (event.defaultPrevented || !openWindows.size || hasActiveBlockingModal()) return;
  const win = getOpenFloatingWindow();
  if (!win) return;
  if (event.key === 'Escape') {
    if (event.isComposing) return;
    event.preventDefault();
    if (!closeInlinePopup(event)) closeFloatingWindow(win);
    return;
  }
  if (event.key === 'Tab' && !event.altKey && !event.ctrlKey && !event.metaKey) {
    event.preventDefault();
    const list = toolWindowTabOrder(win);
    if (!list.length) {
      focusElement(win);
      return;
    }
    const active = document.activeElement;
    const index = win.contains(active) ? list.indexOf(active) : -1;
    let next;
    if (event.shiftKey) next = index <= 0 ? list[list.length - 1] : list[index - 1];
    else next = index === -1 || index === list.length - 1 ? list[0] : list[index + 1];
    focusFloatingWindow(win);
    focusElement(next);
  }
}

function onWindowFocus() {
  if (hasActiveBlockingModal()) {
    focusTopBlockingModal();
    return;
  }
  const win = getOpenFloatingWindow();
  if (!win) return;
  win.classList.remove('floating-inactive');
  if (!win.contains(document.activeElement)) focusFloatingWindow(win);
}

function installWindowFocusHandler() {
  if (focusListenerInstalled || typeof window === 'undefined') return;
  focusListenerInstalled = true;
  window.addEventListener('focus', onWindowFocus);
}

// Installed as soon as a page loads this module, right after the dialog key router.
export function installFloatingKeyHandler() {
  if (keyListenerInstalled || typeof document === 'undefined') return;
  keyListenerInstalled = true;
  document.addEventListener('keydown', onFloatingKeyDown, true);
  for (const name of ['keydown', 'mousedown', 'compositionstart']) document.addEventListener(name, dropCloseFocusOnInput, true);
}

if (typeof document !== 'undefined' && typeof document.addEventListener === 'function') installFloatingKeyHandler();
