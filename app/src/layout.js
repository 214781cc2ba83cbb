// Pane layouts of the document area and the splitter between the code view and the editor view.
import * as preferences from './preferences.js';
import * as statusBar from './statusBar.js';
import * as lineNumbers from './lineNumbers.js';

export const LAYOUT_MODE_TABLE = Object.freeze([
  Object.freeze({ id: 'right-editor', modeLabel: '좌측 편집창' }),
  Object.freeze({ id: 'split', modeLabel: '우측 편집창' }),
  Object.freeze({ id: 'bottom-code', modeLabel: '상단 편집창' }),
  Object.freeze({ id: 'vertical', modeLabel: '하단 편집창' }),
  Object.freeze({ id: 'editor-only', modeLabel: '편집창만' }),
  Object.freeze({ id: 'code-only', modeLabel: '코드창만' }),
]);

export const LAYOUT_CLASSES = Object.freeze([
  'layout-right-editor', 'layout-vertical', 'layout-bottom-code', 'layout-editor-only', 'layout-code-only',
]);

const SIDE_MIN = 15;
const SIDE_MAX = 80;
const STACK_MIN = 10;
const STACK_MAX = 75;
const CODE_MIN_PX = 140;
const EDITOR_MIN_PX = 220;
const SPLITTER_PX = 7;
const DRAG_THRESHOLD_PX = 2;

const SHARES = Object.freeze({
  side: { variable: '--left-pane-width', preference: 'leftPanePercent', fallback: 30 },
  vertical: { variable: '--vertical-code-height', preference: 'verticalCodePercent', fallback: 20 },
  bottom: { variable: '--bottom-code-height', preference: 'bottomCodePercent', fallback: 20 },
});

const SPLITTER_TIP_ACTIVE = '드래그해서 코드창/편집창 비율 조절';
const SPLITTER_TIP_INACTIVE = '현재 레이아웃에서는 분할선이 비활성화됩니다.';

let currentMode = 'right-editor';
let layoutElement = null;
let splitterElement = null;
let modeSelect = null;
let drag = null;
let initialized = false;

// ---- pure rules ----

export function normalizeLayoutModeId(mode) {
  return LAYOUT_MODE_TABLE.some((row) => row.id === mode) ? mode : 'right-editor';
}

export function getLayoutModeLabels() {
  return LAYOUT_MODE_TABLE.map((row) => ({ id: row.id, label: row.modeLabel }));
}

export function layoutModeLabel(mode) {
  return LAYOUT_MODE_TABLE.find((row) => row.id === normalizeLayoutModeId(mode)).modeLabel;
}

export function isSideBySideMode(mode) {
  return mode === 'right-editor' || mode === 'split';
}

export function isStackedMode(mode) {
  return mode === 'bottom-code' || mode === 'vertical';
}

export function isSinglePaneMode(mode) {
  return mode === 'editor-only' || mode === 'code-only';
}

// Which share a mode drags: 'side', 'vertical', 'bottom', or null for the single-pane layouts.
export function shareKindForMode(mode) {
  if (isSideBySideMode(mode)) return 'side';
  if (mode === 'vertical') return 'vertical';
  if (mode === 'bottom-code') return 'bottom';
  return null;
}

function clamp(value, low, high) {
  return Math.min(high, Math.max(low, value));
}

// Bounds of the side share in percent for a document area W pixels wide.
export function sideShareBounds(width) {
  const w = Math.max(1, Number(width) || 0);
  const minimum = clamp(Math.max(SIDE_MIN, ((CODE_MIN_PX + SPLITTER_PX) / w) * 100), SIDE_MIN, SIDE_MAX);
  const maximum = clamp(Math.min(SIDE_MAX, 100 - ((EDITOR_MIN_PX + SPLITTER_PX) / w) * 100), SIDE_MIN, SIDE_MAX);
  return { minimum, maximum };
}

export function clampSideShare(share, width) {
  const { minimum, maximum } = sideShareBounds(width);
  const value = Number.isFinite(Number(share)) ? Number(share) : SHARES.side.fallback;
  return clamp(clamp(value, minimum, Math.max(minimum, maximum)), SIDE_MIN, SIDE_MAX);
}

export function clampStackShare(share) {
  const value = Number.isFinite(Number(share)) ? Number(share) : 20;
  return clamp(value, STACK_MIN, STACK_MAX);
}

export function clampShare(kind, share, width) {
  return kind === 'side' ? clampSideShare(share, width) : clampStackShare(share);
}

export function formatShare(share) {
  return `${Number(share).toFixed(1)}%`;
}

function roundShare(share) {
  return Math.round(Number(share) * 10) / 10;
}

// New share after a drag of delta pixels along an axis of size pixels. The code view lies right
// of or below the splitter in right-editor and bottom-code, so a positive delta shrinks it there.
export function draggedShare(mode, startShare, delta, size) {
  const span = Math.max(1, Number(size) || 0);
  const change = (Number(delta) / span) * 100;
  return mode === 'right-editor' || mode === 'bottom-code' ? startShare - change : startShare + change;
}

export function layoutCommandLabel(mode, defaultMode) {
  const id = normalizeLayoutModeId(mode);
  let text;
  if (id === 'editor-only') text = '편집창만 보기';
  else if (id === 'code-only') text = '코드창만 보기';
  else text = `${layoutModeLabel(id)}으로 보기`;
  if (id === normalizeLayoutModeId(defaultMode)) text += ' (현재 기본값)';
  return text;
}

// ---- page side ----

function prefs() {
  try {
    return preferences.getPreferences() || {};
  } catch {
    return {};
  }
}

function defaultLayoutMode() {
  const p = prefs();
  return normalizeLayoutModeId(p.defaultLayoutMode || p.layoutMode || 'right-editor');
}

function say(text) {
  statusBar.setStatusMessage(text);
}

function root() {
  return document.documentElement;
}

function nextFrame(callback) {
  const raf = globalThis.requestAnimationFrame;
  if (typeof raf === 'function') raf(callback);
  else setTimeout(callback, 16);
}

function updateLineNumbersSoon() {
  nextFrame(() => {
    try {
      lineNumbers.updateLineNumbers();
    } catch (error) {
      console.error('line numbers update failed', error);
    }
  });
}

function areaWidth() {
  return Math.max(1, layoutElement ? layoutElement.getBoundingClientRect().width : 0);
}

function areaStackHeight() {
  if (!layoutElement) return 1;
  const tabs = layoutElement.querySelector('#documentTabs, .document-tabs');
  const tabsHeight = tabs ? tabs.getBoundingClientRect().height : 0;
  return Math.max(1, layoutElement.getBoundingClientRect().height - tabsHeight);
}

// The share the user asked for (preference, drag, reset), before any clamping to the current width.
// A resize re-clamps this one, so a window that was briefly narrow (or created hidden, at a tiny
// size) gets the user's share back when it grows again.
const requestedShares = {};

function setShare(kind, share, { requested = true } = {}) {
  if (requested) requestedShares[kind] = share;
  const value = clampShare(kind, share, areaWidth());
  root().style.setProperty(SHARES[kind].variable, formatShare(value));
  return value;
}

function readShare(kind) {
  const text = getComputedStyle(root()).getPropertyValue(SHARES[kind].variable);
  const value = parseFloat(String(text || '').trim());
  return Number.isFinite(value) ? value : SHARES[kind].fallback;
}

export function getCurrentLayoutMode() {
  return currentMode;
}

function updateSelectOptions() {
  if (!modeSelect) return;
  const defaultMode = defaultLayoutMode();
  const kept = modeSelect.value;
  modeSelect.textContent = '';
  for (const row of LAYOUT_MODE_TABLE) {
    const option = document.createElement('option');
    option.value = row.id;
    option.textContent = row.id === defaultMode ? `${row.modeLabel} (기본값)` : row.modeLabel;
    modeSelect.appendChild(option);
  }
  if (kept) modeSelect.value = kept;
  modeSelect.value = currentMode;
}

function updateLayoutMenuCommands() {
  const defaultMode = defaultLayoutMode();
  document.querySelectorAll('.layout-menu-command[data-layout-mode]').forEach((item) => {
    const mode = normalizeLayoutModeId(item.dataset.layoutMode);
    let label = item.querySelector('.menu-command-label');
    if (!label) {
      item.textContent = '';
      label = document.createElement('span');
      label.className = 'menu-command-label';
      item.appendChild(label);
    }
    const text = layoutCommandLabel(mode, defaultMode);
    if (label.textContent !== text) label.textContent = text;
    if (!item.querySelector('.layout-check-mark')) {
      const mark = document.createElement('span');
      mark.className = 'layout-check-mark';
      mark.setAttribute('aria-hidden', 'true');
      item.appendChild(mark);
    }
    item.classList.toggle('current-layout-mode', mode === currentMode);
  });
}

function resetPaneTitles() {
  if (!layoutElement) return;
  const codeTitle = layoutElement.querySelector('.code-pane > .pane-title');
  if (codeTitle && codeTitle.textContent !== '코드창') codeTitle.textContent = '코드창';
  const editorTitle = layoutElement.querySelector('.editor-pane .editor-title-main');
  if (editorTitle && editorTitle.textContent !== '편집창') editorTitle.textContent = '편집창';
}

export function applyLayoutMode(mode, { announce = true } = {}) {
  currentMode = normalizeLayoutModeId(mode);
  const wanted = currentMode === 'split' ? null : `layout-${currentMode}`;
  const statusRoot = document.getElementById('statusBar');
  for (const element of [layoutElement, statusRoot]) {
    if (!element) continue;
    for (const name of LAYOUT_CLASSES) element.classList.toggle(name, name === wanted);
  }
  resetPaneTitles();
  if (splitterElement) {
    splitterElement.setAttribute('aria-orientation', isSideBySideMode(currentMode) ? 'vertical' : 'horizontal');
    splitterElement.title = isSinglePaneMode(currentMode) ? SPLITTER_TIP_INACTIVE : SPLITTER_TIP_ACTIVE;
  }
  updateSelectOptions();
  updateLayoutMenuCommands();
  updateLineNumbersSoon();
  if (announce) say(`레이아웃: ${layoutModeLabel(currentMode)}`);
  return currentMode;
}

export function applyDefaultLayoutMode() {
  const mode = defaultLayoutMode();
  applyLayoutMode(mode, { announce: true });
  say(`기본값 레이아웃으로 전환: ${layoutModeLabel(mode)}`);
  return mode;
}

function writeSharePreference(kind, share) {
  try {
    preferences.setPreferences({ [SHARES[kind].preference]: roundShare(share) });
  } catch (error) {
    console.error('layout share could not be stored', error);
  }
}

function endDrag(pointerId) {
  document.body.classList.remove('dragging-splitter', 'dragging-splitter-y');
  if (splitterElement && pointerId !== undefined) {
    try {
      if (splitterElement.hasPointerCapture(pointerId)) splitterElement.releasePointerCapture(pointerId);
    } catch {
      // capture already gone
    }
  }
  const finished = drag;
  drag = null;
  return finished;
}

function onPointerDown(event) {
  if (event.button !== 0 || isSinglePaneMode(currentMode)) return;
  const kind = shareKindForMode(currentMode);
  const side = kind === 'side';
  drag = {
    pointerId: event.pointerId,
    mode: currentMode,
    kind,
    startX: event.clientX,
    startY: event.clientY,
    startShare: readShare(kind),
    size: side ? areaWidth() : areaStackHeight(),
    share: null,
    begun: false,
  };
  try {
    splitterElement.setPointerCapture(event.pointerId);
  } catch {
    // some pointers cannot be captured; the drag still follows the splitter
  }
  event.preventDefault();
}

function onPointerMove(event) {
  if (!drag || event.pointerId !== drag.pointerId) return;
  const side = drag.kind === 'side';
  const delta = side ? event.clientX - drag.startX : event.clientY - drag.startY;
  if (!drag.begun) {
    if (Math.abs(delta) < DRAG_THRESHOLD_PX) return;
    drag.begun = true;
    document.body.classList.add(side ? 'dragging-splitter' : 'dragging-splitter-y');
  }
  drag.share = setShare(drag.kind, draggedShare(drag.mode, drag.startShare, delta, drag.size));
  updateLineNumbersSoon();
}

function onPointerUp(event) {
  if (!drag || event.pointerId !== drag.pointerId) return;
  const finished = endDrag(event.pointerId);
  if (!finished.begun) return;
  writeSharePreference(finished.kind, finished.share ?? readShare(finished.kind));
  say('창 비율 조절 완료');
}

function onPointerCancel(event) {
  if (!drag || event.pointerId !== drag.pointerId) return;
  const finished = endDrag(event.pointerId);
  if (finished.begun) say('창 비율 조절 취소');
}

function onDoubleClick(event) {
  if (isSinglePaneMode(currentMode)) return;
  event.preventDefault();
  let kind;
  let text;
  if (currentMode === 'vertical') {
    kind = 'vertical';
    text = '하단/상단 창 비율 기본값으로 초기화';
  } else if (currentMode === 'bottom-code') {
    kind = 'bottom';
    text = '상단/하단 창 비율 기본값으로 초기화';
  } else {
    kind = 'side';
    text = '좌우 창 비율 기본값으로 초기화';
  }
  const value = setShare(kind, SHARES[kind].fallback);
  writeSharePreference(kind, value);
  say(text);
  updateLineNumbersSoon();
}

function onResize() {
  if (!isSideBySideMode(currentMode)) return;
  const requested = requestedShares.side;
  setShare('side', Number.isFinite(requested) ? requested : readShare('side'), { requested: false });
  updateLineNumbersSoon();
}

function initialShare(kind, p) {
  const stored = Number(p[SHARES[kind].preference]);
  return Number.isFinite(stored) && p[SHARES[kind].preference] !== null && p[SHARES[kind].preference] !== ''
    ? stored
    : SHARES[kind].fallback;
}

export function initLayout({ layoutElement: area, splitterElement: splitter, modeSelect: select } = {}) {
  layoutElement = area || document.getElementById('splitLayout');
  splitterElement = splitter || document.getElementById('splitter');
  modeSelect = select || document.getElementById('layoutModeSelect');
  if (initialized) return;
  initialized = true;
  if (splitterElement) splitterElement.tabIndex = -1;

  const p = prefs();
  for (const kind of Object.keys(SHARES)) setShare(kind, initialShare(kind, p));

  applyLayoutMode(defaultLayoutMode(), { announce: false });

  if (modeSelect) modeSelect.addEventListener('change', () => applyLayoutMode(modeSelect.value, { announce: true }));
  const defaultButton = document.getElementById('layoutDefaultButton');
  if (defaultButton) defaultButton.addEventListener('click', () => applyDefaultLayoutMode());
  document.addEventListener('glossmith:preferences-changed', () => {
    updateSelectOptions();
    updateLayoutMenuCommands();
  });
  window.addEventListener('resize', onResize);

  if (splitterElement) {
    splitterElement.addEventListener('pointerdown', onPointerDown);
    splitterElement.addEventListener('pointermove', onPointerMove);
    splitterElement.addEventListener('pointerup', onPointerUp);
    splitterElement.addEventListener('pointercancel', onPointerCancel);
    splitterElement.addEventListener('lostpointercapture', (event) => {
      // a capture lost without a pointer up ends the drag like a cancel
      if (drag && event.pointerId === drag.pointerId) onPointerCancel(event);
    });
    splitterElement.addEventListener('dblclick', onDoubleClick);
  }
}
