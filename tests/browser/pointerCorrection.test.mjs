import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from '../harness/browser.mjs';
import { openViewsPage, loadDocument, waitFrames } from './viewsPage.mjs';
import { runClickThenType } from '../harness/clickThenType.mjs';

const WJ = '\u2060';
let b;
let page;
before(async () => {
  b = await startBrowser();
  page = await openViewsPage(b);
  // whether the last press in the editor was taken over (its native handling prevented)
  await page.evaluate(() => {
    window.addEventListener('mousedown', (event) => {
      window.lastPressPrevented = event.defaultPrevented;
    });
  });
});
after(async () => {
  await b?.close();
});

const frames = (n = 2) => waitFrames(page, n);

// The painted box of the visible unit at `offset` on the colour layer.
function glyphBox(offset) {
  return page.evaluate((at) => {
    const inner = document.querySelector('.editor-color-layer-inner');
    const walker = document.createTreeWalker(inner, NodeFilter.SHOW_TEXT);
    let seen = 0;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (at < seen + node.data.length) {
        const range = document.createRange();
        range.setStart(node, at - seen);
        range.setEnd(node, at - seen + 1);
        const r = range.getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
      }
      seen += node.data.length;
    }
    return null;
  }, offset);
}

async function load(text) {
  await loadDocument(page, text);
  await frames(3);
  await page.evaluate(() => document.getElementById('editorText').blur());
}

const selection = () => page.evaluate(() => {
  const editor = document.getElementById('editorText');
  return [editor.selectionStart, editor.selectionEnd];
});
const rightHalf = (box) => ({ x: box.left + (box.right - box.left) * 0.8, y: (box.top + box.bottom) / 2 });

test('a click on the right half of a glyph followed by U+2060 puts the caret after the U+2060', async () => {
  await load(`ab${WJ}cd\nxy${WJ}${WJ}z`);
  for (const [glyph, want] of [[1, 3], [7, 10]]) {
    const at = rightHalf(await glyphBox(glyph));
    await page.mouse.click(at.x, at.y);
    await frames(2);
    assert.deepEqual(await selection(), [want, want], `glyph ${glyph}`);
    assert.equal(await page.evaluate(() => window.lastPressPrevented), true);
  }
  const root = await page.evaluate(() => ({ ...document.documentElement.dataset }));
  assert.equal(root.editorCursorReason, 'direct-row-hit');
  assert.equal(root.editorCursorOffset, '10');
  assert.equal(await page.evaluate(() => window.GLS_CURSOR_DEBUG.last.offset), 10);
});

test('a click on an empty line puts the caret at that line; a drag selects from the press', async () => {
  await load('first line\n\n\nfourth line');
  const first = await glyphBox(0);
  const fourth = await glyphBox(13);
  const lineHeight = (fourth.top - first.top) / 3;
  for (const [row, want] of [[1, 11], [2, 12]]) {
    await page.mouse.click(first.left + 40, first.top + lineHeight * (row + 0.5));
    await frames(2);
    assert.deepEqual(await selection(), [want, want], `empty line ${row}`);
  }
  // drag from inside "first" to the right half of the "u" of "fourth"
  const from = await glyphBox(2);
  const to = rightHalf(await glyphBox(15));
  await page.mouse.move(from.left + 1, (from.top + from.bottom) / 2);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 4 });
  await page.mouse.up();
  await frames(2);
  assert.deepEqual(await selection(), [2, 16]);
});

// A click or drag with the keys right after it: the keys go where the press put the caret, and
// the first key typed over a dragged range replaces it. The release's caret must not be applied
// again after a key, whether the keys come in one burst with the press or the next frame only
// comes after the first of them.
test('keys typed right after a click or drag go where it put the caret', async () => {
  const cdp = await page.context().newCDPSession(page);
  const results = await runClickThenType(page, cdp);
  await cdp.detach();
  assert.equal(results.length, 8);
  const wrong = results.filter(({ item, value, selection: got, prevented }) => value !== item.want
    || got[0] !== item.caret || got[1] !== item.caret || prevented !== true);
  assert.deepEqual(wrong.map(({ label, value, selection: got }) => `${label}: ${JSON.stringify(value)} ${got}`), []);
  assert.deepEqual(page.pageErrors, []);
});

test('double, Shift and Ctrl clicks keep their native behaviour', async () => {
  await load('hello world again');
  const w = await glyphBox(7);
  const y = (w.top + w.bottom) / 2;
  await page.mouse.dblclick(w.left + 1, y);
  await frames(2);
  assert.deepEqual(await selection(), [6, 11], 'double click selects the word');
  assert.equal(await page.evaluate(() => window.lastPressPrevented), false);

  const start = await glyphBox(0);
  await page.mouse.click(start.left + 1, y);
  await frames(2);
  assert.deepEqual(await selection(), [0, 0]);
  const end = await glyphBox(13);
  await page.keyboard.down('Shift');
  await page.mouse.click(end.left + 1, y);
  await page.keyboard.up('Shift');
  await frames(2);
  assert.deepEqual(await selection(), [0, 13], 'Shift+click extends from the caret');
  assert.equal(await page.evaluate(() => window.lastPressPrevented), false);

  await page.keyboard.down('Control');
  await page.mouse.click(w.left + 1, y);
  await page.keyboard.up('Control');
  assert.equal(await page.evaluate(() => window.lastPressPrevented), false);

  // reversed line order: the control's value is not what it shows
  await load('one\ntwo');
  await page.evaluate(async () => (await import('/src/uiRequestedFeatures.js')).setNewlineMode('back'));
  await frames(3);
  try {
    const g = await glyphBox(1);
    await page.mouse.click(g.left + 1, (g.top + g.bottom) / 2);
    assert.equal(await page.evaluate(() => window.lastPressPrevented), false, 'reverse line order');
  } finally {
    await page.evaluate(async () => (await import('/src/uiRequestedFeatures.js')).setNewlineMode('front'));
  }
});

test('clicks measured near the pointer land where a measurement of every glyph puts them', async () => {
  const Y = '\u00ff';
  const block = [
    `${Y}c1한글 tooltip${WJ} line ${Y}c4Item`, '', '', `${'word '.repeat(90)}end`, `${Y}c4Item 3 ${Y}c0Defense: 12${WJ}${WJ}x`, '',
  ].join('\n');
  await load(Array.from({ length: 12 }, () => block).join('\n'));
  await page.evaluate(() => {
    document.getElementById('editorText').scrollTop = 900;
  });
  await frames(3);
  const { band, full } = await page.evaluate(async () => {
    const pc = await import('/src/colorCodes/pointerCorrection.js');
    const editor = document.getElementById('editorText');
    const box = editor.getBoundingClientRect();
    const points = [];
    for (let y = box.top + 2; y < box.top + editor.clientHeight; y += 4) {
      for (let x = box.left - 3; x < box.left + editor.clientWidth; x += 61) points.push([x, y]);
    }
    const result = (offset, snap) => [offset, snap.reason, snap.rowStart, snap.rowEnd];
    const near = points.map(([x, y], i) => {
      if (i % 16 === 0) pc.clearEditorSurfaceMeasureCache();
      const offset = pc.overlayEditorOffsetFromPoint(x, y);
      return result(offset, window.GLS_CURSOR_DEBUG.last);
    });
    pc.clearEditorSurfaceMeasureCache();
    const { rows } = pc.getOverlaySurfaceMeasurement(editor.value);
    const whole = points.map(([x, y]) => {
      const choice = pc.chooseRow(rows, y);
      const row = rows[choice.index];
      return result(pc.offsetFromRowX(row, x, editor.value.length), { reason: choice.reason, rowStart: row.start, rowEnd: row.end });
    });
    return { band: near, full: whole };
  });
  await page.evaluate(() => {
    document.getElementById('editorText').scrollTop = 0;
  });
  assert.ok(band.length > 500);
  band.forEach((got, i) => assert.deepEqual(got, full[i], `point ${i}`));
});

test('at 14,999 visible units the click is still corrected, outside large-document mode', async () => {
  const line = `${'w'.repeat(20)}${WJ}`;
  const lines = [];
  let length = 0;
  while (length + line.length + 1 <= 14999) {
    lines.push(line);
    length += line.length + 1;
  }
  let text = lines.join('\n');
  text += `\n${'q'.repeat(14999 - text.length - 1)}`;
  assert.equal(text.length, 14999);
  await load(text);
  const large = await page.evaluate(async () => (await import('/src/largeTextMode.js')).isLargeTextModeActive());
  assert.equal(large, false);
  // glyph ranges measured from here on
  await page.evaluate(() => {
    window.rangeRects = 0;
    const own = Range.prototype.getClientRects;
    Range.prototype.getClientRects = function counted() {
      window.rangeRects += 1;
      return own.call(this);
    };
  });
  const measured = () => page.evaluate(() => window.rangeRects);
  const at = rightHalf(await glyphBox(19));
  await page.mouse.click(at.x, at.y);
  await frames(2);
  assert.deepEqual(await selection(), [21, 21], JSON.stringify(await page.evaluate(() => window.GLS_CURSOR_DEBUG.last)));
  assert.equal(await page.evaluate(() => document.documentElement.dataset.editorCursorVisibleLength), '14999');
  const first = await measured();
  assert.ok(first > 0 && first < 500, `${first} glyph ranges for one click`);
  await page.mouse.click(at.x, at.y);
  await frames(2);
  assert.equal(await measured(), first, 'a second click on the same text reuses the glyph boxes');

  // a wide glyph typed over the line's first moves the rest: the boxes are measured again (one
  // unit more would make the document large)
  await page.evaluate(() => document.getElementById('editorText').setSelectionRange(0, 1));
  await page.keyboard.insertText('한');
  await frames(3);
  await page.mouse.click(at.x, at.y);
  await frames(2);
  assert.ok(await measured() > first);
  const want = await page.evaluate(async ([x, y]) => {
    const pc = await import('/src/colorCodes/pointerCorrection.js');
    pc.clearEditorSurfaceMeasureCache();
    const { rows } = pc.getOverlaySurfaceMeasurement(document.getElementById('editorText').value);
    return pc.offsetFromRowX(rows[pc.chooseRow(rows, y).index], x, 15000);
  }, [at.x, at.y]);
  assert.notEqual(want, 22, 'the glyph under the pointer changed');
  assert.deepEqual(await selection(), [want, want]);
  await page.evaluate(() => {
    delete Range.prototype.getClientRects;
  });
  assert.deepEqual(page.pageErrors, []);
});
