export function registerBlockingModal() {
  return undefined;
}

export function focusTopBlockingModal() {
  return undefined;
}

export function hasActiveBlockingModal() {
  return undefined;
}

