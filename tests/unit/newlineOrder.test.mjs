import test from 'node:test';
import assert from 'node:assert/strict';
import {
  reverseVisibleLines,
  mapOffsetThroughLineReverse,
  mapRangeThroughLineReverse,
  installNewlineOrderAdapter,
  selectionAfterRangeText,
} from '../../app/src/newlineOrderAdapter.js';
import { colorSegmentsByLine, backModeColorLines, normalizeNewlineMode } from '../../app/src/uiRequestedFeatures.js';

// A text control with the accessors a textarea has on its prototype, and a native setRangeText.
class FakeControl {
  constructor(text = '') {
    this._value = text;
    this._start = 0;
    this._end = 0;
    this._direction = 'none';
  }
  get value() { return this._value; }
  set value(text) { this._value = String(text); this._start = this._end = this._value.length; }
  get selectionStart() { return this._start; }
  set selectionStart(v) { this.setSelectionRange(v, Math.max(v, this._end), this._direction); }
  get selectionEnd() { return this._end; }
  set selectionEnd(v) { this.setSelectionRange(this._start, v, this._direction); }
  get selectionDirection() { return this._direction; }
  set selectionDirection(v) { this._direction = v; }
  setSelectionRange(s, e, d = 'none') {
    const n = this._value.length;
    this._start = Math.min(Math.max(0, s), n);
    this._end = Math.min(Math.max(this._start, e), n);
    this._direction = d;
  }
  setRangeText() { throw new Error('native setRangeText must not be reached while reversed'); }
  select() { this.setSelectionRange(0, this._value.length); }
}

test('reversal and offset mapping between the two orders', () => {
  assert.equal(reverseVisibleLines('a\r\nb\rc'), 'c\nb\na');
  assert.equal(reverseVisibleLines('one'), 'one');
  // "ab\ncd\ne" reversed is "e\ncd\nab"
  const text = 'ab\ncd\ne';
  const cases = [
    [0, 'start', 5], [1, 'start', 6], [2, 'end', 7], [2, 'start', 4], [3, 'start', 2], [5, 'end', 4], [5, 'start', 1], [7, 'start', 1], [7, 'end', 1],
  ];
  for (const [offset, side, want] of cases) assert.equal(mapOffsetThroughLineReverse(text, offset, side), want, `${offset} ${side}`);
  // Mapping back through the reversed text returns every offset inside a line.
  const reversed = reverseVisibleLines(text);
  for (const offset of [0, 1, 3, 4, 6]) {
    assert.equal(mapOffsetThroughLineReverse(reversed, mapOffsetThroughLineReverse(text, offset, 'start'), 'start'), offset);
  }
  for (const offset of [0, 3, 10]) assert.equal(mapOffsetThroughLineReverse('single', offset), Math.min(offset, 6));
  // across lines a range is the block of its lines in the other order, widened to whole lines where
  // it cuts into them; a line feed at either end stands on the block's other side
  const blocks = [
    [[1, 4], [2, 7]], [[0, 5], [2, 7]], [[3, 7], [0, 4]], [[2, 3], [4, 5]], [[2, 5], [2, 5]], [[3, 6], [1, 4]],
  ];
  for (const [[a, b], want] of blocks) {
    assert.deepEqual(mapRangeThroughLineReverse(text, a, b), { start: want[0], end: want[1] }, `${a}-${b}`);
  }
  // whole lines map back to themselves
  for (const [a, b] of [[0, 5], [3, 7], [2, 3], [2, 5], [3, 6]]) {
    const there = mapRangeThroughLineReverse(text, a, b);
    assert.deepEqual(mapRangeThroughLineReverse(reversed, there.start, there.end), { start: a, end: b }, `${a}-${b} and back`);
  }
  assert.deepEqual(mapRangeThroughLineReverse(text, 0, 7), { start: 0, end: 7 }, 'the whole text stays whole');
  assert.deepEqual(mapRangeThroughLineReverse(text, 2, 2), { start: 7, end: 7 }, 'a caret maps with the end side');
});

test('adapter: the control displays reversed text, value and selection speak of the source', () => {
  const control = new FakeControl('a\nb\nc');
  control.setSelectionRange(3, 3); // after "b"
  const adapter = installNewlineOrderAdapter(control);
  assert.equal(installNewlineOrderAdapter(control), adapter, 'installed once');
  assert.equal(adapter.isEnabled(), false);
  assert.equal(control.value, 'a\nb\nc');

  adapter.setEnabled(true);
  assert.equal(adapter.getDisplayValue(), 'c\nb\na');
  assert.equal(control.value, 'a\nb\nc');
  assert.deepEqual([control.selectionStart, control.selectionEnd], [3, 3], 'the caret after "b" stays after "b"');
  assert.deepEqual(adapter.getDisplaySelection(), { start: 3, end: 3, direction: 'none' });

  control.value = 'x\ny';
  assert.equal(adapter.getDisplayValue(), 'y\nx');
  assert.equal(control.value, 'x\ny');
  control.setSelectionRange(0, 99, 'backward');
  assert.deepEqual([control.selectionStart, control.selectionEnd, control.selectionDirection], [0, 3, 'backward']);
  control.selectionStart = 2;
  assert.deepEqual([control.selectionStart, control.selectionEnd], [2, 3], 'writing the start keeps the end');
  control.selectionEnd = 1;
  assert.deepEqual([control.selectionStart, control.selectionEnd], [2, 2], 'the end is at least the start');
  control.select();
  assert.deepEqual([control.selectionStart, control.selectionEnd], [0, 3]);

  // Typing into the top displayed line reaches the source's last line.
  control.setSelectionRange(3, 3);
  control.setRangeText('Z');
  assert.equal(control.value, 'x\nyZ');
  assert.equal(adapter.getDisplayValue(), 'yZ\nx');

  adapter.setEnabled(false);
  assert.equal(control._value, 'x\nyZ', 'the control holds the source again');
  assert.equal(control.value, 'x\nyZ');
});

test('adapter: every setRangeText selection mode, in source offsets', () => {
  const cases = [
    // [mode, old selection, range, replacement, selection after]
    ['select', [0, 0], [2, 4], 'QQQ', [2, 5]],
    ['start', [0, 0], [2, 4], 'QQQ', [2, 2]],
    ['end', [0, 0], [2, 4], 'QQQ', [5, 5]],
    ['preserve', [0, 1], [2, 4], 'QQQ', [0, 1]],
    ['preserve', [6, 7], [2, 4], 'QQQ', [7, 8]],
    ['preserve', [3, 3], [2, 4], 'QQQ', [5, 5]],
    // "b" and a line feed widen to the whole first line with it in this order
    ['preserve', [1, 3], [2, 4], '', [0, 2]],
    [undefined, [3, 5], [0, 1], 'QQ', [4, 6]],
  ];
  for (const [mode, sel, range, text, want] of cases) {
    const control = new FakeControl('ab\ncd\nef');
    const adapter = installNewlineOrderAdapter(control);
    adapter.setEnabled(true);
    control.setSelectionRange(sel[0], sel[1]);
    control.setRangeText(text, range[0], range[1], mode);
    const source = 'ab\ncd\nef';
    assert.equal(control.value, source.slice(0, range[0]) + text + source.slice(range[1]), String(mode));
    assert.deepEqual([control.selectionStart, control.selectionEnd], want, `${mode} ${sel}`);
  }
  assert.deepEqual(selectionAfterRangeText({ start: 2, end: 2 }, 2, 2, 3, 'preserve'), { start: 2, end: 2 });
  const control = new FakeControl('abc');
  installNewlineOrderAdapter(control).setEnabled(true);
  assert.throws(() => control.setRangeText('x', 2, 1), /start is greater/);
});

test('adapter needs value accessors and selection readers', () => {
  assert.equal(installNewlineOrderAdapter(null), null);
  assert.equal(installNewlineOrderAdapter({ value: 'plain data property', selectionStart: 0 }), null);
});

test('colour segments per line, reversed drawing skipped in large-document mode before any parse', () => {
  const runs = [
    { color: 'ÿc1', visibleStart: 0, visibleEnd: 4 },
    { color: 'ÿc1', visibleStart: 4, visibleEnd: 5 },
    { color: 'ÿc2', visibleStart: 5, visibleEnd: 6 },
  ];
  assert.deepEqual(colorSegmentsByLine('ab\ncd\n\n', runs), [
    [{ color: 'ÿc1', text: 'ab' }],
    [{ color: 'ÿc1', text: 'cd' }],
    [],
    [],
  ]);
  let parses = 0;
  const parse = () => { parses += 1; return { visibleText: 'a\nb', colorRuns: [] }; };
  assert.equal(backModeColorLines({ large: true, hasLayer: true, parse }), null);
  assert.equal(parses, 0, 'a large document parses nothing');
  assert.deepEqual(backModeColorLines({ large: false, hasLayer: true, parse }), [[], []]);
  assert.equal(parses, 1);
  const many = { visibleText: 'x', colorRuns: new Array(4501).fill({ color: 'ÿc1', visibleStart: 0, visibleEnd: 1 }) };
  assert.equal(backModeColorLines({ large: false, hasLayer: true, parse: () => many }), null);
  assert.equal(backModeColorLines({ large: false, hasLayer: true, parse: () => ({ visibleText: 'x'.repeat(240001), colorRuns: [] }) }), null);
  assert.equal(backModeColorLines({ large: false, hasLayer: true, parse: () => { throw new Error('bad'); } }), null);
  for (const [stored, want] of [['back', 'back'], ['front', 'front'], ['BACK', 'front'], [null, 'front'], ['', 'front']]) {
    assert.equal(normalizeNewlineMode(stored), want);
  }
});
