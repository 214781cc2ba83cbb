export function createFloatingWindow() {
  return undefined;
}

export function closeFloatingWindow() {
  return undefined;
}

export function focusFloatingWindow() {
  return undefined;
}

export function hasFloatingWindow() {
  return undefined;
}

export function pokeActiveFloatingWindow() {
  return undefined;
}

export function setFloatingWindowInactive() {
  return undefined;
}

export function setFloatingInactiveOpacity() {
  return undefined;
}

export function attachFloatingOpacityControl() {
  return undefined;
}

