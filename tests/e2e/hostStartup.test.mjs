// Desktop start-up of the real host under X: the splash before the main window, one instance per
// user with hand-over of paths, the main window's close handling, and recovery after a crash.
// Needs a display with a window manager: xvfb-run -a sh -c 'openbox & node --test tests/e2e/hostStartup.test.mjs'
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { startHost, makeIsolatedHome, hostBinary } from '../harness/hostDriver.mjs';
import { x, windowsNamed, waitUntil, requireDesktop } from '../harness/x11.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
requireDesktop(['xdotool', 'xprop']);

const homes = [];
const hosts = [];
after(async () => {
  for (const h of hosts) await h.stop();
  for (const home of homes) home.remove();
});

function newHome({ trayEnabled } = {}) {
  const home = makeIsolatedHome();
  homes.push(home);
  if (trayEnabled !== undefined) {
    const dir = path.join(home.env.XDG_CONFIG_HOME, 'com.brenmoor.glossmith');
    fs.mkdirSync(dir, { recursive: true });
    fs.writeFileSync(
      path.join(dir, 'glsm_settings.json'),
      JSON.stringify({ version: 1, preferences: { systemTrayEnabled: trayEnabled } }),
    );
  }
  return home;
}

async function launch(options) {
  const host = await startHost(options);
  hosts.push(host);
  return host;
}

// Visible top-level windows of a process: id, title, size and window-manager state.
function visibleWindows(pid) {
  const ids = x('xdotool', 'search', '--onlyvisible', '--pid', String(pid)).split('\n').filter(Boolean);
  return ids.map((id) => {
    const geometry = x('xdotool', 'getwindowgeometry', id);
    const size = /Geometry: (\d+)x(\d+)/.exec(geometry);
    return {
      id,
      title: x('xdotool', 'getwindowname', id),
      width: size ? Number(size[1]) : 0,
      height: size ? Number(size[2]) : 0,
    };
  });
}

function netState(id) {
  return x('xprop', '-id', id, '_NET_WM_STATE');
}

// Runs the program once more (a later launch) and answers its exit code and how long it took.
function runLater(home, args, cwd) {
  return new Promise((resolve) => {
    const started = Date.now();
    const child = spawn(hostBinary, args, { cwd, env: { ...process.env, ...home.env }, stdio: 'ignore' });
    child.once('exit', (code, signal) => resolve({ code, signal, ms: Date.now() - started }));
  });
}

test('the splash shows first and the main window, titled 퀼마크, no earlier than 3 s after it', async () => {
  const home = newHome();
  const docs = path.join(home.home, 'docs');
  fs.mkdirSync(docs);
  fs.writeFileSync(path.join(docs, 'first.txt'), 'ÿc1first');
  const host = await launch({ home, args: ['first.txt', 'ignored.md'], cwd: docs });
  try {
    await checkStartOrder(host, docs);
  } finally {
    await host.stop();
  }
});

async function checkStartOrder(host, docs) {
  let splashAt = null;
  let mainAt = null;
  let splash = null;
  let mainSeenWithSplash = false;
  let firstSplashState = '';
  await waitUntil(
    () => {
      const now = Date.now();
      const wins = visibleWindows(host.child.pid);
      const s = wins.find((w) => w.title !== '퀼마크');
      const m = wins.find((w) => w.title === '퀼마크');
      if (s && splashAt === null) splashAt = now;
      if (s && firstSplashState === '') {
        // At the first answer, some 30 ms after it was mapped: no taskbar entry even then. A window
        // that Qt replaces while it first shows answers nothing; its successor is asked next.
        firstSplashState = netState(s.id);
      }
      if (s) {
        // The last answer before the splash went away; a window being destroyed answers nothing.
        const state = netState(s.id);
        const hints = x('xprop', '-id', s.id, 'WM_HINTS');
        if (/\(ATOM\)/.test(state) && /input/.test(hints)) splash = { ...s, state, hints };
      }
      if (m && mainAt === null) {
        mainAt = now;
        if (s) mainSeenWithSplash = true;
      }
      return mainAt !== null;
    },
    { timeout: 30000, interval: 30, what: 'the main window' },
  );
  assert.ok(splashAt !== null, 'a splash window was seen');
  assert.ok(mainAt - splashAt >= 2850, `main window ${mainAt - splashAt} ms after the splash`);
  assert.equal(mainSeenWithSplash, false, 'the splash is gone when the main window shows');
  assert.deepEqual([splash.width, splash.height], [800, 400]);
  // Above other windows and out of the taskbar; it never takes the input focus.
  assert.match(splash.state, /_NET_WM_STATE_ABOVE/);
  assert.match(splash.state, /_NET_WM_STATE_SKIP_TASKBAR/);
  assert.match(firstSplashState, /_NET_WM_STATE_SKIP_TASKBAR/, 'out of the taskbar from its first showing');
  assert.match(splash.hints, /input focus: False/);

  const page = await host.connectPage('index.html');
  try {
    const first = path.join(docs, 'first.txt');
    const paths = await page.waitFor(
      `import("/src/state.js").then((m) => { const p = m.listDocuments().map((d) => d.currentFilePath); return p.includes(${JSON.stringify(first)}) && p; })`,
    );
    assert.ok(paths.includes(first), paths.join(', '));
    assert.equal(await page.evaluate('window.glsmHost.invoke("get_startup_splash_progress", {})'), 100);
    // Once the splash is closed, progress is still stored and resizing has no window to work on.
    assert.equal(await page.evaluate('window.glsmHost.invoke("set_startup_splash_progress", { progress: 150 })'), null);
    assert.equal(await page.evaluate('window.glsmHost.invoke("get_startup_splash_progress", {})'), 100);
    assert.equal(
      await page.evaluate(
        'window.glsmHost.invoke("resize_startup_splash", { width: 10, height: 9000 }).then(() => "answered", String)',
      ),
      'startup splash window not found',
    );
    assert.equal((await host.targets()).some((t) => t.url.endsWith('/splash.html')), false, 'the splash page is gone');
    // A second finish starts nothing.
    assert.equal(await page.evaluate('window.glsmHost.invoke("finish_startup_splash", { startMaximized: false })'), null);
    // a deliberate pause: a second main window it made would be on screen by now
    await sleep(300);
    assert.equal(visibleWindows(host.child.pid).filter((w) => w.title === '퀼마크').length, 1);
  } finally {
    page.close();
  }
}

test('a later launch hands its .txt path over, exits 0 at once and brings the window back', async () => {
  const home = newHome();
  const docs = path.join(home.home, 'docs');
  fs.mkdirSync(docs);
  fs.writeFileSync(path.join(docs, 'second.txt'), 'ÿc2second');
  fs.writeFileSync(path.join(docs, 'Third.TXT'), 'ÿc3third');
  const host = await launch({ home });
  const page = await host.connectPage('index.html');
  try {
    await waitUntil(() => windowsNamed(host.child.pid, '퀼마크').length > 0 && visibleWindows(host.child.pid).length === 1, {
      timeout: 30000,
      what: 'the main window alone',
    });
    await page.evaluate(`(() => {
      window.__pendingEvents = 0;
      return window.glsmHost.listen('glsm-open-file-paths-pending', () => { window.__pendingEvents += 1; }).then(() => true);
    })()`);
    const [main] = windowsNamed(host.child.pid, '퀼마크');
    x('xdotool', 'windowminimize', '--sync', main);
    await waitUntil(() => /_NET_WM_STATE_HIDDEN/.test(netState(main)), { what: 'the minimised window' });

    // Relative paths, in the later launch's own folder.
    const later = await runLater(home, ['second.txt', './Third.TXT', 'second.txt', 'nothing.md'], docs);
    assert.equal(later.code, 0);
    assert.ok(later.ms < 1500, `the later launch took ${later.ms} ms`);

    const wanted = [path.join(docs, 'second.txt'), path.join(docs, 'Third.TXT')];
    const paths = await page.waitFor(
      `import("/src/state.js").then((m) => { const p = m.listDocuments().map((d) => d.currentFilePath); return ${JSON.stringify(wanted)}.every((w) => p.includes(w)) && p; })`,
    );
    assert.equal(paths.filter((p) => p === wanted[0]).length, 1, paths.join(', '));
    assert.equal(await page.evaluate('window.__pendingEvents'), 1);
    await waitUntil(() => !/_NET_WM_STATE_HIDDEN/.test(netState(main)), { what: 'the restored window' });
    assert.equal(x('xdotool', 'getactivewindow'), main);
    // The drained queue leaves nothing behind.
    assert.deepEqual(await page.evaluate('window.glsmHost.invoke("take_pending_open_file_paths", {})'), []);
    assert.equal(fs.existsSync(path.join(home.env.XDG_RUNTIME_DIR, 'Brenmoor_Quillmark_OpenQueue')), false);

    // A later launch without paths still wakes the instance, and the page gets an empty drain.
    const bare = await runLater(home, [], docs);
    assert.equal(bare.code, 0);
    await page.waitFor('window.__pendingEvents === 2');
    assert.deepEqual(await page.evaluate('window.glsmHost.invoke("take_pending_open_file_paths", {})'), []);
  } finally {
    page.close();
    await host.stop();
  }
});

test('a close request never closes the main window and reaches the page each time', async () => {
  const home = newHome({ trayEnabled: false });
  const host = await launch({ home });
  const page = await host.connectPage('index.html');
  try {
    await waitUntil(() => windowsNamed(host.child.pid, '퀼마크').length > 0 && visibleWindows(host.child.pid).length === 1, {
      timeout: 30000,
      what: 'the main window alone',
    });
    // An unsaved document keeps the page's own exit guard asking instead of exiting.
    await page.waitFor('import("/src/state.js").then((m) => { m.markDirty(); return m.getDirtyDocuments().length > 0; })');
    await page.evaluate(`(() => {
      window.__closeRequests = 0;
      return window.glsmHost.listen('glsm-window-close-requested', () => { window.__closeRequests += 1; }).then(() => true);
    })()`);
    const [main] = windowsNamed(host.child.pid, '퀼마크');
    for (let i = 1; i <= 3; i += 1) {
      x('xdotool', 'windowactivate', '--sync', main);
      x('xdotool', 'key', '--clearmodifiers', 'alt+F4');
      await page.waitFor(`window.__closeRequests === ${i}`, { timeout: 5000 });
    }
    // a deliberate pause: a close that went through anyway would have ended the process by now
    await sleep(300);
    assert.equal(host.child.exitCode, null, 'the host still runs');
    assert.deepEqual(windowsNamed(host.child.pid, '퀼마크'), [main]);
    assert.ok(visibleWindows(host.child.pid).some((w) => w.id === main), 'the main window is still on screen');
  } finally {
    page.close();
    await host.stop();
  }
});

test('a killed first instance leaves nothing that stops the next launch from being the first', async () => {
  const home = newHome();
  const docs = path.join(home.home, 'docs');
  fs.mkdirSync(docs);
  fs.writeFileSync(path.join(docs, 'after.txt'), 'after the crash');
  const first = await launch({ home });
  const firstPage = await first.connectPage('index.html');
  await firstPage.waitFor('document.readyState === "complete"');
  firstPage.close();
  process.kill(-first.child.pid, 'SIGKILL');
  await first.exited;
  // The socket file of the dead instance is still there.
  assert.equal(fs.existsSync(path.join(home.env.XDG_RUNTIME_DIR, 'Brenmoor_Quillmark_RestoreEvent.sock')), true);

  const next = await launch({ home, args: [path.join(docs, 'after.txt')] });
  const page = await next.connectPage('index.html');
  try {
    const wanted = path.join(docs, 'after.txt');
    await page.waitFor(
      `import("/src/state.js").then((m) => m.listDocuments().some((d) => d.currentFilePath === ${JSON.stringify(wanted)}))`,
    );
    // It owns the single-instance lock now: another launch hands over and ends.
    await page.evaluate(`(() => {
      window.__pendingEvents = 0;
      return window.glsmHost.listen('glsm-open-file-paths-pending', () => { window.__pendingEvents += 1; }).then(() => true);
    })()`);
    const later = await runLater(home, [], docs);
    assert.equal(later.code, 0);
    await page.waitFor('window.__pendingEvents === 1');
  } finally {
    page.close();
    await next.stop();
  }
});

test('without the restore socket a later launch finds the window by its title and brings it back', async () => {
  const home = newHome();
  const host = await launch({ home });
  const page = await host.connectPage('index.html');
  try {
    await waitUntil(() => windowsNamed(host.child.pid, '퀼마크').length > 0 && visibleWindows(host.child.pid).length === 1, {
      timeout: 30000,
      what: 'the main window alone',
    });
    const [main] = windowsNamed(host.child.pid, '퀼마크');
    x('xdotool', 'windowminimize', '--sync', main);
    await waitUntil(() => /_NET_WM_STATE_HIDDEN/.test(netState(main)), { what: 'the minimised window' });
    fs.rmSync(path.join(home.env.XDG_RUNTIME_DIR, 'Brenmoor_Quillmark_RestoreEvent.sock'));
    const later = await runLater(home, [], home.home);
    assert.equal(later.code, 0);
    assert.ok(later.ms < 1500, `the later launch took ${later.ms} ms`);
    await waitUntil(() => !/_NET_WM_STATE_HIDDEN/.test(netState(main)), { what: 'the restored window' });
  } finally {
    page.close();
    await host.stop();
  }
});

test('a later launch that finds neither socket nor window gives up after about a second', async () => {
  const home = newHome();
  const docs = path.join(home.home, 'docs');
  fs.mkdirSync(docs);
  fs.writeFileSync(path.join(docs, 'waiting.txt'), 'w');
  // Another process holds the single-instance lock but runs no window and no socket.
  const lockFile = path.join(home.env.XDG_RUNTIME_DIR, 'Brenmoor_Quillmark_SingleInstance.lock');
  const holder = spawn('flock', ['-n', lockFile, 'sleep', '30'], { stdio: 'ignore' });
  try {
    // the holder has the lock once another taker is refused
    await waitUntil(() => fs.existsSync(lockFile) && spawnSync('flock', ['-n', lockFile, 'true']).status === 1, { what: 'the lock held' });
    const later = await runLater(home, ['waiting.txt'], docs);
    assert.equal(later.code, 0);
    assert.ok(later.ms >= 900 && later.ms < 3000, `the later launch took ${later.ms} ms`);
    // Its path waits in the queue for the running instance's next drain.
    const queue = path.join(home.env.XDG_RUNTIME_DIR, 'Brenmoor_Quillmark_OpenQueue');
    const files = fs.readdirSync(queue);
    assert.equal(files.length, 1);
    assert.match(files[0], /^\d{20}_\d+\.json$/);
    assert.deepEqual(JSON.parse(fs.readFileSync(path.join(queue, files[0]), 'utf8')), [path.join(docs, 'waiting.txt')]);
    assert.equal((fs.statSync(queue).mode & 0o777).toString(8), '700');
  } finally {
    holder.kill();
  }
});

test('a later launch during the splash hands over without showing the main window early', async () => {
  const home = newHome();
  const docs = path.join(home.home, 'docs');
  fs.mkdirSync(docs);
  fs.writeFileSync(path.join(docs, 'early.txt'), 'e');
  const started = Date.now();
  const host = await launch({ home });
  let page;
  try {
    await waitUntil(() => visibleWindows(host.child.pid).length > 0, { timeout: 30000, what: 'the splash' });
    const splashSeen = Date.now();
    const later = await runLater(home, ['early.txt'], docs);
    assert.equal(later.code, 0);
    await waitUntil(() => windowsNamed(host.child.pid, '퀼마크').some((id) => visibleWindows(host.child.pid).some((w) => w.id === id)), {
      timeout: 30000,
      interval: 30,
      what: 'the main window',
    });
    assert.ok(Date.now() - splashSeen >= 2850, `main window ${Date.now() - splashSeen} ms after the splash (start ${Date.now() - started} ms)`);
    page = await host.connectPage('index.html');
    const wanted = path.join(docs, 'early.txt');
    await page.waitFor(
      `import("/src/state.js").then((m) => m.listDocuments().some((d) => d.currentFilePath === ${JSON.stringify(wanted)}))`,
    );
  } finally {
    page?.close();
    await host.stop();
  }
});

test('a plain instance, which gets no single-instance lock, still opens the files it was given', async () => {
  const home = newHome();
  const docs = path.join(home.home, 'docs');
  fs.mkdirSync(docs);
  fs.writeFileSync(path.join(docs, 'plain.txt'), 'p');
  // A folder where the lock file belongs makes the lock impossible.
  fs.mkdirSync(path.join(home.env.XDG_RUNTIME_DIR, 'Brenmoor_Quillmark_SingleInstance.lock'));
  const host = await launch({ home, args: ['plain.txt'], cwd: docs });
  const page = await host.connectPage('index.html');
  try {
    const wanted = path.join(docs, 'plain.txt');
    await page.waitFor(
      `import("/src/state.js").then((m) => m.listDocuments().some((d) => d.currentFilePath === ${JSON.stringify(wanted)}))`,
    );
    assert.equal(fs.existsSync(path.join(home.env.XDG_RUNTIME_DIR, 'Brenmoor_Quillmark_OpenQueue')), false);
    assert.equal(fs.existsSync(path.join(home.env.XDG_RUNTIME_DIR, 'Brenmoor_Quillmark_RestoreEvent.sock')), false);
  } finally {
    page.close();
    await host.stop();
  }
});

// The page's renderer ends (DevTools' Page.crash): a message of the host's own, the close button
// closes the window while no page is there, and after the message the page is reloaded with the
// documents that were open.
async function crashRenderer(host, docs) {
  const wanted = path.join(docs, 'kept.txt');
  const page = await host.connectPage('index.html');
  await page.waitFor(
    `import("/src/state.js").then((m) => m.listDocuments().some((d) => d.currentFilePath === ${JSON.stringify(wanted)}))`,
    { timeout: 30000 },
  );
  await waitUntil(() => windowsNamed(host.child.pid, '퀼마크').length === 1 && visibleWindows(host.child.pid).length === 1, {
    timeout: 30000,
    what: 'the main window alone',
  });
  const [main] = windowsNamed(host.child.pid, '퀼마크');
  page.send('Page.crash').catch(() => {}); // the renderer never answers
  const notice = await waitUntil(
    () => visibleWindows(host.child.pid).find((w) => w.id !== main && w.title === '퀼마크'),
    { timeout: 15000, what: 'the message about the ended renderer' },
  );
  page.close();
  return { main, notice: notice.id, wanted };
}

function rendererHome() {
  const home = newHome({ trayEnabled: false });
  const docs = path.join(home.home, 'docs');
  fs.mkdirSync(docs);
  fs.writeFileSync(path.join(docs, 'kept.txt'), 'kept through the reload');
  return { home, docs };
}

test('an ended renderer: the host says so, and the close button closes the window until the page is back', async () => {
  const { home, docs } = rendererHome();
  const host = await launch({ home, args: ['kept.txt'], cwd: docs });
  try {
    const { main } = await crashRenderer(host, docs);
    x('xdotool', 'windowactivate', '--sync', main);
    x('xdotool', 'key', '--clearmodifiers', 'alt+F4');
    const end = await Promise.race([host.exited, sleep(10000).then(() => null)]);
    assert.deepEqual(end, { code: 0, signal: null }, 'the window closed and the program ended');
  } finally {
    await host.stop();
  }
});

test('an ended renderer: after its message the page is reloaded with the open documents and asked again', async () => {
  const { home, docs } = rendererHome();
  const host = await launch({ home, args: ['kept.txt'], cwd: docs });
  let page;
  try {
    const { main, notice, wanted } = await crashRenderer(host, docs);
    x('xdotool', 'windowactivate', '--sync', notice);
    x('xdotool', 'key', '--clearmodifiers', 'Return');
    await waitUntil(() => !visibleWindows(host.child.pid).some((w) => w.id === notice), { what: 'the message to close' });
    page = await host.connectPage('index.html');
    await page.waitFor(
      `document.documentElement.dataset.pageReady === "true" && import("/src/state.js").then((m) => m.listDocuments().some((d) => d.currentFilePath === ${JSON.stringify(wanted)}))`,
      { timeout: 30000 },
    );
    // A live page again: a close request reaches it and the window stays.
    await page.evaluate(`(() => {
      window.__closeRequests = 0;
      return window.glsmHost.listen('glsm-window-close-requested', () => { window.__closeRequests += 1; }).then(() => true);
    })()`);
    await page.waitFor('import("/src/state.js").then((m) => { m.markDirty(); return true; })');
    x('xdotool', 'windowactivate', '--sync', main);
    x('xdotool', 'key', '--clearmodifiers', 'alt+F4');
    await page.waitFor('window.__closeRequests === 1', { timeout: 5000 });
    // a deliberate pause: a close that went through anyway would have ended the process by now
    await sleep(300);
    assert.equal(host.child.exitCode, null, 'the host still runs');
  } finally {
    page?.close();
    await host.stop();
  }
});
