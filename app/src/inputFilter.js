// Form fields limited to certain characters, with an inline hint that appears without moving the layout.

const hints = new WeakMap();
const NAVIGATION_KEYS = new Set([
  'Backspace', 'Delete', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'Tab', 'Enter', 'Escape',
]);
const DEFAULT_DIGIT_HINT = '숫자만 입력할 수 있습니다.';

export function sanitizeDigits(value, maxLength) {
  let digits = String(value === undefined || value === null ? '' : value).replace(/[^0-9]/g, '');
  const limit = Number(maxLength);
  if (maxLength !== undefined && maxLength !== null && Number.isFinite(limit) && limit >= 0) {
    digits = digits.slice(0, Math.floor(limit));
  }
  return digits;
}

function hintText(input) {
  return input.getAttribute('data-input-hint') || '';
}

function placeHint(input, hint) {
  const wrapper = input.closest('.input-with-unit');
  if (wrapper) {
    wrapper.appendChild(hint);
    return;
  }
  const row = input.closest('.input-unit-row, .fr-combo, .goto-line-combo');
  const anchor = row || input;
  if (anchor.parentNode) anchor.parentNode.insertBefore(hint, anchor.nextSibling);
}

function ensureHint(input) {
  let hint = hints.get(input);
  if (hint) return hint;
  hint = document.createElement('span');
  hint.className = 'input-inline-hint';
  hint.setAttribute('role', 'status');
  hint.setAttribute('aria-live', 'polite');
  const sign = document.createElement('span');
  sign.className = 'input-inline-hint-sign';
  sign.textContent = '⚠';
  const text = document.createElement('span');
  text.className = 'input-inline-hint-text';
  text.textContent = hintText(input);
  hint.append(sign, ' ', text);
  hints.set(input, hint);
  placeHint(input, hint);
  return hint;
}

export function getInputHint(input) {
  return input ? hints.get(input) || null : null;
}

export function showInputHint(input) {
  if (!input) return;
  const hint = ensureHint(input);
  const text = hint.querySelector('.input-inline-hint-text');
  const wanted = hintText(input);
  if (text && text.textContent !== wanted) text.textContent = wanted;
  if (!hint.isConnected) placeHint(input, hint);
  hint.classList.add('visible');
}

export function hideInputHint(input) {
  const hint = input ? hints.get(input) : null;
  if (hint) hint.classList.remove('visible');
}

function isPassKey(event) {
  if (event.ctrlKey || event.metaKey || event.altKey) return true;
  if (NAVIGATION_KEYS.has(event.key)) return true;
  return typeof event.key !== 'string' || event.key.length !== 1;
}

// sanitize(input) either returns the wanted value (a text) or true when it changed the field itself.
function runSanitizer(input, sanitize) {
  const before = input.value;
  const result = sanitize(input);
  if (typeof result === 'string') {
    if (result !== before) {
      input.value = result;
      return true;
    }
    return false;
  }
  return result === true || input.value !== before;
}

export function attachFilteredInputHint(input, { validKeyPattern, validInputPattern, sanitize } = {}) {
  if (!input) return null;
  const hint = ensureHint(input);
  const test = (pattern, text) => {
    if (!pattern) return true;
    pattern.lastIndex = 0;
    return pattern.test(text);
  };
  const onKeyDown = (event) => {
    if (isPassKey(event) || event.isComposing) return;
    if (!test(validKeyPattern, event.key)) {
      event.preventDefault();
      showInputHint(input);
    } else {
      hideInputHint(input);
    }
  };
  const onBeforeInput = (event) => {
    const type = event.inputType || '';
    if (type === 'insertFromPaste' || type === 'insertFromDrop') return;
    if (event.data === null || event.data === undefined) return;
    if (!test(validInputPattern, event.data)) {
      if (event.cancelable) event.preventDefault();
      showInputHint(input);
    } else {
      hideInputHint(input);
    }
  };
  const onInput = () => {
    if (typeof sanitize !== 'function') return;
    if (runSanitizer(input, sanitize)) showInputHint(input);
    else hideInputHint(input);
  };
  const onBlur = () => hideInputHint(input);
  input.addEventListener('keydown', onKeyDown);
  input.addEventListener('beforeinput', onBeforeInput);
  input.addEventListener('input', onInput);
  input.addEventListener('blur', onBlur);
  return {
    input,
    hint,
    sanitizeNow: () => (typeof sanitize === 'function' ? runSanitizer(input, sanitize) : false),
    detach() {
      input.removeEventListener('keydown', onKeyDown);
      input.removeEventListener('beforeinput', onBeforeInput);
      input.removeEventListener('input', onInput);
      input.removeEventListener('blur', onBlur);
    },
  };
}

export function attachDigitInput(input, { maxLength, allowEmpty = true, hint = DEFAULT_DIGIT_HINT } = {}) {
  if (!input) return null;
  input.type = 'text';
  input.removeAttribute('title');
  input.setAttribute('autocomplete', 'off');
  input.setAttribute('inputmode', 'numeric');
  const limit = Number(maxLength);
  const hasLimit = maxLength !== undefined && maxLength !== null && Number.isFinite(limit) && limit > 0;
  if (hasLimit) input.maxLength = Math.floor(limit);
  if (!input.getAttribute('data-input-hint')) input.setAttribute('data-input-hint', hint || DEFAULT_DIGIT_HINT);

  const sanitize = () => {
    const before = input.value;
    let next = sanitizeDigits(before, hasLimit ? limit : undefined);
    if (!next && allowEmpty === false) next = '0';
    if (next === before) return false;
    // Keep the caret after the same number of digits as before.
    const caret = typeof input.selectionStart === 'number' ? input.selectionStart : before.length;
    const digitsBefore = sanitizeDigits(before.slice(0, caret)).length;
    input.value = next;
    const position = Math.min(next.length, digitsBefore);
    try {
      input.setSelectionRange(position, position);
    } catch {
      // the field may not take a selection (not focused or detached)
    }
    return true;
  };
  const handle = attachFilteredInputHint(input, {
    validKeyPattern: /^[0-9]$/,
    validInputPattern: /^[0-9]*$/,
    sanitize,
  });
  const later = () => {
    setTimeout(() => {
      if (sanitize()) showInputHint(input);
    }, 0);
  };
  input.addEventListener('paste', later);
  input.addEventListener('drop', later);
  sanitize();
  return handle;
}
