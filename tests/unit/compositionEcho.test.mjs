import test from 'node:test';
import assert from 'node:assert/strict';
import { createCompositionEchoGuard } from '../../app/src/syncViews/compositionEcho.js';

test('only a plain insert that repeats the text just committed, in the same view and soon, is an echo', () => {
  let clock = 0;
  const view = {};
  const other = {};
  const guard = () => createCompositionEchoGuard({ now: () => clock, windowMs: 1500 });
  const cases = [
    ['the echo', (g) => g.compositionEnded(view, '하'), [view, 'insertText', '하', false], true],
    ['other text', (g) => g.compositionEnded(view, '하'), [view, 'insertText', '가', false], false],
    ['other view', (g) => g.compositionEnded(view, '하'), [other, 'insertText', '하', false], false],
    ['still composing', (g) => g.compositionEnded(view, '하'), [view, 'insertText', '하', true], false],
    ['another input type', (g) => g.compositionEnded(view, '하'), [view, 'insertCompositionText', '하', false], false],
    ['a key in between', (g) => { g.compositionEnded(view, '하'); g.interrupted(); }, [view, 'insertText', '하', false], false],
    ['an empty commit', (g) => g.compositionEnded(view, ''), [view, 'insertText', '', false], false],
    ['too late', (g) => { g.compositionEnded(view, '하'); clock += 1501; }, [view, 'insertText', '하', false], false],
  ];
  for (const [name, setup, args, expected] of cases) {
    clock = 0;
    const g = guard();
    setup(g);
    assert.equal(g.isEcho(...args), expected, name);
  }
  // the watch ends with the first input after the commit: typing the syllable again is kept
  const g = guard();
  g.compositionEnded(view, '하');
  assert.equal(g.isEcho(view, 'insertText', '하', false), true);
  assert.equal(g.isEcho(view, 'insertText', '하', false), false);
});
