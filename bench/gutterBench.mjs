// The line-number gutter and the other many-documents costs in large documents: an Enter (a
// line-count change), a plain keystroke, scrolling, a keystroke in reverse line order, and
// opening handed-over paths. Prints figures; it is not a test.
//
//   node bench/gutterBench.mjs            Debian's Chromium through the page-test harness
import { startBrowser } from '../tests/harness/browser.mjs';

const Y = '\u00ff';
const SIZES = [10000, 50000, 150000];

function makeLines(count) {
  const lines = new Array(count);
  for (let i = 0; i < count; i += 1) lines[i] = `${Y}c${i % 10}Item ${i} ${Y}c0Defense: ${100 + (i % 900)}`;
  return lines.join('\n');
}

function stats(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * (sorted.length - 1)))];
  return { median: at(0.5), p95: at(0.95), worst: sorted[sorted.length - 1] };
}

const ms = (v) => `${v.toFixed(2)} ms`;
const line = (label, s) => console.log(`  ${label.padEnd(34)} median ${ms(s.median)}  p95 ${ms(s.p95)}  worst ${ms(s.worst)}`);

// Fake host for the hand-over figure: 20 files, the queue answered at once.
function fakeHostInit() {
  const files = {};
  for (let i = 0; i < 20; i += 1) files[`/bench/doc${i}.txt`] = `${'\u00ff'}c1line\n`.repeat(200 + i);
  const fake = { files, pending: [], handlers: {} };
  window.__fake = fake;
  window.glsmHost = {
    invoke(command, args) {
      if (command === 'read_file_at_path') return Promise.resolve({ path: args.path, content: files[args.path] });
      if (command === 'take_pending_open_file_paths') return Promise.resolve(fake.pending.splice(0));
      if (command === 'read_settings_json') return Promise.resolve('{}');
      return Promise.resolve(null);
    },
    listen(event, handler) {
      (fake.handlers[event] = fake.handlers[event] || []).push(handler);
      return Promise.resolve(() => {});
    },
    currentWindow: { label: 'main', onCloseRequested: () => Promise.resolve(() => {}), onFileDrop: () => Promise.resolve(() => {}) },
  };
}

async function openPage(b, init) {
  const page = await b.openPage('/index.html', init ? { init } : {});
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true', null, { timeout: 60000 });
  await page.evaluate(async () => {
    window.__lines = await import('/src/lineNumbers.js');
    const editor = document.getElementById('editorText');
    const probe = { samples: [], t0: 0 };
    window.__probe = probe;
    editor.addEventListener('keydown', (event) => { probe.t0 = event.timeStamp > 0 ? event.timeStamp : performance.now(); }, true);
    editor.addEventListener('input', () => {
      const t0 = probe.t0;
      requestAnimationFrame(() => probe.samples.push({ ms: performance.now() - t0, gutter: window.__lines.getLineNumberMetrics() }));
    }, true);
  });
  return page;
}

async function loadLarge(page, count) {
  const began = Date.now();
  await page.evaluate(async (text) => {
    await (await import('/src/fileMenu.js')).loadOpenedFile({ path: null, name: 'bench', content: text });
  }, makeLines(count));
  await page.waitForFunction(() => document.body.classList.contains('large-text-mode'), null, { timeout: 120000 });
  const openMs = Date.now() - began;
  await page.evaluate(() => {
    const editor = document.getElementById('editorText');
    editor.focus();
    const at = Math.floor(editor.value.length / 2);
    editor.setSelectionRange(at, at);
  });
  await page.waitForTimeout(1500);
  return openMs;
}

async function keySamples(page, key, count) {
  const out = [];
  for (let i = 0; i < count; i += 1) {
    await page.evaluate(() => { window.__probe.samples = []; });
    await page.keyboard.press(key);
    await page.waitForFunction(() => window.__probe.samples.length > 0, null, { timeout: 30000 });
    out.push(await page.evaluate(() => window.__probe.samples[0]));
    await page.waitForTimeout(40);
  }
  return out;
}

async function scrollSamples(page, steps) {
  return page.evaluate(async (n) => {
    const editor = document.getElementById('editorText');
    const out = [];
    const max = Math.max(1, editor.scrollHeight - editor.clientHeight);
    for (let i = 0; i < n; i += 1) {
      editor.scrollTop = (max * i) / n;
      editor.dispatchEvent(new Event('scroll'));
      await new Promise((resolve) => requestAnimationFrame(resolve));
      out.push(window.__lines.getLineNumberMetrics().lastMoveMs);
    }
    return out;
  }, steps);
}

async function main() {
  const b = await startBrowser();
  try {
    console.log("Line-number gutter in large-document mode (Debian's Chromium)");
    for (const size of SIZES) {
      const page = await openPage(b);
      const openMs = await loadLarge(page, size);
      const enter = await keySamples(page, 'Enter', 12);
      const plain = await keySamples(page, 'x', 12);
      const scroll = await scrollSamples(page, 60);
      const rows = await page.evaluate(() => window.__lines.getLineNumberMetrics());
      console.log(`${size.toLocaleString('en')} lines: opened in ${openMs} ms; rows in the page ${rows.rowsInPage} of ${rows.count.toLocaleString('en')}`);
      line('Enter: gutter redraw', stats(enter.map((s) => s.gutter.lastDrawMs)));
      line('Enter: key to frame', stats(enter.map((s) => s.ms)));
      const plainDraws = plain[plain.length - 1].gutter.draws - plain[0].gutter.draws;
      line(`plain key: key to frame (${plainDraws} redraws)`, stats(plain.map((s) => s.ms)));
      line('scroll: rows moved per frame', stats(scroll));

      if (size === SIZES[1]) {
        await page.click('.gls-newline-order-button[data-mode="back"]');
        await page.waitForTimeout(500);
        const back = await keySamples(page, 'y', 12);
        line('back mode: plain key, key to frame', stats(back.map((s) => s.ms)));
      }
      await page.close();
    }

    const page = await openPage(b, fakeHostInit);
    const handOverMs = await page.evaluate(async () => {
      const state = await import('/src/state.js');
      const began = performance.now();
      window.__fake.pending.push(...Object.keys(window.__fake.files));
      window.__fake.handlers['glsm-open-file-paths-pending'].forEach((handler) => handler({ payload: null }));
      while (state.listDocuments().length < 20) await new Promise((resolve) => setTimeout(resolve, 5));
      await new Promise((resolve) => requestAnimationFrame(resolve));
      return performance.now() - began;
    });
    console.log(`Opening 20 handed-over paths: ${ms(handOverMs)}`);
    await page.close();
  } finally {
    await b.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
