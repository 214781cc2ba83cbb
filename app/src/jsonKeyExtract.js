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
const WHITE_SPACE = /\s/;

// The end (index of the closing quote) of the literal that opens at `quote`, or -1.
function literalEnd(text, quote) {
  const length = text.length;
  let i = quote + 1;
  while (i < length) {
    const c = text.charCodeAt(i);
    if (c === BACKSLASH) i += 2;
    else if (c === QUOTE) return i;
    else i += 1;
  }
  return -1;
}

// { end, value } of a decodable literal at `quote`, else null.
function readLiteral(text, quote) {
  const end = literalEnd(text, quote);
  if (end < 0) return null;
  try {
    return { end, value: JSON.parse(text.slice(quote, end + 1)) };
  } catch {
    return null;
  }
}

function skipWhiteSpace(text, i) {
  while (i < text.length && WHITE_SPACE.test(text[i])) i += 1;
  return i;
}

export function extractJsonKeyValues(sourceText, key) {
  const text = sourceText === undefined || sourceText === null ? '' : String(sourceText);
  const wanted = normalizeJsonKeyExtractLanguage(key);
  const values = [];
  let i = text.indexOf('"');
  while (i !== -1) {
    const literal = readLiteral(text, i);
    if (!literal) {
      // this quote starts nothing: the scan goes on inside the failed literal
      i = text.indexOf('"', i + 1);
      continue;
    }
    const afterKey = literal.end + 1;
    let next = afterKey;
    const colon = skipWhiteSpace(text, afterKey);
    if (text.charCodeAt(colon) === COLON) {
      const valueAt = skipWhiteSpace(text, colon + 1);
      if (literal.value === wanted && text.charCodeAt(valueAt) === QUOTE) {
        const value = readLiteral(text, valueAt);
        if (value) {
          values.push(value.value);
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
