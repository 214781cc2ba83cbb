// Small X11 helpers for end-to-end tests: window lookups through xdotool and xprop.
import { execFileSync, spawn, spawnSync } from 'node:child_process';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Runs an X tool; answers its trimmed output, or '' when it fails.
export function x(cmd, ...args) {
  try {
    return execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  } catch {
    return '';
  }
}

export function visibleWindowIds(pid) {
  return x('xdotool', 'search', '--onlyvisible', '--pid', String(pid)).split('\n').filter(Boolean);
}

// Windows of one process with exactly this title, mapped or not.
export function windowsNamed(pid, title) {
  const ids = x('xdotool', 'search', '--pid', String(pid), '--name', `^${title}$`).split('\n').filter(Boolean);
  return ids.filter((id) => x('xdotool', 'getwindowname', id) === title);
}

// True for a dialog's window (a message box), as the toolkit tells the window manager.
export function isDialogWindow(id) {
  return x('xprop', '-id', String(id), '_NET_WM_WINDOW_TYPE').includes('_NET_WM_WINDOW_TYPE_DIALOG');
}

export function windowGeometry(id) {
  const text = x('xdotool', 'getwindowgeometry', id);
  const pos = /Position: (-?\d+),(-?\d+)/.exec(text);
  const size = /Geometry: (\d+)x(\d+)/.exec(text);
  return pos && size ? { x: Number(pos[1]), y: Number(pos[2]), width: Number(size[1]), height: Number(size[2]) } : null;
}

// `describe` answers what the failure message should add about the state the wait ended in.
export async function waitUntil(fn, { timeout = 20000, interval = 50, what = 'condition', describe } = {}) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    const value = await fn();
    if (value) return value;
    await sleep(interval);
  }
  throw new Error(`timed out waiting for ${what}${describe ? `\n${describe()}` : ''}`);
}

// The display's windows of one process, and which one holds the keyboard: for a failure message.
export function describeWindows(pid) {
  const visible = new Set(visibleWindowIds(pid));
  const lines = x('xdotool', 'search', '--pid', String(pid), '.').split('\n').filter(Boolean).map((id) => {
    const state = visible.has(id) ? 'on screen' : 'hidden';
    return `  ${id} ${JSON.stringify(x('xdotool', 'getwindowname', id))} ${state} ${JSON.stringify(windowGeometry(id))}`;
  });
  const focus = x('xdotool', 'getwindowfocus', '-f');
  const active = x('xdotool', 'getactivewindow');
  return [`windows of ${pid}:`, ...lines, `focus: ${focus} ${JSON.stringify(x('xdotool', 'getwindowname', focus))}`,
    `active: ${active} ${JSON.stringify(x('xdotool', 'getwindowname', active))}`].join('\n');
}

const hasTool = (name) => spawnSync('sh', ['-c', `command -v ${name}`]).status === 0;

// What an end-to-end file needs of the machine: an X display that answers, and the programs it
// drives the windows with. `make test-e2e` runs the files under xvfb-run with openbox and `make deps`
// installs the programs, so on a machine `make test` set up nothing is missing. Anything missing
// stops the file with the reason: a red run, never a quietly skipped test.
export function requireDesktop(tools = ['openbox', 'xdotool']) {
  const missing = [];
  if (!process.env.DISPLAY) missing.push('an X display (DISPLAY is not set)');
  else if (hasTool('xdpyinfo') && spawnSync('xdpyinfo', [], { stdio: 'ignore' }).status !== 0) {
    missing.push(`an X display that answers (${process.env.DISPLAY} does not)`);
  }
  const absent = tools.filter((name) => !hasTool(name));
  if (absent.length) missing.push(`the programs ${absent.join(', ')}`);
  if (missing.length) {
    throw new Error(`needs ${missing.join(' and ')}: run it under make test-e2e (make deps installs the programs)`);
  }
}

// A window manager of the test's own on the current display; kill() it in an after() hook.
export function startWindowManager() {
  const wm = spawn('openbox', [], { stdio: 'ignore' });
  wm.on('error', () => {});
  return wm;
}
