// Pasting formatted text: clipboard HTML becomes a raw fragment whose colour codes follow the
// text colours of the HTML, each mapped to the nearest colour of the user's palette.
// The HTML comes from outside: it is parsed into an inert document and never enters the page.
import * as model from './rawCodeModel.js';
import { getActiveColorPalette, DEFAULT_COLOR_CODE } from './colorPalette.js';
import { isExternalColorPastePreservationEnabled } from './externalColorPastePreference.js';

const LINE_BREAK_LITERAL = '\\n';

const NAMED_COLORS = Object.freeze({
  black: '#000000', silver: '#C0C0C0', gray: '#808080', white: '#FFFFFF', maroon: '#800000',
  red: '#FF0000', purple: '#800080', fuchsia: '#FF00FF', magenta: '#FF00FF', green: '#008000',
  lime: '#00FF00', olive: '#808000', yellow: '#FFFF00', navy: '#000080', blue: '#0000FF',
  teal: '#008080', aqua: '#00FFFF', cyan: '#00FFFF', orange: '#FFA500',
});

const BLOCK_TAGS = new Set([
  'ADDRESS', 'ARTICLE', 'ASIDE', 'BLOCKQUOTE', 'DIV', 'DL', 'DT', 'DD', 'FIELDSET', 'FIGCAPTION', 'FIGURE',
  'FOOTER', 'FORM', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'HEADER', 'HR', 'LI', 'MAIN', 'NAV', 'OL', 'P', 'PRE',
  'SECTION', 'TABLE', 'TBODY', 'TD', 'TFOOT', 'TH', 'THEAD', 'TR', 'UL',
]);

const SKIPPED_TAGS = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'META', 'LINK', 'IMG', 'SVG']);

const TEXT_NODE = 3;
const ELEMENT_NODE = 1;

function clampByte(value) {
  if (!Number.isFinite(value)) return 0;
  return Math.min(255, Math.max(0, Math.round(value)));
}

function hexToRgb(hex) {
  const m = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(hex);
  if (!m) return null;
  let digits = m[1];
  if (digits.length === 3) digits = digits.split('').map((d) => d + d).join('');
  return {
    r: parseInt(digits.slice(0, 2), 16),
    g: parseInt(digits.slice(2, 4), 16),
    b: parseInt(digits.slice(4, 6), 16),
  };
}

function channelFromPart(part) {
  const text = String(part).trim();
  if (text.endsWith('%')) return clampByte(parseFloat(text.slice(0, -1)) * 2.55);
  return clampByte(parseFloat(text));
}

function rgbFunctionColor(inner) {
  // Commas or blanks separate the channels, a slash the alpha; `rgb(0 0 255 / .5)` mixes them.
  const parts = inner.replace(/\s*\/\s*/g, ',').trim().split(/\s*,\s*|\s+/).map((p) => p.trim());
  if (parts.length < 3) return null;
  const rgb = { r: channelFromPart(parts[0]), g: channelFromPart(parts[1]), b: channelFromPart(parts[2]) };
  if (parts.length > 3) {
    let alpha = parseFloat(parts[3].replace(/%$/, ''));
    if (!Number.isFinite(alpha)) alpha = 0;
    alpha = Math.min(1, Math.max(0, alpha));
    if (alpha < 1) {
      for (const key of ['r', 'g', 'b']) rgb[key] = clampByte(rgb[key] * alpha + 255 * (1 - alpha));
    }
  }
  return rgb;
}

export function parseCssColor(value) {
  let text = value === undefined || value === null ? '' : String(value).trim();
  if (!text) return null;
  text = text.replace(/!important$/i, '').trim();
  if (!text) return null;
  const lower = text.toLowerCase();
  if (lower === 'transparent') return null;
  if (Object.prototype.hasOwnProperty.call(NAMED_COLORS, lower)) return hexToRgb(NAMED_COLORS[lower]);
  if (text.startsWith('#')) return hexToRgb(text);
  const fn = /^rgba?\((.*)\)$/i.exec(text);
  if (fn) return rgbFunctionColor(fn[1]);
  return null;
}

function isNearBlack({ r, g, b }) {
  const high = Math.max(r, g, b);
  const low = Math.min(r, g, b);
  return high <= 64 && high - low <= 32;
}

export function nearestPaletteColorCode(rgb, preferences = {}) {
  if (!rgb) return '';
  if (isNearBlack(rgb)) return DEFAULT_COLOR_CODE;
  let best = '';
  let bestDistance = Infinity;
  for (const row of getActiveColorPalette(preferences)) {
    const color = hexToRgb(String(row.hex || ''));
    if (!color) continue;
    const dr = rgb.r - color.r;
    const dg = rgb.g - color.g;
    const db = rgb.b - color.b;
    const distance = 0.30 * dr * dr + 0.59 * dg * dg + 0.11 * db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = row.code;
    }
  }
  return best || DEFAULT_COLOR_CODE;
}

// The first declaration of `name` in a style attribute's text, at its start or after a `;`.
export function declarationFromStyleText(styleText, name) {
  const text = String(styleText || '');
  const wanted = name.toLowerCase();
  for (const declaration of text.split(';')) {
    const colon = declaration.indexOf(':');
    if (colon < 0) continue;
    if (declaration.slice(0, colon).trim().toLowerCase() === wanted) return declaration.slice(colon + 1).trim();
  }
  return '';
}

function elementColor(element) {
  const candidates = [];
  const style = element.style;
  if (style && typeof style.getPropertyValue === 'function') {
    candidates.push(style.getPropertyValue('-webkit-text-fill-color'), style.getPropertyValue('color'));
  }
  const styleText = typeof element.getAttribute === 'function' ? element.getAttribute('style') : '';
  if (styleText) {
    candidates.push(declarationFromStyleText(styleText, '-webkit-text-fill-color'), declarationFromStyleText(styleText, 'color'));
  }
  if (element.tagName === 'FONT') candidates.push(element.getAttribute('color'));
  for (const candidate of candidates) {
    const rgb = parseCssColor(candidate);
    if (rgb) return rgb;
  }
  return null;
}

// White space of the HTML source as the page would render it: `collapse` (the default), `lines`
// (pre-line: line feeds stay, other blanks collapse) or `keep` (pre, pre-wrap, break-spaces).
const KEEP_WHITE_SPACE_TAGS = new Set(['PRE', 'TEXTAREA', 'LISTING', 'XMP', 'PLAINTEXT']);
const WHITE_SPACE_MODES = Object.freeze({
  normal: 'collapse', nowrap: 'collapse', 'pre-line': 'lines', pre: 'keep', 'pre-wrap': 'keep', 'break-spaces': 'keep',
});

function elementWhiteSpace(element, tag, inherited) {
  let value = '';
  const style = element.style;
  if (style && typeof style.getPropertyValue === 'function') value = style.getPropertyValue('white-space');
  if (!value && typeof element.getAttribute === 'function') value = declarationFromStyleText(element.getAttribute('style'), 'white-space');
  const mode = WHITE_SPACE_MODES[String(value || '').replace(/!important$/i, '').trim().toLowerCase()];
  if (mode) return mode;
  return KEEP_WHITE_SPACE_TAGS.has(tag) ? 'keep' : inherited;
}

// Blank characters of HTML source (the no-break space is none).
const SOURCE_BLANKS = /[ \t\n\f]+/g;
const SOURCE_LINE_BLANKS = /[ \t\f]+/g;
const BLANKS_AROUND_LINE_FEED = /[ \t\f]*\n[ \t\f]*/g;

// Collects {text, colorCode} segments from a parsed node tree; consecutive text of one code merges.
// Source white space is read as it renders: outside `pre` and `white-space: pre*` a run of blanks
// and line feeds is one space, and none at the start or the end of a line.
export function collectHtmlSegments(root, preferences = {}) {
  const segments = [];
  let mappedColorCount = 0;
  // the last collected character is a collapsible space, which a following line end removes
  let trailingSpace = false;

  const append = (text, colorCode) => {
    if (!text) return;
    const last = segments[segments.length - 1];
    if (last && last.colorCode === colorCode) last.text += text;
    else segments.push({ text, colorCode });
  };
  const endsWithLineFeed = () => {
    const last = segments[segments.length - 1];
    return !!last && last.text.endsWith('\n');
  };
  const dropTrailingSpace = () => {
    if (!trailingSpace) return;
    trailingSpace = false;
    const last = segments[segments.length - 1];
    last.text = last.text.slice(0, -1);
    if (!last.text) segments.pop();
  };
  const blockBreak = () => {
    dropTrailingSpace();
    if (segments.length === 0 || endsWithLineFeed()) return;
    segments[segments.length - 1].text += '\n';
  };
  const appendText = (value, colorCode, mode) => {
    let text = String(value || '').replace(/\r\n?/g, '\n');
    if (mode === 'keep') {
      append(text, colorCode);
      if (text) trailingSpace = false;
      return;
    }
    text = mode === 'lines'
      ? text.replace(BLANKS_AROUND_LINE_FEED, '\n').replace(SOURCE_LINE_BLANKS, ' ')
      : text.replace(SOURCE_BLANKS, ' ');
    // a space at the start of a line, or after a space that is already there, shows nothing
    if (text.startsWith(' ') && (trailingSpace || segments.length === 0 || endsWithLineFeed())) text = text.slice(1);
    if (!text) return;
    if (text.startsWith('\n')) dropTrailingSpace();
    append(text, colorCode);
    trailingSpace = text.endsWith(' ');
  };

  const walk = (node, inherited, whiteSpace) => {
    if (node.nodeType === TEXT_NODE) {
      appendText(node.nodeValue, inherited, whiteSpace);
      return;
    }
    if (node.nodeType !== ELEMENT_NODE) return;
    const tag = String(node.tagName || '').toUpperCase();
    if (SKIPPED_TAGS.has(tag)) return;
    if (tag === 'BR') {
      dropTrailingSpace();
      append('\n', inherited);
      return;
    }
    let colour = inherited;
    const rgb = elementColor(node);
    if (rgb) {
      colour = nearestPaletteColorCode(rgb, preferences);
      mappedColorCount += 1;
    }
    const ownWhiteSpace = elementWhiteSpace(node, tag, whiteSpace);
    const block = BLOCK_TAGS.has(tag);
    if (block) blockBreak();
    for (const child of Array.from(node.childNodes || [])) walk(child, colour, ownWhiteSpace);
    if (block) blockBreak();
  };

  for (const child of Array.from(root.childNodes || [])) walk(child, DEFAULT_COLOR_CODE, 'collapse');
  dropTrailingSpace();
  return { segments, mappedColorCount };
}

export function segmentsToRawCode(segments) {
  let active = '';
  let out = '';
  for (const segment of segments) {
    if (!segment.text) continue;
    if (segment.colorCode) {
      if (segment.colorCode !== active) {
        out += segment.colorCode;
        active = segment.colorCode;
      }
    } else if (active) {
      out += DEFAULT_COLOR_CODE;
      active = '';
    }
    out += model.normalizePlainTextToRawFragment(segment.text);
  }
  while (out.endsWith(LINE_BREAK_LITERAL)) out = out.slice(0, -LINE_BREAK_LITERAL.length);
  return out;
}

function plainResult(text) {
  return {
    rawFragment: model.normalizeClipboardToRawFragment(text, { preserveColorCodes: true }),
    text,
    hadHtml: false,
    hadMappedColor: false,
    mappedColorCount: 0,
  };
}

function parseHtmlDocument(html) {
  if (typeof DOMParser !== 'function') return null;
  try {
    return new DOMParser().parseFromString(html, 'text/html');
  } catch {
    return null;
  }
}

export function htmlToD2rRawFragment(html, { plainText = '', preferences = {} } = {}) {
  const plain = plainText === undefined || plainText === null ? '' : String(plainText);
  const markup = html === undefined || html === null ? '' : String(html);
  if (!isExternalColorPastePreservationEnabled() || !markup.trim()) return plainResult(plain);
  const parsed = parseHtmlDocument(markup);
  if (!parsed) return plainResult(plain);
  const root = parsed.body || parsed;
  const { segments, mappedColorCount } = collectHtmlSegments(root, preferences || {});
  let text = segments.map((s) => s.text).join('').replace(/\n+$/, '');
  if (!text && plain) text = plain;
  if (segments.length === 0 && text) segments.push({ text, colorCode: '' });
  const rawFragment = segments.length > 0
    ? segmentsToRawCode(segments)
    : model.normalizeClipboardToRawFragment(text, { preserveColorCodes: true });
  return { rawFragment, text, hadHtml: true, hadMappedColor: mappedColorCount > 0, mappedColorCount };
}
