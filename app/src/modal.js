// Stacked blocking dialogs: messages, confirmations, one-field input and caller-built bodies.
import { registerBlockingModal, hasActiveBlockingModal, focusTopBlockingModal } from './blockingModalManager.js';
import { focusableElements, focusElement, buildTitledFrame } from './focusTools.js';
import { playDong } from './sound.js';

const stack = [];
let modalCounter = 0;
let keyRouterInstalled = false;

const EDGE_GAP = 18;
const TEXT_INPUT_TYPES = new Set([
  'text', 'search', 'email', 'number', 'password', 'tel', 'url', 'date', 'datetime-local', 'month', 'time', 'week',
]);

export function hasBlockingModal() {
  return stack.length > 0 || hasActiveBlockingModal();
}

function topEntry() {
  return stack.length ? stack[stack.length - 1] : null;
}

function getModalRoot() {
  let root = document.getElementById('modalRoot');
  if (!root) {
    root = document.createElement('div');
    root.id = 'modalRoot';
    root.className = 'modal-root';
    root.hidden = true;
    document.body.appendChild(root);
  }
  root.classList.add('modal-root');
  return root;
}

function stripWhitespace(text) {
  return String(text === undefined || text === null ? '' : text).replace(/\s+/g, '');
}

function buttonLabel(button) {
  if (button.text !== undefined && button.text !== null) return String(button.text);
  if (button.html !== undefined && button.html !== null) {
    const scratch = document.createElement('div');
    scratch.innerHTML = String(button.html);
    return scratch.textContent || '';
  }
  return '';
}

// Shortcut letters: the button's own, else inferred from the usual Korean labels.
export function inferShortcutKeys(labels) {
  const names = labels.map(stripWhitespace);
  const keys = names.map(() => '');
  const isYes = (name) => name === '확인' || name === '예';
  const isNo = (name) => name === '취소' || name === '아니오';
  if (names.length === 1) {
    if (isYes(names[0])) keys[0] = 'y';
  } else if (names.length === 2) {
    names.forEach((name, index) => {
      if (isYes(name)) keys[index] = 'y';
      else if (isNo(name)) keys[index] = 'n';
    });
  } else if (names.length === 3) {
    const sorted = names.slice().sort();
    const wanted = ['예', '아니오', '취소'].sort();
    if (sorted.every((name, index) => name === wanted[index])) {
      names.forEach((name, index) => {
        keys[index] = name === '예' ? 'y' : name === '아니오' ? 'n' : 'c';
      });
    }
  }
  return keys;
}

export function displayTitle(title) {
  const text = title === undefined || title === null ? '' : String(title);
  return text.endsWith('..') ? text.slice(0, -2) : text;
}

function viewportSize() {
  const el = document.documentElement;
  return { width: el.clientWidth || window.innerWidth, height: el.clientHeight || window.innerHeight };
}

function keepInsideViewport(win, left, top) {
  const { width, height } = viewportSize();
  const w = win.offsetWidth;
  const h = win.offsetHeight;
  const x = Math.max(0, Math.min(left, width - w));
  const y = Math.max(0, Math.min(top, height - h));
  win.style.left = `${Math.round(x)}px`;
  win.style.top = `${Math.round(y)}px`;
}

function centreWindow(win) {
  const { width, height } = viewportSize();
  const left = Math.max(EDGE_GAP, (width - win.offsetWidth) / 2);
  const top = Math.max(EDGE_GAP, (height - win.offsetHeight) / 2);
  keepInsideViewport(win, left, top);
}

function makeDraggable(header, win) {
  header.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || event.target !== header) return;
    event.preventDefault();
    const rect = win.getBoundingClientRect();
    const dx = event.clientX - rect.left;
    const dy = event.clientY - rect.top;
    const move = (e) => keepInsideViewport(win, e.clientX - dx, e.clientY - dy);
    const up = (e) => {
      document.removeEventListener('mousemove', move, true);
      document.removeEventListener('mouseup', up, true);
      keepInsideViewport(win, e.clientX - dx, e.clientY - dy);
    };
    document.addEventListener('mousemove', move, true);
    document.addEventListener('mouseup', up, true);
  });
}

function blinkWindow(win, withSound) {
  if (!win) return;
  win.classList.remove('modal-blink');
  void win.offsetWidth; // restart the animation
  win.classList.add('modal-blink');
  if (withSound) playDong();
}

export function pokeTopModal(sound = true) {
  const entry = topEntry();
  if (!entry) return false;
  blinkWindow(entry.win, sound !== false);
  focusTopBlockingModal();
  return true;
}

function buildButton(def, shortcut, isDefault) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'modal-button';
  if (def.className) button.className += ` ${def.className}`;
  button.dataset.modalValue = String(def.value === undefined ? '' : def.value);
  if (isDefault) {
    button.dataset.defaultButton = 'true';
    button.classList.add('primary');
  }
  if (shortcut) button.dataset.shortcutKey = shortcut;
  if (def.disabled) button.disabled = true;
  if (def.html !== undefined && def.html !== null && (def.text === undefined || def.text === null)) {
    button.innerHTML = String(def.html);
  } else {
    const label = document.createElement('span');
    label.className = 'modal-button-label';
    label.textContent = buttonLabel(def);
    button.appendChild(label);
    if (shortcut) {
      const letter = document.createElement('u');
      letter.textContent = shortcut.toUpperCase();
      button.append('(', letter, ')');
    }
  }
  return button;
}

// showModal: resolves with the pressed button's value, or "cancel" when dismissed.
export function showModal({
  title = '',
  body = '',
  buttons = [{ text: '확인', value: 'ok', default: true }],
  allowEsc = true,
  soundOnOpen = false,
  windowClass = '',
  onEscape = null,
  initialFocus = null,
} = {}) {
  installModalKeyRouter();
  const previousFocus = document.activeElement;
  const root = getModalRoot();
  root.hidden = false;
  root.classList.add('open');
  if (soundOnOpen) playDong();

  modalCounter += 1;
  const layer = document.createElement('div');
  layer.className = 'modal-layer';
  layer.tabIndex = -1;
  layer.dataset.modalId = String(modalCounter);
  layer.style.zIndex = String(modalCounter);

  const win = document.createElement('div');
  win.className = ['modal-window', ...String(windowClass || '').split(/\s+/).filter(Boolean)].join(' ');
  win.setAttribute('role', 'dialog');
  win.setAttribute('aria-modal', 'true');
  win.tabIndex = -1;

  const { header, closeButton, body: bodyEl } = buildTitledFrame({
    prefix: 'modal',
    title: displayTitle(title),
    content: body,
    closeClass: 'modal-close-button',
  });

  const footer = document.createElement('div');
  footer.className = 'modal-footer';
  const list = Array.isArray(buttons) ? buttons.filter(Boolean) : [];
  const inferred = inferShortcutKeys(list.map(buttonLabel));
  let defaultButton = null;
  const buttonEls = list.map((def, index) => {
    const own = def.shortcutKey ? String(def.shortcutKey).toLowerCase() : '';
    const shortcut = own || inferred[index];
    const isDefault = !!def.default || list.length === 1;
    const el = buildButton(def, shortcut, isDefault);
    if (isDefault && !defaultButton) defaultButton = el;
    return el;
  });
  footer.append(...buttonEls);
  if (list.length) win.append(header, bodyEl, footer);
  else win.append(header, bodyEl);
  layer.appendChild(win);
  root.appendChild(layer);

  let resolvePromise;
  const promise = new Promise((resolve) => {
    resolvePromise = resolve;
  });
  let finished = false;
  let unregister = null;
  const entry = {
    layer,
    win,
    footer,
    defaultButton,
    allowEsc: allowEsc !== false,
    onEscape: typeof onEscape === 'function' ? onEscape : null,
    finish(value) {
      if (finished) return;
      finished = true;
      const index = stack.indexOf(entry);
      if (index !== -1) stack.splice(index, 1);
      layer.remove();
      if (!stack.length) {
        root.hidden = true;
        root.classList.remove('open');
      }
      if (unregister) unregister();
      resolvePromise(value);
    },
  };
  buttonEls.forEach((el, index) => {
    el.addEventListener('click', () => entry.finish(list[index].value));
  });
  closeButton.addEventListener('click', () => entry.finish('cancel'));
  layer.addEventListener('mousedown', (event) => {
    if (win.contains(event.target)) return;
    event.preventDefault();
    event.stopPropagation();
    blinkWindow(win, true);
  });
  layer.addEventListener('contextmenu', (event) => event.preventDefault());

  stack.push(entry);
  unregister = registerBlockingModal({
    layer,
    win,
    onCancel: () => entry.finish('cancel'),
    allowEsc: entry.allowEsc,
    initialFocus: initialFocus || win.querySelector('[data-initial-focus]'),
    defaultFocus: defaultButton,
    restoreFocus: previousFocus,
  });
  makeDraggable(header, win);
  centreWindow(win);
  requestAnimationFrame(() => {
    if (!finished) centreWindow(win);
  });
  promise.modalLayer = layer;
  promise.close = (value = 'cancel') => entry.finish(value);
  return promise;
}

function messageBody(message) {
  const el = document.createElement('div');
  el.className = 'confirm-message';
  el.textContent = message === undefined || message === null ? '' : String(message);
  return el;
}

export async function showConfirmModal(message, { title = '확인' } = {}) {
  const answer = await showModal({
    title,
    body: messageBody(message),
    buttons: [
      { text: '확인', value: 'ok', default: true, shortcutKey: 'y' },
      { text: '취소', value: 'cancel', shortcutKey: 'n' },
    ],
    soundOnOpen: true,
  });
  return answer === 'ok';
}

export async function showAlertModal(message, { title = '알림' } = {}) {
  await showModal({
    title,
    body: messageBody(message),
    buttons: [{ text: '확인', value: 'ok', default: true, shortcutKey: 'y' }],
    soundOnOpen: true,
  });
}

export async function showInputModal({ title = '', label = '', defaultValue = '', placeholder = '', maxLength } = {}) {
  const body = document.createElement('div');
  body.className = 'modal-input-body';
  const id = `modalInput${modalCounter + 1}`;
  if (label) {
    const labelEl = document.createElement('label');
    labelEl.className = 'modal-input-label';
    labelEl.htmlFor = id;
    labelEl.textContent = String(label);
    body.appendChild(labelEl);
  }
  const input = document.createElement('input');
  input.type = 'text';
  input.id = id;
  input.className = 'modal-input';
  input.autocomplete = 'off';
  input.spellcheck = false;
  input.value = defaultValue === undefined || defaultValue === null ? '' : String(defaultValue);
  if (placeholder) input.placeholder = String(placeholder);
  const limit = Number(maxLength);
  if (Number.isFinite(limit) && limit > 0) input.maxLength = Math.floor(limit);
  input.dataset.initialFocus = 'true';
  input.dataset.selectOnFocus = 'true';
  body.appendChild(input);
  let value = null;
  const pending = showModal({
    title,
    body,
    buttons: [
      { text: '확인', value: 'ok', default: true, shortcutKey: 'y' },
      { text: '취소', value: 'cancel', shortcutKey: 'n' },
    ],
    initialFocus: input,
  });
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.isComposing) {
      event.preventDefault();
      pending.close('ok');
    }
  });
  const answer = await pending;
  value = answer === 'ok' ? input.value : null;
  return value;
}

// ---------------------------------------------------------------------------------------------
// Keys of the top dialog

function isTextField(element, footer) {
  if (!element || element.nodeType !== 1) return false;
  if (footer && footer.contains(element)) return false;
  if (element.isContentEditable) return true;
  const tag = element.tagName;
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if (tag === 'INPUT') return TEXT_INPUT_TYPES.has((element.type || 'text').toLowerCase());
  return false;
}

function enabledFooterButtons(entry) {
  return Array.from(entry.footer.querySelectorAll('button')).filter((button) => !button.disabled);
}

function keyLetter(event) {
  if (typeof event.key === 'string' && event.key.length === 1) return event.key.toLowerCase();
  const match = /^Key([A-Z])$/.exec(event.code || '');
  return match ? match[1].toLowerCase() : '';
}

function stop(event) {
  event.preventDefault();
  event.stopPropagation();
  event.stopImmediatePropagation();
}

// The preferences window's font list closes on Escape before the dialog does.
function closeOpenFontPanel(entry, event) {
  const panels = entry.win.querySelectorAll('.pref-font-panel');
  for (const panel of panels) {
    if (panel.hidden || getComputedStyle(panel).display === 'none') continue;
    const picker = panel.closest('.pref-font-picker') || panel.parentElement;
    const button = picker ? picker.querySelector('.pref-font-picker-button') : null;
    panel.hidden = true;
    panel.classList.remove('open');
    if (button) {
      button.setAttribute('aria-expanded', 'false');
      focusElement(button);
    }
    stop(event);
    return true;
  }
  return false;
}

function onModalKeyDown(event) {
  const entry = topEntry();
  if (!entry) return;
  const active = document.activeElement;
  const inText = isTextField(active, entry.footer);
  const key = event.key;

  if (key === 'Escape') {
    if (entry.onEscape && entry.onEscape(event) === true) {
      stop(event);
      return;
    }
    if (closeOpenFontPanel(entry, event)) return;
    stop(event);
    if (entry.allowEsc) entry.finish('cancel');
    else blinkWindow(entry.win, true);
    return;
  }
  if (key === 'Tab') {
    stop(event);
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const list = focusableElements(entry.win);
    if (!list.length) {
      focusElement(entry.layer);
      return;
    }
    const index = list.indexOf(active);
    let next;
    if (event.shiftKey) next = index <= 0 ? list[list.length - 1] : list[index - 1];
    else next = index === -1 || index === list.length - 1 ? list[0] : list[index + 1];
    focusElement(next);
    return;
  }
  if ((key === 'ArrowLeft' || key === 'ArrowRight') && !event.altKey && !event.ctrlKey && !event.metaKey && !inText) {
    const buttons = enabledFooterButtons(entry);
    if (!buttons.length) return;
    stop(event);
    let index = buttons.indexOf(active);
    if (index === -1) index = buttons.indexOf(entry.defaultButton);
    if (index === -1) index = key === 'ArrowRight' ? -1 : 0;
    const step = key === 'ArrowRight' ? 1 : -1;
    focusElement(buttons[(index + step + buttons.length) % buttons.length]);
    return;
  }
  if (!event.ctrlKey && !event.metaKey && !event.shiftKey) {
    const letter = keyLetter(event);
    if (letter && (event.altKey || !inText)) {
      const button = enabledFooterButtons(entry).find((b) => b.dataset.shortcutKey === letter);
      if (button) {
        stop(event);
        button.click();
        return;
      }
    }
  }
  if (key === 'Enter' || key === ' ' || key === 'Spacebar') {
    if (event.isComposing) return;
    const buttons = enabledFooterButtons(entry);
    if (active && buttons.includes(active)) {
      stop(event);
      active.click();
      return;
    }
    if (!inText && entry.defaultButton && !entry.defaultButton.disabled) {
      // Enter or Space on other controls of the body (check boxes, links) keeps their own meaning.
      if (active && active !== entry.win && active !== entry.layer && entry.win.contains(active) && active.tagName !== 'BODY') {
        if (key === ' ' || active.tagName === 'A' || active.tagName === 'BUTTON') return;
      }
      stop(event);
      entry.defaultButton.click();
    }
  }
}

// Installed as soon as a page loads this module, so it runs ahead of the page's other key handling.
export function installModalKeyRouter() {
  if (keyRouterInstalled || typeof document === 'undefined') return;
  keyRouterInstalled = true;
  document.addEventListener('keydown', onModalKeyDown, true);
}

if (typeof document !== 'undefined' && typeof document.addEventListener === 'function') installModalKeyRouter();
