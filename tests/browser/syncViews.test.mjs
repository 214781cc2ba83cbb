import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from '../harness/browser.mjs';
import { holdFrames, releaseFrames } from '../harness/frameGate.mjs';
import {
  openViewsPage, loadDocument, readViews, focusEditorAt, focusCodeAt, undo, collectEvents, waitUntil, waitFrames, stepsRecorded,
} from './viewsPage.mjs';

let b;
let page;
before(async () => {
  b = await startBrowser();
  page = await openViewsPage(b);
});
after(async () => {
  await b?.close();
});

test('quick typing is one undo step, a 700 ms pause makes two', async () => {
  await loadDocument(page, '');
  await focusEditorAt(page);
  await page.keyboard.type('abc', { delay: 30 });
  let v = await readViews(page);
  assert.deepEqual([v.raw, v.editor, v.code, v.undo], ['abc', 'abc', 'abc', 1]);
  // the pause ends the typing group
  await waitUntil(page, async () => !(await import('/src/syncViews.js')).getViewInputDebugState().typingGroup);
  await page.keyboard.type('d');
  v = await readViews(page);
  assert.deepEqual([v.raw, v.undo], ['abcd', 2]);
  await undo(page);
  v = await readViews(page);
  assert.deepEqual([v.raw, v.editor, v.code], ['abc', 'abc', 'abc']);
  await undo(page);
  v = await readViews(page);
  assert.equal(v.raw, '');
});

test('a click or an arrow key starts a new step', async () => {
  await loadDocument(page, '');
  await focusEditorAt(page);
  await page.keyboard.type('ab', { delay: 20 });
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.type('X');
  const v = await readViews(page);
  assert.deepEqual([v.raw, v.undo], ['aXb', 2]);
});

test('Backspace after an emoji removes both of its units', async () => {
  await loadDocument(page, 'a\u{1F600}');
  await focusEditorAt(page);
  await page.keyboard.press('Backspace');
  const v = await readViews(page);
  assert.deepEqual([v.raw, v.editor, v.code], ['a', 'a', 'a']);
});

test('an edit in one view appears in the other at once', async () => {
  await loadDocument(page, '\u00ffc1red');
  await focusCodeAt(page);
  await page.keyboard.type('X');
  let v = await readViews(page);
  assert.deepEqual([v.raw, v.editor, v.code], ['\u00ffc1redX', 'redX', '\u00ffc1redX']);
  await focusEditorAt(page, 0);
  await page.keyboard.type('Y');
  v = await readViews(page);
  assert.deepEqual([v.raw, v.editor, v.code], ['\u00ffc1YredX', 'YredX', '\u00ffc1YredX']);
});

// An input with no beforeinput before it (one sent by script or an engine path that sends none),
// or after a beforeinput left by an input that never came: the change goes where the control made
// it, not where its caret is after it, and both views and the history agree.
test('an input without its own beforeinput goes in where the control put it', async () => {
  const LONG = Array.from({ length: 5000 }, (_, i) => `line ${i} text`).join('\n');
  const cases = [
    { name: 'coloured, normal mode', doc: '\u00ffc1one\nline two', line: 1 },
    { name: 'after a stale beforeinput', doc: '\u00ffc1one\nline two', line: 1, stale: true },
    { name: 'large plain document, counts not yet made', doc: LONG, line: 2149 },
    { name: 'large plain document, counts made', doc: LONG, line: 2149, counted: true },
  ];
  for (const c of cases) {
    await loadDocument(page, 'other');
    if (c.stale) {
      // a beforeinput at the document's start whose input never comes; then the text changes
      await focusEditorAt(page, 0);
      await page.evaluate(() => document.getElementById('editorText')
        .dispatchEvent(new InputEvent('beforeinput', { inputType: 'insertText', data: 'z', bubbles: true, cancelable: true })));
    }
    await loadDocument(page, c.doc);
    if (c.counted) {
      await waitUntil(page, async () => (await import('/src/largeTextMode.js')).getLargeTextModeAnalysis().rawPlain === true);
    }
    await page.evaluate((line) => {
      const e = document.getElementById('editorText');
      e.focus();
      let at = 0;
      for (let i = 0; i < line; i += 1) at = e.value.indexOf('\n', at) + 1;
      e.setSelectionRange(at, at);
      // the control's own text and caret, as the engine leaves them after a typed letter
      const proto = HTMLTextAreaElement.prototype;
      const own = Object.getOwnPropertyDescriptor(proto, 'value');
      const text = own.get.call(e);
      const local = Object.getOwnPropertyDescriptor(proto, 'selectionStart').get.call(e);
      own.set.call(e, `${text.slice(0, local)}e${text.slice(local)}`);
      proto.setSelectionRange.call(e, local + 1, local + 1);
      e.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data: 'e', bubbles: true }));
    }, c.line);
    const lines = c.doc.split('\n');
    lines[c.line] = `e${lines[c.line]}`;
    const v = await readViews(page);
    assert.equal(v.raw === lines.join('\n'), true, `${c.name}: the raw code has the letter at the line's start`);
    assert.equal(v.editor.split('\n')[c.line], `e${c.doc.split('\n')[c.line]}`, c.name);
    assert.deepEqual(v.editorSelection, [v.editor.split('\n').slice(0, c.line).join('\n').length + 2, v.editor.split('\n').slice(0, c.line).join('\n').length + 2], c.name);
    await undo(page);
    assert.equal((await readViews(page)).raw === c.doc, true, `${c.name}: one undo takes it back`);
  }
});

// The code view takes a typed key's text once the keys pause; what comes inside that gap: a focus
// on the code view or a find in the code target takes it at once, a later key replaces the
// request, and a switch to another document drops it.
test('a key typed in the editor reaches the code view after its frames, whatever comes inside the gap', async () => {
  const cases = [
    ['focus on the code view', 'focus', '\u00ffc1redX', '\u00ffc1redX'],
    ['a find in the code target', 'find', '\u00ffc1redX', '\u00ffc1redX'],
    ['a second key', 'key', '\u00ffc1redXY', '\u00ffc1redXY'],
    ['a switch to another document', 'switch', 'other', '\u00ffc1redX'],
  ];
  for (const [name, action, codeAfter, rawOfFirst] of cases) {
    await loadDocument(page, '\u00ffc1red');
    await focusEditorAt(page);
    const gap = await page.evaluate(async (what) => {
      const views = await import('/src/syncViews.js');
      const store = await import('/src/state.js');
      const find = await import('/src/findMenu.js');
      const code = document.getElementById('codeText');
      const first = store.getActiveDocument().id;
      if (what === 'find') {
        find.openFindReplaceDialog('find');
        const input = document.querySelector('.fr-find-input');
        input.value = 'redX';
        input.dispatchEvent(new Event('input', { bubbles: true }));
        document.querySelector('input[name="frTarget"][value="code"]').checked = true;
        document.getElementById('editorText').focus();
      }
      document.execCommand('insertText', false, 'X');
      const queued = views.isCodeSyncAfterFrameQueued();
      const codeInGap = code.value;
      let other = null;
      let found = null;
      if (what === 'focus') code.focus();
      if (what === 'key') document.execCommand('insertText', false, 'Y');
      if (what === 'switch') {
        other = store.createDocument({ content: 'other' }).id;
        views.activateDocumentInViews(other);
      }
      if (what === 'find') {
        // a hit answers at once; without one the find would wait on its alert
        const answer = find.findNext();
        const marker = find.getFindMarker();
        found = marker ? { target: marker.target, start: marker.start, end: marker.end, answer: await answer } : null;
        find.closeFindReplaceWindow();
      }
      const codeAtOnce = code.value;
      while (views.isCodeSyncAfterFrameQueued()) await new Promise((resolve) => requestAnimationFrame(resolve));
      const result = { queued, codeInGap, codeAtOnce, found, codeAfter: code.value, rawOfFirst: store.listDocuments().find((doc) => doc.id === first).documentText };
      if (other) {
        views.activateDocumentInViews(first);
        result.codeBack = code.value;
        store.closeDocument(other);
      }
      return result;
    }, action);
    assert.equal(gap.queued, true, `${name}: the code view waits for the frame`);
    assert.equal(gap.codeInGap, '\u00ffc1red', `${name}: the key's frame leaves the code view as it was`);
    if (action === 'focus' || action === 'find') assert.equal(gap.codeAtOnce, '\u00ffc1redX', `${name}: the text is taken at once`);
    if (action === 'find') assert.deepEqual(gap.found, { target: 'code', start: 3, end: 7, answer: true }, `${name}: the typed key is found`);
    assert.equal(gap.codeAfter, codeAfter, `${name}: the code view after the frame`);
    assert.equal(gap.rawOfFirst, rawOfFirst, `${name}: the typed document`);
    if (action === 'switch') assert.equal(gap.codeBack, '\u00ffc1redX', `${name}: back on the typed document`);
  }
});

// Keys a frame or two apart give the code view a new value only when they pause, or when the
// code view has not shown them for the longest lag; each value it takes is the text of that moment.
test('the code view takes a burst of typed keys when it pauses, and a long burst while it goes on', async () => {
  await loadDocument(page, 'ab');
  await focusEditorAt(page, 2);
  const run = await page.evaluate(async () => {
    const views = await import('/src/syncViews.js');
    const { state } = await import('/src/state.js');
    const code = document.getElementById('codeText');
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const takes = [];
    const keys = [];
    const onTake = () => takes.push({ at: performance.now(), inStep: code.value === state.rawCode, keysBefore: keys.length });
    window.addEventListener('glsm-code-view-took-key', onTake);
    const began = performance.now();
    while (performance.now() - began < 1600) {
      document.execCommand('insertText', false, 'abcdefghij'[keys.length % 10]);
      keys.push(performance.now());
      await frame();
      await frame();
    }
    const last = keys.length;
    while (views.isCodeSyncAfterFrameQueued()) await frame();
    window.removeEventListener('glsm-code-view-took-key', onTake);
    return { takes, keys: last, gaps: keys.slice(1).map((t, i) => t - keys[i]), after: code.value === state.rawCode, length: state.rawCode.length };
  });
  assert.equal(run.length, 2 + run.keys, 'every key typed');
  assert.ok(run.takes.every((take) => take.inStep), 'each value the code view took was the text of its moment');
  assert.equal(run.after, true, 'after the burst the code view holds the text');
  assert.ok(run.takes.length >= 2, `${run.takes.length} values`);
  const during = run.takes.filter((take) => take.keysBefore < run.keys);
  assert.ok(during.length >= 1, 'the code view followed while the keys went on');
  // keys closer than the pause give no value of their own
  if (Math.max(...run.gaps) < 150) assert.ok(during.length <= Math.ceil(1600 / 700) + 1, `${during.length} values in ${run.keys} keys`);
});

// A typed key's document counts reach the status bar after the key's frame, its release before
// that frame as well; a key and a switch to another document inside that gap leave the counts of
// the document shown, and back on the typed one its own.
test('the status bar\'s counts after typed keys, whatever comes inside the gap', async () => {
  await loadDocument(page, 'abc');
  await focusEditorAt(page, 3);
  const counts = () => page.evaluate(() => document.querySelector('#statusSlots [data-slot="length"]').textContent);
  await page.keyboard.type('d');
  await waitUntil(page, () => document.querySelector('#statusSlots [data-slot="length"]').textContent.startsWith('문서:4자'));
  await holdFrames(page);
  let other;
  try {
    await page.keyboard.type('e');
    // the key's release came before its frame too: it draws no status there either
    assert.equal(await counts(), '문서:4자 / 1행', 'no counts before the key\'s frame');
    other = await page.evaluate(async () => {
      const store = await import('/src/state.js');
      const views = await import('/src/syncViews.js');
      const id = store.createDocument({ content: 'xy\nz' }).id;
      views.activateDocumentInViews(id);
      return id;
    });
  } finally {
    await releaseFrames(page);
  }
  await waitFrames(page, 3);
  assert.equal(await counts(), '문서:4자 / 2행', 'the document switched to');
  const first = await page.evaluate(async (id) => {
    const store = await import('/src/state.js');
    const views = await import('/src/syncViews.js');
    const typed = store.listDocuments().find((doc) => doc.id !== id && doc.documentText.startsWith('abc')).id;
    views.activateDocumentInViews(typed);
    store.closeDocument(id);
    return store.getActiveDocument().documentText;
  }, other);
  assert.equal(first, 'abcde');
  await waitFrames(page, 3);
  assert.equal(await counts(), '문서:5자 / 1행', 'back on the typed document');
});

// In a long document the keys that add or remove a line draw the counts after their frame too (a
// line break typed in the editor is the two units of its code in the raw code).
test('a long document\'s counts follow Enter, Backspace and Delete after the key\'s frame', async () => {
  await loadDocument(page, Array.from({ length: 3000 }, (_, i) => `row ${i} of the long table`).join('\n'));
  assert.equal(await page.evaluate(async () => (await import('/src/largeTextMode.js')).isLargeTextModeActive()), true);
  const counts = () => page.evaluate(() => document.querySelector('#statusSlots [data-slot="length"]').textContent);
  const length = await page.evaluate(async () => (await import('/src/state.js')).state.rawCode.length);
  const shows = (units) => waitUntil(page, (text) => document.querySelector('#statusSlots [data-slot="length"]').textContent.startsWith(text),
    `문서:${units.toLocaleString('en-US')}자`);
  await shows(length);
  let shown = await counts();
  await page.evaluate(() => {
    const editor = document.getElementById('editorText');
    editor.focus();
    const at = editor.value.indexOf('row 1500');
    editor.setSelectionRange(at, at);
  });
  for (const [key, units] of [['Enter', length + 2], ['Backspace', length], ['Delete', length - 1]]) {
    await holdFrames(page);
    let inGap;
    try {
      await page.keyboard.press(key);
      inGap = await counts();
    } finally {
      await releaseFrames(page);
    }
    assert.equal(inGap, shown, `${key}: no counts before the key's frame`);
    await shows(units);
    shown = await counts();
  }
});

test('a code-view edit turns real line feeds into \\n; Enter in either view inserts \\n', async () => {
  await loadDocument(page, 'a\nb\nc');
  let v = await readViews(page);
  assert.equal(v.code, 'a\nb\nc', 'the code view shows the raw code as stored');
  await focusCodeAt(page, 1);
  await page.keyboard.press('Enter');
  v = await readViews(page);
  assert.equal(v.raw, 'a\\n\nb\nc', 'Enter adds a literal; the other real line feeds stay');
  assert.deepEqual(v.codeSelection, [3, 3]);
  await focusCodeAt(page, v.code.length);
  await page.keyboard.type('Z');
  v = await readViews(page);
  assert.equal(v.raw, 'a\\n\\nb\\ncZ', 'typing rewrites every real line feed');
  assert.deepEqual(v.codeSelection, [v.code.length, v.code.length], 'the caret stays after the typed character');
  assert.equal(v.editor, 'a\n\nb\ncZ');
  await focusEditorAt(page, 1);
  await page.keyboard.press('Enter');
  v = await readViews(page);
  assert.equal(v.raw, 'a\\n\\n\\nb\\ncZ');
  assert.equal(v.editor, 'a\n\n\nb\ncZ');
});

test('typed colour code and \\n are raw code', async () => {
  await loadDocument(page, 'ab');
  await focusEditorAt(page);
  await page.keyboard.type('\u00ffc1x', { delay: 20 });
  let v = await readViews(page);
  assert.deepEqual([v.raw, v.editor, v.editorSelection], ['ab\u00ffc1x', 'abx', [3, 3]]);
  await focusEditorAt(page, 1);
  await page.keyboard.type('\\n');
  v = await readViews(page);
  assert.equal(v.raw, 'a\\nb\u00ffc1x');
  assert.equal(v.editor, 'a\nbx');
  assert.deepEqual(v.editorSelection, [2, 2]);

  // in a document with no text yet, and in one of blanks only, the typed code waits for the next character
  for (const start of ['', '  ']) {
    await loadDocument(page, start);
    await focusEditorAt(page);
    await page.keyboard.type('\u00ffc1', { delay: 20 });
    assert.equal((await readViews(page)).raw, `${start}\u00ffc1`);
    await page.keyboard.type('X');
    v = await readViews(page);
    assert.deepEqual([v.raw, v.editor, v.editorSelection], [`${start}\u00ffc1X`, `${start}X`, [start.length + 1, start.length + 1]]);
    const color = await page.evaluate(async (at) => (await import('/src/rawCodeModel.js'))
      .activeColorAtVisibleOffset((await import('/src/state.js')).state.rawCode, at), start.length);
    assert.equal(color, '\u00ffc1', 'X takes colour 1');
  }
  // a code that was there before the typing is stale: the first typed character does not take it
  await loadDocument(page, '  \u00ffc1');
  await focusEditorAt(page);
  await page.keyboard.type('X');
  assert.equal((await readViews(page)).raw, '  X');
});

test('Tab inserts a TAB in the editor, none in the code view, none when an earlier handler took it', async () => {
  await loadDocument(page, 'ab');
  await focusEditorAt(page, 1);
  await page.keyboard.press('Tab');
  let v = await readViews(page);
  assert.equal(v.raw, 'a\tb');
  const message = () => page.evaluate(async () => (await import('/src/statusBar.js')).getStatusSlot('message').value);
  await page.evaluate(async () => (await import('/src/statusBar.js')).setStatusMessage(''));
  await focusCodeAt(page, 0);
  await page.keyboard.press('Tab');
  v = await readViews(page);
  assert.equal(v.raw, 'a\tb');
  assert.equal(await message(), 'Tab 이동은 비활성화됨');
  // shown again at once after a reset, past the repeat rule
  await page.evaluate(async () => (await import('/src/statusBar.js')).setStatusMessage(''));
  await page.keyboard.press('Tab');
  assert.equal(await message(), 'Tab 이동은 비활성화됨');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'codeText', 'Tab does not move the focus');
  // a tool window's capture-phase handler that takes Tab
  await page.evaluate(() => {
    window.__takeTab = (event) => { if (event.key === 'Tab') event.preventDefault(); };
    document.addEventListener('keydown', window.__takeTab, true);
  });
  await focusEditorAt(page, 0);
  await page.keyboard.press('Tab');
  v = await readViews(page);
  assert.equal(v.raw, 'a\tb');
  await page.evaluate(() => document.removeEventListener('keydown', window.__takeTab, true));
});

test('a code-view composition that commits a line break shows the stored code at once', async () => {
  const cases = [
    // [name, text being composed, text committed]
    ['a commit that ends in a line break', '가', '가\n'],
    ['a line break inside the composition', '가\n나', '가\n나'],
  ];
  for (const [name, composing, composed] of cases) {
    await loadDocument(page, 'ab');
    await focusCodeAt(page);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Input.imeSetComposition', { text: composing, selectionStart: composing.length, selectionEnd: composing.length });
    await cdp.send('Input.insertText', { text: composed });
    const stored = `ab${composed.replace('\n', '\\n')}`;
    // the commit runs after the composition's end
    await waitUntil(page, async (want) => (await import('/src/state.js')).state.rawCode === want, stored);
    const v = await readViews(page);
    assert.equal(v.raw, stored, name);
    assert.equal(v.code, stored, `${name}: no real line break in the code view`);
    assert.deepEqual(v.codeSelection, [stored.length, stored.length], name);
    await cdp.detach();
  }
});

test('the command path: one step, both views, the label in the event; no change, no event', async () => {
  await loadDocument(page, 'abc');
  const events = await collectEvents(page, 'glsm-document-view-synced');
  const changed = await page.evaluate(async () => {
    const views = await import('/src/syncViews.js');
    return views.applyDocumentTextAction('a\r\nbc', { label: '텍스트 정리', actionType: 'cleanup' });
  });
  assert.equal(changed, true);
  let v = await readViews(page);
  assert.deepEqual([v.raw, v.editor, v.code, v.undo], ['a\nbc', 'a\nbc', 'a\nbc', 1]);
  let list = await events();
  assert.equal(list.length, 1);
  assert.equal(list[0].reason, '텍스트 정리');
  assert.equal(list[0].input, false);
  const unchanged = await page.evaluate(async () => {
    const views = await import('/src/syncViews.js');
    return views.applyDocumentTextAction('a\rbc', { label: '텍스트 정리' });
  });
  assert.equal(unchanged, false);
  list = await events();
  assert.equal(list.length, 1, 'no event for no change');
  v = await readViews(page);
  assert.equal(v.undo, 1);
  const status = await page.evaluate(() => document.getElementById('statusBar').textContent);
  assert.match(status, /텍스트 정리: 변경 없음/);
  // dirty false leaves a clean document clean
  await page.evaluate(async () => {
    const views = await import('/src/syncViews.js');
    views.setDocumentContent('x', { source: 'session', dirty: false });
    views.applyDocumentTextAction('y', { label: '저장 전 색상코드 정리', dirty: false });
  });
  const dirty = await page.evaluate(async () => (await import('/src/state.js')).state.dirty);
  assert.equal(dirty, false);
  // a command's known change is taken as it stands when it puts no CR in, and the text is still
  // normalised when it does; undo goes back through both
  const known = await page.evaluate(async () => {
    const views = await import('/src/syncViews.js');
    const { state } = await import('/src/state.js');
    views.setDocumentContent('abc', { source: 'session' });
    const texts = [];
    views.applyDocumentTextAction('aXYc', { label: '붙여넣기', change: { start: 1, removedEnd: 2, insertedLength: 2, inserted: 'XY' } });
    texts.push(state.rawCode);
    views.applyDocumentTextAction('aX\r\nYc', { label: '붙여넣기', change: { start: 1, removedEnd: 3, insertedLength: 4, inserted: 'X\r\nY' } });
    texts.push(state.rawCode);
    return texts;
  });
  assert.deepEqual(known, ['aXYc', 'aX\nYc']);
  await undo(page);
  assert.equal((await readViews(page)).raw, 'aXYc');
  await undo(page);
  v = await readViews(page);
  assert.deepEqual([v.raw, v.editor], ['abc', 'abc']);
});

test('large-document mode by raw length, visible length and lines, and back', async () => {
  const cases = [
    ['raw', '\u00ffc1'.repeat(11666) + 'ab'],
    ['visible', 'v'.repeat(15000)],
    ['lines', '\n'.repeat(999)],
  ];
  for (const [name, content] of cases) {
    await loadDocument(page, content);
    const paused = await page.evaluate(() => {
      const code = document.getElementById('codeText');
      const notice = document.querySelector('.code-pane-large-pause-notice');
      return {
        large: document.body.classList.contains('large-text-mode'),
        readOnly: code.readOnly,
        value: code.value,
        notice: notice && !notice.hidden ? notice.textContent : '',
        status: document.getElementById('statusBar').textContent,
      };
    });
    assert.equal(paused.large, true, name);
    assert.equal(paused.readOnly, true, name);
    assert.equal(paused.value, '', name);
    assert.match(paused.notice, /대용량 모드에서는 입력 지연을 줄이기 위해/, name);
    assert.match(paused.notice, /전체 문자 수 : 35,000자 이상/, name);
    assert.match(paused.status, /Live 중지 \(대용량모드\)/, name);
  }
  // an edit that brings the document under the limits: off after the exact analysis
  await page.evaluate(() => {
    const editor = document.getElementById('editorText');
    editor.focus();
    editor.setSelectionRange(0, editor.value.length);
  });
  await page.keyboard.press('Backspace');
  await page.keyboard.type('s');
  let state = await page.evaluate(() => document.body.classList.contains('large-text-mode'));
  assert.equal(state, true, 'typing keeps the mode until the exact analysis');
  await waitUntil(page, () => !document.body.classList.contains('large-text-mode'));
  state = await page.evaluate(() => ({
    large: document.body.classList.contains('large-text-mode'),
    code: document.getElementById('codeText').value,
    readOnly: document.getElementById('codeText').readOnly,
    wrap: document.getElementById('codeText').getAttribute('wrap'),
  }));
  assert.deepEqual(state, { large: false, code: 's', readOnly: false, wrap: 'soft' });
});

test('the paused code view refuses focus, clicks and keys', async () => {
  await loadDocument(page, 'v'.repeat(15000));
  const codeStatus = () => page.evaluate(async () => (await import('/src/statusBar.js')).getStatusSlot('codeMessage').value);
  const resetCodeStatus = () => page.evaluate(async () => (await import('/src/statusBar.js')).setCodeStatusMessage('준비됨'));
  const active = () => page.evaluate(() => document.activeElement && document.activeElement.id);
  await focusEditorAt(page, 0);
  await resetCodeStatus();
  // a real click in the middle of the paused view
  const box = await page.locator('#codeText').boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  assert.equal(await active(), 'editorText');
  assert.equal(await codeStatus(), 'Live 중지 (대용량모드)');
  await page.keyboard.type('x');
  assert.equal((await readViews(page)).raw.length, 15001, 'the next key reaches the editor');

  await resetCodeStatus();
  await page.evaluate(() => document.getElementById('codeText').focus());
  assert.equal(await active(), 'editorText');
  assert.equal(await codeStatus(), 'Live 중지 (대용량모드)');
});

test('large mode: a burst of typing is one step after 1.1 s; a switch records it first', async () => {
  const big = 'k'.repeat(40000);
  await loadDocument(page, big);
  await focusEditorAt(page, 100);
  await page.keyboard.type('xyz', { delay: 30 });
  let v = await readViews(page);
  assert.equal(v.undo, 0, 'recorded after the burst');
  assert.equal(v.raw.slice(100, 103), 'xyz');
  await stepsRecorded(page);
  v = await readViews(page);
  assert.equal(v.undo, 1);
  await page.keyboard.type('q');
  // switching documents right away keeps the typing step
  const result = await page.evaluate(async () => {
    const store = await import('/src/state.js');
    const views = await import('/src/syncViews.js');
    const first = store.getActiveDocumentId();
    const other = store.createDocument({ content: 'other' });
    store.setActiveDocumentId(first);
    views.activateDocumentInViews(other.id);
    views.activateDocumentInViews(first);
    return { undo: store.state.undoStack.length, raw: store.state.rawCode.slice(100, 104) };
  });
  assert.deepEqual(result, { undo: 2, raw: 'xyzq' });
  // typing then a command within 1.1 s: the typing step comes first
  await focusEditorAt(page, 0);
  await page.keyboard.type('m');
  await page.evaluate(async () => {
    const { state } = await import('/src/state.js');
    const views = await import('/src/syncViews.js');
    views.applyDocumentTextAction(state.rawCode + '!', { label: '입력' });
  });
  v = await readViews(page);
  assert.equal(v.undo, 4);
  await page.evaluate(async () => {
    const store = await import('/src/state.js');
    for (const doc of store.listDocuments()) if (doc.documentText === 'other') store.closeDocument(doc.id);
  });
});

test('large mode: typed, deleted and pasted changes undo and redo to the exact texts, their steps holding no whole copy', async () => {
  const line = '\u00ffc1Item \u00ffc0Defense: 100\n';
  const big = line.repeat(2000);
  await loadDocument(page, big);
  await focusEditorAt(page, 500);
  const texts = [big];
  const settle = async () => {
    await stepsRecorded(page);
    texts.push((await readViews(page)).raw);
  };
  await page.keyboard.type('xyz', { delay: 30 });
  await settle();
  await page.keyboard.press('Backspace');
  texts.push((await readViews(page)).raw);
  await page.keyboard.press('Enter');
  texts.push((await readViews(page)).raw);
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', 'pasted piece');
    document.getElementById('editorText').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  texts.push((await readViews(page)).raw);
  const history = await page.evaluate(async () => {
    const { state } = await import('/src/state.js');
    return state.undoStack.map((step) => [step.undoStorage || 'full', typeof step.beforeRawCode, typeof step.afterRawCode]);
  });
  assert.equal(history.length, texts.length - 1);
  for (const step of history) assert.deepEqual(step, ['delta', 'undefined', 'undefined']);
  for (let n = 1; n < texts.length; n += 1) assert.notEqual(texts[n], texts[n - 1], `change ${n}`);
  assert.ok(texts.at(-1).includes('pasted piece'));
  for (let n = texts.length - 2; n >= 0; n -= 1) {
    await undo(page);
    const v = await readViews(page);
    assert.equal(v.raw, texts[n], `undo to text ${n}`);
  }
  for (let n = 1; n < texts.length; n += 1) {
    await page.evaluate(async () => {
      const store = await import('/src/state.js');
      const views = await import('/src/syncViews.js');
      store.restoreRedo();
      views.syncTextAreasFromState('다시 실행', { forceOverlay: true });
    });
    assert.equal((await readViews(page)).raw, texts[n], `redo to text ${n}`);
  }
});

test('the code status is reset only when the pause changes; a code-view composition is kept when the view pauses', async () => {
  await loadDocument(page, 'small');
  await page.evaluate(async () => {
    const bar = await import('/src/statusBar.js');
    bar.setCodeStatusMessage('검색 중', { type: 'info' });
    const views = await import('/src/syncViews.js');
    views.applyDocumentTextAction('smaller', { label: '텍스트 정리' });
  });
  let status = await page.evaluate(() => document.getElementById('codeStatusSlots').textContent);
  assert.match(status, /검색 중/, 'a re-analysis without a pause change leaves the code status alone');

  // a composition in the code view that makes the document large is recorded before the view empties
  const base = `${'\u00ffc1k'.repeat(8749)}kkk`; // 34,999 raw units, 8,752 visible
  await loadDocument(page, base);
  await focusCodeAt(page);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.imeSetComposition', { text: '한', selectionStart: 1, selectionEnd: 1 });
  await waitUntil(page, async () => document.body.classList.contains('large-text-mode')
    && (await import('/src/state.js')).state.undoStack.length === 1);
  const v = await readViews(page);
  status = await page.evaluate(() => ({
    large: document.body.classList.contains('large-text-mode'),
    text: document.getElementById('codeStatusSlots').textContent,
  }));
  assert.equal(status.large, true);
  assert.match(status.text, /Live 중지/);
  assert.equal(v.raw, `${base}한`);
  assert.equal(v.code, '');
  assert.equal(v.undo, 1, 'the composition became an undo step');
  await cdp.send('Input.insertText', { text: '' }).catch(() => {});
  await cdp.detach();
});

async function paste(page, id, text, html = '') {
  await page.evaluate(({ target, plain, markup }) => {
    const dt = new DataTransfer();
    dt.setData('text/plain', plain);
    if (markup) dt.setData('text/html', markup);
    document.getElementById(target).dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
  }, { target: id, plain: text, markup: html });
}

test('paste: code view converts line feeds and puts the caret after the fragment; same text over a selection changes nothing', async () => {
  await loadDocument(page, 'a\nb');
  await focusCodeAt(page, 2);
  await paste(page, 'codeText', 'X\nY');
  let v = await readViews(page);
  assert.equal(v.raw, 'a\\nX\\nYb');
  assert.deepEqual(v.codeSelection, [7, 7]);
  assert.equal(v.undo, 1);
  await loadDocument(page, 'hello');
  await page.evaluate(() => { const e = document.getElementById('editorText'); e.focus(); e.setSelectionRange(1, 3); });
  await paste(page, 'editorText', 'el');
  v = await readViews(page);
  assert.deepEqual([v.raw, v.undo, v.editorSelection], ['hello', 0, [3, 3]]);
  const status = await page.evaluate(() => document.getElementById('statusBar').textContent);
  assert.match(status, /붙여넣기: 변경 없음/);
  // a pasted colour code stays a colour code
  await focusEditorAt(page, 5);
  await paste(page, 'editorText', '\u00ffc1red');
  v = await readViews(page);
  assert.deepEqual([v.raw, v.editor, v.editorSelection], ['hello\u00ffc1red', 'hellored', [8, 8]]);
});

test('redo of a paste puts the caret after the pasted text again, in either view and over a selection', async () => {
  const cases = [
    // [view, document, selection, pasted text, caret after the paste]
    ['editorText', 'hello world', [6, 6], 'big ', 10],
    ['editorText', 'hello world', [0, 5], 'hey', 3],
    ['editorText', 'ab', [1, 1], 'X\nY', 4],
    ['codeText', 'abc', [1, 1], 'XY', 3],
  ];
  for (const [id, doc, [start, end], text, caret] of cases) {
    const label = `${id} ${JSON.stringify(text)} over ${start}-${end}`;
    await loadDocument(page, doc);
    await page.evaluate(([target, s, e]) => {
      const el = document.getElementById(target);
      el.focus();
      el.setSelectionRange(s, e);
    }, [id, start, end]);
    await paste(page, id, text);
    const selection = async () => (id === 'editorText' ? (await readViews(page)).editorSelection : (await readViews(page)).codeSelection);
    assert.deepEqual(await selection(), [caret, caret], label);
    const pasted = (await readViews(page)).raw;
    await page.keyboard.press('Control+z');
    assert.equal((await readViews(page)).raw, doc, `${label}: undone`);
    await page.keyboard.press('Control+y');
    assert.equal((await readViews(page)).raw, pasted, `${label}: redone`);
    assert.deepEqual(await selection(), [caret, caret], `${label}: the caret after redo`);
  }
});

test('switching to an unknown document returns false; undo restores a clamped selection', async () => {
  await loadDocument(page, 'abc');
  const switched = await page.evaluate(async () => (await import('/src/syncViews.js')).activateDocumentInViews('doc-none'));
  assert.equal(switched, false);
  await focusEditorAt(page, 3);
  await page.keyboard.type('def');
  await page.evaluate(async () => {
    const views = await import('/src/syncViews.js');
    views.applyDocumentTextAction('x', { label: '텍스트 정리' });
  });
  await undo(page);
  const v = await readViews(page);
  assert.equal(v.raw, 'abcdef');
  assert.ok(v.editorSelection[1] <= v.editor.length);
});

test('explicit default colour: a re-projection puts ÿc0 in front without an undo step', async () => {
  await loadDocument(page, '  abc');
  await page.evaluate(async () => {
    const store = await import('/src/state.js');
    store.getActiveDocument().selection = { code: { start: 4, end: 4 }, editor: { start: 0, end: 0 } };
    const prefs = await import('/src/preferences.js');
    prefs.setPreferences({ ...prefs.getPreferences(), codePaneExplicitDefaultColor: true });
    (await import('/src/syncViews.js')).syncTextAreasFromState('환경설정 변경');
  });
  const result = await page.evaluate(async () => {
    const store = await import('/src/state.js');
    return { raw: store.state.rawCode, undo: store.state.undoStack.length, code: store.getActiveDocument().selection.code };
  });
  assert.equal(result.raw, '  \u00ffc0abc');
  assert.equal(result.undo, 0);
  assert.deepEqual([result.code.start, result.code.end], [7, 7], 'a stored code caret after the insertion moves three places');
  await page.evaluate(async () => {
    const prefs = await import('/src/preferences.js');
    prefs.setPreferences({ ...prefs.getPreferences(), codePaneExplicitDefaultColor: false });
  });
});

// ---------------------------------------------------------------------------
// Large-document editor: click and scroll position kept through a composition commit
// ---------------------------------------------------------------------------

// Lines of uneven glyph widths, enough of them for large-document mode.
function pointerDocument() {
  const lines = [];
  for (let i = 0; i < 1200; i += 1) lines.push(`row ${String(i).padStart(4, '0')} ` + 'iWm.l'.repeat(3 + (i % 9)));
  return lines.join('\n');
}

async function editorBox(page) {
  return page.evaluate(() => {
    const r = document.getElementById('editorText').getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height };
  });
}

async function editorState(page) {
  return page.evaluate(() => {
    const e = document.getElementById('editorText');
    return { caret: e.selectionStart, end: e.selectionEnd, top: e.scrollTop, left: e.scrollLeft };
  });
}

async function setEditorScroll(page, top, left = 0) {
  await page.evaluate(([t, l]) => {
    const e = document.getElementById('editorText');
    e.scrollTop = t;
    e.scrollLeft = l;
  }, [top, left]);
}

// Waits until the document holds `text` at `at` (a composition a press committed).
const committed = (page, at, text) => waitUntil(page, async ([i, t]) => (await import('/src/state.js')).state.rawCode.slice(i, i + t.length) === t, [at, text]);

// The guards that hold a scroll position after a press act at once, after the task, in the next
// frame and at scroll events for 260 ms. A test that shows a position is kept (nothing moves it)
// lets two frames and that time pass.
const pastScrollGuards = (page) => page.evaluate(() => new Promise((resolve) => {
  requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 300)));
}));

// Waits until a press no longer counts as following a composition (750 ms after its end).
const pastRecentComposition = (page) => waitUntil(page, async () => {
  const { lastLargeCompositionEndAt } = (await import('/src/syncViews.js')).getViewInputDebugState();
  return performance.now() - (lastLargeCompositionEndAt || 0) > 800;
});

// Waits until the editor is scrolled past `min` and stays put for three frames (a wheel turn).
const scrollSettled = (page, min) => page.evaluate((least) => new Promise((resolve, reject) => {
  const e = document.getElementById('editorText');
  let last = -1;
  let still = 0;
  const deadline = performance.now() + 20000;
  const step = () => {
    if (e.scrollTop > least && e.scrollTop === last) still += 1;
    else still = 0;
    last = e.scrollTop;
    if (still >= 3) resolve(e.scrollTop);
    else if (performance.now() > deadline) reject(new Error(`the editor stayed at ${e.scrollTop}`));
    else requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
}), min);

// Where a plain click (nothing composed) puts the caret, the editor scrolled to `top`.
async function nativeClickOffset(page, top, x, y) {
  await focusEditorAt(page, 0);
  await setEditorScroll(page, top);
  await page.mouse.click(x, y);
  await pastScrollGuards(page);
  const s = await editorState(page);
  assert.equal(s.top, top, 'a plain click keeps the scroll');
  return s.caret;
}

test('large mode: a click while composing commits first and puts the caret under the press point', async () => {
  const doc = pointerDocument();
  await loadDocument(page, doc);
  assert.equal(await page.evaluate(() => document.body.classList.contains('large-text-mode')), true);
  const box = await editorBox(page);
  const cdp = await page.context().newCDPSession(page);
  const points = [[box.x + 60, box.y + 40], [box.x + 181, box.y + 120], [box.x + 247, box.y + 200], [box.x + 700, box.y + 90]];
  for (const [x, y] of points) {
    const top = 4000;
    await loadDocument(page, doc);
    const expected = await nativeClickOffset(page, top, x, y);
    // compose at the start of the first line wholly in sight
    const lineStart = await page.evaluate((t) => {
      const e = document.getElementById('editorText');
      const style = getComputedStyle(e);
      const row = Math.ceil((t - parseFloat(style.paddingTop)) / parseFloat(style.lineHeight));
      let at = 0;
      for (let r = 0; r < row; r += 1) at = e.value.indexOf('\n', at) + 1;
      return at;
    }, top);
    await loadDocument(page, doc);
    await focusEditorAt(page, lineStart);
    await setEditorScroll(page, top);
    await cdp.send('Input.imeSetComposition', { text: '가', selectionStart: 1, selectionEnd: 1 });
    await cdp.send('Input.imeSetComposition', { text: '각', selectionStart: 1, selectionEnd: 1 });
    await page.mouse.click(x, y);
    await committed(page, lineStart, '각');
    await pastScrollGuards(page);
    const s = await editorState(page);
    const v = await readViews(page);
    assert.equal(v.raw.slice(lineStart, lineStart + 1), '각', 'the press committed the composition');
    assert.equal(v.raw.length, doc.length + 1);
    const shifted = expected + (lineStart <= expected ? 1 : 0);
    assert.deepEqual([s.caret, s.end], [shifted, shifted], `caret under (${x}, ${y})`);
    assert.equal(s.top, top, 'the scroll position is kept');
  }
  await cdp.send('Input.insertText', { text: '' }).catch(() => {});
  await cdp.detach();
});

// Stand-in for a re-render that loses the editor's scroll position when a commit rewrites it.
async function loseScrollAtNextCommit(page) {
  await page.evaluate(() => {
    window.addEventListener('glsm-editor-composition-sync', () => {
      const e = document.getElementById('editorText');
      e.scrollTop = 0;
      e.scrollLeft = 0;
    }, { once: true });
  });
}

async function intentAt(page) {
  return page.evaluate(async () => {
    const views = await import('/src/syncViews.js');
    return views.getViewInputDebugState().pointerIntent;
  });
}

// The views' own scroll and pointer guards, for an editor control that holds the whole document
// (the views page without the large-document viewport, which keeps its own window steady).
async function withoutViewport(body) {
  const saved = page;
  page = await openViewsPage(b, '/__fixtures/views.html');
  try {
    await body();
  } finally {
    await page.close();
    page = saved;
  }
}

test('large mode: the scroll position the user wheeled to survives a commit that loses it', () => withoutViewport(async () => {
  const doc = pointerDocument();
  const box = await editorBox(page);
  const [x, y] = [box.x + 200, box.y + 150];
  await loadDocument(page, doc);
  await focusEditorAt(page, 20);
  await setEditorScroll(page, 0);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.imeSetComposition', { text: '한', selectionStart: 1, selectionEnd: 1 });
  await page.mouse.move(x, y);
  await page.mouse.wheel(0, 3000);
  await scrollSettled(page, 1000);
  const wheeled = (await editorState(page)).top;
  assert.ok(wheeled > 1000, 'the wheel scrolled the editor');
  await loseScrollAtNextCommit(page);
  await page.mouse.down();
  const intent = await intentAt(page);
  assert.equal(intent && intent.remembered, true, 'the press keeps the remembered position');
  assert.equal(intent.keep.top, wheeled);
  await page.mouse.up();
  await committed(page, 20, '한');
  await pastScrollGuards(page);
  const s = await editorState(page);
  const v = await readViews(page);
  assert.equal(v.raw.slice(20, 21), '한', 'committed by the press');
  assert.equal(s.top, wheeled, 'the editor stays where the user scrolled');
  const onScreen = s.caret;
  // the same click without a composition, at the same position
  await loadDocument(page, doc);
  const expected = await nativeClickOffset(page, wheeled, x, y);
  assert.equal(onScreen, expected + 1, 'the caret lies under the press point');
  await cdp.send('Input.insertText', { text: '' }).catch(() => {});
  await cdp.detach();
}));

test('large mode: a press on the scroll-bar band remembers the scrolling that follows; plain clicks record no intent', () => withoutViewport(async () => {
  const doc = pointerDocument();
  const box = await editorBox(page);
  await loadDocument(page, doc);
  await focusEditorAt(page, 30);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.imeSetComposition', { text: '나', selectionStart: 1, selectionEnd: 1 });
  // the vertical bar's band (12 px wide when the bar takes no room)
  await page.mouse.move(box.x + box.w - 4, box.y + 100);
  await page.mouse.down();
  assert.equal(await intentAt(page), null, 'a press on the scroll bar is no click on the text');
  await setEditorScroll(page, 5000);
  await page.mouse.up();
  let v = await readViews(page);
  assert.equal(v.raw.slice(30, 31), '나', 'the press on the bar committed the composition');
  await page.mouse.move(box.x + 150, box.y + 80);
  await page.mouse.down();
  const intent = await intentAt(page);
  assert.deepEqual(intent && [intent.remembered, intent.keep.top], [true, 5000]);
  await page.mouse.up();
  await pastScrollGuards(page);
  assert.equal((await editorState(page)).top, 5000);
  // long after any composition: no intent
  await pastRecentComposition(page);
  await page.mouse.down();
  assert.equal(await intentAt(page), null);
  await page.mouse.up();
  // scrolling outside a user-scroll window is not remembered as the user's
  await waitUntil(page, async () => performance.now() > (await import('/src/syncViews.js')).getViewInputDebugState().userScrollWindowUntil);
  await setEditorScroll(page, 100);
  await waitFrames(page, 2); // the scroll event comes with the next frame
  const remembered = await page.evaluate(async () => (await import('/src/syncViews.js')).getViewInputDebugState().rememberedUserScroll);
  assert.equal(remembered.top, 5000);
  v = await readViews(page);
  assert.equal(v.raw.length, doc.length + 1);
  await cdp.send('Input.insertText', { text: '' }).catch(() => {});
  await cdp.detach();
}));

test('large mode: the kept scroll position gives way to a wheel turn', async () => {
  const doc = pointerDocument();
  const box = await editorBox(page);
  await loadDocument(page, doc);
  await focusEditorAt(page, 40);
  await setEditorScroll(page, 0);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.imeSetComposition', { text: '다', selectionStart: 1, selectionEnd: 1 });
  await loseScrollAtNextCommit(page);
  await page.mouse.move(box.x + 150, box.y + 80);
  await page.mouse.down();
  await page.mouse.up();
  // at once, inside the guard time
  await page.mouse.wheel(0, 600);
  await waitUntil(page, () => document.getElementById('editorText').scrollTop >= 500);
  const s = await editorState(page);
  assert.ok(s.top >= 500, `the wheel moved the editor (${s.top})`);
  await cdp.send('Input.insertText', { text: '' }).catch(() => {});
  await cdp.detach();
});

test('large mode: a click near the right edge of a long line scrolls the caret into the middle', async () => {
  // one line: no vertical scroll bar whose band would take the press
  const doc = 'x'.repeat(40000);
  const box = await editorBox(page);
  await loadDocument(page, doc);
  await focusEditorAt(page, 0);
  await setEditorScroll(page, 0, 0);
  // out of the recent-composition window of the tests before
  await pastRecentComposition(page);
  await page.mouse.click(box.x + box.w - 4, box.y + 20);
  await waitUntil(page, () => document.getElementById('editorText').scrollLeft > 0);
  const s = await page.evaluate(async () => {
    const views = await import('/src/syncViews.js');
    const e = document.getElementById('editorText');
    const caretX = 10 + views.measureEditorTextWidthForImeBand(e.value.slice(0, e.selectionStart));
    return { left: e.scrollLeft, caretX, width: e.clientWidth, caret: e.selectionStart };
  });
  assert.ok(s.caret > 0);
  assert.ok(s.left > 0, 'scrolled to the right');
  assert.ok(Math.abs(s.caretX - s.left - s.width / 2) <= 2, 'the caret sits in the middle');
  // a click in the middle of the view moves nothing
  await page.mouse.click(box.x + box.w / 2, box.y + 20);
  // what a release does to the scroll position is done within the frames after it
  await waitFrames(page, 3);
  assert.equal(await page.evaluate(() => document.getElementById('editorText').scrollLeft), s.left);
});

test('large mode: a drag that starts while composing keeps the selected range', async () => {
  const doc = pointerDocument();
  const box = await editorBox(page);
  await loadDocument(page, doc);
  await focusEditorAt(page, 12);
  await setEditorScroll(page, 0);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.imeSetComposition', { text: '라', selectionStart: 1, selectionEnd: 1 });
  await page.mouse.move(box.x + 60, box.y + 60);
  await page.mouse.down();
  await page.mouse.move(box.x + 300, box.y + 140, { steps: 6 });
  await page.mouse.up();
  await waitUntil(page, () => {
    const e = document.getElementById('editorText');
    return e.selectionEnd - e.selectionStart > 20;
  });
  const s = await editorState(page);
  assert.ok(s.end - s.caret > 20, `the dragged range stays selected (${s.caret}-${s.end})`);
  assert.equal((await readViews(page)).raw.slice(12, 13), '라');
  await cdp.send('Input.insertText', { text: '' }).catch(() => {});
  await cdp.detach();
});

test('large mode: Tab right after typing, and a command while composing, each leave the earlier step first', async () => {
  const big = 'k'.repeat(40000);
  await loadDocument(page, big);
  await focusEditorAt(page, 3);
  await page.keyboard.type('ab', { delay: 20 });
  await page.keyboard.press('Tab');
  let v = await readViews(page);
  assert.equal(v.raw.slice(0, 7), 'kkkab\tk');
  assert.equal(v.undo, 2, 'the typing, then the TAB');
  await undo(page);
  v = await readViews(page);
  assert.equal(v.raw.slice(0, 7), 'kkkabkk');
  await undo(page);
  v = await readViews(page);
  assert.equal(v.raw, big);
  // a command while a composition runs: the composition's step comes first
  await focusEditorAt(page, 5);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.imeSetComposition', { text: '마', selectionStart: 1, selectionEnd: 1 });
  await page.evaluate(async () => {
    const { state } = await import('/src/state.js');
    const views = await import('/src/syncViews.js');
    views.applyDocumentTextAction('!' + state.rawCode, { label: '입력' });
  });
  v = await readViews(page);
  assert.equal(v.raw.slice(0, 8), '!kkkkk마k');
  assert.equal(v.undo, 2);
  await undo(page);
  v = await readViews(page);
  assert.equal(v.raw.slice(0, 7), 'kkkkk마k', 'the command is undone first');
  await cdp.send('Input.insertText', { text: '' }).catch(() => {});
  await cdp.detach();
});

test("a key's undo step takes the scroll the key left once the key's frame is drawn, and nothing from another document inside the gap", async () => {
  const lines = (n, word) => Array.from({ length: n }, (_, i) => `${word} ${i}`).join('\n');
  // the caret goes 150 lines below the view: the key scrolls the view to it
  const placeCaret = () => page.evaluate(() => {
    const editor = document.getElementById('editorText');
    editor.focus();
    let at = 0;
    for (let i = 0; i < 150; i += 1) at = editor.value.indexOf('\n', at) + 1;
    editor.setSelectionRange(at, at);
    editor.scrollTop = 0;
  });
  const topStep = () => page.evaluate(async () => {
    const { state } = await import('/src/state.js');
    const step = state.undoStack[state.undoStack.length - 1];
    return { before: step.scrollBefore.editor.top, after: step.scrollAfter.editor.top, scrolled: document.getElementById('editorText').scrollTop };
  });
  // a normal document, and one in large-document mode by its line count
  for (const [label, count] of [['normal', 400], ['large', 1500]]) {
    await loadDocument(page, lines(count, label));
    await placeCaret();
    await page.keyboard.press('Enter');
    await waitFrames(page, 3);
    const step = await topStep();
    assert.equal(step.before, 0, label);
    assert.ok(step.scrolled > 0, `${label}: the key scrolled the view`);
    assert.equal(step.after, step.scrolled, `${label}: the step's scroll after the key`);
  }
  // a switch to another document, scrolled elsewhere, before the key's frame
  await loadDocument(page, lines(400, 'first'));
  await placeCaret();
  await holdFrames(page);
  await page.keyboard.press('Enter');
  const ids = await page.evaluate(async () => {
    const store = await import('/src/state.js');
    const views = await import('/src/syncViews.js');
    const first = store.getActiveDocumentId();
    const other = store.createDocument({ content: Array.from({ length: 400 }, (_, i) => `other ${i}`).join('\n') });
    store.setActiveDocumentId(first);
    views.activateDocumentInViews(other.id);
    document.getElementById('editorText').scrollTop = 1234;
    return { first, other: other.id };
  });
  await releaseFrames(page);
  await waitFrames(page, 3);
  const kept = await page.evaluate(async ({ first, other }) => {
    const store = await import('/src/state.js');
    const views = await import('/src/syncViews.js');
    const otherScroll = document.getElementById('editorText').scrollTop;
    views.activateDocumentInViews(first);
    const step = store.state.undoStack[store.state.undoStack.length - 1];
    store.closeDocument(other);
    return { otherScroll, after: step.scrollAfter.editor.top };
  }, ids);
  assert.ok(kept.otherScroll > 0);
  assert.equal(kept.after, 0, "the step keeps the scroll its key began with, not the other document's");
});
