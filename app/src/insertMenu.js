// Insert menu commands. Minimal forms; the Unicode picker and the colour-aware insertion come
// with the text tools.
import * as views from './syncViews.js';
import * as statusBar from './statusBar.js';

function say(text) {
  statusBar.setStatusMessage(text);
}

export function normalizeCodePointText(code) {
  const text = String(code ?? '').trim().replace(/^(U\+|\\u|0x)/i, '');
  if (!/^[0-9a-fA-F]{1,6}$/.test(text)) return null;
  const value = parseInt(text, 16);
  return value <= 0x10FFFF ? value : null;
}

export function insertUnicodeGlyph(code) {
  const value = normalizeCodePointText(code);
  if (value === null) return false;
  const area = views.getActiveTextArea();
  if (!area) return false;
  const char = String.fromCodePoint(value);
  area.focus({ preventScroll: true });
  area.setRangeText(char, area.selectionStart ?? 0, area.selectionEnd ?? 0, 'end');
  area.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: char }));
  return true;
}

export function insertZeroWidthWithNotice() {
  const done = insertUnicodeGlyph('2060');
  if (done) say('0 너비 문자(U+2060) 입력');
  return done;
}

export function removeAllZeroWidthCharacters() {
  say('모든 0 너비 문자(U+2060) 삭제: 준비 중');
  return false;
}

export async function openUnicodeDialog() {
  const mod = await import('./unicodeDialog.js');
  return mod.openUnicodeDialog();
}

export const insertZeroWidth = insertZeroWidthWithNotice;
export const removeZeroWidth = removeAllZeroWidthCharacters;
export const unicodeDialog = openUnicodeDialog;
