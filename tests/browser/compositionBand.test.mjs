import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from '../harness/browser.mjs';
import { openViewsPage, loadDocument, readViews, waitUntil, stepsRecorded } from './viewsPage.mjs';

const Y = '\u00ff';
let b;
let page;
let cdp;
before(async () => {
  b = await startBrowser();
  page = await openViewsPage(b, '/index.html', { viewport: { width: 1400, height: 900 } });
  cdp = await page.context().newCDPSession(page);
});
after(async () => {
  await cdp?.detach().catch(() => {});
  await b?.close();
});

// 5,000 coloured lines: large-document mode with the viewport
const DOC = Array.from({ length: 5000 }, (_, i) => `${Y}c1line ${i} ${Y}c3text`).join('\n');

const frames = (n = 2) => page.evaluate((count) => new Promise((resolve) => {
  const step = (left) => (left ? requestAnimationFrame(() => step(left - 1)) : resolve());
  step(count);
}), n);

// Waits until the document holds `text`: the composition's commit reached it.
const commitReached = (text) => waitUntil(page, async (t) => (await import('/src/state.js')).state.rawCode.includes(t), text);

// Caret (or selection) at visible offsets inside line `line` of the editor view.
async function selectInLine(line, from, to = from) {
  await page.evaluate(([l, a, z]) => {
    const e = document.getElementById('editorText');
    e.focus();
    let at = 0;
    for (let i = 0; i < l; i += 1) at = e.value.indexOf('\n', at) + 1;
    e.setSelectionRange(at + a, at + z);
  }, [line, from, to]);
}

async function bandState() {
  return page.evaluate(async () => {
    const overlay = await import('/src/colorCodes.js');
    const e = document.getElementById('editorText');
    const style = getComputedStyle(e);
    const cls = document.body.classList;
    return {
      on: cls.contains('large-ime-direct-text'),
      full: cls.contains('large-ime-native-full-surface'),
      marked: cls.contains('large-ime-composition-marked'),
      left: e.style.getPropertyValue('--large-ime-native-band-left'),
      top: e.style.getPropertyValue('--large-ime-native-band-top'),
      mask: style.webkitMaskImage,
      layerVisible: getComputedStyle(document.querySelector('.editor-color-layer-inner')).visibility === 'visible',
      layerText: document.querySelector('.editor-color-layer-inner').textContent,
      record: overlay.getOverlayDebugState().bandRecord,
    };
  });
}

test('a composition in a large document shows the band right of its start with the colours left of it', async () => {
  await loadDocument(page, DOC);
  await selectInLine(2500, 5);
  await cdp.send('Input.imeSetComposition', { text: 'ㄱ', selectionStart: 1, selectionEnd: 1 });
  await cdp.send('Input.imeSetComposition', { text: '가', selectionStart: 1, selectionEnd: 1 });
  let s = await bandState();
  assert.equal(s.on, true);
  assert.equal(s.full, false);
  assert.ok(parseFloat(s.left) > 12, `band left ${s.left}`);
  assert.ok(parseFloat(s.top) > 0, `band top ${s.top}`);
  assert.notEqual(s.mask, 'none', 'the control is masked to the band');
  assert.equal(s.layerVisible, true, 'the colour layer stays');
  assert.equal(s.marked, true, 'the composed syllable is marked');
  // the layer's spans in order, inside its line blocks (in chunks of lines), and those blocks' texts
  const spans = () => page.evaluate(() => Array.from(document.querySelectorAll('.editor-color-layer-inner .editor-color-line > span'))
    .map((span) => [span.textContent, span.style.color, span.__beforeCommit === true]));
  const blocks = () => page.evaluate(() => Array.from(document.querySelector('.editor-color-layer-inner').children)
    .flatMap((el) => (el.classList.contains('editor-color-chunk') ? Array.from(el.children) : [el]))
    .map((el) => [el.className, el.textContent]));
  // a paint in the middle of the composition (a timer's, on a busy machine) paints the window of
  // the document, which the composed syllable is not yet in
  await page.evaluate(async () => {
    const overlay = await import('/src/colorCodes.js');
    overlay.invalidateOverlayPaintCache();
    overlay.flushEditorColorOverlayNow('test-mid-composition');
  });
  await page.evaluate(() => {
    for (const span of document.querySelectorAll('.editor-color-layer-inner .editor-color-text')) span.__beforeCommit = true;
  });
  await cdp.send('Input.insertText', { text: '가' });
  await commitReached('line 가2500 ');
  await frames(3);
  s = await bandState();
  assert.equal(s.on, false, 'the band is gone after the commit');
  assert.equal(s.record, null);
  assert.ok(s.layerText.includes('line 가2500 text'), 'the layer shows the committed text');
  const committed = await spans();
  const committedBlocks = await blocks();
  assert.ok(committed.length > 100, 'the window is painted');
  assert.ok(committed.filter((x) => !x[2]).length <= 2, 'the commit repaints the runs it changed, not the window');
  await page.evaluate(async () => {
    const overlay = await import('/src/colorCodes.js');
    document.querySelector('.editor-color-layer-inner').replaceChildren();
    overlay.invalidateOverlayPaintCache();
    overlay.flushEditorColorOverlayNow('test-fresh');
  });
  assert.deepEqual((await spans()).map((x) => x.slice(0, 2)), committed.map((x) => x.slice(0, 2)), 'as a paint from scratch');
  assert.deepEqual(await blocks(), committedBlocks, 'the same line blocks as a paint from scratch');
  const v = await readViews(page);
  assert.ok(v.raw.includes(`${Y}c1line 가2500 `));
});

test('over a selection spanning two lines the whole control shows', async () => {
  await loadDocument(page, DOC);
  await selectInLine(2500, 3, 16);
  await cdp.send('Input.imeSetComposition', { text: '나', selectionStart: 1, selectionEnd: 1 });
  const s = await bandState();
  assert.deepEqual([s.on, s.full, s.mask, s.marked], [true, true, 'none', false]);
  await cdp.send('Input.insertText', { text: '나' });
  await commitReached('나');
  await frames(3);
  assert.equal((await bandState()).on, false);
});

test('an arrow key commits the composition and ends band mode without compositionend', async () => {
  await loadDocument(page, DOC);
  await selectInLine(2400, 2);
  await page.evaluate(() => {
    window.__ends = 0;
    document.getElementById('editorText').addEventListener('compositionend', () => { window.__ends += 1; });
  });
  await cdp.send('Input.imeSetComposition', { text: '다', selectionStart: 1, selectionEnd: 1 });
  assert.equal((await bandState()).on, true);
  // the editor's key handling ends the composition itself; no compositionend reaches the page here
  await page.evaluate(() => {
    document.getElementById('editorText').dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true, cancelable: true }));
  });
  await frames(3);
  const s = await bandState();
  assert.equal(await page.evaluate(() => window.__ends), 0);
  assert.equal(s.on, false);
  const v = await readViews(page);
  assert.ok(v.raw.includes(`${Y}c1li다ne 2400 `), 'the composition was committed');
  await cdp.send('Input.insertText', { text: '' }).catch(() => {});
});

test("the band's own places ask no paint of the layer when it ends; another change of the editor's style still does", async () => {
  await loadDocument(page, DOC);
  await selectInLine(2300, 4);
  for (const text of ['ㅎ', '하', '한']) await cdp.send('Input.imeSetComposition', { text, selectionStart: 1, selectionEnd: 1 });
  assert.equal((await bandState()).on, true);
  await cdp.send('Input.insertText', { text: '한' });
  await commitReached('line한 2300');
  const paintsAtEnd = await page.evaluate(() => new Promise((resolve) => {
    // the band ends two frames after the commit's paint; the count is read in the frame it ends in
    const poll = async () => {
      const { getOverlayDebugState } = await import('/src/colorCodes.js');
      const state = getOverlayDebugState();
      if (!state.bandOn) resolve(state.paints);
      else requestAnimationFrame(poll);
    };
    poll();
  }));
  await frames(4);
  const paintsLater = () => page.evaluate(async () => (await import('/src/colorCodes.js')).getOverlayDebugState().paints);
  assert.equal(await paintsLater(), paintsAtEnd, "no paint followed the band's end");
  await page.evaluate(() => document.getElementById('editorText').style.setProperty('--probe-style', '1'));
  await frames(2);
  assert.ok(await paintsLater() > paintsAtEnd, 'a style change of the editor paints the layer');
  await page.evaluate(() => document.getElementById('editorText').style.removeProperty('--probe-style'));
});

test('undo during a composition removes the band at once and shows the restored colours', async () => {
  await loadDocument(page, DOC);
  await selectInLine(2500, 0);
  await cdp.send('Input.insertText', { text: 'Q' });
  await commitReached('Q');
  await stepsRecorded(page);
  await selectInLine(2500, 4);
  await cdp.send('Input.imeSetComposition', { text: '라', selectionStart: 1, selectionEnd: 1 });
  assert.equal((await bandState()).on, true);
  const immediately = await page.evaluate(async () => {
    const menu = await import('/src/editMenu.js');
    menu.undo();
    return document.body.classList.contains('large-ime-direct-text');
  });
  assert.equal(immediately, false, 'band mode ended with the undo');
  await frames(2);
  const s = await bandState();
  assert.equal(s.on, false);
  const v = await readViews(page);
  assert.ok(!v.raw.includes('라'), 'the composed syllable was undone');
  assert.ok(s.layerText.includes('line 2500 text') && !s.layerText.includes('라'), 'the layer shows the restored line');
  await cdp.send('Input.insertText', { text: '' }).catch(() => {});
});

test('a drag started right after the commit keeps the band until it ends, then finishes', async () => {
  await loadDocument(page, DOC);
  await selectInLine(2500, 6);
  await cdp.send('Input.imeSetComposition', { text: '마', selectionStart: 1, selectionEnd: 1 });
  // a press right after the commit notice, before the two frames of the hand-off
  await page.evaluate(() => {
    const e = document.getElementById('editorText');
    window.addEventListener('glsm-editor-composition-sync', (event) => {
      if (!String(event.detail && event.detail.reason).includes('commit')) return;
      e.dispatchEvent(new PointerEvent('pointerdown', { button: 0, bubbles: true, cancelable: true }));
    }, { once: true });
  });
  await cdp.send('Input.insertText', { text: '마' });
  await commitReached('line 2마500 ');
  await frames(4);
  let s = await bandState();
  assert.equal(s.on, true, 'band mode stays on while the drag runs');
  await page.evaluate(() => {
    document.getElementById('editorText').dispatchEvent(new PointerEvent('pointerup', { button: 0, bubbles: true }));
    window.dispatchEvent(new PointerEvent('pointerup', { button: 0 }));
  });
  await frames(5);
  s = await bandState();
  assert.equal(s.on, false, 'finished after the release');
  assert.ok(s.layerText.includes('line 2마500 text'), 'the layer shows the committed text');
});
