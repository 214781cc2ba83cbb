import test from 'node:test';
import assert from 'node:assert/strict';
import * as s from '../../app/src/state.js';

// the store is one per page; every test starts from a single fresh document
function fresh() {
  for (const doc of s.listDocuments()) s.closeDocument(doc.id);
  s.setUndoHistoryLimit(100);
  const doc = s.getActiveDocument();
  s.resetDocument({ content: '' });
  return doc;
}

const snap = (rawCode, extra = {}) => ({ rawCode, text: rawCode, activeView: 'editor', ...extra });

test('the store starts with one empty untitled document', () => {
  const docs = s.listDocuments();
  assert.equal(docs.length, 1);
  const [doc] = docs;
  assert.match(doc.id, /^doc-[0-9a-z]+-\d+$/);
  assert.equal(s.getActiveDocumentId(), doc.id);
  assert.deepEqual([doc.documentText, doc.currentFilePath, doc.currentFileName, doc.dirty, doc.activeView], ['', null, null, false, 'editor']);
  assert.deepEqual(doc.scroll, { code: { top: 0, left: 0 }, editor: { top: 0, left: 0 } });
  assert.equal(s.state.scrollSyncEnabled, true);
  assert.equal(s.state.isSyncing, false);
  assert.equal(s.getDisplayFileName(), '저장되지 않음');
});

test('closing documents', () => {
  const only = fresh();
  const next = s.closeDocument();
  assert.notEqual(next.id, only.id);
  assert.equal(s.listDocuments().length, 1);
  assert.equal(s.getActiveDocumentId(), next.id);
  const a = s.getActiveDocument();
  const b = s.createDocument({ content: 'b' });
  const c = s.createDocument({ content: 'c' });
  s.setActiveDocumentId(b.id);
  assert.equal(s.closeDocument().id, c.id, 'the tab that moved into its place');
  assert.equal(s.closeDocument(c.id).id, a.id, 'the new last tab');
  assert.equal(s.closeDocument('nope').id, a.id);
  assert.equal(s.setActiveDocumentId('nope'), false);
  // closing an inactive document keeps the active one
  const d = s.createDocument({});
  assert.equal(s.closeDocument(a.id).id, d.id);
});

test('creating, finding and ordering documents', () => {
  fresh();
  const first = s.createOrActivateDocumentFromPath({ path: 'C:\\docs\\Tip.txt', content: 'x' });
  assert.equal(first.created, true);
  assert.equal(first.document.currentFileName, 'Tip.txt');
  assert.equal(first.document.systemGeneratedName, false);
  assert.equal(first.document.renderingExplicit, false);
  const other = s.createDocument({ name: '새 문서 2', systemGeneratedName: true });
  assert.equal(other.systemGeneratedName, true);
  const again = s.createOrActivateDocumentFromPath({ path: 'C:\\docs\\Tip.txt' });
  assert.deepEqual([again.created, again.document.id, s.getActiveDocumentId()], [false, first.document.id, first.document.id]);
  const cased = s.createOrActivateDocumentFromPath({ path: 'C:\\docs\\tip.txt' });
  assert.equal(cased.created, true);
  assert.equal(s.createDocument({ path: '/home/u/a/', systemGeneratedName: true }).currentFileName, 'a');
  assert.equal(s.createDocument({ path: '/home/u/b.txt', systemGeneratedName: true }).systemGeneratedName, false);
  const withRendering = s.createDocument({ rendering: { fontSizePt: 30 } });
  assert.equal(withRendering.renderingExplicit, true);
  assert.equal(withRendering.rendering.lineHeightPt, 32.4);
  const ids = s.listDocuments().map((d) => d.id);
  assert.equal(s.reorderDocument(ids[3], ids[1]), true);
  assert.deepEqual(s.listDocuments().map((d) => d.id), [ids[0], ids[3], ids[1], ids[2], ...ids.slice(4)]);
  assert.equal(s.reorderDocument(ids[0], 'missing'), true);
  assert.equal(s.listDocuments().at(-1).id, ids[0]);
  assert.equal(s.reorderDocument('missing'), false);
  assert.deepEqual(s.getSavedOpenDocumentPaths(), ['C:\\docs\\tip.txt', 'C:\\docs\\Tip.txt', '/home/u/a/', '/home/u/b.txt']);
});

test('content, paths and dirty flags', () => {
  const doc = fresh();
  s.setRawCode('abc', 'code');
  assert.deepEqual([doc.documentText, doc.dirty, doc.activeView], ['abc', true, 'code']);
  s.setRawCode('abd', undefined, { dirty: false });
  assert.equal(doc.activeView, 'code');
  s.markSaved('D:/x/Saved.txt');
  assert.deepEqual([doc.currentFilePath, doc.currentFileName, doc.dirty], ['D:/x/Saved.txt', 'Saved.txt', false]);
  s.markDirty();
  assert.equal(s.getDisplayFileName(), '*Saved.txt');
  assert.deepEqual(s.getDirtyDocuments().map((d) => d.id), [doc.id]);
  s.markSaved();
  assert.equal(doc.currentFilePath, 'D:/x/Saved.txt');
  s.state.currentFileName = 'Other.txt';
  assert.equal(doc.currentFileName, 'Other.txt');
  s.state.rawCode = 'zz';
  assert.equal(s.state.documentText, 'zz');
  assert.equal(s.state.dirty, false);
  s.state.undoStack = 'no';
  assert.deepEqual(s.state.undoStack, []);
  s.state.activeDocumentId = 'missing';
  assert.equal(s.state.activeDocumentId, doc.id);
  s.recordEditAction({ before: 'a', after: 'b' });
  s.resetDocument({ content: 'new', path: 'E:\\n.txt', dirty: true });
  assert.deepEqual([doc.documentText, doc.currentFileName, doc.dirty, doc.undoStack.length, doc.activeView, doc.renderingExplicit],
    ['new', 'n.txt', true, 0, 'editor', false]);
});

test('rendering settings', () => {
  const cases = [
    [{ fontSource: 'system', fontSizePt: 20 }, { fontSource: 'system', fontFamily: 'Malgun Gothic', fontPath: '', fontFileName: '', fontSizePt: 20, lineHeightPt: 21.6, textAlign: 'left', tabWidth: 4 }],
    [{ fontSizePt: 1000 }, { fontSource: 'builtin', fontFamily: 'GLS Embedded Vanilla', fontPath: '', fontFileName: '', fontSizePt: 999, lineHeightPt: 1078.9, textAlign: 'left', tabWidth: 4 }],
    [{ fontSource: 'builtinFallback', fontFamily: 'X', fontPath: 'p' }, { fontSource: 'builtinFallback', fontFamily: 'GLS Embedded Fallback', fontPath: '', fontFileName: '', fontSizePt: 25, lineHeightPt: 27, textAlign: 'left', tabWidth: 4 }],
    [{ fontSource: 'custom', fontFamily: ' F ', fontPath: ' /a.ttf ', fontFileName: ' a.ttf ', textAlign: 'center', tabWidth: 0.4 }, { fontSource: 'custom', fontFamily: 'F', fontPath: '/a.ttf', fontFileName: 'a.ttf', fontSizePt: 25, lineHeightPt: 27, textAlign: 'center', tabWidth: 1 }],
    [{ fontSource: 'web', fontSizePt: null, lineHeightPt: '', tabWidth: 'x', textAlign: 'justify' }, { fontSource: 'builtin', fontFamily: 'GLS Embedded Vanilla', fontPath: '', fontFileName: '', fontSizePt: 6, lineHeightPt: 6, textAlign: 'left', tabWidth: 4 }],
    [{ fontSizePt: '12.345', lineHeightPt: 5000, tabWidth: 99 }, { fontSource: 'builtin', fontFamily: 'GLS Embedded Vanilla', fontPath: '', fontFileName: '', fontSizePt: 12.3, lineHeightPt: 2000, textAlign: 'left', tabWidth: 32 }],
  ];
  for (const [value, want] of cases) {
    const got = s.normalizeRenderingSettings(value);
    assert.deepEqual(got, want, JSON.stringify(value));
    assert.deepEqual(Object.keys(got), Object.keys(want));
  }
  const doc = fresh();
  const explicit = s.createDocument({ rendering: { fontSizePt: 40 } });
  s.setActiveDocumentId(doc.id);
  s.setDefaultDocumentRendering({ fontSizePt: 30 });
  assert.equal(doc.rendering.fontSizePt, 30);
  assert.equal(explicit.rendering.fontSizePt, 40);
  assert.equal(s.getDefaultRenderingSettings().fontSizePt, 30);
  assert.equal(s.createDocument({}).rendering.fontSizePt, 30);
  s.setActiveDocumentId(doc.id);
  const changed = s.setActiveDocumentRendering({ textAlign: 'right' });
  assert.deepEqual([changed.textAlign, changed.fontSizePt, doc.renderingExplicit], ['right', 30, true]);
  changed.textAlign = 'left';
  assert.equal(s.getActiveDocumentRendering().textAlign, 'right');
  s.setDefaultDocumentRendering({});
  assert.equal(doc.rendering.fontSizePt, 30);
  s.state.rendering = { fontSizePt: 10 };
  assert.equal(s.state.rendering.lineHeightPt, 10.8);
});

test('recording steps', () => {
  const doc = fresh();
  s.setRawCode('a');
  assert.equal(s.recordEditAction({ before: 'a', after: 'ab', actionType: 'typing' }), true);
  const [step] = doc.undoStack;
  assert.match(step.id, /^edit-[0-9a-z]+-\d+$/);
  assert.deepEqual([step.documentId, step.beforeRawCode, step.afterRawCode, step.actionType, step.selectionRestoreMode, step.mergeKey],
    [doc.id, 'a', 'ab', 'typing', 'preserve', null]);
  assert.equal(s.restoreUndo(), true);
  assert.equal(doc.redoStack.length, 1);
  assert.equal(s.recordEditAction({ before: 'x', after: 'x' }), false, 'equal texts are no step');
  assert.equal(doc.redoStack.length, 1, 'and leave the redo stack alone');
  assert.equal(s.recordEditAction({ before: 'x', after: 'y', selectionRestoreMode: 'weird' }), true);
  assert.equal(doc.redoStack.length, 0);
  assert.equal(doc.undoStack.at(-1).selectionRestoreMode, 'preserve');
  assert.equal(doc.undoStack.at(-1).actionType, 'edit');
  // a repeat of the last step is not pushed again
  assert.equal(s.recordEditAction({ before: 'x', after: 'y' }), true);
  assert.equal(doc.undoStack.length, 1);
  // a missing side stands for the current text
  s.setRawCode('now');
  s.recordEditAction({ after: 'later' });
  assert.equal(doc.undoStack.at(-1).beforeRawCode, 'now');
  // views: the given one, else the after snapshot's, else the before's
  s.recordEditAction({ before: snap('1', { activeView: 'code' }), after: { rawCode: '2' } });
  assert.equal(doc.undoStack.at(-1).activeView, 'code');
  s.recordEditAction({ before: snap('1', { activeView: 'code' }), after: snap('3'), activeView: 'code' });
  assert.equal(doc.undoStack.at(-1).activeView, 'code');
  s.recordEditAction({ before: snap('1', { activeView: 'code' }), after: snap('4') });
  assert.equal(doc.undoStack.at(-1).activeView, 'editor');
  // selections and scroll positions are normalised
  s.recordEditAction({
    before: snap('5', { codeSelection: { start: 4, end: 2 }, editorSelection: { start: -3, end: 1 }, codeScroll: { top: -5, left: 7 } }),
    after: snap('6'),
  });
  const last = doc.undoStack.at(-1);
  assert.deepEqual(last.selectionBefore, { code: { start: 4, end: 4 }, editor: { start: 0, end: 1 } });
  assert.deepEqual(last.scrollBefore, { code: { top: 0, left: 7 }, editor: null });
  assert.deepEqual(last.selectionAfter, { code: null, editor: null });
});

test('merged typing steps undo to the text before the first', () => {
  const doc = fresh();
  s.setRawCode('ab');
  s.recordEditAction({ before: snap('', { editorSelection: { start: 0, end: 0 } }), after: snap('a', { editorSelection: { start: 1, end: 1 } }), actionType: 'typing', mergeKey: 'k', merge: true });
  s.recordEditAction({ before: snap('', { editorSelection: { start: 0, end: 0 } }), after: snap('ab', { editorSelection: { start: 2, end: 2 } }), actionType: 'typing', mergeKey: 'k', merge: true });
  assert.equal(doc.undoStack.length, 1);
  assert.equal(doc.undoStack[0].afterRawCode, 'ab');
  assert.deepEqual(doc.undoStack[0].selectionAfter.editor, { start: 2, end: 2 });
  // another type or key does not merge
  s.recordEditAction({ before: snap('ab'), after: snap('abc'), actionType: 'paste', mergeKey: 'k', merge: true });
  s.recordEditAction({ before: snap('abc'), after: snap('abcd'), actionType: 'paste', mergeKey: '', merge: true });
  assert.equal(doc.undoStack.length, 3);
  s.setRawCode('abcd');
  s.restoreUndo();
  s.restoreUndo();
  assert.equal(s.restoreUndo(), true);
  assert.equal(doc.documentText, '');
  assert.deepEqual(doc.pendingRestoreSelection.editorSelection, { start: 0, end: 0 });
  assert.equal(s.restoreUndo(), false);
});

test('history limits hold for each stack', () => {
  const doc = fresh();
  for (const [value, want] of [['abc', 100], [5, 10], [500, 200], ['12.7', 12], [null, 100], [' 50 ', 50]]) {
    assert.equal(s.setUndoHistoryLimit(value), want, String(value));
    assert.equal(s.getUndoHistoryLimit(), want);
  }
  s.setUndoHistoryLimit(10);
  for (let n = 0; n < 11; n += 1) s.recordEditAction({ before: `t${n}`, after: `t${n + 1}` });
  assert.equal(doc.undoStack.length, 10);
  assert.equal(doc.undoStack[0].beforeRawCode, 't1');
  s.setUndoHistoryLimit(20);
  for (let n = 11; n < 25; n += 1) s.recordEditAction({ before: `t${n}`, after: `t${n + 1}` });
  s.setRawCode('t25');
  for (let n = 0; n < 20; n += 1) assert.equal(s.restoreUndo(), true);
  assert.equal(doc.redoStack.length, 20);
  s.setUndoHistoryLimit(10);
  assert.deepEqual([doc.undoStack.length, doc.redoStack.length], [0, 10]);
  assert.equal(doc.redoStack.at(-1).beforeRawCode, 't5', 'the most recently undone step stays');
});

test('undo and redo restore texts, selections and scroll positions', () => {
  const doc = fresh();
  const before = snap('one', { activeView: 'code', codeSelection: { start: 1, end: 3 }, editorSelection: { start: 0, end: 2 }, codeScroll: { top: 10, left: 0 }, editorScroll: { top: 20, left: 5 } });
  const after = snap('one two', { activeView: 'code', codeSelection: { start: 7, end: 7 }, editorSelection: { start: 4, end: 7 }, codeScroll: { top: 11, left: 1 }, editorScroll: { top: 21, left: 6 } });
  s.setRawCode('one two', 'editor');
  s.recordEditAction({ before, after });
  assert.equal(s.restoreUndo(), true);
  assert.deepEqual([doc.documentText, doc.activeView, doc.dirty], ['one', 'code', true]);
  assert.deepEqual(doc.pendingRestoreSelection, {
    rawCode: 'one', activeView: 'code', codeSelection: { start: 1, end: 3 }, editorSelection: { start: 0, end: 2 },
    codeScroll: { top: 10, left: 0 }, editorScroll: { top: 20, left: 5 },
  });
  assert.equal(s.restoreRedo(), true);
  assert.equal(doc.documentText, 'one two');
  assert.deepEqual(doc.pendingRestoreSelection, {
    rawCode: 'one two', activeView: 'code', codeSelection: { start: 7, end: 7 }, editorSelection: { start: 4, end: 7 },
    codeScroll: { top: 11, left: 1 }, editorScroll: { top: 21, left: 6 },
  });
  assert.equal(s.restoreRedo(), false);
  // collapse modes
  for (const [mode, undoSel, redoSel] of [['collapse-start', { start: 0, end: 0 }, { start: 4, end: 4 }], ['collapse-end', { start: 2, end: 2 }, { start: 7, end: 7 }]]) {
    fresh();
    s.setRawCode('one two');
    s.recordEditAction({ before, after, selectionRestoreMode: mode });
    s.restoreUndo();
    assert.deepEqual(s.getActiveDocument().pendingRestoreSelection.editorSelection, undoSel, mode);
    s.restoreRedo();
    assert.deepEqual(s.getActiveDocument().pendingRestoreSelection.editorSelection, redoSel, mode);
  }
});

test('delta steps', () => {
  const doc = fresh();
  const big = 'x'.repeat(30000);
  const changedBig = `${big.slice(0, 15000)}Y${big.slice(15000)}`;
  s.setRawCode(changedBig);
  s.recordEditAction({ before: big, after: changedBig, storageMode: 'delta' });
  const step = doc.undoStack[0];
  assert.equal(step.undoStorage, 'delta');
  assert.equal('afterRawCode' in step, false);
  assert.deepEqual(step.deltaPatch, { start: 15000, removedText: '', insertedText: 'Y', beforeLength: 30000, afterLength: 30001 });
  assert.deepEqual([step.deltaBeforeLength, step.deltaAfterLength, step.deltaChangedLength], [30000, 30001, 1]);
  // small texts and big changes are stored whole
  const small = 'x'.repeat(20000);
  s.recordEditAction({ before: small, after: `${small}Y`, storageMode: 'delta' });
  assert.equal(doc.undoStack.at(-1).undoStorage, undefined);
  const base = 'a'.repeat(300000);
  const within = `${base.slice(0, 1000)}${'b'.repeat(35000)}${base.slice(36000)}`;
  s.recordEditAction({ before: base, after: within, storageMode: 'delta' });
  assert.equal(doc.undoStack.at(-1).deltaChangedLength, 70000);
  const beyond = `${base.slice(0, 1000)}${'b'.repeat(40000)}${base.slice(41000)}`;
  s.recordEditAction({ before: base, after: beyond, storageMode: 'delta' });
  assert.equal(doc.undoStack.at(-1).undoStorage, undefined);
  // a full storage mode never makes a delta
  s.recordEditAction({ before: big, after: `${big}Q` });
  assert.equal(doc.undoStack.at(-1).undoStorage, undefined);
});

test('undo and redo of a delta step restore the exact texts', () => {
  const doc = fresh();
  const before = `${'p'.repeat(40000)}abc${'q'.repeat(20000)}`;
  const after = `${'p'.repeat(40000)}aXYc${'q'.repeat(20000)}`;
  s.setRawCode(after);
  s.recordEditAction({ before: snap(before, { editorSelection: { start: 40001, end: 40002 } }), after: snap(after, { editorSelection: { start: 40003, end: 40003 } }), storageMode: 'delta' });
  assert.equal(doc.undoStack[0].undoStorage, 'delta');
  s.restoreUndo();
  assert.equal(doc.documentText, before);
  assert.deepEqual(doc.pendingRestoreSelection.editorSelection, { start: 40001, end: 40002 });
  s.restoreRedo();
  assert.equal(doc.documentText, after);
  assert.deepEqual(doc.pendingRestoreSelection.editorSelection, { start: 40003, end: 40003 });
  // undo when the current text no longer fits the patch: the stored before text
  s.setRawCode('something else entirely');
  s.restoreUndo();
  assert.equal(doc.documentText, before);
  // redo always rebuilds the after text from the step's own before text
  s.setRawCode(`${'z'.repeat(40000)}abc${'q'.repeat(20000)}`);
  s.restoreRedo();
  assert.equal(doc.documentText, after);
  // a delta step that repeats the top step is not pushed again
  assert.equal(doc.undoStack.length, 1);
  assert.equal(s.recordEditAction({ before, after, storageMode: 'delta' }), true);
  assert.equal(doc.undoStack.length, 1);
  s.recordEditAction({ before: after, after: before, storageMode: 'delta' });
  assert.equal(doc.undoStack.length, 2);
});

test('undo skips steps of other documents', () => {
  const a = fresh();
  s.recordEditAction({ before: 'a0', after: 'a1' });
  const b = s.createDocument({ content: 'b1' });
  s.recordEditAction({ before: 'b0', after: 'b1' });
  // a foreign step on a's stack (as left by an earlier store layout) is dropped by undo
  a.undoStack.push({ ...b.undoStack[0] });
  s.setActiveDocumentId(a.id);
  assert.equal(s.restoreUndo(), true);
  assert.equal(a.documentText, 'a0');
  assert.equal(a.undoStack.length, 0);
  assert.equal(b.documentText, 'b1');
});

test('delta patches', () => {
  const cases = [
    ['abc', 'abc', { start: 3, removedText: '', insertedText: '' }],
    ['aaa', 'aaaa', { start: 3, removedText: '', insertedText: 'a' }],
    ['abcd', 'aXd', { start: 1, removedText: 'bc', insertedText: 'X' }],
    ['', 'x', { start: 0, removedText: '', insertedText: 'x' }],
    ['xyz', '', { start: 0, removedText: 'xyz', insertedText: '' }],
  ];
  for (const [before, after, want] of cases) {
    const patch = s.makeRawDeltaPatch(before, after);
    assert.deepEqual(patch, { ...want, beforeLength: before.length, afterLength: after.length });
    assert.equal(s.applyRawDeltaPatch(before, patch), after);
    assert.equal(s.applyRawDeltaPatch(after, patch, true), before);
  }
});

test('a delta patch from a known change and its inserted text equals the scan of the two whole texts', () => {
  // the known ends may stop short of what the texts really share (the scan goes on from them)
  let seed = 11;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  for (let round = 0; round < 400; round += 1) {
    const before = Array.from({ length: random(12) }, () => 'aab'[random(3)]).join('');
    const start = random(before.length + 1);
    const removedEnd = start + random(before.length - start + 1);
    const inserted = Array.from({ length: random(4) }, () => 'ab'[random(2)]).join('');
    const after = before.slice(0, start) + inserted + before.slice(removedEnd);
    const prefix = start - random(start + 1);
    const suffix = before.length - removedEnd - random(before.length - removedEnd + 1);
    const known = { prefix, suffix, inserted: after.slice(prefix, after.length - suffix) };
    assert.deepEqual(s.makeRawDeltaPatch(before, after, known), s.makeRawDeltaPatch(before, after), JSON.stringify({ before, after, known }));
  }
});

test('a long history of delta steps keeps whole texts only where the document changed outside it', () => {
  // a fixed seed: the same sequence of edits, undos, redos and outside changes on every run
  let seed = 7;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const edit = (text) => {
    const at = random(text.length + 1);
    const removed = random(4) === 0 ? random(20) : 0;
    const inserted = ['', 'x', 'yz', '한글', 'long piece of typed text'][random(5)];
    return text.slice(0, at) + inserted + text.slice(Math.min(text.length, at + removed));
  };
  const doc = fresh();
  s.setUndoHistoryLimit(200);
  let text = 'ab\n'.repeat(20000);
  s.setRawCode(text);
  // the reference history: each step's whole before and after texts
  let undo = [];
  let redo = [];
  const wholeTexts = () => [...doc.undoStack, ...doc.redoStack]
    .filter((step) => step.undoStorage === 'delta' && (typeof step.beforeRawCode === 'string' || typeof step.afterRawCode === 'string')).length;
  for (let n = 0; n < 600; n += 1) {
    const op = random(10);
    const outside = n >= 300 && random(12) === 0;
    if (outside) {
      // a change the history did not see
      text = edit(text);
      s.setRawCode(text);
    }
    if (op < 5 || outside) {
      const next = edit(text);
      if (next === text) continue;
      s.recordEditAction({ before: text, after: next, storageMode: random(8) === 0 ? 'full' : 'delta' });
      undo.push([text, next]);
      if (undo.length > 200) undo.shift();
      redo = [];
      text = next;
      s.setRawCode(text);
    } else if (op < 8) {
      const step = undo.pop();
      assert.equal(s.restoreUndo(), Boolean(step), `undo at ${n}`);
      if (step) {
        redo.push(step);
        text = step[0];
      }
    } else {
      const step = redo.pop();
      assert.equal(s.restoreRedo(), Boolean(step), `redo at ${n}`);
      if (step) {
        undo.push(step);
        text = step[1];
      }
    }
    assert.equal(doc.documentText, text, `text at ${n}`);
    assert.deepEqual([doc.undoStack.length, doc.redoStack.length], [undo.length, redo.length], `stacks at ${n}`);
    if (n === 299) assert.equal(wholeTexts(), 0, 'a history without outside changes keeps no whole text in its delta steps');
  }
  assert.ok(wholeTexts() > 0, 'the seams of outside changes are kept whole');
  // the way back to the first text and forward again
  while (undo.length) {
    assert.equal(s.restoreUndo(), true);
    const step = undo.pop();
    redo.push(step);
    assert.equal(doc.documentText, step[0]);
  }
  while (redo.length) {
    assert.equal(s.restoreRedo(), true);
    assert.equal(doc.documentText, redo.pop()[1]);
  }
  s.setUndoHistoryLimit(100);
});

test('each text change is counted and handed on as one record', () => {
  fresh();
  const store = s;
  const doc = store.resetDocument({ content: 'abc def' });
  const seen = [];
  const stop = store.onDocumentTextChange((record) => seen.push(record));
  try {
    const counter = doc.changeCounter;
    store.setRawCode('abXc def', 'editor', { change: { start: 2, removedLength: 0, insertedText: 'X' } });
    store.setRawCode('abXc def', 'editor');  // the same text: no change
    store.setRawCode('ab def', 'code');     // worked out here: 'Xc' went
    store.setRawCode('ab dZf', 'code', { change: { start: 0, removedLength: 99, insertedText: '' } });  // a record that does not fit is not trusted
    assert.equal(doc.changeCounter, counter + 3);
    assert.deepEqual(seen.map(({ documentId, start, removedLength, insertedText, beforeLength, afterLength }) =>
      ({ documentId, start, removedLength, insertedText, beforeLength, afterLength })), [
      { documentId: doc.id, start: 2, removedLength: 0, insertedText: 'X', beforeLength: 7, afterLength: 8 },
      { documentId: doc.id, start: 2, removedLength: 2, insertedText: '', beforeLength: 8, afterLength: 6 },
      { documentId: doc.id, start: 4, removedLength: 1, insertedText: 'Z', beforeLength: 6, afterLength: 6 },
    ]);
    assert.deepEqual(seen.map((r) => r.changeCounter), [counter + 1, counter + 2, counter + 3]);
  } finally {
    stop();
  }
});

test('undo and redo are counted and handed on as change records that take the text where it went', () => {
  const doc = fresh();
  const seen = [];
  const stop = s.onDocumentTextChange((record) => seen.push(record));
  const replay = (text, r) => text.slice(0, r.start) + r.insertedText + text.slice(r.start + r.removedLength);
  try {
    const cases = [
      { before: `${'p'.repeat(30000)}abc${'q'.repeat(9000)}`, after: `${'p'.repeat(30000)}aXYc${'q'.repeat(9000)}`, storageMode: 'delta' },
      { before: 'one two', after: 'one 2 two', storageMode: 'full' },
    ];
    for (const { before, after, storageMode } of cases) {
      s.resetDocument({ content: before });
      s.setRawCode(after);
      s.recordEditAction({ before: snap(before), after: snap(after), storageMode });
      seen.length = 0;
      const counter = doc.changeCounter;
      let mirror = after;
      assert.equal(s.restoreUndo(), true);
      assert.equal(s.restoreRedo(), true);
      assert.equal(s.restoreUndo(), true);
      assert.equal(doc.changeCounter, counter + 3, storageMode);
      for (const record of seen) mirror = replay(mirror, record);
      assert.equal(mirror, before, `${storageMode}: the records replayed give the undone text`);
      assert.equal(doc.documentText, before);
    }
  } finally {
    stop();
  }
});
