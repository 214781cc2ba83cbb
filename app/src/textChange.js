// A document's text change as one record, worked out once where the edit happens and handed to
// whoever keeps something in step with the text (the recovery store, the history, the views).
//
// A record: { start, removedLength, insertedText } says that the text after the change is the text
// before it with `removedLength` units at `start` replaced by `insertedText`.

function sameAt(a, b, i, n) {
  return a.slice(i, i + n) === b.slice(i, i + n);
}

function sameBeforeEnd(a, b, fromEnd, n) {
  return a.slice(a.length - fromEnd - n, a.length - fromEnd) === b.slice(b.length - fromEnd - n, b.length - fromEnd);
}

// Whole blocks are compared by the engine (a comparison of two slices), halving the block size
// where they differ; the last few units one by one.
function commonPrefixLength(a, b) {
  const max = Math.min(a.length, b.length);
  let i = 0;
  for (let step = 1 << 20; step >= 64; step >>= 1) {
    while (i + step <= max && sameAt(a, b, i, step)) i += step;
  }
  while (i < max && a.charCodeAt(i) === b.charCodeAt(i)) i += 1;
  return i;
}

function commonSuffixLength(a, b, limit) {
  let i = 0;
  for (let step = 1 << 20; step >= 64; step >>= 1) {
    while (i + step <= limit && sameBeforeEnd(a, b, i, step)) i += step;
  }
  while (i < limit && a.charCodeAt(a.length - 1 - i) === b.charCodeAt(b.length - 1 - i)) i += 1;
  return i;
}

const isHighSurrogate = (unit) => unit >= 0xd800 && unit <= 0xdbff;
const isLowSurrogate = (unit) => unit >= 0xdc00 && unit <= 0xdfff;

// The change that turns `before` into `after`, for a caller that does not know it. The span never
// cuts a surrogate pair, so both of its ends travel as valid text.
export function changeBetween(before, after) {
  let start = commonPrefixLength(before, after);
  let suffix = commonSuffixLength(before, after, Math.min(before.length, after.length) - start);
  if (start > 0 && isHighSurrogate(after.charCodeAt(start - 1))) start -= 1;
  if (suffix > 0 && isLowSurrogate(after.charCodeAt(after.length - suffix))) suffix -= 1;
  return {
    start,
    removedLength: before.length - start - suffix,
    insertedText: after.slice(start, after.length - suffix),
  };
}

// A caller's record made whole: null when it does not describe a change of a text of this length
// into one of that length.
export function checkedChange(change, beforeLength, afterLength) {
  if (!change || typeof change !== 'object') return null;
  const start = Number(change.start);
  const removedLength = Number(change.removedLength);
  const insertedText = typeof change.insertedText === 'string' ? change.insertedText : null;
  if (!Number.isInteger(start) || !Number.isInteger(removedLength) || insertedText === null) return null;
  if (start < 0 || removedLength < 0 || start + removedLength > beforeLength) return null;
  if (beforeLength - removedLength + insertedText.length !== afterLength) return null;
  return { start, removedLength, insertedText };
}

// A span change ({start, removedEnd, inserted}, as the merges and the command builders make it)
// as a record.
export function recordOfSpan(span) {
  return { start: span.start, removedLength: span.removedEnd - span.start, insertedText: span.inserted };
}

// `text` with the change applied.
export function applyChange(text, change) {
  return text.slice(0, change.start) + change.insertedText + text.slice(change.start + change.removedLength);
}

// The records of a document since a view last drew it, as one change over the text it drew:
// { documentId, from, to (the change counts of its first and last record), start, removedEnd,
// insertedLength }; { broken: true } once a record does not follow the one before.
export function foldChange(change, record) {
  const removedEnd = record.start + record.removedLength;
  const inserted = record.insertedText.length;
  if (!change) {
    return { documentId: record.documentId, from: record.changeCounter, to: record.changeCounter, start: record.start, removedEnd, insertedLength: inserted };
  }
  if (change.broken || record.documentId !== change.documentId || record.changeCounter !== change.to + 1) return { broken: true };
  return { ...mergeDocumentChanges(change, record.start, removedEnd, inserted), to: record.changeCounter };
}

// True when `change` (see foldChange) takes a view from what it drew (`drawn`: {documentId,
// changeCounter}) to the document `doc` as it stands.
export function changeFollows(change, drawn, doc) {
  return Boolean(change && !change.broken && drawn && doc && change.documentId === doc.id && drawn.documentId === doc.id
    && change.from === drawn.changeCounter + 1 && change.to === doc.changeCounter);
}

// Two changes as one, over the text before the first (the change since a composition began, the
// records since a view drew): the region [start, removedEnd) of the text now became
// insertedLength units; a gap between the two changes counts as replaced by itself.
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

// Two changes of the same text `base` ({start, removedEnd, inserted}: units [start, removedEnd) of
// base became `inserted`): the record that turns base with the first into base with the second (a
// composition's step after the step before it, each known from the text the composition began on).
// Only the stretch the two changes span is read, never the whole text.
export function changeFromChangeToChange(base, first, second) {
  const from = Math.min(first.start, second.start);
  const to = Math.max(first.removedEnd, second.removedEnd);
  const made = (change) => base.slice(from, change.start) + change.inserted + base.slice(change.removedEnd, to);
  const span = changeBetween(made(first), made(second));
  return { start: from + span.start, removedLength: span.removedLength, insertedText: span.insertedText };
}
