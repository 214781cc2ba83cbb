// Opening a long document: what its first frame leaves for an idle gap (the mode's counts, the full
// window) comes in right, and a key or a switch of documents inside that gap wins over it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from '../harness/browser.mjs';
import { openViewsPage, waitUntil } from './viewsPage.mjs';

let b;
let page;
before(async () => {
  b = await startBrowser();
  page = await openViewsPage(b, '/index.html', { viewport: { width: 1400, height: 900 } });
});
after(async () => {
  await b?.close();
});

const Y = '\u00ff';
// 3,000 lines with colour codes, a `\n` literal now and then and one tab: long enough for the mode
// by its length alone, and for a first window shorter than a full one.
const LONG = Array.from({ length: 3000 }, (_, i) => {
  const value = i % 3 === 0 ? `${Y}c${i % 10}Item ${i}${Y}c0 plain` : `Value ${i}${i % 5 === 2 ? '\\nnext' : ''} text`;
  return `Key${i}${i === 1500 ? '\t' : ' '}${value}`;
}).join('\n');
const SMALL = 'small\ntext';

// The status as the user reads it, the document and its views, once the idle work is done.
function settled() {
  return waitUntil(page, async () => {
    const large = await import('/src/largeTextMode.js');
    const vp = await import('/src/largeEditorViewport.js');
    const win = vp.getLargeEditorViewportWindow();
    return !large.getLargeTextModeAnalysis().countsPending && !win.timerPending
      && (!win.active || win.endLine - win.startLine + 1 > 160 || win.endLine === win.lineCount - 1);
  });
}

async function readState() {
  return page.evaluate(async () => {
    const { state } = await import('/src/state.js');
    const model = await import('/src/rawCodeModel.js');
    const editor = document.getElementById('editorText');
    const raw = state.rawCode;
    const slot = document.querySelector('[data-slot="length"] .status-slot-value');
    return {
      raw,
      editorIsVisible: editor.value === model.rawCodeToVisibleText(raw),
      length: slot ? slot.textContent : '',
      info: document.getElementById('editorFileStatus').textContent,
    };
  });
}

const counts = (raw) => `${raw.length.toLocaleString('en-US')}자 / ${(raw.split('\n').length).toLocaleString('en-US')}행`;

// Each case opens a text of its own made of LONG and, in the first frame after it (the idle work
// waits for two frames and an idle gap), does `inGap` in the page: a typed key (the editor's own
// insertText), or a switch to another document.
const CASES = [
  { name: 'nothing in the gap', inGap: '', text: (long) => long },
  {
    name: 'a key in the gap',
    inGap: `const e = document.getElementById('editorText');
      e.focus();
      e.setSelectionRange(e.value.length, e.value.length);
      document.execCommand('insertText', false, 'x');`,
    text: (long) => `${long}x`,
  },
  {
    name: 'a switch to another document in the gap, and back',
    inGap: `window.__long = store.getActiveDocumentId();
      views.activateDocumentInViews(store.createDocument({ content: ${JSON.stringify(SMALL)} }).id);`,
    after: async () => {
      await settled();
      const other = await readState();
      assert.equal(other.raw, SMALL);
      assert.equal(other.length, counts(SMALL));
      await page.evaluate(async () => (await import('/src/syncViews.js')).activateDocumentInViews(window.__long));
    },
    text: (long) => long,
  },
];

for (const [index, { name, inGap, after: afterGap, text }] of CASES.entries()) {
  test(`opening a long document, ${name}: the text, the views and the status's counts come out right`, async () => {
    // a text of its own: the counts of one opened before serve it at once
    const long = `Case${index} ${LONG}`;
    await page.evaluate(async (small) => (await import('/src/syncViews.js')).setDocumentContent(small, { source: 'session' }), SMALL);
    await settled();
    const gap = await page.evaluate(async ([long, source]) => {
      const views = await import('/src/syncViews.js');
      const store = await import('/src/state.js');
      const large = await import('/src/largeTextMode.js');
      const vp = await import('/src/largeEditorViewport.js');
      const look = () => {
        const win = vp.getLargeEditorViewportWindow();
        return {
          active: large.isLargeTextModeActive(), pending: large.getLargeTextModeAnalysis().countsPending, startLine: win.startLine, lines: win.endLine - win.startLine + 1,
        };
      };
      views.setDocumentContent(long, { source: 'session' });
      const opened = look();
      let inView = 0;
      const inFrame = await new Promise((resolve) => requestAnimationFrame(() => {
        const seen = look();
        // the lines the host shows
        const host = document.querySelector('.large-editor-scroll-host');
        inView = Math.ceil(host.clientHeight / parseFloat(getComputedStyle(document.getElementById('editorText')).lineHeight));
        new Function('views', 'store', source)(views, store);
        resolve(seen);
      }));
      return { opened, inFrame, inView };
    }, [long, inGap]);
    // the mode is on at once, its counts and the full window wait for the gap: the first frame
    // lays out the lines in view and a few more
    const { lines, ...rest } = gap.opened;
    assert.deepEqual(rest, { active: true, pending: true, startLine: 0 });
    assert.ok(lines >= gap.inView && lines <= gap.inView + 10, `${lines} lines in the first window, ${gap.inView} in view`);
    assert.deepEqual(gap.inFrame, gap.opened);
    if (afterGap) await afterGap();
    await settled();
    const now = await readState();
    assert.equal(now.raw, text(long));
    assert.ok(now.editorIsVisible, 'the editor shows the document');
    assert.equal(now.length, counts(text(long)));
    assert.match(now.info, /탭 삽입되어 있음/);
    const win = await page.evaluate(async () => (await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow());
    assert.ok(win.endLine - win.startLine + 1 > 160, `a full window once idle: ${win.startLine}-${win.endLine} ${win.reason}`);
  });
}

// A normal-size document with its caret at its end, far from the lines in view (its top in view, or
// its end after scrolling down): the long text that replaces it keeps that caret and that scroll
// position; its first frame lays out the lines in view alone (a window around the caret would
// leave them blank, a full one takes many times as long), the host taking its scroll position in
// that frame moves no window, and the full window that follows holds the lines in view; a key
// typed then goes in at the caret.
for (const scrolled of [false, true]) {
  test(`opening a long document over one whose caret is far from the lines in view (${scrolled ? 'scrolled to its end' : 'at its top'}) shows the lines in view`, async () => {
    const before = Array.from({ length: 900 }, (_, i) => `line ${i} text`).join('\n');
    const state = await page.evaluate(async ([small, long, down]) => {
      const views = await import('/src/syncViews.js');
      const vp = await import('/src/largeEditorViewport.js');
      const editor = document.getElementById('editorText');
      views.setDocumentContent(small, { source: 'session' });
      editor.focus();
      editor.setSelectionRange(small.length, small.length);
      editor.scrollTop = down ? editor.scrollHeight : 0;
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      const scrollTop = editor.scrollTop;
      const lineHeight = parseFloat(getComputedStyle(editor).lineHeight);
      views.setDocumentContent(long, { source: 'session' });
      const look = () => {
        const win = vp.getLargeEditorViewportWindow();
        return { active: win.active, startLine: win.startLine, lines: win.endLine - win.startLine + 1 };
      };
      const first = look();
      const inFrame = await new Promise((resolve) => requestAnimationFrame(() => resolve(look())));
      const host = document.querySelector('.large-editor-scroll-host');
      return {
        first, inFrame, scrollTop, caret: editor.selectionStart, caretLine: vp.getLargeEditorLineOfOffset(small.length),
        firstInView: Math.floor(scrollTop / lineHeight), inView: Math.ceil(host.clientHeight / lineHeight),
      };
    }, [before, LONG, scrolled]);
    assert.ok(Math.abs(state.caretLine - state.firstInView) > 200, `the caret's line ${state.caretLine} is far from the lines in view (from ${state.firstInView})`);
    assert.equal(state.first.active, true);
    assert.ok(state.first.startLine <= state.firstInView && state.first.startLine >= state.firstInView - 10, `the first window from line ${state.first.startLine}, the view from ${state.firstInView}`);
    assert.ok(state.first.lines >= state.inView && state.first.lines <= state.inView + 10, `${state.first.lines} lines in the first window, ${state.inView} in view`);
    assert.deepEqual(state.inFrame, state.first);
    assert.equal(state.caret, before.length);
    await settled();
    const idle = await page.evaluate(async () => {
      const win = (await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow();
      const editor = document.getElementById('editorText');
      return { startLine: win.startLine, endLine: win.endLine, scrollTop: editor.scrollTop, caret: editor.selectionStart };
    });
    assert.deepEqual({ scrollTop: idle.scrollTop, caret: idle.caret }, { scrollTop: state.scrollTop, caret: before.length });
    assert.ok(idle.startLine <= state.firstInView && idle.endLine >= state.firstInView + state.inView, `the full window ${idle.startLine}-${idle.endLine} holds the lines in view`);
    const shown = await page.evaluate(() => {
      const editor = document.getElementById('editorText');
      editor.focus();
      return editor.value;
    });
    await page.keyboard.type('x');
    const typed = await page.evaluate(async () => {
      const model = await import('/src/rawCodeModel.js');
      const { state } = await import('/src/state.js');
      const editor = document.getElementById('editorText');
      return { value: editor.value, visible: model.rawCodeToVisibleText(state.rawCode), caret: editor.selectionStart };
    });
    const want = `${shown.slice(0, before.length)}x${shown.slice(before.length)}`;
    assert.ok(typed.value === want && typed.visible === want, 'the key went in at the caret');
    assert.equal(typed.caret, before.length + 1);
  });
}

// A command's new text (replace all, say) over a long document scrolled to its middle, caret in
// view: its first frame lays out the lines in view alone and keeps the scroll position and the
// caret; the full window follows in an idle gap, and a key typed in that gap goes in at the caret.
for (const keyInGap of [false, true]) {
  test(`a command's new text over a long document shows the lines in view first${keyInGap ? ', a key in the gap' : ''}`, async () => {
    const replaced = LONG.replace(/Item/g, 'Entry');
    const state = await page.evaluate(async ([long, next, typeInGap]) => {
      const views = await import('/src/syncViews.js');
      const vp = await import('/src/largeEditorViewport.js');
      const model = await import('/src/rawCodeModel.js');
      const editor = document.getElementById('editorText');
      views.setDocumentContent(long, { source: 'session' });
      const host = document.querySelector('.large-editor-scroll-host');
      const lineHeight = parseFloat(getComputedStyle(editor).lineHeight);
      editor.focus();
      host.scrollTop = 1400 * lineHeight;
      const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      // the window follows the scroll, and the caret goes to a line in view
      for (let i = 0; i < 60 && !vp.getLargeEditorViewportWindow().startLine; i += 1) await frame();
      const caret = editor.value.split('\n').slice(0, 1410).join('\n').length + 1;
      editor.setSelectionRange(caret, caret);
      await frame();
      await frame();
      const scrollTop = host.scrollTop;
      const look = () => {
        const win = vp.getLargeEditorViewportWindow();
        return { startLine: win.startLine, lines: win.endLine - win.startLine + 1 };
      };
      views.applyDocumentTextAction(next, { label: '모두 바꾸기' });
      const first = look();
      const inFrame = await new Promise((resolve) => requestAnimationFrame(() => {
        const seen = look();
        if (typeInGap) document.execCommand('insertText', false, 'x');
        resolve(seen);
      }));
      return {
        first, inFrame, scrollTop, caret, nextVisible: model.rawCodeToVisibleText(next), firstInView: Math.floor(scrollTop / lineHeight), inView: Math.ceil(host.clientHeight / lineHeight),
      };
    }, [LONG, replaced, keyInGap]);
    assert.ok(state.firstInView > 1300, `scrolled to line ${state.firstInView}`);
    // the lines in view and a few more, far fewer than a full window
    const firstEnd = state.first.startLine + state.first.lines - 1;
    assert.ok(state.first.startLine <= state.firstInView && firstEnd >= state.firstInView + state.inView - 1, `the first window ${state.first.startLine}-${firstEnd} holds the view from ${state.firstInView} (${state.inView} lines)`);
    assert.ok(state.first.lines <= 2 * state.inView + 10, `${state.first.lines} lines in the first window, ${state.inView} in view`);
    if (!keyInGap) assert.deepEqual(state.inFrame, state.first);
    await settled();
    const idle = await page.evaluate(async () => {
      const { state: doc } = await import('/src/state.js');
      const model = await import('/src/rawCodeModel.js');
      const win = (await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow();
      const editor = document.getElementById('editorText');
      const host = document.querySelector('.large-editor-scroll-host');
      return {
        visible: model.rawCodeToVisibleText(doc.rawCode), shown: editor.value === model.rawCodeToVisibleText(doc.rawCode), startLine: win.startLine, endLine: win.endLine, scrollTop: host.scrollTop, caret: editor.selectionStart,
      };
    });
    const want = keyInGap ? `${state.nextVisible.slice(0, state.caret)}x${state.nextVisible.slice(state.caret)}` : state.nextVisible;
    assert.ok(idle.visible === want, 'the document is the command\'s text, with the key at the caret');
    assert.ok(idle.shown, 'the editor shows the document');
    assert.deepEqual({ scrollTop: idle.scrollTop, caret: idle.caret }, { scrollTop: state.scrollTop, caret: state.caret + (keyInGap ? 1 : 0) });
    assert.ok(idle.endLine - idle.startLine + 1 > 160, `a full window once idle: ${idle.startLine}-${idle.endLine}`);
    assert.ok(idle.startLine <= state.firstInView && idle.endLine >= state.firstInView + state.inView, `the full window ${idle.startLine}-${idle.endLine} holds the lines in view`);
  });
}
