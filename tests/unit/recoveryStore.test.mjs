import { test, beforeEach, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  RECOVERY_PART_UNITS,
  changedSpan,
  partEnd,
  resetRecoveryStoreForTests,
  startRecoveryStore,
  syncRecoveryStore,
} from '../../app/src/recoveryStore.js';
import * as store from '../../app/src/state.js';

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

// A host that keeps the texts the way the real one does and answers out of step where it would.
function installHost() {
  const held = new Map();
  const calls = [];
  globalThis.window = {
    glsmHost: {
      async invoke(command, args) {
        calls.push({ command, args });
        if (command === 'write_recovery_text') {
          const text = (args.offset === 0 ? '' : held.get(`staged:${args.key}`) ?? '') + args.text;
          if (args.final) held.set(args.key, text);
          else held.set(`staged:${args.key}`, text);
          return null;
        }
        if (command === 'patch_recovery_text') {
          const text = held.get(args.key);
          if (text === undefined) throw 'recovery text of x is out of step';
          const next = text.slice(0, args.start) + args.inserted + text.slice(args.start + args.removedLength);
          if (next.length !== args.totalLength) throw 'recovery text of x is out of step';
          held.set(args.key, next);
          return null;
        }
        if (command === 'remove_recovery_document') held.delete(args.key);
        return null;
      },
      listen: async () => () => {},
    },
  };
  return { held, calls };
}

beforeEach(() => {
  resetRecoveryStoreForTests();
  delete globalThis.window;
});
after(() => resetRecoveryStoreForTests());

test('a pass sends a dirty document whole, then only its changes, and removes the copy once it is clean', async () => {
  const { held, calls } = installHost();
  const doc = store.createDocument({ content: 'x'.repeat(RECOVERY_PART_UNITS + 10), dirty: true, name: 'New 01' });
  const clean = store.createDocument({ content: 'saved', path: '/d/a.txt' });
  startRecoveryStore(true);
  await syncRecoveryStore();
  assert.deepEqual(calls.map((c) => [c.command, c.args.offset, c.args.final]), [
    ['write_recovery_text', 0, false],
    ['write_recovery_text', RECOVERY_PART_UNITS, true],
  ]);
  assert.equal(held.get(doc.id), doc.documentText);
  assert.equal(JSON.parse(calls[0].args.info).name, 'New 01');

  calls.length = 0;
  await syncRecoveryStore();
  assert.equal(calls.length, 0, 'nothing changed, nothing sent');

  doc.documentText = `${doc.documentText.slice(0, 5)}typed${doc.documentText.slice(5)}`;
  await syncRecoveryStore();
  assert.deepEqual(calls.map((c) => [c.command, c.args.start, c.args.inserted]), [['patch_recovery_text', 5, 'typed']]);
  assert.equal(held.get(doc.id), doc.documentText);

  // the host lost the text (a refused patch): the next pass sends it whole again
  held.delete(doc.id);
  doc.documentText += '!';
  await syncRecoveryStore();
  await syncRecoveryStore();
  assert.equal(held.get(doc.id), doc.documentText);

  // a file the host could not write: it still holds the text, so the next change is a patch again
  const realInvoke = window.glsmHost.invoke;
  window.glsmHost.invoke = async (command, args) => {
    await realInvoke(command, args);
    throw 'recovery copy not written: /s/doc.rec: No space left on device (os error 28)';
  };
  doc.documentText += '?';
  await syncRecoveryStore();
  window.glsmHost.invoke = realInvoke;
  calls.length = 0;
  doc.documentText += '#';
  await syncRecoveryStore();
  assert.deepEqual(calls.map((c) => c.command), ['patch_recovery_text']);
  assert.equal(held.get(doc.id), doc.documentText);

  calls.length = 0;
  doc.dirty = false;
  await syncRecoveryStore();
  assert.deepEqual(calls.map((c) => [c.command, c.args.key]), [['remove_recovery_document', doc.id]]);
  assert.equal(held.has(doc.id), false);
  assert.equal(held.has(clean.id), false, 'a clean document never had a copy');
  store.closeDocument(doc.id);
  store.closeDocument(clean.id);
});
