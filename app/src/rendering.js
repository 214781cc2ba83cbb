// Rendering strip: font, size, line height, tab width and alignment of the active document, and
// the button that switches the shown theme. Every change goes into the active document's
// rendering, is drawn at once through the root's custom properties and is announced with
// `glsm-rendering-changed`.
import * as store from './state.js';
import * as statusBar from './statusBar.js';
import * as views from './syncViews.js';
import { updateLineNumbers, updateLineNumbersInNextFrame } from './lineNumbers.js';
import { displayRenderingEquals } from './displayMetadata.js';
import { getPreferences, setPreferences } from './preferences.js';
import {
  baseFontEntries,
  buildFontEntries,
  canMarkFavoriteFont,
  findFontEntryForRendering,
  fontCssFamilyForUse,
  fontCssFamilyForDrawing,
  getFontDisplayName,
  getFontNameLabel,
  getFontRoleLabel,
  isFavoriteFont,
  lastPathComponent,
  makeSeparatorEntry,
  renderingPatchFromFontEntry,
  toggledFavoriteFonts,
} from './fontService.js';

export const FONT_SIZE_PRESETS = [6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 24, 28, 32, 36, 48, 56, 64, 72, 88, 96, 112];
export const FONT_ROW_HEIGHT = 34;
export const FONT_ROWS_ABOVE = 5;
export const FONT_ROWS_BELOW = 8;
export const SIZE_RANGE = [6, 999];
export const LINE_HEIGHT_RANGE = [6, 2000];
export const TAB_WIDTH_RANGE = [1, 32];

// ---- number reading -------------------------------------------------------------------------

const clamp = (n, lo, hi) => Math.min(hi, Math.max(lo, n));
const roundTenth = (n) => Math.round(n * 10) / 10;

// Digits and the first point; anything else is dropped. Not a number keeps `current`.
export function readDecimalField(value, current, [min, max]) {
  const kept = String(value === undefined || value === null ? '' : value).replace(/[^0-9.]/g, '');
  const point = kept.indexOf('.');
  const digits = point < 0 ? kept : kept.slice(0, point + 1) + kept.slice(point + 1).replace(/\./g, '');
  const n = /[0-9]/.test(digits) ? Number(digits) : NaN;
  if (!Number.isFinite(n)) return current;
  return roundTenth(clamp(n, min, max));
}

export function readWholeField(value, current, [min, max]) {
  const digits = String(value === undefined || value === null ? '' : value).replace(/[^0-9]/g, '');
  const n = digits ? parseInt(digits, 10) : NaN;
  if (!Number.isFinite(n)) return current;
  return Math.round(clamp(n, min, max));
}

export function formatShownNumber(value) {
  const n = Number(value);
  if (!Number.isFinite(n)) return '';
  if (Number.isInteger(n)) return String(n);
  return n.toFixed(1).replace(/\.?0+$/, '');
}

// The line height scaled by the same ratio as the size.
export function lineHeightFollowingSize(oldSize, newSize, oldLineHeight) {
  const from = clamp(Number.isFinite(Number(oldSize)) && oldSize !== null && oldSize !== '' ? Number(oldSize) : 25, ...SIZE_RANGE);
  const to = clamp(Number(newSize), ...SIZE_RANGE);
  const height = Number.isFinite(Number(oldLineHeight)) && oldLineHeight !== null && oldLineHeight !== '' ? Number(oldLineHeight) : 27;
  return roundTenth(clamp((height * to) / from, ...LINE_HEIGHT_RANGE));
}

export function stepFontSizePreset(current, direction) {
  const n = Number(current);
  const up = direction > 0;
  if (current === null || current === undefined || current === '' || !Number.isFinite(n)) return up ? 6 : 112;
  if (up) return FONT_SIZE_PRESETS.find((p) => p > n) ?? 112;
  for (let i = FONT_SIZE_PRESETS.length - 1; i >= 0; i -= 1) if (FONT_SIZE_PRESETS[i] < n) return FONT_SIZE_PRESETS[i];
  return 6;
}

// The rows to build for a scroll offset: those in view plus 5 above and 8 below.
export function visibleRowRange(count, scrollTop, height) {
  const viewHeight = height > 0 ? height : 240;
  const first = Math.max(0, Math.floor(scrollTop / FONT_ROW_HEIGHT) - FONT_ROWS_ABOVE);
  const end = Math.min(count, Math.ceil((scrollTop + viewHeight) / FONT_ROW_HEIGHT) + FONT_ROWS_BELOW);
  return { first, end: Math.max(first, end) };
}

// Rows passing a search: separators stay between matches, one that ends the list is dropped.
export function filterFontRows(rows, query) {
  const q = String(query || '').trim().toLowerCase();
  if (!q) return rows.slice();
  const out = rows.filter((row) => {
    if (row.source === 'separator') return true;
    return [row.familyName, row.fileName, row.path, row.displayName].map((v) => String(v || '')).join(' ').toLowerCase().includes(q);
  });
  while (out.length && out[out.length - 1].source === 'separator') out.pop();
  return out;
}

export function presetValueForSize(size, defaultSize) {
  if (Math.round(Number(size)) === Math.round(Number(defaultSize))) return 'default';
  const preset = FONT_SIZE_PRESETS.find((p) => p === Number(size));
  return preset === undefined ? '' : String(preset);
}

function cssFamily(family) {
  return `"${String(family).replace(/[\\"]/g, '\\$&')}", "Malgun Gothic", sans-serif`;
}

// ---- module state ---------------------------------------------------------------------------

const ui = {
  editor: null,
  controls: null,
  rows: baseRows(),
  shownRows: [],
  open: false,
  loaded: false,
  loading: null,
};

function baseRows() {
  return baseFontEntries().concat([makeSeparatorEntry()]);
}

const byId = (id) => document.getElementById(id);

function activeRendering() {
  return store.getActiveDocumentRendering();
}

function defaultRendering() {
  return store.getDefaultRenderingSettings();
}

// ---- applying -------------------------------------------------------------------------------

function matchedRow(rendering = activeRendering()) {
  return findFontEntryForRendering(ui.rows, rendering);
}

// options.gutterInNextFrame: the gutter's rows are drawn in the next frame instead of now
export function applyActiveRenderingToRoot(options = {}) {
  if (typeof document === 'undefined') return null;
  const rendering = store.normalizeRenderingSettings(activeRendering());
  const row = matchedRow(rendering);
  const family = (row && fontCssFamilyForDrawing(row)) || rendering.fontFamily;
  const root = document.documentElement.style;
  root.setProperty('--render-font-family', cssFamily(family));
  root.setProperty('--render-font-size', `${rendering.fontSizePt}pt`);
  root.setProperty('--render-line-height', `${rendering.lineHeightPt}pt`);
  root.setProperty('--render-text-align', rendering.textAlign);
  root.setProperty('--render-tab-size', String(Math.round(rendering.tabWidth)));
  if (ui.editor) ui.editor.style.textAlign = rendering.textAlign;
  try {
    if (options.gutterInNextFrame) updateLineNumbersInNextFrame();
    else updateLineNumbers();
  } catch {
    // the gutter is not ready before start-up has built it
  }
  return rendering;
}

function applyChange(patch, statusText) {
  const before = activeRendering();
  const after = store.setActiveDocumentRendering({ ...before, ...patch });
  if (getPreferences().saveDisplaySettingsInFile !== false && !displayRenderingEquals(before, after)) {
    store.markDirty();
    views.refreshStatus();
  }
  applyActiveRenderingToRoot();
  refreshControls();
  window.dispatchEvent(new CustomEvent('glsm-rendering-changed', { detail: { rendering: after, reason: statusText || 'rendering-update' } }));
  if (statusText) statusBar.setStatusMessage(statusText);
  return after;
}

// ---- controls -------------------------------------------------------------------------------

function refreshControls() {
  const c = ui.controls;
  if (!c) return;
  const r = activeRendering();
  if (c.size) c.size.value = formatShownNumber(r.fontSizePt);
  if (c.lineHeight) c.lineHeight.value = formatShownNumber(r.lineHeightPt);
  if (c.tabInput) c.tabInput.value = String(r.tabWidth);
  if (c.tabSlider) c.tabSlider.value = String(r.tabWidth);
  if (c.preset) c.preset.value = presetValueForSize(r.fontSizePt, defaultRendering().fontSizePt);
  if (c.fontLabel) c.fontLabel.textContent = getFontDisplayName(matchedRow(r));
  for (const button of c.alignButtons) button.classList.toggle('active', button.dataset.align === r.textAlign);
  if (c.theme) c.theme.textContent = currentTheme() === 'dark' ? '☀ 데이모드로 전환' : '☾ 다크모드로 전환';
  // a closed list's rows are drawn as it opens (their drawing reads its scroll position, a layout
  // of the page); its count stays in step
  if (ui.open) {
    drawFontList();
  } else {
    ui.shownRows = filterFontRows(ui.rows, c.search ? c.search.value : '');
    if (c.status) c.status.textContent = fontStatusText();
  }
}

function currentTheme() {
  return document.documentElement.getAttribute('data-theme') === 'day' ? 'day' : 'dark';
}

function changeSize(newSize) {
  const r = activeRendering();
  if (newSize === r.fontSizePt) {
    ui.controls.size.value = formatShownNumber(r.fontSizePt);
    return;
  }
  applyChange({ fontSizePt: newSize, lineHeightPt: lineHeightFollowingSize(r.fontSizePt, newSize, r.lineHeightPt) }, '글꼴 크기 변경');
}

function stepSize(direction) {
  changeSize(stepFontSizePreset(activeRendering().fontSizePt, direction));
}

function changeTabWidth(width, withStatus) {
  const c = ui.controls;
  c.tabInput.value = String(width);
  c.tabSlider.value = String(width);
  applyChange({ tabWidth: width }, withStatus ? `탭 너비 변경: ${width}칸` : '');
}

function onPresetChange() {
  const value = ui.controls.preset.value;
  if (!value) return;
  if (value === 'default') {
    const d = defaultRendering();
    applyChange({ fontSizePt: d.fontSizePt, lineHeightPt: d.lineHeightPt }, '글꼴 크기 변경');
    return;
  }
  changeSize(readDecimalField(value, activeRendering().fontSizePt, SIZE_RANGE));
}

function resetToDefaults() {
  const d = defaultRendering();
  applyChange({ fontSizePt: d.fontSizePt, lineHeightPt: d.lineHeightPt, tabWidth: d.tabWidth }, '설정 기본값 적용');
}

function toggleTheme() {
  const next = currentTheme() === 'dark' ? 'day' : 'dark';
  document.documentElement.setAttribute('data-theme', next);
  refreshControls();
  statusBar.setStatusMessage(next === 'day' ? '데이모드 전환' : '다크모드 전환');
}

function fillPresets(select) {
  if (!select || select.options.length) return;
  const add = (value, label) => {
    const option = document.createElement('option');
    option.value = value;
    option.textContent = label;
    select.appendChild(option);
  };
  add('default', '기본값');
  for (const size of FONT_SIZE_PRESETS) add(String(size), `${size} pt`);
}

// ---- font list ------------------------------------------------------------------------------

export function loadFontList() {
  const run = (async () => {
    try {
      ui.rows = await buildFontEntries({ prefs: getPreferences(), includeCustom: true });
    } catch (error) {
      console.warn('font list failed', error);
      statusBar.setErrorMessage('글꼴 목록 조회 실패');
      ui.rows = baseRows();
    }
    ui.loaded = true;
    if (ui.loading === run) ui.loading = null;
    applyActiveRenderingToRoot();
    refreshControls();
  })();
  ui.loading = run;
  return run;
}

function fontStatusText() {
  if (!ui.loaded) return '글꼴 목록 준비 중';
  const count = ui.shownRows.filter((row) => row.source !== 'separator').length;
  return `${count.toLocaleString('ko-KR')}개 글꼴 표시`;
}

function buildRow(row, active, prefs) {
  if (row.source === 'separator') {
    const band = document.createElement('div');
    band.className = 'render-font-separator';
    band.textContent = row.label;
    return band;
  }
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'render-font-row';
  if (row === active) button.classList.add('active');
  if (row.isCustomAlias) button.classList.add('render-font-alias');
  const star = document.createElement('span');
  star.className = 'render-font-star';
  if (canMarkFavoriteFont(row)) {
    const marked = isFavoriteFont(row, prefs);
    star.textContent = marked ? '★' : '☆';
    star.classList.toggle('active', marked);
    star.title = '즐겨찾기 글꼴';
    star.dataset.favorite = '1';
  } else {
    star.classList.add('placeholder');
    star.textContent = '☆';
  }
  const name = document.createElement('span');
  name.className = 'render-font-name';
  name.textContent = getFontNameLabel(row);
  const sample = document.createElement('span');
  sample.className = 'render-font-sample';
  sample.textContent = prefs.uiLanguage === 'en' ? 'Sample ABC 123' : '가나다 ABC 123';
  sample.style.fontFamily = cssFamily(fontCssFamilyForUse(row));
  const tag = document.createElement('span');
  tag.className = 'render-font-tag';
  const role = getFontRoleLabel(row);
  tag.textContent = role;
  tag.hidden = !role;
  button.append(star, name, sample, tag);
  button.glsmFontRow = row;
  return button;
}

function drawFontList() {
  const c = ui.controls;
  if (!c || !c.viewport) return;
  ui.shownRows = filterFontRows(ui.rows, c.search ? c.search.value : '');
  const count = ui.shownRows.length;
  c.spacer.style.height = `${count * FONT_ROW_HEIGHT}px`;
  const { first, end } = visibleRowRange(count, c.viewport.scrollTop, c.viewport.clientHeight);
  c.items.style.transform = `translateY(${first * FONT_ROW_HEIGHT}px)`;
  const active = matchedRow();
  const prefs = getPreferences();
  const fragment = document.createDocumentFragment();
  for (let i = first; i < end; i += 1) fragment.appendChild(buildRow(ui.shownRows[i], active, prefs));
  c.items.replaceChildren(fragment);
  if (c.status) c.status.textContent = fontStatusText();
}

function setPanelOpen(open) {
  const c = ui.controls;
  ui.open = open;
  c.panel.classList.toggle('hidden', !open);
  const strip = c.panel.closest('.render-strip');
  if (strip) strip.classList.toggle('render-font-open', open);
  c.fontButton.setAttribute('aria-expanded', open ? 'true' : 'false');
  if (open) {
    if (!ui.loaded && !ui.loading) loadFontList();
    drawFontList();
    c.search.focus({ preventScroll: true });
  }
}

function chooseRow(row) {
  const patch = renderingPatchFromFontEntry(row);
  setPanelOpen(false);
  ui.controls.fontButton.focus({ preventScroll: true });
  applyChange(patch, `편집창 글꼴 변경: ${getFontDisplayName(row)}`);
}

// The preferences change reloads the list, which then applies and redraws the strip.
function toggleFavorite(row) {
  setPreferences({ renderingFavoriteFonts: toggledFavoriteFonts(getPreferences(), row) });
}

function onListClick(event) {
  const button = event.target.closest('.render-font-row');
  if (!button || !button.glsmFontRow) return;
  const row = button.glsmFontRow;
  statusBar.beginUserAction();
  if (event.target.closest('[data-favorite]') && canMarkFavoriteFont(row)) {
    toggleFavorite(row);
    return;
  }
  chooseRow(row);
}

// ---- events from elsewhere ------------------------------------------------------------------

function onFaceLoaded() {
  applyActiveRenderingToRoot();
  drawFontList();
}

function onFaceFailed(event) {
  const path = event && event.detail ? event.detail.path : '';
  statusBar.setErrorMessage(`대표 글꼴 로드 실패: ${lastPathComponent(path) || '대표 글꼴'}`);
  drawFontList();
}

function findControls() {
  return {
    fontButton: byId('renderFontButton'),
    fontLabel: byId('renderFontLabel'),
    panel: byId('renderFontPanel'),
    search: byId('renderFontSearch'),
    status: byId('renderFontStatus'),
    viewport: byId('renderFontViewport'),
    spacer: byId('renderFontSpacer'),
    items: byId('renderFontItems'),
    picker: byId('renderFontPicker'),
    size: byId('renderFontSizeInput'),
    sizeUp: byId('renderFontSizeUp'),
    sizeDown: byId('renderFontSizeDown'),
    preset: byId('renderFontSizePreset'),
    lineHeight: byId('renderLineHeightInput'),
    tabSlider: byId('renderTabWidthSlider'),
    tabInput: byId('renderTabWidthInput'),
    reset: byId('renderResetFontButton'),
    alignButtons: ['renderAlignLeft', 'renderAlignCenter', 'renderAlignRight'].map(byId).filter(Boolean),
    theme: byId('themeToggleButton'),
  };
}

function on(element, type, handler, options) {
  if (element) element.addEventListener(type, handler, options);
}

// A command element keeps the focus where it was when pressed.
function keepFocus(element) {
  on(element, 'mousedown', (event) => event.preventDefault());
}

function installHandlers() {
  const k = ui.controls;
  on(k.size, 'change', () => changeSize(readDecimalField(k.size.value, activeRendering().fontSizePt, SIZE_RANGE)));
  on(k.size, 'blur', () => {
    k.size.value = formatShownNumber(readDecimalField(k.size.value, activeRendering().fontSizePt, SIZE_RANGE));
  });
  on(k.size, 'keydown', (event) => {
    if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
    event.preventDefault();
    statusBar.beginUserAction();
    stepSize(event.key === 'ArrowUp' ? 1 : -1);
  });
  for (const [button, direction] of [[k.sizeUp, 1], [k.sizeDown, -1]]) {
    keepFocus(button);
    on(button, 'click', () => {
      statusBar.beginUserAction();
      stepSize(direction);
    });
  }
  on(k.preset, 'change', () => {
    statusBar.beginUserAction();
    onPresetChange();
  });
  on(k.lineHeight, 'change', () => {
    const r = activeRendering();
    const value = readDecimalField(k.lineHeight.value, r.lineHeightPt, LINE_HEIGHT_RANGE);
    if (value === r.lineHeightPt) {
      k.lineHeight.value = formatShownNumber(value);
      return;
    }
    applyChange({ lineHeightPt: value }, '줄 간격 변경');
  });
  on(k.lineHeight, 'blur', () => {
    k.lineHeight.value = formatShownNumber(readDecimalField(k.lineHeight.value, activeRendering().lineHeightPt, LINE_HEIGHT_RANGE));
  });
  on(k.tabSlider, 'input', () => changeTabWidth(readWholeField(k.tabSlider.value, activeRendering().tabWidth, TAB_WIDTH_RANGE), false));
  on(k.tabSlider, 'change', () => changeTabWidth(readWholeField(k.tabSlider.value, activeRendering().tabWidth, TAB_WIDTH_RANGE), true));
  on(k.tabInput, 'change', () => changeTabWidth(readWholeField(k.tabInput.value, activeRendering().tabWidth, TAB_WIDTH_RANGE), true));
  on(k.tabInput, 'blur', () => {
    k.tabInput.value = String(readWholeField(k.tabInput.value, activeRendering().tabWidth, TAB_WIDTH_RANGE));
  });
  keepFocus(k.reset);
  on(k.reset, 'click', () => {
    statusBar.beginUserAction();
    resetToDefaults();
  });
  for (const button of k.alignButtons) {
    keepFocus(button);
    on(button, 'click', () => {
      statusBar.beginUserAction();
      applyChange({ textAlign: button.dataset.align }, '편집창 정렬 변경');
    });
  }
  keepFocus(k.theme);
  on(k.theme, 'click', () => {
    statusBar.beginUserAction();
    toggleTheme();
  });

  keepFocus(k.fontButton);
  on(k.fontButton, 'click', () => {
    statusBar.beginUserAction();
    setPanelOpen(!ui.open);
  });
  on(k.search, 'input', () => {
    if (k.viewport) k.viewport.scrollTop = 0;
    drawFontList();
  });
  on(k.viewport, 'scroll', drawFontList, { passive: true });
  on(k.items, 'mousedown', (event) => event.preventDefault());
  on(k.items, 'click', onListClick);
  on(k.panel, 'keydown', (event) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    setPanelOpen(false);
    k.fontButton.focus({ preventScroll: true });
  });
  document.addEventListener(
    'mousedown',
    (event) => {
      if (ui.open && k.picker && !k.picker.contains(event.target)) setPanelOpen(false);
    },
    true,
  );

  document.addEventListener('glossmith:font-face-loaded', onFaceLoaded);
  document.addEventListener('glossmith:font-face-failed', onFaceFailed);
  document.addEventListener('glossmith:preferences-changed', () => {
    loadFontList();
  });
  window.addEventListener('glsm-document-view-synced', (event) => {
    if (event.detail && event.detail.input) return;
    // the views drew the gutter for the new text (or asked for it in the next frame)
    applyActiveRenderingToRoot({ gutterInNextFrame: true });
    refreshControls();
  });
}

export function initRenderingToolbar({ editorElement } = {}) {
  if (typeof document === 'undefined') return;
  ui.editor = editorElement || byId('editorText');
  ui.controls = findControls();
  const k = ui.controls;
  for (const field of [k.search, k.size, k.lineHeight, k.tabInput]) {
    if (!field) continue;
    field.removeAttribute('title');
    field.setAttribute('autocomplete', 'off');
  }
  fillPresets(k.preset);
  installHandlers();
  document.documentElement.setAttribute('data-theme', getPreferences().themeMode === 'day' ? 'day' : 'dark');
  ui.rows = baseRows();
  loadFontList();
  applyActiveRenderingToRoot();
  refreshControls();
}
