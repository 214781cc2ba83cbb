// Recovery copies of unsaved documents, kept by the host: the page's own storage dies with its
// renderer, the host outlives that, holds every change in memory and writes the copies itself.
//
// Each change of a document's text reaches the host as it happens: the change records of one task
// are sent in a microtask (records that touch each other folded into one span), so a renderer that
// ends right after a key loses nothing. A document that just became dirty (or whose host text went out of
// step) is sent whole, in parts. A large one is sent ahead while it is still clean (its parts held
// by the host as a text not yet kept), so its first key only turns that text into a copy and the
// first edits never wait for the later parts. Each change names the number of the last one the host took, so
// a lost one is noticed and the text goes whole again. Once a second a light pass (no texts are
// compared) sends what changed besides the text (name, path, tab order, caret, which document is
// in front). A document that is closed or saved loses its copy at once, so a program killed right
// after never brings discarded text back.
import {
  flushRecoveryStore,
  isHostAvailable,
  listenHostEvent,
  patchRecoveryText,
  removeRecoveryDocument,
  setAsideRecoveryText,
  writeRecoveryText,
} from './fileApi.js';
import { getActiveDocument, listDocuments, onDocumentTextChange, onDocumentUnsavedTextEnded } from './state.js';
import { changeBetween } from './textChange.js';
import { endLastingAlert, setLastingAlert, setStatusMessage } from './statusBar.js';
import { getCodeTextArea, getEditorTextArea } from './syncViews.js';
import { afterNextPaintReading, whenIdleAfterPaint } from './idleAfterPaint.js';

export const RECOVERY_SYNC_INTERVAL_MS = 1000;
// A whole text goes in parts of this many UTF-16 units, so no single host command is long: the
// page hands a part to the host in one task, and a key waits for one part at most (in the host's
// engine, on a slow machine, a part of 2^17 units took 2 to 3 ms of the page's thread, one of 2^19
// 15 to 20 ms).
export const RECOVERY_PART_UNITS = 1 << 17;
// The page's work for the later parts of a whole text waits for an idle gap of this length between
// keys, for at most RECOVERY_IDLE_WAIT_MS from the start of the text or from the moment its
// document became dirty (a clean document's text has no copy to lose: its parts wait for gaps, and
// look every CLEAN_RECHECK_MS whether the document became dirty meanwhile).
const IDLE_GAP_MS = 12;
const RECOVERY_IDLE_WAIT_MS = 800;
const CLEAN_RECHECK_MS = 100;
const OUT_OF_STEP = /out of step/;
// More separate spans than this in one task (a replace-all) go as one span around them all.
const MAX_SPANS = 64;
const UNAVAILABLE = /not available in this build/;

let enabled = false;
let timer = 0;
let unsubscribe = null;
let unsubscribeEnded = null;
let flushQueued = false;
let commandWarned = false;
// writing the files fails and the window was told
let writeFailureShown = false;
let infoQueued = false;
let viewListener = null;
// the document the descriptions last sent name as the one in front
let sentActiveId = null;
// documents whose text changed since the last flush
const touched = new Set();
// commands sent and not yet answered (a flush waits for them)
const inFlight = new Set();
// document id -> entry:
//   key: the copy's name with the host
//   counter: the document's change counter of the text the host has once it took what was sent
//   sequence: the number of the last change the host took (0 after a whole text)
//   pending: the changes since `counter`: { spans: [{ start, removedLength, insertedText,
//            afterLength }], counter } to be applied one after the other
//   wanted: the host needs the whole text (a gap in the changes, a refused command)
//   sendingWhole: the parts of a whole text are on their way
//   committed: the host keeps the text as a copy; false while it holds the parts of a clean
//              document's text alone (`stagedLength` units of the text at `counter`, all of it once
//              sendingWhole is over)
//   generation: counts the whole texts; answers to commands of an older one are ignored
//   sentInfo: the description last sent
const tracked = new Map();

export function isRecoveryStoreEnabled() {
  return enabled;
}

const isHighSurrogate = (unit) => unit >= 0xd800 && unit <= 0xdbff;
const isLowSurrogate = (unit) => unit >= 0xdc00 && unit <= 0xdfff;

// {start, removedLength, inserted}: `after` is `before` with removedLength units at start replaced
// by inserted.
export function changedSpan(before, after) {
  const change = changeBetween(before, after);
  return { start: change.start, removedLength: change.removedLength, inserted: change.insertedText };
}

// Where a part of a whole text ends: not between the two units of a surrogate pair.
export function partEnd(text, offset, units = RECOVERY_PART_UNITS) {
  let end = Math.min(text.length, offset + units);
  if (end < text.length && end > offset + 1 && isHighSurrogate(text.charCodeAt(end - 1))) end -= 1;
  return end;
}

// Two changes one after the other as one span: `folded` (or null) then `change` ({ start,
// removedLength, insertedText } on the text `folded` made). The span is in the coordinates of the
// text after both; its inserted units are read from that text when it is sent.
export function foldChange(folded, change) {
  const inserted = change.insertedText.length;
  if (!folded) return { start: change.start, removedLength: change.removedLength, insertedLength: inserted };
  const start = Math.min(folded.start, change.start);
  const end = Math.max(folded.start + folded.insertedLength, change.start + change.removedLength);
  return {
    start,
    removedLength: folded.removedLength + (end - start) - folded.insertedLength,
    insertedLength: end - start - change.removedLength + inserted,
  };
}

// ---- what the host keeps with a text ----

function selectionOf(el) {
  if (!el) return null;
  const start = Number(el.selectionStart) || 0;
  const end = Number(el.selectionEnd) || 0;
  return { start: Math.min(start, end), end: Math.max(start, end) };
}

// A key's change goes out right after the key, before its frame, and the light pass may come there
// too: a reading of the scroll position would lay the page out once more in the middle of the key,
// so a description takes the last reading. Every change of a scroll position brings a scroll
// event (within the frame); the reading is taken afresh after that frame, when the page is laid out.
const scrollReadings = new WeakMap();
let scrollListenerInstalled = false;

function scrollOf(el) {
  if (!el) return null;
  if (scrollReadings.has(el)) return { ...scrollReadings.get(el) };
  const scroll = { top: Number(el.scrollTop) || 0, left: Number(el.scrollLeft) || 0 };
  scrollReadings.set(el, scroll);
  return { ...scroll };
}

// The views' first readings, taken right after a frame (layout is clean then): without them the
// first key of the session would read them, laying the page out in the middle of that key.
function primeScrollReadings() {
  for (const el of [getEditorTextArea(), getCodeTextArea()]) scrollOf(el);
}

function installScrollListener() {
  if (scrollListenerInstalled || typeof document === 'undefined' || typeof document.addEventListener !== 'function') return;
  scrollListenerInstalled = true;
  if (typeof requestAnimationFrame === 'function') afterNextPaintReading(primeScrollReadings);
  // element scrolls do not bubble; the capture phase sees them all. The new position is read right
  // after the frame that shows the scroll, ahead of the work that changes the page there (the
  // status bar's and the menus' drawing after a key): read after that work, it laid the page out
  // again (13 ms on the session's first key).
  const pending = new Set();
  document.addEventListener('scroll', (event) => {
    const el = event.target;
    if (!scrollReadings.has(el) || pending.has(el)) return;
    pending.add(el);
    afterNextPaintReading(() => {
      pending.delete(el);
      scrollReadings.set(el, { top: Number(el.scrollTop) || 0, left: Number(el.scrollLeft) || 0 });
    });
  }, true);
}

// The views' scroll as last read ({ id, scroll }), and whether the changes of a key are being sent:
// they take it as it is, since a read of the scroll right after a key lays the page out before
// its frame does; the next pass brings it up to date.
let lastScroll = null;
let sendingKeyChanges = false;

function scrollNow(doc) {
  if (sendingKeyChanges && lastScroll && lastScroll.id === doc.id) return lastScroll.scroll;
  const scroll = { editor: scrollOf(getEditorTextArea()), code: scrollOf(getCodeTextArea()) };
  lastScroll = { id: doc.id, scroll };
  return scroll;
}

// The caret as a tab switch keeps it: the live views for the active document, else what the
// document stored when it was left.
function caretOf(doc, active) {
  if (active) {
    const editor = getEditorTextArea();
    const code = getCodeTextArea();
    return {
      view: doc.activeView === 'code' ? 'code' : 'editor',
      selection: { editor: selectionOf(editor), code: selectionOf(code) },
      scroll: scrollNow(doc),
    };
  }
  return {
    view: doc.activeView === 'code' ? 'code' : 'editor',
    selection: doc.selection || null,
    scroll: doc.scroll || null,
  };
}

// The description the host keeps with a text. `active`: the document was in front, so a restore
// puts it in front again.
function infoOf(doc, docs, active) {
  const isActive = doc === active;
  return JSON.stringify({
    path: doc.currentFilePath || null,
    name: doc.currentFileName || null,
    generatedName: doc.systemGeneratedName === true,
    rendering: doc.renderingExplicit ? doc.rendering : null,
    position: docs.indexOf(doc),
    active: isActive,
    caret: caretOf(doc, isActive),
  });
}

// ---- failures ----

function errorText(error) {
  return error && error.message ? error.message : String(error);
}

function reportCommandFailure(error) {
  const text = errorText(error);
  if (UNAVAILABLE.test(text)) {
    stop();
    return;
  }
  if (OUT_OF_STEP.test(text) || commandWarned) return;
  commandWarned = true;
  setStatusMessage(`복구 파일을 쓰지 못했습니다: ${text}`, { type: 'warning', timeout: 6000 });
}

const WRITE_FAILURE_ALERT = 'recovery-write-failure';

// The host's word on writing the files: told once when it starts to fail, once when it works again.
// The warning lasts as long as the failure does (keys and other messages do not end it).
export function noteRecoveryWriteStatus(status) {
  const s = status && typeof status === 'object' ? status : {};
  if (s.failing) {
    if (writeFailureShown) return;
    writeFailureShown = true;
    setLastingAlert(WRITE_FAILURE_ALERT, `복구 파일을 쓰지 못했습니다: ${s.message ? String(s.message) : ''}`);
  } else if (writeFailureShown) {
    writeFailureShown = false;
    endLastingAlert(WRITE_FAILURE_ALERT);
    setStatusMessage('복구 파일을 다시 쓸 수 있습니다', { type: 'success', timeout: 6000 });
  }
}

// ---- sending ----

function track(promise) {
  inFlight.add(promise);
  promise.then(() => inFlight.delete(promise), () => inFlight.delete(promise));
  return promise;
}

// A command for one whole text or change; a refusal asks for the whole text (at once when the host
// lost step, at the next pass otherwise, so a host that keeps refusing is not asked in a loop).
function send(entry, command) {
  const generation = entry.generation;
  return track(command().catch((error) => {
    if (tracked.get(entry.id) !== entry || entry.generation !== generation) return;
    entry.wanted = true;
    entry.pending = null;
    if (OUT_OF_STEP.test(errorText(error)) && !entry.retried) {
      entry.retried = true;
      touch(entry.id);
    }
    reportCommandFailure(error);
  }));
}

// Resolves in an idle gap of the page's thread: between keys, not in the middle of one; once
// `until()` (a time, or null for none yet) has passed, in the next task (each part a task of its
// own, so a key waits for one part at most).
function idleGap(until) {
  const w = typeof window !== 'undefined' ? window : null;
  if (!w || typeof w.requestIdleCallback !== 'function') return Promise.resolve();
  return new Promise((resolve) => {
    const ask = () => {
      const at = until();
      const left = at === null ? CLEAN_RECHECK_MS : at - Date.now();
      if (left <= 0) {
        setTimeout(resolve, 0);
        return;
      }
      w.requestIdleCallback((deadline) => {
        if (deadline.timeRemaining() >= IDLE_GAP_MS) resolve();
        else ask();
      }, { timeout: Math.max(1, left) });
    };
    ask();
  });
}

// The whole text as it is now, in parts one after another without waiting for the answers (the
// host takes them in order); the first part goes at once (a clean text's once its first frame is
// painted), later ones in idle gaps. Changes made
// meanwhile are folded and follow the last part. The last part makes the text a copy when the
// document is dirty by then; a clean document's parts stay with the host until its first change.
// `info`: the description, or a function that makes it (read once the wait is over: it reads the
// views' scroll positions, a layout of the page).
function sendWhole(doc, entry, info) {
  entry.generation += 1;
  const generation = entry.generation;
  entry.wanted = false;
  entry.pending = null;
  entry.sendingWhole = true;
  entry.committed = false;
  entry.stagedLength = 0;
  entry.counter = doc.changeCounter;
  entry.sequence = 0;
  entry.sentInfo = typeof info === 'function' ? '' : info;
  const text = doc.documentText;
  let dirtyAt = doc.dirty ? Date.now() : null;
  const until = () => {
    if (dirtyAt === null && doc.dirty) dirtyAt = Date.now();
    return dirtyAt === null ? null : dirtyAt + RECOVERY_IDLE_WAIT_MS;
  };
  // a clean text (one just opened) waits for its first frame to be painted, and so does a long one
  // that an edit of the page asked for (a change of most of it: its frame is not held up by a part)
  const afterPaint = !doc.dirty || (sendingKeyChanges && text.length > RECOVERY_PART_UNITS);
  const parts = async () => {
    let offset = 0;
    if (afterPaint) await new Promise((resolve) => whenIdleAfterPaint(resolve));
    let wholeInfo = info;
    if (typeof wholeInfo === 'function') {
      if (tracked.get(doc.id) !== entry || entry.generation !== generation) return;
      wholeInfo = wholeInfo();
      entry.sentInfo = wholeInfo;
    }
    do {
      if (offset > 0) await idleGap(until);
      if (tracked.get(doc.id) !== entry || entry.generation !== generation) return;
      const end = partEnd(text, offset);
      const from = offset;
      const final = end === text.length && doc.dirty;
      // the description as it is now: a clean document's text may become a copy on its way
      const partInfo = final ? infoOf(doc, listDocuments(), getActiveDocument()) : wholeInfo;
      if (final) {
        entry.committed = true;
        entry.sentInfo = partInfo;
      }
      send(entry, () => writeRecoveryText(entry.key, partInfo, from, text.slice(from, end), final, text.length));
      offset = end;
      entry.stagedLength = end;
    } while (offset < text.length);
    entry.sendingWhole = false;
    if (entry.pending || doc.dirty !== entry.committed) touch(doc.id);
  };
  track(parts());
}

// The parts a clean document's text left with the host become its copy: an empty last part.
function sendCommit(doc, entry, info) {
  const length = entry.stagedLength;
  entry.committed = true;
  entry.sequence = 0;
  entry.sentInfo = info;
  send(entry, () => writeRecoveryText(entry.key, info, length, '', true, length));
}

function sendPending(doc, entry, docs, active) {
  const { spans, counter } = entry.pending;
  const info = infoOf(doc, docs, active);
  if (counter !== doc.changeCounter || spans.some((span) => span.insertedText.length > RECOVERY_PART_UNITS)) {
    sendWhole(doc, entry, info);
    return;
  }
  entry.pending = null;
  entry.counter = counter;
  entry.sentInfo = info;
  for (const span of spans) {
    const sequence = entry.sequence;
    entry.sequence += 1;
    send(entry, () => patchRecoveryText(entry.key, info, span.start, span.removedLength, span.insertedText, span.afterLength, sequence));
  }
}

// An empty change that carries a new description.
function sendInfo(doc, entry, info) {
  const sequence = entry.sequence;
  entry.sequence += 1;
  entry.sentInfo = info;
  const length = doc.documentText.length;
  send(entry, () => patchRecoveryText(entry.key, info, length, 0, '', length, sequence));
}

function removeCopy(id) {
  const entry = tracked.get(id);
  if (!entry) return;
  tracked.delete(id);
  entry.generation += 1;
  track(removeRecoveryDocument(entry.key).catch((error) => reportCommandFailure(error)));
}

const newEntry = (doc) => ({
  id: doc.id, key: doc.id, counter: -1, sequence: 0, pending: null, wanted: true, sendingWhole: false, committed: false,
  stagedLength: 0, generation: 0, sentInfo: '', retried: false,
});

// Whether the host holds the document's text as it is now.
const inStep = (doc, entry) => !entry.wanted && !entry.pending && entry.counter === doc.changeCounter;

// A saved large document's copy goes, its text stays with the host for the next change.
function setAside(doc, entry) {
  entry.committed = false;
  entry.stagedLength = doc.documentText.length;
  send(entry, () => setAsideRecoveryText(entry.key, entry.stagedLength, entry.sequence));
}

// A clean document: its copy goes; a large one's text is sent ahead (or kept with the host while
// it does not change), so its first key need not wait for it.
function syncCleanDocument(doc, docs, active) {
  let entry = tracked.get(doc.id);
  const large = doc.documentText.length > RECOVERY_PART_UNITS;
  if (entry && entry.committed && large && !entry.wanted) {
    // changes made as it became clean reach the host's text first
    if (entry.pending) sendPending(doc, entry, docs, active);
    if (entry.committed && inStep(doc, entry)) {
      setAside(doc, entry);
      return;
    }
  }
  if (entry && (entry.committed || !inStep(doc, entry))) {
    removeCopy(doc.id);
    entry = null;
  }
  if (entry || !large) return;
  entry = newEntry(doc);
  tracked.set(doc.id, entry);
  sendWhole(doc, entry, () => infoOf(doc, listDocuments(), getActiveDocument()));
}

// Brings the host's copy of one document up to date: `withInfo` also sends a changed description.
function syncDocument(doc, docs, active, withInfo) {
  let entry = tracked.get(doc.id);
  if (entry && entry.sendingWhole) return;
  if (!doc.dirty) {
    syncCleanDocument(doc, docs, active);
    return;
  }
  if (!entry) {
    entry = newEntry(doc);
    tracked.set(doc.id, entry);
  }
  if (!entry.wanted && !entry.pending && entry.counter !== doc.changeCounter) entry.wanted = true;  // a change not told
  if (entry.wanted) {
    sendWhole(doc, entry, infoOf(doc, docs, active));
    return;
  }
  if (!entry.committed) sendCommit(doc, entry, infoOf(doc, docs, active));
  if (entry.pending) {
    sendPending(doc, entry, docs, active);
    return;
  }
  if (withInfo) {
    const info = infoOf(doc, docs, active);
    if (info !== entry.sentInfo) sendInfo(doc, entry, info);
  }
}

function flushChanges() {
  flushQueued = false;
  if (!enabled || touched.size === 0) return;
  const docs = listDocuments();
  const active = getActiveDocument();
  const ids = [...touched];
  touched.clear();
  sendingKeyChanges = true;
  try {
    for (const id of ids) {
      const doc = docs.find((d) => d.id === id);
      if (doc) syncDocument(doc, docs, active, false);
      else removeCopy(id);
    }
  } finally {
    sendingKeyChanges = false;
  }
}

function touch(id) {
  touched.add(id);
  if (flushQueued) return;
  flushQueued = true;
  queueMicrotask(flushChanges);
}

// `span` ({start, removedLength, insertedText} in the text after the change) widened to whole
// characters, so it travels as valid text. The units around it are read from `before`, the text the
// change was made on, where the span ends at `beforeEnd`: a long text just joined from pieces
// would be copied whole by its first read, the text before the change was read already.
function wholeCharacters(span, before, beforeEnd) {
  let { start, removedLength, insertedText } = span;
  const afterLength = before.length - (beforeEnd - start) + insertedText.length;
  if (start > 0 && isHighSurrogate(before.charCodeAt(start - 1))) {
    insertedText = before.charAt(start - 1) + insertedText;
    start -= 1;
    removedLength += 1;
  }
  if (beforeEnd < before.length && isLowSurrogate(before.charCodeAt(beforeEnd))) {
    insertedText += before.charAt(beforeEnd);
    removedLength += 1;
  }
  return { start, removedLength, insertedText, afterLength };
}

const asFolded = (span) => ({ start: span.start, removedLength: span.removedLength, insertedLength: span.insertedText.length });

// The record joins the last span it touches, else follows it. The last span's text is the text
// before the record over its range, so a joined span's text comes from it and the record; only a
// fold of every span reads the document's text (`after`, the text right after the record).
function addChange(pending, record, before, after) {
  const spans = pending.spans;
  const last = spans[spans.length - 1];
  const recordEnd = record.start + record.removedLength;
  if (last && record.start <= last.start + last.insertedText.length && recordEnd >= last.start) {
    spans.pop();
    const span = foldChange(asFolded(last), record);
    const lastEnd = last.start + last.insertedText.length;
    const head = record.start > last.start ? last.insertedText.slice(0, record.start - last.start) : '';
    const tail = recordEnd < lastEnd ? last.insertedText.slice(recordEnd - last.start) : '';
    spans.push(wholeCharacters({ start: span.start, removedLength: span.removedLength, insertedText: head + record.insertedText + tail },
      before, Math.max(lastEnd, recordEnd)));
  } else if (spans.length >= MAX_SPANS) {
    const span = foldChange(spans.reduce((folded, s) => foldChange(folded, s), null), record);
    spans.length = 0;
    const end = span.start + span.insertedLength;
    // the text after the change stands for `before` here (the units around the span are the same)
    spans.push(wholeCharacters({ start: span.start, removedLength: span.removedLength, insertedText: after.slice(span.start, end) },
      after, end));
  } else {
    spans.push(wholeCharacters(record, before, recordEnd));
  }
  pending.counter = record.changeCounter;
}

function onTextChange(record, doc, before) {
  if (!enabled) return;
  const entry = tracked.get(doc.id);
  if (entry && !entry.wanted) {
    const last = entry.pending ? entry.pending.counter : entry.counter;
    if (record.changeCounter !== last + 1) {
      entry.wanted = true;  // a change went past unseen: the text goes whole
      entry.pending = null;
    } else {
      if (!entry.pending) entry.pending = { spans: [], counter: entry.counter };
      addChange(entry.pending, record, before, doc.documentText);
    }
  }
  touch(doc.id);
}

// The light pass: every dirty document's copy in step (descriptions included), the copies of
// saved and closed documents removed.
function pass() {
  if (!enabled) return;
  flushChanges();
  const docs = listDocuments();
  const active = getActiveDocument();
  sentActiveId = active.id;
  const live = new Set();
  for (const doc of docs) {
    syncDocument(doc, docs, active, true);
    if (tracked.has(doc.id)) live.add(doc.id);
  }
  for (const id of [...tracked.keys()]) {
    if (!live.has(id)) removeCopy(id);
  }
  for (const entry of tracked.values()) entry.retried = false;
}

async function settled() {
  while (inFlight.size > 0) await Promise.all([...inFlight]);
}

// Sends what is not sent yet and resolves once the host answered it all.
export async function syncRecoveryStore() {
  if (!enabled) return;
  pass();
  await settled();
  // a refusal answered meanwhile asks for a whole text
  if ([...tracked.values()].some((entry) => entry.wanted || entry.pending)) {
    pass();
    await settled();
  }
}

// Another document came to the front (a tab switch, a close): the descriptions say so at once, so
// a restore puts the right one in front even when the renderer ends within the second.
function onViewSynced() {
  if (!enabled || infoQueued || getActiveDocument().id === sentActiveId) return;
  infoQueued = true;
  queueMicrotask(() => {
    infoQueued = false;
    pass();
  });
}

function schedule() {
  if (timer || !enabled) return;
  timer = setTimeout(() => {
    timer = 0;
    pass();
    schedule();
  }, RECOVERY_SYNC_INTERVAL_MS);
}

// A document that came back from a copy keeps that copy's key, and the host already holds its text
// at `sequence`. A copy the document had under another key goes: the document owns one copy.
export function adoptRecoveredDocument(doc, key, text, sequence = 0) {
  const before = tracked.get(doc.id);
  if (before && before.key !== key) {
    tracked.delete(doc.id);
    before.generation += 1;
    track(removeRecoveryDocument(before.key).catch((error) => reportCommandFailure(error)));
  }
  const whole = doc.documentText === text;
  tracked.set(doc.id, {
    id: doc.id,
    key,
    counter: doc.changeCounter,
    sequence: Number.isInteger(sequence) && sequence >= 0 ? sequence : 0,
    pending: null,
    wanted: !whole,
    sendingWhole: false,
    committed: true,
    stagedLength: 0,
    generation: 0,
    sentInfo: '',
    retried: false,
  });
}

function stop() {
  enabled = false;
  if (timer) clearTimeout(timer);
  timer = 0;
  if (unsubscribe) unsubscribe();
  unsubscribe = null;
  if (unsubscribeEnded) unsubscribeEnded();
  unsubscribeEnded = null;
  if (viewListener) window.removeEventListener('glsm-document-view-synced', viewListener);
  viewListener = null;
}

// Starts the store; `available` says whether the host answered the store's first command.
export function startRecoveryStore(available) {
  if (!available || !isHostAvailable() || enabled) return;
  enabled = true;
  installScrollListener();
  unsubscribe = onDocumentTextChange(onTextChange);
  // the flush finds the document closed or clean and removes its copy
  unsubscribeEnded = onDocumentUnsavedTextEnded((id) => {
    if (tracked.has(id)) touch(id);
  });
  sentActiveId = getActiveDocument().id;
  if (typeof window.addEventListener === 'function') {
    viewListener = onViewSynced;
    window.addEventListener('glsm-document-view-synced', viewListener);
  }
  schedule();
  // a termination signal: send what is left, then let the host write it out and end
  listenHostEvent('glsm-recovery-flush-requested', async () => {
    await syncRecoveryStore();
    try {
      await flushRecoveryStore();
    } catch (error) {
      reportCommandFailure(error);
    }
  }).catch((error) => console.warn('glsm-recovery-flush-requested', error));
  listenHostEvent('glsm-recovery-write-status', (event) => noteRecoveryWriteStatus(event && event.payload))
    .catch((error) => console.warn('glsm-recovery-write-status', error));
}

// Test hook.
export function resetRecoveryStoreForTests() {
  stop();
  flushQueued = false;
  infoQueued = false;
  sentActiveId = null;
  commandWarned = false;
  writeFailureShown = false;
  endLastingAlert(WRITE_FAILURE_ALERT);
  touched.clear();
  lastScroll = null;
  inFlight.clear();
  tracked.clear();
}
