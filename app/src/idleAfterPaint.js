// Work that the first frame of a new text does not need: run in an idle gap once that frame has
// been painted (two animation frames on), so neither the frame nor the one that shows it waits.
// The caller names what the work was made for and checks it when the work runs.
// Also work that must follow the next frame at once (afterNextPaint).

const FALLBACK_MS = 50;
// a page that paints no frames (hidden) still gets its work done
const UNPAINTED_MS = 2000;

// Calls `fn` later; answers a function that cancels it. `timeout`: the longest wait for an idle
// gap once the frames are past.
export function whenIdleAfterPaint(fn, { timeout = 1000 } = {}) {
  const w = typeof window !== 'undefined' ? window : null;
  let cancelled = false;
  let frame = 0;
  let idle = 0;
  let timer = 0;
  let backstop = 0;
  const run = () => {
    if (backstop) clearTimeout(backstop);
    if (!cancelled) {
      cancelled = true;
      fn();
    }
  };
  if (!w || typeof w.requestAnimationFrame !== 'function') {
    timer = setTimeout(run, 0);
  } else {
    backstop = setTimeout(run, UNPAINTED_MS);
    frame = w.requestAnimationFrame(() => {
      frame = w.requestAnimationFrame(() => {
        frame = 0;
        if (typeof w.requestIdleCallback === 'function') idle = w.requestIdleCallback(run, { timeout });
        else timer = setTimeout(run, FALLBACK_MS);
      });
    });
  }
  return () => {
    cancelled = true;
    if (frame) w.cancelAnimationFrame(frame);
    if (idle) w.cancelIdleCallback(idle);
    if (timer) clearTimeout(timer);
    if (backstop) clearTimeout(backstop);
  };
}

// Runs `fn` once the next frame has been rendered, in a task of its own right after it: layout is
// clean then, so reading sizes costs nothing, and nothing waits in the frame for it.
let afterPaintChannel = null;
const afterPaintQueue = [];
// work that only reads the page runs first in that task: a reading after another's change of the
// page would lay it out again
const afterPaintReadQueue = [];

function queueAfterNextPaint(queue, fn) {
  if (!afterPaintChannel) {
    afterPaintChannel = new MessageChannel();
    afterPaintChannel.port1.onmessage = () => {
      const reads = afterPaintReadQueue.splice(0);
      const queued = afterPaintQueue.splice(0);
      for (const each of reads) each();
      for (const each of queued) each();
    };
  }
  requestAnimationFrame(() => {
    queue.push(fn);
    afterPaintChannel.port2.postMessage(0);
  });
}

export function afterNextPaint(fn) {
  queueAfterNextPaint(afterPaintQueue, fn);
}

// As afterNextPaint, for work that reads sizes or scroll positions and changes nothing in the page.
export function afterNextPaintReading(fn) {
  queueAfterNextPaint(afterPaintReadQueue, fn);
}
