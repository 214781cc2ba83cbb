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

// The change since a composition began, over the document it began with: the region
// [start, removedEnd) of that document became insertedLength units. A later change over a
// document of the current one is folded in (a gap between the two counts as replaced by itself).
export function mergeDocumentChanges(change, start, removedEnd, insertedLength) {
  if (change.empty) return { ...change, empty: false, start, removedEnd, insertedLength };
  const regionEnd = change.start + change.insertedLength;
  const from = Math.min(change.start, start);
  const to = Math.max(regionEnd, removedEnd);
  return {
    ...change,
    start: from,
    removedEnd: change.removedEnd + Math.max(0, removedEnd - regionEnd),
    insertedLength: to - (removedEnd - start) + insertedLength - from,
  };
}
