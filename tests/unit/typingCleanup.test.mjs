// Typed deletions clean only the lines they touch; the result must read exactly as the whole-text
// rules would leave it, and saving (the whole-text clean-up) must give the same file.
// The suites draw the same seeds every run; GLSM_TEST_SEED=<n> repeats a run, GLSM_TEST_SEED=random
// draws a new one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  makeRawCodePatch, cleanupRawColorCodes, rawCodeToVisibleText, parseRawCode, rawOffsetAtVisibleOffset,
  visibleOffsetToRawOffset, isColorTargetUnit, patchRawCodeLocally, cleanPatchedStretch,
} from '../../app/src/rawCodeModel.js';
import { mergeEditorVisibleTextIntoRawCode as merge, replacementFragment } from '../../app/src/syncViews.js';
import { patchVisibleRange, mergeEditorInput } from '../../app/src/syncViews/textMerge.js';

const Y = '\u00ff';

function seedOf(fallback) {
  const asked = process.env.GLSM_TEST_SEED;
  if (asked === 'random') return Math.floor(Math.random() * 2 ** 31);
  return Number(asked) || fallback;
}

function random(seed) {
  let s = seed | 0;
  return () => {
    s = (s + 0x6d2b79f5) | 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// String-table lines: coloured values, `\n` literals, Korean, blanks around codes, empty lines.
function makeDocument(rnd, lines) {
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  const values = ['Defense +12', '방어력 +3', 'a b', 'x', ' ', '모든 저항', '\\u0041z', 'c\\nd', '  y  ', ''];
  const out = [];
  for (let i = 0; i < lines; i += 1) {
    let value = pick(values);
    if (rnd() < 0.4) value = `${Y}c${pick(['1', '2', '4', '0'])}${value}`;
    if (rnd() < 0.3) value += `${pick([' ', '\\n', ''])}${Y}c${pick(['3', '0', '1'])}${pick(values)}`;
    out.push(rnd() < 0.1 ? '' : `key${i}\t${value}`);
  }
  // clean, as a saved file is
  return cleanupRawColorCodes(out.join('\n'));
}

function targetColors(raw) {
  return parseRawCode(raw).tokens
    .filter((t) => t.type !== 'color' && isColorTargetUnit(t.visibleText.charCodeAt(0)))
    .map((t) => t.color).join(',');
}

// One key as the editor reports it: the input type, its data and the control's new text.
function keyInput(rnd, visible, caret) {
  const r = rnd();
  if (r < 0.3) {
    const data = ['k', 'k', '한', ' '][Math.floor(rnd() * 4)];
    return { inputType: 'insertText', data, next: visible.slice(0, caret) + data + visible.slice(caret), fragment: data };
  }
  if (r < 0.45) {
    return { inputType: 'insertLineBreak', data: null, next: `${visible.slice(0, caret)}\n${visible.slice(caret)}`, fragment: '\\n' };
  }
  if (r < 0.75) {
    const width = rnd() < 0.8 ? 0 : 1 + Math.floor(rnd() * 12);
    let start = Math.max(0, caret - width);
    let end = caret;
    if (width === 0) start = Math.max(0, caret - 1);
    if (start === end) return null;
    return { inputType: 'deleteContentBackward', data: null, start, end, selection: width ? { start, end } : { start: caret, end: caret } };
  }
  const width = rnd() < 0.8 ? 0 : 1 + Math.floor(rnd() * 12);
  const end = Math.min(visible.length, caret + Math.max(1, width));
  if (end === caret) return null;
  return { inputType: 'deleteContentForward', data: null, start: caret, end, selection: width ? { start: caret, end } : { start: caret, end: caret } };
}

function checkIndex(raw, rnd) {
  const length = rawCodeToVisibleText(raw).length;
  for (let n = 0; n < 4; n += 1) {
    const v = Math.floor(rnd() * (length + 1));
    for (const side of ['start', 'end']) {
      assert.equal(rawOffsetAtVisibleOffset(raw, v, side), visibleOffsetToRawOffset(raw, v, side), `offset of ${v} (${side})`);
    }
  }
}

// The reference runs the whole-text clean-up after every key.
// Kept seeds: a pasted code left a code after it that changed nothing, which a later paste before
// it made mean something where the whole-text clean-up had dropped it.
const KEPT_SEEDS = [151, 159, 207, 228];

const TYPING_RUN = 'typing, Enter, Backspace, Delete, paste and undo read as the whole-text clean-up leaves them; the saved file is the same';

test(TYPING_RUN, (t) => {
  const seed = seedOf(20261219);
  t.diagnostic(`seed ${seed} (GLSM_TEST_SEED=${seed} repeats this run)`);
  typingRounds(seed);
});

for (const seed of KEPT_SEEDS) {
  test(`${TYPING_RUN}: seed ${seed}`, () => typingRounds(seed));
}

function typingRounds(seed) {
  const rnd = random(seed);
  const pastes = [`${Y}c2Y`, 'plain', 'p\\nq', `${Y}c1r ${Y}c4s`, '한글'];
  let localPatches = 0;
  for (let round = 0; round < 60; round += 1) {
    let raw = makeDocument(rnd, 2 + Math.floor(rnd() * 12));
    let reference = raw;
    const history = [];
    for (let step = 0; step < 40; step += 1) {
      const visible = rawCodeToVisibleText(raw);
      const caret = Math.floor(rnd() * (visible.length + 1));
      const what = rnd();
      const at = `round ${round}, step ${step}`;
      if (what < 0.08 && history.length) {
        [raw, reference] = history.pop();
        continue;
      }
      history.push([raw, reference]);
      if (what < 0.18) {
        const end = Math.min(visible.length, caret + Math.floor(rnd() * 6));
        const fragment = pastes[Math.floor(rnd() * pastes.length)];
        raw = patchVisibleRange(raw, caret, end, fragment).rawCode;
        reference = cleanupRawColorCodes(makeRawCodePatch(reference, caret, end, fragment).rawCode);
      } else {
        const key = keyInput(rnd, visible, caret);
        if (!key) continue;
        const large = rnd() < 0.5;
        if (key.inputType.startsWith('delete')) {
          const next = visible.slice(0, key.start) + visible.slice(key.end);
          const result = mergeEditorInput(raw, next, { inputType: key.inputType, beforeSelection: key.selection, large, previousNormal: large, lineFeedsNormal: large });
          raw = result.rawCode;
          if (result.change) localPatches += 1;
          reference = cleanupRawColorCodes(makeRawCodePatch(reference, key.start, key.end, '').rawCode);
        } else {
          raw = merge(raw, key.next, { inputType: key.inputType, data: key.data, beforeSelection: { start: caret, end: caret }, large });
          reference = cleanupRawColorCodes(makeRawCodePatch(reference, caret, caret, replacementFragment(key.fragment)).rawCode);
        }
      }
      assert.equal(rawCodeToVisibleText(raw), rawCodeToVisibleText(reference), `visible text, ${at}`);
      assert.equal(targetColors(raw), targetColors(reference), `colours, ${at}`);
      assert.equal(cleanupRawColorCodes(raw), reference, `saved file, ${at}`);
      checkIndex(raw, rnd);
    }
  }
  // the local path is the one under test, not the fallback to the whole text
  assert.ok(localPatches > 300, `local patches: ${localPatches}`);
}

test('a pasted code leaves no code behind that changes nothing and takes effect after a later paste', () => {
  let raw = `x\nk\n${Y}c2zk`;
  let reference = raw;
  // the code before "zk" changes nothing once "ÿc2Y" stands in front of it
  for (const [at, fragment] of [[2, `${Y}c2Y`], [4, `${Y}c4s`]]) {
    raw = patchVisibleRange(raw, at, at, fragment).rawCode;
    reference = cleanupRawColorCodes(makeRawCodePatch(reference, at, at, fragment).rawCode);
    assert.equal(targetColors(raw), targetColors(reference), `colours after ${fragment}`);
    assert.equal(cleanupRawColorCodes(raw), reference);
  }
  assert.equal(targetColors(raw), `${Y}c0,${Y}c2,${Y}c2,${Y}c4,${Y}c4,${Y}c4`);
});

test('a deletion changes only the lines it touches and reports that change', () => {
  const line = (i) => `key${i}\t${Y}c1value ${i}\n`;
  const raw = `${Y}c2${Y}c2stale\n${Array.from({ length: 50 }, (_, i) => line(i)).join('')}`;
  const visible = rawCodeToVisibleText(raw);
  const at = visible.indexOf('value 25') + 5;
  const patch = patchRawCodeLocally(raw, at, at + 1, '');
  assert.ok(patch);
  // the stale code far away stays until the document is saved
  assert.ok(patch.rawCode.startsWith(`${Y}c2${Y}c2stale`));
  const { start, removedEnd, inserted } = patch.change;
  assert.equal(raw.slice(0, start) + inserted + raw.slice(removedEnd), patch.rawCode);
  assert.ok(removedEnd - start < 40, 'the change is local');
  assert.equal(cleanupRawColorCodes(patch.rawCode), makeRawCodePatch(raw, at, at + 1, '').rawCode);
  // at every caret of the document, a one-unit Backspace matches the whole-text rules
  for (let v = 1; v <= visible.length; v += 7) {
    const local = patchRawCodeLocally(raw, v - 1, v, '');
    const whole = makeRawCodePatch(raw, v - 1, v, '').rawCode;
    assert.equal(cleanupRawColorCodes(local ? local.rawCode : whole), whole, `Backspace at ${v}`);
  }
});

test('on any text, clean or not, a local patch saves as the whole-text patch does', (t) => {
  // 1198455850 once found a clean-up that changed a text it had cleaned
  const seed = seedOf(1198455850);
  t.diagnostic(`seed ${seed} (GLSM_TEST_SEED=${seed} repeats this run)`);
  const rnd = random(seed);
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  // stale and doubled codes, codes before blanks and line feeds, lone "ÿ" and backslashes
  const pieces = ['a', 'b', ' ', '\t', '\n', '\n', '\\n', `${Y}c1`, `${Y}c2`, `${Y}c0`, '한', Y, '\\', 'c', 'u', '\\u0041', `${Y}c`, '\u3000'];
  const fragments = ['', '', '', 'x', `${Y}c2Y`, '\\n', 'a b', `${Y}c1`, ' '];
  let local = 0;
  for (let n = 0; n < 4000; n += 1) {
    let raw = '';
    for (let i = 1 + Math.floor(rnd() * 30); i > 0; i -= 1) raw += pick(pieces);
    const length = rawCodeToVisibleText(raw).length;
    const a = Math.floor(rnd() * (length + 1));
    const b = rnd() < 0.5 ? a : Math.floor(rnd() * (length + 1));
    const fragment = pick(fragments);
    const patch = patchRawCodeLocally(raw, a, b, fragment);
    if (!patch) continue;
    local += 1;
    const whole = makeRawCodePatch(raw, a, b, fragment).rawCode;
    const at = JSON.stringify({ raw, a, b, fragment });
    assert.equal(rawCodeToVisibleText(patch.rawCode), rawCodeToVisibleText(whole), at);
    assert.equal(cleanupRawColorCodes(patch.rawCode), cleanupRawColorCodes(whole), at);
    const { start, removedEnd, inserted } = patch.change;
    assert.equal(raw.slice(0, start) + inserted + raw.slice(removedEnd), patch.rawCode, at);
    checkIndex(patch.rawCode, rnd);
  }
  assert.ok(local > 2000, `local patches: ${local}`);
});

test("a long pasted fragment's stretch cleans as the plain reading of it does", (t) => {
  const seed = seedOf(31337);
  t.diagnostic(`seed ${seed} (GLSM_TEST_SEED=${seed} repeats this run)`);
  const rnd = random(seed);
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  // heads and tails that end in halves of codes, literals and escapes, and waiting codes
  const ends = ['', 'a', Y, `${Y}c`, '\\', '\\u00', `${Y}c1 `, `${Y}c2${Y}c1`, `x${Y}c1`, ' \\', `${Y}c3\n`];
  const units = ['a', 'b', ' ', '\\n', '\\', '\\u0041', '\\u00', 'n', 'u', '0', '\t', '한', 'c', '  ', '\n'];
  // fragments whose first units a head can take into a code, or with no target for a long way
  const leads = ['', 'A', `A${' \\n'.repeat(10)}`, ' '.repeat(40), 'u0041', 'n'];
  for (let n = 0; n < 150; n += 1) {
    let fragment = pick(leads);
    const length = 9000 + Math.floor(rnd() * 4000);
    while (fragment.length < length) fragment += pick(units);
    const head = pick(ends) + pick(ends);
    const tail = pick(ends) + pick(['', `${Y}c3x`, 'z']);
    const initial = pick([`${Y}c0`, `${Y}c1`]);
    const at = JSON.stringify({ head, lead: fragment.slice(0, 30), tail, initial });
    assert.deepEqual(cleanPatchedStretch(head, fragment, tail, initial),
      cleanPatchedStretch(head, fragment, tail, initial, { skipMiddle: false }), at);
  }
});

test('a long paste over lines saves as the whole-text patch does', () => {
  const rnd = random(77);
  const doc = makeDocument(rnd, 400);
  const line = () => `${['Damage', '피해', 'x'][Math.floor(rnd() * 3)]} ${Math.floor(rnd() * 100)}\\n`;
  let paste = '';
  while (paste.length < 20000) paste += line();
  for (const lead of ['', ' ', `${Y}c2`]) {
    const fragment = lead + paste;
    const visible = rawCodeToVisibleText(doc);
    const from = visible.indexOf('\n', 200) + 1;
    const to = visible.indexOf('\n', from + 300) + 1;
    const local = patchRawCodeLocally(doc, from, to, fragment);
    assert.ok(local, 'patched locally');
    const whole = makeRawCodePatch(doc, from, to, fragment).rawCode;
    assert.equal(rawCodeToVisibleText(local.rawCode), rawCodeToVisibleText(whole));
    assert.equal(cleanupRawColorCodes(local.rawCode), cleanupRawColorCodes(whole));
  }
});
