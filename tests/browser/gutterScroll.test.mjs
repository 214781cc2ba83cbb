// The line-number gutter, scroll synchronisation with the highlight bar and the reverse line
// order, in the real main page.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, waitUntil } from '../harness/browser.mjs';
import { holdFrames, releaseFrames } from '../harness/frameGate.mjs';

let b;
// Synchronous handles on the page's modules, for waitForFunction predicates.
const exposeModules = (page) => page.evaluate(async () => {
  window.__state = await import('/src/state.js');
  window.__lines = await import('/src/lineNumbers.js');
});
before(async () => { b = await startBrowser(); });
after(async () => { await b.close(); });

async function openApp() {
  const page = await b.openPage('/index.html');
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true', null, { timeout: 20000 });
  await exposeModules(page);
  return page;
}

async function load(page, content) {
  await page.evaluate(async (c) => {
    await (await import('/src/fileMenu.js')).loadOpenedFile({ path: null, name: 'doc', content: c });
    (await import('/src/lineNumbers.js')).updateLineNumbers();
  }, content);
}

const gutterRows = (page) => page.evaluate(() => Array.from(document.querySelectorAll('#editorLineGutterInner .line-number-row'))
  .map((row) => ({ n: row.textContent, h: parseFloat(row.style.height) })));
const lineHeight = (page) => page.evaluate(() => parseFloat(getComputedStyle(document.getElementById('editorText')).lineHeight));

// A line that the editor itself lays out in exactly `rows` visual rows.
const lineOfRows = (page, rows) => page.evaluate(async (wanted) => {
  const editor = document.getElementById('editorText');
  const lh = parseFloat(getComputedStyle(editor).lineHeight);
  const padding = parseFloat(getComputedStyle(editor).paddingTop) + parseFloat(getComputedStyle(editor).paddingBottom);
  // Laid out at the editor's width but without its minimum height.
  const probe = editor.cloneNode(false);
  probe.style.cssText = `position:absolute;left:-10000px;top:0;height:0;min-height:0;width:${editor.getBoundingClientRect().width}px`;
  editor.parentNode.appendChild(probe);
  const rowsOf = (n) => {
    probe.value = 'W'.repeat(n);
    return Math.round((probe.scrollHeight - padding) / lh);
  };
  let n = 10;
  while (rowsOf(n) < wanted) n += 10;
  while (rowsOf(n) > wanted) n -= 1;
  probe.remove();
  return 'W'.repeat(n);
}, rows);

test('gutter: an empty text has one row; a wrapped line of three rows gets three line heights', async () => {
  const page = await openApp();
  try {
    assert.deepEqual((await gutterRows(page)).map((r) => r.n), ['1']);
    const lh = await lineHeight(page);
    const long = await lineOfRows(page, 3);
    await load(page, `short\n${long}\nlast`);
    const rows = await gutterRows(page);
    assert.deepEqual(rows.map((r) => r.n), ['1', '2', '3']);
    assert.deepEqual(rows.map((r) => r.h), [lh, Math.ceil(3 * lh), lh].map((h) => Math.max(lh, h)));
    // The third number stands beside the third line: line 3 starts below three rows and one row.
    assert.equal(await page.evaluate(async () => (await import('/src/lineNumbers.js')).getLineRowMetrics(3).top), lh + Math.ceil(3 * lh));

    // Without wrapping every row is one line tall again.
    await page.evaluate(async () => {
      document.getElementById('editorText').classList.add('wrap-disabled');
      (await import('/src/lineNumbers.js')).updateLineNumbers();
    });
    assert.deepEqual((await gutterRows(page)).map((r) => r.h), [lh, lh, lh]);
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.close();
  }
});

// Typed keys keep the measuring element's settings of the last drawing and read no box of the
// editor: the rows must still follow a line that wraps, unwraps, splits and joins, and the scroll.
test('gutter: typed keys that wrap, unwrap, split and join a line move its rows, and a scroll moves them all', async () => {
  const page = await openApp();
  try {
    const lh = await lineHeight(page);
    // the longest line of one row: a letter more makes it wrap
    const oneRow = await page.evaluate(() => {
      const editor = document.getElementById('editorText');
      const probe = editor.cloneNode(false);
      probe.style.cssText = `position:absolute;left:-10000px;top:0;height:0;min-height:0;width:${editor.getBoundingClientRect().width}px`;
      editor.parentNode.appendChild(probe);
      const lhPx = parseFloat(getComputedStyle(editor).lineHeight);
      const padding = parseFloat(getComputedStyle(editor).paddingTop) + parseFloat(getComputedStyle(editor).paddingBottom);
      let n = 1;
      for (;; n += 1) {
        probe.value = 'W'.repeat(n + 1);
        if (Math.round((probe.scrollHeight - padding) / lhPx) > 1) break;
      }
      probe.remove();
      return 'W'.repeat(n);
    });
    await load(page, `a\n${oneRow}\nc`);
    const typeAt = async (offset, key) => {
      await page.evaluate((at) => {
        const editor = document.getElementById('editorText');
        editor.focus();
        editor.setSelectionRange(at, at);
      }, offset);
      if (key.length === 1) await page.keyboard.type(key);
      else await page.keyboard.press(key);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    };
    const end = 2 + oneRow.length;
    const steps = [
      [end, 'W', [lh, 2 * lh, lh], 'a letter wraps the line'],
      [end + 1, 'Backspace', [lh, lh, lh], 'Backspace unwraps it'],
      [4, 'Enter', [lh, lh, lh, lh], 'Enter splits it'],
      [5, 'Backspace', [lh, lh, lh], 'Backspace joins it again'],
    ];
    for (const [at, key, heights, what] of steps) {
      await typeAt(at, key);
      const rows = await gutterRows(page);
      assert.deepEqual(rows.map((r) => r.h), heights.map((h) => Math.max(lh, Math.ceil(h))), what);
      assert.deepEqual(rows.map((r) => r.n), heights.map((_, i) => String(i + 1)), what);
    }
    // enough lines to scroll: the rows follow the editor's scroll
    await load(page, Array.from({ length: 200 }, (_, i) => `line ${i}`).join('\n'));
    await typeAt(10, 'x');
    await page.evaluate(() => { document.getElementById('editorText').scrollTop = 400; });
    await waitUntil(page, () => document.getElementById('editorLineGutterInner').style.transform === `translateY(-${document.getElementById('editorText').scrollTop}px)`);
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.close();
  }
});

// Typed keys draw the rows from the editor's change: after random keys, pastes and deletions (a
// letter that wraps a line to two rows, a Backspace that unwraps it among them) the rows equal
// those of a drawing of the whole text.
test('gutter: rows drawn from typed changes equal a drawing of the whole text after random edits', async () => {
  const page = await openApp();
  try {
    // the longest line of one row: a letter more makes it wrap
    const oneRow = (await lineOfRows(page, 2)).replace(/W+$/, (w) => w.slice(0, Math.floor(w.length / 2)));
    const fits = (text) => page.evaluate((t) => {
      const editor = document.getElementById('editorText');
      const probe = editor.cloneNode(false);
      probe.style.cssText = `position:absolute;left:-10000px;top:0;height:0;min-height:0;width:${editor.getBoundingClientRect().width}px`;
      editor.parentNode.appendChild(probe);
      probe.value = t;
      const padding = parseFloat(getComputedStyle(editor).paddingTop) + parseFloat(getComputedStyle(editor).paddingBottom);
      const rows = Math.round((probe.scrollHeight - padding) / parseFloat(getComputedStyle(editor).lineHeight));
      probe.remove();
      return rows === 1;
    }, text);
    let longest = oneRow;
    while (await fits(`${longest}W`)) longest += 'W';
    while (!(await fits(longest))) longest = longest.slice(0, -1);
    const lines = Array.from({ length: 30 }, (_, i) => (i % 7 === 3 ? longest : `line ${i}${i % 4 ? '' : ' with more words'}`));
    await load(page, lines.join('\n'));
    let x = 99;
    const rnd = () => {
      x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
      return x / 2 ** 32;
    };
    const pick = (list) => list[Math.floor(rnd() * list.length)];
    const settle = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    // [what, where the caret goes (a line end when negative: the end of that line), key or text]
    const wraps = [['a letter that wraps', -4, 'W'], ['a Backspace that unwraps', -4, 'Backspace'], ['a composed syllable that wraps', -4, 'compose']];
    let fromChange = 0;
    let composedFromChange = 0;
    const cdp = await page.context().newCDPSession(page);
    const sameAsWhole = async (what) => {
      const typed = await gutterRows(page);
      await page.evaluate(() => window.__lines.updateLineNumbers());
      assert.deepEqual(typed, await gutterRows(page), `${what}: the rows of a drawing of the whole text`);
      return typed;
    };
    for (let step = 0; step < 50; step += 1) {
      const [what, where, key] = step < wraps.length ? wraps[step]
        : [`step ${step}`, rnd(), pick(['q', 'W', ' ', 'Enter', 'Backspace', 'Delete', 'paste', 'paste', 'cut', 'compose'])];
      await page.evaluate(([at, cut, length]) => {
        const editor = document.getElementById('editorText');
        editor.focus();
        const lineEnds = editor.value.split('\n').map((_, i, all) => all.slice(0, i + 1).join('\n').length);
        const start = at < 0 ? lineEnds[-at - 1] : Math.floor(at * editor.value.length);
        editor.setSelectionRange(start, cut ? Math.min(editor.value.length, start + length) : start);
      }, [where, key === 'cut', 1 + Math.floor(rnd() * 40)]);
      if (key === 'compose') {
        // each step is drawn from its change too, and its rows are those of the whole text
        // (a composed W at the end of the longest line wraps it, as a typed one does)
        const steps = step === 2 ? ['W', 'Wy'] : ['ㅎ', '하', '한'];
        for (const composed of steps) {
          await cdp.send('Input.imeSetComposition', { text: composed, selectionStart: composed.length, selectionEnd: composed.length });
          await settle();
          if ((await page.evaluate(() => window.__lines.getLineNumberMetrics().kind)) === 'measured-change') composedFromChange += 1;
          const rows = await sameAsWhole(`${what} (composing ${composed})`);
          if (step === 2) assert.equal(rows[3].h, 2 * rows[0].h, 'the composed syllable wraps the line to two rows');
        }
        await cdp.send('Input.insertText', { text: steps[steps.length - 1] });
      } else if (key === 'paste') await page.evaluate((t) => document.execCommand('insertText', false, t), pick(['two\nlines', 'x', `\n${longest}W\n`]));
      else if (key === 'cut') await page.evaluate(() => document.execCommand('delete'));
      else if (key.length === 1) await page.keyboard.type(key);
      else await page.keyboard.press(key);
      await settle();
      const kind = await page.evaluate(() => window.__lines.getLineNumberMetrics().kind);
      if (kind === 'measured-change') fromChange += 1;
      const typed = await sameAsWhole(`${what} (${key})`);
      if (step === 0) assert.equal(typed[3].h, 2 * typed[0].h, 'the letter wraps the line to two rows');
      if (step === 1) assert.equal(typed[3].h, typed[0].h, 'the Backspace unwraps it');
    }
    assert.ok(fromChange > 25, `rows drawn from the change: ${fromChange}`);
    assert.ok(composedFromChange > 5, `composition steps drawn from their change: ${composedFromChange}`);
    await cdp.detach();
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.close();
  }
});

// The rows in the page, each with its number, its top and its height, the gutter's whole height,
// and the line at the top of the view.
const gutterBox = (page) => page.evaluate(() => {
  const inner = document.getElementById('editorLineGutterInner');
  const rows = new Map();
  let top = 0;
  for (const el of inner.children) {
    const height = parseFloat(el.style.height) || 0;
    if (el.classList.contains('line-number-row')) rows.set(Number(el.textContent), `${top}+${height}`);
    top += height;
  }
  const numbers = [...rows.keys()];
  return { rows: Object.fromEntries(rows), first: numbers[0] || 0, last: numbers[numbers.length - 1] || 0, total: top, inView: window.__lines.lineAtScrollTop() };
});

// Rows drawn after keys against a drawing of the whole text: the same height, and every row both
// hold in the same place (a drawing after a key keeps the range of rows it had).
function assertSameRows(typed, drawn, what) {
  assert.equal(typed.total, drawn.total, `${what}: the gutter's height`);
  const shared = Object.keys(typed.rows).filter((n) => n in drawn.rows);
  assert.ok(shared.length > 20, `${what}: rows both drawings hold: ${shared.length}`);
  for (const n of shared) assert.equal(typed.rows[n], drawn.rows[n], `${what}: row ${n}`);
  assert.ok(typed.first <= typed.inView && typed.inView <= typed.last, `${what}: the view's row ${typed.inView} is drawn (${typed.first}–${typed.last})`);
}

test('gutter of a long document: only the rows around the view are in the page, and typed keys keep them those of the whole text', async () => {
  const page = await openApp();
  try {
    // lines of one and of two rows, so that a line added or removed changes the rows after it
    const twoRows = await lineOfRows(page, 2);
    const lines = Array.from({ length: 400 }, (_, i) => (i % 3 === 1 ? twoRows : `line ${i}`));
    await load(page, lines.join('\n'));
    const whole = async () => {
      const typed = await gutterBox(page);
      await page.evaluate(() => window.__lines.updateLineNumbers());
      return [typed, await gutterBox(page)];
    };
    const start = await gutterBox(page);
    assert.equal(start.first, 1);
    assert.ok(start.last < 200, `rows in the page: ${start.last}`);
    // the middle of the text, then keys that add and remove lines there and at its end
    await page.evaluate(() => {
      const editor = document.getElementById('editorText');
      editor.focus();
      const at = editor.value.split('\n').slice(0, 200).join('\n').length;
      editor.setSelectionRange(at, at);
      editor.blur();
      editor.focus();
    });
    await page.waitForFunction(() => window.__lines.lineAtScrollTop() > 150);
    const settle = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const keys = ['Enter', 'Enter', 'Backspace', 'Enter', 'Delete', 'Backspace', 'Backspace'];
    for (const [i, key] of keys.entries()) {
      await page.keyboard.press(key);
      await settle();
      const [typed, drawn] = await whole();
      assertSameRows(typed, drawn, `key ${i} (${key})`);
    }
    // at the end of the text the rows follow the lines as they come and go
    await page.evaluate(() => {
      const editor = document.getElementById('editorText');
      editor.setSelectionRange(editor.value.length, editor.value.length);
      editor.blur();
      editor.focus();
    });
    await page.waitForFunction(() => window.__lines.lineAtScrollTop() > 300);
    for (const key of ['Enter', 'Enter', 'Backspace']) {
      await page.keyboard.press(key);
      await settle();
      const [typed, drawn] = await whole();
      assertSameRows(typed, drawn, `${key} at the end`);
      assert.equal(typed.last, await page.evaluate(() => window.__lines.getLineNumberMetrics().count), `${key} at the end: the last line has its row`);
    }
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.close();
  }
});

test('gutter: a line of 6,000 units is drawn light first and measured after the pause', async () => {
  const page = await openApp();
  try {
    const lh = await lineHeight(page);
    await load(page, `head\n${'가나다 '.repeat(1500)}\ntail`);
    const first = await page.evaluate(async () => (await import('/src/lineNumbers.js')).getLineNumberMetrics());
    assert.equal(first.uniform, true);
    assert.equal(first.pendingMeasure, true);
    assert.deepEqual((await gutterRows(page)).map((r) => r.h), [lh, lh, lh]);
    await page.waitForFunction(() => !window.__lines.getLineNumberMetrics().pendingMeasure, null, { timeout: 3000 });
    const rows = await gutterRows(page);
    assert.ok(rows[1].h > 3 * lh, `the long line is measured (${rows[1].h})`);
    assert.equal(rows[0].h, lh);
  } finally {
    await page.close();
  }
});

test('gutter in large-document mode: one metric per line, only rows near the view in the page', async () => {
  const page = await openApp();
  try {
    const lines = Array.from({ length: 3000 }, (_, i) => `line ${i + 1}`);
    await load(page, lines.join('\n'));
    await page.waitForFunction(() => document.body.classList.contains('large-text-mode'));
    await page.evaluate(async () => (await import('/src/lineNumbers.js')).updateLineNumbers());
    const m = await page.evaluate(async () => (await import('/src/lineNumbers.js')).getLineNumberMetrics());
    assert.equal(m.count, 3000);
    assert.equal(m.virtual, true);
    assert.ok(m.rowsInPage > 10 && m.rowsInPage < 600, `rows in the page: ${m.rowsInPage}`);

    // Scroll to line 2000: the numbers beside the view are the lines there.
    const seen = await page.evaluate(async () => {
      const ln = await import('/src/lineNumbers.js');
      ln.scrollEditorToLine(2000, 0);
      const editor = document.getElementById('editorText');
      editor.dispatchEvent(new Event('scroll'));
      const gutter = document.getElementById('editorLineGutter').getBoundingClientRect();
      const row = Array.from(document.querySelectorAll('#editorLineGutterInner .line-number-row')).find((r) => {
        const box = r.getBoundingClientRect();
        return box.top >= gutter.top - 0.5;
      });
      return { top: ln.lineAtScrollTop(), row: row && row.textContent, last: ln.lineAtScrollTop(1e9) };
    });
    assert.equal(seen.top, 2000);
    assert.equal(Number(seen.row), 2000, 'the first row in view is line 2000');
    assert.equal(seen.last, 3000);

    // A keystroke that adds no line redraws nothing.
    const draws = await page.evaluate(async () => {
      const ln = await import('/src/lineNumbers.js');
      const before = ln.getLineNumberMetrics().draws;
      ln.updateLineNumbers({ input: true, inputType: 'insertText', data: 'x' });
      return ln.getLineNumberMetrics().draws - before;
    });
    assert.equal(draws, 0);
  } finally {
    await page.close();
  }
});

test('gutter in large-document mode: Enter and Backspace in the view keep the rows in the page and follow the line count', async () => {
  const page = await openApp();
  try {
    const lines = Array.from({ length: 3000 }, (_, i) => `line ${i + 1}`);
    await load(page, lines.join('\n'));
    await page.waitForFunction(() => document.body.classList.contains('large-text-mode'));
    await page.evaluate(async () => {
      const ln = await import('/src/lineNumbers.js');
      ln.scrollEditorToLine(1990, 0);
      const editor = document.getElementById('editorText');
      editor.dispatchEvent(new Event('scroll'));
      editor.focus();
      const at = editor.value.indexOf('line 2000\n');
      editor.setSelectionRange(at, at);
    });
    const lh = await lineHeight(page);
    const seen = () => page.evaluate(() => {
      const ln = window.__lines;
      const inner = document.getElementById('editorLineGutterInner');
      const gutter = document.getElementById('editorLineGutter').getBoundingClientRect();
      const rows = Array.from(inner.querySelectorAll('.line-number-row'));
      const first = rows.find((r) => r.getBoundingClientRect().top >= gutter.top - 0.5);
      const numbers = rows.map((r) => Number(r.textContent));
      return {
        ...ln.getLineNumberMetrics(),
        height: Array.from(inner.children).reduce((sum, el) => sum + parseFloat(el.style.height), 0),
        consecutive: numbers.every((n, i) => i === 0 || n === numbers[i - 1] + 1),
        firstInView: first && Number(first.textContent),
        last: ln.lineAtScrollTop(1e9),
      };
    });
    const start = await seen();
    for (const [key, count] of [['Enter', 3001], ['Enter', 3002], ['Backspace', 3001]]) {
      await page.keyboard.press(key);
      await page.waitForFunction((n) => window.__lines.getLineNumberMetrics().count === n, count);
      const now = await seen();
      assert.equal(now.last, count, `${key}: the last line`);
      assert.equal(now.height, count * lh, `${key}: the rows and spacers stand for every line`);
      assert.ok(now.consecutive, `${key}: the rows in the page are numbered in order`);
      assert.equal(now.firstInView, start.firstInView, `${key}: the first row in view`);
      // the rows in the page stay as they are: no redraw in the middle of the key
      assert.equal(now.draws, start.draws, `${key}: no redraw`);
    }
  } finally {
    await page.close();
  }
});

async function caretToEditorLine(page, line) {
  // Bring the line into view first, so that moving the caret there scrolls nothing: a scroll of
  // the editor would make the code view follow the editor's top line instead.
  await page.evaluate((n) => {
    window.__lines.scrollEditorToLine(n - 2, 0);
    document.getElementById('editorText').dispatchEvent(new Event('scroll'));
  }, line);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await page.evaluate((n) => {
    const editor = document.getElementById('editorText');
    editor.focus();
    const lines = editor.value.split('\n');
    const offset = lines.slice(0, n - 1).reduce((sum, l) => sum + l.length + 1, 0);
    editor.setSelectionRange(offset, offset);
  }, line);
  // A scroll the focus brings may still be on its way; the last activity must be the caret's.
  for (let attempt = 0; attempt < 5; attempt += 1) {
    await page.keyboard.press('Home');
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const target = await page.evaluate(async () => (await import('/src/codeLineHighlight.js')).getCodeLineHighlightTarget());
    const on = await page.evaluate(() => window.__state.state.scrollSyncEnabled);
    if (!on || (target && target.editorLine === line)) return;
  }
}

const codeState = (page) => page.evaluate(() => {
  const code = document.getElementById('codeText');
  const bar = document.querySelector('.code-line-highlight-rect');
  const lh = parseFloat(getComputedStyle(code).lineHeight);
  const pad = parseFloat(getComputedStyle(code).paddingTop);
  return { scrollTop: code.scrollTop, clientHeight: code.clientHeight, lh, pad, barHidden: bar.classList.contains('hidden'), barTop: parseFloat(bar.style.top) };
});

// A typed key's caret reaches the code view with the key's text, after the key's frames; a caret
// moved by a key inside that gap is the one that follows.
test('scroll sync after typed keys: the code view centres the caret\'s raw line once it holds the key\'s text', async () => {
  const page = await openApp();
  try {
    const lines = Array.from({ length: 60 }, (_, i) => `ÿc${i % 10}row ${i + 1}`);
    await load(page, lines.join('\n'));
    await caretToEditorLine(page, 20);
    const steps = [
      [['Enter'], 21],
      [['Enter', 'ArrowDown', 'ArrowDown'], 24],
      [['x', 'ArrowUp'], 23],
    ];
    for (const [keys, line] of steps) {
      for (const key of keys) await page.keyboard.press(key);
      await page.evaluate(async () => {
        const views = await import('/src/syncViews.js');
        while (views.isCodeSyncAfterFrameQueued()) await new Promise((resolve) => requestAnimationFrame(resolve));
      });
      const target = await page.evaluate(async () => (await import('/src/codeLineHighlight.js')).getCodeLineHighlightTarget());
      assert.equal(target.editorLine, line, keys.join(' '));
      const code = await page.evaluate(() => document.getElementById('codeText').value);
      assert.equal(code, await page.evaluate(() => window.__state.state.rawCode), `${keys.join(' ')}: the code view holds the text`);
      // the editor's line breaks are the raw code's line feeds and its \n literals (Enter types one)
      let rawLineStart = 0;
      for (let i = 0, n = 1; i < code.length && n < line; i += 1) {
        if (code[i] === '\n') n += 1;
        else if (code[i] === '\\' && code[i + 1] === 'n') {
          n += 1;
          i += 1;
        }
        if (n === line) rawLineStart = i + 1;
      }
      assert.equal(target.rawOffset, rawLineStart, keys.join(' '));
      const s = await codeState(page);
      const row = code.slice(0, rawLineStart).split('\n').length - 1;
      const expected = row * s.lh - Math.max(0, (s.clientHeight - s.lh) * 0.5);
      assert.ok(Math.abs(s.scrollTop - expected) <= s.lh, `${keys.join(' ')}: scrollTop ${s.scrollTop} ≈ ${expected}`);
    }
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.close();
  }
});

// A key that scrolls the editor (Enter on a line out of view) moves the code view only once that
// view holds the key's text; it then follows the editor's top line. Two keys back to back give one
// such move, over the text of both.
test('scroll sync after keys that scroll the editor: the code view moves only over the text it is to show', async () => {
  const page = await openApp();
  try {
    const lines = Array.from({ length: 80 }, (_, i) => `ÿc${i % 10}row ${i + 1}`);
    await load(page, lines.join('\n'));
    for (const keys of [['Enter'], ['Enter', 'Enter']]) {
      await page.evaluate(async () => {
        const editor = document.getElementById('editorText');
        editor.focus();
        editor.setSelectionRange(editor.value.length, editor.value.length);
        editor.scrollTop = 0;
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        const code = document.getElementById('codeText');
        window.__codeScrolls = [];
        code.addEventListener('scroll', () => window.__codeScrolls.push(code.value === window.__state.state.rawCode));
      });
      for (const key of keys) await page.keyboard.press(key);
      const s = await page.evaluate(async () => {
        const views = await import('/src/syncViews.js');
        while (views.isCodeSyncAfterFrameQueued()) await new Promise((resolve) => requestAnimationFrame(resolve));
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        const code = document.getElementById('codeText');
        const lh = parseFloat(getComputedStyle(code).lineHeight);
        return {
          editorTop: document.getElementById('editorText').scrollTop, topLine: window.__lines.lineAtScrollTop(),
          scrolls: window.__codeScrolls, scrollTop: code.scrollTop, clientHeight: code.clientHeight,
          maxTop: code.scrollHeight - code.clientHeight, lh, inStep: code.value === window.__state.state.rawCode,
        };
      });
      const name = keys.join(' ');
      assert.ok(s.editorTop > 0, `${name}: the key scrolled the editor`);
      assert.equal(s.inStep, true, `${name}: the code view holds the text`);
      assert.ok(s.scrolls.length > 0, `${name}: the code view followed`);
      assert.deepEqual(s.scrolls.filter((held) => !held), [], `${name}: no move over an earlier text`);
      // each editor line is one raw line here (Enter types a \n literal at the end of the last)
      const expected = Math.max(0, Math.min(s.maxTop, (s.topLine - 1) * s.lh - Math.max(0, (s.clientHeight - s.lh) * 0.5)));
      assert.ok(Math.abs(s.scrollTop - expected) <= s.lh, `${name}: code scrollTop ${s.scrollTop} ≈ ${expected} (editor top line ${s.topLine})`);
    }
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.close();
  }
});

for (const wrap of [true, false]) {
  test(`scroll sync (${wrap ? 'wrapping' : 'not wrapping'} code view): caret on line 20 centres its raw line under the bar; off follows nothing`, async () => {
    const page = await openApp();
    try {
      const lines = Array.from({ length: 60 }, (_, i) => `ÿc${i % 10}row ${i + 1}`);
      await load(page, lines.join('\n'));
      if (!wrap) {
        await page.evaluate(() => {
          const code = document.getElementById('codeText');
          code.classList.add('wrap-disabled');
          code.setAttribute('wrap', 'off');
        });
      }
      await caretToEditorLine(page, 20);
      await page.waitForFunction(() => !document.querySelector('.code-line-highlight-rect').classList.contains('hidden'));
      const s = await codeState(page);
      // Raw line 20 starts 19 rows down; it stands in the middle of the code view.
      const lineTop = 19 * s.lh;
      const expected = lineTop - Math.max(0, (s.clientHeight - s.lh) * 0.5);
      assert.ok(Math.abs(s.scrollTop - expected) <= (wrap ? s.lh : 1), `scrollTop ${s.scrollTop} ≈ ${expected}`);
      assert.ok(Math.abs(s.barTop + s.scrollTop - (s.pad + lineTop)) <= (wrap ? s.lh / 2 : 1), 'the bar covers raw line 20');
      const target = await page.evaluate(async () => (await import('/src/codeLineHighlight.js')).getCodeLineHighlightTarget());
      assert.equal(target.editorLine, 20);
      const codeLineStart = await page.evaluate(() => document.getElementById('codeText').value.split('\n').slice(0, 19).join('\n').length + 1);
      assert.equal(target.rawOffset, codeLineStart);

      // Switched off: the code view and the bar stay where they were.
      await page.evaluate(async () => { (await import('/src/state.js')).state.scrollSyncEnabled = false; });
      await caretToEditorLine(page, 50);
      // nothing may follow the caret while the synchronisation is off (what would follow it runs
      // within the next frames)
      await page.evaluate(() => new Promise((resolve) => {
        let left = 4;
        const step = () => (--left ? requestAnimationFrame(step) : setTimeout(resolve, 0));
        requestAnimationFrame(step);
      }));
      const off = await codeState(page);
      assert.equal(off.scrollTop, s.scrollTop);
      assert.equal((await page.evaluate(async () => (await import('/src/codeLineHighlight.js')).getCodeLineHighlightTarget())).editorLine, 20);

      // Scrolling the code view by hand moves the bar with the text and never the editor.
      const editorTop = await page.evaluate(() => document.getElementById('editorText').scrollTop);
      await page.evaluate(() => {
        const code = document.getElementById('codeText');
        code.scrollTop = code.scrollHeight;
        code.dispatchEvent(new Event('scroll'));
      });
      const far = await codeState(page);
      assert.equal(far.barHidden, true, 'hidden once its line is out of view');
      assert.equal(await page.evaluate(() => document.getElementById('editorText').scrollTop), editorTop);
    } finally {
      await page.close();
    }
  });
}

test('reverse line order: display, source-order value, typing on the top line, gutter, reload', async () => {
  const page = await openApp();
  try {
    await load(page, 'ÿc1a\nÿc2b\nc');
    await page.click('.gls-newline-order-button[data-mode="back"]');
    const shown = await page.evaluate(async () => {
      const editor = document.getElementById('editorText');
      const adapter = (await import('/src/newlineOrderAdapter.js')).getNewlineOrderAdapter(editor);
      const layer = document.querySelector('.editor-color-layer-inner');
      return {
        display: adapter.getDisplayValue(),
        value: editor.value,
        layer: layer.textContent,
        spans: Array.from(layer.querySelectorAll('span')).map((s) => [s.textContent, s.style.color]),
        back: document.querySelector('.editor-with-lines').classList.contains('gls-newline-order-back'),
        pressed: document.querySelector('.gls-newline-order-button[data-mode="back"]').getAttribute('aria-pressed'),
      };
    });
    assert.equal(shown.display, 'c\nb\na');
    assert.equal(shown.value, 'a\nb\nc');
    assert.equal(shown.layer, 'c\nb\na');
    assert.deepEqual(shown.spans.map((s) => s[0]), ['c', 'b', 'a']);
    assert.equal(shown.back, true);
    assert.equal(shown.pressed, 'true');
    assert.match(await page.evaluate(() => document.getElementById('statusBar').textContent), /줄바꿈 순서: 뒤에서부터/);

    // The caret at the end of the top displayed line is at the end of the source's last line.
    await page.evaluate(() => {
      const editor = document.getElementById('editorText');
      editor.focus();
      editor.setSelectionRange(5, 5); // source "a\nb\nc": after "c"
    });
    await page.keyboard.type('Z');
    await page.waitForFunction(() => window.__state.state.rawCode.endsWith('cZ'));
    const after = await page.evaluate(async () => {
      const editor = document.getElementById('editorText');
      const adapter = (await import('/src/newlineOrderAdapter.js')).getNewlineOrderAdapter(editor);
      return { raw: (await import('/src/state.js')).state.rawCode, display: adapter.getDisplayValue(), sel: [editor.selectionStart, editor.selectionEnd] };
    });
    assert.equal(after.raw, 'ÿc1a\nÿc2b\ncZ');
    assert.equal(after.display, 'cZ\nb\na');
    assert.deepEqual(after.sel, [6, 6]);
    await waitUntil(page, () => Array.from(document.querySelectorAll('#editorLineGutterInner .line-number-row'))
      .map((row) => row.textContent).join() === '1,2,3');
    assert.deepEqual((await gutterRows(page)).map((r) => r.n), ['1', '2', '3']);

    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true', null, { timeout: 20000 });
    await exposeModules(page);
    assert.equal(await page.evaluate(() => document.querySelector('.editor-with-lines').classList.contains('gls-newline-order-back')), true);
    await page.click('.gls-newline-order-button[data-mode="front"]');
    await load(page, 'x\ny');
    assert.equal(await page.evaluate(() => document.getElementById('editorText').value), 'x\ny');
    assert.equal(await page.evaluate(() => localStorage.getItem('Glossmith.ui.newlinePreviewOrder.v1')), 'front');
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.close();
  }
});

test('reverse line order: a tool window opened right after the switch, before the next frame, keeps the focus', async () => {
  const page = await openApp();
  try {
    await load(page, 'a\nb');
    await page.evaluate(() => document.getElementById('editorText').focus());
    // the page's animation frames held back until the find window is open
    await holdFrames(page);
    await page.click('.gls-newline-order-button[data-mode="back"]');
    await page.keyboard.press('Control+f');
    await page.waitForSelector('.find-replace-window .fr-find-input');
    await page.waitForFunction(() => document.activeElement?.classList.contains('fr-find-input'));
    await releaseFrames(page);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await page.keyboard.type('q');
    assert.equal(await page.inputValue('.fr-find-input'), 'q');
    assert.equal(await page.evaluate(() => window.__state.state.rawCode), 'a\nb');
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.close();
  }
});

test('reverse line order in large-document mode: plain editor text without the colour layer', async () => {
  const page = await openApp();
  try {
    await load(page, Array.from({ length: 1500 }, (_, i) => `ÿc3line ${i}`).join('\n'));
    await page.waitForFunction(() => document.body.classList.contains('large-text-mode'));
    await page.click('.gls-newline-order-button[data-mode="back"]');
    const parses = await page.evaluate(async () => {
      const host = document.querySelector('.editor-with-lines');
      (await import('/src/uiRequestedFeatures.js')).refreshBackModeVisuals();
      return { plain: host.classList.contains('gls-newline-order-plain') };
    });
    assert.equal(parses.plain, true);
  } finally {
    await page.close();
  }
});

test('the offset measure keeps its rows across edits and matches the control: wrapped, blank and edited lines', async () => {
  const page = await openApp();
  const result = await page.evaluate(async () => {
    const { measureTextareaOffsetTop } = await import('/src/codeOffsetMeasure.js');
    const code = document.getElementById('codeText');
    code.classList.remove('wrap-disabled');
    code.removeAttribute('wrap');
    const long = 'word '.repeat(120);
    // the same text in one block, the way the rows must lay it out
    const oneBlock = (text, offset) => {
      const probe = document.createElement('div');
      const style = getComputedStyle(code);
      for (const name of ['padding-top', 'padding-right', 'padding-bottom', 'padding-left', 'font', 'line-height', 'letter-spacing', 'tab-size', 'word-break']) {
        probe.style.setProperty(name, style.getPropertyValue(name));
      }
      Object.assign(probe.style, { position: 'absolute', left: '-50000px', top: '0', width: `${code.clientWidth}px`, boxSizing: 'border-box', whiteSpace: 'pre-wrap', overflowWrap: 'break-word' });
      probe.textContent = text.slice(0, offset);
      const mark = document.createElement('span');
      mark.textContent = '\u200b';
      Object.assign(mark.style, { display: 'inline-block', width: '0', height: '1em' });
      probe.appendChild(mark);
      document.body.appendChild(probe);
      const top = mark.offsetTop;
      probe.remove();
      return top;
    };
    const texts = [
      `a\n\n${long}\nb\n\nc`,
      `a\n\n${long}x\nb\n\nc`,
      `a\n${long}x\nb\n\nc`,
      `a\n${long}x\nb\n\n\nc\n`,
      'a',
    ];
    const out = [];
    for (const text of texts) {
      code.value = text;
      for (let offset = 0; offset <= text.length; offset += 1) {
        if (offset !== text.length && text[offset - 1] !== '\n' && offset % 37) continue;
        const measured = measureTextareaOffsetTop(code, offset);
        const expected = oneBlock(text, offset);
        if (measured !== expected) out.push({ text: text.length, offset, measured, expected });
      }
    }
    return out;
  });
  assert.deepEqual(result, []);
  await page.close();
});
