// The editor benchmark of typingBench.mjs in the host's own engine: starts the real host (with a
// private home) and drives its main page over the engine's DevTools port. Prints figures.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/hostTypingBench.mjs [--quick | --only=10MB,14000 | --click | --profile[=14KB] [--key=Enter|syllable] [--bare] [--profile-out=file.json] | --recovery
//                                                              | --open[=10MB,1MB] [--rounds=5] [--open-after=5MB] [--open-profile[=file.cpuprofile]]
//                                                              | --edge[=1MB,10MB] [--rounds=12] [--edge-profile[=file.cpuprofile]]
//                                                              | --syllables[=14000,10MB] [--rounds=5] [--count=30]]
//
// --edge times only the window's moves in large-document mode (1, 5 and 10 MB unless given): a key
// typed near the window's edge, a second key sent into the move that follows it, the frame that
// holds each move, and the frames of scrolling the host through the window's edges, beside a bare
// textarea's keys; --edge-profile adds a CPU profile of the last size's run.
// --recovery measures only the recovery store's cost: typing in the 10 MB document with the store
// on and off (GLSM_RECOVERY_STORE=off), in turns; the full run ends with the same line.
// --open times only the first frame of opening each size (from handing over the text to the end
// of its first frame, as the full run does; --rounds times each, a text of its own each time),
// each after a document of 1 KB (or --open-after's size: the full run opens 10 MB after 5 MB);
// --open-profile adds a CPU profile of the last open up to its first frame (top functions, and the
// profile as JSON in the file given). --click measures only the corrected click; --profile only
// takes a CPU profile of ten keys in the middle of a document's window (5 MB unless given) and
// prints the top functions a key (the engine's tracing never answers, its sampling profiler does);
// --bare profiles the same keys in the bare textarea over the page instead.
// --syllables measures only composed syllables, in the editor and the bare textarea by turns
// (--rounds turns of --count syllables each, 10 MB unless sizes are given).
import fs from 'node:fs';
import { pathToFileURL } from 'node:url';
import { startHost, makeIsolatedHome } from '../tests/harness/hostDriver.mjs';
import {
  runTypingBench, printResults, measureCorrectedClick, printCorrectedClick, profileKeystrokes, printProfile, profileOptions,
  measureOpens, printOpens, openOptions, measureWindowEdges, printWindowEdges, measureSyllables, printSyllables,
  QUICK_CASES, makeStringTable, measureTypingInMiddle, casesNamed,
} from './typingBench.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The engine's DevTools lacks the browser-context calls Playwright needs to attach, so the
// benchmark gets the few page calls it uses over the raw protocol instead.
export function pageOverDevTools(session) {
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

// One host of its own per run, so the store's folder and the page start alike each time.
async function typingWithStore(on, text) {
  const home = makeIsolatedHome();
  const host = await startHost({ home, env: on ? {} : { GLSM_RECOVERY_STORE: 'off' } });
  try {
    const session = await host.connectPage('index.html');
    await session.waitFor('document.documentElement.dataset.pageReady === "true"', { timeout: 30000 });
    await session.waitFor('document.visibilityState === "visible"', { timeout: 30000 });
    const result = await measureTypingInMiddle(pageOverDevTools(session), text);
    const enabled = await session.evaluate('import("/src/recoveryStore.js").then((m) => m.isRecoveryStoreEnabled())');
    if (enabled !== on) throw new Error(`the recovery store is ${enabled ? 'on' : 'off'}, wanted ${on ? 'on' : 'off'}`);
    session.close();
    return result;
  } finally {
    await host.stop();
    home.remove();
  }
}

async function recoveryStoreCost(rounds = 3) {
  const text = makeStringTable(10 * 1024 * 1024);
  const runs = { on: [], off: [] };
  for (let i = 0; i < rounds; i += 1) {
    runs.off.push(await typingWithStore(false, text));
    runs.on.push(await typingWithStore(true, text));
  }
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
  const p95 = (side, phase) => median(runs[side].map((r) => r[phase].p95));
  const line = (phase, what) => {
    const on = p95('on', phase);
    const off = p95('off', phase);
    const change = ((on - off) / off) * 100;
    return `${what}: p95 ${on} ms with the store, ${off} ms without (${change >= 0 ? '+' : ''}${change.toFixed(1)} %)`;
  };
  console.log(`recovery store, typing in the middle of the string table 10 MB (median of ${rounds} runs each, target within 5 %)`);
  console.log(`  ${line('steady', `${runs.on[0].steady.count} keys while it keeps the copy in step`)}`);
  console.log(`  ${line('first', `${runs.on[0].first.count} keys right after opening, while it takes the whole text`)}`);
}

async function main() {
  if (process.argv.includes('--recovery')) {
    await recoveryStoreCost();
    return;
  }
  const quick = process.argv.includes('--quick');
  const only = process.argv.find((a) => a.startsWith('--only='));
  const home = makeIsolatedHome();
  const host = await startHost({ home });
  try {
    const session = await host.connectPage('index.html');
    await session.waitFor('document.documentElement.dataset.pageReady === "true"', { timeout: 30000 });
    await session.waitFor('document.visibilityState === "visible"', { timeout: 30000 });
    const page = pageOverDevTools(session);
    const cdp = { send: (method, params) => session.send(method, params) };
    const engine = 'host engine, Qt WebEngine';
    if (process.argv.some((a) => a.startsWith('--edge'))) {
      const arg = (name) => (process.argv.find((a) => a.startsWith(`--${name}=`)) || '').slice(name.length + 3);
      const sizes = (arg('edge') || '1MB,5MB,10MB').split(',').map((x) => openOptions([`--open=${x}`]).sizes[0]);
      const profileFile = arg('edge-profile');
      const profile = process.argv.some((a) => a.startsWith('--edge-profile'));
      const results = await measureWindowEdges(page, cdp, { sizes, rounds: Number(arg('rounds')) || 12, profile });
      printWindowEdges(engine, results, profileFile);
      session.close();
      return;
    }
    if (process.argv.some((a) => a.startsWith('--profile'))) {
      const taken = await profileKeystrokes(page, cdp, profileOptions(process.argv));
      printProfile(engine, taken);
      const out = process.argv.find((a) => a.startsWith('--profile-out='));
      if (out) fs.writeFileSync(out.slice(14), JSON.stringify(taken.profile));
      session.close();
      return;
    }
    if (process.argv.some((a) => a.startsWith('--open'))) {
      const options = openOptions(process.argv);
      printOpens(engine, await measureOpens(page, cdp, options), options.profileFile);
      session.close();
      return;
    }
    if (process.argv.includes('--click')) {
      printCorrectedClick(await measureCorrectedClick(page, cdp));
      session.close();
      return;
    }
    if (process.argv.some((a) => a.startsWith('--syllables'))) {
      const options = openOptions(process.argv.map((a) => a.replace(/^--syllables/, '--open')));
      const count = Number((process.argv.find((a) => a.startsWith('--count=')) || '').slice(8)) || 30;
      printSyllables(engine, await measureSyllables(page, cdp, { sizes: options.sizes, rounds: options.rounds, count }));
      session.close();
      return;
    }
    const cases = only ? casesNamed(only.slice(7)) : quick ? QUICK_CASES : undefined;
    const results = await runTypingBench(page, {
      cdp, rootPid: host.child.pid, keys: quick ? 12 : 40, pageDownLimit: quick ? 60 : 300, cases,
    });
    printResults(engine, results);
    printCorrectedClick(await measureCorrectedClick(page, cdp, { rounds: quick ? 3 : 5 }));
    session.close();
  } finally {
    await host.stop();
    home.remove();
  }
  // the chosen cases only: the recovery store's cost is a run of its own
  if (!quick && !only) await recoveryStoreCost();
}

if (import.meta.url === pathToFileURL(process.argv[1] || '').href) {
  main().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}
