// Interface language. Every text is written in Korean where it is produced; the English interface is
// made when drawn: a page pass and an observer translate text nodes and a few attributes, remember each
// node's Korean source and so switch back losslessly.
import { setRuntimeUiLanguage } from './uiLanguageRuntime.js';
import { isHostAvailable, setNativeUiLanguage } from './fileApi.js';
import { getPreferences, setPreferences } from './preferences.js';

export const LANGUAGE_PACK_FORMAT = 'GLS_LANGUAGE_V1';
export const LANGUAGE_PACK_PATHS = Object.freeze({ ko: './assets/Korean.lng', en: './assets/English.lng' });
export const TRANSLATED_ATTRIBUTES = Object.freeze(['title', 'aria-label', 'placeholder', 'data-tooltip', 'data-tip', 'data-input-hint']);
// Document texts, file names, paths and tab titles are never translated.
export const SKIPPED_SELECTOR = [
  'script', 'style', 'textarea', 'code', 'pre', '[data-i18n-skip]', '.recent-item-name', '.recent-item-path',
  '.document-tab', '.document-tab-title', '.editor-file-name', '.recent-open-button', '.recent-item-row',
  '.editor-color-wrap', '.editor-line-gutter',
].join(',');

const HANGUL = /[\uAC00-\uD7A3]/;
const BROAD_PARTS = ['(.+)', '(.*)', '[\\s\\S]+'];

const DOCUMENT_VALUES = {
  ko: { title: '퀼마크', dropText: '"파일을 놓으면 열기"', largeSuffix: '"  (대용량 모드)"' },
  en: { title: 'Quillmark', dropText: '"Drop File to Open"', largeSuffix: '"  (Large-File Mode)"' },
};

const hasOwn = (object, key) => Object.prototype.hasOwnProperty.call(object, key);
const hasDocument = () => typeof document !== 'undefined' && !!document.documentElement;

export function normalizeUiLanguageCode(value) {
  const code = String(value === undefined || value === null ? '' : value).toLowerCase();
  return code === 'en' ? 'en' : 'ko';
}

// ---------------------------------------------------------------------------------------------
// Compiled tables

function countOccurrences(text, part) {
  let count = 0;
  for (let at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + part.length)) count += 1;
  return count;
}

// "\1" style group references become "$1".
export function normalizePatternReplacement(replacement) {
  return String(replacement).replace(/\\+([1-9][0-9]*)/g, (whole, number) => `$${number}`);
}

// Expands $N from the match; a group that took no part gives ''. As in String.prototype.replace, a
// two-digit reference counts only when that group exists, else its first digit is the group.
function expandReplacement(replacement, match) {
  const groups = match.length - 1;
  return replacement.replace(/\$([1-9][0-9]?)/g, (whole, digits) => {
    let number = Number(digits);
    let rest = '';
    if (number > groups && digits.length > 1) {
      number = Number(digits[0]);
      rest = digits.slice(1);
    }
    if (number > groups) return whole;
    return (match[number] === undefined ? '' : match[number]) + rest;
  });
}

export function compileLanguagePack(pack) {
  const source = pack && typeof pack === 'object' ? pack : {};
  const strings = source.strings && typeof source.strings === 'object' && !Array.isArray(source.strings) ? source.strings : {};
  const replacements = (Array.isArray(source.replacements) ? source.replacements : [])
    .filter((row) => Array.isArray(row) && row.length >= 2 && String(row[0]) !== '')
    .map((row) => [String(row[0]), String(row[1])])
    .sort((a, b) => b[0].length - a[0].length);
  const patterns = [];
  (Array.isArray(source.patterns) ? source.patterns : []).forEach((row, order) => {
    if (!Array.isArray(row) || row.length < 2) return;
    const expression = String(row[0]);
    let regex;
    try {
      regex = new RegExp(expression, 'u');
    } catch {
      return;
    }
    patterns.push({
      expression,
      regex,
      replacement: normalizePatternReplacement(row[1]),
      broad: BROAD_PARTS.reduce((sum, part) => sum + countOccurrences(expression, part), 0),
      alternatives: countOccurrences(expression, '|'),
      order,
    });
  });
  patterns.sort((a, b) => a.broad - b.broad || a.alternatives - b.alternatives
    || b.expression.length - a.expression.length || a.order - b.order);
  return { ...source, strings, patterns, replacements };
}

function tidyBlanks(text) {
  return text
    .replace(/[ \t]+(?=[,.:;!?%)])/g, '')
    .replace(/\([ \t]+/g, '(')
    .replace(/[ \t]{2,}/g, ' ')
    .trim();
}

// Translation of one text by a compiled table; the text's outer white space is kept.
export function translateWithPack(compiled, value) {
  const source = value === undefined || value === null ? '' : String(value);
  if (!compiled || source === '' || !HANGUL.test(source)) return source;
  const trimmed = source.trim();
  if (trimmed === '') return source;
  let result = null;
  if (hasOwn(compiled.strings, trimmed) && typeof compiled.strings[trimmed] === 'string') {
    result = compiled.strings[trimmed];
  }
  if (result === null) {
    for (const pattern of compiled.patterns) {
      const match = pattern.regex.exec(trimmed);
      if (!match) continue;
      result = trimmed.slice(0, match.index) + expandReplacement(pattern.replacement, match)
        + trimmed.slice(match.index + match[0].length);
      break;
    }
  }
  if (result === null) {
    let text = trimmed;
    for (const [fragment, translation] of compiled.replacements) {
      if (text.includes(fragment)) text = text.split(fragment).join(translation);
    }
    result = tidyBlanks(text);
  }
  const lead = source.slice(0, source.length - source.trimStart().length);
  const trail = source.slice(source.trimEnd().length);
  return lead + result + trail;
}

// ---------------------------------------------------------------------------------------------
// Module state

let activeLanguage = 'ko';
const packs = {};
let observer = null;
let passRunning = false;
let textRecords = new WeakMap();
let attributeRecords = new WeakMap();

export async function loadPack(code) {
  const language = normalizeUiLanguageCode(code);
  if (packs[language]) return packs[language];
  const response = await fetch(LANGUAGE_PACK_PATHS[language], { cache: 'no-cache' });
  if (!response.ok) throw new Error(`language asset load failed: ${language} (${response.status})`);
  const pack = JSON.parse(await response.text());
  if (!pack || typeof pack !== 'object' || pack.format !== LANGUAGE_PACK_FORMAT || pack.code !== language) {
    throw new Error(`invalid language asset: ${language}`);
  }
  packs[language] = compileLanguagePack(pack);
  return packs[language];
}

export function getUiLanguage() {
  return activeLanguage;
}

export function translateUiText(value, language = activeLanguage) {
  const code = normalizeUiLanguageCode(language);
  const source = value === undefined || value === null ? '' : String(value);
  if (code === 'ko' || !packs[code]) return source;
  return translateWithPack(packs[code], source);
}

function helpOf(pack) {
  return pack && typeof pack.help === 'string' && pack.help.trim() !== '' ? pack.help : '';
}

export function getLocalizedHelpText() {
  return helpOf(packs[activeLanguage]) || helpOf(packs.ko) || '';
}

// ---------------------------------------------------------------------------------------------
// Page translation

function isSkippedElement(element) {
  return !!element && typeof element.closest === 'function' && !!element.closest(SKIPPED_SELECTOR);
}

function nextRendering(records, key, current) {
  let record = records.get(key);
  if (!record || current !== record.lastRendered) {
    // A text without Hangul that was never translated needs no record.
    if (!record && !HANGUL.test(current)) return null;
    record = { source: current, lastRendered: current };
    records.set(key, record);
  }
  record.lastRendered = translateUiText(record.source);
  return record.lastRendered;
}

function translateTextNode(node) {
  const parent = node.parentElement;
  if (!parent || isSkippedElement(parent)) return;
  const current = node.nodeValue;
  const next = nextRendering(textRecords, node, current);
  if (next !== null && next !== current) node.nodeValue = next;
}

function translateAttribute(element, name) {
  if (!element.hasAttribute(name)) return;
  let records = attributeRecords.get(element);
  if (!records) {
    records = new Map();
    attributeRecords.set(element, records);
  }
  const current = element.getAttribute(name);
  const next = nextRendering(records, name, current);
  if (next !== null && next !== current) element.setAttribute(name, next);
}

function translateAttributes(element) {
  for (const name of TRANSLATED_ATTRIBUTES) translateAttribute(element, name);
}

function translateSubtree(root) {
  if (!root) return;
  if (root.nodeType === 3) {
    translateTextNode(root);
    return;
  }
  if (root.nodeType !== 1 || isSkippedElement(root)) return;
  translateAttributes(root);
  const walker = document.createTreeWalker(root, 1 | 4, {
    acceptNode: (node) => (node.nodeType === 1 && node.matches(SKIPPED_SELECTOR) ? 2 : 1),
  });
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.nodeType === 1) translateAttributes(node);
    else translateTextNode(node);
  }
}

function setDocumentValues() {
  const root = document.documentElement;
  const values = DOCUMENT_VALUES[activeLanguage];
  root.lang = activeLanguage;
  document.title = values.title;
  root.dataset.uiLanguage = activeLanguage;
  root.style.setProperty('--drop-open-text', values.dropText);
  root.style.setProperty('--large-mode-suffix', values.largeSuffix);
}

// The language items are fixed markup: found once (again only when they left the page).
let languageItems = [];
function updateLanguageMenuChecks() {
  if (!hasDocument()) return;
  if (!languageItems.length || !languageItems[0].isConnected) {
    languageItems = Array.from(document.querySelectorAll('[data-language-code]'));
  }
  for (const item of languageItems) {
    const current = item.dataset.languageCode === activeLanguage;
    item.classList.toggle('current-language', current);
    item.setAttribute('aria-checked', current ? 'true' : 'false');
  }
}

export function applyCurrentLanguage(root = hasDocument() ? document.documentElement : null) {
  if (passRunning || !hasDocument()) return;
  passRunning = true;
  try {
    setDocumentValues();
    translateSubtree(root);
    updateLanguageMenuChecks();
  } finally {
    passRunning = false;
  }
}

function onMutations(mutations) {
  if (passRunning) return;
  passRunning = true;
  try {
    for (const mutation of mutations) {
      if (mutation.type === 'characterData') translateTextNode(mutation.target);
      else if (mutation.type === 'attributes') {
        if (!isSkippedElement(mutation.target)) translateAttribute(mutation.target, mutation.attributeName);
      } else if (mutation.addedNodes.length && !isSkippedElement(mutation.target)) {
        // one look at the parent covers every node added to a skipped region (the colour layer repaints often)
        for (const node of mutation.addedNodes) translateSubtree(node);
      }
    }
    updateLanguageMenuChecks();
  } finally {
    passRunning = false;
  }
}

function startObserver() {
  if (observer || !hasDocument() || typeof MutationObserver === 'undefined') return;
  observer = new MutationObserver(onMutations);
  observer.observe(document.documentElement, {
    subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: [...TRANSLATED_ATTRIBUTES],
  });
}

// ---------------------------------------------------------------------------------------------
// Start-up and switching

async function tellHost() {
  if (!isHostAvailable()) return;
  try {
    await setNativeUiLanguage(activeLanguage);
  } catch (error) {
    console.warn('native language sync failed', error);
  }
}

function installRuntimeTranslator() {
  const language = activeLanguage;
  setRuntimeUiLanguage(language, (value) => translateUiText(value, language));
}

function announce() {
  if (!hasDocument()) return;
  document.dispatchEvent(new CustomEvent('glossmith:language-changed', { detail: { language: activeLanguage } }));
}

export async function initLanguage() {
  try {
    await loadPack('ko');
  } catch (error) {
    console.warn('Korean language asset initialization failed; source UI remains available', error);
  }
  const wanted = normalizeUiLanguageCode(getPreferences().uiLanguage);
  let english = false;
  if (wanted === 'en') {
    try {
      await loadPack('en');
      english = true;
    } catch (error) {
      console.warn('English language asset initialization failed; falling back to Korean', error);
      setPreferences({ uiLanguage: 'ko' });
    }
  } else {
    loadPack('en').catch((error) => console.warn('English language asset preload failed', error));
  }
  activeLanguage = english ? 'en' : 'ko';
  installRuntimeTranslator();
  applyCurrentLanguage();
  startObserver();
  await tellHost();
  announce();
}

export async function setUiLanguage(language) {
  const wanted = normalizeUiLanguageCode(language);
  if (wanted === activeLanguage) {
    updateLanguageMenuChecks();
    return activeLanguage;
  }
  if (wanted === 'ko') {
    // Korean is the source language: a broken Korean table must not keep the page in English.
    await loadPack('ko').catch((error) => console.warn('Korean language asset load failed', error));
  } else {
    await loadPack(wanted);
  }
  activeLanguage = wanted;
  installRuntimeTranslator();
  applyCurrentLanguage();
  await tellHost();
  setPreferences({ uiLanguage: wanted });
  announce();
  return activeLanguage;
}

// Forgets loaded tables and node records (tests start each case from a fresh page state).
export function resetLanguageStateForTests() {
  activeLanguage = 'ko';
  for (const key of Object.keys(packs)) delete packs[key];
  if (observer) observer.disconnect();
  observer = null;
  passRunning = false;
  textRecords = new WeakMap();
  attributeRecords = new WeakMap();
  setRuntimeUiLanguage('ko', (value) => value);
}
