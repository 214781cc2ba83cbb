// The alert sound: one shared player, created on first use.

let player = null;

function soundUrl() {
  try {
    return new URL('../assets/dong.wav', import.meta.url).href;
  } catch {
    return './assets/dong.wav';
  }
}

export function playDong() {
  try {
    if (!player) {
      if (typeof Audio !== 'function') return;
      player = new Audio(soundUrl());
      player.preload = 'auto';
    }
    player.pause();
    player.currentTime = 0;
    const played = player.play();
    if (played && typeof played.catch === 'function') played.catch(() => {});
  } catch {
    // a refused or failed playback is not worth telling anyone about
  }
}
