// Two large documents in the real host, switched by clicks on their tabs after an edit: the caret
// comes back where the user left it and the next key goes in there. The host's engine drops the
// selection of a text control without the focus when the page is laid out anew, which the
// browser tests can only imitate. Run with the Makefile's test-e2e (a display and a window manager).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { startHost, makeIsolatedHome } from '../harness/hostDriver.mjs';
import { stringTable } from '../harness/stringTables.mjs';

let home;
let host;
let page;

before(async () => {
  home = makeIsolatedHome();
  const dir = path.join(home.env.XDG_CONFIG_HOME, 'com.brenmoor.glossmith');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'glsm_settings.json'), JSON.stringify({ version: 3, preferences: { restoreOpenDocuments: false } }));
  const files = ['a.txt', 'b.txt'].map((name) => path.join(home.home, name));
  fs.writeFileSync(files[0], stringTable(8000, { tag: 'ModStrA' }));
  fs.writeFileSync(files[1], stringTable(8000, { tag: 'ModStrB' }));
  host = await startHost({ home, args: files });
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
const click = (point) => execFileSync('xdotool', ['mousemove', '--window', activeWindow(), String(Math.round(point.x)), String(Math.round(point.y)), 'click', '1']);
const key = (name) => execFileSync('xdotool', ['key', '--clearmodifiers', name]);

const selection = () => read(`(() => {
  const e = document.getElementById('editorText');
  return { start: e.selectionStart, end: e.selectionEnd, focused: document.activeElement === e };
})()`);
const activeId = () => read('import("/src/state.js").then((m) => m.getActiveDocument().id)');
const rawLength = () => read('import("/src/state.js").then((m) => m.state.rawCode.length)');

async function clickTab(index) {
  const ids = await read('import("/src/state.js").then((m) => m.listDocuments().map((d) => d.id))');
  click(await read(`(() => {
    const r = document.querySelectorAll('.document-tab')[${index}].getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  })()`));
  await page.waitFor(`import("/src/state.js").then((m) => m.getActiveDocument().id === ${JSON.stringify(ids[index])})`);
}

test('two large documents switched by their tabs after an edit: the caret and the next key stay where the user left them', async () => {
  for (let round = 0; round < 4; round += 1) {
    await clickTab(0);
    const line = 4 + round;
    click(await read(`(() => {
      const e = document.getElementById('editorText');
      const style = getComputedStyle(e);
      const r = e.getBoundingClientRect();
      const lh = parseFloat(style.lineHeight);
      return { x: r.left + e.clientLeft + parseFloat(style.paddingLeft) + 200, y: r.top + e.clientTop + parseFloat(style.paddingTop) + ${line} * lh - e.scrollTop + lh / 2 };
    })()`));
    await page.waitFor('document.getElementById("editorText").selectionStart > 100');
    const length = await rawLength();
    key('BackSpace');
    // the typing step recorded by its timer, as after a pause of the user
    await page.waitFor(`Promise.all([import("/src/syncViews.js"), import("/src/state.js")])
      .then(([v, m]) => !v.getViewInputDebugState().largeDeferredPending && m.state.rawCode.length === ${length - 1})`);
    const caret = await selection();
    const id = await activeId();
    await clickTab(1);
    await clickTab(0);
    assert.equal(await activeId(), id);
    assert.deepEqual(await selection(), { ...caret, focused: true }, `round ${round}: the caret is back and the editor has the focus`);
    key('x');
    await page.waitFor(`import("/src/state.js").then((m) => m.state.rawCode.length === ${length})`);
    assert.deepEqual(await selection(), { start: caret.start + 1, end: caret.start + 1, focused: true }, `round ${round}: the key went in at the caret`);
    const typed = await read(`document.getElementById('editorText').value.slice(${caret.start}, ${caret.start + 1})`);
    assert.equal(typed, 'x', `round ${round}: the key stands at the caret`);
  }
});
