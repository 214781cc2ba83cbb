// Covers the page while a host file or folder dialog holds the host's main thread.
import { playDong } from './sound.js';

let cover = null;
let depth = 0;

function ensureCover() {
  if (cover) return cover;
  cover = document.createElement('div');
  cover.className = 'native-dialog-guard';
  cover.hidden = true;
  cover.setAttribute('aria-hidden', 'true');
  const message = document.createElement('div');
  message.className = 'native-dialog-guard-message';
  message.textContent = '탐색기 창을 먼저 닫아주세요.';
  cover.appendChild(message);
  const swallow = (event) => {
    event.preventDefault();
    event.stopPropagation();
  };
  cover.addEventListener('mousedown', (event) => {
    swallow(event);
    playDong();
  });
  cover.addEventListener('click', swallow);
  cover.addEventListener('contextmenu', swallow);
  document.body.appendChild(cover);
  return cover;
}

export function isNativeDialogGuardActive() {
  return depth > 0;
}

export async function withNativeDialogGuard(task) {
  const el = ensureCover();
  depth += 1;
  el.hidden = false;
  el.classList.add('visible');
  try {
    return await (typeof task === 'function' ? task() : task);
  } finally {
    depth -= 1;
    if (depth <= 0) {
      depth = 0;
      el.hidden = true;
      el.classList.remove('visible');
    }
  }
}
