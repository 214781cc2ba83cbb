import test from 'node:test';
import assert from 'node:assert/strict';
import * as c from '../../app/src/textCodec.js';

const BS = '\\';

test('line breaks', () => {
  assert.equal(c.normalizeNewlines('a\r\nb\rc\n\r\n'), 'a\nb\nc\n\n');
  assert.equal(c.normalizeNewlines(undefined), '');
  assert.equal(c.formatCopyLineBreaks('a\r\nb'), `a${BS}nb`);
  assert.equal(c.formatCopyLineBreaks('a\nb', 'yes'), `a${BS}nb`);
  assert.equal(c.formatCopyLineBreaks(`a${BS}nb\nc`, false), 'a\nb\nc');
});

test('document text and code text', () => {
  const doc = 'x\uE031\ny\u2060\uFF60\uFFC0\uF8FF\u{1F600}';
  const code = c.documentToCodeText(doc);
  assert.equal(code, `x${BS}uE031${BS}ny${BS}u2060${BS}uFF60\uFFC0${BS}uF8FF\u{1F600}`);
  assert.equal(c.codeTextToDocument(code), doc);
  assert.equal(c.documentToCodeText('a\r\nb'), `a${BS}nb`);
  const cases = [
    [`${BS}u00e9`, '\u00e9'],
    [`${BS}u123x`, `${BS}u123x`],
    [`a\nb`, 'a\nb'],
    [`${BS}${BS}n`, `${BS}\n`],
    [`\u00FFc${BS}n`, '\u00FFc\n'],
    [`${BS}uD83D${BS}uDE00`, '\u{1F600}'],
    [`${BS}U0041${BS}N`, `${BS}U0041${BS}N`],
  ];
  for (const [input, want] of cases) assert.equal(c.codeTextToDocument(input), want, input);
});

test('lines and offsets', () => {
  const text = 'ab\ncd\nef';
  assert.equal(c.countEditorLines(text), 3);
  assert.equal(c.countEditorLines(''), 1);
  assert.equal(c.countEditorLines('a\r\nb\r'), 3);
  const starts = [[1, 0], [2, 3], [3, 6], [9, 8], ['2x', 3], ['x', 0], [0, 0], [-4, 0]];
  for (const [line, want] of starts) assert.equal(c.lineStartOffset(text, line), want, String(line));
  assert.equal(c.lineEndOffset(text, 1), 2);
  assert.equal(c.lineEndOffset(text, 3), 8);
  assert.equal(c.lineEndOffset(text, 9), 8);
  const lines = [[0, 1], [2, 1], [3, 2], [8, 3], [99, 3], [-1, 1], ['x', 1]];
  for (const [offset, want] of lines) assert.equal(c.offsetToLineNumber(text, offset), want, String(offset));
});

test('editor line of a code offset', () => {
  const code = `ab${BS}ncd${BS}u000Aef${BS}${BS}ng`;
  const cases = [[0, 1], [2, 1], [3, 2], [4, 2], [9, 2], [10, 2], [13, 2], [15, 2], [16, 3], [99, 3]];
  for (const [offset, want] of cases) assert.equal(c.codeOffsetToEditorLine(code, offset), want, String(offset));
  // real line feeds do not count, and the text is not normalised
  assert.equal(c.codeOffsetToEditorLine('a\nb\r\n', 5), 1);
  // an escape is stepped over as a whole: its digits never start a literal
  assert.equal(c.codeOffsetToEditorLine(`${BS}u005C${BS}n`, 7), 2);
});
