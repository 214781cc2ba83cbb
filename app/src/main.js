// Page start-up.
export function start() {
  document.documentElement.dataset.pageReady = 'true';
}

if (typeof document !== 'undefined') start();
