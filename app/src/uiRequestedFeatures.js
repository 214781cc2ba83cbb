// Small controls added to the page at start-up: the toolbar fold buttons, the switch for pasting
// formatted text with its colours, and the editor's line-order control.
import * as preferences from './preferences.js';
import * as statusBar from './statusBar.js';
import * as pastePreference from './externalColorPastePreference.js';
import * as lineOrder from './newlineOrderAdapter.js';
import * as largeText from './largeTextMode.js';
import * as model from './rawCodeModel.js';
import * as store from './state.js';
import { getActiveColorPalette } from './colorPalette.js';
import { makeOverlayColorResolver } from './colorCodes.js';

export const TOOLBAR_FOLD_STORAGE_KEY = 'Glossmith.ui.toolbarFold.v1';
export const FEATURE_STYLE_ID = 'glsRequestedFeatureStyles';
export const NEWLINE_ORDER_STORAGE_KEY = 'Glossmith.ui.newlinePreviewOrder.v1';
export const LARGE_BACK_TEXT_LIMIT = 240000;
export const LARGE_BACK_RUN_LIMIT = 4500;

const FOLD_TEXTS = Object.freeze({
  ko: {
    tools: '도구',
    colors: '색상',
    toolsTipExpanded: '도구 및 렌더링 바 접기',
    toolsTipCollapsed: '도구 및 렌더링 바 펼치기',
    colorsTipExpanded: '색상 팔레트 및 색상 옵션 바 접기',
    colorsTipCollapsed: '색상 팔레트 및 색상 옵션 바 펼치기',
    toolsCollapsed: '도구 영역 접힘',
    toolsExpanded: '도구 영역 펼침',
    colorsCollapsed: '색상 영역 접힘',
    colorsExpanded: '색상 영역 펼침',
  },
  en: {
    tools: 'Tools',
    colors: 'Colors',
    toolsTipExpanded: 'Collapse tool and rendering bars',
    toolsTipCollapsed: 'Expand tool and rendering bars',
    colorsTipExpanded: 'Collapse color palette and color options',
    colorsTipCollapsed: 'Expand color palette and color options',
    toolsCollapsed: 'Tool bars collapsed',
    toolsExpanded: 'Tool bars expanded',
    colorsCollapsed: 'Color bars collapsed',
    colorsExpanded: 'Color bars expanded',
  },
});

const PASTE_TEXTS = Object.freeze({
  ko: {
    label: '색상 있는 문자열 보존해서 붙여넣기',
    tip: '다른 프로그램에서 복사한 글자색을 가장 가까운 D2R 색상코드로 보존해 붙여넣습니다. 끄면 외부 서식 색상을 무시하고 텍스트만 붙여넣습니다.',
    on: '색상 문자열 보존 붙여넣기 ON',
    off: '색상 문자열 보존 붙여넣기 OFF',
  },
  en: {
    label: 'Preserve colored text when pasting',
    tip: 'Preserve rich-text colors copied from other apps by mapping them to the nearest D2R color code. Turn this off to paste plain text only.',
    on: 'Colored-text paste preservation ON',
    off: 'Colored-text paste preservation OFF',
  },
});

const NEWLINE_TEXTS = Object.freeze({
  ko: {
    label: '줄바꿈 순서',
    front: '앞에서부터',
    back: '뒤에서부터',
    frontTip: '코드의 줄바꿈 순서 그대로 표시하고 편집합니다.',
    backTip: '마지막 논리 줄을 위에 표시한 상태로 그대로 편집합니다. 코드/저장 원문의 순서는 바뀌지 않습니다.',
    frontStatus: '줄바꿈 순서: 앞에서부터',
    backStatus: '줄바꿈 순서: 뒤에서부터',
  },
  en: {
    label: 'Line order',
    front: 'Front first',
    back: 'Back first',
    frontTip: 'Edit with explicit line breaks displayed in source order.',
    backTip: 'Edit with the last logical line shown first. Source/code order is kept unchanged.',
    frontStatus: 'Line-break order: front first',
    backStatus: 'Line-break order: back first',
  },
});

const FEATURE_CSS = `
.gls-toolbar-fold-controls { display: inline-flex; align-items: center; gap: 4px; margin: 0 4px; flex: 0 0 auto; }
.gls-toolbar-fold-button {
  --gls-fold-open-bg: #302846; --gls-fold-open-border: #9d8df1; --gls-fold-open-text: #f0ecff;
  --gls-active-bg: #5b4300; --gls-active-border: #ffd166; --gls-active-text: #fff3bf;
  --gls-active-shadow: rgba(255, 209, 102, .34);
  height: 23px; padding: 0 7px; border: 1px solid var(--gls-fold-open-border); border-radius: 5px;
  background: var(--gls-fold-open-bg); color: var(--gls-fold-open-text);
  font: 700 11px var(--ui-font); white-space: nowrap; cursor: default;
}
:root[data-theme="day"] .gls-toolbar-fold-button {
  --gls-fold-open-bg: #e4f7f3; --gls-fold-open-border: #2a9d8f; --gls-fold-open-text: #125b52;
  --gls-active-bg: #2563eb; --gls-active-border: #1d4ed8; --gls-active-text: #ffffff;
  --gls-active-shadow: rgba(37, 99, 235, .26);
}
.gls-toolbar-fold-button[aria-expanded="true"]:hover {
  background: var(--gls-fold-open-bg); border-color: var(--gls-fold-open-border);
  filter: brightness(1.08);
  box-shadow: 0 0 0 1px rgba(157, 141, 241, .38);
}
:root[data-theme="day"] .gls-toolbar-fold-button[aria-expanded="true"]:hover { box-shadow: 0 0 0 1px rgba(42, 157, 143, .38); }
.gls-toolbar-fold-button[aria-expanded="false"],
.gls-toolbar-fold-button[aria-expanded="false"]:hover {
  background: var(--gls-active-bg); border-color: var(--gls-active-border); color: var(--gls-active-text);
  font-weight: 900; box-shadow: 0 0 0 1px var(--gls-active-shadow); filter: none;
}
.gls-external-color-paste-option { display: inline-flex; align-items: center; gap: 6px; white-space: nowrap; margin-left: 0; margin-right: 0; }
.gls-external-color-paste-option input { margin: 0; }
.gls-newline-order-control {
  --gls-active-bg: #5b4300; --gls-active-border: #ffd166; --gls-active-text: #fff3bf;
  --gls-active-shadow: rgba(255, 209, 102, .34);
  display: inline-flex; align-items: center; gap: 4px; margin-left: auto;
  font-size: 11px; font-weight: 400; color: var(--muted);
}
:root[data-theme="day"] .gls-newline-order-control {
  --gls-active-bg: #2563eb; --gls-active-border: #1d4ed8; --gls-active-text: #ffffff;
  --gls-active-shadow: rgba(37, 99, 235, .26);
}
.gls-newline-order-label { white-space: nowrap; padding-right: 2px; }
.gls-newline-order-button {
  height: 22px; padding: 0 7px; border: 1px solid var(--line); border-radius: 5px;
  background: var(--control-bg); color: var(--text); font: 11px var(--ui-font); white-space: nowrap; cursor: default;
}
.gls-newline-order-button:hover { filter: brightness(1.12); border-color: var(--selected); }
.gls-newline-order-button.active, .gls-newline-order-button.active:hover {
  background: var(--gls-active-bg); border-color: var(--gls-active-border); color: var(--gls-active-text);
  font-weight: 900; box-shadow: 0 0 0 1px var(--gls-active-shadow); filter: none;
}
.gls-newline-order-plain .editor-color-layer { visibility: hidden; }
.gls-newline-order-plain .editor-text, .gls-newline-order-plain .editor-color-source {
  color: var(--editor-text) !important; -webkit-text-fill-color: var(--editor-text) !important;
  text-shadow: 0 1px 1px rgba(0, 0, 0, .55);
}
`;

let foldContainer = null;
let foldButtons = { tools: null, colors: null };
let pasteSwitch = null;
let preferencesListenerInstalled = false;

// ---- pure rules ----

export function parseFoldState(text) {
  let value = null;
  try {
    value = text === null || text === undefined ? null : JSON.parse(text);
  } catch {
    value = null;
  }
  const record = value && typeof value === 'object' ? value : {};
  return { tools: record.tools === true, colors: record.colors === true };
}

export function serializeFoldState(state) {
  return JSON.stringify({ tools: state.tools === true, colors: state.colors === true });
}

export function uiLanguageFromPreferences(prefs) {
  return prefs && prefs.uiLanguage === 'en' ? 'en' : 'ko';
}

export function foldButtonTexts(kind, collapsed, language) {
  const t = FOLD_TEXTS[language === 'en' ? 'en' : 'ko'];
  const word = kind === 'tools' ? t.tools : t.colors;
  const tipKey = `${kind}Tip${collapsed ? 'Collapsed' : 'Expanded'}`;
  return { label: `${word} ${collapsed ? '▸' : '▾'}`, tooltip: t[tipKey], expanded: collapsed ? 'false' : 'true' };
}

export function foldStatusText(kind, collapsed, language) {
  const t = FOLD_TEXTS[language === 'en' ? 'en' : 'ko'];
  return t[`${kind}${collapsed ? 'Collapsed' : 'Expanded'}`];
}

// ---- page side ----

function currentLanguage() {
  try {
    return uiLanguageFromPreferences(preferences.getPreferences());
  } catch {
    return 'ko';
  }
}

function say(text) {
  statusBar.setStatusMessage(text);
}

function shell() {
  return document.getElementById('app') || document.querySelector('.app-shell');
}

export function readStoredFoldState() {
  try {
    return parseFoldState(globalThis.localStorage ? globalThis.localStorage.getItem(TOOLBAR_FOLD_STORAGE_KEY) : null);
  } catch {
    return { tools: false, colors: false };
  }
}

export function currentFoldState() {
  const element = shell();
  return {
    tools: !!element && element.classList.contains('gls-tools-collapsed'),
    colors: !!element && element.classList.contains('gls-colors-collapsed'),
  };
}

function labelFoldButtons(state = currentFoldState()) {
  const language = currentLanguage();
  for (const kind of ['tools', 'colors']) {
    const button = foldButtons[kind];
    if (!button) continue;
    const texts = foldButtonTexts(kind, state[kind], language);
    button.textContent = texts.label;
    button.setAttribute('aria-expanded', texts.expanded);
    button.title = texts.tooltip;
    button.dataset.tooltip = texts.tooltip;
  }
}

export function applyFoldState(state, { announce = false, flipped = null } = {}) {
  const next = { tools: state.tools === true, colors: state.colors === true };
  const element = shell();
  if (element) {
    element.classList.toggle('gls-tools-collapsed', next.tools);
    element.classList.toggle('gls-colors-collapsed', next.colors);
  }
  labelFoldButtons(next);
  try {
    globalThis.localStorage.setItem(TOOLBAR_FOLD_STORAGE_KEY, serializeFoldState(next));
  } catch {
    // the fold still applies to this page
  }
  window.dispatchEvent(new Event('resize'));
  if (announce && flipped) say(foldStatusText(flipped, next[flipped], currentLanguage()));
  return next;
}

function injectFeatureStyles() {
  if (document.getElementById(FEATURE_STYLE_ID)) return;
  const style = document.createElement('style');
  style.id = FEATURE_STYLE_ID;
  style.textContent = FEATURE_CSS;
  document.head.appendChild(style);
}

export function initFoldControls() {
  if (foldContainer && foldContainer.isConnected) return foldContainer;
  const menuBar = document.getElementById('menuBar');
  if (!menuBar) return null;
  foldContainer = document.createElement('div');
  foldContainer.className = 'gls-toolbar-fold-controls';
  foldContainer.setAttribute('data-i18n-skip', '');
  foldContainer.setAttribute('role', 'group');
  foldContainer.setAttribute('aria-label', 'Toolbar visibility');
  for (const kind of ['tools', 'colors']) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'gls-toolbar-fold-button';
    button.dataset.foldKind = kind;
    button.tabIndex = -1;
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      const state = currentFoldState();
      state[kind] = !state[kind];
      applyFoldState(state, { announce: true, flipped: kind });
    });
    foldButtons[kind] = button;
    foldContainer.appendChild(button);
  }
  const language = menuBar.querySelector('.language-menu-group');
  const version = menuBar.querySelector('.menu-version');
  if (language) language.after(foldContainer);
  else if (version) menuBar.insertBefore(foldContainer, version);
  else menuBar.appendChild(foldContainer);
  applyFoldState(readStoredFoldState(), { announce: false });
  return foldContainer;
}

function labelPasteSwitch() {
  if (!pasteSwitch) return;
  const t = PASTE_TEXTS[currentLanguage()];
  const input = pasteSwitch.querySelector('input');
  const text = pasteSwitch.querySelector('.gls-external-color-paste-label');
  if (text) text.textContent = t.label;
  if (input) input.setAttribute('aria-label', t.label);
  pasteSwitch.dataset.tooltip = t.tip;
  pasteSwitch.title = t.tip;
}

export function pasteSwitchTexts(language) {
  return PASTE_TEXTS[language === 'en' ? 'en' : 'ko'];
}

export function initExternalColorPasteOption() {
  if (pasteSwitch && pasteSwitch.isConnected) return pasteSwitch;
  const scrollToggle = document.getElementById('scrollSyncToggle');
  const scrollLabel = scrollToggle ? scrollToggle.closest('label') : null;
  if (!scrollLabel) return null;
  const label = document.createElement('label');
  label.className = 'tool-check copy-option-control gls-external-color-paste-option';
  label.setAttribute('data-i18n-skip', '');
  const input = document.createElement('input');
  input.type = 'checkbox';
  input.checked = pastePreference.isExternalColorPastePreservationEnabled();
  const text = document.createElement('span');
  text.className = 'gls-external-color-paste-label';
  label.append(input, text);
  const separator = document.createElement('span');
  separator.className = 'tool-separator gls-external-color-paste-separator';
  separator.setAttribute('aria-hidden', 'true');
  scrollLabel.before(label, separator);
  input.addEventListener('change', () => {
    const on = pastePreference.setExternalColorPastePreservationEnabled(input.checked);
    input.checked = on;
    const t = PASTE_TEXTS[currentLanguage()];
    say(on ? t.on : t.off);
  });
  pasteSwitch = label;
  labelPasteSwitch();
  return label;
}

// ---- line order ----

export function normalizeNewlineMode(value) {
  return value === 'back' ? 'back' : 'front';
}

export function newlineOrderTexts(language) {
  return NEWLINE_TEXTS[language === 'en' ? 'en' : 'ko'];
}

export function readStoredNewlineMode() {
  try {
    return normalizeNewlineMode(globalThis.localStorage ? globalThis.localStorage.getItem(NEWLINE_ORDER_STORAGE_KEY) : null);
  } catch {
    return 'front';
  }
}

// The colour runs cut at line feeds into each source line's segments (neighbours of one colour
// joined); every line of the text gets an entry.
export function colorSegmentsByLine(visibleText, colorRuns) {
  const text = String(visibleText ?? '');
  const lines = [[]];
  const push = (segment) => {
    const line = lines[lines.length - 1];
    const last = line[line.length - 1];
    if (last && last.color === segment.color) last.text += segment.text;
    else line.push(segment);
  };
  for (const run of colorRuns || []) {
    let from = Math.max(0, run.visibleStart);
    const to = Math.min(text.length, run.visibleEnd);
    while (from < to) {
      const feed = text.indexOf('\n', from);
      if (feed === -1 || feed >= to) {
        push({ color: run.color, text: text.slice(from, to) });
        break;
      }
      if (feed > from) push({ color: run.color, text: text.slice(from, feed) });
      lines.push([]);
      from = feed + 1;
    }
  }
  let total = 1;
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) total += 1;
  while (lines.length < total) lines.push([]);
  return lines;
}

let newlineControl = null;
let newlineAdapter = null;
let newlineMode = 'front';
let newlineEditor = null;
let backRefreshFrame = 0;
let backObservers = [];
let refreshListenersInstalled = false;

function editorHost() {
  return newlineEditor ? newlineEditor.closest('.editor-with-lines') : document.querySelector('.editor-with-lines');
}

function colorLayerInner() {
  const host = editorHost();
  return host ? host.querySelector('.editor-color-layer-inner') : null;
}

function gutterInner() {
  return document.getElementById('editorLineGutterInner');
}

function labelNewlineControl() {
  if (!newlineControl) return;
  const t = newlineOrderTexts(currentLanguage());
  const label = newlineControl.querySelector('.gls-newline-order-label');
  if (label) label.textContent = t.label;
  for (const button of newlineControl.querySelectorAll('.gls-newline-order-button')) {
    const back = button.dataset.mode === 'back';
    button.textContent = back ? t.back : t.front;
    button.title = back ? t.backTip : t.frontTip;
    button.dataset.tooltip = button.title;
    const chosen = button.dataset.mode === newlineMode;
    button.classList.toggle('active', chosen);
    button.setAttribute('aria-pressed', chosen ? 'true' : 'false');
  }
}

function largeModeOn() {
  try {
    return largeText.isLargeTextModeActive();
  } catch {
    return false;
  }
}

function colorPaint(lines, reversed) {
  let palette = [];
  try {
    palette = getActiveColorPalette(preferences.getPreferences());
  } catch {
    palette = [];
  }
  const resolve = makeOverlayColorResolver(palette);
  const order = reversed ? lines.slice().reverse() : lines;
  const fragment = document.createDocumentFragment();
  let empty = true;
  order.forEach((segments, index) => {
    if (index > 0) {
      fragment.appendChild(document.createTextNode('\n'));
      empty = false;
    }
    for (const segment of segments) {
      const span = document.createElement('span');
      span.className = 'editor-color-text';
      span.style.color = resolve(segment.color) || '#FFFFFF';
      span.textContent = segment.text;
      fragment.appendChild(span);
      empty = false;
    }
  });
  if (empty) {
    const span = document.createElement('span');
    span.className = 'editor-color-text';
    span.textContent = '\u00a0';
    fragment.appendChild(span);
  }
  return fragment;
}

// The colour segments of each source line, or null when the reversed colours are not drawn.
// Large-document mode is tested before anything is parsed, so a keystroke there parses nothing.
export function backModeColorLines({ large, hasLayer, parse }) {
  if (large || !hasLayer) return null;
  let parsed;
  try {
    parsed = parse();
  } catch {
    parsed = null;
  }
  if (!parsed || typeof parsed.visibleText !== 'string') return null;
  if (parsed.visibleText.length > LARGE_BACK_TEXT_LIMIT || (parsed.colorRuns || []).length > LARGE_BACK_RUN_LIMIT) return null;
  return colorSegmentsByLine(parsed.visibleText, parsed.colorRuns);
}

function backColorLines(inner) {
  return backModeColorLines({
    large: largeModeOn(),
    hasLayer: !!inner,
    parse: () => model.parseRawCode(String(store.state.rawCode ?? '')),
  });
}

function reverseGutterRows() {
  const inner = gutterInner();
  if (!inner) return;
  const rows = inner.querySelectorAll('.line-number-row');
  const saved = [];
  for (const row of rows) {
    if (row.dataset.glsCanonicalHeight === undefined) row.dataset.glsCanonicalHeight = row.style.height || '';
    saved.push(row.dataset.glsCanonicalHeight);
  }
  const n = rows.length;
  for (let i = 0; i < n; i += 1) {
    const height = saved[n - 1 - i] || saved[i];
    if (rows[i].style.height !== height) rows[i].style.height = height;
  }
}

function restoreGutterRows() {
  const inner = gutterInner();
  if (!inner) return;
  for (const row of inner.querySelectorAll('.line-number-row')) {
    if (row.dataset.glsCanonicalHeight === undefined) continue;
    row.style.height = row.dataset.glsCanonicalHeight;
    delete row.dataset.glsCanonicalHeight;
  }
}

function discardOwnMutations() {
  for (const observer of backObservers) observer.takeRecords();
}

export function refreshBackModeVisuals() {
  if (newlineMode !== 'back') return;
  const host = editorHost();
  reverseGutterRows();
  const inner = colorLayerInner();
  const lines = backColorLines(inner);
  if (host) host.classList.toggle('gls-newline-order-plain', lines === null);
  if (lines !== null) inner.replaceChildren(colorPaint(lines, true));
  discardOwnMutations();
}

function scheduleBackRefresh() {
  if (newlineMode !== 'back' || backRefreshFrame) return;
  backRefreshFrame = requestAnimationFrame(() => {
    backRefreshFrame = 0;
    refreshBackModeVisuals();
  });
}

function showFrontVisuals() {
  if (backRefreshFrame) cancelAnimationFrame(backRefreshFrame);
  backRefreshFrame = 0;
  const host = editorHost();
  if (host) host.classList.remove('gls-newline-order-plain');
  restoreGutterRows();
  const inner = colorLayerInner();
  if (!largeModeOn() && inner) {
    let parsed = null;
    try {
      parsed = model.parseRawCode(String(store.state.rawCode ?? ''));
    } catch {
      parsed = null;
    }
    if (parsed && typeof parsed.visibleText === 'string') {
      inner.replaceChildren(colorPaint(colorSegmentsByLine(parsed.visibleText, parsed.colorRuns), false));
    }
  }
  discardOwnMutations();
  window.dispatchEvent(new CustomEvent('glsm-rendering-changed', { detail: { rendering: null, reason: 'newline-order-front' } }));
}

export function getNewlineMode() {
  return newlineMode;
}

// The switch keeps the focus in the editor, once more in the next frame; a key or a press before
// that frame, or a focus that moved elsewhere (a tool window opened), wins over it.
function refocusEditorNextFrame() {
  const editor = newlineEditor;
  let moved = false;
  const mark = () => { moved = true; };
  window.addEventListener('keydown', mark, true);
  window.addEventListener('pointerdown', mark, true);
  requestAnimationFrame(() => {
    window.removeEventListener('keydown', mark, true);
    window.removeEventListener('pointerdown', mark, true);
    const active = document.activeElement;
    if (moved || editor !== newlineEditor || (active && active !== document.body && active !== editor)) return;
    editor.focus({ preventScroll: true });
  });
}

export function setNewlineMode(mode, { announce = true } = {}) {
  const next = normalizeNewlineMode(mode);
  newlineMode = next;
  try {
    globalThis.localStorage.setItem(NEWLINE_ORDER_STORAGE_KEY, next);
  } catch {
    // the mode still applies to this page
  }
  const hadFocus = !!newlineEditor && document.activeElement === newlineEditor;
  if (newlineAdapter) newlineAdapter.setEnabled(next === 'back');
  const host = editorHost();
  if (host) host.classList.toggle('gls-newline-order-back', next === 'back');
  if (next === 'back') refreshBackModeVisuals();
  else showFrontVisuals();
  labelNewlineControl();
  if (hadFocus && announce) refocusEditorNextFrame();
  window.dispatchEvent(new Event('resize'));
  if (announce) {
    const t = newlineOrderTexts(currentLanguage());
    say(next === 'back' ? t.backStatus : t.frontStatus);
  }
  return next;
}

// A repaint of the colour layer in source order is replaced in the next frame.
function colorLayerShowsSourceOrder(inner) {
  if (largeModeOn()) return false;
  const shown = String(inner.textContent || '').replace(/\u00a0/g, '');
  const visible = String(newlineEditor ? newlineEditor.value : '').replace(/\r\n?/g, '\n');
  return shown !== lineOrder.reverseVisibleLines(visible);
}

function observeBackModeTargets() {
  if (backObservers.length || typeof MutationObserver !== 'function') return;
  const gutter = gutterInner();
  if (gutter) {
    const observer = new MutationObserver(() => scheduleBackRefresh());
    observer.observe(gutter, { childList: true, subtree: true, attributes: true, attributeFilter: ['style'] });
    backObservers.push(observer);
  }
  const inner = colorLayerInner();
  if (inner) {
    const observer = new MutationObserver(() => {
      if (newlineMode === 'back' && colorLayerShowsSourceOrder(inner)) scheduleBackRefresh();
    });
    observer.observe(inner, { childList: true, subtree: true, characterData: true });
    backObservers.push(observer);
  }
}

export function initNewlineControls({ editorElement } = {}) {
  if (newlineControl && newlineControl.isConnected) return newlineControl;
  const editor = editorElement || document.getElementById('editorText');
  const titleRow = document.querySelector('.editor-title-row');
  if (!editor || !titleRow || !editor.closest('.editor-with-lines')) return null;
  newlineEditor = editor;
  newlineAdapter = lineOrder.installNewlineOrderAdapter(editor);
  if (!newlineAdapter) return null;
  const control = document.createElement('span');
  control.className = 'gls-newline-order-control';
  control.setAttribute('data-i18n-skip', '');
  const label = document.createElement('span');
  label.className = 'gls-newline-order-label';
  control.appendChild(label);
  for (const mode of ['front', 'back']) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'gls-newline-order-button';
    button.dataset.mode = mode;
    button.tabIndex = -1;
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => setNewlineMode(mode, { announce: true }));
    control.appendChild(button);
  }
  titleRow.appendChild(control);
  newlineControl = control;
  labelNewlineControl();
  observeBackModeTargets();
  setNewlineMode(readStoredNewlineMode(), { announce: false });
  return control;
}

export function bindRefreshEvents() {
  if (!preferencesListenerInstalled) {
    preferencesListenerInstalled = true;
    document.addEventListener('glossmith:preferences-changed', () => {
      labelFoldButtons();
      labelPasteSwitch();
      labelNewlineControl();
      scheduleBackRefresh();
    });
  }
  if (refreshListenersInstalled) return;
  refreshListenersInstalled = true;
  for (const name of ['input', 'change', 'click']) document.addEventListener(name, scheduleBackRefresh);
  for (const name of ['glsm-document-view-synced', 'glsm-rendering-changed', 'glsm-large-editor-window-changed', 'resize']) {
    window.addEventListener(name, scheduleBackRefresh);
  }
  observeBackModeTargets();
}

export function initRequestedUiFeatures({ editorElement } = {}) {
  injectFeatureStyles();
  initFoldControls();
  initExternalColorPasteOption();
  initNewlineControls({ editorElement: editorElement || document.getElementById('editorText') });
  bindRefreshEvents();
}
