// A real input method for the end-to-end tests: a private D-Bus session bus, an ibus daemon with
// the Hangul engine, and the environment a Qt program needs to reach them. Everything started here
// is stopped by stop().
import { spawn, execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Stops the file with what is missing of a real input method (make deps installs all of it).
export function requireInputMethod() {
  const dirs = String(process.env.PATH || '').split(':');
  const has = (name) => dirs.some((dir) => fs.existsSync(path.join(dir, name)));
  const missing = ['ibus-daemon', 'ibus', 'dbus-daemon'].filter((name) => !has(name));
  if (!fs.existsSync('/usr/share/ibus/component/hangul.xml')) missing.push('the Hangul engine (ibus-hangul)');
  if (missing.length) throw new Error(`needs ${missing.join(', ')}: make deps installs them`);
}

function waitForFile(dir, deadline) {
  return (async () => {
    while (Date.now() < deadline) {
      const names = fs.existsSync(dir) ? fs.readdirSync(dir) : [];
      if (names.length) return path.join(dir, names[0]);
      await sleep(100);
    }
    return null;
  })();
}

// `home` is makeIsolatedHome()'s record: the daemon writes its address file under its config folder.
export async function startInputMethod(home, { timeout = 15000 } = {}) {
  const base = fs.mkdtempSync(path.join(home.home, 'ime-'));
  const configHome = home.env.XDG_CONFIG_HOME;
  // The Hangul engine reads its settings through GSettings: a keyfile backend keeps them private.
  const keyfileDir = path.join(configHome, 'glib-2.0', 'settings');
  fs.mkdirSync(keyfileDir, { recursive: true });
  fs.writeFileSync(path.join(keyfileDir, 'keyfile'),
    "[org/freedesktop/ibus/engine/hangul]\ninitial-input-mode='hangul'\n");
  const busAddress = `unix:path=${path.join(base, 'bus')}`;
  const env = {
    ...process.env,
    ...home.env,
    DBUS_SESSION_BUS_ADDRESS: busAddress,
    GSETTINGS_BACKEND: 'keyfile',
  };
  const children = [];
  const output = [];
  const track = (child, name) => {
    child.stdout?.on('data', (d) => output.push(`${name}: ${d}`));
    child.stderr?.on('data', (d) => output.push(`${name}: ${d}`));
    children.push(child);
    return child;
  };
  const deadline = Date.now() + timeout;
  track(spawn('dbus-daemon', ['--session', '--nofork', `--address=${busAddress}`], { env, stdio: ['ignore', 'pipe', 'pipe'] }), 'dbus');
  while (!fs.existsSync(path.join(base, 'bus')) && Date.now() < deadline) await sleep(50);
  // ibus-daemon ends itself when its parent dies, so this process stays its parent.
  track(spawn('ibus-daemon', ['--panel=disable', '--replace', '--verbose'], { env, stdio: ['ignore', 'pipe', 'pipe'] }), 'ibus');
  const addressFile = await waitForFile(path.join(configHome, 'ibus', 'bus'), deadline);
  const session = {
    addressFile,
    env,
    // What the program under test needs to use this input method.
    clientEnv: {
      QT_IM_MODULE: 'ibus',
      XMODIFIERS: '@im=ibus',
      IBUS_ADDRESS_FILE: addressFile || '',
      DBUS_SESSION_BUS_ADDRESS: busAddress,
      GSETTINGS_BACKEND: 'keyfile',
    },
    output: () => output.join(''),
    async ibus(...args) {
      const { stdout } = await run('ibus', args, { env: { ...env, IBUS_ADDRESS_FILE: addressFile || '' }, timeout: 10000 });
      return stdout.trim();
    },
    // Selects the Hangul engine afresh: the daemon keeps the engine's Hangul/Latin mode otherwise.
    async resetHangul() {
      await session.ibus('engine', 'xkb:us::eng');
      await session.ibus('engine', 'hangul');
      const deadlineReset = Date.now() + 5000;
      while (Date.now() < deadlineReset) {
        if ((await session.ibus('engine')) === 'hangul') return;
        await sleep(100);
      }
      throw new Error(`the Hangul engine did not start:\n${session.output()}`);
    },
    async stop() {
      for (const child of children.reverse()) {
        if (child.exitCode === null && child.signalCode === null) {
          child.kill('SIGTERM');
          await Promise.race([new Promise((r) => child.once('exit', r)), sleep(2000)]);
          if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
        }
      }
      fs.rmSync(base, { recursive: true, force: true });
    },
  };
  if (!addressFile) {
    await session.stop();
    throw new Error(`ibus-daemon wrote no address file:\n${output.join('')}`);
  }
  // The daemon answers only once its components are registered.
  while (Date.now() < deadline) {
    try {
      await session.ibus('list-engine');
      break;
    } catch {
      await sleep(150);
    }
  }
  return session;
}

// X key events into the focused window, one at a time, never as text.
export async function pressKeys(keys, { delayMs = 60 } = {}) {
  for (const key of keys) {
    await run('xdotool', ['key', '--clearmodifiers', key], { timeout: 5000 });
    await sleep(delayMs);
  }
}
