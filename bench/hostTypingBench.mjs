// The editor benchmark of typingBench.mjs in the host's own engine: starts the real host (with a
// private home) and drives its main page over the engine's DevTools port. Prints figures.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/hostTypingBench.mjs [--quick | --click | --profile[=14KB] [--key=Enter]]
//
// --click measures only the corrected click; --profile only takes a CPU profile of ten keys in
// the middle of a document's window (5 MB unless given) and prints the top functions a key (the
// engine's tracing never answers, its sampling profiler does).
import { startHost, makeIsolatedHome } from '../tests/harness/hostDriver.mjs';
import {
  runTypingBench, printResults, measureCorrectedClick, printCorrectedClick, profileKeystrokes, printProfile, profileOptions,
  QUICK_CASES,
} from './typingBench.mjs';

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
      async press(key) {
        if (key === 'Enter') {
          await session.send('Input.dispatchKeyEvent', {
            type: 'keyDown', key, code: key, text: '\r', unmodifiedText: '\r', windowsVirtualKeyCode: 13,
          });
          await session.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code: key, windowsVirtualKeyCode: 13 });
          return;
        }
        const codes = { PageDown: 34, PageUp: 33, ArrowRight: 39, ArrowLeft: 37, Backspace: 8, Delete: 46 };
        const keyCode = codes[key] || 0;
        await session.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key, code: key, windowsVirtualKeyCode: keyCode });
        await session.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code: key, windowsVirtualKeyCode: keyCode });
      },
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
    const cdp = { send: (method, params) => session.send(method, params) };
    const engine = 'host engine, Qt WebEngine';
    if (process.argv.some((a) => a.startsWith('--profile'))) {
      printProfile(engine, await profileKeystrokes(page, cdp, profileOptions(process.argv)));
      session.close();
      return;
    }
    if (process.argv.includes('--click')) {
      printCorrectedClick(await measureCorrectedClick(page, cdp));
      session.close();
      return;
    }
    const cases = quick ? QUICK_CASES : undefined;
    const results = await runTypingBench(page, {
      cdp, rootPid: host.child.pid, keys: quick ? 12 : 30, pageDownLimit: quick ? 60 : 300, cases,
    });
    printResults(engine, results);
    printCorrectedClick(await measureCorrectedClick(page, cdp, { rounds: quick ? 3 : 5 }));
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
