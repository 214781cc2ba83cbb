export function setRuntimeUiLanguage() {
  return undefined;
}

export function getRuntimeUiLanguage() {
  return undefined;
}

export function translateRuntimeUiText() {
  return undefined;
}

