export function sanitizeDigits() {
  return undefined;
}

export function attachFilteredInputHint() {
  return undefined;
}

export function attachDigitInput() {
  return undefined;
}

export function showInputHint() {
  return undefined;
}

export function hideInputHint() {
  return undefined;
}

