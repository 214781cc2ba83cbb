import test from 'node:test';
import assert from 'node:assert/strict';

// Frames as timer turns: each callback asked for in a frame runs in the next one.
let frame = [];
globalThis.requestAnimationFrame = (fn) => {
  if (!frame.length) setTimeout(() => { const due = frame; frame = []; for (const each of due) each(); }, 0);
  frame.push(fn);
  return frame.length;
};
// a message is a task of its own (node's own channel would keep the test process alive)
globalThis.MessageChannel = class {
  constructor() {
    const port1 = { onmessage: null };
    this.port1 = port1;
    this.port2 = { postMessage: () => setTimeout(() => port1.onmessage({}), 0) };
  }
};
const { afterNextPaint, afterNextPaintReading } = await import('../../app/src/idleAfterPaint.js');

test('after a frame, readings of the page run ahead of the work that changes it, in one task, whichever was asked first', async () => {
  const order = [];
  let task = 0;
  const done = new Promise((resolve) => {
    afterNextPaint(() => order.push(['write 1', task]));
    afterNextPaintReading(() => order.push(['read 1', task]));
    afterNextPaint(() => order.push(['write 2', task]));
    afterNextPaintReading(() => order.push(['read 2', task]));
    afterNextPaint(resolve);
  });
  // a task queued after the frame's callbacks marks every task that follows them
  requestAnimationFrame(() => setTimeout(() => { task = 1; }, 0));
  await done;
  assert.deepEqual(order, [['read 1', 0], ['read 2', 0], ['write 1', 0], ['write 2', 0]]);
});
