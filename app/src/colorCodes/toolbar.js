// Colour toolbar: colour chips, the colour option strip, function-key and Ctrl+Alt shortcuts,
// colour application and font colour copy.
import * as tbPalette from '../colorPalette.js';
import * as tbRaw from '../rawCodeModel.js';
import * as tbColorText from '../colorText.js';
import * as tbPrefs from '../preferences.js';
import * as tbViews from '../syncViews.js';
import * as tbState from '../state.js';
import * as tbStatus from '../statusBar.js';
import * as tbModal from '../modal.js';
import * as tbDev from '../developerMode.js';
import * as tbLang from '../uiLanguageRuntime.js';
import { renderOverlay, scheduleOverlayRender, invalidateOverlayPaintCache, ensureEditorColorLayer } from './overlay.js';

const TB_DEFAULT_COLOR = 'ÿc0';
const TB_HEX = /^#[0-9A-F]{6}$/;
const TB_DRAG_THRESHOLD_PX = 5;

const toolbarState = {
  editor: null,
  code: null,
  strip: null,
  optionStrip: null,
  hoveredCode: '',
  drag: null,
  swallowClick: false,
  copiedColorCode: '',
  controls: {},
  keyHandlerInstalled: false,
  listenersInstalled: false,
};

function tbPreferences() {
  try {
    return (tbPrefs.getPreferences && tbPrefs.getPreferences()) || {};
  } catch {
    return {};
  }
}

function tbStatusMessage(text, options) {
  try {
    tbStatus.setStatusMessage(text, options);
  } catch {
    // the status bar may not be up yet
  }
}

function tbTranslate(text) {
  try {
    return tbLang.translateRuntimeUiText ? tbLang.translateRuntimeUiText(text) : text;
  } catch {
    return text;
  }
}

function tbDeveloperMode() {
  try {
    return !!(tbDev.isDeveloperModeEnabled && tbDev.isDeveloperModeEnabled());
  } catch {
    return false;
  }
}

function tbModalOpen() {
  try {
    return !!(tbModal.hasBlockingModal && tbModal.hasBlockingModal());
  } catch {
    return false;
  }
}

function tbLookup(map, key) {
  if (!map || !key) return '';
  if (typeof map.get === 'function') return map.get(key) || '';
  return Object.prototype.hasOwnProperty.call(map, key) ? map[key] || '' : '';
}

export function checkedChipHex(value) {
  const text = String(value ?? '').trim().toUpperCase();
  return TB_HEX.test(text) ? text : '#FFFFFF';
}

function tbFnOf(row) {
  return tbPalette.normalizeFnShortcut(row && row.shortcutKey, '');
}

// While developer mode is on, F12 opens the developer tools, so the colour that holds
// F12 is shown and handled as if it had no function key.
export function effectiveToolbarPreferences(prefs, developerMode) {
  const base = prefs || {};
  if (!developerMode) return { preferences: base, suspendedCodes: new Set() };
  const suspendedCodes = new Set();
  const colorLinks = tbPalette.normalizeColorLinks(base.colorLinks).map((row) => {
    if (tbFnOf(row) !== 'F12') return { ...row };
    suspendedCodes.add(row.code);
    return { ...row, shortcutKey: '' };
  });
  return { preferences: { ...base, colorLinks }, suspendedCodes };
}

// Moves one colour without a function key before another (or to the end of the regular
// order); rows with a function key keep their places. Null when nothing changes.
export function reorderRegularColorLinks(colorLinks, dragCode, beforeCode) {
  if (!dragCode || dragCode === beforeCode) return null;
  const links = tbPalette.normalizeColorLinks(colorLinks).map((row) => ({ ...row }));
  const dragged = links.find((row) => row.code === dragCode);
  if (!dragged || tbFnOf(dragged)) return null;
  const regular = links.filter((row) => !tbFnOf(row));
  const order = regular.filter((row) => row !== dragged);
  let index = beforeCode ? order.findIndex((row) => row.code === beforeCode) : -1;
  if (index < 0) index = order.length;
  order.splice(index, 0, dragged);
  let next = 0;
  const rebuilt = links.map((row) => (tbFnOf(row) ? row : order[next++]));
  const before = links.map((row) => row.code).join('\u0000');
  const after = rebuilt.map((row) => row.code).join('\u0000');
  return before === after ? null : rebuilt;
}

// Gives a function key to a colour, taking it from any other colour; pressing the key
// a colour already holds releases it.
export function assignFnShortcutInLinks(colorLinks, colorCode, fnKey) {
  const fn = tbPalette.normalizeFnShortcut(fnKey, '');
  if (!fn) return null;
  const links = tbPalette.normalizeColorLinks(colorLinks).map((row) => ({ ...row }));
  const row = links.find((entry) => entry.code === colorCode);
  if (!row) return null;
  const had = tbFnOf(row) === fn;
  for (const entry of links) if (tbFnOf(entry) === fn) entry.shortcutKey = '';
  const name = row.name || row.code;
  if (had) return { colorLinks: links, message: `${name}: ${fn} 해제, 기본 문자 단축키로 복귀` };
  row.shortcutKey = fn;
  return { colorLinks: links, message: `${name}: ${fn} 단축키 지정` };
}

export function chipShortcutLabel(row) {
  const fn = tbFnOf(row);
  if (fn) return fn;
  const display = tbPalette.colorShortcutDisplay ? tbPalette.colorShortcutDisplay(row) : '';
  if (display) return display;
  if (row && row.key) return row.key;
  const code = String((row && row.code) || '');
  return code.startsWith('ÿc') ? code.slice(2) : code;
}

export function saveRegularColorOrder(dragCode, beforeCode) {
  const rebuilt = reorderRegularColorLinks(tbPreferences().colorLinks, dragCode, beforeCode);
  if (!rebuilt) return false;
  tbPrefs.setPreferences({ colorLinks: rebuilt });
  tbStatusMessage('색상 버튼 순서 변경');
  return true;
}

export function assignFnShortcutToColor(colorCode, fnKey) {
  const result = assignFnShortcutInLinks(tbPreferences().colorLinks, colorCode, fnKey);
  if (!result) return false;
  tbPrefs.setPreferences({ colorLinks: result.colorLinks });
  tbStatusMessage(result.message);
  return true;
}

function tbActivePaletteCodes() {
  try {
    return tbPalette.getActiveColorPalette(tbPreferences()).map((row) => row.code);
  } catch {
    return [];
  }
}

function tbSyncRecognizedCodes() {
  try {
    if (tbColorText.setRecognizedColorCodes) tbColorText.setRecognizedColorCodes(tbActivePaletteCodes());
  } catch (error) {
    console.warn('recognised colour codes not updated', error);
  }
}

// ---- chips ----

function tbChipHint(fnAssigned, suspended) {
  if (fnAssigned) return 'Fn 지정 색상은 자동 정렬됩니다.';
  if (suspended) return '개발자모드 중 F12 색상 단축키는 임시 비활성화됩니다.';
  return 'Ctrl+드래그로 순서 이동.';
}

function tbBuildChip(row, suspended) {
  const fn = tbFnOf(row);
  const hex = checkedChipHex(row.hex);
  const chip = document.createElement('button');
  chip.type = 'button';
  chip.className = 'color-chip';
  chip.draggable = false;
  chip.dataset.colorCode = row.code;
  chip.dataset.fnAssigned = fn ? 'true' : 'false';
  if (suspended) chip.dataset.f12Suspended = 'true';
  chip.style.setProperty('--chip-color', hex);
  // The chip is left out of the page translation (its name is the user's); the default names and memos
  // have rows in the language table.
  const shownName = tbTranslate(row.name);
  chip.dataset.tooltip = `${hex} ${tbTranslate(row.memo || row.name)}`;
  chip.setAttribute('aria-label', `${shownName} ${row.code} ${hex} ${tbTranslate(tbChipHint(!!fn, suspended))}`);
  chip.setAttribute('data-i18n-skip', '');

  const swatch = document.createElement('span');
  swatch.className = 'color-chip-swatch';
  const name = document.createElement('span');
  name.className = 'color-chip-name';
  name.textContent = shownName;
  const code = document.createElement('span');
  code.className = 'color-chip-code';
  const suffix = document.createElement('span');
  suffix.className = 'color-chip-code-suffix' + (fn ? ' color-fn-shortcut' : '');
  suffix.textContent = chipShortcutLabel(row);
  code.appendChild(suffix);
  chip.append(swatch, name, code);

  chip.addEventListener('mousedown', (event) => event.preventDefault());
  const hover = () => {
    toolbarState.hoveredCode = row.code;
  };
  const unhover = () => {
    if (toolbarState.hoveredCode === row.code && !toolbarState.drag) toolbarState.hoveredCode = '';
  };
  chip.addEventListener('mouseenter', hover);
  chip.addEventListener('focus', hover);
  chip.addEventListener('mouseleave', unhover);
  chip.addEventListener('blur', unhover);
  chip.addEventListener('click', (event) => {
    if (toolbarState.swallowClick || event.ctrlKey) return;
    applyColorCode(row.code);
  });
  chip.addEventListener('pointerdown', (event) => tbStartDrag(event, chip, row, !!fn || suspended));
  chip.addEventListener('pointermove', (event) => tbMoveDrag(event));
  chip.addEventListener('pointerup', (event) => tbEndDrag(event, false));
  chip.addEventListener('pointercancel', (event) => tbEndDrag(event, true));
  return chip;
}

function tbClearDropMarks() {
  const strip = toolbarState.strip;
  if (!strip) return;
  for (const el of strip.querySelectorAll('.color-chip-drop-before, .color-chip-drop-after')) {
    el.classList.remove('color-chip-drop-before', 'color-chip-drop-after');
  }
}

function tbStartDrag(event, chip, row, fixed) {
  if (!event.ctrlKey || fixed || toolbarState.drag || (event.button !== undefined && event.button !== 0)) return;
  event.preventDefault();
  event.stopPropagation();
  toolbarState.swallowClick = true;
  toolbarState.drag = {
    code: row.code,
    pointerId: event.pointerId,
    startX: event.clientX,
    startY: event.clientY,
    moved: false,
    beforeCode: '',
    chip,
  };
  chip.classList.add('color-chip-dragging');
  if (toolbarState.strip) toolbarState.strip.classList.add('color-strip-dragging');
  try {
    chip.setPointerCapture(event.pointerId);
  } catch {
    // capture is a convenience
  }
  tbStatusMessage('Ctrl+드래그로 색상 순서 이동');
}

function tbMoveDrag(event) {
  const drag = toolbarState.drag;
  if (!drag || event.pointerId !== drag.pointerId) return;
  if (!drag.moved) {
    if (Math.abs(event.clientX - drag.startX) <= TB_DRAG_THRESHOLD_PX && Math.abs(event.clientY - drag.startY) <= TB_DRAG_THRESHOLD_PX) return;
    drag.moved = true;
  }
  event.preventDefault();
  tbClearDropMarks();
  const candidates = Array.from(toolbarState.strip.querySelectorAll('.color-chip')).filter(
    (el) => el.dataset.colorCode && el.dataset.colorCode !== drag.code && el.dataset.fnAssigned !== 'true',
  );
  const target = candidates.find((el) => {
    const box = el.getBoundingClientRect();
    return event.clientX < box.left + box.width / 2;
  });
  if (target) {
    target.classList.add('color-chip-drop-before');
    drag.beforeCode = target.dataset.colorCode;
  } else {
    const last = candidates[candidates.length - 1];
    if (last) last.classList.add('color-chip-drop-after');
    drag.beforeCode = '';
  }
}

function tbEndDrag(event, cancelled) {
  const drag = toolbarState.drag;
  if (!drag || event.pointerId !== drag.pointerId) return;
  toolbarState.drag = null;
  tbClearDropMarks();
  drag.chip.classList.remove('color-chip-dragging');
  if (toolbarState.strip) toolbarState.strip.classList.remove('color-strip-dragging');
  try {
    drag.chip.releasePointerCapture(drag.pointerId);
  } catch {
    // already released
  }
  setTimeout(() => {
    toolbarState.swallowClick = false;
  }, 0);
  if (drag.moved && !cancelled) saveRegularColorOrder(drag.code, drag.beforeCode);
}

export function renderColorChips() {
  const strip = toolbarState.strip;
  toolbarState.hoveredCode = '';
  toolbarState.drag = null;
  toolbarState.swallowClick = false;
  if (!strip) return;
  strip.textContent = '';
  const { preferences, suspendedCodes } = effectiveToolbarPreferences(tbPreferences(), tbDeveloperMode());
  let palette;
  try {
    palette = tbPalette.getToolbarColorPalette(preferences);
  } catch (error) {
    console.warn('colour palette unavailable', error);
    return;
  }
  for (const row of palette.fnItems) strip.appendChild(tbBuildChip(row, false));
  if (palette.fnItems.length && palette.normalItems.length) {
    const separator = document.createElement('span');
    separator.className = 'color-chip-separator';
    separator.setAttribute('aria-hidden', 'true');
    strip.appendChild(separator);
  }
  for (const row of palette.normalItems) strip.appendChild(tbBuildChip(row, suspendedCodes.has(row.code)));
}

// ---- selection and application ----

function tbClamp(value, min, max) {
  const n = Number(value);
  if (!Number.isFinite(n)) return min;
  return Math.min(max, Math.max(min, n));
}

function tbEditor() {
  return toolbarState.editor || (tbViews.getEditorTextArea && tbViews.getEditorTextArea()) || null;
}

function tbCode() {
  return toolbarState.code || (tbViews.getCodeTextArea && tbViews.getCodeTextArea()) || null;
}

export function activeSelectionAsVisibleRange() {
  const raw = String(tbState.state.rawCode ?? '');
  const model = tbRaw.parseRawCode(raw);
  const editor = tbEditor();
  const code = tbCode();
  const focused = typeof document !== 'undefined' ? document.activeElement : null;
  let source;
  if (code && focused === code) source = 'code';
  else if (editor && focused === editor) source = 'editor';
  else source = tbState.state.activeView === 'code' ? 'code' : 'editor';

  if (source === 'code' && code) {
    const max = Math.min(String(code.value ?? '').length, model.rawLength);
    let a = tbClamp(code.selectionStart, 0, max);
    let b = tbClamp(code.selectionEnd, 0, max);
    if (a > b) [a, b] = [b, a];
    return {
      start: tbRaw.rawOffsetToVisibleOffset(model, a, 'start'),
      end: tbRaw.rawOffsetToVisibleOffset(model, b, 'end'),
      source: 'code',
    };
  }
  if (!editor) return { start: 0, end: 0, source: 'editor' };
  let a = tbClamp(editor.selectionStart, 0, model.visibleLength);
  let b = tbClamp(editor.selectionEnd, 0, model.visibleLength);
  if (a > b) [a, b] = [b, a];
  return { start: a, end: b, source: 'editor' };
}

function tbColorName(colorCode) {
  const prefs = tbPreferences();
  const row = tbPalette.getColorByCode(colorCode, prefs) || tbPalette.getColorByCode(TB_DEFAULT_COLOR, prefs);
  return (row && row.name) || colorCode;
}

export function applyColorCode(colorCode) {
  const selection = activeSelectionAsVisibleRange();
  if (selection.start === selection.end) {
    tbStatusMessage('색상을 적용할 선택 영역 없음');
    return false;
  }
  const snapshot = tbViews.captureDocumentSnapshot(selection.source);
  const result = tbRaw.applyColorToRawVisibleRange(tbState.state.rawCode, selection.start, selection.end, colorCode);
  if (!result || !result.changed) {
    tbStatusMessage(result && result.reason === 'no-target' ? '색상 적용 대상 없음' : '색상 적용: 변경 없음');
    return false;
  }
  const name = tbColorName(colorCode);
  invalidateOverlayPaintCache();
  const changed = tbViews.applyDocumentTextAction(result.rawCode, {
    source: selection.source,
    label: '색상 적용: ' + name,
    snapshot,
    actionType: 'color-apply-raw',
    selectionRestoreMode: 'collapse-end',
  });
  if (!changed) return false;
  const view = selection.source === 'code' ? tbCode() : tbEditor();
  if (view) {
    const limit = String(view.value ?? '').length;
    const caret = selection.source === 'code'
      ? tbClamp(result.caretRawOffset, 0, Math.min(limit, String(result.rawCode).length))
      : tbClamp(result.caretVisibleOffset, 0, limit);
    try {
      view.setSelectionRange(caret, caret);
      view.focus({ preventScroll: true });
    } catch {
      // a control that refuses keeps its own caret
    }
  }
  renderOverlay({ deferHeavy: true, preferFull: true, fullDelayMs: 90, reason: '색상 적용: ' + name });
  tbViews.refreshStatus('색상 적용: ' + name);
  return true;
}

export function copySelectedFontColor() {
  const selection = activeSelectionAsVisibleRange();
  if (selection.source !== 'editor') {
    tbStatusMessage('글꼴 색상 복사는 편집창 선택 영역에서만 사용할 수 있습니다.');
    return false;
  }
  if (selection.start === selection.end) {
    tbStatusMessage('글꼴 색상을 복사할 선택 영역 없음');
    return false;
  }
  const color = tbRaw.activeColorAtVisibleOffset(tbState.state.rawCode, selection.start) || TB_DEFAULT_COLOR;
  toolbarState.copiedColorCode = color;
  const row = tbPalette.getColorByCode(color, tbPreferences());
  tbStatusMessage('글꼴 색상 복사: ' + tbTranslate((row && row.name) || color));
  return true;
}

export function pasteCopiedFontColor() {
  if (!toolbarState.copiedColorCode) {
    tbStatusMessage('복사한 글꼴 색상 없음');
    return false;
  }
  const selection = activeSelectionAsVisibleRange();
  if (selection.source !== 'editor') {
    tbStatusMessage('복사한 색상 붙여넣기는 편집창 선택 영역에서만 사용할 수 있습니다.');
    return false;
  }
  if (selection.start === selection.end) {
    tbStatusMessage('복사한 색상을 붙여넣을 선택 영역 없음');
    return false;
  }
  return applyColorCode(toolbarState.copiedColorCode);
}

export function hasCopiedFontColor() {
  return !!toolbarState.copiedColorCode;
}

// ---- keys ----

function tbComposing(event) {
  return !!(event.isComposing || event.keyCode === 229);
}

function tbFocusInDocumentView() {
  const focused = document.activeElement;
  return !!focused && (focused === tbEditor() || focused === tbCode());
}

export function colorFunctionKeyOf(event, developerMode = false) {
  if (!event || event.ctrlKey || event.altKey || event.shiftKey || event.metaKey || tbComposing(event)) return '';
  const fn = tbPalette.normalizeFnShortcut(event.key, '') || tbPalette.normalizeFnShortcut(event.code, '');
  if (!fn || (fn === 'F12' && developerMode)) return '';
  return fn;
}

function tbStop(event) {
  event.preventDefault();
  event.stopPropagation();
  event.stopImmediatePropagation();
}

function tbHandleKeyDown(event) {
  const devMode = tbDeveloperMode();
  const fn = colorFunctionKeyOf(event, devMode);
  if (fn) {
    const target = event.target && event.target.closest ? event.target : null;
    if (
      toolbarState.hoveredCode &&
      !tbModalOpen() &&
      !(target && target.closest('.modal-window, .menu-bar, .floating-window'))
    ) {
      tbStop(event);
      assignFnShortcutToColor(toolbarState.hoveredCode, fn);
      return;
    }
    if (tbFocusInDocumentView() && !tbModalOpen()) {
      const { preferences } = effectiveToolbarPreferences(tbPreferences(), devMode);
      const code = tbLookup(tbPalette.getColorFnShortcutMap(preferences), fn);
      if (!code) return;
      tbStop(event);
      applyColorCode(code);
    }
    return;
  }
  if (event.ctrlKey && event.altKey && !event.metaKey && !tbComposing(event) && tbFocusInDocumentView()) {
    const key = String(event.key ?? '').toUpperCase();
    if (!key) return;
    const maps = tbPalette.getColorShortcutMaps(tbPreferences()) || {};
    const code = tbLookup(maps.exact, key) || tbLookup(maps.ignoreShift, key);
    if (!code) return;
    tbStop(event);
    applyColorCode(code);
  }
}

// ---- option strip ----

function tbCheckbox(id, labelClasses, text, tooltip) {
  const label = document.createElement('label');
  label.className = labelClasses;
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.id = id;
  const span = document.createElement('span');
  span.textContent = text;
  label.append(box, span);
  if (tooltip) label.dataset.tooltip = tooltip;
  return { label, box, span };
}

function tbSeparator(classes, hidden = true) {
  const span = document.createElement('span');
  span.className = classes;
  if (hidden) span.setAttribute('aria-hidden', 'true');
  return span;
}

function tbBuildOptionStrip(strip) {
  const c = toolbarState.controls;
  const newInput = tbCheckbox(
    'newInputDefaultColorToolbarToggle',
    'tool-check color-input-default-option copy-option-control',
    '새 입력 시 기본 색',
    '새로 입력하는 일반 문자를 기본색으로 추가합니다. 붙여넣기와 코드창 입력에는 적용하지 않습니다.',
  );
  c.newInput = newInput.box;
  strip.append(newInput.label, tbSeparator('tool-separator default-color-separator', false));

  const fallbackGroup = document.createElement('div');
  fallbackGroup.className = 'color-fallback-option-group';
  const fallback = tbCheckbox('zeroWidthFallbackToolbarToggle', 'tool-check color-zero-width-fallback-option', 'U+2060 입력 시 대체 글꼴');
  c.fallback = fallback.box;
  const explicit = tbCheckbox(
    'codePaneExplicitDefaultColorToggle',
    'tool-check color-explicit-default-option copy-option-control',
    '코드창 ÿc0 반영',
    '켜면 코드창에서 생략된 기본색(ÿc0)도 표시하고, 명시적으로 적용한 ÿc0 토큰은 저장 데이터에 유지합니다.',
  );
  c.explicit = explicit.box;
  fallbackGroup.append(fallback.label, tbSeparator('tool-separator explicit-default-toolbar-separator'), explicit.label);
  strip.append(fallbackGroup, tbSeparator('tool-separator color-copy-separator', false));

  const copyGroup = document.createElement('div');
  copyGroup.className = 'editor-copy-options';
  const title = document.createElement('span');
  title.className = 'editor-copy-title';
  title.textContent = '편집창 복사 옵션';
  const reset = document.createElement('button');
  reset.type = 'button';
  reset.id = 'editorCopyDefaultsButton';
  reset.className = 'tool-mini-button editor-copy-default-button copy-option-control';
  reset.textContent = '기본값';
  reset.dataset.tooltip = '편집창 복사 옵션만 기본값으로 되돌립니다.';
  reset.addEventListener('mousedown', (event) => event.preventDefault());

  const includeCodes = tbCheckbox(
    'editorCopyIncludeColorCodesToggle',
    'tool-check copy-option-control copy-color-control',
    '색상기호 포함 (현재)',
    '편집창 선택 영역을 복사할 때 ÿc 색상기호를 함께 복사합니다. 끄면 화면에 보이는 일반 텍스트만 복사합니다.',
  );
  includeCodes.span.className = 'copy-option-text';
  const literals = tbCheckbox(
    'editorCopyLineBreakLiteralToggle',
    'tool-check copy-option-control copy-linebreak-control',
    '줄바꿈 적용 (현재)',
    '켜면 줄바꿈을 실제 줄바꿈이 아니라 \\n 문자로 복사합니다. 끄면 줄바꿈이 적용된 상태로 복사합니다.',
  );
  literals.span.className = 'copy-option-text';
  const unicode = tbCheckbox(
    'editorCopyUnicodeEnabledToggle',
    'tool-check copy-unicode-control copy-option-control',
    '유니코드',
    '체크하면 유니코드 기호를 선택한 형식으로 복사합니다. 해제하면 유니코드 기호를 제외하고 드롭다운을 잠급니다.',
  );
  const select = document.createElement('select');
  select.id = 'editorCopyUnicodeModeSelect';
  select.className = 'tool-select editor-copy-unicode-select';
  for (const [value, text] of [['escape', '\\u 문자열로 복사 (기본값)'], ['glyph', '글리프로 복사']]) {
    const option = document.createElement('option');
    option.value = value;
    option.textContent = text;
    select.appendChild(option);
  }
  unicode.label.appendChild(select);
  Object.assign(c, {
    reset,
    includeCodes: includeCodes.box,
    includeCodesText: includeCodes.span,
    includeCodesLabel: includeCodes.label,
    literals: literals.box,
    literalsText: literals.span,
    unicode: unicode.box,
    unicodeSelect: select,
  });
  copyGroup.append(title, reset, includeCodes.label, literals.label, unicode.label);
  strip.appendChild(copyGroup);

  const scrollBox = document.getElementById('scrollSyncToggle');
  const scrollLabel = scrollBox && scrollBox.closest('label');
  if (scrollLabel) {
    const tip = '코드창과 편집창 스크롤 위치를 행 기준으로 동기화합니다.';
    scrollLabel.classList.add('color-scroll-sync-option', 'copy-option-control');
    scrollLabel.dataset.tooltip = tip;
    scrollLabel.title = tip;
    strip.append(tbSeparator('tool-separator scroll-sync-toolbar-separator'), scrollLabel);
  }
  const theme = document.getElementById('themeToggleButton');
  if (theme) strip.append(tbSeparator('tool-separator theme-toggle-toolbar-separator'), theme);

  c.newInput.addEventListener('change', () => {
    const on = c.newInput.checked;
    tbPrefs.setPreferences({ newInputDefaultColor: on });
    tbStatusMessage(on ? '새 입력 시 기본 색: 켜짐' : '새 입력 시 기본 색: 꺼짐');
  });
  c.fallback.addEventListener('change', () => {
    const on = c.fallback.checked;
    tbPrefs.setPreferences({ zeroWidthFallbackEnabled: on });
    tbStatusMessage(on ? 'U+2060 대체 글꼴: 켜짐' : 'U+2060 대체 글꼴: 꺼짐');
  });
  c.explicit.addEventListener('change', () => {
    const on = c.explicit.checked;
    tbPrefs.setPreferences({ codePaneExplicitDefaultColor: on });
    tbViews.normalizeOpenDocumentsExplicitDefaultRepresentation(on);
    tbViews.syncTextAreasFromState(on ? '코드창 ÿc0 반영: 켜짐' : '코드창 ÿc0 반영: 꺼짐');
  });
  const copyChanged = (partial) => {
    tbPrefs.setEditorCopyOptions({ ...tbPreferences(), ...partial });
    tbStatusMessage('편집창 복사 옵션 변경');
  };
  c.includeCodes.addEventListener('change', () => copyChanged({ editorCopyIncludeColorCodes: c.includeCodes.checked }));
  c.literals.addEventListener('change', () => copyChanged({ editorCopyUseLineBreakLiterals: c.literals.checked }));
  c.unicode.addEventListener('change', () => {
    const mode = c.unicode.checked ? (c.unicodeSelect.value === 'glyph' ? 'glyph' : 'escape') : 'omit';
    copyChanged({ editorCopyUnicodeMode: mode });
  });
  c.unicodeSelect.addEventListener('change', () => {
    if (!c.unicode.checked) return;
    copyChanged({ editorCopyUnicodeMode: c.unicodeSelect.value === 'glyph' ? 'glyph' : 'escape' });
  });
  reset.addEventListener('click', () => {
    tbPrefs.resetEditorCopyOptionsToDefault();
    tbStatusMessage('편집창 복사 옵션 기본값');
  });
}

export function setColorOptionControlsFromPreferences(prefs = tbPreferences()) {
  const c = toolbarState.controls;
  if (!c.newInput) return;
  c.newInput.checked = prefs.newInputDefaultColor === true;
  c.fallback.checked = prefs.zeroWidthFallbackEnabled !== false;
  c.explicit.checked = prefs.codePaneExplicitDefaultColor === true;
  c.includeCodes.checked = prefs.editorCopyIncludeColorCodes !== false;
  c.includeCodesText.textContent = c.includeCodes.checked ? '색상기호 포함 (현재)' : '색상기호 미포함 (현재)';
  c.includeCodesLabel.classList.toggle('copy-option-muted', !c.includeCodes.checked);
  c.literals.checked = prefs.editorCopyUseLineBreakLiterals !== false;
  c.literalsText.textContent = c.literals.checked ? '줄바꿈 문자 포함 (현재)' : '줄바꿈 적용 (현재)';
  let mode = prefs.editorCopyUnicodeMode;
  if (mode !== 'escape' && mode !== 'glyph' && mode !== 'omit') {
    let defaults = {};
    try {
      defaults = tbPrefs.getDefaultEditorCopyOptions() || {};
    } catch {
      defaults = {};
    }
    mode = defaults.editorCopyUnicodeMode || 'escape';
  }
  c.unicode.checked = mode !== 'omit';
  c.unicodeSelect.value = mode === 'glyph' ? 'glyph' : 'escape';
  c.unicodeSelect.disabled = mode === 'omit';
  if (mode === 'omit') c.unicodeSelect.setAttribute('aria-disabled', 'true');
  else c.unicodeSelect.removeAttribute('aria-disabled');
}

function tbInstallTooltipDismissal(strip) {
  const controlOf = (target) => (target && target.closest ? target.closest('.color-chip, .copy-option-control') : null);
  const suppress = (event) => {
    if (event.type === 'pointerdown' && event.button !== 0) return;
    const control = controlOf(event.target);
    if (control && strip.contains(control)) control.classList.add('tooltip-suppressed');
  };
  strip.addEventListener('pointerdown', suppress, true);
  strip.addEventListener('click', suppress, true);
  const release = (event) => {
    const control = controlOf(event.target);
    if (control && !control.contains(event.relatedTarget)) control.classList.remove('tooltip-suppressed');
  };
  strip.addEventListener('pointerout', release);
  strip.addEventListener('focusout', release);
}

function tbBuildStrips() {
  const renderStrip = document.querySelector('.render-strip');
  const shell = document.querySelector('.app-shell');
  if (!renderStrip || !shell) return;
  if (!toolbarState.strip) {
    const strip = document.createElement('section');
    strip.className = 'color-strip';
    strip.setAttribute('aria-label', '색상 도구모음');
    renderStrip.insertAdjacentElement('afterend', strip);
    toolbarState.strip = strip;
    tbInstallTooltipDismissal(strip);
  }
  if (!toolbarState.optionStrip) {
    const options = document.createElement('section');
    options.className = 'color-option-strip';
    options.setAttribute('aria-label', '색상 입력 옵션 도구모음');
    toolbarState.strip.insertAdjacentElement('afterend', options);
    toolbarState.optionStrip = options;
    tbBuildOptionStrip(options);
    tbInstallTooltipDismissal(options);
  }
}

function tbOnPreferencesChanged(event) {
  tbSyncRecognizedCodes();
  setColorOptionControlsFromPreferences(event && event.detail ? event.detail : tbPreferences());
  renderColorChips();
  try {
    tbViews.syncTextAreasFromState('색상연결 변경');
  } catch (error) {
    console.warn('views not re-synced', error);
  }
  scheduleOverlayRender({ reason: '색상연결 변경', preferFull: true, fullDelayMs: 90 });
}

export function initColorToolbar({ editorElement, codeElement } = {}) {
  toolbarState.editor = editorElement || toolbarState.editor;
  toolbarState.code = codeElement || toolbarState.code;
  tbSyncRecognizedCodes();
  if (typeof document === 'undefined') return;
  tbBuildStrips();
  setColorOptionControlsFromPreferences();
  renderColorChips();
  ensureEditorColorLayer();
  if (!toolbarState.listenersInstalled) {
    toolbarState.listenersInstalled = true;
    document.addEventListener('glossmith:preferences-changed', tbOnPreferencesChanged);
    window.addEventListener('resize', () => scheduleOverlayRender({ reason: 'resize' }));
    window.addEventListener('glsm-color-input-policy-changed', () => {
      setColorOptionControlsFromPreferences();
      scheduleOverlayRender({ reason: '색상 입력 정책 변경', preferFull: true, fullDelayMs: 90 });
    });
    document.addEventListener('glossmith:preferences-changed', () =>
      scheduleOverlayRender({ reason: '환경설정 변경', preferFull: true, fullDelayMs: 90 }),
    );
    document.addEventListener('glossmith:language-changed', () => renderColorChips());
    window.addEventListener('glsm-developer-mode-changed', () => {
      renderColorChips();
      scheduleOverlayRender({ reason: '개발자모드 변경', preferFull: false });
    });
  }
  if (!toolbarState.keyHandlerInstalled) {
    toolbarState.keyHandlerInstalled = true;
    document.addEventListener('keydown', tbHandleKeyDown, true);
  }
}
