import test from 'node:test';
import assert from 'node:assert/strict';
import {
  chooseDrawing, scanLines, lineAtPosition, uniformMetrics, measuredMetrics, visibleRowRange, inputAddsNoLine, lineHeightFromStyle,
} from '../../app/src/lineNumbers.js';
import { dragHasBegun, dropTargetId, clampMenuPosition } from '../../app/src/documentTabs.js';

test('drawing choice: light, measured and hard by length, lines and the longest line', () => {
  const cases = [
    [{ length: 10, count: 3, longest: 5 }, {}, 'measured'],
    [{ length: 80000, count: 3, longest: 5 }, {}, 'light'],
    [{ length: 100, count: 1200, longest: 5 }, {}, 'light'],
    [{ length: 6000, count: 1, longest: 6000 }, {}, 'light'],
    [{ length: 6000, count: 1, longest: 6000 }, { forceFull: true }, 'measured'],
    [{ length: 100, count: 3000, longest: 5 }, { forceFull: true }, 'hard'],
    [{ length: 180000, count: 3, longest: 5 }, {}, 'hard'],
    [{ length: 18000, count: 1, longest: 18000 }, {}, 'hard'],
    [{ length: 10, count: 3, longest: 5 }, { large: true }, 'hard'],
  ];
  for (const [scan, options, want] of cases) assert.equal(chooseDrawing(scan, options), want, JSON.stringify([scan, options]));
  assert.deepEqual(scanLines(''), { count: 1, longest: 0, length: 0 });
  assert.deepEqual(scanLines('ab\n\nabcd'), { count: 3, longest: 4, length: 8 });
  assert.equal(inputAddsNoLine('insertText', 'x'), true);
  assert.equal(inputAddsNoLine('insertText', 'a\nb'), false);
  assert.equal(inputAddsNoLine('insertLineBreak', null), false);
  assert.equal(inputAddsNoLine('deleteContentBackward', null), false);
  assert.equal(lineHeightFromStyle('normal', '20px'), 29);
  assert.equal(lineHeightFromStyle('normal', 'x'), 15);
});

test('line at a scroll position: a boundary belongs to the row below, both metric forms agree', () => {
  const uniform = uniformMetrics(5, 20);
  const measured = measuredMetrics([20, 20, 20, 20, 20]);
  for (const m of [uniform, measured]) {
    const cases = [[0, 1], [19.9, 1], [20, 2], [39, 2], [40, 3], [99, 5], [100, 5], [5000, 5], [-10, 1]];
    for (const [y, want] of cases) assert.equal(lineAtPosition(m, y), want, `${m.uniform} ${y}`);
  }
  const wrapped = measuredMetrics([20, 60, 20]);
  assert.deepEqual([0, 20, 79, 80, 100].map((y) => lineAtPosition(wrapped, y)), [1, 2, 2, 3, 3]);
  assert.equal(lineAtPosition(uniformMetrics(0, 20), 50), 1);
  assert.deepEqual(visibleRowRange(uniformMetrics(150000, 20), 20 * 100000, 400, 10), { first: 99990, last: 100030 });
  assert.deepEqual(visibleRowRange(uniformMetrics(50, 20), 0, 400, 10), { first: 0, last: 30 });
});

test('tab drag threshold, drop place and the menu kept inside the window', () => {
  const start = { x: 100, y: 10 };
  assert.equal(dragHasBegun(start, { x: 105, y: 10 }), false);
  assert.equal(dragHasBegun(start, { x: 95, y: 15 }), false);
  assert.equal(dragHasBegun(start, { x: 106, y: 10 }), true);
  assert.equal(dragHasBegun(start, { x: 100, y: 4 }), true);
  const tabs = [{ id: 'a', left: 0, width: 100 }, { id: 'b', left: 102, width: 100 }, { id: 'c', left: 204, width: 100 }];
  assert.equal(dropTargetId(tabs, 'c', 10), 'a');
  assert.equal(dropTargetId(tabs, 'a', 60), 'b', 'the dragged tab is not a place');
  assert.equal(dropTargetId(tabs, 'a', 253), 'c', 'left of the last middle: before it');
  assert.equal(dropTargetId(tabs, 'a', 254), null, 'from the last middle on: the end');
  assert.deepEqual(clampMenuPosition(10, 10, 900, 600), { x: 10, y: 10 });
  assert.deepEqual(clampMenuPosition(899, 599, 900, 600), { x: 686, y: 464 });
  assert.deepEqual(clampMenuPosition(50, 50, 100, 100), { x: 0, y: 0 }, 'never below 0');
});
