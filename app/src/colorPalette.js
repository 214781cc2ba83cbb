// Colour codes the editor knows: the built-in palette and the user's colour links
// (palette rows with a keyboard key and an optional function-key shortcut).

export const COLOR_PREFIX = '\u00FFc';
export const DEFAULT_COLOR_CODE = '\u00FFc0';

const paletteRow = (code, name, hex, memo) => Object.freeze({ code, name, hex, memo });

export const DEFAULT_COLOR_PALETTE = Object.freeze([
  paletteRow('\u00FFc0', '기본', '#FFFFFF', '기본 복귀'),
  paletteRow('\u00FFcE', '백색', '#F0F0F0', '일반 흰색'),
  paletteRow('\u00FFc5', '회색', '#6D6D6D', '회색'),
  paletteRow('\u00FFc6', '검정', '#010101', '검정'),
  paletteRow('\u00FFc1', '빨강', '#FF5151', '빨강'),
  paletteRow('\u00FFcV', '진홍', '#FF0101', '화염 / 강한 빨강'),
  paletteRow('\u00FFcT', '적갈', '#D14242', '생명력'),
  paletteRow('\u00FFc8', '주황', '#FFAA01', '스킬 / 마법 / 주황'),
  paletteRow('\u00FFc4', '금색', '#C9B57A', '금색'),
  paletteRow('\u00FFc7', '소색', '#D1C480', '물리 / 방어'),
  paletteRow('\u00FFc9', '노랑', '#FFFF68', '번개 / 노랑'),
  paletteRow('\u00FFcS', '미색', '#FFFF79', '달리기 / 발차기'),
  paletteRow('\u00FFc2', '초록', '#01FF01', '수치 / 초록'),
  paletteRow('\u00FFc<', '녹색', '#01CA01', '초록'),
  paletteRow('\u00FFcA', '진녹', '#018301', '독'),
  paletteRow('\u00FFcO', '청록', '#08A8DE', '마나 회복 / 충전'),
  paletteRow('\u00FFcU', '하늘', '#85C7FF', '냉기 / 빙결'),
  paletteRow('\u00FFcQ', '연청', '#ACACFF', '마나'),
  paletteRow('\u00FFc3', '파랑', '#6F78FF', '매직 옵션 기본색'),
  paletteRow('\u00FFc;', '보라', '#B001FF', '강타 / 치명 / 패캐'),
  paletteRow('\u00FFcM', '자주', '#9F4FFC', '속도류'),
  paletteRow('\u00FFcP', '분홍', '#FF83FF', '모든 저항 / 핑크'),
]);

export const COLOR_NAME_MAX_LENGTH = 5;
export const COLOR_MEMO_LINE_MAX_LENGTH = 15;
export const COLOR_MEMO_MAX_LINES = 2;

// United States layout: shifted symbol -> the key it sits on.
export const SHIFTED_SYMBOL_BASE_KEYS = Object.freeze({
  '~': '`', '!': '1', '@': '2', '#': '3', '$': '4', '%': '5', '^': '6', '&': '7', '*': '8',
  '(': '9', ')': '0', '_': '-', '+': '=', '{': '[', '}': ']', '|': '\\', ':': ';', '"': "'",
  '<': ',', '>': '.', '?': '/',
});

const DEFAULT_KEYS = DEFAULT_COLOR_PALETTE.map((row) => row.code.slice(2, 3));

function isBlankUnit(unit) {
  const c = unit.charCodeAt(0);
  return (c >= 0x09 && c <= 0x0d) || c === 0x20 || c === 0xa0 || c === 0x1680 ||
    (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 || c === 0x202f ||
    c === 0x205f || c === 0x3000 || c === 0xfeff;
}

const asText = (value) => (value === undefined || value === null ? '' : String(value));
const present = (value) => value !== undefined && value !== null;

// Cut to at most `max` UTF-16 units without leaving the first half of a surrogate pair
// at the end (a lone surrogate cannot be written to the settings file).
export function cutAtCodePointBoundary(text, max) {
  const s = asText(text);
  if (s.length <= max) return s;
  let cut = s.slice(0, max);
  const last = cut.charCodeAt(cut.length - 1);
  if (last >= 0xd800 && last <= 0xdbff) cut = cut.slice(0, -1);
  return cut;
}

export function normalizeColorKey(value, fallback = '0') {
  let text = asText(value);
  if (text.startsWith(COLOR_PREFIX)) text = text.slice(COLOR_PREFIX.length);
  for (const ch of text) {
    if (!isBlankUnit(ch)) return ch;
  }
  return asText(fallback).slice(0, 1);
}

export function normalizeFnShortcut(value, fallback = '') {
  let text = asText(value).trim().toUpperCase();
  const fn = /^FN(\d{1,2})$/.exec(text);
  if (fn) text = `F${fn[1]}`;
  return /^F(?:[1-9]|1[0-2])$/.test(text) ? text : fallback;
}

export function fnShortcutNumber(value) {
  const fn = normalizeFnShortcut(value, '');
  return fn ? Number(fn.slice(1)) : 0;
}

export function colorShortcutDisplay(row) {
  if (!row || typeof row !== 'object') return '';
  const fn = normalizeFnShortcut(row.shortcutKey, '');
  if (fn) return fn;
  return normalizeColorKey(row.key, '');
}

export function defaultColorLinks() {
  return DEFAULT_COLOR_PALETTE.map((row) => ({
    code: row.code,
    key: row.code.slice(2, 3),
    shortcutKey: '',
    name: row.name,
    hex: row.hex,
    memo: row.memo,
  }));
}

export function normalizeColorMemo(value) {
  const lines = asText(value).replace(/\r\n?/g, '\n').split('\n').slice(0, COLOR_MEMO_MAX_LINES)
    .map((line) => cutAtCodePointBoundary(line.trim(), COLOR_MEMO_LINE_MAX_LENGTH));
  const kept = [lines[0] ?? ''];
  if (lines.length > 1 && lines[1] !== '') kept.push(lines[1]);
  return kept.join('\n').trim();
}

function normalizeHex(value, fallback) {
  let text = asText(value).trim();
  if (text.startsWith('#')) text = text.slice(1);
  text = text.replace(/[^0-9a-fA-F]/g, '').slice(0, 6);
  if (text.length === 6) return `#${text.toUpperCase()}`;
  return fallback || '#FFFFFF';
}

export function normalizeColorLinks(value) {
  const source = Array.isArray(value) ? value : defaultColorLinks();
  const defaults = DEFAULT_COLOR_PALETTE;
  const usedKeys = new Set();
  const usedShortcuts = new Set();
  const out = [];
  source.forEach((item, i) => {
    const entry = item && typeof item === 'object' ? item : {};
    const positionDefault = defaults[Math.min(i, defaults.length - 1)];
    const positionKey = positionDefault.code.slice(2, 3);

    const keyText = present(entry.key) && asText(entry.key) !== '' ? asText(entry.key) : asText(entry.code);
    let legacyShortcut;
    let key;
    if (normalizeFnShortcut(keyText, '')) {
      legacyShortcut = keyText;
      key = positionKey;
    } else {
      key = normalizeColorKey(keyText, '');
    }
    if (key && usedKeys.has(key)) {
      if (!usedKeys.has(positionKey)) key = positionKey;
      else key = DEFAULT_KEYS.find((k) => !usedKeys.has(k)) ?? '';
    }
    if (key) usedKeys.add(key);

    const shortcutRecordKey = entry.shortcut && typeof entry.shortcut === 'object' ? entry.shortcut.key : undefined;
    const rawShortcut = [entry.shortcutKey, entry.fnShortcut, shortcutRecordKey, legacyShortcut].find(present);
    let shortcutKey = normalizeFnShortcut(rawShortcut, '');
    if (shortcutKey && usedShortcuts.has(shortcutKey)) shortcutKey = '';
    if (shortcutKey) usedShortcuts.add(shortcutKey);

    const defaultIndex = DEFAULT_KEYS.indexOf(key);
    const base = key && defaultIndex >= 0 ? defaults[defaultIndex] : positionDefault;

    const name = present(entry.name)
      ? cutAtCodePointBoundary(asText(entry.name).replace(/[\u0000-\u001F\u007F]/g, '').trim(), COLOR_NAME_MAX_LENGTH)
      : cutAtCodePointBoundary(base.name || '색상', COLOR_NAME_MAX_LENGTH);
    const hex = normalizeHex(entry.hex, base.hex);
    const memo = normalizeColorMemo(present(entry.memo) ? entry.memo : base.memo);

    out.push({ code: key ? COLOR_PREFIX + key : '', key, shortcutKey, name, hex, memo });
  });
  return out;
}

export function isActiveColorLink(row) {
  return Boolean(row && row.key && row.code && asText(row.name).trim() !== '');
}

export function getActiveColorPalette(preferences) {
  return normalizeColorLinks(preferences ? preferences.colorLinks : undefined).filter(isActiveColorLink);
}

export function getToolbarColorPalette(preferences) {
  const active = getActiveColorPalette(preferences);
  const fnItems = active
    .map((row, index) => ({ row, index, n: fnShortcutNumber(row.shortcutKey) }))
    .filter((x) => x.n > 0)
    .sort((a, b) => a.n - b.n || a.index - b.index)
    .map((x) => x.row);
  const normalItems = active.filter((row) => fnShortcutNumber(row.shortcutKey) === 0);
  return { fnItems, normalItems, items: fnItems.concat(normalItems), hasFn: fnItems.length > 0 };
}

export function getColorByCode(code, preferences) {
  const wanted = asText(code);
  return getActiveColorPalette(preferences).find((row) => row.code === wanted) || null;
}

export function getColorFnShortcutMap(preferences) {
  const map = new Map();
  for (const row of getActiveColorPalette(preferences)) {
    const fn = normalizeFnShortcut(row.shortcutKey, '');
    if (fn && !map.has(fn)) map.set(fn, row.code);
  }
  return map;
}

export function getColorShortcutMaps(preferences) {
  const rows = getActiveColorPalette(preferences).filter((row) => fnShortcutNumber(row.shortcutKey) === 0);
  const exact = new Map();
  for (const row of rows) exact.set(row.key.toUpperCase(), row.code);
  const ignoreShift = new Map();
  if (!preferences || preferences.colorShortcutIgnoreShift !== false) {
    const groups = new Map();
    for (const row of rows) {
      const upper = row.key.toUpperCase();
      const mapped = SHIFTED_SYMBOL_BASE_KEYS[row.key] ?? SHIFTED_SYMBOL_BASE_KEYS[upper] ?? row.key;
      const baseKey = mapped.toUpperCase();
      if (baseKey === upper) continue;
      if (!groups.has(baseKey)) groups.set(baseKey, []);
      groups.get(baseKey).push(row.code);
    }
    for (const [baseKey, codes] of groups) {
      if (codes.length === 1 && !exact.has(baseKey)) ignoreShift.set(baseKey, codes[0]);
    }
  }
  return { exact, ignoreShift };
}
