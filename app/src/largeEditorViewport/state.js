// Shared state of the large-document viewport and the control's own (not redefined) accessors.

import { toInt } from './lineMath.js';

export const vp = {
  editor: null,
  surface: null,
  host: null,
  spacer: null,
  enabled: false,
  fallback: false,
  composing: false,
  doc: '',
  lineStarts: [0],
  winStart: 0,
  winEnd: 0,
  winStartLine: 0,
  winEndLine: 0,
  winText: '',
  head: '',
  tail: '',
  sel: { start: 0, end: 0, direction: 'none' },
  selectAll: false,
  represents: true,
  pointerActive: false,
  shiftClick: null,
  deferredScroll: false,
  deferredProjection: '',
  reason: 'off',
  // the last native input's change, with the document value it produced
  lastNativeChange: null,
  // the control's selection and the window's text as the input under way began
  inputBase: null,
  // the change since the composition began (see mergeDocumentChanges)
  compositionChange: null,
  timer: 0,
  releaseFrame: 0,
  // the release waiting for its frame: { reason, settled } (settled once the release's own task is over)
  pendingRelease: null,
  scrollFrame: 0,
  installing: false,
  metrics: null,
  geometryFrame: 0,
  // a geometry frame wanted by the native input being dispatched
  inNativeInput: false,
  geometryAfterInput: false,
  hostHeight: 0,
  widthsPending: false,
  // a look at the control's scroll position after the frame is asked for
  scrollCheckAsked: false,
  written: {},
  pageGoal: null,
  // the window a re-centre was asked for
  recentreFrom: -1,
  // the host's scroll position while it is known without a read (just put back into the page, in
  // the same task), else null
  knownHostScrollTop: null,
  // a new text of the document replaces the control's in this task (see noteNewTextComing)
  newTextComing: false,
  // cancels the widening of a new text's first window
  cancelWiden: null,
  // counts the document's texts: every new text and every edit adds one, so that work deferred
  // for a text knows it without comparing texts
  textVersion: 0,
  // the text version that head, window text and tail join to (see docSlice)
  piecesVersion: -1,
  // a move of the window that scrolling asked for and that waits for an idle gap: the text
  // version, window start and selection it was made for, and `cancel`
  waitingScrollMove: null,
  // scrolling asked for a move while keys came: the recentre's timer makes it
  scrollMoveDue: false,
};

// The element type's own accessors, found once on the prototype chain.
const nativeCache = new Map();
function nativeDescriptor(name) {
  if (nativeCache.has(name)) return nativeCache.get(name);
  let proto = typeof HTMLTextAreaElement !== 'undefined' ? HTMLTextAreaElement.prototype : null;
  let found = null;
  while (proto && !found) {
    found = Object.getOwnPropertyDescriptor(proto, name) || null;
    proto = Object.getPrototypeOf(proto);
  }
  nativeCache.set(name, found);
  return found;
}

export function nget(el, name) {
  const d = nativeDescriptor(name);
  try {
    if (d && d.get) return d.get.call(el);
    if (d && 'value' in d) return d.value;
  } catch {
    return name === 'value' || name === 'selectionDirection' ? '' : 0;
  }
  return undefined;
}

export function nset(el, name, value) {
  const d = nativeDescriptor(name);
  try {
    if (d && d.set) d.set.call(el, value);
  } catch {
    // the control rejects it: keep its own
  }
}

export function ncall(el, name, ...args) {
  const d = nativeDescriptor(name);
  try {
    return d && typeof d.value === 'function' ? d.value.apply(el, args) : undefined;
  } catch {
    return undefined;
  }
}

// Text and selection of the control itself, bypassing the redefined properties.
export function readNativeEditorState(el = vp.editor) {
  if (!el) return { value: '', start: 0, end: 0, direction: 'none' };
  return {
    value: String(nget(el, 'value') ?? ''),
    start: toInt(nget(el, 'selectionStart')),
    end: toInt(nget(el, 'selectionEnd')),
    direction: nget(el, 'selectionDirection') || 'none',
  };
}

export const active = () => vp.enabled && !vp.fallback;
