// Small builders for the preferences forms: rows, number fields with their range hint, boxes,
// selects and buttons. Every text goes in as text.
import { attachFilteredInputHint, hideInputHint } from '../inputFilter.js';
import { numberHintText } from './readings.js';

export function el(tag, className, textContent) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (textContent !== undefined && textContent !== null) node.textContent = String(textContent);
  return node;
}

export function button(label, { className = 'pref-button', onClick, title } = {}) {
  const node = el('button', className, label);
  node.type = 'button';
  if (title) {
    node.dataset.tooltip = title;
  }
  if (onClick) node.addEventListener('click', onClick);
  return node;
}

export function row(label, ...controls) {
  const line = el('div', 'pref-row');
  const caption = el('div', 'pref-row-label', label);
  const body = el('div', 'pref-row-control');
  body.append(...controls.filter(Boolean));
  line.append(caption, body);
  return line;
}

export function divider() {
  return el('hr', 'pref-divider');
}

export function textField(value = '', { maxLength, placeholder, className = 'pref-text' } = {}) {
  const input = el('input', className);
  input.type = 'text';
  input.value = value === undefined || value === null ? '' : String(value);
  input.setAttribute('autocomplete', 'off');
  input.spellcheck = false;
  if (maxLength) input.maxLength = maxLength;
  if (placeholder) input.placeholder = placeholder;
  return input;
}

// A number field: typed characters other than digits are refused with the range hint; pasted
// text passes and is read by the tab's rules. `format` rewrites it when the field is left.
export function numberField(value, { min, max, unit, format } = {}) {
  const input = textField(value, { className: 'pref-number' });
  input.setAttribute('inputmode', 'numeric');
  input.setAttribute('data-input-hint', numberHintText(min, max));
  attachFilteredInputHint(input, { validKeyPattern: /^[0-9]$/, validInputPattern: /^[0-9]*$/ });
  if (typeof format === 'function') {
    input.addEventListener('blur', () => {
      input.value = format(input.value);
      hideInputHint(input);
    });
  }
  const wrap = el('span', 'pref-number-wrap');
  wrap.appendChild(input);
  if (unit) wrap.appendChild(el('span', 'pref-unit', unit));
  return { input, node: wrap };
}

export function checkbox(label, checked) {
  const wrap = el('label', 'pref-check');
  const input = el('input');
  input.type = 'checkbox';
  input.checked = checked === true;
  wrap.append(input, el('span', '', label));
  return { input, node: wrap };
}

// options: [{value, label}]
export function select(options, value) {
  const node = el('select', 'pref-select');
  fillSelect(node, options, value);
  return node;
}

export function fillSelect(node, options, value) {
  node.replaceChildren(...options.map((option) => {
    const item = el('option', '', option.label);
    item.value = option.value;
    return item;
  }));
  node.value = value;
  if (node.value !== value && options.length) node.value = options[0].value;
}

// A select whose chosen option carries " (기본값)"; the mark moves when the choice changes.
export function defaultMarkedSelect(options, value, onChange) {
  const node = el('select', 'pref-select');
  const render = (chosen) => fillSelect(node, options.map((o) => ({
    value: o.value,
    label: o.value === chosen ? `${o.label} (기본값)` : o.label,
  })), chosen);
  render(value);
  node.addEventListener('change', () => {
    render(node.value);
    if (onChange) onChange(node.value);
  });
  node.setMarkedValue = render;
  return node;
}
