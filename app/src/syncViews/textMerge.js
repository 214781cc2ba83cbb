// Pure text decisions of the views: merging the editor's text into the raw code, input kinds,
// offsets of typed raw code and composition commits.
import { normalizeRawCode as modelNormalizeRawCode, rawCodeToVisibleText, rawOffsetAtVisibleOffset, primeRawIndexAfterPlainInsert, makeRawCodePatch, patchRawCodeLocally, normalizePlainTextToRawFragment, normalizeClipboardToRawFragment, hasColorTarget } from '../rawCodeModel.js';
import { COMPOSITION_GUARD_UNITS, SEAM_GUARD_UNITS } from './constants.js';
import { clamp } from './clamp.js';

// ---------------------------------------------------------------------------
// Pure helpers (exported for tests)
// ---------------------------------------------------------------------------

// Most texts hold no CR at all; skip the rewrite (and its copy of a long document) for them.
export function normalizeLineFeeds(text) {
  const value = String(text ?? '');
  return value.indexOf('\r') === -1 ? value : value.replace(/\r\n?/g, '\n');
}

export function normalizeRawCode(text) {
  const value = String(text ?? '');
  return value.indexOf('\r') === -1 ? value : modelNormalizeRawCode(value);
}

// Common prefix, then common suffix of what is left: the changed span in both texts.
export function diffSpan(before, after) {
  const a = String(before);
  const b = String(after);
  const max = Math.min(a.length, b.length);
  let start = 0;
  while (start < max && a.charCodeAt(start) === b.charCodeAt(start)) start += 1;
  let suffix = 0;
  const limit = max - start;
  while (suffix < limit && a.charCodeAt(a.length - 1 - suffix) === b.charCodeAt(b.length - 1 - suffix)) suffix += 1;
  return { start, beforeEnd: a.length - suffix, afterEnd: b.length - suffix };
}

// A command's text was made from `base`, but pending input turned `base` into `ours` first (a
// composition committed by the command's own flush). Both changes are kept when they touch
// different parts of the text; null when they overlap.
export function rebaseCommandText(base, ours, theirs) {
  const a = diffSpan(base, ours);
  const b = diffSpan(base, theirs);
  const mine = ours.slice(a.start, a.afterEnd);
  const other = theirs.slice(b.start, b.afterEnd);
  if (a.beforeEnd <= b.start) {
    return base.slice(0, a.start) + mine + base.slice(a.beforeEnd, b.start) + other + base.slice(b.beforeEnd);
  }
  if (b.beforeEnd <= a.start) {
    return base.slice(0, b.start) + other + base.slice(b.beforeEnd, a.start) + mine + base.slice(a.beforeEnd);
  }
  return null;
}

// How an input counts for the undo history.
export function classifyInput(inputType, data) {
  const type = String(inputType || '');
  const text = data === null || data === undefined ? '' : String(data);
  const lineBreakData = text === '\n' || text === '\r';
  if (type === 'insertText' || type === 'insertCompositionText' || type === 'insertReplacementText' || (!type && text)) {
    return { typingLike: !lineBreakData, boundary: lineBreakData, restoreMode: 'preserve', actionType: 'typing' };
  }
  if (type === 'insertParagraph' || type === 'insertLineBreak') {
    return { typingLike: false, boundary: true, restoreMode: 'preserve', actionType: type };
  }
  if (type === 'insertFromPaste' || type === 'insertFromDrop' || type === 'insertFromYank') {
    return { typingLike: false, boundary: true, restoreMode: 'collapse-end', actionType: type };
  }
  if (type.startsWith('delete')) {
    return { typingLike: false, boundary: true, restoreMode: 'collapse-start', actionType: type };
  }
  if (type.startsWith('history')) {
    return { typingLike: false, boundary: true, restoreMode: 'preserve', actionType: type };
  }
  return { typingLike: false, boundary: true, restoreMode: 'preserve', actionType: type || 'input-command' };
}

export function replacementFragment(text, newInputDefaultColor = false) {
  const value = normalizeLineFeeds(text);
  if (!value) return '';
  if (newInputDefaultColor) {
    return normalizeClipboardToRawFragment(value, { activeColor: '\u00ffc0', preserveColorCodes: false });
  }
  return normalizePlainTextToRawFragment(value);
}

const BACKWARD_DELETES = new Set(['deleteContentBackward', 'deleteWordBackward', 'deleteHardLineBackward', 'deleteSoftLineBackward']);
const FORWARD_DELETES = new Set(['deleteContentForward', 'deleteWordForward', 'deleteHardLineForward', 'deleteSoftLineForward']);
const LARGE_PLAIN_TYPES = new Set(['insertText', 'insertCompositionText', 'insertReplacementText', 'deleteContentBackward', 'deleteContentForward']);
const PLAIN_UNSAFE = /[\u00ff\\\n\r]/;

// A typed change of a visible range: the colour rules applied to the lines it touches (the
// whole-text clean-up waits for saving), else to the whole text. `change` is the raw change when
// known, else null.
export function patchVisibleRange(rawCode, visibleStart, visibleEnd, rawFragment, patchOptions) {
  const local = patchRawCodeLocally(rawCode, visibleStart, visibleEnd, rawFragment, patchOptions);
  if (local) return local;
  return { rawCode: makeRawCodePatch(rawCode, visibleStart, visibleEnd, rawFragment, patchOptions).rawCode, change: null };
}

// What a merge made: the new raw code, the path that made it (a diagnostic), the raw change when
// the path knew it ({start, removedEnd, insertedLength, inserted} in the previous raw code, else
// null), whether the result's visible text is exactly the editor's text (no re-projection), and
// the control's own change of the editor's text when the path knew it ({start, removedLength,
// insertedText} in the visible text before the input, else null).
function merged(rawCode, path, change = null, keptEditorText = false, editorChange = null) {
  return { rawCode, path, change, keptEditorText, editorChange };
}

const editorChangeOf = (start, end, insertedText) => ({ start, removedLength: end - start, insertedText });

// A patch of the lines a change touches: its change is known. `editorText`, when given, is the
// editor's text the change makes the new visible text of: a local patch keeps it (the light
// index takes it over, no text joined again).
function mergePatch(path, rawCode, visibleStart, visibleEnd, rawFragment, patchOptions, editorText = null, editorChange = null) {
  const options = editorText === null ? patchOptions : { ...(patchOptions || {}), newVisibleText: editorText };
  const patch = patchVisibleRange(rawCode, visibleStart, visibleEnd, rawFragment, options);
  return merged(patch.rawCode, path, patch.change, editorText !== null && patch.change !== null, editorChange);
}

// Merge the editor's text (visible text after the control changed it) into the previous raw code.
// options: inputType, data, beforeSelection {start, end} in visible offsets, newInputDefaultColor,
// largePlain (large-document mode is on and the last analysis found the raw code plain).
export function mergeEditorVisibleTextIntoRawCode(previousRawCode, editorText, options = {}) {
  return mergeEditorInput(previousRawCode, editorText, options).rawCode;
}

// The merge as a record (see merged): the input handler hands its change on to the history, the
// mode's counts and the colour layer.
export function mergeEditorInput(previousRawCode, editorText, options = {}) {
  // the document's raw code holds no CR, and the large-document viewport hands over its text with
  // line feeds already normalised: no search of a long document for a CR on each key
  const prev = options.previousNormal === true ? String(previousRawCode ?? '') : normalizeRawCode(previousRawCode);
  const next = options.lineFeedsNormal === true ? String(editorText ?? '') : normalizeLineFeeds(editorText);
  const inputType = String(options.inputType || '');
  const data = options.data === null || options.data === undefined ? '' : String(options.data);
  const colorOption = options.newInputDefaultColor === true;
  const sel = options.beforeSelection || { start: 0, end: 0 };
  const isDelete = inputType.startsWith('delete');
  // codes the user has just typed into a text without a target are meant for what comes next
  const patchOptions = { keepBlankCodes: options.continuesTyping === true };

  // 1. Large plain document: raw code and visible text are the same string.
  if (options.largePlain && !colorOption && LARGE_PLAIN_TYPES.has(inputType) && !PLAIN_UNSAFE.test(data)) {
    const length = prev.length;
    let start = clamp(Math.min(sel.start, sel.end), 0, length);
    let end = clamp(Math.max(sel.start, sel.end), start, length);
    if (isDelete) {
      if (start === end) {
        if (inputType === 'deleteContentBackward') start = Math.max(0, start - 1);
        else end = Math.min(length, end + 1);
      }
      if (next.length === length - (end - start)) {
        return merged(prev.slice(0, start) + prev.slice(end), 'large-plain-delete',
          { start, removedEnd: end, insertedLength: 0, inserted: '' }, true, editorChangeOf(start, end, ''));
      }
    } else {
      let inserted = data;
      if (!inserted) {
        const tail = length - end;
        const middleEnd = next.length - tail;
        if (middleEnd >= start && next.startsWith(prev.slice(0, start)) && next.endsWith(prev.slice(end))) {
          inserted = next.slice(start, middleEnd);
          if (PLAIN_UNSAFE.test(inserted)) inserted = null;
        } else {
          inserted = null;
        }
      }
      if (inserted !== null) {
        return merged(prev.slice(0, start) + inserted + prev.slice(end), 'large-plain-insert',
          { start, removedEnd: end, insertedLength: inserted.length, inserted },
          next.length === length - (end - start) + inserted.length, editorChangeOf(start, end, inserted));
      }
    }
  }

  const visible = rawCodeToVisibleText(prev);
  const vLength = visible.length;
  const selStart = clamp(Math.min(sel.start, sel.end), 0, vLength);
  const selEnd = clamp(Math.max(sel.start, sel.end), selStart, vLength);

  // 1b. Large coloured document, a typed character at a caret: insert it through the raw
  // index instead of a parse of the whole text. The result is the patch's own (a collapsed
  // insertion needs no clean-up while the text has a target).
  // The viewport's record of the control's change, made for exactly this editor text, shows the
  // insertion without a read of the new whole text (its first read copies all of it).
  const native = options.nativeChange;
  const nativeInsert = Boolean(native && native.doc === next && native.start === selStart
    && native.removedEnd === selStart && native.inserted === data);
  if (options.large && !colorOption && selStart === selEnd && data && !PLAIN_UNSAFE.test(data) && hasColorTarget(data)
    && (inputType === 'insertText' || inputType === 'insertReplacementText' || inputType === 'insertCompositionText')
    && next.length === vLength + data.length
    && (nativeInsert || (next.startsWith(data, selStart)
      && next.slice(Math.max(0, selStart - COMPOSITION_GUARD_UNITS), selStart) === visible.slice(Math.max(0, selStart - COMPOSITION_GUARD_UNITS), selStart)
      && next.slice(selStart + data.length, selStart + data.length + COMPOSITION_GUARD_UNITS) === visible.slice(selStart, selStart + COMPOSITION_GUARD_UNITS)))
    && ((nativeInsert && hasColorTarget(native.windowText)) || hasColorTarget(visible))) {
    const rawStart = rawOffsetAtVisibleOffset(prev, selStart, 'start');
    const rawCode = prev.slice(0, rawStart) + data + prev.slice(rawStart);
    const kept = !insertionFormsToken(prev, rawStart, data);
    if (kept) {
      // the checks above make the editor's text the new visible text
      primeRawIndexAfterPlainInsert(prev, rawCode, {
        rawStart, rawFragment: data, visibleStart: selStart, insertedVisibleText: data, built: true, newVisibleText: next,
      });
    }
    return merged(rawCode, 'large-local-insert', { start: rawStart, removedEnd: rawStart, insertedLength: data.length, inserted: data }, kept,
      editorChangeOf(selStart, selStart, data));
  }

  // 2. Deletes.
  if (isDelete) {
    let start = selStart;
    let end = selEnd;
    if (start === end) {
      if (BACKWARD_DELETES.has(inputType)) start = Math.max(0, start - 1);
      else if (FORWARD_DELETES.has(inputType)) end = Math.min(vLength, end + 1);
    }
    // the viewport's record of the control's change spares a comparison of two whole texts
    const nativeDelete = Boolean(native && native.doc === next && native.start === start && native.removedEnd === end && native.inserted === '');
    if (!nativeDelete && next !== visible.slice(0, start) + visible.slice(end)) {
      const span = diffSpan(visible, next);
      start = span.start;
      end = span.beforeEnd;
      if (span.afterEnd > span.start) {
        // the control replaced rather than removed: keep what it put in
        return mergePatch('delete-span-replace', prev, start, end, replacementFragment(next.slice(span.start, span.afterEnd), colorOption),
          undefined, null, editorChangeOf(start, end, next.slice(span.start, span.afterEnd)));
      }
    }
    // a local patch keeps the visible text of the whole-text one: the editor's text
    return mergePatch('delete', prev, start, end, '', undefined, next, editorChangeOf(start, end, ''));
  }

  // 2b. A line break typed at a caret: the literal goes in at the caret, the editor's text stays.
  if ((inputType === 'insertLineBreak' || inputType === 'insertParagraph') && selStart === selEnd
    && next.length === vLength + 1) {
    const nativeBreak = Boolean(native && native.doc === next && native.start === selStart && native.removedEnd === selStart && native.inserted === '\n');
    if (nativeBreak || (next.charCodeAt(selStart) === 10 && next.startsWith(visible.slice(0, selStart)) && next.endsWith(visible.slice(selStart)))) {
      const inserted = mergePatch('line-break', prev, selStart, selStart, replacementFragment('\n', colorOption), patchOptions, next,
        editorChangeOf(selStart, selStart, '\n'));
      return inserted.change ? inserted : { ...inserted, path: 'insert-between' };
    }
  }

  // 3. Inserts that carry their text, where the control put it over the selection (with lines
  // displayed in reverse order a selection cut into two lines is not one range of the document,
  // and the control's text tells what it became).
  if ((inputType.startsWith('insert') || !inputType) && data
    && next.length === vLength - (selEnd - selStart) + data.length) {
    return mergePatch('insert-data', prev, selStart, selEnd, replacementFragment(data, colorOption), patchOptions, null,
      next.startsWith(data, selStart) ? editorChangeOf(selStart, selEnd, data) : null);
  }

  // 4. Inserts without data: the text between the untouched head and tail.
  if (visible === next) return merged(prev, 'unchanged');
  if (inputType.startsWith('insert')) {
    const head = visible.slice(0, selStart);
    const tail = visible.slice(selEnd);
    let replacement = '';
    if (next.length >= head.length + tail.length && next.startsWith(head) && next.endsWith(tail)) {
      replacement = next.slice(head.length, next.length - tail.length);
    }
    if (replacement || inputType === 'insertText' || inputType === 'insertCompositionText' || inputType === 'insertReplacementText') {
      return merged(makeRawCodePatch(prev, selStart, selEnd, replacementFragment(replacement, colorOption), patchOptions).rawCode, 'insert-between');
    }
  }

  // 5. Anything else: the span that differs.
  const span = diffSpan(visible, next);
  return merged(makeRawCodePatch(prev, span.start, span.beforeEnd, replacementFragment(next.slice(span.start, span.afterEnd), colorOption)).rawCode, 'span');
}

// Offset in a text typed as raw code, counted in visible units of what it becomes.
export function mapTypedOffsetToVisible(text, offset) {
  const value = String(text ?? '');
  const limit = clamp(offset, 0, value.length);
  let i = 0;
  let count = 0;
  while (i < limit) {
    if (value.charCodeAt(i) === 0xff && value[i + 1] === 'c' && i + 3 <= limit) {
      i += 3;
    } else if (value[i] === '\\' && value[i + 1] === 'n' && i + 2 <= limit) {
      i += 2;
      count += 1;
    } else if (value[i] === '\\' && value[i + 1] === 'u' && i + 6 <= limit && /^[0-9a-fA-F]{4}$/.test(value.slice(i + 2, i + 6))) {
      i += 6;
      count += 1;
    } else {
      i += 1;
      count += 1;
    }
  }
  return count;
}

// The code view's line-feed rule: every real line feed becomes the two characters \n.
export function rewriteCodeLineFeeds(text, caret) {
  const value = normalizeLineFeeds(text);
  const result = { text: value.replace(/\n/g, '\\n') };
  if (caret !== undefined) {
    const at = clamp(caret, 0, value.length);
    let before = 0;
    for (let i = value.indexOf('\n'); i !== -1 && i < at; i = value.indexOf('\n', i + 1)) before += 1;
    result.caret = at + before;
  }
  return result;
}

function isTokenAt(text, i) {
  if (text.charCodeAt(i) === 0xff && text[i + 1] === 'c' && i + 3 <= text.length) return 3;
  if (text[i] === '\\' && text[i + 1] === 'n') return 2;
  if (text[i] === '\\' && text[i + 1] === 'u' && i + 6 <= text.length && /^[0-9a-fA-F]{4}$/.test(text.slice(i + 2, i + 6))) return 6;
  return 0;
}

// True when the inserted text would complete a token with the raw units around the insertion.
export function insertionFormsToken(rawCode, rawStart, inserted) {
  const before = rawCode.slice(Math.max(0, rawStart - SEAM_GUARD_UNITS), rawStart);
  const after = rawCode.slice(rawStart, rawStart + SEAM_GUARD_UNITS);
  const joined = before + inserted + after;
  const insertStart = before.length;
  const insertEnd = insertStart + inserted.length;
  for (let i = 0; i < insertEnd; i += 1) {
    const length = isTokenAt(joined, i);
    if (length && i + length > insertStart && i < insertEnd) return true;
  }
  return false;
}

// Raw code of an editor composition at its commit. Returns {rawCode, direct, builder, change},
// change being the raw span replaced ({start, removedEnd, insertedLength}) when it is known.
export function buildCompositionRawCode(snapshotRawCode, beforeSelection, editorValue, options = {}) {
  // as for typing: no search of a long document for a CR when both texts are known to hold none
  const prev = options.previousNormal === true ? String(snapshotRawCode ?? '') : normalizeRawCode(snapshotRawCode);
  const next = options.lineFeedsNormal === true ? String(editorValue ?? '') : normalizeLineFeeds(editorValue);
  const sel = beforeSelection || { start: 0, end: 0 };
  const caret = options.caret === undefined ? next.length : Number(options.caret);
  const colorOption = options.newInputDefaultColor === true;
  const guard = COMPOSITION_GUARD_UNITS;

  // The viewport's record of the whole composition, made for exactly this editor text over exactly
  // the text it began with, shows the insertion without a read of the new whole text.
  const recorded = options.compositionChange;
  const recordedInsert = (base, start, end) => {
    if (!recorded || recorded.doc !== next || recorded.baseDoc !== base) return undefined;
    if (recorded.start !== start || recorded.removedEnd !== end) return undefined;
    const text = String(recorded.inserted);
    if (start + text.length > caret || PLAIN_UNSAFE.test(text)) return null;
    return text;
  };
  const guardedInsert = (base, start, end) => {
    const known = recordedInsert(base, start, end);
    if (known !== undefined) return known;
    const inserted = next.length - base.length + (end - start);
    if (inserted < 0) return null;
    const insertedEnd = start + inserted;
    if (insertedEnd > next.length || insertedEnd > caret) return null;
    const text = next.slice(start, insertedEnd);
    if (PLAIN_UNSAFE.test(text)) return null;
    const from = Math.max(0, start - guard);
    if (base.slice(from, start) !== next.slice(from, start)) return null;
    if (next.slice(insertedEnd, insertedEnd + guard) !== base.slice(end, end + guard)) return null;
    return text;
  };

  if (options.large && !colorOption) {
    if (options.rawPlain && prev.indexOf('\u00ff') === -1 && prev.indexOf('\\') === -1) {
      const start = clamp(Math.min(sel.start, sel.end), 0, prev.length);
      const end = clamp(Math.max(sel.start, sel.end), start, prev.length);
      const text = guardedInsert(prev, start, end);
      if (text !== null) {
        return {
          rawCode: prev.slice(0, start) + text + prev.slice(end), direct: true, builder: 'plain-range',
          change: { start, removedEnd: end, insertedLength: text.length, inserted: text },
        };
      }
    }
    if (Number(sel.start) === Number(sel.end)) {
      const visible = rawCodeToVisibleText(prev);
      const start = clamp(sel.start, 0, visible.length);
      const text = guardedInsert(visible, start, start);
      if (text) {
        const rawStart = rawOffsetAtVisibleOffset(prev, start, 'start');
        if (!insertionFormsToken(prev, rawStart, text)) {
          const rawCode = prev.slice(0, rawStart) + text + prev.slice(rawStart);
          // the guards make the editor's text the new visible text
          primeRawIndexAfterPlainInsert(prev, rawCode, {
            rawStart, rawFragment: text, visibleStart: start, insertedVisibleText: text, built: true, newVisibleText: next,
          });
          return {
            rawCode, direct: true, builder: 'local-guard', change: { start: rawStart, removedEnd: rawStart, insertedLength: text.length, inserted: text },
          };
        }
      }
    }
  }
  const result = mergeEditorInput(prev, next, {
    inputType: 'insertCompositionText',
    data: '',
    beforeSelection: sel,
    newInputDefaultColor: colorOption,
    largePlain: Boolean(options.large && options.rawPlain),
  });
  return { rawCode: result.rawCode, direct: false, builder: 'model-merge', change: result.change };
}
