// Units of a raw code: the constants, the tests for a colour code, a literal line break and an
// escape at an offset, normalisation, and the small caches the readings keep.
import { COLOR_PREFIX } from '../colorPalette.js';

export const COLOR_CODE_LENGTH = 3;
export const LINE_BREAK_LITERAL = '\\n';
export const UNICODE_LITERAL_LENGTH = 6;
export const PARSE_CACHE_LIMIT = 6;
export const RAW_INDEX_STEP = 512;
export const RAW_INDEX_CACHE_LIMIT = 4;
export const CACHE_TEXT_BUDGET = 4000000;
// After in-place patches a checkpoint gap may grow up to this many visible units.
export const RAW_INDEX_MAX_GAP = 2 * RAW_INDEX_STEP;

export const CH_Y = 0xff; // ÿ
export const CH_C = 0x63; // c
export const CH_BACKSLASH = 0x5c;
export const CH_N = 0x6e;
const CH_U = 0x75;
export const CH_LF = 0x0a;

// ---- text helpers ----

// The caches below keep the string last asked about, not the first one of that text: an undo or a
// redo brings back a text equal to an earlier one in a string of its own, and an equality test of
// two strings reads every unit of both unless they are the same string.
let lastNormalizeInput = '';
let lastNormalizeOutput = '';
// the input held no CR (the output is the input)
let lastNormalizeSame = true;

export function normalizeRawCode(rawCode) {
  if (rawCode === undefined || rawCode === null) return '';
  const s = typeof rawCode === 'string' ? rawCode : String(rawCode);
  if (s === lastNormalizeInput) {
    lastNormalizeInput = s;
    if (lastNormalizeSame) lastNormalizeOutput = s;
    return lastNormalizeOutput;
  }
  // the text of the views' latest edit holds no CR (see noteRawCodeEdit)
  if (lastRawEdit !== null && s === lastRawEdit.next) {
    lastRawEdit.next = s;
    return s;
  }
  const same = s.indexOf('\r') === -1;
  lastNormalizeInput = s;
  lastNormalizeOutput = same ? s : s.replace(/\r\n/g, '\n').replace(/\r/g, '\n');
  lastNormalizeSame = same;
  return lastNormalizeOutput;
}

// The latest edit the views made from a known change: `next` is `previous` with the units
// [start, removedEnd) replaced by `inserted`, and neither holds a CR. The colour layer paints its window from it without
// reading `next`, whose first read copies the whole long text.
let lastRawEdit = null;

export function noteRawCodeEdit(previous, next, change) {
  // (the check of `previous` finds it CR-free by the edit before, not by a search of it)
  const ok = typeof previous === 'string' && typeof next === 'string' && change && typeof change.inserted === 'string'
    && change.inserted.indexOf('\r') === -1 && normalizeRawCode(previous) === previous
    && Number.isInteger(change.start) && Number.isInteger(change.removedEnd)
    && change.start >= 0 && change.start <= change.removedEnd && change.removedEnd <= previous.length
    && next.length === previous.length - (change.removedEnd - change.start) + change.inserted.length;
  lastRawEdit = ok ? { previous, next, start: change.start, removedEnd: change.removedEnd, inserted: change.inserted } : null;
}

export function rawCodeEditLeadingTo(next) {
  if (!lastRawEdit || lastRawEdit.next !== next) return null;
  lastRawEdit.next = next;
  return lastRawEdit;
}

// For a text made CR-free by construction (a typed change of a normalised document): the next
// normalisation of it is then an identity check, not a search of the whole text for a CR.
export function noteNormalizedRawCode(rawCode) {
  if (typeof rawCode !== 'string') return;
  lastNormalizeInput = rawCode;
  lastNormalizeOutput = rawCode;
  lastNormalizeSame = true;
}

export function toOffset(value, max) {
  let n = Number(value);
  if (Number.isNaN(n)) n = 0;
  if (n <= 0) return 0;
  if (n >= max) return max;
  return Math.floor(n);
}

export const sideIsEnd = (side) => side === 'end';

function isHexUnit(c) {
  return (c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x46) || (c >= 0x61 && c <= 0x66);
}

export function colorCodeAt(s, i) {
  return s.charCodeAt(i) === CH_Y && s.charCodeAt(i + 1) === CH_C && i + COLOR_CODE_LENGTH <= s.length;
}

export function lineBreakAt(s, i) {
  return s.charCodeAt(i) === CH_BACKSLASH && s.charCodeAt(i + 1) === CH_N;
}

export function escapeAt(s, i) {
  if (i + UNICODE_LITERAL_LENGTH > s.length) return false;
  if (s.charCodeAt(i) !== CH_BACKSLASH || s.charCodeAt(i + 1) !== CH_U) return false;
  return isHexUnit(s.charCodeAt(i + 2)) && isHexUnit(s.charCodeAt(i + 3)) &&
    isHexUnit(s.charCodeAt(i + 4)) && isHexUnit(s.charCodeAt(i + 5));
}

export function escapeUnit(s, i) {
  return String.fromCharCode(parseInt(s.slice(i + 2, i + 6), 16));
}

function indexArg(rawCode, index) {
  const s = normalizeRawCode(rawCode);
  const n = Number(index);
  return { s, i: Number.isInteger(n) ? n : (Number.isNaN(n) ? 0 : Math.floor(n)) };
}

export function rawCodeContainsZeroWidth2060(rawCode) {
  const s = normalizeRawCode(rawCode);
  return s.indexOf('\u2060') !== -1 || s.indexOf('\\u2060') !== -1;
}

export function isRawColorCodeAt(rawCode, index) {
  const { s, i } = indexArg(rawCode, index);
  return i >= 0 && colorCodeAt(s, i);
}

export function isRawLineBreakAt(rawCode, index) {
  const { s, i } = indexArg(rawCode, index);
  return i >= 0 && lineBreakAt(s, i);
}

export function isRawUnicodeEscapeAt(rawCode, index) {
  const { s, i } = indexArg(rawCode, index);
  return i >= 0 && escapeAt(s, i);
}

export function decodeRawUnicodeEscape(rawCode, index) {
  const { s, i } = indexArg(rawCode, index);
  return i >= 0 && escapeAt(s, i) ? escapeUnit(s, i) : '';
}

// A colour code only matters before a colour target: any visible unit but white space.
export function isColorTargetUnit(unit) {
  const c = typeof unit === 'number' ? unit : String(unit ?? '').charCodeAt(0);
  if (Number.isNaN(c)) return false;
  if ((c >= 0x09 && c <= 0x0d) || c === 0x20 || c === 0xa0 || c === 0x1680) return false;
  if ((c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 || c === 0x202f) return false;
  return !(c === 0x205f || c === 0x3000 || c === 0xfeff);
}

export function hasColorTarget(text) {
  const s = text === undefined || text === null ? '' : String(text);
  for (let i = 0; i < s.length; i += 1) if (isColorTargetUnit(s.charCodeAt(i))) return true;
  return false;
}

export const isCode = (value) => typeof value === 'string' && value.length >= COLOR_CODE_LENGTH && value.startsWith(COLOR_PREFIX);

// ---- caches ----

export function cacheGet(cache, key) {
  const hit = cache.get(key);
  if (hit === undefined) return undefined;
  cache.delete(key);
  cache.set(key, hit);
  return hit;
}

// Besides its count, a cache holds texts of at most CACHE_TEXT_BUDGET units together (the newest
// entry always stays): each entry of a long document keeps that whole text, and more. With
// `keepLong`, the newest long text (a quarter of the budget or more) stays too: the short texts
// read beside a long document (a pasted piece, a field, a one-line document) then never push out
// its entry, which its next edit would otherwise read again whole.
export function cachePut(cache, key, value, limit, keepLong = false) {
  cache.delete(key);
  cache.set(key, value);
  const keys = [...cache.keys()];
  let units = 0;
  let long = -1;
  for (let k = 0; k < keys.length; k += 1) {
    units += keys[k].length;
    if (keepLong && keys[k].length >= CACHE_TEXT_BUDGET / 4) long = k;
  }
  let size = keys.length;
  // oldest first; the newest entry is the last
  for (let k = 0; k < keys.length - 1 && (size > limit || units > CACHE_TEXT_BUDGET); k += 1) {
    if (k === long) continue;
    units -= keys[k].length;
    cache.delete(keys[k]);
    size -= 1;
  }
}
