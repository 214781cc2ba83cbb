export const DEFAULT_NEW_DOCUMENT_PREFIX_KO = '새 문서 ';
export const DEFAULT_NEW_DOCUMENT_PREFIX_EN = 'New ';
export const LEGACY_NEW_DOCUMENT_PREFIX_EN = 'New Document ';
export function localizedDefaultNewDocumentPrefix(language) { return language === 'en' ? 'New ' : '새 문서 '; }
export function isSystemDefaultNewDocumentPrefix() { return false; }
export function isSystemGeneratedNewDocumentName() { return false; }
export function localizeSystemGeneratedNewDocumentName(name) { return name; }
