// Typing latency in the editor view: from a key (or a composition step) to both views updated.
// Prints figures; it is not a test.
//
//   node bench/typingBench.mjs                 Debian's Chromium through the page-test harness
//   node bench/typingBench.mjs --ws <url>      a running engine's DevTools WebSocket (the host's)
//
// Other scripts can call runTypingBench(page) with any Playwright page of the main page.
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

function stats(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted.length ? sorted[Math.floor((sorted.length - 1) / 2)] : NaN;
  return { median, worst: sorted.length ? sorted[sorted.length - 1] : NaN, count: sorted.length };
}

async function waitReady(page) {
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true'
    && document.querySelector('.editor-color-layer-inner'), null, { timeout: 30000 });
}

// In the page: time from the key event (or composition step) to the end of the frame in which
// the overlay painted and the code view took the raw code (or stayed paused in large-document
// mode). During a composition outside large-document mode the code view follows 260 ms later
// by design; its state is checked once the composition is over.
async function installProbe(page) {
  await page.evaluate(() => {
    const editor = document.getElementById('editorText');
    const code = document.getElementById('codeText');
    const probe = { samples: [], pending: null };
    window.__typingProbe = probe;
    const begin = (t0) => {
      if (!probe.pending) probe.pending = { t0 };
    };
    editor.addEventListener('keydown', (event) => {
      // composition events sent through DevTools carry no usable time stamp
      begin(event.timeStamp > 0 ? event.timeStamp : performance.now());
    }, true);
    for (const name of ['compositionstart', 'compositionupdate', 'compositionend']) {
      editor.addEventListener(name, () => begin(performance.now()), true);
    }
    const finish = () => {
      const sample = probe.pending;
      if (!sample || sample.waiting) return;
      sample.waiting = true;
      // the overlay's frame request came first, so this callback runs after its paint
      requestAnimationFrame(async () => {
        const views = await import('/src/syncViews.js');
        const { state } = await import('/src/state.js');
        const codeDone = views.isCodePaneDisplayPaused() ? code.value === '' : code.value === state.rawCode;
        probe.samples.push({ ms: performance.now() - sample.t0, codeDone });
        probe.pending = null;
      });
    };
    editor.addEventListener('input', finish, true);
    window.addEventListener('glsm-editor-composition-sync', (event) => {
      if (event.detail && event.detail.reason === 'composition-commit-sync') finish();
    });
  });
}

async function codeViewInStepNow(page) {
  return page.evaluate(async () => {
    const views = await import('/src/syncViews.js');
    const { state } = await import('/src/state.js');
    const code = document.getElementById('codeText');
    return views.isCodePaneDisplayPaused() ? code.value === '' : code.value === state.rawCode;
  });
}

async function loadDocument(page, text) {
  await page.evaluate(async (content) => {
    const views = await import('/src/syncViews.js');
    views.setDocumentContent(content, { source: 'session', dirty: false });
    const editor = document.getElementById('editorText');
    editor.focus();
    const at = Math.floor(editor.value.length / 2);
    editor.setSelectionRange(at, at);
  }, text);
  await page.waitForTimeout(1200);
  await page.evaluate(() => { window.__typingProbe.samples = []; window.__typingProbe.pending = null; });
}

async function takeSamples(page) {
  return page.evaluate(() => window.__typingProbe.samples.splice(0));
}

// One key at a time: the next key waits until the previous one reached both views, so the
// figures are per-key latencies, not a queue of keys typed faster than the page can follow.
async function waitForSample(page, count) {
  await page.waitForFunction((n) => window.__typingProbe.samples.length >= n, count, { timeout: 20000 }).catch(() => {});
}

async function typeKeys(page, keys, delayMs) {
  let expected = 0;
  for (const key of keys) {
    await page.keyboard.type(key);
    expected += 1;
    await waitForSample(page, expected);
    await page.waitForTimeout(delayMs);
  }
}

async function composeSyllables(page, count, delayMs) {
  const cdp = await page.context().newCDPSession(page);
  const steps = ['ㅎ', '하', '한'];
  for (let i = 0; i < count; i += 1) {
    for (const text of steps) {
      await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
      await page.waitForTimeout(delayMs);
    }
    await cdp.send('Input.insertText', { text: '한' });
    await page.waitForTimeout(delayMs);
    // the next syllable starts after the commit (0 ms timer) has run
    await page.waitForTimeout(20);
  }
  await cdp.detach();
}

function codeViewLabel(large, ime, afterwards, everySample) {
  if (large) return afterwards && everySample ? 'paused' : 'NOT PAUSED';
  if (ime) return afterwards ? 'after 260 ms' : 'LAGGING';
  return everySample ? 'in step' : 'LAGGING';
}

export async function runTypingBench(page, options = {}) {
  const keys = options.keys || 30;
  const delayMs = options.delayMs ?? 30;
  await waitReady(page);
  await installProbe(page);
  // developer diagnostics name the merge path each key took (proof that no full parse ran)
  await page.evaluate(() => { document.documentElement.dataset.developerMode = 'true'; });
  const cases = options.cases || [
    { name: 'coloured 35,000 raw', text: makeColoredDocument(35000), mode: 'keys' },
    { name: 'coloured 1 MB', text: makeColoredDocument(1024 * 1024), mode: 'keys' },
    { name: 'coloured 5 MB', text: makeColoredDocument(5 * 1024 * 1024), mode: 'keys' },
    { name: 'plain 1 MB', text: makePlainDocument(1024 * 1024), mode: 'keys' },
    { name: 'plain 5 MB', text: makePlainDocument(5 * 1024 * 1024), mode: 'keys' },
    { name: '5,200 runs, composition', text: makeManyRunsDocument(5200), mode: 'ime' },
    { name: 'coloured 35,000 raw, composition', text: makeColoredDocument(35000), mode: 'ime' },
  ];
  const results = [];
  for (const item of cases) {
    await loadDocument(page, item.text);
    const info = await page.evaluate(async () => {
      const large = await import('/src/largeTextMode.js');
      return large.getLargeTextModeAnalysis();
    });
    if (item.mode === 'ime') await composeSyllables(page, Math.ceil(keys / 4), delayMs);
    else await typeKeys(page, Array.from({ length: keys }, (_, i) => 'abcdefghij'[i % 10]), delayMs);
    await page.waitForTimeout(400);
    const samples = await takeSamples(page);
    const codeAfter = await codeViewInStepNow(page);
    const path = await page.evaluate((ime) => {
      const data = document.documentElement.dataset;
      return (ime ? data.editorCompositionCommitMode : data.editorRawPatchMode) || '';
    }, item.mode === 'ime');
    const s = stats(samples.map((x) => x.ms));
    results.push({
      name: item.name,
      rawLength: item.text.length,
      large: info.active,
      samples: s.count,
      medianMs: Math.round(s.median * 10) / 10,
      worstMs: Math.round(s.worst * 10) / 10,
      codeViewInStep: codeViewLabel(info.active, item.mode === 'ime', codeAfter, samples.every((x) => x.codeDone)),
      mergePath: path,
    });
  }
  return results;
}

function printResults(engine, results) {
  console.log(`typing latency, key to both views updated (${engine})`);
  console.log('document                         raw units   large  samples  median ms  worst ms  code view     last merge or commit path');
  for (const r of results) {
    console.log(`${r.name.padEnd(32)} ${String(r.rawLength).padStart(9)}   ${(r.large ? 'yes' : 'no').padEnd(5)}  ${String(r.samples).padStart(7)}  ${String(r.medianMs).padStart(9)}  ${String(r.worstMs).padStart(8)}  ${r.codeViewInStep.padEnd(12)}  ${r.mergePath}`);
  }
}

async function main() {
  const wsIndex = process.argv.indexOf('--ws');
  if (wsIndex !== -1) {
    const { chromium } = await import('playwright-core');
    const browser = await chromium.connectOverCDP(process.argv[wsIndex + 1]);
    const context = browser.contexts()[0];
    const page = context.pages().find((p) => p.url().includes('index.html')) || context.pages()[0];
    printResults('host engine over DevTools', await runTypingBench(page));
    await browser.close();
    return;
  }
  const { startBrowser } = await import('../tests/harness/browser.mjs');
  const b = await startBrowser();
  try {
    const page = await b.openPage('/index.html', { viewport: { width: 1400, height: 900 } });
    const version = await b.browser.version();
    printResults(`Chromium ${version} through the harness`, await runTypingBench(page));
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
