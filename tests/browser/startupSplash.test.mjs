// The splash page in a real browser: the picture, the bar drawn from the host's progress, and the
// page asking the host to size the window to the picture.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from '../harness/browser.mjs';

let b;
before(async () => {
  b = await startBrowser();
});
after(async () => {
  await b?.close();
});

// A stand-in host interface that records calls and lets the test send progress events.
const fakeHost = () => {
  const listeners = {};
  window.__calls = [];
  window.__emit = (event, payload) => (listeners[event] || []).forEach((h) => h({ event, payload }));
  window.glsmHost = {
    invoke: async (command, args) => {
      window.__calls.push([command, args]);
      return command === 'get_startup_splash_progress' ? 10 : null;
    },
    listen: async (event, handler) => {
      (listeners[event] ||= []).push(handler);
      return () => {};
    },
  };
};

const pixel = (page, x, y) =>
  page.evaluate(([px, py]) => {
    const canvas = document.getElementById('splashCanvas');
    const ratio = canvas.width / parseFloat(canvas.style.width);
    const data = canvas.getContext('2d').getImageData(Math.round(px * ratio), Math.round(py * ratio), 1, 1).data;
    return [data[0], data[1], data[2]];
  }, [x, y]);

test('the splash draws its picture, follows the progress and sizes the window to the picture', async () => {
  const page = await b.openPage('/splash.html', { viewport: { width: 800, height: 400 }, init: fakeHost });
  await page.waitForFunction(() => window.__calls.some((c) => c[0] === 'resize_startup_splash'));
  assert.deepEqual(await page.evaluate(() => window.__calls), [
    ['get_startup_splash_progress', {}],
    ['resize_startup_splash', { width: 800, height: 400 }],
  ]);
  assert.deepEqual(page.pageErrors, []);
  assert.equal(await page.evaluate(() => document.getElementById('splashCanvas').getAttribute('aria-label')), '프로그램 시작 로딩 화면');

  // 10 %: the fill reaches 18.8 px into the bar (x 564..752, y 373..380); beyond it the dark track.
  const filled = await pixel(page, 570, 377);
  const empty = await pixel(page, 700, 377);
  assert.ok(filled[0] > 200 && filled[1] > 190, `filled ${filled}`);
  assert.ok(empty[0] < 80, `empty ${empty}`);
  // The picture is drawn: its centre is not plain black.
  const centre = await pixel(page, 400, 160);
  assert.ok(centre.some((c) => c > 60), `centre ${centre}`);

  await page.evaluate(() => window.__emit('glsm-splash-progress', 100));
  const full = await pixel(page, 745, 377);
  assert.ok(full[0] > 200 && full[1] > 190, `full ${full}`);
  await page.evaluate(() => window.__emit('glsm-splash-progress', 'x'));
  const none = await pixel(page, 570, 377);
  assert.ok(none[0] < 80, `reset ${none}`);
  await page.close();
});

test('without the host the splash still shows its picture and an empty bar', async () => {
  const page = await b.openPage('/splash.html', { viewport: { width: 800, height: 400 } });
  await page.waitForFunction(() =>
    import('/src/startupSplash.js').then((m) => m.getSplashState().hasImage),
  );
  assert.deepEqual(page.pageErrors, []);
  const state = await page.evaluate(() => import('/src/startupSplash.js').then((m) => m.getSplashState()));
  assert.deepEqual([state.width, state.height, state.progress], [800, 400, 0]);
  // A context menu and a drag start are refused.
  const refused = await page.evaluate(() => {
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    const drag = new Event('dragstart', { bubbles: true, cancelable: true });
    document.getElementById('splashCanvas').dispatchEvent(menu);
    document.getElementById('splashCanvas').dispatchEvent(drag);
    return [menu.defaultPrevented, drag.defaultPrevented];
  });
  assert.deepEqual(refused, [true, true]);
  await page.close();
});
