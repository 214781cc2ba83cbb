// Korean through a real input method: ibus with the Hangul engine on the program's display, keys
// sent as X key events. What the input method really delivers is what these tests check.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { startHost, makeIsolatedHome } from '../harness/hostDriver.mjs';
import { startInputMethod, pressKeys as sendKeys, requireInputMethod } from '../harness/inputMethod.mjs';
import { requireDesktop } from '../harness/x11.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
requireDesktop(['xdotool']);
requireInputMethod();

// 2-set Korean layout: 한 = g k s, 국 = r n r, 어 = d j, 하 = g k, ㅎ = g, 가 = r k.
const HANGUK = ['g', 'k', 's', 'r', 'n', 'r'];
const EO = ['d', 'j'];
const HA = ['g', 'k'];

let home;
let ime;
let host;
let page;

before(async () => {
  home = makeIsolatedHome();
  ime = await startInputMethod(home);
  await ime.resetHangul();
  host = await startHost({ home, env: ime.clientEnv });
  page = await host.connectPage('index.html');
  await page.waitFor('document.documentElement.dataset.pageReady === "true"');
  // the main window appears after the splash; keys go to the focused X window
  await page.waitFor('document.visibilityState === "visible" && document.hasFocus()', { timeout: 20000 });
});

after(async () => {
  page?.close();
  await host?.stop();
  await ime?.stop();
  home?.remove();
});

const views = async () => JSON.parse(await page.evaluate(`(async () => {
  const { state } = await import('/src/state.js');
  // the code view takes a typed key's text after the key's frames
  const syncViews = await import('/src/syncViews.js');
  while (syncViews.isCodeSyncAfterFrameQueued()) await new Promise((resolve) => requestAnimationFrame(resolve));
  return JSON.stringify({
    editor: document.getElementById('editorText').value,
    code: document.getElementById('codeText').value,
    raw: state.rawCode,
    undo: state.undoStack.length,
  });
})()`));

// X input reaches the page some time after xdotool sent it. The page counts the releases of the keys
// (modifiers aside) and of the mouse buttons it saw: a key or click has arrived once its release did.
const COUNT_RELEASES = `(() => {
  if (!window.__releases) {
    window.__releases = { keys: 0, buttons: 0 };
    window.addEventListener('keyup', (event) => {
      if (!['Control', 'Shift', 'Alt', 'Meta'].includes(event.key)) window.__releases.keys += 1;
    }, true);
    window.addEventListener('mouseup', () => { window.__releases.buttons += 1; }, true);
  }
  return true;
})()`;
const sent = { keys: 0, buttons: 0 };

async function pressKeys(keys) {
  await page.evaluate(COUNT_RELEASES);
  await sendKeys(keys);
  sent.keys += keys.length;
}

// The input sent so far is handled: every key and click reached the page, and then the views stay
// as they are. The input method's preedit and commit come some time after the key's release, so the
// page is watched until nothing changes over a few looks: no composition open, the code view's
// delayed update and a composition's commit done, the text, selection and composition unchanged.
async function inputHandled() {
  await page.waitFor(`window.__releases.keys >= ${sent.keys} && window.__releases.buttons >= ${sent.buttons}`);
  let last = '';
  let quiet = 0;
  for (const deadline = Date.now() + 20000; quiet < QUIET_LOOKS; ) {
    assert.ok(Date.now() < deadline, `the views kept changing: ${last}`);
    await sleep(LOOK_MS);
    const now = await page.evaluate(`import('/src/syncViews.js').then(async (m) => {
      const s = m.getViewInputDebugState();
      const { state } = await import('/src/state.js');
      const e = document.getElementById('editorText');
      const busy = s.composing || s.deferredCodeSync || s.pendingCompositionCommit;
      return busy ? 'busy' : JSON.stringify([state.rawCode, e.value, document.getElementById('codeText').value, e.selectionStart, e.selectionEnd]);
    })`);
    quiet = now !== 'busy' && now === last ? quiet + 1 : 0;
    last = now;
  }
}
const QUIET_LOOKS = 3;
const LOOK_MS = 100;

// A fresh document in the given view with the caret (or selection) placed, and the engine reset and
// composing in that view (it reaches the focused field some time after the reset).
async function prepare(raw, view = 'editorText', start = null, end = start) {
  const place = () => page.evaluate(`(async () => {
    const views = await import('/src/syncViews.js');
    views.setDocumentContent(${JSON.stringify(raw)}, { source: 'session', dirty: false });
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const el = document.getElementById(${JSON.stringify(view)});
    el.focus();
    const from = ${start === null ? 'el.value.length' : start};
    el.setSelectionRange(from, ${end === null ? 'el.value.length' : end});
    return true;
  })()`);
  await place();
  await readyInputMethod(place);
}

// Resets the engine until it composes in the focused view (a probe ㅎ, taken back with Backspace);
// `place` puts the document and the caret back after each probe.
async function readyInputMethod(place) {
  for (let attempt = 1; ; attempt += 1) {
    await ime.resetHangul();
    await page.evaluate(`(() => {
      const el = document.activeElement;
      window.__probe = { started: false, ended: false };
      el.addEventListener('compositionstart', () => { window.__probe.started = true; }, { once: true });
      el.addEventListener('compositionend', () => { window.__probe.ended = true; }, { once: true });
      return true;
    })()`);
    await pressKeys(['g']);
    await page.waitFor(`window.__releases.keys >= ${sent.keys}`);
    const composing = await page.waitFor('window.__probe.started', { timeout: 3000 }).then(() => true, () => false);
    if (composing) {
      await pressKeys(['BackSpace']);
      await page.waitFor('window.__probe.ended');
      await inputHandled();
      await place();
      return;
    }
    await inputHandled();
    await place();
    if (attempt === 5) throw new Error('the input method composed nothing in the focused view');
  }
}

// Both views once the input sent so far is handled.
async function settled() {
  await inputHandled();
  return views();
}

async function undoOnce() {
  await pressKeys(['ctrl+z']);
  return settled();
}

function activeWindow() {
  return execFileSync('xdotool', ['getactivewindow'], { encoding: 'utf8' }).trim();
}

// A real pointer press on an element's centre, through the X server.
async function clickElement(selector) {
  const point = JSON.parse(await page.evaluate(`(() => {
    const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return JSON.stringify({ x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) });
  })()`));
  await page.evaluate(COUNT_RELEASES);
  execFileSync('xdotool', ['mousemove', '--window', activeWindow(), String(point.x), String(point.y), 'click', '1']);
  sent.buttons += 1;
  await page.waitFor(`window.__releases.buttons >= ${sent.buttons}`);
  await page.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => resolve(true), 0))))');
}

for (const view of ['editorText', 'codeText']) {
  test(`${view}: 한국어, a space and ㅎ, then Escape; both views agree and undo steps by typing group`, async () => {
    await prepare('', view);
    await pressKeys([...HANGUK, ...EO, 'space', 'g', 'Escape']);
    let v = await settled();
    assert.deepEqual([v.editor, v.code, v.raw], ['한국어 ㅎ', '한국어 ㅎ', '한국어 ㅎ']);
    while (v.raw !== '') {
      const before = v.raw;
      v = await undoOnce();
      assert.ok(before.startsWith(v.raw) && v.raw !== before, `undo goes back to a prefix: ${before} -> ${v.raw}`);
      assert.ok(!/[ㄱ-ㅎㅏ-ㅣ]$/.test(v.raw) || v.raw === '한국어 ㅎ'.slice(0, v.raw.length), 'no half syllable is left');
      assert.equal(v.editor, v.raw);
    }
    assert.equal(v.code, '');
  });

  test(`${view}: a pause longer than a typing group splits the undo steps`, async () => {
    await prepare('', view);
    await pressKeys(HANGUK);
    // the user's pause, on purpose longer than a typing group (700 ms)
    await sleep(900);
    await pressKeys([...EO, 'Escape']);
    let v = await settled();
    assert.equal(v.raw, '한국어');
    // Steps follow the time of the inputs: the pause splits them, and no step leaves half a syllable.
    // (국 is still composing through the pause; when it is recorded decides on which side it falls.)
    const states = [];
    while (v.raw !== '' && states.length < 5) {
      v = await undoOnce();
      assert.equal(v.editor, v.code);
      states.push(v.raw);
    }
    assert.ok(['한', '한국'].includes(states[0]), `the first undo removes the later group: ${states}`);
    assert.ok(states.every((text) => '한국어'.startsWith(text)), String(states));
    assert.equal(states[states.length - 1], '');
  });

  test(`${view}: a colour chip pressed while 하 is composing commits it once`, async () => {
    await prepare('', view);
    await pressKeys(HA);
    await clickElement('.color-chip');
    await pressKeys(['Escape']);
    let v = await settled();
    assert.deepEqual([v.editor, v.code.replace(/ÿc./g, '')], ['하', '하']);
    v = await undoOnce();
    while (v.editor !== '' && v.undo > 0) v = await undoOnce();
    assert.deepEqual([v.editor, v.code], ['', '']);
  });
}

test('composing at the end of a coloured line and over a selection across a line break', async () => {
  // editor text "abc\nxyz"; caret after "abc" on the red line
  await prepare('ÿc1abc\\nxyz', 'editorText', 3);
  await pressKeys(['r', 'k', 'Escape']);
  let v = await settled();
  assert.equal(v.raw, 'ÿc1abc가\\nxyz');
  assert.equal(v.code, 'ÿc1abc가\\nxyz');
  const colour = await page.evaluate(`(() => {
    const layer = document.querySelector('.editor-color-layer-inner');
    const walker = document.createTreeWalker(layer, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      if (n.nodeValue.includes('가')) return getComputedStyle(n.parentElement).color;
    }
    return null;
  })()`);
  assert.equal(colour, 'rgb(255, 81, 81)', 'the syllable is drawn in the line\'s red');

  // "c\nx" selected, replaced by a composed syllable
  await prepare('ÿc1abc\\nxyz', 'editorText', 2, 5);
  await pressKeys(['g', 'k', 'Escape']);
  v = await settled();
  assert.deepEqual([v.editor, v.raw], ['ab하yz', 'ÿc1ab하yz']);
  v = await undoOnce();
  assert.equal(v.raw, 'ÿc1abc\\nxyz');
});

test('a menu opened with the mouse, a menu item and a toolbar button while composing commit the syllable once', async () => {
  await prepare('', 'editorText');
  await pressKeys(HA);
  await clickElement('.menu-group[data-menu="edit"] > .menu-button');
  assert.equal(await page.evaluate('!!document.querySelector(".menu-group.open")'), true, 'the menu opened');
  await clickElement('.menu-group.open .menu-command[data-command="edit:selectAll"]');
  let v = await settled();
  assert.deepEqual([v.editor, v.code], ['하', '하']);
  assert.deepEqual(JSON.parse(await page.evaluate(`JSON.stringify((() => { const e = document.getElementById('editorText'); return [e.selectionStart, e.selectionEnd]; })())`)), [0, 1]);

  await prepare('a', 'editorText');
  await pressKeys(HA);
  await clickElement('.gls-toolbar-fold-button[data-fold-kind="tools"]');
  await clickElement('.gls-toolbar-fold-button[data-fold-kind="tools"]');
  v = await settled();
  assert.deepEqual([v.editor, v.code], ['a하', 'a하']);
});

test('Ctrl+S with its warning dialog and a tab switch while a syllable is composing', async () => {
  // a tab in the text brings the save warning
  await prepare('x\ty', 'editorText');
  await pressKeys(HA);
  await pressKeys(['ctrl+s']);
  await page.waitFor('!!document.querySelector(".modal-layer")', { timeout: 5000 });
  let v = await views();
  assert.equal(v.raw, 'x\ty하', 'the syllable is committed once before the dialog opens');
  await pressKeys(['Escape']);
  await page.waitFor('!document.querySelector(".modal-layer")', { timeout: 5000 });

  const ids = JSON.parse(await page.evaluate(`(async () => {
    const fileMenu = await import('/src/fileMenu.js');
    const store = await import('/src/state.js');
    const first = store.getActiveDocumentId();
    fileMenu.newFile();
    const second = store.getActiveDocumentId();
    fileMenu.activateDocumentTab(first);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const el = document.getElementById('editorText');
    el.focus();
    el.setSelectionRange(el.value.length, el.value.length);
    return JSON.stringify({ first, second });
  })()`));
  await readyInputMethod(() => page.evaluate(`(() => {
    const el = document.getElementById('editorText');
    el.focus();
    el.setSelectionRange(el.value.length, el.value.length);
    return true;
  })()`));
  await pressKeys(HA);
  await pressKeys(['ctrl+Next']);
  await inputHandled();
  const docs = JSON.parse(await page.evaluate(`(async () => {
    const store = await import('/src/state.js');
    return JSON.stringify({ active: store.getActiveDocumentId(), texts: store.listDocuments().map((d) => [d.id, d.documentText]) });
  })()`));
  assert.equal(docs.active, ids.second);
  const texts = Object.fromEntries(docs.texts);
  assert.equal(texts[ids.first], 'x\ty하하');
  assert.equal(texts[ids.second], '');
});
