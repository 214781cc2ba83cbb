import { test, beforeEach, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  RECOVERY_PART_UNITS,
  adoptRecoveredDocument,
  noteRecoveryWriteStatus,
  changedSpan,
  foldChange,
  partEnd,
  resetRecoveryStoreForTests,
  startRecoveryStore,
  syncRecoveryStore,
} from '../../app/src/recoveryStore.js';
import * as store from '../../app/src/state.js';
import { applyChange } from '../../app/src/textChange.js';
import { frontEntryIndex, restoredTabOrder } from '../../app/src/recoveryRestore.js';
import { beginUserAction, getStatusSlot, initStatusBar } from '../../app/src/statusBar.js';

const apply = (before, span) => before.slice(0, span.start) + span.inserted + before.slice(span.start + span.removedLength);

test('the changed span rebuilds the new text and never cuts a surrogate pair', () => {
  const long = 'ÿc4가나 "key": "value"\n'.repeat(200000); // past several block sizes
  const mid = Math.floor(long.length / 2);
  const cases = [
    ['abc', 'abc'],
    ['', 'typed'],
    ['gone', ''],
    ['abcdef', 'abXYef'],
    ['abc', 'xabc'],
    ['abc', 'abcx'],
    ['aaaa', 'aaaaa'],
    ['x😀y', 'x😁y'], // same high surrogate, another low one
    ['x😀y', 'x😀😀y'],
    ['😀', '😁'],
    [long, long.slice(0, mid) + 'typed' + long.slice(mid)],
    [long, long.slice(0, mid) + long.slice(mid + 3)],
    [long, 'Z' + long.slice(1)],
    [long, long + '!'],
  ];
  for (const [before, after] of cases) {
    const span = changedSpan(before, after);
    assert.equal(apply(before, span), after);
    assert.ok(span.inserted.length <= Math.max(5, after.length - before.length + 5), `${span.inserted.length} units sent`);
    const edges = [span.inserted.charCodeAt(0), span.inserted.charCodeAt(span.inserted.length - 1)];
    assert.ok(!(edges[0] >= 0xdc00 && edges[0] <= 0xdfff), 'starts with a whole character');
    assert.ok(!(edges[1] >= 0xd800 && edges[1] <= 0xdbff), 'ends with a whole character');
  }
  assert.deepEqual(changedSpan(long, long.slice(0, mid) + 'typed' + long.slice(mid)), { start: mid, removedLength: 0, inserted: 'typed' });
});

test('parts of a whole text end between characters', () => {
  const text = 'a'.repeat(RECOVERY_PART_UNITS - 1) + '😀' + 'b';
  assert.equal(partEnd(text, 0), RECOVERY_PART_UNITS - 1);
  assert.equal(partEnd(text, RECOVERY_PART_UNITS - 1), text.length);
  assert.equal(partEnd('abc', 0, 2), 2);
  assert.equal(partEnd('😀', 0, 1), 1); // a part is never empty
});

// Any run of changes folded into one span rebuilds the last text from the first.
test('changes folded one after another rebuild the text they made', () => {
  let seed = 7;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  for (let run = 0; run < 300; run += 1) {
    const first = 'abcdefghij'.repeat(1 + random(3));
    let text = first;
    let folded = null;
    for (let step = 0; step < 1 + random(6); step += 1) {
      const start = random(text.length + 1);
      const removedLength = random(Math.min(4, text.length - start) + 1);
      const change = { start, removedLength, insertedText: 'XYZ'.slice(0, random(4)) };
      text = applyChange(text, change);
      folded = foldChange(folded, change);
    }
    const inserted = text.slice(folded.start, folded.start + folded.insertedLength);
    assert.equal(applyChange(first, { start: folded.start, removedLength: folded.removedLength, insertedText: inserted }), text, `run ${run}`);
  }
});

// A host that keeps the texts the way the real one does: parts, then changes that name the number
// of the last change taken; anything else is out of step.
function installHost({ hold = false } = {}) {
  const held = new Map();
  const calls = [];
  const waiting = [];
  const answer = (command, args) => {
    if (command === 'write_recovery_text') {
      const staged = args.offset === 0 ? '' : held.get(`staged:${args.key}`);
      if (staged === undefined) throw new Error(`recovery text of ${args.key} is out of step`);
      const text = staged + args.text;
      if (!args.final) held.set(`staged:${args.key}`, text);
      else if (text.length !== args.totalLength) throw new Error(`recovery text of ${args.key} is out of step`);
      else held.set(args.key, { text, sequence: 0, info: JSON.parse(args.info) });
      return null;
    }
    if (command === 'patch_recovery_text') {
      const copy = held.get(args.key);
      if (!copy || copy.sequence !== args.sequence) throw new Error(`recovery text of ${args.key} is out of step`);
      const next = copy.text.slice(0, args.start) + args.inserted + copy.text.slice(args.start + args.removedLength);
      if (next.length !== args.totalLength) throw new Error(`recovery text of ${args.key} is out of step`);
      held.set(args.key, { text: next, sequence: copy.sequence + 1, info: JSON.parse(args.info) });
      return null;
    }
    if (command === 'set_aside_recovery_text') {
      const copy = held.get(args.key);
      held.delete(args.key);
      if (!copy || copy.sequence !== args.sequence || copy.text.length !== args.totalLength) throw new Error(`recovery text of ${args.key} is out of step`);
      held.set(`staged:${args.key}`, copy.text);
      return null;
    }
    if (command === 'remove_recovery_document') {
      held.delete(args.key);
      held.delete(`staged:${args.key}`);
    }
    return null;
  };
  globalThis.window = {
    glsmHost: {
      async invoke(command, args) {
        calls.push({ command, args });
        if (hold) await new Promise((resolve) => waiting.push(resolve));
        return answer(command, args);
      },
      listen: async () => () => {},
    },
    // the later parts of a whole text wait for an idle gap: here the next turn of the loop
    requestIdleCallback: (callback) => setTimeout(() => callback({ didTimeout: false, timeRemaining: () => 50 }), 0),
  };
  return { held, calls, release: () => waiting.splice(0).forEach((resolve) => resolve()), textOf: (key) => held.get(key) && held.get(key).text };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  resetRecoveryStoreForTests();
  delete globalThis.window;
});
after(() => resetRecoveryStoreForTests());

function type(doc, start, removedLength, insertedText) {
  const change = { start, removedLength, insertedText };
  store.setDocumentText(doc, applyChange(doc.documentText, change), change);
  doc.dirty = true;
}

test('a dirty document goes whole, then the changes of each task go at once as one small change', async () => {
  const { calls, textOf, held } = installHost();
  const doc = store.createDocument({ content: 'x'.repeat(RECOVERY_PART_UNITS + 10), dirty: true, name: 'New 01' });
  const clean = store.createDocument({ content: 'saved', path: '/d/a.txt' });
  startRecoveryStore(true);
  await syncRecoveryStore();
  assert.deepEqual(calls.map((c) => [c.command, c.args.offset, c.args.final]), [
    ['write_recovery_text', 0, false],
    ['write_recovery_text', RECOVERY_PART_UNITS, true],
  ]);
  assert.equal(textOf(doc.id), doc.documentText);
  assert.equal(held.get(doc.id).info.name, 'New 01');

  calls.length = 0;
  await syncRecoveryStore();
  assert.equal(calls.length, 0, 'nothing changed, nothing sent');

  // three changes that touch in one task: one command, sent before any timer runs, without the
  // whole text; a change far from them goes as a command of its own
  type(doc, 5, 0, 'typed');
  type(doc, 10, 0, '😀');
  type(doc, 0, 2, '');
  type(doc, doc.documentText.length - 1, 1, 'end');
  assert.equal(calls.length, 0, 'not inside the key');
  await Promise.resolve();
  assert.deepEqual(calls.map((c) => [c.command, c.args.start, c.args.removedLength, c.args.inserted, c.args.sequence]), [
    ['patch_recovery_text', 5, 0, 'typed😀', 0],
    ['patch_recovery_text', 0, 2, '', 1],
    ['patch_recovery_text', RECOVERY_PART_UNITS + 14, 1, 'end', 2],
  ]);
  await tick();
  assert.equal(textOf(doc.id), doc.documentText);

  // a change in the middle of a surrogate pair travels with the whole character
  calls.length = 0;
  const at = doc.documentText.indexOf('😀');
  type(doc, at + 1, 1, '\ude01');  // 😀 becomes 😁 by its low unit alone
  await tick();
  assert.deepEqual(calls.map((c) => [c.args.start, c.args.removedLength, c.args.inserted]), [[at, 2, '😁']]);
  assert.equal(textOf(doc.id), doc.documentText);
  calls.length = 0;
  type(doc, at, 1, '\ud83c');  // and then 🈁 by its high unit alone
  await tick();
  assert.deepEqual(calls.map((c) => [c.args.start, c.args.removedLength, c.args.inserted]), [[at, 2, '\ud83c\ude01']]);
  assert.equal(textOf(doc.id), doc.documentText);

  // saved: the copy goes at the next pass, the host keeps the large text for the next change; a
  // clean document never had one
  calls.length = 0;
  doc.dirty = false;
  await syncRecoveryStore();
  assert.deepEqual(calls.map((c) => [c.command, c.args.key]), [['set_aside_recovery_text', doc.id]]);
  assert.equal(held.has(doc.id), false);
  assert.equal(held.get(`staged:${doc.id}`), doc.documentText);
  assert.equal(held.has(clean.id), false, 'a clean document never had a copy');
  store.closeDocument(doc.id);
  store.closeDocument(clean.id);
});

// Keys in one task join the span they touch or follow it (past the span limit all fold into one);
// the units around a span are read from the text before its change.
test('random runs of changes in one task keep the host copy equal to the text', async () => {
  const host = installHost();
  const doc = store.createDocument({ content: 'ab😀cd\nef😁gh'.repeat(20), dirty: true });
  startRecoveryStore(true);
  await syncRecoveryStore();
  let seed = 11;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const pieces = ['', 'x', '😀', '\ude00', '\ud83d', 'yz', '\n'];
  for (let task = 0; task < 60; task += 1) {
    host.calls.length = 0;
    const changes = 1 + random(task % 3 === 0 ? 90 : 8);
    let at = random(doc.documentText.length + 1);
    for (let n = 0; n < changes; n += 1) {
      // mostly next to the last change, as keys are; now and then anywhere
      if (random(5) === 0) at = random(doc.documentText.length + 1);
      at = Math.min(doc.documentText.length, Math.max(0, at + random(5) - 2));
      const removedLength = random(Math.min(3, doc.documentText.length - at) + 1);
      const insertedText = pieces[random(pieces.length)];
      type(doc, at, removedLength, insertedText);
      at += insertedText.length;
    }
    await tick();
    assert.equal(host.textOf(doc.id), doc.documentText, `task ${task}`);
  }
  assert.ok(host.calls.every((c) => c.command !== 'write_recovery_text'), 'changes only, no whole text');
  store.closeDocument(doc.id);
});

test('a lost change, on the way or past the store, makes the text go whole again; nothing is built on a gap', async () => {
  const host = installHost();
  const doc = store.createDocument({ content: 'base', dirty: true });
  startRecoveryStore(true);
  await syncRecoveryStore();
  assert.equal(host.textOf(doc.id), 'base');

  // the host lost a change (a renderer's command that never arrived): the next one is out of step
  host.held.set(doc.id, { ...host.held.get(doc.id), sequence: 7 });
  host.calls.length = 0;
  type(doc, 4, 0, '1');
  await syncRecoveryStore();
  assert.deepEqual(host.calls.map((c) => c.command), ['patch_recovery_text', 'write_recovery_text']);
  assert.equal(host.textOf(doc.id), 'base1');
  type(doc, 5, 0, '2');
  await syncRecoveryStore();
  assert.equal(host.textOf(doc.id), 'base12');

  // a change that went past the store's listener (the counter moved without a record)
  doc.documentText = 'other';
  doc.changeCounter += 1;
  host.calls.length = 0;
  await syncRecoveryStore();
  assert.deepEqual(host.calls.map((c) => [c.command, c.args.text]), [['write_recovery_text', 'other']]);
  type(doc, 0, 0, '>');
  await syncRecoveryStore();
  assert.equal(host.textOf(doc.id), '>other');
  store.closeDocument(doc.id);
  await syncRecoveryStore();
  assert.equal(host.held.has(doc.id), false, 'a closed document loses its copy');
});

test('changes typed while the parts of a whole text are on their way follow it, in order', async () => {
  const host = installHost({ hold: true });
  const doc = store.createDocument({ content: 'y'.repeat(2 * RECOVERY_PART_UNITS + 3), dirty: true });
  startRecoveryStore(true);
  const synced = syncRecoveryStore();
  assert.equal(host.calls.length, 1, 'the first part is on its way');
  type(doc, 1, 0, 'A');  // between the parts, their answers held back
  await tick();
  assert.equal(host.calls.length, 2, 'the second part is on its way');
  type(doc, doc.documentText.length, 0, 'Z');
  for (let i = 0; i < 20; i += 1) {
    host.release();
    await tick();
  }
  await synced;
  await syncRecoveryStore().then(() => undefined, () => undefined);
  for (let i = 0; i < 5; i += 1) {
    host.release();
    await tick();
  }
  assert.equal(host.textOf(doc.id), doc.documentText);
  assert.equal(host.calls.filter((c) => c.command === 'write_recovery_text' && c.args.offset === 0).length, 1, 'one whole text');
  store.closeDocument(doc.id);
});

test('a whole text that a change of most of a long text asks for waits for that change\'s frame; a key typed meanwhile follows it', async () => {
  const host = installHost();
  // the page's frames, painted when the test says
  const frames = [];
  globalThis.window.requestAnimationFrame = (callback) => frames.push(callback);
  globalThis.window.cancelAnimationFrame = () => {};
  const paint = () => frames.splice(0).forEach((callback) => callback(0));
  const doc = store.createDocument({ content: 'x'.repeat(RECOVERY_PART_UNITS + 10), dirty: true });
  startRecoveryStore(true);
  await syncRecoveryStore();
  assert.equal(host.textOf(doc.id), doc.documentText);
  host.calls.length = 0;
  // a replace of most of the text, then a key inside the gap before its frame is painted
  type(doc, 0, doc.documentText.length, 'y'.repeat(RECOVERY_PART_UNITS + 20));
  await tick();
  type(doc, 3, 0, 'K');
  await tick();
  assert.equal(host.calls.length, 0, 'nothing goes before the frame');
  for (let i = 0; i < 20 && host.textOf(doc.id) !== doc.documentText; i += 1) {
    paint();
    await tick();
  }
  assert.equal(host.textOf(doc.id), doc.documentText);
  assert.equal(host.calls.filter((c) => c.command === 'write_recovery_text' && c.args.offset === 0).length, 1, 'one whole text');
  store.closeDocument(doc.id);
});

test('what changes beside the text (name, tab order, the document in front, caret) goes alone, as an empty change', async () => {
  const host = installHost();
  const first = store.createDocument({ content: 'one', dirty: true, name: 'New 01' });
  const second = store.createDocument({ content: 'two', dirty: true, name: 'New 02' });
  startRecoveryStore(true);
  await syncRecoveryStore();
  assert.deepEqual([host.held.get(first.id).info.active, host.held.get(second.id).info.active], [false, true]);
  host.calls.length = 0;
  first.currentFileName = 'Renamed';
  store.setActiveDocumentId(first.id);
  await syncRecoveryStore();
  assert.deepEqual(host.calls.map((c) => [c.command, c.args.key, c.args.inserted, c.args.start]).sort(), [
    ['patch_recovery_text', first.id, '', 3],
    ['patch_recovery_text', second.id, '', 3],
  ].sort());
  assert.equal(host.held.get(first.id).info.name, 'Renamed');
  assert.deepEqual([host.held.get(first.id).info.active, host.held.get(second.id).info.active], [true, false]);
  assert.deepEqual([host.textOf(first.id), host.textOf(second.id)], ['one', 'two']);
  host.calls.length = 0;
  await syncRecoveryStore();
  assert.equal(host.calls.length, 0);
  store.closeDocument(first.id);
  store.closeDocument(second.id);
});

test('the copy in front after a restore is the document that was in front, whatever order the copies were written in', () => {
  const entry = (active, savedAt) => ({ info: active === undefined ? {} : { active }, savedAt });
  const cases = [
    { entries: [], front: -1 },
    { entries: [entry(true, 10), entry(false, 30), entry(false, 20)], front: 0 },  // written after the switch
    { entries: [entry(false, 30), entry(undefined, 10), entry(true, 5)], front: 2 },
    { entries: [entry(undefined, 10), entry(undefined, 30), entry(undefined, 20)], front: 1 },  // older copies
    { entries: [entry(true, 10), entry(true, 20), entry(false, 40)], front: 1 },  // a stale one: the later
    { entries: [entry(false, 20), entry(false, 20)], front: 1 },  // a tie: the later tab
  ];
  for (const { entries, front } of cases) assert.equal(frontEntryIndex(entries), front, JSON.stringify(entries));
});

test('a document that takes a copy drops the copy it had under another key, and keeps its changes going to the new one', async () => {
  const host = installHost();
  const doc = store.createDocument({ content: 'own text', dirty: true });
  startRecoveryStore(true);
  await syncRecoveryStore();
  assert.equal(host.textOf(doc.id), 'own text');
  host.held.set('older-key', { text: 'copy text', sequence: 3, info: {} });
  store.setDocumentText(doc, 'copy text');
  adoptRecoveredDocument(doc, 'older-key', 'copy text', 3);
  type(doc, 9, 0, '!');
  await syncRecoveryStore();
  assert.equal(host.held.has(doc.id), false, 'the copy it had is gone');
  assert.equal(host.textOf('older-key'), 'copy text!');
  assert.deepEqual(host.calls.filter((c) => c.command === 'write_recovery_text').length, 1, 'the copy taken is not sent again');
  store.closeDocument(doc.id);
  await syncRecoveryStore();
  assert.equal(host.held.has('older-key'), false);
});

test('a document closed, saved clean or given clean content loses its copy in the same task, before any pass', async () => {
  const host = installHost();
  const cases = [
    ['closed without saving', (doc) => store.closeDocument(doc.id)],
    ['saved and still holding what was written', (doc) => store.markDocumentSaved(doc.id, '/d/saved.txt', true)],
    ['saved by the active document\'s save', (doc) => { store.setActiveDocumentId(doc.id); store.markSaved('/d/other.txt'); }],
    ['given a file\'s content in place', (doc) => { store.setActiveDocumentId(doc.id); store.resetDocument({ content: 'file', path: '/d/file.txt' }); }],
  ];
  startRecoveryStore(true);
  for (const [what, discard] of cases) {
    const doc = store.createDocument({ content: 'unsaved', dirty: true });
    await syncRecoveryStore();
    assert.equal(host.textOf(doc.id), 'unsaved', what);
    host.calls.length = 0;
    discard(doc);
    await Promise.resolve();  // the microtask that sends, no timer
    assert.deepEqual(host.calls.map((c) => [c.command, c.args.key]), [['remove_recovery_document', doc.id]], what);
    assert.equal(host.held.has(doc.id), false, what);
    store.closeDocument(doc.id);
  }
  // a save whose document changed meanwhile keeps the copy
  const typed = store.createDocument({ content: 'unsaved', dirty: true });
  await syncRecoveryStore();
  host.calls.length = 0;
  store.markDocumentSaved(typed.id, '/d/typed.txt', false);
  await Promise.resolve();
  assert.deepEqual(host.calls.filter((c) => c.command === 'remove_recovery_document'), []);
  assert.equal(host.textOf(typed.id), 'unsaved');
  store.closeDocument(typed.id);
});

test('the write-failure warning stays through keys and messages while writing fails, and "works again" replaces it', () => {
  initStatusBar();
  const alert = () => (getStatusSlot('alert').visible ? getStatusSlot('alert').value : null);
  noteRecoveryWriteStatus({ failing: true, message: 'recovery copy not written: /s/doc-1.rec: No space left on device' });
  assert.match(alert(), /복구 파일을 쓰지 못했습니다: .*No space left/);
  beginUserAction();  // the next key
  assert.match(alert(), /복구 파일을 쓰지 못했습니다/);
  noteRecoveryWriteStatus({ failing: true, message: 'again' });  // told once only
  assert.match(alert(), /No space left/);
  noteRecoveryWriteStatus({ failing: false });
  assert.equal(alert(), null);
  assert.equal(getStatusSlot('message').value, '복구 파일을 다시 쓸 수 있습니다');
});

test('a large clean document\'s text goes ahead, so its first key and the first key after a save reach a copy at once', async () => {
  const host = installHost();
  const doc = store.createDocument({ content: 'z'.repeat(2 * RECOVERY_PART_UNITS + 5), path: '/d/big.txt' });
  startRecoveryStore(true);
  await syncRecoveryStore();
  assert.deepEqual(host.calls.map((c) => [c.command, c.args.offset, c.args.final]), [
    ['write_recovery_text', 0, false],
    ['write_recovery_text', RECOVERY_PART_UNITS, false],
    ['write_recovery_text', 2 * RECOVERY_PART_UNITS, false],
  ]);
  assert.equal(host.textOf(doc.id), undefined, 'a clean document has no copy');
  // from now on the page has no idle gap (the user types on and on)
  globalThis.window.requestIdleCallback = () => {};
  for (const round of ['the first key', 'the first key after a save']) {
    host.calls.length = 0;
    type(doc, 3, 0, 'k');
    await Promise.resolve();
    assert.deepEqual(host.calls.map((c) => [c.command, c.args.text, c.args.final, c.args.inserted]), [
      ['write_recovery_text', '', true, undefined],
      ['patch_recovery_text', undefined, undefined, 'k'],
    ], round);
    assert.equal(host.textOf(doc.id), doc.documentText, round);
    store.markDocumentSaved(doc.id, '/d/big.txt', true);
    await Promise.resolve();
    assert.equal(host.textOf(doc.id), undefined, `${round}: saved, no copy`);
  }
  // a save whose end changes the text once more (the document already clean): the change reaches
  // the host's text before it is set aside, so the next key still needs no whole text
  type(doc, 3, 0, 'm');
  await Promise.resolve();
  host.calls.length = 0;
  store.markDocumentSaved(doc.id, '/d/big.txt', true);
  const change = { start: 0, removedLength: 1, insertedText: '' };
  store.setDocumentText(doc, applyChange(doc.documentText, change), change);
  await Promise.resolve();
  assert.deepEqual(host.calls.map((c) => c.command), ['patch_recovery_text', 'set_aside_recovery_text']);
  assert.equal(host.held.get(`staged:${doc.id}`), doc.documentText);
  host.calls.length = 0;
  type(doc, 3, 0, 'n');
  await Promise.resolve();
  assert.deepEqual(host.calls.map((c) => c.command), ['write_recovery_text', 'patch_recovery_text']);
  assert.equal(host.textOf(doc.id), doc.documentText);
  store.markDocumentSaved(doc.id, '/d/big.txt', true);
  await Promise.resolve();
  // new clean content: the text that went ahead is replaced
  host.calls.length = 0;
  globalThis.window.requestIdleCallback = (callback) => setTimeout(() => callback({ didTimeout: false, timeRemaining: () => 50 }), 0);
  store.setActiveDocumentId(doc.id);
  store.resetDocument({ content: 'w'.repeat(RECOVERY_PART_UNITS + 1), path: '/d/big.txt' });
  await syncRecoveryStore();
  assert.deepEqual(host.calls.map((c) => [c.command, c.args.offset, c.args.final]), [
    ['remove_recovery_document', undefined, undefined],
    ['write_recovery_text', 0, false],
    ['write_recovery_text', RECOVERY_PART_UNITS, false],
  ]);
  store.closeDocument(doc.id);
  await Promise.resolve();
  assert.equal(host.held.has(`staged:${doc.id}`), false, 'a closed document leaves nothing with the host');
});

test('restored documents take the tab places their copies had; the files reopened without copies fill the rest in order', () => {
  const cases = [
    // reopened a, b; copies: an untitled one first, c between a and b
    { ids: ['a', 'b', 'u', 'c'], placed: [['u', 0], ['c', 2]], order: ['u', 'a', 'c', 'b'] },
    // a copy applied into a reopened file keeps that file's place
    { ids: ['a', 'b', 'u'], placed: [['b', 0], ['u', 2]], order: ['b', 'a', 'u'] },
    // places past the end (tabs closed since) and two copies for one place keep their order
    { ids: ['a', 'u', 'v', 'w'], placed: [['u', 9], ['v', 1], ['w', 1]], order: ['a', 'v', 'w', 'u'] },
    // no position (an older copy's description): the document stays where it is among the others
    { ids: ['a', 'u', 'v'], placed: [['u', undefined], ['v', 0]], order: ['v', 'a', 'u'] },
    { ids: ['a'], placed: [], order: ['a'] },
  ];
  for (const { ids, placed, order } of cases) {
    assert.deepEqual(restoredTabOrder(ids, placed.map(([id, position]) => ({ id, position }))), order, JSON.stringify(placed));
  }
});
