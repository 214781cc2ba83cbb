import { test } from 'node:test';
import assert from 'node:assert/strict';
import { editorCopyText, applyCopyUnicodeMode, planPlainTextPaste, planSelectionDelete } from '../../app/src/editMenu.js';
import { removeZeroWidthFromRawCode, glyphInsertForms } from '../../app/src/insertMenu.js';

const Y = '\u00FF';
const LIT = '\\n';
const DEFAULTS = { editorCopyIncludeColorCodes: true, editorCopyUnicodeMode: 'escape', editorCopyUseLineBreakLiterals: false };

test('copy text of the editor view follows the copy preferences in order', () => {
  const raw = `ab ${Y}c1word${Y}c0 cd\uE031${LIT}ef\\uE032`;
  // visible: "ab word cd\uE031\nef\uE032"
  const word = [3, 7];
  const cases = [
    [word, {}, `${Y}c1word`],
    [word, { editorCopyIncludeColorCodes: false }, 'word'],
    [[10, 11], {}, '\\uE031'],
    [[10, 11], { editorCopyUnicodeMode: 'omit' }, ''],
    [[10, 11], { editorCopyUnicodeMode: 'glyph' }, '\uE031'],
    [[7, 13], {}, ` cd\\uE031\ne`],
    [[7, 13], { editorCopyUseLineBreakLiterals: true }, ` cd\\uE031${LIT}e`],
    [[7, 13], { editorCopyIncludeColorCodes: false, editorCopyUseLineBreakLiterals: true }, ` cd\\uE031${LIT}e`],
    // an escape in the raw code is the code point it stands for
    [[12, 15], { editorCopyUnicodeMode: 'glyph' }, 'ef\uE032'],
    [[12, 15], { editorCopyUnicodeMode: 'omit' }, 'ef'],
    [[12, 15], { editorCopyIncludeColorCodes: false }, 'ef\\uE032'],
  ];
  for (const [[start, end], prefs, expected] of cases) {
    assert.equal(editorCopyText(raw, start, end, { ...DEFAULTS, ...prefs }), expected, JSON.stringify(prefs));
  }
  // real line feeds of the raw code come out as line feeds, or literals when asked
  assert.equal(editorCopyText('a\r\nb', 0, 3, DEFAULTS), 'a\nb');
  assert.equal(editorCopyText('a\nb', 0, 3, { ...DEFAULTS, editorCopyUseLineBreakLiterals: true }), `a${LIT}b`);
});

test('the unicode copy mode passes colour codes over whole', () => {
  assert.equal(applyCopyUnicodeMode(`${Y}c\uE000\uE000`, 'omit', { rawFragment: true }), `${Y}c\uE000`);
  assert.equal(applyCopyUnicodeMode(`${Y}c\\u2060`, 'omit', { rawFragment: true }), `${Y}c\\u2060`);
  assert.equal(applyCopyUnicodeMode('\uFF61x\u2060', 'escape'), '\\uFF61x\\u2060');
});

test('paste as text: fragment, caret and action type in both views', () => {
  const code = planPlainTextPaste({
    source: 'code', raw: 'ab\ncd', codeValue: 'ab\ncd', selection: { start: 4, end: 5 }, text: 'x\r\ny',
  });
  // the document's own line feeds become literals too
  assert.deepEqual(code, { rawCode: `ab${LIT}cx${LIT}y`, caret: 9, actionType: 'replace-selection' });

  const editor = planPlainTextPaste({ source: 'editor', raw: `${Y}c1abc`, selection: { start: 1, end: 2 }, text: 'XY' });
  assert.deepEqual(editor, { rawCode: `${Y}c1aXYc`, caret: 3, actionType: 'paste-plain-text' });

  const colored = planPlainTextPaste({
    source: 'editor', raw: `${Y}c1abc`, selection: { start: 3, end: 3 }, text: 'new', newInputDefaultColor: true,
  });
  assert.equal(colored.rawCode, `${Y}c1abc${Y}c0new`);
  assert.equal(colored.caret, 6);

  const kept = planPlainTextPaste({
    source: 'editor', raw: 'abc', selection: { start: 0, end: 0 }, text: `${Y}c1red`, newInputDefaultColor: true,
  });
  // a pasted colour code stays a colour code and gets no prefix
  assert.ok(kept.rawCode.startsWith(`${Y}c1red`), kept.rawCode);
  // blanks alone get no colour prefix
  assert.equal(planPlainTextPaste({ source: 'editor', raw: 'ab', selection: { start: 1, end: 1 }, text: '  ', newInputDefaultColor: true }).rawCode, 'a  b');
});

test('deleting a selection keeps the colour after it and places the caret at its start', () => {
  const editor = planSelectionDelete({ source: 'editor', raw: `a${Y}c1bc${Y}c2d`, selection: { start: 1, end: 2 } });
  assert.deepEqual(editor, { rawCode: `a${Y}c1c${Y}c2d`, caret: 1 });
  const code = planSelectionDelete({ source: 'code', codeValue: 'a\nbcd', selection: { start: 3, end: 4 } });
  assert.deepEqual(code, { rawCode: `a${LIT}bd`, caret: 4 });
});

test('removing every U+2060 counts escapes in either case and never breaks a colour code', () => {
  const cases = [
    [`a\u2060b\\U2060c`, 'abc', 2],
    [`x\\u2060\\u2060y`, 'xy', 2],
    [`${Y}c\\u2060A`, `${Y}c\\u2060A`, 0],
    [`${Y}c\u2060A\u2060`, `${Y}c\u2060A`, 1],
    ['\\u20601', '1', 1],
    ['plain', 'plain', 0],
  ];
  for (const [input, expected, removed] of cases) {
    assert.deepEqual(removeZeroWidthFromRawCode(input), { rawCode: expected, removed }, input);
  }
});

test('a code point is inserted as escapes in the code view and as the character in the editor view', () => {
  assert.deepEqual(glyphInsertForms('1F600'), {
    code: '1F600', codeLiteral: '\\uD83D\\uDE00', editorText: '\u{1F600}', label: 'U+1F600 입력',
  });
  assert.equal(glyphInsertForms('u+2060').codeLiteral, '\\u2060');
  assert.equal(glyphInsertForms('\\ue031').label, 'U+E031 입력');
  for (const bad of ['', 'D800', '110000', 'xyz', '1234567']) assert.equal(glyphInsertForms(bad), null, bad);
});
