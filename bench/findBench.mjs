// Find and replace on large documents: find all and replace all with 10,000 hits in a 1 MB
// document, and find all across ten 1 MB documents in all tabs. Prints the time of each command;
// it is not a test.
//
//   node bench/findBench.mjs                 Debian's Chromium through the page-test harness
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/findBench.mjs --host    the host's engine
//
// Other scripts can call runFindBench(evaluate) with any function that evaluates a function of
// one JSON argument in the main page and returns its JSON result.
import { pathToFileURL } from 'node:url';

export const DOCUMENT_UNITS = 1024 * 1024;
export const HITS = 10000;
export const TAB_COUNT = 10;

// Runs in the page. Each step is timed from the command's start to its end; the confirmation of
// replace all is answered as soon as it shows, and its time on screen is left out.
async function benchInPage({ units, hits, tabs }) {
  const views = await import('/src/syncViews.js');
  const store = await import('/src/state.js');
  const find = await import('/src/findMenu.js');
  const engine = await import('/src/findMenu/engine.js');
  const Y = '\u00ff';
  const makeDocument = (word) => {
    const perLine = Math.floor(units / hits);
    const lines = [];
    for (let i = 0; i < hits; i += 1) {
      const head = `${Y}c4Item ${String(i).padStart(5, '0')} ${Y}c0${word}: ${100 + (i % 900)} `;
      lines.push(head + 'x'.repeat(Math.max(0, perLine - head.length - 2)) + '\\n');
    }
    const text = lines.join('');
    return text + 'y'.repeat(Math.max(0, units - text.length));
  };
  const settle = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const results = [];
  const time = async (name, run) => {
    await settle();
    const t0 = performance.now();
    const detail = await run();
    results.push({ name, ms: Math.round(performance.now() - t0), detail });
  };
  const setField = (selector, value) => {
    const input = document.querySelector(selector);
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const setCheck = (label, on) => {
    const box = [...document.querySelectorAll('.find-replace-window label')].find((l) => l.textContent.includes(label)).querySelector('input');
    if (box.checked !== on) box.click();
  };
  // answers the next confirmation and returns the moment it was answered
  const confirmNext = () => new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      const ok = document.querySelector('.modal-window .modal-footer button');
      if (!ok) return;
      observer.disconnect();
      const answeredAt = performance.now();
      ok.click();
      resolve(answeredAt);
    });
    observer.observe(document.body, { childList: true, subtree: true });
  });

  for (const doc of store.listDocuments().slice(1)) store.closeDocument(doc.id);
  const raw = makeDocument('Defense');
  views.setDocumentContent(raw, { source: 'session', dirty: false });
  await settle();
  find.closeFindReplaceWindow();
  find.openFindReplaceDialog('replace');
  setField('.fr-find-input', 'Defense');
  setField('.fr-replace-input', `${Y}c1Guard`);

  await time('engine: hits of the visible text', () => {
    const visible = views.getEditorTextArea().value;
    return `${engine.getMatches(visible, 'Defense', {}).length} hits`;
  });
  await time('find next, editor target (hit marked)', async () => {
    await find.findNext();
    return `${document.querySelectorAll('.find-marker-box').length} marker box(es)`;
  });
  await time('find all, editor target', async () => {
    await find.findAll();
    return document.querySelector('.fr-count-value').textContent;
  });
  {
    const answered = confirmNext();
    const t0 = performance.now();
    await find.replaceAll();
    const end = performance.now();
    const confirmAt = await answered;
    const waited = confirmAt - t0;
    results.push({
      name: 'replace all, editor target',
      ms: Math.round(end - t0 - waited),
      detail: `${store.getActiveDocument().undoStack.length} undo step; confirmation shown after ${Math.round(waited)} ms`,
    });
  }
  const replaced = store.getActiveDocument().documentText;
  await time('engine: one-pass raw replace all', () => {
    const visible = views.getEditorTextArea().value;
    const matches = engine.getMatches(visible, 'Guard', {});
    const out = engine.replaceAllInRawCode(replaced, matches, 'Defense', false);
    return `${out.replaced} replaced`;
  });

  // ten documents in tabs
  const ids = [];
  for (let i = 0; i < tabs - 1; i += 1) ids.push(store.createDocument({ content: makeDocument('Defense'), name: `bench${i + 2}.txt` }).id);
  views.activateDocumentInViews(store.listDocuments()[0].id);
  views.setDocumentContent(raw, { source: 'session', dirty: false });
  await settle();
  setCheck('모든 탭 전체', true);
  await time(`all-tabs find all, editor target, ${tabs} documents`, async () => {
    await find.findAll();
    return document.querySelector('.fr-results-summary').textContent;
  });
  setCheck('코드창 기준', true);
  setField('.fr-find-input', 'Defense');
  await time(`all-tabs find all, code target, ${tabs} documents`, async () => {
    await find.findAll();
    return document.querySelector('.fr-results-summary').textContent;
  });
  find.closeFindReplaceWindow();
  for (const id of ids) store.closeDocument(id);
  views.activateDocumentInViews(store.listDocuments()[0].id);
  return results;
}

export async function runFindBench(evaluate, options = {}) {
  return evaluate(benchInPage, { units: DOCUMENT_UNITS, hits: HITS, tabs: TAB_COUNT, ...options });
}

function print(results, engineName) {
  console.log(`find and replace, ${HITS.toLocaleString('en')} hits in a ${DOCUMENT_UNITS.toLocaleString('en')}-unit document (${engineName})`);
  console.log('command                                          ms  detail');
  for (const r of results) console.log(`${r.name.padEnd(46)} ${String(r.ms).padStart(5)}  ${r.detail}`);
}

async function inChromium() {
  const { startBrowser } = await import('../tests/harness/browser.mjs');
  const b = await startBrowser();
  try {
    const page = await b.openPage('/index.html', { viewport: { width: 1400, height: 900 } });
    await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true', null, { timeout: 30000 });
    print(await runFindBench((fn, arg) => page.evaluate(fn, arg)), "Debian's Chromium");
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
    const evaluate = (fn, arg) => session.evaluate(`(${fn.toString()})(${JSON.stringify(arg)})`);
    print(await runFindBench(evaluate), 'host engine, Qt WebEngine');
    session.close();
  } finally {
    await host.stop();
    home.remove();
  }
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  (process.argv.includes('--host') ? inHost() : inChromium()).catch((error) => {
    console.error(error);
    process.exit(1);
  });
}
