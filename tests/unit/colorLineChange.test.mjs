import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseRawCode } from '../../app/src/rawCodeModel.js';
import { paintedLines, changedLines, applyChangedLines } from '../../app/src/colorCodes/lineChange.js';
import { foldChange } from '../../app/src/textChange.js';

const Y = '\u00ff';
const resolve = (code) => `hex:${code}`;
const paintOf = (raw) => {
  const model = parseRawCode(raw);
  const got = paintedLines(model, {}, resolve);
  return { ...got, rawLength: raw.length, runCount: model.colorRuns.length };
};

// A small deterministic generator (the same run every time).
function random(seed) {
  let x = seed >>> 0;
  return () => {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    return x / 2 ** 32;
  };
}

// Pieces that make and break tokens: colour codes and their halves, line feeds, literal line
// breaks and escapes (one of them a line feed) and their halves, blanks and letters.
const PIECES = [`${Y}c1`, `${Y}c2`, `${Y}c0`, `${Y}c`, Y, 'c', '1', '\n', '\\n', '\\', 'n', '\\u000a', '\\u00', '0a', ' ', 'a', 'bc', 'Z'];

function randomText(rnd, count) {
  let text = '';
  for (let i = 0; i < count; i += 1) text += PIECES[Math.floor(rnd() * PIECES.length)];
  return text;
}

test('lines patched from change records equal the lines of a parse of the whole text after each edit', () => {
  for (let seed = 1; seed <= 60; seed += 1) {
    const rnd = random(seed);
    let raw = randomText(rnd, 40 + Math.floor(rnd() * 80));
    let kept = paintOf(raw);
    for (let step = 0; step < 40; step += 1) {
      const start = Math.floor(rnd() * (raw.length + 1));
      const removedLength = rnd() < 0.5 ? 0 : Math.floor(rnd() * Math.min(8, raw.length - start + 1));
      const insertedText = rnd() < 0.3 ? '' : randomText(rnd, 1 + Math.floor(rnd() * 3));
      const next = raw.slice(0, start) + insertedText + raw.slice(start + removedLength);
      const change = foldChange(null, { documentId: 1, changeCounter: 1, start, removedLength, insertedText });
      const what = `seed ${seed} step ${step}: ${JSON.stringify(raw)} -> ${JSON.stringify(next)}`;
      const patch = kept.starts.length ? changedLines(kept, change, next, resolve) : null;
      const fresh = paintOf(next);
      if (patch) {
        const lines = kept.lines.slice();
        lines.splice(patch.a, patch.b - patch.a, ...patch.lines);
        applyChangedLines(kept, patch);
        kept.lines = lines;
        assert.deepEqual(kept, fresh, what);
      } else {
        kept = fresh;
      }
      raw = next;
    }
  }
});

test('records that follow each other fold into one change over the first text; any other breaks it', () => {
  const texts = ['abc\ndef', 'abXc\ndef', 'abXc\nf', 'Q abXc\nf'];
  const records = [
    { documentId: 7, changeCounter: 4, start: 2, removedLength: 0, insertedText: 'X' },
    { documentId: 7, changeCounter: 5, start: 5, removedLength: 2, insertedText: '' },
    { documentId: 7, changeCounter: 6, start: 0, removedLength: 0, insertedText: 'Q ' },
  ];
  let change = null;
  records.forEach((record, i) => {
    change = foldChange(change, record);
    const first = texts[0];
    const now = texts[i + 1];
    assert.equal(first.slice(0, change.start) + now.slice(change.start, change.start + change.insertedLength) + first.slice(change.removedEnd), now);
  });
  assert.deepEqual([change.from, change.to], [4, 6]);
  assert.deepEqual(foldChange(change, { ...records[0], changeCounter: 8 }), { broken: true });
  assert.deepEqual(foldChange(change, { ...records[0], documentId: 8, changeCounter: 7 }), { broken: true });
});
