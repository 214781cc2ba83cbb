// Some input-method layers commit a composition twice: the engine ends the composition when a
// press lands on a control that keeps the focus in the view (a colour chip, a toolbar button, a
// menu item), and the input method then sends the same text again as a plain insert. The second
// insert repeats the text that `compositionend` just committed, with no key and no other input in
// between; it is dropped before the views see it.
const ECHO_WINDOW_MS = 1500;

export function createCompositionEchoGuard({ now = () => Date.now(), windowMs = ECHO_WINDOW_MS } = {}) {
  let committed = null; // { target, data, at }
  return {
    compositionEnded(target, data) {
      committed = data ? { target, data: String(data), at: now() } : null;
    },
    // Anything the user or the input method does next ends the watch.
    interrupted() {
      committed = null;
    },
    // True when this beforeinput is the echo of the last commit; the watch ends either way.
    isEcho(target, inputType, data, isComposing) {
      const last = committed;
      committed = null;
      if (!last || isComposing) return false;
      return inputType === 'insertText' && target === last.target && data === last.data
        && now() - last.at <= windowMs;
    },
  };
}

export function installCompositionEchoGuard(elements, guard = createCompositionEchoGuard()) {
  for (const element of elements) {
    if (!element) continue;
    element.addEventListener('compositionend', (event) => guard.compositionEnded(element, event.data), true);
    element.addEventListener('compositionstart', () => guard.interrupted(), true);
    element.addEventListener('keydown', () => guard.interrupted(), true);
    element.addEventListener('beforeinput', (event) => {
      if (!guard.isEcho(element, event.inputType, event.data, event.isComposing)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
    }, true);
  }
  return guard;
}
