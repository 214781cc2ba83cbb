// Every Korean text of the page has its English translation; both tables keep their file format.
// When this fails after adding Korean texts, add their rows to app/assets/English.lng (the message
// lists them) and run: node scripts/language-tables.mjs --write
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { scanJsLiterals, scanMarkupTexts } from '../harness/uiTexts.mjs';
import { TABLE_FILES, tableFormatProblems, untranslatedTexts, describeUntranslated, canonicalTableText, mergeTables } from '../../scripts/language-tables.mjs';

test('every Korean text of the markup and the page modules translates to English without Hangul', () => {
  const missing = untranslatedTexts();
  assert.ok(missing.length === 0, describeUntranslated(missing));
});

test('both language tables are in their file format, every pattern compiles', () => {
  for (const code of ['en', 'ko']) {
    const problems = tableFormatProblems(code, fs.readFileSync(TABLE_FILES[code]));
    assert.deepEqual(problems, [], `${TABLE_FILES[code]}:\n${problems.join('\n')}`);
  }
});

test('the format check finds what breaks the file format', () => {
  const good = { format: 'GLS_LANGUAGE_V1', locale: 'ko-KR', code: 'ko', name: '한국어', strings: { 가: '가' }, patterns: [], replacements: [], help: '' };
  const bytes = (text) => Buffer.from(text, 'utf8');
  assert.deepEqual(tableFormatProblems('ko', bytes(canonicalTableText(good))), []);
  const cases = [
    [bytes('\uFEFF' + canonicalTableText(good)), 'byte-order mark'],
    [bytes(canonicalTableText(good).replace(/\r\n/g, '\n')), 'line ends'],
    [bytes(JSON.stringify(good)), 'canonical layout'],
    [bytes(canonicalTableText({ ...good, strings: { 가: '나' } })), 'to itself'],
    [bytes(canonicalTableText({ ...good, strings: { ' 가': ' 가' } })), 'outer blanks'],
    [bytes(canonicalTableText({ ...good, patterns: [['^(가$', 'x']] })), 'does not compile'],
    [bytes(canonicalTableText({ ...good, patterns: [['가', 'x']] })), 'not anchored'],
    [bytes(canonicalTableText({ ...good, replacements: [['가']] })), 'pair of texts'],
    [bytes(canonicalTableText({ ...good, code: 'en' })), 'code is "en"'],
    [Buffer.from([0x7b, 0xff, 0x7d]), 'UTF-8'],
  ];
  for (const [input, fragment] of cases) {
    const problems = tableFormatProblems('ko', input).join('\n');
    assert.ok(problems.includes(fragment), `wanted "${fragment}" in: ${problems}`);
  }
  const reordered = JSON.stringify({ code: 'ko', ...good }, null, 2).replace(/\n/g, '\r\n') + '\r\n';
  assert.match(tableFormatProblems('ko', bytes(reordered)).join('\n'), /fields are \[code, format/);
});

test('the literal scanner reads strings, templates and markup as the page shows them', () => {
  const source = [
    "const a = '가\\'s \\u{1F600}\\n'; // '주석'",
    'const b = "나" + x / 2 + /다[\'"/]/.test(y); /* "주석" */',
    'const c = `라 ${n > 1 ? `마 ${m}` : \'바\'} 사`;',
    "const d = { e: '아' }; const f = g => `자${h}`;",
  ].join('\n');
  const found = scanJsLiterals(source).map((l) => [l.kind, l.text, l.line]);
  assert.deepEqual(found, [
    ['string', "가's 😀\n", 1],
    ['string', '나', 2],
    ['template', '마 3', 3],
    ['string', '바', 3],
    ['template', '라 3 사', 3],
    ['string', '아', 4],
    ['template', '자3', 4],
  ]);
  const markup = '<p title="제목 &amp; 끝">파일(<u>F</u>)</p><!-- <b>주석</b> --><div data-i18n-skip><i>건너뜀</i></div>'
    + '<textarea>문서</textarea><input placeholder="검색"><span class="x document-tab">탭 이름</span><b>끝</b>';
  assert.deepEqual(scanMarkupTexts(markup).map((t) => [t.kind, t.text]), [
    ['attribute title', '제목 & 끝'], ['text', '파일('], ['text', 'F'], ['text', ')'], ['attribute placeholder', '검색'], ['text', '끝'],
  ]);
});

test('merging two sides of a table keeps the rows both added and drops the rows one removed', () => {
  const table = (strings, patterns) => ({ format: 'GLS_LANGUAGE_V1', locale: 'en-US', code: 'en', name: 'English', strings, patterns, replacements: [], help: 'h' });
  const base = table({ 가: 'a', 나: 'b' }, [['^x$', 'x']]);
  const ours = table({ 가: 'a', 나: 'b', 다: 'c' }, [['^x$', 'x'], ['^y$', 'y']]);
  const theirs = { ...table({ 가: 'A', 라: 'd' }, [['^z$', 'z']]), help: 'new help' };
  assert.deepEqual(mergeTables(base, ours, theirs), { ...table({ 가: 'A', 다: 'c', 라: 'd' }, [['^y$', 'y'], ['^z$', 'z']]), help: 'new help' });
});
