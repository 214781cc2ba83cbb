// The search engine without the page: texts, cursors and options come in as arguments.
import {
  normalizeRawCode, parseRawCode, rawCodeToVisibleText, makeRawCodePatch, visibleOffsetToRawOffset,
  activeColorAtVisibleOffset, cleanupRawColorCodes, normalizeClipboardToRawFragment, isColorTargetUnit,
  COLOR_CODE_LENGTH, getRawIndex, rawOffsetInRawIndex, cleanupRawColorCodesInParts, rawIndexAfterSpans,
} from '../rawCodeModel.js';
import { DEFAULT_COLOR_CODE } from '../colorPalette.js';
import { nextColorUnitAt } from '../rawUnits.js';

export const TARGETS = Object.freeze(['editor', 'code']);
const SIGNATURE_SEPARATOR = '\u001f';
const LINE_BREAK_LITERAL = '\\n';

const asText = (value) => (value === undefined || value === null ? '' : String(value));
const isHigh = (c) => c >= 0xd800 && c <= 0xdbff;
const isLow = (c) => c >= 0xdc00 && c <= 0xdfff;
const isHexUnit = (c) => (c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x46) || (c >= 0x61 && c <= 0x66);

export function normalizeTarget(target) {
  return target === 'code' ? 'code' : 'editor';
}

function unifyLineEnds(text) {
  return asText(text).replace(/\r\n?/g, '\n');
}

// Editor target: `\n` is a line feed and `\uXXXX` the unit it names; everything else stands.
export function decodeEditorInput(text) {
  const s = unifyLineEnds(text);
  if (s.indexOf('\\') === -1) return s;
  let out = '';
  let from = 0;
  for (let i = s.indexOf('\\'); i !== -1; i = s.indexOf('\\', i)) {
    if (s.charCodeAt(i + 1) === 0x6e) {
      out += s.slice(from, i) + '\n';
      i += 2;
      from = i;
    } else if (s.charCodeAt(i + 1) === 0x75 && i + 6 <= s.length
      && isHexUnit(s.charCodeAt(i + 2)) && isHexUnit(s.charCodeAt(i + 3))
      && isHexUnit(s.charCodeAt(i + 4)) && isHexUnit(s.charCodeAt(i + 5))) {
      out += s.slice(from, i) + String.fromCharCode(parseInt(s.slice(i + 2, i + 6), 16));
      i += 6;
      from = i;
    } else {
      i += 1;
    }
  }
  return out + s.slice(from);
}

// Code target: searched literally, with line feeds written as the code writes them.
export function normalizeInputForTarget(text, target) {
  if (normalizeTarget(target) === 'editor') return decodeEditorInput(text);
  return unifyLineEnds(text).split('\n').join(LINE_BREAK_LITERAL);
}

export function optionsSignature(options = {}) {
  const o = options || {};
  return [
    normalizeTarget(o.target),
    asText(o.pattern),
    asText(o.replacement),
    o.wildcard ? 'w' : 'l',
    o.caseSensitive ? 'c' : 'i',
    o.backwards ? 'b' : 'f',
    o.allTabs ? 'a' : 's',
  ].join(SIGNATURE_SEPARATOR);
}

// ---- matching ----

export function findLiteralMatches(text, pattern) {
  const s = asText(text);
  const p = asText(pattern);
  const out = [];
  if (!p) return out;
  for (let at = s.indexOf(p); at !== -1; at = s.indexOf(p, at + p.length)) {
    out.push({ start: at, end: at + p.length, text: p, captures: [] });
  }
  return out;
}

// Case folding lower-cases character by character, so that a text that matches exactly always
// matches without case too: lower-casing a whole text reads context (a final capital sigma becomes
// the final form), which a pattern lower-cased on its own cannot know.
// The whole-text call is the fast way to the same result where it is the same: apart from the final
// sigma, in locales whose lower-casing reads no context (the Turkish, Azeri and Lithuanian rules do).
const LOWER_CASING_READS_CONTEXT = 'I\u0307'.toLocaleLowerCase() !== 'i\u0307' || 'I\u0300'.toLocaleLowerCase() !== 'i\u0300';
const CAPITAL_SIGMA = '\u03a3';
const SMALL_SIGMA = '\u03c3';

function lowerCaseEachCharacter(text) {
  let out = '';
  for (const ch of text) out += ch.toLocaleLowerCase();
  return out;
}

// The text lower-cased as lowerCaseEachCharacter does, when that keeps every unit in its place;
// null otherwise.
function lowerCasedInPlace(s) {
  if (LOWER_CASING_READS_CONTEXT) return null;
  const lowered = s.toLocaleLowerCase();
  if (lowered.length !== s.length) return null;
  let at = s.indexOf(CAPITAL_SIGMA);
  if (at === -1) return lowered;
  const parts = [];
  let from = 0;
  for (; at !== -1; at = s.indexOf(CAPITAL_SIGMA, at + 1)) {
    parts.push(lowered.slice(from, at), SMALL_SIGMA);
    from = at + 1;
  }
  parts.push(lowered.slice(from));
  return parts.join('');
}

// Lower-casing may lengthen a character (U+0130 becomes two units): positions in the lower-cased
// copy are then mapped back to the characters they came from.
function findLiteralMatchesIgnoringCase(text, pattern) {
  const s = asText(text);
  const p = asText(pattern);
  const out = [];
  if (!p) return out;
  const lp = lowerCaseEachCharacter(p);
  const lowered = lowerCasedInPlace(s);
  if (lowered !== null) {
    for (let at = lowered.indexOf(lp); at !== -1; at = lowered.indexOf(lp, at + lp.length)) {
      out.push({ start: at, end: at + lp.length, text: s.slice(at, at + lp.length), captures: [] });
    }
    return out;
  }
  const parts = [];
  const sourceStart = [];
  const sourceEnd = [];
  for (let i = 0; i < s.length;) {
    const cp = s.codePointAt(i);
    const width = cp > 0xffff ? 2 : 1;
    const low = String.fromCodePoint(cp).toLocaleLowerCase();
    parts.push(low);
    for (let k = 0; k < low.length; k += 1) {
      sourceStart.push(i);
      sourceEnd.push(i + width);
    }
    i += width;
  }
  const copy = parts.join('');
  let lastEnd = 0;
  for (let at = copy.indexOf(lp); at !== -1; at = copy.indexOf(lp, at + lp.length)) {
    const start = sourceStart[at];
    const end = sourceEnd[at + lp.length - 1];
    if (start < lastEnd) continue;
    out.push({ start, end, text: s.slice(start, end), captures: [] });
    lastEnd = end;
  }
  return out;
}

const canonicalCache = new Map();
// A unit compares by its upper-case form when that form is one unit and does not turn a
// non-ASCII unit into an ASCII one.
export function canonicalWildcardUnit(unit) {
  const known = canonicalCache.get(unit);
  if (known !== undefined) return known;
  const upper = String.fromCharCode(unit).toUpperCase();
  let value = unit;
  if (upper.length === 1) {
    const u = upper.charCodeAt(0);
    if (!(unit > 0x7f && u <= 0x7f)) value = u;
  }
  canonicalCache.set(unit, value);
  return value;
}

export function findWildcardMatches(text, pattern, caseSensitive = false) {
  const s = asText(text);
  const p = asText(pattern);
  const out = [];
  const m = p.length;
  if (!m) return out;
  const wild = new Uint8Array(m);
  const want = new Uint16Array(m);
  for (let k = 0; k < m; k += 1) {
    const c = p.charCodeAt(k);
    wild[k] = c === 0x3f ? 1 : 0;
    want[k] = caseSensitive ? c : canonicalWildcardUnit(c);
  }
  // a literal stretch of the pattern lets indexOf jump between candidates (case-sensitive only)
  let runStart = -1;
  let runEnd = -1;
  if (caseSensitive) {
    let k = 0;
    while (k < m && wild[k]) k += 1;
    if (k < m) {
      runStart = k;
      runEnd = k;
      while (runEnd < m && !wild[runEnd]) runEnd += 1;
    }
  }
  const run = runStart === -1 ? '' : p.slice(runStart, runEnd);
  const unitAt = caseSensitive ? (i) => s.charCodeAt(i) : (i) => canonicalWildcardUnit(s.charCodeAt(i));
  let i = 0;
  const last = s.length - m;
  while (i <= last) {
    if (run) {
      const found = s.indexOf(run, i + runStart);
      if (found === -1) break;
      i = found - runStart;
      if (i > last) break;
    }
    let ok = true;
    for (let k = 0; k < m; k += 1) {
      if (!wild[k] && unitAt(i + k) !== want[k]) {
        ok = false;
        break;
      }
    }
    if (ok) {
      const captures = [];
      for (let k = 0; k < m; k += 1) if (wild[k]) captures.push(s[i + k]);
      out.push({ start: i, end: i + m, text: s.slice(i, i + m), captures });
      i += m;
    } else {
      i += 1;
    }
  }
  return out;
}

export function getMatches(text, pattern, options = {}) {
  const p = asText(pattern);
  if (!p) return [];
  if (options.wildcard) return findWildcardMatches(text, p, !!options.caseSensitive);
  return options.caseSensitive ? findLiteralMatches(text, p) : findLiteralMatchesIgnoringCase(text, p);
}

// ---- choosing hits ----

function firstStartingAtOrAfter(matches, offset) {
  let lo = 0;
  let hi = matches.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (matches[mid].start >= offset) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

function lastEndingAtOrBefore(matches, offset) {
  let lo = 0;
  let hi = matches.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (matches[mid].end <= offset) lo = mid + 1;
    else hi = mid;
  }
  return lo - 1;
}

export function pickNextMatch(matches, cursor, { backwards = false, wrap = false } = {}) {
  if (!matches || matches.length === 0) return null;
  const at = Number(cursor) || 0;
  if (backwards) {
    const index = lastEndingAtOrBefore(matches, at);
    if (index >= 0) return matches[index];
    return wrap ? matches[matches.length - 1] : null;
  }
  const index = firstStartingAtOrAfter(matches, at);
  if (index < matches.length) return matches[index];
  return wrap ? matches[0] : null;
}

// After a found hit the search goes on past it; after a preview it stays before it, so that
// the next press chooses the same hit.
export function cursorAfterMatch(match, backwards, previewed = false) {
  if (previewed) return backwards ? match.end : match.start;
  return backwards ? match.start : match.end;
}

// docs: records in tab order; matchesOf(index) gives the hits of document index.
export function nextAcrossAllTabs(count, activeIndex, cursor, { backwards = false, wrap = false } = {}, matchesOf) {
  if (count <= 0) return null;
  const active = activeIndex >= 0 && activeIndex < count ? activeIndex : 0;
  const own = pickNextMatch(matchesOf(active), cursor, { backwards, wrap: false });
  if (own) return { index: active, match: own };
  const order = [];
  if (backwards) {
    for (let i = active - 1; i >= 0; i -= 1) order.push(i);
    if (wrap) for (let i = count - 1; i > active; i -= 1) order.push(i);
  } else {
    for (let i = active + 1; i < count; i += 1) order.push(i);
    if (wrap) for (let i = 0; i < active; i += 1) order.push(i);
  }
  for (const i of order) {
    const list = matchesOf(i);
    if (list.length) return { index: i, match: backwards ? list[list.length - 1] : list[0] };
  }
  if (wrap) {
    const list = matchesOf(active);
    if (list.length) return { index: active, match: backwards ? list[list.length - 1] : list[0] };
  }
  return null;
}

// ---- replacing ----

export function replacementFromMatch(match, replacement, wildcard) {
  const r = asText(replacement);
  if (!wildcard || r.indexOf('?') === -1) return r;
  const captures = (match && match.captures) || [];
  let next = 0;
  let out = '';
  for (const ch of r) {
    if (ch === '?') {
      out += next < captures.length ? captures[next] : '';
      next += 1;
    } else {
      out += ch;
    }
  }
  return out;
}

// A hit that begins or ends between the two halves of a surrogate pair cannot be replaced
// without leaving half a character behind.
export function splitsSurrogatePair(text, match) {
  const s = asText(text);
  const cut = (at) => at > 0 && at < s.length && isHigh(s.charCodeAt(at - 1)) && isLow(s.charCodeAt(at));
  return cut(match.start) || cut(match.end);
}

// The raw fragment an editor-target replacement enters the raw code as, and its visible form.
export function editorReplacementFragment(text) {
  const raw = normalizeClipboardToRawFragment(text, { preserveColorCodes: true });
  return { raw, visible: rawCodeToVisibleText(raw) };
}

// The raw code with one editor-target hit replaced by a raw fragment. The fragment and the text
// around it keep their own units: a backslash put before an n stays a backslash.
export function patchEditorHit(rawCode, match, fragment) {
  return makeRawCodePatch(rawCode, match.start, match.end, fragment, { keepUnitsApart: true }).rawCode;
}

// Code-view edits store the code with every real line feed written as `\n`.
export function codeTextToRawCode(text) {
  return asText(text).split('\n').join(LINE_BREAK_LITERAL);
}

// Offset in a code text mapped into that text after codeTextToRawCode.
function offsetAfterLineFeedRule(text, offset) {
  let shift = 0;
  for (let at = text.indexOf('\n'); at !== -1 && at < offset; at = text.indexOf('\n', at + 1)) shift += 1;
  return offset + shift;
}

// One Replace press on the current hit: the new text of the target and the next hit to preview.
// matches are the hits of text; compute(newText) gives the hits of a new text.
export function planReplaceOne({ text, matches, match, replacement, options, computeMatches }) {
  const o = options || {};
  const target = normalizeTarget(o.target);
  const value = replacementFromMatch(match, replacement, o.wildcard);
  let visible = value;
  let raw = value;
  if (target === 'editor') ({ raw, visible } = editorReplacementFragment(value));
  const delta = visible.length - (match.end - match.start);
  let newText = text.slice(0, match.start) + visible + text.slice(match.end);
  let next = null;
  if (o.backwards) {
    next = pickNextMatch(computeMatches(newText), match.start, { backwards: true, wrap: !!o.wrap });
  } else {
    const index = firstStartingAtOrAfter(matches, match.end);
    if (index < matches.length) {
      const old = matches[index];
      next = { ...old, start: old.start + delta, end: old.end + delta };
    } else if (o.wrap) {
      const first = computeMatches(newText)[0];
      if (first && first.start < match.start) next = first;
    }
  }
  let cursorAfter = o.backwards ? match.start : match.start + visible.length;
  if (target === 'code' && newText.indexOf('\n') !== -1) {
    if (next) {
      const start = offsetAfterLineFeedRule(newText, next.start);
      next = { ...next, start, end: start + (next.end - next.start) };
    }
    cursorAfter = offsetAfterLineFeedRule(newText, cursorAfter);
    newText = codeTextToRawCode(newText);
  }
  return { newText, rawFragment: raw, visible, next, cursorAfter, deleted: visible.length === 0 };
}

// Code target: the hits replaced from the first to the last in one pass.
export function replaceAllInCodeText(text, matches, replacement, wildcard) {
  const parts = [];
  let from = 0;
  let replaced = 0;
  let skipped = 0;
  for (const match of matches) {
    if (splitsSurrogatePair(text, match)) {
      skipped += 1;
      continue;
    }
    parts.push(text.slice(from, match.start), replacementFromMatch(match, replacement, wildcard));
    from = match.end;
    replaced += 1;
  }
  parts.push(text.slice(from));
  return { text: codeTextToRawCode(parts.join('')), replaced, skipped };
}

// Editor target, one hit at a time from the last to the first, each one raw patch on the whole
// raw code: the reference that replaceAllInRawCode must equal.
export function replaceAllInRawCodeOneByOne(rawCode, matches, replacement, wildcard) {
  let raw = normalizeRawCode(rawCode);
  const visibleText = rawCodeToVisibleText(raw);
  for (let k = matches.length - 1; k >= 0; k -= 1) {
    const match = matches[k];
    if (splitsSurrogatePair(visibleText, match)) continue;
    const { raw: fragment } = editorReplacementFragment(replacementFromMatch(match, replacement, wildcard));
    raw = patchEditorHit(raw, match, fragment);
  }
  return raw;
}

const SENTINEL = 'X';
const UNIT_REACH = 6; // the longest unit, an escape

// How many of the ascending offsets are below `limit`.
function countBelow(sorted, limit) {
  let lo = 0;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (sorted[mid] < limit) lo = mid + 1; else hi = mid;
  }
  return lo;
}

// A text held as its pieces in order, read in stretches that go mostly forward: the cleaned-up
// source of a replace, which the replace cuts up again (joined first, it would be one more copy of
// a long text).
class PieceText {
  // `starts`: where each piece begins, when the maker knows
  constructor(parts, starts = null) {
    if (starts && starts.length === parts.length) {
      this.parts = parts;
      this.starts = starts;
      this.length = parts.length ? starts[parts.length - 1] + parts[parts.length - 1].length : 0;
    } else {
      this.parts = [];
      this.starts = [];
      let at = 0;
      for (const part of parts) {
        this.parts.push(part);
        this.starts.push(at);
        at += part.length;
      }
      this.length = at;
    }
    this.k = 0;
  }

  // the piece that holds unit `at` (< length): the last one that begins at or before it (an empty
  // piece begins where the next one does)
  pieceAt(at) {
    const { starts } = this;
    let k = this.k;
    if (starts[k] > at) k = 0;
    if (k + 1 < starts.length && starts[k + 1] <= at) {
      // a few pieces on, or found by a search
      if (k + 4 < starts.length && starts[k + 4] <= at) {
        let lo = k + 4;
        let hi = starts.length - 1;
        while (lo < hi) {
          const mid = (lo + hi + 1) >> 1;
          if (starts[mid] <= at) lo = mid; else hi = mid - 1;
        }
        k = lo;
      } else {
        while (k + 1 < starts.length && starts[k + 1] <= at) k += 1;
      }
    }
    this.k = k;
    return k;
  }

  // pushes the pieces of units [from, to) onto `out`
  pushSlice(out, from, to) {
    let a = Math.max(0, from);
    const b = Math.min(this.length, to);
    while (a < b) {
      const k = this.pieceAt(a);
      const part = this.parts[k];
      const offset = a - this.starts[k];
      const take = Math.min(part.length - offset, b - a);
      out.push(offset === 0 && take === part.length ? part : part.slice(offset, offset + take));
      a += take;
    }
  }

  slice(from, to = this.length) {
    const out = [];
    this.pushSlice(out, from, to);
    return out.length === 1 ? out[0] : out.join('');
  }
}

// countBelow for a caller whose limits mostly go up: on from `from`, the count for an earlier limit
// (a few steps), or by a search when this limit lies below that one.
function countBelowFrom(sorted, limit, from) {
  if (from > sorted.length || (from > 0 && sorted[from - 1] >= limit)) return countBelow(sorted, limit);
  let n = from;
  for (let steps = 0; n < sorted.length && sorted[n] < limit; n += 1) {
    steps += 1;
    if (steps > 16) return countBelow(sorted, limit);
  }
  return n;
}

// The reading replaceAllInRawCode needs of its cleaned-up source: the visible text, raw offsets of
// visible ones and the colour in force at one, from the input's light index, the clean-up's moves
// of codes and the input's codes (no parse of the whole text) when every code stands right before
// a plain unit, else from a parse.
function replaceSource(input) {
  const cleaned = cleanupRawColorCodesInParts(input);
  const source = cleaned ? new PieceText(cleaned.parts, cleaned.partStarts) : new PieceText([cleanupRawColorCodes(input)]);
  if (cleaned && cleaned.plainTargets) {
    const { codeStarts } = cleaned;
    // the input's own index (the search has read it) with the clean-up's moves of codes: a
    // visible unit's start lies after the codes put back at it, an end before them
    const index = getRawIndex(input);
    const { removed, inserted } = cleaned;
    const cursor = {};
    // the counts of the last lookup (most go on from the one before)
    const counted = { put: 0, removed: 0 };
    return {
      source,
      index,
      moves: { removed, inserted },
      visibleText: index.visibleText,
      // the span of the input that the clean-up and windows from raw offset `from` to `to` of the
      // input change (the input stays the same before and after it)
      changedSpan: (fromVisible, toVisible) => {
        let from = fromVisible < 0 ? 0 : rawOffsetInRawIndex(index, fromVisible, 'end');
        let to = toVisible >= index.visibleLength ? input.length : rawOffsetInRawIndex(index, toVisible, 'end');
        if (removed.length) {
          from = Math.min(from, removed[0]);
          to = Math.max(to, removed[removed.length - 1] + COLOR_CODE_LENGTH);
        }
        if (inserted.length) {
          from = Math.min(from, inserted[0]);
          to = Math.max(to, inserted[inserted.length - 1]);
        }
        return { from, to };
      },
      rawAt: (v, side) => {
        const at = rawOffsetInRawIndex(index, v, side, cursor);
        counted.put = countBelowFrom(inserted, side === 'end' ? at : at + 1, counted.put);
        counted.removed = countBelowFrom(removed, at, counted.removed);
        return at + COLOR_CODE_LENGTH * (counted.put - counted.removed);
      },
      // the colour in force at visible unit v, a target: the clean-up keeps every target's colour,
      // so it is that of the input's last code before it
      colorAtVisible: (v) => {
        const at = rawOffsetInRawIndex(index, v, 'start');
        const k = countBelow(codeStarts, at) - 1;
        return k >= 0 ? input.slice(codeStarts[k], codeStarts[k] + COLOR_CODE_LENGTH) : DEFAULT_COLOR_CODE;
      },
    };
  }
  const model = parseRawCode(source.slice(0));
  return {
    source,
    visibleText: model.visibleText,
    rawAt: (v, side) => visibleOffsetToRawOffset(model, v, side),
    colorAtVisible: (v) => activeColorAtVisibleOffset(model, v),
    model,
  };
}

// A raw patch cleans up the colour codes of the whole raw code, but what it changes stays
// between the last colour target before the hit and the first one after it. So the hits are
// patched in windows that reach from target to target, each window behind a stand-in target
// in the colour in force, and the windows are joined to the untouched stretches between them.
export function replaceAllInRawCode(rawCode, matches, replacement, wildcard) {
  const input = normalizeRawCode(rawCode);
  const jobs = [];
  let skipped = 0;
  let read = null;
  let visibleText = '';
  for (const match of matches) {
    if (read === null) {
      read = replaceSource(input);
      visibleText = read.visibleText;
    }
    if (splitsSurrogatePair(visibleText, match)) {
      skipped += 1;
      continue;
    }
    jobs.push(match);
  }
  if (jobs.length === 0) return { rawCode: input, replaced: 0, skipped };
  const { source } = read;
  const length = visibleText.length;
  const usable = (i) => {
    const c = visibleText.charCodeAt(i);
    return isColorTargetUnit(c) && !isHigh(c) && !isLow(c) && c !== 0xff && c !== 0x5c;
  };
  // A window edge is a target with no "ÿ" or backslash in the five units before it: a lone one
  // there could begin a unit that reaches across the edge, and the codes that keep it apart must
  // be read with what follows them.
  const edge = (i) => {
    if (!usable(i)) return false;
    for (let k = Math.max(0, i - UNIT_REACH + 1); k < i; k += 1) {
      const c = visibleText.charCodeAt(k);
      if (c === 0xff || c === 0x5c) return false;
    }
    return true;
  };
  // windows: [leftTarget, rightTarget] in visible units, -1 / length when there is none. A lone
  // unit up to five units before a hit may join what the patch puts after it, reaching up to five
  // units past the hit, so the window takes those in too.
  const windows = [];
  for (const match of jobs) {
    let left = match.start - UNIT_REACH;
    while (left >= 0 && !edge(left)) left -= 1;
    let right = Math.min(length, match.end + UNIT_REACH - 1);
    while (right < length && !edge(right)) right += 1;
    const last = windows[windows.length - 1];
    if (last && left < last.right) {
      last.right = Math.max(last.right, right);
      last.hits.push(match);
    } else {
      windows.push({ left, right, hits: [match] });
    }
  }
  const rawAfterVisible = (v) => (v >= length ? source.length : read.rawAt(v, 'end'));
  // the fragment of each replacement text, made once (without wildcards every hit has the same)
  const fragments = new Map();
  const replacementOf = (value) => {
    if (!fragments.has(value)) fragments.set(value, editorReplacementFragment(value));
    return fragments.get(value);
  };
  const fragmentOf = (value) => replacementOf(value).raw;
  // without wildcards every hit takes the same fragment
  const sameFragment = wildcard ? null : fragmentOf(replacementFromMatch(null, replacement, false));
  const fragmentOfHit = (match) => (sameFragment !== null ? sameFragment : fragmentOf(replacementFromMatch(match, replacement, wildcard)));
  const pieces = [];
  let copiedTo = 0;
  // A lone hit whose raw units are its visible ones, with no backslash and no "ÿ" but those that
  // begin codes near it, replaced by a fragment of the same kind that begins with a target: the
  // patch leaves every code where it is, so it is the splice itself.
  const plainAround = (from, to) => {
    const at = Math.max(0, from);
    // read two units past `to`, for the rest of a code that begins before it
    const near = source.slice(at, to + 2);
    for (let i = 0; i < to - at && i < near.length; i += 1) {
      const c = near.charCodeAt(i);
      if (c === 0x5c) return false;
      if (c === 0xff) {
        if (near.charCodeAt(i + 1) !== 0x63) return false;
        const third = near.charCodeAt(i + 2);
        if (third === 0xff || third === 0x5c) return false;
        i += 2;
      }
    }
    return true;
  };
  const plainFragment = (raw) => {
    const c = raw.charCodeAt(0);
    return raw.length > 0 && raw.indexOf('\u00ff') === -1 && raw.indexOf('\\') === -1 && isColorTargetUnit(c) && !isHigh(c) && !isLow(c);
  };
  // what each window or lone hit made of its stretch, in visible and raw units of the source (for
  // the new text's index)
  const spans = [];
  for (const w of windows) {
    if (w.hits.length === 1) {
      const match = w.hits[0];
      const fragment = fragmentOfHit(match);
      if (plainFragment(fragment)) {
        const start = read.rawAt(match.start, 'start');
        const end = match.end >= length ? source.length : read.rawAt(match.end, 'end');
        if (end - start === match.end - match.start && plainAround(start - 8, end + 8)) {
          source.pushSlice(pieces, copiedTo, start);
          pieces.push(fragment);
          copiedTo = end;
          spans.push({
            vFrom: match.start, vTo: match.end, rawFrom: start, rawTo: end, visibleLength: fragment.length, rawLength: fragment.length, keepStart: true,
          });
          continue;
        }
      }
    }
    const lead = w.left < 0 ? '' : read.colorAtVisible(w.left) + SENTINEL;
    const rawFrom = w.left < 0 ? 0 : rawAfterVisible(w.left + 1);
    const rawTo = w.right >= length ? source.length : rawAfterVisible(w.right + 1);
    const shift = w.left < 0 ? 0 : w.left;
    let local = lead + source.slice(rawFrom, rawTo);
    let shown = 0;
    for (let k = w.hits.length - 1; k >= 0; k -= 1) {
      const match = w.hits[k];
      const value = replacementFromMatch(match, replacement, wildcard);
      local = patchEditorHit(local, { start: match.start - shift, end: match.end - shift }, fragmentOf(value));
      shown += replacementOf(value).visible.length - (match.end - match.start);
    }
    if (lead) local = local.slice(local.indexOf(SENTINEL) + 1);
    source.pushSlice(pieces, copiedTo, rawFrom);
    pieces.push(local);
    copiedTo = rawTo;
    const vFrom = w.left < 0 ? 0 : w.left + 1;
    const vTo = w.right >= length ? length : w.right + 1;
    spans.push({
      vFrom, vTo, rawFrom, rawTo, visibleLength: vTo - vFrom + shown, rawLength: local.length, keepStart: false,
    });
  }
  source.pushSlice(pieces, copiedTo, source.length);
  const result = pieces.length === 1 ? pieces[0] : pieces.join('');
  // the change as one span of the input, so that no one compares the two texts to find it
  let change = null;
  if (read.changedSpan) {
    const first = windows[0];
    const last = windows[windows.length - 1];
    const { from, to } = read.changedSpan(first.left < 0 ? -1 : first.left + 1, last.right >= length ? length : last.right + 1);
    const inserted = result.slice(from, result.length - (input.length - to));
    change = { start: from, removedEnd: to, insertedLength: inserted.length, inserted };
  }
  // The new visible text: the old one with each hit's text replaced by what its fragment shows
  // (each window is patched so that it shows exactly that). Made when asked, from pieces of the
  // old visible text, so that the shown document's index need not read the new raw code for it.
  let madeVisible = null;
  const newVisibleText = () => {
    if (madeVisible !== null) return madeVisible;
    const parts = [];
    let at = 0;
    // without wildcards every hit shows the same
    const same = wildcard ? null : replacementOf(replacementFromMatch(jobs[0], replacement, wildcard)).visible;
    for (const match of jobs) {
      parts.push(visibleText.slice(at, match.start), same !== null ? same : replacementOf(replacementFromMatch(match, replacement, wildcard)).visible);
      at = match.end;
    }
    parts.push(visibleText.slice(at));
    madeVisible = parts.join('');
    return madeVisible;
  };
  // The new text's light index, from the input's and the spans (no read of the new text but at
  // the spans' ends); null without one to start from, or when its checkpoints would not do.
  const newIndex = () => {
    const visible = newVisibleText();
    if (!read.index) return null;
    return rawIndexAfterSpans(read.index, result, visible, spans, read.moves);
  };
  return { rawCode: result, replaced: jobs.length, skipped, change, newVisibleText, newIndex };
}

// ---- colour conversion ----

// The colour codes are read as units of the normalised text, so that a code's third unit (a
// backslash, say) is never taken for the start of another token.
export function replaceDocumentColorCodes(rawCode, from, to, swap = false) {
  const s = normalizeRawCode(rawCode);
  const a = asText(from);
  const b = asText(to);
  const pieces = [];
  let copied = 0;
  let changed = 0;
  for (let i = nextColorUnitAt(s, 0); i !== -1; i = nextColorUnitAt(s, i + COLOR_CODE_LENGTH)) {
    const code = s.slice(i, i + COLOR_CODE_LENGTH);
    let next = null;
    if (code === a) next = b;
    else if (swap && code === b) next = a;
    if (next !== null && next !== code) {
      pieces.push(s.slice(copied, i), next);
      copied = i + COLOR_CODE_LENGTH;
      changed += 1;
    }
  }
  if (!changed) return { rawCode: s, changed };
  pieces.push(s.slice(copied));
  return { rawCode: pieces.join(''), changed };
}

// ---- lines, columns and snippets ----

// Answers line and column (from 1) for offsets asked in increasing order without rescanning.
export function makeLineLocator(text, target) {
  const s = asText(text);
  const code = normalizeTarget(target) === 'code';
  let scanned = 0;
  let line = 1;
  let lineStart = 0;
  const reset = () => {
    scanned = 0;
    line = 1;
    lineStart = 0;
  };
  return (offset) => {
    const at = Math.max(0, Math.min(s.length, Number(offset) || 0));
    if (at < scanned) reset();
    if (code) {
      let i = s.indexOf('\\', scanned);
      while (i !== -1 && i < at) {
        if (s.charCodeAt(i + 1) === 0x6e) {
          line += 1;
          lineStart = i + 2;
          i += 2;
        } else if (s.charCodeAt(i + 1) === 0x75 && i + 6 <= s.length && isHexUnit(s.charCodeAt(i + 2))
          && isHexUnit(s.charCodeAt(i + 3)) && isHexUnit(s.charCodeAt(i + 4)) && isHexUnit(s.charCodeAt(i + 5))) {
          i += 6;
        } else {
          i += 1;
        }
        scanned = i;
        i = s.indexOf('\\', i);
      }
      if (i === -1 || i >= at) scanned = Math.max(scanned, Math.min(at, i === -1 ? at : i));
      return { line, column: Math.max(1, at - lineStart + 1) };
    }
    for (let i = s.indexOf('\n', scanned); i !== -1 && i < at; i = s.indexOf('\n', i + 1)) {
      line += 1;
      lineStart = i + 1;
    }
    scanned = at;
    return { line, column: at - lineStart + 1 };
  };
}

export function lineColumnAt(text, offset, target) {
  return makeLineLocator(text, target)(offset);
}

export const SNIPPET_CONTEXT = 40;

export function snippetAround(text, start, end) {
  const s = asText(text);
  const from = Math.max(0, start - SNIPPET_CONTEXT);
  const to = Math.min(s.length, end + SNIPPET_CONTEXT);
  const body = s.slice(from, to).split('\n').join(LINE_BREAK_LITERAL);
  return (from > 0 ? '\u2026' : '') + body + (to < s.length ? '\u2026' : '');
}

// ---- history drop-down ----

export function historyComboValues(current, history, limit) {
  const max = Math.max(0, Math.min(10, Math.floor(Number(limit) || 0)));
  const out = [];
  const first = asText(current).trim();
  if (first) out.push(first);
  for (const item of Array.isArray(history) ? history : []) {
    const value = asText(item);
    if (value && !out.includes(value)) out.push(value);
  }
  return out.slice(0, max);
}
