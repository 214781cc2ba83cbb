// Small element builders shared by the find tools' windows.
export function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// A press on a tool button never takes the focus from the input the user works in.
export function button(className, text, onClick) {
  const node = el('button', `fr-button${className ? ` ${className}` : ''}`, text);
  node.type = 'button';
  node.addEventListener('mousedown', (event) => event.preventDefault());
  if (onClick) node.addEventListener('click', onClick);
  return node;
}

export function choice(type, label, { name, value, checked = false } = {}) {
  const wrap = el('label', 'fr-check');
  const box = el('input');
  box.type = type;
  if (name) box.name = name;
  if (value !== undefined) box.value = value;
  box.checked = !!checked;
  wrap.append(box, el('span', 'fr-check-text', label));
  return { wrap, box };
}
