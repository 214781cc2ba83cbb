// Tooltips that show at once inside a panel: on pointer entry or keyboard focus of an element with
// a `data-tooltip`, in one floating box below the element (above it near the window's bottom).
let box = null;
let owner = null;

export function tooltipPosition(rect, boxWidth, boxHeight, windowWidth, windowHeight) {
  let top = rect.bottom + 6;
  if (top + boxHeight > windowHeight - 8) top = rect.top - 6 - boxHeight;
  top = Math.max(8, top);
  const left = Math.max(8, Math.min(rect.left, windowWidth - boxWidth - 8));
  return { left, top };
}

export function hideInstantTooltip() {
  owner = null;
  if (box) box.hidden = true;
}

function show(target) {
  const text = target.dataset.tooltip;
  if (!text) return;
  if (!box || !box.isConnected) {
    box = document.createElement('div');
    box.className = 'pref-instant-tooltip';
    box.setAttribute('role', 'tooltip');
    document.body.appendChild(box);
  }
  owner = target;
  box.textContent = text;
  box.hidden = false;
  box.style.left = '0px';
  box.style.top = '0px';
  const size = box.getBoundingClientRect();
  const place = tooltipPosition(target.getBoundingClientRect(), size.width, size.height, window.innerWidth, window.innerHeight);
  box.style.left = `${Math.round(place.left)}px`;
  box.style.top = `${Math.round(place.top)}px`;
}

export function attachInstantTooltips(panel) {
  const tipOf = (node) => (node && node.closest ? node.closest('[data-tooltip]') : null);
  panel.addEventListener('pointerover', (event) => {
    const target = tipOf(event.target);
    if (target && panel.contains(target) && target !== owner) show(target);
  });
  panel.addEventListener('pointerout', (event) => {
    if (!owner) return;
    const next = event.relatedTarget;
    if (next && owner.contains(next)) return;
    if (tipOf(event.target) === owner) hideInstantTooltip();
  });
  panel.addEventListener('focusin', (event) => {
    const target = tipOf(event.target);
    if (target && panel.contains(target)) show(target);
  });
  panel.addEventListener('focusout', () => hideInstantTooltip());
  panel.addEventListener('scroll', () => hideInstantTooltip(), true);
}
