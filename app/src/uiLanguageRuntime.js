// Current interface language and a translator for texts built at run time. The language module fills it,
// so other modules can translate without depending on the language tables.

const identity = (value) => value;

let runtimeLanguage = 'ko';
let runtimeTranslator = identity;

export function setRuntimeUiLanguage(language, translator) {
  runtimeLanguage = language === 'en' ? 'en' : 'ko';
  runtimeTranslator = typeof translator === 'function' ? translator : identity;
}

export function getRuntimeUiLanguage() {
  return runtimeLanguage;
}

export function translateRuntimeUiText(text) {
  const source = text === undefined || text === null ? '' : String(text);
  try {
    const result = runtimeTranslator(source);
    return result === undefined || result === null ? '' : String(result);
  } catch {
    return source;
  }
}
