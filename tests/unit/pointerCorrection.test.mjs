import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  groupGlyphRows, withEmptyLineRows, chooseRow, offsetFromRowX, rowXClass, shouldCorrectEditorPointer,
} from '../../app/src/colorCodes.js';

// One glyph box per UTF-16 unit, laid out left to right on rows of 20 px; width 0 marks U+2060.
function layout(lines, { width = 10, lineHeight = 20, top = 0, left = 0 } = {}) {
  const boxes = [];
  let offset = 0;
  lines.forEach((line, row) => {
    let x = left;
    for (const ch of line) {
      const w = ch === '\u2060' ? 0.3 : width;
      boxes.push({ top: top + row * lineHeight, bottom: top + (row + 1) * lineHeight, left: x, right: x + w, before: offset, after: offset + 1 });
      x += w;
      offset += 1;
    }
    offset += 1; // the line feed
  });
  return boxes;
}

test('glyph boxes group into rows by their middles, items ordered by left', () => {
  const boxes = layout(['abc', 'de']).reverse();
  // a glyph drawn a pixel lower still belongs to its row
  boxes[0] = { ...boxes[0], top: boxes[0].top + 1, bottom: boxes[0].bottom + 1 };
  const rows = groupGlyphRows(boxes);
  assert.equal(rows.length, 2);
  assert.deepEqual(rows.map((r) => [r.start, r.end, r.items.map((i) => i.before)]), [[0, 3, [0, 1, 2]], [4, 6, [4, 5]]]);
  assert.equal(rows[1].height, 21);
  assert.equal(rows[1].midY, 30.5);
  // boxes with neither width nor height are dropped
  assert.equal(groupGlyphRows([{ top: 5, bottom: 5, left: 3, right: 3, before: 0, after: 1 }]).length, 0);
});

test('empty lines get synthetic rows one line height below the row before them', () => {
  const text = 'ab\n\n\ncd';
  const boxes = layout(['ab', '', '', 'cd']);
  const rows = withEmptyLineRows(groupGlyphRows(boxes), text, { origin: -20, left: 4, lineHeight: 20 });
  assert.deepEqual(rows.map((r) => [r.top, r.start, r.end, Boolean(r.synthetic)]), [
    [0, 0, 2, false], [20, 3, 3, true], [40, 4, 4, true], [60, 5, 7, false],
  ]);
  assert.equal(rows[1].left, 4);
  assert.equal(rows[1].right, 4);
  // an empty first line sits at the text's top; rows of line feeds alone are dropped
  const lf = [{ top: 0, bottom: 20, left: 0, right: 5, before: 0, after: 1 }];
  const lead = withEmptyLineRows(groupGlyphRows(lf), '\n', { origin: -20, left: 0, lineHeight: 20 });
  assert.deepEqual(lead.map((r) => [r.top, r.start, r.emptyLine]), [[0, 0, true], [20, 1, true]]);
});

test('row choice: direct hit, gaps, tight gaps, above and below', () => {
  const row = (top, bottom) => ({ top, bottom, height: bottom - top, midY: (top + bottom) / 2 });
  const rows = [row(0, 20), row(40, 60), row(61, 81)];
  const cases = [
    [10, 0, 'direct-row-hit'],
    [20, 0, 'direct-row-hit'],
    [25, 0, 'gap-nearest-row'],
    [30, 1, 'gap-nearest-row'], // equal distance: the lower row
    [35, 1, 'gap-nearest-row'],
    [60.5, 1, 'tight-gap-nearest-mid'], // equal middles distance: the upper row
    [-5, 0, 'before-first-row'],
    [500, 2, 'after-last-row'],
  ];
  for (const [y, index, reason] of cases) assert.deepEqual(chooseRow(rows, y), { index, reason }, `y ${y}`);
  const tight = [row(0, 20), row(22, 42)];
  assert.deepEqual(chooseRow(tight, 20.5), { index: 0, reason: 'tight-gap-nearest-mid' });
  assert.deepEqual(chooseRow(tight, 21.8), { index: 1, reason: 'tight-gap-nearest-mid' });
  assert.equal(chooseRow([], 5), null);
  assert.equal(chooseRow(rows, Number.NaN), null);
});

test('offsetFromRowX: halves of glyphs, row edges and zero-width followers', () => {
  // "ab⁠c": b is followed by U+2060 at offset 2
  const [row] = groupGlyphRows(layout(['ab\u2060\u2060c']));
  const max = 5;
  const cases = [
    [-3, 0], [0, 0], [4, 0], [6, 1], [14, 1],
    [16, 4], // right half of b: past both U+2060
    [20.1, 4], [24, 4], [26, 5], [31, 5], [100, 5],
  ];
  for (const [x, want] of cases) assert.equal(offsetFromRowX(row, x, max), want, `x ${x}`);
  assert.equal(offsetFromRowX(row, 100, 3), 3, 'clamped to the text');
  assert.equal(rowXClass(row, 100), 'after-row-right');
  assert.equal(rowXClass(row, -1), 'before-row-left');
  assert.equal(rowXClass(row, 5), 'inside-char');
});

test('offsetFromRowX between separated glyphs takes the nearest edge; rows of zero-width glyphs only', () => {
  const items = [
    { left: 0, right: 10, before: 0, after: 1 },
    { left: 30, right: 40, before: 1, after: 2 },
  ];
  const row = { items, start: 0, end: 2 };
  assert.equal(offsetFromRowX(row, 12, 2), 1);
  assert.equal(offsetFromRowX(row, 28, 2), 1);
  assert.equal(offsetFromRowX(row, 20, 2), 1);
  assert.equal(rowXClass(row, 20), 'between-chars');
  const zw = { items: [{ left: 5, right: 5.2, before: 0, after: 1 }, { left: 5.2, right: 5.4, before: 1, after: 2 }], start: 0, end: 2 };
  assert.equal(offsetFromRowX(zw, 0, 2), 0);
  assert.equal(offsetFromRowX(zw, 9, 2), 2);
  assert.equal(offsetFromRowX({ items: [], start: 7, end: 7, emptyLine: true, synthetic: true }, 50, 5), 5);
  assert.equal(offsetFromRowX({ items: [], start: 1, end: 1 }, 50, 5), null);
});

test('only plain primary single clicks inside the content box are corrected', () => {
  const box = { left: 10, top: 10, width: 100, height: 50 };
  const plain = { button: 0, detail: 1, clientX: 20, clientY: 20 };
  assert.equal(shouldCorrectEditorPointer(plain, box, false), true);
  for (const change of [{ detail: 2 }, { detail: 3 }, { shiftKey: true }, { ctrlKey: true }, { metaKey: true }, { altKey: true }, { button: 2 }, { clientX: 111 }, { clientY: 61 }, { clientX: Number.NaN }]) {
    assert.equal(shouldCorrectEditorPointer({ ...plain, ...change }, box, false), false, JSON.stringify(change));
  }
  assert.equal(shouldCorrectEditorPointer(plain, box, true), false, 'large documents keep the native click');
});
