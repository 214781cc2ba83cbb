// Starts the real host binary and drives its pages through Qt WebEngine's remote-debugging port
// with the raw DevTools protocol (one WebSocket per page target).
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import WebSocket from 'ws';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const hostBinary = process.env.GLSM_HOST_BIN || path.join(repoRoot, 'build', 'host', 'glossmith');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A private home for one run: settings, web profile, runtime folder and queue stay inside it.
// `promise`, or a failure naming `what` when it has not settled within `ms` (a host held by a
// pipe answers nothing at all); the deadline's timer goes as soon as the answer is in.
export function answerWithin(ms, promise, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

export function makeIsolatedHome() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'glsm-e2e-'));
  const dirs = {
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_RUNTIME_DIR: path.join(home, 'runtime'),
  };
  for (const dir of Object.values(dirs)) fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  return { home, env: dirs, remove: () => fs.rmSync(home, { recursive: true, force: true }) };
}

async function getJson(url) {
  const res = await fetch(url);
  if (!res.ok) throw new Error(`${url}: ${res.status}`);
  return res.json();
}

export class CdpSession {
  constructor(ws) {
    this.ws = ws;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    ws.on('message', (data) => {
      const msg = JSON.parse(data.toString());
      if (msg.id && this.pending.has(msg.id)) {
        const { resolve, reject } = this.pending.get(msg.id);
        this.pending.delete(msg.id);
        if (msg.error) reject(new Error(msg.error.message));
        else resolve(msg.result);
      } else if (msg.method) {
        for (const listener of this.listeners) listener(msg);
      }
    });
    ws.on('close', () => {
      for (const { reject } of this.pending.values()) reject(new Error('DevTools connection closed'));
      this.pending.clear();
    });
  }

  static async connect(wsUrl) {
    const ws = new WebSocket(wsUrl, { perMessageDeflate: false });
    await new Promise((resolve, reject) => {
      ws.once('open', resolve);
      ws.once('error', reject);
    });
    return new CdpSession(ws);
  }

  send(method, params = {}) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.ws.send(JSON.stringify({ id, method, params }));
    });
  }

  onEvent(listener) {
    this.listeners.push(listener);
  }

  // Evaluates an expression in the page and returns its value (promises are awaited).
  async evaluate(expression) {
    const result = await this.send('Runtime.evaluate', {
      expression,
      awaitPromise: true,
      returnByValue: true,
    });
    if (result.exceptionDetails) {
      const detail = result.exceptionDetails.exception?.description || result.exceptionDetails.text;
      throw new Error(`page exception: ${detail}`);
    }
    return result.result.value;
  }

  async waitFor(expression, { timeout = 20000, interval = 100 } = {}) {
    const deadline = Date.now() + timeout;
    let last;
    while (Date.now() < deadline) {
      try {
        last = await this.evaluate(expression);
        if (last) return last;
      } catch (err) {
        last = err;
      }
      await sleep(interval);
    }
    throw new Error(`timed out waiting for ${expression} (last: ${last})`);
  }

  close() {
    this.ws.close();
  }
}

// Starts the host; `home` (from makeIsolatedHome) keeps runs apart. Returns the process and helpers.
export async function startHost({ args = [], env = {}, home = makeIsolatedHome(), cwd } = {}) {
  const port = await freePort();
  const child = spawn(hostBinary, args, {
    cwd: cwd || home.home,
    env: {
      ...process.env,
      ...home.env,
      ...env,
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));

  const host = {
    child,
    port,
    home,
    exited,
    output: () => output,
    async targets() {
      return getJson(`http://127.0.0.1:${port}/json/list`);
    },
    // Connects to the first page target whose URL ends with `page` ("index.html", "splash.html").
    async connectPage(page = 'index.html', { timeout = 30000 } = {}) {
      const deadline = Date.now() + timeout;
      while (Date.now() < deadline) {
        if (child.exitCode !== null) throw new Error(`host exited (${child.exitCode}):\n${output}`);
        try {
          const list = await host.targets();
          const target = list.find((t) => t.type === 'page' && t.url.endsWith('/' + page));
          if (target) return CdpSession.connect(target.webSocketDebuggerUrl);
        } catch {
          // the debugging server is not up yet
        }
        await sleep(150);
      }
      throw new Error(`no page target for ${page} within ${timeout} ms:\n${output}`);
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        try {
          process.kill(-child.pid, 'SIGTERM');
        } catch {
          // already gone
        }
        const timer = setTimeout(() => {
          try {
            process.kill(-child.pid, 'SIGKILL');
          } catch {
            // already gone
          }
        }, 3000);
        await exited;
        clearTimeout(timer);
      }
    },
  };
  return host;
}

// Qt's own translation catalogues a process has loaded (Qt maps them into its memory), by file name.
export function loadedQtCatalogues(pid) {
  const files = fs.readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n').map((line) => line.split(/\s+/).pop());
  return [...new Set(files.filter((file) => file.endsWith('.qm')).map((file) => path.basename(file)))].sort();
}

// The title of the active window once a window other than the main one (a dialog) is active; '' when
// none came within `timeout` ms. Needs xdotool and a window manager.
export async function waitForDialogTitle(mainTitles = ['퀼마크', 'Quillmark'], { timeout = 20000 } = {}) {
  let title = '';
  for (const deadline = Date.now() + timeout; Date.now() < deadline;) {
    await sleep(150);
    try {
      title = execFileSync('xdotool', ['getactivewindow', 'getwindowname'], { encoding: 'utf8' }).trim();
    } catch {
      title = '';
    }
    if (title && !mainTitles.includes(title)) break;
  }
  // pacing before the caller's keys: the dialog puts the focus into its name field once shown
  await sleep(300);
  return title;
}
