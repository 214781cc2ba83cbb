// Pasting formatted text: clipboard HTML to a raw fragment with colour codes.
// Minimal form: the plain text is pasted with its colour codes kept.
import * as model from './rawCodeModel.js';

const STORAGE_KEY = 'Glossmith.ui.externalColorPastePreserve.v1';

export function htmlToD2rRawFragment(html, { plainText = '' } = {}) {
  void html;
  const text = String(plainText ?? '');
  const rawFragment = typeof model.normalizeClipboardToRawFragment === 'function'
    ? model.normalizeClipboardToRawFragment(text, { preserveColorCodes: true })
    : text.replace(/\r\n?/g, '\n').replace(/\n/g, '\\n');
  return { rawFragment, text, hadHtml: false, hadMappedColor: false, mappedColorCount: 0 };
}

export function parseCssColor() {
  return null;
}

export function nearestPaletteColorCode() {
  return '';
}

export function isExternalColorPastePreservationEnabled() {
  try {
    const value = String(globalThis.localStorage?.getItem(STORAGE_KEY) ?? '');
    return !(value === 'off' || value === 'false' || value === '0');
  } catch {
    return true;
  }
}

export function setExternalColorPastePreservationEnabled(enabled) {
  const on = enabled !== false;
  try {
    globalThis.localStorage?.setItem(STORAGE_KEY, on ? 'on' : 'off');
  } catch {
    // storage is optional
  }
  return on;
}
