// The set of colour codes the page recognises (the active palette's codes).
import { COLOR_PREFIX, DEFAULT_COLOR_PALETTE } from './colorPalette.js';

const DEFAULT_CODES = DEFAULT_COLOR_PALETTE.map((row) => row.code);
let recognized = new Set(DEFAULT_CODES);

export function setRecognizedColorCodes(codes) {
  const next = new Set();
  if (codes && typeof codes !== 'string' && typeof codes[Symbol.iterator] === 'function') {
    for (const code of codes) {
      if (typeof code === 'string' && code.length >= 3 && code.startsWith(COLOR_PREFIX)) next.add(code.slice(0, 3));
    }
  }
  recognized = next.size > 0 ? next : new Set(DEFAULT_CODES);
}

export function getRecognizedColorCodes() {
  return Array.from(recognized);
}

export function isRecognizedColorCode(code) {
  return recognized.has(String(code ?? ''));
}

export function containsColorCodes(text) {
  const s = text === undefined || text === null ? '' : String(text).replace(/\r\n/g, '\n').replace(/\r/g, '\n');
  let at = s.indexOf(COLOR_PREFIX);
  while (at !== -1 && at + 3 <= s.length) {
    if (recognized.has(s.slice(at, at + 3))) return true;
    at = s.indexOf(COLOR_PREFIX, at + 1);
  }
  return false;
}
