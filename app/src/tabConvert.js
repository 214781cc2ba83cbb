// Tab characters into black filler runs of the same rendered width, and such runs back into tabs
// or into a text of the user's choice.
import { parseRawCode, normalizeRawCode, normalizePlainTextToRawFragment, isColorTargetUnit } from './rawCodeModel.js';
import { DEFAULT_COLOR_CODE } from './colorPalette.js';

export const BLACK_CODE = '\u00FFc6';
export const TAB_FILLER_CANDIDATES = Object.freeze(['.', ',', ':', ';', '!', '|', '\u00B7', ' ']);
// fillers written by earlier versions may also hold quote marks
export const TAB_FILLER_RECOGNISED = Object.freeze([...TAB_FILLER_CANDIDATES, "'", '"', '`']);
export const TAB_FILLER_WIDTH_QUANTUM = 0.25;
export const TAB_FILLER_VERIFY_WINDOW = 18;
export const TAB_FILLER_MAX_CATALOG_LEN = 96;
export const TAB_FILLER_TIE_TOLERANCE = 0.05;
export const TAB_CONVERT_CHUNK_TABS = 12;
export const TAB_CONVERT_YIELD_MS = 14;
export const DEFAULT_FILLER_CHAR_WIDTH = 7;
export const DEFAULT_MEASURE_FONT_SIZE_PT = 25;
export const PX_PER_PT = 96 / 72;
const MEASURE_CACHE_MAX_LENGTH = 512;
const FALLBACK_EM_FACTOR = 0.52;

const MARKS = TAB_FILLER_CANDIDATES.filter((ch) => ch !== ' ');
const RECOGNISED = new Set(TAB_FILLER_RECOGNISED);
const collator = typeof Intl !== 'undefined' && Intl.Collator ? new Intl.Collator() : null;
const compareText = (a, b) => (collator ? collator.compare(a, b) : (a < b ? -1 : a > b ? 1 : 0));

const positive = (value) => typeof value === 'number' && Number.isFinite(value) && value > 0;

function clampNumber(value, min, max, fallback) {
  const n = Number(value);
  if (value === null || value === undefined || value === '' || !Number.isFinite(n)) return fallback;
  return Math.min(max, Math.max(min, n));
}

export function tabSizeOf(rendering) {
  return Math.round(clampNumber(rendering && rendering.tabWidth, 1, 32, 4));
}

// ---- shapes ----

// A filler's shape record: text, nominal width, the mark set as bits, count of marks.
function shapeOf(text, width) {
  let bits = 0;
  let marks = 0;
  for (const ch of text) {
    const index = MARKS.indexOf(ch);
    if (index >= 0) {
      bits |= 1 << index;
      marks += 1;
    }
  }
  return { text, width, bits, marks, distinct: popCount(bits) };
}

function popCount(bits) {
  let n = 0;
  for (let b = bits; b; b &= b - 1) n += 1;
  return n;
}

// Negative when a is the better shape: more distinct marks, fewer characters, more marks, then
// collation order.
export function compareFillerShape(a, b) {
  const sa = typeof a === 'string' ? shapeOf(a, 0) : a;
  const sb = typeof b === 'string' ? shapeOf(b, 0) : b;
  if (sa.distinct !== sb.distinct) return sb.distinct - sa.distinct;
  if (sa.text.length !== sb.text.length) return sa.text.length - sb.text.length;
  if (sa.marks !== sb.marks) return sb.marks - sa.marks;
  return compareText(sa.text, sb.text);
}

// ---- measuring ----

function fallbackWidth(text, fontSizePt, tabSize) {
  const unit = fontSizePt * PX_PER_PT * FALLBACK_EM_FACTOR;
  let total = 0;
  for (let i = 0; i < text.length; i += 1) total += text.charCodeAt(i) === 9 ? unit * tabSize : unit;
  return total;
}

let measureSpan = null;

// The span sits in a box of its own that contains its layout, so that a measurement lays out the span
// alone and not the page around it.
function ensureMeasureSpan() {
  if (measureSpan && measureSpan.isConnected) return measureSpan;
  if (typeof document === 'undefined' || !document.body) return null;
  const box = document.createElement('div');
  box.className = 'tab-filler-measure-box';
  box.setAttribute('aria-hidden', 'true');
  Object.assign(box.style, {
    position: 'fixed', left: '-100000px', top: '-100000px', width: '1px', height: '1px', overflow: 'hidden',
    contain: 'strict', visibility: 'hidden', pointerEvents: 'none',
  });
  const span = document.createElement('span');
  span.className = 'tab-filler-measure';
  Object.assign(span.style, { whiteSpace: 'pre', padding: '0', margin: '0', border: '0', pointerEvents: 'none' });
  span.appendChild(document.createTextNode(''));
  box.appendChild(span);
  document.body.appendChild(box);
  measureSpan = span;
  return span;
}

const COPIED_STYLE = ['fontFamily', 'fontSize', 'lineHeight', 'fontWeight', 'letterSpacing', 'wordSpacing',
  'fontKerning', 'fontVariantLigatures', 'fontFeatureSettings', 'textRendering'];

function styleSpan(span, rendering, editorElement, tabSize) {
  const s = span.style;
  s.fontKerning = 'none';
  s.fontVariantLigatures = 'none';
  s.fontFeatureSettings = '"kern" 0, "liga" 0, "clig" 0';
  let computed = null;
  try {
    computed = editorElement && typeof getComputedStyle === 'function' ? getComputedStyle(editorElement) : null;
  } catch {
    computed = null;
  }
  if (computed) {
    for (const name of COPIED_STYLE) if (computed[name]) s[name] = computed[name];
  } else {
    const sizePt = clampNumber(rendering && rendering.fontSizePt, 1, 2000, DEFAULT_MEASURE_FONT_SIZE_PT);
    const linePt = clampNumber(rendering && rendering.lineHeightPt, 1, 4000, sizePt);
    if (rendering && rendering.fontFamily) s.fontFamily = String(rendering.fontFamily);
    s.fontSize = `${sizePt}pt`;
    s.lineHeight = `${linePt}pt`;
  }
  s.tabSize = String(tabSize);
}

// One measurer per conversion: a width function over texts in the editor's font, with the fallback
// widths when nothing can be measured, cached for short texts.
export function createTextWidthMeasurer({ rendering, editorElement, measure } = {}) {
  const tabSize = tabSizeOf(rendering);
  const fontSizePt = clampNumber(rendering && rendering.fontSizePt, 1, 2000, DEFAULT_MEASURE_FONT_SIZE_PT);
  let span = null;
  if (typeof measure !== 'function') {
    span = ensureMeasureSpan();
    if (span) styleSpan(span, rendering, editorElement, tabSize);
  }
  const raw = (text) => {
    if (typeof measure === 'function') return Number(measure(text));
    if (!span) return 0;
    span.firstChild.data = text;
    return span.getBoundingClientRect().width;
  };
  const cache = new Map();
  const width = (value) => {
    const text = value === undefined || value === null ? '' : String(value);
    if (!text) return 0;
    const cacheable = text.length <= MEASURE_CACHE_MAX_LENGTH;
    if (cacheable && cache.has(text)) return cache.get(text);
    let w;
    try {
      w = raw(text);
    } catch {
      w = 0;
    }
    if (!positive(w)) w = fallbackWidth(text, fontSizePt, tabSize);
    if (cacheable) cache.set(text, w);
    return w;
  };
  return { width, tabSize, fontSizePt };
}

// ---- the filler selector ----

export function createTabFillerSelector({ dotWidth, spaceWidth, measure, targetBound } = {}) {
  const widthOf = typeof measure === 'function' ? measure : () => 0;
  const bound = positive(targetBound) ? targetBound : 64;
  let catalog = [];
  let catalogBound = 0;
  let charWidths = null;
  let widest = 0;
  let narrowest = 0;

  function measureCharacters() {
    if (charWidths) return;
    charWidths = new Map();
    for (const ch of TAB_FILLER_CANDIDATES) {
      let w = Number(widthOf(ch));
      if (!positive(w)) w = ch === ' ' && positive(spaceWidth) ? spaceWidth : ch === '.' && positive(dotWidth) ? dotWidth : DEFAULT_FILLER_CHAR_WIDTH;
      charWidths.set(ch, Math.max(0.1, w));
    }
    const values = [...charWidths.values()];
    widest = Math.max(...values);
    narrowest = Math.min(...values);
  }

  function ensureCatalog(requested) {
    measureCharacters();
    const want = Math.max(1, Number(requested) || 1);
    if (catalog.length && catalogBound >= want + widest) return catalog;
    const widthBound = Math.max(32, Math.min(4096, Math.max(want, bound) + 3 * widest));
    const lengthBound = Math.max(1, Math.min(TAB_FILLER_MAX_CATALOG_LEN, Math.ceil(widthBound / narrowest) + 4));
    const maxIndex = Math.ceil(widthBound / TAB_FILLER_WIDTH_QUANTUM);
    const quantum = (w) => Math.min(maxIndex, Math.round(w / TAB_FILLER_WIDTH_QUANTUM));
    const best = new Map();
    let frontier = [shapeOf('', 0)];
    for (let length = 1; length <= lengthBound && frontier.length; length += 1) {
      const next = new Map();
      for (const base of frontier) {
        for (let c = 0; c < TAB_FILLER_CANDIDATES.length; c += 1) {
          const ch = TAB_FILLER_CANDIDATES[c];
          const w = base.width + charWidths.get(ch);
          if (w > widthBound) continue;
          const markIndex = c < MARKS.length ? c : -1;
          const bits = markIndex >= 0 ? base.bits | (1 << markIndex) : base.bits;
          const shape = {
            text: base.text + ch,
            width: w,
            bits,
            marks: base.marks + (markIndex >= 0 ? 1 : 0),
            distinct: markIndex >= 0 && !(base.bits & (1 << markIndex)) ? base.distinct + 1 : base.distinct,
          };
          const q = quantum(w);
          const held = next.get(q);
          if (!held || compareFillerShape(shape, held) < 0) next.set(q, shape);
        }
      }
      for (const [q, shape] of next) {
        const held = best.get(q);
        if (!held || compareFillerShape(shape, held) < 0) best.set(q, shape);
      }
      frontier = [...next.values()];
    }
    catalog = [...best.values()].sort((a, b) => (a.width - b.width) || compareFillerShape(a, b));
    if (!catalog.length) catalog = MARKS.map((ch) => shapeOf(ch, charWidths.get(ch))).sort((a, b) => a.width - b.width);
    catalogBound = widthBound;
    return catalog;
  }

  function firstNotBelow(target) {
    let lo = 0;
    let hi = catalog.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (catalog[mid].width < target) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  function select(target, { prefix = '', prefixWidth = 0, absoluteTarget } = {}) {
    const wanted = Math.max(1, Number(target) || 1);
    ensureCatalog(wanted);
    const start = Number.isFinite(prefixWidth) ? prefixWidth : 0;
    const goal = Number.isFinite(absoluteTarget) ? absoluteTarget : start + wanted;
    const at = firstNotBelow(wanted);
    const candidates = [];
    const seen = new Set();
    const from = Math.max(0, at - TAB_FILLER_VERIFY_WINDOW);
    const to = Math.min(catalog.length - 1, at + TAB_FILLER_VERIFY_WINDOW);
    for (let k = from; k <= to; k += 1) {
      seen.add(catalog[k].text);
      candidates.push(catalog[k]);
    }
    for (const ch of MARKS) {
      if (!seen.has(ch)) {
        seen.add(ch);
        candidates.push(shapeOf(ch, charWidths.get(ch)));
      }
    }
    let best = null;
    let bestError = Infinity;
    for (const candidate of candidates) {
      const measured = Number(widthOf(prefix + candidate.text)) - start;
      const w = positive(measured) ? measured : candidate.width;
      const error = Math.abs(start + w - goal);
      if (!best || error < bestError - TAB_FILLER_TIE_TOLERANCE ||
          (Math.abs(error - bestError) <= TAB_FILLER_TIE_TOLERANCE && compareFillerShape(candidate, best) < 0)) {
        best = candidate;
        bestError = error;
      }
    }
    return best ? best.text : '.';
  }

  return {
    ensureCatalog,
    select,
    get catalog() {
      return catalog;
    },
  };
}

// ---- conversion ----

function buildConversionContext(measurer) {
  const dot = measurer.width('.');
  const dotWidth = positive(dot) ? Math.max(1, dot) : DEFAULT_FILLER_CHAR_WIDTH;
  const space = measurer.width(' ');
  const spaceWidth = positive(space) ? Math.max(1, space) : DEFAULT_FILLER_CHAR_WIDTH;
  const tab = measurer.width('\t');
  const tabWidth = positive(tab) ? Math.max(spaceWidth, tab) : spaceWidth * measurer.tabSize;
  const targetBound = Math.max(1.6 * tabWidth, 16 * spaceWidth, 64);
  const selector = createTabFillerSelector({ dotWidth, spaceWidth, measure: measurer.width, targetBound });
  selector.ensureCatalog(targetBound);
  return { dotWidth, spaceWidth, tabWidth, targetBound, selector };
}

const colorOrDefault = (color) => (typeof color === 'string' && color.length === 3 && color.startsWith('\u00FFc') ? color : DEFAULT_COLOR_CODE);

export function countRawTabs(rawCode) {
  const s = normalizeRawCode(rawCode);
  let n = 0;
  for (let at = s.indexOf('\t'); at !== -1; at = s.indexOf('\t', at + 1)) n += 1;
  return n;
}

function defaultNow() {
  return typeof performance !== 'undefined' && performance.now ? performance.now() : Date.now();
}

export async function convertTabsToFillersAsync(rawCode, options = {}) {
  const opts = options && typeof options === 'object' ? options : {};
  const source = normalizeRawCode(rawCode);
  const chunkTabs = Math.max(1, Math.trunc(Number(opts.chunkTabs) || TAB_CONVERT_CHUNK_TABS));
  const now = typeof opts.now === 'function' ? opts.now : defaultNow;
  const onProgress = typeof opts.onProgress === 'function' ? opts.onProgress : null;
  const total = countRawTabs(source);
  let converted = 0;
  let sinceYield = 0;
  let lastYield = now();

  async function report(phase, forced = false) {
    if (!forced && sinceYield < chunkTabs && now() - lastYield < TAB_CONVERT_YIELD_MS) return;
    if (onProgress) onProgress({ done: converted, total, phase });
    await new Promise((resolve) => setTimeout(resolve, 0));
    sinceYield = 0;
    lastYield = now();
  }

  const tokens = parseRawCode(source).tokens;
  await report('start', true);
  const measurer = createTextWidthMeasurer({ rendering: opts.rendering, editorElement: opts.editorElement, measure: opts.measure });
  const context = buildConversionContext(measurer);
  await report('measure-ready', true);

  const out = [];
  let logical = '';
  let rendered = '';
  let copiedFrom = 0; // raw offset from which tokens are copied unchanged
  for (const token of tokens) {
    if (token.type === 'color' || token.visibleText !== '\t') {
      if (token.type !== 'color') {
        if (token.visibleText === '\n') {
          logical = '';
          rendered = '';
        } else {
          logical += token.visibleText;
          rendered += token.visibleText;
        }
      }
      continue;
    }
    const absoluteTarget = Math.max(1, measurer.width(`${logical}\t`));
    const renderedWidth = Math.max(0, measurer.width(rendered));
    const target = Math.max(1, absoluteTarget - renderedWidth);
    const filler = context.selector.select(target, { prefix: rendered, prefixWidth: renderedWidth, absoluteTarget });
    out.push(source.slice(copiedFrom, token.rawStart), BLACK_CODE, filler, colorOrDefault(token.color));
    copiedFrom = token.rawEnd;
    logical += '\t';
    rendered += filler;
    converted += 1;
    sinceYield += 1;
    await report('converting');
  }
  out.push(source.slice(copiedFrom));
  await report('done', true);
  const next = converted ? out.join('') : source;
  return { rawCode: next, converted, changed: next !== source };
}

// ---- restoration ----

function colorCodeAt(s, i) {
  return s.charCodeAt(i) === 0xff && s.charCodeAt(i + 1) === 0x63 && i + 3 <= s.length;
}

// The colour in force after a fragment, starting from `color`.
function colorAfter(color, fragment) {
  let current = color;
  for (let i = 0; i < fragment.length; i += 1) {
    if (colorCodeAt(fragment, i)) {
      current = fragment.slice(i, i + 3);
      i += 2;
    }
  }
  return current;
}

// Raw offset just past the last visible character that is not white space (0 when none).
function lastTargetEnd(source) {
  const tokens = parseRawCode(source).tokens;
  for (let t = tokens.length - 1; t >= 0; t -= 1) {
    const token = tokens[t];
    if (token.type !== 'color' && isColorTargetUnit(token.visibleText)) return token.rawEnd;
  }
  return 0;
}

// A filler unit at i (a black code followed by at least one filler character): its end, else -1.
function fillerUnitEnd(s, i, colorBefore) {
  if (s.slice(i, i + 3) !== BLACK_CODE || !RECOGNISED.has(s[i + 3])) return -1;
  let j = i + 3;
  while (j < s.length && RECOGNISED.has(s[j])) j += 1;
  if (s.slice(j, j + 3) === colorBefore) j += 3;
  return j;
}

export function restoreTabFillers(rawCode, options = {}) {
  const opts = options && typeof options === 'object' ? options : {};
  const mode = opts.mode === 'custom' ? 'custom' : 'tab';
  const scope = opts.customScope === 'all-consecutive' ? 'all-consecutive' : 'per-tab';
  const joinRuns = mode === 'custom' && scope === 'all-consecutive';
  const replacement = mode === 'tab' ? '\t' : normalizePlainTextToRawFragment(opts.customText ?? '');
  const s = normalizeRawCode(rawCode);
  if (s.indexOf(BLACK_CODE) === -1) return { rawCode: s, restored: 0, changed: false, replacement };
  const targetEnd = lastTargetEnd(s);
  const out = [];
  let active = DEFAULT_COLOR_CODE;
  let restored = 0;
  let plainFrom = 0;
  let i = 0;
  while (i < s.length) {
    if (!colorCodeAt(s, i)) {
      i += 1;
      continue;
    }
    let end = fillerUnitEnd(s, i, active);
    if (end < 0) {
      active = s.slice(i, i + 3);
      i += 3;
      continue;
    }
    const before = active;
    let units = 1;
    if (joinRuns) {
      for (let more = fillerUnitEnd(s, end, before); more >= 0; more = fillerUnitEnd(s, end, before)) {
        end = more;
        units += 1;
      }
    }
    out.push(s.slice(plainFrom, i));
    const piece = joinRuns ? replacement : replacement.repeat(units);
    out.push(piece);
    if (colorAfter(before, piece) !== before && !colorCodeAt(s, end) && targetEnd > end) out.push(before);
    restored += units;
    i = end;
    plainFrom = end;
  }
  out.push(s.slice(plainFrom));
  const next = restored ? out.join('') : s;
  return { rawCode: next, restored, changed: next !== s, replacement };
}
