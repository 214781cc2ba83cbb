import test from 'node:test';
import assert from 'node:assert/strict';
import { Worker } from 'node:worker_threads';
import { replaceDocumentColorCodes } from '../../app/src/findMenu/engine.js';
import { readRawUnits, nextColorUnitAt, UNIT_COLOR } from '../../app/src/rawUnits.js';

const Y = '\u00ff';

// Colour codes stand left to right without overlapping, whatever their third unit is.
function referenceConvert(text, from, to, swap) {
  let changed = 0;
  const rawCode = text.replace(/\r\n?/g, '\n').replace(/\u00ffc[\s\S]/g, (code) => {
    const next = code === from ? to : (swap && code === to ? from : code);
    if (next !== code) changed += 1;
    return next;
  });
  return { rawCode, changed };
}

test('colour conversion reads the codes of the normalised text, CR line ends and backslashes included', () => {
  const text = `${Y}c1a\r\n${Y}c1b\r${Y}c2\\n${Y}c\\u0041${Y}c1`;
  assert.deepEqual(replaceDocumentColorCodes(text, `${Y}c1`, `${Y}c2`, true),
    { rawCode: `${Y}c2a\n${Y}c2b\n${Y}c1\\n${Y}c\\u0041${Y}c2`, changed: 4 });
  assert.deepEqual(replaceDocumentColorCodes(`x${Y}c\\n`, `${Y}c\\`, `${Y}c3`), { rawCode: `x${Y}c3n`, changed: 1 });

  let seed = 977;
  const rand = (n) => {
    seed = (seed * 48271) % 2147483647;
    return seed % n;
  };
  const atoms = [Y, 'c', '1', '2', '\\', 'n', 'u', '0', '\r', '\n', 'a'];
  for (let round = 0; round < 3000; round += 1) {
    let source = '';
    for (let k = rand(20); k > 0; k -= 1) source += atoms[rand(atoms.length)];
    const swap = rand(2) === 1;
    assert.deepEqual(replaceDocumentColorCodes(source, `${Y}c1`, `${Y}c2`, swap),
      referenceConvert(source, `${Y}c1`, `${Y}c2`, swap), JSON.stringify(source));
  }
});

// One conversion in a worker, given up after the deadline, so that a conversion that never ends
// in reasonable time fails the test instead of holding it.
function convertInWorker(source, deadlineMs) {
  const url = new URL('../../app/src/findMenu/engine.js', import.meta.url).href;
  const worker = new Worker(`
    const { parentPort, workerData } = require('node:worker_threads');
    import(workerData.url).then(({ replaceDocumentColorCodes }) => {
      const Y = '\\u00ff';
      parentPort.postMessage(replaceDocumentColorCodes(workerData.source, Y + 'c1', Y + 'c2', true));
    });`, { eval: true, workerData: { url, source } });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      worker.terminate();
      resolve(null);
    }, deadlineMs);
    worker.once('message', (result) => {
      clearTimeout(timer);
      worker.terminate();
      resolve(result);
    });
    worker.once('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
  });
}

test('a long text with many backslashes and codes converts in one pass', async () => {
  const source = `${Y}c1\\\\\\n${Y}c2\\u00${Y}c\\\r\n`.repeat(200000);
  const result = await convertInWorker(source, 20000);
  assert.ok(result, `no answer within 20 s for ${source.length.toLocaleString('en-US')} units`);
  assert.deepEqual(result, referenceConvert(source, `${Y}c1`, `${Y}c2`, true));
});

test('the colour units found by search are those of the full reading of the units', () => {
  let seed = 31;
  const rand = (n) => {
    seed = (seed * 48271) % 2147483647;
    return seed % n;
  };
  const atoms = [Y, Y, 'c', 'c', '1', '\\', 'n', 'u', '0', 'a'];
  for (let round = 0; round < 3000; round += 1) {
    let text = '';
    for (let k = rand(24); k > 0; k -= 1) text += atoms[rand(atoms.length)];
    const { n, kind, start } = readRawUnits(text);
    const read = [];
    for (let t = 0; t < n; t += 1) if (kind[t] === UNIT_COLOR) read.push(start[t]);
    const found = [];
    for (let i = nextColorUnitAt(text, 0); i !== -1; i = nextColorUnitAt(text, i + 3)) found.push(i);
    assert.deepEqual(found, read, JSON.stringify(text));
  }
});
