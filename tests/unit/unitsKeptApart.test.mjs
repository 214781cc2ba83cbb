// Seeded random texts rich in the characters that make up colour codes, literals and escapes: no
// clean-up option and no editor-target replacement may make a colour code, a literal or an escape
// that stood neither in the input nor in the replacement. The oracle runs the same operation on a
// copy in which every lone "ÿ" and backslash is a stand-in letter that cannot begin anything, and
// then reads the stand-ins back. Set UNITS_SEED to replay a run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildTextCleanupResult } from '../../app/src/textCleanupCore.js';
import { parseRawCode, makeRawCodePatch } from '../../app/src/rawCodeModel.js';
import {
  getMatches, normalizeInputForTarget, editorReplacementFragment, patchEditorHit, replaceAllInRawCode,
} from '../../app/src/findMenu/engine.js';

const Y = '\u00ff';
const LONE_Y = '\u0178';
const LONE_BACKSLASH = '\u0243';
// the same seed every run unless UNITS_SEED gives one (UNITS_SEED=random draws a new one)
const SEED = process.env.UNITS_SEED === 'random' ? (Date.now() % 2147483647) || 1 : Number(process.env.UNITS_SEED) || 20261219;

function random(seed) {
  let state = seed;
  return (n) => {
    state = (state * 48271) % 2147483647;
    return state % n;
  };
}

const ATOMS = [
  Y, Y, 'c', 'c', '\\', '\\', '\\', 'n', 'n', 'u', 'u', '0', '0', '4', 'a', 'F', '1', '\u2060', '\u200b', ' ', ' ',
  '\t', '\n', '\u00a0', '\u2028', 'x', `${Y}c1`, `${Y}c0`, '\\n', '\\u0041', '\\u2060',
];

function randomText(rand, max) {
  let text = '';
  const n = rand(max + 1);
  for (let i = 0; i < n; i += 1) text += ATOMS[rand(ATOMS.length)];
  return text;
}

// The raw code with each lone "ÿ" and backslash written as its stand-in.
function withStandIns(raw) {
  return parseRawCode(raw).tokens.map((t) => {
    if (t.type === 'char' && t.raw === Y) return LONE_Y;
    if (t.type === 'char' && t.raw === '\\') return LONE_BACKSLASH;
    return t.raw;
  }).join('');
}

const readBack = (text) => text.split(LONE_Y).join(Y).split(LONE_BACKSLASH).join('\\');

// What a reader sees: the visible text and the colour of each stretch of it.
function reading(raw) {
  const m = parseRawCode(raw);
  return { visible: readBack(m.visibleText), runs: m.colorRuns.map((r) => [r.color, r.visibleStart, r.visibleEnd]) };
}

const FLAGS = [
  'trimDocumentEdges', 'trimLineStart', 'trimLineEnd', 'removeSpaces', 'collapseSpaces', 'removeEol',
  'removeDuplicateEol', 'removeZeroWidth', 'cleanupUnsafe', 'removeTabs', 'replaceTabs', 'includeTabsInLineTrim',
];

test('no clean-up option joins units into a colour code, a literal or an escape', (t) => {
  t.diagnostic(`seed ${SEED}`);
  const rand = random(SEED);
  for (let round = 0; round < 3000; round += 1) {
    const input = randomText(rand, 16);
    const options = { tabReplacement: randomText(rand, 3) };
    // one option alone in most rounds, a few together in the rest
    const count = rand(3) === 0 ? 1 + rand(4) : 1;
    for (let k = 0; k < count; k += 1) options[FLAGS[rand(FLAGS.length)]] = true;
    const got = buildTextCleanupResult(input, options);
    const oracle = buildTextCleanupResult(withStandIns(input), { ...options, tabReplacement: withStandIns(options.tabReplacement) });
    const context = `seed ${SEED}, round ${round}: ${JSON.stringify({ input, options })} gave ${JSON.stringify(got.text)}`;
    assert.deepEqual(reading(got.text), reading(oracle.text), context);
    assert.deepEqual({ ...got.stats, separatorsKept: 0 }, oracle.stats, context);
  }
});

test('no editor-target replacement joins units into a colour code, a literal or an escape', (t) => {
  t.diagnostic(`seed ${SEED}`);
  const rand = random(SEED + 1);
  for (let round = 0; round < 3000; round += 1) {
    const raw = randomText(rand, 14);
    const length = parseRawCode(raw).visibleLength;
    if (length === 0) continue;
    const start = rand(length);
    const hit = { start, end: start + 1 + rand(Math.min(3, length - start)) };
    const typed = randomText(rand, 3);
    const { raw: fragment } = editorReplacementFragment(normalizeInputForTarget(typed, 'editor'));
    const got = patchEditorHit(raw, hit, fragment);
    const oracle = makeRawCodePatch(withStandIns(raw), hit.start, hit.end, withStandIns(fragment)).rawCode;
    const context = `seed ${SEED}, round ${round}: ${JSON.stringify({ raw, hit, typed })} gave ${JSON.stringify(got)}`;
    assert.deepEqual(reading(got), reading(oracle), context);
  }
});

test('replace all with the editor target reads as every hit replaced by the replacement', (t) => {
  t.diagnostic(`seed ${SEED}`);
  const rand = random(SEED + 2);
  for (let round = 0; round < 1500; round += 1) {
    const raw = randomText(rand, 16);
    const visible = parseRawCode(raw).visibleText;
    if (!visible) continue;
    const at = rand(visible.length);
    const pattern = visible.slice(at, at + 1 + rand(2));
    const typed = randomText(rand, 3);
    const replacement = normalizeInputForTarget(typed, 'editor');
    const hits = getMatches(visible, pattern, { caseSensitive: true });
    const { visible: shown } = editorReplacementFragment(replacement);
    const want = hits.reduceRight((text, hit) => text.slice(0, hit.start) + shown + text.slice(hit.end), visible);
    const got = replaceAllInRawCode(raw, hits, replacement, false).rawCode;
    assert.equal(parseRawCode(got).visibleText, want, `seed ${SEED}, round ${round}: ${JSON.stringify({ raw, pattern, typed })} gave ${JSON.stringify(got)}`);
  }
});
