export function showModal() {
  return undefined;
}

export function showInputModal() {
  return undefined;
}

export function showConfirmModal() {
  return undefined;
}

export function showAlertModal() {
  return undefined;
}

export function hasBlockingModal() {
  return undefined;
}

export function pokeTopModal() {
  return undefined;
}

