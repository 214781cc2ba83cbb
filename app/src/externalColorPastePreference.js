// Storage of the switch that keeps colours of formatted text when pasting.
export const EXTERNAL_COLOR_PASTE_STORAGE_KEY = 'Glossmith.ui.externalColorPastePreserve.v1';

function storage() {
  try {
    return globalThis.localStorage || null;
  } catch {
    return null;
  }
}

export function isExternalColorPastePreservationEnabled() {
  try {
    const store = storage();
    if (!store) return true;
    const value = store.getItem(EXTERNAL_COLOR_PASTE_STORAGE_KEY);
    if (value === null || value === undefined || value === '') return true;
    return !['off', 'false', '0'].includes(String(value));
  } catch {
    return true;
  }
}

export function setExternalColorPastePreservationEnabled(enabled) {
  const on = enabled !== false;
  try {
    const store = storage();
    if (store) store.setItem(EXTERNAL_COLOR_PASTE_STORAGE_KEY, on ? 'on' : 'off');
  } catch {
    // a failing storage keeps the switch for this page only
  }
  return isExternalColorPastePreservationEnabled();
}
