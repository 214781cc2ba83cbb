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

// What a literal's scan leaves besides its end: the last place in it that JSON refuses (-1 when
// there is none) and whether it holds a backslash. Variables rather than a record, as a table has
// a literal for every key and value.
let literalBad = -1;
let literalEscaped = false;

// Past this many units a literal's end is searched natively: a closing quote is the first quote
// after an even run of backslashes, which follows some other unit.
const LONG_LITERAL = 64;
const QUOTE_AFTER_EVEN_BACKSLASHES = /[^\\](?:\\\\)*"/g;
const BACKSLASH_OR_CONTROL = /[\\\u0000-\u001f]/g;

// Whether JSON refuses the unit at i, which opens with c: a raw control character or a bad escape.
function isRefusedUnit(text, i, c) {
  if (c !== BACKSLASH) return c < 0x20;
  const e = text.charCodeAt(i + 1);
  if (e === LETTER_U) {
    return !(isHexUnit(text.charCodeAt(i + 2)) && isHexUnit(text.charCodeAt(i + 3))
      && isHexUnit(text.charCodeAt(i + 4)) && isHexUnit(text.charCodeAt(i + 5)));
  }
  return !(e < 128 && SIMPLE_ESCAPE[e] === 1);
}

// The units of [i, end) one by one, from a unit boundary; answers the last refused place or `bad`.
function lastRefusedPlace(text, i, end, bad) {
  while (i < end) {
    const c = text.charCodeAt(i);
    if (isRefusedUnit(text, i, c)) bad = i;
    if (c === BACKSLASH) {
      literalEscaped = true;
      i += 2;
    } else {
      i += 1;
    }
  }
  return bad;
}

// The rest of a long literal from the unit boundary `from`, whose unit before is no backslash.
function scanLongLiteral(text, from, bad) {
  QUOTE_AFTER_EVEN_BACKSLASHES.lastIndex = from - 1;
  if (!QUOTE_AFTER_EVEN_BACKSLASHES.test(text)) {
    literalBad = bad;
    return -1;
  }
  const end = QUOTE_AFTER_EVEN_BACKSLASHES.lastIndex - 1;
  BACKSLASH_OR_CONTROL.lastIndex = from;
  if (BACKSLASH_OR_CONTROL.test(text) && BACKSLASH_OR_CONTROL.lastIndex <= end) {
    // no backslash stands before the first one, so the units are read from there
    bad = lastRefusedPlace(text, BACKSLASH_OR_CONTROL.lastIndex - 1, end, bad);
  }
  literalBad = bad;
  return end;
}

// The literal that opens at `quote`: answers the index of its closing quote (-1 when it has none)
// and leaves `literalBad` and `literalEscaped`. A backslash always takes the character after it, as
// in the literal itself.
function scanLiteral(text, quote) {
  const length = text.length;
  let bad = -1;
  let i = quote + 1;
  literalEscaped = false;
  while (i < length) {
    const c = text.charCodeAt(i);
    if (c === QUOTE) {
      literalBad = bad;
      return i;
    }
    if (i - quote > LONG_LITERAL && text.charCodeAt(i - 1) !== BACKSLASH) return scanLongLiteral(text, i, bad);
    if (isRefusedUnit(text, i, c)) bad = i;
    if (c === BACKSLASH) {
      literalEscaped = true;
      i += 2;
    } else {
      i += 1;
    }
  }
  literalBad = bad;
  return -1;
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

// A literal without a backslash is its own text; a decoded key of the wanted length is at most six
// units a character long in the text.
function isWantedKey(text, quote, end, escaped, wanted) {
  if (!escaped) return end - quote - 1 === wanted.length && text.startsWith(wanted, quote + 1);
  return end - quote - 1 <= wanted.length * 6 && decodeLiteral(text, quote, end) === wanted;
}

// A quote whose literal cannot be decoded starts nothing, and the scan goes on inside that literal.
// The quotes inside it are escaped ones, so the literals they open end at the same closing quote:
// those before its last refused place fail as well and are passed over at once, and when it has no
// closing quote no later quote has one. Each stretch is so read a bounded number of times.
export function extractJsonKeyValues(sourceText, key) {
  const text = sourceText === undefined || sourceText === null ? '' : String(sourceText);
  const wanted = normalizeJsonKeyExtractLanguage(key);
  const values = [];
  let i = text.indexOf('"');
  while (i !== -1) {
    const end = scanLiteral(text, i);
    if (end < 0) break;
    if (literalBad > i) {
      i = text.indexOf('"', literalBad + 1);
      continue;
    }
    const afterKey = end + 1;
    let next = afterKey;
    const colon = skipWhiteSpace(text, afterKey);
    if (text.charCodeAt(colon) === COLON) {
      const valueAt = skipWhiteSpace(text, colon + 1);
      if (text.charCodeAt(valueAt) === QUOTE && isWantedKey(text, i, end, literalEscaped, wanted)) {
        const valueEnd = scanLiteral(text, valueAt);
        if (valueEnd >= 0 && literalBad < 0) {
          values.push(decodeLiteral(text, valueAt, valueEnd));
          next = valueEnd + 1;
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
