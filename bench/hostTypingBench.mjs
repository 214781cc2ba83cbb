// The typing benchmark of typingBench.mjs in the host's own engine: starts the real host (with a
// private home) and drives its main page over the engine's DevTools port. Prints figures.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/hostTypingBench.mjs [--quick]
import { startHost, makeIsolatedHome } from '../tests/harness/hostDriver.mjs';
import { runTypingBench, makeColoredDocument, makePlainDocument, makeManyRunsDocument } from './typingBench.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The engine's DevTools lacks the browser-context calls Playwright needs to attach, so the
// benchmark gets the few page calls it uses over the raw protocol instead.
function pageOverDevTools(session) {
  const evaluate = async (fn, arg) => {
    const expression = typeof fn === 'function' ? `(${fn.toString()})(${arg === undefined ? '' : JSON.stringify(arg)})` : String(fn);
    return session.evaluate(expression);
  };
  const page = {
    evaluate,
    async waitForFunction(fn, arg, { timeout = 30000 } = {}) {
      const deadline = Date.now() + timeout;
      for (;;) {
        if (await evaluate(fn, arg ?? undefined)) return true;
        if (Date.now() > deadline) throw new Error('waitForFunction timed out');
        await sleep(50);
      }
    },
    waitForTimeout: sleep,
    keyboard: {
      async type(text) {
        for (const ch of text) {
          const upper = ch.toUpperCase();
          const code = /[a-z]/i.test(ch) ? `Key${upper}` : '';
          const keyCode = /[a-z]/i.test(ch) ? upper.charCodeAt(0) : ch.charCodeAt(0);
          await session.send('Input.dispatchKeyEvent', {
            type: 'keyDown', key: ch, code, text: ch, unmodifiedText: ch, windowsVirtualKeyCode: keyCode,
          });
          await session.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch, code, windowsVirtualKeyCode: keyCode });
        }
      },
    },
    context() {
      return { newCDPSession: async () => ({ send: (method, params) => session.send(method, params), detach: async () => {} }) };
    },
  };
  return page;
}

async function main() {
  const quick = process.argv.includes('--quick');
  const home = makeIsolatedHome();
  const host = await startHost({ home });
  try {
    const session = await host.connectPage('index.html');
    await session.waitFor('document.documentElement.dataset.pageReady === "true"', { timeout: 30000 });
    await session.waitFor('document.visibilityState === "visible"', { timeout: 30000 });
    const page = pageOverDevTools(session);
    const options = quick
      ? {
        keys: 12,
        cases: [
          { name: 'coloured 35,000 raw', text: makeColoredDocument(35000), mode: 'keys' },
          { name: 'plain 1 MB', text: makePlainDocument(1024 * 1024), mode: 'keys' },
          { name: '5,200 runs, composition', text: makeManyRunsDocument(5200), mode: 'ime' },
        ],
      }
      : {};
    const results = await runTypingBench(page, options);
    console.log('typing latency, key to both views updated (host engine, Qt WebEngine)');
    console.log('document                         raw units   large  samples  median ms  worst ms  code view');
    for (const r of results) {
      console.log(`${r.name.padEnd(32)} ${String(r.rawLength).padStart(9)}   ${(r.large ? 'yes' : 'no').padEnd(5)}  `
        + `${String(r.samples).padStart(7)}  ${String(r.medianMs).padStart(9)}  ${String(r.worstMs).padStart(8)}  `
        + `${r.codeViewInStep ? 'in step' : 'LAGGING'}`);
    }
    session.close();
  } finally {
    await host.stop();
    home.remove();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
