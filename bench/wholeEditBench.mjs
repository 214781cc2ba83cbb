// Edits that touch the whole document: select all then a key, its undo and redo; a paste of 1 MB
// over a selection, its undo and redo; replace all of 10,000 hits and its undo. Each is timed from
// the key (or the command) to the end of the frame after the stored text took its new value, and
// the stored text is checked against the one it must be. Prints figures; it is not a test.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/wholeEditBench.mjs          the host's engine
//   node bench/wholeEditBench.mjs --chromium                                      Debian's Chromium
//   ... --sizes=10MB  only the sizes given (1MB,10MB when left out)
//   ... --profile=NAME  a CPU profile of the step NAME (select-all-key, undo-key, redo-key, paste,
//                       undo-paste, redo-paste, replace-all) at the first size, top functions
//   ... --profile-file=PATH  also writes that profile there (a .cpuprofile DevTools opens)
//   ... --rounds=N  runs every step N times at each size and prints the median (and the worst)
import { pathToFileURL } from 'node:url';
import { makeStringTableLines, printProfile } from './typingBench.mjs';

const KB = 1024;
const MB = 1024 * 1024;
const HITS = 10000;
const PASTE_UNITS = MB;
const MARK = 'Glow';

// A string table with the word `Glow` in the values of 10,000 of its lines, evenly spread.
export function makeMarkedTable(units, hits = HITS) {
  const lines = makeStringTableLines(units).split('\n');
  const every = Math.max(1, Math.floor(lines.length / hits));
  let marked = 0;
  for (let i = 0; i < lines.length && marked < hits; i += every) {
    const tab = lines[i].indexOf('\t');
    if (tab === -1) continue;
    lines[i] = `${lines[i].slice(0, tab + 1)}${MARK} ${lines[i].slice(tab + 1)}`;
    marked += 1;
  }
  return lines.join('\n');
}

// The clipboard's text of a paste: a string table of its own without colour codes, so the raw
// code it becomes is the text itself.
function makePasteText(units) {
  return makeStringTableLines(units + units / 8).replace(/\u00ffc./g, '').slice(0, units);
}

// ---- in the page ----

function installPageHelpers() {
  if (window.__whole) return true;
  const whole = {};
  window.__whole = whole;
  whole.frameEnd = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = resolve;
    channel.port2.postMessage(0);
  }));
  return true;
}

async function openInPage({ text, paste }) {
  const views = await import('/src/syncViews.js');
  const store = await import('/src/state.js');
  for (const doc of store.listDocuments().slice(1)) store.closeDocument(doc.id);
  window.__whole.original = text;
  if (paste !== undefined) window.__whole.paste = paste;
  views.setDocumentContent(text, { source: 'session', dirty: false });
  await window.__whole.frameEnd();
  const editor = document.getElementById('editorText');
  editor.focus();
  const at = text.indexOf('\n', Math.floor(text.length / 2)) + 1;
  editor.setSelectionRange(at, at);
  await window.__whole.frameEnd();
  return text.length;
}

// Waits for the stored text to be `want` (a name in window.__whole, or a literal with `literal`)
// and returns the time from `since` (the last key when left out) to the end of the next frame.
async function settledInPage({ want, literal, since, timeoutMs = 60000 }) {
  const { state } = await import('/src/state.js');
  const expected = literal !== undefined ? literal : window.__whole[want];
  const t0 = since;
  const deadline = performance.now() + timeoutMs;
  while (state.rawCode.length !== expected.length || state.rawCode !== expected) {
    if (performance.now() > deadline) {
      const raw = state.rawCode;
      let at = 0;
      while (at < raw.length && raw.charCodeAt(at) === expected.charCodeAt(at)) at += 1;
      return { ms: NaN, exact: false, detail: `length ${raw.length}, wanted ${expected.length}, first difference at ${at}` };
    }
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  await window.__whole.frameEnd();
  return { ms: performance.now() - t0, exact: true };
}

// Where the paste goes and what the stored text must be afterwards, worked out here rather than in
// the page, so that the page's caches hold only what its own edits left there: over the lines from
// about 40 % of the document on, `span` visible units of them. The colour rules move codes at the
// seams, so the expected text is the model's patch of those lines.
async function planPaste(text, paste, span) {
  const model = await import('../app/src/rawCodeModel.js');
  const { patchVisibleRange } = await import('../app/src/syncViews/textMerge.js');
  const visible = model.rawCodeToVisibleText(text);
  const from = visible.indexOf('\n', Math.floor(visible.length * 0.4)) + 1;
  const to = visible.indexOf('\n', from + span) + 1;
  const fragment = model.normalizeClipboardToRawFragment(paste, { preserveColorCodes: true });
  return { from, to, pasted: patchVisibleRange(text, from, to, fragment).rawCode };
}

async function pasteInPage({ from, to }) {
  const whole = window.__whole;
  const editor = document.getElementById('editorText');
  editor.focus();
  editor.setSelectionRange(from, to);
  await whole.frameEnd();
  const data = new DataTransfer();
  data.setData('text/plain', whole.paste);
  const t0 = performance.now();
  editor.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  return t0;
}

const nowInPage = () => performance.now();

// Replace all of `Glow` by `Gleam` through the find window; the time on screen of its
// confirmation is left out.
// What the model's one-pass replace makes of the text (it cleans up the whole text), worked out
// here for the same reason as planPaste.
async function planReplaceAll(text, mark) {
  const engine = await import('../app/src/findMenu/engine.js');
  const model = await import('../app/src/rawCodeModel.js');
  const hits = engine.getMatches(model.rawCodeToVisibleText(text), mark, {});
  return { hits: hits.length, replaced: engine.replaceAllInRawCode(text, hits, 'Gleam', false).rawCode };
}

async function replaceAllInPage({ mark, hits }) {
  const find = await import('/src/findMenu.js');
  const whole = window.__whole;
  const setField = (selector, value) => {
    const input = document.querySelector(selector);
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  };
  find.closeFindReplaceWindow();
  find.openFindReplaceDialog('replace');
  setField('.fr-find-input', mark);
  setField('.fr-replace-input', 'Gleam');
  await whole.frameEnd();
  const answered = new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      const ok = document.querySelector('.modal-window .modal-footer button');
      if (!ok) return;
      observer.disconnect();
      const at = performance.now();
      ok.click();
      resolve(at);
    });
    observer.observe(document.body, { childList: true, subtree: true });
  });
  const t0 = performance.now();
  const run = find.replaceAll();
  const answeredAt = await answered;
  await run;
  const { state } = await import('/src/state.js');
  const ok = state.rawCode === whole.replaced;
  await whole.frameEnd();
  const ms = performance.now() - t0 - (answeredAt - t0);
  find.closeFindReplaceWindow();
  document.getElementById('editorText').focus();
  return { ms, exact: ok, detail: `${hits} hits` };
}

// ---- keys over DevTools ----

function keys(send) {
  const letter = async (ch, modifiers = 0) => {
    const code = `Key${ch.toUpperCase()}`;
    const keyCode = ch.toUpperCase().charCodeAt(0);
    const text = modifiers ? undefined : ch;
    await send('Input.dispatchKeyEvent', {
      type: modifiers ? 'rawKeyDown' : 'keyDown', key: ch, code, windowsVirtualKeyCode: keyCode, modifiers, ...(text ? { text, unmodifiedText: text } : {}),
    });
    await send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch, code, windowsVirtualKeyCode: keyCode, modifiers });
  };
  return { letter, ctrl: (ch) => letter(ch, 2) };
}

// ---- the run ----

const STEPS = ['select-all-key', 'undo-key', 'redo-key', 'paste', 'undo-paste', 'redo-paste', 'replace-all'];

async function runSize(page, units, { profile } = {}) {
  const { evaluate, send } = page;
  const key = keys(send);
  const text = makeMarkedTable(units);
  const results = [];
  const profiling = async (name, run) => {
    if (profile !== name) return run();
    await send('Profiler.enable');
    await send('Profiler.setSamplingInterval', { interval: 200 });
    await send('Profiler.start');
    const result = await run();
    const { profile: data } = await send('Profiler.stop');
    await send('Profiler.disable');
    page.profile = { profile: data, keys: 1, key: name, latency: { median: result.ms, p95: result.ms, worst: result.ms } };
    return result;
  };
  const step = async (name, run, detail = '') => {
    const result = await profiling(name, run);
    results.push({ name, ms: Math.round(result.ms), exact: result.exact, detail: result.detail || detail });
    // the next step starts once the deferred work of this one (the mode's exact count after a
    // pause in typing, the recovery copy's parts in idle gaps) has had its time
    await new Promise((resolve) => setTimeout(resolve, 1000));
  };
  await evaluate(installPageHelpers);
  await evaluate(openInPage, { text, paste: makePasteText(PASTE_UNITS) });
  const large = await evaluate(async () => (await import('/src/largeTextMode.js')).isLargeTextModeActive());

  await key.ctrl('a');
  await evaluate(() => window.__whole.frameEnd());
  // the time runs from just before the key is sent
  const pressed = async (press, want) => {
    const since = await evaluate(nowInPage);
    await press();
    return evaluate(settledInPage, { ...want, since });
  };
  await step('select-all-key', () => pressed(() => key.letter('x'), { literal: 'x' }));
  await step('undo-key', () => pressed(() => key.ctrl('z'), { want: 'original' }));
  await step('redo-key', () => pressed(() => key.ctrl('y'), { literal: 'x' }));

  await evaluate(openInPage, { text: '' }).catch(() => {});
  await evaluate(openInPage, { text });
  const pasteText = makePasteText(PASTE_UNITS);
  const plan = await planPaste(text, pasteText, 20 * KB);
  await evaluate((pasted) => { window.__whole.pasted = pasted; }, plan.pasted);
  await step('paste', async () => {
    const t0 = await evaluate(pasteInPage, { from: plan.from, to: plan.to });
    return evaluate(settledInPage, { want: 'pasted', since: t0 });
  }, '1 MB over 20 KB of lines');
  await step('undo-paste', () => pressed(() => key.ctrl('z'), { want: 'original' }));
  await step('redo-paste', () => pressed(() => key.ctrl('y'), { want: 'pasted' }));

  const replacePlan = await planReplaceAll(text, MARK);
  await evaluate((replaced) => { window.__whole.replaced = replaced; }, replacePlan.replaced);
  await evaluate(openInPage, { text });
  await step('replace-all', () => evaluate(replaceAllInPage, { mark: MARK, hits: replacePlan.hits }));
  await step('undo-replace-all', () => pressed(() => key.ctrl('z'), { want: 'original' }));
  await evaluate(openInPage, { text: '' });
  return { units, large, results };
}

// One size's rounds as one row per step: the median of its times, the worst, and whether the
// document was right after every round.
function mergeRounds(rounds) {
  const first = rounds[0];
  return {
    units: first.units,
    large: rounds.every((r) => r.large),
    rounds: rounds.length,
    results: first.results.map(({ name, detail }) => {
      const cells = rounds.map((r) => r.results.find((c) => c.name === name)).filter(Boolean);
      const times = cells.map((c) => c.ms).sort((a, b) => a - b);
      return {
        name, detail, ms: times[Math.floor((times.length - 1) / 2)], worst: times[times.length - 1], exact: cells.length === rounds.length && cells.every((c) => c.exact),
      };
    }),
  };
}

function print(engine, runs) {
  const rounds = runs[0].rounds || 1;
  const shown = rounds > 1 ? `median (worst) of ${rounds} rounds` : 'one round';
  console.log(`whole-document edits, key or command to the end of the frame after the stored text changed (${engine}, ${shown}); target: at most 300 ms at 10 MB`);
  const sizes = runs.map((r) => `${(r.units / MB).toFixed(0)} MB${r.large ? '' : ' (not large)'}`);
  const width = rounds > 1 ? 20 : 14;
  console.log(`${'step'.padEnd(22)}${sizes.map((s) => s.padStart(width)).join('')}  document right`);
  const names = runs[0].results.map((r) => r.name);
  const cellText = (c) => {
    if (!c) return '-';
    return rounds > 1 ? `${c.ms} ms (${c.worst})` : `${c.ms} ms`;
  };
  for (const name of names) {
    const cells = runs.map((run) => run.results.find((r) => r.name === name));
    const ok = cells.every((c) => c && c.exact);
    const details = [...new Set(cells.map((c) => c && c.detail).filter(Boolean))];
    console.log(`${name.padEnd(22)}${cells.map((c) => cellText(c).padStart(width)).join('')}  ${ok ? 'yes' : 'NO'}${details.length ? `  (${details.join('; ')})` : ''}`);
  }
}

function sizesOf(argv) {
  const hit = argv.find((a) => a.startsWith('--sizes='));
  if (!hit) return [MB, 10 * MB];
  return hit.slice(8).split(',').map((s) => {
    const m = /^(\d+)(KB|MB)$/i.exec(s.trim());
    return m ? Number(m[1]) * (m[2].toUpperCase() === 'MB' ? MB : KB) : MB;
  });
}

async function runAll(page, engine) {
  const argv = process.argv;
  const profileArg = argv.find((a) => a.startsWith('--profile='));
  const profile = profileArg ? profileArg.slice(10) : '';
  if (profile && !STEPS.includes(profile) && profile !== 'undo-replace-all') throw new Error(`no step ${profile}`);
  const roundsArg = argv.find((a) => a.startsWith('--rounds='));
  const rounds = profile ? 1 : Math.max(1, Number(roundsArg ? roundsArg.slice(9) : 1) || 1);
  const runs = [];
  for (const units of sizesOf(argv)) {
    const each = [];
    for (let r = 0; r < rounds; r += 1) each.push(await runSize(page, units, { profile }));
    runs.push(mergeRounds(each));
    if (profile) break;
  }
  print(engine, runs);
  if (page.profile) printProfile(engine, page.profile, 20);
  const fileArg = argv.find((a) => a.startsWith('--profile-file='));
  if (page.profile && fileArg) {
    const { writeFileSync } = await import('node:fs');
    writeFileSync(fileArg.slice(15), JSON.stringify(page.profile.profile));
  }
}

async function inChromium() {
  const { startBrowser } = await import('../tests/harness/browser.mjs');
  const b = await startBrowser();
  try {
    const pw = await b.openPage('/index.html', { viewport: { width: 1400, height: 900 } });
    await pw.waitForFunction(() => document.documentElement.dataset.pageReady === 'true', null, { timeout: 30000 });
    const cdp = await pw.context().newCDPSession(pw);
    const page = { evaluate: (fn, arg) => pw.evaluate(fn, arg), send: (method, params) => cdp.send(method, params) };
    await runAll(page, `Chromium ${b.browser.version()}`);
  } finally {
    await b.close();
  }
}

async function inHost() {
  const { startHost, makeIsolatedHome } = await import('../tests/harness/hostDriver.mjs');
  const home = makeIsolatedHome();
  const host = await startHost({ home });
  try {
    const session = await host.connectPage('index.html');
    await session.waitFor('document.documentElement.dataset.pageReady === "true"', { timeout: 30000 });
    await session.waitFor('document.visibilityState === "visible"', { timeout: 30000 });
    const page = {
      evaluate: (fn, arg) => session.evaluate(`(${fn.toString()})(${arg === undefined ? '' : JSON.stringify(arg)})`),
      send: (method, params) => session.send(method, params),
    };
    await runAll(page, 'host engine, Qt WebEngine');
    session.close();
  } finally {
    await host.stop();
    home.remove();
  }
}

if (import.meta.url === pathToFileURL(process.argv[1] || '').href) {
  (process.argv.includes('--chromium') ? inChromium() : inHost()).catch((error) => {
    console.error(error);
    process.exit(1);
  });
}
