// Recovery copies of unsaved documents, kept by the host in a folder of its own: the page's own
// storage dies with its renderer, the host's copy survives that and the end of the program.
//
// Once a second the dirty documents whose text changed are sent: the first time (or when the host
// lost step) the whole text in parts, after that only the span that changed. A copy goes when its
// document is clean again (saved) or closed. Nothing here runs inside a keystroke; a pass over a
// 10 MB document that changed costs a few milliseconds to find the changed span.
import {
  flushRecoveryStore,
  isHostAvailable,
  listenHostEvent,
  patchRecoveryText,
  removeRecoveryDocument,
  writeRecoveryText,
} from './fileApi.js';
import { getActiveDocument, listDocuments } from './state.js';
import { changeBetween } from './textChange.js';
import { setStatusMessage } from './statusBar.js';
import { getCodeTextArea, getEditorTextArea } from './syncViews.js';

export const RECOVERY_SYNC_INTERVAL_MS = 1000;
// A whole text goes in parts of this many UTF-16 units, so no single host command is long.
export const RECOVERY_PART_UNITS = 1 << 19;
// The page's own work of a pass (finding a changed span, preparing a part) waits for an idle gap
// of this length between keys, for at most RECOVERY_IDLE_WAIT_MS from the start of the pass, so a
// pass never takes much longer than that however fast the typing.
const IDLE_GAP_MS = 12;
const RECOVERY_IDLE_WAIT_MS = 800;
const OUT_OF_STEP = /out of step/;
// The host took the text but could not write a file (a full disk): it still holds the text.
const NOT_WRITTEN = /recovery copy not written/;
const UNAVAILABLE = /not available in this build/;

let enabled = false;
let timer = 0;
let passing = null;
let writeWarned = false;
// document id -> { key, sentText (the host's text, or null when it has none), sentInfo }
const tracked = new Map();

export function isRecoveryStoreEnabled() {
  return enabled;
}

// Resolves in an idle gap of the page's thread: between keys, not in the middle of one.
let passStartedAt = 0;

function idleGap() {
  const w = typeof window !== 'undefined' ? window : null;
  const left = passStartedAt + RECOVERY_IDLE_WAIT_MS - Date.now();
  if (!w || typeof w.requestIdleCallback !== 'function' || left <= 0) return Promise.resolve();
  return new Promise((resolve) => {
    const ask = () => w.requestIdleCallback((deadline) => {
      if (deadline.didTimeout || deadline.timeRemaining() >= IDLE_GAP_MS || Date.now() >= passStartedAt + RECOVERY_IDLE_WAIT_MS) resolve();
      else ask();
    }, { timeout: Math.max(1, passStartedAt + RECOVERY_IDLE_WAIT_MS - Date.now()) });
    ask();
  });
}

const isHighSurrogate = (unit) => unit >= 0xd800 && unit <= 0xdbff;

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

// ---- what the host keeps with a text ----

function selectionOf(el) {
  if (!el) return null;
  const start = Number(el.selectionStart) || 0;
  const end = Number(el.selectionEnd) || 0;
  return { start: Math.min(start, end), end: Math.max(start, end) };
}

function scrollOf(el) {
  return el ? { top: Number(el.scrollTop) || 0, left: Number(el.scrollLeft) || 0 } : null;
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
      scroll: { editor: scrollOf(editor), code: scrollOf(code) },
    };
  }
  return {
    view: doc.activeView === 'code' ? 'code' : 'editor',
    selection: doc.selection || null,
    scroll: doc.scroll || null,
  };
}

// Everything but the caret: a change of these alone is written too.
function describe(doc, position) {
  return {
    path: doc.currentFilePath || null,
    name: doc.currentFileName || null,
    generatedName: doc.systemGeneratedName === true,
    rendering: doc.renderingExplicit ? doc.rendering : null,
    position,
  };
}

// ---- keeping the host's copies in step ----

function reportFailure(error) {
  const text = error && error.message ? error.message : String(error);
  if (UNAVAILABLE.test(text)) {
    enabled = false;
    return;
  }
  if (OUT_OF_STEP.test(text) || writeWarned) return;
  writeWarned = true;
  setStatusMessage(`복구 파일을 쓰지 못했습니다: ${text}`, { type: 'warning', timeout: 6000 });
}

// The parts go one after another without waiting for each answer (the host takes them in order),
// each prepared in an idle gap; a refused part makes the last one fail too.
async function sendWhole(entry, text, info) {
  const sent = [];
  let offset = 0;
  do {
    if (offset > 0) await idleGap();
    const end = partEnd(text, offset);
    sent.push(writeRecoveryText(entry.key, info, offset, text.slice(offset, end), end === text.length, text.length));
    offset = end;
  } while (offset < text.length);
  await Promise.all(sent);
}

async function sendDocument(entry, text, info) {
  try {
    if (entry.sentText !== null) {
      const span = text === entry.sentText ? { start: text.length, removedLength: 0, inserted: '' } : changedSpan(entry.sentText, text);
      if (span.inserted.length <= RECOVERY_PART_UNITS) {
        await patchRecoveryText(entry.key, info, span.start, span.removedLength, span.inserted, text.length);
        entry.sentText = text;
        return;
      }
    }
    entry.sentText = null;
    await sendWhole(entry, text, info);
    entry.sentText = text;
  } catch (error) {
    // the host has what was sent when only its file failed; otherwise the next pass sends it whole
    entry.sentText = NOT_WRITTEN.test(String(error && error.message ? error.message : error)) ? text : null;
    reportFailure(error);
  }
}

async function removeCopy(entry) {
  try {
    await removeRecoveryDocument(entry.key);
  } catch (error) {
    reportFailure(error);
  }
}

async function syncPass() {
  passStartedAt = Date.now();
  const active = getActiveDocument();
  const docs = listDocuments();
  const live = new Set();
  for (let position = 0; position < docs.length && enabled; position += 1) {
    const doc = docs[position];
    if (!doc.dirty) continue;
    live.add(doc.id);
    let entry = tracked.get(doc.id);
    if (!entry) {
      entry = { key: doc.id, sentText: null, sentInfo: '' };
      tracked.set(doc.id, entry);
    }
    const described = JSON.stringify(describe(doc, position));
    if (doc.documentText === entry.sentText && described === entry.sentInfo) continue;
    await idleGap();
    if (!listDocuments().includes(doc) || !doc.dirty) {
      live.delete(doc.id);  // closed or saved meanwhile: its copy goes below
      continue;
    }
    const text = doc.documentText;
    const info = JSON.stringify({ ...describe(doc, position), caret: caretOf(doc, doc === active) });
    await sendDocument(entry, text, info);
    if (entry.sentText !== null) entry.sentInfo = described;
  }
  for (const [id, entry] of [...tracked]) {
    if (live.has(id) || !enabled) continue;
    tracked.delete(id);
    await removeCopy(entry);
  }
}

// One pass at a time; a call during a pass gets a pass that starts after it.
export function syncRecoveryStore() {
  if (!enabled) return Promise.resolve();
  const run = () => syncPass().catch((error) => reportFailure(error));
  passing = (passing || Promise.resolve()).then(run, run);
  return passing;
}

function schedule() {
  if (timer || !enabled) return;
  timer = setTimeout(async () => {
    await syncRecoveryStore();
    timer = 0;
    schedule();
  }, RECOVERY_SYNC_INTERVAL_MS);
}

// A document that came back from a copy keeps that copy's key, and the host already holds its text.
export function adoptRecoveredDocument(doc, key, text) {
  tracked.set(doc.id, { key, sentText: text, sentInfo: '' });
}

// Starts the passes; `available` says whether the host answered the store's first command.
export function startRecoveryStore(available) {
  if (!available || !isHostAvailable() || enabled) return;
  enabled = true;
  schedule();
  // a termination signal: send what is left, then let the host write it out and end
  listenHostEvent('glsm-recovery-flush-requested', async () => {
    await syncRecoveryStore();
    try {
      await flushRecoveryStore();
    } catch (error) {
      reportFailure(error);
    }
  }).catch((error) => console.warn('glsm-recovery-flush-requested', error));
}

// Test hook.
export function resetRecoveryStoreForTests() {
  enabled = false;
  if (timer) clearTimeout(timer);
  timer = 0;
  passing = null;
  writeWarned = false;
  tracked.clear();
}
