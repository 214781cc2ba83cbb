import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  groupGlyphRows, withEmptyLineRows, explicitLines, measureRowsNear, chooseRow, offsetFromRowX, rowXClass,
  shouldCorrectEditorPointer,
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

// A soft-wrapping layout of a text: rows of at most `wrap` units, `lineHeight` apart, an empty
// line on a row of its own. Hangul glyphs come from a taller fallback font, U+2060 has no width.
function wrappedLayout(text, { wrap, lineHeight = 20, tall = 3, tallAt = new Set() }) {
  const boxes = new Map();
  let row = 0;
  let column = 0;
  let x = 0;
  for (let k = 0; k < text.length; k += 1) {
    const ch = text[k];
    if (ch === '\n') {
      row += 1;
      column = 0;
      x = 0;
      continue;
    }
    if (column === wrap) {
      row += 1;
      column = 0;
      x = 0;
    }
    const hangul = ch >= '\uac00' && ch <= '\ud7a3';
    const w = ch === '\u2060' ? 0.3 : hangul ? 14 : 8;
    // a box at `tallAt` reaches three quarters of a row above and below its own
    const grow = tallAt.has(k) ? lineHeight * 0.75 : 0;
    const top = row * lineHeight + (hangul ? -tall : 2) - grow;
    const bottom = (row + 1) * lineHeight + (hangul ? tall : -2) + grow;
    boxes.set(k, [{ top, bottom, left: x, right: x + w, before: k, after: k + 1 }]);
    x += w;
    column += 1;
  }
  return { boxes, height: (row + 1) * lineHeight };
}

// The offset a click gets from the rows: the row chosen for y, the offset inside it for x.
function clickOn(rows, choice, x, max) {
  if (!choice) return { offset: null };
  const row = rows[choice.index];
  return { offset: offsetFromRowX(row, x, max), reason: choice.reason, row: [row.start, row.end, row.top, row.bottom] };
}

function seeded(seed) {
  let s = seed;
  return () => {
    s = (s * 1103515245 + 12345) % 2147483648;
    return s / 2147483648;
  };
}

function randomText(random, length) {
  const alphabet = ['a', 'b', 'w', ' ', '한', '글', '\u2060', '\n', '\n'];
  let text = '';
  while (text.length < length) {
    const roll = random();
    if (roll < 0.03) text += '\n\n\n';
    else if (roll < 0.05) text += 'x'.repeat(Math.floor(random() * 200)); // a line wrapping over rows
    else text += alphabet[Math.floor(random() * alphabet.length)];
  }
  return text;
}

test('a band of rows around the click gives the same caret as measuring every glyph', () => {
  const geometry = { origin: -20, left: 0, lineHeight: 20 };
  const fixtures = [
    { text: '\n\nfirst\n\n\nfourth line\u2060 here\n한글 text\n', wrap: 40 },
    { text: `${'long '.repeat(60)}\nshort\n\n${'한'.repeat(50)}\nend`, wrap: 24 },
    { text: '\n\n\n', wrap: 10 },
    { text: 'one row only', wrap: 80 },
  ];
  const random = seeded(13);
  for (let i = 0; i < 6; i += 1) fixtures.push({ text: randomText(random, 1500), wrap: 20 + Math.floor(random() * 40) });
  for (const [index, { text, wrap }] of fixtures.entries()) {
    const { boxes, height } = wrappedLayout(text, { wrap });
    const all = [];
    for (let k = 0; k < text.length; k += 1) if (boxes.has(k)) all.push(...boxes.get(k));
    const full = withEmptyLineRows(groupGlyphRows(all), text, geometry);
    const lines = explicitLines(text);
    for (let y = -25; y <= height + 25; y += 3.3) {
      const measured = new Set();
      const band = measureRowsNear({
        layerText: text, lines, y, geometry,
        measureUnit: (k) => {
          measured.add(k);
          return boxes.get(k) || [];
        },
      });
      for (const x of [-5, 3, 13.9, 40, 77, 150, 1000]) {
        assert.deepEqual(
          clickOn(band.rows, band.choice, x, text.length),
          clickOn(full, chooseRow(full, y), x, text.length),
          `fixture ${index}, x ${x}, y ${y}`,
        );
      }
      // a click in the middle of a long text measures a few rows, not the text
      if (text.length > 1000 && y > height / 3 && y < (height * 2) / 3) {
        assert.ok(measured.size < text.length / 4, `fixture ${index}, y ${y}: ${measured.size} units measured`);
      }
    }
  }
});

test('a band grows until the rows it depends on are complete', () => {
  // a glyph two and a half rows tall takes the rest of its row and the row below into the row above
  const text = 'aaaa\nbbbb\ncccc\ndddd\neeee\nffff\ngggg\nhhhh';
  const { boxes, height } = wrappedLayout(text, { wrap: 10, tallAt: new Set([16]) });
  const geometry = { origin: -20, left: 0, lineHeight: 20 };
  const full = withEmptyLineRows(groupGlyphRows([...boxes.values()].flat()), text, geometry);
  assert.deepEqual(full.map((row) => [row.start, row.end]), [[0, 4], [5, 9], [10, 24], [15, 16], [25, 29], [30, 34], [35, 39]]);
  for (let y = -5; y <= height + 5; y += 2.5) {
    const band = measureRowsNear({ layerText: text, lines: explicitLines(text), y, geometry, measureUnit: (k) => boxes.get(k) || [] });
    for (const x of [1, 9, 30]) {
      assert.deepEqual(clickOn(band.rows, band.choice, x, text.length), clickOn(full, chooseRow(full, y), x, text.length), `x ${x}, y ${y}`);
    }
  }
  // nothing but empty lines: their rows alone
  const empty = measureRowsNear({ layerText: '\n\n', lines: explicitLines('\n\n'), y: 45, geometry, measureUnit: () => [] });
  assert.deepEqual(clickOn(empty.rows, empty.choice, 5, 2), { offset: 2, reason: 'direct-row-hit', row: [2, 2, 40, 60] });
});
