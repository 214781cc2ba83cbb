export function showProgressOverlay() {
  return undefined;
}

