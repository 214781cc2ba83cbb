import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  mergeEditorVisibleTextIntoRawCode as merge,
  classifyInput,
  diffSpan,
  mapTypedOffsetToVisible,
  rewriteCodeLineFeeds,
  insertionFormsToken,
  buildCompositionRawCode,
  buildPastePayload,
  replacementFragment,
  editorScrollBarAt,
  shouldRecordPointerIntent,
  caretOffsetAtPoint,
  horizontalRevealTarget,
  rebaseCommandText,
  RECENT_COMPOSITION_WINDOW_MS,
} from '../../app/src/syncViews.js';
import { mergeEditorInput } from '../../app/src/syncViews/textMerge.js';

const Y = '\u00ff';
const sel = (start, end = start) => ({ start, end });

test('input classification', () => {
  const cases = [
    ['insertText', 'a', true, false, 'preserve', 'typing'],
    ['insertText', '\n', false, true, 'preserve', 'typing'],
    ['insertCompositionText', '한', true, false, 'preserve', 'typing'],
    ['insertReplacementText', 'x', true, false, 'preserve', 'typing'],
    ['', 'x', true, false, 'preserve', 'typing'],
    ['insertParagraph', null, false, true, 'preserve', 'insertParagraph'],
    ['insertLineBreak', null, false, true, 'preserve', 'insertLineBreak'],
    ['insertFromPaste', 'x', false, true, 'collapse-end', 'insertFromPaste'],
    ['insertFromDrop', 'x', false, true, 'collapse-end', 'insertFromDrop'],
    ['deleteContentBackward', null, false, true, 'collapse-start', 'deleteContentBackward'],
    ['deleteByCut', null, false, true, 'collapse-start', 'deleteByCut'],
    ['historyUndo', null, false, true, 'preserve', 'historyUndo'],
    ['formatBold', null, false, true, 'preserve', 'formatBold'],
    ['', '', false, true, 'preserve', 'input-command'],
  ];
  for (const [type, data, typingLike, boundary, restoreMode, actionType] of cases) {
    assert.deepEqual(classifyInput(type, data), { typingLike, boundary, restoreMode, actionType }, `${type}/${data}`);
  }
});

test('diff span: common prefix, then suffix of the rest', () => {
  assert.deepEqual(diffSpan('abcd', 'abXd'), { start: 2, beforeEnd: 3, afterEnd: 3 });
  assert.deepEqual(diffSpan('aaa', 'aa'), { start: 2, beforeEnd: 3, afterEnd: 2 });
  assert.deepEqual(diffSpan('same', 'same'), { start: 4, beforeEnd: 4, afterEnd: 4 });
});

test('merging typed text into the raw code', () => {
  const cases = [
    // [previous raw, editor text after the change, input type, data, before-selection, expected raw]
    ['ab', 'aXb', 'insertText', 'X', sel(1), 'aXb'],
    [`a${Y}c1b`, 'aXb', 'insertText', 'X', sel(1), `a${Y}c1Xb`],
    [`${Y}c1ab`, 'b', 'deleteContentBackward', null, sel(1), `${Y}c1b`],
    // a selection holding colour codes is removed with them
    [`a${Y}c1b${Y}c2c${Y}c0d`, 'ad', 'deleteContentBackward', null, sel(1, 3), 'ad'],
    // the colour of the text after a deleted range stays
    [`a${Y}c1bc${Y}c2d`, 'ad', 'deleteContentBackward', null, sel(1, 3), `a${Y}c2d`],
    // Ctrl+Backspace: the control removed a whole word
    ['one two', 'one ', 'deleteWordBackward', null, sel(7), 'one '],
    // Backspace after a character outside the BMP removes both units
    ['a\u{1F600}', 'a', 'deleteContentBackward', null, sel(3), 'a'],
    // Enter in the editor enters \n, real line feeds elsewhere stay
    ['ab\ncd', 'a\nb\ncd', 'insertLineBreak', null, sel(1), 'a\\nb\ncd'],
    ['ab', 'a\nb', 'insertParagraph', null, sel(1), 'a\\nb'],
    // typed raw code stays raw code
    [`${Y}`, `${Y}c`, 'insertText', 'c', sel(1), `${Y}c`],
    [`${Y}c`, `${Y}c1`, 'insertText', '1', sel(2), `${Y}c1`],
    ['ab\\', 'ab\\n', 'insertText', 'n', sel(3), 'ab\\n'],
    // a drop away from the caret: found by comparing the texts
    ['abcdef', 'abXYcdef', 'insertFromDrop', null, sel(5), 'abXYcdef'],
    // unchanged text leaves the raw code alone
    [`a${Y}c1b`, 'ab', 'insertText', '', sel(1), `a${Y}c1b`],
    // a composition replaced by an empty string removes the selection
    ['abc', 'ac', 'insertCompositionText', '', sel(1, 2), 'ac'],
    // anything else: the span that differs
    ['abc', 'aZc', 'formatBold', null, sel(0), 'aZc'],
  ];
  for (const [prev, text, inputType, data, beforeSelection, expected] of cases) {
    assert.equal(merge(prev, text, { inputType, data, beforeSelection }), expected, `${JSON.stringify(prev)} ${inputType}`);
  }
});

test('colour input option gives typed text the default colour', () => {
  const out = merge(`${Y}c1ab`, 'aXb', { inputType: 'insertText', data: 'X', beforeSelection: sel(1), newInputDefaultColor: true });
  assert.equal(out, `${Y}c1a${Y}c0Xb`);
  assert.equal(replacementFragment('a\nb', false), 'a\\nb');
  assert.equal(replacementFragment('   ', true), '   ', 'blanks take no colour');
  assert.equal(replacementFragment('', true), '');
});

test('large plain fast path patches the string directly', () => {
  const prev = 'x'.repeat(50) + 'yy';
  const opts = (inputType, data, s, e = s) => ({ inputType, data, beforeSelection: sel(s, e), largePlain: true });
  assert.equal(merge(prev, prev.slice(0, 50) + 'Q' + prev.slice(50), opts('insertText', 'Q', 50)), prev.slice(0, 50) + 'Q' + 'yy');
  assert.equal(merge(prev, prev.slice(0, 49) + prev.slice(50), opts('deleteContentBackward', null, 50)), 'x'.repeat(49) + 'yy');
  assert.equal(merge(prev, prev.slice(0, 50) + prev.slice(51), opts('deleteContentForward', null, 50)), 'x'.repeat(50) + 'y');
  // data empty: the inserted part comes from the control's text
  assert.equal(merge('abc', 'aZZc', opts('insertCompositionText', '', 1, 2)), 'aZZc');
  // data with a backslash leaves the fast path: \n becomes a line break literal as typed
  assert.equal(merge('ab', 'a\\b', opts('insertText', '\\', 1)), 'a\\b');
});

test('typed offsets counted in visible units', () => {
  assert.equal(mapTypedOffsetToVisible(`ab${Y}c1`, 5), 2);
  assert.equal(mapTypedOffsetToVisible('a\\nb', 3), 2);
  assert.equal(mapTypedOffsetToVisible('a\\u0041b', 7), 2);
  assert.equal(mapTypedOffsetToVisible(`a${Y}c`, 3), 3, 'an unfinished code counts per unit');
  assert.equal(mapTypedOffsetToVisible('a\\u00', 5), 5);
});

test('code view line-feed rule', () => {
  assert.deepEqual(rewriteCodeLineFeeds('a\nbX\nc', 4), { text: 'a\\nbX\\nc', caret: 5 });
  assert.deepEqual(rewriteCodeLineFeeds('a\r\nb', 3), { text: 'a\\nb', caret: 4 });
  assert.equal(rewriteCodeLineFeeds('plain').text, 'plain');
});

test('seam check: inserted text that completes a token with its neighbours', () => {
  assert.equal(insertionFormsToken(`ab${Y}`, 3, 'c1'), true);
  assert.equal(insertionFormsToken(`ab${Y}`, 3, '한'), false);
  assert.equal(insertionFormsToken('ab\\', 3, 'n'), true);
  assert.equal(insertionFormsToken('a\\u00', 5, 'ff'), true);
  assert.equal(insertionFormsToken(`${Y}c1ab`, 4, 'x'), false);
});

test('composition commit builders', () => {
  const big = 'k'.repeat(100);
  // plain range builder
  const plain = buildCompositionRawCode(big, sel(50), big.slice(0, 50) + '한' + big.slice(50), { large: true, rawPlain: true, caret: 51 });
  assert.deepEqual([plain.builder, plain.direct, plain.rawCode], ['plain-range', true, big.slice(0, 50) + '한' + big.slice(50)]);
  // local guard builder in a coloured document
  const coloured = `${Y}c1${big}`;
  const local = buildCompositionRawCode(coloured, sel(50), big.slice(0, 50) + '한' + big.slice(50), { large: true, rawPlain: false, caret: 51 });
  assert.deepEqual([local.builder, local.rawCode], ['local-guard', `${Y}c1` + big.slice(0, 50) + '한' + big.slice(50)]);
  // the viewport's record of the whole composition, for exactly these texts, stands for the guards
  const odd = big.slice(0, 45) + 'zzzzz' + '한' + big.slice(50);
  const record = { baseDoc: big, doc: odd, start: 50, removedEnd: 50, inserted: '한' };
  const recorded = buildCompositionRawCode(coloured, sel(50), odd, { large: true, rawPlain: false, caret: 51, compositionChange: record });
  assert.deepEqual([recorded.builder, recorded.rawCode], ['local-guard', `${Y}c1` + big.slice(0, 50) + '한' + big.slice(50)]);
  const otherText = buildCompositionRawCode(coloured, sel(50), odd, { large: true, rawPlain: false, caret: 51, compositionChange: { ...record, doc: 'another text' } });
  assert.equal(otherText.builder, 'model-merge', 'a record of another text leaves it to the guards');
  // the raw span each direct builder replaced, for the undo step
  assert.deepEqual(plain.change, { start: 50, removedEnd: 50, insertedLength: 1, inserted: '한' });
  assert.deepEqual(local.change, { start: 53, removedEnd: 53, insertedLength: 1, inserted: '한' });
  // a syllable after a lone ÿ is built directly; a c after it is left to the model merge
  const lone = `${big}${Y}${big}`;
  const visibleLone = lone; // a lone ÿ is visible
  const korean = buildCompositionRawCode(lone, sel(101), visibleLone.slice(0, 101) + '한' + visibleLone.slice(101), { large: true, rawPlain: false, caret: 102 });
  assert.equal(korean.builder, 'local-guard');
  const letter = buildCompositionRawCode(lone, sel(101), visibleLone.slice(0, 101) + 'c' + visibleLone.slice(101), { large: true, rawPlain: false, caret: 102 });
  assert.equal(letter.builder, 'model-merge');
  assert.equal(letter.rawCode, `${big}${Y}c${big}`);
  // outside large-document mode the model merge decides
  const normal = buildCompositionRawCode('ab', sel(1), 'a한b', { large: false });
  assert.deepEqual([normal.builder, normal.rawCode], ['model-merge', 'a한b']);
  // the guards refuse an unexpected neighbourhood
  const guarded = buildCompositionRawCode(big, sel(50), big.slice(0, 40) + 'z' + big.slice(41, 50) + '한' + big.slice(50), { large: true, rawPlain: true, caret: 51 });
  assert.equal(guarded.builder, 'model-merge');
});

test('a typed key in a large document is merged from the viewport record of exactly that editor text', () => {
  const visible = 'k'.repeat(200);
  const prev = `${Y}c1${visible}`;
  const typed = `${visible.slice(0, 80)}x${visible.slice(80)}`;
  const options = (nativeChange) => ({ inputType: 'insertText', data: 'x', beforeSelection: sel(80), large: true, previousNormal: true, lineFeedsNormal: true, nativeChange });
  const expected = `${Y}c1${visible.slice(0, 80)}x${visible.slice(80)}`;
  const record = { doc: typed, start: 80, removedEnd: 80, inserted: 'x', windowText: typed.slice(0, 120) };
  // the record stands for the guards around the caret: an editor text they would refuse still merges
  const odd = `${visible.slice(0, 77)}zzzx${visible.slice(80)}`;
  const cases = [
    ['record of the text', typed, record, 'large-local-insert'],
    ['no record: the guards decide', typed, null, 'large-local-insert'],
    ['record of exactly this text', odd, { ...record, doc: odd }, 'large-local-insert'],
    ['record of another text', odd, record, 'insert-data'],
    ['record of another insertion', typed, { ...record, inserted: 'y' }, 'large-local-insert'],
    ['guards refusing, no record', odd, null, 'insert-data'],
  ];
  for (const [label, editorText, nativeChange, path] of cases) {
    const result = mergeEditorInput(prev, editorText, options(nativeChange));
    assert.equal(result.rawCode, expected, label);
    assert.equal(result.path, path, label);
  }
});

test('paste payload labels', () => {
  assert.deepEqual(buildPastePayload('a\nb', ''), { rawFragment: 'a\\nb', label: '붙여넣기', actionType: 'paste-plain-document' });
  assert.deepEqual(buildPastePayload(`${Y}c1red`, ''), { rawFragment: `${Y}c1red`, label: '색상 코드 포함 붙여넣기', actionType: 'paste-colored-document' });
  assert.equal(buildPastePayload('', ''), null);
  const html = buildPastePayload('plain', '<b>plain</b>');
  assert.ok(html && ['paste-html', 'paste-external-color'].includes(html.actionType));
});

test('scroll-bar press: band as wide as the bar, at least 12 px, only where the content overflows', () => {
  const box = (over = {}) => ({
    rect: { left: 0, top: 0, right: 200, bottom: 100 },
    clientWidth: 185, clientHeight: 85, offsetWidth: 200, offsetHeight: 100,
    scrollWidth: 500, scrollHeight: 900, border: { left: 0, right: 0, top: 0, bottom: 0 },
    ...over,
  });
  const cases = [
    ['on the vertical bar', 195, 50, box(), 'vertical'],
    ['just left of the bar', 184, 50, box(), ''],
    ['on the horizontal bar', 50, 95, box(), 'horizontal'],
    ['content', 50, 50, box(), ''],
    ['outside the box', 250, 50, box(), ''],
    ['no vertical overflow', 195, 50, box({ scrollHeight: 85 }), ''],
    ['no horizontal overflow', 50, 95, box({ scrollWidth: 185 }), ''],
    // overlay scroll bars take no room: the band is still 12 px
    ['overlay bar, 12 px band', 189, 50, box({ clientWidth: 200, clientHeight: 100 }), 'vertical'],
    ['overlay bar, outside the band', 187, 50, box({ clientWidth: 200, clientHeight: 100 }), ''],
    ['border counted out', 188, 50, box({ clientWidth: 181, border: { left: 2, right: 2, top: 0, bottom: 0 } }), 'vertical'],
  ];
  for (const [name, x, y, metrics, expected] of cases) assert.equal(editorScrollBarAt(x, y, metrics), expected, name);
  assert.equal(editorScrollBarAt(1, 1, null), '');
});

test('pointer intent: only in large mode, on the content, around a composition commit', () => {
  const base = { large: true, onContent: true, pointerSelectionActive: false, commitPending: false, compositionRunning: false, lastCompositionEndAt: 0, at: 10000 };
  const cases = [
    ['nothing composed', {}, false],
    ['commit pending', { commitPending: true }, true],
    ['composition running', { compositionRunning: true }, true],
    ['just ended', { lastCompositionEndAt: 10000 - RECENT_COMPOSITION_WINDOW_MS }, true],
    ['ended too long ago', { lastCompositionEndAt: 10000 - RECENT_COMPOSITION_WINDOW_MS - 1 }, false],
    ['normal mode', { large: false, commitPending: true }, false],
    ['scroll bar', { onContent: false, commitPending: true }, false],
    ['native drag owns the selection', { pointerSelectionActive: true, commitPending: true }, false],
  ];
  for (const [name, over, expected] of cases) assert.equal(shouldRecordPointerIntent({ ...base, ...over }), expected, name);
});

test('caret under a press point: row from the kept scroll, column by nearest boundary', () => {
  const measure = (text) => text.length * 10;
  const value = 'abcdef\nxy\n\nlast line';
  const layout = { boxLeft: 100, boxTop: 50, scrollTop: 0, scrollLeft: 0, paddingTop: 8, paddingLeft: 10, lineHeight: 20 };
  const at = (x, y, over = {}) => caretOffsetAtPoint(value, x, y, { ...layout, ...over }, measure);
  assert.equal(at(110, 60), 0, 'start of the first line');
  assert.equal(at(110 + 24, 60), 2, 'nearer to the left boundary');
  assert.equal(at(110 + 26, 60), 3, 'nearer to the right boundary');
  assert.equal(at(110 + 25, 60), 2, 'a tie keeps the left boundary');
  assert.equal(at(500, 60), 6, 'past the end of a line: its end');
  assert.equal(at(20, 60), 0, 'left of the padding: column 0');
  assert.equal(at(110 + 10, 50 + 8 + 20), 8, 'second row');
  assert.equal(at(300, 50 + 8 + 40), 10, 'empty row');
  assert.equal(at(110, 50 + 8 + 400), value.length, 'below the last row: end of the text');
  assert.equal(at(110 + 10, 60, { scrollTop: 20 }), 8, 'the kept scroll top moves the row');
  assert.equal(at(110, 50 + 8 + 60, { scrollLeft: 40 }), 15, 'the kept scroll left moves the column');
  // a surrogate pair is never split
  const emoji = caretOffsetAtPoint('a\u{1F600}b', 110 + 20, 60, layout, measure);
  assert.notEqual(emoji, 2);
});

test('horizontal caret reveal: only outside the view narrowed by 12 px', () => {
  const cases = [
    ['in sight', 300, 0, 800, null],
    ['near the right edge', 795, 0, 800, 395],
    ['left of the view', 100, 600, 800, 0],
    ['inside the left margin', 605, 600, 800, 205],
    ['a change under 1 px', 106, 100.5, 10, null],
  ];
  for (const [name, x, left, width, expected] of cases) assert.equal(horizontalRevealTarget(x, left, width), expected, name);
});

test('a command made from the text before a commit keeps the committed text', () => {
  const cases = [
    ['command after the commit', 'abcdef', 'ab한cdef', 'abcdeX', 'ab한cdeX'],
    ['command before the commit', 'abcdef', 'abcd한ef', 'Xbcdef', 'Xbcd한ef'],
    ['both at the same caret: the composed text first', 'abcd', 'ab한cd', 'abXcd', 'ab한Xcd'],
    ['repeated characters', 'kkkkkkkk', 'kkkkk마kkk', '!kkkkkkkk', '!kkkkk마kkk'],
    ['overlapping changes', 'abcdef', 'ab한def', 'aXf', null],
  ];
  for (const [name, base, ours, theirs, expected] of cases) assert.equal(rebaseCommandText(base, ours, theirs), expected, name);
});
