// The full parse of a raw code: tokens in typed arrays, colour runs and stops, line index and the
// offset maps in both directions, with the lookups that read them.
import { DEFAULT_COLOR_CODE } from '../colorPalette.js';
import {
  COLOR_CODE_LENGTH, PARSE_CACHE_LIMIT, CH_Y, CH_C, CH_BACKSLASH, CH_N, CH_LF, normalizeRawCode, toOffset, sideIsEnd,
  escapeAt, escapeUnit, isColorTargetUnit, cacheGet, cachePut,
} from './units.js';

export const parseCache = new Map();

// ---- full parse ----
// The scan keeps its tokens in typed arrays; the token records and the per-unit offset maps of
// a ParseModel are built from them the first time a caller reads them, so that a parse of a long
// text costs little memory and the lookups here never need them.

export const KIND_COLOR = 0;
export const KIND_CHAR = 1;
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

export const tokenEnd = (C, t) => C.start[t] + KIND_LENGTH[C.kind[t]];
export const tokenRaw = (C, t) => C.s.slice(C.start[t], tokenEnd(C, t));
export const tokenColor = (C, t) => (C.col[t] < 0 ? DEFAULT_COLOR_CODE : C.colorStops[C.col[t]].color);

function tokenUnitCode(C, t) {
  switch (C.kind[t]) {
    case KIND_CHAR: return C.s.charCodeAt(C.start[t]);
    case KIND_ESCAPE: return parseInt(C.s.slice(C.start[t] + 2, C.start[t] + 6), 16);
    case KIND_COLOR: return -1;
    default: return CH_LF;
  }
}

export const isTargetAt = (C, t) => C.kind[t] !== KIND_COLOR && isColorTargetUnit(tokenUnitCode(C, t));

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

export function parseNormalized(s) {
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
export function toModel(rawOrModel) {
  if (rawOrModel !== null && typeof rawOrModel === 'object') {
    if (compactOf.has(rawOrModel)) return rawOrModel;
    if (Array.isArray(rawOrModel.tokens)) return parseRawCode(rawOrModel.rawCode);
  }
  return parseRawCode(rawOrModel);
}

export const compact = (model) => compactOf.get(model);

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
export const firstTokenAtOrAbove = (C, rawOffset) => lastTokenStartingBelow(C, rawOffset) + 1;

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

export function colorAtIn(m, rawOffset, initial) {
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
