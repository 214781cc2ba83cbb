import { views } from './viewState.js';

// ---------------------------------------------------------------------------
// Width of a text in the editor's font
// ---------------------------------------------------------------------------

const MEASURED_PROPERTIES = ['font-family', 'font-size', 'font-style', 'font-weight', 'font-stretch', 'letter-spacing',
  'word-spacing', 'text-rendering', 'text-transform', 'tab-size', 'direction', 'unicode-bidi', 'font-kerning',
  'font-variant-ligatures', 'font-feature-settings', 'font-variation-settings', '-webkit-font-smoothing'];

// Read once per run of steps: the composition band measures several times in one event, after
// writing its classes and variables, and each fresh read would restyle and lay out the page.
let memo = null;

function runMemo() {
  if (!memo) {
    memo = { values: null, widths: new Map() };
    queueMicrotask(() => {
      memo = null;
    });
  }
  return memo;
}

function measuredStyleValues(style) {
  const m = runMemo();
  if (!m.values) m.values = MEASURED_PROPERTIES.map((name) => style.getPropertyValue(name));
  return m.values;
}

// The style the last measure was made in ('' when the last one could not use the page): widths
// measured under one key hold while it stands.
export function editorMeasureStyleKey() {
  return views.measureStyleKey || '';
}

export function measureEditorTextWidthForImeBand(text) {
  const value = String(text ?? '');
  if (!value) return 0;
  const { widths } = runMemo();
  if (!widths.has(value)) widths.set(value, measureWidth(value));
  return widths.get(value);
}

function measureWidth(value) {
  let style = null;
  try {
    style = views.editorEl ? getComputedStyle(views.editorEl) : null;
    if (style && typeof document !== 'undefined' && document.body) {
      if (!views.measureEl) {
        views.measureEl = document.createElement('span');
        views.measureEl.setAttribute('aria-hidden', 'true');
        views.measureEl.style.cssText = 'position:absolute;left:-100000px;top:0;visibility:hidden;display:inline-block;white-space:pre;line-height:normal;pointer-events:none;';
        document.body.appendChild(views.measureEl);
      }
      const values = measuredStyleValues(style);
      const key = values.join('|');
      if (key !== views.measureStyleKey) {
        MEASURED_PROPERTIES.forEach((name, i) => views.measureEl.style.setProperty(name, values[i]));
        views.measureStyleKey = key;
      }
      views.measureEl.textContent = value;
      const width = views.measureEl.getBoundingClientRect().width;
      if (Number.isFinite(width)) return width;
    }
  } catch {
    // fall back to the canvas
  }
  // a width of the canvas is no width of the page's style
  views.measureStyleKey = '';
  try {
    if (!views.measureCanvas) views.measureCanvas = document.createElement('canvas');
    const context = views.measureCanvas.getContext('2d');
    context.font = style ? `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}` : '16px sans-serif';
    return context.measureText(value.replace(/\t/g, '    ')).width;
  } catch {
    return value.length * 12;
  }
}
