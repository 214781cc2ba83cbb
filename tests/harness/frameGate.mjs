// Holds a page's animation-frame callbacks back, as an engine does whose next frame comes late
// (a busy page, remote input): keys and clicks sent meanwhile land inside the gap between an
// event and the frame callback it scheduled. Works with a Playwright page and with the host's
// DevTools session alike (both evaluate an expression string).

const HOLD = `(() => {
  const gate = window.__frameGate || (window.__frameGate = {
    held: false, queue: [], next: 1,
    own: { raf: window.requestAnimationFrame.bind(window), cancel: window.cancelAnimationFrame.bind(window) },
  });
  if (!gate.installed) {
    gate.installed = true;
    window.requestAnimationFrame = (callback) => {
      if (!gate.held) return gate.own.raf(callback);
      const id = -(gate.next++);
      gate.queue.push({ id, callback });
      return id;
    };
    window.cancelAnimationFrame = (id) => {
      if (id < 0) gate.queue = gate.queue.filter((entry) => entry.id !== id);
      else gate.own.cancel(id);
    };
  }
  gate.held = true;
  return true;
})()`;

// Runs the held callbacks in one real frame, then waits for one more frame so that what they
// scheduled has run too.
const RELEASE = `new Promise((resolve) => {
  const gate = window.__frameGate;
  gate.held = false;
  const queue = gate.queue;
  gate.queue = [];
  gate.own.raf((time) => {
    for (const entry of queue) entry.callback(time);
    gate.own.raf(() => gate.own.raf(() => resolve(queue.length)));
  });
})`;

export const holdFrames = (page) => page.evaluate(HOLD);
// The number of callbacks that were held.
export const releaseFrames = (page) => page.evaluate(RELEASE);
export const heldFrames = (page) => page.evaluate('window.__frameGate ? window.__frameGate.queue.length : 0');
