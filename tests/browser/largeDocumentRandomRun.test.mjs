// A seeded run of mixed user steps on a large coloured string table: after every step the raw code
// and the editor's selection are compared with a plain model of what they should be (the model
// keeps its own raw text and undo history), and the saved file at the end is the model's text.
//
// Each run prints `seed N`; GLSM_RANDOM_RUN_SEED=N replays one seed alone (GLSM_RANDOM_RUN_STEPS
// sets the number of steps, GLSM_RANDOM_RUN_TIMES=1 prints each step and its time,
// GLSM_RANDOM_RUN_DUMP=path writes the two texts of a mismatch). A seed that found a fault goes
// into KEPT_SEEDS so it runs every time.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { startBrowser } from '../harness/browser.mjs';
import { openViewsPage, loadDocument } from './viewsPage.mjs';

const Y = '\u00ff';
const LINES = 60000;
const STEPS = Number(process.env.GLSM_RANDOM_RUN_STEPS) || 120;
// Seeds that once found a fault, each with the steps that reach it (and the kinds of step it was
// drawn with, where they differ); each runs on every test run.
const KEPT_SEEDS = [
  [1002, 70], // redo of a paste put the caret at the paste's start
  [5003, 30], // PageDown after undoing a select-all and a narrowing Shift+click
  [778, 35], // a Shift+click far below the window: copy and typing took another range than the selection
  // keys typed while the page was still busy bringing a large document back: their step was parted
  // in two, and the undo of the steps before took only the second key back
  [3003, 60, { farShiftClick: false }],
];
// Find next leaves the selection where it was and marks the hit instead, so the model cannot yet
// follow it; on request only. GLSM_RANDOM_RUN_FAR_SHIFT_CLICK=0 leaves far Shift+clicks out.
const WITH_FIND_NEXT = process.env.GLSM_RANDOM_RUN_FIND_NEXT === '1';
const WITH_FAR_SHIFT_CLICK = process.env.GLSM_RANDOM_RUN_FAR_SHIFT_CLICK !== '0';
const UNDO_LIMIT = 100;

// ---------------------------------------------------------------------------
// The model: raw code read token by token, with its own clean-up and range replacement
// ---------------------------------------------------------------------------

const isTarget = (c) => !((c >= 0x09 && c <= 0x0d) || c === 0x20 || c === 0xa0 || c === 0x1680
  || (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 || c === 0x202f
  || c === 0x205f || c === 0x3000 || c === 0xfeff);
const isHex = (c) => (c >= 48 && c <= 57) || (c >= 65 && c <= 70) || (c >= 97 && c <= 102);

// Tokens of a raw code: [kind, rawStart, rawEnd, visible unit or ''] with kind c(olour), b(reak), u(nit).
function* tokens(raw) {
  for (let i = 0; i < raw.length;) {
    const c = raw.charCodeAt(i);
    if (c === 0xff && raw.charCodeAt(i + 1) === 0x63 && i + 3 <= raw.length) {
      yield ['c', i, i + 3, ''];
      i += 3;
    } else if (c === 0x5c && raw.charCodeAt(i + 1) === 0x6e) {
      yield ['b', i, i + 2, '\n'];
      i += 2;
    } else if (c === 0x5c && raw.charCodeAt(i + 1) === 0x75 && i + 6 <= raw.length
      && [2, 3, 4, 5].every((k) => isHex(raw.charCodeAt(i + k)))) {
      yield ['u', i, i + 6, String.fromCharCode(parseInt(raw.slice(i + 2, i + 6), 16))];
      i += 6;
    } else {
      yield [c === 10 ? 'b' : 'u', i, i + 1, raw[i]];
      i += 1;
    }
  }
}

// The visible text of a raw code, where each visible unit's token starts and ends in the raw
// code, and where the visible lines start.
function parse(raw) {
  const n = raw.length;
  const starts = new Int32Array(n + 1);
  const ends = new Int32Array(n + 1);
  const parts = [];
  const lineStarts = [0];
  let v = 0;
  let run = 0;
  for (let i = 0; i < n;) {
    const c = raw.charCodeAt(i);
    if (c === 0xff && raw.charCodeAt(i + 1) === 0x63 && i + 3 <= n) {
      parts.push(raw.slice(run, i));
      i += 3;
      run = i;
      continue;
    }
    let length = 1;
    let unit = null;
    if (c === 0x5c && raw.charCodeAt(i + 1) === 0x6e) {
      length = 2;
      unit = '\n';
    } else if (c === 0x5c && raw.charCodeAt(i + 1) === 0x75 && i + 6 <= n && [2, 3, 4, 5].every((k) => isHex(raw.charCodeAt(i + k)))) {
      length = 6;
      unit = String.fromCharCode(parseInt(raw.slice(i + 2, i + 6), 16));
    }
    if (unit !== null) {
      parts.push(raw.slice(run, i), unit);
      run = i + length;
    }
    if (c === 10 || unit === '\n') lineStarts.push(v + 1);
    starts[v] = i;
    ends[v] = i + length;
    v += 1;
    i += length;
  }
  parts.push(raw.slice(run));
  const visible = parts.join('');
  let targets = false;
  for (let i = 0; i < visible.length && !targets; i += 1) targets = isTarget(visible.charCodeAt(i));
  return { raw, visible, starts, ends, targets, lineStarts: Int32Array.from(lineStarts) };
}

function cleanup(raw) {
  const out = [];
  let active = `${Y}c0`;
  let pending = null;
  let copied = 0;
  const n = raw.length;
  for (let i = 0; i < n;) {
    const c = raw.charCodeAt(i);
    if (c === 0xff && raw.charCodeAt(i + 1) === 0x63 && i + 3 <= n) {
      out.push(raw.slice(copied, i));
      pending = raw.slice(i, i + 3);
      i += 3;
      copied = i;
      continue;
    }
    let length = 1;
    let unit = c;
    if (c === 0x5c && raw.charCodeAt(i + 1) === 0x6e) {
      length = 2;
      unit = 10;
    } else if (c === 0x5c && raw.charCodeAt(i + 1) === 0x75 && i + 6 <= n && [2, 3, 4, 5].every((k) => isHex(raw.charCodeAt(i + k)))) {
      length = 6;
      unit = parseInt(raw.slice(i + 2, i + 6), 16);
    }
    if (pending !== null && isTarget(unit)) {
      out.push(raw.slice(copied, i));
      copied = i;
      if (pending !== active) out.push(pending);
      active = pending;
      pending = null;
    }
    i += length;
  }
  out.push(raw.slice(copied));
  return out.join('');
}

// The colour in force at a raw offset, reading back from it (the model's codes are all ÿc + one unit).
function colourBefore(raw, at) {
  const i = raw.lastIndexOf(`${Y}c`, at - 3);
  return i < 0 ? `${Y}c0` : raw.slice(i, i + 3);
}

function targetBeforeCode(text) {
  for (const [kind, , , unit] of tokens(text)) {
    if (kind === 'c') return false;
    if (kind === 'u' && isTarget(unit.charCodeAt(0))) return true;
  }
  return false;
}

// Replaces the visible range [from, to) with a raw fragment (the views' range replacement).
function replaceVisible(model, from, to, fragment) {
  const needsCleanup = from !== to || fragment === '' || (model.raw.includes(`${Y}c`) && !model.parsed.targets);
  const source = needsCleanup ? cleanup(model.raw) : model.raw;
  const p = needsCleanup ? parse(source) : model.parsed;
  const startAt = (v) => (v < p.visible.length ? p.starts[v] : source.length);
  const start = startAt(from);
  const end = from === to ? start : p.ends[to - 1];
  let restore = '';
  if (from !== to) {
    const endColour = colourBefore(source, end);
    let fragmentColour = colourBefore(source, start);
    for (const [kind, s, e] of tokens(fragment)) if (kind === 'c') fragmentColour = fragment.slice(s, e);
    if (endColour !== fragmentColour && targetBeforeCode(source.slice(end, end + 400))) restore = endColour;
  }
  const next = source.slice(0, start) + fragment + restore + source.slice(end);
  return needsCleanup ? cleanup(next) : next;
}

const plainFragment = (text) => text.replace(/\r\n?/g, '\n').replace(/\n/g, '\\n');

function createModel(raw, pageLines) {
  const model = {
    raw, parsed: parse(raw), sel: { start: 0, end: 0, backward: false },
    undo: [], redo: [], pageGoal: null, lastTypingCaret: null, pageLines,
  };
  return model;
}

function setRaw(model, raw) {
  model.raw = raw;
  model.parsed = parse(raw);
}

const snapshot = (model) => ({ raw: model.raw, sel: { start: model.sel.start, end: model.sel.end } });

function record(model, before, restoreMode) {
  if (before.raw === model.raw) return;
  const top = model.undo[model.undo.length - 1];
  const stepItem = { before, after: snapshot(model), restoreMode };
  if (!(top && top.before.raw === before.raw && top.after.raw === model.raw)) model.undo.push(stepItem);
  if (model.undo.length > UNDO_LIMIT) model.undo.shift();
  model.redo = [];
}

function restoreSelection(side, mode) {
  const { start, end } = side.sel;
  if (mode === 'collapse-start') return { start, end: start, backward: false };
  if (mode === 'collapse-end') return { start: end, end, backward: false };
  return { start, end, backward: false };
}

const lineStartOf = (text, at) => text.lastIndexOf('\n', at - 1) + 1;
function lineEndOf(text, at) {
  const i = text.indexOf('\n', at);
  return i < 0 ? text.length : i;
}
// The line of a visible offset and the offset where a line starts (-1 past the last line).
function lineOf(parsed, at) {
  const starts = parsed.lineStarts;
  let lo = 0;
  let hi = starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid] <= at) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}
const offsetOfLine = (parsed, line) => (line < parsed.lineStarts.length ? parsed.lineStarts[line] : -1);

// ---------------------------------------------------------------------------
// The document: string-table lines, a third coloured, one in five with a `\n` literal, Korean ones
// ---------------------------------------------------------------------------

const ENGLISH = ['Enhanced Defense +%d%', 'All Resistances +%d', 'Increased Attack Speed +%d%', 'Adds %d-%d Fire Damage', 'Replenish Life +%d'];
const KOREAN = ['방어력 +%d% 증가', '모든 저항 +%d', '공격 속도 +%d% 증가', '%d초 동안 냉기 피해', '생명력 %d 회복'];
const COLOURS = ['1', '2', '3', '4', '8', '9', ';', 'O'];

function stringTable(count) {
  const lines = [];
  for (let i = 0; i < count; i += 1) {
    const pool = i % 4 === 1 ? KOREAN : ENGLISH;
    let value = pool[i % pool.length].replace(/%d/g, () => String(3 + ((i * 7) % 97)));
    if (i % 5 === 2) value = `${value}\\n${pool[(i + 2) % pool.length].replace(/%d/g, String(i % 50))}`;
    if (i % 3 === 0) {
      const k = COLOURS[i % COLOURS.length];
      value = i % 2 === 0 ? `${Y}c${k}${value}` : `${Y}c${k}${value}${Y}c0 (${i % 9})`;
    }
    lines.push(`ModStr${(i % 26).toString(36)}${i}\t${value}`);
  }
  // a clean text: no code that repeats the colour in force or stands before white space
  return cleanup(`${lines.join('\n')}\n`);
}

// ---------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------

let b;
let page;
let DOC;
before(async () => {
  b = await startBrowser();
  page = await openViewsPage(b, '/index.html', { viewport: { width: 1400, height: 900 } });
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  DOC = stringTable(LINES);
});
after(async () => {
  await b?.close();
});

function hash(text) {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i += 1) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193);
  return h >>> 0;
}

async function probe() {
  return page.evaluate(async () => {
    const { state } = await import('/src/state.js');
    const e = document.getElementById('editorText');
    const raw = state.rawCode;
    let h = 0x811c9dc5;
    for (let i = 0; i < raw.length; i += 1) h = Math.imul(h ^ raw.charCodeAt(i), 0x01000193);
    const top = state.undoStack[state.undoStack.length - 1];
    return {
      length: raw.length, hash: h >>> 0, start: e.selectionStart, end: e.selectionEnd, direction: e.selectionDirection,
      large: document.body.classList.contains('large-text-mode'), focus: document.activeElement && document.activeElement.id,
      topId: top ? top.id : null,
    };
  });
}

const rawCode = () => page.evaluate(async () => (await import('/src/state.js')).state.rawCode);

function firstDifference(a, bText) {
  let i = 0;
  while (i < a.length && i < bText.length && a[i] === bText[i]) i += 1;
  return i;
}

async function pollUntil(fn, arg, timeout = 10000) {
  const deadline = Date.now() + timeout;
  while (!(await page.evaluate(fn, arg))) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${fn}`);
    await page.waitForTimeout(100);
  }
}

async function editorMetrics() {
  return page.evaluate(() => {
    const e = document.getElementById('editorText');
    const style = getComputedStyle(e);
    const r = e.getBoundingClientRect();
    return {
      lh: parseFloat(style.lineHeight), top: r.top + e.clientTop + parseFloat(style.paddingTop),
      left: r.left + e.clientLeft + parseFloat(style.paddingLeft), scrollTop: e.scrollTop,
      clientHeight: e.clientHeight,
    };
  });
}

function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// ---------------------------------------------------------------------------
// Steps: each does one thing in the page and the same thing to the model
// ---------------------------------------------------------------------------

const WORDS = ['a', 'zq', 'Rune', 'x7', '가', '방어', 'Ko3', 'Hel'];
const PASTES = ['Pasted', 'two\nlines', 'Ist\n룬\nEnd', 'x'];

function caret(model) {
  return model.sel.backward ? model.sel.start : model.sel.end;
}

function collapse(model, at) {
  model.sel = { start: at, end: at, backward: false };
}

// A key that only moves the caret one unit, so the next edit cannot join the one before.
async function nudge(model) {
  const at = caret(model);
  if (model.sel.start !== model.sel.end) return;
  if (at > 0) {
    await page.keyboard.press('ArrowLeft');
    collapse(model, at - 1);
  } else {
    await page.keyboard.press('ArrowRight');
    collapse(model, at + 1);
  }
}

// A line break typed right after a colour code would leave the code before white space; step left
// until the caret stands after a unit.
async function leaveColourCode(model) {
  for (let k = 0; k < 8 && model.sel.start === model.sel.end && model.sel.start > 0; k += 1) {
    const at = model.sel.start;
    const rawAt = at < model.parsed.visible.length ? model.parsed.starts[at] : model.raw.length;
    if (!(rawAt >= 3 && model.raw.charCodeAt(rawAt - 3) === 0xff && model.raw.charCodeAt(rawAt - 2) === 0x63)) return;
    await page.keyboard.press('ArrowLeft');
    collapse(model, at - 1);
  }
}

function replaceSelection(model, fragment, visibleLength) {
  const { start, end } = model.sel;
  setRaw(model, replaceVisible(model, start, end, fragment));
  collapse(model, start + visibleLength);
}

// Typed keys one by one: the first replaces the selection, the rest insert at the caret.
function typeKeys(model, text) {
  for (const unit of text) replaceSelection(model, unit, unit.length);
}

const STEP_KINDS = {
  async type(model, rnd) {
    if (model.lastTypingCaret !== null && model.sel.start === model.sel.end && model.sel.start === model.lastTypingCaret) await nudge(model);
    const word = WORDS[Math.floor(rnd() * WORDS.length)];
    const before = snapshot(model);
    await page.keyboard.type(word);
    typeKeys(model, word);
    record(model, before, 'preserve');
    model.lastTypingCaret = model.sel.start;
    return `type ${word}`;
  },
  async backspace(model) {
    const { start, end } = model.sel;
    await page.keyboard.press('Backspace');
    if (start === end && start === 0) return 'Backspace at the start';
    const before = snapshot(model);
    const from = start === end ? start - 1 : start;
    setRaw(model, replaceVisible(model, from, end, ''));
    collapse(model, from);
    record(model, before, 'collapse-start');
    return 'Backspace';
  },
  async enter(model) {
    await leaveColourCode(model);
    const before = snapshot(model);
    await page.keyboard.press('Enter');
    replaceSelection(model, '\\n', 1);
    record(model, before, 'preserve');
    return 'Enter';
  },
  async paste(model, rnd) {
    const text = PASTES[Math.floor(rnd() * PASTES.length)];
    await page.evaluate((t) => navigator.clipboard.writeText(t), text);
    const before = snapshot(model);
    await page.keyboard.press('Control+v');
    replaceSelection(model, plainFragment(text), text.length);
    record(model, before, 'collapse-end');
    return `paste ${JSON.stringify(text)}`;
  },
  async selectAllType(model) {
    const { topId } = await probe();
    await page.keyboard.press('Control+a');
    model.sel = { start: 0, end: model.parsed.visible.length, backward: false };
    const before = snapshot(model);
    await page.keyboard.type('S');
    replaceSelection(model, 'S', 1);
    record(model, before, 'preserve');
    // the document is small now: the mode ends and the typing step is recorded
    await pollUntil((id) => import('/src/state.js').then(({ state }) => {
      const top = state.undoStack[state.undoStack.length - 1];
      return !document.body.classList.contains('large-text-mode') && top && top.id !== id;
    }), topId);
    return 'select all, type S';
  },
  async undo(model) {
    await page.keyboard.press('Control+z');
    const stepItem = model.undo.pop();
    if (!stepItem) return 'undo with nothing to undo';
    model.redo.push(stepItem);
    if (model.redo.length > UNDO_LIMIT) model.redo.shift();
    setRaw(model, stepItem.before.raw);
    model.sel = restoreSelection(stepItem.before, stepItem.restoreMode);
    model.lastTypingCaret = null;
    return 'undo';
  },
  async redo(model) {
    await page.keyboard.press('Control+y');
    const stepItem = model.redo.pop();
    if (!stepItem) return 'redo with nothing to redo';
    model.undo.push(stepItem);
    setRaw(model, stepItem.after.raw);
    model.sel = restoreSelection(stepItem.after, stepItem.restoreMode);
    model.lastTypingCaret = null;
    return 'redo';
  },
  async ctrlEnd(model) {
    await page.keyboard.press('Control+End');
    collapse(model, model.parsed.visible.length);
    return 'Ctrl+End';
  },
  async ctrlHome(model) {
    await page.keyboard.press('Control+Home');
    collapse(model, 0);
    return 'Ctrl+Home';
  },
  async pageDown(model) {
    // the whole document in the control (a wide selection, or one made narrow by a press since,
    // which keeps it there): the control pages on its own
    const windowed = await page.evaluate(() => import('/src/largeEditorViewport.js').then((vp) => vp.getLargeEditorViewportWindow().active));
    // a page is what the host shows now
    const m = await editorMetrics();
    model.pageLines = Math.max(1, Math.floor(Math.max(m.clientHeight * 0.875, m.clientHeight - 40) / m.lh));
    await page.keyboard.press('PageDown');
    const p = model.parsed;
    const focus = caret(model);
    const line = lineOf(p, focus);
    if ((!windowed || model.sel.end - model.sel.start > WINDOW_LIMIT) && focus < p.visible.length) {
      const seen = await probe();
      assert.equal(seen.start, seen.end, 'PageDown collapses the selection');
      const moved = lineOf(p, seen.end) - line;
      assert.ok(seen.end === p.visible.length || (moved >= model.pageLines - 3 && moved <= model.pageLines + 1),
        `PageDown in the control's own paging moved ${moved} lines`);
      collapse(model, seen.end);
      return 'PageDown, the control paging';
    }
    const column = model.pageGoal && model.pageGoal.offset === focus ? model.pageGoal.column : focus - p.lineStarts[line];
    const target = line + model.pageLines;
    const next = target >= p.lineStarts.length ? p.visible.length
      : Math.min(p.lineStarts[target] + column, lineEndOf(p.visible, p.lineStarts[target]));
    model.pageGoal = { offset: next, column };
    // a focus already at the end keeps the selection, as the control's own paging does
    if (next !== focus) collapse(model, next);
    return 'PageDown';
  },
  async gotoLine(model, rnd) {
    const text = model.parsed.visible;
    const lines = model.parsed.lineStarts.length;
    const line = 1 + Math.floor(rnd() * lines);
    await page.keyboard.press('Control+T');
    await page.waitForSelector('#lineNumberInput');
    await page.fill('#lineNumberInput', String(line));
    await page.keyboard.press('Enter');
    await page.waitForSelector('#lineNumberInput', { state: 'detached' });
    collapse(model, lineEndOf(text, offsetOfLine(model.parsed, line - 1)));
    return `go to line ${line}`;
  },
  async shiftClick(model, rnd) {
    const m = await editorMetrics();
    const first = Math.ceil((m.scrollTop) / m.lh) + 1;
    const last = Math.floor((m.scrollTop + m.clientHeight - 2 * m.lh) / m.lh);
    const line = first + Math.floor(rnd() * Math.max(1, last - first));
    return shiftClickLine(model, m, Math.min(line, model.parsed.lineStarts.length - 1));
  },
  async farShiftClick(model, rnd) {
    const total = model.parsed.lineStarts.length - 1;
    const from = lineOf(model.parsed, caret(model));
    const line = Math.min(total - 40, from + 1000 + Math.floor(rnd() * 4000));
    await page.evaluate((l) => {
      const e = document.getElementById('editorText');
      e.scrollTop = l * parseFloat(getComputedStyle(e).lineHeight);
    }, line);
    await page.waitForTimeout(100);
    const m = await editorMetrics();
    return shiftClickLine(model, m, Math.min(total, Math.ceil(m.scrollTop / m.lh) + 3 + Math.floor(rnd() * 10)));
  },
  async findNext(model, rnd) {
    const text = model.parsed.visible;
    const from = Math.floor(rnd() * text.length);
    const lineStart = lineStartOf(text, from);
    const query = text.slice(lineStart, text.indexOf('\t', lineStart) > 0 ? Math.min(text.indexOf('\t', lineStart), lineStart + 12) : lineStart + 5);
    if (!query || query.includes('\n')) return 'find skipped';
    await page.keyboard.press('Control+F');
    await page.waitForSelector('.find-replace-window');
    await page.fill('.fr-find-input', query);
    await page.keyboard.press('Enter');
    await page.keyboard.press('Escape');
    const lower = text.toLowerCase();
    const q = query.toLowerCase();
    let hit = lower.indexOf(q, model.sel.end);
    if (hit < 0) hit = lower.indexOf(q);
    model.sel = { start: hit, end: hit + query.length, backward: false };
    return `find next ${JSON.stringify(query)}`;
  },
};

async function shiftClickLine(model, m, line) {
  const at = offsetOfLine(model.parsed, line);
  // the press goes to the line's first column: scrolled fully to the left
  await page.evaluate(() => {
    for (const el of [document.getElementById('editorText'), document.querySelector('.large-editor-scroll-host')]) if (el) el.scrollLeft = 0;
    return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  });
  const anchor = model.sel.backward ? model.sel.end : model.sel.start;
  await page.keyboard.down('Shift');
  await page.mouse.click(m.left + 1, m.top + line * m.lh - m.scrollTop + m.lh / 2);
  await page.keyboard.up('Shift');
  model.sel = { start: Math.min(anchor, at), end: Math.max(anchor, at), backward: at < anchor };
  return `Shift+click line ${line}`;
}

function stepWeights({ findNext = WITH_FIND_NEXT, farShiftClick = WITH_FAR_SHIFT_CLICK } = {}) {
  return [
    ['type', 20], ['backspace', 12], ['enter', 8], ['paste', 8], ['selectAllType', 2], ['undo', 14], ['redo', 8],
    ['ctrlEnd', 4], ['ctrlHome', 4], ['pageDown', 8], ['gotoLine', 5], ['shiftClick', 6],
    ...(findNext ? [['findNext', 6]] : []),
    ...(farShiftClick ? [['farShiftClick', 4]] : []),
  ];
}

function draw(rnd, weights) {
  const total = weights.reduce((sum, [, w]) => sum + w, 0);
  let pick = rnd() * total;
  for (const [kind, w] of weights) {
    pick -= w;
    if (pick < 0) return kind;
  }
  return weights[0][0];
}

const LARGE_LIMIT = 35000;
// a selection longer than this puts the whole document into the control
const WINDOW_LIMIT = 20000;

async function compare(model, label) {
  const seen = await probe();
  if (seen.length !== model.raw.length || seen.hash !== hash(model.raw)) {
    const actual = await rawCode();
    const at = firstDifference(actual, model.raw);
    if (process.env.GLSM_RANDOM_RUN_DUMP) {
      const { writeFileSync } = await import('node:fs');
      writeFileSync(`${process.env.GLSM_RANDOM_RUN_DUMP}.page`, actual);
      writeFileSync(`${process.env.GLSM_RANDOM_RUN_DUMP}.model`, model.raw);
      writeFileSync(`${process.env.GLSM_RANDOM_RUN_DUMP}.steps`, JSON.stringify(model.undo.map((u) => [u.before.raw.length, u.after.raw.length, u.before.sel, u.after.sel, firstDifference(u.before.raw, u.after.raw)])));
    }
    assert.fail(`${label}: the raw code differs at ${at} (lengths ${actual.length}, ${model.raw.length}):\n`
      + `  page  ${JSON.stringify(actual.slice(Math.max(0, at - 40), at + 40))}\n  model ${JSON.stringify(model.raw.slice(Math.max(0, at - 40), at + 40))}`);
  }
  const where = (at) => {
    const line = lineOf(model.parsed, at);
    return `line ${line} column ${at - model.parsed.lineStarts[line]}`;
  };
  assert.deepEqual([seen.start, seen.end], [model.sel.start, model.sel.end], `${label}: the selection (${seen.direction} in the page, `
    + `${model.sel.backward ? 'backward' : 'forward'} in the model; the page's from ${where(seen.start)} to ${where(seen.end)})`);
  assert.equal(seen.focus, 'editorText', `${label}: the caret stays in the editor`);
}

async function runSeed(seed, steps, kinds = {}) {
  const weights = stepWeights(kinds);
  console.log(`seed ${seed}`);
  const rnd = mulberry32(seed);
  await loadDocument(page, DOC);
  await page.evaluate(() => {
    const e = document.getElementById('editorText');
    e.focus();
    e.setSelectionRange(0, 0);
    e.scrollTop = 0;
  });
  await page.waitForTimeout(100);
  const m = await editorMetrics();
  const pageLines = Math.max(1, Math.floor(Math.max(m.clientHeight * 0.875, m.clientHeight - 40) / m.lh));
  const model = createModel(DOC, pageLines);
  assert.equal(await rawCode(), DOC, 'the document loads as it stands');
  assert.equal((await probe()).large, true, 'in large-document mode');
  const done = [];
  let selectAlls = 0;
  for (let i = 0; i < steps; i += 1) {
    // a document made small by a select-all is brought back first
    let kind = model.raw.length < LARGE_LIMIT ? 'undo' : draw(rnd, weights);
    // bringing the whole document back takes seconds: one select-all per run
    if (kind === 'selectAllType' && selectAlls++ > 0) kind = 'type';
    const wasSmall = model.raw.length < LARGE_LIMIT;
    // steps that record the pending typing step: the next typing starts a step of its own
    if (['backspace', 'enter', 'paste', 'selectAllType'].includes(kind)) model.lastTypingCaret = null;
    const t0 = Date.now();
    const what = await STEP_KINDS[kind](model, rnd);
    const t1 = Date.now();
    if (kind !== 'pageDown') model.pageGoal = null;
    if (wasSmall || model.raw.length < LARGE_LIMIT) {
      await pollUntil((large) => document.body.classList.contains('large-text-mode') === large, model.raw.length >= LARGE_LIMIT);
      await page.waitForTimeout(50);
    }
    done.push(what);
    if (process.env.GLSM_RANDOM_RUN_TIMES) console.log(what, t1 - t0, Date.now() - t1);
    await compare(model, `seed ${seed}, step ${i + 1} (${what}); the steps before: ${done.slice(-6, -1).join(', ')}`);
  }
  return model;
}

// A run of the test suites draws the same seed every time, so a fault a new seed finds cannot fail an
// unrelated change; GLSM_RANDOM_RUN_SEED=random draws a new one, any number replays that seed.
const DEFAULT_SEED = 4242;
const replay = process.env.GLSM_RANDOM_RUN_SEED;

test('a seeded run of mixed steps keeps the raw code and the selection the model expects; the saved file is its text', async () => {
  const seed = replay === 'random' ? Math.floor(Math.random() * 1e9) : Number(replay) || DEFAULT_SEED;
  const model = await runSeed(seed, STEPS);
  // the page's own save path; without a host the text is written as a download
  const downloaded = page.waitForEvent('download');
  await page.keyboard.press('Control+s');
  // the table's tabs ask first
  await page.click('.modal-footer button:has-text("확인")');
  const file = await readFile(await (await downloaded).path());
  assert.ok(file.equals(Buffer.from(model.raw, 'utf8')), `seed ${seed}: the saved file is the expected text byte for byte`);
  assert.deepEqual(page.pageErrors, []);
});

for (const [seed, steps, kinds] of replay && replay !== 'random' ? [] : KEPT_SEEDS) {
  test(`kept seed ${seed}`, async () => {
    await runSeed(seed, steps, kinds);
    assert.deepEqual(page.pageErrors, []);
  });
}
