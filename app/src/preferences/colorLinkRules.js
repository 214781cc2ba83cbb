// The colour-link table's rules on plain rows {key, shortcutKey, name, hex, memo}: the toolbar
// order, block moves of checked rows, the three sorts, free names, and the key dialog's choices.
import { fnShortcutNumber, normalizeFnShortcut } from '../colorPalette.js';

const collator = new Intl.Collator('ko', { sensitivity: 'base', numeric: true });

// Rows with a function key first, by F number (ties by position), then the others in their order.
// `items` are {row, checked} pairs so a checkmark travels with its row.
export function toolbarOrder(items) {
  const withFn = items.map((item, index) => ({ item, index, n: fnShortcutNumber(item.row.shortcutKey) }));
  const fnItems = withFn.filter((x) => x.n > 0).sort((a, b) => a.n - b.n || a.index - b.index).map((x) => x.item);
  const others = withFn.filter((x) => x.n === 0).map((x) => x.item);
  return fnItems.concat(others);
}

export function moveCheckedRows(items, direction) {
  const list = items.slice();
  if (direction === 'top') return list.filter((x) => x.checked).concat(list.filter((x) => !x.checked));
  if (direction === 'bottom') return list.filter((x) => !x.checked).concat(list.filter((x) => x.checked));
  if (direction === 'up') {
    for (let i = 1; i < list.length; i += 1) {
      if (list[i].checked && !list[i - 1].checked) [list[i - 1], list[i]] = [list[i], list[i - 1]];
    }
  } else if (direction === 'down') {
    for (let i = list.length - 2; i >= 0; i -= 1) {
      if (list[i].checked && !list[i + 1].checked) [list[i], list[i + 1]] = [list[i + 1], list[i]];
    }
  }
  return list;
}

export function hexToHsl(hex) {
  const m = /^#?([0-9a-f]{6})$/i.exec(String(hex || '').trim());
  const value = m ? parseInt(m[1], 16) : 0xffffff;
  const r = ((value >> 16) & 255) / 255;
  const g = ((value >> 8) & 255) / 255;
  const b = (value & 255) / 255;
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  const d = max - min;
  if (d === 0) return { h: 0, s: 0, l };
  const s = d / (1 - Math.abs(2 * l - 1));
  let h;
  if (max === r) h = ((g - b) / d) % 6;
  else if (max === g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  h *= 60;
  if (h < 0) h += 360;
  return { h, s, l };
}

export function colorGroup({ h, s }) {
  if (s < 0.12) return 0;
  if (h >= 345 || h < 15) return 1;
  if (h < 45) return 2;
  if (h < 75) return 3;
  if (h < 170) return 4;
  if (h < 220) return 5;
  if (h < 255) return 6;
  if (h < 305) return 7;
  return 8;
}

function colorSortKey(row) {
  const hsl = hexToHsl(row.hex);
  const group = colorGroup(hsl);
  return [group, group === 0 ? -hsl.l : hsl.h, -hsl.s, -hsl.l];
}

function compareColor(a, b) {
  const ka = colorSortKey(a);
  const kb = colorSortKey(b);
  for (let i = 0; i < ka.length; i += 1) {
    if (ka[i] !== kb[i]) return ka[i] - kb[i];
  }
  return collator.compare(String(a.name || ''), String(b.name || ''));
}

function stableSort(items, compare) {
  return items.map((item, index) => ({ item, index }))
    .sort((a, b) => compare(a.item.row, b.item.row) || a.index - b.index)
    .map((x) => x.item);
}

// Shortcut rows first (their texts compared the same way in both directions); between two rows
// without a shortcut, keyless rows come after keyed ones, keys compared in upper case, and only
// that comparison flips for a descending sort.
function compareKeys(a, b, descending) {
  const fa = normalizeFnShortcut(a.shortcutKey, '');
  const fb = normalizeFnShortcut(b.shortcutKey, '');
  if (fa && !fb) return -1;
  if (!fa && fb) return 1;
  if (fa && fb) return collator.compare(fa, fb);
  const sign = descending ? -1 : 1;
  if (!a.key && !b.key) return 0;
  if (!a.key) return sign;
  if (!b.key) return -sign;
  return sign * collator.compare(String(a.key).toUpperCase(), String(b.key).toUpperCase());
}

export function sortRows(items, field, descending) {
  if (field === 'key') return stableSort(items, (a, b) => compareKeys(a, b, descending));
  const compare = field === 'color' ? compareColor : (a, b) => collator.compare(String(a.name || ''), String(b.name || ''));
  const ascending = stableSort(items, compare);
  return descending ? ascending.reverse() : ascending;
}

// The first press of a button sorts descending; pressing it again flips; another button starts over.
export function nextSortState(previous, field) {
  if (previous && previous.field === field) return { field, descending: !previous.descending };
  return { field, descending: true };
}

export const SORT_LABELS = Object.freeze({ color: '색상순', name: '이름순', key: '문자순' });

// Whole texts, so that each translates as one.
const SORT_STATUS = Object.freeze({
  color: ['색상순 오름차순 정렬', '색상순 내림차순 정렬'],
  name: ['이름순 오름차순 정렬', '이름순 내림차순 정렬'],
  key: ['문자순 오름차순 정렬', '문자순 내림차순 정렬'],
});

export function sortStatusText(state) {
  return SORT_STATUS[state.field][state.descending ? 1 : 0];
}

export function freeColorName(rows, language) {
  const base = language === 'en' ? 'Color' : '색상';
  const taken = new Set(rows.map((row) => String(row.name || '').trim()));
  for (let n = 1; n <= 9999; n += 1) {
    if (!taken.has(`${base}${n}`)) return `${base}${n}`;
  }
  return base;
}

export function firstBlankNameIndex(rows) {
  return rows.findIndex((row) => String(row.name || '').trim() === '');
}

// What a key press in the key dialog means: {kind: 'shortcut'|'char'|'refused', value}.
export function keyCandidateFromEvent({ key, ctrlKey, altKey, metaKey, shiftKey }) {
  if (ctrlKey || altKey || metaKey) return { kind: 'refused' };
  const text = String(key || '');
  if (!shiftKey && /^F(?:[1-9]|1[0-2])$/.test(text)) return { kind: 'shortcut', value: text };
  if ([...text].length === 1 && text.trim() !== '') return { kind: 'char', value: text };
  return { kind: 'refused' };
}

export function keyUsedByOtherRow(rows, rowIndex, character) {
  const wanted = String(character).toUpperCase();
  return rows.some((row, index) => index !== rowIndex && String(row.key || '').toUpperCase() === wanted);
}

// Applies a confirmed candidate to the rows: a shortcut moves to this row from any other; a
// character becomes the row's key and drops its shortcut.
export function applyKeyCandidate(rows, rowIndex, candidate) {
  return rows.map((row, index) => {
    if (candidate.kind === 'shortcut') {
      if (index === rowIndex) return { ...row, shortcutKey: candidate.value };
      return row.shortcutKey === candidate.value ? { ...row, shortcutKey: '' } : row;
    }
    if (index === rowIndex) return { ...row, key: candidate.value, shortcutKey: '' };
    return row;
  });
}

// Two lines of at most 15 characters while typing a memo.
export function limitMemoWhileTyping(text) {
  return String(text).replace(/\r\n?/g, '\n').split('\n').slice(0, 2)
    .map((line) => [...line].slice(0, 15).join('')).join('\n');
}
