// Unicode picker: a tool window with a grid of the favourite code points, the default glyph and
// every code point the active document's output font draws; inserts the chosen one, edits the
// favourites and the default glyph, and exports and imports the favourites as a small text file.
import * as statusBar from './statusBar.js';
import * as floating from './floatingWindow.js';
import * as modal from './modal.js';
import * as store from './state.js';
import { insertUnicodeGlyph } from './glyphInsert.js';
import { getPreferences } from './preferences.js';
import { openFileDialog, saveFileDialog } from './fileApi.js';
import { getGlyphSettings, saveGlyphSettings, resetGlyphSettings, normalizeGlyphCode, codeToChar, unicodeAddress, DEFAULT_GLYPH_CODE } from './unicodeStore.js';
import {
  BUILTIN_FONT_SOURCE,
  BUILTIN_FALLBACK_FONT_SOURCE,
  BUILTIN_FONT_CSS_FAMILY,
  FALLBACK_FONT_CSS_FAMILY,
  buildFontEntries,
  findFontEntryForRendering,
  fontCssFamilyForDrawing,
  getFontDisplayName,
  makeFontEntry,
} from './fontService.js';
import { loadFontCmapCodes, loadFontCoverage, formatCodeHex } from './fontCmap.js';

export const FAVORITES_MAGIC = '# GLSM_UNICODE_FAVORITES v1';
export const LEGACY_FAVORITES_MAGIC = '# GLSM_UNICODE_LIST v1';
export const FAVORITES_FILE_NAME = 'glsm_unicode_favorites.txt';
const FAVORITES_HEADER = [FAVORITES_MAGIC, '# 즐겨찾기 유니코드 주소만 저장합니다.', '# U+E031, E031, \\uE031 형식을 사용할 수 있습니다.'];

export const CELL_HEIGHT = 78;
export const ROW_GAP = 8;
export const ROW_HEIGHT = CELL_HEIGHT + ROW_GAP;
export const GRID_PADDING = 8;
export const MIN_CELL_WIDTH = 74;
export const COLUMN_GAP = 8;
export const OVERSCAN_ROWS = 4;

const TITLE = '유니코드 목록표';
const IMPORT_TITLE = '즐겨찾기 불러오기';
const PARTIAL_MAP_MESSAGE = '현재 폰트의 문자표가 손상되어 일부만 읽었습니다.';
const DEFAULT_HELP =
  '기본 폰트 미리보기는 내장 기본 글꼴을 우선 사용하고, 그 글꼴에 없는 글리프는 내장 대체 글꼴에서 확인합니다. 게임 안의 실제 모습과 다를 수 있는 참고용입니다.';

const codeNumber = (code) => parseInt(code, 16);
const byNumber = (a, b) => codeNumber(a) - codeNumber(b);

// ---- favourites file ------------------------------------------------------------------------

// Unique code points in numeric order, sorted as numbers (a list can hold every code point).
function uniqueCodes(numbers) {
  const sorted = Uint32Array.from(numbers).sort();
  const out = [];
  for (let i = 0; i < sorted.length; i += 1) {
    if (i === 0 || sorted[i] !== sorted[i - 1]) out.push(sorted[i].toString(16).toUpperCase().padStart(4, '0'));
  }
  return out;
}

export function buildFavoritesFileText(codes) {
  const numbers = [];
  for (const code of codes || []) {
    const normalized = normalizeGlyphCode(code);
    if (normalized !== null) numbers.push(codeNumber(normalized));
  }
  const lines = FAVORITES_HEADER.slice();
  for (const code of uniqueCodes(numbers)) lines.push(`U+${code}`);
  return `${lines.join('\n')}\n`;
}

const FAVORITE_LINE = /^(?:u\+|\\u|0x)?([0-9a-f]{1,6})$/i;

// { codes } or { error: 'format' } or { error: 'lines', lines: [line numbers] }.
export function parseFavoritesFile(text) {
  let source = String(text === undefined || text === null ? '' : text);
  if (source.charCodeAt(0) === 0xfeff) source = source.slice(1);
  const lines = source.replace(/\r\n?/g, '\n').split('\n');
  const marker = lines[0].trim();
  if (marker !== FAVORITES_MAGIC && marker !== LEGACY_FAVORITES_MAGIC) return { error: 'format' };
  const numbers = [];
  const bad = [];
  for (let i = 1; i < lines.length; i += 1) {
    const line = lines[i].trim();
    if (!line || line.startsWith('#')) continue;
    const match = FAVORITE_LINE.exec(line);
    const n = match ? parseInt(match[1], 16) : NaN;
    if (!match || n > 0x10ffff || (n >= 0xd800 && n <= 0xdfff)) {
      bad.push(i + 1);
      continue;
    }
    numbers.push(n);
  }
  if (bad.length) return { error: 'lines', lines: bad };
  return { codes: uniqueCodes(numbers) };
}

export function badLinesMessage(lines) {
  const shown = lines.slice(0, 12).join(', ');
  return `잘못된 주소가 있습니다. 문제 줄: ${shown}${lines.length > 12 ? ' ...' : ''}`;
}

// ---- grid order and geometry ----------------------------------------------------------------

// Membership and position in code numbers in ascending order, by binary search: a list of every
// code point needs no set of a million texts.
export function sortedNumberLookup(numbers) {
  const indexOfNumber = (n) => {
    let low = 0;
    let high = numbers.length - 1;
    while (low <= high) {
      const mid = (low + high) >> 1;
      if (numbers[mid] === n) return mid;
      if (numbers[mid] < n) low = mid + 1;
      else high = mid - 1;
    }
    return -1;
  };
  const indexOf = (code) => indexOfNumber(codeNumber(code));
  return { has: (code) => indexOf(code) >= 0, indexOf, indexOfNumber, numbers, size: numbers.length };
}

export function sortedCodeLookup(codes) {
  return sortedNumberLookup(Uint32Array.from(codes, codeNumber));
}

// How many of the ascending `numbers` are below `n`.
function countBelow(numbers, n) {
  let low = 0;
  let high = numbers.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (numbers[mid] < n) low = mid + 1;
    else high = mid;
  }
  return low;
}

function isAscending(codes) {
  for (let i = 1; i < codes.length; i += 1) if (codeNumber(codes[i - 1]) >= codeNumber(codes[i])) return false;
  return true;
}

// The grid's order: the favourites ascending, then the default code when it is no favourite, then
// the supported codes (a lookup over ascending numbers) that are neither. The list is worked out
// per position rather than built, so a font that draws every code point costs no list of a
// million texts: `at(i)` is the code at position i, `get(code)` its position or undefined.
export function makeDisplayList(favorites, defaultCode, supported, favoriteLookup = null) {
  const ascending = isAscending(favorites);
  const head = ascending ? favorites.slice() : Array.from(new Set(favorites)).sort(byNumber);
  const lookup = (ascending && favoriteLookup) || sortedCodeLookup(head);
  const extra = lookup.has(defaultCode) ? null : defaultCode;
  const lead = head.length + (extra === null ? 0 : 1);
  // Positions in `supported` the tail leaves out (favourites and the default), ascending.
  const left = new Set();
  for (const code of extra === null ? head : head.concat([extra])) {
    const j = supported.indexOf(code);
    if (j >= 0) left.add(j);
  }
  const skipped = Uint32Array.from(left).sort();
  // The tail's position t is supported position t + k, k being how many skipped positions come
  // before it: the number of i with skipped[i] - i <= t.
  const supportedIndexOfTail = (t) => {
    let low = 0;
    let high = skipped.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (skipped[mid] - mid <= t) low = mid + 1;
      else high = mid;
    }
    return t + low;
  };
  const length = lead + supported.size - skipped.length;
  const at = (i) => {
    if (!(i >= 0 && i < length)) return undefined;
    if (i < head.length) return head[i];
    if (i < lead) return extra;
    return formatCodeHex(supported.numbers[supportedIndexOfTail(i - lead)]);
  };
  const get = (code) => {
    const f = lookup.indexOf(code);
    if (f >= 0) return f;
    if (extra !== null && codeNumber(code) === codeNumber(extra)) return head.length;
    const j = supported.indexOf(code);
    return j >= 0 ? lead + j - countBelow(skipped, j) : undefined;
  };
  const slice = (from, to) => {
    const out = [];
    for (let i = Math.max(0, from); i < Math.min(length, to); i += 1) out.push(at(i));
    return out;
  };
  return { length, at, get, has: (code) => get(code) !== undefined, slice };
}

export function rebuildDisplayCodes(favorites, defaultCode, supported, favoriteLookup = null) {
  const numbers = Uint32Array.from(new Set(Array.from(supported, codeNumber))).sort();
  const list = makeDisplayList(favorites, defaultCode, sortedNumberLookup(numbers), favoriteLookup);
  return list.slice(0, list.length);
}

export function gridColumns(clientWidth) {
  const width = Math.max(1, (clientWidth || 700) - 2 * GRID_PADDING);
  return Math.max(1, Math.floor((width + COLUMN_GAP) / (MIN_CELL_WIDTH + COLUMN_GAP)));
}

export function gridRowRange(count, columns, scrollTop, clientHeight) {
  const viewHeight = clientHeight || 400;
  const totalRows = Math.ceil(count / columns);
  const first = Math.max(0, Math.floor((scrollTop - GRID_PADDING) / ROW_HEIGHT) - OVERSCAN_ROWS);
  const end = Math.min(totalRows, Math.ceil((scrollTop + viewHeight - GRID_PADDING) / ROW_HEIGHT) + OVERSCAN_ROWS);
  return { totalRows, first, end: Math.max(first, end) };
}

// Where the grid scrolls to show a row, or null when it is in view.
export function scrollTargetForRow(row, scrollTop, viewHeight) {
  const top = GRID_PADDING + row * ROW_HEIGHT;
  const bottom = top + CELL_HEIGHT;
  if (top < scrollTop) return Math.max(0, top - GRID_PADDING);
  if (bottom > scrollTop + viewHeight) return bottom - viewHeight + GRID_PADDING;
  return null;
}

// ---- state ----------------------------------------------------------------------------------

const s = {
  win: null,
  els: null,
  favoriteCodes: [],
  defaultCode: DEFAULT_GLYPH_CODE,
  selectedCode: DEFAULT_GLYPH_CODE,
  supported: sortedCodeLookup([]),
  builtinSet: new Set(),
  display: makeDisplayList([], DEFAULT_GLYPH_CODE, sortedCodeLookup([])),
  favoriteLookup: sortedCodeLookup([]),
  outputFontEntry: null,
  outputFontFamily: BUILTIN_FONT_CSS_FAMILY,
  loading: false,
  loadNumber: 0,
  editMode: false,
  selectedCodes: new Set(),
  selectionAnchorCode: null,
  frame: 0,
  resizeObserver: null,
  menu: null,
  tooltip: null,
};

function takeFavorites(codes) {
  s.favoriteCodes = codes.slice();
  s.favoriteLookup = sortedCodeLookup(s.favoriteCodes);
}

function storeSettings(settings) {
  const saved = saveGlyphSettings(settings);
  takeFavorites(saved.favoriteCodes);
  s.defaultCode = saved.defaultCode;
  return saved;
}

// Stores a change of the favourites or the default; a refused write (a full storage among others)
// is reported, and the picker goes on with what the storage holds. Answers whether it was stored.
function storeOrReport(write) {
  try {
    write();
    return true;
  } catch (error) {
    const kept = getGlyphSettings();
    takeFavorites(kept.favoriteCodes);
    s.defaultCode = kept.defaultCode;
    statusBar.setErrorMessage(`유니코드 즐겨찾기 저장 실패: ${errorText(error)}`);
    return false;
  }
}

// The grid redrawn after a refused write, from what is stored.
function redrawAsStored() {
  rebuildGrid();
  dropUnlistedEditSelection();
  drawNow();
}

function rebuildGrid() {
  s.display = makeDisplayList(s.favoriteCodes, s.defaultCode, s.supported, s.favoriteLookup);
  if (!s.display.has(s.selectedCode)) {
    s.selectedCode = s.display.has(s.defaultCode) ? s.defaultCode : s.display.at(0) || s.defaultCode;
  }
}

function dropUnlistedEditSelection() {
  for (const code of Array.from(s.selectedCodes)) if (!s.display.has(code)) s.selectedCodes.delete(code);
}

const isOpen = () => !!(s.win && s.win.isConnected);

// ---- drawing --------------------------------------------------------------------------------

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function button(text, className, tip) {
  const b = el('button', `tool-button unicode-button ${className || ''}`.trim(), text);
  b.type = 'button';
  if (tip) b.dataset.tip = tip;
  b.addEventListener('mousedown', (event) => event.preventDefault());
  return b;
}

function glyphFamily() {
  return `"${String(s.outputFontFamily).replace(/[\\"]/g, '\\$&')}", "Malgun Gothic", sans-serif`;
}

// What a cell shows besides its selection mark.
function cellKey(code, favorites) {
  return `${favorites.has(code) ? 1 : 0}${code === s.defaultCode ? 1 : 0}${s.supported.has(code) ? 1 : 0}${s.editMode ? 1 : 0}`;
}

function markCell(cell) {
  const code = cell.dataset.code;
  cell.classList.toggle('selected', s.editMode ? s.selectedCodes.has(code) : code === s.selectedCode);
  return cell;
}

function buildCell(code, favorites) {
  const cell = el('div', 'unicode-cell');
  cell.dataset.code = code;
  const favorite = favorites.has(code);
  const selected = s.editMode ? s.selectedCodes.has(code) : code === s.selectedCode;
  if (selected) cell.classList.add('selected');
  const star = el('span', `unicode-star${favorite ? ' favorite' : ''}${s.editMode ? '' : ' inert'}`, favorite ? '★' : '☆');
  if (!s.editMode) star.dataset.tip = '즐겨찾기 변경은 편집 모드에서만 가능합니다.';
  else star.dataset.tip = favorite ? '즐겨찾기에서 해제합니다. 해제 전 확인창이 표시됩니다.' : '즐겨찾기에 추가합니다.';
  cell.appendChild(star);
  if (code === s.defaultCode) {
    const marker = el('span', 'unicode-default-marker', '●');
    marker.dataset.tip = '기본값으로 지정된 글리프';
    cell.appendChild(marker);
  }
  const covered = s.supported.has(code);
  const glyph = el('span', 'unicode-glyph', covered ? codeToChar(code) : '');
  if (!covered) cell.dataset.tip = '현재 출력 폰트에서는 이 글리프를 지원하지 않습니다.';
  cell.append(glyph, el('span', 'unicode-code', `U+${code}`));
  cell.glsmDrawKey = cellKey(code, favorites);
  return cell;
}

function renderVirtualGrid() {
  s.frame = 0;
  if (!isOpen()) return;
  const { grid, spacer, layer } = s.els;
  const columns = gridColumns(grid.clientWidth);
  const { totalRows, first, end } = gridRowRange(s.display.length, columns, grid.scrollTop, grid.clientHeight);
  spacer.style.height = `${2 * GRID_PADDING + totalRows * ROW_HEIGHT}px`;
  layer.style.transform = `translateY(${GRID_PADDING + first * ROW_HEIGHT}px)`;
  layer.style.gridTemplateColumns = `repeat(${columns}, minmax(0, 1fr))`;
  layer.style.fontFamily = glyphFamily();
  const favorites = s.favoriteLookup;
  // Cells still in view are kept: a glyph drawn once is not laid out again while scrolling.
  const kept = new Map();
  for (const node of layer.children) kept.set(node.dataset.code, node);
  const fragment = document.createDocumentFragment();
  const last = Math.min(s.display.length, end * columns);
  for (let i = first * columns; i < last; i += 1) {
    const code = s.display.at(i);
    const old = kept.get(code);
    fragment.appendChild(old && old.glsmDrawKey === cellKey(code, favorites) ? markCell(old) : buildCell(code, favorites));
  }
  layer.replaceChildren(fragment);
  s.columns = columns;
}

function scheduleGrid() {
  if (s.frame || !isOpen()) return;
  s.frame = requestAnimationFrame(renderVirtualGrid);
}

// A selection change redraws marks on the cells in place: rebuilding them between the two
// clicks of a double click would take the second click's target away.
function drawSelection() {
  if (!isOpen()) return;
  for (const node of s.els.layer.children) {
    const code = node.dataset.code;
    node.classList.toggle('selected', s.editMode ? s.selectedCodes.has(code) : code === s.selectedCode);
  }
  drawPreview();
  drawButtons();
}

function drawNow() {
  if (s.frame) cancelAnimationFrame(s.frame);
  renderVirtualGrid();
  drawSummary();
  drawPreview();
  drawButtons();
}

function drawSummary() {
  const { fontName, summaryRight } = s.els;
  fontName.textContent = s.outputFontEntry ? getFontDisplayName(s.outputFontEntry) : '알 수 없음';
  summaryRight.textContent = s.loading
    ? '글리프 목록 준비 중...'
    : `즐겨찾기 ${statusBar.formatCount(s.favoriteCodes.length)}개 · 현재 폰트 지원 ${statusBar.formatCount(s.supported.size)}개`;
}

function drawPreview() {
  const { defaultGlyph, outputGlyph, previewCode } = s.els;
  const code = s.selectedCode;
  const char = codeToChar(code);
  defaultGlyph.textContent = s.builtinSet.has(code) ? char : '';
  outputGlyph.textContent = s.supported.has(code) ? char : '';
  outputGlyph.style.fontFamily = glyphFamily();
  previewCode.textContent = unicodeAddress(code);
}

function addableCodes(codes) {
  const favorites = s.favoriteLookup;
  return codes.filter((code) => s.display.has(code) && !favorites.has(code));
}

function removableCodes(codes) {
  const favorites = s.favoriteLookup;
  return codes.filter((code) => favorites.has(code));
}

function defaultToggleClears() {
  return s.selectedCode === s.defaultCode && s.defaultCode !== DEFAULT_GLYPH_CODE;
}

function drawButtons() {
  const b = s.els.buttons;
  const editSelection = Array.from(s.selectedCodes);
  b.edit.textContent = s.editMode ? '편집 모드 종료' : '편집 모드';
  b.edit.classList.toggle('pressed', s.editMode);
  b.edit.setAttribute('aria-pressed', s.editMode ? 'true' : 'false');
  b.add.hidden = !s.editMode;
  b.remove.hidden = !s.editMode;
  b.add.disabled = !s.editMode || addableCodes(editSelection).length === 0;
  b.remove.disabled = !s.editMode || removableCodes(editSelection).length === 0;
  b.insert.disabled = s.editMode;
  b.defaultToggle.disabled = s.editMode;
  b.defaultToggle.textContent = defaultToggleClears() ? '기본값 해제' : '기본값 지정';
}

// ---- selection and keys ---------------------------------------------------------------------

function focusGrid() {
  if (!isOpen() || modal.hasBlockingModal()) return;
  s.els.grid.focus({ preventScroll: true });
}

function scrollCodeIntoView(code) {
  const index = s.display.get(code);
  if (index === undefined || !isOpen()) return;
  const grid = s.els.grid;
  const columns = gridColumns(grid.clientWidth);
  const target = scrollTargetForRow(Math.floor(index / columns), grid.scrollTop, grid.clientHeight || 400);
  if (target !== null) grid.scrollTop = target;
}

function selectCode(code) {
  s.selectedCode = code;
  drawSelection();
}

function setEditSelection(codes, current) {
  s.selectedCodes = new Set(codes);
  if (current && s.selectedCodes.has(current)) s.selectedCode = current;
  else if (s.selectedCodes.size && !s.selectedCodes.has(s.selectedCode)) s.selectedCode = Array.from(s.selectedCodes).sort(byNumber).pop();
}

function editClick(code, { shift, toggle }) {
  if (shift) {
    if (!s.selectionAnchorCode || !s.display.has(s.selectionAnchorCode)) s.selectionAnchorCode = code;
    const a = s.display.get(s.selectionAnchorCode);
    const b = s.display.get(code);
    const range = s.display.slice(Math.min(a, b), Math.max(a, b) + 1);
    setEditSelection(toggle ? Array.from(s.selectedCodes).concat(range) : range, code);
  } else if (toggle) {
    const next = new Set(s.selectedCodes);
    if (next.has(code)) next.delete(code);
    else next.add(code);
    s.selectionAnchorCode = code;
    setEditSelection(Array.from(next), code);
  } else {
    s.selectionAnchorCode = code;
    setEditSelection([code], code);
  }
  s.selectedCode = code;
  drawSelection();
  focusGrid();
}

function insertCode(code) {
  if (s.editMode) return;
  insertUnicodeGlyph(code);
}

function moveTo(index) {
  const clamped = Math.max(0, Math.min(s.display.length - 1, index));
  const code = s.display.at(clamped);
  if (!code) return;
  s.selectedCode = code;
  if (s.editMode) {
    s.selectedCodes = new Set([code]);
    s.selectionAnchorCode = code;
  }
  scrollCodeIntoView(code);
  drawSelection();
  scheduleGrid();
}

function onGridKey(event) {
  if (!isOpen()) return;
  const index = s.display.get(s.selectedCode) ?? 0;
  const columns = gridColumns(s.els.grid.clientWidth);
  const moves = { ArrowRight: index + 1, ArrowLeft: index - 1, ArrowDown: index + columns, ArrowUp: index - columns, Home: 0, End: s.display.length - 1 };
  if (event.key in moves) {
    event.preventDefault();
    moveTo(moves[event.key]);
    return;
  }
  if (event.key === 'Enter' && !s.editMode) {
    event.preventDefault();
    statusBar.beginUserAction();
    insertCode(s.selectedCode);
    return;
  }
  if (event.key === 'Delete' && s.editMode) {
    event.preventDefault();
    statusBar.beginUserAction();
    removeFavorites(Array.from(s.selectedCodes));
  }
}

// ---- favourites and default -----------------------------------------------------------------

function addFavorites(codes) {
  if (!s.editMode) return;
  const adding = addableCodes(codes);
  if (!adding.length) {
    statusBar.setStatusMessage('즐겨찾기에 추가할 글리프가 없습니다.');
    return;
  }
  if (!storeOrReport(() => storeSettings({ favoriteCodes: s.favoriteCodes.concat(adding), defaultCode: s.defaultCode }))) {
    redrawAsStored();
    return;
  }
  rebuildGrid();
  dropUnlistedEditSelection();
  drawNow();
  statusBar.setStatusMessage(`즐겨찾기에 ${statusBar.formatCount(adding.length)}개 추가`);
}

async function removeFavorites(codes) {
  if (!s.editMode) return;
  const removing = removableCodes(codes).sort(byNumber);
  if (!removing.length) {
    statusBar.setStatusMessage('즐겨찾기에서 해제할 글리프가 없습니다.');
    return;
  }
  const listed = removing.slice(0, 18).map((code) => `U+${code}`).join(', ');
  const rest = removing.length > 18 ? ` (+${removing.length - 18})` : '';
  const ok = await modal.showConfirmModal(`선택한 ${statusBar.formatCount(removing.length)}개 글리프를 즐겨찾기에서 해제하시겠습니까?\n${listed}${rest}`, {
    title: '즐겨찾기 해제 확인',
  });
  if (!ok || !isOpen()) {
    focusGrid();
    return;
  }
  const gone = new Set(removing);
  if (!storeOrReport(() => storeSettings({ favoriteCodes: s.favoriteCodes.filter((code) => !gone.has(code)), defaultCode: s.defaultCode }))) {
    redrawAsStored();
    focusGrid();
    return;
  }
  const current = s.selectedCode;
  rebuildGrid();
  dropUnlistedEditSelection();
  if (!s.selectedCodes.size && s.display.has(current)) {
    s.selectedCodes = new Set([current]);
    s.selectedCode = current;
  }
  drawNow();
  statusBar.setStatusMessage(`즐겨찾기에서 ${statusBar.formatCount(removing.length)}개 해제`);
  focusGrid();
}

function toggleDefault() {
  if (s.editMode) return;
  if (defaultToggleClears()) {
    if (!storeOrReport(() => storeSettings({ favoriteCodes: s.favoriteCodes, defaultCode: DEFAULT_GLYPH_CODE }))) {
      redrawAsStored();
      return;
    }
    rebuildGrid();
    s.selectedCode = DEFAULT_GLYPH_CODE;
    scrollCodeIntoView(DEFAULT_GLYPH_CODE);
    drawNow();
    statusBar.setStatusMessage('유니코드 기본값 해제');
    return;
  }
  if (!storeOrReport(() => storeSettings({ favoriteCodes: s.favoriteCodes, defaultCode: s.selectedCode }))) {
    redrawAsStored();
    return;
  }
  rebuildGrid();
  drawNow();
  statusBar.setStatusMessage(`기본 글리프 ${unicodeAddress(s.defaultCode)} 지정`);
}

async function restoreDefaults() {
  const ok = await modal.showConfirmModal('즐겨찾기와 기본값을 시스템 초기값으로 복원하시겠습니까?', { title: '시스템 초기값 복원' });
  if (!ok || !isOpen()) {
    focusGrid();
    return;
  }
  if (!storeOrReport(() => {
    const saved = resetGlyphSettings();
    takeFavorites(saved.favoriteCodes);
    s.defaultCode = saved.defaultCode;
  })) {
    redrawAsStored();
    focusGrid();
    return;
  }
  rebuildGrid();
  s.selectedCode = s.defaultCode;
  if (s.editMode) {
    s.selectedCodes = new Set([s.defaultCode]);
    s.selectionAnchorCode = s.defaultCode;
  }
  scrollCodeIntoView(s.selectedCode);
  drawNow();
  statusBar.setStatusMessage('유니코드 즐겨찾기와 기본값을 시스템 초기값으로 복원했습니다.');
  focusGrid();
}

function errorText(error) {
  if (error && typeof error.message === 'string') return error.message;
  return String(error);
}

export async function importFavorites() {
  let answer;
  try {
    answer = await openFileDialog(getPreferences().defaultSaveDirectory);
  } catch (error) {
    statusBar.setErrorMessage(`유니코드 즐겨찾기 불러오기 실패: ${errorText(error)}`);
    return false;
  }
  if (!answer) {
    statusBar.setStatusMessage('유니코드 즐겨찾기 불러오기 취소');
    return false;
  }
  const parsed = parseFavoritesFile(answer.content);
  if (parsed.error === 'format') {
    await modal.showAlertModal('잘못된 형식입니다. 유니코드 즐겨찾기 백업 파일만 불러올 수 있습니다.', { title: IMPORT_TITLE });
    focusGrid();
    return false;
  }
  if (parsed.error === 'lines') {
    await modal.showAlertModal(badLinesMessage(parsed.lines), { title: IMPORT_TITLE });
    focusGrid();
    return false;
  }
  try {
    storeSettings({ favoriteCodes: parsed.codes, defaultCode: s.defaultCode });
  } catch (error) {
    // The stored favourites are unchanged (a full storage refuses the whole write).
    statusBar.setErrorMessage(`유니코드 즐겨찾기 불러오기 실패: ${errorText(error)}`);
    focusGrid();
    return false;
  }
  if (isOpen()) {
    rebuildGrid();
    dropUnlistedEditSelection();
    scrollCodeIntoView(s.selectedCode);
    drawNow();
  }
  statusBar.setStatusMessage(`유니코드 즐겨찾기 불러오기 완료: ${statusBar.formatCount(s.favoriteCodes.length)}개 복원`);
  focusGrid();
  return true;
}

export async function exportFavorites() {
  const codes = getGlyphSettings().favoriteCodes;
  try {
    const path = await saveFileDialog(buildFavoritesFileText(codes), null, getPreferences().defaultSaveDirectory, FAVORITES_FILE_NAME);
    if (path) statusBar.setStatusMessage(`유니코드 즐겨찾기 ${statusBar.formatCount(codes.length)}개 내보내기 완료`);
    else statusBar.setStatusMessage('유니코드 즐겨찾기 내보내기 취소');
    return !!path;
  } catch (error) {
    statusBar.setErrorMessage(`유니코드 즐겨찾기 내보내기 실패: ${errorText(error)}`);
    return false;
  } finally {
    focusGrid();
  }
}

// ---- fonts ----------------------------------------------------------------------------------

async function refreshFontGlyphs() {
  s.loadNumber += 1;
  const number = s.loadNumber;
  const current = () => number === s.loadNumber && isOpen();
  s.loading = true;
  s.supported = sortedCodeLookup([]);
  rebuildGrid();
  drawNow();
  statusBar.setStatusMessage('글리프 목록 준비 중...');
  const rendering = store.getActiveDocumentRendering();
  let entry = null;
  try {
    const rows = await buildFontEntries({ prefs: getPreferences(), includeCustom: true });
    entry = findFontEntryForRendering(rows, rendering);
  } catch {
    entry = null;
  }
  if (!current()) return;
  s.outputFontEntry = entry;
  s.outputFontFamily = (entry && fontCssFamilyForDrawing(entry)) || rendering.fontFamily || BUILTIN_FONT_CSS_FAMILY;
  drawSummary();
  const [output, vanilla, fallback] = await Promise.allSettled([
    entry ? loadFontCoverage(entry) : Promise.reject(new Error('font entry unavailable')),
    loadFontCmapCodes(makeFontEntry({ source: BUILTIN_FONT_SOURCE })),
    loadFontCmapCodes(makeFontEntry({ source: BUILTIN_FALLBACK_FONT_SOURCE })),
  ]);
  if (!current()) return;
  s.builtinSet = new Set([vanilla, fallback].filter((r) => r.status === 'fulfilled').flatMap((r) => r.value));
  s.loading = false;
  if (output.status === 'rejected') {
    drawNow();
    statusBar.setErrorMessage(`현재 폰트의 글리프 목록을 읽을 수 없습니다: ${errorText(output.reason)}`);
    return;
  }
  s.supported = sortedNumberLookup(output.value.codes);
  rebuildGrid();
  dropUnlistedEditSelection();
  scrollCodeIntoView(s.selectedCode);
  drawNow();
  if (!output.value.complete) statusBar.setErrorMessage(PARTIAL_MAP_MESSAGE);
}

// ---- cell menu and tooltips -----------------------------------------------------------------

function closeMenu() {
  if (s.menu) s.menu.remove();
  s.menu = null;
}

function openCellMenu(x, y) {
  closeMenu();
  const menu = el('div', 'unicode-cell-menu');
  const entry = (text, enabled, run) => {
    const item = el('button', 'unicode-cell-menu-item', text);
    item.type = 'button';
    item.disabled = !enabled;
    item.addEventListener('mousedown', (event) => event.preventDefault());
    item.addEventListener('click', () => {
      closeMenu();
      statusBar.beginUserAction();
      run();
    });
    menu.appendChild(item);
  };
  if (s.editMode) {
    const selection = Array.from(s.selectedCodes);
    entry('즐겨찾기에 추가', addableCodes(selection).length > 0, () => addFavorites(selection));
    entry('즐겨찾기 해제', removableCodes(selection).length > 0, () => removeFavorites(selection));
  } else {
    entry(defaultToggleClears() ? '기본값 해제' : '기본값으로 지정', true, toggleDefault);
  }
  document.body.appendChild(menu);
  const rect = menu.getBoundingClientRect();
  menu.style.left = `${Math.max(4, Math.min(x, window.innerWidth - rect.width - 4))}px`;
  menu.style.top = `${Math.max(4, Math.min(y, window.innerHeight - rect.height - 4))}px`;
  s.menu = menu;
}

function hideTooltip() {
  if (s.tooltip) s.tooltip.hidden = true;
}

function showTooltip(target) {
  const text = target && target.dataset ? target.dataset.tip : '';
  if (!text) {
    hideTooltip();
    return;
  }
  if (!s.tooltip) {
    s.tooltip = el('div', 'unicode-tooltip');
    document.body.appendChild(s.tooltip);
  }
  const tip = s.tooltip;
  tip.textContent = text;
  tip.hidden = false;
  const box = target.getBoundingClientRect();
  const size = tip.getBoundingClientRect();
  let top = box.bottom + 6;
  if (top + size.height > window.innerHeight - 8) top = box.top - size.height - 6;
  tip.style.top = `${Math.max(8, top)}px`;
  tip.style.left = `${Math.max(8, Math.min(box.left, window.innerWidth - size.width - 8))}px`;
}

function onOutsidePress(event) {
  if (s.menu && !s.menu.contains(event.target)) closeMenu();
}

// ---- window ---------------------------------------------------------------------------------

function buildContent() {
  const root = el('div', 'unicode-dialog');
  const summary = el('div', 'unicode-summary');
  const summaryLeft = el('span', 'unicode-summary-left', '현재 폰트: ');
  const fontName = el('b', 'unicode-font-name');
  summaryLeft.appendChild(fontName);
  const summaryRight = el('span', 'unicode-summary-right');
  summary.append(summaryLeft, summaryRight);

  const main = el('div', 'unicode-main');
  const grid = el('div', 'unicode-grid');
  grid.tabIndex = 0;
  const spacer = el('div', 'unicode-grid-spacer');
  const layer = el('div', 'unicode-grid-layer');
  grid.append(spacer, layer);
  const preview = el('div', 'unicode-preview');
  const defaultPanel = el('div', 'unicode-preview-panel');
  const defaultTitle = el('div', 'unicode-preview-title', '기본 폰트');
  const help = el('button', 'unicode-help', '?');
  help.type = 'button';
  help.dataset.tip = DEFAULT_HELP;
  defaultTitle.appendChild(help);
  const defaultGlyph = el('div', 'unicode-preview-glyph unicode-preview-default');
  defaultGlyph.style.fontFamily = `"${BUILTIN_FONT_CSS_FAMILY}", "${FALLBACK_FONT_CSS_FAMILY}"`;
  defaultPanel.append(defaultTitle, defaultGlyph);
  const outputPanel = el('div', 'unicode-preview-panel');
  const outputGlyph = el('div', 'unicode-preview-glyph unicode-preview-output');
  outputPanel.append(el('div', 'unicode-preview-title', '출력 폰트'), outputGlyph);
  const previewCode = el('div', 'unicode-preview-code');
  preview.append(defaultPanel, outputPanel, previewCode);
  main.append(grid, preview);

  const buttons = {
    edit: button('편집 모드', 'unicode-edit', '즐겨찾기 편집 모드를 켜면 Ctrl/Shift 복수선택, 우클릭 일괄 추가/해제, Delete 키 삭제를 사용할 수 있습니다. 편집 모드에서는 글리프 입력과 기본값 지정이 비활성화됩니다.'),
    add: button('즐겨찾기에 추가', 'unicode-add', '선택한 글리프를 즐겨찾기에 추가합니다.'),
    remove: button('즐겨찾기 해제', 'unicode-remove', '선택한 글리프를 즐겨찾기에서 해제합니다. 해제 전 확인창이 표시됩니다.'),
    restore: button('시스템 초기값으로 복원', 'unicode-restore', '즐겨찾기와 기본값을 시스템 초기값으로 복원합니다.'),
    importFile: button('즐겨찾기 불러오기..', 'unicode-import'),
    exportFile: button('즐겨찾기 내보내기..', 'unicode-export'),
    insert: button('입력', 'unicode-insert'),
    defaultToggle: button('기본값 지정', 'unicode-default', '기본값으로 지정할 경우 오른쪽 마우스 메뉴를 통해 편집창에서 간단하게 입력할 수 있습니다.'),
    close: button('닫기', 'unicode-close'),
  };
  const favBar = el('div', 'unicode-favorites-bar');
  const favLeft = el('div', 'unicode-bar-group');
  favLeft.append(buttons.edit, buttons.add, buttons.remove);
  const favRight = el('div', 'unicode-bar-group');
  favRight.append(buttons.restore, buttons.importFile, buttons.exportFile);
  favBar.append(favLeft, favRight);
  const bottom = el('div', 'unicode-bottom-bar');
  bottom.append(buttons.insert, buttons.defaultToggle, buttons.close);
  root.append(summary, main, favBar, bottom);
  return { root, fontName, summaryRight, grid, spacer, layer, defaultGlyph, outputGlyph, previewCode, buttons };
}

function cellOf(target) {
  const cell = target && target.closest ? target.closest('.unicode-cell') : null;
  return cell && cell.dataset.code ? cell : null;
}

function installHandlers() {
  const { grid, layer, buttons, root } = s.els;
  grid.addEventListener('scroll', () => {
    hideTooltip();
    scheduleGrid();
  }, { passive: true });
  grid.addEventListener('keydown', onGridKey);
  layer.addEventListener('mousedown', (event) => {
    if (event.button === 0) event.preventDefault();
  });
  layer.addEventListener('click', (event) => {
    const cell = cellOf(event.target);
    // the press between cells moved no focus (see mousedown): the grid takes the keys all the same
    if (!cell) {
      focusGrid();
      return;
    }
    const code = cell.dataset.code;
    statusBar.beginUserAction();
    if (event.target.closest('.unicode-star')) {
      if (!s.editMode) return;
      if (s.favoriteLookup.has(code)) removeFavorites([code]);
      else addFavorites([code]);
      return;
    }
    if (s.editMode) editClick(code, { shift: event.shiftKey, toggle: event.ctrlKey || event.metaKey });
    else {
      selectCode(code);
      focusGrid();
    }
  });
  layer.addEventListener('dblclick', (event) => {
    const cell = cellOf(event.target);
    if (!cell || event.target.closest('.unicode-star') || s.editMode) return;
    selectCode(cell.dataset.code);
    insertCode(cell.dataset.code);
  });
  layer.addEventListener('contextmenu', (event) => {
    const cell = cellOf(event.target);
    event.preventDefault();
    if (!cell) return;
    const code = cell.dataset.code;
    if (s.editMode) {
      if (s.selectedCodes.has(code)) s.selectedCode = code;
      else {
        s.selectionAnchorCode = code;
        setEditSelection([code], code);
      }
    } else {
      s.selectedCode = code;
    }
    drawNow();
    openCellMenu(event.clientX, event.clientY);
  });
  const click = (b, run) => b.addEventListener('click', () => {
    statusBar.beginUserAction();
    run();
  });
  click(buttons.edit, () => {
    s.editMode = !s.editMode;
    if (s.editMode) {
      s.selectedCodes = new Set([s.selectedCode]);
      s.selectionAnchorCode = s.selectedCode;
    } else {
      s.selectedCodes = new Set();
      s.selectionAnchorCode = null;
    }
    drawNow();
    focusGrid();
  });
  click(buttons.add, () => addFavorites(Array.from(s.selectedCodes)));
  click(buttons.remove, () => removeFavorites(Array.from(s.selectedCodes)));
  click(buttons.restore, restoreDefaults);
  click(buttons.importFile, importFavorites);
  click(buttons.exportFile, exportFavorites);
  click(buttons.insert, () => insertCode(s.selectedCode));
  click(buttons.defaultToggle, toggleDefault);
  click(buttons.close, () => floating.closeFloatingWindow(s.win));
  const tipTarget = (event) => (event.target && event.target.closest ? event.target.closest('[data-tip]') : null);
  root.addEventListener('mouseover', (event) => showTooltip(tipTarget(event)));
  root.addEventListener('mouseleave', hideTooltip);
  root.addEventListener('focusin', (event) => showTooltip(tipTarget(event)));
  root.addEventListener('focusout', hideTooltip);
  document.addEventListener('mousedown', onOutsidePress, true);
  if (typeof ResizeObserver === 'function') {
    s.resizeObserver = new ResizeObserver(scheduleGrid);
    s.resizeObserver.observe(grid);
  }
}

function onWindowClosed() {
  closeMenu();
  hideTooltip();
  s.loadNumber += 1;
  if (s.frame) cancelAnimationFrame(s.frame);
  s.frame = 0;
  if (s.resizeObserver) s.resizeObserver.disconnect();
  s.resizeObserver = null;
  document.removeEventListener('mousedown', onOutsidePress, true);
  s.win = null;
  s.els = null;
}

export function openUnicodeDialog() {
  if (isOpen()) {
    floating.focusFloatingWindow(s.win);
    focusGrid();
    return s.win;
  }
  if (floating.hasFloatingWindow()) {
    floating.pokeActiveFloatingWindow();
    return null;
  }
  const settings = getGlyphSettings();
  takeFavorites(settings.favoriteCodes);
  s.defaultCode = settings.defaultCode;
  s.selectedCode = s.defaultCode;
  s.editMode = false;
  s.selectedCodes = new Set();
  s.selectionAnchorCode = null;
  s.supported = sortedCodeLookup([]);
  s.outputFontEntry = null;
  const content = buildContent();
  const width = Math.min(1160, Math.max(720, window.innerWidth - 32));
  const height = Math.min(790, Math.max(440, window.innerHeight - 32));
  const win = floating.createFloatingWindow({ title: TITLE, width, height, content: content.root, onClose: onWindowClosed });
  if (!win) return null;
  win.classList.add('unicode-window');
  s.win = win;
  s.els = content;
  installHandlers();
  rebuildGrid();
  drawNow();
  scrollCodeIntoView(s.selectedCode);
  drawSummary();
  refreshFontGlyphs();
  focusGrid();
  return win;
}

// What the picker shows, for tests and diagnostics.
export function getUnicodeDialogState() {
  return {
    open: isOpen(),
    loading: s.loading,
    editMode: s.editMode,
    selectedCode: s.selectedCode,
    selectedCodes: Array.from(s.selectedCodes).sort(byNumber),
    favoriteCodes: s.favoriteCodes.slice(),
    defaultCode: s.defaultCode,
    supportedCount: s.supported.size,
    displayCount: s.display.length,
    outputFontFamily: s.outputFontFamily,
  };
}
