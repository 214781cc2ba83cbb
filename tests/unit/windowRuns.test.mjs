import test from 'node:test';
import assert from 'node:assert/strict';
import { windowColorRuns, windowChunkEnds, WINDOW_RUN_CHUNK_LIMIT } from '../../app/src/colorCodes/windowRuns.js';
import { parseRawCode } from '../../app/src/rawCodeModel.js';

const Y = '\u00ff';

// What one parse of the inherited code and the whole piece paints.
function wholeRuns(inherited, piece) {
  const model = parseRawCode(inherited + piece);
  return model.colorRuns.map((run) => ({ color: run.color, text: model.visibleText.slice(run.visibleStart, run.visibleEnd) }));
}

function seeded(seed) {
  let x = seed >>> 0;
  return () => {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    return x / 4294967296;
  };
}

// Tooltip-like lines with the awkward tokens mixed in: codes keyed by a line feed, escapes,
// literal \n, doubled codes and bare ÿ.
const PARTS = [`${Y}c1`, `${Y}c4`, `${Y}c0`, `${Y}c`, `${Y}c\n`, '\\n', '\\u2060', '\\u00ff', '\\', 'c', Y, '\n', '\n', 'Item ', 'Defense: 12', ' ', '가', '\u2060'];

function randomText(rand, parts) {
  let s = '';
  for (let i = 0; i < parts; i += 1) s += PARTS[Math.floor(rand() * PARTS.length)];
  return s;
}

test('chunked window runs equal one parse of the whole piece, fresh and after random edits', () => {
  const rand = seeded(20261219);
  let cutRounds = 0;
  for (let round = 0; round < 300; round += 1) {
    const inherited = [`${Y}c0`, `${Y}c4`, `${Y}c:`][round % 3];
    let piece = randomText(rand, 40 + Math.floor(rand() * 1600));
    let result = windowColorRuns(inherited, piece);
    if (result.chunks.size > 2) cutRounds += 1;
    assert.deepEqual(result.runs, wholeRuns(inherited, piece), `fresh round ${round}`);
    for (let edit = 0; edit < 4; edit += 1) {
      const at = Math.floor(rand() * (piece.length + 1));
      const removed = Math.floor(rand() * 4);
      piece = piece.slice(0, at) + randomText(rand, Math.floor(rand() * 3)) + piece.slice(at + removed);
      result = windowColorRuns(inherited, piece, result.chunks);
      assert.deepEqual(result.runs, wholeRuns(inherited, piece), `round ${round} edit ${edit}`);
    }
  }
  assert.ok(cutRounds > 100, `only ${cutRounds} rounds were cut into chunks`);
});

test('a key or a moved window parses only the chunks that changed', () => {
  const lines = [];
  for (let i = 0; i < 2000; i += 1) lines.push(`${Y}c${i % 2 ? '1' : '4'}Item ${i} ${Y}c0Defense: ${i * 7}\n`);
  const first = windowColorRuns(`${Y}c0`, lines.slice(0, 1000).join(''));
  assert.ok(first.chunks.size > 10, `cut into ${first.chunks.size} chunks`);
  const typed = lines.slice(0, 1000);
  typed[500] = typed[500].replace('Defense', 'Defxense');
  const afterKey = windowColorRuns(`${Y}c0`, typed.join(''), first.chunks);
  const newKey = [...afterKey.chunks.values()].filter((chunk) => ![...first.chunks.values()].includes(chunk));
  assert.ok(newKey.length <= 2, `${newKey.length} chunks parsed again after a key`);
  const moved = windowColorRuns(`${Y}c0`, lines.slice(300, 1300).join(''), first.chunks);
  const reused = [...moved.chunks.values()].filter((chunk) => [...first.chunks.values()].includes(chunk));
  assert.ok(reused.length >= first.chunks.size * 0.5, `${reused.length} of ${first.chunks.size} chunks kept by a moved window`);
});

test('cuts fall only after line feeds that stand alone, and long stretches are cut anyway', () => {
  const piece = `a${Y}c\nb\n`.repeat(3000);
  for (const end of windowChunkEnds(piece)) {
    if (end === piece.length) continue;
    assert.equal(piece[end - 1], '\n');
    assert.ok(!(piece[end - 3] === Y && piece[end - 2] === 'c'), `cut after a code's line feed at ${end}`);
  }
  const same = 'x'.repeat(40).concat('\n').repeat(1000);
  const ends = windowChunkEnds(same);
  let from = 0;
  for (const end of ends) {
    assert.ok(end - from <= WINDOW_RUN_CHUNK_LIMIT + 41, `chunk of ${end - from} units`);
    from = end;
  }
  assert.deepEqual(windowColorRuns(`${Y}c0`, '').runs, []);
});
