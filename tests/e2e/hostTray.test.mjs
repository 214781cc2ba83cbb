// The tray and the shell in the real host under X: hiding to and restoring from a notification
// area (trayer, an XEmbed tray), the tray menu, the desktop without a tray, the orderly exit on
// SIGTERM, the "open with" desktop entry and the user-data clean-up.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, makeIsolatedHome, hostBinary } from '../harness/hostDriver.mjs';
import { x, visibleWindowIds, windowsNamed, windowGeometry, waitUntil, requireDesktop } from '../harness/x11.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
requireDesktop(['xdotool', 'xprop', 'trayer']);

const homes = [];
const hosts = [];
after(async () => {
  for (const h of hosts) await h.stop();
  for (const home of homes) home.remove();
});

function writeSettings(home, preferences) {
  const dir = path.join(home.env.XDG_CONFIG_HOME, 'com.brenmoor.glossmith');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'glsm_settings.json'), JSON.stringify({ version: 3, preferences }));
}

function newHome(preferences = { startMaximized: false }) {
  const home = makeIsolatedHome();
  homes.push(home);
  writeSettings(home, preferences);
  return home;
}

async function launch(home) {
  const host = await startHost({ home });
  hosts.push(host);
  const page = await host.connectPage('index.html');
  await page.waitFor('document.documentElement.dataset.pageReady === "true"', { timeout: 30000 });
  const main = await waitUntil(() => windowsNamed(host.child.pid, '퀼마크').find((id) => visibleWindowIds(host.child.pid).includes(id)), {
    timeout: 30000,
    what: 'the main window on screen',
  });
  return { host, page, main };
}

const invoke = (page, command, args = {}) =>
  page.evaluate(`window.glsmHost.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})
    .then((value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error) }))`);

// Counts each host event in the page, with whether the main window was on screen when it came.
const countEvents = (page, events) =>
  page.evaluate(`Promise.all(${JSON.stringify(events)}.map((name) => {
    window.__events = window.__events || {};
    window.__events[name] = [];
    return window.glsmHost.listen(name, () => window.__events[name].push(document.visibilityState));
  })).then(() => true)`);
const eventsOf = (page, name) => page.evaluate(`window.__events[${JSON.stringify(name)}]`);

function opacity(id) {
  const text = x('xprop', '-id', id, '_NET_WM_WINDOW_OPACITY');
  const m = /= (\d+)/.exec(text);
  return m ? Number(m[1]) : 0xffffffff;  // no property: opaque
}

const exitedWithin = (host, ms) =>
  Promise.race([host.exited, sleep(ms).then(() => 'still running')]);

describe('without a notification area', () => {
  test('a close with the tray preference on runs the exit walk and ends the process with code 0', async () => {
    const home = newHome({ startMaximized: false, systemTrayEnabled: true });
    const { host, page, main } = await launch(home);
    x('xdotool', 'windowactivate', '--sync', main);
    x('xdotool', 'key', '--clearmodifiers', 'alt+F4');
    assert.deepEqual(await exitedWithin(host, 15000), { code: 0, signal: null });
    page.close();
  });

  test('a hide is refused and the window stays; SIGTERM exits 0 and keeps what the page stored', async () => {
    const home = newHome({ startMaximized: false, systemTrayEnabled: true });
    let { host, page, main } = await launch(home);
    const refused = await invoke(page, 'hide_main_window_to_tray');
    assert.deepEqual(refused, { ok: false, error: 'system tray not available' });
    // a deliberate pause: a hide that went through anyway would have taken the window off by now
    await sleep(600);
    assert.ok(visibleWindowIds(host.child.pid).includes(main), 'the main window is still on screen');

    await page.evaluate(`localStorage.setItem('glsm-e2e-signal', 'kept ÿc1')`);
    process.kill(host.child.pid, 'SIGTERM');
    assert.deepEqual(await exitedWithin(host, 15000), { code: 0, signal: null });
    page.close();

    ({ host, page } = await launch(home));
    assert.equal(await page.evaluate(`localStorage.getItem('glsm-e2e-signal')`), 'kept ÿc1');
    page.close();
    await host.stop();
  });
});

describe('with a notification area', () => {
  let trayer;
  before(async () => {
    trayer = spawn('trayer', ['--edge', 'top', '--align', 'right', '--widthtype', 'pixel', '--width', '200',
      '--height', '32', '--expand', 'false'], { stdio: 'ignore' });
    // the notification area is up once its window is on screen
    await waitUntil(() => visibleWindowIds(trayer.pid).length > 0, { what: 'the notification area' });
  });
  // The next test files must find no notification area on the shared display.
  after(async () => {
    if (!trayer || trayer.exitCode !== null) return;
    const gone = new Promise((resolve) => trayer.once('exit', resolve));
    trayer.kill();
    await gone;
  });

  // The tray icon: the process's one visible window besides the main window and its menus.
  const trayIcon = (host, main) =>
    waitUntil(() => {
      const others = visibleWindowIds(host.child.pid).filter((id) => id !== main);
      const icons = others.filter((id) => {
        const g = windowGeometry(id);
        return g && g.width <= 64 && g.height <= 64;
      });
      return icons.length === 1 && icons[0];
    }, { what: 'the tray icon' });

  // A window's geometry once it stayed the same over a few looks (placed, no longer moving).
  const steadyGeometry = (id) => {
    let last = '';
    let same = 0;
    return waitUntil(() => {
      const g = windowGeometry(id);
      const now = JSON.stringify(g);
      same = g && now === last ? same + 1 : 0;
      last = now;
      return same >= 2 && g;
    }, { what: `window ${id} at rest` });
  };

  const hidden = (host, main) => waitUntil(() => !visibleWindowIds(host.child.pid).includes(main), { what: 'the hidden window' });
  const shown = (host, main) => waitUntil(() => visibleWindowIds(host.child.pid).includes(main), { what: 'the window on screen' });

  // Opens the tray menu with the right button and clicks its n-th entry (1 or 2).
  async function chooseFromMenu(host, main, icon, n) {
    const before = visibleWindowIds(host.child.pid);
    let menu = null;
    for (let attempt = 0; attempt < 3 && !menu; attempt += 1) {
      x('xdotool', 'mousemove', '--window', icon, '5', '5', 'click', '3');
      menu = await waitUntil(() => {
        const ids = visibleWindowIds(host.child.pid).filter((id) => !before.includes(id));
        return ids.length === 1 && windowGeometry(ids[0]) && ids[0];
      }, { timeout: 5000, what: 'the tray menu' }).catch(() => null);
    }
    assert.ok(menu, `no tray menu opened (windows: ${visibleWindowIds(host.child.pid).join(', ')}; before: ${before.join(', ')})`);
    menu = await steadyGeometry(menu);
    const y = menu.y + Math.round((menu.height * (n === 1 ? 1 : 3)) / 4);
    x('xdotool', 'mousemove', String(menu.x + 30), String(y), 'click', '1');
  }

  test('a close hides the window to the tray and a double click brings it back in place, opaque', async () => {
    const home = newHome({ startMaximized: false, systemTrayEnabled: true });
    const { host, page, main } = await launch(home);
    const before = await steadyGeometry(main);
    await countEvents(page, ['glsm-window-hidden-to-tray']);
    x('xdotool', 'windowactivate', '--sync', main);
    x('xdotool', 'key', '--clearmodifiers', 'alt+F4');
    await hidden(host, main);
    await page.waitFor(`window.__events['glsm-window-hidden-to-tray'].length === 1`);
    const icon = await trayIcon(host, main);

    x('xdotool', 'mousemove', '--window', icon, '5', '5', 'click', '--repeat', '2', '--delay', '60', '1');
    await shown(host, main);
    // The slide back ends where the window stood, opaque.
    await waitUntil(() => JSON.stringify(windowGeometry(main)) === JSON.stringify(before), {
      timeout: 5000,
      what: `the window back at ${JSON.stringify(before)}`,
    }).catch(() => assert.deepEqual(windowGeometry(main), before));
    await waitUntil(() => opacity(main) === 0xffffffff, { timeout: 3000, what: 'an opaque window' });
    page.close();
    await host.stop();
  });

  test('the tray menu: Preferences while hidden comes after the restore; Exit asks the page, bringing a hidden window back first', async () => {
    const home = newHome({ startMaximized: false, systemTrayEnabled: true });
    const { host, page, main } = await launch(home);
    await countEvents(page, ['glsm-tray-open-preferences', 'glsm-tray-exit-requested']);
    assert.deepEqual(await invoke(page, 'hide_main_window_to_tray'), { ok: true, value: null });
    await hidden(host, main);
    const icon = await trayIcon(host, main);

    await chooseFromMenu(host, main, icon, 1);
    await page.waitFor(`window.__events['glsm-tray-open-preferences'].length === 1`);
    assert.deepEqual(await eventsOf(page, 'glsm-tray-open-preferences'), ['visible']);
    assert.ok(visibleWindowIds(host.child.pid).includes(main));

    // On screen, with an unsaved document: the page is asked and keeps the program running.
    x('xdotool', 'key', 'Escape');
    await page.waitFor('import("/src/state.js").then((m) => { m.markDirty(); return m.getDirtyDocuments().length > 0; })');
    const question = (value) => `!!document.querySelector('.modal-window button[data-modal-value="${value}"]')`;
    const answer = (value) => page.evaluate(`document.querySelector('.modal-window button[data-modal-value="${value}"]').click(); true`);
    await chooseFromMenu(host, main, icon, 2);
    await page.waitFor(`window.__events['glsm-tray-exit-requested'].length === 1`);
    await page.waitFor(question('cancel'));
    assert.equal(await exitedWithin(host, 1000), 'still running');
    await answer('cancel');

    // Hidden, with the unsaved document: the window comes back and the same question is asked;
    // nothing ends until it is answered.
    assert.deepEqual(await invoke(page, 'hide_main_window_to_tray'), { ok: true, value: null });
    await hidden(host, main);
    await chooseFromMenu(host, main, icon, 2);
    await shown(host, main);
    await page.waitFor(`window.__events['glsm-tray-exit-requested'].length === 2`);
    assert.deepEqual(await eventsOf(page, 'glsm-tray-exit-requested'), ['visible', 'visible']);
    await page.waitFor(question('discard'));
    assert.equal(await exitedWithin(host, 1000), 'still running');
    assert.equal(await page.evaluate('import("/src/state.js").then((m) => m.getDirtyDocuments().length)'), 1);
    answer('discard').catch(() => {});
    assert.deepEqual(await exitedWithin(host, 10000), { code: 0, signal: null });
    page.close();
  });
});

describe('shell entry and clean-up', () => {
  test('the entry preference writes the desktop file once, follows the language and goes when switched off', async () => {
    const home = newHome();
    const { host, page } = await launch(home);
    const entry = path.join(home.env.XDG_DATA_HOME, 'applications', 'com.brenmoor.glossmith.desktop');
    // The page applies its preference (on) at start.
    await waitUntil(() => fs.existsSync(entry), { what: 'the desktop entry' });
    const text = fs.readFileSync(entry, 'utf8');
    assert.match(text, /^Name=퀼마크로 열기$/m);
    assert.ok(text.includes(`\nExec="${fs.realpathSync(hostBinary)}" %F\n`), text);
    assert.match(text, /^MimeType=text\/plain;$/m);
    assert.match(text, /^NoDisplay=true$/m);
    const icon = /^Icon=(.*)$/m.exec(text)[1];
    assert.ok(icon.startsWith(path.join(home.env.XDG_DATA_HOME, 'com.brenmoor.glossmith') + '/'), icon);
    assert.ok(fs.existsSync(icon));

    const inode = fs.statSync(entry).ino;
    assert.deepEqual(await invoke(page, 'set_shell_context_menu_enabled', { enabled: true }), { ok: true, value: true });
    assert.equal(fs.statSync(entry).ino, inode, 'a second enable writes nothing');
    assert.deepEqual(await invoke(page, 'set_ui_language', { language: 'en' }), { ok: true, value: null });
    assert.match(fs.readFileSync(entry, 'utf8'), /^Name=Open with Quillmark$/m);
    assert.deepEqual(await invoke(page, 'set_shell_context_menu_enabled', { enabled: false }), { ok: true, value: false });
    assert.equal(fs.existsSync(entry), false);
    assert.deepEqual(await invoke(page, 'set_shell_context_menu_enabled', { enabled: false }), { ok: true, value: false });
    page.close();
    await host.stop();
  });

  test('the clean-up removes exactly the program\'s places about a second after the exit with code 0', async () => {
    const base = fs.mkdtempSync(path.join(os.tmpdir(), 'glsm-e2e-'));
    const root = path.join(base, "it's a home");
    const env = {
      HOME: root,
      XDG_CONFIG_HOME: path.join(root, 'config'),
      XDG_DATA_HOME: path.join(root, 'data'),
      XDG_CACHE_HOME: path.join(root, 'cache'),
      XDG_RUNTIME_DIR: path.join(root, 'runtime'),
    };
    for (const dir of Object.values(env)) fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
    const home = { home: root, env, remove: () => fs.rmSync(base, { recursive: true, force: true }) };
    homes.push(home);
    writeSettings(home, { startMaximized: false });
    const id = 'com.brenmoor.glossmith';
    const kept = [path.join(root, 'keep.txt'), path.join(env.XDG_DATA_HOME, 'other', 'x.txt'), path.join(env.XDG_CONFIG_HOME, 'com.brenmoor.glossmith.txt')];
    for (const file of kept) {
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, 'mine');
    }
    fs.mkdirSync(path.join(env.XDG_CACHE_HOME, id, 'fonts'), { recursive: true });
    fs.writeFileSync(path.join(env.XDG_CACHE_HOME, id, 'fonts', 'cached.bin'), 'x');
    const { host, page } = await launch(home);
    const entry = path.join(env.XDG_DATA_HOME, 'applications', `${id}.desktop`);
    await waitUntil(() => fs.existsSync(entry), { what: 'the desktop entry' });
    const queue = path.join(env.XDG_RUNTIME_DIR, 'Brenmoor_Quillmark_OpenQueue');
    fs.mkdirSync(queue, { recursive: true });
    fs.writeFileSync(path.join(queue, 'left.q'), 'x');
    const removed = [path.join(env.XDG_CONFIG_HOME, id), path.join(env.XDG_DATA_HOME, id), path.join(env.XDG_CACHE_HOME, id), queue, entry];
    for (const p of removed) assert.ok(fs.existsSync(p), p);

    page.evaluate(`window.glsmHost.invoke('cleanup_user_data_and_exit', {})`).catch(() => {});
    assert.deepEqual(await exitedWithin(host, 15000), { code: 0, signal: null });
    const exitedAt = Date.now();
    await waitUntil(() => removed.every((p) => !fs.existsSync(p)), { timeout: 6000, what: 'the removals' });
    assert.ok(Date.now() - exitedAt < 5000);
    for (const file of kept) assert.equal(fs.readFileSync(file, 'utf8'), 'mine', file);
    assert.ok(fs.existsSync(env.XDG_RUNTIME_DIR));
    page.close();
  });
});
