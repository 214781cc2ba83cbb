// The open documents (one per tab), the active one, application flags, rendering settings of
// new documents and each document's undo and redo history. Every text stored here is raw code.
import { changeBetween, checkedChange } from './textChange.js';

export const BUILTIN_FONT_CSS_FAMILY = 'GLS Embedded Vanilla';
export const FALLBACK_FONT_CSS_FAMILY = 'GLS Embedded Fallback';
export const DEFAULT_SYSTEM_FONT_FAMILY = 'Malgun Gothic';
export const UNSAVED_DOCUMENT_LABEL = '저장되지 않음';

export const DEFAULT_UNDO_HISTORY_LIMIT = 100;
export const MIN_UNDO_HISTORY_LIMIT = 10;
export const MAX_UNDO_HISTORY_LIMIT = 200;
export const DELTA_MIN_TOTAL_LENGTH = 50000;
export const DELTA_MIN_CHANGE_LIMIT = 65536;

const FONT_SOURCES = ['builtin', 'builtinFallback', 'custom', 'system'];
const TEXT_ALIGNS = ['left', 'center', 'right'];

const asText = (value) => (value === undefined || value === null ? '' : String(value));
const viewName = (value) => (value === 'code' ? 'code' : 'editor');

// ---- rendering settings ----

function readNumber(value, fallback) {
  const n = Number(value);
  return Number.isFinite(n) ? n : fallback;
}

const clamp = (n, lo, hi) => Math.min(hi, Math.max(lo, n));
const roundTenth = (n) => Math.round(n * 10) / 10;

export function normalizeRenderingSettings(value) {
  const v = value && typeof value === 'object' ? value : {};
  const fontSource = FONT_SOURCES.includes(v.fontSource) ? v.fontSource : 'builtin';
  let fontFamily;
  if (fontSource === 'builtin') fontFamily = BUILTIN_FONT_CSS_FAMILY;
  else if (fontSource === 'builtinFallback') fontFamily = FALLBACK_FONT_CSS_FAMILY;
  else fontFamily = asText(v.fontFamily).trim() || DEFAULT_SYSTEM_FONT_FAMILY;
  const custom = fontSource === 'custom';
  const fontSizePt = roundTenth(clamp(readNumber(v.fontSizePt, 25), 6, 999));
  const lineHeightPt = roundTenth(clamp(readNumber(v.lineHeightPt, roundTenth((fontSizePt * 27) / 25)), 6, 2000));
  const textAlign = TEXT_ALIGNS.includes(v.textAlign) ? v.textAlign : 'left';
  const tabWidth = Math.round(clamp(readNumber(v.tabWidth, 4), 1, 32));
  return {
    fontSource,
    fontFamily,
    fontPath: custom ? asText(v.fontPath).trim() : '',
    fontFileName: custom ? asText(v.fontFileName).trim() : '',
    fontSizePt,
    lineHeightPt,
    textAlign,
    tabWidth,
  };
}

let defaultRendering = normalizeRenderingSettings({});

export function getDefaultRenderingSettings() {
  return { ...defaultRendering };
}

// ---- documents ----

let documentSequence = 0;
let actionSequence = 0;
const documents = [];
let activeDocumentId = null;
let isSyncing = false;
let scrollSyncEnabled = true;
let undoHistoryLimit = DEFAULT_UNDO_HISTORY_LIMIT;

function newDocumentId() {
  documentSequence += 1;
  return `doc-${Date.now().toString(36)}-${documentSequence}`;
}

export function fileNameFromPath(path) {
  const text = asText(path);
  if (!text) return null;
  const parts = text.split(/[\\/]/).filter((part) => part !== '');
  return parts.length > 0 ? parts[parts.length - 1] : text;
}

function zeroScroll() {
  return { code: { top: 0, left: 0 }, editor: { top: 0, left: 0 } };
}

function makeDocument(options = {}) {
  const o = options && typeof options === 'object' ? options : {};
  const path = o.path === undefined || o.path === null || o.path === '' ? null : String(o.path);
  const givenName = o.name === undefined || o.name === null || o.name === '' ? null : String(o.name);
  const hasRendering = o.rendering !== undefined && o.rendering !== null;
  const renderingExplicit = o.renderingExplicit === undefined ? hasRendering : o.renderingExplicit === true;
  return {
    id: o.id !== undefined && o.id !== null && o.id !== '' ? String(o.id) : newDocumentId(),
    documentText: asText(o.content),
    currentFilePath: path,
    currentFileName: givenName ?? fileNameFromPath(path),
    systemGeneratedName: path ? false : o.systemGeneratedName === true,
    dirty: o.dirty === true,
    // counts the changes of documentText; work deferred past a change compares it
    changeCounter: 0,
    undoStack: [],
    redoStack: [],
    historyText: null,
    pendingRestoreSelection: null,
    activeView: viewName(o.activeView),
    selection: { code: null, editor: null },
    scroll: zeroScroll(),
    renderingExplicit,
    rendering: hasRendering ? normalizeRenderingSettings(o.rendering) : getDefaultRenderingSettings(),
  };
}

function findDocument(id) {
  return documents.find((doc) => doc.id === id) || null;
}

export function listDocuments() {
  return documents.slice();
}

// The active document's id without making a document when there is none (null then).
export function peekActiveDocumentId() {
  return activeDocumentId;
}

export function getActiveDocumentId() {
  return getActiveDocument().id;
}

export function getActiveDocument() {
  if (documents.length === 0) {
    const doc = makeDocument();
    documents.push(doc);
    activeDocumentId = doc.id;
    return doc;
  }
  const doc = findDocument(activeDocumentId);
  if (doc) return doc;
  activeDocumentId = documents[0].id;
  return documents[0];
}

export function setActiveDocumentId(id) {
  if (!findDocument(id)) return false;
  activeDocumentId = id;
  return true;
}

export function createDocument(options = {}) {
  const doc = makeDocument(options);
  documents.push(doc);
  activeDocumentId = doc.id;
  return doc;
}

export function createOrActivateDocumentFromPath(options = {}) {
  const o = options && typeof options === 'object' ? options : {};
  const path = o.path === undefined || o.path === null || o.path === '' ? null : String(o.path);
  const open = path === null ? null : documents.find((doc) => doc.currentFilePath === path);
  if (open) {
    activeDocumentId = open.id;
    return { document: open, created: false };
  }
  return {
    document: createDocument({
      content: o.content, path, name: o.name, dirty: o.dirty, rendering: o.rendering, renderingExplicit: o.renderingExplicit,
    }),
    created: true,
  };
}

export function closeDocument(id = getActiveDocumentId()) {
  const index = documents.findIndex((doc) => doc.id === id);
  if (index === -1) return getActiveDocument();
  const wasActive = documents[index].id === activeDocumentId;
  documents.splice(index, 1);
  tellUnsavedTextEnded(id);
  if (documents.length === 0) return createDocument();
  if (wasActive) activeDocumentId = documents[Math.min(index, documents.length - 1)].id;
  return getActiveDocument();
}

export function reorderDocument(id, beforeId = null) {
  const index = documents.findIndex((doc) => doc.id === id);
  if (index === -1) return false;
  const [doc] = documents.splice(index, 1);
  const target = beforeId === null || beforeId === undefined ? -1 : documents.findIndex((d) => d.id === beforeId);
  if (target === -1) documents.push(doc);
  else documents.splice(target, 0, doc);
  return true;
}

export function getDirtyDocuments() {
  return documents.filter((doc) => doc.dirty);
}

export function getSavedOpenDocumentPaths() {
  return documents.filter((doc) => doc.currentFilePath).map((doc) => doc.currentFilePath);
}

// ---- the end of a document's unsaved text ----
// Told with the document's id, at once, when what it holds needs keeping no longer: it was closed
// (discarded, whether it held unsaved text or not), or a save or new content made it clean.
const unsavedEndListeners = new Set();

export function onDocumentUnsavedTextEnded(listener) {
  unsavedEndListeners.add(listener);
  return () => unsavedEndListeners.delete(listener);
}

function tellUnsavedTextEnded(id) {
  for (const listener of [...unsavedEndListeners]) listener(id);
}

function markClean(doc) {
  doc.dirty = false;
  tellUnsavedTextEnded(doc.id);
}

// ---- text changes ----
// Every change of a document's text goes through setDocumentText, which counts it and hands its
// record to the listeners: { documentId, changeCounter, start, removedLength, insertedText,
// beforeLength, afterLength }. A caller that knows its change passes it ({ start, removedLength,
// insertedText }); only a caller that does not makes it be worked out from the two texts. A
// listener is also handed the text before the change (read that, not the new text, for the units
// around the change: a long new text joined from pieces is copied whole by its first read).
const textChangeListeners = new Set();

export function onDocumentTextChange(listener) {
  textChangeListeners.add(listener);
  return () => textChangeListeners.delete(listener);
}

export function setDocumentText(doc, value, change = null) {
  const before = doc.documentText;
  const after = asText(value);
  doc.documentText = after;
  if (before === after) return null;
  const record = checkedChange(change, before.length, after.length) || changeBetween(before, after);
  doc.changeCounter += 1;
  const full = {
    documentId: doc.id,
    changeCounter: doc.changeCounter,
    ...record,
    beforeLength: before.length,
    afterLength: after.length,
  };
  for (const listener of [...textChangeListeners]) listener(full, doc, before);
  return full;
}

// Returns the change's record (null when the text stayed).
export function setRawCode(value, source, options = {}) {
  const doc = getActiveDocument();
  const record = setDocumentText(doc, value, options && options.change);
  if (!(options && options.dirty === false)) doc.dirty = true;
  if (source === 'code' || source === 'editor') doc.activeView = source;
  return record;
}

export function resetDocument(options = {}) {
  const o = options && typeof options === 'object' ? options : {};
  const doc = getActiveDocument();
  const path = o.path === undefined || o.path === null || o.path === '' ? null : String(o.path);
  const hasRendering = o.rendering !== undefined && o.rendering !== null;
  setDocumentText(doc, o.content);
  doc.currentFilePath = path;
  doc.currentFileName = fileNameFromPath(path);
  doc.systemGeneratedName = false;
  doc.dirty = o.dirty === true;
  if (!doc.dirty) tellUnsavedTextEnded(doc.id);
  doc.rendering = hasRendering ? normalizeRenderingSettings(o.rendering) : getDefaultRenderingSettings();
  doc.renderingExplicit = o.renderingExplicit === undefined ? hasRendering : o.renderingExplicit === true;
  doc.undoStack = [];
  doc.redoStack = [];
  doc.historyText = null;
  doc.pendingRestoreSelection = null;
  doc.selection = { code: null, editor: null };
  doc.scroll = zeroScroll();
  doc.activeView = 'editor';
  return doc;
}

export function setCurrentFilePath(path) {
  const doc = getActiveDocument();
  const p = path === undefined || path === null || path === '' ? null : String(path);
  doc.currentFilePath = p;
  doc.currentFileName = fileNameFromPath(p);
  doc.systemGeneratedName = false;
}

export function markSaved(path = getActiveDocument().currentFilePath) {
  if (path) setCurrentFilePath(path);
  markClean(getActiveDocument());
}

// The end of a save, for the document it wrote (by id, whichever is active now): the document takes
// the file's path and name, and is clean only when `clean` says it still holds what was written.
// Answers the document, or null when it was closed meanwhile.
export function markDocumentSaved(id, path, clean) {
  const doc = findDocument(id);
  if (!doc) return null;
  const p = path === undefined || path === null || path === '' ? null : String(path);
  if (p) {
    doc.currentFilePath = p;
    doc.currentFileName = fileNameFromPath(p);
    doc.systemGeneratedName = false;
  }
  if (clean) markClean(doc);
  return doc;
}

export function markDirty() {
  getActiveDocument().dirty = true;
}

export function getDisplayFileName(document = getActiveDocument()) {
  const doc = document && typeof document === 'object' ? document : getActiveDocument();
  const name = doc.currentFileName || UNSAVED_DOCUMENT_LABEL;
  return doc.dirty ? `*${name}` : name;
}

// ---- rendering of documents ----

export function setDefaultDocumentRendering(value) {
  defaultRendering = normalizeRenderingSettings(value);
  for (const doc of documents) {
    if (!doc.renderingExplicit) doc.rendering = getDefaultRenderingSettings();
  }
  return getDefaultRenderingSettings();
}

export function getActiveDocumentRendering() {
  const doc = getActiveDocument();
  if (!doc.rendering || typeof doc.rendering !== 'object') doc.rendering = getDefaultRenderingSettings();
  return { ...doc.rendering };
}

export function setActiveDocumentRendering(partial) {
  const doc = getActiveDocument();
  const merged = { ...(doc.rendering || defaultRendering), ...(partial && typeof partial === 'object' ? partial : {}) };
  doc.rendering = normalizeRenderingSettings(merged);
  doc.renderingExplicit = true;
  return { ...doc.rendering };
}

// ---- undo history ----

export function getUndoHistoryLimit() {
  return undoHistoryLimit;
}

function trimStack(stack) {
  if (stack.length > undoHistoryLimit) stack.splice(0, stack.length - undoHistoryLimit);
}

export function setUndoHistoryLimit(value) {
  const n = parseInt(asText(value).trim(), 10);
  undoHistoryLimit = Number.isFinite(n) ? clamp(n, MIN_UNDO_HISTORY_LIMIT, MAX_UNDO_HISTORY_LIMIT) : DEFAULT_UNDO_HISTORY_LIMIT;
  for (const doc of documents) {
    trimStack(doc.undoStack);
    trimStack(doc.redoStack);
  }
  return undoHistoryLimit;
}

// A piece of a long text as a string of its own: a slice of a long string keeps the whole of it
// alive, which an undo step holding a few typed units must not do.
function ownCopy(text) {
  return text.length < 13 ? text : ` ${text}`.slice(1);
}

// The common prefix, then the common suffix of what is left. `known` ({prefix, suffix}), when
// given, are lengths the two texts are known to share at their start and end (the caller tracked
// its changes): the scan starts from them, with the same result as a scan of the whole texts.
// With `known.inserted`, the after text between those ends, the after text is never read: a text
// just joined from pieces would be copied whole by its first read. With `limit`, a change of more
// units than that (removed and inserted together) gives null, before any copy of its texts.
export function makeRawDeltaPatch(beforeText, afterText, known = null, limit = Infinity) {
  const before = asText(beforeText);
  const after = asText(afterText);
  const shorter = Math.min(before.length, after.length);
  let start = known ? Math.max(0, Math.min(shorter, Math.trunc(known.prefix) || 0)) : 0;
  const maxKnownSuffix = shorter - start;
  const knownSuffix = known ? Math.max(0, Math.min(maxKnownSuffix, Math.trunc(known.suffix) || 0)) : 0;
  const middle = known && typeof known.inserted === 'string'
    && known.inserted.length === after.length - start - knownSuffix ? known.inserted : null;
  const middleEnd = after.length - knownSuffix;
  const shift = before.length - after.length;
  // outside the middle the after text is the before text (the shared ends)
  const start0 = start;
  const afterAt = middle === null
    ? (i) => after.charCodeAt(i)
    : (i) => (i < start0 ? before.charCodeAt(i) : (i >= middleEnd ? before.charCodeAt(i + shift) : middle.charCodeAt(i - start0)));
  while (start < shorter && before.charCodeAt(start) === afterAt(start)) start += 1;
  const maxSuffix = shorter - start;
  let suffix = Math.min(maxSuffix, knownSuffix);
  while (suffix < maxSuffix &&
    before.charCodeAt(before.length - 1 - suffix) === afterAt(after.length - 1 - suffix)) suffix += 1;
  if (before.length + after.length - 2 * (start + suffix) > limit) return null;
  const insertedText = middle === null
    ? after.slice(start, after.length - suffix)
    : middle.slice(start - start0, after.length - suffix - start0);
  return {
    start,
    removedText: ownCopy(before.slice(start, before.length - suffix)),
    insertedText: ownCopy(insertedText),
    beforeLength: before.length,
    afterLength: after.length,
  };
}

export function applyRawDeltaPatch(text, patch, reverse = false) {
  const s = asText(text);
  const from = reverse ? patch.insertedText : patch.removedText;
  const to = reverse ? patch.removedText : patch.insertedText;
  return s.slice(0, patch.start) + to + s.slice(patch.start + from.length);
}

// The patch applied to a text it fits (its length and the replaced span agree), else null.
function applyFittingPatch(text, patch, reverse) {
  if (typeof text !== 'string') return null;
  const length = reverse ? patch.afterLength : patch.beforeLength;
  const from = reverse ? patch.insertedText : patch.removedText;
  if (text.length !== length || !text.startsWith(from, patch.start)) return null;
  return applyRawDeltaPatch(text, patch, reverse);
}

function normalizeSelection(value) {
  if (!value || typeof value !== 'object') return null;
  const s = Number(value.start);
  const e = Number(value.end);
  const start = Number.isFinite(s) && s > 0 ? s : 0;
  const end = Number.isFinite(e) && e > start ? e : start;
  return { start, end };
}

function normalizeScroll(value) {
  if (!value || typeof value !== 'object') return null;
  const t = Number(value.top);
  const l = Number(value.left);
  return { top: Number.isFinite(t) && t > 0 ? t : 0, left: Number.isFinite(l) && l > 0 ? l : 0 };
}

function readSnapshot(value, doc) {
  if (value === undefined || value === null) {
    return { rawCode: doc.documentText, view: doc.activeView, selection: { code: null, editor: null }, scroll: { code: null, editor: null } };
  }
  if (typeof value !== 'object') {
    return { rawCode: String(value), view: doc.activeView, selection: { code: null, editor: null }, scroll: { code: null, editor: null } };
  }
  return {
    rawCode: value.rawCode === undefined || value.rawCode === null ? doc.documentText : String(value.rawCode),
    view: value.activeView === undefined || value.activeView === null ? null : viewName(value.activeView),
    selection: { code: normalizeSelection(value.codeSelection), editor: normalizeSelection(value.editorSelection) },
    scroll: { code: normalizeScroll(value.codeScroll), editor: normalizeScroll(value.editorScroll) },
  };
}

// ---- how steps keep their texts ----
// A full step keeps its before and after texts whole. A delta step (a small change in a long
// text) keeps its patch, and a whole text only where the history does not hold together there:
// `doc.historyText` is the text between the top of the undo stack and the top of the redo stack,
// and each step's texts follow from it through the patches of the steps in between. Where two
// neighbouring steps (or a step and the history's text) do not meet, because the document changed
// outside the history, both sides of that seam keep their texts whole ("pinned"). So a long
// document's history holds one whole copy of the text, however many steps it has.

// The after side of a step: whole, or as a delta over the before text when that is
// worth it (a small change in a long text).
function afterStorage(beforeRaw, afterRaw, storageMode, known = null) {
  if (storageMode === 'delta' && beforeRaw !== afterRaw) {
    const total = beforeRaw.length + afterRaw.length;
    const limit = Math.max(DELTA_MIN_CHANGE_LIMIT, Math.floor(total / 8));
    // a change is at least the difference of the two lengths: no patch (a comparison of the two
    // texts and a copy of what it replaced) is made for a step that keeps its texts whole anyway
    if (total >= DELTA_MIN_TOTAL_LENGTH && Math.abs(beforeRaw.length - afterRaw.length) <= limit) {
      const patch = makeRawDeltaPatch(beforeRaw, afterRaw, known, limit);
      const changed = patch ? patch.removedText.length + patch.insertedText.length : Infinity;
      if (changed <= limit) {
        return {
          undoStorage: 'delta',
          deltaPatch: patch,
          deltaBeforeLength: patch.beforeLength,
          deltaAfterLength: patch.afterLength,
          deltaChangedLength: changed,
        };
      }
    }
  }
  return { afterRawCode: afterRaw };
}

function setAfterStorage(action, storage) {
  delete action.afterRawCode;
  delete action.undoStorage;
  delete action.deltaPatch;
  delete action.deltaBeforeLength;
  delete action.deltaAfterLength;
  delete action.deltaChangedLength;
  Object.assign(action, storage);
}

const isDeltaAction = (action) => action.undoStorage === 'delta' && action.deltaPatch && typeof action.deltaPatch === 'object';
const pinnedBefore = (action) => (typeof action.beforeRawCode === 'string' ? action.beforeRawCode : null);
const pinnedAfter = (action) => (typeof action.afterRawCode === 'string' ? action.afterRawCode : null);

// A text of a step at the top of its stack. `near` is the side that meets the history's text (the
// after side on the undo stack, the before side on the redo stack); the other side follows through
// the patch. Null where a patch does not fit (a history edited from outside).
function topStepText(doc, action, near, side) {
  const pinned = side === 'before' ? pinnedBefore(action) : pinnedAfter(action);
  if (pinned !== null) return pinned;
  if (side === near) return typeof doc.historyText === 'string' ? doc.historyText : null;
  if (!isDeltaAction(action)) return null;
  return applyFittingPatch(topStepText(doc, action, near, near), action.deltaPatch, near === 'after');
}

const undoTopAfter = (doc, action) => topStepText(doc, action, 'after', 'after');
const undoTopBefore = (doc, action) => topStepText(doc, action, 'after', 'before');

function samePatch(a, b) {
  return a.start === b.start && a.removedText === b.removedText && a.insertedText === b.insertedText &&
    a.beforeLength === b.beforeLength && a.afterLength === b.afterLength;
}

// Whether `step` (with its before and after texts) is the top step once more.
function repeatsAction(doc, top, step, beforeRaw, afterRaw) {
  if (isDeltaAction(top)) {
    if (top.deltaBeforeLength !== beforeRaw.length || top.deltaAfterLength !== afterRaw.length) return false;
    // a step that starts from the history's own text starts where the top one ended
    if (pinnedAfter(top) === null && beforeRaw === doc.historyText) return false;
    if (undoTopBefore(doc, top) !== beforeRaw) return false;
    if (isDeltaAction(step)) return samePatch(top.deltaPatch, step.deltaPatch);
    return undoTopAfter(doc, top) === afterRaw;
  }
  if (top.beforeRawCode !== beforeRaw) return false;
  return top.afterRawCode === afterRaw;
}

const RESTORE_MODES = ['preserve', 'collapse-start', 'collapse-end'];

// The scroll after the latest step of a document, read once the step's frame has been drawn (a
// read in the key that made it would lay the changed page out before the frame does). `stamp`
// ({ documentId, changeCounter, stepId }) is the state the step was recorded in: nothing is
// taken when the document has changed since or its latest step is another.
export function setLatestStepScrollAfter(stamp, scroll) {
  const doc = documents.find((d) => d.id === stamp.documentId);
  if (!doc || doc.changeCounter !== stamp.changeCounter || doc.redoStack.length) return false;
  const top = doc.undoStack.length > 0 ? doc.undoStack[doc.undoStack.length - 1] : null;
  if (!top || top.id !== stamp.stepId) return false;
  top.scrollAfter = { code: normalizeScroll(scroll.code), editor: normalizeScroll(scroll.editor) };
  return true;
}

export function recordEditAction(options = {}) {
  const o = options && typeof options === 'object' ? options : {};
  const doc = getActiveDocument();
  const before = readSnapshot(o.before, doc);
  const after = readSnapshot(o.after, doc);
  let view;
  if (o.activeView !== undefined && o.activeView !== null && o.activeView !== '') view = viewName(o.activeView);
  else view = after.view ?? before.view ?? doc.activeView;
  actionSequence += 1;
  const storageMode = o.storageMode === 'delta' ? 'delta' : 'full';
  // shared start and end of the before and after texts, when the caller knows them
  const known = o.knownCommon && typeof o.knownCommon === 'object' ? o.knownCommon : null;
  const step = {
    id: `edit-${Date.now().toString(36)}-${actionSequence}`,
    documentId: doc.id,
    beforeRawCode: before.rawCode,
    actionType: o.actionType === undefined || o.actionType === null || o.actionType === '' ? 'edit' : String(o.actionType),
    selectionRestoreMode: RESTORE_MODES.includes(o.selectionRestoreMode) ? o.selectionRestoreMode : 'preserve',
    activeView: viewName(view),
    selectionBefore: before.selection,
    selectionAfter: after.selection,
    scrollBefore: before.scroll,
    scrollAfter: after.scroll,
    timestamp: Date.now(),
    mergeKey: o.mergeKey === undefined || o.mergeKey === null ? null : String(o.mergeKey),
  };
  setAfterStorage(step, afterStorage(before.rawCode, after.rawCode, storageMode, known));
  if (!isDeltaAction(step) && step.beforeRawCode === step.afterRawCode) return false;

  const stack = doc.undoStack;
  const top = stack.length > 0 ? stack[stack.length - 1] : null;
  if (o.merge === true && top && top.documentId === doc.id && top.mergeKey && top.mergeKey === step.mergeKey &&
      top.actionType === step.actionType) {
    // the merged step spans from the first step's before text to this step's after text
    const topBefore = undoTopBefore(doc, top);
    if (topBefore === null) return false;
    const storage = afterStorage(topBefore, after.rawCode, storageMode);
    if (!storage.undoStorage) top.beforeRawCode = topBefore;
    setAfterStorage(top, storage);
    top.selectionAfter = step.selectionAfter;
    top.scrollAfter = step.scrollAfter;
    top.selectionRestoreMode = step.selectionRestoreMode;
    top.timestamp = step.timestamp;
  } else if (!(top && repeatsAction(doc, top, step, before.rawCode, after.rawCode))) {
    const topAfter = top ? undoTopAfter(doc, top) : null;
    const meets = !top || topAfter === before.rawCode;
    if (isDeltaAction(step) && meets) delete step.beforeRawCode;
    if (!meets && pinnedAfter(top) === null && topAfter !== null) top.afterRawCode = topAfter;
    stack.push(step);
  }
  doc.historyText = after.rawCode;
  trimStack(doc.undoStack);
  doc.redoStack = [];
  return true;
}

function collapse(selection, mode) {
  if (!selection) return null;
  if (mode === 'collapse-start') return { start: selection.start, end: selection.start };
  if (mode === 'collapse-end') return { start: selection.end, end: selection.end };
  return { start: selection.start, end: selection.end };
}

function pendingSelection(rawCode, action, side) {
  const selection = (side === 'after' ? action.selectionAfter : action.selectionBefore) || {};
  const scroll = (side === 'after' ? action.scrollAfter : action.scrollBefore) || {};
  const mode = action.selectionRestoreMode;
  return {
    rawCode,
    activeView: viewName(action.activeView),
    codeSelection: collapse(selection.code, mode),
    editorSelection: collapse(selection.editor, mode),
    codeScroll: scroll.code ? { ...scroll.code } : null,
    editorScroll: scroll.editor ? { ...scroll.editor } : null,
  };
}

function popOwnStep(stack, docId) {
  while (stack.length > 0) {
    const action = stack.pop();
    if (action && action.documentId === docId) return action;
  }
  return null;
}

// The change an undo (side 'before') or a redo (side 'after') makes, where the step's patch took the
// history's text to `text` and the document still holds that history text; null where it is not
// known (a pinned whole text, a document changed outside the history).
function restoredChange(doc, action, side) {
  if (!isDeltaAction(action)) return null;
  if ((side === 'before' ? pinnedBefore(action) : pinnedAfter(action)) !== null) return null;
  if (doc.documentText !== doc.historyText) return null;
  const patch = action.deltaPatch;
  return side === 'before'
    ? { start: patch.start, removedLength: patch.insertedText.length, insertedText: patch.removedText }
    : { start: patch.start, removedLength: patch.removedText.length, insertedText: patch.insertedText };
}

function applyRestoredText(doc, action, text, side) {
  // through the one writer, so an undo or redo is counted and handed on like any other change
  setDocumentText(doc, text, restoredChange(doc, action, side));
  doc.historyText = text;
  doc.activeView = viewName(action.activeView);
  doc.pendingRestoreSelection = pendingSelection(text, action, side);
  doc.dirty = true;
}

export function restoreUndo() {
  const doc = getActiveDocument();
  const action = popOwnStep(doc.undoStack, doc.id);
  if (!action) return false;
  const text = undoTopBefore(doc, action);
  if (text === null) {
    // a history that no longer fits its document is left as it is rather than guessed at
    doc.undoStack.push(action);
    return false;
  }
  doc.redoStack.push(action);
  trimStack(doc.redoStack);
  applyRestoredText(doc, action, text, 'before');
  return true;
}

export function restoreRedo() {
  const doc = getActiveDocument();
  const action = popOwnStep(doc.redoStack, doc.id);
  if (!action) return false;
  const text = topStepText(doc, action, 'before', 'after');
  if (text === null) {
    doc.redoStack.push(action);
    return false;
  }
  doc.undoStack.push(action);
  trimStack(doc.undoStack);
  applyRestoredText(doc, action, text, 'after');
  return true;
}

// ---- facade onto the active document and the application flags ----

export const state = {
  get documents() { return documents; },
  get activeDocumentId() { return getActiveDocument().id; },
  set activeDocumentId(id) { setActiveDocumentId(id); },
  get documentText() { return getActiveDocument().documentText; },
  set documentText(value) { setDocumentText(getActiveDocument(), value); },
  get rawCode() { return getActiveDocument().documentText; },
  set rawCode(value) { setDocumentText(getActiveDocument(), value); },
  get dirty() { return getActiveDocument().dirty; },
  set dirty(value) {
    const doc = getActiveDocument();
    if (value) doc.dirty = true;
    else markClean(doc);
  },
  get currentFilePath() { return getActiveDocument().currentFilePath; },
  set currentFilePath(path) { setCurrentFilePath(path); },
  get currentFileName() { return getActiveDocument().currentFileName; },
  set currentFileName(name) {
    const doc = getActiveDocument();
    doc.currentFileName = name === undefined || name === null || name === '' ? null : String(name);
    doc.systemGeneratedName = false;
  },
  get activeView() { return getActiveDocument().activeView; },
  set activeView(value) { getActiveDocument().activeView = viewName(value); },
  get undoStack() { return getActiveDocument().undoStack; },
  set undoStack(value) { getActiveDocument().undoStack = Array.isArray(value) ? value : []; },
  get redoStack() { return getActiveDocument().redoStack; },
  set redoStack(value) { getActiveDocument().redoStack = Array.isArray(value) ? value : []; },
  get pendingRestoreSelection() { return getActiveDocument().pendingRestoreSelection; },
  set pendingRestoreSelection(value) { getActiveDocument().pendingRestoreSelection = value ?? null; },
  get isSyncing() { return isSyncing; },
  set isSyncing(value) { isSyncing = Boolean(value); },
  get scrollSyncEnabled() { return scrollSyncEnabled; },
  set scrollSyncEnabled(value) { scrollSyncEnabled = Boolean(value); },
  get rendering() {
    const doc = getActiveDocument();
    if (!doc.rendering || typeof doc.rendering !== 'object') doc.rendering = getDefaultRenderingSettings();
    return doc.rendering;
  },
  set rendering(value) {
    const doc = getActiveDocument();
    doc.rendering = normalizeRenderingSettings(value);
    doc.renderingExplicit = true;
  },
};

// one empty untitled document at page load
createDocument();
