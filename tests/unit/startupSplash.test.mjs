import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as splash from '../../app/src/startupSplash.js';

// A 2-D context that records what was drawn, with the fill style at the time of each fill.
function fakeCanvas() {
  const calls = [];
  const ctx = {
    calls,
    fillStyle: '',
    strokeStyle: '',
    font: '',
    textBaseline: '',
    lineWidth: 0,
    setTransform: (...a) => calls.push(['setTransform', ...a]),
    clearRect: (...a) => calls.push(['clearRect', ...a]),
    fillRect: (...a) => calls.push(['fillRect', ctx.fillStyle, ...a]),
    strokeRect: (...a) => calls.push(['strokeRect', ctx.strokeStyle, ...a]),
    drawImage: (img, ...a) => calls.push(['drawImage', img.name, ...a]),
    fillText: (...a) => calls.push(['fillText', ctx.fillStyle, ctx.font, ...a]),
  };
  const canvas = {
    style: {},
    width: 0,
    height: 0,
    getContext: (kind, opts) => {
      canvas.contextArgs = [kind, opts];
      return ctx;
    },
  };
  return { canvas, ctx };
}

function fakeHost({ progress = 0, dataUrl = null, failResize = false } = {}) {
  const host = { calls: [], listeners: {} };
  host.invoke = async (command, args) => {
    host.calls.push([command, args]);
    if (command === 'get_startup_splash_progress') return progress;
    if (command === 'read_startup_splash_image_data_url') return dataUrl;
    if (command === 'resize_startup_splash' && failResize) throw 'startup splash window not found';
    return null;
  };
  host.listen = async (event, handler) => {
    host.listeners[event] = handler;
    return () => delete host.listeners[event];
  };
  return host;
}

const image = (name, naturalWidth, naturalHeight) => ({ name, naturalWidth, naturalHeight });

test('progress values become whole percentages from 0 to 100', () => {
  const cases = [
    [33.6, 34], [33.4, 33], [0, 0], [100, 100], [150, 100], [-5, 0], ['42', 42], ['x', 0],
    [null, 0], [undefined, 0], [NaN, 0], [Infinity, 0], [{}, 0], [99.5, 100],
  ];
  for (const [input, expected] of cases) assert.equal(splash.normalizeSplashProgress(input), expected, String(input));
});

test('bar and label sit at fixed offsets from the lower right of the picture', () => {
  assert.deepEqual(splash.splashBarGeometry(800, 400, 0), {
    x: 564, y: 373, width: 188, height: 7, fillWidth: 0, labelX: 760, labelY: 368, label: '0%',
  });
  const big = splash.splashBarGeometry(1000, 500, 34);
  assert.equal(big.x, 764);
  assert.equal(big.y, 473);
  assert.ok(Math.abs(big.fillWidth - 63.92) < 1e-9);
  assert.equal(splash.splashBarGeometry(800, 400, 100).fillWidth, 188);
});

test('sizing keeps sides of at least 64 and falls back to 800 x 400', () => {
  const { canvas } = fakeCanvas();
  splash.attachSplashCanvas(canvas);
  assert.deepEqual(splash.resizeCanvas(10, 9000.4), { width: 64, height: 9000, ratio: 1 });
  assert.equal(canvas.style.width, '64px');
  assert.equal(canvas.height, 9000);
  assert.deepEqual(splash.resizeCanvas(0, 'x'), { width: 800, height: 400, ratio: 1 });
  assert.deepEqual(canvas.contextArgs, ['2d', { alpha: false }]);
});

test('the backing store follows the device pixel ratio', () => {
  const { canvas, ctx } = fakeCanvas();
  globalThis.window = { devicePixelRatio: 1.5 };
  try {
    splash.attachSplashCanvas(canvas);
    splash.resizeCanvas(801, 400);
    assert.equal(canvas.width, 1202);
    assert.equal(canvas.height, 600);
    assert.equal(canvas.style.width, '801px');
    assert.deepEqual(ctx.calls.at(-1), ['setTransform', 1.5, 0, 0, 1.5, 0, 0]);
    assert.equal(ctx.imageSmoothingQuality, 'high');
  } finally {
    delete globalThis.window;
  }
});

test('a drawing shows black, the picture, the bar filled by the progress and the label', () => {
  const { canvas, ctx } = fakeCanvas();
  splash.attachSplashCanvas(canvas);
  splash.resizeCanvas(800, 400);
  ctx.calls.length = 0;
  splash.setSplashProgress(33.6);
  const fills = ctx.calls.filter((c) => c[0] === 'fillRect');
  assert.deepEqual(fills[0], ['fillRect', '#000000', 0, 0, 800, 400]);
  assert.deepEqual(fills[1], ['fillRect', 'rgba(0, 0, 0, 0.470588)', 564, 373, 188, 7]);
  assert.equal(fills[2][1], 'rgba(255, 241, 176, 0.823529)');
  assert.ok(Math.abs(fills[2][4] - 63.92) < 1e-9);
  assert.deepEqual(ctx.calls.find((c) => c[0] === 'strokeRect'), ['strokeRect', 'rgba(255, 241, 176, 0.588235)', 564.5, 373.5, 187, 6]);
  const texts = ctx.calls.filter((c) => c[0] === 'fillText');
  assert.deepEqual(texts, [
    ['fillText', 'rgba(0, 0, 0, 0.627451)', '700 12px "Segoe UI", sans-serif', '34%', 761, 369],
    ['fillText', 'rgb(255, 241, 176)', '700 12px "Segoe UI", sans-serif', '34%', 760, 368],
  ]);
  assert.equal(ctx.textBaseline, 'top');
  assert.equal(ctx.calls.some((c) => c[0] === 'drawImage'), false);

  ctx.calls.length = 0;
  splash.setSplashProgress('not a number');
  assert.equal(ctx.calls.filter((c) => c[0] === 'fillRect').length, 2, 'no fill at 0 %');
  assert.equal(ctx.calls.find((c) => c[0] === 'fillText')[3], '0%');
});

test('start-up listens, takes the host progress, loads the picture and sizes the window to it', async () => {
  const { canvas, ctx } = fakeCanvas();
  const host = fakeHost({ progress: 25 });
  const loaded = [];
  const state = await splash.initStartupSplash({
    canvas,
    host,
    loadImage: async (src) => {
      loaded.push(src);
      return image('picture', 1000, 500);
    },
  });
  assert.deepEqual(loaded, ['./assets/loading.png']);
  assert.deepEqual(host.calls, [
    ['get_startup_splash_progress', {}],
    ['resize_startup_splash', { width: 1000, height: 500 }],
  ]);
  assert.deepEqual(state, { width: 1000, height: 500, ratio: 1, progress: 25, hasImage: true });
  assert.deepEqual(ctx.calls.filter((c) => c[0] === 'drawImage').at(-1), ['drawImage', 'picture', 0, 0, 1000, 500]);

  ctx.calls.length = 0;
  host.listeners['glsm-splash-progress']({ event: 'glsm-splash-progress', payload: 70 });
  assert.equal(splash.getSplashState().progress, 70);
  assert.ok(ctx.calls.some((c) => c[0] === 'fillText' && c[3] === '70%'));
  host.listeners['glsm-splash-progress']({ event: 'glsm-splash-progress', payload: 'junk' });
  assert.equal(splash.getSplashState().progress, 0);
});

test('a picture without a natural size keeps 800 x 400', async () => {
  const { canvas } = fakeCanvas();
  const host = fakeHost();
  await splash.initStartupSplash({ canvas, host, loadImage: async () => image('p', 0, 0) });
  assert.deepEqual(host.calls.at(-1), ['resize_startup_splash', { width: 800, height: 400 }]);
});

test('the picture falls back to the host data URL, and to none', async () => {
  const { canvas } = fakeCanvas();
  const failFirst = (dataWorks) => async (src) => {
    if (src.startsWith('data:') && dataWorks) return image('from-host', 800, 400);
    throw new Error('loading image failed');
  };
  const warn = console.warn;
  const warnings = [];
  console.warn = (msg) => warnings.push(msg);
  try {
    let host = fakeHost({ dataUrl: 'data:image/png;base64,AAAA' });
    let state = await splash.initStartupSplash({ canvas, host, loadImage: failFirst(true) });
    assert.equal(state.hasImage, true);
    assert.ok(host.calls.some((c) => c[0] === 'read_startup_splash_image_data_url'));

    host = fakeHost({ dataUrl: null });
    state = await splash.initStartupSplash({ canvas, host, loadImage: failFirst(true) });
    assert.equal(state.hasImage, false);
    assert.equal(host.calls.some((c) => c[0] === 'resize_startup_splash'), false);

    host = fakeHost({ dataUrl: 'data:image/png;base64,AAAA' });
    state = await splash.initStartupSplash({ canvas, host, loadImage: failFirst(false) });
    assert.equal(state.hasImage, false);
    assert.deepEqual(warnings, ['startup splash fallback image failed']);

    // Without a host there is no fallback and no host call.
    state = await splash.initStartupSplash({ canvas, host: null, loadImage: failFirst(true) });
    assert.deepEqual(state, { width: 800, height: 400, ratio: 1, progress: 0, hasImage: false });
  } finally {
    console.warn = warn;
  }
});

test('host failures are written to the console and the splash carries on', async () => {
  const { canvas } = fakeCanvas();
  const host = fakeHost({ failResize: true });
  host.listen = async () => {
    throw new Error('no events');
  };
  const inner = host.invoke;
  host.invoke = async (command, args) => {
    if (command === 'get_startup_splash_progress') throw 'gone';
    return inner(command, args);
  };
  const warn = console.warn;
  const warnings = [];
  console.warn = (msg) => warnings.push(msg);
  try {
    const state = await splash.initStartupSplash({ canvas, host, loadImage: async () => image('p', 900, 450) });
    assert.deepEqual(warnings, [
      'startup splash progress listener failed',
      'startup splash initial progress failed',
      'startup splash resize failed',
    ]);
    assert.equal(state.width, 900);
    assert.equal(state.hasImage, true);
  } finally {
    console.warn = warn;
  }
});
