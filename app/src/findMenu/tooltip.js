// Help tooltips of the find tools' option words: shown while hovered or focused.
let tooltip = null;

export function hideHelpTooltip() {
  if (tooltip) tooltip.remove();
  tooltip = null;
}

export function showHelpTooltip(anchor, text) {
  hideHelpTooltip();
  if (!anchor || !anchor.isConnected) return;
  const tip = document.createElement('div');
  tip.className = 'fr-help-tooltip';
  tip.setAttribute('role', 'tooltip');
  tip.textContent = text;
  tip.style.visibility = 'hidden';
  document.body.appendChild(tip);
  const rect = anchor.getBoundingClientRect();
  const page = document.documentElement;
  const width = page.clientWidth || window.innerWidth;
  const height = page.clientHeight || window.innerHeight;
  const top = rect.bottom + 6;
  if (top + tip.offsetHeight > height - 8) {
    tip.remove();
    return;
  }
  const left = Math.max(8, Math.min(rect.left, width - 8 - tip.offsetWidth));
  tip.style.left = `${left}px`;
  tip.style.top = `${top}px`;
  tip.style.visibility = '';
  tooltip = tip;
}

export function attachHelpTooltip(anchor, text) {
  const show = () => showHelpTooltip(anchor, text);
  anchor.addEventListener('mouseenter', show);
  anchor.addEventListener('focus', show);
  for (const name of ['mouseleave', 'blur', 'mousedown', 'click']) anchor.addEventListener(name, hideHelpTooltip);
}

// A control's own tooltip, as the page's other controls carry it.
export function setTitle(node, text) {
  node.title = text;
  node.dataset.tooltip = text;
}
