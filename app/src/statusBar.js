// Status bar: named slots in two boxes (code pane, editor pane), transient and sticky messages,
// and the information line in the editor pane's title.
import { translateRuntimeUiText, getRuntimeUiLanguage } from './uiLanguageRuntime.js';

const READY = '준비됨';
const CURSOR_WORDS = new Set(['코드창', '편집창', '메뉴바', '코드창 수정', '편집창 수정']);
const SUPPRESSED_TEXTS = new Set(['수정', 'Tab 이동은 비활성화됨', '창 비율 조절 중']);
const REPEAT_WINDOW_MS = 700;
const DEFAULT_TIMEOUT_MS = 1500;

const STANDARD_SLOTS = [
  ['mode', { label: '모드', value: '', order: 10, visible: false, type: 'mode' }],
  ['length', { label: '문서', value: '0자 / 1행', order: 20, visible: true, type: 'document' }],
  ['cursor', { label: '커서', value: '편집창', order: 30, visible: true, type: 'cursor' }],
  ['message', { label: '편집창', value: READY, order: 40, visible: true, type: 'info' }],
  ['codeMessage', { label: '코드창', value: READY, order: 45, visible: true, type: 'info' }],
  ['alert', { label: '주의', value: '', order: 50, visible: false, type: 'warning' }],
];

const CODE_BOX_SLOTS = new Set(['codeMessage']);

let elements = { root: null, slots: null, codeSlots: null, editorInfo: null };
const slots = new Map(); // id -> slot record; Map keeps insertion order for equal orders
const slotSeq = new Map();
let seqCounter = 0;
const timers = new Map();
const slotElements = new Map(); // id -> { el, label, value, sep, detail, key }
let stickyAlert = false;
// Alerts about a condition that lasts (writing keeps failing): one each by name, the latest shown
// in the alert slot whenever no passing alert is, until it is ended by name. Neither a key nor a
// command that succeeds ends one.
const lastingAlerts = new Map(); // id -> { text, type, detail }
let cursorLocation = '편집창';
let lastShownText = '';
let lastShownAt = -Infinity;
let lastDocumentInfo = null;
let lastInfoKey = '';
let languageListenerInstalled = false;
let initialised = false;
// Warnings and errors raised before the status bar exists (the settings load runs first at start-up)
// are shown once it is initialised.
const pendingAlerts = [];
const MAX_PENDING_ALERTS = 5;

// Time and timers go through one clock, which the tests replace with a fake one.
const SYSTEM_CLOCK = {
  now: () => Date.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (id) => clearTimeout(id),
};
let clock = SYSTEM_CLOCK;

export function setStatusBarClock(next) {
  clock = next ? { ...SYSTEM_CLOCK, ...next } : SYSTEM_CLOCK;
}

function now() {
  return clock.now();
}

function asText(value) {
  return value === undefined || value === null ? '' : String(value);
}

function makeSlot(config = {}) {
  return {
    label: asText(config.label),
    value: asText(config.value),
    order: Number.isFinite(Number(config.order)) && config.order !== null && config.order !== '' ? Number(config.order) : 100,
    visible: config.visible !== false,
    type: config.type ? String(config.type) : 'info',
    tone: config.tone ? String(config.tone) : '',
    detail: asText(config.detail),
    className: asText(config.className),
  };
}

function slotKey(slot) {
  return [slot.label, slot.value, slot.order, slot.visible, slot.type, slot.tone, slot.detail, slot.className]
    .map(String)
    .join('\u0001');
}

function getElement(value, id) {
  if (value && typeof value === 'object') return value;
  if (typeof document === 'undefined') return null;
  if (typeof value === 'string' && value) return document.getElementById(value);
  return id ? document.getElementById(id) : null;
}

export function initStatusBar({ root, message, slots: slotsBox, codeSlots, editorInfo } = {}) {
  elements = {
    root: getElement(root, 'statusBar'),
    slots: getElement(slotsBox, 'statusSlots'),
    codeSlots: getElement(codeSlots, 'codeStatusSlots'),
    editorInfo: getElement(editorInfo, 'editorFileStatus'),
  };
  const oldMessage = getElement(message, 'statusMessage');
  if (elements.root) elements.root.classList.add('status-bar-slotted');
  if (oldMessage && oldMessage !== elements.slots && oldMessage !== elements.codeSlots) {
    oldMessage.textContent = '';
    oldMessage.hidden = true;
  }
  for (const timer of timers.values()) clock.clearTimeout(timer);
  timers.clear();
  slotElements.clear();
  if (elements.slots) elements.slots.textContent = '';
  if (elements.codeSlots) elements.codeSlots.textContent = '';
  for (const [id, config] of STANDARD_SLOTS) registerStatusSlot(id, config);
  stickyAlert = false;
  lastInfoKey = '';
  initialised = true;
  alertEnded();
  for (const [text, options] of pendingAlerts.splice(0)) setStatusMessage(text, options);
  if (!languageListenerInstalled && typeof document !== 'undefined') {
    languageListenerInstalled = true;
    document.addEventListener('glossmith:language-changed', () => {
      redrawAll(true);
      if (lastDocumentInfo) {
        lastInfoKey = '';
        drawEditorInfo(lastDocumentInfo);
      }
    });
  }
  return elements;
}

export function registerStatusSlot(id, config = {}) {
  const key = String(id);
  slots.set(key, makeSlot(config));
  if (!slotSeq.has(key)) slotSeq.set(key, seqCounter++);
  redrawBox(boxOf(key));
}

export function setStatusSlot(id, value, config = {}) {
  const key = String(id);
  const current = slots.get(key) || makeSlot({});
  const merged = { ...current };
  const cfg = config || {};
  for (const field of ['label', 'detail', 'className']) if (field in cfg) merged[field] = asText(cfg[field]);
  if ('order' in cfg && Number.isFinite(Number(cfg.order))) merged.order = Number(cfg.order);
  if ('visible' in cfg) merged.visible = cfg.visible !== false;
  if ('type' in cfg) merged.type = cfg.type ? String(cfg.type) : 'info';
  if ('tone' in cfg) merged.tone = cfg.tone ? String(cfg.tone) : '';
  if (value !== undefined) merged.value = asText(value);
  if (slots.has(key) && slotKey(current) === slotKey(merged)) return false;
  slots.set(key, merged);
  if (!slotSeq.has(key)) slotSeq.set(key, seqCounter++);
  redrawBox(boxOf(key));
  return true;
}

export function getStatusSlot(id) {
  const slot = slots.get(String(id));
  return slot ? { ...slot } : null;
}

function boxOf(id) {
  return CODE_BOX_SLOTS.has(id) ? 'code' : 'editor';
}

function redrawAll(force = false) {
  if (force) for (const entry of slotElements.values()) entry.key = '';
  redrawBox('editor');
  redrawBox('code');
}

function drawSlotElement(id, slot) {
  let entry = slotElements.get(id);
  if (!entry) {
    const el = document.createElement('span');
    const label = document.createElement('span');
    label.className = 'status-slot-label';
    const value = document.createElement('span');
    value.className = 'status-slot-value';
    el.append(label, value);
    entry = { el, label, value, sep: null, detail: null, key: '' };
    slotElements.set(id, entry);
  }
  const key = slotKey(slot);
  if (entry.key === key) return entry.el;
  entry.key = key;
  const el = entry.el;
  el.className = ['status-slot', ...slot.className.split(/\s+/).filter(Boolean)].join(' ');
  el.dataset.slot = id;
  el.dataset.type = slot.type;
  if (slot.tone) el.dataset.tone = slot.tone;
  else delete el.dataset.tone;
  // a count that changes on every key leaves its label alone
  const label = `${translateRuntimeUiText(slot.label)}:`;
  if (entry.label.textContent !== label) entry.label.textContent = label;
  const value = translateRuntimeUiText(slot.value);
  if (entry.value.textContent !== value) entry.value.textContent = value;
  if (slot.detail) {
    if (!entry.sep) {
      entry.sep = document.createElement('span');
      entry.sep.className = 'status-slot-separator';
      entry.sep.textContent = '·';
      entry.detail = document.createElement('span');
      entry.detail.className = 'status-slot-detail';
    }
    entry.detail.textContent = translateRuntimeUiText(slot.detail);
    if (entry.sep.parentNode !== el) el.append(entry.sep, entry.detail);
  } else if (entry.sep && entry.sep.parentNode === el) {
    entry.sep.remove();
    entry.detail.remove();
  }
  return el;
}

function redrawBox(box) {
  if (typeof document === 'undefined') return;
  const container = box === 'code' ? elements.codeSlots : elements.slots;
  if (!container) return;
  const shown = [];
  for (const [id, slot] of slots) {
    if (boxOf(id) !== box) continue;
    if (slot.visible && slot.value !== '') shown.push([id, slot]);
  }
  shown.sort((a, b) => a[1].order - b[1].order || slotSeq.get(a[0]) - slotSeq.get(b[0]));
  const wanted = shown.map(([id, slot]) => drawSlotElement(id, slot));
  // Detach slots that are no longer shown, then put the rest in order (moving only what is out of place).
  for (const child of Array.from(container.children)) {
    if (!wanted.includes(child)) child.remove();
  }
  wanted.forEach((el, index) => {
    if (container.children[index] !== el) container.insertBefore(el, container.children[index] || null);
  });
}

function clearTimer(id) {
  const timer = timers.get(id);
  if (timer !== undefined) {
    clock.clearTimeout(timer);
    timers.delete(id);
  }
}

export function setCursorLocation(location) {
  const text = asText(location).trim();
  let value;
  if (text === 'code' || text === '코드창' || text === '코드창 수정') value = '코드창';
  else if (text === 'editor' || text === '편집창' || text === '편집창 수정') value = '편집창';
  else if (text === 'menu' || text === '메뉴바') value = '메뉴바';
  else value = text || '편집창';
  cursorLocation = value;
  setStatusSlot('cursor', value, { visible: true });
}

export function getCursorLocation() {
  return cursorLocation;
}

function resetMessageSlot() {
  clearTimer('message');
  setStatusSlot('message', READY, { label: '편집창', order: 40, visible: true, type: 'info', detail: '' });
}

// `detail` is a second text shown after the message (each part translated on its own).
export function setStatusMessage(text, { type, timeout, sticky, label, force, detail } = {}) {
  const value = asText(text).trim();
  if (value === '' || value === READY) {
    resetMessageSlot();
    return;
  }
  if (CURSOR_WORDS.has(value)) {
    setCursorLocation(value);
    return;
  }
  const kind = type ? String(type) : 'info';
  if (!initialised && (kind === 'error' || kind === 'warning')) {
    if (pendingAlerts.length < MAX_PENDING_ALERTS) pendingAlerts.push([value, { type, timeout, sticky, label, force, detail }]);
    return;
  }
  if (!force && kind !== 'error' && kind !== 'warning' && !sticky) {
    if (SUPPRESSED_TEXTS.has(value) || value.startsWith('창 비율 조절 중')) return;
    const t = now();
    if (value === lastShownText && t - lastShownAt < REPEAT_WINDOW_MS) return;
    lastShownText = value;
    lastShownAt = t;
  }
  const alertChannel = kind === 'error' || kind === 'warning';
  if (kind === 'success') endStandingAlert();
  const channel = alertChannel ? 'alert' : 'message';
  const keep = !!sticky || kind === 'error';
  let shownLabel = label;
  if (!shownLabel) {
    if (kind === 'error') shownLabel = '오류';
    else if (kind === 'warning') shownLabel = '주의';
    else if (kind === 'success') shownLabel = '완료';
    else shownLabel = '작업';
  }
  if (alertChannel) stickyAlert = keep;
  clearTimer(channel);
  setStatusSlot(channel, value, {
    label: shownLabel,
    order: alertChannel ? 50 : 40,
    visible: true,
    type: kind,
    detail: asText(detail),
  });
  const delay = timeout === undefined || timeout === null ? DEFAULT_TIMEOUT_MS : Number(timeout);
  if (!keep && delay > 0) {
    timers.set(
      channel,
      clock.setTimeout(() => {
        timers.delete(channel);
        if (channel === 'message') {
          setStatusSlot('message', READY, { label: '편집창', order: 40, visible: true, type: 'info', detail: '' });
        } else {
          alertEnded();
        }
      }, delay),
    );
  }
}

export function setErrorMessage(text) {
  setStatusMessage(text, { type: 'error', sticky: true });
}

export function setCodeStatusMessage(text = READY, { type, tone, detail } = {}) {
  const value = asText(text).trim() || READY;
  const kind = type ? String(type) : 'info';
  setStatusSlot('codeMessage', value, {
    label: '코드창',
    order: 45,
    visible: true,
    type: kind,
    tone: tone || (kind === 'warning' ? 'warning' : ''),
    detail: asText(detail),
  });
}

// An error or warning kept standing ends with the next user action and with the next command that
// succeeds (its success replaces it).
export function endStandingAlert() {
  if (!stickyAlert) return;
  stickyAlert = false;
  clearTimer('alert');
  alertEnded();
}

function alertLabel(kind) {
  return kind === 'error' ? '오류' : '주의';
}

// The alert slot once a passing alert is over: the latest lasting alert, else nothing.
function alertEnded() {
  const latest = [...lastingAlerts.values()].pop();
  if (!latest) {
    setStatusSlot('alert', undefined, { visible: false });
    return;
  }
  setStatusSlot('alert', latest.text, { label: alertLabel(latest.type), order: 50, visible: true, type: latest.type, detail: latest.detail });
}

// Shows `text` at once and keeps it (or brings it back after other alerts) until
// endLastingAlert(id). A second call with the same id replaces its text.
export function setLastingAlert(id, text, { type, detail } = {}) {
  const key = String(id);
  const kind = type === 'error' ? 'error' : 'warning';
  lastingAlerts.delete(key);
  lastingAlerts.set(key, { text: asText(text).trim(), type: kind, detail: asText(detail) });
  if (!initialised) return;
  stickyAlert = false;
  clearTimer('alert');
  alertEnded();
}

// The condition is over: its alert goes (a passing alert on show stays until its own end).
export function endLastingAlert(id) {
  const key = String(id);
  const entry = lastingAlerts.get(key);
  if (!entry) return;
  lastingAlerts.delete(key);
  if (!initialised) return;
  const slot = slots.get('alert');
  if (slot && slot.visible && slot.value === entry.text && !stickyAlert && !timers.has('alert')) alertEnded();
}

export function beginUserAction() {
  endStandingAlert();
}

export function formatCount(value) {
  const n = Math.trunc(Number(value) || 0);
  const sign = n < 0 ? '-' : '';
  return sign + String(Math.abs(n)).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

function countLineFeeds(text) {
  let count = 0;
  let index = text.indexOf('\n');
  while (index !== -1) {
    count += 1;
    index = text.indexOf('\n', index + 1);
  }
  return count;
}

export function setDocumentStatus(info = {}) {
  const data = info || {};
  const text = typeof data.text === 'string' ? data.text : '';
  const fastLarge = !!data.fastLarge;
  const lines = fastLarge ? Math.max(1, Math.trunc(Number(data.lineCount) || 0)) : countLineFeeds(text) + 1;
  const length = Number.isFinite(Number(data.length)) && data.length !== null && data.length !== undefined
    ? Number(data.length)
    : text.length;
  // a long document's line count and marks follow once counted (shown as they are, or not at all)
  const pending = fastLarge && !!data.countsPending;
  setStatusSlot('length', pending ? `${formatCount(length)}자` : `${formatCount(length)}자 / ${formatCount(lines)}행`, { label: '문서' });
  const hasPath = !!data.hasPath;
  const dirty = !!data.dirty;
  const record = {
    fileName: data.fileName === undefined || data.fileName === null || data.fileName === '' ? '저장되지 않음' : String(data.fileName),
    hasPath,
    dirty,
    saved: hasPath && !dirty,
    zeroWidth: fastLarge ? !!data.hasZeroWidth : text.includes('\u2060') || text.includes('\\u2060'),
    tab: fastLarge ? !!data.hasTab : text.includes('\t'),
    marksPending: pending,
  };
  lastDocumentInfo = record;
  drawEditorInfo(record);
}

function drawEditorInfo(record) {
  const el = elements.editorInfo;
  if (!el || typeof document === 'undefined') return;
  const key = [getRuntimeUiLanguage(), translateRuntimeUiText('저장되지 않음'), record.fileName, record.hasPath, record.dirty, record.saved, record.zeroWidth, record.tab, record.marksPending].join('\u0001');
  if (key === lastInfoKey) return;
  lastInfoKey = key;
  const tr = translateRuntimeUiText;
  const file = document.createElement('span');
  file.className = record.hasPath ? 'editor-file-name' : 'editor-file-unsaved';
  file.textContent = (record.hasPath ? record.fileName : tr('저장되지 않음')) + (record.dirty ? '*' : '');
  const zw = document.createElement('span');
  zw.className = record.zeroWidth ? 'zero-width-state has-zero-width' : 'zero-width-state';
  zw.textContent = tr(record.zeroWidth ? 'U+2060 삽입되어 있음' : 'U+2060 삽입되어있지 않음');
  const tab = document.createElement('span');
  tab.className = record.tab ? 'tab-state has-tab' : 'tab-state';
  tab.textContent = tr(record.tab ? '탭 삽입되어 있음' : '탭 삽입되어있지 않음');
  const parts = ['(', file];
  if (record.saved) parts.push(', ', tr('저장됨'));
  if (!record.marksPending) parts.push(' / ', zw, ' / ', tab);
  parts.push(')');
  el.replaceChildren(...parts);
}
