import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  buildLineStarts, lineOfOffset, offsetOfLine, patchLineStarts, chooseViewportWindow, mapSelectionToWindow,
  applyRangeText, computeViewportGeometry, visibleLinesAtScroll, nearWindowEdge, viewportLineMetrics, surfaceWidth,
  pageStepLines, movedByLines, mergeDocumentChanges,
} from '../../app/src/largeEditorViewport.js';
import { revealWindowSpan } from '../../app/src/largeEditorViewport/lineMath.js';

function lines(count, make = (i) => `line ${i}`) {
  return Array.from({ length: count }, (_, i) => make(i)).join('\n');
}

// A small deterministic generator, so that a failing case can be replayed.
function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

test('line index: lookups clamp, and the incremental patch equals a rebuild for random edits', () => {
  const starts = buildLineStarts('ab\n\ncd\n');
  assert.deepEqual(starts, [0, 3, 4, 7]);
  assert.deepEqual([-5, 0, 2, 3, 4, 6, 7, 99].map((o) => lineOfOffset(starts, o)), [0, 0, 0, 1, 2, 2, 3, 3]);
  assert.deepEqual([-1, 2, 10].map((l) => offsetOfLine(starts, l)), [0, 4, 7]);

  const random = rng(13);
  const pieces = ['', 'x', '\n', 'ab\ncd', '\n\n', 'long text\n', 'é\n한'];
  let text = lines(40, (i) => (i % 7 === 0 ? '' : `row ${i}`));
  let index = buildLineStarts(text);
  for (let step = 0; step < 2000; step += 1) {
    const start = Math.floor(random() * (text.length + 1));
    const end = Math.min(text.length, start + Math.floor(random() * 8));
    const inserted = pieces[Math.floor(random() * pieces.length)];
    text = text.slice(0, start) + inserted + text.slice(end);
    index = patchLineStarts(index, start, end, inserted);
    assert.deepEqual(index, buildLineStarts(text), `step ${step}: replace [${start}, ${end}) by ${JSON.stringify(inserted)}`);
  }
  // a paste of 200,000 lines over some of a text's lines, and the lines taken out again
  const long = lines(300000);
  const pasted = lines(200000, (i) => `p${i}`);
  const at = long.indexOf('\n', 1000) + 1;
  const over = long.indexOf('\n', at + 5000);
  const pastedText = long.slice(0, at) + pasted + long.slice(over);
  const pastedIndex = patchLineStarts(buildLineStarts(long), at, over, pasted);
  assert.deepEqual(pastedIndex, buildLineStarts(pastedText), 'the paste of 200,000 lines');
  assert.deepEqual(patchLineStarts(pastedIndex, at, at + pasted.length, ''), buildLineStarts(long.slice(0, at) + long.slice(over)), 'taken out again');
});

test('window choice: 1,000 lines around the anchor, held selections, shrinking from the farther side', () => {
  const doc = lines(5000);
  const starts = buildLineStarts(doc);
  const caret = offsetOfLine(starts, 2499);
  const w = chooseViewportWindow({ lineStarts: starts, documentLength: doc.length, anchor: caret });
  assert.deepEqual([w.startLine, w.endLine], [1999, 2998]);
  assert.equal(doc.slice(w.start, w.end).endsWith('\n'), true);
  // near the ends the window keeps its 1,000 lines
  const top = chooseViewportWindow({ lineStarts: starts, documentLength: doc.length, anchor: 10 });
  const bottom = chooseViewportWindow({ lineStarts: starts, documentLength: doc.length, anchor: doc.length });
  assert.deepEqual([top.startLine, top.endLine, bottom.startLine, bottom.endLine, bottom.end], [0, 999, 4000, 4999, doc.length]);
  // a selection reaching above or below the window is held
  const selection = { start: offsetOfLine(starts, 1500), end: caret };
  const held = chooseViewportWindow({ lineStarts: starts, documentLength: doc.length, anchor: caret, selection, holdSelection: true });
  assert.deepEqual([held.startLine, held.endLine], [1500, 2499]);
  const below = { start: caret, end: offsetOfLine(starts, 3400) };
  const heldBelow = chooseViewportWindow({ lineStarts: starts, documentLength: doc.length, anchor: caret, selection: below, holdSelection: true });
  assert.deepEqual([heldBelow.startLine, heldBelow.endLine], [2401, 3400]);

  // 100-character lines: 1,000 of them are far over 20,000 characters
  const wide = lines(3000, (i) => String(i).padEnd(99, '.'));
  const wideStarts = buildLineStarts(wide);
  const mid = chooseViewportWindow({ lineStarts: wideStarts, documentLength: wide.length, anchor: offsetOfLine(wideStarts, 1500) });
  assert.ok(mid.end - mid.start <= 20000);
  assert.deepEqual([mid.startLine, mid.endLine], [1400, 1599], 'equal distances drop from the bottom first');
  const nearTop = chooseViewportWindow({ lineStarts: wideStarts, documentLength: wide.length, anchor: offsetOfLine(wideStarts, 30) });
  assert.deepEqual([nearTop.startLine, nearTop.endLine], [0, 199], 'the farther side (below) shrinks');

  // one line alone longer than the limit is a window by itself
  const huge = `a\n${'x'.repeat(25000)}\nb`;
  const hugeStarts = buildLineStarts(huge);
  const one = chooseViewportWindow({ lineStarts: hugeStarts, documentLength: huge.length, anchor: 5 });
  assert.deepEqual([one.startLine, one.endLine, one.end - one.start], [1, 1, 25001]);
});

test('selection mapping between the document and a window', () => {
  const cases = [
    [{ start: 150, end: 150 }, { start: 50, end: 50, represents: true }],
    [{ start: 120, end: 180 }, { start: 20, end: 80, represents: true }],
    [{ start: 50, end: 150 }, { start: 0, end: 50, represents: false }],
    [{ start: 10, end: 20 }, { start: 0, end: 0, represents: false }],
    [{ start: 250, end: 300 }, { start: 100, end: 100, represents: false }],
    [{ start: 200, end: 200 }, { start: 100, end: 100, represents: true }],
  ];
  for (const [selection, expected] of cases) assert.deepEqual(mapSelectionToWindow(selection, 100, 200), expected, JSON.stringify(selection));
});

test('setRangeText on the document: each selection mode', () => {
  const text = '0123456789';
  const run = (selection, mode) => applyRangeText(text, { ...selection, direction: 'none' }, 'AB', 4, 6, mode);
  assert.equal(run({ start: 0, end: 0 }, 'preserve').text, '0123AB6789');
  const table = [
    [{ start: 1, end: 2 }, 'start', [4, 4]],
    [{ start: 1, end: 2 }, 'end', [6, 6]],
    [{ start: 1, end: 2 }, 'select', [4, 6]],
    [{ start: 1, end: 2 }, 'preserve', [1, 2]],
    [{ start: 8, end: 9 }, 'preserve', [8, 9]],
    [{ start: 5, end: 5 }, 'preserve', [4, 6]],
    [{ start: 2, end: 5 }, 'preserve', [4, 6]],
    [{ start: 2, end: 8 }, 'preserve', [2, 8]],
  ];
  for (const [selection, mode, expected] of table) {
    const r = run(selection, mode);
    assert.deepEqual([r.selection.start, r.selection.end], expected, `${mode} ${JSON.stringify(selection)}`);
  }
  const shorter = applyRangeText(text, { start: 8, end: 9, direction: 'none' }, '', 2, 5, 'preserve');
  assert.deepEqual([shorter.text, shorter.selection.start, shorter.selection.end], ['0156789', 5, 6]);
  assert.equal(applyRangeText('ab', { start: 0, end: 0 }, 'x\r\ny', 1, 1, 'end').text, 'ax\nyb');
});

test('geometry and host-scroll arithmetic', () => {
  assert.deepEqual(viewportLineMetrics(null), { lineHeight: 27, paddingTop: 12 });
  assert.deepEqual(viewportLineMetrics({ lineHeight: 'normal', fontSize: '20px', paddingTop: '8px' }), { lineHeight: 29, paddingTop: 8 });
  assert.deepEqual(viewportLineMetrics({ lineHeight: 'normal', fontSize: 'x', paddingTop: '' }), { lineHeight: 16 * 1.45, paddingTop: 12 });
  const g = computeViewportGeometry({
    lineCount: 5000, windowStartLine: 1999, windowLineFeeds: 1000, reachesEnd: false, lineHeight: 20, paddingTop: 12, hostHeight: 600,
  });
  assert.deepEqual(g, { spacerHeight: 12 + 100000 + 300, surfaceTop: 39980, surfaceHeight: 12 + 1001 * 20 + 12 });
  const end = computeViewportGeometry({
    lineCount: 5000, windowStartLine: 4000, windowLineFeeds: 999, reachesEnd: true, lineHeight: 20, paddingTop: 12, hostHeight: 600,
  });
  assert.equal(end.surfaceTop + end.surfaceHeight, end.spacerHeight, 'the last window stretches to the spacer end');
  const small = computeViewportGeometry({ lineCount: 1, windowStartLine: 0, windowLineFeeds: 0, reachesEnd: false, lineHeight: 20, paddingTop: 12, hostHeight: 600 });
  assert.deepEqual([small.spacerHeight, small.surfaceHeight], [600, 44]);

  assert.deepEqual(visibleLinesAtScroll({ scrollTop: 0, paddingTop: 12, lineHeight: 20, hostHeight: 600, lineCount: 5000 }), { first: 0, last: 30, centre: 15 });
  assert.deepEqual(visibleLinesAtScroll({ scrollTop: 20012, paddingTop: 12, lineHeight: 20, hostHeight: 600, lineCount: 5000 }), { first: 1000, last: 1030, centre: 1015 });
  assert.deepEqual(visibleLinesAtScroll({ scrollTop: 99999, paddingTop: 12, lineHeight: 20, hostHeight: 600, lineCount: 5000 }).last, 4999);
  // the 180-line edges of a window of lines 1,999 to 2,998
  assert.deepEqual([2178, 2179, 2818, 2819].map((l) => nearWindowEdge(l, 1999, 2998)), [true, false, false, true]);
  // the surface: the host's width while the lines fit, then steps that a few typed glyphs keep
  assert.deepEqual([[1000, 400], [1000, 1000], [1000, 1001], [1000, 1030], [1000, 1536], [1000, 1537], [2000, 1700]]
    .map(([host, content]) => surfaceWidth(host, content)), [1000, 1000, 1024, 1536, 1536, 2048, 2000]);
});

test('the first window around a place brought into view covers the view wherever the place lands in it', () => {
  const lineHeight = 20;
  const paddingTop = 12;
  const hostHeight = 600;
  const lineCount = 5000;
  const viewLines = Math.ceil(hostHeight / lineHeight) + 1;
  for (const [first, last] of [[0, 0], [3, 5], [2500, 2500], [2490, 2510], [4999, 4999]]) {
    const span = revealWindowSpan(first, last, viewLines, lineCount, 4);
    const start = span.centre - Math.floor(span.lines / 2);
    const end = start + span.lines - 1;
    assert.ok(start >= 0 && end <= lineCount - 1 && span.lines < 160, `${first}-${last}: ${start}-${end}`);
    // every scroll position that shows one of the lines shows only lines of the span
    for (let scrollTop = 0; scrollTop <= paddingTop + lineCount * lineHeight; scrollTop += 7) {
      const seen = visibleLinesAtScroll({ scrollTop, paddingTop, lineHeight, hostHeight, lineCount });
      if (seen.last < first || seen.first > last) continue;
      assert.ok(seen.first >= start && seen.last <= end, `${first}-${last} at ${scrollTop}: view ${seen.first}-${seen.last} outside ${start}-${end}`);
    }
  }
  // a short text, or a place of more lines than the first window takes: a full window
  assert.equal(revealWindowSpan(10, 10, viewLines, 300, 4), null);
  assert.equal(revealWindowSpan(1000, 1200, viewLines, lineCount, 4), null);
});

test('paging keys: a page of lines, the caret moved by it at its column, clamped to the document', () => {
  // the engine's page: seven eighths of the view, or the view less 40 px when that is more
  assert.deepEqual([[600, 20], [328, 27], [100, 20], [10, 27]].map(([h, lh]) => pageStepLines(h, lh)), [28, 10, 4, 1]);
  const text = 'abcdef\nxy\n\nlonger line\nend';
  const starts = buildLineStarts(text);
  const cases = [
    // offset, lines, column -> offset
    [3, 1, 3, 9], // column 3 on "xy" stops at its end
    [3, 3, 3, 14], // back to column 3 on a long enough line
    [9, 2, 3, 14], // the goal column, not the caret's own, after a short line
    [0, 2, 0, 10], // an empty line
    [14, -3, 3, 3],
    [14, -9, 3, 0], // above the first line: the document's start
    [3, 9, 3, text.length], // below the last line: its end
    [text.length, 1, 0, text.length],
  ];
  for (const [offset, count, column, expected] of cases) {
    assert.equal(movedByLines(starts, text.length, offset, count, column), expected, `${offset} by ${count} at column ${column}`);
  }
});

test('changes folded over the document a composition began with', () => {
  let seed = 7;
  const random = () => {
    seed = (seed * 1103515245 + 12345) >>> 0;
    return seed / 2 ** 32;
  };
  for (let round = 0; round < 400; round += 1) {
    const base = 'abcdefghij'.repeat(1 + Math.floor(random() * 4));
    let doc = base;
    let change = { baseDoc: base, start: 0, removedEnd: 0, insertedLength: 0, empty: true };
    for (let step = 0; step < 1 + Math.floor(random() * 5); step += 1) {
      const start = Math.floor(random() * (doc.length + 1));
      const end = Math.min(doc.length, start + Math.floor(random() * 3));
      const inserted = 'XYZ'.slice(0, Math.floor(random() * 3));
      doc = doc.slice(0, start) + inserted + doc.slice(end);
      change = mergeDocumentChanges(change, start, end, inserted.length);
      const rebuilt = base.slice(0, change.start) + doc.slice(change.start, change.start + change.insertedLength) + base.slice(change.removedEnd);
      assert.equal(rebuilt, doc, `round ${round} step ${step}`);
      assert.ok(change.start <= change.removedEnd && change.removedEnd <= base.length, `round ${round} step ${step}`);
    }
  }
});
