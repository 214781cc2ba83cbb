// Private undo and redo of the find tools' text inputs, and the history drop-downs under them.
import { setStatusMessage } from '../statusBar.js';
import { getPreferences, normalizeSearchHistoryLimit } from '../preferences.js';
import { historyComboValues } from './engine.js';

export const INPUT_HISTORY_LIMIT = 20;
export const COMBO_ARROW_ZONE_PX = 34;

const inputHistories = new WeakMap();

function focusAtEnd(input) {
  try {
    input.focus({ preventScroll: true });
  } catch {
    input.focus();
  }
  const end = input.value.length;
  try {
    input.setSelectionRange(end, end);
  } catch {
    // not a text input
  }
}

export function initInputHistory(input) {
  if (!input || inputHistories.has(input)) return inputHistories.get(input) || null;
  const record = { undo: [input.value], redo: [], last: input.value, applying: false };
  inputHistories.set(input, record);
  input.addEventListener('input', () => {
    if (record.applying || input.value === record.last) return;
    record.undo.push(input.value);
    if (record.undo.length > INPUT_HISTORY_LIMIT) record.undo.shift();
    record.redo = [];
    record.last = input.value;
  });
  return record;
}

function setHistoryValue(input, record, value) {
  record.applying = true;
  try {
    input.value = value;
    record.last = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  } finally {
    record.applying = false;
  }
  focusAtEnd(input);
}

export function applyInputHistory(input, command) {
  const record = inputHistories.get(input) || initInputHistory(input);
  if (!record) return false;
  if (command === 'redo') {
    if (!record.redo.length) {
      setStatusMessage('입력칸 다시 실행할 내용 없음');
      return false;
    }
    const value = record.redo.pop();
    record.undo.push(value);
    if (record.undo.length > INPUT_HISTORY_LIMIT) record.undo.shift();
    setHistoryValue(input, record, value);
    return true;
  }
  if (record.undo.length <= 1) {
    setStatusMessage('입력칸 실행취소할 내용 없음');
    return false;
  }
  record.redo.push(record.undo.pop());
  setHistoryValue(input, record, record.undo[record.undo.length - 1]);
  return true;
}

// ---- history drop-downs ----

function historyLimit() {
  try {
    return normalizeSearchHistoryLimit(getPreferences().searchHistoryLimit);
  } catch {
    return 10;
  }
}

export function closeCombosIn(root, except = null) {
  if (!root) return;
  for (const combo of root.querySelectorAll('.fr-combo')) {
    if (combo === except) continue;
    const popup = combo.querySelector('.fr-history-popup');
    if (popup && !popup.hidden) {
      popup.hidden = true;
      popup.replaceChildren();
    }
  }
}

// input: the combo's text input; kind: 'search' or 'line'; history(): the entries, newest first.
export function createHistoryCombo(input, { kind = 'search', history, onChoose } = {}) {
  const combo = document.createElement('div');
  combo.className = `fr-combo fr-combo-${kind}`;
  const arrow = document.createElement('span');
  arrow.className = 'fr-combo-arrow';
  arrow.setAttribute('aria-hidden', 'true');
  arrow.textContent = '▾';
  const popup = document.createElement('div');
  popup.className = 'fr-history-popup';
  popup.setAttribute('role', 'listbox');
  popup.hidden = true;
  input.classList.add('fr-combo-input');
  input.setAttribute('autocomplete', 'off');
  input.spellcheck = false;
  combo.append(input, arrow, popup);
  let active = -1;
  let values = [];

  const isOpen = () => !popup.hidden;
  const close = () => {
    popup.hidden = true;
    popup.replaceChildren();
    active = -1;
  };
  const markActive = () => {
    const items = popup.querySelectorAll('.fr-history-item');
    items.forEach((item, i) => item.classList.toggle('active', i === active));
    const item = items[active];
    if (item && typeof item.scrollIntoView === 'function') item.scrollIntoView({ block: 'nearest' });
  };
  const choose = (index) => {
    const value = values[index];
    if (value === undefined) return;
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    close();
    try {
      input.focus({ preventScroll: true });
    } catch {
      input.focus();
    }
    input.select();
    if (typeof onChoose === 'function') onChoose(value);
  };
  const open = (fromEnd = false) => {
    closeCombosIn(combo.closest('.floating-window') || document, combo);
    values = historyComboValues(input.value, typeof history === 'function' ? history() : [], historyLimit());
    const items = values.map((value, index) => {
      const item = document.createElement('div');
      item.className = 'fr-history-item';
      item.setAttribute('data-i18n-skip', '');
      item.setAttribute('role', 'option');
      item.textContent = value;
      item.addEventListener('mousedown', (event) => event.preventDefault());
      item.addEventListener('click', () => choose(index));
      return item;
    });
    if (!items.length) {
      const empty = document.createElement('div');
      empty.className = 'fr-history-empty';
      empty.textContent = kind === 'line' ? '최근 행 번호 없음' : '최근 검색어 없음';
      items.push(empty);
    }
    popup.replaceChildren(...items);
    popup.hidden = false;
    active = values.length ? (fromEnd ? values.length - 1 : 0) : -1;
    markActive();
  };

  input.addEventListener('mousedown', (event) => {
    const rect = input.getBoundingClientRect();
    if (event.button === 0 && event.clientX >= rect.right - COMBO_ARROW_ZONE_PX) {
      event.preventDefault();
      if (document.activeElement !== input) input.focus({ preventScroll: true });
      if (isOpen()) close();
      else open(false);
    } else if (isOpen()) {
      close();
    }
  });
  input.addEventListener('keydown', (event) => {
    if (event.isComposing) return;
    const plain = !event.altKey && !event.ctrlKey && !event.metaKey;
    if ((event.key === 'ArrowDown' || event.key === 'ArrowUp') && plain) {
      event.preventDefault();
      event.stopPropagation();
      const up = event.key === 'ArrowUp';
      if (!isOpen() || !values.length) {
        open(up);
        return;
      }
      active = (active + (up ? -1 : 1) + values.length) % values.length;
      markActive();
      return;
    }
    if (event.key === 'Enter' && plain && !event.shiftKey && isOpen() && active >= 0) {
      event.preventDefault();
      event.stopPropagation();
      choose(active);
    }
  });
  input.addEventListener('blur', () => {
    // a press on an item keeps the focus, so a blur means the user went elsewhere
    setTimeout(() => {
      if (document.activeElement !== input) close();
    }, 0);
  });
  return { combo, input, popup, open, close, isOpen };
}
