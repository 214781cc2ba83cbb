// The real host: its injected interface, the settings file, documents, embedded files through
// fetch(), navigation rules and the main window's minimum size.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startHost, makeIsolatedHome } from '../harness/hostDriver.mjs';
import { requireDesktop, waitUntil, x } from '../harness/x11.mjs';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// the size test resizes the main window under a window manager of its own
requireDesktop(['openbox', 'xdotool', 'xprop']);

const home = makeIsolatedHome();
const settingsFile = path.join(home.env.XDG_CONFIG_HOME, 'com.brenmoor.glossmith', 'glsm_settings.json');
let host;
let page;

before(async () => {
  // Not maximised at start, so the window manager lets the size test resize the window.
  fs.mkdirSync(path.dirname(settingsFile), { recursive: true });
  fs.writeFileSync(settingsFile, JSON.stringify({ version: 3, preferences: { startMaximized: false } }));
  host = await startHost({ home });
  page = await host.connectPage('index.html');
  await page.waitFor('document.documentElement.dataset.pageReady === "true"');
  // The main window shows once the splash has finished.
  await page.waitFor('document.visibilityState === "visible"', { timeout: 30000 });
});

after(async () => {
  page?.close();
  await host?.stop();
  home.remove();
});

// The settings form: keys sorted at every level, two-space indentation, no final newline.
function prettyForm(value, indent = '') {
  const inner = indent + '  ';
  if (Array.isArray(value)) {
    if (value.length === 0) return '[]';
    return `[\n${value.map((v) => inner + prettyForm(v, inner)).join(',\n')}\n${indent}]`;
  }
  if (value && typeof value === 'object') {
    const keys = Object.keys(value).sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
    if (keys.length === 0) return '{}';
    return `{\n${keys.map((k) => `${inner}${JSON.stringify(k)}: ${prettyForm(value[k], inner)}`).join(',\n')}\n${indent}}`;
  }
  return JSON.stringify(value);
}

const invoke = (command, args) =>
  page.evaluate(`window.glsmHost.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})
    .then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }))`);

test('the host interface is there before the page scripts run, and early calls are answered', async () => {
  const shape = await page.evaluate(`({
    invoke: typeof window.glsmHost.invoke,
    listen: typeof window.glsmHost.listen,
    label: window.glsmHost.currentWindow.label,
    close: typeof window.glsmHost.currentWindow.onCloseRequested,
    drop: typeof window.glsmHost.currentWindow.onFileDrop,
    global: typeof window.QWebChannel,
  })`);
  assert.deepEqual(shape, {
    invoke: 'function', listen: 'function', label: 'main', close: 'function', drop: 'function', global: 'undefined',
  });

  // A call made as soon as the new document exists is answered (the queue that holds calls until
  // the channel is connected is tested on its own in tests/unit/hostInterface.test.mjs).
  let armed = false;
  let existingReported = false;
  const early = new Promise((resolve) => {
    page.onEvent(async (msg) => {
      if (msg.method !== 'Runtime.executionContextCreated' || !msg.params.context.auxData?.isDefault) return;
      if (!armed) {
        existingReported = true;
        return;
      }
      armed = false;
      const result = await page.send('Runtime.evaluate', {
        contextId: msg.params.context.id,
        expression: `(() => {
          const state = document.readyState;
          window.__early = window.glsmHost.invoke('file_exists', { path: '/' })
            .then((v) => state + ': answered ' + v, (e) => state + ': failed ' + e);
          return state;
        })()`,
        returnByValue: true,
      });
      resolve(result.result?.value);
    });
  });
  await page.send('Runtime.enable');
  // the existing context is reported first
  await waitUntil(() => existingReported, { what: 'the report of the existing context' });
  armed = true;
  await page.send('Page.reload', {});
  const state = await early;
  await page.waitFor('document.documentElement.dataset.pageReady === "true"');
  assert.equal(await page.evaluate('window.__early'), `${state}: answered false`);
  await page.send('Runtime.disable');

  const unlisten = await page.evaluate(`window.glsmHost.listen('glsm-test', () => {}).then((u) => typeof u)`);
  assert.equal(unlisten, 'function');
});

test('answers and errors cross as JSON values and error texts', async () => {
  assert.deepEqual(await invoke('file_exists', { path: '/' }), { ok: true, value: false });
  assert.deepEqual(await invoke('Exit_App', {}), { ok: false, error: 'command Exit_App not found' });
  assert.deepEqual(await invoke('file_exists', { path: null }), {
    ok: false,
    error: 'invalid args `path` for command `file_exists`: invalid type: null, expected a string',
  });
  assert.deepEqual(await invoke('set_startup_splash_progress', { progress: 15.5 }), {
    ok: false,
    error: 'invalid args `progress` for command `set_startup_splash_progress`: invalid type: floating point `15.5`, expected u8',
  });
  assert.deepEqual(await invoke('open_external_url', { url: 'ftp://example.com' }), {
    ok: false, error: 'unsupported external url',
  });
  const written = await invoke('write_clipboard_text', { text: 'ÿc4한글\r\nx' });
  assert.deepEqual(written, { ok: true, value: null });
  assert.deepEqual(await invoke('read_clipboard_text', {}), { ok: true, value: 'ÿc4한글\r\nx' });
});

test('a preference change writes the settings file in its pretty form', async () => {
  const before = await page.evaluate(`import('/src/preferences.js').then((m) => m.getPreferences().recentLimit)`);
  const wanted = before === 7 ? 8 : 7;
  await page.evaluate(`import('/src/preferences.js').then((m) => { m.setPreferences({ recentLimit: ${wanted} }); })`);
  let text = '';
  for (let i = 0; i < 100; i += 1) {
    text = fs.existsSync(settingsFile) ? fs.readFileSync(settingsFile, 'utf8') : '';
    if (text && JSON.parse(text).preferences?.recentLimit === wanted) break;
    await sleep(100);
  }
  const value = JSON.parse(text);
  assert.equal(value.preferences.recentLimit, wanted);
  assert.equal(text, prettyForm(value));
  assert.ok(!text.endsWith('\n'));
  assert.ok(text.startsWith('{\n  "'), text.slice(0, 20));
  // The page reads back exactly what is stored.
  assert.deepEqual(await invoke('read_settings_json', {}), { ok: true, value: text });
});

test('open, edit and save through the host writes exactly the raw code', async () => {
  const docPath = path.join(home.home, 'tooltip.txt');
  const original = 'ÿc4Sword of Dawn\\nÿc0Damage: 5-9\nÿc3Second line';
  fs.writeFileSync(docPath, '\ufeff' + original);

  const opened = await page.evaluate(`import('/src/fileMenu.js').then((m) => m.openRecent(${JSON.stringify(docPath)}))`);
  assert.equal(opened, true);
  assert.equal(await page.evaluate(`import('/src/state.js').then((m) => m.getActiveDocument().currentFilePath)`), docPath);

  // Type at the end of the editor view.
  await page.evaluate(`(() => {
    const editor = document.getElementById('editorText');
    editor.focus();
    editor.setSelectionRange(editor.value.length, editor.value.length);
  })()`);
  await page.send('Input.insertText', { text: ' +2' });
  await page.waitFor(`import('/src/state.js').then((m) => m.state.rawCode.endsWith(' +2'))`);

  const saved = await page.evaluate(`import('/src/fileMenu.js').then((m) => m.saveFile({ skipWarnings: true }))`);
  assert.equal(saved, true);
  const expected = await page.evaluate(`import('/src/fileMenu.js').then((m) => m.activeTextToWrite())`);
  const raw = await page.evaluate(`import('/src/state.js').then((m) => m.state.rawCode)`);
  assert.ok(raw.includes('Second line +2'), raw);
  const bytes = fs.readFileSync(docPath);
  assert.equal(bytes.toString('utf8'), expected);
  assert.ok(expected.startsWith(raw));
  assert.notEqual(bytes[0], 0xef, 'no byte-order mark is written');
  assert.equal(await page.evaluate(`import('/src/state.js').then((m) => m.getActiveDocument().dirty)`), false);
});

test('the page fetches its own embedded files', async () => {
  // Compared with XMLHttpRequest, which reads the same embedded table (the files on disk may
  // have changed since the program was built).
  const candidates = ['/assets/English.lng', '/assets/Korean.lng', '/style.css', '/src/main.js'];
  let checked = 0;
  for (const key of candidates) {
    if (!fs.existsSync(path.join(repoRoot, 'app', key))) continue;
    const result = await page.evaluate(`Promise.all([
      fetch(${JSON.stringify(key)}).then(async (r) => ({ status: r.status, ok: r.ok, text: await r.text() })),
      new Promise((done) => {
        const xhr = new XMLHttpRequest();
        xhr.open('GET', ${JSON.stringify(key)});
        xhr.onload = () => done(xhr.responseText);
        xhr.send();
      }),
    ])`);
    assert.equal(result[0].status, 200, key);
    assert.equal(result[0].ok, true, key);
    assert.ok(result[0].text.length > 0, key);
    assert.equal(result[0].text, result[1], key);
    checked += 1;
  }
  assert.ok(checked >= 2);
  const bytes = await page.evaluate(`fetch('/assets/dong.wav').then((r) => r.arrayBuffer()).then((b) => b.byteLength)`);
  assert.equal(bytes, fs.statSync(path.join(repoRoot, 'app/assets/dong.wav')).size);
  const relative = await page.evaluate(`fetch(new Request('style.css')).then((r) => r.status)`);
  assert.equal(relative, 200);
  const head = await page.evaluate(`fetch('/style.css', { method: 'HEAD' }).then(async (r) => [r.status, (await r.text()).length])`);
  assert.deepEqual(head, [200, 0]);
  for (const url of ['/missing.lng', '/Style.css', 'https://example.com/']) {
    const outcome = await page.evaluate(`fetch(${JSON.stringify(url)}).then((r) => 'status ' + r.status, (e) => e.name)`);
    assert.equal(outcome, 'TypeError', url);
  }
  const aborted = await page.evaluate(`(() => {
    const c = new AbortController(); c.abort();
    return fetch('/style.css', { signal: c.signal }).then(() => 'resolved', (e) => e.name);
  })()`);
  assert.equal(aborted, 'AbortError');
});

test('the page cannot navigate away or open windows', async () => {
  await page.evaluate(`location.href = 'https://example.com/'`);
  // a deliberate pause: a navigation the host let through would have left the page by now
  await sleep(500);
  assert.equal(await page.evaluate('location.href'), 'glsm://app/index.html');
  assert.equal(await page.evaluate(`window.open('glsm://app/index.html') === null`), true);
});


test('the main window cannot be made smaller than 760 x 480', async () => {
  // A window manager enforces the size hints; without one X clients may resize freely.
  const wm = spawn('openbox', [], { stdio: 'ignore' });
  wm.on('error', () => {});
  try {
    // a window manager runs on the display (this one, or the one of the run)
    await waitUntil(() => /window id/.test(x('xprop', '-root', '_NET_SUPPORTING_WM_CHECK')), { what: 'a window manager' });
    // The main window is the one of this process with a minimum size in its hints.
    let id = null;
    for (let attempt = 0; attempt < 50 && !id; attempt += 1) {
      let ids = [];
      try {
        ids = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(host.child.pid)], { encoding: 'utf8' })
          .trim().split('\n').filter(Boolean);
      } catch {
        // none yet
      }
      for (const candidate of ids) {
        const hints = execFileSync('xprop', ['-id', candidate, 'WM_NORMAL_HINTS'], { encoding: 'utf8' });
        if (!/maximum size/.test(hints) && /minimum size/.test(hints)) id = candidate;
      }
      if (!id) await sleep(200);
    }
    assert.ok(id, 'main window found');
    const hints = execFileSync('xprop', ['-id', id, 'WM_NORMAL_HINTS'], { encoding: 'utf8' });
    assert.match(hints, /minimum size: 760 by 480/);
    // The window carries the application icon, the 16 x 16 image among its sizes.
    const icons = execFileSync('xprop', ['-id', id, '_NET_WM_ICON'], { encoding: 'utf8', maxBuffer: 1 << 26 });
    assert.match(icons, /Icon \(16 x 16\)/);
    const viewport = () => page.evaluate('[window.innerWidth, window.innerHeight]');
    const start = await viewport();
    execFileSync('xdotool', ['windowsize', id, '300', '200']);
    // the window manager answered the request: the page's viewport changed
    await waitUntil(async () => String(await viewport()) !== String(start), { what: 'the resize' });
    const size = await viewport();
    assert.ok(size[0] >= 760 && size[1] >= 480, `viewport ${size}`);
    execFileSync('xdotool', ['windowsize', id, '900', '600']);
    await waitUntil(async () => String(await viewport()) === '900,600', { what: 'the viewport of 900 x 600', timeout: 20000 }).catch(() => {});
    const grown = await viewport();
    assert.deepEqual(grown, [900, 600]);
  } finally {
    wm.kill();
  }
});
