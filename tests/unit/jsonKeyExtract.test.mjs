import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Worker } from 'node:worker_threads';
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

test('a value on the line after its key or its colon is found, with LF and with CR LF', () => {
  for (const lineEnd of ['\n', '\r\n']) {
    const lines = (...parts) => parts.join(lineEnd);
    const cases = [
      lines('{', '"koKR":', '"next line"', '}'),
      lines('{', '"koKR"', ': "next line"', '}'),
      lines('{ "koKR"', ':', '', '  "next line" }'),
    ];
    for (const raw of cases) {
      assert.deepEqual(buildExtractedDocumentText(raw, 'koKR'), { text: `${Y}c0next line`, count: 1 }, JSON.stringify(raw));
    }
    // in a file that mixes both layouts no entry is dropped
    const mixed = lines('[', '{"koKR": "one"},', '{', '  "koKR":', '  "two"', '},', '{"koKR": "three"}', ']');
    assert.deepEqual(buildExtractedDocumentText(mixed, 'koKR'), { text: `${Y}c0one\n\n${Y}c0two\n\n${Y}c0three`, count: 3 });
  }
  // a line break literal written in the document between the key and its value counts as one too
  assert.deepEqual(buildExtractedDocumentText('{"koKR":\\n"x"}', 'koKR'), { text: `${Y}c0x`, count: 1 });
});

// The scanner as the rule reads, literal by literal, each decoded by the JSON rules.
function referenceScan(text, wanted) {
  const skip = (i) => {
    for (;;) {
      if (i < text.length && /\s/.test(text[i])) i += 1;
      else if (text[i] === '\\' && text[i + 1] === 'n') i += 2;
      else return i;
    }
  };
  const read = (quote) => {
    let i = quote + 1;
    while (i < text.length && text[i] !== '"') i += text[i] === '\\' ? 2 : 1;
    if (i >= text.length) return null;
    try {
      return { end: i, value: JSON.parse(text.slice(quote, i + 1)) };
    } catch {
      return null;
    }
  };
  const values = [];
  let i = text.indexOf('"');
  while (i !== -1) {
    const key = read(i);
    if (!key) {
      i = text.indexOf('"', i + 1);
      continue;
    }
    let next = key.end + 1;
    const colon = skip(key.end + 1);
    if (text[colon] === ':') {
      const at = skip(colon + 1);
      if (key.value === wanted && text[at] === '"') {
        const value = read(at);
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

test('the scanner passes over undecodable literals exactly as reading them one by one would', () => {
  let seed = 12345;
  const rand = (n) => {
    seed = (seed * 48271) % 2147483647;
    return seed % n;
  };
  const atoms = ['"', '"', '\\', '\\', 'koKR', '"koKR"', ':', ' ', '\n', '\\n', '\\x', '\\u00e9', '\\u12', '\t', 'a', '{', ','];
  for (let round = 0; round < 4000; round += 1) {
    let text = '';
    for (let k = rand(24); k > 0; k -= 1) text += atoms[rand(atoms.length)];
    assert.deepEqual(extractJsonKeyValues(text, 'koKR'), referenceScan(text, 'koKR'), JSON.stringify(text));
  }
  // long literals, whose ends are searched another way: runs of escapes and plain text with few
  // bare quotes, in a value or not, with an entry after them
  const longAtoms = ['\\"', '\\\\', '\\\\"', 'plain text ', 'a', '\\', '\u0001', '\\u004', '\\u0041', '\\n', '\\x', '"'];
  for (let round = 0; round < 3000; round += 1) {
    let text = rand(2) ? '{"koKR": "' : '';
    for (let k = 20 + rand(120); k > 0; k -= 1) text += longAtoms[rand(rand(4) ? longAtoms.length - 1 : longAtoms.length)];
    if (rand(2)) text += '", "koKR": "next"}';
    assert.deepEqual(extractJsonKeyValues(text, 'koKR'), referenceScan(text, 'koKR'), JSON.stringify(text));
  }
  // where the scan of a long literal changes its way of reading: every kind of unit right there
  const units = ['a', '\\\\', '\\"', '\\n', '\u0001', '\\u004', '\\x', '\\u0041'];
  for (let pad = 56; pad <= 72; pad += 1) {
    for (const before of units) {
      for (const after of units) {
        for (const end of ['"', '\\\\"', '\\\\\\\\"']) {
          const text = `{"koKR": "${'a'.repeat(pad)}${before}${after}${end}, "koKR": "next"}`;
          assert.deepEqual(extractJsonKeyValues(text, 'koKR'), referenceScan(text, 'koKR'), JSON.stringify(text));
        }
      }
    }
  }
  // a key written with escapes is the key it decodes to
  assert.deepEqual(extractJsonKeyValues('{"ko\\u004BR": "x", "\\u006boKR" : "y", "koKR\\u0000": "z"}', 'koKR'), ['x', 'y']);
});

// Runs one extraction in a worker and gives up after the deadline, so that a scan that never
// ends in reasonable time fails the test instead of holding it.
function extractionTime(source, deadlineMs) {
  const url = new URL('../../app/src/jsonKeyExtract.js', import.meta.url).href;
  const worker = new Worker(`
    const { parentPort, workerData } = require('node:worker_threads');
    import(workerData.url).then(({ buildExtractedDocumentText }) => {
      const t0 = performance.now();
      const built = buildExtractedDocumentText(workerData.source, 'koKR');
      parentPort.postMessage({ ms: performance.now() - t0, count: built.count });
    });`, { eval: true, workerData: { url, source } });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      worker.terminate();
      resolve(null);
    }, deadlineMs);
    worker.once('message', (result) => {
      clearTimeout(timer);
      worker.terminate();
      resolve(result);
    });
    worker.once('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
  });
}

test('runs of quote and backslash are read in one pass, not once from every quote', async () => {
  // two megabytes of "\ would take hours when every quote rescans the rest of the text
  for (const hostile of ['"\\'.repeat(1 << 20), '"\\x'.repeat(700000) + '"', '{"koKR": "ok"} ' + '"\\x"'.repeat(500000)]) {
    const result = await extractionTime(hostile, 20000);
    assert.ok(result, `no answer within 20 s for ${hostile.length.toLocaleString('en-US')} units`);
  }
});

test('language keys and their option list', () => {
  assert.equal(JSON_KEY_EXTRACT_LANGUAGES.length, 13);
  assert.equal(normalizeJsonKeyExtractLanguage(' enUS '), 'enUS');
  assert.equal(normalizeJsonKeyExtractLanguage('enus'), 'koKR');
  const html = jsonKeyExtractLanguageOptionsHtml({ selected: 'zzZZ', defaultLanguage: 'zzZZ' });
  assert.match(html, /^<option value="koKR" selected>koKR \(기본값\)<\/option><option value="enUS">enUS<\/option>/);
  assert.equal((html.match(/<option /g) || []).length, 13);
});
