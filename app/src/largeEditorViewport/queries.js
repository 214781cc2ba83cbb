// Read-only views of the viewport's state for the other modules and for tests.

import { clampInt, lineOfOffset } from './lineMath.js';
import { sharedEnds } from './changeRecords.js';
import { vp, active, nget, readNativeEditorState } from './state.js';

// The change the control's last native input made to the document, for the exact document value
// it produced (`doc`, compared by identity): the views merge a typed key from it without reading
// the new whole text, whose first read would copy all of it.
export function getLargeEditorNativeChange() {
  return active() && vp.lastNativeChange ? { ...vp.lastNativeChange } : null;
}

// The whole change of the last composition, for the document value it produced (`doc`, compared
// by identity) and over the one it began with (`baseDoc`); null when it reached outside the window.
export function getLargeEditorCompositionChange() {
  const c = vp.compositionChange;
  if (!active() || !c || c.empty) return null;
  const from = c.start - vp.winStart;
  const to = from + c.insertedLength;
  const baseFrom = c.start - c.baseWindowStart;
  const baseTo = c.removedEnd - c.baseWindowStart;
  if (from < 0 || to > vp.winText.length || baseFrom < 0 || baseTo > c.baseWindowText.length) return null;
  // the folded region may hold units that were changed and changed back (the window's end
  // moves during a composition): the change is what differs between the two regions
  const inserted = vp.winText.slice(from, to);
  const removed = c.baseWindowText.slice(baseFrom, baseTo);
  const { prefix: p, suffix: q } = sharedEnds(removed, inserted);
  return {
    baseDoc: c.baseDoc, doc: vp.doc, start: c.start + p, removedEnd: c.removedEnd - q, inserted: inserted.slice(p, inserted.length - q),
  };
}

export function isLargeEditorViewportEnabled() {
  return vp.enabled;
}

export function isLargeEditorViewportActive() {
  return active();
}

export function isLargeEditorPointerSelectionActive() {
  return vp.enabled && vp.pointerActive;
}

export function getLargeEditorNativeDocumentSelection() {
  if (!vp.editor) return null;
  const own = readNativeEditorState();
  if (!active()) {
    const length = own.value.length;
    const start = clampInt(own.start, 0, length);
    return { start, end: clampInt(own.end, start, length), direction: own.direction };
  }
  const length = vp.winText.length;
  const start = vp.winStart + clampInt(own.start, 0, length);
  return { start, end: Math.max(start, vp.winStart + clampInt(own.end, 0, length)), direction: own.direction };
}

// Internal state for diagnostics and tests.
export function getLargeEditorViewportDebugState() {
  return {
    enabled: vp.enabled,
    fallback: vp.fallback,
    composing: vp.composing,
    selectAll: vp.selectAll,
    represents: vp.represents,
    pointerActive: vp.pointerActive,
    controlLength: vp.editor ? String(nget(vp.editor, 'value')).length : 0,
    selection: { ...vp.sel },
    reason: vp.reason,
    timerPending: Boolean(vp.timer),
    geometry: { ...vp.written },
  };
}

// The line (from 0) of a document offset, from the viewport's own line starts; -1 while the
// viewport does not hold the document.
export function getLargeEditorLineOfOffset(offset) {
  return active() ? lineOfOffset(vp.lineStarts, clampInt(offset, 0, vp.doc.length)) : -1;
}
