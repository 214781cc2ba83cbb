// Names of documents: untitled names, save suggestions, tab names and the pristine tab.

import { localizeSystemGeneratedNewDocumentName } from '../documentName.js';
import { listDocuments } from '../state.js';
import { TXT_SUFFIX, hasTxtExtension } from './paths.js';
import { currentLanguage, defaultPrefixFor, safePreferences } from './support.js';

export const SYSTEM_NEW_DOCUMENT_PREFIXES = Object.freeze(['새 문서 ', 'New ', 'New Document ']);
const FORBIDDEN_NAME_CHARS = /[\\/:*?"<>|]/g;
export const UNTITLED_LABEL = '새 문서';

// The prefix a new untitled document gets: the preference, unless it is blank or one of
// the system prefixes (which follow the interface language), with forbidden characters
// made harmless. Blanks, the trailing one included, stay.
export function effectiveNewDocumentPrefix(baseName, language = currentLanguage()) {
  const fallback = defaultPrefixFor(language);
  const raw = typeof baseName === 'string' ? baseName : '';
  if (!raw.trim() || SYSTEM_NEW_DOCUMENT_PREFIXES.includes(raw)) return fallback;
  const replaced = raw.replace(FORBIDDEN_NAME_CHARS, '_');
  return replaced.trim() ? replaced : fallback;
}

export function newDocumentSequenceDigits(value) {
  const n = parseInt(String(value ?? ''), 10);
  if (!Number.isFinite(n) || n === 0) return 2;
  return Math.min(4, Math.max(1, n));
}

// Name of a document as shown in the given language; '' when it has none.
export function localizedDocumentName(doc, language = currentLanguage()) {
  if (!doc) return '';
  const name = typeof doc.currentFileName === 'string' ? doc.currentFileName : '';
  if (!name) return '';
  if (doc.systemGeneratedName && !doc.currentFilePath) {
    try {
      return localizeSystemGeneratedNewDocumentName(name, language);
    } catch {
      return name;
    }
  }
  return name;
}

// First free prefix + number; names compare exactly, without a final ".txt".
export function nextNewDocumentName({ baseName, digits, language = currentLanguage(), documents = [], now = Date.now } = {}) {
  const prefix = effectiveNewDocumentPrefix(baseName, language);
  const width = newDocumentSequenceDigits(digits);
  const taken = new Set();
  for (const doc of documents) {
    const shown = localizedDocumentName(doc, language);
    if (shown) taken.add(shown.replace(TXT_SUFFIX, ''));
  }
  for (let i = 1; i <= 9999; i += 1) {
    const candidate = prefix + String(i).padStart(width, '0');
    if (!taken.has(candidate)) return candidate;
  }
  return prefix + now().toString(36);
}

export function makeNewDocumentName() {
  const prefs = safePreferences();
  return nextNewDocumentName({
    baseName: prefs.newDocumentBaseName,
    digits: prefs.newDocumentSequenceDigits,
    language: currentLanguage(),
    documents: listDocuments(),
  });
}

export function sanitizeBaseName(text, language = currentLanguage()) {
  const fallback = defaultPrefixFor(language);
  const source = text === undefined || text === null || text === '' ? fallback : String(text);
  const cleaned = source.replace(FORBIDDEN_NAME_CHARS, '_').trim();
  return cleaned || fallback.trim();
}

export function displayNameFromInput(value) {
  return String(value ?? '').replace(TXT_SUFFIX, '');
}

export function suggestedSaveName(doc, language = currentLanguage()) {
  const shown = localizedDocumentName(doc, language) || makeNewDocumentName();
  const base = sanitizeBaseName(shown, language);
  return hasTxtExtension(base) ? base : base + '.txt';
}

export function setDocumentTabName(doc, name) {
  if (!doc) return '';
  const clean = sanitizeBaseName(displayNameFromInput(name));
  doc.currentFileName = clean;
  doc.systemGeneratedName = false;
  return clean;
}

function isPristineDocument(doc) {
  return !!doc && !doc.currentFilePath && !doc.documentText && !doc.dirty;
}

// Exactly one document, without path, text or unsaved changes; its generated name does not count.
export function isPristineTab() {
  const docs = listDocuments();
  return docs.length === 1 && isPristineDocument(docs[0]);
}
