// The raw code of a document and its reading: visible text, colour runs and stops, line index
// and offset maps in both directions; a light checkpoint index for visible-to-raw lookups in
// long texts; and the editing rules that keep colour codes minimal. Offsets are UTF-16 units.
import { COLOR_PREFIX, DEFAULT_COLOR_CODE } from './colorPalette.js';
import {
  COLOR_CODE_LENGTH, LINE_BREAK_LITERAL, UNICODE_LITERAL_LENGTH, CH_Y, CH_C, CH_BACKSLASH, CH_N, CH_LF,
  normalizeRawCode, toOffset, colorCodeAt, lineBreakAt, escapeAt, isColorTargetUnit, hasColorTarget, isCode,
  rawCodeEditLeadingTo,
} from './rawCodeModel/units.js';
import {
  KIND_COLOR, KIND_CHAR, tokenEnd, tokenRaw, tokenColor, isTargetAt, parseNormalized, parseRawCode, toModel, compact,
  visibleOffsetToRawOffset, firstTokenAtOrAbove, rawOffsetToVisibleOffset, activeColorAtRawOffset, colorAtIn,
} from './rawCodeModel/parse.js';
import {
  buildRawIndex, getRawIndex, rawCodeToVisibleText, rawOffsetAtVisibleOffset, primeIndexAfterStretch,
  indexHasColorTarget, fragmentVisibleText, rememberFragmentVisibleText,
} from './rawCodeModel/lightIndex.js';

export {
  COLOR_CODE_LENGTH, LINE_BREAK_LITERAL, UNICODE_LITERAL_LENGTH, PARSE_CACHE_LIMIT, RAW_INDEX_STEP,
  RAW_INDEX_CACHE_LIMIT, CACHE_TEXT_BUDGET, RAW_INDEX_MAX_GAP, normalizeRawCode, noteRawCodeEdit,
  rawCodeEditLeadingTo, noteNormalizedRawCode, rawCodeContainsZeroWidth2060, isRawColorCodeAt, isRawLineBreakAt,
  isRawUnicodeEscapeAt, decodeRawUnicodeEscape, isColorTargetUnit, hasColorTarget,
} from './rawCodeModel/units.js';
export {
  parseRawCode, scanFragmentColorRuns, visibleOffsetToRawOffset, rawOffsetToVisibleOffset, activeColorAtRawOffset,
  activeColorAtVisibleOffset,
} from './rawCodeModel/parse.js';
export {
  getRawIndex, rawCodeToVisibleText, rawOffsetAtVisibleOffset, rawOffsetInRawIndex,
  primeRawIndexAfterPlainInsert, primeRawIndexAfterChange, fragmentVisibleText, noteRawCodeChange, takeVisibleTextEdit,
  primeRawIndexWithVisibleText, rawIndexAfterSpans, primeRawIndex,
} from './rawCodeModel/lightIndex.js';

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
function writeCleanTokens(C, writer, active, markToken = -1) {
  let pending = null;
  for (let t = 0; t < C.n; t += 1) {
    // where the output stands when token markToken comes up (see cleanPatchedStretch)
    if (t === markToken) writer.marked = writer.length + (writer.runFrom === -1 ? 0 : writer.runTo - writer.runFrom);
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
// Offsets pushed one after another into a typed array that grows: a plain array of numbers pushed
// to hundreds of thousands of times makes garbage the collector then spends longer on than the
// pushes themselves. `view()`: the offsets pushed, as an array-like of their own length.
class OffsetList {
  constructor() {
    this.a = new Int32Array(1024);
    this.n = 0;
  }

  push(value) {
    if (this.n === this.a.length) {
      const grown = new Int32Array(this.n * 2);
      grown.set(this.a);
      this.a = grown;
    }
    this.a[this.n] = value;
    this.n += 1;
  }

  view() {
    return this.a.subarray(0, this.n);
  }
}

function cleanupByCodes(s, edits = null) {
  if (preserveExplicitDefault) return null;
  const len = s.length;
  const starts = new OffsetList();
  const parts = [];
  // where each piece begins in the cleaned text, for a caller that asks
  const partStarts = edits && edits.wantPartStarts ? new OffsetList() : null;
  const removed = edits ? new OffsetList() : null;
  const inserted = edits ? new OffsetList() : null;
  let written = 0;
  const push = (piece) => {
    if (partStarts) partStarts.push(written);
    parts.push(piece);
    written += piece.length;
  };
  const codes = edits && edits.listCodes !== false ? { starts: [], colors: [] } : null;
  let copied = 0;
  // the colour in force, by its code's third unit (codes are compared by it, so that most of them
  // never become strings of their own)
  let active = DEFAULT_COLOR_CODE.charCodeAt(2);
  let changed = false;
  // true when a lone "ÿ" or backslash stands within six units (codes left out) before `at`
  const loneBefore = (at) => {
    const known = starts.a;
    let k = starts.n - 1;
    let counted = 0;
    for (let b = at - 1; b >= 0 && counted < UNICODE_LITERAL_LENGTH; b -= 1) {
      while (k >= 0 && known[k] > b) k -= 1;
      if (k >= 0 && b < known[k] + COLOR_CODE_LENGTH) {
        b = known[k];
        continue;
      }
      const c = s.charCodeAt(b);
      if (c === CH_Y) return true;
      if (c === CH_BACKSLASH && s.charCodeAt(b + 1) !== CH_N && !escapeAt(s, b)) return true;
      counted += 1;
    }
    return false;
  };
  // the next "ÿc" at or after `from`, by a search for the one unit (quicker than for the pair)
  const prefixAt = (from) => {
    let p = s.indexOf('\u00ff', from);
    while (p !== -1 && s.charCodeAt(p + 1) !== CH_C) p = s.indexOf('\u00ff', p + 1);
    return p !== -1 && p + COLOR_CODE_LENGTH > len ? -1 : p;
  };
  // one string for each code met (a slice for each of them makes many small ones)
  const codeStrings = new Map();
  const codeAt = (p) => {
    const unit = s.charCodeAt(p + 2);
    let code = codeStrings.get(unit);
    if (code === undefined) {
      code = s.slice(p, p + COLOR_CODE_LENGTH);
      codeStrings.set(unit, code);
    }
    return code;
  };
  let at = prefixAt(0);
  while (at !== -1) {
    const next = prefixAt(at + COLOR_CODE_LENGTH);
    const stretchEnd = next === -1 ? len : next;
    let target = -1;
    for (let x = at + COLOR_CODE_LENGTH; x < stretchEnd;) {
      const c = s.charCodeAt(x);
      if (c === CH_BACKSLASH) {
        if (s.charCodeAt(x + 1) === CH_N) { x += 2; continue; }
        if (!escapeAt(s, x)) return null;
        if (isColorTargetUnit(parseInt(s.slice(x + 2, x + 6), 16))) {
          target = x;
          // a code before an escape is not one the list of codes stands for (see below)
          if (edits) edits.plainTargets = false;
          break;
        }
        x += UNICODE_LITERAL_LENGTH;
        continue;
      }
      if (c === CH_Y) return null;
      if (isColorTargetUnit(c)) { target = x; break; }
      x += 1;
    }
    const unit = s.charCodeAt(at + 2);
    const inPlace = target === at + COLOR_CODE_LENGTH && unit !== active;
    if (inPlace) {
      if (codes) {
        codes.starts.push(written + (at - copied));
        codes.colors.push(codeAt(at));
      }
    } else {
      if (loneBefore(at)) return null;
      changed = true;
      push(s.slice(copied, at));
      if (removed) removed.push(at);
      if (target === -1) {
        copied = at + COLOR_CODE_LENGTH;
      } else {
        const between = s.slice(at + COLOR_CODE_LENGTH, target);
        if (unit !== active) {
          const code = codeAt(at);
          if (codes) {
            codes.starts.push(written + between.length);
            codes.colors.push(code);
          }
          // one short piece for the blanks and the code after them (a long text is joined from
          // fewer pieces)
          push(between.length < 8 ? between + code : between);
          if (between.length >= 8) push(code);
          if (inserted) inserted.push(target);
        } else {
          push(between);
        }
        copied = target;
      }
    }
    if (target !== -1) active = unit;
    starts.push(at);
    at = next;
  }
  if (edits) {
    edits.codes = codes;
    edits.codeStarts = starts.view();
    edits.removed = removed.view();
    edits.inserted = inserted.view();
    // the pieces of the cleaned text, for a caller that builds a text of its own from them
    if (!changed) {
      edits.partStarts = [0];
      return [s];
    }
    push(s.slice(copied));
    edits.partStarts = partStarts ? partStarts.view() : null;
    return parts;
  }
  if (!changed) return s;
  parts.push(s.slice(copied));
  return parts.join('');
}

// The clean-up of a normalised raw code with where it left out codes and put them back, in units of
// the code given (each code is three units): {text, removed, inserted, codes}, both lists
// ascending; or null when the clean-up needs the token writer. `codes` ({starts, colors}, starts in
// units of the text) are the codes of the cleaned text when each stands right before the plain
// unit it colours, else null.
export function cleanupRawColorCodesWithEdits(s) {
  const cleaned = cleanupRawColorCodesInParts(s, { listCodes: true });
  if (cleaned === null) return null;
  const { parts, removed, inserted, codes } = cleaned;
  return { text: parts.length === 1 ? parts[0] : parts.join(''), removed: Array.from(removed), inserted: Array.from(inserted), codes };
}

// The same with the cleaned text as its pieces in order ({parts, partStarts, removed, inserted,
// codeStarts, plainTargets}), for a caller that cuts the cleaned text up again and makes a text of
// its own from them (a long text joined here would be one more copy of all of it). `partStarts`:
// where each piece begins in the cleaned text; `codeStarts`: where each code of `s` begins;
// `plainTargets`: every code stands before a plain unit or none (codes before an escape do not).
// With `listCodes`, also `codes` as cleanupRawColorCodesWithEdits gives them.
export function cleanupRawColorCodesInParts(s, { listCodes = false } = {}) {
  const edits = { plainTargets: true, listCodes, wantPartStarts: true };
  const parts = cleanupByCodes(s, edits);
  if (parts === null) return null;
  return {
    parts,
    partStarts: edits.partStarts,
    removed: edits.removed,
    inserted: edits.inserted,
    codeStarts: edits.codeStarts,
    plainTargets: edits.plainTargets,
    codes: edits.plainTargets ? edits.codes : null,
  };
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

// The first `length` units of s, read from the text the views' latest edit was made on when that
// edit lies past them: s may be that edit's text just joined from pieces, which a first read copies
// whole (10 MB after a paste, in the middle of the command).
function headOf(s, length) {
  const edit = rawCodeEditLeadingTo(s);
  return edit && length <= edit.start ? edit.previous.slice(0, length) : s.slice(0, length);
}

// The tokens of a text's head up to its first target, read from a piece of the head only when the
// target lies well inside it (a token reads at most six units, so those ending before the piece's
// last six are the whole text's own): the first target of a long document is almost always near
// its start, and a parse of the whole of it takes most of a second at 10 MB.
function headUpToFirstTarget(s) {
  for (let length = 4096; length < s.length; length *= 8) {
    const C = compact(parseNormalized(headOf(s, length)));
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
  // the last code is found by a search when no "ÿc" stands right before it (where a code could
  // begin two units earlier and take its "ÿ" as its own third unit)
  const last = fragment.lastIndexOf(COLOR_PREFIX);
  if (last === -1) return startColor;
  if (!endsWithPrefix(fragment, last) && colorCodeAt(fragment, last)) return fragment.slice(last, last + 3);
  let color = startColor;
  let i = 0;
  while (i < fragment.length) {
    if (colorCodeAt(fragment, i)) { color = fragment.slice(i, i + 3); i += 3; } else if (lineBreakAt(fragment, i)) i += 2;
    else if (escapeAt(fragment, i)) i += 6;
    else i += 1;
  }
  return color;
}

const endsWithPrefix = (s, at) => at >= 2 && s.charCodeAt(at - 2) === CH_Y && s.charCodeAt(at - 1) === CH_C;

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

function cleanStretch(m, initial) {
  const writer = new TokenWriter(m.rawCode);
  const active = writeCleanTokens(compact(m), writer, initial);
  return { text: writer.text(), active };
}

// Below this many units a pasted fragment is cleaned with its stretch as it is.
const LONG_FRAGMENT_UNITS = 8192;

// true when no unit can reach across offset p of s: none of the six units before it is a
// backslash or a "ÿ" (every unit longer than one begins with one of them and is at most six long)
function isHardCut(s, p) {
  for (let k = Math.max(0, p - UNICODE_LITERAL_LENGTH); k < p; k += 1) {
    const c = s.charCodeAt(k);
    if (c === CH_BACKSLASH || c === CH_Y) return false;
  }
  return true;
}

// cleanStretch of head + fragment + tail. A long fragment without a "ÿ" holds no code, so past its
// first target the clean-up only copies it: its middle (between two offsets no unit reaches
// across, away from its ends) is left out of the parse and put back into the output where it
// stood. The result is the one of the plain reading (`skipMiddle` false, for tests).
export function cleanPatchedStretch(head, fragment, tail, initial, { skipMiddle = true } = {}) {
  const whole = () => cleanStretch(parseNormalized(head + fragment + tail), initial);
  if (!skipMiddle || fragment.length < LONG_FRAGMENT_UNITS || fragment.indexOf('\u00ff') !== -1) return whole();
  // The end of a target of the fragment: a code waiting for one is placed by then. The units the
  // head ends with may join the fragment's first few into other units (even take a target into a
  // code), but from the twelfth unit on it reads as it does alone.
  const settled = 2 * UNICODE_LITERAL_LENGTH;
  const lead = compact(parseNormalized(fragment.slice(0, 4096)));
  let first = firstTokenAtOrAbove(lead, settled);
  while (first < lead.n && !isTargetAt(lead, first)) first += 1;
  if (first >= lead.n || tokenEnd(lead, first) > 4096 - UNICODE_LITERAL_LENGTH) return whole();
  let from = tokenEnd(lead, first);
  const fromLimit = from + 256;
  while (from < fromLimit && !isHardCut(fragment, from)) from += 1;
  let to = fragment.length - 2 * UNICODE_LITERAL_LENGTH;
  const toLimit = to - 256;
  while (to > toLimit && !isHardCut(fragment, to)) to -= 1;
  if (from >= fromLimit || to <= toLimit || to - from < LONG_FRAGMENT_UNITS / 2) return whole();
  const m = parseNormalized(head + fragment.slice(0, from) + fragment.slice(to) + tail);
  const C = compact(m);
  const markToken = firstTokenAtOrAbove(C, head.length + from);
  if (markToken >= C.n || C.start[markToken] !== head.length + from) return whole();
  const writer = new TokenWriter(m.rawCode);
  const active = writeCleanTokens(C, writer, initial, markToken);
  const out = writer.text();
  if (typeof writer.marked !== 'number') return whole();
  return { text: out.slice(0, writer.marked) + fragment.slice(from, to) + out.slice(writer.marked), active };
}

// The change of makeRawCodePatch made on the lines it touches. Returns {rawCode, change} with
// change = {start, removedEnd, insertedLength, inserted} in raw units of the old text, or null
// when the change needs the whole text (the explicit default at the head is kept, the lines are
// very long, or a code could join across the stretch's ends).
// `newVisibleText`: the visible text the change makes, when the caller holds it (see
// primeIndexAfterStretch).
export function patchRawCodeLocally(rawCode, visibleStart, visibleEnd, rawFragment = '', { keepBlankCodes = false, newVisibleText = null } = {}) {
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
  if (insertion && !keepBlankCodes && s.indexOf(COLOR_PREFIX) !== -1 && !indexHasColorTarget(index)) return null;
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
    return finishStretch(s, index, a, b, before, stretchVisibleStart, loW, hiW, fragment, text, newVisibleText);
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
    return finishStretch(s, index, a, b, before, stretchVisibleStart, loW, hiW, fragment, text, newVisibleText);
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
  // written for the colour the unchanged text in front leaves in force
  const cleaned = cleanPatchedStretch(state.active + source.rawCode.slice(0, start), fragment, restore + source.rawCode.slice(end), state.inForce);
  let text = cleaned.text;
  // the lines after the stretch go on in the colour they had
  if (b < s.length && cleaned.active !== colorAfter) text += colorAfter;
  return finishStretch(s, index, a, b, before, stretchVisibleStart, loW, hiW, fragment, text, newVisibleText);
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

function finishStretch(s, index, a, b, before, stretchVisibleStart, loW, hiW, fragment, text, newVisibleText) {
  if (b < s.length && endsWithCodeStart(text, text.length)) return null;
  const ends = {};
  const after = buildRawIndex(text, ends);
  // units left side by side may read as a colour code, a literal or an escape: the whole-text
  // patch decides those
  // (the light index gives the fragment's visible text without a parse of a long paste)
  const fragmentVisible = fragment === '' ? '' : fragmentVisibleText(fragment);
  if (after.visibleText !== before.visibleText.slice(0, loW) + fragmentVisible + before.visibleText.slice(hiW)) return null;
  const next = s.slice(0, a) + text + s.slice(b);
  primeIndexAfterStretch(index, next, a, b, after, ends.lastRawEnd, stretchVisibleStart, before.visibleLength, newVisibleText);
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
  const lines = s.indexOf('\r') === -1 ? s : s.replace(/\r\n/g, '\n').replace(/\r/g, '\n');
  const fragment = lines.split('\n').join(LINE_BREAK_LITERAL);
  // without a "ÿ" or a backslash of its own, the text is the fragment's visible text: a long
  // paste's fragment is then never read again for it
  if (fragment.length > 4096 && lines.indexOf('\u00ff') === -1 && lines.indexOf('\\') === -1) {
    rememberFragmentVisibleText(fragment, lines);
  }
  return fragment;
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

