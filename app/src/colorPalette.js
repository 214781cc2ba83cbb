export const COLOR_PREFIX = '\u00FFc';
export const DEFAULT_COLOR_CODE = '\u00FFc0';
export const DEFAULT_COLOR_PALETTE = Object.freeze([]);
export function normalizeColorKey(value, fallback = '0') { return String(fallback).slice(0, 1); }
export function normalizeFnShortcut(value, fallback = '') { return fallback; }
export function fnShortcutNumber() { return 0; }
export function colorShortcutDisplay() { return ''; }
export function defaultColorLinks() { return []; }
export function normalizeColorLinks(value) { return Array.isArray(value) ? value : []; }
export function normalizeColorMemo(value) { return String(value ?? ''); }
export function getActiveColorPalette() { return []; }
export function getToolbarColorPalette() { return { fnItems: [], normalItems: [], items: [], hasFn: false }; }
export function getColorByCode() { return null; }
export function getColorFnShortcutMap() { return new Map(); }
export function getColorShortcutMaps() { return { exact: new Map(), ignoreShift: new Map() }; }
