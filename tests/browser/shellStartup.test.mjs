// Start-up of the main page: its order, its progress reports and its resilience.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from '../harness/browser.mjs';

let b;
before(async () => {
  b = await startBrowser();
});
after(async () => {
  await b.close();
});

// A stand-in for the native host that records every command.
const FAKE_HOST = () => {
  window.__hostCalls = [];
  window.glsmHost = {
    invoke(command, args) {
      window.__hostCalls.push([command, args]);
      if (command === 'take_pending_open_file_paths') return Promise.resolve([]);
      if (command === 'read_clipboard_text') return Promise.resolve('x');
      if (command === 'set_shell_context_menu_enabled') return Promise.resolve(args.enabled);
      return Promise.resolve(null);
    },
    listen() {
      return Promise.resolve(() => {});
    },
    currentWindow: {
      label: 'main',
      onCloseRequested: () => Promise.resolve(() => {}),
      onFileDrop: () => Promise.resolve(() => {}),
    },
  };
};

async function waitReady(page) {
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true', null, { timeout: 15000 });
}

function splashCalls(calls) {
  return calls.filter(([command]) => command === 'set_startup_splash_progress' || command === 'finish_startup_splash');
}

test('without the host the sequence reaches its last step and sends nothing', async () => {
  const page = await b.openPage('/index.html');
  await waitReady(page);
  const info = await page.evaluate(async () => {
    const main = await import('/src/main.js');
    return {
      step: document.documentElement.dataset.startupStep,
      failures: main.getStartupFailures(),
      hasHost: typeof window.glsmHost,
    };
  });
  assert.equal(info.step, '15');
  assert.equal(info.hasHost, 'undefined');
  assert.deepEqual(info.failures, []);
  assert.deepEqual(page.pageErrors.map(String), []);
  await page.context().close();
});

test('with the host the splash gets 15, 25, 70, 86, 96 and one finish, in that order', async () => {
  const page = await b.openPage('/index.html', { init: FAKE_HOST });
  await waitReady(page);
  const calls = await page.evaluate(() => window.__hostCalls);
  assert.deepEqual(splashCalls(calls), [
    ['set_startup_splash_progress', { progress: 15 }],
    ['set_startup_splash_progress', { progress: 25 }],
    ['set_startup_splash_progress', { progress: 70 }],
    ['set_startup_splash_progress', { progress: 86 }],
    ['set_startup_splash_progress', { progress: 96 }],
    ['finish_startup_splash', { startMaximized: true }],
  ]);
  const names = calls.map(([command]) => command);
  assert.ok(names.includes('set_system_tray_enabled'));
  assert.ok(names.includes('set_shell_context_menu_enabled'));
  assert.ok(names.indexOf('set_system_tray_enabled') > names.indexOf('set_startup_splash_progress'));
  // a later failure sends nothing more to the splash (what the page does about it is done once its
  // rejection event was handled and the task after that ran)
  await page.evaluate(() => new Promise((resolve) => {
    window.addEventListener('unhandledrejection', () => setTimeout(resolve, 0), { once: true });
    Promise.reject(new Error('late failure'));
  }));
  const after = await page.evaluate(() => window.__hostCalls);
  assert.equal(splashCalls(after).length, 6);
  await page.context().close();
});

test('a throwing initialiser is reported and skipped; the later ones still run', async () => {
  const page = await b.browser.newPage({ viewport: { width: 1200, height: 760 } });
  await page.addInitScript(FAKE_HOST);
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  await page.route('**/src/layout.js', (route) => route.fulfill({
    contentType: 'text/javascript',
    body: 'export function initLayout() { throw new Error("layout broke"); }\n'
      + 'export function applyLayoutMode() {}\nexport function applyDefaultLayoutMode() {}\n'
      + 'export function getLayoutModeLabels() { return []; }\n',
  }));
  await page.goto(`${b.baseUrl}/index.html`);
  await waitReady(page);
  const state = await page.evaluate(async () => ({
    failures: (await import('/src/main.js')).getStartupFailures(),
    calls: window.__hostCalls,
  }));
  assert.deepEqual(state.failures, ['initLayout']);
  assert.ok(errors.some((text) => text.includes('initLayout')), errors.join('\n'));
  assert.equal(splashCalls(state.calls).filter(([c]) => c === 'finish_startup_splash').length, 1);
  assert.deepEqual(splashCalls(state.calls).map(([, a]) => a.progress).filter(Boolean), [15, 25, 70, 86, 96]);
  // the menus after the broken step exist
  await page.click('#editorText');
  await page.keyboard.press('Alt');
  const focused = await page.evaluate(() => document.querySelector('.menu-group.menu-keyboard-focus')?.dataset.menu);
  assert.equal(focused, 'file');
  await page.close();
});

test('a module that fails to load is reported; the page still comes up', async () => {
  const page = await b.browser.newPage({ viewport: { width: 1200, height: 760 } });
  await page.addInitScript(FAKE_HOST);
  page.on('console', () => {});
  await page.route('**/src/contextMenu.js', (route) => route.fulfill({
    contentType: 'text/javascript',
    body: 'throw new Error("module broke");\n',
  }));
  await page.goto(`${b.baseUrl}/index.html`);
  await waitReady(page);
  const state = await page.evaluate(async () => ({
    failures: (await import('/src/main.js')).getStartupFailures(),
    finishes: window.__hostCalls.filter(([c]) => c === 'finish_startup_splash').length,
    menu: !!document.querySelector('.menu-group'),
  }));
  assert.ok(state.failures.includes('module contextMenu'), state.failures.join());
  assert.equal(state.finishes, 1);
  await page.close();
});

test('range sliders carry their fill, also when added later', async () => {
  const page = await b.openPage('/index.html');
  await waitReady(page);
  const values = await page.evaluate(async () => {
    const slider = document.getElementById('renderTabWidthSlider');
    slider.value = '4';
    slider.dispatchEvent(new Event('input', { bubbles: true }));
    const added = document.createElement('input');
    added.type = 'range';
    added.min = '0';
    added.max = '8';
    added.value = '2';
    document.body.appendChild(added);
    // the added slider gets its fill when the page notices it (a mutation record)
    for (const end = performance.now() + 10000; !added.style.getPropertyValue('--range-progress') && performance.now() < end;) {
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }
    return [slider.style.getPropertyValue('--range-progress'), added.style.getPropertyValue('--range-progress')];
  });
  assert.deepEqual(values, ['9.67741935483871%', '25%']);
  await page.context().close();
});

test('text boxes lose native tooltips and autofill when the pointer passes', async () => {
  const page = await b.openPage('/index.html');
  await waitReady(page);
  await page.evaluate(() => {
    const label = document.createElement('label');
    label.title = 'label tip';
    label.id = 'tipLabel';
    label.innerHTML = '<input type="number" id="tipInput" title="input tip">';
    document.body.appendChild(label);
  });
  await page.dispatchEvent('#tipInput', 'mouseover');
  const attrs = await page.evaluate(() => {
    const input = document.getElementById('tipInput');
    return [input.hasAttribute('title'), document.getElementById('tipLabel').hasAttribute('title'),
      input.getAttribute('autocomplete'), input.getAttribute('autocapitalize')];
  });
  assert.deepEqual(attrs, [false, false, 'off', 'off']);
  await page.context().close();
});

test('F12 never opens the developer tools outside developer mode', async () => {
  const page = await b.openPage('/index.html', { init: FAKE_HOST });
  await waitReady(page);
  await page.click('#editorText');
  await page.keyboard.press('F12');
  const calls = await page.evaluate(() => window.__hostCalls.map(([c]) => c));
  assert.ok(!calls.includes('open_main_devtools'));
  await page.context().close();
});
