// Records of a document change: what two texts share, and how a later change folds into an earlier one.

// How many units two texts share at their start, and then at their end.
export function sharedEnds(a, b) {
  const max = Math.min(a.length, b.length);
  let prefix = 0;
  while (prefix < max && a.charCodeAt(prefix) === b.charCodeAt(prefix)) prefix += 1;
  let suffix = 0;
  while (suffix < max - prefix && a.charCodeAt(a.length - 1 - suffix) === b.charCodeAt(b.length - 1 - suffix)) suffix += 1;
  return { prefix, suffix };
}

// The shared ends of two texts put a change inside a run of equal units at the run's end (a
// Delete in a row of line feeds, a letter typed beside the same letter); the control made it at
// its selection before the input. Answers the ends with the change there when that makes the same
// text, else `ends` as they are. `selection` ({start, end}) is in the coordinates of `before`.
export function alignChangeToSelection(before, now, ends, selection, inputType) {
  if (!selection) return ends;
  const a = Math.min(selection.start, selection.end);
  const b = Math.max(selection.start, selection.end);
  // a selection is what the input replaced; at a caret the change has the size the ends give it
  const removed = a < b ? b - a : before.length - ends.prefix - ends.suffix;
  const inserted = now.length - before.length + removed;
  const backward = a === b && String(inputType || '').startsWith('delete') && String(inputType).includes('Backward');
  const at = backward ? a - removed : a;
  if (inserted < 0 || at < 0 || at + removed > before.length || at + inserted > now.length) return ends;
  if (at === ends.prefix && before.length - at - removed === ends.suffix) return ends;
  if (before.slice(0, at) !== now.slice(0, at) || before.slice(at + removed) !== now.slice(at + inserted)) return ends;
  return { prefix: at, suffix: before.length - at - removed };
}

// The ends alignChangeToSelection answers for the shared ends of `before` and `now`. When the
// control's selection before the input explains the change, they follow from it with two
// comparisons of the texts (the engine's own, at its speed whatever state the page's compiled code
// is in); a loop over the window's units comes only when it does not. At a caret the change is
// as long as the texts' difference: a pure insertion or deletion there, as the shared ends give it.
export function controlChangeEnds(before, now, selection, inputType) {
  if (selection) {
    const a = Math.min(selection.start, selection.end);
    const b = Math.max(selection.start, selection.end);
    const growth = now.length - before.length;
    const removed = a < b ? b - a : Math.max(0, -growth);
    const inserted = growth + removed;
    const backward = a === b && String(inputType || '').startsWith('delete') && String(inputType).includes('Backward');
    const at = backward ? a - removed : a;
    if (inserted >= 0 && at >= 0 && at + removed <= before.length && at + inserted <= now.length
      && before.slice(0, at) === now.slice(0, at) && before.slice(at + removed) === now.slice(at + inserted)) {
      return { prefix: at, suffix: before.length - at - removed };
    }
  }
  return alignChangeToSelection(before, now, sharedEnds(before, now), selection, inputType);
}

// The change since a composition began, folded as text changes are.
export { mergeDocumentChanges } from '../textChange.js';
