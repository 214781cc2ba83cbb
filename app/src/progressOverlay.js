// One progress dialog for long operations.
import { focusElement } from './focusTools.js';

let layer = null;
let parts = null;
let current = null;

function formatNumber(value) {
  if (!Number.isInteger(value)) return String(value);
  return String(value).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

function ensureLayer() {
  if (layer) return layer;
  layer = document.createElement('div');
  layer.className = 'operation-progress-layer';
  layer.setAttribute('role', 'alertdialog');
  layer.setAttribute('aria-modal', 'true');
  layer.tabIndex = -1;
  layer.hidden = true;
  const win = document.createElement('div');
  win.className = 'operation-progress-window';
  const title = document.createElement('div');
  title.className = 'operation-progress-title';
  const message = document.createElement('div');
  message.className = 'operation-progress-message';
  const bar = document.createElement('div');
  bar.className = 'operation-progress-bar';
  const inner = document.createElement('div');
  inner.className = 'operation-progress-bar-inner';
  bar.appendChild(inner);
  const detail = document.createElement('div');
  detail.className = 'operation-progress-detail';
  win.append(title, message, bar, detail);
  layer.appendChild(win);
  const swallow = (event) => {
    event.preventDefault();
    event.stopPropagation();
  };
  layer.addEventListener('mousedown', swallow);
  layer.addEventListener('contextmenu', swallow);
  document.body.appendChild(layer);
  parts = { title, message, bar, inner, detail };
  return layer;
}

export function computeProgress({ done, total } = {}) {
  let t = Number(total);
  if (!Number.isFinite(t) || t < 1) t = 1;
  let d = Number(done);
  if (!Number.isFinite(d)) d = 0;
  d = Math.min(t, Math.max(0, d));
  const percent = Math.min(100, Math.max(0, Math.round((d / t) * 100)));
  return { done: d, total: t, percent };
}

export function showProgressOverlay({ title = '처리 중', message = '잠시만 기다려 주세요.' } = {}) {
  if (current) current.close();
  const el = ensureLayer();
  const previousFocus = document.activeElement;
  let closed = false;
  parts.title.textContent = String(title);
  parts.message.textContent = String(message);
  el.hidden = false;
  document.body.classList.add('operation-progress-active');
  const handle = {
    setProgress({ done, total, message: text, detail } = {}) {
      if (closed) return;
      const state = computeProgress({ done, total });
      parts.inner.style.width = `${state.percent}%`;
      parts.bar.setAttribute('aria-valuenow', String(state.percent));
      if (text !== undefined && text !== null && String(text) !== '') parts.message.textContent = String(text);
      parts.detail.textContent =
        detail !== undefined && detail !== null && String(detail) !== ''
          ? String(detail)
          : `${formatNumber(state.done)} / ${formatNumber(state.total)} (${state.percent}%)`;
    },
    close() {
      if (closed) return;
      closed = true;
      if (current === handle) current = null;
      el.hidden = true;
      document.body.classList.remove('operation-progress-active');
      if (previousFocus && previousFocus.isConnected && previousFocus !== document.body) focusElement(previousFocus);
    },
  };
  current = handle;
  handle.setProgress({ done: 0, total: 1 });
  focusElement(el);
  return handle;
}
