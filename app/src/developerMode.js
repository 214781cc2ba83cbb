// Developer mode: one switch held in memory, off at every start.
import { setStatusMessage } from './statusBar.js';
import { APP_VERSION } from './version.js';

const BADGE_TEXT = APP_VERSION;
let enabled = false;
let badgeElement = null;

export function isDeveloperModeEnabled() {
  return enabled;
}

export function updateDeveloperModeIndicator() {
  if (typeof document === 'undefined') return;
  const root = document.documentElement;
  if (root) root.dataset.developerMode = enabled ? 'true' : 'false';
  if (document.body) document.body.classList.toggle('developer-mode-active', enabled);
  const badge = badgeElement || document.getElementById('versionBadge');
  if (!badge) return;
  badge.textContent = enabled ? `${BADGE_TEXT} [개발자모드]` : BADGE_TEXT;
  badge.classList.toggle('developer-mode-badge', enabled);
  badge.setAttribute('aria-label', enabled ? '버전 정보, 개발자모드 켜짐' : '버전 정보');
  badge.setAttribute('title', enabled ? '버전 정보 (개발자모드 켜짐)' : '버전 정보');
}

export function initDeveloperMode({ versionBadge } = {}) {
  badgeElement = versionBadge || null;
  enabled = false;
  updateDeveloperModeIndicator();
}

export function setDeveloperModeEnabled(value, { showStatus = true } = {}) {
  const next = value === true;
  if (next === enabled) {
    updateDeveloperModeIndicator();
    return enabled;
  }
  enabled = next;
  updateDeveloperModeIndicator();
  try {
    window.dispatchEvent(new CustomEvent('glsm-developer-mode-changed', { detail: { enabled } }));
  } catch {
    // no window (tests)
  }
  if (showStatus) setStatusMessage(enabled ? '개발자모드 켜짐' : '개발자모드 꺼짐');
  return enabled;
}
