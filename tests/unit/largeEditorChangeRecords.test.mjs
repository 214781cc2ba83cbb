import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedEnds, alignChangeToSelection } from '../../app/src/largeEditorViewport/changeRecords.js';

// The change the control made, from the window's text before and after and its selection before
// the input: inside a run of equal units the shared ends alone put it at the run's end.
test('a change inside a run of equal units is placed at the control\'s selection', () => {
  const cases = [
    // before, selection, input type, after, wanted [prefix, suffix]
    ['a\n\n\nb', [1, 1], 'deleteContentForward', 'a\n\nb', [1, 3]],
    ['a\n\n\nb', [3, 3], 'deleteContentBackward', 'a\n\nb', [2, 2]],
    ['xaay', [2, 2], 'insertText', 'xaaay', [2, 2]],
    ['x000y', [1, 3], 'insertText', 'x00y', [1, 2]],       // two zeros selected, one typed
    ['abab', [0, 2], 'insertText', 'aab', [0, 2]],
    ['a\n\n\nb', [1, 1], 'insertLineBreak', 'a\n\n\n\nb', [1, 4]],
    ['abc', [3, 3], 'deleteWordBackward', '', [0, 0]],
    // where the selection does not give the same text, the shared ends stand
    ['abcd', [0, 1], 'insertText', 'abXd', [2, 1]],
    ['aaaa', [0, 0], 'deleteContentBackward', 'aaa', [3, 0]],
    ['aaaa', [9, 9], 'deleteContentForward', 'aaa', [3, 0]],
  ];
  for (const [before, [start, end], type, after, [prefix, suffix]] of cases) {
    const ends = alignChangeToSelection(before, after, sharedEnds(before, after), { start, end }, type);
    assert.deepEqual(ends, { prefix, suffix }, JSON.stringify([before, start, end, type]));
    // whatever the ends, they describe the change
    const removed = before.length - ends.prefix - ends.suffix;
    assert.equal(before.slice(0, ends.prefix) + after.slice(ends.prefix, after.length - ends.suffix) + before.slice(ends.prefix + removed), after);
  }
  assert.deepEqual(alignChangeToSelection('a\n\nb', 'a\nb', { prefix: 2, suffix: 1 }, null, 'deleteContentForward'), { prefix: 2, suffix: 1 });
});

// The ends found from the control's selection alone are those the shared ends and the alignment
// give, for every edit a control can make at a selection or caret and for texts it does not explain.
test('the change read from the selection before the input is the one the texts\' shared ends give', async () => {
  const { controlChangeEnds } = await import('../../app/src/largeEditorViewport/changeRecords.js');
  let seed = 7;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const units = ['a', 'a', 'b', '\n', '\n', 'x'];
  const text = (n) => Array.from({ length: n }, () => units[random(units.length)]).join('');
  const types = ['insertText', 'insertLineBreak', 'deleteContentBackward', 'deleteContentForward', 'deleteWordBackward', 'insertFromPaste'];
  for (let i = 0; i < 4000; i += 1) {
    const before = text(random(9));
    let start = random(before.length + 1);
    let end = random(3) === 0 ? start : random(before.length + 1);
    if (end < start) [start, end] = [end, start];
    const type = types[random(types.length)];
    let after;
    if (random(8) === 0) {
      // a text the selection does not explain
      after = text(random(9));
    } else if (type.startsWith('delete')) {
      const backward = type.includes('Backward');
      const from = start < end ? start : Math.max(0, backward ? start - 1 - random(2) : start);
      const to = start < end ? end : Math.min(before.length, backward ? start : start + 1 + random(2));
      after = before.slice(0, from) + before.slice(to);
    } else {
      after = before.slice(0, start) + (type === 'insertLineBreak' ? '\n' : text(1 + random(3))) + before.slice(end);
    }
    const selection = random(10) === 0 ? null : { start: random(2) ? start : end, end: random(2) ? end : start };
    const want = alignChangeToSelection(before, after, sharedEnds(before, after), selection, type);
    assert.deepEqual(controlChangeEnds(before, after, selection, type), want, JSON.stringify([before, after, selection, type]));
  }
});
