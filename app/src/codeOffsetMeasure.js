// Vertical position of a text offset inside a wrapped text control.
// Minimal form: counts line feeds times the line height (no wrap measurement yet).

export function measureTextareaOffsetTop(control, offset = 0) {
  if (typeof document === 'undefined' || !document.body || !control) return undefined;
  const text = String(control.value || '').slice(0, Math.max(0, Number(offset) || 0));
  const style = getComputedStyle(control);
  let lineHeight = parseFloat(style.lineHeight);
  if (!Number.isFinite(lineHeight)) lineHeight = (parseFloat(style.fontSize) || 13) * 1.45;
  const paddingTop = parseFloat(style.paddingTop) || 0;
  let lines = 0;
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) lines += 1;
  return paddingTop + lines * lineHeight;
}
