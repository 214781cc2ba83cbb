// Large-document mode acts on the whole document: edits over a select-all, jumps to the document's
// ends, far find hits, Shift+clicks far from the window, and a seeded run of mixed steps checked
// against a model of the expected text and selection.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from '../harness/browser.mjs';
import { openViewsPage, loadDocument, readViews, waitUntil, stepsRecorded } from './viewsPage.mjs';
import { stringTable, colouredUnits } from '../harness/stringTables.mjs';

const Y = '\u00ff';
let b;
let page;
let cdp;
before(async () => {
  b = await startBrowser();
  page = await openViewsPage(b, '/index.html', { viewport: { width: 1400, height: 900 } });
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  cdp = await page.context().newCDPSession(page);
});
after(async () => {
  await cdp?.detach().catch(() => {});
  await b?.close();
});

// Raw code of coloured string-table lines joined by the `\n` literal, as the game's files have them.
export function colouredLines(count) {
  return Array.from({ length: count }, (_, i) => `${Y}c${'1234'[i % 4]}Item ${i} of the table ${Y}c0Defense: ${i * 7}`).join('\\n');
}

const rawCode = async () => (await readViews(page)).raw;

// The caret at `offset` of the editor's text, and what that sets off done.
async function caretAt(offset) {
  await page.evaluate((at) => {
    const e = document.getElementById('editorText');
    e.focus();
    e.setSelectionRange(at, at);
  }, offset);
  await settled();
}

async function caretAtStart() {
  await page.evaluate(() => {
    const e = document.getElementById('editorText');
    e.focus();
    e.setSelectionRange(0, 0);
  });
}

// Polls with separate calls a short time apart, as a user's next key would come (a waiting
// function of the test tool would run inside the page's own frames).
async function pollUntil(fn, timeout = 10000) {
  const deadline = Date.now() + timeout;
  while (!(await page.evaluate(fn))) {
    assert.ok(Date.now() < deadline, `timed out waiting for ${fn}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  // and what the change scheduled is done: the deferred steps recorded, the frames after them run
  await stepsRecorded(page);
  await settled();
}

// The frames after the last event, and the task after them (a selection change's handling).
const settled = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0)))));

async function composeSyllable() {
  await cdp.send('Input.imeSetComposition', { text: 'ㄱ', selectionStart: 1, selectionEnd: 1 });
  await cdp.send('Input.imeSetComposition', { text: '가', selectionStart: 1, selectionEnd: 1 });
  await cdp.send('Input.insertText', { text: '가' });
}

test('select-all then a key, a paste or a syllable: undo brings the whole document back, redo the edit', async () => {
  const doc = colouredLines(20000);
  const edits = [
    ['a typed Z', () => page.keyboard.type('Z'), `${Y}c1Z`],
    ['a paste', async () => {
      await page.evaluate(() => navigator.clipboard.writeText('P1\nP2'));
      await page.keyboard.press('Control+v');
    }, `${Y}c1P1\\nP2`],
    ['Delete', () => page.keyboard.press('Delete'), ''],
    ['Backspace', () => page.keyboard.press('Backspace'), ''],
    ['Enter', () => page.keyboard.press('Enter'), '\\n'],
    ['a composed syllable', composeSyllable, `${Y}c1가`],
  ];
  const selectAlls = [
    ['Ctrl+A', () => page.keyboard.press('Control+a')],
    ['the Edit menu', () => page.evaluate(() => document.querySelector('[data-command="edit:selectAll"]').click())],
  ];
  for (const [how, selectAll] of selectAlls) {
    for (const [what, edit, expected] of edits) {
      const label = `${how}, ${what}`;
      await loadDocument(page, doc);
      await caretAtStart();
      await selectAll();
      await edit();
      // the document is small now: the mode ends and the typing step is recorded
      await pollUntil(async () => !document.body.classList.contains('large-text-mode')
        && (await import('/src/state.js')).state.undoStack.length === 1);
      assert.equal(await rawCode(), expected, label);
      await page.keyboard.press('Control+z');
      assert.equal(await rawCode(), doc, `${label}: undo restores the document exactly`);
      await page.keyboard.press('Control+y');
      assert.equal(await rawCode(), expected, `${label}: redo gives the edit again`);
      await page.keyboard.press('Control+z');
      const v = await readViews(page);
      assert.equal(v.raw, doc, `${label}: and undo once more`);
      assert.equal(v.editor.length, doc.split('\\n').join('\n').replace(/\u00ffc./g, '').length);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'editorText', `${label}: the caret stays in the editor`);
    }
  }
  assert.deepEqual(page.pageErrors, []);
});

test('the undo of select all then a key lays windows out only where it shows the restored selection: at its start, never at its far end first', async () => {
  const doc = colouredLines(20000);
  await loadDocument(page, doc);
  await caretAtStart();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('Z');
  await pollUntil(async () => !document.body.classList.contains('large-text-mode')
    && (await import('/src/state.js')).state.undoStack.length === 1);
  await page.evaluate(() => {
    window.__windows = [];
    window.__onWindow = (event) => window.__windows.push({ startLine: event.detail.startLine, endLine: event.detail.endLine, reason: event.detail.reason });
    window.addEventListener('glsm-large-editor-window-changed', window.__onWindow);
  });
  await page.keyboard.press('Control+z');
  // the document is long again, and the window's idle work done
  await pollUntil(() => document.body.classList.contains('large-text-mode'));
  await waitUntil(page, async () => !(await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow().timerPending);
  await settled();
  const seen = await page.evaluate(() => {
    window.removeEventListener('glsm-large-editor-window-changed', window.__onWindow);
    const e = document.getElementById('editorText');
    return { windows: window.__windows, start: e.selectionStart, end: e.selectionEnd, length: e.value.length, scrollTop: e.scrollTop };
  });
  assert.equal(await rawCode(), doc);
  assert.deepEqual([seen.start, seen.end], [0, seen.length], 'the whole document selected again');
  assert.equal(seen.scrollTop, 0, 'its start in view');
  assert.ok(seen.windows.length > 0);
  assert.deepEqual(seen.windows.filter((w) => w.startLine > 0), [], 'windows laid out away from the start');
  // the first frame lays out the lines at the start it shows, a full window follows after it
  const lines = (w) => w.endLine - w.startLine + 1;
  const reveal = seen.windows.find((w) => w.reason === 'selection-reveal');
  assert.ok(reveal && lines(reveal) < 160, `the selection's start shown with the lines around it first: ${JSON.stringify(seen.windows)}`);
  const last = seen.windows[seen.windows.length - 1];
  assert.ok(last.reason === 'first-window-widened' && lines(last) > lines(reveal), `then a full window: ${JSON.stringify(last)}`);
  assert.deepEqual(page.pageErrors, []);
});

// Where the caret and the selection stand, in lines, and whether the caret's line is in view.
async function caretView() {
  return page.evaluate(async () => {
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const e = document.getElementById('editorText');
    const lh = parseFloat(getComputedStyle(e).lineHeight);
    const lineOf = (at) => e.value.slice(0, at).split('\n').length - 1;
    const focus = e.selectionDirection === 'backward' ? e.selectionStart : e.selectionEnd;
    const line = lineOf(focus);
    const top = 12 + line * lh;
    return {
      start: e.selectionStart, end: e.selectionEnd, direction: e.selectionDirection, line,
      inView: top >= e.scrollTop - 1 && top + lh <= e.scrollTop + e.clientHeight + 1,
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
  // a caret put out of a wide selection leaves the whole-document form from a timer
  await waitUntil(page, async () => {
    const win = (await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow();
    return !win.timerPending && !win.fullSurfaceFallback;
  });
  await settled();
}

// Every key hands on its change as a record (the recovery copy and the history build on it): in
// a run of blank lines and equal letters, where the texts' shared ends alone would put the change
// elsewhere, and for a syllable composed at a caret, each record turns the text before into the
// text after.
test('keys and syllables in a large document hand on records that rebuild each text from the one before', async () => {
  const raw = `${colouredLines(3000)}\n\n\n\naaaa\n${colouredLines(3000)}`;
  await loadDocument(page, raw);
  await page.evaluate(async () => {
    const store = await import('/src/state.js');
    window.__records = [];
    window.__stopRecords = store.onDocumentTextChange((record, doc, before) => {
      const after = doc.documentText;
      const rebuilt = before.slice(0, record.start) + record.insertedText + before.slice(record.start + record.removedLength);
      window.__records.push({ ok: rebuilt === after, start: record.start, removed: record.removedLength, inserted: record.insertedText });
    });
  });
  const visible = await page.evaluate(() => document.getElementById('editorText').value);
  const blank = visible.indexOf('\n\n\n') + 1;
  const letters = visible.indexOf('aaaa');
  const steps = [
    ['Delete in blank lines', blank, () => page.keyboard.press('Delete')],
    ['Backspace in blank lines', blank + 1, () => page.keyboard.press('Backspace')],
    ['Enter in blank lines', blank, () => page.keyboard.press('Enter')],
    ['a letter beside the same letters', letters + 2, () => page.keyboard.type('a')],
    ['Backspace in equal letters', letters + 2, () => page.keyboard.press('Backspace')],
    ['Delete in equal letters', letters + 1, () => page.keyboard.press('Delete')],
    ['a syllable at a caret', letters + 1, composeSyllable],
  ];
  for (const [label, at, key] of steps) {
    await caretAt(at);
    const before = await rawCode();
    await page.evaluate(() => { window.__records.length = 0; });
    await key();
    await pollUntil(async () => window.__records.length > 0 && !document.body.classList.contains('composition-active'));
    const records = await page.evaluate(() => window.__records);
    assert.ok(records.every((r) => r.ok), `${label}: ${JSON.stringify(records)}`);
    const after = await rawCode();
    assert.notEqual(after, before, label);
    // the change stands where the key was made: at the caret, not at the end of the run
    const shown = await page.evaluate(() => document.getElementById('editorText').selectionStart);
    const wanted = label.startsWith('Backspace') ? at - 1 : label.startsWith('Delete') ? at : at + 1;
    assert.equal(shown, wanted, `${label}: the caret`);
  }
  await page.evaluate(() => window.__stopRecords());
  assert.deepEqual(page.pageErrors, []);
});

test('syllables one after another in a large document: the counts follow each commit, with no pass over the whole text', async () => {
  const raw = `${colouredLines(3000)}\n\naaaa\n${colouredLines(3000)}`;
  await loadDocument(page, raw);
  const at = await page.evaluate(() => document.getElementById('editorText').value.indexOf('aaaa') + 2);
  await caretAt(at);
  const passes = await page.evaluate(async () => (await import('/src/largeTextMode.js')).wholeTextPassesForTests());
  // back to back, as typed (the second commit unlike its last step, as an input method may make it)
  for (const [steps, commit] of [[['ㅎ', '하', '한'], '한'], [['ㄱ', '가'], '각']]) {
    for (const text of steps) await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
    await cdp.send('Input.insertText', { text: commit });
  }
  await pollUntil(() => !document.body.classList.contains('composition-active'));
  assert.ok(await page.evaluate(() => document.getElementById('editorText').value.includes('aa한각aa')));
  // the analysis the mode makes once the typing pauses
  const result = await page.evaluate(async () => {
    const mode = await import('/src/largeTextMode.js');
    const store = await import('/src/state.js');
    const analysis = mode.refreshLargeTextMode({ exact: true });
    const text = store.state.rawCode;
    const counted = mode.scanCountsByLoop(text, 0, text.length);
    return {
      passes: mode.wholeTextPassesForTests(),
      analysis: { visible: analysis.visibleLength, lines: analysis.lineCount, raw: analysis.rawLength },
      fresh: { visible: counted.visible, lines: counted.lineFeeds + 1, raw: text.length },
    };
  });
  assert.equal(result.passes, passes, 'passes over the whole text');
  assert.deepEqual(result.analysis, result.fresh);
  assert.equal(await rawCode(), `${raw.slice(0, raw.indexOf('aaaa') + 2)}한각${raw.slice(raw.indexOf('aaaa') + 2)}`);
  assert.deepEqual(page.pageErrors, []);
});

test('a paste over lines far from the top, its undo and its redo: the text exact, the caret where the step leaves it and in view', async () => {
  const doc = colouredLines(20000);
  const pasted = Array.from({ length: 3000 }, (_, i) => `pasted line ${i}`).join('\n');
  await loadDocument(page, doc);
  await caretAtLine(15000);
  const from = await page.evaluate(() => document.getElementById('editorText').selectionStart);
  const to = await page.evaluate((at) => {
    const e = document.getElementById('editorText');
    let end = at;
    for (let i = 0; i < 40; i += 1) end = e.value.indexOf('\n', end) + 1;
    e.setSelectionRange(at, end);
    return end;
  }, from);
  await page.evaluate((text) => navigator.clipboard.writeText(text), pasted);
  await page.keyboard.press('Control+v');
  await pollUntil(async () => (await import('/src/state.js')).state.undoStack.length === 1);
  const after = await rawCode();
  const caret = from + pasted.length;
  const steps = [
    ['the paste', null, after, { start: caret, end: caret }],
    ['its undo', 'Control+z', doc, { start: to, end: to }],
    ['its redo', 'Control+y', after, { start: caret, end: caret }],
    ['its undo again', 'Control+z', doc, { start: to, end: to }],
  ];
  for (const [label, key, text, selection] of steps) {
    if (key) await page.keyboard.press(key);
    assert.equal(await rawCode(), text, `${label}: the text`);
    const view = await caretView();
    assert.deepEqual({ start: view.start, end: view.end }, selection, `${label}: the selection`);
    assert.ok(view.inView, `${label}: the caret's line in view (line ${view.line})`);
    // the viewport's window holds the caret (the control never holds the whole document)
    const win = await page.evaluate(async () => (await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow());
    assert.ok(win.active && win.start <= selection.end && selection.end <= win.end, `${label}: the window holds the caret`);
  }
  assert.deepEqual(page.pageErrors, []);
});

// A paste far from the top: its first frame lays out only the lines around the caret it brings into
// view (a full window waits for an idle gap after that frame), and a key typed right after it, before
// that gap, goes in at the caret with the window following it.
// The document's lines joined by the `\n` literal (one raw line: the paste patches the whole text)
// or by line feeds (the paste patches the lines it touches, and the line index follows that patch).
const pasteCases = [
  { lines: 'literals', keyInGap: false }, { lines: 'literals', keyInGap: true },
  { lines: 'line feeds', keyInGap: false }, { lines: 'line feeds', keyInGap: true },
];
for (const { lines: joined, keyInGap } of pasteCases) {
  test(`a paste into a long document of ${joined} shows the lines around its caret first, the full window after the frame${keyInGap ? ', a key in the gap' : ''}`, async () => {
    const doc = joined === 'literals' ? colouredLines(20000) : colouredLines(20000).split('\\n').join('\n');
    const pasted = Array.from({ length: 3000 }, (_, i) => `pasted line ${i}`).join('\n');
    await loadDocument(page, doc);
    await caretAtLine(12000);
    const from = await page.evaluate(() => document.getElementById('editorText').selectionStart);
    const shown = (await readViews(page)).editor;
    await page.evaluate((text) => navigator.clipboard.writeText(text), pasted);
    await page.evaluate(() => {
      window.__windows = [];
      window.__onWindow = (event) => window.__windows.push({ ...event.detail, text: undefined });
      window.addEventListener('glsm-large-editor-window-changed', window.__onWindow);
    });
    await page.keyboard.press('Control+v');
    if (keyInGap) await page.keyboard.type('x');
    await pollUntil(async () => (await import('/src/state.js')).state.undoStack.length >= 1);
    await waitUntil(page, async () => {
      const win = (await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow();
      return !win.timerPending && !win.scrollMovePending;
    });
    await settled();
    const windows = await page.evaluate(() => {
      window.removeEventListener('glsm-large-editor-window-changed', window.__onWindow);
      return window.__windows;
    });
    const caret = from + pasted.length + (keyInGap ? 1 : 0);
    const expected = shown.slice(0, from) + pasted + (keyInGap ? 'x' : '') + shown.slice(from);
    assert.ok((await readViews(page)).editor === expected, 'the text as pasted (and typed)');
    // the viewport's line index is the new text's own
    const offsets = [0, from - 1, from, from + 20, caret - 1, caret, caret + 1, expected.length];
    const lineOf = (at) => expected.slice(0, at).split('\n').length - 1;
    const indexed = await page.evaluate(async (list) => {
      const vp = await import('/src/largeEditorViewport.js');
      return { lines: list.map((at) => vp.getLargeEditorLineOfOffset(at)), count: vp.getLargeEditorViewportWindow().lineCount };
    }, offsets);
    assert.deepEqual(indexed, { lines: offsets.map(lineOf), count: lineOf(expected.length) + 1 }, 'the line index');
    const view = await caretView();
    assert.deepEqual([view.start, view.end], [caret, caret], 'the caret after what went in');
    assert.ok(view.inView, `the caret's line ${view.line} in view`);
    const lines = (w) => w.endLine - w.startLine + 1;
    const first = windows.find((w) => w.reason === 'value');
    assert.ok(first, `a window for the new text among ${JSON.stringify(windows.map((w) => w.reason))}`);
    assert.ok(first.start <= from + pasted.length && from + pasted.length <= first.end, 'the first window holds the caret');
    assert.ok(lines(first) < 160, `the first window lays out the lines around the caret (${lines(first)} lines)`);
    const last = windows[windows.length - 1];
    assert.ok(last.start <= caret && caret <= last.end, 'the last window holds the caret');
    assert.ok(lines(last) > lines(first), `a full window follows (${lines(last)} lines)`);
    if (!keyInGap) assert.equal(last.reason, 'first-window-widened');
    assert.deepEqual(page.pageErrors, []);
  });
}

test('Ctrl+End and Ctrl+Home reach the document\'s end and start, in view; Shift extends from the anchor', async () => {
  const raw = colouredLines(8000);
  await loadDocument(page, raw);
  const text = await page.evaluate(() => document.getElementById('editorText').value);
  const lastLine = 7999;
  await caretAtLine(0);
  await page.keyboard.press('Control+End');
  let v = await caretView();
  assert.deepEqual([v.start, v.end, v.line, v.inView], [text.length, text.length, lastLine, true]);
  await page.keyboard.type('E');
  assert.ok((await rawCode()).endsWith('Defense: 55993E'), 'the key lands at the end');
  await page.keyboard.press('Backspace');
  assert.equal(await rawCode(), raw);

  await caretAtLine(6000);
  const anchor = (await caretView()).start;
  await page.keyboard.press('Control+Home');
  v = await caretView();
  assert.deepEqual([v.start, v.end, v.line, v.inView], [0, 0, 0, true]);
  assert.equal(await page.evaluate(() => document.getElementById('editorText').scrollTop), 0, 'the host scrolled to the top');

  // Shift extends from the anchor, to the start and to the end
  await caretAtLine(6000);
  await page.keyboard.press('Control+Shift+Home');
  v = await caretView();
  assert.deepEqual([v.start, v.end, v.direction, v.inView], [0, anchor, 'backward', true]);
  await caretAtLine(6000);
  await page.keyboard.press('Control+Shift+End');
  v = await caretView();
  assert.deepEqual([v.start, v.end, v.direction, v.line, v.inView], [anchor, text.length, 'forward', lastLine, true]);
  await page.keyboard.type('Q');
  assert.equal((await page.evaluate(() => document.getElementById('editorText').value)), `${text.slice(0, anchor)}Q`);
});

// A selection too wide for the window puts the whole document into the control; a caret move out
// of it goes back to the window on a short timer. The next key comes inside that gap: a caret put
// by code, or an arrow collapsing the selection, with the key pressed right after it.
test('a key right after a caret move out of a very wide selection acts on that caret and leaves its line in view', async () => {
  await loadDocument(page, colouredLines(8000));
  const text = await page.evaluate(() => document.getElementById('editorText').value);
  const lineStart = (line) => text.split('\n').slice(0, line).join('\n').length + (line ? 1 : 0);
  const far = lineStart(6000);
  const near = lineStart(3000);
  const cases = [
    // [key, selection it gives from a caret at `at`: start, end, direction]
    ['Control+End', (at) => [text.length, text.length]],
    ['Control+Shift+End', (at) => [at, text.length, 'forward']],
    ['Control+Home', () => [0, 0]],
    ['Control+Shift+Home', (at) => [0, at, 'backward']],
    ['ArrowDown', (at) => [lineStart(text.slice(0, at).split('\n').length), lineStart(text.slice(0, at).split('\n').length)]],
    ['Shift+ArrowDown', (at) => [at, lineStart(text.slice(0, at).split('\n').length), 'forward']],
  ];
  for (const move of ['caret put by code', 'arrow collapsing the selection']) {
    for (const [key, expected] of cases) {
      const label = `${move}, then ${key}`;
      await caretAtLine(6000);
      // a selection from the document's start, extended by a key: the whole document in the control
      await page.keyboard.press('Control+Shift+Home');
      await page.keyboard.press('Shift+ArrowDown');
      assert.equal(await page.evaluate(async () => (await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow().fullSurfaceFallback), true, label);
      let at = near;
      if (move === 'arrow collapsing the selection') {
        at = far;
        await page.keyboard.press('ArrowRight');
      } else {
        await page.evaluate((offset) => document.getElementById('editorText').setSelectionRange(offset, offset), near);
      }
      await page.keyboard.press(key);
      await waitUntil(page, async () => !(await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow().timerPending);
      await stepsRecorded(page);
      await settled();
      const v = await caretView();
      const [start, end, direction] = expected(at);
      assert.deepEqual([v.start, v.end], [start, end], `${label}: the selection`);
      if (direction) assert.equal(v.direction, direction, `${label}: its direction`);
      assert.equal(v.inView, true, `${label}: the caret's line ${v.line} is in view`);
    }
  }
  assert.deepEqual(page.pageErrors, []);
});

test('reverse line order: a selection across lines copies those lines, and typing replaces exactly them', async () => {
  const backButton = page.locator('.gls-newline-order-button', { hasText: '뒤에서부터' });
  const frontButton = page.locator('.gls-newline-order-button', { hasText: '앞에서부터' });
  const select = async (keys) => {
    await loadDocument(page, 'one\\ntwo\\nthree');
    await caretAtStart();
    await page.keyboard.press('Control+Home');
    for (const key of keys) await page.keyboard.press(key);
  };
  const copied = async () => {
    await page.evaluate(() => navigator.clipboard.writeText('-'));
    await page.keyboard.press('Control+c');
    // the copy reaches the clipboard a little later
    return waitUntil(page, async () => {
      const text = await navigator.clipboard.readText();
      return text !== '-' && text;
    });
  };
  await backButton.click();
  try {
    // the display reads three, two, one
    await select(['Shift+ArrowDown', 'Shift+End']);
    assert.equal(await page.evaluate(() => document.getSelection().toString()), 'three\ntwo', 'the display shows both selected');
    assert.equal(await copied(), 'two\nthree', 'the two selected lines');
    await page.keyboard.type('X');
    assert.equal(await rawCode(), 'one\\nX');
    await page.keyboard.press('Control+z');
    assert.equal(await rawCode(), 'one\\ntwo\\nthree');
    // a selection ending at a line start holds its line and line feed
    await select(['Shift+ArrowDown']);
    assert.equal(await copied(), '\nthree');
    await page.keyboard.press('Delete');
    assert.equal(await rawCode(), 'one\\ntwo');
    // cut into two lines: what the display shows is what the document becomes
    await select(['ArrowRight', 'ArrowRight', 'Shift+ArrowDown']);
    await page.keyboard.type('X');
    assert.equal(await rawCode(), 'one\\nthXo');
    // within one line nothing changes
    await select(['ArrowRight', 'Shift+ArrowRight', 'Shift+ArrowRight']);
    assert.equal(await copied(), 'hr');
    await page.keyboard.type('X');
    assert.equal(await rawCode(), 'one\\ntwo\\ntXee');
  } finally {
    await frontButton.click();
  }
});

// Keys typed back to back while the page is busy (a long edit of a large document) reach it late:
// their typing step must not be parted, neither by the time between their handling nor by the
// step's own timer coming due before the held-back key.
test('a burst typed back to back is one undo step when the page is busy between its keys, answers a key late or the step\'s timer runs between them', async () => {
  const doc = colouredLines(12000);
  await page.evaluate(async () => {
    const { LARGE_DEFERRED_UNDO_IDLE_MS } = await import('/src/syncViews.js');
    // the large-mode typing step's timer, kept so that a long task can find it come due
    const nativeSetTimeout = window.setTimeout;
    window.glsmNativeSetTimeout = nativeSetTimeout;
    window.setTimeout = (fn, ms, ...rest) => {
      const id = nativeSetTimeout(fn, ms, ...rest);
      if (ms === LARGE_DEFERRED_UNDO_IDLE_MS) window.glsmDeferredStep = { id, fn };
      return id;
    };
    window.glsmTimes = { keys: [], inputs: [] };
    const e = document.getElementById('editorText');
    e.addEventListener('keydown', (event) => window.glsmTimes.keys.push(event.timeStamp));
    // after the views' own handlers: the long task the next input or key release starts
    const longTask = (on) => {
      const task = window.glsmLongTask;
      if (!task || task.on !== on) return;
      window.glsmLongTask = null;
      const from = performance.now();
      while (performance.now() - from < task.ms);
      if (task.runTimer && window.glsmDeferredStep) {
        clearTimeout(window.glsmDeferredStep.id);
        window.glsmDeferredStep.fn();
      }
    };
    e.addEventListener('input', () => {
      window.glsmTimes.inputs.push(performance.now());
      longTask('input');
    });
    e.addEventListener('keyup', () => longTask('keyup'));
  });
  const key = (type, k) => cdp.send('Input.dispatchKeyEvent', {
    type, key: k, code: `Key${k.toUpperCase()}`, windowsVirtualKeyCode: k.toUpperCase().charCodeAt(0),
    ...(type === 'keyDown' ? { text: k } : {}),
  });
  // all four events sent at once, as the keyboard does while the page is busy
  const backToBack = () => Promise.all([key('keyDown', 'z'), key('keyUp', 'z'), key('keyDown', 'q'), key('keyUp', 'q')]);
  // each key sent once the page has answered the one before, as automation does
  const oneByOne = () => page.keyboard.type('zq');
  const cases = [
    // [label, how the keys are sent, the long task after the first key, steps]
    ['a long task after the first key', backToBack, { on: 'input', ms: 900 }, 1],
    ['the first key\'s release answered late, the next key sent after it', oneByOne, { on: 'keyup', ms: 900 }, 1],
    ['the step\'s timer comes due inside the long task', backToBack, { on: 'input', ms: 300, runTimer: true }, 1],
    ['a real pause of the user', 'pause', null, 2],
    // the Shift key's own press, handled at once, does not end the pause
    ['a real pause of the user, then a capital', 'pause', null, 2, 'Shift+Q'],
  ];
  for (const [label, send, task, steps, second = 'q'] of cases) {
    const typed = second.slice(-1);
    await loadDocument(page, doc);
    await page.evaluate((t) => {
      window.glsmLongTask = t;
      window.glsmTimes.keys.length = 0;
      window.glsmTimes.inputs.length = 0;
      const e = document.getElementById('editorText');
      e.focus();
      // a selection over a few lines that the first key replaces
      e.setSelectionRange(e.value.indexOf('\n') + 5, e.value.indexOf('Item 6 '));
    }, task);
    const { undo } = await readViews(page);
    if (send === 'pause') {
      await page.keyboard.press('z');
      // the user's pause itself, not a wait for the page
      await page.waitForTimeout(900);
      await page.keyboard.press(second);
    } else {
      await send();
    }
    await pollUntil(async () => {
      const { getViewInputDebugState } = await import('/src/syncViews.js');
      return !getViewInputDebugState().largeDeferredPending;
    });
    const times = await page.evaluate(() => window.glsmTimes);
    assert.equal(times.inputs.length, 2, `${label}: two inputs`);
    const handled = times.inputs[1] - times.inputs[0];
    const pressed = times.keys[1] - times.keys[0];
    // the gap each case means: in the handling of the keys, in their times, or the timer's run
    const gaps = send === backToBack ? pressed < 200 && (task.runTimer || handled > 650) : pressed > 650;
    assert.ok(gaps, `${label}: the keys were pressed ${Math.round(pressed)} ms apart and handled ${Math.round(handled)} ms apart`);
    const v = await readViews(page);
    assert.ok(v.raw.startsWith(`${Y}c1Item 0 of the table ${Y}c0Defense: 0\\n${Y}c2Itemz${Y}c3${typed}Item 6 `), `${label}: ${JSON.stringify(v.raw.slice(0, 80))}`);
    assert.equal(v.undo, undo + steps, `${label}: the steps recorded`);
    await page.keyboard.press('Control+z');
    if (steps === 2) {
      assert.ok((await rawCode()).startsWith(`${Y}c1Item 0 of the table ${Y}c0Defense: 0\\n${Y}c2Itemz${Y}c3Item 6 `), `${label}: the first undo takes the key after the pause`);
      await page.keyboard.press('Control+z');
    }
    assert.equal(await rawCode(), doc, `${label}: undo brings the selected lines back`);
  }
  await page.evaluate(() => { window.setTimeout = window.glsmNativeSetTimeout; });
  assert.deepEqual(page.pageErrors, []);
});

const editorBox = () => page.evaluate(() => {
  const e = document.getElementById('editorText');
  const style = getComputedStyle(e);
  const r = e.getBoundingClientRect();
  return {
    lh: parseFloat(style.lineHeight), top: r.top + e.clientTop + parseFloat(style.paddingTop),
    left: r.left + e.clientLeft + parseFloat(style.paddingLeft), scrollTop: e.scrollTop,
  };
});

const editorSelection = () => page.evaluate(() => {
  const e = document.getElementById('editorText');
  return { start: e.selectionStart, end: e.selectionEnd, focused: document.activeElement === e };
});

// The host's engine drops the selection of a text control without the focus when the page is laid
// out anew (as on a switch of documents) and reports it with a select event; this does the same.
const engineDropsUnfocusedSelection = () => page.evaluate(() => new Promise((resolve) => {
  const e = document.getElementById('editorText');
  if (document.activeElement !== e) {
    HTMLTextAreaElement.prototype.setSelectionRange.call(e, 0, 0);
    e.dispatchEvent(new Event('select'));
  }
  requestAnimationFrame(() => requestAnimationFrame(resolve));
}));

test('two large documents switched by their tabs after an edit: the caret and the next key stay where the user left them', async () => {
  const docs = [stringTable(8000, { tag: 'ModStrA' }), stringTable(8000, { tag: 'ModStrB' })];
  assert.ok(docs[0].length > 290000, `about 300 KB: ${docs[0].length}`);
  await loadDocument(page, docs[0]);
  await page.click('.document-tab-add');
  await loadDocument(page, docs[1]);
  const tab = (i) => page.locator('.document-tab').nth(i).click();
  const rounds = [
    // [label, the line clicked, the focus put elsewhere after the switch and given back]
    ['a switch by the tabs', 4, false],
    ['the focus elsewhere after the switch', 7, true],
  ];
  for (const [label, line, elsewhere] of rounds) {
    await tab(0);
    const box = await editorBox();
    await page.mouse.click(box.left + 200, box.top + line * box.lh - box.scrollTop + box.lh / 2);
    await page.keyboard.press('Backspace');
    // the typing step recorded by its timer, as after a pause of the user
    await pollUntil(async () => {
      const { getViewInputDebugState } = await import('/src/syncViews.js');
      return !getViewInputDebugState().largeDeferredPending;
    });
    const caret = await editorSelection();
    assert.ok(caret.start > 100 && caret.start === caret.end, `${label}: the caret after the click and Backspace: ${JSON.stringify(caret)}`);
    await tab(1);
    await tab(0);
    if (elsewhere) await page.evaluate(() => document.activeElement.blur());
    await engineDropsUnfocusedSelection();
    const seen = await editorSelection();
    assert.deepEqual([seen.start, seen.end], [caret.start, caret.end], `${label}: the caret is the document's`);
    if (elsewhere) await page.evaluate(() => document.getElementById('editorText').focus());
    assert.equal((await editorSelection()).focused, true, `${label}: the editor has the focus`);
    const raw = await rawCode();
    await page.keyboard.type('Q');
    const typed = await rawCode();
    const at = [...typed].findIndex((c, i) => c !== raw[i]);
    assert.equal(typed.length, raw.length + 1, `${label}: one key typed`);
    assert.equal(typed.slice(0, at) + typed.slice(at + 1), raw, `${label}: the key only added`);
    assert.deepEqual(await editorSelection(), { start: caret.start + 1, end: caret.start + 1, focused: true }, `${label}: the key went in at the caret`);
    await page.keyboard.press('Backspace');
  }
  // the second tab closed again for the tests after this one
  await tab(1);
  await page.locator('.document-tab.active .document-tab-close').click();
  assert.deepEqual(page.pageErrors, []);
});

// A Shift+click far below the window: the selection runs from the caret's line, out of the window,
// to the click. What replaces or copies it takes all of it, however it comes.
async function farShiftClick(doc, fromLine, scrollLine, clickLine, fromColumn = 0) {
  await loadDocument(page, doc);
  const anchor = await page.evaluate(([from, scroll, column]) => {
    const e = document.getElementById('editorText');
    e.focus();
    const v = e.value;
    let at = 0;
    for (let i = 0; i < from; i += 1) at = v.indexOf('\n', at) + 1;
    at += column;
    e.setSelectionRange(at, at);
    e.scrollTop = scroll * parseFloat(getComputedStyle(e).lineHeight);
    return at;
  }, [fromLine, scrollLine, fromColumn]);
  // the window follows the scroll
  await pollUntil(async () => {
    const vp = await import('/src/largeEditorViewport.js');
    return vp.getLargeEditorViewportWindow().startLine > 2000;
  });
  const box = await editorBox();
  await page.keyboard.down('Shift');
  await page.mouse.click(box.left + 1, box.top + clickLine * box.lh - box.scrollTop + box.lh / 2);
  await page.keyboard.up('Shift');
  const focus = await page.evaluate((line) => {
    const v = document.getElementById('editorText').value;
    let at = 0;
    for (let i = 0; i < line; i += 1) at = v.indexOf('\n', at) + 1;
    return at;
  }, clickLine);
  await pollUntil(async () => document.getElementById('editorText').selectionEnd > 1000);
  const seen = await editorSelection();
  assert.deepEqual([seen.start, seen.end], [anchor, focus], 'the selection runs from the anchor to the click');
  return { anchor, focus };
}

test('a syllable composed over a selection far below the window, with no key before it, replaces all of the selection', async () => {
  const doc = stringTable(6000);
  const cases = [
    ['a composition with no key event', composeSyllable],
    ['text put in with no key event', () => cdp.send('Input.insertText', { text: '가' })],
  ];
  for (const [label, put] of cases) {
    const { anchor, focus } = await farShiftClick(doc, 3, 3000, 3009);
    const visible = await page.evaluate(() => document.getElementById('editorText').value);
    await put();
    await pollUntil(async () => !document.body.classList.contains('composition-active')
      && document.getElementById('editorText').value.includes('가'));
    const after = await page.evaluate(() => document.getElementById('editorText').value);
    assert.equal(after.length, visible.length - (focus - anchor) + 1, `${label}: the length after`);
    assert.ok(after === visible.slice(0, anchor) + '가' + visible.slice(focus), `${label}: the syllable stands where the selection was`);
    assert.equal((await editorSelection()).start, anchor + 1, `${label}: the caret after the syllable`);
  }
  assert.deepEqual(page.pageErrors, []);
});

test('copy and cut of a selection far below the window take exactly it, each unit in its colour', async () => {
  const doc = stringTable(6000);
  const shown = colouredUnits(doc);
  // white space shows no colour, so its code may go
  const ink = (units) => units.map(([unit, colour]) => (/\s/.test(unit) ? [unit, ''] : [unit, colour]));
  // the anchor at a line's start, and inside a coloured value (line 4 is "ModStr3<tab>ÿc4Enhanced…")
  for (const [label, keys, column] of [['Ctrl+C', 'Control+c', 0], ['Ctrl+C in a colour', 'Control+c', 12], ['Ctrl+X', 'Control+x', 12]]) {
    const { anchor, focus } = await farShiftClick(doc, 4, 3000, 3009, column);
    const visible = await page.evaluate(() => document.getElementById('editorText').value);
    await page.evaluate(() => navigator.clipboard.writeText('-'));
    await page.keyboard.press(keys);
    await pollUntil(async () => (await navigator.clipboard.readText()) !== '-');
    const clip = await page.evaluate(() => navigator.clipboard.readText());
    const copied = colouredUnits(clip.replace(/\r?\n/g, '\\n'));
    assert.equal(copied.map(([unit]) => unit).join(''), visible.slice(anchor, focus), `${label}: the text from the anchor to the click`);
    assert.deepEqual(ink(copied), ink(shown.slice(anchor, focus)), `${label}: each unit in the colour it has in the document`);
    if (keys === 'Control+x') {
      const after = await page.evaluate(() => document.getElementById('editorText').value);
      assert.ok(after === visible.slice(0, anchor) + visible.slice(focus), `${label}: the cut takes the selection out of the document`);
    }
  }
  assert.deepEqual(page.pageErrors, []);
});

// The colour layer's coloured units in order, then the same after a paint from scratch.
async function layerAgainstFreshPaint() {
  return page.evaluate(async () => {
    const read = () => [...document.querySelectorAll('.editor-color-layer-inner > *')]
      .flatMap((el) => (el.classList.contains('editor-color-chunk') ? [...el.children] : [el]))
      .flatMap((el) => (el.classList.contains('editor-color-line') ? [...el.children] : [el]))
      .map((el) => `${el.style.color}|${el.textContent}`);
    const patched = read();
    document.querySelector('.editor-color-layer-inner').replaceChildren();
    (await import('/src/colorCodes.js')).flushEditorColorOverlayNow('test');
    return { patched, fresh: read() };
  });
}

// A redo that takes a long document down to one key leaves large-document mode: the colour layer has
// let go of the window's lines by the time the editor's surface leaves the scroller (the move would
// lay them all out again), and then shows the new text as a paint from scratch does.
test('a redo that leaves large-document mode moves the editor without the window\'s coloured lines, then paints the new text', async () => {
  const doc = colouredLines(20000);
  await loadDocument(page, doc);
  await caretAtLine(9000);
  await page.keyboard.press('Control+a');
  await page.keyboard.type('Z');
  await pollUntil(async () => !document.body.classList.contains('large-text-mode')
    && (await import('/src/state.js')).state.undoStack.length === 1);
  const typed = await rawCode();
  await page.keyboard.press('Control+z');
  await pollUntil(() => document.body.classList.contains('large-text-mode'));
  await waitUntil(page, async () => !(await import('/src/largeEditorViewport.js')).getLargeEditorViewportWindow().timerPending);
  await settled();
  const layerLines = () => page.evaluate(() => document.querySelectorAll('.editor-color-layer-inner .editor-color-line').length);
  assert.ok(await layerLines() > 20, 'the layer shows the window\'s lines');
  await page.evaluate(() => {
    window.__leftWith = null;
    window.__onLeft = (event) => {
      if (event.detail.reason !== 'large-mode-off') return;
      window.__leftWith = document.querySelectorAll('.editor-color-layer-inner .editor-color-line').length;
    };
    window.addEventListener('glsm-large-editor-window-changed', window.__onLeft);
  });
  await page.keyboard.press('Control+y');
  await pollUntil(() => !document.body.classList.contains('large-text-mode'));
  const left = await page.evaluate(() => {
    window.removeEventListener('glsm-large-editor-window-changed', window.__onLeft);
    return window.__leftWith;
  });
  assert.equal(await rawCode(), typed, 'the redo gives the typed text again');
  assert.equal((await readViews(page)).editor, 'Z');
  assert.equal(left, 0, 'no window line in the layer as the surface moved');
  const { patched, fresh } = await layerAgainstFreshPaint();
  assert.deepEqual(patched, fresh, 'the layer as a paint from scratch');
  assert.ok(patched.some((unit) => unit.endsWith('|Z')), `the layer shows the key: ${JSON.stringify(patched)}`);
  assert.deepEqual(page.pageErrors, []);
});

test('replace all in a large document: the text as cleaned and replaced, one undo step, undo and redo exact, the colour layer and the index as made from scratch', async () => {
  // a code before a blank, which the replace moves to the unit it colours
  const line = (i, word) => `${Y}c${'1234'[i % 4]}Item ${i} ${word} of the table ${Y}c0 (${i})`;
  const cleaned = (i, word) => `${Y}c${'1234'[i % 4]}Item ${i} ${word} of the table  ${Y}c0(${i})`;
  const count = 20000;
  const doc = Array.from({ length: count }, (_, i) => line(i, i % 2 ? 'Glow' : 'plain')).join('\\n');
  const want = Array.from({ length: count }, (_, i) => cleaned(i, i % 2 ? 'Gleam' : 'plain')).join('\\n');
  await loadDocument(page, doc);
  await caretAtLine(9000);
  await page.evaluate(async () => {
    const find = await import('/src/findMenu.js');
    find.openFindReplaceDialog('replace');
    for (const [selector, value] of [['.fr-find-input', 'Glow'], ['.fr-replace-input', 'Gleam']]) {
      const input = document.querySelector(selector);
      input.value = value;
      input.dispatchEvent(new Event('input', { bubbles: true }));
    }
  });
  const undoBefore = (await readViews(page)).undo;
  await page.click('.fr-replace-all');
  await page.click('.modal-footer button:has-text("확인")');
  await pollUntil(async () => (await import('/src/state.js')).state.rawCode.length !== 0
    && !(await import('/src/state.js')).state.rawCode.includes('Glow'));
  const views = await readViews(page);
  assert.ok(views.raw === want, 'the text replaced and cleaned up');
  assert.equal(views.undo, undoBefore + 1, 'one undo step');
  const layer = await layerAgainstFreshPaint();
  assert.ok(layer.patched.length > 100, `${layer.patched.length} units painted`);
  assert.deepEqual(layer.patched, layer.fresh, 'the colour layer after the replace');
  // the new text's index answers as one built from the text
  const mismatches = await page.evaluate(async () => {
    const { state } = await import('/src/state.js');
    const model = await import('/src/rawCodeModel.js');
    const { buildRawIndex } = await import('/src/rawCodeModel/lightIndex.js');
    const fresh = buildRawIndex(state.rawCode);
    const index = model.getRawIndex(state.rawCode);
    const bad = [];
    if (index.visibleText !== fresh.visibleText) bad.push('visible text');
    for (let v = 0; v <= fresh.visibleLength; v += 97) {
      for (const side of ['start', 'end']) {
        if (model.rawOffsetInRawIndex(index, v, side) !== model.rawOffsetInRawIndex(fresh, v, side)) bad.push(`${v} ${side}`);
      }
    }
    return bad.slice(0, 5);
  });
  assert.deepEqual(mismatches, []);
  await page.evaluate(async () => (await import('/src/findMenu.js')).closeFindReplaceWindow());
  await page.evaluate(() => document.getElementById('editorText').focus());
  await page.keyboard.press('Control+z');
  assert.ok((await rawCode()) === doc, 'undo gives the document back exactly');
  await settled();
  const undone = await layerAgainstFreshPaint();
  assert.deepEqual(undone.patched, undone.fresh, 'the colour layer after the undo');
  await page.keyboard.press('Control+y');
  assert.ok((await rawCode()) === want, 'redo gives the replaced text again');
  assert.deepEqual(page.pageErrors, []);
});
