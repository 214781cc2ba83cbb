// Generated names of untitled documents ("새 문서 1", "New 1") and their renaming when the
// interface language changes.

export const DEFAULT_NEW_DOCUMENT_PREFIX_KO = '새 문서 ';
export const DEFAULT_NEW_DOCUMENT_PREFIX_EN = 'New ';
export const LEGACY_NEW_DOCUMENT_PREFIX_EN = 'New Document ';

const PREFIXES = [DEFAULT_NEW_DOCUMENT_PREFIX_KO, DEFAULT_NEW_DOCUMENT_PREFIX_EN, LEGACY_NEW_DOCUMENT_PREFIX_EN];
const SUFFIX = /^[0-9a-z]+$/;

const isEnglish = (language) => String(language ?? '').trim().toLowerCase() === 'en';

export function localizedDefaultNewDocumentPrefix(language) {
  return isEnglish(language) ? DEFAULT_NEW_DOCUMENT_PREFIX_EN : DEFAULT_NEW_DOCUMENT_PREFIX_KO;
}

export function isSystemDefaultNewDocumentPrefix(value) {
  return typeof value === 'string' && PREFIXES.includes(value);
}

// {prefix, suffix, extension} of a generated name, or null
export function parseSystemGeneratedNewDocumentName(name) {
  if (typeof name !== 'string') return null;
  const hasExtension = /\.txt$/i.test(name);
  const stem = hasExtension ? name.slice(0, -4) : name;
  const extension = hasExtension ? name.slice(-4) : '';
  for (const prefix of PREFIXES) {
    if (stem.startsWith(prefix) && SUFFIX.test(stem.slice(prefix.length))) {
      return { prefix, suffix: stem.slice(prefix.length), extension };
    }
  }
  return null;
}

export function isSystemGeneratedNewDocumentName(name) {
  return parseSystemGeneratedNewDocumentName(name) !== null;
}

export function localizeSystemGeneratedNewDocumentName(name, language) {
  const parts = parseSystemGeneratedNewDocumentName(name);
  if (!parts) return name;
  return localizedDefaultNewDocumentPrefix(language) + parts.suffix + parts.extension;
}
