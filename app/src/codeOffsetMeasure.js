// Vertical position of a text offset inside a text control's laid-out text, measured in a hidden
// mirror that copies the control's box and text style.

let mirror = null;
let marker = null;

function ensureMirror() {
  if (mirror && mirror.isConnected) return mirror;
  mirror = document.createElement('div');
  mirror.setAttribute('aria-hidden', 'true');
  const s = mirror.style;
  s.position = 'absolute';
  s.left = '-100000px';
  s.top = '0';
  s.visibility = 'hidden';
  s.pointerEvents = 'none';
  s.overflow = 'hidden';
  s.height = 'auto';
  marker = document.createElement('span');
  marker.textContent = '\u200b';
  marker.style.display = 'inline-block';
  marker.style.width = '0';
  marker.style.height = '1em';
  document.body.appendChild(mirror);
  return mirror;
}

export function controlWraps(control) {
  return !(control.classList.contains('wrap-disabled') || control.getAttribute('wrap') === 'off');
}

// The mirror holds one block per line of the text before the offset, so that a key relays out
// only the line it changed; the last measure is kept for the same text, style and width (typing
// inside a line leaves the text before its start as it was).
let rowTexts = [];
let lastMeasure = null;

function styleSignature(style, width, wraps) {
  return [width, wraps ? 'w' : 'n', style.paddingTop, style.paddingRight, style.paddingBottom, style.paddingLeft,
    style.font, style.fontFamily, style.fontSize, style.fontStyle, style.fontWeight, style.lineHeight,
    style.letterSpacing, style.textTransform, style.tabSize, style.overflowWrap, style.wordBreak].join('|');
}

function applyMirrorStyle(box, style, width, wraps) {
  const s = box.style;
  s.width = `${width}px`;
  s.boxSizing = 'border-box';
  s.border = '0';
  s.margin = '0';
  s.paddingTop = style.paddingTop;
  s.paddingRight = style.paddingRight;
  s.paddingBottom = style.paddingBottom;
  s.paddingLeft = style.paddingLeft;
  s.font = style.font;
  s.fontFamily = style.fontFamily;
  s.fontSize = style.fontSize;
  s.fontStyle = style.fontStyle;
  s.fontWeight = style.fontWeight;
  s.lineHeight = style.lineHeight;
  s.letterSpacing = style.letterSpacing;
  s.textTransform = style.textTransform;
  s.tabSize = style.tabSize;
  if (wraps) {
    s.whiteSpace = 'pre-wrap';
    s.overflowWrap = style.overflowWrap && style.overflowWrap !== 'normal' ? style.overflowWrap : 'break-word';
    s.wordBreak = style.wordBreak;
  } else {
    s.whiteSpace = 'pre';
    s.overflowWrap = 'normal';
    s.wordBreak = 'normal';
  }
}

// An empty line keeps the height of one line, as in the control.
const rowText = (line) => (line === '' ? '\u200b' : line);

function writeMirrorRows(box, lines) {
  const last = lines.length - 1;
  if (box.childNodes.length !== rowTexts.length) {
    box.textContent = '';
    rowTexts = [];
  }
  while (rowTexts.length > lines.length) {
    box.lastChild.remove();
    rowTexts.pop();
  }
  for (let i = 0; i < lines.length; i += 1) {
    let row = box.childNodes[i];
    if (!row) {
      row = document.createElement('div');
      box.appendChild(row);
      rowTexts.push(null);
    }
    // the last row holds the marker after its text
    const wanted = i === last ? `${lines[i]}\u0000marker` : lines[i];
    if (rowTexts[i] === wanted) continue;
    if (i === last) {
      row.textContent = lines[i];
      row.appendChild(marker);
    } else {
      row.textContent = rowText(lines[i]);
    }
    rowTexts[i] = wanted;
  }
}

// Pixels from the top of the control's padding box to the offset, ignoring its scroll; undefined
// without a page body.
export function measureTextareaOffsetTop(control, offset = 0) {
  if (typeof document === 'undefined' || !document.body || !control) return undefined;
  const box = ensureMirror();
  if (lastMeasure && lastMeasure.box !== box) {
    lastMeasure = null;
    rowTexts = [];
  }
  const style = getComputedStyle(control);
  const width = Math.max(1, control.clientWidth);
  const wraps = controlWraps(control);
  const signature = styleSignature(style, width, wraps);
  const text = String(control.value ?? '');
  const at = Math.max(0, Math.min(text.length, Number(offset) || 0));
  const before = text.slice(0, at);
  if (lastMeasure && lastMeasure.signature === signature && lastMeasure.before === before) return lastMeasure.top;
  if (!lastMeasure || lastMeasure.signature !== signature) applyMirrorStyle(box, style, width, wraps);
  writeMirrorRows(box, before.split('\n'));
  const top = marker.offsetTop;
  lastMeasure = { box, signature, before, top };
  return top;
}
