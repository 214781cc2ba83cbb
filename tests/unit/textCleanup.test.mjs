import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  buildTextCleanupResult, textCleanupSummary, normalizeTextCleanupOptions, emptyTextCleanupStats,
  hasAnyTextCleanupOption,
} from '../../app/src/textCleanupCore.js';

const Y = '\u00FF';
const LIT = '\\n';

// [name, input, options, expected text, expected non-zero stats]
const CASES = [
  ['line trims keep the colour codes where they were',
    `${Y}c1  A  ${LIT}   ${Y}c2B`, { trimLineStart: true, trimLineEnd: true },
    `${Y}c1A${LIT}${Y}c2B`, { lineStart: 5, lineEnd: 2 }],
  ['line trims leave tabs unless asked',
    '\t A \t\nB', { trimLineStart: true, trimLineEnd: true }, '\t A \t\nB', { lineStart: 0, lineEnd: 0 }],
  ['line trims with tabs',
    '\t A \t\n\tB', { trimLineStart: true, trimLineEnd: true, includeTabsInLineTrim: true }, 'A\nB',
    { lineStart: 3, lineEnd: 2 }],
  ['document edges pass over colour codes, take blanks and both kinds of line break',
    `${Y}c1 ${LIT}\t\nA B\n ${LIT}${Y}c2 `, { trimDocumentEdges: true }, `${Y}c1A B${Y}c2`, { documentEdges: 8 }],
  ['an escaped no-break space is a space character',
    'A\\u00A0', { trimLineEnd: true }, 'A', { lineEnd: 1 }],
  ['removeEol takes literals and real line feeds, never an escape of a line feed',
    `A${LIT}B\nC\\u000AD`, { removeEol: true }, 'ABC\\u000AD', { eolRemoved: 2 }],
  ['duplicate line breaks across a colour code',
    `\n${Y}c3\n`, { removeDuplicateEol: true }, `\n${Y}c3`, { duplicateEolRemoved: 1 }],
  ['a space breaks a run of line breaks',
    '\n \n', { removeDuplicateEol: true }, '\n \n', {}],
  ['removeEol wins over removeDuplicateEol',
    '\n\n', { removeEol: true, removeDuplicateEol: true }, '', { eolRemoved: 2 }],
  ['collapse: a no-break space and a space become one space',
    'A\u00A0 B', { collapseSpaces: true }, 'A B', { spacesCollapsed: 1 }],
  ['collapse: a lone no-break space stays, a colour code does not break a run',
    `A\u00A0B ${Y}c1  C`, { collapseSpaces: true }, `A\u00A0B ${Y}c1C`, { spacesCollapsed: 2 }],
  ['removeSpaces wins over collapse and leaves U+2000 to U+200A',
    'a \u3000b\u2002', { removeSpaces: true, collapseSpaces: true }, 'ab\u2002', { spacesRemoved: 2 }],
  ['zero-width removal takes the character and its escape, never a colour code',
    `A\u2060B\\u2060C${Y}c\u2060D`, { removeZeroWidth: true }, `ABC${Y}c\u2060D`, { zeroWidthRemoved: 2 }],
  ['unsafe characters',
    `a\u200Bb\u00ADc\uFEFFd\u2028e\\u200Bf\u2060g\u{1F600}h\uD83Di\u00A0j\tk\u2003`,
    { cleanupUnsafe: true }, `abcd\ne\\u200Bf\u2060g\u{1F600}hi j\tk\u2003`, { unsafeRemoved: 4, unsafeReplaced: 2 }],
  ['unsafe: a lone low surrogate and control characters go, a colour code stays',
    `${Y}c\u0001\uDE00x\u0007\u009F\u202E`, { cleanupUnsafe: true }, `${Y}c\u0001x`, { unsafeRemoved: 4 }],
  ['a line feed made from U+2028 survives removeEol, white space made here is not collapsed',
    `A\u2028B \u200B C${LIT}`, { cleanupUnsafe: true, removeEol: true, collapseSpaces: true },
    'A\nB  C', { eolRemoved: 1, unsafeReplaced: 1, unsafeRemoved: 1 }],
  ['tabs replaced by colour codes as typed',
    'A\tB\\u0009C', { replaceTabs: true, tabReplacement: `${Y}c1---${Y}c0` },
    `A${Y}c1---${Y}c0B${Y}c1---${Y}c0C`, { tabsReplaced: 2 }],
  ['an empty replacement removes and counts as removal',
    'A\tB', { replaceTabs: true, tabReplacement: '' }, 'AB', { tabsRemoved: 1 }],
  ['removeTabs wins over replaceTabs',
    'A\tB', { removeTabs: true, replaceTabs: true, tabReplacement: 'x' }, 'AB', { tabsRemoved: 1 }],
];

test('the clean-up pipeline, case by case', () => {
  for (const [name, input, options, expected, counts] of CASES) {
    const result = buildTextCleanupResult(input, options);
    assert.equal(result.text, expected, name);
    assert.equal(result.changed, expected !== input, name);
    const wanted = { ...emptyTextCleanupStats(), ...counts };
    assert.deepEqual(result.stats, wanted, name);
  }
});

// Every option next to lone "ÿ" and backslash units: where a removal or a replacement would make
// one of them a colour code, a literal or an escape with what follows, a repeat of the colour in
// force keeps them apart and is counted; the visible text is always the input's minus what was
// removed. [option set, input, expected text, expected non-zero stats]
const APART = [
  [{ cleanupUnsafe: true }, `${Y}\u200Bc1x`, `${Y}${Y}c0c1x`, { unsafeRemoved: 1, separatorsKept: 1 }],
  [{ cleanupUnsafe: true }, `${Y}c3\\\u200Bnb`, `${Y}c3\\${Y}c3nb`, { unsafeRemoved: 1, separatorsKept: 1 }],
  [{ cleanupUnsafe: true }, `\\\u00A0n\\\u2028n`, '\\ n\\\nn', { unsafeReplaced: 2 }],
  [{ removeSpaces: true }, 'a\\ nb', `a\\${Y}c0nb`, { spacesRemoved: 1, separatorsKept: 1 }],
  [{ collapseSpaces: true }, 'a\\  nb', 'a\\ nb', { spacesCollapsed: 1 }],
  [{ removeZeroWidth: true }, '\\\u2060u0041', `\\${Y}c0u0041`, { zeroWidthRemoved: 1, separatorsKept: 1 }],
  [{ removeZeroWidth: true }, '\\u0\\u2060041', `\\${Y}c0u0041`, { zeroWidthRemoved: 1, separatorsKept: 1 }],
  [{ removeEol: true }, 'C:\\\nnew folder', `C:\\${Y}c0new folder`, { eolRemoved: 1, separatorsKept: 1 }],
  [{ removeEol: true }, `${Y}\\n${Y}c2c1`, `${Y}${Y}c2c1`, { eolRemoved: 1 }],
  [{ removeDuplicateEol: true }, '\\\n\nn', '\\\nn', { duplicateEolRemoved: 1 }],
  [{ trimLineStart: true, trimLineEnd: true }, '\\ \n  nb \\ ', '\\\nnb \\', { lineStart: 2, lineEnd: 2 }],
  [{ trimDocumentEdges: true }, ` \\ n${Y} `, `\\ n${Y}`, { documentEdges: 2 }],
  [{ removeTabs: true }, '\\\tn\\\t\tu00e9', `\\${Y}c0n\\${Y}c0u00e9`, { tabsRemoved: 3, separatorsKept: 2 }],
  [{ replaceTabs: true, tabReplacement: '\\' }, 'x\tnb', `x\\${Y}c0nb`, { tabsReplaced: 1, separatorsKept: 1 }],
  [{ replaceTabs: true, tabReplacement: `${Y}c` }, `${Y}c4x\t1`, `${Y}c4x${Y}${Y}c4c1`, { tabsReplaced: 1, separatorsKept: 1 }],
  [{ replaceTabs: true, tabReplacement: `${Y}c5\\` }, 'x\tn', `x${Y}c5\\${Y}c5n`, { tabsReplaced: 1, separatorsKept: 1 }],
  [{ replaceTabs: true, tabReplacement: 'n' }, '\\\t', `\\${Y}c0n`, { tabsReplaced: 1, separatorsKept: 1 }],
];

test('no option joins lone units into a colour code, a literal or an escape', () => {
  for (const [options, input, expected, counts] of APART) {
    const name = `${JSON.stringify(options)} on ${JSON.stringify(input)}`;
    const result = buildTextCleanupResult(input, options);
    assert.equal(result.text, expected, name);
    assert.deepEqual(result.stats, { ...emptyTextCleanupStats(), ...counts }, name);
  }
  // the summary says so
  assert.equal(textCleanupSummary({ ...emptyTextCleanupStats(), unsafeRemoved: 1, separatorsKept: 1 }),
    '불필요한 문자열 정리: 제거 1개\n글자가 합쳐지지 않게 넣은 색상코드: 1개');
});

test('line feeds are normalised first and unchanged input reports no change', () => {
  const result = buildTextCleanupResult('A\r\nB', { removeTabs: true });
  assert.equal(result.text, 'A\nB');
  assert.equal(result.changed, false);
  assert.deepEqual(buildTextCleanupResult('', { trimDocumentEdges: true }).stats, emptyTextCleanupStats());
});

test('options are filled in and the exclusive pairs resolved', () => {
  const options = normalizeTextCleanupOptions({ removeSpaces: true, collapseSpaces: true, tabReplacement: 5, junk: true });
  assert.equal(options.collapseSpaces, false);
  assert.equal(options.tabReplacement, '5');
  assert.equal('junk' in options, false);
  assert.equal(hasAnyTextCleanupOption({ includeTabsInLineTrim: true, tabReplacement: 'x' }), false);
  assert.equal(hasAnyTextCleanupOption({ cleanupUnsafe: true }), true);
});

test('the summary lists the non-zero counts in order, grouped by thousands', () => {
  assert.equal(textCleanupSummary(emptyTextCleanupStats()), '변경된 항목 없음');
  const stats = { ...emptyTextCleanupStats(), tabsReplaced: 2, lineStart: 1234, unsafeReplaced: 3 };
  assert.equal(textCleanupSummary(stats), '행 시작: 1,234개\n탭 문자 교체: 2개\n불필요한 문자열 정리: 치환 3개');
  const both = { ...emptyTextCleanupStats(), unsafeRemoved: 1, unsafeReplaced: 2, documentEdges: 4 };
  assert.equal(textCleanupSummary(both), '양쪽 끝 공백: 4개\n불필요한 문자열 정리: 제거 1개, 치환 2개');
});
