// The light checkpoint index of a long raw code: its visible text and a checkpoint every
// RAW_INDEX_STEP visible units, kept up to date through typed edits without a new scan.
import {
  UNICODE_LITERAL_LENGTH, RAW_INDEX_STEP, RAW_INDEX_CACHE_LIMIT, CACHE_TEXT_BUDGET, RAW_INDEX_MAX_GAP, CH_Y,
  CH_BACKSLASH, CH_N, normalizeRawCode, toOffset, sideIsEnd, colorCodeAt, lineBreakAt, escapeAt, escapeUnit,
  cacheGet, cachePut, hasColorTarget,
} from './units.js';
import { parseCache } from './parse.js';

const indexCache = new Map();

// ---- light index ----

// Pieces of the visible text are joined this many at a time: the pieces die young then, where a
// list of all of a long text's pieces lives through several collections of the young generation,
// each copying all of them.
const PIECES_PER_JOIN = 2048;

function indexOrEnd(s, unit, from) {
  const at = s.indexOf(unit, from);
  return at === -1 ? s.length : at;
}

// A build long enough for the engine to compile its loop while it runs leaves the function's next
// call to make its code again on the page's thread: 13 to 21 ms measured in the host's engine after
// a build of 1 MB, 0.1 ms for the calls after it. That next call is made in a task of its own once
// the frame after the next has begun, so that neither the next key (whose line the index is built
// for) nor the first frame of an opened document waits for it.
const LONG_BUILD_UNITS = 1 << 18;
let warmCallQueued = false;

function callAgainSoon() {
  if (warmCallQueued || typeof setTimeout !== 'function') return;
  warmCallQueued = true;
  const call = () => setTimeout(() => {
    warmCallQueued = false;
    buildRawIndex('');
  }, 0);
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => requestAnimationFrame(call));
  else call();
}

// `knownVisible`: the caller's own visible text of s, taken instead of one joined from the pieces
// read (most of the time a build takes); when the reading counts another length, the index is
// built as without it.
export function buildRawIndex(s, ends = null, knownVisible = null) {
  const len = s.length;
  if (len >= LONG_BUILD_UNITS) callAgainSoon();
  const known = typeof knownVisible === 'string';
  // the next backslash and "ÿ" at or after the run being read
  let nextBackslash = -1;
  let nextY = -1;
  const cpVisible = [];
  const cpRawStart = [];
  const cpPrevRawEnd = [];
  const parts = [];
  const joined = [];
  const addPart = (part) => {
    parts.push(part);
    if (parts.length === PIECES_PER_JOIN) {
      joined.push(parts.join(''));
      parts.length = 0;
    }
  };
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
      if (!known) addPart(literal ? '\n' : escapeUnit(s, i));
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
      if (!known) addPart(s.slice(i, j));
      v += runLength;
      prevEnd = j;
      i = j;
    }
    while (colorCodeAt(s, i)) i += 3;
  }
  if (known && v !== knownVisible.length) return buildRawIndex(s, ends);
  if (parts.length) joined.push(parts.length === 1 ? parts[0] : parts.join(''));
  const visibleText = known ? knownVisible : (joined.length === 1 ? joined[0] : joined.join(''));
  // where the last visible unit ends (-1 with none), for a caller that asks
  if (ends) ends.lastRawEnd = prevEnd;
  return { rawCode: s, rawLength: len, visibleText, visibleLength: v, cpVisible, cpRawStart, cpPrevRawEnd };
}

// Whether an index's visible text holds a colour target, kept with the index: the visible text
// of a primed index is joined from pieces, and a first read would copy all of it. A primed
// index knows it from the one it came from and the text the change put in.
export function indexHasColorTarget(index) {
  if (typeof index.hasTarget !== 'boolean') index.hasTarget = hasColorTarget(index.visibleText);
  return index.hasTarget;
}

// The index primed for the latest typed text: found by identity, so that a new text of a long
// document is never hashed or compared whole on each key.
let primedIndex = null;

// The change that made the shown document's latest text from one with an index (see
// noteRawCodeChange), kept until that text's index is asked for.
let pendingChange = null;

function primedFromPendingChange(rawCode) {
  if (!pendingChange || rawCode !== pendingChange.next) return null;
  const { before, next, change } = pendingChange;
  pendingChange = null;
  return primeRawIndexAfterChange(before, next, change) ? primedIndex : null;
}

// The index primedIndex stood for before a whole-document command replaced it, kept for the
// command's undo (which no change record can prime: it is most of the text); they change places
// when the earlier text is asked for again.
let previousPrimed = null;

function fromPreviousPrimed(rawCode) {
  if (!previousPrimed || rawCode.length !== previousPrimed.rawLength || rawCode !== previousPrimed.rawCode) return null;
  [primedIndex, previousPrimed] = [previousPrimed, primedIndex];
  return primedIndex;
}

export function getRawIndex(rawCode) {
  if (primedIndex && rawCode === primedIndex.rawCode) return primedIndex;
  const fromChange = primedFromPendingChange(rawCode) || fromPreviousPrimed(String(rawCode));
  if (fromChange) return fromChange;
  const s = normalizeRawCode(rawCode);
  if (primedIndex && s === primedIndex.rawCode) return primedIndex;
  const hit = cacheGet(indexCache, s);
  if (hit) return hit;
  const index = buildRawIndex(s);
  cachePut(indexCache, s, index, RAW_INDEX_CACHE_LIMIT, true);
  return index;
}

export function rawCodeToVisibleText(rawCode) {
  if (primedIndex && rawCode === primedIndex.rawCode) return primedIndex.visibleText;
  const fromChange = primedFromPendingChange(rawCode) || fromPreviousPrimed(String(rawCode ?? ''));
  if (fromChange) return fromChange.visibleText;
  const s = normalizeRawCode(rawCode);
  const parsed = parseCache.get(s);
  if (parsed) return parsed.visibleText;
  return getRawIndex(s).visibleText;
}

// The first position of an ascending list whose value is above `value` (the list's length when none is).
function firstAbove(sorted, value) {
  let lo = 0;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (sorted[mid] <= value) lo = mid + 1; else hi = mid;
  }
  return lo;
}

// The visible text of a pasted or inserted fragment, read without the caches (a long fragment's
// entry would push out the document's) and kept for the same fragment's next reading: a paste
// asks for it for the caret and again for the patch.
let lastFragment = { raw: '', visible: '' };

export function fragmentVisibleText(fragment) {
  const raw = String(fragment ?? '');
  if (raw === lastFragment.raw) return lastFragment.visible;
  const visible = buildRawIndex(normalizeRawCode(raw)).visibleText;
  lastFragment = { raw, visible };
  return visible;
}

// A fragment whose visible text its maker knows (plain text turned into a fragment).
export function rememberFragmentVisibleText(fragment, visible) {
  lastFragment = { raw: String(fragment), visible: String(visible) };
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
    // the units before the next backslash or "ÿ" stand for themselves: stepped over at once,
    // found by the engine's searches in a piece no longer than the units still to go, or, for a
    // walk that goes on (a cursor), in the whole text, where what was found stays good as long as
    // it lies ahead
    let plain;
    if (cursor) {
      // each searched for from a place on, so good for any pos between that place and it
      if (cursor.searchedText !== s) {
        cursor.searchedText = s;
        cursor.backslash = -1;
        cursor.y = -1;
      }
      if (!(cursor.backslashFrom <= pos && pos <= cursor.backslash)) {
        cursor.backslashFrom = pos;
        cursor.backslash = indexOrEnd(s, '\\', pos);
      }
      if (!(cursor.yFrom <= pos && pos <= cursor.y)) {
        cursor.yFrom = pos;
        cursor.y = indexOrEnd(s, '\u00ff', pos);
      }
      plain = Math.min(cursor.backslash, cursor.y, pos + (v - at)) - pos;
    } else {
      const piece = s.slice(pos, pos + (v - at));
      const backslash = piece.indexOf('\\');
      const y = piece.indexOf('\u00ff');
      plain = backslash === -1 ? (y === -1 ? piece.length : y) : (y === -1 || backslash < y ? backslash : y);
    }
    if (plain > 0) {
      pos += plain;
      at += plain;
      prevEnd = pos;
      while (colorCodeAt(s, pos)) pos += 3;
      continue;
    }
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
  previousPrimed = null;
  primedIndex = {
    rawCode: next,
    rawLength: next.length,
    visibleText,
    visibleLength: nextVisibleLength,
    cpVisible: movedVisible,
    cpRawStart: movedRawStart,
    cpPrevRawEnd: movedPrevRawEnd,
    hasTarget: index.hasTarget === true || hasColorTarget(inserted) ? true : undefined,
  };
  return true;
}

// The change of the visible text that the latest index primed from a stretch made (`next` is
// `previous` with the units [start, removedEnd) replaced by `inserted`), for the one who shows
// `next`: the editor's viewport brings its line index up to date from it, where a new text is
// searched whole. Taken once, so that it keeps the earlier text alive no longer.
let lastVisibleEdit = null;

export function takeVisibleTextEdit(next) {
  const edit = lastVisibleEdit;
  lastVisibleEdit = null;
  return edit && typeof next === 'string' && edit.next.length === next.length && edit.next === next ? edit : null;
}

// The light index of the new text, from the earlier one: checkpoints before the stretch stay,
// those after it move, and the stretch gets its own (from `newStretch`, the stretch's own light
// index: a parse of a long pasted stretch takes several times as long). `newVisibleText`, when
// given, is the new visible text as the caller holds it already (the editor's own text): a text
// joined here again would copy the earlier one whole on its first slice.
export function primeIndexAfterStretch(index, next, a, b, newStretch, lastRawEnd, visibleStart, oldVisibleLength, newVisibleText = null) {
  const { cpVisible, cpRawStart, cpPrevRawEnd } = index;
  const dv = newStretch.visibleLength - oldVisibleLength;
  const dr = newStretch.rawLength - (b - a);
  const nextVisibleLength = index.visibleLength + dv;
  // the checkpoints before the stretch, then those past it (a long text has thousands: copied
  // and shifted whole, not one by one)
  const kA = firstAbove(cpRawStart, a - 1);
  const kB = Math.max(kA, firstAbove(cpRawStart, b));
  const vis = cpVisible.slice(0, kA);
  const raw = cpRawStart.slice(0, kA);
  const prev = cpPrevRawEnd.slice(0, kA);
  for (let k = 0; k < newStretch.cpVisible.length; k += 1) {
    const end = newStretch.cpPrevRawEnd[k];
    vis.push(visibleStart + newStretch.cpVisible[k]);
    raw.push(a + newStretch.cpRawStart[k]);
    prev.push(end !== -1 ? a + end : (a > 0 ? a : -1));
  }
  if (b < index.rawLength) {
    // the line feed after the stretch
    const units = newStretch.visibleLength;
    vis.push(visibleStart + units);
    raw.push(a + newStretch.rawLength);
    prev.push(units > 0 ? a + lastRawEnd : (a > 0 ? a : -1));
  }
  const seamEnd = vis.length;
  // shifted onto the ends of the new lists in one pass (a copy and a mapped copy of each of the
  // thousands of checkpoints of a long text cost most of a key's index work)
  for (let k = kB; k < cpVisible.length; k += 1) {
    vis.push(cpVisible[k] + dv);
    raw.push(cpRawStart[k] + dr);
    const end = cpPrevRawEnd[k];
    prev.push(end === -1 ? -1 : end + dr);
  }
  const cp = { vis, raw, prev };
  if (cp.vis.length === 0 && nextVisibleLength > 0) return false;
  // the gaps before and after the stretch are those of the earlier index: only those at its seams change
  for (let n = Math.max(1, kA); n <= Math.min(seamEnd, cp.vis.length - 1); n += 1) if (cp.vis[n] - cp.vis[n - 1] > RAW_INDEX_MAX_GAP) return false;
  if (cp.vis.length && nextVisibleLength - cp.vis[cp.vis.length - 1] > RAW_INDEX_MAX_GAP) return false;
  const given = typeof newVisibleText === 'string' && newVisibleText.length === nextVisibleLength;
  const visibleText = given
    ? newVisibleText
    : index.visibleText.slice(0, visibleStart) + newStretch.visibleText + index.visibleText.slice(visibleStart + oldVisibleLength);
  lastVisibleEdit = given ? null : {
    previous: index.visibleText, next: visibleText, start: visibleStart, removedEnd: visibleStart + oldVisibleLength, inserted: newStretch.visibleText,
  };
  if (index !== primedIndex && index.rawCode.length >= CACHE_TEXT_BUDGET / 4) indexCache.delete(index.rawCode);
  previousPrimed = null;
  primedIndex = {
    rawCode: next, rawLength: next.length, visibleText, visibleLength: nextVisibleLength,
    cpVisible: cp.vis, cpRawStart: cp.raw, cpPrevRawEnd: cp.prev,
    // a target in the new stretch; else a removal may have taken the last one
    hasTarget: hasColorTarget(newStretch.visibleText) ? true : undefined,
  };
  return true;
}

// The visible offset of raw offset `r` of the index's text, which must stand between two visible
// units (at the end of one, or before the codes in front of the next); -1 when it does not.
function visibleOffsetAtUnitEdge(index, r) {
  const s = index.rawCode;
  if (r <= 0) return 0;
  if (r >= index.rawLength) return index.visibleLength;
  const k = lastAtOrBelow(index.cpPrevRawEnd, r);
  let pos = k === -1 ? 0 : index.cpRawStart[k];
  let at = k === -1 ? 0 : index.cpVisible[k];
  if (k === -1) while (colorCodeAt(s, pos)) pos += 3;
  if (k !== -1 && index.cpPrevRawEnd[k] === r) return at;
  while (pos < r) {
    if (lineBreakAt(s, pos)) pos += 2;
    else if (escapeAt(s, pos)) pos += 6;
    else pos += 1;
    at += 1;
    if (pos === r) return at;
    while (colorCodeAt(s, pos)) pos += 3;
  }
  return pos === r ? at : -1;
}

const endsWithCodeStart = (s, at) => at >= 2 && s.charCodeAt(at - 2) === CH_Y && s.charCodeAt(at - 1) === 0x63;

// The index a text has, primed or cached; found by a look at each entry rather than the map's own
// lookup, which would hash a text never hashed yet (a whole pass over a long one).
function indexOfText(text) {
  if (primedIndex && primedIndex.rawCode === text) return primedIndex;
  if (previousPrimed && previousPrimed.rawCode === text) return previousPrimed;
  for (const [key, entry] of indexCache) if (key === text) return entry;
  return null;
}

// The index of the shown document's new text, made with its visible text as the caller worked it
// out (a replace of many hits knows it from the old one): see buildRawIndex.
export function primeRawIndexWithVisibleText(rawCode, visibleText) {
  const s = normalizeRawCode(rawCode);
  if (primedIndex && primedIndex.rawCode === s) return;
  primeRawIndex(buildRawIndex(s, null, String(visibleText)));
}

// A change of the shown document (its record as primeRawIndexAfterChange takes it): when the text
// before it has an index, the new text's index is made from that and the change the first time it
// is asked for. Nothing is done now, so that a key whose own path needs no index pays nothing.
export function noteRawCodeChange(before, next, change) {
  pendingChange = null;
  if (typeof next !== 'string' || (primedIndex && primedIndex.rawCode === next)) return;
  if (indexOfText(before)) pendingChange = { before, next, change };
}

// The light index of `next`, made from the record of the change that turned `before` into it
// ({start, removedLength, insertedText} in units of `before`) and the index `before` has (primed or
// cached): the lines the change touches are read again, the checkpoints elsewhere move; of `next`
// only those lines are read, to check the record against it. False, leaving the index to be built
// when asked, when `before` has no index, the record does not fit, the change's lines are most of
// the text, or a line feed at an end of them belongs to a colour code ("ÿc" and a line feed).
export function primeRawIndexAfterChange(before, next, change) {
  if (typeof before !== 'string' || typeof next !== 'string' || !change) return false;
  if (primedIndex && primedIndex.rawCode === next) return true;
  const index = indexOfText(before);
  if (!index) return false;
  const s = index.rawCode;
  const len = s.length;
  const start = Number(change.start);
  const removedEnd = start + Number(change.removedLength);
  const inserted = change.insertedText;
  if (typeof inserted !== 'string' || !(start >= 0 && removedEnd >= start && removedEnd <= len)) return false;
  if (next.length !== len - (removedEnd - start) + inserted.length) return false;
  const a = start > 0 ? s.lastIndexOf('\n', start - 1) + 1 : 0;
  let b = s.indexOf('\n', removedEnd);
  if (b === -1) b = len;
  const stretchLength = (start - a) + inserted.length + (b - removedEnd);
  if (stretchLength > next.length / 2) return false;
  if (a > 0 && endsWithCodeStart(s, a - 1)) return false;
  const stretch = s.slice(a, start) + inserted + s.slice(removedEnd, b);
  if (b < len && (endsWithCodeStart(s, b) || endsWithCodeStart(stretch, stretch.length))) return false;
  // the record is taken for what the new text holds there (a record that does not fit it would
  // give an index of another text)
  if (next.slice(a, a + stretch.length) !== stretch || (b < len && next.charCodeAt(a + stretch.length) !== 0x0a)) return false;
  const visibleStart = visibleOffsetAtUnitEdge(index, a);
  const visibleEnd = visibleOffsetAtUnitEdge(index, b);
  if (visibleStart < 0 || visibleEnd < visibleStart) return false;
  const ends = {};
  const after = buildRawIndex(stretch, ends);
  return primeIndexAfterStretch(index, next, a, b, after, ends.lastRawEnd, visibleStart, visibleEnd - visibleStart);
}

// The light index of `next`, a text made from `index`'s by replacing stretches of it, from the
// earlier checkpoints: those before a stretch stay, those inside it go (one is put right after it
// instead), those after it move by what the stretches before them changed. `spans` (ascending,
// disjoint) are {vFrom, vTo, rawFrom, rawTo, visibleLength, rawLength, keepStart}: visible units
// [vFrom, vTo) of raw [rawFrom, rawTo) became `visibleLength` units in `rawLength` raw units;
// rawTo is where the span's last unit ends, and `keepStart` says that the unit at vFrom still
// starts where it did. `moves`, when given, are codes moved first ({removed, inserted}, ascending
// offsets of index's text where a code was left out and where one was put in before the unit
// there): the spans are counted in the text after those moves. `visibleText` is next's visible
// text. Null when the checkpoints would stand too far apart (the caller builds the index from the
// text then). (Plain loops without calls: this runs once for a text, mostly before the engine has
// made it fast.)
export function rawIndexAfterSpans(index, next, visibleText, spans, moves = null) {
  const { cpVisible, cpRawStart, cpPrevRawEnd } = index;
  const n = cpVisible.length;
  // the checkpoints' offsets after the moves: a unit starts after the codes put in at it, the
  // unit before it ends before them
  let movedStart = cpRawStart;
  let movedPrev = cpPrevRawEnd;
  if (moves && (moves.removed.length || moves.inserted.length)) {
    const { removed, inserted } = moves;
    movedStart = new Array(n);
    movedPrev = new Array(n);
    let put = 0;
    let gone = 0;
    for (let k = 0; k < n; k += 1) {
      const pe = cpPrevRawEnd[k];
      if (pe !== -1) {
        while (put < inserted.length && inserted[put] < pe) put += 1;
        while (gone < removed.length && removed[gone] < pe) gone += 1;
        movedPrev[k] = pe + 3 * (put - gone);
      } else {
        movedPrev[k] = -1;
      }
      const r = cpRawStart[k];
      while (put < inserted.length && inserted[put] <= r) put += 1;
      while (gone < removed.length && removed[gone] < r) gone += 1;
      movedStart[k] = r + 3 * (put - gone);
    }
  }
  const vis = [];
  const raw = [];
  const prev = [];
  let dv = 0;
  let dr = 0;
  let k = 0;
  for (let x = 0; x < spans.length; x += 1) {
    const span = spans[x];
    const { vFrom, vTo } = span;
    for (; k < n && (cpVisible[k] < vFrom || (cpVisible[k] === vFrom && span.keepStart)); k += 1) {
      vis.push(cpVisible[k] + dv);
      raw.push(movedStart[k] + dr);
      prev.push(movedPrev[k] === -1 ? -1 : movedPrev[k] + dr);
    }
    const dropFrom = k;
    while (k < n && cpVisible[k] < vTo) k += 1;
    dv += span.visibleLength - (vTo - vFrom);
    dr += span.rawLength - (span.rawTo - span.rawFrom);
    if (k > dropFrom && vTo < index.visibleLength && !(k < n && cpVisible[k] === vTo)) {
      const end = span.rawTo + dr;
      let at = end;
      while (colorCodeAt(next, at)) at += 3;
      vis.push(vTo + dv);
      raw.push(at);
      prev.push(end);
    }
  }
  for (; k < n; k += 1) {
    vis.push(cpVisible[k] + dv);
    raw.push(movedStart[k] + dr);
    prev.push(movedPrev[k] === -1 ? -1 : movedPrev[k] + dr);
  }
  const visibleLength = index.visibleLength + dv;
  if (visibleText.length !== visibleLength) return null;
  if (visibleLength > 0 && (vis.length === 0 || vis[0] !== 0)) {
    let at = 0;
    while (colorCodeAt(next, at)) at += 3;
    vis.unshift(0);
    raw.unshift(at);
    prev.unshift(-1);
  }
  for (let i = 1; i < vis.length; i += 1) if (!(vis[i] > vis[i - 1] && vis[i] - vis[i - 1] <= RAW_INDEX_MAX_GAP)) return null;
  if (vis.length && visibleLength - vis[vis.length - 1] > RAW_INDEX_MAX_GAP) return null;
  return {
    rawCode: next, rawLength: next.length, visibleText, visibleLength, cpVisible: vis, cpRawStart: raw, cpPrevRawEnd: prev,
  };
}

// The shown document's new text with an index its maker worked out (see rawIndexAfterSpans).
export function primeRawIndex(index) {
  if (primedIndex && primedIndex.rawCode === index.rawCode) return;
  const earlier = primedIndex;
  primedIndex = index;
  // a long earlier text's own entry stays in the cache where it has one
  previousPrimed = earlier && earlier.rawLength >= CACHE_TEXT_BUDGET / 4 ? earlier : null;
}
