// Document model figures: parse throughput, and offset and colour lookups near the start and
// near the end of a long text (which should cost about the same).
import {
  parseRawCode, getRawIndex, rawOffsetAtVisibleOffset, visibleOffsetToRawOffset, rawOffsetToVisibleOffset,
  activeColorAtRawOffset, activeColorAtVisibleOffset, primeRawIndexAfterPlainInsert,
} from '../app/src/rawCodeModel.js';

const Y = '\u00FF';
const CODES = ['0', '1', '2', '3', '4', '5', '8', '9', ';', '<'];

// tooltip-like text: coloured words, blanks, \n literals, a few escapes and real line feeds
function makeText(units, seed = 1) {
  let x = seed;
  const rand = () => { x = (x * 1103515245 + 12345) & 0x7fffffff; return x / 0x7fffffff; };
  const parts = [];
  let length = 0;
  while (length < units) {
    let piece;
    const r = rand();
    if (r < 0.12) piece = `${Y}c${CODES[Math.floor(rand() * CODES.length)]}`;
    else if (r < 0.18) piece = '\\n';
    else if (r < 0.19) piece = '\\u2060';
    else if (r < 0.2) piece = '\n';
    else piece = `${'abcdefghij 피해 +%'.slice(0, 1 + Math.floor(rand() * 16))} `;
    parts.push(piece);
    length += piece.length;
  }
  return parts.join('').slice(0, units);
}

const fmt = (n) => Math.round(n).toLocaleString('en-US');

function timeIt(fn, minMs = 300) {
  let runs = 0;
  const start = performance.now();
  let elapsed = 0;
  while (elapsed < minMs) {
    fn(runs);
    runs += 1;
    elapsed = performance.now() - start;
  }
  return { runs, ms: elapsed };
}

function benchParse(label, units) {
  const text = makeText(units, units);
  // distinct texts so that the cache never answers
  const variants = [0, 1, 2].map((n) => `${n}${text.slice(1)}`);
  parseRawCode(variants[0]);
  let runs = 0;
  const start = performance.now();
  for (; runs < 3; runs += 1) parseRawCode(`${runs + 3}${text.slice(1)}`);
  const ms = (performance.now() - start) / runs;
  const idxStart = performance.now();
  getRawIndex(`i${text.slice(1)}`);
  const idxMs = performance.now() - idxStart;
  const mb = units / (1024 * 1024);
  console.log(`parse ${label} text (${fmt(units)} units): ${ms.toFixed(1)} ms per parse, ${(mb / (ms / 1000)).toFixed(1)} MB/s; ` +
    `light index build ${idxMs.toFixed(1)} ms, ${(mb / (idxMs / 1000)).toFixed(1)} MB/s`);
  return variants;
}

function benchLookups(units) {
  const text = makeText(units, 7);
  const model = parseRawCode(text);
  const index = getRawIndex(text);
  const v = index.visibleLength;
  const r = model.rawLength;
  const near = (end) => (k) => (end ? v - 1 - (k % 4000) : k % 4000);
  const nearRaw = (end) => (k) => (end ? r - 1 - (k % 4000) : k % 4000);
  console.log(`lookups on ${fmt(units)} units (${fmt(v)} visible):`);
  const rows = [
    ['rawOffsetAtVisibleOffset (light index)', (f) => (k) => rawOffsetAtVisibleOffset(text, f(k), k & 1 ? 'end' : 'start'), near],
    ['visibleOffsetToRawOffset (parse)', (f) => (k) => visibleOffsetToRawOffset(model, f(k), k & 1 ? 'end' : 'start'), near],
    ['rawOffsetToVisibleOffset end (bisect)', (f) => (k) => rawOffsetToVisibleOffset(model, f(k), 'end'), nearRaw],
    ['activeColorAtRawOffset (bisect)', (f) => (k) => activeColorAtRawOffset(model, f(k)), nearRaw],
    ['activeColorAtVisibleOffset', (f) => (k) => activeColorAtVisibleOffset(model, f(k)), near],
  ];
  for (const [name, make, where] of rows) {
    const a = timeIt(make(where(false)));
    const b = timeIt(make(where(true)));
    console.log(`  ${name.padEnd(42)} near start ${fmt(a.runs / (a.ms / 1000)).padStart(12)}/s   near end ${fmt(b.runs / (b.ms / 1000)).padStart(12)}/s`);
  }
}

function benchTyping(units) {
  // input-method commits at one caret: the index is carried over instead of rebuilt
  let text = makeText(units, 9);
  getRawIndex(text);
  for (const [label, at] of [['start', 10], ['end', getRawIndex(text).visibleLength - 10]]) {
    let accepted = 0;
    const start = performance.now();
    const n = 200;
    for (let k = 0; k < n; k += 1) {
      const visibleStart = at;
      const rawStart = rawOffsetAtVisibleOffset(text, visibleStart, 'start');
      const next = text.slice(0, rawStart) + 'x' + text.slice(rawStart);
      if (primeRawIndexAfterPlainInsert(text, next, { rawStart, rawFragment: 'x', visibleStart, insertedVisibleText: 'x' })) accepted += 1;
      text = next;
      rawOffsetAtVisibleOffset(text, visibleStart + 1, 'start');
    }
    const ms = (performance.now() - start) / n;
    console.log(`plain insert near the ${label} of ${fmt(units)} units: ${ms.toFixed(3)} ms per insert and lookup (${accepted}/${n} carried over)`);
  }
}

console.log(`node ${process.version}`);
benchParse('1 MB', 1024 * 1024);
benchParse('5 MB', 5 * 1024 * 1024);
benchLookups(2 * 1024 * 1024);
benchTyping(2 * 1024 * 1024);
