// The raw code of a document and its reading: visible text, colour runs and stops, line index
// and offset maps in both directions; a light checkpoint index for visible-to-raw lookups in
// long texts; and the editing rules that keep colour codes minimal. Offsets are UTF-16 units.
import { COLOR_PREFIX, DEFAULT_COLOR_CODE } from './colorPalette.js';

export const COLOR_CODE_LENGTH = 3;
export const LINE_BREAK_LITERAL = '\\n';
export const UNICODE_LITERAL_LENGTH = 6;
export const PARSE_CACHE_LIMIT = 6;
export const RAW_INDEX_STEP = 512;
export const RAW_INDEX_CACHE_LIMIT = 4;
export const CACHE_TEXT_BUDGET = 4000000;
// After in-place patches a checkpoint gap may grow up to this many visible units.
export const RAW_INDEX_MAX_GAP = 2 * RAW_INDEX_STEP;

const CH_Y = 0xff; // ÿ
const CH_C = 0x63; // c
const CH_BACKSLASH = 0x5c;
const CH_N = 0x6e;
const CH_U = 0x75;
const CH_LF = 0x0a;

// ---- text helpers ----

let lastNormalizeInput = '';
let lastNormalizeOutput = '';

export function normalizeRawCode(rawCode) {
  if (rawCode === undefined || rawCode === null) return '';
  const s = typeof rawCode === 'string' ? rawCode : String(rawCode);
  if (s === lastNormalizeInput) return lastNormalizeOutput;
  // the text of the views' latest edit holds no CR (see noteRawCodeEdit)
  if (lastRawEdit !== null && s === lastRawEdit.next) return s;
  const out = s.indexOf('\r') === -1 ? s : s.replace(/\r\n/g, '\n').replace(/\r/g, '\n');
  lastNormalizeInput = s;
  lastNormalizeOutput = out;
  return out;
}

// The latest edit the views made from a known change: `next` is `previous` with the units
// [start, removedEnd) replaced by `inserted`, and neither holds a CR. The colour layer paints its window from it without
// reading `next`, whose first read copies the whole long text.
let lastRawEdit = null;

export function noteRawCodeEdit(previous, next, change) {
  lastRawEdit = null;
  const ok = typeof previous === 'string' && typeof next === 'string' && change && typeof change.inserted === 'string'
    && change.inserted.indexOf('\r') === -1 && normalizeRawCode(previous) === previous
    && Number.isInteger(change.start) && Number.isInteger(change.removedEnd)
    && change.start >= 0 && change.start <= change.removedEnd && change.removedEnd <= previous.length
    && next.length === previous.length - (change.removedEnd - change.start) + change.inserted.length;
  lastRawEdit = ok ? { previous, next, start: change.start, removedEnd: change.removedEnd, inserted: change.inserted } : null;
}

export function rawCodeEditLeadingTo(next) {
  return lastRawEdit && lastRawEdit.next === next ? lastRawEdit : null;
}

// For a text made CR-free by construction (a typed change of a normalised document): the next
// normalisation of it is then an identity check, not a search of the whole text for a CR.
export function noteNormalizedRawCode(rawCode) {
  if (typeof rawCode !== 'string') return;
  lastNormalizeInput = rawCode;
  lastNormalizeOutput = rawCode;
}

function toOffset(value, max) {
  let n = Number(value);
  if (Number.isNaN(n)) n = 0;
  if (n <= 0) return 0;
  if (n >= max) return max;
  return Math.floor(n);
}

const sideIsEnd = (side) => side === 'end';

function isHexUnit(c) {
  return (c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x46) || (c >= 0x61 && c <= 0x66);
}

function colorCodeAt(s, i) {
  return s.charCodeAt(i) === CH_Y && s.charCodeAt(i + 1) === CH_C && i + COLOR_CODE_LENGTH <= s.length;
}

function lineBreakAt(s, i) {
  return s.charCodeAt(i) === CH_BACKSLASH && s.charCodeAt(i + 1) === CH_N;
}

function escapeAt(s, i) {
  if (i + UNICODE_LITERAL_LENGTH > s.length) return false;
  if (s.charCodeAt(i) !== CH_BACKSLASH || s.charCodeAt(i + 1) !== CH_U) return false;
  return isHexUnit(s.charCodeAt(i + 2)) && isHexUnit(s.charCodeAt(i + 3)) &&
    isHexUnit(s.charCodeAt(i + 4)) && isHexUnit(s.charCodeAt(i + 5));
}

function escapeUnit(s, i) {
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

const isCode = (value) => typeof value === 'string' && value.length >= COLOR_CODE_LENGTH && value.startsWith(COLOR_PREFIX);

// ---- caches ----

function cacheGet(cache, key) {
  const hit = cache.get(key);
  if (hit === undefined) return undefined;
  cache.delete(key);
  cache.set(key, hit);
  return hit;
}

// Besides its count, a cache holds texts of at most CACHE_TEXT_BUDGET units together (the newest
// entry always stays): each entry of a long document keeps that whole text, and more.
function cachePut(cache, key, value, limit) {
  cache.delete(key);
  cache.set(key, value);
  let units = 0;
  for (const text of cache.keys()) units += text.length;
  while (cache.size > limit || (cache.size > 1 && units > CACHE_TEXT_BUDGET)) {
    const oldest = cache.keys().next().value;
    units -= oldest.length;
    cache.delete(oldest);
  }
}

const parseCache = new Map();
const indexCache = new Map();

// ---- full parse ----
// The scan keeps its tokens in typed arrays; the token records and the per-unit offset maps of
// a ParseModel are built from them the first time a caller reads them, so that a parse of a long
// text costs little memory and the lookups here never need them.

const KIND_COLOR = 0;
const KIND_CHAR = 1;
const KIND_LITERAL = 2;
const KIND_LINE_FEED = 3;
const KIND_ESCAPE = 4;
const KIND_LENGTH = [3, 1, 2, 1, 6];
const compactOf = new WeakMap();

function scanCompact(s) {
  const len = s.length;
  let kind = new Uint8Array(Math.max(16, len));
  let start = new Int32Array(kind.length);
  let vis = new Int32Array(kind.length);
  let col = new Int32Array(kind.length);
  const vRaw = new Int32Array(len + 1);
  const vEnd = new Int32Array(len + 2);
  const colorRuns = [];
  const lineIndex = [{ visibleOffset: 0, rawOffset: 0 }];
  const colorStops = [];
  const parts = [];
  let stop = -1;
  let runStop = -2;
  let run = null;
  let n = 0;
  let v = 0;
  let i = 0;
  let plainFrom = 0;
  while (i < len) {
    const c = s.charCodeAt(i);
    if (c === CH_Y && s.charCodeAt(i + 1) === CH_C && i + COLOR_CODE_LENGTH <= len) {
      if (plainFrom < i) parts.push(s.slice(plainFrom, i));
      stop = colorStops.length;
      colorStops.push({ rawOffset: i, color: s.slice(i, i + COLOR_CODE_LENGTH) });
      kind[n] = KIND_COLOR; start[n] = i; vis[n] = v; col[n] = stop; n += 1;
      i += 3;
      plainFrom = i;
      continue;
    }
    if (c !== CH_Y && c !== CH_BACKSLASH && c !== CH_LF) {
      // a run of plain units, one token each in the colour in force: read in one inner loop
      let j = i + 1;
      while (j < len) {
        const d = s.charCodeAt(j);
        if (d === CH_Y || d === CH_BACKSLASH || d === CH_LF) break;
        j += 1;
      }
      const count = j - i;
      if (runStop !== stop && (run === null || run.color !== (stop < 0 ? DEFAULT_COLOR_CODE : colorStops[stop].color))) {
        run = { color: stop < 0 ? DEFAULT_COLOR_CODE : colorStops[stop].color, visibleStart: v, visibleEnd: v + count };
        colorRuns.push(run);
      } else {
        run.visibleEnd = v + count;
      }
      runStop = stop;
      kind.fill(KIND_CHAR, n, n + count);
      col.fill(stop, n, n + count);
      for (let x = i; x < j; x += 1) {
        start[n] = x;
        vis[n] = v;
        vRaw[v] = x;
        n += 1;
        v += 1;
        vEnd[v] = x + 1;
      }
      i = j;
      continue;
    }
    let k = KIND_CHAR;
    let end = i + 1;
    if (c === CH_BACKSLASH) {
      if (s.charCodeAt(i + 1) === CH_N) { k = KIND_LITERAL; end = i + 2; } else if (escapeAt(s, i)) { k = KIND_ESCAPE; end = i + 6; }
    } else if (c === CH_LF) {
      k = KIND_LINE_FEED;
    }
    if (k === KIND_LITERAL || k === KIND_ESCAPE) {
      if (plainFrom < i) parts.push(s.slice(plainFrom, i));
      parts.push(k === KIND_LITERAL ? '\n' : escapeUnit(s, i));
      plainFrom = end;
    }
    if (runStop !== stop && (run === null || run.color !== (stop < 0 ? DEFAULT_COLOR_CODE : colorStops[stop].color))) {
      run = { color: stop < 0 ? DEFAULT_COLOR_CODE : colorStops[stop].color, visibleStart: v, visibleEnd: v + 1 };
      colorRuns.push(run);
    } else {
      run.visibleEnd = v + 1;
    }
    runStop = stop;
    kind[n] = k; start[n] = i; vis[n] = v; col[n] = stop; n += 1;
    vRaw[v] = i;
    vEnd[v + 1] = end;
    v += 1;
    if (k === KIND_LITERAL || k === KIND_LINE_FEED || (k === KIND_ESCAPE && s.charCodeAt(i + 2) === 0x30 &&
        s.charCodeAt(i + 3) === 0x30 && s.charCodeAt(i + 4) === 0x30 && (s.charCodeAt(i + 5) | 0x20) === 0x61)) {
      lineIndex.push({ visibleOffset: v, rawOffset: end });
    }
    i = end;
  }
  if (plainFrom < len) parts.push(s.slice(plainFrom, len));
  vRaw[v] = v > 0 ? vEnd[v] : 0;
  vEnd[0] = vRaw[0];
  // views of the arrays (a copy of a long document's would take longer than the scan's own work;
  // what they leave unused is the few units its codes and literals save)
  if (n < kind.length) {
    kind = kind.subarray(0, n); start = start.subarray(0, n); vis = vis.subarray(0, n); col = col.subarray(0, n);
  }
  return {
    s,
    n,
    v,
    kind,
    start,
    vis,
    col,
    vRaw: vRaw.subarray(0, v + 1),
    vEnd: vEnd.subarray(0, v + 1),
    colorStops,
    colorRuns,
    lineIndex,
    visibleText: parts.length === 1 ? parts[0] : parts.join(''),
  };
}

const tokenEnd = (C, t) => C.start[t] + KIND_LENGTH[C.kind[t]];
const tokenRaw = (C, t) => C.s.slice(C.start[t], tokenEnd(C, t));
const tokenColor = (C, t) => (C.col[t] < 0 ? DEFAULT_COLOR_CODE : C.colorStops[C.col[t]].color);

function tokenUnitCode(C, t) {
  switch (C.kind[t]) {
    case KIND_CHAR: return C.s.charCodeAt(C.start[t]);
    case KIND_ESCAPE: return parseInt(C.s.slice(C.start[t] + 2, C.start[t] + 6), 16);
    case KIND_COLOR: return -1;
    default: return CH_LF;
  }
}

const isTargetAt = (C, t) => C.kind[t] !== KIND_COLOR && isColorTargetUnit(tokenUnitCode(C, t));

const TOKEN_TYPES = ['color', 'char', 'lineBreak', 'lineBreak', 'unicodeEscape'];

function materializeTokens(C) {
  const tokens = new Array(C.n);
  for (let t = 0; t < C.n; t += 1) {
    const rawStart = C.start[t];
    const k = C.kind[t];
    const raw = k === KIND_CHAR || k === KIND_LINE_FEED ? C.s[rawStart] : tokenRaw(C, t);
    if (k === KIND_COLOR) {
      tokens[t] = { type: 'color', raw, color: raw, rawStart, rawEnd: rawStart + 3, visibleStart: C.vis[t], visibleEnd: C.vis[t] };
    } else {
      const visibleText = k === KIND_CHAR ? raw : (k === KIND_ESCAPE ? escapeUnit(C.s, rawStart) : '\n');
      tokens[t] = {
        type: TOKEN_TYPES[k], raw, visibleText, color: tokenColor(C, t), rawStart, rawEnd: rawStart + KIND_LENGTH[k],
        visibleStart: C.vis[t], visibleEnd: C.vis[t] + 1,
      };
    }
  }
  return tokens;
}

function materializeRawToVisible(C) {
  const len = C.s.length;
  const out = new Array(len + 1);
  let r = 0;
  for (let t = 0; t < C.n; t += 1) {
    const from = C.start[t];
    const v = C.vis[t];
    const end = tokenEnd(C, t);
    for (r = from; r < end; r += 1) out[r] = v;
  }
  out[len] = C.v;
  return out;
}

function lazyField(model, name, build) {
  Object.defineProperty(model, name, {
    configurable: true,
    enumerable: true,
    get() {
      const value = build();
      Object.defineProperty(model, name, { value, configurable: true, enumerable: true, writable: false });
      return value;
    },
  });
}

function parseNormalized(s) {
  const C = scanCompact(s);
  const model = {};
  model.rawCode = s;
  model.rawLength = s.length;
  model.visibleText = C.visibleText;
  model.visibleLength = C.v;
  lazyField(model, 'tokens', () => materializeTokens(C));
  model.colorRuns = C.colorRuns;
  lazyField(model, 'rawToVisibleIndex', () => materializeRawToVisible(C));
  lazyField(model, 'visibleToRawIndex', () => Array.from(C.vRaw));
  lazyField(model, 'visibleToRawEndIndex', () => Array.from(C.vEnd));
  model.lineIndex = C.lineIndex;
  model.colorStops = C.colorStops;
  model.lineCount = C.lineIndex.length;
  compactOf.set(model, C);
  return model;
}

export function parseRawCode(rawCode) {
  const s = normalizeRawCode(rawCode);
  const hit = cacheGet(parseCache, s);
  if (hit) return hit;
  const model = parseNormalized(s);
  cachePut(parseCache, s, model, PARSE_CACHE_LIMIT);
  return model;
}

// Colour runs of a short normalised fragment without touching the caches (the colour layer
// parses pieces of its window on every key): runs, visible text and the colour in effect at the end.
export function scanFragmentColorRuns(fragment, initialColor = DEFAULT_COLOR_CODE) {
  const C = scanCompact(String(fragment ?? ''));
  const stops = C.colorStops;
  return {
    colorRuns: C.colorRuns,
    visibleText: C.visibleText,
    endColor: stops.length ? stops[stops.length - 1].color : initialColor,
  };
}

// A model of this module, or the parse of the raw code of any other record or text.
function toModel(rawOrModel) {
  if (rawOrModel !== null && typeof rawOrModel === 'object') {
    if (compactOf.has(rawOrModel)) return rawOrModel;
    if (Array.isArray(rawOrModel.tokens)) return parseRawCode(rawOrModel.rawCode);
  }
  return parseRawCode(rawOrModel);
}

const compact = (model) => compactOf.get(model);

// ---- light index ----

function indexOrEnd(s, unit, from) {
  const at = s.indexOf(unit, from);
  return at === -1 ? s.length : at;
}

function buildRawIndex(s, ends = null) {
  const len = s.length;
  // the next backslash and "ÿ" at or after the run being read
  let nextBackslash = -1;
  let nextY = -1;
  const cpVisible = [];
  const cpRawStart = [];
  const cpPrevRawEnd = [];
  const parts = [];
  let i = 0;
  let v = 0;
  let prevEnd = -1;
  let nextCp = 0;
  while (colorCodeAt(s, i)) i += 3;
  while (i < len) {
    const c = s.charCodeAt(i);
    if (c === CH_BACKSLASH && (s.charCodeAt(i + 1) === CH_N || escapeAt(s, i))) {
      if (v === nextCp) {
        cpVisible.push(v); cpRawStart.push(i); cpPrevRawEnd.push(prevEnd);
        nextCp += RAW_INDEX_STEP;
      }
      const literal = s.charCodeAt(i + 1) === CH_N;
      const end = i + (literal ? 2 : 6);
      parts.push(literal ? '\n' : escapeUnit(s, i));
      v += 1;
      prevEnd = end;
      i = end;
    } else {
      // a run of units that stand for themselves, up to the next backslash that starts a
      // literal or escape, or the next colour code: found by the engine's own searches for the
      // two units that can start one (a loop over every unit takes several times as long)
      let j = i + 1;
      for (;;) {
        if (nextBackslash < j) nextBackslash = indexOrEnd(s, '\\', j);
        if (nextY < j) nextY = indexOrEnd(s, '\u00ff', j);
        const at = nextBackslash < nextY ? nextBackslash : nextY;
        if (at >= len) {
          j = len;
          break;
        }
        if (at === nextBackslash ? s.charCodeAt(at + 1) === CH_N || escapeAt(s, at) : colorCodeAt(s, at)) {
          j = at;
          break;
        }
        j = at + 1;
      }
      const runLength = j - i;
      while (nextCp < v + runLength) {
        const k = nextCp - v;
        cpVisible.push(nextCp); cpRawStart.push(i + k); cpPrevRawEnd.push(k === 0 ? prevEnd : i + k);
        nextCp += RAW_INDEX_STEP;
      }
      parts.push(s.slice(i, j));
      v += runLength;
      prevEnd = j;
      i = j;
    }
    while (colorCodeAt(s, i)) i += 3;
  }
  const visibleText = parts.length === 1 ? parts[0] : parts.join('');
  // where the last visible unit ends (-1 with none), for a caller that asks
  if (ends) ends.lastRawEnd = prevEnd;
  return { rawCode: s, rawLength: len, visibleText, visibleLength: v, cpVisible, cpRawStart, cpPrevRawEnd };
}

// The index primed for the latest typed text: found by identity, so that a new text of a long
// document is never hashed or compared whole on each key.
let primedIndex = null;

// The visible text of an index a change primed is joined from pieces; its first slice on the next
// key would copy all of it. Read in an idle gap, it is one flat string by then.
export function flattenPrimedIndexText() {
  const text = primedIndex && primedIndex.visibleText;
  if (typeof text === 'string' && text.length) text.charCodeAt(0);
}

export function getRawIndex(rawCode) {
  if (primedIndex && rawCode === primedIndex.rawCode) return primedIndex;
  const s = normalizeRawCode(rawCode);
  if (primedIndex && s === primedIndex.rawCode) return primedIndex;
  const hit = cacheGet(indexCache, s);
  if (hit) return hit;
  const index = buildRawIndex(s);
  cachePut(indexCache, s, index, RAW_INDEX_CACHE_LIMIT);
  return index;
}

export function rawCodeToVisibleText(rawCode) {
  if (primedIndex && rawCode === primedIndex.rawCode) return primedIndex.visibleText;
  const s = normalizeRawCode(rawCode);
  const parsed = parseCache.get(s);
  if (parsed) return parsed.visibleText;
  return getRawIndex(s).visibleText;
}

function lastAtOrBelow(sorted, value) {
  let lo = 0;
  let hi = sorted.length - 1;
  let found = -1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (sorted[mid] <= value) { found = mid; lo = mid + 1; } else hi = mid - 1;
  }
  return found;
}

// cursor: {at, pos, prevEnd} of an earlier walk in the same index, taken up again when it lies
// between v's checkpoint and v, and left at v
function walkIndex(index, v, end, cursor = null) {
  const s = index.rawCode;
  const k = lastAtOrBelow(index.cpVisible, v);
  let pos = index.cpRawStart[k];
  let prevEnd = index.cpPrevRawEnd[k];
  let at = index.cpVisible[k];
  if (cursor && cursor.at <= v && cursor.at > at) ({ at, pos, prevEnd } = cursor);
  while (at < v) {
    if (lineBreakAt(s, pos)) pos += 2;
    else if (escapeAt(s, pos)) pos += 6;
    else pos += 1;
    prevEnd = pos;
    at += 1;
    while (colorCodeAt(s, pos)) pos += 3;
  }
  if (cursor) {
    cursor.at = at;
    cursor.pos = pos;
    cursor.prevEnd = prevEnd;
  }
  if (!end) return pos;
  return prevEnd === -1 ? pos : prevEnd;
}

export function rawOffsetAtVisibleOffset(rawCode, visibleOffset, side = 'start') {
  return rawOffsetInRawIndex(getRawIndex(rawCode), visibleOffset, side);
}

// The same lookup in an index the caller holds (no lookup of its text on every call); a caller
// that asks for offsets in ascending order passes the same cursor object ({}) each time, so that
// a walk goes on from the one before it.
export function rawOffsetInRawIndex(index, visibleOffset, side = 'start', cursor = null) {
  const v = toOffset(visibleOffset, index.visibleLength);
  if (index.visibleLength === 0 || v >= index.visibleLength) return index.rawLength;
  return walkIndex(index, v, sideIsEnd(side), cursor && typeof cursor.at === 'number' ? cursor : (cursor ? Object.assign(cursor, { at: -1 }) : null));
}

// options.built: the caller made the new text as earlier's head, the fragment and earlier's tail
// (the checks of that, passes over both texts, are then left out).
export function primeRawIndexAfterPlainInsert(earlierRawCode, newRawCode, options = {}) {
  const opts = options && typeof options === 'object' ? options : {};
  const primed = primedIndex && earlierRawCode === primedIndex.rawCode ? primedIndex : null;
  const earlier = primed ? primed.rawCode : normalizeRawCode(earlierRawCode);
  const index = primed || indexCache.get(earlier);
  if (!index) return false;
  const rawStart = toOffset(opts.rawStart, index.rawLength);
  const visibleStart = toOffset(opts.visibleStart, index.visibleLength);
  const fragment = opts.rawFragment === undefined || opts.rawFragment === null ? '' : String(opts.rawFragment);
  const inserted = opts.insertedVisibleText === undefined || opts.insertedVisibleText === null ? '' : String(opts.insertedVisibleText);
  if (!fragment || !inserted) return false;
  if (/[\u00FF\\\n\r]/.test(fragment)) return false;
  const before = earlier.charCodeAt(rawStart - 1);
  if (before === CH_Y || before === CH_BACKSLASH) return false;
  // without those characters the fragment stands for itself
  if (fragment !== inserted) return false;
  const next = opts.built === true ? String(newRawCode) : normalizeRawCode(newRawCode);
  if (next.length !== earlier.length + fragment.length) return false;
  if (opts.built !== true && !next.startsWith(fragment, rawStart)) return false;
  if (opts.built !== true && (next.slice(0, rawStart) !== earlier.slice(0, rawStart) ||
      next.slice(rawStart + fragment.length) !== earlier.slice(rawStart))) return false;
  const { cpVisible, cpRawStart, cpPrevRawEnd } = index;
  if (cpVisible.length === 0) return false;
  // the checkpoints stay valid only when the insertion point is the raw start of the visible
  // unit at visibleStart (after the colour codes in front of it)
  const expected = visibleStart >= index.visibleLength ? index.rawLength : walkIndex(index, visibleStart, false);
  if (rawStart !== expected) return false;
  // a lone backslash or "ÿc" just before the insertion point could join the inserted text
  // into a literal, an escape or a colour code
  // (read on pieces of the earlier text: a first read of the new one would copy all of it)
  const from = Math.max(0, rawStart - UNICODE_LITERAL_LENGTH + 1);
  const to = Math.min(earlier.length, rawStart + UNICODE_LITERAL_LENGTH);
  const earlierNear = earlier.slice(from, to);
  const nextNear = earlier.slice(from, rawStart) + fragment + earlier.slice(rawStart, to);
  for (let p = 0; p < rawStart - from; p += 1) {
    if (colorCodeAt(earlierNear, p) !== colorCodeAt(nextNear, p) || lineBreakAt(earlierNear, p) !== lineBreakAt(nextNear, p) ||
        escapeAt(earlierNear, p) !== escapeAt(nextNear, p)) return false;
  }
  const k = lastAtOrBelow(cpVisible, visibleStart);
  const nextVisibleLength = index.visibleLength + inserted.length;
  if (k + 1 < cpVisible.length) {
    if (cpVisible[k + 1] + inserted.length - cpVisible[k] > RAW_INDEX_MAX_GAP) return false;
  } else if (nextVisibleLength - cpVisible[k] > RAW_INDEX_MAX_GAP) {
    return false;
  }
  const movedVisible = cpVisible.slice();
  const movedRawStart = cpRawStart.slice();
  const movedPrevRawEnd = cpPrevRawEnd.slice();
  for (let n = k + 1; n < movedVisible.length; n += 1) {
    if (movedVisible[n] <= visibleStart) continue;
    movedVisible[n] += inserted.length;
    movedRawStart[n] += fragment.length;
    if (movedPrevRawEnd[n] !== -1) movedPrevRawEnd[n] += fragment.length;
  }
  // A caller that holds the new visible text already (the editor's own text) hands it over: a
  // long text built here again would be one more whole-document copy when it is first read.
  const given = opts.newVisibleText;
  const visibleText = typeof given === 'string' && given.length === nextVisibleLength
    ? given
    : index.visibleText.slice(0, visibleStart) + inserted + index.visibleText.slice(visibleStart);
  // the new index stands for the document now: a long text's earlier one would keep an old copy
  if (!primed && earlier.length >= CACHE_TEXT_BUDGET / 4) indexCache.delete(earlier);
  primedIndex = {
    rawCode: next,
    rawLength: next.length,
    visibleText,
    visibleLength: nextVisibleLength,
    cpVisible: movedVisible,
    cpRawStart: movedRawStart,
    cpPrevRawEnd: movedPrevRawEnd,
  };
  return true;
}

// ---- lookups in a parse ----

export function visibleOffsetToRawOffset(rawOrModel, visibleOffset, side = 'start') {
  const m = toModel(rawOrModel);
  const v = toOffset(visibleOffset, m.visibleLength);
  if (m.visibleLength === 0 || v >= m.visibleLength) return m.rawLength;
  const C = compact(m);
  return sideIsEnd(side) ? C.vEnd[v] : C.vRaw[v];
}

// index of the last token whose raw start is below the offset, or -1
function lastTokenStartingBelow(C, rawOffset) {
  const starts = C.start;
  let lo = 0;
  let hi = C.n - 1;
  let found = -1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (starts[mid] < rawOffset) { found = mid; lo = mid + 1; } else hi = mid - 1;
  }
  return found;
}

// index of the first token whose raw start is at or above the offset
const firstTokenAtOrAbove = (C, rawOffset) => lastTokenStartingBelow(C, rawOffset) + 1;

export function rawOffsetToVisibleOffset(rawOrModel, rawOffset, side = 'start') {
  const m = toModel(rawOrModel);
  const r = toOffset(rawOffset, m.rawLength);
  const C = compact(m);
  const t = lastTokenStartingBelow(C, r);
  if (t < 0) return 0;
  if (C.kind[t] === KIND_COLOR) return C.vis[t];
  // a visible token that starts below r: passed when r is at or after its end
  if (r >= tokenEnd(C, t)) return C.vis[t] + 1;
  return sideIsEnd(side) ? C.vis[t] + 1 : C.vis[t];
}

export function activeColorAtRawOffset(rawOrModel, rawOffset) {
  const m = toModel(rawOrModel);
  return colorAtIn(m, toOffset(rawOffset, m.rawLength), DEFAULT_COLOR_CODE);
}

export function activeColorAtVisibleOffset(rawOrModel, visibleOffset) {
  const m = toModel(rawOrModel);
  return activeColorAtRawOffset(m, visibleOffsetToRawOffset(m, visibleOffset, 'start'));
}

// ---- colour-code editing rules ----

let preserveExplicitDefault = false;

export function setPreserveExplicitDefaultColorTokens(value) {
  preserveExplicitDefault = value === true;
}

export function getPreserveExplicitDefaultColorTokens() {
  return preserveExplicitDefault;
}

function firstTargetTokenIndex(C, from = 0) {
  for (let t = from; t < C.n; t += 1) if (isTargetAt(C, t)) return t;
  return -1;
}

// Writes whole tokens of a source text into a new raw code. Leaving out a colour code joins
// the units on either side; when a lone "ÿ" or backslash just before the gap would then form a
// colour code, a literal or an escape with what follows, the caller keeps a code there as a
// separator, so that the visible text stays the same.
class TokenWriter {
  constructor(source) {
    this.source = source;
    this.parts = [];
    this.length = 0;
    this.tail = '';
    this.lastLone = -1;
    this.gap = false;
    this.runFrom = -1;
    this.runTo = -1;
  }

  // continue after `before`, the already written text in front, which ends with token
  // beforeIndex - 1 of C
  continueAfter(before, C, beforeIndex) {
    this.length = before.length;
    this.tail = before.slice(-8);
    for (let t = beforeIndex - 1; t >= 0 && tokenEnd(C, t) > before.length - UNICODE_LITERAL_LENGTH; t -= 1) {
      if (C.kind[t] === KIND_COLOR) break;
      const c = C.s.charCodeAt(C.start[t]);
      if (C.kind[t] === KIND_CHAR && (c === CH_Y || c === CH_BACKSLASH)) {
        this.lastLone = C.start[t];
        break;
      }
    }
  }

  flushRun() {
    if (this.runFrom === -1) return;
    this.push(this.source.slice(this.runFrom, this.runTo));
    this.runFrom = -1;
  }

  push(text) {
    this.parts.push(text);
    this.length += text.length;
    this.tail = text.length >= 8 ? text.slice(-8) : (this.tail + text).slice(-8);
  }

  skipCode() {
    this.flushRun();
    this.gap = true;
  }

  writeCode(code) {
    this.flushRun();
    this.push(code);
    this.lastLone = -1;
    this.gap = false;
  }

  // true when writing the token at rawStart right after the output would join it into a
  // longer token
  joinsAt(rawStart) {
    if (!this.gap || this.lastLone < 0 || this.length - this.lastLone >= UNICODE_LITERAL_LENGTH) return false;
    const head = this.tail.slice(this.tail.length - (this.length - this.lastLone));
    const probe = head + this.source.slice(rawStart, rawStart + UNICODE_LITERAL_LENGTH);
    return colorCodeAt(probe, 0) || lineBreakAt(probe, 0) || escapeAt(probe, 0);
  }

  writeToken(C, t) {
    const rawStart = C.start[t];
    if (this.runFrom !== -1 && this.runTo !== rawStart) this.flushRun();
    const at = this.length + (this.runFrom === -1 ? 0 : this.runTo - this.runFrom);
    if (this.runFrom === -1) this.runFrom = rawStart;
    this.runTo = tokenEnd(C, t);
    if (C.kind[t] === KIND_CHAR) {
      const c = C.s.charCodeAt(rawStart);
      if (c === CH_Y || c === CH_BACKSLASH) this.lastLone = at;
    }
    this.gap = false;
  }

  text() {
    this.flushRun();
    return this.parts.length === 1 ? this.parts[0] : this.parts.join('');
  }
}

// Writes the tokens of C without codes that change nothing, starting in colour `active`; returns
// the colour in force after the last code written.
function writeCleanTokens(C, writer, active) {
  let pending = null;
  for (let t = 0; t < C.n; t += 1) {
    if (C.kind[t] === KIND_COLOR) {
      pending = C.colorStops[C.col[t]].color;
      writer.skipCode();
      continue;
    }
    if (pending !== null && isTargetAt(C, t)) {
      const needed = pending !== active || (preserveExplicitDefault && pending === DEFAULT_COLOR_CODE);
      if (needed || writer.joinsAt(C.start[t])) {
        writer.writeCode(pending);
        if (!needed) writer.keptApart = true;
      }
      active = pending;
      pending = null;
    } else if (writer.joinsAt(C.start[t])) {
      // a code that repeats the colour in force keeps the two sides apart
      writer.writeCode(active);
      writer.keptApart = true;
    }
    writer.writeToken(C, t);
  }
  return active;
}

function cleanupOnce(rawCode) {
  const m = parseRawCode(rawCode);
  if (m.colorStops.length === 0 && !preserveExplicitDefault) return { text: m.rawCode, keptApart: false };
  const writer = new TokenWriter(m.rawCode);
  writeCleanTokens(compact(m), writer, DEFAULT_COLOR_CODE);
  return { text: writer.text(), keptApart: writer.keptApart === true };
}

// The clean-up read from the colour codes alone: each code's stretch up to its first target is
// looked at, the rest is copied. It gives the token writer's result, or null where that takes
// the writer: a lone "ÿ" or backslash before a target or near a code that is dropped or moved
// (the codes that keep units apart are the writer's to place), and kept explicit default codes.
function cleanupByCodes(s, edits = null) {
  if (preserveExplicitDefault) return null;
  const len = s.length;
  const starts = [];
  const parts = [];
  let copied = 0;
  let active = DEFAULT_COLOR_CODE;
  let changed = false;
  // true when a lone "ÿ" or backslash stands within six units (codes left out) before `at`
  const loneBefore = (at) => {
    let k = starts.length - 1;
    let counted = 0;
    for (let b = at - 1; b >= 0 && counted < UNICODE_LITERAL_LENGTH; b -= 1) {
      while (k >= 0 && starts[k] > b) k -= 1;
      if (k >= 0 && b < starts[k] + COLOR_CODE_LENGTH) {
        b = starts[k];
        continue;
      }
      const c = s.charCodeAt(b);
      if (c === CH_Y) return true;
      if (c === CH_BACKSLASH && s.charCodeAt(b + 1) !== CH_N && !escapeAt(s, b)) return true;
      counted += 1;
    }
    return false;
  };
  let at = s.indexOf('\u00ffc');
  if (at !== -1 && at + COLOR_CODE_LENGTH > len) at = -1;
  while (at !== -1) {
    let next = s.indexOf('\u00ffc', at + COLOR_CODE_LENGTH);
    if (next !== -1 && next + COLOR_CODE_LENGTH > len) next = -1;
    const stretchEnd = next === -1 ? len : next;
    let target = -1;
    for (let x = at + COLOR_CODE_LENGTH; x < stretchEnd;) {
      const c = s.charCodeAt(x);
      if (c === CH_BACKSLASH) {
        if (s.charCodeAt(x + 1) === CH_N) { x += 2; continue; }
        if (!escapeAt(s, x)) return null;
        if (isColorTargetUnit(parseInt(s.slice(x + 2, x + 6), 16))) { target = x; break; }
        x += UNICODE_LITERAL_LENGTH;
        continue;
      }
      if (c === CH_Y) return null;
      if (isColorTargetUnit(c)) { target = x; break; }
      x += 1;
    }
    const code = s.slice(at, at + COLOR_CODE_LENGTH);
    const inPlace = target === at + COLOR_CODE_LENGTH && code !== active;
    if (!inPlace) {
      if (loneBefore(at)) return null;
      changed = true;
      parts.push(s.slice(copied, at));
      if (edits) edits.removed.push(at);
      if (target === -1) {
        copied = at + COLOR_CODE_LENGTH;
      } else {
        parts.push(s.slice(at + COLOR_CODE_LENGTH, target));
        if (code !== active) {
          parts.push(code);
          if (edits) edits.inserted.push(target);
        }
        copied = target;
      }
    }
    if (target !== -1) active = code;
    starts.push(at);
    at = next;
  }
  if (!changed) return s;
  parts.push(s.slice(copied));
  return parts.join('');
}

// The clean-up of a normalised raw code with where it left out codes and put them back, in units of
// the code given (each code is three units): {text, removed, inserted}, both lists ascending; or
// null when the clean-up needs the token writer.
export function cleanupRawColorCodesWithEdits(s) {
  const edits = { removed: [], inserted: [] };
  const text = cleanupByCodes(s, edits);
  return text === null ? null : { text, removed: edits.removed, inserted: edits.inserted };
}

export function cleanupRawColorCodes(rawCode) {
  const fast = cleanupByCodes(normalizeRawCode(rawCode));
  return fast !== null ? fast : cleanupRawColorCodesByTokens(rawCode);
}

// The clean-up by a parse and the token writer: the reading cleanupByCodes hands over to.
export function cleanupRawColorCodesByTokens(rawCode) {
  let { text, keptApart } = cleanupOnce(rawCode);
  // A code kept to hold a lone ÿ or backslash apart looks at the source after it, where a code
  // dropped by the same pass may still stand; reading the result again settles those, so the
  // clean-up of a cleaned text changes nothing.
  for (let pass = 0; keptApart && pass < 4; pass += 1) {
    const again = cleanupOnce(text);
    if (again.text === text) break;
    ({ text, keptApart } = again);
  }
  return preserveExplicitDefault ? normalizeInitialDefaultColorToken(text, true) : text;
}

// The tokens of a text's head up to its first target, read from a piece of the head only when the
// target lies well inside it (a token reads at most six units, so those ending before the piece's
// last six are the whole text's own): the first target of a long document is almost always near
// its start, and a parse of the whole of it takes most of a second at 10 MB.
function headUpToFirstTarget(s) {
  for (let length = 4096; length < s.length; length *= 8) {
    const C = compact(parseNormalized(s.slice(0, length)));
    const first = firstTargetTokenIndex(C);
    if (first !== -1 && C.start[first] + 6 <= length) return { C, first };
  }
  const C = compact(parseRawCode(s));
  return { C, first: firstTargetTokenIndex(C) };
}

export function normalizeInitialDefaultColorToken(rawCode, enabled = true) {
  const s = normalizeRawCode(rawCode);
  const { C, first } = headUpToFirstTarget(s);
  if (first === -1) return s;
  const codes = [];
  for (let t = 0; t < first; t += 1) if (C.kind[t] === KIND_COLOR) codes.push(t);
  const targetStart = C.start[first];
  if (enabled !== false) {
    if (codes.length > 0) return s;
    return s.slice(0, targetStart) + DEFAULT_COLOR_CODE + s.slice(targetStart);
  }
  if (codes.length === 0 || tokenRaw(C, codes[codes.length - 1]) !== DEFAULT_COLOR_CODE) return s;
  let out = '';
  let from = 0;
  for (const t of codes) {
    out += s.slice(from, C.start[t]);
    from = C.start[t] + COLOR_CODE_LENGTH;
  }
  return out + s.slice(from);
}

function orderedRange(m, a, b) {
  const x = toOffset(a, m.visibleLength);
  const y = toOffset(b, m.visibleLength);
  return x <= y ? [x, y] : [y, x];
}

// true when the text from token `from` on reaches a target before any colour code
function targetBeforeAnyCode(C, from) {
  for (let t = from; t < C.n; t += 1) {
    if (C.kind[t] === KIND_COLOR) return false;
    if (isTargetAt(C, t)) return true;
  }
  return false;
}

const asColorCode = (value) => (isCode(value) ? value.slice(0, COLOR_CODE_LENGTH) : DEFAULT_COLOR_CODE);

export function applyColorToRawVisibleRange(rawCode, visibleStart, visibleEnd, colorCode = DEFAULT_COLOR_CODE) {
  const m = parseRawCode(rawCode);
  const C = compact(m);
  const s = m.rawCode;
  const [lo, hi] = orderedRange(m, visibleStart, visibleEnd);
  const rawStart = visibleOffsetToRawOffset(m, lo, 'start');
  if (lo === hi) return { changed: false, rawCode: s, caretRawOffset: rawStart, reason: 'empty' };
  const rawEnd = visibleOffsetToRawOffset(m, hi, 'end');
  const firstInRange = firstTokenAtOrAbove(C, rawStart);
  const afterIndex = firstTokenAtOrAbove(C, rawEnd);
  let hasTarget = false;
  for (let t = firstInRange; t < afterIndex && !hasTarget; t += 1) hasTarget = isTargetAt(C, t);
  if (!hasTarget) {
    return { changed: false, rawCode: cleanupRawColorCodes(s), caretRawOffset: rawStart, reason: 'no-target' };
  }
  const color = asColorCode(colorCode);
  const before = s.slice(0, rawStart);
  const writer = new TokenWriter(s);
  writer.continueAfter(before, C, firstInRange);
  let colored = false;
  for (let t = firstInRange; t < afterIndex; t += 1) {
    if (C.kind[t] === KIND_COLOR) {
      writer.skipCode();
      continue;
    }
    if (!colored && isTargetAt(C, t)) {
      writer.writeCode(color);
      colored = true;
    } else if (writer.joinsAt(C.start[t])) {
      writer.writeCode(colored ? color : activeColorAtRawOffset(m, rawStart));
    }
    writer.writeToken(C, t);
  }
  const coloredSelection = writer.text();
  const restore = activeColorAtRawOffset(m, rawEnd);
  const appendRestore = restore !== color && targetBeforeAnyCode(C, afterIndex);
  const next = cleanupRawColorCodes(before + coloredSelection + (appendRestore ? restore : '') + s.slice(rawEnd));
  let caretVisibleOffset = hi;
  while (caretVisibleOffset > lo && m.visibleText.charCodeAt(caretVisibleOffset - 1) === CH_LF) caretVisibleOffset -= 1;
  return {
    changed: next !== s,
    rawCode: next,
    caretRawOffset: visibleOffsetToRawOffset(next, caretVisibleOffset, 'end'),
    caretVisibleOffset,
    reason: 'applied',
  };
}

function colorAfterFragment(startColor, fragment) {
  let color = startColor;
  let i = 0;
  while (i < fragment.length) {
    if (colorCodeAt(fragment, i)) { color = fragment.slice(i, i + 3); i += 3; } else if (lineBreakAt(fragment, i)) i += 2;
    else if (escapeAt(fragment, i)) i += 6;
    else i += 1;
  }
  return color;
}

// ---- keeping lone units apart ----

const isLoneUnitCode = (c) => c === CH_Y || c === CH_BACKSLASH;
const tokenBeginsAt = (s, i) => colorCodeAt(s, i) || lineBreakAt(s, i) || escapeAt(s, i);

// The lone "ÿ" and backslash units of a raw text read on its own, as offsets, each with the colour
// code in force at it ('' where the text itself has set none yet), and the text's last code.
export function loneUnitsOfRawText(rawText) {
  const s = rawText === undefined || rawText === null ? '' : String(rawText);
  const offsets = [];
  const colors = [];
  let color = '';
  let i = 0;
  while (i < s.length) {
    if (colorCodeAt(s, i)) {
      color = s.slice(i, i + COLOR_CODE_LENGTH);
      i += COLOR_CODE_LENGTH;
    } else if (lineBreakAt(s, i)) {
      i += 2;
    } else if (escapeAt(s, i)) {
      i += UNICODE_LITERAL_LENGTH;
    } else {
      if (isLoneUnitCode(s.charCodeAt(i))) {
        offsets.push(i);
        colors.push(color);
      }
      i += 1;
    }
  }
  return { offsets, colors, lastColor: color };
}

// Texts that were each read on their own and are then joined can turn a lone "ÿ" or backslash of
// one into a colour code, a literal or an escape with what now follows it. A code that repeats the
// colour in force, written right after such a unit, keeps it a character of its own: neither "ÿ"
// nor a backslash begins anything with a following "ÿ". `offsets` (ascending) are the places in
// `text` of the units meant as lone ones, `colors` the colour in force at each.
export function separateLoneUnits(text, offsets, colors) {
  const s = text === undefined || text === null ? '' : String(text);
  const parts = [];
  let from = 0;
  for (let k = 0; k < offsets.length; k += 1) {
    const at = offsets[k];
    if (!tokenBeginsAt(s, at)) continue;
    parts.push(s.slice(from, at + 1), isCode(colors[k]) ? colors[k] : DEFAULT_COLOR_CODE);
    from = at + 1;
  }
  if (parts.length === 0) return { text: s, separators: 0 };
  parts.push(s.slice(from));
  return { text: parts.join(''), separators: (parts.length - 1) / 2 };
}

// The units that a patch at [start, end) of the parsed text may join with what follows them: the
// lone ones in the last five units before the patch, and those of the fragment.
function loneUnitsAtPatch(m, start, fragment) {
  const C = compact(m);
  const offsets = [];
  const colors = [];
  let t = firstTokenAtOrAbove(C, start) - 1;
  while (t >= 0 && C.start[t] > start - UNICODE_LITERAL_LENGTH) t -= 1;
  for (t += 1; t < C.n && C.start[t] < start; t += 1) {
    if (C.kind[t] === KIND_CHAR && isLoneUnitCode(C.s.charCodeAt(C.start[t]))) {
      offsets.push(C.start[t]);
      colors.push(tokenColor(C, t));
    }
  }
  const own = loneUnitsOfRawText(fragment);
  const colorBefore = activeColorAtRawOffset(m, start);
  for (let k = 0; k < own.offsets.length; k += 1) {
    offsets.push(start + own.offsets[k]);
    colors.push(own.colors[k] || colorBefore);
  }
  return { offsets, colors };
}

// `keepBlankCodes`: the codes of a text without a target were just typed for the text now inserted,
// so they are kept (otherwise they count as stale and are cleaned away before the insertion).
// `keepUnitsApart`: the fragment and the text around it keep their own units, so that what appears
// is the fragment's visible text; typing leaves it off, since a typed backslash and n are meant
// to make a line break.
export function makeRawCodePatch(rawCode, visibleStart, visibleEnd, rawFragment = '', { keepBlankCodes = false, keepUnitsApart = false } = {}) {
  const normalized = normalizeRawCode(rawCode);
  const fragment = rawFragment === undefined || rawFragment === null ? '' : String(rawFragment);
  const visibleLength = getRawIndex(normalized).visibleLength;
  const collapsed = toOffset(visibleStart, visibleLength) === toOffset(visibleEnd, visibleLength);
  let needsCleanup = !collapsed || fragment === '' || keepUnitsApart;
  if (!needsCleanup && !keepBlankCodes && normalized.indexOf(COLOR_PREFIX) !== -1
    && !hasColorTarget(rawCodeToVisibleText(normalized))) needsCleanup = true;
  // The whole visible text replaced, in a text that starts with a visible unit: nothing of the old
  // text stays (its end needs no colour restored, no token follows it), so the result is the
  // clean-up of the fragment alone, with no parse of a long document.
  if (!collapsed && !keepUnitsApart && Math.min(toOffset(visibleStart, visibleLength), toOffset(visibleEnd, visibleLength)) === 0
    && Math.max(toOffset(visibleStart, visibleLength), toOffset(visibleEnd, visibleLength)) === visibleLength
    && rawOffsetAtVisibleOffset(normalized, 0, 'start') === 0) {
    return {
      rawCode: cleanupRawColorCodes(fragment),
      rawStart: 0,
      rawEnd: normalized.length,
      insertedRawLength: fragment.length,
      trailingColorRestore: '',
      cleanupApplied: true,
    };
  }
  if (!needsCleanup) {
    // collapsed insertion: only the start-side raw offset is needed, which the light index
    // answers without a full parse of a long document
    const start = rawOffsetAtVisibleOffset(normalized, visibleStart, 'start');
    return {
      rawCode: normalized.slice(0, start) + fragment + normalized.slice(start),
      rawStart: start,
      rawEnd: start,
      insertedRawLength: fragment.length,
      trailingColorRestore: '',
      cleanupApplied: false,
    };
  }
  const source = cleanupRawColorCodes(normalized);
  const m = parseRawCode(source);
  const C = compact(m);
  const [lo, hi] = orderedRange(m, visibleStart, visibleEnd);
  const start = visibleOffsetToRawOffset(m, lo, 'start');
  const end = lo === hi ? start : visibleOffsetToRawOffset(m, hi, 'end');
  let restore = '';
  if (lo !== hi) {
    const endColor = activeColorAtRawOffset(m, end);
    const fragmentEndColor = colorAfterFragment(activeColorAtRawOffset(m, start), fragment);
    if (endColor !== fragmentEndColor && targetBeforeAnyCode(C, firstTokenAtOrAbove(C, end))) restore = endColor;
  }
  let joined = source.slice(0, start) + fragment + restore + source.slice(end);
  if (keepUnitsApart) {
    const { offsets, colors } = loneUnitsAtPatch(m, start, fragment);
    joined = separateLoneUnits(joined, offsets, colors).text;
  }
  const next = cleanupRawColorCodes(joined);
  return {
    rawCode: next,
    rawStart: start,
    rawEnd: end,
    insertedRawLength: fragment.length,
    trailingColorRestore: restore,
    cleanupApplied: true,
  };
}

// ---- local patches ----
// A deletion or replacement while typing cleans only the lines it touches: a real line feed is a
// boundary no token crosses, so the lines around the change are cleaned as a text of their own,
// starting in the colour in force before them and ending in the colour in force after them. Every
// target keeps the colour the whole-text clean-up gives it, so that clean-up (run when saving)
// makes of the result exactly the text the whole-text patch makes. Codes that change nothing
// elsewhere in the document stay until then.

// Lines of at most this many units are cleaned locally; a longer stretch takes the whole text.
export const LOCAL_PATCH_MAX_UNITS = 65536;

const endsWithCodeStart = (s, at) => at >= 2 && s.charCodeAt(at - 2) === CH_Y && s.charCodeAt(at - 1) === CH_C;

// The colour in force at raw offset `at`, found from the last colour code before it; null when
// what precedes that code could make it part of another one ("ÿcÿc1").
function colorInForceBefore(s, at) {
  const p = s.lastIndexOf(COLOR_PREFIX, at - COLOR_CODE_LENGTH);
  if (p === -1) return DEFAULT_COLOR_CODE;
  if (endsWithCodeStart(s, p)) return null;
  return s.slice(p, p + COLOR_CODE_LENGTH);
}

// What the whole-text clean-up holds when it reaches raw offset `a` (just after a line feed): the
// colour of the last target before it (`active`), a code met since then (`pending`), and the
// colour the raw code has in force there; null when that needs a read of too much text.
function cleanupStateBefore(s, a) {
  if (a === 0) return { active: DEFAULT_COLOR_CODE, pending: null, inForce: DEFAULT_COLOR_CODE };
  const inForce = colorInForceBefore(s, a);
  if (inForce === null) return null;
  let p = a - 1;
  while (p > 0) {
    p = s.lastIndexOf('\n', p - 1) + 1;
    if (a - p > LOCAL_PATCH_MAX_UNITS) return null;
    if (p > 0 && endsWithCodeStart(s, p - 1)) return null;
    const m = parseNormalized(s.slice(p, a));
    const C = compact(m);
    let pending = null;
    for (let t = C.n - 1; t >= 0; t -= 1) {
      if (C.kind[t] === KIND_COLOR) {
        if (pending === null) pending = C.colorStops[C.col[t]].color;
      } else if (isTargetAt(C, t)) {
        const active = colorInForceBefore(s, p + C.start[t]);
        return active === null ? null : { active, pending, inForce };
      }
    }
    if (p === 0) return { active: DEFAULT_COLOR_CODE, pending, inForce };
    p -= 1;
  }
  return { active: DEFAULT_COLOR_CODE, pending: inForce === DEFAULT_COLOR_CODE ? null : inForce, inForce };
}

function colorAtIn(m, rawOffset, initial) {
  const stops = m.colorStops;
  let lo = 0;
  let hi = stops.length - 1;
  let found = -1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (stops[mid].rawOffset < rawOffset) { found = mid; lo = mid + 1; } else hi = mid - 1;
  }
  return found >= 0 ? stops[found].color : initial;
}

function cleanStretch(m, initial) {
  const writer = new TokenWriter(m.rawCode);
  const active = writeCleanTokens(compact(m), writer, initial);
  return { text: writer.text(), active };
}

// The light index of the new text, from the earlier one: checkpoints before the stretch stay,
// those after it move, and the stretch gets its own (from `newStretch`, the stretch's own light
// index: a parse of a long pasted stretch takes several times as long).
function primeIndexAfterStretch(index, next, a, b, newStretch, lastRawEnd, visibleStart, oldVisibleLength) {
  const { cpVisible, cpRawStart, cpPrevRawEnd } = index;
  const dv = newStretch.visibleLength - oldVisibleLength;
  const dr = newStretch.rawLength - (b - a);
  const nextVisibleLength = index.visibleLength + dv;
  const vis = [];
  const raw = [];
  const prev = [];
  let k = 0;
  for (; k < cpVisible.length && cpRawStart[k] < a; k += 1) {
    vis.push(cpVisible[k]); raw.push(cpRawStart[k]); prev.push(cpPrevRawEnd[k]);
  }
  for (let k = 0; k < newStretch.cpVisible.length; k += 1) {
    const end = newStretch.cpPrevRawEnd[k];
    vis.push(visibleStart + newStretch.cpVisible[k]);
    raw.push(a + newStretch.cpRawStart[k]);
    prev.push(end !== -1 ? a + end : (a > 0 ? a : -1));
  }
  for (; k < cpVisible.length && cpRawStart[k] <= b; k += 1);
  if (b < index.rawLength) {
    // the line feed after the stretch
    const units = newStretch.visibleLength;
    vis.push(visibleStart + units);
    raw.push(a + newStretch.rawLength);
    prev.push(units > 0 ? a + lastRawEnd : (a > 0 ? a : -1));
  }
  for (; k < cpVisible.length; k += 1) {
    vis.push(cpVisible[k] + dv); raw.push(cpRawStart[k] + dr); prev.push(cpPrevRawEnd[k] === -1 ? -1 : cpPrevRawEnd[k] + dr);
  }
  if (vis.length === 0 && nextVisibleLength > 0) return false;
  for (let n = 1; n < vis.length; n += 1) if (vis[n] - vis[n - 1] > RAW_INDEX_MAX_GAP) return false;
  if (vis.length && nextVisibleLength - vis[vis.length - 1] > RAW_INDEX_MAX_GAP) return false;
  const visibleText = index.visibleText.slice(0, visibleStart) + newStretch.visibleText
    + index.visibleText.slice(visibleStart + oldVisibleLength);
  if (index !== primedIndex && index.rawCode.length >= CACHE_TEXT_BUDGET / 4) indexCache.delete(index.rawCode);
  primedIndex = {
    rawCode: next, rawLength: next.length, visibleText, visibleLength: nextVisibleLength,
    cpVisible: vis, cpRawStart: raw, cpPrevRawEnd: prev,
  };
  return true;
}

// The change of makeRawCodePatch made on the lines it touches. Returns {rawCode, change} with
// change = {start, removedEnd, insertedLength, inserted} in raw units of the old text, or null
// when the change needs the whole text (the explicit default at the head is kept, the lines are
// very long, or a code could join across the stretch's ends).
export function patchRawCodeLocally(rawCode, visibleStart, visibleEnd, rawFragment = '', { keepBlankCodes = false } = {}) {
  if (preserveExplicitDefault) return null;
  const s = normalizeRawCode(rawCode);
  const fragment = rawFragment === undefined || rawFragment === null ? '' : String(rawFragment);
  const index = getRawIndex(s);
  const x = toOffset(visibleStart, index.visibleLength);
  const y = toOffset(visibleEnd, index.visibleLength);
  const lo = Math.min(x, y);
  const hi = Math.max(x, y);
  // a collapsed insertion needs no clean-up (see makeRawCodePatch), unless the text has codes but
  // no target
  const insertion = lo === hi && fragment !== '';
  if (insertion && !keepBlankCodes && s.indexOf(COLOR_PREFIX) !== -1 && !hasColorTarget(index.visibleText)) return null;
  const r0 = rawOffsetAtVisibleOffset(s, lo, 'start');
  const r1 = lo === hi ? r0 : rawOffsetAtVisibleOffset(s, hi, 'end');
  const a = r0 > 0 ? s.lastIndexOf('\n', r0 - 1) + 1 : 0;
  // to the end of the line that holds the next target: the code a clean-up moves there stays in
  // the stretch
  let b = s.indexOf('\n', r1);
  for (;;) {
    if (b === -1) b = s.length;
    if (b - a > LOCAL_PATCH_MAX_UNITS) return null;
    if (b === s.length || hasColorTarget(parseNormalized(s.slice(r1, b)).visibleText)) break;
    b = s.indexOf('\n', b + 1);
  }
  // A pasted code may leave a code after it changing nothing, and one that changed nothing before
  // may now change something: the stretch reaches on to the next code and is cleaned, so that no
  // code that changes nothing stays behind to take effect after a later key.
  const cleanInsertion = insertion && !keepBlankCodes && fragment.indexOf(COLOR_PREFIX) !== -1;
  if (cleanInsertion) {
    b = endOfLineWithNextCode(s, a, r0 + 1, b);
    if (b === null) return null;
  }
  // a line feed that ends a colour code ("ÿc" and a line feed) is no boundary
  if (a > 0 && endsWithCodeStart(s, a - 1)) return null;
  if (b < s.length && endsWithCodeStart(s, b)) return null;
  const before = parseNormalized(s.slice(a, b));
  const stretchVisibleStart = lo - rawOffsetToVisibleOffset(before, r0 - a, 'start');
  const loW = lo - stretchVisibleStart;
  const hiW = hi - stretchVisibleStart;
  if (loW < 0 || hiW > before.visibleLength) return null;
  if (insertion && !cleanInsertion) {
    // Text without a target (blanks, line breaks) goes in front of the codes before the caret:
    // it shows no colour, and those codes stay where the clean-up keeps them, before their target.
    const blank = fragment.indexOf(COLOR_PREFIX) === -1 && !hasColorTarget(parseNormalized(fragment).visibleText);
    const at = blank && lo > 0 ? rawOffsetAtVisibleOffset(s, lo, 'end') - a : (blank ? 0 : r0 - a);
    const text = before.rawCode.slice(0, at) + fragment + before.rawCode.slice(at);
    return finishStretch(s, index, a, b, before, stretchVisibleStart, loW, hiW, fragment, text);
  }
  const state = cleanupStateBefore(s, a);
  if (state === null) return null;
  if (cleanInsertion) {
    const inserted = parseNormalized(before.rawCode.slice(0, r0 - a) + fragment + before.rawCode.slice(r0 - a));
    const colorAtEnd = colorAtIn(inserted, inserted.rawLength + 1, state.inForce);
    const written = cleanStretch(parseNormalized((state.pending || '') + inserted.rawCode), state.active).text;
    const cleaned = cleanStretch(parseNormalized(state.active + written), state.inForce);
    let text = cleaned.text;
    if (b < s.length && cleaned.active !== colorAtEnd) text += colorAtEnd;
    return finishStretch(s, index, a, b, before, stretchVisibleStart, loW, hiW, fragment, text);
  }
  const colorAfter = colorAtIn(before, before.rawLength + 1, state.inForce);
  // the rules of makeRawCodePatch on the stretch as the whole-text clean-up leaves it
  const source = parseNormalized(cleanStretch(parseNormalized((state.pending || '') + before.rawCode), state.active).text);
  const C = compact(source);
  const start = visibleOffsetToRawOffset(source, loW, 'start');
  const end = loW === hiW ? start : visibleOffsetToRawOffset(source, hiW, 'end');
  let restore = '';
  if (loW !== hiW) {
    const endColor = colorAtIn(source, end, state.active);
    const fragmentEndColor = colorAfterFragment(colorAtIn(source, start, state.active), fragment);
    if (endColor !== fragmentEndColor && targetBeforeAnyCode(C, firstTokenAtOrAbove(C, end))) restore = endColor;
  }
  const patched = state.active + source.rawCode.slice(0, start) + fragment + restore + source.rawCode.slice(end);
  // written for the colour the unchanged text in front leaves in force
  const cleaned = cleanStretch(parseNormalized(patched), state.inForce);
  let text = cleaned.text;
  // the lines after the stretch go on in the colour they had
  if (b < s.length && cleaned.active !== colorAfter) text += colorAfter;
  return finishStretch(s, index, a, b, before, stretchVisibleStart, loW, hiW, fragment, text);
}

// The end of the line that holds the first colour code at or after raw offset `r0` (or the end of
// the text), and of the codes that follow it with only blanks between (they stand for one);
// null when that needs a read of too much text.
function endOfLineWithNextCode(s, a, r0, b) {
  let from = r0;
  let last = -1;
  for (;;) {
    const p = s.indexOf(COLOR_PREFIX, from);
    if (p !== -1 && !colorCodeAt(s, p)) {
      // a "ÿc" that starts no code ("ÿcx") goes on to the next one
      if (last !== -1) break;
      from = p + 1;
    } else if (p === -1) {
      if (last === -1) last = s.length;
      break;
    } else {
      last = p;
      let q = p + COLOR_CODE_LENGTH;
      while (q < s.length && (s[q] === ' ' || s[q] === '\t' || s[q] === '\n')) q += 1;
      if (!colorCodeAt(s, q)) break;
      from = q;
    }
    if (last - a > LOCAL_PATCH_MAX_UNITS) return null;
  }
  const end = last >= s.length ? s.length : s.indexOf('\n', last);
  const reach = Math.max(b, end === -1 ? s.length : end);
  return reach - a > LOCAL_PATCH_MAX_UNITS ? null : reach;
}

function finishStretch(s, index, a, b, before, stretchVisibleStart, loW, hiW, fragment, text) {
  if (b < s.length && endsWithCodeStart(text, text.length)) return null;
  const ends = {};
  const after = buildRawIndex(text, ends);
  // units left side by side may read as a colour code, a literal or an escape: the whole-text
  // patch decides those
  // (the light index gives the fragment's visible text without a parse of a long paste)
  const fragmentVisible = fragment === '' ? '' : rawCodeToVisibleText(fragment);
  if (after.visibleText !== before.visibleText.slice(0, loW) + fragmentVisible + before.visibleText.slice(hiW)) return null;
  const next = s.slice(0, a) + text + s.slice(b);
  primeIndexAfterStretch(index, next, a, b, after, ends.lastRawEnd, stretchVisibleStart, before.visibleLength);
  // the change proper: the stretch less what it kept at its two ends
  const old = before.rawCode;
  const max = Math.min(old.length, text.length);
  let head = 0;
  while (head < max && old.charCodeAt(head) === text.charCodeAt(head)) head += 1;
  let tail = 0;
  while (tail < max - head && old.charCodeAt(old.length - 1 - tail) === text.charCodeAt(text.length - 1 - tail)) tail += 1;
  const inserted = text.slice(head, text.length - tail);
  return { rawCode: next, change: { start: a + head, removedEnd: b - tail, insertedLength: inserted.length, inserted } };
}

export function rawFragmentFromVisibleRange(rawOrModel, visibleStart, visibleEnd) {
  const m = toModel(rawOrModel);
  const C = compact(m);
  const [lo, hi] = orderedRange(m, visibleStart, visibleEnd);
  if (lo === hi) return '';
  const writer = new TokenWriter(m.rawCode);
  let running = DEFAULT_COLOR_CODE;
  let pending = null;
  for (let t = firstTokenAtOrAbove(C, C.vRaw[lo]); t < C.n; t += 1) {
    if (C.kind[t] === KIND_COLOR) {
      writer.skipCode();
      continue;
    }
    if (C.vis[t] >= hi) break;
    const color = tokenColor(C, t);
    if (color !== running) pending = color;
    else pending = null;
    if (pending !== null && isTargetAt(C, t)) {
      writer.writeCode(pending);
      running = pending;
      pending = null;
    } else if (writer.joinsAt(C.start[t])) {
      writer.writeCode(running);
    }
    writer.writeToken(C, t);
  }
  return writer.text();
}

export function normalizePlainTextToRawFragment(text) {
  const s = text === undefined || text === null ? '' : String(text);
  return s.replace(/\r\n/g, '\n').replace(/\r/g, '\n').split('\n').join(LINE_BREAK_LITERAL);
}

export function normalizeClipboardToRawFragment(text, options = {}) {
  const opts = options && typeof options === 'object' ? options : {};
  const activeColor = opts.activeColor === undefined || opts.activeColor === null ? '' : String(opts.activeColor);
  const fragment = normalizePlainTextToRawFragment(text);
  if (opts.preserveColorCodes !== false && fragment.indexOf(COLOR_PREFIX) !== -1) return fragment;
  if (!activeColor) return fragment;
  // read without the caches so that a pasted fragment does not push out the document's entries
  if (!hasColorTarget(buildRawIndex(fragment).visibleText)) return fragment;
  return isCode(activeColor) ? activeColor.slice(0, COLOR_CODE_LENGTH) + fragment : fragment;
}
