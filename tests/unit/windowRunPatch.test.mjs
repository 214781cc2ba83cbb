import { test } from 'node:test';
import assert from 'node:assert/strict';
import { matchMovedWindowRuns } from '../../app/src/colorCodes/windowRunPatch.js';

function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

// The runs of the visible text [start, end) painted from scratch: colour changes split runs, and
// the window's edges cut the runs that cross them.
function paint(colours, text, start, end) {
  const runs = [];
  for (let i = start; i < end; i += 1) {
    const last = runs[runs.length - 1];
    if (last && last.hex === colours[i]) last.text += text[i];
    else runs.push({ text: text[i], hex: colours[i] });
  }
  return runs;
}

// What the layer holds after the patch: kept runs from the shown paint, new ones as given.
function applied(shown, runs, keep) {
  return runs.map((run, j) => (keep[j] >= 0 ? shown[keep[j]] : run));
}

test('moved window runs: kept runs rebuild exactly the new paint', () => {
  const random = rng(7);
  const n = 3000;
  const text = Array.from({ length: n }, () => (random() < 0.1 ? '\n' : 'abc'[Math.floor(random() * 3)])).join('');
  const colours = [];
  for (let i = 0, hex = '#fff'; i < n; i += 1) {
    if (random() < 0.05) hex = ['#fff', '#f00', '#0f0'][Math.floor(random() * 3)];
    colours.push(hex);
  }
  for (let round = 0; round < 300; round += 1) {
    const a = Math.floor(random() * 2000);
    const b = a + 1 + Math.floor(random() * 900);
    const shift = Math.floor((random() - 0.5) * 1200);
    const c = Math.max(0, Math.min(n - 1, a + shift));
    const d = Math.min(n, c + 1 + Math.floor(random() * 900));
    const shown = paint(colours, text, a, b);
    const runs = paint(colours, text, c, d);
    const keep = matchMovedWindowRuns(shown, a, runs, c);
    assert.deepEqual(applied(shown, runs, keep), runs, `window ${a}-${b} to ${c}-${d}`);
    const kept = keep.filter((i) => i >= 0);
    assert.deepEqual(kept, [...kept].sort((x, y) => x - y), 'kept runs keep their order');
    // a kept run stood at the same document offset
    const offsets = (list, from) => list.map((r) => { const at = from; from += r.text.length; return at; });
    const shownAt = offsets(shown, a);
    const runsAt = offsets(runs, c);
    keep.forEach((i, j) => { if (i >= 0) assert.equal(shownAt[i], runsAt[j]); });
    // every run both paints share away from the edges is kept
    const inner = runs.filter((r, j) => runsAt[j] > Math.max(a, c) + 200 && runsAt[j] + r.text.length < Math.min(b, d) - 200);
    const keptInner = keep.filter((i, j) => i >= 0 && runsAt[j] > Math.max(a, c) + 200 && runsAt[j] + runs[j].text.length < Math.min(b, d) - 200);
    assert.equal(keptInner.length, inner.length);
  }
});

test('moved window runs: only runs of the same text and colour at the same offset are kept', () => {
  const shown = [{ text: 'ab', hex: '#f00' }, { text: 'cd', hex: '#fff' }, { text: 'ef', hex: '#0f0' }];
  // the window moved down by one run, and up by one unit (the runs cut anew)
  assert.deepEqual(matchMovedWindowRuns(shown, 10, shown.slice(1), 12), [1, 2]);
  assert.deepEqual(matchMovedWindowRuns(shown, 10, [{ text: 'xab', hex: '#f00' }, { text: 'cd', hex: '#fff' }], 9), [-1, 1]);
  // recoloured text (another palette) keeps only the runs whose colour held
  assert.deepEqual(matchMovedWindowRuns(shown, 10, [{ text: 'cd', hex: '#00f' }, { text: 'ef', hex: '#0f0' }], 12), [-1, 2]);
  // the same runs from another start share no offsets
  assert.deepEqual(matchMovedWindowRuns(shown, 10, shown, 11), [-1, -1, -1]);
  assert.deepEqual(matchMovedWindowRuns([], 0, shown, 0), [-1, -1, -1]);
  assert.deepEqual(matchMovedWindowRuns(shown, 0, [], 0), []);
});
