// Opens pages of app/ (or fixtures) in Debian's Chromium through playwright-core.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { startStaticServer } from './staticServer.mjs';

export function findChromium() {
  if (process.env.CHROMIUM_PATH) return process.env.CHROMIUM_PATH;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      const found = execFileSync('sh', ['-c', 'command -v "$1"', 'sh', name], { encoding: 'utf8' }).trim();
      if (found) return found;
    } catch {
      // try the next name
    }
  }
  throw new Error('Chromium not found on PATH (set CHROMIUM_PATH)');
}

// Diagnostic: the page's animation frames come up to `ms` late (an engine that runs frames
// later than the input arrives); callbacks keep their order, as in one engine frame.
function frameDelay(ms) {
  const raf = window.requestAnimationFrame.bind(window);
  const later = window.setTimeout.bind(window);
  let queue = [];
  let scheduled = false;
  let next = 1;
  const runFrame = (ts) => {
    scheduled = false;
    const due = queue;
    queue = [];
    for (const entry of due) if (!entry.cancelled) entry.fn(ts);
  };
  window.requestAnimationFrame = (fn) => {
    const entry = { id: next++, fn, cancelled: false };
    queue.push(entry);
    if (!scheduled) {
      scheduled = true;
      later(() => raf(runFrame), Math.random() * ms);
    }
    return entry.id;
  };
  window.cancelAnimationFrame = (id) => {
    for (const entry of queue) if (entry.id === id) entry.cancelled = true;
  };
}

// One browser and one server per test file; call close() in an after() hook.
export async function startBrowser() {
  const server = await startStaticServer();
  const browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: [
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
  return {
    server,
    browser,
    baseUrl: server.url,
    // path is relative to app/ ("/index.html") or a fixture ("/__fixtures/x.html")
    async openPage(pagePath = '/index.html', { viewport = { width: 1200, height: 760 }, init } = {}) {
      const context = await browser.newContext({ viewport, acceptDownloads: true });
      if (process.env.GLSM_STRESS_FRAMES) await context.addInitScript(frameDelay, Number(process.env.GLSM_STRESS_FRAMES));
      const page = await context.newPage();
      if (process.env.GLSM_STRESS_CPU) {
        // Diagnostic: the page's scripts run that many times slower
        const cdp = await context.newCDPSession(page);
        await cdp.send('Emulation.setCPUThrottlingRate', { rate: Number(process.env.GLSM_STRESS_CPU) });
      }
      const errors = [];
      page.on('pageerror', (err) => errors.push(err));
      if (init) await page.addInitScript(init);
      await page.goto(server.url + pagePath);
      page.pageErrors = errors;
      return page;
    },
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

// Polls `fn(arg)` in the page until it gives a truthy value (returned), for up to `timeout` ms.
// `fn` may be async: Playwright's waitForFunction takes the promise an async function returns
// for a truthy answer at once, so a condition that imports a module must be waited for here.
export async function waitUntil(page, fn, arg, { timeout = 20000, interval = 20 } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await page.evaluate(fn, arg);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`no answer within ${timeout} ms from ${String(fn).slice(0, 200)}`);
    await new Promise((resolve) => setTimeout(resolve, interval));
  }
}
