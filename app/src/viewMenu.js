// View toggles: word wrap and scroll synchronisation.
export function initWrapToggles() {}
export function initToolOptions() {}
