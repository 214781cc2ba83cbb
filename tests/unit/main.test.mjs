import test from 'node:test';
import assert from 'node:assert/strict';
import {
  computeRangeProgress, reportStartupProgress, finishStartupSplashSafely, syncShellContextMenuPreference,
  syncSystemTrayPreference, resetMainStateForTests, setStartupModuleForTests, SHELL_MENU_SYNC_WARNING,
} from '../../app/src/main.js';

function fakeHost(answer = () => null) {
  const calls = [];
  globalThis.glsmHost = {
    invoke(command, args) {
      calls.push([command, args]);
      return Promise.resolve().then(() => answer(command, args));
    },
  };
  return calls;
}

test('range fill is the unrounded share of the thumb position', () => {
  assert.equal(computeRangeProgress('1', '32', '4'), '9.67741935483871%');
  assert.equal(computeRangeProgress('5', '5', '5'), '0%');
  assert.equal(computeRangeProgress('', '', '50'), '50%');
  assert.equal(computeRangeProgress(null, null, ''), '0%');
  assert.equal(computeRangeProgress('0', '10', '20'), '100%');
  assert.equal(computeRangeProgress('0', '10', '-3'), '0%');
  assert.equal(computeRangeProgress('10', '0', '5'), '0%');
});

test('without the host nothing is sent', async () => {
  resetMainStateForTests();
  const logged = [];
  const { warn, error } = console;
  console.warn = (...args) => logged.push(args.map(String).join(' '));
  console.error = console.warn;
  let calls;
  try {
    // no host object, and objects that cannot take a call
    for (const absent of [undefined, {}, { invoke: 'not a function' }]) {
      if (absent === undefined) delete globalThis.glsmHost;
      else globalThis.glsmHost = absent;
      await reportStartupProgress(15);
      await finishStartupSplashSafely();
      await syncShellContextMenuPreference({});
      await syncSystemTrayPreference({});
    }
    // nothing was taken as done either: a host that comes later gets every call
    calls = fakeHost((command, args) => (command === 'set_shell_context_menu_enabled' ? args.enabled : null));
    await reportStartupProgress(25);
    await finishStartupSplashSafely();
    await syncShellContextMenuPreference({});
    await syncSystemTrayPreference({});
  } finally {
    console.warn = warn;
    console.error = error;
    delete globalThis.glsmHost;
  }
  assert.deepEqual(logged, []);
  assert.deepEqual(calls, [
    ['set_startup_splash_progress', { progress: 25 }],
    ['finish_startup_splash', { startMaximized: true }],
    ['set_shell_context_menu_enabled', { enabled: true }],
    ['set_system_tray_enabled', { enabled: true }],
  ]);
});

test('the splash finish is sent once and ends progress reports', async () => {
  resetMainStateForTests();
  const calls = fakeHost();
  await reportStartupProgress(15);
  await finishStartupSplashSafely();
  await finishStartupSplashSafely();
  await reportStartupProgress(96);
  assert.deepEqual(calls, [
    ['set_startup_splash_progress', { progress: 15 }],
    ['finish_startup_splash', { startMaximized: true }],
  ]);
});

test('a failing progress call is only logged', async () => {
  resetMainStateForTests();
  fakeHost(() => {
    throw 'no splash';
  });
  const logged = [];
  const originalWarn = console.warn;
  console.warn = (...args) => logged.push(args.map(String).join(' '));
  try {
    await reportStartupProgress(25);
  } finally {
    console.warn = originalWarn;
  }
  assert.deepEqual(logged, ['startup splash progress failed 25 no splash']);
});

test('tray sync always sends, the Explorer entry only on a change the host accepted', async () => {
  resetMainStateForTests();
  const calls = fakeHost((command, args) => (command === 'set_shell_context_menu_enabled' ? args.enabled : null));
  await syncSystemTrayPreference({ systemTrayEnabled: false });
  await syncSystemTrayPreference({});
  syncShellContextMenuPreference({ windowsShellTxtContextMenu: false });
  syncShellContextMenuPreference({ windowsShellTxtContextMenu: true });
  await syncShellContextMenuPreference({ windowsShellTxtContextMenu: true });
  assert.deepEqual(calls, [
    ['set_system_tray_enabled', { enabled: false }],
    ['set_system_tray_enabled', { enabled: true }],
    ['set_shell_context_menu_enabled', { enabled: false }],
    ['set_shell_context_menu_enabled', { enabled: true }],
  ]);
});

test('a failed Explorer-entry call warns and is retried at the next change', async () => {
  resetMainStateForTests();
  const messages = [];
  setStartupModuleForTests('statusBar', { setStatusMessage: (text, options) => messages.push([text, options]) });
  let fail = true;
  const calls = fakeHost((command, args) => {
    if (fail) throw 'registry locked';
    return args.enabled;
  });
  const originalWarn = console.warn;
  console.warn = () => {};
  try {
    await syncShellContextMenuPreference({});
    fail = false;
    await syncShellContextMenuPreference({});
    await syncShellContextMenuPreference({});
  } finally {
    console.warn = originalWarn;
  }
  assert.equal(calls.length, 2);
  assert.deepEqual(messages, [[SHELL_MENU_SYNC_WARNING, { type: 'warning', timeout: 3500 }]]);
  delete globalThis.glsmHost;
});
