import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  extractJsonKeyValues, buildExtractedDocumentText, normalizeJsonKeyExtractLanguage, jsonKeyExtractLanguageOptionsHtml,
  JSON_KEY_EXTRACT_LANGUAGES,
} from '../../app/src/jsonKeyExtract.js';

const Y = '\u00FF';

test('the scanner finds string values of the key in document order', () => {
  const cases = [
    ['[{"id": 1, "Key": "a", "enUS": "Hi", "koKR": "안녕"}]', ['안녕']],
    ['{"koKR":"one"},\n{ "koKR" :\n "two" }', ['one', 'two']],
    // a number or null value is passed over, capitals are another key
    ['{"koKR": 5, "koKR": null, "KOKR": "no", "koKR": "yes"}', ['yes']],
    // koKR as a value is not a key
    ['{"enUS": "koKR", "x": "koKR"}', []],
    // a fragment that is no strict JSON; after an undecodable literal the scan goes on inside it
    ['garbage "koKR": "a\\tb" more "bad \\x "koKR": "c"', ['a\tb', 'c']],
    // a raw control character spoils the value
    ['{"koKR": "x\ty"}', []],
    // an unclosed quote starts nothing
    ['"koKR": "never closed', []],
    ['not json at all', []],
    // an escaped quote inside a value
    ['{"koKR": "say \\"hi\\""}', ['say "hi"']],
  ];
  for (const [text, expected] of cases) assert.deepEqual(extractJsonKeyValues(text, 'koKR'), expected, text);
  assert.deepEqual(extractJsonKeyValues('{"enUS": "E", "koKR": "K"}', 'enUS'), ['E']);
  // an unknown key means the default language
  assert.deepEqual(extractJsonKeyValues('{"koKR": "K"}', 'xxXX'), ['K']);
});

test('the new document: default colour before each value, an empty line between them', () => {
  const raw = '[\n {"id": 3, "koKR": "첫째\\n줄", "enUS": "x"},\n {"koKR": "\\\\u2060둘째"}\n]';
  const built = buildExtractedDocumentText(raw, 'koKR');
  assert.equal(built.count, 2);
  assert.equal(built.text, `${Y}c0첫째\n줄\n\n${Y}c0\u2060둘째`);
  // a string spread over real lines of the document is still one value
  assert.deepEqual(buildExtractedDocumentText('{"koKR": "a\nb"}', 'koKR'), { text: `${Y}c0a\nb`, count: 1 });
  assert.deepEqual(buildExtractedDocumentText('{"enUS": "a"}', 'koKR'), { text: '', count: 0 });
});

test('language keys and their option list', () => {
  assert.equal(JSON_KEY_EXTRACT_LANGUAGES.length, 13);
  assert.equal(normalizeJsonKeyExtractLanguage(' enUS '), 'enUS');
  assert.equal(normalizeJsonKeyExtractLanguage('enus'), 'koKR');
  const html = jsonKeyExtractLanguageOptionsHtml({ selected: 'zzZZ', defaultLanguage: 'zzZZ' });
  assert.match(html, /^<option value="koKR" selected>koKR \(기본값\)<\/option><option value="enUS">enUS<\/option>/);
  assert.equal((html.match(/<option /g) || []).length, 13);
});
