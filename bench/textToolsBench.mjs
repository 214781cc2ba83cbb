// Text tools: tab implementation on 100, 1,000 and 10,000 tabs with real measurement in the editor's
// font (total time and the longest gap between two hand-backs to the page), clean-up and JSON key
// extraction on a 1 MB document, and JSON key extraction on hostile text of 400 KB and 4 MB (it
// should grow with the text, not faster). Prints figures; it is not a test.
//
//   node bench/textToolsBench.mjs                 Debian's Chromium through the page-test harness
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/textToolsBench.mjs --host [--quick]
import { startBrowser } from '../tests/harness/browser.mjs';
import { openViewsPage } from '../tests/browser/viewsPage.mjs';
import { startHost, makeIsolatedHome } from '../tests/harness/hostDriver.mjs';

const args = new Set(process.argv.slice(2));
const TAB_COUNTS = args.has('--quick') ? [100, 1000] : [100, 1000, 10000];

// Runs in the page: every figure is taken there, the driver only prints.
async function benchInPage(tabCounts) {
  const { convertTabsToFillersAsync } = await import('/src/tabConvert.js');
  const { buildTextCleanupResult } = await import('/src/textCleanupCore.js');
  const { buildExtractedDocumentText } = await import('/src/jsonKeyExtract.js');
  const store = await import('/src/state.js');
  const Y = '\u00ff';
  const out = { tabs: [], cleanup: [], extraction: null };

  for (const count of tabCounts) {
    // tooltip-like lines with two tabs each
    const lines = [];
    for (let k = 0; lines.length * 2 < count; k += 1) lines.push(`${Y}c${k % 10}Item ${k}\tDefense: ${100 + (k % 900)}\t${Y}c0end`);
    const raw = lines.join('\\n');
    // The converter yields through a zero-delay timer right after each report: the timer scheduled
    // after a report is the hand-back, and its callback marks the moment the converter resumes.
    const realSetTimeout = window.setTimeout;
    let armed = false;
    let resumedAt = performance.now();
    window.setTimeout = (fn, delay, ...rest) => {
      if (!armed) return realSetTimeout(fn, delay, ...rest);
      armed = false;
      return realSetTimeout(() => {
        resumedAt = performance.now();
        fn();
      }, delay, ...rest);
    };
    let longest = 0;
    let longestAt = '';
    let reports = 0;
    const started = performance.now();
    let result;
    try {
      result = await convertTabsToFillersAsync(raw, {
        rendering: store.getActiveDocumentRendering(),
        editorElement: document.getElementById('editorText'),
        onProgress: ({ phase, done }) => {
          const stretch = performance.now() - resumedAt;
          if (stretch > longest) {
            longest = stretch;
            longestAt = `${phase} ${done}`;
          }
          reports += 1;
          armed = true;
        },
      });
    } finally {
      window.setTimeout = realSetTimeout;
    }
    out.tabs.push({ count: result.converted, totalMs: performance.now() - started, longestGapMs: longest, longestAt, reports });
  }

  // about 1 MB of tooltip text with blanks to trim, invisible characters and tabs
  const parts = [];
  let length = 0;
  for (let k = 0; length < 1_000_000; k += 1) {
    const line = `  ${Y}c${k % 10}Item ${k}\u00a0 name\u200b\t${Y}c0Defense:  ${k % 900}  \\n`;
    parts.push(line);
    length += line.length;
  }
  const text = parts.join('');
  const optionSets = [
    ['window defaults', { trimLineStart: true, trimLineEnd: true, cleanupUnsafe: true }],
    ['every option', {
      trimDocumentEdges: true, trimLineStart: true, trimLineEnd: true, collapseSpaces: true, removeDuplicateEol: true,
      removeZeroWidth: true, cleanupUnsafe: true, replaceTabs: true, tabReplacement: '    ', includeTabsInLineTrim: true,
    }],
  ];
  for (const [name, options] of optionSets) {
    const t0 = performance.now();
    const result = buildTextCleanupResult(text, options);
    out.cleanup.push({ name, ms: performance.now() - t0, chars: text.length, changed: result.changed });
  }

  // about 1 MB of JSON entries with one string per language
  const entries = [];
  let jsonLength = 0;
  for (let k = 0; jsonLength < 1_000_000; k += 1) {
    const entry = `  {"id": ${k}, "Key": "item${k}", "enUS": "${Y}c4Item ${k}\\nDefense: ${k % 900}", "koKR": "${Y}c4아이템 ${k}\\n방어력: ${k % 900}", "deDE": "Gegenstand ${k}"}`;
    entries.push(entry);
    jsonLength += entry.length + 2;
  }
  const json = `[\n${entries.join(',\n')}\n]`;
  const t0 = performance.now();
  const built = buildExtractedDocumentText(json, 'koKR');
  out.extraction = { ms: performance.now() - t0, chars: json.length, values: built.count };

  // hostile text for the scanner: nothing but runs of a quote and a backslash, at two sizes, built
  // flat as a document's text is; the sizes take turns over nine rounds and each keeps its best
  const sizes = [400_000, 4_000_000];
  const hostile = sizes.map((units) => new Array(units / 2).fill('"\\').join(''));
  const best = sizes.map(() => Infinity);
  for (let round = 0; round < 9; round += 1) {
    hostile.forEach((text, k) => {
      const started = performance.now();
      buildExtractedDocumentText(text, 'koKR');
      best[k] = Math.min(best[k], performance.now() - started);
    });
  }
  out.hostile = hostile.map((text, k) => ({ chars: text.length, ms: best[k] }));
  return out;
}

function print(engine, figures) {
  console.log(`text tools, ${engine}`);
  for (const row of figures.tabs) {
    console.log(`  tab implementation, ${row.count.toLocaleString('en-US')} tabs: ${row.totalMs.toFixed(0)} ms total, `
      + `longest gap between two yields ${row.longestGapMs.toFixed(1)} ms (before "${row.longestAt}"; ${row.reports} reports)`);
  }
  for (const row of figures.cleanup) {
    console.log(`  clean-up (${row.name}), ${(row.chars / 1e6).toFixed(2)} M chars: ${row.ms.toFixed(0)} ms`);
  }
  const x = figures.extraction;
  console.log(`  JSON key extraction, ${(x.chars / 1e6).toFixed(2)} M chars, ${x.values.toLocaleString('en-US')} values: ${x.ms.toFixed(0)} ms`);
  const [small, large] = figures.hostile;
  console.log(`  JSON key extraction, hostile runs of "\\: ${(small.chars / 1e6).toFixed(2)} M chars ${small.ms.toFixed(1)} ms, `
    + `${(large.chars / 1e6).toFixed(2)} M chars ${large.ms.toFixed(1)} ms (${(large.ms / Math.max(small.ms, 0.001)).toFixed(1)} times)`);
}

async function inBrowser() {
  const b = await startBrowser();
  try {
    const page = await openViewsPage(b);
    print('Debian Chromium', await page.evaluate(benchInPage, TAB_COUNTS));
  } finally {
    await b.close();
  }
}

async function inHost() {
  const home = makeIsolatedHome();
  const host = await startHost({ home });
  let session;
  try {
    session = await host.connectPage('index.html');
    await session.waitFor('document.documentElement.dataset.pageReady === "true"', { timeout: 30000 });
    print('host engine', await session.evaluate(`(${benchInPage.toString()})(${JSON.stringify(TAB_COUNTS)})`));
  } finally {
    session?.close();
    await host.stop();
    home.remove();
  }
}

await (args.has('--host') ? inHost() : inBrowser());
