// Text clean-up pipeline over the units of one raw code. Colour codes are units of their own that
// no step changes, removes or counts, so a clean-up never touches a colour code.
import { parseRawCode, normalizeRawCode } from './rawCodeModel.js';
import { formatCount } from './statusBar.js';

const OPTION_FLAGS = [
  'trimDocumentEdges', 'trimLineStart', 'trimLineEnd', 'removeSpaces', 'collapseSpaces', 'removeEol',
  'removeDuplicateEol', 'removeZeroWidth', 'cleanupUnsafe', 'removeTabs', 'replaceTabs', 'includeTabsInLineTrim',
];

const STAT_KEYS = [
  'documentEdges', 'lineStart', 'lineEnd', 'spacesRemoved', 'spacesCollapsed', 'eolRemoved', 'duplicateEolRemoved',
  'zeroWidthRemoved', 'unsafeRemoved', 'unsafeReplaced', 'tabsRemoved', 'tabsReplaced',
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
const COLOR = 0;
const CHAR = 1;
const LINE_BREAK = 2;
const ESCAPE = 3;

const SPACE_UNITS = new Set([0x20, 0xa0, 0x1680, 0x202f, 0x205f, 0x3000]);
const TAB = '\t';

function isSpaceText(text) {
  return text.length === 1 && SPACE_UNITS.has(text.charCodeAt(0));
}

function isUnsafeRemoved(c) {
  return (c <= 0x08) || c === 0x0b || c === 0x0c || (c >= 0x0e && c <= 0x1f) || (c >= 0x7f && c <= 0x9f) ||
    c === 0xad || c === 0x34f || c === 0x61c || (c >= 0x200b && c <= 0x200f) || (c >= 0x202a && c <= 0x202e) ||
    (c >= 0x2061 && c <= 0x206f) || (c >= 0xfe00 && c <= 0xfe0f) || c === 0xfeff;
}

const isHigh = (c) => c >= 0xd800 && c <= 0xdbff;
const isLow = (c) => c >= 0xdc00 && c <= 0xdfff;

function buildUnits(source) {
  const tokens = parseRawCode(source).tokens;
  const n = tokens.length;
  const kind = new Uint8Array(n);
  const raw = new Array(n);
  const vis = new Array(n);
  for (let t = 0; t < n; t += 1) {
    const token = tokens[t];
    raw[t] = token.raw;
    if (token.type === 'color') {
      kind[t] = COLOR;
      vis[t] = '';
    } else {
      kind[t] = token.type === 'lineBreak' ? LINE_BREAK : token.type === 'unicodeEscape' ? ESCAPE : CHAR;
      vis[t] = token.visibleText;
    }
  }
  return { n, kind, raw, vis };
}

function makeSteps(units, stats) {
  const { n, kind, raw, vis } = units;
  const isText = (t) => kind[t] !== COLOR;
  const emptied = (t) => kind[t] !== COLOR && vis[t] === '';
  const isLineBreak = (t) => kind[t] === LINE_BREAK && vis[t] === '\n';
  const remove = (t) => {
    raw[t] = '';
    vis[t] = '';
  };
  const replace = (t, text) => {
    raw[t] = text;
    vis[t] = text;
    kind[t] = CHAR;
  };
  const isHorizontalTrim = (t) => vis[t] === TAB || isSpaceText(vis[t]);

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
          continue;
        }
        if (leading && !emptied(t) && (isSpaceText(vis[t]) || (withTabs && vis[t] === TAB))) {
          remove(t);
          stats.lineStart += 1;
        } else {
          leading = false;
        }
      }
    },
    lineEnd(withTabs) {
      let collected = [];
      const flush = () => {
        for (const t of collected) remove(t);
        stats.lineEnd += collected.length;
        collected = [];
      };
      for (let t = 0; t < n; t += 1) {
        if (!isText(t)) continue;
        if (isLineBreak(t)) flush();
        else if (!emptied(t) && (isSpaceText(vis[t]) || (withTabs && vis[t] === TAB))) collected.push(t);
        else collected = [];
      }
      flush();
    },
    removeSpaces() {
      for (let t = 0; t < n; t += 1) {
        if (isText(t) && isSpaceText(vis[t])) {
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
        if (isSpaceText(vis[t])) run.push(t);
        else close();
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
        if (isText(t) && vis[t] === '\u2060') {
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
      const pairs = (hi, lo) => hi >= 0 && lo >= 0 && kind[hi] === CHAR && kind[lo] === CHAR &&
        isHigh(vis[hi].charCodeAt(0)) && isLow(vis[lo].charCodeAt(0));
      for (let t = 0; t < n; t += 1) {
        if (kind[t] !== CHAR || vis[t] === '') continue;
        const c = vis[t].charCodeAt(0);
        if (vis[t].length !== 1) continue;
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
  const next = units.raw.join('');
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
  return lines.length ? lines.join('\n') : '변경된 항목 없음';
}
