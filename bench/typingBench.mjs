// Typing and scrolling latency of the editor view, from the key (or composition step) to the end
// of the frame that shows the colour layer's paint. Prints figures; it is not a test.
//
//   node bench/typingBench.mjs [--quick] [--only=14000,10MB]
//                                             Debian's Chromium through the page-test harness
//   node bench/typingBench.mjs --click        only the corrected click
//   node bench/typingBench.mjs --profile[=14KB] [--key=Backspace] [--keys=10]
//                                             only a CPU profile of ten keys (letters unless --key
//                                             names one) at 5 MB (or the size given), top functions
//
// hostTypingBench.mjs runs the same cases in the host's engine; other scripts can call
// runTypingBench(page) with any page object that offers evaluate, waitForFunction, waitForTimeout,
// keyboard.type/press and a DevTools session (see hostTypingBench.mjs).
import fs from 'node:fs';
import { pathToFileURL } from 'node:url';

const Y = '\u00ff';
const COLOR_KEYS = ['1', '2', '3', '4', '5', '8', '9', ';', ':', '0'];

// Tooltip-like lines with colour codes: "ÿc4Item name ÿc0Defense: 123\n", repeated to the length.
export function makeColoredDocument(length) {
  const parts = [];
  let total = 0;
  let i = 0;
  while (total < length) {
    const line = `${Y}c${COLOR_KEYS[i % COLOR_KEYS.length]}Item ${i} ${Y}c0Defense: ${100 + (i % 900)}\n`;
    parts.push(line);
    total += line.length;
    i += 1;
  }
  return parts.join('').slice(0, length);
}

// A string table of about 70 units a line (10 MB: about 150,000 lines), coloured like tooltips;
// with `tail` '' its lines are 6 units shorter (20 MB: about 388,000 lines).
export function makeStringTable(length, { tail = ' plain' } = {}) {
  const parts = [];
  let total = 0;
  for (let i = 0; total < length; i += 1) {
    const line = `${Y}c${COLOR_KEYS[i % COLOR_KEYS.length]}Item ${i} ${Y}c0Defense: ${100 + (i % 900)}, Durability: ${i % 250} of 250${tail}\n`;
    parts.push(line);
    total += line.length;
  }
  return parts.join('').slice(0, length);
}

// A string table as modders edit it: `key<TAB>value` lines; about one line in three coloured
// with ÿcN codes, one in five with `\n` literals inside its value, a quarter in Korean.
const KOREAN_VALUES = ['방어력 +%d%% 증가', '모든 저항 +%d', '공격 속도 +%d%% 증가', '%d초 동안 냉기 피해', '생명력 %d 회복'];
const ENGLISH_VALUES = ['+%d%% Enhanced Defense', 'All Resistances +%d', '+%d%% Increased Attack Speed', 'Adds %d-%d Fire Damage', 'Replenish Life +%d'];
export function makeStringTableLines(length) {
  const parts = [];
  let total = 0;
  for (let i = 0; total < length; i += 1) {
    const pool = i % 4 === 1 ? KOREAN_VALUES : ENGLISH_VALUES;
    let value = pool[i % pool.length].replace(/%d/g, () => String(3 + ((i * 7) % 97))).replace('%%', '%');
    if (i % 5 === 2) value = `${value}\\n${pool[(i + 2) % pool.length].replace(/%d/g, String(i % 50)).replace('%%', '%')}`;
    if (i % 3 === 0) {
      const k = COLOR_KEYS[i % COLOR_KEYS.length];
      value = i % 2 === 0 ? `${Y}c${k}${value}` : `${Y}c${k}${value}${Y}c0 (${i % 9})`;
    }
    const line = `ModStr${(i % 26).toString(36)}${i}\t${value}\n`;
    parts.push(line);
    total += line.length;
  }
  return parts.join('').slice(0, length);
}

export function makePlainDocument(length) {
  const line = 'Plain tooltip line with ordinary text 0123456789\n';
  return line.repeat(Math.ceil(length / line.length)).slice(0, length);
}

// About `runs` colour runs in a short document: hard to paint, not large.
export function makeManyRunsDocument(runs) {
  const parts = [];
  for (let i = 0; i < runs; i += 1) parts.push(`${Y}c${COLOR_KEYS[i % 2]}w`);
  return parts.join(' ');
}

export function stats(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => (sorted.length ? sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)] : NaN);
  const round = (x) => Math.round(x * 10) / 10;
  return {
    count: sorted.length,
    median: round(at(0.5)),
    p95: round(at(0.95)),
    worst: round(sorted.length ? sorted[sorted.length - 1] : NaN),
    // in the order taken: the first key of a run (the first after opening pays the engine's and
    // the page's first-time costs)
    first: round(values.length ? values[0] : NaN),
  };
}

// In the page: a probe that times a key from its keydown (the event's own time stamp, when the
// DevTools key event was made) to the second animation frame after it. The first frame is the one
// that shows the key's change, with whatever the page painted in it; the second begins only once
// the first was rendered. A composition step (no keydown) starts at its first composition or input
// event. The probe listens on the window in the capture phase, so it times the editor and a bare
// textarea laid over the page alike.
export async function installProbe(page) {
  await page.evaluate(() => {
    if (window.__benchProbe) return;
    const probe = { samples: [], pending: null };
    window.__benchProbe = probe;
    probe.begin = (t0) => {
      if (probe.pending) return;
      const sample = { t0 };
      probe.pending = sample;
      requestAnimationFrame(() => requestAnimationFrame(() => {
        if (probe.pending !== sample) return;
        probe.pending = null;
        probe.samples.push(performance.now() - sample.t0);
      }));
    };
    window.addEventListener('keydown', (event) => probe.begin(event.timeStamp > 0 ? event.timeStamp : performance.now()), true);
    for (const name of ['compositionstart', 'compositionupdate', 'compositionend', 'beforeinput']) {
      window.addEventListener(name, () => probe.begin(performance.now()), true);
    }
  });
}

export const takeSamples = (page) => page.evaluate(() => window.__benchProbe.samples.splice(0));
export const clearSamples = (page) => page.evaluate(() => { window.__benchProbe.samples = []; window.__benchProbe.pending = null; });

// The code view's own state: paused (empty, read-only) in large-document mode, else the raw code,
// which it takes once the keys pause (the time from the last key's sample to that is printed).
async function codeViewState(page) {
  return page.evaluate(async () => {
    const views = await import('/src/syncViews.js');
    const { state } = await import('/src/state.js');
    const code = document.getElementById('codeText');
    if (views.isCodePaneDisplayPaused()) return code.value === '' && code.readOnly ? 'paused' : 'NOT PAUSED';
    const t0 = performance.now();
    while (views.isCodeSyncAfterFrameQueued() && performance.now() - t0 < 3000) {
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }
    const waited = Math.round(performance.now() - t0);
    return code.value === state.rawCode ? `in step after ${waited} ms` : 'LAGGING';
  });
}

// Opening: from handing over the text to the end of the first frame with the layer painted.
export async function openDocument(page, text, { settleMs = 600 } = {}) {
  const ms = await page.evaluate(async (content) => {
    const views = await import('/src/syncViews.js');
    const t0 = performance.now();
    views.setDocumentContent(content, { source: 'session', dirty: false });
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = resolve;
      channel.port2.postMessage(0);
    })));
    return performance.now() - t0;
  }, text);
  await page.waitForTimeout(settleMs);
  return ms;
}

// Caret in the middle of the document, in sight.
export async function caretToMiddle(page) {
  await page.evaluate(() => {
    const editor = document.getElementById('editorText');
    editor.focus();
    const at = editor.value.indexOf('\n', Math.floor(editor.value.length / 2)) + 1;
    editor.setSelectionRange(at, at);
    const lh = parseFloat(getComputedStyle(editor).lineHeight) || 20;
    let line = 0;
    for (let i = editor.value.indexOf('\n'); i !== -1 && i < at; i = editor.value.indexOf('\n', i + 1)) line += 1;
    editor.scrollTop = Math.max(0, line * lh - editor.clientHeight / 2);
  });
  await page.waitForTimeout(300);
}

async function typeKeys(page, count, delayMs) {
  return pressKeys(page, 'char', count, delayMs);
}

// `key`: 'char' (letters in turn), or a key name such as 'Enter', 'Backspace' or 'Delete'; each
// key waits for its sample (a key that changes nothing, as Backspace at the very start, gives none).
export async function pressKeys(page, key, count, delayMs) {
  const first = await page.evaluate(() => window.__benchProbe.samples.length);
  for (let i = 0; i < count; i += 1) {
    if (key === 'char') await page.keyboard.type('abcdefghij'[i % 10]);
    else await page.keyboard.press(key);
    await page.waitForFunction((n) => window.__benchProbe.samples.length >= n, first + i + 1, { timeout: 20000 }).catch(() => {});
    await page.waitForTimeout(delayMs);
  }
}

// Keys typed 100 lines below the window's first line, where the window must move: the longest of
// the frame that holds the move and the one after it (a move made between frames is laid out in
// the next), which is what a key that lands on the move waits for.
async function typeAtWindowEdge(page, count) {
  const samples = [];
  for (let i = 0; i < count; i += 1) {
    const ok = await page.evaluate(async () => {
      const vp = await import('/src/largeEditorViewport.js');
      const win = vp.getLargeEditorViewportWindow();
      if (!win.active || win.startLine < 200) return false;
      const editor = document.getElementById('editorText');
      let at = win.start;
      for (let n = 0; n < 100; n += 1) at = editor.value.indexOf('\n', at) + 1;
      editor.setSelectionRange(at, at);
      const edge = { moved: null, frames: [], last: performance.now() };
      window.__edgeMove = edge;
      const tick = (t) => {
        edge.frames.push([edge.last, t]);
        edge.last = t;
        if (window.__edgeMove === edge) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      window.addEventListener('glsm-large-editor-window-changed', function moved(event) {
        if (event.detail.reason === 'native-input') return;
        window.removeEventListener('glsm-large-editor-window-changed', moved);
        edge.moved = performance.now();
      });
      return true;
    });
    if (!ok) break;
    await page.keyboard.type('x');
    const ms = await page.evaluate(async () => {
      const edge = window.__edgeMove;
      for (let n = 0; n < 100 && !edge.moved; n += 1) await new Promise((r) => setTimeout(r, 10));
      for (let n = 0; n < 3; n += 1) await new Promise((r) => requestAnimationFrame(r));
      window.__edgeMove = null;
      if (!edge.moved) return NaN;
      const at = edge.frames.findIndex(([a, b]) => a <= edge.moved && edge.moved <= b);
      if (at < 0) return NaN;
      const next = edge.frames[at + 1];
      return Math.max(edge.frames[at][1] - edge.frames[at][0], next ? next[1] - next[0] : 0);
    });
    if (Number.isFinite(ms)) samples.push(ms);
    await page.waitForTimeout(150);
  }
  await clearSamples(page);
  return samples;
}

// Each composition step and the commit give one sample (the step waits for it).
async function composeSyllables(page, cdp, count, delayMs) {
  const steps = ['ㅎ', '하', '한'];
  const step = async (send) => {
    const n = await page.evaluate(() => window.__benchProbe.samples.length);
    await send();
    await page.waitForFunction((m) => window.__benchProbe.samples.length > m, n, { timeout: 20000 }).catch(() => {});
    await page.waitForTimeout(delayMs);
  };
  for (let i = 0; i < count; i += 1) {
    for (const text of steps) {
      await step(() => cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length }));
    }
    await step(() => cdp.send('Input.insertText', { text: '한' }));
  }
}

// A bare textarea laid over the editor, with the editor's box and font, holding the text the
// editor's control holds (the whole document, or in large-document mode the window of lines it
// shows): what the engine itself takes for the same keys, the floor for the editor. Setting its
// text is timed like opening a document.
export async function openBareTextarea(page) {
  return page.evaluate(async () => {
    const editor = document.getElementById('editorText');
    // the control's own text (large-document mode redefines its value as the whole document)
    const content = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').get.call(editor);
    const box = editor.getBoundingClientRect();
    const style = getComputedStyle(editor);
    const bare = document.createElement('textarea');
    bare.id = 'benchBareTextarea';
    bare.spellcheck = false;
    bare.setAttribute('wrap', editor.getAttribute('wrap') || 'soft');
    Object.assign(bare.style, {
      position: 'fixed', left: `${box.left}px`, top: `${box.top}px`, width: `${box.width}px`, height: `${box.height}px`,
      zIndex: '100000', margin: '0', boxSizing: 'border-box', padding: style.padding, border: style.border,
      font: style.font, lineHeight: style.lineHeight, whiteSpace: style.whiteSpace, overflowWrap: style.overflowWrap,
      wordBreak: style.wordBreak, tabSize: style.tabSize, background: '#fff', color: '#000',
    });
    // the page's own handlers of the bubbling events stay out of it (the probe listens in the capture phase)
    for (const name of ['keydown', 'keyup', 'keypress', 'beforeinput', 'input']) bare.addEventListener(name, (event) => event.stopPropagation());
    document.body.appendChild(bare);
    const t0 = performance.now();
    bare.value = content;
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    return { ms: performance.now() - t0, length: content.length };
  });
}

async function closeBareTextarea(page) {
  return page.evaluate(() => {
    const bare = document.getElementById('benchBareTextarea');
    const length = bare ? bare.value.length : 0;
    if (bare) bare.remove();
    document.getElementById('editorText').focus();
    return length;
  });
}

// The keys of one run in the textarea in focus (editor or bare textarea), caret in the middle.
async function measureKeys(page, cdp, { keys, delayMs, toMiddle, beforeSyllables = async () => {} }) {
  const perKey = {};
  // the keys that add or remove lines first, while every line still fits the width (the letters
  // make the caret's line the widest, and a window wider than the view lays out differently)
  for (const key of ['Enter', 'Backspace', 'Delete', 'char']) {
    await toMiddle();
    await clearSamples(page);
    await pressKeys(page, key, keys, delayMs);
    perKey[key] = stats(await takeSamples(page));
  }
  perKey.beforeSyllables = await beforeSyllables();
  await toMiddle();
  await clearSamples(page);
  perKey.ime = stats([]);
  if (cdp) {
    // four samples a syllable: as many syllables as half the keys give a p95 that is not the worst
    await composeSyllables(page, cdp, Math.max(2, Math.floor(keys / 2)), delayMs);
    perKey.ime = stats(await takeSamples(page));
  }
  return perKey;
}

// Caret to the middle of the bare textarea, at a line start, in sight.
export async function bareCaretToMiddle(page) {
  await page.evaluate(() => {
    const bare = document.getElementById('benchBareTextarea');
    bare.focus();
    const at = bare.value.indexOf('\n', Math.floor(bare.value.length / 2)) + 1;
    bare.setSelectionRange(at, at);
    const lh = parseFloat(getComputedStyle(bare).lineHeight) || 20;
    let line = 0;
    for (let i = bare.value.indexOf('\n'); i !== -1 && i < at; i = bare.value.indexOf('\n', i + 1)) line += 1;
    bare.scrollTop = Math.max(0, line * lh - bare.clientHeight / 2);
  });
  await page.waitForTimeout(300);
}

// Frame times while PageDown scrolls the editor from its top (at most `limit` pages).
async function pageDownFrames(page, limit) {
  await page.evaluate(() => {
    const editor = document.getElementById('editorText');
    editor.focus();
    editor.setSelectionRange(0, 0);
    editor.scrollTop = 0;
    const frames = [];
    let last = performance.now();
    window.__frames = frames;
    window.__frameLoop = true;
    const tick = (t) => {
      frames.push(t - last);
      last = t;
      if (window.__frameLoop) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  let pages = 0;
  for (; pages < limit; pages += 1) {
    await page.keyboard.press('PageDown');
    if (pages % 20 === 19) {
      const end = await page.evaluate(() => {
        const e = document.getElementById('editorText');
        return e.scrollTop + e.clientHeight >= e.scrollHeight - 2;
      });
      if (end) break;
    }
  }
  const frames = await page.evaluate(() => {
    window.__frameLoop = false;
    return window.__frames.slice(1);
  });
  return { frames, pages };
}

// Ctrl+A and then an arrow key in a large document, each to the end of its frame (a selection of
// the whole document keeps the window; the arrow collapses it).
async function selectAllFallback(page) {
  return page.evaluate(async () => {
    const vp = await import('/src/largeEditorViewport.js');
    const editor = document.getElementById('editorText');
    const frameEnd = () => new Promise((resolve) => requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = resolve;
      channel.port2.postMessage(0);
    }));
    const key = (type, init) => editor.dispatchEvent(new KeyboardEvent(type, { bubbles: true, cancelable: true, ...init }));
    if (!vp.isLargeEditorViewportActive()) return { enter: NaN, leave: NaN };
    let t0 = performance.now();
    key('keydown', { key: 'a', code: 'KeyA', ctrlKey: true });
    await frameEnd();
    const enter = performance.now() - t0;
    t0 = performance.now();
    key('keydown', { key: 'ArrowRight', code: 'ArrowRight' });
    editor.setSelectionRange(editor.value.length, editor.value.length);
    key('keyup', { key: 'ArrowRight', code: 'ArrowRight' });
    for (let n = 0; n < 200 && !vp.isLargeEditorViewportActive(); n += 1) await new Promise((r) => setTimeout(r, 5));
    await frameEnd();
    return { enter, leave: performance.now() - t0 };
  });
}

function memoryOf(rootPid) {
  if (!rootPid || process.platform !== 'linux') return NaN;
  const children = new Map();
  const rss = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const ppid = Number(fields[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
      const status = fs.readFileSync(`/proc/${name}/status`, 'utf8');
      const m = /VmRSS:\s+(\d+) kB/.exec(status);
      rss.set(Number(name), m ? Number(m[1]) : 0);
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  const walk = (pid) => {
    total += rss.get(pid) || 0;
    for (const child of children.get(pid) || []) walk(child);
  };
  walk(rootPid);
  return Math.round(total / 1024);
}

const KB = 1024;
const MB = 1024 * 1024;
// The browser this process started (its child whose command names Chromium), for the memory figures.
function browserPid() {
  if (process.platform !== 'linux') return undefined;
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === process.pid && /chrom/i.test(fs.readFileSync(`/proc/${name}/cmdline`, 'utf8'))) return Number(name);
    } catch {
      // gone meanwhile
    }
  }
  return undefined;
}

const DEFAULT_CASES = [
  { name: 'string table 1 KB', make: () => makeStringTableLines(KB) },
  // the longest that stays out of large-document mode
  { name: 'string table 14,000', make: () => makeStringTableLines(14000) },
  { name: 'string table 35,000', make: () => makeStringTableLines(35000) },
  { name: 'string table 1 MB', make: () => makeStringTableLines(MB) },
  { name: 'string table 5 MB', make: () => makeStringTableLines(5 * MB) },
  { name: 'string table 10 MB', make: () => makeStringTableLines(10 * MB), memory: true },
  // opened only: the longest document of the run, after the memory figures
  { name: 'string table 20 MB', make: () => makeStringTable(20 * MB, { tail: '' }), openOnly: true },
];

export const QUICK_CASES = [DEFAULT_CASES[1], DEFAULT_CASES[3]];

// --only=14000,10MB: the cases whose names hold one of the given sizes (spaces and commas left out).
export function casesNamed(list) {
  const wanted = list.split(',').map((x) => x.replace(/[\s,]/g, '').toLowerCase()).filter(Boolean);
  return DEFAULT_CASES.filter((item) => wanted.some((w) => item.name.replace(/[\s,]/g, '').toLowerCase().endsWith(`table${w}`)));
}

// The page's script heap in MB, after a full collection when `collect` (a DevTools session).
async function scriptHeapMb(cdp, collect = true) {
  if (!cdp) return NaN;
  try {
    if (collect) await cdp.send('HeapProfiler.collectGarbage');
    const { usedSize } = await cdp.send('Runtime.getHeapUsage');
    return Math.round(usedSize / MB);
  } catch {
    return NaN;
  }
}

// 500 mixed keys as a modder types them: letters, now and then a line break and a correction.
async function typeMixedKeys(page, count) {
  for (let i = 0; i < count; i += 1) {
    const step = i % 10;
    if (step === 6) await page.keyboard.press('Enter');
    else if (step === 8) await page.keyboard.press('Backspace');
    else await page.keyboard.type('abcdefghij'[i % 10]);
  }
}

// options: keys, delayMs, cases, pageDownLimit, cdp (a DevTools session: send(method, params)),
// rootPid (the engine's process, for the memory figures).
export async function runTypingBench(page, options = {}) {
  const keys = options.keys || 30;
  const delayMs = options.delayMs ?? 30;
  const results = [];
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true'
    && document.querySelector('.editor-color-layer-inner'), null, { timeout: 30000 });
  await installProbe(page);
  const idleMb = memoryOf(options.rootPid);
  for (const item of options.cases || DEFAULT_CASES) {
    const text = item.make();
    const openMs = await openDocument(page, text);
    const large = await page.evaluate(async () => (await import('/src/largeTextMode.js')).isLargeTextModeActive());
    if (item.openOnly) {
      let lines = 1;
      for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) lines += 1;
      results.push({ name: item.name, rawLength: text.length, lines, large, openMs: Math.round(openMs), openOnly: true });
      continue;
    }
    const perKey = await measureKeys(page, options.cdp, {
      keys, delayMs, toMiddle: () => caretToMiddle(page), beforeSyllables: () => codeViewState(page),
    });
    const code = perKey.beforeSyllables;
    const edge = stats(await typeAtWindowEdge(page, Math.max(3, Math.floor(keys / 5))));
    // the same keys in a bare textarea over the page, holding the same text
    const bareOpen = await openBareTextarea(page);
    const bare = await measureKeys(page, options.cdp, { keys, delayMs, toMiddle: () => bareCaretToMiddle(page) });
    // each key changes the text as typed: letters and Enter add what Backspace and Delete take away
    const bareTookKeys = await closeBareTextarea(page) === bareOpen.length + bare.ime.count / 4;
    await clearSamples(page);
    const fallback = await selectAllFallback(page);
    const scroll = await pageDownFrames(page, options.pageDownLimit ?? 300);
    const result = {
      name: item.name, rawLength: text.length, large, openMs: Math.round(openMs), middle: perKey.char,
      enter: perKey.Enter, backspace: perKey.Backspace, del: perKey.Delete, edge, ime: perKey.ime,
      bare, bareOpenMs: Math.round(bareOpen.ms), bareUnits: bareOpen.length, bareTookKeys,
      pageDown: { ...stats(scroll.frames), pages: scroll.pages },
      selectAllEnterMs: Math.round(fallback.enter), selectAllLeaveMs: Math.round(fallback.leave), code,
    };
    if (item.memory) {
      // opened afresh, so that the keys above do not count
      await openDocument(page, text);
      await page.waitForTimeout(1000);
      result.heapOpenMb = await scriptHeapMb(options.cdp);
      result.memoryOpenMb = memoryOf(options.rootPid) - idleMb;
      await caretToMiddle(page);
      await typeMixedKeys(page, 500);
      await page.waitForTimeout(2000);
      result.heapTypedNoGcMb = await scriptHeapMb(options.cdp, false);
      result.heapTypedMb = await scriptHeapMb(options.cdp);
      result.memoryTypedMb = memoryOf(options.rootPid) - idleMb;
      result.idleMb = idleMb;
    }
    results.push(result);
    await clearSamples(page);
  }
  return results;
}

// Typing in the middle of one document: the keys right after it was opened (the first one makes
// it dirty, so a recovery store takes its whole text meanwhile) and the keys after that.
export async function measureTypingInMiddle(page, text, { firstKeys = 40, keys = 150, delayMs = 30 } = {}) {
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true'
    && document.querySelector('.editor-color-layer-inner'), null, { timeout: 30000 });
  await installProbe(page);
  await openDocument(page, text);
  await caretToMiddle(page);
  await clearSamples(page);
  await typeKeys(page, firstKeys, delayMs);
  const first = stats(await takeSamples(page));
  await page.waitForTimeout(2500);
  await clearSamples(page);
  await typeKeys(page, keys, delayMs);
  return { first, steady: stats(await takeSamples(page)) };
}

export function printResults(engine, results) {
  const g = (x) => `${String(x.median).padStart(6)} ${String(x.p95).padStart(6)} ${String(x.worst).padStart(6)}`;
  const rows = results.filter((x) => !x.openOnly);
  console.log(`key to the second animation frame after its keydown, in ms, typed in the middle of the document, beside a bare textarea over the page holding the text the editor's control holds (${engine})`);
  console.log('                                                   letters               Enter                 Backspace             Delete                composed syllable');
  console.log('document              raw units  large       open  median    p95  worst  median    p95  worst  median    p95  worst  median    p95  worst  median    p95  worst');
  const keyColumns = (x) => [x.middle, x.enter, x.backspace, x.del, x.ime].map(g).join(' ');
  let over = [];
  for (const r of rows) {
    console.log(`${r.name.padEnd(21)} ${String(r.rawLength).padStart(9)}  ${(r.large ? 'yes' : 'no').padEnd(5)} ${'editor'.padStart(8)} ${String(r.openMs).padStart(5)} ${keyColumns(r)}  code view ${r.code}`);
    if (r.bare) {
      const b = r.bare;
      console.log(`${''.padEnd(38)}${'textarea'.padStart(8)} ${String(r.bareOpenMs).padStart(5)} ${keyColumns({ middle: b.char, enter: b.Enter, backspace: b.Backspace, del: b.Delete, ime: b.ime })}  ${r.bareUnits} units${r.bareTookKeys ? '' : ', TEXT NOT AS TYPED'}`);
      const pairs = [['letters', r.middle, b.char], ['Enter', r.enter, b.Enter], ['Backspace', r.backspace, b.Backspace], ['Delete', r.del, b.Delete], ['syllables', r.ime, b.ime]];
      const diffs = pairs.map(([name, e, t]) => `${name} ${e.p95 - t.p95 >= 0 ? '+' : ''}${(Math.round((e.p95 - t.p95) * 10) / 10)}`);
      const worst = Math.max(...pairs.map(([, e]) => e.worst));
      // Enter is the first key typed after the document was opened
      const firstKey = r.enter.first === worst ? ' (the first key after opening)' : `; the first key after opening ${r.enter.first}`;
      console.log(`${''.padEnd(38)}p95 over the textarea: ${diffs.join(', ')}; worst key ${worst}${firstKey}`);
      over = over.concat(pairs.map(([name, e, t]) => ({ name: `${r.name} ${name}`, diff: e.p95 - t.p95, worst: e.worst })));
    }
  }
  const missed = over.filter((x) => x.diff > 5).map((x) => x.name);
  const slow = over.filter((x) => x.worst > 50).map((x) => x.name);
  console.log(`p95 more than 5 ms over the textarea: ${missed.length ? missed.join('; ') : 'none'}; a key over 50 ms: ${slow.length ? slow.join('; ') : 'none'}`);
  console.log('                                window move near an edge  PageDown frames');
  console.log('document                        median    p95  worst   median    p95  worst  pages  Ctrl+A/arrow');
  for (const r of rows) {
    console.log(`${r.name.padEnd(30)} ${g(r.edge)}   ${g(r.pageDown)}  ${String(r.pageDown.pages).padStart(5)}  ${String(r.selectAllEnterMs).padStart(5)}/${String(r.selectAllLeaveMs).padEnd(5)}`);
  }
  for (const r of results) {
    if (r.memoryOpenMb !== undefined) {
      console.log(`script heap with ${r.name} open: ${r.heapOpenMb} MB; after 500 mixed keys (letters, Enter, Backspace): ${r.heapTypedNoGcMb} MB, ${r.heapTypedMb} MB after a full collection: ${r.heapTypedMb - r.heapOpenMb} MB over the open document`);
      console.log(`memory of all the engine's processes, over ${r.idleMb} MB when idle: ${r.memoryOpenMb} MB more with ${r.name} open, ${r.memoryTypedMb} MB more after the 500 keys: ${r.memoryTypedMb - r.memoryOpenMb} MB over the open document (at most 200 MB wanted)`);
    }
  }
  for (const r of results.filter((x) => x.openOnly)) {
    console.log(`opening ${r.name} (${r.lines.toLocaleString('en-US')} lines, ${r.rawLength} raw units, large ${r.large ? 'yes' : 'no'}): ${r.openMs} ms to the first frame with the colour layer's paint`);
  }
  console.log('open: from handing over the text to the end of its first frame (the textarea: setting its value to the second frame); window move: the longest of the frame that holds a move after a key near the window\'s edge and the next; NaN: no such sample (a window edge needs a document longer than the window)');
}

// A string table cut to exactly `visible` visible units, the largest document that is not large.
async function makeVisibleTable(page, visible) {
  const raw = makeStringTable(visible + visible / 4);
  return page.evaluate(async ([text, want]) => {
    const model = await import('/src/rawCodeModel.js');
    const visibleLength = (n) => model.rawCodeToVisibleText(model.normalizeRawCode(text.slice(0, n))).length;
    let lo = 0;
    let hi = text.length;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (visibleLength(mid) <= want) lo = mid;
      else hi = mid - 1;
    }
    return text.slice(0, lo);
  }, [raw, visible]);
}

// In the page: times a pointer press to the end of the frame after its release, which is the
// frame that shows the corrected caret (the correction sets it on the release's next frame and
// this probe's frame request comes after it).
async function installClickProbe(page) {
  await page.evaluate(() => {
    if (window.__clickProbe) return;
    const probe = { samples: [], handling: [], t0: 0, down: 0 };
    window.__clickProbe = probe;
    const channel = new MessageChannel();
    channel.port1.onmessage = () => probe.samples.push(performance.now() - probe.t0);
    window.addEventListener('mousedown', (event) => {
      probe.t0 = event.timeStamp > 0 ? event.timeStamp : performance.now();
      probe.down = performance.now();
    }, true);
    // after the editor's own press handler: what the correction itself took
    window.addEventListener('mousedown', () => probe.handling.push(performance.now() - probe.down));
    window.addEventListener('mouseup', () => requestAnimationFrame(() => channel.port2.postMessage(0)));
  });
}

// Where to click: the right half of a glyph in the middle of the editor's view, and the caret
// offset the click must give (after that glyph).
async function clickTarget(page) {
  return page.evaluate(() => {
    const editor = document.getElementById('editorText');
    const inner = document.querySelector('.editor-color-layer-inner');
    const box = editor.getBoundingClientRect();
    const walker = document.createTreeWalker(inner, NodeFilter.SHOW_TEXT);
    const range = document.createRange();
    const midY = box.top + editor.clientHeight / 2;
    let offset = 0;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let i = 0; i < node.data.length; i += 1) {
        if (/\s/.test(node.data[i]) || /\s/.test(node.data[i + 1] || ' ')) continue;
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        const r = range.getBoundingClientRect();
        if (r.top <= midY && midY <= r.bottom && r.left > box.left + 60) {
          return { x: r.left + r.width * 0.75, y: (r.top + r.bottom) / 2, offset: offset + i + 1 };
        }
      }
      offset += node.data.length;
    }
    return null;
  });
}

async function pressAndRelease(page, cdp, { x, y }) {
  await cdp.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y, button: 'none', buttons: 0 });
  await page.waitForTimeout(50);
  const count = await page.evaluate(() => window.__clickProbe.samples.length);
  const down = cdp.send('Input.dispatchMouseEvent', { type: 'mousePressed', x, y, button: 'left', buttons: 1, clickCount: 1 });
  const up = cdp.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x, y, button: 'left', buttons: 0, clickCount: 1 });
  await Promise.all([down, up]);
  await page.waitForFunction((n) => window.__clickProbe.samples.length > n, count, { timeout: 20000 });
  const ms = await page.evaluate(() => window.__clickProbe.samples[window.__clickProbe.samples.length - 1]);
  const caret = await page.evaluate(() => document.getElementById('editorText').selectionStart);
  await page.waitForTimeout(400); // no double click with the next press
  return { ms, caret };
}

// A corrected click on a document of 14,999 visible units: the first after opening it (nothing
// measured yet) and the same click again (measured boxes at hand).
export async function measureCorrectedClick(page, cdp, { rounds = 5 } = {}) {
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true'
    && document.querySelector('.editor-color-layer-inner'), null, { timeout: 30000 });
  await installClickProbe(page);
  const text = await makeVisibleTable(page, 14999);
  const first = [];
  const cached = [];
  let onGlyph = true;
  let large = false;
  for (let round = 0; round < rounds; round += 1) {
    await openDocument(page, text);
    large = large || await page.evaluate(async () => (await import('/src/largeTextMode.js')).isLargeTextModeActive());
    await caretToMiddle(page);
    const target = await clickTarget(page);
    if (!target) break;
    for (const samples of [first, cached]) {
      const { ms, caret } = await pressAndRelease(page, cdp, target);
      samples.push(ms);
      onGlyph = onGlyph && caret === target.offset;
    }
  }
  const handling = await page.evaluate(() => window.__clickProbe.handling.splice(0));
  const firstHandling = handling.filter((_, i) => i % 2 === 0);
  const cachedHandling = handling.filter((_, i) => i % 2 === 1);
  return {
    first: stats(first), cached: stats(cached), firstHandling: stats(firstHandling), cachedHandling: stats(cachedHandling), onGlyph, large,
  };
}

export function printCorrectedClick(click) {
  const f = (s) => `median ${s.median}, p95 ${s.p95}, worst ${s.worst} ms`;
  const notes = [`caret next to the glyph: ${click.onGlyph ? 'yes' : 'NO'}`];
  if (click.large) notes.push('LARGE-DOCUMENT MODE, NOT CORRECTED');
  console.log(`corrected click on 14,999 visible units, press to the end of the frame with the caret (${click.first.count} each): first ${f(click.first)}; cached ${f(click.cached)}; ${notes.join(', ')}`);
  console.log(`  of which the press's handling (the correction): first ${f(click.firstHandling)}; cached ${f(click.cachedHandling)}`);
}

// A CPU profile of `keys` keystrokes in the middle of the window of a document.
export async function profileKeystrokes(page, cdp, { text, keys = 10, delayMs = 30, key = 'char', bare = false } = {}) {
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true'
    && document.querySelector('.editor-color-layer-inner'), null, { timeout: 30000 });
  await installProbe(page);
  await openDocument(page, text);
  if (bare) {
    await openBareTextarea(page);
    await bareCaretToMiddle(page);
  } else {
    await caretToMiddle(page);
  }
  // a few keys first, so that the profile holds no first-time work
  await clearSamples(page);
  // 'syllable': a composed syllable (three composition steps and the commit) for each key
  const press = (count) => (key === 'syllable' ? composeSyllables(page, cdp, count, delayMs) : pressKeys(page, key, count, delayMs));
  await press(3);
  await clearSamples(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  await cdp.send('Profiler.start');
  await press(keys);
  const { profile } = await cdp.send('Profiler.stop');
  await cdp.send('Profiler.disable');
  const taken = await takeSamples(page);
  return { profile, keys, key, latency: stats(taken) };
}

// Composed syllables only (three composition steps and the commit each), in the editor and in the
// bare textarea over it by turns, `rounds` times `count` syllables each: the same figures as the
// full run's last column with enough samples for a p95 that holds from one run to the next.
export async function measureSyllables(page, cdp, { sizes, rounds = 3, count = 30, delayMs = 30 }) {
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true'
    && document.querySelector('.editor-color-layer-inner'), null, { timeout: 30000 });
  await installProbe(page);
  const results = [];
  for (const units of sizes) {
    const text = makeStringTableLines(units);
    const editor = [];
    const bare = [];
    // the first steps (which begin the composition) and the commits apart from the steps between
    // them (every fourth sample, when each step gave one)
    const starts = { editor: [], bare: [] };
    const commits = { editor: [], bare: [] };
    const take = async (into, side) => {
      const taken = await takeSamples(page);
      if (taken.length === count * 4) {
        starts[side].push(...taken.filter((_, i) => i % 4 === 0));
        commits[side].push(...taken.filter((_, i) => i % 4 === 3));
      }
      into.push(...taken);
    };
    await openDocument(page, text);
    for (let round = 0; round < rounds; round += 1) {
      await caretToMiddle(page);
      await clearSamples(page);
      await composeSyllables(page, cdp, count, delayMs);
      await take(editor, 'editor');
      await openBareTextarea(page);
      await bareCaretToMiddle(page);
      await clearSamples(page);
      await composeSyllables(page, cdp, count, delayMs);
      await take(bare, 'bare');
      await closeBareTextarea(page);
    }
    results.push({
      units, editor: stats(editor), bare: stats(bare),
      starts: { editor: stats(starts.editor), bare: stats(starts.bare) },
      commits: { editor: stats(commits.editor), bare: stats(commits.bare) },
    });
  }
  return results;
}

export function printSyllables(engine, results) {
  const f = (s) => `median ${s.median}, p95 ${s.p95}, worst ${s.worst} (${s.count})`;
  console.log(`composed syllables, each step and commit to the second animation frame after it, in ms (${engine})`);
  for (const r of results) {
    const over = Math.round((r.editor.p95 - r.bare.p95) * 10) / 10;
    console.log(`  ${String(r.units).padStart(9)} units: editor ${f(r.editor)}; textarea ${f(r.bare)}; p95 over the textarea ${over >= 0 ? '+' : ''}${over}`);
    console.log(`  ${''.padStart(9)}   of which the first steps: editor ${f(r.starts.editor)}; textarea ${f(r.starts.bare)}`);
    console.log(`  ${''.padStart(9)}   of which the commits: editor ${f(r.commits.editor)}; textarea ${f(r.commits.bare)}`);
  }
}

// Opening only: `rounds` opens of each size, each after a small document so that none finds the
// last one's work still in place; with `profile` a CPU profile of the opens as well.
// `before`: the size of the document open before each (1 KB unless given; the full run opens
// 10 MB after 5 MB, with large-document mode already on).
export async function measureOpens(page, cdp, { sizes, rounds = 5, profile = false, before = KB }) {
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true'
    && document.querySelector('.editor-color-layer-inner'), null, { timeout: 30000 });
  const small = makeStringTableLines(before);
  const results = [];
  for (const units of sizes) {
    const base = makeStringTableLines(units);
    const samples = [];
    let cpu = null;
    for (let i = 0; i < rounds; i += 1) {
      // a text of its own each time (same length and lines), so that no cache of the last open's
      // text serves this one, as none does when a document is opened once
      const mark = `R${i}`;
      const text = mark + base.slice(mark.length);
      await openDocument(page, small);
      const last = profile && i === rounds - 1;
      if (last) {
        await cdp.send('Profiler.enable');
        await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
        await cdp.send('Profiler.start');
      }
      // the profile ends with the first frame: what waits for later stays out of it
      samples.push(await openDocument(page, text, { settleMs: last ? 0 : 600 }));
      if (last) {
        cpu = (await cdp.send('Profiler.stop')).profile;
        await cdp.send('Profiler.disable');
        await page.waitForTimeout(600);
      }
    }
    results.push({ units, before, samples: samples.map((x) => Math.round(x)), cpu });
  }
  return results;
}

// profileFile: where the last size's profile goes as JSON (for DevTools or a call tree)
export function printOpens(engine, results, profileFile = '') {
  for (const r of results) {
    if (r.cpu && profileFile) fs.writeFileSync(profileFile, JSON.stringify(r.cpu));
    const s = stats(r.samples);
    console.log(`open ${r.units} units after ${r.before} (${engine}): first frame median ${s.median}, worst ${s.worst} ms; each: ${r.samples.join(', ')}`);
    if (r.cpu) printProfile(engine, { profile: r.cpu, keys: 1, key: 'open', latency: s }, 25);
  }
}

// --open=10MB,1MB: sizes as for --profile; --rounds=5
export function openOptions(argv) {
  const arg = (name) => {
    const hit = argv.find((a) => a.startsWith(`--${name}=`));
    return hit ? hit.slice(name.length + 3) : '';
  };
  const units = (size, fallback) => {
    const m = /^(\d+)(KB|MB)?$/i.exec(size.replace(/,/g, ''));
    const scale = m && m[2] ? (m[2].toUpperCase() === 'MB' ? MB : KB) : 1;
    return m ? Number(m[1]) * scale : fallback;
  };
  const sizes = (arg('open') || '10MB').split(',').map((size) => units(size, 10 * MB));
  const profile = argv.some((a) => a.startsWith('--open-profile'));
  const before = units(arg('open-after') || '1KB', KB);
  return { sizes, rounds: Number(arg('rounds')) || 5, profile, profileFile: arg('open-profile'), before };
}

// Self and total time per function of a CPU profile, in ms.
export function summarizeProfile(profile) {
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const parent = new Map();
  for (const node of profile.nodes) for (const child of node.children || []) parent.set(child, node.id);
  const name = (node) => {
    const { functionName, url, lineNumber } = node.callFrame;
    if (!url) return functionName || '(anonymous)';
    return `${functionName || '(anonymous)'} ${url.replace(/^.*\//, '')}:${lineNumber + 1}`;
  };
  const self = new Map();
  const total = new Map();
  let all = 0;
  const { samples, timeDeltas } = profile;
  for (let i = 0; i < samples.length; i += 1) {
    // a sample stands for the time up to the next one
    const ms = (i + 1 < samples.length ? timeDeltas[i + 1] : 0) / 1000;
    all += ms;
    const leaf = byId.get(samples[i]);
    self.set(name(leaf), (self.get(name(leaf)) || 0) + ms);
    const seen = new Set();
    for (let id = samples[i]; id !== undefined; id = parent.get(id)) {
      const key = name(byId.get(id));
      if (seen.has(key)) continue;
      seen.add(key);
      total.set(key, (total.get(key) || 0) + ms);
    }
  }
  return { self, total, all };
}

export function printProfile(engine, { profile, keys, key = 'char', latency }, top = 12) {
  const { self, total, all } = summarizeProfile(profile);
  const idle = self.get('(idle)') || 0;
  const busy = all - idle;
  const per = (ms) => (ms / keys).toFixed(2).padStart(7);
  const share = (ms) => `${((100 * ms) / Math.max(busy, 1e-9)).toFixed(1).padStart(5)} %`;
  const special = new Set(['(root)', '(idle)', '(program)', '(garbage collector)']);
  if (key === 'open') console.log(`CPU profile of one open and its first frame (${engine})`);
  else if (key === 'moves') console.log(`CPU profile of the window-edge run, keys, moves and scrolling (${engine})`);
  else console.log(`CPU profile of ${keys} keys (${key === 'char' ? 'letters' : key}) in the middle of the window (${engine}); key to frame median ${latency.median}, p95 ${latency.p95}, worst ${latency.worst} ms`);
  console.log(`busy ${per(busy)} ms a key (idle between keys left out)`);
  for (const key of ['(program)', '(garbage collector)']) console.log(`  ${key.padEnd(60)} ${per(self.get(key) || 0)} ms a key ${share(self.get(key) || 0)}`);
  const list = (map) => [...map].filter(([key]) => !special.has(key)).sort((a, b) => b[1] - a[1]).slice(0, top);
  console.log('top functions by self time, ms a key:');
  for (const [key, ms] of list(self)) console.log(`  ${key.slice(0, 60).padEnd(60)} ${per(ms)}    ${share(ms)}`);
  console.log('top functions by total time (self and what they call), ms a key:');
  for (const [key, ms] of list(total)) console.log(`  ${key.slice(0, 60).padEnd(60)} ${per(ms)}    ${share(ms)}`);
}

// --profile=14000 (units, or 14KB, 1MB, 10MB; 5MB when left out) --key=Enter (char when left out)
export function profileOptions(argv) {
  const arg = (name) => {
    const hit = argv.find((a) => a.startsWith(`--${name}=`));
    return hit ? hit.slice(name.length + 3) : '';
  };
  const size = arg('profile') || '5MB';
  const m = /^(\d+)(KB|MB)?$/i.exec(size.replace(/,/g, ''));
  const scale = m && m[2] ? (m[2].toUpperCase() === 'MB' ? MB : KB) : 1;
  const units = m ? Number(m[1]) * scale : 5 * MB;
  return { text: makeStringTableLines(units), key: arg('key') || 'char', keys: Number(arg('keys')) || 10, bare: argv.includes('--bare') };
}

async function main() {
  const quick = process.argv.includes('--quick');
  const { startBrowser } = await import('../tests/harness/browser.mjs');
  const b = await startBrowser();
  try {
    const page = await b.openPage('/index.html', { viewport: { width: 1400, height: 900 } });
    const cdp = await page.context().newCDPSession(page);
    const version = await b.browser.version();
    const rootPid = browserPid();
    const engine = `Chromium ${version}`;
    if (process.argv.some((a) => a.startsWith('--profile'))) {
      printProfile(engine, await profileKeystrokes(page, cdp, profileOptions(process.argv)));
      return;
    }
    if (process.argv.includes('--click')) {
      printCorrectedClick(await measureCorrectedClick(page, cdp));
      return;
    }
    const only = process.argv.find((a) => a.startsWith('--only='));
    const results = await runTypingBench(page, {
      cdp,
      rootPid,
      keys: quick ? 12 : 40,
      pageDownLimit: quick ? 60 : 300,
      cases: only ? casesNamed(only.slice(7)) : quick ? QUICK_CASES : DEFAULT_CASES,
    });
    printResults(engine, results);
    printCorrectedClick(await measureCorrectedClick(page, cdp, { rounds: quick ? 3 : 5 }));
  } finally {
    await b.close();
  }
}

if (import.meta.url === pathToFileURL(process.argv[1] || '').href) {
  main().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}

// Window moves alone (large-document mode): `rounds` times a key typed 100 lines below the window's
// first line, which moves the window when no key follows within its delay, and a second key sent
// into that move (at a step of the delay's end each round); then the host scrolled a few lines a
// frame past the window's edges. Each move is timed from its start to the end of its frame, and
// the longest frame around it is kept; the same keys in a bare textarea holding the window's text
// are the floor. `profile`: a CPU profile of the moves of the last size.
export async function measureWindowEdges(page, cdp, { sizes, rounds = 12, profile = false }) {
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true'
    && document.querySelector('.editor-color-layer-inner'), null, { timeout: 30000 });
  await installProbe(page);
  const results = [];
  for (const units of sizes) {
    await openDocument(page, makeStringTableLines(units));
    await caretToMiddle(page);
    await page.evaluate(() => {
      window.__edge = { moves: [], frames: [], loop: true, last: performance.now() };
      const tick = (t) => {
        const e = window.__edge;
        e.frames.push([e.last, t]);
        e.last = t;
        if (e.loop) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      if (window.__edgeListening) return;
      window.__edgeListening = true;
      window.addEventListener('glsm-large-editor-window-changed', (event) => {
        const reason = event.detail.reason;
        if (reason === 'native-input' || !window.__edge) return;
        window.__edge.moves.push({ reason, moved: performance.now() });
      });
    });
    const last = profile && units === sizes[sizes.length - 1];
    if (last) {
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
      await cdp.send('Profiler.start');
    }
    const keyInMove = [];
    const firstKey = [];
    const typedRight = [];
    for (let i = 0; i < rounds; i += 1) {
      const ok = await page.evaluate(async () => {
        const vp = await import('/src/largeEditorViewport.js');
        const win = vp.getLargeEditorViewportWindow();
        if (!win.active || win.startLine < 200) return false;
        const editor = document.getElementById('editorText');
        let at = win.start;
        for (let n = 0; n < 100; n += 1) at = editor.value.indexOf('\n', at) + 1;
        editor.setSelectionRange(at, at);
        window.__edgeAt = at;
        window.__edgeBefore = editor.value;
        return true;
      });
      if (!ok) break;
      await clearSamples(page);
      await page.keyboard.type('x');
      await page.waitForTimeout(100 + (i % 6) * 6);
      await page.keyboard.type('y');
      await page.waitForFunction(() => window.__benchProbe.samples.length >= 2 && !window.__benchProbe.pending, null, { timeout: 5000 }).catch(() => {});
      await page.waitForTimeout(300);
      const s = await takeSamples(page);
      if (s.length >= 2) {
        firstKey.push(s[0]);
        keyInMove.push(s[1]);
      }
      typedRight.push(await page.evaluate(() => {
        const editor = document.getElementById('editorText');
        const at = window.__edgeAt;
        const before = window.__edgeBefore;
        return editor.value === `${before.slice(0, at)}xy${before.slice(at)}` && editor.selectionStart === at + 2;
      }));
    }
    // scrolling: the host a few lines a frame, down through two window edges
    await page.evaluate(async () => {
      const editor = document.getElementById('editorText');
      const lh = parseFloat(getComputedStyle(editor).lineHeight) || 20;
      const from = editor.scrollTop;
      window.__edge.scrollFrom = performance.now();
      for (let n = 1; n <= 240; n += 1) {
        await new Promise((r) => requestAnimationFrame(r));
        editor.scrollTop = from + n * 5 * lh;
      }
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      window.__edge.scrollTo = performance.now();
    });
    if (last) {
      results.profile = (await cdp.send('Profiler.stop')).profile;
      await cdp.send('Profiler.disable');
    }
    const edge = await page.evaluate(() => {
      const e = window.__edge;
      e.loop = false;
      window.__edge = null;
      // the frame interval that holds each move
      // (and the one after it: a move in an idle gap is laid out in the next frame)
      const frameOf = (t) => {
        const at = e.frames.findIndex(([a, b]) => a <= t && t <= b);
        if (at < 0) return NaN;
        const next = e.frames[at + 1];
        return Math.max(e.frames[at][1] - e.frames[at][0], next ? next[1] - next[0] : 0);
      };
      const scrollFrames = e.frames.filter(([a]) => a >= e.scrollFrom && a <= e.scrollTo).map(([a, b]) => b - a);
      return {
        recentre: e.moves.filter((m) => m.reason === 'caret-recentre').map((m) => frameOf(m.moved)),
        scrollMoves: e.moves.filter((m) => m.reason === 'scroll-window').map((m) => frameOf(m.moved)),
        scrollFrames,
      };
    });
    await openBareTextarea(page);
    await bareCaretToMiddle(page);
    await clearSamples(page);
    await pressKeys(page, 'char', 30, 30);
    const bare = stats(await takeSamples(page));
    await closeBareTextarea(page);
    results.push({
      units, firstKey: stats(firstKey), keyInMove: stats(keyInMove), recentre: stats(edge.recentre),
      scrollMoves: stats(edge.scrollMoves), scrollFrames: stats(edge.scrollFrames), bare,
      typedRight: typedRight.every(Boolean) && typedRight.length > 0,
    });
  }
  return results;
}

export function printWindowEdges(engine, results, profileFile = '') {
  const g = (x) => `${String(x.median).padStart(6)} ${String(x.p95).padStart(6)} ${String(x.worst).padStart(6)} (${x.count})`;
  console.log(`window moves in large-document mode, ms (${engine}): median p95 worst (count)`);
  for (const r of results) {
    console.log(`${String(r.units).padStart(9)} units  key before a move ${g(r.firstKey)}  key sent into the move ${g(r.keyInMove)}  bare textarea key ${g(r.bare)}`);
    console.log(`${''.padStart(16)}frame holding a recentre ${g(r.recentre)}  frame holding a scroll move ${g(r.scrollMoves)}  scroll frames ${g(r.scrollFrames)}  keys landed as typed: ${r.typedRight ? 'yes' : 'NO'}`);
  }
  if (results.profile) {
    if (profileFile) fs.writeFileSync(profileFile, JSON.stringify(results.profile));
    printProfile(engine, { profile: results.profile, keys: 1, key: 'moves', latency: stats([]) }, 30);
  }
}
