export function focusableElements() {
  return undefined;
}

export function isVisibleElement() {
  return undefined;
}

export function trapTabInside() {
  return undefined;
}

