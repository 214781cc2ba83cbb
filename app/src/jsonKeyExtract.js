// Language keys of JSON key extraction. The scanner and the document builder are completed with the
// extraction feature.

export const JSON_KEY_EXTRACT_LANGUAGES = Object.freeze([
  'koKR', 'enUS', 'zhTW', 'deDE', 'esES', 'frFR', 'itIT', 'plPL', 'esMX', 'jaJP', 'ptBR', 'ruRU', 'zhCN',
]);

export const DEFAULT_JSON_KEY_EXTRACT_LANGUAGE = 'koKR';

export function normalizeJsonKeyExtractLanguage(value) {
  const text = value === undefined || value === null ? '' : String(value).trim();
  return JSON_KEY_EXTRACT_LANGUAGES.includes(text) ? text : DEFAULT_JSON_KEY_EXTRACT_LANGUAGE;
}

function escapeOptionText(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

export function jsonKeyExtractLanguageOptionsHtml({ selected, defaultLanguage } = {}) {
  const chosen = normalizeJsonKeyExtractLanguage(selected);
  const fallback = normalizeJsonKeyExtractLanguage(defaultLanguage);
  return JSON_KEY_EXTRACT_LANGUAGES.map((key) => {
    const label = key === fallback ? `${key} (기본값)` : key;
    const sel = key === chosen ? ' selected' : '';
    return `<option value="${escapeOptionText(key)}"${sel}>${escapeOptionText(label)}</option>`;
  }).join('');
}

export function extractJsonKeyValues() {
  return [];
}

export function buildExtractedDocumentText() {
  return '';
}

export function openJsonKeyExtractDialog() {
  return null;
}
