// A click or drag in the editor view with keys typed right after it, for Playwright's Chromium and
// the real host alike: `page` has evaluate(expression) and `session` send(method, params).
import { holdFrames, releaseFrames } from './frameGate.mjs';
import { pointerEvents, typingEvents, sendBurst } from './inputBurst.mjs';

const LOAD = (text, selected) => `(async () => {
  const views = await import('/src/syncViews.js');
  views.setDocumentContent(${JSON.stringify(text)}, { source: 'session', dirty: false });
  const editor = document.getElementById('editorText');
  const range = ${JSON.stringify(selected || null)};
  if (range) {
    editor.focus();
    editor.setSelectionRange(range[0], range[1]);
  } else {
    editor.blur();
  }
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  return true;
})()`;

// The painted box of the visible unit at `offset` on the colour layer.
const GLYPH = (offset) => `(() => {
  const inner = document.querySelector('.editor-color-layer-inner');
  const walker = document.createTreeWalker(inner, NodeFilter.SHOW_TEXT);
  let seen = 0;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (${offset} < seen + node.data.length) {
      const range = document.createRange();
      range.setStart(node, ${offset} - seen);
      range.setEnd(node, ${offset} - seen + 1);
      const r = range.getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
    }
    seen += node.data.length;
  }
  return null;
})()`;

const EDITOR_CORNER = `(() => {
  const r = document.getElementById('editorText').getBoundingClientRect();
  return { x: Math.round(r.left + 40), y: Math.round(r.top + 12) };
})()`;

const READ = `(() => {
  const editor = document.getElementById('editorText');
  return { value: editor.value, selection: [editor.selectionStart, editor.selectionEnd], prevented: window.__lastPressPrevented };
})()`;

const WATCH_PRESS = `(() => {
  if (!window.__pressWatched) {
    window.__pressWatched = true;
    window.addEventListener('mousedown', (event) => { window.__lastPressPrevented = event.defaultPrevented; });
  }
  window.__lastPressPrevented = null;
  return true;
})()`;

const leftEdge = (box) => ({ x: Math.round(box.left + 1), y: Math.round((box.top + box.bottom) / 2) });
// DevTools points are whole pixels: a quarter of the glyph before its right edge
const rightHalf = (box) => ({ x: Math.round(box.right - (box.right - box.left) * 0.25), y: Math.round((box.top + box.bottom) / 2) });

export const CLICK_THEN_TYPE_CASES = [
  { name: 'a click into an empty document', text: '', typed: 'hello', want: 'hello', caret: 5, pointer: async (page) => [await page.evaluate(EDITOR_CORNER)] },
  { name: 'a click after the a of abc def', text: 'abc def', typed: 'hello', want: 'ahellobc def', caret: 6, pointer: async (page) => [rightHalf(await page.evaluate(GLYPH(0)))] },
  // the engine's own handling of a press inside a selection waits for the release
  {
    name: 'a click inside a selected range', text: 'abc def', selected: [0, 7], typed: 'Z', want: 'abc deZf', caret: 7,
    pointer: async (page) => [rightHalf(await page.evaluate(GLYPH(5)))],
  },
  {
    name: 'a drag over abc', text: 'abc def', typed: 'XY', want: 'XY def', caret: 2,
    pointer: async (page) => [leftEdge(await page.evaluate(GLYPH(0))), rightHalf(await page.evaluate(GLYPH(2)))],
  },
];

// How the keys follow the pointer: all in one burst of input, or with the page's next frame held
// back until after the first key (a busy page, an engine whose frames come late).
export const CLICK_THEN_TYPE_MODES = {
  'one burst': async (page, session, pointer, typed) => sendBurst(session, [...pointerEvents(...pointer), ...typingEvents(typed)]),
  'the frame after the first key': async (page, session, pointer, typed) => {
    await holdFrames(page);
    await sendBurst(session, [...pointerEvents(...pointer), ...typingEvents(typed[0])]);
    await releaseFrames(page);
    await sendBurst(session, typingEvents(typed.slice(1)));
  },
};

// Runs every case in every mode; returns one record per run: what the editor holds afterwards and
// whether the press was taken over by the correction (its native handling prevented).
export async function runClickThenType(page, session) {
  const results = [];
  for (const [mode, send] of Object.entries(CLICK_THEN_TYPE_MODES)) {
    for (const item of CLICK_THEN_TYPE_CASES) {
      await page.evaluate(LOAD(item.text, item.selected));
      await page.evaluate(WATCH_PRESS);
      await send(page, session, await item.pointer(page), item.typed);
      await page.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true))))');
      results.push({ label: `${item.name}, ${mode}`, item, ...(await page.evaluate(READ)) });
    }
  }
  return results;
}
