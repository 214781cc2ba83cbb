import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from '../harness/browser.mjs';
import { colouredUnits } from '../harness/stringTables.mjs';
import { layerBlocksAcross } from '../harness/layerBlocks.mjs';
import { holdFrames, releaseFrames } from '../harness/frameGate.mjs';
import {
  openViewsPage, loadDocument, readViews, focusEditorAt, undo, waitFrames, waitUntil, stepsRecorded,
} from './viewsPage.mjs';

const Y = '\u00ff';
let b;
let page;
before(async () => {
  b = await startBrowser();
  page = await openViewsPage(b);
});
after(async () => {
  await b?.close();
});

const frames = (n = 2) => waitFrames(page, n);
// Waits until the colour layer has no paint pending, neither for a frame nor from a timer.
const overlayIdle = () => waitUntil(page, async () => {
  const state = (await import('/src/colorCodes/overlay.js')).getOverlayDebugState();
  return !state.framePending && !state.fullTimerPending;
});

// The layer's coloured units in order: the spans of each line's block (or the layer's own spans);
// the whole text's blocks stand in chunks of lines.
async function layerSpans() {
  return page.evaluate(() => [...document.querySelectorAll('.editor-color-layer-inner > *')]
    .flatMap((el) => (el.classList.contains('editor-color-chunk') ? [...el.children] : [el]))
    .flatMap((el) => (el.classList.contains('editor-color-line') ? [...el.children] : [el]))
    .map((el) => ({ tag: el.tagName, cls: el.className, text: el.textContent, color: el.style.color })));
}

// The text of each of the layer's children (a block per line in the whole-text paint, in chunks).
const layerBlocks = () => page.evaluate(() => [...document.querySelector('.editor-color-layer-inner').children]
  .flatMap((el) => (el.classList.contains('editor-color-chunk') ? [...el.children] : [el]))
  .map((el) => [el.className, el.textContent]));

test('ÿc1abcÿc0d paints abc in #FF5151 and d in #FFFFFF', async () => {
  await loadDocument(page, `${Y}c1abc${Y}c0d`);
  await frames();
  const spans = await layerSpans();
  assert.deepEqual(spans.map((s) => [s.text, s.color]), [['abc', 'rgb(255, 81, 81)'], ['d', 'rgb(255, 255, 255)']]);
  const v = await readViews(page);
  assert.equal(v.editor, 'abcd');
});

test('the painted glyphs carry their colours on screen', async () => {
  await loadDocument(page, `${Y}c1${'MMMMMM'}${Y}c0${'MMMMMM'}`);
  await frames(3);
  const boxes = await page.evaluate(() => [...document.querySelectorAll('.editor-color-layer-inner .editor-color-text')].map((span) => {
    const r = span.getBoundingClientRect();
    return { x: Math.floor(r.left), y: Math.floor(r.top), w: Math.floor(r.width), h: Math.floor(r.height) };
  }));
  assert.equal(boxes.length, 2);
  const colours = [];
  for (const box of boxes) {
    const shot = await page.screenshot({ clip: { x: box.x, y: box.y, width: box.w, height: box.h } });
    // the pixel farthest from the background inside the run's box is a glyph pixel
    colours.push(await page.evaluate(async (data) => {
      const img = new Image();
      img.src = `data:image/png;base64,${data}`;
      await img.decode();
      const canvas = document.createElement('canvas');
      canvas.width = img.width;
      canvas.height = img.height;
      const ctx = canvas.getContext('2d');
      ctx.drawImage(img, 0, 0);
      const px = ctx.getImageData(0, 0, img.width, img.height).data;
      let best = [0, 0, 0];
      let bestScore = -1;
      for (let i = 0; i < px.length; i += 4) {
        const score = px[i] + px[i + 1] + px[i + 2];
        if (score > bestScore) {
          bestScore = score;
          best = [px[i], px[i + 1], px[i + 2]];
        }
      }
      return best;
    }, shot.toString('base64')));
  }
  const near = (got, want) => got.every((c, i) => Math.abs(c - want[i]) <= 24);
  assert.ok(near(colours[0], [255, 81, 81]), `first run ${colours[0]}`);
  assert.ok(near(colours[1], [255, 255, 255]), `second run ${colours[1]}`);
});

test('the layer lines up with the text control: font, size, wrap, width and scroll', async () => {
  const long = Array.from({ length: 80 }, (_, i) => `${Y}c${i % 2 ? '1' : '3'}line ${i} with some words to wrap around the pane`).join('\n');
  await loadDocument(page, long);
  await frames(2);
  const read = () => page.evaluate(() => {
    const editor = document.getElementById('editorText');
    const inner = document.querySelector('.editor-color-layer-inner');
    const e = getComputedStyle(editor);
    const l = getComputedStyle(inner);
    const props = ['font-family', 'font-size', 'line-height', 'white-space', 'overflow-wrap', 'padding-left', 'padding-top', 'tab-size', 'letter-spacing'];
    return {
      same: props.filter((p) => e.getPropertyValue(p) !== l.getPropertyValue(p)),
      width: [editor.clientWidth, inner.getBoundingClientRect().width],
      glyphsTransparent: e.color === 'rgba(0, 0, 0, 0)',
      transform: inner.style.transform,
      editorTop: editor.getBoundingClientRect().top,
      innerTop: inner.getBoundingClientRect().top,
    };
  });
  let m = await read();
  assert.deepEqual(m.same, []);
  assert.ok(Math.abs(m.width[0] - m.width[1]) < 0.5, `widths ${m.width}`);
  assert.equal(m.glyphsTransparent, true);
  // the layer follows the control's scrolling
  await page.evaluate(() => { document.getElementById('editorText').scrollTop = 300; });
  await frames(2);
  m = await read();
  assert.match(m.transform, /translate\(0px, -300px\)/);
  // the caret's line: a Range over the painted text sits where the control puts the same row
  const rows = await page.evaluate(() => {
    const editor = document.getElementById('editorText');
    const inner = document.querySelector('.editor-color-layer-inner');
    const walker = document.createTreeWalker(inner, NodeFilter.SHOW_TEXT);
    const first = walker.nextNode();
    const range = document.createRange();
    range.setStart(first, 0);
    range.setEnd(first, 1);
    const r = range.getBoundingClientRect();
    const style = getComputedStyle(editor);
    return { glyphTop: r.top, expected: editor.getBoundingClientRect().top + parseFloat(style.paddingTop) - editor.scrollTop };
  });
  assert.ok(Math.abs(rows.glyphTop - rows.expected) < 2, JSON.stringify(rows));
  // no wrap in the control, none in the layer
  await page.evaluate(() => {
    const editor = document.getElementById('editorText');
    editor.scrollTop = 0;
    editor.classList.replace('wrap-enabled', 'wrap-disabled');
    editor.setAttribute('wrap', 'off');
  });
  await frames(3);
  const nowrap = await page.evaluate(() => {
    const inner = document.querySelector('.editor-color-layer-inner');
    return { cls: inner.className, ws: getComputedStyle(inner).whiteSpace };
  });
  assert.match(nowrap.cls, /wrap-disabled/);
  assert.equal(nowrap.ws, 'pre');
  await page.evaluate(() => {
    const editor = document.getElementById('editorText');
    editor.classList.replace('wrap-disabled', 'wrap-enabled');
    editor.setAttribute('wrap', 'soft');
  });
});

// The layer's transform follows a scroll in the frame of the scroll's event: a script's scroll and
// Enter on the last line in sight (the caret revealed).
test('the layer follows a scroll in the frame of its scroll event', async () => {
  await loadDocument(page, Array.from({ length: 200 }, (_, i) => `${Y}c${i % 2 ? '1' : '0'}line ${i}`).join('\n'));
  await frames(2);
  const watch = () => page.evaluate(() => {
    const editor = document.getElementById('editorText');
    window.__scrollSeen = new Promise((resolve) => {
      editor.addEventListener('scroll', () => requestAnimationFrame(() => resolve({
        transform: document.querySelector('.editor-color-layer-inner').style.transform,
        top: editor.scrollTop,
        left: editor.scrollLeft,
      })), { once: true });
    });
  });
  const seen = async () => {
    const got = await page.evaluate(() => window.__scrollSeen);
    return [got.transform, `translate(${-got.left}px, ${-got.top}px)`];
  };
  await watch();
  await page.evaluate(() => { document.getElementById('editorText').scrollTop = 333; });
  let [shown, wanted] = await seen();
  assert.equal(shown, wanted, 'a script\'s scroll');
  // the caret on the last line in sight: Enter scrolls the view to reveal it
  await page.evaluate(() => {
    const editor = document.getElementById('editorText');
    editor.focus();
    const lh = parseFloat(getComputedStyle(editor).lineHeight);
    const line = Math.floor((editor.scrollTop + editor.clientHeight) / lh) - 2;
    const lines = editor.value.split('\n');
    const at = lines.slice(0, line + 1).join('\n').length;
    editor.setSelectionRange(at, at);
  });
  await frames(2);
  await watch();
  for (let i = 0; i < 4; i += 1) await page.keyboard.press('Enter');
  [shown, wanted] = await seen();
  assert.equal(shown, wanted, 'Enter revealing the caret');
});

// Enter on the last line in sight scrolls the control each key: the layer's least height still
// covers the control's scroll range, but it changes only now and then, not with every line.
test('Enters that scroll the control leave the layer covering its scroll range, its height changed seldom', async () => {
  await loadDocument(page, Array.from({ length: 120 }, (_, i) => `${Y}c${i % 2 ? '1' : '0'}line ${i}`).join('\n'));
  await frames(2);
  await page.evaluate(() => {
    const editor = document.getElementById('editorText');
    editor.focus();
    const at = editor.value.length;
    editor.setSelectionRange(at, at);
    editor.scrollTop = editor.scrollHeight;
    window.__minHeights = [];
    new MutationObserver(() => {
      const inner = document.querySelector('.editor-color-layer-inner');
      const last = window.__minHeights[window.__minHeights.length - 1];
      if (inner.style.minHeight !== last) window.__minHeights.push(inner.style.minHeight);
    }).observe(document.querySelector('.editor-color-layer-inner'), { attributes: true, attributeFilter: ['style'] });
  });
  await frames(2);
  const covered = () => page.evaluate(() => {
    const editor = document.getElementById('editorText');
    const inner = document.querySelector('.editor-color-layer-inner');
    return { minHeight: parseFloat(inner.style.minHeight), scrollHeight: editor.scrollHeight, scrollTop: editor.scrollTop };
  });
  const before = await covered();
  for (let i = 0; i < 12; i += 1) {
    await page.keyboard.press('Enter');
    await frames(1);
  }
  await frames(2);
  const afterKeys = await covered();
  assert.ok(afterKeys.scrollTop > before.scrollTop, 'the Enters scrolled the control');
  assert.ok(afterKeys.minHeight >= afterKeys.scrollHeight, JSON.stringify(afterKeys));
  const changes = await page.evaluate(() => window.__minHeights.length);
  assert.ok(changes <= 1, `the least height changed ${changes} times over 12 lines`);
});

test('an empty document paints one blank line', async () => {
  await loadDocument(page, '');
  await frames();
  const spans = await layerSpans();
  assert.deepEqual(spans, [{ tag: 'SPAN', cls: 'editor-color-text', text: '\u00a0', color: '' }]);
});

test('a missing palette code paints in the colour of ÿc0', async () => {
  await loadDocument(page, `${Y}cZodd`);
  await frames();
  const spans = await layerSpans();
  assert.deepEqual(spans.map((s) => s.color), ['rgb(255, 255, 255)']);
});

test('1,200 runs: a light form first, the full form about 90 ms later; 1,199 runs at once', async () => {
  const runs = (n) => Array.from({ length: n }, (_, i) => `${Y}c${i % 2 ? '1' : '3'}w`).join('');
  await loadDocument(page, runs(1200));
  await overlayIdle();
  await focusEditorAt(page);
  const timeline = await page.evaluate(async () => {
    const inner = document.querySelector('.editor-color-layer-inner');
    const editor = document.getElementById('editorText');
    const seen = [];
    const t0 = performance.now();
    const observer = new MutationObserver(() => seen.push({ t: performance.now() - t0, spans: inner.querySelectorAll('.editor-color-text').length }));
    observer.observe(inner, { childList: true });
    editor.setRangeText('x', editor.value.length, editor.value.length, 'end');
    editor.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data: 'x', bubbles: true }));
    // until the full form came (it comes from a 90 ms timer), or a generous deadline
    for (const end = performance.now() + 5000; performance.now() < end && !seen.some((x) => x.spans > 1);) {
      await new Promise((r) => requestAnimationFrame(r));
    }
    observer.disconnect();
    return seen;
  });
  assert.ok(timeline.length >= 2, JSON.stringify(timeline));
  assert.equal(timeline[0].spans, 1, 'light form: one span');
  const full = timeline.find((x) => x.spans > 1);
  assert.ok(full, 'then the full form');
  // the full form waits for its timer; a loaded machine may run the timer late, never early
  assert.ok(full.t - timeline[0].t >= 80 && full.t - timeline[0].t < 2000, `full form after ${full.t - timeline[0].t} ms`);
  assert.equal((await page.evaluate(async () => (await import('/src/colorCodes/overlay.js')).getOverlayDebugState())).lastFullDelay, 90);

  await loadDocument(page, runs(1199));
  await overlayIdle();
  await focusEditorAt(page);
  await page.keyboard.type('x');
  await frames(2);
  const count = await page.evaluate(() => document.querySelector('.editor-color-layer-inner').querySelectorAll('.editor-color-text').length);
  assert.ok(count >= 1199, `painted in full at once (${count})`);
});

test('changes in one frame make one paint; an unchanged paint leaves the layer alone', async () => {
  await loadDocument(page, `${Y}c1abc`);
  await frames(2);
  const result = await page.evaluate(async () => {
    const overlay = await import('/src/colorCodes.js');
    const inner = document.querySelector('.editor-color-layer-inner');
    let mutations = 0;
    const observer = new MutationObserver((list) => { mutations += list.length; });
    observer.observe(inner, { childList: true, subtree: true, characterData: true });
    overlay.renderOverlay({ deferHeavy: false });
    await new Promise((r) => requestAnimationFrame(r));
    const unchanged = mutations;
    // an emptied layer is painted anew (a paint of the runs it shows touches no span)
    observer.disconnect();
    inner.replaceChildren();
    observer.observe(inner, { childList: true, subtree: true, characterData: true });
    for (let i = 0; i < 5; i += 1) overlay.scheduleOverlayRender({ reason: '편집창 입력' });
    overlay.invalidateOverlayPaintCache();
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    observer.disconnect();
    return { unchanged, afterBurst: mutations };
  });
  assert.equal(result.unchanged, 0);
  assert.equal(result.afterBurst, 1, 'five requests, one paint');
});

test('a document gaining U+2060 switches the fallback flag once', async () => {
  await loadDocument(page, 'abc');
  await frames(2);
  const events = await page.evaluate(async () => {
    const list = [];
    window.addEventListener('glsm-rendering-changed', (e) => list.push(e.detail.reason));
    const views = await import('/src/syncViews.js');
    const { state } = await import('/src/state.js');
    views.applyDocumentTextAction(state.rawCode + '\u2060', { label: 'U+2060 입력' });
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    views.applyDocumentTextAction(state.rawCode + 'x', { label: '입력' });
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return { list, present: document.documentElement.dataset.zeroWidthPresent };
  });
  assert.equal(events.present, 'on');
  assert.deepEqual(events.list.filter((r) => r === 'zero-width-fallback-state'), ['zero-width-fallback-state']);
});

async function cdpSession() {
  return page.context().newCDPSession(page);
}

test('composition in normal mode: raw code live, code view 260 ms later, one typing group', async () => {
  await loadDocument(page, 'ab');
  await focusEditorAt(page);
  const cdp = await cdpSession();
  await cdp.send('Input.imeSetComposition', { text: 'ㅎ', selectionStart: 1, selectionEnd: 1 });
  await cdp.send('Input.imeSetComposition', { text: '하', selectionStart: 1, selectionEnd: 1 });
  await cdp.send('Input.imeSetComposition', { text: '한', selectionStart: 1, selectionEnd: 1 });
  await frames(1);
  let v = await readViews(page);
  assert.equal(v.raw, 'ab한', 'the raw code follows the composition');
  assert.equal(v.code, 'ab', 'the code view waits');
  const layer = await page.evaluate(() => document.querySelector('.editor-color-layer-inner').textContent);
  assert.equal(layer, 'ab한', 'the overlay shows the syllable at once');
  // the code view follows the composition after a pause
  await waitUntil(page, () => document.getElementById('codeText').value === 'ab한');
  v = await readViews(page);
  assert.equal(v.code, 'ab한');
  await cdp.send('Input.insertText', { text: '한' });
  await waitUntil(page, async () => !(await import('/src/syncViews.js')).getViewInputDebugState().pendingCompositionCommit);
  await page.keyboard.type('c');
  v = await readViews(page);
  assert.deepEqual([v.raw, v.editor, v.code], ['ab한c', 'ab한c', 'ab한c']);
  assert.equal(v.undo, 1, 'the composition and the key after it are one group');
  await undo(page);
  v = await readViews(page);
  assert.deepEqual([v.raw, v.editor, v.code], ['ab', 'ab', 'ab']);
  const painted = await page.evaluate(() => document.querySelector('.editor-color-layer-inner').textContent);
  assert.equal(painted, 'ab');
  await cdp.detach();
});

test('a syllable composed inside a coloured run shows in that run\'s colour in the frame of each step and after the commit', async () => {
  await loadDocument(page, `${Y}c1ab${Y}c0d`);
  await frames();
  await focusEditorAt(page, 1);
  const cdp = await cdpSession();
  const red = 'rgb(255, 81, 81)';
  const white = 'rgb(255, 255, 255)';
  for (const text of ['ㅎ', '하']) {
    await cdp.send('Input.imeSetComposition', { text, selectionStart: 1, selectionEnd: 1 });
    await frames(1);
    const spans = await layerSpans();
    assert.deepEqual(spans.map((sp) => [sp.text, sp.color]), [[`a${text}b`, red], ['d', white]], text);
  }
  await cdp.send('Input.insertText', { text: '하' });
  await waitUntil(page, async () => !(await import('/src/syncViews.js')).getViewInputDebugState().pendingCompositionCommit);
  await frames(1);
  assert.deepEqual((await layerSpans()).map((sp) => [sp.text, sp.color]), [['a하b', red], ['d', white]]);
  const v = await readViews(page);
  assert.deepEqual([v.raw, v.editor, v.editorSelection], [`${Y}c1a하b${Y}c0d`, 'a하bd', [2, 2]]);
  await undo(page);
  await frames(1);
  assert.deepEqual((await layerSpans()).map((sp) => [sp.text, sp.color]), [['ab', red], ['d', white]]);
  await cdp.detach();
});

test('composition in large-document mode: nothing changes until the commit, then one step', async () => {
  const big = 'k'.repeat(40000);
  await loadDocument(page, big);
  await focusEditorAt(page, 10);
  const cdp = await cdpSession();
  await cdp.send('Input.imeSetComposition', { text: 'ㅎ', selectionStart: 1, selectionEnd: 1 });
  await cdp.send('Input.imeSetComposition', { text: '한', selectionStart: 1, selectionEnd: 1 });
  let v = await readViews(page);
  assert.equal(v.raw, big, 'the raw code waits for the commit');
  assert.equal(v.undo, 0);
  await cdp.send('Input.insertText', { text: '한' });
  await waitUntil(page, async (want) => (await import('/src/state.js')).state.rawCode === want, big.slice(0, 10) + '한' + big.slice(10));
  v = await readViews(page);
  assert.equal(v.raw, big.slice(0, 10) + '한' + big.slice(10));
  await stepsRecorded(page);
  v = await readViews(page);
  assert.equal(v.undo, 1, 'one large-mode typing step');
  await undo(page);
  v = await readViews(page);
  assert.equal(v.raw, big);
  assert.equal(v.editor, big);
  // a composition still running when the views are projected again is committed first
  await focusEditorAt(page, 5);
  await cdp.send('Input.imeSetComposition', { text: '가', selectionStart: 1, selectionEnd: 1 });
  const forced = await page.evaluate(async () => {
    const views = await import('/src/syncViews.js');
    const { state } = await import('/src/state.js');
    const ends = [];
    window.addEventListener('glsm-editor-composition-force-end', (e) => ends.push(e.detail.reason), { once: true });
    views.syncTextAreasFromState('환경설정 변경');
    return { raw: state.rawCode.slice(0, 8), ends, undo: state.undoStack.length };
  });
  assert.equal(forced.raw, 'kkkkk가kk');
  assert.deepEqual(forced.ends, ['explicit-document-command']);
  await cdp.send('Input.insertText', { text: '' }).catch(() => {});
  await cdp.detach();
});

test('keys that change runs leave the layer as a paint from scratch would', async () => {
  await loadDocument(page, `key\t${Y}c1Red ${Y}c2Green\nk2\tplain ${Y}c4gold\n${Y}c1x`);
  await frames();
  const steps = [[5, 'Q'], [5, 'Backspace'], [9, 'Delete'], [9, 'Delete'], [3, 'Enter'], [0, 'Z'], [20, 'Backspace']];
  for (const [at, key] of steps) {
    await focusEditorAt(page, at);
    if (key.length === 1) await page.keyboard.type(key);
    else await page.keyboard.press(key);
    await frames();
    const patched = await layerSpans();
    const blocks = await layerBlocks();
    await page.evaluate(async () => {
      document.querySelector('.editor-color-layer-inner').replaceChildren();
      (await import('/src/colorCodes.js')).flushEditorColorOverlayNow('test');
    });
    assert.deepEqual(patched, await layerSpans(), `${key} at ${at}`);
    assert.deepEqual(blocks, await layerBlocks(), `${key} at ${at}: the same line blocks`);
    const v = await readViews(page);
    assert.equal(patched.map((s) => s.text).join(''), v.editor);
  }
});

// The whole text's blocks stand in chunks of lines: a paste that grows one past twice its size
// cuts it, a deletion that empties chunks takes them away, and the layer stays a paint from scratch.
test('the whole text\'s line blocks stay in chunks of bounded size through pastes and deletions', async () => {
  await loadDocument(page, Array.from({ length: 150 }, (_, i) => `${Y}c${i % 2 ? 1 : 4}row ${i}\n`).join(''));
  await frames();
  const pasted = Array.from({ length: 300 }, (_, i) => `pasted ${i}\n`).join('');
  // [what, text the selection starts after, text it ends after, text typed over it]
  const steps = [
    ['a paste of 300 lines', 'row 70\n', 'row 70\n', pasted],
    ['a deletion of 200 lines', 'row 20\n', 'pasted 250\n', ''],
    ['an Enter on the first line', '', '', '\n'],
    ['a deletion of all but the last line', '', 'row 148\n', ''],
  ];
  for (const [what, from, to, text] of steps) {
    await page.evaluate(([a, b, typed]) => {
      const editor = document.getElementById('editorText');
      editor.focus();
      const start = a ? editor.value.indexOf(a) + a.length : 0;
      const end = b ? editor.value.indexOf(b) + b.length : 0;
      editor.setSelectionRange(start, end);
      if (typed) document.execCommand('insertText', false, typed);
      else document.execCommand('delete');
    }, [from, to, text]);
    await frames();
    const chunks = await page.evaluate(() => [...document.querySelector('.editor-color-layer-inner').children]
      .map((el) => (el.classList.contains('editor-color-chunk') ? el.children.length : -1)));
    assert.ok(chunks.length > 0 && chunks.every((n) => n > 0 && n <= 128), `${what}: chunks of ${chunks.join(', ')} lines`);
    const patched = await layerSpans();
    const blocks = await layerBlocks();
    await page.evaluate(async () => {
      document.querySelector('.editor-color-layer-inner').replaceChildren();
      (await import('/src/colorCodes.js')).flushEditorColorOverlayNow('test');
    });
    assert.deepEqual(patched, await layerSpans(), `${what}: the spans of a paint from scratch`);
    assert.deepEqual(blocks, await layerBlocks(), `${what}: its line blocks`);
    const v = await readViews(page);
    assert.equal(patched.map((x) => x.text).join(''), v.editor, `${what}: the editor's text`);
  }
});

const blocksAcross = (act) => layerBlocksAcross(page, act, frames);

test('a key changes its own line\'s block only; Enter and Backspace add and remove one block', async () => {
  await loadDocument(page, `${Y}c1first red\nsecond ${Y}c0white\nthird ${Y}c1red\n\nfifth`);
  await frames();
  // [where the caret goes: after this text, key, the line whose block changes, blocks added, removed]
  const steps = [
    ['sec', 'Q', 1, 0, 0],
    ['secQ', 'Enter', 1, 1, 0],
    ['secQ\n', 'Backspace', 1, 0, 1],
    ['first red', 'Delete', 0, 0, 1],
    ['third red\n', 'Backspace', null, 0, 1],
    ['fifth', 'Enter', 2, 0, 0],
    ['fifth\n', 'z', null, 1, 0],
    ['', 'Enter', null, 1, 0],
  ];
  for (const [after, key, line, added, removed] of steps) {
    await page.evaluate((text) => {
      const editor = document.getElementById('editorText');
      editor.focus();
      const at = editor.value.indexOf(text) + text.length;
      editor.setSelectionRange(at, at);
    }, after);
    const got = await blocksAcross(() => (key.length === 1 ? page.keyboard.type(key) : page.keyboard.press(key)));
    const what = `${key} after ${JSON.stringify(after)}`;
    assert.deepEqual([got.added, got.removed], [added, removed], `${what}: blocks added and removed`);
    assert.deepEqual(got.touched, line === null ? [] : [line], `${what}: the blocks changed in place`);
    // a block per line, each with its line feed; none for the empty line after a last line feed
    const lines = got.editor.split('\n').map((text, i, all) => (i < all.length - 1 ? `${text}\n` : text)).filter(Boolean);
    assert.deepEqual(got.blocks, lines.map((text) => ['editor-color-line', text]), what);
    const codes = colouredUnits(got.raw);
    assert.deepEqual(got.units.map((u) => u[0]), codes.map((u) => u[0]), `${what}: the units`);
    const colourOf = new Map([['0', 'rgb(255, 255, 255)'], ['1', 'rgb(255, 81, 81)']]);
    assert.deepEqual(got.units.map((u) => u[1]), codes.map((u) => colourOf.get(u[1])), `${what}: the colours`);
  }
});

// Each visible unit's boxes on the layer beside those of one block holding the whole text (as the
// text control lays it out), in the layer's place and with its styles.
const unitsAgainstOneBlock = () => page.evaluate(() => {
  const inner = document.querySelector('.editor-color-layer-inner');
  const one = inner.cloneNode(false);
  one.textContent = document.getElementById('editorText').value;
  one.style.position = 'absolute';
  one.style.left = '0px';
  one.style.top = '0px';
  inner.parentNode.appendChild(one);
  const boxes = (node, at) => {
    const range = document.createRange();
    range.setStart(node, at);
    range.setEnd(node, at + 1);
    return [...range.getClientRects()].map((r) => [r.left, r.top, r.width, r.height].map((x) => Math.round(x * 100) / 100));
  };
  const differ = [];
  let k = 0;
  let count = 0;
  const walker = document.createTreeWalker(inner, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (let i = 0; i < node.data.length; i += 1, k += 1) {
      if (node.data[i] === '\n') continue;
      count += 1;
      const a = JSON.stringify(boxes(node, i));
      const b = JSON.stringify(boxes(one.firstChild, k));
      if (a !== b && differ.length < 5) differ.push({ at: k, unit: node.data[i], layer: a, one: b });
    }
  }
  const heights = [inner.getBoundingClientRect().height, one.getBoundingClientRect().height];
  one.remove();
  return { units: k, measured: count, differ, heights, textLength: one.textContent.length };
});

test('the blocks lay every unit out where one block of the whole text does: wraps, blank lines, alignment', async () => {
  const words = Array.from({ length: 40 }, (_, i) => `word${i}`).join(' ');
  const text = `${Y}c1${words}\n\n    \n\tkey\t${Y}c0값 한국어 ${'x'.repeat(300)}\n${Y}c1 trailing   \n\n`;
  const cases = [
    { wrap: true, align: '' },
    { wrap: false, align: '' },
    { wrap: true, align: 'center' },
    { wrap: true, align: 'right' },
  ];
  for (const { wrap, align } of cases) {
    await page.evaluate(({ wrap: on, align: side }) => {
      const editor = document.getElementById('editorText');
      editor.classList.toggle('wrap-enabled', on);
      editor.classList.toggle('wrap-disabled', !on);
      editor.setAttribute('wrap', on ? 'soft' : 'off');
      document.documentElement.style.setProperty('--render-text-align', side || 'left');
    }, { wrap, align });
    await loadDocument(page, text);
    await frames(3);
    const got = await unitsAgainstOneBlock();
    const what = `wrap ${wrap}, align ${align || 'left'}`;
    assert.equal(got.units, got.textLength, `${what}: the layer holds the whole text`);
    assert.ok(got.measured > 500, what);
    assert.deepEqual(got.differ, [], what);
  }
  await page.evaluate(() => {
    const editor = document.getElementById('editorText');
    editor.classList.replace('wrap-disabled', 'wrap-enabled');
    editor.setAttribute('wrap', 'soft');
    document.documentElement.style.removeProperty('--render-text-align');
  });
});

// Random keys, colour codes, pastes and deletions at random places: after each the layer shows
// what a paint from scratch of the text shows (its lines, units and colours, one span per run), the
// typed keys are painted from their change records, and now and then a paint from scratch of the
// same text leaves the same spans and blocks.
test('random edits with colour codes and line feeds leave the layer as a paint from scratch', async () => {
  const lines = Array.from({ length: 40 }, (_, i) => `${i % 3 ? '' : `${Y}c${'124'[(i / 3) % 3]}`}line ${i} ${i % 5 ? '' : `${Y}c0`}tail\n`);
  await loadDocument(page, lines.join(''));
  await frames();
  let x = 12345;
  const rnd = () => {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    return x / 2 ** 32;
  };
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  const colourOf = new Map([['0', 'rgb(255, 255, 255)'], ['1', 'rgb(255, 81, 81)'], ['2', 'rgb(1, 255, 1)'], ['4', 'rgb(201, 181, 122)']]);
  const kinds = ['letter', 'letter', 'letter', 'Enter', 'Backspace', 'Delete', 'code', 'paste', 'cut', 'compose'];
  let fromChange = 0;
  let composedFromChange = 0;
  const cdp = await cdpSession();
  const painted = () => page.evaluate(async () => (await import('/src/colorCodes/overlay.js')).getOverlayDebugState().paintedFrom);
  for (let step = 0; step < 60; step += 1) {
    const kind = pick(kinds);
    const at = rnd();
    const span = Math.floor(rnd() * 30);
    const text = kind === 'code' ? `${Y}c${pick(['0', '1', '2', '4'])}` : pick(['x\n', `a${Y}c2b\nc`, '\n\n', 'pasted words']);
    await page.evaluate(([where, length, cut]) => {
      const editor = document.getElementById('editorText');
      editor.focus();
      const start = Math.floor(where * editor.value.length);
      editor.setSelectionRange(start, cut ? Math.min(editor.value.length, start + length) : start);
    }, [at, span, kind === 'cut']);
    if (kind === 'compose') {
      // each step of a syllable, over a selection or at a caret, then its commit
      const steps = pick([['ㅎ', '하', '한'], ['ㄱ', '가'], ['g', 'gy', 'gyo']]);
      for (const composed of steps) {
        const got = await blocksAcross(() => cdp.send('Input.imeSetComposition', { text: composed, selectionStart: composed.length, selectionEnd: composed.length }));
        if ((await painted()) === 'change') composedFromChange += 1;
        const codes = colouredUnits(got.raw);
        assert.deepEqual(got.units.map((u) => u.join('')), codes.map((u) => `${u[0]}${colourOf.get(u[1])}`), `step ${step}: composing ${composed}`);
      }
      await cdp.send('Input.insertText', { text: steps[steps.length - 1] });
      await waitUntil(page, async () => !(await import('/src/syncViews.js')).getViewInputDebugState().pendingCompositionCommit);
    } else if (kind === 'letter') await page.keyboard.type(pick(['q', 'W', ' ', 'é']));
    else if (kind === 'code' || kind === 'paste') await page.evaluate((t) => document.execCommand('insertText', false, t), text);
    else if (kind === 'cut') await page.evaluate(() => document.execCommand('delete'));
    else await page.keyboard.press(kind);
    await frames();
    const what = `step ${step}: ${kind}`;
    const state = await page.evaluate(async () => {
      const overlay = (await import('/src/colorCodes/overlay.js')).getOverlayDebugState();
      const { parseRawCode } = await import('/src/rawCodeModel.js');
      const raw = (await import('/src/state.js')).state.rawCode;
      return { from: overlay.paintedFrom, runs: overlay.lineRunCount, wanted: parseRawCode(raw).colorRuns.length };
    });
    if (kind === 'letter' && state.from === 'change') fromChange += 1;
    assert.equal(state.runs, state.wanted, `${what}: the count of colour runs`);
    const got = await blocksAcross(async () => {});
    const editorLines = got.editor.split('\n').map((t, i, all) => (i < all.length - 1 ? `${t}\n` : t)).filter(Boolean);
    assert.deepEqual(got.blocks, editorLines.map((t) => ['editor-color-line', t]), `${what}: a block per line`);
    const codes = colouredUnits(got.raw);
    assert.deepEqual(got.units.map((u) => u[0]).join(''), codes.map((u) => u[0]).join(''), `${what}: the units`);
    assert.deepEqual(got.units.map((u) => u[1]), codes.map((u) => colourOf.get(u[1])), `${what}: the colours`);
    const spans = await layerSpans();
    if (step % 10 === 9) {
      const blocks = await layerBlocks();
      await page.evaluate(async () => {
        document.querySelector('.editor-color-layer-inner').replaceChildren();
        (await import('/src/colorCodes.js')).flushEditorColorOverlayNow('test');
      });
      assert.deepEqual(spans, await layerSpans(), `${what}: the spans of a paint from scratch`);
      assert.deepEqual(blocks, await layerBlocks(), `${what}: its blocks`);
    }
  }
  assert.ok(fromChange > 10, `typed letters painted from their change: ${fromChange}`);
  assert.ok(composedFromChange > 5, `composition steps painted from their change: ${composedFromChange}`);
  await cdp.detach();
});

// A key's paint waits for its frame: what comes inside that gap (another document, an undo, more
// keys and a paste) is painted over a text the key's record was not made for, and the layer and
// the gutter then show what a paint and a drawing from scratch show.
test('a key with a tab switch, an undo or more edits inside the gap before its frame leaves the layer and the gutter as drawn from scratch', async () => {
  const gutterRows = () => page.evaluate(() => [...document.querySelectorAll('#editorLineGutterInner .line-number-row')]
    .map((row) => [row.textContent, row.style.height]));
  const first = `${Y}c1one red\nwhite ${Y}c2green\nlast`;
  const other = `other ${Y}c4gold\n\n${Y}c1more red\nand a line`;
  // [what, the competing action inside the gap, the raw code then]
  const cases = [
    ['a tab switch', async (ids) => page.evaluate(async (id) => (await import('/src/syncViews.js')).activateDocumentInViews(id), ids.other), other],
    ['an undo', async () => page.keyboard.press('Control+z'), first],
    ['a change of another document', async (ids) => page.evaluate(async (id) => {
      const store = await import('/src/state.js');
      store.setDocumentText(store.listDocuments().find((doc) => doc.id === id), 'restored\ntext');
    }, ids.other), `${Y}c1one reQd\nwhite ${Y}c2green\nlast`],
    ['a key and a paste', async () => {
      await page.keyboard.type('W');
      await page.evaluate(() => document.execCommand('insertText', false, `x\n${'\u00ff'}c2y\nz`));
    }, null],
  ];
  for (const [what, compete, raw] of cases) {
    const ids = await page.evaluate(async ([a, b]) => {
      const store = await import('/src/state.js');
      const views = await import('/src/syncViews.js');
      const other = store.createDocument({ content: b }).id;
      const mine = store.createDocument({ content: a }).id;
      views.activateDocumentInViews(mine);
      return { mine, other };
    }, [first, other]);
    await frames(3);
    await page.evaluate(() => {
      const editor = document.getElementById('editorText');
      editor.focus();
      editor.setSelectionRange(6, 6);
    });
    await holdFrames(page);
    await page.keyboard.type('Q');
    await compete(ids);
    await releaseFrames(page);
    await frames();
    const v = await readViews(page);
    if (raw !== null) assert.equal(v.raw, raw, `${what}: the text`);
    const spans = await layerSpans();
    const blocks = await layerBlocks();
    const rows = await gutterRows();
    assert.equal(spans.map((x) => x.text).join(''), v.editor, `${what}: the layer shows the editor's text`);
    await page.evaluate(async () => {
      document.querySelector('.editor-color-layer-inner').replaceChildren();
      (await import('/src/colorCodes.js')).flushEditorColorOverlayNow('test');
      (await import('/src/lineNumbers.js')).updateLineNumbers();
    });
    assert.deepEqual(spans, await layerSpans(), `${what}: the spans of a paint from scratch`);
    assert.deepEqual(blocks, await layerBlocks(), `${what}: its blocks`);
    assert.deepEqual(rows, await gutterRows(), `${what}: the gutter's rows`);
    assert.equal(rows.length, v.editor.split('\n').length, `${what}: a row per line`);
  }
});
