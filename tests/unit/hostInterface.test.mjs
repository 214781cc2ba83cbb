// The host interface script that the native host injects into both pages (window.glsmHost),
// run here against a fake web channel: queued early calls, answers, events, drops, fetch().
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const source = fs.readFileSync(path.join(repoRoot, 'host/src/core/app_config.cpp'), 'utf8');
const body = source.slice(source.indexOf('R"JS(') + 5, source.indexOf(')JS"'));

function makeSignal() {
  const handlers = [];
  return { connect: (fn) => handlers.push(fn), fire: (...args) => handlers.forEach((fn) => fn(...args)) };
}

function loadInterface({ label = 'main', fetchShim = false } = {}) {
  const sent = [];
  const bridge = {
    invoke: (id, command, json) => sent.push({ id, command, args: JSON.parse(json) }),
    answered: makeSignal(),
    hostEvent: makeSignal(),
    fileDropped: makeSignal(),
  };
  let connect = null;
  const xhrs = [];
  class FakeXhr {
    constructor() { xhrs.push(this); this.headers = {}; }
    open(method, url) { this.method = method; this.url = url; }
    setRequestHeader(k, v) { this.headers[k] = v; }
    getAllResponseHeaders() { return 'content-type: text/plain\r\n'; }
    send() {}
    abort() { this.onabort?.(); }
  }
  const nativeCalls = [];
  const listeners = {};
  const context = {
    setTimeout, clearTimeout, Promise, Map, Set, JSON, URL, Headers, Response, Request, DOMException, TypeError,
    AbortController,
    qt: { webChannelTransport: {} },
    location: { protocol: 'glsm:', host: 'app', href: 'glsm://app/index.html' },
    document: { baseURI: 'glsm://app/index.html' },
    XMLHttpRequest: FakeXhr,
    fetch: (...args) => { nativeCalls.push(args); return Promise.resolve('native'); },
    addEventListener: (type, fn) => { listeners[type] = fn; },
    __FakeQWebChannel: function FakeQWebChannel(transport, ready) { connect = () => ready({ objects: { glsmBridge: bridge } }); },
  };
  context.window = context;
  vm.createContext(context);
  const script = body.replace('__GLSM_LABEL__', JSON.stringify(label)).replace('__GLSM_FETCH_SHIM__', String(fetchShim));
  vm.runInContext(`(function () {\nvar QWebChannel = window.__FakeQWebChannel;\n${script}\n})();`, context);
  return { window: context, bridge, sent, connect: () => connect(), xhrs, nativeCalls, listeners };
}

const flush = () => new Promise((resolve) => setImmediate(resolve));

test('calls made before the channel is connected wait and go out in order', async () => {
  const h = loadInterface();
  const host = h.window.glsmHost;
  const first = host.invoke('read_settings_json');
  const second = host.invoke('file_exists', { path: '/x' });
  const third = host.invoke('set_ui_language', { language: 'en', ignored: undefined });
  await flush();
  assert.equal(h.sent.length, 0);
  h.connect();
  assert.deepEqual(h.sent.map((c) => c.command), ['read_settings_json', 'file_exists', 'set_ui_language']);
  assert.deepEqual(h.sent[0].args, {});
  assert.deepEqual(h.sent[1].args, { path: '/x' });
  assert.deepEqual(h.sent[2].args, { language: 'en' });

  // Answers may come in any order; each finds its own call.
  h.bridge.answered.fire(h.sent[2].id, false, 'command `set_ui_language` is not available in this build');
  h.bridge.answered.fire(h.sent[0].id, true, '"{\\n  \\"a\\": 1\\n}"');
  h.bridge.answered.fire(h.sent[1].id, true, 'false');
  assert.equal(await first, '{\n  "a": 1\n}');
  assert.equal(await second, false);
  await assert.rejects(third, (error) => error === 'command `set_ui_language` is not available in this build');

  // After the connection, calls go out at once.
  const later = host.invoke('read_file_at_path', { path: '/a.txt' });
  assert.equal(h.sent.at(-1).command, 'read_file_at_path');
  h.bridge.answered.fire(h.sent.at(-1).id, true, '{"path":"/a.txt","content":"x"}');
  assert.deepEqual({ ...(await later) }, { path: '/a.txt', content: 'x' });
});

test('arguments that are not JSON reject with a text', async () => {
  const h = loadInterface();
  h.connect();
  const cyclic = {};
  cyclic.self = cyclic;
  await assert.rejects(h.window.glsmHost.invoke('write_clipboard_text', cyclic), (e) => typeof e === 'string');
  assert.equal(h.sent.length, 0);
});

test('host events reach their listeners until unlistened', async () => {
  const h = loadInterface();
  h.connect();
  const seen = [];
  const unlisten = await h.window.glsmHost.listen('glsm-window-close-requested', (e) => seen.push(e));
  await h.window.glsmHost.listen('glsm-splash-progress', (e) => seen.push(e));
  h.bridge.hostEvent.fire('glsm-window-close-requested', 'null');
  h.bridge.hostEvent.fire('glsm-splash-progress', '42');
  h.bridge.hostEvent.fire('glsm-other', 'null');
  unlisten();
  h.bridge.hostEvent.fire('glsm-window-close-requested', 'null');
  assert.deepEqual(seen.map((e) => ({ ...e })), [
    { event: 'glsm-window-close-requested', payload: null },
    { event: 'glsm-splash-progress', payload: 42 },
  ]);
});

test('the window object: label, drops and close requests', async () => {
  const h = loadInterface({ label: 'startup-splash' });
  h.connect();
  const win = h.window.glsmHost.currentWindow;
  assert.equal(win.label, 'startup-splash');
  const drops = [];
  const unlisten = await win.onFileDrop((e) => drops.push(e));
  assert.equal(typeof (await win.onCloseRequested(() => {})), 'function');
  h.bridge.fileDropped.fire('["/a/b.txt","/c d.txt"]');
  unlisten();
  h.bridge.fileDropped.fire('["/ignored.txt"]');
  assert.equal(drops.length, 1);
  assert.equal(drops[0].kind, 'drop');
  assert.deepEqual([...drops[0].paths], ['/a/b.txt', '/c d.txt']);

  // The interface cannot be replaced and leaves nothing else global.
  assert.throws(() => { h.window.glsmHost = null; }, TypeError);
  assert.equal(typeof h.window.glsmHost.invoke, 'function');
  assert.equal(h.window.QWebChannel, undefined);
  assert.equal(typeof h.listeners.drop, 'function');
});

test('same-origin fetch goes through XMLHttpRequest; other requests stay native', async () => {
  const h = loadInterface({ fetchShim: true });
  const response = h.window.fetch('/assets/English.lng');
  const xhr = h.xhrs.at(-1);
  assert.equal(xhr.method, 'GET');
  assert.equal(xhr.url, 'glsm://app/assets/English.lng');
  assert.equal(xhr.responseType, 'arraybuffer');
  xhr.status = 200;
  xhr.statusText = 'OK';
  xhr.response = new TextEncoder().encode('GLS_LANGUAGE_V1\n').buffer;
  xhr.onload();
  const r = await response;
  assert.equal(r.status, 200);
  assert.equal(r.headers.get('content-type'), 'text/plain');
  assert.equal(await r.text(), 'GLS_LANGUAGE_V1\n');

  const missing = h.window.fetch('style.css');
  h.xhrs.at(-1).onerror();
  await assert.rejects(missing, TypeError);

  const controller = new AbortController();
  const aborted = h.window.fetch('/x.js', { signal: controller.signal });
  controller.abort();
  await assert.rejects(aborted, (e) => e.name === 'AbortError');

  const count = h.xhrs.length;
  assert.equal(await h.window.fetch('https://example.com/'), 'native');
  assert.equal(await h.window.fetch('/form', { method: 'POST' }), 'native');
  assert.equal(h.xhrs.length, count);
  assert.equal(h.nativeCalls.length, 2);
});

test('without the shim fetch is left as it is', () => {
  const h = loadInterface({ fetchShim: false });
  h.window.fetch('/style.css');
  assert.equal(h.xhrs.length, 0);
  assert.equal(h.nativeCalls.length, 1);
});
