// Input sent back to back through DevTools: every event of a burst is queued before the first is
// answered, so the page handles them as a fast user's (or remote input's) events, with no frame
// promised in between. `session` is anything with send(method, params): a Playwright CDP session
// or the host's DevTools session.

const mouse = (type, { x, y }, extra = {}) => ['Input.dispatchMouseEvent', {
  type, x, y, button: 'left', clickCount: 1, buttons: type === 'mouseReleased' ? 0 : 1, ...extra,
}];

function keyOf(ch) {
  const upper = ch.toUpperCase();
  const letter = /^[A-Z]$/.test(upper);
  return {
    key: ch,
    code: letter ? `Key${upper}` : '',
    windowsVirtualKeyCode: letter ? upper.charCodeAt(0) : ch.charCodeAt(0),
  };
}

// A press at `from`, a move to `to` when given (a drag), a release at `to` (or `from`).
export function pointerEvents(from, to = null) {
  const list = [mouse('mousePressed', from)];
  if (to) list.push(mouse('mouseMoved', to));
  list.push(mouse('mouseReleased', to || from));
  return list;
}

// Key presses that type `text`, one character at a time.
export function typingEvents(text) {
  const list = [];
  for (const ch of text) {
    const key = keyOf(ch);
    list.push(['Input.dispatchKeyEvent', { type: 'keyDown', text: ch, unmodifiedText: ch, ...key }]);
    list.push(['Input.dispatchKeyEvent', { type: 'keyUp', ...key }]);
  }
  return list;
}

// Sends every event at once and waits until all were handled.
export function sendBurst(session, events) {
  return Promise.all(events.map(([method, params]) => session.send(method, params)));
}
