import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from '../harness/browser.mjs';
import { openViewsPage, loadDocument, waitUntil } from './viewsPage.mjs';
import { layerBlocksAcross } from '../harness/layerBlocks.mjs';

let b;
let page;
before(async () => {
  b = await startBrowser();
  page = await openViewsPage(b, '/index.html', { viewport: { width: 1400, height: 900 } });
});
after(async () => {
  await b?.close();
});

const DOC = Array.from({ length: 5000 }, (_, i) => `line ${i} text`).join('\n');

// The control's own text and selection (bypassing the redefined properties) and the viewport's view.
async function probe() {
  return page.evaluate(async () => {
    const vp = await import('/src/largeEditorViewport.js');
    const e = document.getElementById('editorText');
    const proto = HTMLTextAreaElement.prototype;
    const own = (name) => Object.getOwnPropertyDescriptor(proto, name).get.call(e);
    const win = vp.getLargeEditorViewportWindow();
    return {
      ownLength: own('value').length,
      value: e.value,
      selection: [e.selectionStart, e.selectionEnd],
      window: [win.startLine, win.endLine],
      active: win.active,
      fallback: win.fallback || win.fullSurfaceFallback,
      scrollTop: e.scrollTop,
      reason: win.reason,
      own: Object.prototype.hasOwnProperty.call(e, 'value') && Object.prototype.hasOwnProperty.call(e, 'setSelectionRange'),
    };
  });
}

async function caretAtLine(line) {
  await page.evaluate((l) => {
    const e = document.getElementById('editorText');
    e.focus();
    let at = 0;
    for (let i = 0; i < l; i += 1) at = e.value.indexOf('\n', at) + 1;
    e.setSelectionRange(at, at);
  }, line);
}

// Waits until the viewport's window is in the state `fn` (given the window) asks for.
const windowIs = (fn) => waitUntil(page, async (source) => {
  const win = (await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow();
  return new Function('win', `return (${source})(win)`)(win);
}, String(fn));

const frames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// The colour layer as read in the page: its blocks' class and text (the lines' blocks stand in
// chunks of lines, a chunk counting as the blocks it holds), and every span inside them as
// [text, colour] in order.
function readLayerInPage() {
  const blocks = Array.from(document.querySelector('.editor-color-layer-inner').children)
    .flatMap((el) => (el.classList.contains('editor-color-chunk') ? Array.from(el.children) : [el]));
  return {
    blocks: blocks.map((el) => [el.className, el.textContent]),
    spans: blocks.flatMap((el) => (el.classList.contains('editor-color-line') ? Array.from(el.children) : [el]))
      .map((span) => [span.textContent, span.style.color]),
  };
}

// The blocks a window's text must be painted as: one per line, each with its line feed; none for
// the empty line after a last line feed.
const lineBlocksOf = (text) => text.split('\n').map((line, i, all) => (i < all.length - 1 ? `${line}\n` : line))
  .filter(Boolean).map((line) => ['editor-color-line', line]);

test('a window of 1,000 lines around the caret; the properties on the control speak of the whole document', async () => {
  await loadDocument(page, DOC);
  await caretAtLine(2499);
  let s = await probe();
  assert.equal(s.own, true, 'redefined on the control itself');
  assert.equal(s.active, true);
  assert.deepEqual(s.window, [1999, 2998]);
  assert.equal(s.value, DOC);
  assert.ok(s.ownLength <= 20000, `the control holds ${s.ownLength} characters`);
  const winText = await page.evaluate(async () => (await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow().text);
  assert.equal(winText.endsWith('\n'), true);
  // writing the value replaces the whole document
  await page.evaluate(() => {
    const e = document.getElementById('editorText');
    e.value = `${e.value}\nmore`;
  });
  s = await probe();
  assert.equal(s.value, `${DOC}\nmore`);
  assert.ok(s.ownLength <= 20000);
  // setRangeText with preserve shifts a selection after the range
  const after = await page.evaluate(() => {
    const e = document.getElementById('editorText');
    e.setSelectionRange(100, 105);
    e.setRangeText('XY', 0, 4, 'preserve');
    return [e.value.slice(0, 8), e.selectionStart, e.selectionEnd];
  });
  assert.deepEqual(after, ['XY 0 tex', 98, 103]);
});

test('Ctrl+A and a selection wider than a window keep the window; the control shows its part; an arrow collapses the selection', async () => {
  await loadDocument(page, DOC);
  await caretAtLine(2499);
  await page.keyboard.press('Control+a');
  let s = await probe();
  assert.equal(s.fallback, false);
  assert.equal(s.active, true);
  assert.ok(s.ownLength <= 20000, `the control holds ${s.ownLength} characters`);
  assert.deepEqual(s.selection, [0, DOC.length]);
  assert.deepEqual(await page.evaluate(() => {
    const e = document.getElementById('editorText');
    const proto = HTMLTextAreaElement.prototype;
    const own = (name) => Object.getOwnPropertyDescriptor(proto, name).get.call(e);
    return [own('selectionStart'), own('selectionEnd') === own('value').length];
  }), [0, true], 'the whole window is selected in the control');
  await page.keyboard.press('ArrowRight');
  await windowIs((win) => win.active);
  s = await probe();
  assert.equal(s.active, true);
  assert.ok(s.ownLength <= 20000);
  assert.deepEqual(s.selection, [DOC.length, DOC.length]);
  assert.equal(s.window[1], 4999, 'the window came to the caret');
  // a wide selection set from outside, backward: the window goes to its moving end
  await page.evaluate((n) => document.getElementById('editorText').setSelectionRange(10, n - 10, 'backward'), DOC.length);
  s = await probe();
  assert.equal(s.fallback, false);
  assert.deepEqual(s.selection, [10, DOC.length - 10]);
  assert.equal(s.window[0], 0);
  await page.keyboard.type('Q');
  s = await probe();
  assert.equal(s.value, `${DOC.slice(0, 10)}Q${DOC.slice(DOC.length - 10)}`, 'the key replaced the whole selection');
  assert.deepEqual(s.selection, [11, 11]);
  // a wide selection the host scrolled away from: Delete removes the whole of it
  await loadDocument(page, DOC);
  await page.evaluate(() => document.getElementById('editorText').setSelectionRange(0, 30000));
  await page.evaluate(() => { document.getElementById('editorText').scrollTop = 4000 * 27; });
  await page.waitForFunction(async () => (await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow().startLine > 3000);
  await page.keyboard.press('Delete');
  s = await probe();
  assert.equal(s.value, DOC.slice(30000));
  assert.deepEqual(s.selection, [0, 0]);
  // select all, a key, and its undo: the document and its selection come back, the control still
  // holds a window
  await loadDocument(page, DOC);
  await caretAtLine(2499);
  await page.keyboard.press('Control+a');
  await page.keyboard.type('x');
  await page.keyboard.press('Control+z');
  s = await probe();
  assert.equal(s.value, DOC);
  assert.deepEqual(s.selection, [0, DOC.length]);
  assert.equal(s.fallback, false);
  assert.ok(s.ownLength <= 20000, `the control holds ${s.ownLength} characters after the undo`);
});

test('typing near a window edge moves the window 120 ms later; typing in its middle does not', async () => {
  await loadDocument(page, DOC);
  await caretAtLine(2499);
  await page.evaluate(() => {
    window.__windowReasons = [];
    window.addEventListener('glsm-large-editor-window-changed', (e) => window.__windowReasons.push([e.detail.reason, performance.now()]));
  });
  const reasons = () => page.evaluate(() => window.__windowReasons.splice(0));
  await page.keyboard.type('m');
  // the input was handled and no timer of the viewport waits (a recentre would)
  await page.waitForFunction(() => window.__windowReasons.length > 0);
  await windowIs((win) => !win.timerPending);
  assert.deepEqual((await reasons()).map((r) => r[0]), ['native-input'], 'the middle keeps its window');
  assert.deepEqual((await probe()).window, [1999, 2998]);
  // a caret 150 lines below the window's first line, typed at without the host scrolling to it
  await caretAtLine(2149);
  await page.evaluate(() => {
    const e = document.getElementById('editorText');
    const proto = HTMLTextAreaElement.prototype;
    const own = Object.getOwnPropertyDescriptor(proto, 'value');
    const text = own.get.call(e);
    const at = Object.getOwnPropertyDescriptor(proto, 'selectionStart').get.call(e);
    own.set.call(e, text.slice(0, at) + 'e' + text.slice(at));
    proto.setSelectionRange.call(e, at + 1, at + 1);
    e.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data: 'e', bubbles: true }));
  });
  await page.waitForFunction(() => window.__windowReasons.some(([reason]) => reason === 'caret-recentre'));
  const seen = await reasons();
  assert.deepEqual(seen.map((r) => r[0]), ['native-input', 'caret-recentre']);
  assert.ok(seen[1][1] - seen[0][1] >= 115, `moved ${seen[1][1] - seen[0][1]} ms after the input`);
  const s = await probe();
  assert.deepEqual(s.window, [1649, 2648]);
  const typed = await page.evaluate(() => document.getElementById('editorText').value.split('\n'));
  assert.deepEqual([typed[2149], typed[2499]], ['eline 2149 text', 'mline 2499 text']);
});

test('a scroll near the window\'s edge moves it in an idle gap while the window holds the view, at once past that; a key in the gap lands where typed', async () => {
  // firstLine: the host's first line in view (the window is 1999-2998, its edge zone 180 lines deep)
  const cases = [
    { name: 'near the edge, nothing else', firstLine: 2090, key: false, atScroll: 'waits', reasons: ['scroll-window'] },
    { name: 'near the edge, a key in the gap', firstLine: 2090, key: true, atScroll: 'waits', reasons: ['native-input', 'caret-recentre'] },
    { name: 'at the edge itself', firstLine: 2010, key: false, atScroll: 'moved', reasons: ['scroll-window'] },
  ];
  for (const c of cases) {
    await loadDocument(page, DOC);
    // the window comes to the caret from the document's start
    await caretAtLine(0);
    await caretAtLine(2499);
    assert.deepEqual((await probe()).window, [1999, 2998], c.name);
    await caretAtLine(2100);
    await holdFrames();
    const atScroll = await page.evaluate(async (firstLine) => {
      const vp = await import('/src/largeEditorViewport.js');
      const e = document.getElementById('editorText');
      const host = document.querySelector('.large-editor-scroll-host');
      window.__edgeMoves = [];
      if (!window.__edgeReasons) {
        window.__edgeReasons = true;
        window.addEventListener('glsm-large-editor-window-changed', (ev) => window.__edgeMoves.push(ev.detail.reason));
      }
      // after the viewport's own listener
      const scrolled = new Promise((r) => host.addEventListener('scroll', r, { once: true }));
      e.scrollTop = firstLine * parseFloat(getComputedStyle(e).lineHeight);
      await scrolled;
      const win = vp.getLargeEditorViewportWindow();
      return { startLine: win.startLine, pending: win.scrollMovePending };
    }, c.firstLine);
    if (c.atScroll === 'waits') assert.deepEqual(atScroll, { startLine: 1999, pending: true }, `${c.name}: the scroll's own frame keeps the window`);
    else assert.equal(atScroll.startLine === 1999 || atScroll.pending, false, `${c.name}: the scroll's own frame moves the window`);
    const caret = (await probe()).selection[0];
    if (c.key) await page.keyboard.type('k');
    await releaseFrames();
    await windowIs((win) => !win.timerPending && !win.scrollMovePending);
    await frames();
    const s = await probe();
    const reasons = await page.evaluate(() => window.__edgeMoves.splice(0));
    assert.deepEqual(reasons, c.reasons, c.name);
    const expected = c.key ? `${DOC.slice(0, caret)}k${DOC.slice(caret)}` : DOC;
    assert.equal(s.value, expected, `${c.name}: the text`);
    assert.deepEqual(s.selection, c.key ? [caret + 1, caret + 1] : [caret, caret], `${c.name}: the caret`);
    // the window holds the lines in view
    const lh = await page.evaluate(() => parseFloat(getComputedStyle(document.getElementById('editorText')).lineHeight));
    const first = Math.floor(s.scrollTop / lh);
    assert.ok(s.window[0] < first && s.window[1] > first + 20, `${c.name}: window ${s.window} holds line ${first}`);
    assert.ok(s.window[0] < 1999, `${c.name}: the window moved up (${s.window})`);
  }
});

// A move that scrolling left waiting for one window is dropped once the window moved by other
// means; a scroll near the new window's edge must then get its own.
test('a scroll move left waiting for an earlier window does not swallow the next one', async () => {
  await loadDocument(page, DOC);
  // the window comes to the caret from the document's start
  await caretAtLine(0);
  await caretAtLine(2499);
  assert.deepEqual((await probe()).window, [1999, 2998]);
  const lh = await page.evaluate(() => parseFloat(getComputedStyle(document.getElementById('editorText')).lineHeight));
  const scrollTo = (line) => page.evaluate(async (top) => {
    const host = document.querySelector('.large-editor-scroll-host');
    const scrolled = new Promise((r) => host.addEventListener('scroll', r, { once: true }));
    document.getElementById('editorText').scrollTop = top;
    await scrolled;
  }, line * lh);
  await holdFrames();
  let moved;
  let target;
  try {
    // near the edge of the window 1999-2998, and waiting
    await scrollTo(2090);
    assert.equal((await page.evaluate(async () => (await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow().scrollMovePending)), true);
    // the window moves by a selection far below before that move runs
    await caretAtLine(4200);
    moved = (await probe()).window;
    assert.ok(moved[0] > 3000, `the selection brought the window: ${moved}`);
    // near the edge of the new window, still inside it
    target = moved[0] + 90;
    await scrollTo(target);
  } finally {
    await releaseFrames();
  }
  await windowIs((win) => !win.scrollMovePending && !win.timerPending);
  const s = await probe();
  assert.ok(s.window[0] < moved[0], `the window followed the second scroll (${moved} -> ${s.window})`);
  assert.ok(s.window[0] < target && s.window[1] > target + 20, `window ${s.window} holds line ${target}`);
});

test('Shift+click below the window extends the selection from the document anchor', async () => {
  await loadDocument(page, DOC);
  await caretAtLine(100);
  const anchor = (await probe()).selection[0];
  // scroll the host far below the window and click with Shift
  await page.evaluate(() => {
    const e = document.getElementById('editorText');
    e.scrollTop = 4000 * parseFloat(getComputedStyle(e).lineHeight);
  });
  await windowIs((win) => win.startLine > 3000);
  const s0 = await probe();
  assert.ok(s0.window[0] > 3000, `the window followed the scroll: ${s0.window}`);
  const box = await page.evaluate(() => {
    const r = document.querySelector('.large-editor-scroll-host').getBoundingClientRect();
    return { x: r.x, y: r.y };
  });
  await page.keyboard.down('Shift');
  await page.mouse.click(box.x + 120, box.y + 200);
  await page.keyboard.up('Shift');
  await frames();
  const s = await probe();
  assert.equal(s.selection[0], anchor, 'the anchor is the document\'s');
  assert.ok(s.selection[1] > DOC.indexOf('line 3990 '), `the focus lies under the click: ${s.selection}`);
});

// The page's animation frames held back until release(): a key or a read that comes before the
// frame after a click (a busy page, an engine that runs frames late).
const holdFrames = () => page.evaluate(() => {
  const own = { raf: window.requestAnimationFrame, caf: window.cancelAnimationFrame };
  const held = [];
  window.requestAnimationFrame = (fn) => held.push({ fn, live: true });
  window.cancelAnimationFrame = (id) => { if (held[id - 1]) held[id - 1].live = false; };
  window.__releaseFrames = () => {
    Object.assign(window, { requestAnimationFrame: own.raf, cancelAnimationFrame: own.caf });
    for (const entry of held.splice(0)) if (entry.live) entry.fn(performance.now());
  };
});
const releaseFrames = () => page.evaluate(() => window.__releaseFrames());

test('a key or a read right after a click acts on the click\'s selection, whether or not a frame came between', async () => {
  // [name, shift, host line scrolled to, line clicked (from the top of the host)]
  const cases = [
    ['click in the window', false, 0, 6],
    ['Shift+click in the window', true, 0, 6],
    ['Shift+click below the window', true, 4000, 6],
  ];
  const gesture = async ([, shift, scrollLine, line], hold, then) => {
    await loadDocument(page, DOC);
    await caretAtLine(100);
    await page.evaluate((l) => {
      const e = document.getElementById('editorText');
      e.scrollTop = l * parseFloat(getComputedStyle(e).lineHeight);
    }, scrollLine);
    await page.waitForFunction((l) => {
      const e = document.getElementById('editorText');
      return document.querySelector('.large-editor-scroll-host')
        && Math.abs(e.scrollTop - l * parseFloat(getComputedStyle(e).lineHeight)) < 2;
    }, scrollLine);
    await frames();
    const box = await page.evaluate(() => {
      const e = document.getElementById('editorText');
      const r = document.querySelector('.large-editor-scroll-host').getBoundingClientRect();
      return { x: r.x + 40, y: r.y + parseFloat(getComputedStyle(e).paddingTop), lh: parseFloat(getComputedStyle(e).lineHeight) };
    });
    if (hold) await holdFrames();
    if (shift) await page.keyboard.down('Shift');
    await page.mouse.click(box.x, box.y + (line + 0.5) * box.lh);
    if (shift) await page.keyboard.up('Shift');
    if (!hold) await frames();
    const seen = await then();
    if (hold) await releaseFrames();
    await frames();
    return { seen, after: await probe() };
  };
  const read = async () => (await probe()).selection;
  const type = async () => {
    await page.keyboard.type('XY');
    return page.evaluate(() => {
      const e = document.getElementById('editorText');
      return [e.value.indexOf('XY'), e.value.length];
    });
  };
  for (const item of cases) {
    for (const then of [read, type]) {
      const settled = await gesture(item, false, then);
      const early = await gesture(item, true, then);
      assert.deepEqual(early.seen, settled.seen, `${item[0]}, ${then.name} before the frame`);
      assert.deepEqual(early.after.selection, settled.after.selection, `${item[0]}, ${then.name}: the selection after the frame`);
    }
  }
});

test('the host scrolled to the end: a click below the last line puts the caret at the document end', async () => {
  await loadDocument(page, DOC);
  await caretAtLine(10);
  await page.evaluate(() => { const e = document.getElementById('editorText'); e.scrollTop = e.scrollHeight; });
  await windowIs((win) => win.endLine === 4999);
  const s0 = await probe();
  assert.equal(s0.window[1], 4999);
  const box = await page.evaluate(() => {
    const r = document.querySelector('.large-editor-scroll-host').getBoundingClientRect();
    return { x: r.x, y: r.bottom };
  });
  await page.mouse.click(box.x + 300, box.y - 30);
  await frames();
  assert.deepEqual((await probe()).selection, [DOC.length, DOC.length]);
});

test('leaving large-document mode keeps the selection and the scroll position', async () => {
  await loadDocument(page, DOC);
  await caretAtLine(2499);
  await page.evaluate(() => {
    const e = document.getElementById('editorText');
    e.setSelectionRange(e.selectionStart, e.selectionStart + 4);
  });
  const before = await probe();
  // the mode's own announcement, as when a document becomes small; then back on
  const announce = (active) => page.evaluate(async (on) => {
    const large = await import('/src/largeTextMode.js');
    window.dispatchEvent(new CustomEvent('glsm-large-text-mode-changed', { detail: { ...large.getLargeTextModeAnalysis(), active: on } }));
  }, active);
  await announce(false);
  const off = await probe();
  assert.equal(off.active, false);
  assert.equal(off.ownLength, DOC.length);
  assert.deepEqual(off.selection, before.selection);
  assert.ok(Math.abs(off.scrollTop - before.scrollTop) <= 1, `scroll ${off.scrollTop} against ${before.scrollTop}`);
  await announce(true);
  const on = await probe();
  assert.equal(on.active, true);
  assert.deepEqual(on.selection, before.selection);
  assert.deepEqual(on.window, before.window);
});

test('the colour layer follows typing in the window line by line, showing what a paint from scratch shows', async () => {
  const Y = '\u00ff';
  const doc = Array.from({ length: 3000 }, (_, i) => `${Y}c${i % 2 ? '1' : '3'}Item ${i} ${Y}c0Defense: ${i}`).join('\n');
  await loadDocument(page, doc);
  await caretAtLine(1500);
  const layer = () => page.evaluate(readLayerInPage);
  await page.keyboard.type('ab');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Enter');
  await frames();
  const kept = await page.evaluate(() => {
    const inner = document.querySelector('.editor-color-layer-inner');
    window.__firstBlock = inner.querySelector('.editor-color-line');
    return inner.querySelectorAll('.editor-color-text').length;
  });
  assert.ok(kept > 100, 'the window is painted');
  await page.keyboard.type('z');
  await frames();
  const typed = await layer();
  const sameNode = await page.evaluate(() => document.querySelector('.editor-color-layer-inner .editor-color-line') === window.__firstBlock);
  assert.equal(sameNode, true, 'blocks before the change stay in place');
  // a paint from scratch: another window and back
  const fresh = async () => {
    await page.evaluate(async () => {
      const overlay = await import('/src/colorCodes.js');
      document.querySelector('.editor-color-layer-inner').replaceChildren();
      overlay.invalidateOverlayPaintCache();
      overlay.flushEditorColorOverlayNow('test-fresh');
    });
    return layer();
  };
  assert.deepEqual(await fresh(), typed);
  const text = typed.spans.map((x) => x[0]).join('');
  const win = await page.evaluate(async () => (await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow().text);
  assert.equal(text, win);
  assert.deepEqual(typed.blocks, lineBlocksOf(win), 'a block per line of the window');
  // keys painted from the last paint's piece: at a line start (after its colour code), inside a
  // run, before the next code, at the window's first line and at its last
  const windowLines = await page.evaluate(async () => {
    const w = (await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow();
    return [w.startLine, w.endLine];
  });
  for (const [line, column] of [[1400, 0], [1400, 6], [1401, 9], [windowLines[0], 0], [windowLines[1], 3]]) {
    await page.evaluate(([l, c]) => {
      const e = document.getElementById('editorText');
      let at = 0;
      for (let i = 0; i < l; i += 1) at = e.value.indexOf('\n', at) + 1;
      e.setSelectionRange(at + c, at + c);
    }, [line, column]);
    await page.keyboard.type('q');
    await frames();
    const shown = await layer();
    assert.deepEqual(await fresh(), shown, `a key at line ${line}, column ${column}`);
  }
});

// Coloured lines of 20 to 90 units: windows are cut by the 20,000-character limit, and runs cross lines.
function colouredTable(count) {
  const Y = '\u00ff';
  return Array.from({ length: count }, (_, i) => {
    const pad = 'x'.repeat((i * 37) % 70);
    return i % 3 ? `${Y}c${'1234'[i % 4]}Item ${i} ${pad}${i % 5 ? `${Y}c0 plain` : ''}` : `continued ${i} ${pad}`;
  }).join('\n');
}

// The layer's blocks and spans (as readLayerInPage gives them), and the same after a paint from
// scratch; the blocks must be the window's lines.
async function layerAndFreshPaint() {
  const shown = await page.evaluate(readLayerInPage);
  const window = await page.evaluate(async () => {
    const overlay = await import('/src/colorCodes.js');
    document.querySelector('.editor-color-layer-inner').replaceChildren();
    overlay.invalidateOverlayPaintCache();
    overlay.flushEditorColorOverlayNow('test-fresh');
    return (await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow();
  });
  const fresh = await page.evaluate(readLayerInPage);
  assert.deepEqual(shown.blocks, lineBlocksOf(window.text), 'a block per line of the window');
  return { shown: shown.spans, fresh: fresh.spans, window };
}

const visibleText = () => page.evaluate(() => document.getElementById('editorText').value);

test('PageDown and PageUp page the caret and the host together; Shift extends; the end is reached', async () => {
  await loadDocument(page, colouredTable(4000));
  const doc = await visibleText();
  await caretAtLine(0);
  const view = () => page.evaluate(() => {
    const e = document.getElementById('editorText');
    const lh = parseFloat(getComputedStyle(e).lineHeight);
    const line = (at) => e.value.slice(0, at).split('\n').length - 1;
    return {
      start: e.selectionStart, end: e.selectionEnd, direction: e.selectionDirection,
      focusLine: line(e.selectionDirection === 'backward' ? e.selectionStart : e.selectionEnd),
      column: e.selectionEnd - e.value.lastIndexOf('\n', e.selectionEnd - 1) - 1,
      scrollTop: e.scrollTop, pageLines: Math.floor(Math.max(e.clientHeight * 0.875, e.clientHeight - 40) / lh), lh,
    };
  });
  await page.evaluate(() => { document.getElementById('editorText').scrollTop = 0; });
  await page.keyboard.press('End');
  const first = await view();
  for (let k = 1; k <= 15; k += 1) await page.keyboard.press('PageDown');
  let v = await view();
  assert.equal(v.focusLine, 15 * first.pageLines, 'the caret moved 15 pages');
  assert.equal(v.scrollTop, 15 * first.pageLines * first.lh, 'the host moved by the same lines');
  assert.equal(v.column, Math.min(first.column, doc.split('\n')[v.focusLine].length), 'at the first column where the line allows');
  const anchor = v.end;
  await page.keyboard.press('Shift+PageDown');
  v = await view();
  assert.deepEqual([v.start, v.direction, v.focusLine], [anchor, 'forward', 16 * first.pageLines]);
  await page.keyboard.press('PageUp');
  v = await view();
  assert.equal(v.start, v.end, 'a plain page key collapses the selection');
  assert.equal(v.focusLine, 15 * first.pageLines);
  // the layer of every window on the way shows what a paint from scratch shows
  const layer = await layerAndFreshPaint();
  assert.deepEqual(layer.shown, layer.fresh);
  assert.equal(layer.shown.map((x) => x[0]).join(''), layer.window.text);
  for (let k = 0; k < 400 && (await view()).end < doc.length; k += 1) await page.keyboard.press('PageDown');
  v = await view();
  assert.equal(v.end, doc.length, 'PageDown on the last page goes to the end');
  await page.keyboard.press('PageUp');
  assert.ok((await view()).end < doc.length);
  // the host scrolled far from the caret: the next page brings the caret into view
  await page.evaluate(() => { document.getElementById('editorText').scrollTop = 0; });
  await page.keyboard.press('PageUp');
  v = await view();
  const shown = await page.evaluate(() => {
    const e = document.getElementById('editorText');
    return [e.scrollTop, e.clientHeight];
  });
  const caretTop = v.focusLine * v.lh;
  assert.ok(caretTop >= shown[0] && caretTop < shown[0] + shown[1], `caret line ${v.focusLine} in view at ${shown[0]}`);
});

test('a page key with the focus already at the document\'s end or start keeps the selection, as the control\'s own does', async () => {
  await loadDocument(page, DOC);
  const cases = [
    // [selection start, end, direction, key, expected]: the focus at an edge, then one that can move
    [100, DOC.length, 'forward', 'PageDown', [100, DOC.length]],
    [0, 500, 'backward', 'PageUp', [0, 500]],
    [DOC.length - 3, DOC.length, 'forward', 'PageDown', [DOC.length - 3, DOC.length]],
    [1, 500, 'backward', 'PageUp', [0, 0]],
  ];
  for (const [start, end, direction, key, expected] of cases) {
    await page.evaluate(([s, e, d]) => {
      const el = document.getElementById('editorText');
      el.focus();
      el.setSelectionRange(s, e, d);
    }, [start, end, direction]);
    await page.keyboard.press(key);
    assert.deepEqual((await probe()).selection, expected, `${key} from ${start}-${end} ${direction}`);
  }
});

test('windows moved by scrolling: layer, text and placement equal a window rendered from scratch', async () => {
  await loadDocument(page, colouredTable(6000));
  const doc = await visibleText();
  await caretAtLine(10);
  let seed = 11;
  const random = () => {
    seed = (seed * 1664525 + 1013904223) >>> 0;
    return seed / 2 ** 32;
  };
  let sharedBlocks = 0;
  for (let round = 0; round < 12; round += 1) {
    // near moves (a window sharing most lines) and far jumps
    const line = round % 3 === 2 ? Math.floor(random() * 5900) : null;
    const moved = await page.evaluate(async ({ target, step }) => {
      const e = document.getElementById('editorText');
      const lh = parseFloat(getComputedStyle(e).lineHeight);
      const inner = document.querySelector('.editor-color-layer-inner');
      window.__before = new Set(inner.querySelectorAll('.editor-color-line'));
      e.scrollTop = target === null ? e.scrollTop + step * lh : target * lh;
      const vp = await import('/src/largeEditorViewport.js');
      // a move the lines in view do not need yet waits for an idle gap
      await new Promise((r) => requestAnimationFrame(r));
      while (vp.getLargeEditorViewportWindow().scrollMovePending) await new Promise((r) => requestAnimationFrame(r));
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0))));
      const kept = Array.from(inner.querySelectorAll('.editor-color-line')).filter((block) => window.__before.has(block)).length;
      // where the first fully visible line stands, against the line arithmetic of the host
      const host = document.querySelector('.large-editor-scroll-host');
      const top = Math.ceil((e.scrollTop - 12) / lh) + 1;
      const win = vp.getLargeEditorViewportWindow();
      let offset = win.start;
      for (let i = win.startLine; i < top; i += 1) offset = win.text.indexOf('\n', offset - win.start) + 1 + win.start;
      const range = document.createRange();
      let at = offset - win.start;
      let node = null;
      for (const span of inner.querySelectorAll('.editor-color-text')) {
        const length = span.textContent.length;
        if (at < length) { node = span.firstChild; break; }
        at -= length;
      }
      let rect = null;
      if (node) {
        range.setStart(node, at);
        range.setEnd(node, Math.min(node.length, at + 1));
        rect = range.getClientRects()[0];
      }
      const own = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').get.call(e);
      return {
        kept, top, lh, scrollTop: e.scrollTop, hostTop: host.getBoundingClientRect().top,
        glyphTop: rect ? rect.top : null, own, win: { start: win.start, end: win.end, text: win.text, startLine: win.startLine },
        paddingTop: parseFloat(getComputedStyle(e).paddingTop),
      };
    }, { target: line, step: 40 + Math.floor(random() * 120) });
    assert.equal(moved.own, moved.win.text, 'the control holds the window text');
    assert.equal(moved.win.text, doc.slice(moved.win.start, moved.win.end));
    assert.equal(doc.slice(0, moved.win.start).split('\n').length - 1, moved.win.startLine);
    assert.ok(moved.glyphTop !== null, 'the first visible line is in the window');
    assert.ok(Math.abs(moved.glyphTop - (moved.hostTop + moved.paddingTop + moved.top * moved.lh - moved.scrollTop)) < moved.lh / 2,
      `line ${moved.top} stands where the host's line arithmetic puts it`);
    if (line === null) sharedBlocks += moved.kept;
    const layer = await layerAndFreshPaint();
    assert.deepEqual(layer.shown, layer.fresh, `round ${round}: the layer equals a paint from scratch`);
    assert.equal(layer.shown.map((x) => x[0]).join(''), moved.win.text);
  }
  assert.ok(sharedBlocks > 0, 'near moves keep the blocks of the lines both windows share');
});

// The layer's blocks across `act` (see layerBlocksAcross), a kept block named by its line, with the window.
async function windowBlocksAcross(act) {
  const got = await layerBlocksAcross(page, act, frames);
  const win = await page.evaluate(async () => {
    const w = (await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow();
    return { start: w.start, end: w.end, startLine: w.startLine, text: w.text };
  });
  // the lines' blocks stand in chunks, none empty or grown past twice its usual 64 lines
  const chunks = await page.evaluate(() => [...document.querySelector('.editor-color-layer-inner').children]
    .map((el) => (el.classList.contains('editor-color-chunk') ? el.children.length : -1)));
  return { ...got, touched: got.touched.map((index) => win.startLine + index), window: win, chunks };
}

const chunksHold = (chunks) => chunks.length > 1 && chunks.every((n) => n > 0 && n <= 128);

test('a key in the window changes its own line\'s block only; joins, splits and a moved window keep every unit\'s colour', async () => {
  const { colouredUnits } = await import('../harness/stringTables.mjs');
  const colourOf = new Map([['0', 'rgb(255, 255, 255)'], ['1', 'rgb(255, 81, 81)'], ['2', 'rgb(1, 255, 1)'],
    ['3', 'rgb(111, 120, 255)'], ['4', 'rgb(201, 181, 122)']]);
  await loadDocument(page, colouredTable(3000));
  // the new text may keep the caret of the last one at line 1500, where a caret put there again
  // moves nothing: the first window then holds the lines in view and widens around them when idle
  await caretAtLine(0);
  await windowIs((win) => win.startLine === 0);
  await caretAtLine(1500);
  await windowIs((win) => win.startLine < 1400 && win.endLine > 1600);
  // and the layer painted that window (on a loaded machine its paint can come a frame later)
  await waitUntil(page, async () => {
    const win = (await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow();
    return document.querySelector('.editor-color-layer-inner').textContent === win.text;
  });
  const at = (line, column) => page.evaluate(([l, c]) => {
    const e = document.getElementById('editorText');
    e.focus();
    let offset = 0;
    for (let i = 0; i < l; i += 1) offset = e.value.indexOf('\n', offset) + 1;
    e.setSelectionRange(offset + c, offset + c);
  }, [line, column]);
  const lineEnd = async (line) => (await visibleText()).split('\n')[line].length;
  // [line, column (or 'end'), key, the line whose block changes (none: a line feed after a
  // line's own one), blocks added, removed]; line 1505
  // is green to its end and line 1506 has no code, so it goes on in green; 1507 turns white inside
  const steps = [
    [1505, 3, 'Q', 1505, 0, 0],
    [1505, 4, 'Enter', 1505, 1, 0],
    [1506, 0, 'Backspace', 1505, 0, 1],
    [1505, 'end', 'Delete', 1505, 0, 1],
    [1507, 0, 'z', 1507, 0, 0],
    [1507, 8, 'Enter', 1507, 1, 0],
    [1508, 0, 'Backspace', 1507, 0, 1],
    [1505, 'end', 'Enter', null, 1, 0],
    [1506, 0, 'k', 1506, 0, 0],
  ];
  for (const [line, column, key, changed, added, removed] of steps) {
    await at(line, column === 'end' ? await lineEnd(line) : column);
    const got = await windowBlocksAcross(() => (key.length === 1 ? page.keyboard.type(key) : page.keyboard.press(key)));
    const what = `${key} at line ${line}, column ${column}`;
    assert.deepEqual([got.added, got.removed, got.touched], [added, removed, changed === null ? [] : [changed]],
      `${what}: blocks added, removed and changed`);
    assert.deepEqual(got.blocks, lineBlocksOf(got.window.text), `${what}: a block per line`);
    assert.ok(chunksHold(got.chunks), `${what}: chunks of ${got.chunks.join(', ')} lines`);
    const units = colouredUnits(got.raw).slice(got.window.start, got.window.end);
    assert.deepEqual(got.units.map((u) => u[0]).join(''), units.map((u) => u[0]).join(''), `${what}: the units`);
    assert.deepEqual(got.units.map((u) => u[1]), units.map((u) => colourOf.get(u[1])), `${what}: the colours`);
  }
  // a scroll that moves the window: the lines both windows share keep their blocks untouched
  const [first, last] = await page.evaluate(async () => {
    const win = (await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow();
    return [win.startLine, win.endLine];
  });
  const moved = await windowBlocksAcross(async () => {
    await page.evaluate((line) => {
      const e = document.getElementById('editorText');
      e.scrollTop = line * parseFloat(getComputedStyle(e).lineHeight);
    }, last - 30);
    await windowIs(new Function('win', `return win.startLine > ${first}`));
  });
  assert.ok(moved.kept > 50 && moved.added > 0 && moved.removed > 0,
    `the window moved and kept the shared lines' blocks: ${JSON.stringify([moved.kept, moved.added, moved.removed])}`);
  assert.deepEqual(moved.touched, [], 'no kept block changed');
  assert.deepEqual(moved.blocks, lineBlocksOf(moved.window.text));
  assert.ok(chunksHold(moved.chunks), `the moved window's chunks of ${moved.chunks.join(', ')} lines`);
  const units = colouredUnits(moved.raw).slice(moved.window.start, moved.window.end);
  assert.deepEqual(moved.units.map((u) => u[0]).join(''), units.map((u) => u[0]).join(''), 'the moved window\'s units');
  assert.deepEqual(moved.units.map((u) => u[1]), units.map((u) => colourOf.get(u[1])), 'the moved window\'s colours');
});

// Every seventh unit's boxes on the layer beside those of one block holding the window's whole
// text (as the control lays it out), in the layer's place and with its styles.
const windowUnitsAgainstOneBlock = () => page.evaluate(() => {
  const inner = document.querySelector('.editor-color-layer-inner');
  const one = inner.cloneNode(false);
  one.textContent = inner.textContent;
  one.style.position = 'absolute';
  one.style.left = '0px';
  one.style.top = '0px';
  inner.parentNode.appendChild(one);
  const box = (node, at) => {
    const range = document.createRange();
    range.setStart(node, at);
    range.setEnd(node, at + 1);
    return [...range.getClientRects()].map((r) => [r.left, r.top, r.width, r.height]);
  };
  // the same boxes, to a twentieth of a pixel (glyphs in separate spans add up their advances anew)
  const same = (a, b) => a.length === b.length && a.every((r, i) => r.every((x, j) => Math.abs(x - b[i][j]) < 0.05));
  const differ = [];
  let k = 0;
  let measured = 0;
  const walker = document.createTreeWalker(inner, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (let i = 0; i < node.data.length; i += 1, k += 1) {
      if (node.data[i] === '\n' || k % 7) continue;
      measured += 1;
      const a = box(node, i);
      const b = box(one.firstChild, k);
      if (!same(a, b) && differ.length < 5) differ.push({ at: k, unit: node.data[i], layer: a, one: b });
    }
  }
  one.remove();
  return { measured, differ, blocks: inner.querySelectorAll('.editor-color-line').length, whiteSpace: getComputedStyle(inner).whiteSpace };
});

test('the window\'s line blocks lay every unit out where one block of the window does, wrapped or not', async () => {
  const Y = '\u00ff';
  const doc = Array.from({ length: 3000 }, (_, i) => (i % 9 === 4 ? '' : `${Y}c${i % 2 ? '1' : '3'}${i % 5 ? `key ${i} ` : 'x '.repeat(130)}${Y}c0값 ${i}  `)).join('\n');
  await loadDocument(page, doc);
  await caretAtLine(1500);
  await windowIs((win) => win.startLine < 1450 && win.endLine > 1550);
  // a large document's control does not wrap (its surface is as wide as its longest line); the
  // layer follows the control's setting either way
  for (const wrap of [false, true]) {
    await page.evaluate((on) => {
      const editor = document.getElementById('editorText');
      editor.classList.toggle('wrap-enabled', on);
      editor.classList.toggle('wrap-disabled', !on);
      editor.setAttribute('wrap', on ? 'soft' : 'off');
    }, wrap);
    await waitUntil(page, (on) => document.querySelector('.editor-color-layer-inner').classList.contains(on ? 'wrap-enabled' : 'wrap-disabled'), wrap);
    await frames();
    const got = await windowUnitsAgainstOneBlock();
    assert.ok(got.measured > 1000 && got.blocks > 100, `wrap ${wrap}: ${got.measured} units in ${got.blocks} blocks`);
    assert.equal(got.whiteSpace, wrap ? 'pre-wrap' : 'pre', `wrap ${wrap}: the layer breaks lines as the control does`);
    assert.deepEqual(got.differ, [], `wrap ${wrap}`);
  }
  await page.evaluate(() => {
    const editor = document.getElementById('editorText');
    editor.classList.replace('wrap-disabled', 'wrap-enabled');
    editor.setAttribute('wrap', 'soft');
  });
});

test('with the whole document in the control the layer paints its lines in view as blocks between two spacers, each unit in its colour', async () => {
  const { colouredUnits } = await import('../harness/stringTables.mjs');
  await loadDocument(page, colouredTable(3000));
  const doc = await visibleText();
  await caretAtLine(2500);
  // a selection from the document's start, extended by a key: the whole document in the control
  await page.keyboard.press('Control+Shift+Home');
  await page.keyboard.press('Shift+ArrowDown');
  await windowIs((win) => win.fullSurfaceFallback === true);
  await page.evaluate(() => {
    const e = document.getElementById('editorText');
    e.scrollTop = 1500 * parseFloat(getComputedStyle(e).lineHeight);
  });
  await waitUntil(page, () => document.querySelector('.editor-color-layer-inner').firstElementChild.classList.contains('editor-color-viewport-spacer'));
  await frames();
  const got = await page.evaluate(async () => {
    const inner = document.querySelector('.editor-color-layer-inner');
    const children = [...inner.children];
    const blocks = children.filter((el) => el.classList.contains('editor-color-line'));
    return {
      classes: children.map((el) => el.className),
      top: parseFloat(children[0].style.height),
      lh: parseFloat(getComputedStyle(document.getElementById('editorText')).lineHeight),
      blocks: blocks.map((el) => [el.className, el.textContent]),
      units: blocks.flatMap((el) => [...el.children].flatMap((span) => [...span.textContent].map((ch) => [ch, span.style.color]))),
      raw: (await import('/src/state.js')).state.rawCode,
    };
  });
  const kinds = got.classes.filter((c, i) => i === 0 || c !== got.classes[i - 1]);
  assert.deepEqual(kinds, ['editor-color-viewport-spacer', 'editor-color-line', 'editor-color-viewport-spacer']);
  const startLine = Math.round(got.top / got.lh);
  assert.ok(startLine > 1000, `the lines above the view stand in the top spacer (${startLine})`);
  const start = doc.split('\n').slice(0, startLine).join('\n').length + 1;
  const text = got.blocks.map((x) => x[1]).join('');
  assert.ok(got.blocks.length > 20, 'the lines in view are painted');
  assert.equal(text, doc.slice(start, start + text.length));
  assert.deepEqual(got.blocks, lineBlocksOf(text), 'a block per line');
  const colourOf = new Map([['0', 'rgb(255, 255, 255)'], ['1', 'rgb(255, 81, 81)'], ['2', 'rgb(1, 255, 1)'],
    ['3', 'rgb(111, 120, 255)'], ['4', 'rgb(201, 181, 122)']]);
  const units = colouredUnits(got.raw).slice(start, start + text.length);
  assert.deepEqual(got.units.map((u) => u[1]), units.map((u) => colourOf.get(u[1])), 'the colours');
  await page.keyboard.press('ArrowRight');
});
