export function initStatusBar() {
  return undefined;
}

export function setStatusMessage() {
  return undefined;
}

export function setErrorMessage() {
  return undefined;
}

export function setCodeStatusMessage() {
  return undefined;
}

export function setStatusSlot() {
  return undefined;
}

export function registerStatusSlot() {
  return undefined;
}

export function setCursorLocation() {
  return undefined;
}

export function beginUserAction() {
  return undefined;
}

export function setDocumentStatus() {
  return undefined;
}

