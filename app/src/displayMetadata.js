// Display-settings block: a document may carry the font, size, line height and alignment
// it was edited with in a block of text appended after its body. This module writes the
// block, reads it back and compares renderings by the fields the block holds.

import { normalizeNewlines } from './textCodec.js';
import { normalizeRenderingSettings, getDefaultRenderingSettings } from './state.js';

export const DISPLAY_METADATA_BEGIN = '-----BEGIN GLS DISPLAY SETTINGS-----';
export const DISPLAY_METADATA_END = '-----END GLS DISPLAY SETTINGS-----';

// Fixed Korean notice lines, written the same whatever the interface language.
export const DISPLAY_METADATA_NOTICE_LINES = Object.freeze([
  '※ 아래 블록은 Quillmark가 다음에 이 파일을 열 때 표시 설정(글꼴, 크기, 줄 간격, 줄 맞춤)을 복원하기 위한 정보입니다.',
  '※ 파일을 다시 열었을 때 같은 표시 설정을 유지하려면 이 블록을 지우지 마세요.',
  '※ GLS에서는 이 블록을 본문으로 표시하지 않습니다.',
]);

export const DISPLAY_METADATA_VERSION = 1;

const BUILTIN_FAMILY = 'GLS Embedded Vanilla';
const BUILTIN_FILE = 'embedded_vanilla.ttf';
const FALLBACK_FAMILY = 'GLS Embedded Fallback';
const FALLBACK_FILE = 'embedded_fallback.ttf';

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// Up to two line breaks, the begin marker, a line break, the shortest inner text,
// a line break, the end marker, then only white space to the end of the text.
// The search is leftmost, so the first begin marker of a trailing run of blocks wins.
const BLOCK_PATTERN = new RegExp(
  '\\n{0,2}' + escapeRegExp(DISPLAY_METADATA_BEGIN) + '\\n([\\s\\S]*?)\\n' +
    escapeRegExp(DISPLAY_METADATA_END) + '\\s*$',
);

function roundOneDecimal(value) {
  const n = Number(value);
  if (!Number.isFinite(n)) return 0;
  return Math.round(n * 10) / 10;
}

// The seven block fields of a rendering, by the block's value rules.
export function displayComparable(rendering) {
  const r = normalizeRenderingSettings(rendering || {});
  const source = r.fontSource;
  let fontFamily = r.fontFamily;
  let fontFileName = '';
  if (source === 'builtin') {
    fontFamily = BUILTIN_FAMILY;
    fontFileName = BUILTIN_FILE;
  } else if (source === 'builtinFallback') {
    fontFamily = FALLBACK_FAMILY;
    fontFileName = FALLBACK_FILE;
  } else if (source === 'custom') {
    fontFileName = String(r.fontFileName ?? '');
  }
  return {
    fontSource: source,
    fontFamily: String(fontFamily ?? ''),
    fontPath: source === 'custom' ? String(r.fontPath ?? '') : '',
    fontFileName,
    fontSizePt: roundOneDecimal(r.fontSizePt),
    lineHeightPt: roundOneDecimal(r.lineHeightPt),
    textAlign: r.textAlign,
  };
}

export function displayRenderingEquals(a, b) {
  const x = displayComparable(a);
  const y = displayComparable(b);
  for (const key of Object.keys(x)) {
    if (typeof x[key] === 'number') {
      if (roundOneDecimal(x[key]) !== roundOneDecimal(y[key])) return false;
    } else if (x[key] !== y[key]) {
      return false;
    }
  }
  return true;
}

export function isDefaultDisplayRendering(rendering, defaults) {
  const base = defaults === undefined || defaults === null ? getDefaultRenderingSettings() : defaults;
  return displayRenderingEquals(rendering, base);
}

export function metadataPayloadFromRendering(rendering) {
  return { version: DISPLAY_METADATA_VERSION, ...displayComparable(rendering) };
}

// A parsed payload becomes a complete rendering record; out-of-range or wrong-typed
// values are normalised, never refused. The version is not looked at.
export function normalizeMetadataRendering(payload) {
  const p = payload && typeof payload === 'object' ? payload : {};
  const picked = {};
  for (const key of ['fontSource', 'fontFamily', 'fontPath', 'fontFileName', 'fontSizePt', 'lineHeightPt', 'textAlign']) {
    if (Object.prototype.hasOwnProperty.call(p, key)) picked[key] = p[key];
  }
  return normalizeRenderingSettings(picked);
}

export function splitDisplayMetadata(text) {
  const normalized = normalizeNewlines(text == null ? '' : String(text));
  const match = BLOCK_PATTERN.exec(normalized);
  if (!match) {
    return { body: normalized, metadata: null, hadBlock: false, parseError: null };
  }
  let body = normalized.slice(0, match.index);
  if (body.endsWith('\n\n')) body = body.slice(0, -2);
  else if (body.endsWith('\n')) body = body.slice(0, -1);

  const inner = match[1].trim();
  const first = inner.indexOf('{');
  const last = inner.lastIndexOf('}');
  if (first < 0 || last < first) {
    return { body, metadata: null, hadBlock: true, parseError: 'metadata JSON payload not found' };
  }
  try {
    const payload = JSON.parse(inner.slice(first, last + 1));
    return { body, metadata: normalizeMetadataRendering(payload), hadBlock: true, parseError: null };
  } catch (error) {
    return { body, metadata: null, hadBlock: true, parseError: String(error && error.message ? error.message : error) };
  }
}

export function buildDisplayMetadataBlock(rendering) {
  return [
    DISPLAY_METADATA_BEGIN,
    ...DISPLAY_METADATA_NOTICE_LINES,
    JSON.stringify(metadataPayloadFromRendering(rendering), null, 2),
    DISPLAY_METADATA_END,
  ].join('\n');
}

// The separator keeps the body's own trailing line feeds: the reader drops up to two
// line feeds in front of the begin marker and up to two more at the end of what stands
// before it, so a body ending in a line feed gets four, any other non-empty body two.
function separatorFor(body) {
  if (!body) return '';
  return body.endsWith('\n') ? '\n\n\n\n' : '\n\n';
}

export function composeTextForSave(body, rendering, options = {}) {
  const { includeMetadata = true, defaults } = options || {};
  const cleanBody = splitDisplayMetadata(body).body;
  if (includeMetadata === false || !rendering) return cleanBody;
  if (isDefaultDisplayRendering(rendering, defaults)) return cleanBody;
  const composed = cleanBody + separatorFor(cleanBody) + buildDisplayMetadataBlock(rendering);
  // A body holding a begin marker of its own (with no end marker after it) would be
  // swallowed by the block on the next open; keep the text and drop the settings then.
  if (splitDisplayMetadata(composed).body !== cleanBody) return cleanBody;
  return composed;
}
