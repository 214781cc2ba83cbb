// A large document in the real host, driven with X key events: a select-all replaced by a key comes
// back whole with undo, the saved file follows the history, and Ctrl+End and Ctrl+Home reach the
// document's ends. Needs a display with a window manager (make test-e2e).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { startHost, makeIsolatedHome } from '../harness/hostDriver.mjs';
import { requireDesktop } from '../harness/x11.mjs';

requireDesktop();
const Y = '\u00ff';

// coloured string-table lines joined by the `\n` literal
const LINES = 30000;
const DOC = Array.from({ length: LINES }, (_, i) => `${Y}c${'1234'[i % 4]}Item ${i} of the table ${Y}c0Defense: ${i * 7}`).join('\\n');

let home;
let host;
let page;
let file;

before(async () => {
  home = makeIsolatedHome();
  const dir = path.join(home.env.XDG_CONFIG_HOME, 'com.brenmoor.glossmith');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'glsm_settings.json'), JSON.stringify({ version: 3, preferences: { restoreOpenDocuments: false } }));
  file = path.join(home.home, 'strings.txt');
  fs.writeFileSync(file, DOC);
  host = await startHost({ home, args: [file] });
  page = await host.connectPage('index.html');
  await page.waitFor('document.documentElement.dataset.pageReady === "true"', { timeout: 30000 });
  await page.waitFor('document.visibilityState === "visible" && document.hasFocus()', { timeout: 30000 });
  await page.waitFor(`import("/src/state.js").then((m) => m.state.rawCode.length === ${DOC.length})`, { timeout: 30000 });
});

after(async () => {
  page?.close();
  await host?.stop();
  home?.remove();
});

// The frames after the last event and the task after them: what a key or a caret move scheduled has run.
const SETTLE = 'new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => resolve(true), 0))))';

// X key events reach the page some time after xdotool sent them: each key is done once the page saw
// its release (the key's own handling comes before), and the frames after it ran.
async function keys(...list) {
  const released = () => page.evaluate(`(() => {
    if (!window.__keyReleases) {
      window.__keyReleases = { count: 0 };
      window.addEventListener('keyup', (event) => {
        if (!['Control', 'Shift', 'Alt', 'Meta'].includes(event.key)) window.__keyReleases.count += 1;
      }, true);
    }
    return window.__keyReleases.count;
  })()`);
  for (const key of list) {
    const before = await released();
    execFileSync('xdotool', ['key', '--clearmodifiers', key], { timeout: 5000 });
    await page.waitFor(`window.__keyReleases.count > ${before}`);
    await page.evaluate(SETTLE);
  }
}

// Waits until the document is `length` units long and the views have recorded their steps.
const documentSettled = (length) => page.waitFor(`Promise.all([import("/src/state.js"), import("/src/syncViews.js")]).then(([m, views]) => {
  const input = views.getViewInputDebugState();
  return m.state.rawCode.length === ${length} && !input.typingGroup && !input.largeDeferredPending;
})`, { timeout: 30000 });

// Long texts compared without printing them: the lengths and where they first differ.
function assertSameText(actual, expected, message) {
  if (actual === expected) return;
  let at = 0;
  while (at < actual.length && actual[at] === expected[at]) at += 1;
  assert.fail(`${message}: ${actual.length} units against ${expected.length}, first difference at ${at}: `
    + `${JSON.stringify(actual.slice(at, at + 40))} against ${JSON.stringify(expected.slice(at, at + 40))}`);
}

const rawCode = () => page.evaluate('import("/src/state.js").then((m) => m.state.rawCode)');

async function focusEditorAt(offset) {
  await page.evaluate(`(() => {
    const e = document.getElementById('editorText');
    e.focus();
    e.setSelectionRange(${offset}, ${offset});
    return true;
  })()`);
  await page.evaluate(SETTLE);
}

// Saves with Ctrl+S and waits until the document is clean again.
async function saveAndRead() {
  await keys('ctrl+s');
  await page.waitFor('import("/src/state.js").then((m) => !m.state.dirty)', { timeout: 15000 });
  return fs.readFileSync(file, 'utf8');
}

for (const [key, edited] of [['Z', `${Y}c1Z`], ['Delete', ''], ['Return', '\\n']]) {
  test(`Ctrl+A and ${key}: undo brings the whole document back, redo the edit, and the saved file follows`, async () => {
    await focusEditorAt(0);
    await keys('ctrl+a', key);
    // the document is small now: the mode ends and the step is recorded
    await page.waitFor('!document.body.classList.contains("large-text-mode")', { timeout: 30000 });
    await documentSettled(edited.length);
    assert.equal(await rawCode(), edited);
    await keys('ctrl+z');
    await documentSettled(DOC.length);
    assertSameText(await rawCode(), DOC, 'undo restores every character');
    assertSameText(await saveAndRead(), DOC, 'the saved file is the restored document');
    await keys('ctrl+y');
    await documentSettled(edited.length);
    assert.equal(await rawCode(), edited);
    assertSameText(await saveAndRead(), edited, 'the saved file after redo');
    await keys('ctrl+z');
    await documentSettled(DOC.length);
    assertSameText(await rawCode(), DOC, 'undo once more');
    assertSameText(await saveAndRead(), DOC, 'saved once more');
  });
}

const editorState = async () => JSON.parse(await page.evaluate(`JSON.stringify((() => {
  const e = document.getElementById('editorText');
  const lh = parseFloat(getComputedStyle(e).lineHeight);
  const line = e.value.slice(0, e.selectionEnd).split('\\n').length - 1;
  const top = 12 + line * lh;
  return {
    start: e.selectionStart, end: e.selectionEnd, length: e.value.length, line, scrollTop: e.scrollTop,
    inView: top >= e.scrollTop - 1 && top + lh <= e.scrollTop + e.clientHeight + 1,
    head: e.value.slice(0, 2), tail: e.value.slice(-2),
  };
})())`));

test('Ctrl+End and Ctrl+Home reach the document\'s end and start and bring them into view', async () => {
  await focusEditorAt(0);
  await keys('ctrl+End', 'E');
  let v = await editorState();
  assert.deepEqual([v.line, v.end, v.tail, v.inView], [LINES - 1, v.length, '3E', true]);
  await keys('BackSpace');
  // a caret on line 20,000 with the view there
  await page.evaluate(`(() => {
    const e = document.getElementById('editorText');
    let at = 0;
    for (let i = 0; i < 20000; i += 1) at = e.value.indexOf('\\n', at) + 1;
    e.setSelectionRange(at, at);
    e.scrollTop = 20000 * parseFloat(getComputedStyle(e).lineHeight) - 200;
    return true;
  })()`);
  // the editor's window of lines followed the scroll to line 20,000
  await page.waitFor(`import('/src/largeEditorViewport.js').then((m) => {
    const win = m.getLargeEditorViewportWindow();
    return !win.active || (win.startLine <= 20000 && win.endLine >= 20000 && !win.timerPending);
  })`);
  await page.evaluate(SETTLE);
  await keys('ctrl+Home', 'H');
  v = await editorState();
  assert.deepEqual([v.line, v.start, v.head, v.scrollTop, v.inView], [0, 1, 'HI', 0, true]);
  await keys('BackSpace');
  await documentSettled(DOC.length);
  assertSameText(await rawCode(), DOC, 'the document after both keys were taken back');
});
