// Line breaks and escapes between document text (real line feeds and characters) and
// code text (the one-line form with the literal \n and \uXXXX escapes). Knows nothing of colours.
import { ENCODED_CODE_POINT_CLASS, codePointToUnicodeEscapes } from './unicodeStore.js';

export const LINE_BREAK_LITERAL = '\\n';

const asText = (value) => (value === undefined || value === null ? '' : String(value));

export function normalizeNewlines(text) {
  const s = asText(text);
  return s.indexOf('\r') === -1 ? s : s.replace(/\r\n?/g, '\n');
}

export function formatCopyLineBreaks(text, useLineBreakLiterals = true) {
  const s = normalizeNewlines(text);
  if (useLineBreakLiterals === false) return s.split(LINE_BREAK_LITERAL).join('\n');
  return s.split('\n').join(LINE_BREAK_LITERAL);
}

// what the code text writes otherwise: a line feed and the code points it shows as escapes (all in
// the basic plane, so one unit is one code point)
const CODE_TEXT_SPECIAL = new RegExp(`[\\n${ENCODED_CODE_POINT_CLASS}]`, 'g');

export function documentToCodeText(text) {
  const s = normalizeNewlines(text);
  const pieces = [];
  let plainFrom = 0;
  CODE_TEXT_SPECIAL.lastIndex = 0;
  while (CODE_TEXT_SPECIAL.test(s)) {
    const i = CODE_TEXT_SPECIAL.lastIndex - 1;
    const c = s.charCodeAt(i);
    pieces.push(s.slice(plainFrom, i), c === 0x0a ? LINE_BREAK_LITERAL : codePointToUnicodeEscapes(c.toString(16)));
    plainFrom = i + 1;
  }
  if (plainFrom === 0) return s;
  pieces.push(s.slice(plainFrom));
  return pieces.join('');
}

function isHexUnit(c) {
  return (c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x46) || (c >= 0x61 && c <= 0x66);
}

export function isUnicodeEscapeAt(text, i) {
  if (i + 6 > text.length || text.charCodeAt(i) !== 0x5c || text.charCodeAt(i + 1) !== 0x75) return false;
  for (let k = i + 2; k < i + 6; k += 1) if (!isHexUnit(text.charCodeAt(k))) return false;
  return true;
}

// Real line feeds stand as they are; `\n` and `\uXXXX` literals are read left to right.
export function codeTextToDocument(codeText) {
  const s = normalizeNewlines(codeText);
  let i = s.indexOf('\\');
  if (i === -1) return s;
  const pieces = [];
  let plainFrom = 0;
  while (i !== -1) {
    if (s.charCodeAt(i + 1) === 0x6e) {
      pieces.push(s.slice(plainFrom, i), '\n');
      plainFrom = i + 2;
      i = s.indexOf('\\', plainFrom);
    } else if (isUnicodeEscapeAt(s, i)) {
      pieces.push(s.slice(plainFrom, i), String.fromCharCode(parseInt(s.slice(i + 2, i + 6), 16)));
      plainFrom = i + 6;
      i = s.indexOf('\\', plainFrom);
    } else {
      i = s.indexOf('\\', i + 1);
    }
  }
  pieces.push(s.slice(plainFrom));
  return pieces.join('');
}

function countLineFeeds(s, end) {
  let n = 0;
  let at = s.indexOf('\n');
  while (at !== -1 && at < end) {
    n += 1;
    at = s.indexOf('\n', at + 1);
  }
  return n;
}

function clampOffset(offset, length) {
  const n = Number(offset);
  if (!Number.isFinite(n)) return Number.isNaN(n) ? 0 : (n > 0 ? length : 0);
  return Math.max(0, Math.min(length, Math.floor(n)));
}

function readLineNumber(value) {
  const n = parseInt(asText(value).trim(), 10);
  return Number.isFinite(n) && n >= 1 ? n : 1;
}

export function countEditorLines(text) {
  const s = normalizeNewlines(text);
  return countLineFeeds(s, s.length) + 1;
}

export function lineStartOffset(text, lineNumber) {
  const s = asText(text);
  const line = readLineNumber(lineNumber);
  let offset = 0;
  for (let n = 1; n < line; n += 1) {
    const at = s.indexOf('\n', offset);
    if (at === -1) return s.length;
    offset = at + 1;
  }
  return offset;
}

export function lineEndOffset(text, lineNumber) {
  const s = asText(text);
  const start = lineStartOffset(s, lineNumber);
  const at = s.indexOf('\n', start);
  return at === -1 ? s.length : at;
}

export function offsetToLineNumber(text, offset) {
  const s = asText(text);
  return 1 + countLineFeeds(s, clampOffset(offset, s.length));
}

export function codeOffsetToEditorLine(codeText, offset) {
  const s = asText(codeText);
  const end = clampOffset(offset, s.length);
  let line = 1;
  let i = s.indexOf('\\');
  while (i !== -1 && i < end) {
    if (s.charCodeAt(i + 1) === 0x6e) {
      line += 1;
      i = s.indexOf('\\', i + 2);
    } else if (isUnicodeEscapeAt(s, i)) {
      i = s.indexOf('\\', i + 6);
    } else {
      i = s.indexOf('\\', i + 1);
    }
  }
  return line;
}
