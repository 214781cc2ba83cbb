import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  analyzeLargeTextMode,
  estimateLargeTextModeForInput,
  LARGE_TEXT_RAW_LENGTH_LIMIT,
  LARGE_TEXT_VISIBLE_LENGTH_LIMIT,
  LARGE_TEXT_LINE_COUNT_LIMIT,
  getLargeTextModeAnalysis,
} from '../../app/src/largeTextMode.js';

const Y = '\u00ff';

test('limits', () => {
  assert.equal(LARGE_TEXT_RAW_LENGTH_LIMIT, 35000);
  assert.equal(LARGE_TEXT_VISIBLE_LENGTH_LIMIT, 15000);
  assert.equal(LARGE_TEXT_LINE_COUNT_LIMIT, 1000);
});

test('first value before any analysis', () => {
  assert.deepEqual(getLargeTextModeAnalysis(), {
    active: false, rawLength: 0, visibleLength: 0, lineCount: 1, reason: 'empty',
    rawPlain: true, hasZeroWidth: false, hasTab: false, keepColorOverlay: true,
  });
});

test('decision at the limits', () => {
  const codes = (n) => `${Y}c1`.repeat(n);
  const cases = [
    // [raw code, active, reason]
    [codes(11666) + 'ab', true, 'raw-length'], // 35,000 raw units, 2 visible
    [codes(11666) + 'a', false, 'normal'], // 34,999 raw units
    ['a'.repeat(15000), true, 'visible-length'],
    ['a'.repeat(14999), false, 'normal'],
    ['\n'.repeat(999), true, 'line-count'],
    ['\n'.repeat(998), false, 'normal'],
    ['\\n'.repeat(999), false, 'normal'], // literals are no lines
    ['x'.repeat(35000), true, 'raw-length+visible-length'],
    ['\n'.repeat(35000), true, 'raw-length+visible-length+line-count'],
  ];
  for (const [raw, active, reason] of cases) {
    const a = analyzeLargeTextMode(raw);
    assert.equal(a.active, active, `${raw.length} ${reason}`);
    assert.equal(a.reason, reason, `${raw.length}`);
  }
});

test('counts and flags of one pass', () => {
  const a = analyzeLargeTextMode(`a${Y}c1b\\nc\\u2060\td\n${Y}c\n`);
  // colour codes (including the one whose third unit is a line feed) count nothing
  assert.equal(a.visibleLength, 1 + 1 + 2 + 1 + 6 + 1 + 1 + 1);
  assert.equal(a.lineCount, 2);
  assert.equal(a.rawPlain, false);
  assert.equal(a.hasZeroWidth, true);
  assert.equal(a.hasTab, true);
  const lone = analyzeLargeTextMode(`ab${Y}c`);
  assert.equal(lone.visibleLength, 4);
  const plain = analyzeLargeTextMode('plain text');
  assert.equal(plain.rawPlain, true);
  assert.equal(analyzeLargeTextMode('a\\b').rawPlain, false);
});

test('fast estimate while typing keeps the mode and the last counts', () => {
  const last = { active: true, rawLength: 40000, visibleLength: 40000, lineCount: 1200, reason: 'raw-length+visible-length+line-count', rawPlain: true, hasZeroWidth: false, hasTab: false };
  const e = estimateLargeTextModeForInput(last, 40001, 'x'.repeat(40001), 'x');
  assert.equal(e.active, true);
  assert.equal(e.lineCount, 1200);
  assert.equal(e.visibleLength, 40001);
  assert.equal(e.rawPlain, true);
  const shrunk = estimateLargeTextModeForInput({ ...last, lineCount: 1 }, 100, 'x'.repeat(100), '');
  assert.equal(shrunk.active, true, 'only an exact analysis switches the mode off');
  assert.equal(shrunk.reason, last.reason, 'a normal reason keeps the last one');
  const coded = estimateLargeTextModeForInput(last, 40002, '', `${Y}\t\u2060`);
  assert.equal(coded.rawPlain, false);
  assert.equal(coded.hasTab, true);
  assert.equal(coded.hasZeroWidth, true);
  assert.equal(coded.visibleLength, 40000, 'an empty editor value keeps the last visible length');
});

test('the analysis patched from a change equals a fresh analysis, for random edits near colour codes', async () => {
  const { updateAnalysisCounts } = await import('../../app/src/largeTextMode.js');
  let seed = 7;
  const random = () => {
    seed = (seed * 1103515245 + 12345) >>> 0;
    return seed / 2 ** 32;
  };
  const pieces = ['', 'a', 'ÿ', 'c', 'ÿc', 'ÿc1', '\\', '\\u2060', '\u2060', '\n', '\t', 'ÿcÿc', 'u2060', '2'];
  const countsFor = (text) => analyzeLargeTextMode(text);
  let text = 'ÿc1Item\tÿc0x\\u2060y\nÿcÿc2z';
  // the first counts: a patch from the empty text
  let counts = updateAnalysisCounts({ visible: 0, lineFeeds: 0, tabs: 0, y: 0, backslashes: 0, zeroWidth: 0 }, '', text,
    { start: 0, removedEnd: 0, insertedLength: text.length });
  for (let step = 0; step < 3000; step += 1) {
    const start = Math.floor(random() * (text.length + 1));
    const end = Math.min(text.length, start + Math.floor(random() * 4));
    const inserted = pieces[Math.floor(random() * pieces.length)] + (random() < 0.3 ? pieces[Math.floor(random() * pieces.length)] : '');
    const next = text.slice(0, start) + inserted + text.slice(end);
    // every other step hands over the inserted text, so that `next` is read through `text`
    const change = { start, removedEnd: end, insertedLength: inserted.length };
    if (step % 2) change.inserted = inserted;
    counts = updateAnalysisCounts(counts, text, next, change);
    text = next;
    const fresh = countsFor(text);
    const label = `step ${step}: ${JSON.stringify(text)}`;
    assert.equal(counts.visible, fresh.visibleLength, label);
    assert.equal(counts.lineFeeds + 1, fresh.lineCount, label);
    assert.equal(counts.tabs > 0, fresh.hasTab, label);
    assert.equal(counts.y === 0 && counts.backslashes === 0, fresh.rawPlain, label);
    assert.equal(counts.zeroWidth > 0, fresh.hasZeroWidth, label);
  }
});

test('counting a long text by searches gives the counts of the unit-by-unit scan', async () => {
  const { scanCountsByLoop, scanCountsBySearch } = await import('../../app/src/largeTextMode.js');
  const pieces = ['a', '\n', '\t', '\\', '\\n', '\u00ff', '\u00ffc1', '\u00ffc\n', '\u00ffc\t', '\u00ffc\u00ff', '\u00ffc\\', 'c', '한', '\u00ff\u00ffc'];
  let seed = 7;
  const rnd = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  for (let round = 0; round < 200; round += 1) {
    let text = '';
    while (text.length < 300) text += pieces[Math.floor(rnd() * pieces.length)];
    const from = Math.floor(rnd() * 20);
    const to = text.length - Math.floor(rnd() * 20);
    assert.deepEqual(scanCountsBySearch(text, from, to), scanCountsByLoop(text, from, to), JSON.stringify({ text, from, to }));
  }
});

test("a noted change's analysis equals a fresh one, and a change from a text not counted last is counted whole", async () => {
  const { noteLargeTextChange, resetLargeTextModeForTests, wholeTextPassesForTests } = await import('../../app/src/largeTextMode.js');
  const base = Array.from({ length: 1500 }, (_, i) => `ÿc${i % 9}Item ${i}\tvalue\\u2060`).join('\n');
  const cases = [
    ['lines removed', 1000, 30000, ''],
    ['a tab and codes put in', 500, 10, 'ÿc1\tÿc'],
    ['all of it replaced', 0, base.length, 'x'],
    ['a line feed at the head', 0, 0, '\n'],
  ];
  for (const [label, start, removedLength, insertedText] of cases) {
    const after = base.slice(0, start) + insertedText + base.slice(start + removedLength);
    resetLargeTextModeForTests();
    const fresh = analyzeLargeTextMode(after);
    resetLargeTextModeForTests();
    analyzeLargeTextMode(base);
    noteLargeTextChange(base, after, { start, removedLength, insertedText });
    assert.deepEqual(analyzeLargeTextMode(after), fresh, label);
  }
  // the counts of a text a change of most of it replaced serve its return, though the return is
  // itself a change of most of the text it replaces
  resetLargeTextModeForTests();
  const freshBase = analyzeLargeTextMode(base);
  noteLargeTextChange(base, 'x', { start: 0, removedLength: base.length, insertedText: 'x' });
  assert.equal(analyzeLargeTextMode('x').visibleLength, 1);
  const passes = wholeTextPassesForTests();
  noteLargeTextChange('x', base, { start: 0, removedLength: 1, insertedText: base });
  assert.deepEqual(analyzeLargeTextMode(base), freshBase);
  assert.equal(wholeTextPassesForTests(), passes, 'passes over the whole text');
  // and so do those of the text the return replaced, for a redo
  noteLargeTextChange(base, 'x', { start: 0, removedLength: base.length, insertedText: 'x' });
  assert.equal(analyzeLargeTextMode('x').visibleLength, 1);
  assert.equal(wholeTextPassesForTests(), passes, 'passes over the whole text');
  // a change from another text leaves the count to a pass of its own
  resetLargeTextModeForTests();
  analyzeLargeTextMode(base);
  const other = `${base}\n\n`;
  noteLargeTextChange(other, `${other}\t`, { start: other.length, removedLength: 0, insertedText: '\t' });
  assert.deepEqual(analyzeLargeTextMode(`${other}\t`).lineCount, base.split('\n').length + 2);
});

test("typed keys in a document below the limits count their texts from the change: no key makes a pass over the whole text", async () => {
  const { refreshLargeTextMode, isLargeText, noteLargeTextChange, resetLargeTextModeForTests, wholeTextPassesForTests } = await import('../../app/src/largeTextMode.js');
  const { state } = await import('../../app/src/state.js');
  const base = Array.from({ length: 400 }, (_, i) => `ModStr${i}\tÿc${i % 9}Item ${i}\\n+${i}%`).join('\n');
  resetLargeTextModeForTests();
  state.rawCode = base;
  refreshLargeTextMode({ exact: true });
  const passes = wholeTextPassesForTests();
  let text = base;
  for (const [start, removedLength, insertedText] of [[500, 0, '\n'], [501, 0, 'a'], [700, 1, ''], [20, 0, 'ÿc4']]) {
    const after = text.slice(0, start) + insertedText + text.slice(start + removedLength);
    noteLargeTextChange(text, after, { start, removedLength, insertedText });
    state.rawCode = after;
    // the order of a key: the mode's refresh, then the code view's question whether the text is large
    refreshLargeTextMode({ input: true });
    assert.equal(isLargeText(after), false);
    text = after;
  }
  assert.equal(wholeTextPassesForTests(), passes, 'passes over the whole text after the first count');
  const counted = refreshLargeTextMode({ exact: true });
  resetLargeTextModeForTests();
  const fresh = refreshLargeTextMode({ exact: true });
  assert.deepEqual(counted, fresh);
  state.rawCode = '';
  resetLargeTextModeForTests();
});
