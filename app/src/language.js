// Interface language. Until the language tables are built, Korean (the source language) is always shown;
// the runtime hook and the page-wide event are in place so that their listeners work already.
import { setRuntimeUiLanguage } from './uiLanguageRuntime.js';
import { isHostAvailable, setNativeUiLanguage } from './fileApi.js';

let activeLanguage = 'ko';

function normalizeLanguage(value) {
  const code = String(value === undefined || value === null ? '' : value).toLowerCase();
  return code === 'en' ? 'en' : 'ko';
}

function announce() {
  if (typeof document === 'undefined') return;
  document.documentElement.lang = activeLanguage;
  document.documentElement.dataset.uiLanguage = activeLanguage;
  document.dispatchEvent(new CustomEvent('glossmith:language-changed', { detail: { language: activeLanguage } }));
}

async function tellHost() {
  if (!isHostAvailable()) return;
  try {
    await setNativeUiLanguage(activeLanguage);
  } catch (error) {
    console.warn('native language sync failed', error);
  }
}

export function getUiLanguage() {
  return activeLanguage;
}

export function translateUiText(value) {
  return value === undefined || value === null ? '' : String(value);
}

export function getLocalizedHelpText() {
  return '';
}

export function applyCurrentLanguage() {}

export async function initLanguage() {
  activeLanguage = 'ko';
  setRuntimeUiLanguage(activeLanguage, translateUiText);
  await tellHost();
  announce();
}

export async function setUiLanguage(language) {
  const wanted = normalizeLanguage(language);
  if (wanted !== 'ko') throw new Error(`language asset load failed: ${wanted}`);
  return activeLanguage;
}
