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

// Pixels from the top of the control's padding box to the offset, ignoring its scroll; undefined
// without a page body.
export function measureTextareaOffsetTop(control, offset = 0) {
  if (typeof document === 'undefined' || !document.body || !control) return undefined;
  const box = ensureMirror();
  const style = getComputedStyle(control);
  const s = box.style;
  s.width = `${Math.max(1, control.clientWidth)}px`;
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
  if (controlWraps(control)) {
    s.whiteSpace = 'pre-wrap';
    s.overflowWrap = style.overflowWrap && style.overflowWrap !== 'normal' ? style.overflowWrap : 'break-word';
    s.wordBreak = style.wordBreak;
  } else {
    s.whiteSpace = 'pre';
    s.overflowWrap = 'normal';
    s.wordBreak = 'normal';
  }
  const text = String(control.value ?? '');
  const at = Math.max(0, Math.min(text.length, Number(offset) || 0));
  box.textContent = text.slice(0, at);
  box.appendChild(marker);
  const top = marker.offsetTop;
  box.textContent = '';
  return top;
}
