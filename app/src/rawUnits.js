// The units of a normalised raw code read in one walk: a colour code, a `\n` line break, a
// `\uXXXX` escape or one plain code unit each, as offsets and visible code units. Loops over a
// long text read this once instead of asking the model's per-offset tests, which normalise their
// argument on every call.
import { COLOR_CODE_LENGTH, UNICODE_LITERAL_LENGTH } from './rawCodeModel.js';

export const UNIT_COLOR = 0;
export const UNIT_CHAR = 1;
export const UNIT_LINE_BREAK = 2;
export const UNIT_ESCAPE = 3;

// the visible code unit of a colour unit
export const NO_VISIBLE_UNIT = -1;

const LF = 0x0a;
const isHexUnit = (c) => (c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x46) || (c >= 0x61 && c <= 0x66);

// The value of the four hexadecimal digits of an escape at i, or -1 when none stands there.
function escapeValueAt(s, i) {
  if (i + UNICODE_LITERAL_LENGTH > s.length || s.charCodeAt(i + 1) !== 0x75) return -1;
  for (let k = i + 2; k < i + UNICODE_LITERAL_LENGTH; k += 1) if (!isHexUnit(s.charCodeAt(k))) return -1;
  return parseInt(s.slice(i + 2, i + UNICODE_LITERAL_LENGTH), 16);
}

// `n` units; unit t is `kind[t]`, starts at `start[t]` (with `start[n]` the text's length) and
// shows `vis[t]`. A real line feed counts as a line break unit too.
export function readRawUnits(source) {
  const length = source.length;
  const kind = new Uint8Array(length);
  const start = new Int32Array(length + 1);
  const vis = new Int32Array(length);
  let n = 0;
  let i = 0;
  while (i < length) {
    const c = source.charCodeAt(i);
    start[n] = i;
    const escape = c === 0x5c ? escapeValueAt(source, i) : -1;
    if (c === 0xff && source.charCodeAt(i + 1) === 0x63 && i + COLOR_CODE_LENGTH <= length) {
      kind[n] = UNIT_COLOR;
      vis[n] = NO_VISIBLE_UNIT;
      i += COLOR_CODE_LENGTH;
    } else if (c === 0x5c && source.charCodeAt(i + 1) === 0x6e) {
      kind[n] = UNIT_LINE_BREAK;
      vis[n] = LF;
      i += 2;
    } else if (escape >= 0) {
      kind[n] = UNIT_ESCAPE;
      vis[n] = escape;
      i += UNICODE_LITERAL_LENGTH;
    } else {
      kind[n] = c === LF ? UNIT_LINE_BREAK : UNIT_CHAR;
      vis[n] = c;
      i += 1;
    }
    n += 1;
  }
  start[n] = length;
  return { n, kind, start, vis };
}

// The start of the first colour unit at or after the unit boundary `from`, or -1. No other unit
// holds a "ÿ" followed by "c" (an escape's digits and a line break hold none, and a colour unit
// starts at each such pair it does not hold itself), so the colour units are found by a search
// without reading the units between them.
export function nextColorUnitAt(source, from) {
  const at = source.indexOf('\u00ffc', from);
  return at !== -1 && at + COLOR_CODE_LENGTH <= source.length ? at : -1;
}
