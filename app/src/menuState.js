// Enable rules of the commands, applied to every element that carries a command identifier.
import * as store from './state.js';
import * as views from './syncViews.js';
import * as floating from './floatingWindow.js';
import * as host from './fileApi.js';
import { rawCodeEditLeadingTo } from './rawCodeModel.js';
import { afterNextPaint } from './idleAfterPaint.js';

// Commands that a rule can disable; every other command is always enabled.
export const RULED_COMMANDS = Object.freeze([
  'file:reveal', 'file:close', 'edit:undo', 'edit:redo', 'edit:cut', 'edit:copy', 'edit:delete',
  'edit:paste', 'edit:pastePlain', 'edit:copyPath', 'edit:textCleanup', 'edit:jsonKeyExtract',
  'edit:implementTabs', 'edit:restoreTabs', 'insert:unicodeDialog', 'find:gotoLine', 'find:find',
  'find:replace', 'settings:preferences',
]);

let clipboardHasText = true;

// The record the rules read: {hasPath, hasText, hasName, undoCount, redoCount, hasSelection,
// clipboardHasText, toolWindowOpen, rawHasTab}.
export function computeDisabledCommands(record = {}) {
  const r = record || {};
  const tool = !!r.toolWindowOpen;
  const noSelection = !r.hasSelection;
  return {
    'file:reveal': !r.hasPath,
    'file:close': !r.hasPath && !r.hasText,
    'edit:undo': !(r.undoCount > 0),
    'edit:redo': !(r.redoCount > 0),
    'edit:cut': noSelection,
    'edit:copy': noSelection,
    'edit:delete': noSelection,
    'edit:paste': true,
    'edit:pastePlain': r.clipboardHasText === false,
    'edit:copyPath': !r.hasPath && !r.hasName,
    'edit:textCleanup': tool,
    'edit:jsonKeyExtract': tool,
    'edit:implementTabs': tool || !r.rawHasTab,
    'edit:restoreTabs': tool,
    'insert:unicodeDialog': tool,
    'find:gotoLine': tool,
    'find:find': tool,
    'find:replace': tool,
    'settings:preferences': tool,
  };
}

export function clipboardAnswerHasText(answer) {
  return typeof answer === 'string' && answer.length > 0;
}

export function getClipboardHasText() {
  return clipboardHasText;
}

export async function updateClipboardState() {
  if (!host.isHostAvailable()) {
    clipboardHasText = true;
    return clipboardHasText;
  }
  try {
    clipboardHasText = clipboardAnswerHasText(await host.readClipboardText());
  } catch {
    // a clipboard that cannot be read never blocks the menu
    clipboardHasText = true;
  }
  return clipboardHasText;
}

function activeDocument() {
  try {
    return store.getActiveDocument();
  } catch {
    return null;
  }
}

function activeTextArea() {
  const focused = typeof document !== 'undefined' ? document.activeElement : null;
  if (focused && (focused.id === 'codeText' || focused.id === 'editorText')) return focused;
  try {
    const area = views.getActiveTextArea();
    if (area) return area;
  } catch {
    // fall through to the editor view
  }
  return typeof document !== 'undefined' ? document.getElementById('editorText') : null;
}

function toolWindowOpen() {
  try {
    return !!floating.hasFloatingWindow();
  } catch {
    return false;
  }
}

export function collectMenuStateRecord() {
  const doc = activeDocument() || {};
  const raw = typeof doc.documentText === 'string' ? doc.documentText : '';
  const area = activeTextArea();
  const start = area ? Number(area.selectionStart) || 0 : 0;
  const end = area ? Number(area.selectionEnd) || 0 : 0;
  return {
    hasPath: !!doc.currentFilePath,
    hasText: raw.length > 0,
    hasName: !!doc.currentFileName,
    undoCount: Array.isArray(doc.undoStack) ? doc.undoStack.length : 0,
    redoCount: Array.isArray(doc.redoStack) ? doc.redoStack.length : 0,
    hasSelection: end > start,
    clipboardHasText,
    toolWindowOpen: toolWindowOpen(),
    rawHasTab: rawHasTab(raw),
  };
}

function countTabs(text) {
  let n = 0;
  for (let at = text.indexOf('\t'); at !== -1; at = text.indexOf('\t', at + 1)) n += 1;
  return n;
}

// The tabs of the raw code last asked about, carried through the views' typed changes: a key
// counts the tabs of what it removed and inserted, never of the whole text. `count` is null when
// the text was only seen to hold a tab: a search stops at the first one, where a count of a long
// string table (a tab on every line) walks all of it.
let tabsOfRaw = { raw: null, count: 0 };

const tabsSeenIn = (raw) => (raw.indexOf('\t') === -1 ? 0 : null);

// Whether `text` holds a tab outside [start, end): a text made by removing that span from it
// holds one exactly then. Asked of the counted text, so that a key that removes a tab never reads
// the long new text (its first read copies all of it); the counted text's first tab mostly answers.
function tabOutside(text, start, end) {
  const first = text.indexOf('\t');
  if (first === -1) return false;
  if (first < start || first >= end) return true;
  return text.indexOf('\t', end) !== -1;
}

// Above this many units removed and inserted, a change's tabs are not counted: a command that
// rewrites most of a long text (replace all) would have both texts read for them, where the
// question whether the new text holds a tab mostly stops at its first line.
const FOLLOWED_CHANGE_UNITS = 1 << 16;

// Carries the count to `raw` when a typed change leads to it from the counted text; false when
// it does not.
function followTabs(raw) {
  if (tabsOfRaw.raw === raw) return true;
  const edit = rawCodeEditLeadingTo(raw);
  if (!edit || edit.previous !== tabsOfRaw.raw) return false;
  if (edit.removedEnd - edit.start + edit.inserted.length > FOLLOWED_CHANGE_UNITS) return false;
  const removed = countTabs(edit.previous.slice(edit.start, edit.removedEnd));
  const added = countTabs(edit.inserted);
  let count;
  if (tabsOfRaw.count !== null) count = tabsOfRaw.count - removed + added;
  else count = removed === 0 || added > 0 || tabOutside(edit.previous, edit.start, edit.removedEnd) ? null : 0;
  tabsOfRaw = { raw, count };
  return true;
}

export function rawHasTab(raw) {
  if (!followTabs(raw)) tabsOfRaw = { raw, count: tabsSeenIn(raw) };
  return tabsOfRaw.count === null || tabsOfRaw.count > 0;
}

export function applyDisabledCommands(disabled, root = document) {
  if (!root || typeof root.querySelectorAll !== 'function') return;
  root.querySelectorAll('[data-command]').forEach((element) => {
    const id = element.getAttribute('data-command');
    if (!Object.prototype.hasOwnProperty.call(disabled, id)) return;
    const off = !!disabled[id];
    if ('disabled' in element && element.disabled !== off) element.disabled = off;
    const aria = off ? 'true' : 'false';
    if (element.getAttribute('aria-disabled') !== aria) element.setAttribute('aria-disabled', aria);
  });
}

export function updateMenuState(root = typeof document !== 'undefined' ? document : null) {
  if (!root) return null;
  if (typeof document !== 'undefined' && root === document) updateWanted = false;
  const disabled = computeDisabledCommands(collectMenuStateRecord());
  applyDisabledCommands(disabled, root);
  return disabled;
}

// Above this many raw units a keystroke's enable update waits for a short typing pause: scanning
// the whole text for a tab on every key costs milliseconds there.
export const DEFERRED_MENU_STATE_LENGTH = 200000;
const DEFERRED_MENU_STATE_DELAY_MS = 120;
let deferredMenuStateTimer = null;

function runMenuStateUpdate() {
  deferredMenuStateTimer = null;
  try {
    updateMenuState();
  } catch (error) {
    console.error('menu state update failed', error);
  }
}

// Updates asked for by a key, a move of the selection or a change of the views wait for the end of
// the frame that shows it (a composition's steps for its commit), and several become one: the
// rules touch every command element of the page, milliseconds a step, and a frame never waits for
// them. Nothing is worked out before the wait: the update reads the document, its history and the
// selection as they stand when it runs. A menu opening or a command being run takes a waiting
// update first (flushMenuStateUpdate).
let updateWanted = false;
let updateFrameAsked = false;
let composing = false;

function runWantedUpdate() {
  updateFrameAsked = false;
  if (!composing && updateWanted) runMenuStateUpdate();
}

export function requestMenuStateUpdate() {
  updateWanted = true;
  if (composing || updateFrameAsked) return;
  if (typeof requestAnimationFrame !== 'function' || typeof MessageChannel !== 'function') {
    runMenuStateUpdate();
    return;
  }
  updateFrameAsked = true;
  afterNextPaint(runWantedUpdate);
}

export function flushMenuStateUpdate() {
  if (updateWanted) runMenuStateUpdate();
}

if (typeof document !== 'undefined' && typeof document.addEventListener === 'function') {
  document.addEventListener('compositionstart', () => { composing = true; }, true);
  document.addEventListener('compositionend', () => {
    composing = false;
    if (updateWanted) requestMenuStateUpdate();
  }, true);
}

// The views announce every change of the shown document; the enable rules follow after the frame
// that shows it, or after a short pause while a very long document is being typed in.
if (typeof window !== 'undefined' && typeof window.addEventListener === 'function') {
  window.addEventListener('glsm-document-view-synced', () => {
    const doc = activeDocument();
    const length = doc && typeof doc.documentText === 'string' ? doc.documentText.length : 0;
    // followed on every change, so that the count never needs the whole text after a pause
    if (length) followTabs(doc.documentText);
    if (length < DEFERRED_MENU_STATE_LENGTH) {
      if (deferredMenuStateTimer !== null) {
        clearTimeout(deferredMenuStateTimer);
        deferredMenuStateTimer = null;
      }
      requestMenuStateUpdate();
      return;
    }
    if (deferredMenuStateTimer !== null) clearTimeout(deferredMenuStateTimer);
    deferredMenuStateTimer = setTimeout(runMenuStateUpdate, DEFERRED_MENU_STATE_DELAY_MS);
  });
}
