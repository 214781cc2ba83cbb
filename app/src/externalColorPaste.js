// Pasting formatted text: clipboard HTML to a raw fragment with colour codes.
// Minimal form: the plain text is pasted with its colour codes kept (the HTML is not read yet).
import * as model from './rawCodeModel.js';

export function htmlToD2rRawFragment(html, { plainText = '' } = {}) {
  void html;
  const text = String(plainText ?? '');
  const rawFragment = model.normalizeClipboardToRawFragment(text, { preserveColorCodes: true });
  return { rawFragment, text, hadHtml: false, hadMappedColor: false, mappedColorCount: 0 };
}

export function parseCssColor() {
  return null;
}

export function nearestPaletteColorCode() {
  return '';
}
