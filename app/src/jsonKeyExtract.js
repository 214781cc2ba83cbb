// Language keys of JSON key extraction and a tolerant scanner that finds "key": "value" pairs
// without parsing the text as a whole, so that fragments and loose JSON are read too.
import { documentToCodeText, codeTextToDocument } from './textCodec.js';
import { DEFAULT_COLOR_CODE } from './colorPalette.js';

export const JSON_KEY_EXTRACT_LANGUAGES = Object.freeze([
  'koKR', 'enUS', 'zhTW', 'deDE', 'esES', 'frFR', 'itIT', 'plPL', 'esMX', 'jaJP', 'ptBR', 'ruRU', 'zhCN',
]);

export const DEFAULT_JSON_KEY_EXTRACT_LANGUAGE = 'koKR';

export function normalizeJsonKeyExtractLanguage(value) {
  const text = value === undefined || value === null ? '' : String(value).trim();
  return JSON_KEY_EXTRACT_LANGUAGES.includes(text) ? text : DEFAULT_JSON_KEY_EXTRACT_LANGUAGE;
}

function escapeOptionText(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

export function jsonKeyExtractLanguageOptionsHtml({ selected, defaultLanguage } = {}) {
  const chosen = normalizeJsonKeyExtractLanguage(selected);
  const fallback = normalizeJsonKeyExtractLanguage(defaultLanguage);
  return JSON_KEY_EXTRACT_LANGUAGES.map((key) => {
    const label = key === fallback ? `${key} (기본값)` : key;
    const sel = key === chosen ? ' selected' : '';
    return `<option value="${escapeOptionText(key)}"${sel}>${escapeOptionText(label)}</option>`;
  }).join('');
}

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COLON = 0x3a;
const LETTER_N = 0x6e;
const LETTER_U = 0x75;
const WHITE_SPACE = /\s/;
// the characters JSON allows after a backslash, besides u and four hexadecimal digits
const SIMPLE_ESCAPE = new Uint8Array(128);
for (const c of '"\\/bfnrt') SIMPLE_ESCAPE[c.charCodeAt(0)] = 1;

const isHexUnit = (c) => (c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x46) || (c >= 0x61 && c <= 0x66);

// The literal that opens at `quote`: `end`, the index of its closing quote (-1 when it has none),
// and `bad`, the last place in it that JSON refuses (a raw control character or a bad escape; -1
// when there is none). A backslash always takes the character after it, as in the literal itself.
function scanLiteral(text, quote) {
  const length = text.length;
  let bad = -1;
  let i = quote + 1;
  while (i < length) {
    const c = text.charCodeAt(i);
    if (c === QUOTE) return { end: i, bad };
    if (c === BACKSLASH) {
      const e = text.charCodeAt(i + 1);
      if (e === LETTER_U) {
        if (!(isHexUnit(text.charCodeAt(i + 2)) && isHexUnit(text.charCodeAt(i + 3))
          && isHexUnit(text.charCodeAt(i + 4)) && isHexUnit(text.charCodeAt(i + 5)))) bad = i;
      } else if (!(e < 128 && SIMPLE_ESCAPE[e] === 1)) {
        bad = i;
      }
      i += 2;
    } else {
      if (c < 0x20) bad = i;
      i += 1;
    }
  }
  return { end: -1, bad };
}

// White space between the parts of an entry; the document's line breaks reach the scanner as
// `\n` literals (a string value may run over several lines), so a literal counts as one too.
function skipWhiteSpace(text, i) {
  const length = text.length;
  for (;;) {
    if (i < length && WHITE_SPACE.test(text[i])) i += 1;
    else if (text.charCodeAt(i) === BACKSLASH && text.charCodeAt(i + 1) === LETTER_N) i += 2;
    else return i;
  }
}

const decodeLiteral = (text, quote, end) => JSON.parse(text.slice(quote, end + 1));

// A quote whose literal cannot be decoded starts nothing, and the scan goes on inside that literal.
// The quotes inside it are escaped ones, so the literals they open end at the same closing quote:
// those before its last refused place fail as well and are passed over at once, and when it has no
// closing quote no later quote has one. Each stretch is so read a bounded number of times.
export function extractJsonKeyValues(sourceText, key) {
  const text = sourceText === undefined || sourceText === null ? '' : String(sourceText);
  const wanted = normalizeJsonKeyExtractLanguage(key);
  // a decoded key of that length is at most six units a character long in the text
  const longestKeyLiteral = wanted.length * 6;
  const values = [];
  let i = text.indexOf('"');
  while (i !== -1) {
    const literal = scanLiteral(text, i);
    if (literal.end < 0) break;
    if (literal.bad > i) {
      i = text.indexOf('"', literal.bad + 1);
      continue;
    }
    const afterKey = literal.end + 1;
    let next = afterKey;
    const colon = skipWhiteSpace(text, afterKey);
    if (text.charCodeAt(colon) === COLON) {
      const valueAt = skipWhiteSpace(text, colon + 1);
      if (text.charCodeAt(valueAt) === QUOTE && literal.end - i - 1 <= longestKeyLiteral
        && decodeLiteral(text, i, literal.end) === wanted) {
        const value = scanLiteral(text, valueAt);
        if (value.end >= 0 && value.bad < 0) {
          values.push(decodeLiteral(text, valueAt, value.end));
          next = value.end + 1;
        }
      }
    }
    i = text.indexOf('"', next);
  }
  return values;
}

// The whole new document for one language key: each value in the default colour, an empty line
// between two values. Empty text when the key is not found.
export function buildExtractedDocumentText(rawCode, key) {
  const values = extractJsonKeyValues(documentToCodeText(rawCode), key);
  return {
    text: values.map((value) => codeTextToDocument(DEFAULT_COLOR_CODE + value)).join('\n\n'),
    count: values.length,
  };
}
