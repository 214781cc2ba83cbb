// Text clean-up pipeline over the units of one raw code. Colour codes are units of their own that
// no step changes, removes or counts, so a clean-up never touches a colour code.
import { normalizeRawCode, loneUnitsOfRawText, separateLoneUnits } from './rawCodeModel.js';
import { readRawUnits, UNIT_COLOR, UNIT_CHAR, UNIT_LINE_BREAK, NO_VISIBLE_UNIT } from './rawUnits.js';
import { DEFAULT_COLOR_CODE } from './colorPalette.js';
import { formatCount } from './statusBar.js';

const OPTION_FLAGS = [
  'trimDocumentEdges', 'trimLineStart', 'trimLineEnd', 'removeSpaces', 'collapseSpaces', 'removeEol',
  'removeDuplicateEol', 'removeZeroWidth', 'cleanupUnsafe', 'removeTabs', 'replaceTabs', 'includeTabsInLineTrim',
];

const STAT_KEYS = [
  'documentEdges', 'lineStart', 'lineEnd', 'spacesRemoved', 'spacesCollapsed', 'eolRemoved', 'duplicateEolRemoved',
  'zeroWidthRemoved', 'unsafeRemoved', 'unsafeReplaced', 'tabsRemoved', 'tabsReplaced', 'separatorsKept',
];

export function normalizeTextCleanupOptions(options) {
  const source = options && typeof options === 'object' ? options : {};
  const out = {};
  for (const flag of OPTION_FLAGS) out[flag] = source[flag] === true;
  const replacement = source.tabReplacement;
  out.tabReplacement = replacement === undefined || replacement === null ? '' : String(replacement);
  // one of each exclusive pair
  if (out.removeSpaces) out.collapseSpaces = false;
  if (out.removeEol) out.removeDuplicateEol = false;
  if (out.removeTabs) out.replaceTabs = false;
  return out;
}

export function emptyTextCleanupStats() {
  const stats = {};
  for (const key of STAT_KEYS) stats[key] = 0;
  return stats;
}

export function hasAnyTextCleanupOption(options) {
  const o = normalizeTextCleanupOptions(options);
  return OPTION_FLAGS.some((flag) => flag !== 'includeTabsInLineTrim' && o[flag]);
}

// Unit kinds. A replaced unit counts as a plain character from then on.
const COLOR = UNIT_COLOR;
const CHAR = UNIT_CHAR;
const LINE_BREAK = UNIT_LINE_BREAK;

const REMOVED = 1;
const REPLACED = 2;
const NONE = NO_VISIBLE_UNIT; // the visible code unit of a colour unit or of an emptied unit
const TAB = 0x09;
const LF = 0x0a;
const ZERO_WIDTH = 0x2060;
const SPACE_UNITS = new Set([0x20, 0xa0, 0x1680, 0x202f, 0x205f, 0x3000]);

const isSpace = (c) => SPACE_UNITS.has(c);

function isUnsafeRemoved(c) {
  return (c <= 0x08) || c === 0x0b || c === 0x0c || (c >= 0x0e && c <= 0x1f) || (c >= 0x7f && c <= 0x9f) ||
    c === 0xad || c === 0x34f || c === 0x61c || (c >= 0x200b && c <= 0x200f) || (c >= 0x202a && c <= 0x202e) ||
    (c >= 0x2061 && c <= 0x206f) || (c >= 0xfe00 && c <= 0xfe0f) || c === 0xfeff;
}

const isHigh = (c) => c >= 0xd800 && c <= 0xdbff;
const isLow = (c) => c >= 0xdc00 && c <= 0xdfff;

// One unit per token of the raw code (a full parse would also build colour runs and offset maps that
// the clean-up never needs).
function buildUnits(source) {
  const units = readRawUnits(source);
  // a changed unit's new raw form ('' when removed) is kept under its index
  return { ...units, changed: new Uint8Array(units.n), replaced: new Map(), changes: 0 };
}

const LOOKAHEAD = 6; // the longest unit, an escape
const isLoneUnitCode = (c) => c === 0xff || c === 0x5c;

// The raw forms of all units joined in order. A lone "ÿ" or backslash that a removal or a
// replacement puts next to other text keeps standing alone (a repeat of the colour in force
// keeps the two apart), so no step makes a colour code, a literal or an escape nobody wrote.
function joinUnits(source, units) {
  if (!units.changes) return { text: source, separators: 0 };
  const { n, kind, start, changed, replaced } = units;
  const out = [];
  const lone = { offsets: [], colors: [] };
  const replacementUnits = new Map();
  const changedSoon = (t) => {
    for (let k = t + 1; k < n && start[k] < start[t] + LOOKAHEAD; k += 1) if (changed[k]) return true;
    return false;
  };
  let from = 0;
  let shift = 0; // output offset minus raw offset, for the text copied as it stands
  let active = DEFAULT_COLOR_CODE;
  for (let t = 0; t < n; t += 1) {
    if (!changed[t]) {
      if (kind[t] === COLOR) {
        active = source.slice(start[t], start[t + 1]);
      } else if (kind[t] === CHAR && isLoneUnitCode(source.charCodeAt(start[t])) && changedSoon(t)) {
        lone.offsets.push(start[t] + shift);
        lone.colors.push(active);
      }
      continue;
    }
    out.push(source.slice(from, start[t]));
    const rawLength = start[t + 1] - start[t];
    if (changed[t] === REPLACED) {
      const text = replaced.get(t);
      let own = replacementUnits.get(text);
      if (!own) replacementUnits.set(text, (own = loneUnitsOfRawText(text)));
      for (let k = 0; k < own.offsets.length; k += 1) {
        lone.offsets.push(start[t] + shift + own.offsets[k]);
        lone.colors.push(own.colors[k] || active);
      }
      if (own.lastColor) active = own.lastColor;
      out.push(text);
      shift += text.length - rawLength;
    } else {
      shift -= rawLength;
    }
    from = start[t + 1];
  }
  out.push(source.slice(from));
  return separateLoneUnits(out.join(''), lone.offsets, lone.colors);
}

function makeSteps(units, stats) {
  const { n, kind, vis, changed, replaced } = units;
  const mark = (t, text) => {
    if (!changed[t]) units.changes += 1;
    if (text) {
      changed[t] = REPLACED;
      replaced.set(t, text);
    } else {
      changed[t] = REMOVED;
    }
  };
  const isText = (t) => kind[t] !== COLOR;
  const emptied = (t) => kind[t] !== COLOR && vis[t] === NONE;
  const isLineBreak = (t) => kind[t] === LINE_BREAK && vis[t] === LF;
  const remove = (t) => {
    vis[t] = NONE;
    mark(t, '');
  };
  const replace = (t, text) => {
    vis[t] = text.length === 1 ? text.charCodeAt(0) : -2;
    kind[t] = CHAR;
    mark(t, text);
  };
  const isHorizontalTrim = (t) => vis[t] === TAB || isSpace(vis[t]);
  const isLineBlank = (t, withTabs) => isSpace(vis[t]) || (withTabs && vis[t] === TAB);

  // from one end towards the other, up to the first text unit that is no blank or line break
  function trimEdge(from, step) {
    for (let t = from; t >= 0 && t < n; t += step) {
      if (!isText(t)) continue;
      if (!isLineBreak(t) && !isHorizontalTrim(t)) return;
      remove(t);
      stats.documentEdges += 1;
    }
  }

  return {
    documentEdges() {
      trimEdge(0, 1);
      trimEdge(n - 1, -1);
    },
    lineStart(withTabs) {
      let leading = true;
      for (let t = 0; t < n; t += 1) {
        if (!isText(t)) continue;
        if (isLineBreak(t)) {
          leading = true;
        } else if (leading && isLineBlank(t, withTabs)) {
          remove(t);
          stats.lineStart += 1;
        } else {
          // any other text unit, an emptied one included, ends the leading run
          leading = false;
        }
      }
    },
    lineEnd(withTabs) {
      const collected = [];
      const flush = () => {
        for (const t of collected) remove(t);
        stats.lineEnd += collected.length;
        collected.length = 0;
      };
      for (let t = 0; t < n; t += 1) {
        if (!isText(t)) continue;
        if (isLineBreak(t)) flush();
        else if (isLineBlank(t, withTabs)) collected.push(t);
        else collected.length = 0;
      }
      flush();
    },
    removeSpaces() {
      for (let t = 0; t < n; t += 1) {
        if (isText(t) && isSpace(vis[t])) {
          remove(t);
          stats.spacesRemoved += 1;
        }
      }
    },
    collapseSpaces() {
      let run = [];
      const close = () => {
        if (run.length >= 2) {
          replace(run[0], ' ');
          for (let k = 1; k < run.length; k += 1) remove(run[k]);
          stats.spacesCollapsed += run.length - 1;
        }
        run = [];
      };
      for (let t = 0; t < n; t += 1) {
        if (!isText(t)) continue;
        if (isSpace(vis[t])) run.push(t);
        else if (run.length) close();
      }
      close();
    },
    removeEol() {
      for (let t = 0; t < n; t += 1) {
        if (isText(t) && isLineBreak(t)) {
          remove(t);
          stats.eolRemoved += 1;
        }
      }
    },
    removeDuplicateEol() {
      let inRun = false;
      for (let t = 0; t < n; t += 1) {
        if (!isText(t) || emptied(t)) continue;
        if (!isLineBreak(t)) {
          inRun = false;
        } else if (inRun) {
          remove(t);
          stats.duplicateEolRemoved += 1;
        } else {
          inRun = true;
        }
      }
    },
    removeZeroWidth() {
      for (let t = 0; t < n; t += 1) {
        if (isText(t) && vis[t] === ZERO_WIDTH) {
          remove(t);
          stats.zeroWidthRemoved += 1;
        }
      }
    },
    cleanupUnsafe() {
      // the neighbour of a unit for surrogate pairing: the next (or previous) unit that still holds text
      const neighbour = (t, step) => {
        for (let k = t + step; k >= 0 && k < n; k += step) if (!emptied(k)) return k;
        return -1;
      };
      const pairs = (hi, lo) => hi >= 0 && lo >= 0 && kind[hi] === CHAR && kind[lo] === CHAR && isHigh(vis[hi]) && isLow(vis[lo]);
      for (let t = 0; t < n; t += 1) {
        if (kind[t] !== CHAR) continue;
        const c = vis[t];
        if (c < 0) continue;
        if (c === 0xa0 || c === 0x1680 || c === 0x202f || c === 0x205f || c === 0x3000) {
          replace(t, ' ');
          stats.unsafeReplaced += 1;
        } else if (c === 0x2028 || c === 0x2029) {
          replace(t, '\n');
          stats.unsafeReplaced += 1;
        } else if (isUnsafeRemoved(c)) {
          remove(t);
          stats.unsafeRemoved += 1;
        } else if (isHigh(c)) {
          if (pairs(t, neighbour(t, 1))) {
            t = neighbour(t, 1); // the pair stays whole
          } else {
            remove(t);
            stats.unsafeRemoved += 1;
          }
        } else if (isLow(c) && !pairs(neighbour(t, -1), t)) {
          remove(t);
          stats.unsafeRemoved += 1;
        }
      }
    },
    tabs(removeAll, replacement) {
      for (let t = 0; t < n; t += 1) {
        if (!isText(t) || vis[t] !== TAB) continue;
        if (removeAll || replacement === '') {
          remove(t);
          stats.tabsRemoved += 1;
        } else {
          replace(t, replacement);
          stats.tabsReplaced += 1;
        }
      }
    },
  };
}

export function buildTextCleanupResult(text, options = {}) {
  const source = normalizeRawCode(text);
  const opts = normalizeTextCleanupOptions(options);
  const stats = emptyTextCleanupStats();
  if (!source) return { text: source, changed: false, stats, options: opts };
  const units = buildUnits(source);
  const steps = makeSteps(units, stats);
  if (opts.trimDocumentEdges) steps.documentEdges();
  if (opts.trimLineStart) steps.lineStart(opts.includeTabsInLineTrim);
  if (opts.trimLineEnd) steps.lineEnd(opts.includeTabsInLineTrim);
  if (opts.removeSpaces) steps.removeSpaces();
  else if (opts.collapseSpaces) steps.collapseSpaces();
  if (opts.removeEol) steps.removeEol();
  else if (opts.removeDuplicateEol) steps.removeDuplicateEol();
  if (opts.removeZeroWidth) steps.removeZeroWidth();
  if (opts.cleanupUnsafe) steps.cleanupUnsafe();
  if (opts.removeTabs) steps.tabs(true, '');
  else if (opts.replaceTabs) steps.tabs(false, opts.tabReplacement);
  const { text: next, separators } = joinUnits(source, units);
  stats.separatorsKept = separators;
  return { text: next, changed: next !== source, stats, options: opts };
}

// one line per count, each a whole text so that the language table can translate it
const SUMMARY_LINES = [
  ['documentEdges', (n) => `양쪽 끝 공백: ${n}개`],
  ['lineStart', (n) => `행 시작: ${n}개`],
  ['lineEnd', (n) => `행 꼬리: ${n}개`],
  ['spacesRemoved', (n) => `공백 제거: ${n}개`],
  ['spacesCollapsed', (n) => `다중 공백 축약: ${n}개`],
  ['eolRemoved', (n) => `줄바꿈 제거: ${n}개`],
  ['duplicateEolRemoved', (n) => `중복 줄바꿈 제거: ${n}개`],
  ['zeroWidthRemoved', (n) => `0 너비 문자 제거: ${n}개`],
  ['tabsRemoved', (n) => `탭 문자 제거: ${n}개`],
  ['tabsReplaced', (n) => `탭 문자 교체: ${n}개`],
];

const count = (stats, key) => Math.max(0, Math.trunc(Number(stats && stats[key]) || 0));

function unsafeLine(removed, replaced) {
  if (removed && replaced) return `불필요한 문자열 정리: 제거 ${formatCount(removed)}개, 치환 ${formatCount(replaced)}개`;
  if (removed) return `불필요한 문자열 정리: 제거 ${formatCount(removed)}개`;
  return `불필요한 문자열 정리: 치환 ${formatCount(replaced)}개`;
}

export function textCleanupSummary(stats) {
  const lines = [];
  for (const [key, line] of SUMMARY_LINES) {
    const value = count(stats, key);
    if (value) lines.push(line(formatCount(value)));
  }
  const removed = count(stats, 'unsafeRemoved');
  const replaced = count(stats, 'unsafeReplaced');
  if (removed || replaced) lines.push(unsafeLine(removed, replaced));
  const separators = count(stats, 'separatorsKept');
  if (separators) lines.push(`글자가 합쳐지지 않게 넣은 색상코드: ${formatCount(separators)}개`);
  return lines.length ? lines.join('\n') : '변경된 항목 없음';
}
