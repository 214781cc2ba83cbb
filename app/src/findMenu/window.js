// The find and replace window: three tabs, prefill from the document, options, keys and tooltips.
import * as views from '../syncViews.js';
import * as store from '../state.js';
import * as prefs from '../preferences.js';
import { setStatusMessage } from '../statusBar.js';
import { rawCodeToVisibleText } from '../rawCodeModel.js';
import {
  createFloatingWindow, closeFloatingWindow, focusFloatingWindow, hasFloatingWindow, pokeActiveFloatingWindow,
  attachFloatingOpacityControl,
} from '../floatingWindow.js';
import { session, clearReplaceState } from './session.js';
import { clearMirrorOverlay, installMarkerListeners } from './marker.js';
import { resetResultPanel } from './results.js';
import { findNext, findAll, replaceOne, replaceAll, resetCursorForTarget } from './commands.js';
import { initInputHistory, applyInputHistory, createHistoryCombo, closeCombosIn } from './histories.js';
import { buildColorPanel } from './colorConvert.js';
import { el, button, choice } from './dom.js';
import { hideHelpTooltip, attachHelpTooltip, setTitle } from './tooltip.js';

export const FIND_WINDOW_WIDTH = 760;
const TAB_NAMES = ['find', 'replace', 'color'];
const PRESET_FIND = '\u00ffc';
const PRESET_REPLACE = '@Myc';
const PRESET_TOOLTIP = '찾기와 바꾸기에 실제 색상코드 ÿc와 색상 별칭 표기 @Myc를 넣습니다. @Myc는 게임을 수정하는 한국 커뮤니티에서 쓰는 표기이며 게임 자체의 표기가 아닙니다. 다시 누르면 방향이 바뀝니다.';

// ---- prefill ----

function selectedText(view) {
  if (!view) return '';
  const start = view.selectionStart ?? 0;
  const end = view.selectionEnd ?? 0;
  return end > start ? String(view.value).slice(start, end) : '';
}

function selectionAsFindText(view, code) {
  const text = selectedText(view);
  if (!text) return '';
  // a one-line input cannot hold a line feed: it is written as the \n the editor target reads back
  return (code ? rawCodeToVisibleText(text) : text).split('\n').join('\\n');
}

export function computePrefill() {
  const editor = views.getEditorTextArea();
  const code = views.getCodeTextArea();
  const focused = document.activeElement;
  if (focused && focused === editor) return selectionAsFindText(editor, false);
  if (focused && focused === code) return selectionAsFindText(code, true);
  const codeFirst = store.state.activeView === 'code';
  const order = codeFirst ? [[code, true], [editor, false]] : [[editor, false], [code, true]];
  for (const [view, isCode] of order) {
    const text = selectionAsFindText(view, isCode);
    if (text) return text;
  }
  return '';
}

// ---- tabs ----

function selectedTarget() {
  const c = session.controls;
  return c && c.targetCode.checked ? 'code' : 'editor';
}

function setHidden(node, hidden) {
  if (node) node.hidden = !!hidden;
}

export function setActiveFindTab(name) {
  const tab = TAB_NAMES.includes(name) ? name : 'find';
  session.activeFindTab = tab;
  const c = session.controls;
  if (!c) return;
  for (const b of c.tabButtons) {
    const selected = b.dataset.tab === tab;
    b.classList.toggle('selected', selected);
    b.setAttribute('aria-selected', selected ? 'true' : 'false');
  }
  const color = tab === 'color';
  const replace = tab === 'replace';
  for (const part of c.textParts) setHidden(part, color);
  for (const part of c.replaceParts) setHidden(part, !replace);
  setHidden(c.colorPanel.panel, !color);
  c.swapButton.disabled = !replace;
  c.presetButton.disabled = !replace;
  c.clearButton.textContent = replace ? '모두 지우기' : '입력란 지우기';
  setTitle(c.clearButton, replace ? '찾을 문자열과 바꿀 문자열 입력란을 모두 지웁니다.' : '찾을 문자열 입력란을 지웁니다.');
  resetResultPanel();
  hideHelpTooltip();
  session.findWindow.classList.toggle('fr-window-color', color);
  if (color) {
    c.colorPanel.refresh();
    c.colorPanel.from.focus({ preventScroll: true });
  } else {
    c.findInput.focus({ preventScroll: true });
    c.findInput.select();
  }
}

// ---- wiring ----

function afterInputChange() {
  const c = session.controls;
  session.lastFindValue = c.findInput.value;
  session.lastReplaceValue = c.replaceInput.value;
  clearMirrorOverlay();
  resetCursorForTarget(selectedTarget());
  resetResultPanel();
}

function afterOptionChange() {
  const c = session.controls;
  clearMirrorOverlay();
  resetCursorForTarget(selectedTarget());
  c.findNextButton.textContent = c.backwards.checked ? '이전 찾기' : '다음 찾기';
  resetResultPanel();
}

function setInputValue(input, value) {
  input.value = value;
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

export function clearFindReplaceInputs() {
  const c = session.controls;
  if (!c) return;
  const replace = session.activeFindTab === 'replace';
  setInputValue(c.findInput, '');
  if (replace) setInputValue(c.replaceInput, '');
  c.findInput.focus({ preventScroll: true });
  setStatusMessage(replace ? '찾기/바꾸기 입력란 모두 지우기' : '찾기 입력란 지우기');
}

export function swapFindReplaceStrings() {
  const c = session.controls;
  if (!c || session.activeFindTab !== 'replace') return;
  const find = c.findInput.value;
  setInputValue(c.findInput, c.replaceInput.value);
  setInputValue(c.replaceInput, find);
  resetCursorForTarget(selectedTarget());
  clearReplaceState();
  resetResultPanel();
  c.replaceInput.focus({ preventScroll: true });
  c.replaceInput.select();
  setStatusMessage('찾을 문자열과 바꿀 문자열 교환');
}

export function applyFindReplacePresetSwap() {
  const c = session.controls;
  if (!c || session.activeFindTab !== 'replace') return;
  const reverse = c.findInput.value === PRESET_FIND && c.replaceInput.value === PRESET_REPLACE;
  setInputValue(c.findInput, reverse ? PRESET_REPLACE : PRESET_FIND);
  setInputValue(c.replaceInput, reverse ? PRESET_FIND : PRESET_REPLACE);
  setStatusMessage(reverse ? '@Myc → ÿc 입력' : 'ÿc → @Myc 입력');
  c.replaceInput.focus({ preventScroll: true });
  c.replaceInput.select();
}

export function handleFindReplaceEditCommand(command) {
  const win = session.findWindow;
  const focused = document.activeElement;
  if (!win || !focused || !win.contains(focused)) return false;
  const c = session.controls;
  if (focused === c.findInput || focused === c.replaceInput) {
    applyInputHistory(focused, command === 'redo' ? 'redo' : 'undo');
  } else {
    setStatusMessage('찾기/바꾸기 입력칸에 커서가 있을 때만 입력칸 실행취소가 적용됩니다.');
  }
  return true;
}

function swallow(event) {
  event.preventDefault();
  event.stopPropagation();
}

function onWindowKeyDown(event) {
  if (event.defaultPrevented || event.isComposing) return;
  const c = session.controls;
  if (!c) return;
  const ctrl = event.ctrlKey || event.metaKey;
  const key = event.key;
  const letter = typeof key === 'string' && key.length === 1 ? key.toLowerCase() : '';
  if (key === 'F3') {
    swallow(event);
    setStatusMessage('F3 브라우저 찾기 동작 차단');
    return;
  }
  if (ctrl && !event.altKey) {
    const tab = { f: 'find', h: 'replace', k: 'color' }[letter];
    if (tab) {
      swallow(event);
      setActiveFindTab(tab);
      return;
    }
    if (letter === 'z' || letter === 'y') {
      swallow(event);
      handleFindReplaceEditCommand(letter === 'y' || event.shiftKey ? 'redo' : 'undo');
      return;
    }
  }
  if (key !== 'Enter') return;
  if (event.altKey && !ctrl) {
    swallow(event);
    if (session.activeFindTab === 'replace') replaceOne();
    else setActiveFindTab('replace');
    return;
  }
  const target = event.target;
  if (!target || target.tagName !== 'INPUT' || session.activeFindTab === 'color' || event.altKey) return;
  swallow(event);
  if (ctrl) findAll();
  else findNext();
}

function onClose() {
  hideHelpTooltip();
  clearMirrorOverlay();
  clearReplaceState();
  session.findWindow = null;
  session.controls = null;
}

export function closeFindReplaceWindow() {
  if (session.findWindow) closeFloatingWindow(session.findWindow);
}

// ---- layout ----

function buildContent() {
  const form = el('div', 'fr-form');
  const tabRow = el('div', 'fr-tabs');
  tabRow.setAttribute('role', 'tablist');
  const tabButtons = [['find', '찾기 (Ctrl+F)'], ['replace', '바꾸기 (Ctrl+H)'], ['color', '색상변환 (Ctrl+K)']].map(([name, text]) => {
    const b = button('fr-tab', text, () => setActiveFindTab(name));
    b.dataset.tab = name;
    b.setAttribute('role', 'tab');
    return b;
  });
  tabRow.append(...tabButtons);

  const history = () => prefs.getSearchHistory();
  const findInput = el('input', 'fr-input fr-find-input');
  findInput.type = 'text';
  findInput.value = session.lastFindValue;
  const replaceInput = el('input', 'fr-input fr-replace-input');
  replaceInput.type = 'text';
  replaceInput.value = session.lastReplaceValue;
  const findCombo = createHistoryCombo(findInput, { kind: 'search', history });
  const replaceCombo = createHistoryCombo(replaceInput, { kind: 'search', history });
  const clearButton = button('fr-clear', '입력란 지우기', clearFindReplaceInputs);

  const findField = el('div', 'fr-field');
  findField.append(el('label', 'fr-label', '찾을 문자열'), findCombo.combo, clearButton);
  const replaceField = el('div', 'fr-field fr-replace-only');
  replaceField.append(el('label', 'fr-label', '바꿀 문자열'), replaceCombo.combo);

  const countLine = el('div', 'fr-count');
  const countValue = el('b', 'fr-count-value');
  countLine.append('일치: ', countValue);
  countLine.hidden = true;

  const options = el('div', 'fr-options');
  const rowOne = el('div', 'fr-options-row');
  const targetEditor = choice('radio', '편집창 기준', { name: 'frTarget', value: 'editor' });
  const targetCode = choice('radio', '코드창 기준', { name: 'frTarget', value: 'code' });
  const allTabs = choice('checkbox', '모든 탭 전체', { checked: false });
  const backwards = choice('checkbox', '이전 방향', { checked: false });
  const wrap = choice('checkbox', '되돌아찾기', { checked: true });
  rowOne.append(targetEditor.wrap, targetCode.wrap, allTabs.wrap, backwards.wrap, wrap.wrap);
  const rowTwo = el('div', 'fr-options-row');
  const wildcard = choice('checkbox', '', { checked: false });
  const wildcardHelp = el('span', 'fr-help-link', '와일드카드 ?');
  wildcardHelp.tabIndex = 0;
  wildcard.wrap.querySelector('.fr-check-text').replaceWith(wildcardHelp);
  attachHelpTooltip(wildcardHelp, '찾기 문자열에서 ? 한 글자만 임의 문자로 검색하는 옵션입니다.');
  const caseSensitive = choice('checkbox', '대소문자 구분', { checked: false });
  rowTwo.append(wildcard.wrap, caseSensitive.wrap);
  options.append(rowOne, rowTwo);

  const buttons = el('div', 'fr-buttons');
  const findNextButton = button('fr-find-next', '다음 찾기', () => findNext());
  const findAllButton = button('fr-find-all', '모두 찾기', () => findAll());
  const replaceButton = button('fr-replace fr-replace-only', '바꾸기', () => replaceOne());
  const replaceAllButton = button('fr-replace-all fr-replace-only', '모두 바꾸기', () => replaceAll());
  const swapButton = button('fr-swap', '바꿀 문자열 교환', swapFindReplaceStrings);
  setTitle(swapButton, '찾을 문자열과 바꿀 문자열을 서로 교환합니다.');
  const presetButton = button('fr-preset fr-replace-only', 'ÿc ↔ @Myc', applyFindReplacePresetSwap);
  setTitle(presetButton, PRESET_TOOLTIP);
  buttons.append(findNextButton, findAllButton, replaceButton, replaceAllButton, swapButton, presetButton);

  const note = el('div', 'fr-note');
  const lineOne = el('div');
  lineOne.append('편집창 기준에서는 입력값의 줄바꿈(', el('code', '', '\\n'), '), 유니코드 글리프(', el('code', '', '\\uXXXX'),
    '), 색상코드기호(ÿ)를 실제 줄바꿈/글리프로 해석합니다.');
  const lineTwo = el('div', '', '코드창 기준에서는 문자 그대로 찾습니다.');
  const lineThree = el('div');
  lineThree.append(el('kbd', '', 'Enter'), '는 다음 찾기, ', el('kbd', '', 'Ctrl+Enter'), '는 모두 찾기, ',
    el('kbd', 'fr-key-warning', 'Alt+Enter'), '는 바꾸기, 모두 바꾸기 단축키는 없습니다.');
  note.append(lineOne, lineTwo, lineThree);

  const resultPanel = el('div', 'fr-results');
  resultPanel.hidden = true;
  const colorPanel = buildColorPanel({ close: closeFindReplaceWindow });

  form.append(tabRow, findField, replaceField, countLine, options, buttons, note, resultPanel, colorPanel.panel);
  session.controls = {
    form, tabButtons, findInput, replaceInput, findCombo, replaceCombo, clearButton, countLine, countValue,
    targetEditor: targetEditor.box, targetCode: targetCode.box, allTabs: allTabs.box, backwards: backwards.box,
    wrap: wrap.box, wildcard: wildcard.box, caseSensitive: caseSensitive.box,
    findNextButton, swapButton, presetButton, resultPanel, colorPanel,
    textParts: [findField, replaceField, options, buttons, note, resultPanel, countLine],
    replaceParts: [replaceField, replaceButton, replaceAllButton, presetButton],
  };
  return form;
}

function wire(win) {
  const c = session.controls;
  for (const input of [c.findInput, c.replaceInput]) {
    initInputHistory(input);
    input.addEventListener('input', afterInputChange);
  }
  for (const box of [c.targetEditor, c.targetCode, c.allTabs, c.backwards, c.wrap, c.wildcard, c.caseSensitive]) {
    box.addEventListener('change', afterOptionChange);
  }
  win.addEventListener('keydown', onWindowKeyDown);
  win.addEventListener('mousedown', (event) => {
    if (!event.target.closest || !event.target.closest('.fr-combo')) closeCombosIn(win);
  });
}

function applyPrefillToOpenWindow(text) {
  const c = session.controls;
  c.targetEditor.checked = true;
  setInputValue(c.findInput, text);
  resetCursorForTarget('editor');
  session.lastFindValue = text;
}

export function openFindReplaceDialog(tab = 'find') {
  const prefill = computePrefill();
  if (session.findWindow) {
    focusFloatingWindow(session.findWindow);
    if (prefill) applyPrefillToOpenWindow(prefill);
    setActiveFindTab(tab);
    return;
  }
  if (hasFloatingWindow()) {
    pokeActiveFloatingWindow();
    return;
  }
  installMarkerListeners();
  if (prefill) {
    session.lastFindValue = prefill;
    session.pendingTargetOverride = 'editor';
  }
  const content = buildContent();
  const win = createFloatingWindow({
    title: '찾기/바꾸기', width: FIND_WINDOW_WIDTH, height: null, content, onClose, opacityControl: false,
  });
  if (!win) {
    session.controls = null;
    session.pendingTargetOverride = null;
    return;
  }
  win.classList.add('find-replace-window');
  session.findWindow = win;
  attachFloatingOpacityControl(win, { label: '찾기/바꾸기 창 투명도' });
  const c = session.controls;
  const target = session.pendingTargetOverride || (store.state.activeView === 'code' ? 'code' : 'editor');
  session.pendingTargetOverride = null;
  (target === 'code' ? c.targetCode : c.targetEditor).checked = true;
  wire(win);
  setActiveFindTab(tab);
  resetCursorForTarget(target);
  c.countLine.hidden = true;
}

