// The host interface script that the native host injects into both pages (window.glsmHost),
// run here against a fake web channel: call ids and answers, queued early calls, events, drops,
// fetch(), and what it leaves global.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const source = fs.readFileSync(path.join(repoRoot, 'host/src/core/host_interface.js'), 'utf8');

// What the host injects (config::injectedInterfaceScript): the channel library and the interface
// function inside one function scope, then the call with the window's label and the shim flag.
function injectedScript(library, label, fetchShim) {
  return `(function () {\n${library}\nvar hostLabel = ${JSON.stringify(label)};\nvar fetchShim = ${fetchShim};\n` +
    `var installHostInterface = ${source}\ninstallHostInterface(hostLabel, fetchShim, QWebChannel);\n})();\n`;
}

function makeSignal() {
  const handlers = [];
  return { connect: (fn) => handlers.push(fn), fire: (...args) => handlers.forEach((fn) => fn(...args)) };
}

function loadInterface({ label = 'main', fetchShim = false, transport = true, timers = null } = {}) {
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
    setTimeout: timers ? timers.setTimeout : setTimeout, clearTimeout, Promise, Map, Set, JSON, URL, Headers, Response, Request, DOMException, TypeError,
    AbortController,
    location: { protocol: 'glsm:', host: 'app', href: 'glsm://app/index.html' },
    document: { baseURI: 'glsm://app/index.html' },
    XMLHttpRequest: FakeXhr,
    fetch: (...args) => { nativeCalls.push(args); return Promise.resolve('native'); },
    addEventListener: (type, fn) => { listeners[type] = fn; },
    __FakeQWebChannel: function FakeQWebChannel(transport, ready) { connect = () => ready({ objects: { glsmBridge: bridge } }); },
  };
  if (transport) context.qt = { webChannelTransport: {} };
  context.window = context;
  vm.createContext(context);
  const globalsBefore = Object.getOwnPropertyNames(context);
  const run = () => vm.runInContext(injectedScript('var QWebChannel = window.__FakeQWebChannel;', label, fetchShim), context);
  run();
  const newGlobals = () => Object.getOwnPropertyNames(context).filter((name) => !globalsBefore.includes(name));
  return { window: context, bridge, sent, connect: () => connect(), xhrs, nativeCalls, listeners, run, newGlobals };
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

// Resolves to 'pending' while the promise has not settled, else to how it settled.
async function stateOf(promise) {
  const marker = {};
  const outcome = await Promise.race([
    promise.then((value) => ({ value }), (error) => ({ error })),
    flush().then(() => marker),
  ]);
  return outcome === marker ? 'pending' : outcome;
}

test('every call gets an id of its own and only the answer with that id settles it', async () => {
  const h = loadInterface();
  h.connect();
  const host = h.window.glsmHost;
  const calls = [host.invoke('file_exists', { path: '/a' }), host.invoke('file_exists', { path: '/a' }), host.invoke('read_settings_json')];
  const ids = h.sent.map((c) => c.id);
  assert.equal(new Set(ids).size, 3);
  assert.ok(ids.every((id) => Number.isInteger(id) && id > 0));

  // An id nothing waits for is dropped; so is a second answer to an id already answered.
  h.bridge.answered.fire(Math.max(...ids) + 1, true, '"stray"');
  h.bridge.answered.fire(ids[1], true, 'true');
  h.bridge.answered.fire(ids[1], false, 'too late');
  assert.equal(await stateOf(calls[0]), 'pending');
  assert.deepEqual(await stateOf(calls[1]), { value: true });
  assert.equal(await stateOf(calls[2]), 'pending');

  // Ids are not reused, also not those of calls that are still waiting.
  host.invoke('file_exists', { path: '/b' });
  assert.ok(!ids.includes(h.sent.at(-1).id));
});

test('answers become values, error answers reject with the host text', async () => {
  const cases = [
    { ok: true, payload: 'null', expect: { value: null } },
    { ok: true, payload: '[1,"ÿc4한"]', expect: { value: [1, 'ÿc4한'] } },
    { ok: true, payload: '"<b>text</b>"', expect: { value: '<b>text</b>' } },
    { ok: false, payload: 'command Exit_App not found', expect: { error: 'command Exit_App not found' } },
    { ok: false, payload: '', expect: { error: '' } },
    { ok: false, payload: '{"not":"parsed"}', expect: { error: '{"not":"parsed"}' } },
  ];
  const h = loadInterface();
  h.connect();
  for (const c of cases) {
    const call = h.window.glsmHost.invoke('some_command', {});
    h.bridge.answered.fire(h.sent.at(-1).id, c.ok, c.payload);
    const outcome = await stateOf(call);
    assert.deepEqual(JSON.parse(JSON.stringify(outcome)), c.expect, `${c.ok} ${c.payload}`);
  }

  // A success answer that is not JSON rejects with a text rather than throwing inside the channel.
  for (const payload of ['', '{bad', 'undefined']) {
    const call = h.window.glsmHost.invoke('some_command', {});
    assert.doesNotThrow(() => h.bridge.answered.fire(h.sent.at(-1).id, true, payload));
    const outcome = await stateOf(call);
    assert.equal(typeof outcome.error, 'string', payload);
    assert.notEqual(outcome.error, '');
  }
});

test('a call whose answer never comes waits without holding up the others, and has no time limit', async () => {
  const timers = [];
  const h = loadInterface({ timers: { setTimeout: (fn) => { timers.push(fn); return timers.length; } } });
  h.connect();
  const host = h.window.glsmHost;
  const dialog = host.invoke('pick_open_file', {});
  const dialogId = h.sent[0].id;
  const others = [host.invoke('file_exists', { path: '/x' }), host.invoke('read_settings_json')];
  h.bridge.answered.fire(h.sent[2].id, true, '"{}"');
  h.bridge.answered.fire(h.sent[1].id, true, 'false');
  assert.deepEqual(await Promise.all(others), [false, '{}']);
  assert.equal(await stateOf(dialog), 'pending');
  // Nothing was scheduled that could give up on it.
  assert.equal(timers.length, 0);

  // However late, its answer still reaches it.
  h.bridge.answered.fire(dialogId, true, '"/home/a.txt"');
  assert.equal(await dialog, '/home/a.txt');
});

test('calls made before the channel transport exists go out once it appears', async () => {
  const timers = [];
  const h = loadInterface({ transport: false, timers: { setTimeout: (fn) => { timers.push(fn); return timers.length; } } });
  const host = h.window.glsmHost;
  const first = host.invoke('read_settings_json');
  const second = host.invoke('file_exists', { path: '/y' });
  // The transport is not there yet: the script looks again a little later, twice here.
  timers.shift()();
  timers.shift()();
  assert.equal(h.sent.length, 0);
  h.window.qt = { webChannelTransport: {} };
  timers.shift()();
  assert.equal(timers.length, 0);
  h.connect();
  assert.deepEqual(h.sent.map((c) => c.command), ['read_settings_json', 'file_exists']);
  h.bridge.answered.fire(h.sent[1].id, true, 'true');
  h.bridge.answered.fire(h.sent[0].id, true, '"{}"');
  assert.deepEqual([await first, await second], ['{}', true]);
});

test('a channel transport that never appears refuses the waiting calls and every later one', async () => {
  const timers = [];
  const h = loadInterface({ transport: false, timers: { setTimeout: (fn) => { timers.push(fn); return timers.length; } } });
  const host = h.window.glsmHost;
  const early = [host.invoke('read_settings_json'), host.invoke('file_exists', { path: '/z' })];
  let looks = 0;
  while (timers.length) {
    timers.shift()();
    looks += 1;
  }
  assert.equal(looks, 500, 'it looks for five seconds, every 10 ms');
  const refusal = /host channel is not available/;
  for (const call of early) await assert.rejects(call, refusal);
  await assert.rejects(host.invoke('file_exists', { path: '/z' }), refusal);
  assert.equal(h.sent.length, 0);
});

test('the page gets exactly one new global, window.glsmHost, and a second run keeps it', async () => {
  const h = loadInterface();
  assert.deepEqual(h.newGlobals(), ['glsmHost']);
  h.connect();
  const call = h.window.glsmHost.invoke('file_exists', { path: '/' });
  h.bridge.answered.fire(h.sent[0].id, true, 'false');
  await call;
  await h.window.glsmHost.listen('glsm-splash-progress', () => {});
  h.bridge.hostEvent.fire('glsm-splash-progress', '7');
  h.bridge.fileDropped.fire('["/a.txt"]');
  assert.deepEqual(h.newGlobals(), ['glsmHost']);
  assert.equal(Object.getOwnPropertyDescriptor(h.window, 'glsmHost').enumerable, false);

  // Run again in the same window (the engine may inject into a document twice): the first
  // interface and its waiting calls stay.
  const first = h.window.glsmHost;
  const waiting = first.invoke('read_settings_json');
  assert.doesNotThrow(() => h.run());
  assert.equal(h.window.glsmHost, first);
  assert.deepEqual(h.newGlobals(), ['glsmHost']);
  h.bridge.answered.fire(h.sent.at(-1).id, true, '"{}"');
  assert.equal(await waiting, '{}');
});
