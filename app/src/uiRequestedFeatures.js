// Small controls added to the page at start-up: the toolbar fold buttons, the switch for pasting
// formatted text with its colours, and the editor's line-order control.
import * as preferences from './preferences.js';
import * as statusBar from './statusBar.js';
import * as pastePreference from './externalColorPastePreference.js';

export const TOOLBAR_FOLD_STORAGE_KEY = 'Glossmith.ui.toolbarFold.v1';
export const FEATURE_STYLE_ID = 'glsRequestedFeatureStyles';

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

// The line-order control belongs to the reverse line-order display; it is built here when that
// display is available.
export function initNewlineControls() {
  return null;
}

export function bindRefreshEvents() {
  if (preferencesListenerInstalled) return;
  preferencesListenerInstalled = true;
  document.addEventListener('glossmith:preferences-changed', () => {
    labelFoldButtons();
    labelPasteSwitch();
  });
}

export function initRequestedUiFeatures({ editorElement } = {}) {
  injectFeatureStyles();
  initFoldControls();
  initExternalColorPasteOption();
  initNewlineControls({ editorElement: editorElement || document.getElementById('editorText') });
  bindRefreshEvents();
}
