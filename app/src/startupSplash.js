// The startup splash page: the splash picture with a progress bar and its percentage, drawn on one
// canvas. The host reports progress through the glsm-splash-progress event; the page sizes the
// splash window to its picture.

export const SPLASH_DEFAULT_WIDTH = 800;
export const SPLASH_DEFAULT_HEIGHT = 400;
export const SPLASH_MIN_SIDE = 64;
export const SPLASH_BAR_WIDTH = 188;
export const SPLASH_BAR_HEIGHT = 7;
export const SPLASH_BAR_RIGHT_OFFSET = 236;
export const SPLASH_BAR_BOTTOM_OFFSET = 27;
export const SPLASH_IMAGE_PATH = './assets/loading.png';

const BAR_TRACK_COLOR = 'rgba(0, 0, 0, 0.470588)';
const BAR_FILL_COLOR = 'rgba(255, 241, 176, 0.823529)';
const BAR_BORDER_COLOR = 'rgba(255, 241, 176, 0.588235)';
const LABEL_SHADOW_COLOR = 'rgba(0, 0, 0, 0.627451)';
const LABEL_COLOR = 'rgb(255, 241, 176)';
const LABEL_FONT = '700 12px "Segoe UI", sans-serif';

const state = {
  canvas: null,
  context: null,
  width: SPLASH_DEFAULT_WIDTH,
  height: SPLASH_DEFAULT_HEIGHT,
  ratio: 1,
  progress: 0,
  image: null,
};

function hostInterface() {
  const host = typeof window !== 'undefined' ? window.glsmHost : globalThis.glsmHost;
  return host && typeof host.invoke === 'function' ? host : null;
}

// Any value to a whole percentage 0..100; what is not a finite number counts as 0.
export function normalizeSplashProgress(value) {
  const number = Number(value);
  if (!Number.isFinite(number)) return 0;
  return Math.min(100, Math.max(0, Math.round(number)));
}

// A logical side: the rounded number, at least 64; the default when it is not a number or 0.
export function normalizeSplashSide(value, fallback) {
  const number = Number(value);
  if (!Number.isFinite(number) || number === 0) return Math.max(SPLASH_MIN_SIDE, fallback);
  return Math.max(SPLASH_MIN_SIDE, Math.round(number));
}

export function splashBarGeometry(width, height, progress) {
  const x = width - SPLASH_BAR_RIGHT_OFFSET;
  const y = height - SPLASH_BAR_BOTTOM_OFFSET;
  const fillWidth = Math.min(SPLASH_BAR_WIDTH, Math.max(0, (SPLASH_BAR_WIDTH * progress) / 100));
  return {
    x,
    y,
    width: SPLASH_BAR_WIDTH,
    height: SPLASH_BAR_HEIGHT,
    fillWidth,
    labelX: x + SPLASH_BAR_WIDTH + 8,
    labelY: y - 5,
    label: `${progress}%`,
  };
}

function devicePixelRatioNow() {
  const ratio = typeof window !== 'undefined' ? Number(window.devicePixelRatio) : 1;
  return Number.isFinite(ratio) ? Math.max(1, ratio) : 1;
}

// Binds the module to a canvas (the splash page's own by default) and takes its 2-D context.
export function attachSplashCanvas(canvas) {
  state.canvas = canvas || null;
  state.context = canvas && typeof canvas.getContext === 'function' ? canvas.getContext('2d', { alpha: false }) : null;
  return state.context;
}

export function resizeCanvas(width, height) {
  state.width = normalizeSplashSide(width, SPLASH_DEFAULT_WIDTH);
  state.height = normalizeSplashSide(height, SPLASH_DEFAULT_HEIGHT);
  state.ratio = devicePixelRatioNow();
  const canvas = state.canvas;
  if (canvas) {
    canvas.style.width = `${state.width}px`;
    canvas.style.height = `${state.height}px`;
    canvas.width = Math.round(state.width * state.ratio);
    canvas.height = Math.round(state.height * state.ratio);
  }
  const ctx = state.context;
  if (ctx) {
    ctx.setTransform(state.ratio, 0, 0, state.ratio, 0, 0);
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
  }
  return { width: state.width, height: state.height, ratio: state.ratio };
}

export function drawSplash() {
  const ctx = state.context;
  if (!ctx) return;
  const { width, height, ratio, progress, image } = state;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.clearRect(0, 0, width, height);
  ctx.fillStyle = '#000000';
  ctx.fillRect(0, 0, width, height);
  if (image) {
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(image, 0, 0, width, height);
  }
  const bar = splashBarGeometry(width, height, progress);
  ctx.fillStyle = BAR_TRACK_COLOR;
  ctx.fillRect(bar.x, bar.y, bar.width, bar.height);
  if (bar.fillWidth > 0) {
    ctx.fillStyle = BAR_FILL_COLOR;
    ctx.fillRect(bar.x, bar.y, bar.fillWidth, bar.height);
  }
  ctx.lineWidth = 1;
  ctx.strokeStyle = BAR_BORDER_COLOR;
  ctx.strokeRect(bar.x + 0.5, bar.y + 0.5, bar.width - 1, bar.height - 1);
  ctx.font = LABEL_FONT;
  ctx.textBaseline = 'top';
  ctx.fillStyle = LABEL_SHADOW_COLOR;
  ctx.fillText(bar.label, bar.labelX + 1, bar.labelY + 1);
  ctx.fillStyle = LABEL_COLOR;
  ctx.fillText(bar.label, bar.labelX, bar.labelY);
}

export function setSplashProgress(value) {
  state.progress = normalizeSplashProgress(value);
  drawSplash();
  return state.progress;
}

export function getSplashState() {
  return { width: state.width, height: state.height, ratio: state.ratio, progress: state.progress, hasImage: !!state.image };
}

function loadImage(src) {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.decoding = 'async';
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('loading image failed'));
    image.src = src;
  });
}

// The picture by its own address, else as the host's data URL; nothing when neither works.
export async function loadSplashImage({ load = loadImage, host = hostInterface() } = {}) {
  try {
    return await load(SPLASH_IMAGE_PATH);
  } catch {
    if (!host) return null;
  }
  try {
    const dataUrl = await host.invoke('read_startup_splash_image_data_url', {});
    if (typeof dataUrl !== 'string' || !dataUrl) return null;
    return await load(dataUrl);
  } catch (error) {
    console.warn('startup splash fallback image failed', error);
    return null;
  }
}

// Starts the splash page. Options serve tests: another canvas, host or image loader.
export async function initStartupSplash(options = {}) {
  const doc = typeof document !== 'undefined' ? document : null;
  const canvas = options.canvas || (doc ? doc.getElementById('splashCanvas') : null);
  attachSplashCanvas(canvas);
  if (doc && !options.canvas) {
    doc.addEventListener('contextmenu', (event) => event.preventDefault());
    doc.addEventListener('dragstart', (event) => event.preventDefault());
  }
  resizeCanvas(SPLASH_DEFAULT_WIDTH, SPLASH_DEFAULT_HEIGHT);
  state.image = null;
  setSplashProgress(0);

  const host = 'host' in options ? options.host : hostInterface();
  if (host) {
    try {
      await host.listen('glsm-splash-progress', (event) => setSplashProgress(event ? event.payload : 0));
    } catch (error) {
      console.warn('startup splash progress listener failed', error);
    }
    try {
      setSplashProgress(await host.invoke('get_startup_splash_progress', {}));
    } catch (error) {
      console.warn('startup splash initial progress failed', error);
    }
  }

  const image = await loadSplashImage({ load: options.loadImage || loadImage, host });
  if (image) {
    state.image = image;
    const size = resizeCanvas(image.naturalWidth || SPLASH_DEFAULT_WIDTH, image.naturalHeight || SPLASH_DEFAULT_HEIGHT);
    if (host) {
      try {
        await host.invoke('resize_startup_splash', { width: size.width, height: size.height });
      } catch (error) {
        console.warn('startup splash resize failed', error);
      }
    }
  }
  drawSplash();
  return getSplashState();
}
