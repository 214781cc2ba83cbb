// Copy and cut of a selection made far below the large-document window with the real mouse and
// keyboard in the real host: a caret near the document's start, a wheel scroll to line 3,000, a
// Shift+click on line 3,009 and Ctrl+C (Ctrl+X) put on the system clipboard exactly the text from
// the anchor to the click, each unit in the colour it has in the document.
// Run with the Makefile's test-e2e (a display and a window manager).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { startHost, makeIsolatedHome } from '../harness/hostDriver.mjs';
import { stringTable, colouredUnits } from '../harness/stringTables.mjs';

let home;
let host;
let page;
// the same table with the line ends of Unix and of Windows, one document each
let files;

before(async () => {
  home = makeIsolatedHome();
  const dir = path.join(home.env.XDG_CONFIG_HOME, 'com.brenmoor.glossmith');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'glsm_settings.json'), JSON.stringify({ version: 3, preferences: { restoreOpenDocuments: false } }));
  files = { lf: path.join(home.home, 'table.txt'), crlf: path.join(home.home, 'table-crlf.txt') };
  fs.writeFileSync(files.lf, stringTable(8000));
  fs.writeFileSync(files.crlf, stringTable(8000, { lineEnd: '\r\n' }));
  host = await startHost({ home, args: [files.lf, files.crlf] });
  page = await host.connectPage('index.html');
  await page.waitFor('document.documentElement.dataset.pageReady === "true"', { timeout: 30000 });
  await page.waitFor('document.visibilityState === "visible" && document.hasFocus()', { timeout: 30000 });
  await page.waitFor('document.querySelectorAll(".document-tab").length === 2 && document.body.classList.contains("large-text-mode")', { timeout: 30000 });
});

after(async () => {
  page?.close();
  await host?.stop();
  home?.remove();
});

const read = async (expression) => JSON.parse(await page.evaluate(`(async () => JSON.stringify(await (${expression})))()`));
const activeWindow = () => execFileSync('xdotool', ['getactivewindow'], { encoding: 'utf8' }).trim();
const xdo = (...args) => execFileSync('xdotool', args.map(String));
const moveTo = (point) => xdo('mousemove', '--window', activeWindow(), Math.round(point.x), Math.round(point.y));
const key = (name) => xdo('key', '--clearmodifiers', name);

// The point of a line's start in the editor view (x a little inside the text), as the screen shows it now.
const linePoint = (line, column = 0) => read(`(() => {
  const e = document.getElementById('editorText');
  const style = getComputedStyle(e);
  const r = e.getBoundingClientRect();
  const lh = parseFloat(style.lineHeight);
  return { x: r.left + e.clientLeft + parseFloat(style.paddingLeft) + 1 + ${column}, y: r.top + e.clientTop + parseFloat(style.paddingTop) + ${line} * lh - e.scrollTop + lh / 2 };
})()`);

const lineOffset = (line) => read(`(() => {
  const v = document.getElementById('editorText').value;
  let at = 0;
  for (let i = 0; i < ${line}; i += 1) at = v.indexOf('\\n', at) + 1;
  return at;
})()`);

const selection = () => read(`(() => {
  const e = document.getElementById('editorText');
  return { start: e.selectionStart, end: e.selectionEnd };
})()`);

const firstLineInView = () => read(`(() => {
  const e = document.getElementById('editorText');
  return Math.floor(e.scrollTop / parseFloat(getComputedStyle(e).lineHeight));
})()`);

// white space shows no colour, so its code may go
const ink = (units) => units.map(([unit, colour]) => (/\s/.test(unit) ? [unit, ''] : [unit, colour]));

const pointerIdle = '!document.body.classList.contains("large-editor-pointer-selecting")';

// Wheel notches down over the editor until the view's first line is at least `line`.
async function wheelTo(line, { wait = true } = {}) {
  while ((await firstLineInView()) < line) xdo('click', '--repeat', 40, '--delay', 1, 5);
  if (wait) await page.waitFor(`import("/src/largeEditorViewport.js").then((m) => m.getLargeEditorViewportWindow().startLine > ${line - 800})`);
}

async function scrollSettled() {
  let last = -1;
  await page.waitFor(`new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true))))`);
  for (;;) {
    const now = await read('document.getElementById("editorText").scrollTop');
    if (now === last) return;
    last = now;
    await page.waitFor('new Promise((resolve) => setTimeout(() => resolve(true), 150))');
  }
}

// Brings the document of the file to the front by a click on its tab.
async function showDocument(which) {
  const index = which === 'lf' ? 0 : 1;
  const ids = await read('import("/src/state.js").then((m) => m.listDocuments().map((d) => d.id))');
  if (await read(`import("/src/state.js").then((m) => m.getActiveDocument().id === ${JSON.stringify(ids[index])})`)) return;
  moveTo(await read(`(() => {
    const r = document.querySelectorAll('.document-tab')[${index}].getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  })()`));
  xdo('click', 1);
  await page.waitFor(`import("/src/state.js").then((m) => m.getActiveDocument().id === ${JSON.stringify(ids[index])})`);
  await page.waitFor('document.activeElement === document.getElementById("editorText")');
}

const SCROLL_LINE = 3000;
const CLICK_LINE = 3009;

// How the caret comes to line 3, how the view comes to line 3,000, how the selection is made and
// copied, in which document.
const cases = [
  ['a click on line 3, a wheel scroll, a Shift+click', { file: 'lf', anchor: 'click', scroll: 'wheel', select: 'shift-click', keys: ['ctrl+c', 'ctrl+x'] }],
  ['the same in a document with Windows line ends', { file: 'crlf', anchor: 'click', scroll: 'wheel', select: 'shift-click', keys: ['ctrl+c', 'ctrl+x'] }],
  ['a click, a Shift+click right after the wheel', { file: 'lf', anchor: 'click', scroll: 'wheel-no-wait', select: 'shift-click', keys: ['ctrl+c'] }],
  ['Ctrl+Home and Down, a wheel scroll, a Shift+click', { file: 'lf', anchor: 'keys', scroll: 'wheel', select: 'shift-click', keys: ['ctrl+c'] }],
  ['a click, a wheel scroll, a Shift+click and the copy key at once', { file: 'lf', anchor: 'click', scroll: 'wheel', select: 'shift-click', keyAtOnce: true, keys: ['ctrl+c', 'ctrl+x'] }],
  ['a click, a scroll bar drag, a Shift+click', { file: 'lf', anchor: 'click', scroll: 'scrollbar', select: 'shift-click', keys: ['ctrl+c'] }],
  ['a click, a wheel scroll, a Shift+press dragged two lines on', { file: 'crlf', anchor: 'click', scroll: 'wheel', select: 'shift-drag', keys: ['ctrl+c'] }],
];

for (const [label, how] of cases) {
  for (const copyKey of how.keys) {
    test(`${label}, ${copyKey}: the system clipboard holds exactly the selection, each unit in its colour`, async () => {
      await showDocument(how.file);
      const raw = fs.readFileSync(files[how.file], 'utf8');
      const shown = colouredUnits(raw);
      // back to the top, the document as it was loaded
      key('ctrl+Home');
      await page.waitFor('document.getElementById("editorText").scrollTop === 0');
      const visible = await read('document.getElementById("editorText").value');
      assert.equal(shown.map(([unit]) => unit).join(''), visible, 'the editor shows the file');
      const anchor = await lineOffset(3);
      const p3 = await linePoint(3);
      if (how.anchor === 'click') {
        moveTo(p3);
        xdo('click', 1);
      } else {
        key('ctrl+Home');
        for (let i = 0; i < 3; i += 1) key('Down');
        key('Home');
      }
      await page.waitFor(`(() => { const e = document.getElementById("editorText"); return e.selectionStart === ${anchor} && e.selectionEnd === ${anchor}; })()`);
      if (how.scroll === 'scrollbar') {
        const bar = await read(`(() => {
          const e = document.getElementById('editorText');
          const r = e.getBoundingClientRect();
          return { x: r.right - 6, y0: r.top + 19, h: r.height, sh: e.scrollHeight, ch: e.clientHeight };
        })()`);
        const lh = await read('parseFloat(getComputedStyle(document.getElementById("editorText")).lineHeight)');
        const dy = ((SCROLL_LINE + 3) * lh / (bar.sh - bar.ch)) * (bar.h - 30 - 15);
        moveTo({ x: bar.x, y: bar.y0 });
        xdo('mousedown', 1);
        for (let k = 1; k <= 10; k += 1) moveTo({ x: bar.x, y: bar.y0 + (dy * k) / 10 });
        xdo('mouseup', 1);
        // the drag's last moves may still be on their way to the page
        await scrollSettled();
        const first = await firstLineInView();
        assert.ok(first > SCROLL_LINE - 1000 && first < SCROLL_LINE + 1000, `the scroll bar took the view to line ${first}`);
      } else {
        moveTo({ x: p3.x + 300, y: p3.y + 200 });
        await wheelTo(SCROLL_LINE, { wait: how.scroll === 'wheel' });
      }
      // the wheel's scroll runs on for a moment; a click right after it lands where the view is then
      if (how.scroll !== 'wheel-no-wait') await scrollSettled();
      const clickLine = (await firstLineInView()) + CLICK_LINE - SCROLL_LINE;
      const target = await linePoint(clickLine);
      const focus = await lineOffset(clickLine + (how.select === 'shift-drag' ? 2 : 0));
      await read('import("/src/fileApi.js").then((m) => m.writeClipboardText("-"))');
      await page.waitFor('import("/src/fileApi.js").then((m) => m.readClipboardText()).then((t) => t === "-")');
      moveTo(target);
      xdo('keydown', 'shift');
      if (how.select === 'shift-drag') {
        xdo('mousedown', 1);
        moveTo({ x: target.x, y: target.y + 1.5 * (await read('parseFloat(getComputedStyle(document.getElementById("editorText")).lineHeight)')) });
        moveTo((await linePoint(clickLine + 2)));
        xdo('mouseup', 1);
      } else {
        xdo('click', 1);
      }
      xdo('keyup', 'shift');
      if (how.keyAtOnce) key(copyKey);
      let sel = { start: anchor, end: focus };
      if (!how.keyAtOnce) {
        await page.waitFor(`(() => { const e = document.getElementById("editorText"); return ${pointerIdle} && e.selectionEnd > ${anchor + 1000}; })()`);
        sel = await selection();
        if (how.scroll === 'wheel-no-wait') {
          // the line under the pointer at the press, wherever the running scroll had taken the view
          assert.equal(sel.start, anchor, 'the selection starts at the caret');
          assert.ok(visible[sel.end - 1] === '\n' && Math.abs(sel.end - focus) < 100 * 40, 'the selection ends at the start of a line near the click');
        } else {
          assert.deepEqual(sel, { start: anchor, end: focus }, 'the selection runs from the caret to the click');
        }
        key(copyKey);
      }
      await page.waitFor('import("/src/fileApi.js").then((m) => m.readClipboardText()).then((t) => t !== "-")');
      const clip = execFileSync('xclip', ['-o', '-selection', 'clipboard'], { encoding: 'utf8' });
      const copied = colouredUnits(clip);
      assert.equal(copied.map(([unit]) => unit).join(''), visible.slice(sel.start, sel.end), 'the text from the anchor to the click');
      assert.deepEqual(ink(copied), ink(shown.slice(sel.start, sel.end)), 'each unit in the colour it has in the document');
      if (copyKey === 'ctrl+x') {
        await page.waitFor(`document.getElementById("editorText").value.length === ${visible.length - (sel.end - sel.start)}`);
        assert.ok(await read(`document.getElementById("editorText").value === ${JSON.stringify(visible.slice(0, sel.start) + visible.slice(sel.end))}`), 'the cut takes the selection out');
        key('ctrl+z');
        await page.waitFor(`document.getElementById("editorText").value.length === ${visible.length}`);
      }
    });
  }
}
