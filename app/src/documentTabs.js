// Document tab strip: one button per open document, a close mark and a "+" button.
// (Drag reordering and the tab menu come with the tab commands.)

import { listDocuments, getActiveDocumentId } from './state.js';
import { getRuntimeUiLanguage, translateRuntimeUiText } from './uiLanguageRuntime.js';
import { localizeSystemGeneratedNewDocumentName } from './documentName.js';

let rootElement = null;
let callbacks = {};
let languageListenerInstalled = false;

function language() {
  try {
    return getRuntimeUiLanguage() === 'en' ? 'en' : 'ko';
  } catch {
    return 'ko';
  }
}

export function documentTabTitle(doc) {
  let name = doc && typeof doc.currentFileName === 'string' ? doc.currentFileName : '';
  if (name && doc.systemGeneratedName && !doc.currentFilePath) {
    try {
      name = localizeSystemGeneratedNewDocumentName(name, language());
    } catch {
      // keep the stored name
    }
  }
  if (!name) name = translateRuntimeUiText('새 문서');
  return (doc && doc.dirty ? '*' : '') + name;
}

function call(name, ...args) {
  const fn = callbacks[name];
  if (typeof fn === 'function') return fn(...args);
  return undefined;
}

export function initDocumentTabs({
  rootElement: element,
  activateDocument,
  closeDocument,
  newDocument,
  reorderDocument,
  renameDocument,
  duplicateDocument,
} = {}) {
  rootElement = element || (typeof document !== 'undefined' ? document.getElementById('documentTabs') : null);
  callbacks = { activateDocument, closeDocument, newDocument, reorderDocument, renameDocument, duplicateDocument };
  if (rootElement && !rootElement.dataset.tabsBound) {
    rootElement.dataset.tabsBound = 'true';
    rootElement.addEventListener('mousedown', (event) => {
      if (event.target.closest('.document-tab-close, .document-tab-add')) event.preventDefault();
    });
    rootElement.addEventListener('click', (event) => {
      if (event.target.closest('.document-tab-add')) {
        call('newDocument');
        return;
      }
      const tab = event.target.closest('.document-tab');
      if (!tab) return;
      if (event.target.closest('.document-tab-close')) call('closeDocument', tab.dataset.documentId);
      else call('activateDocument', tab.dataset.documentId);
    });
  }
  if (!languageListenerInstalled && typeof document !== 'undefined') {
    languageListenerInstalled = true;
    document.addEventListener('glossmith:language-changed', () => renderDocumentTabs());
  }
  renderDocumentTabs();
}

export function renderDocumentTabs() {
  const root = rootElement || (typeof document !== 'undefined' ? document.getElementById('documentTabs') : null);
  if (!root) return;
  const activeId = getActiveDocumentId();
  root.textContent = '';
  for (const doc of listDocuments()) {
    const tab = document.createElement('button');
    tab.type = 'button';
    tab.className = 'document-tab';
    if (doc.id === activeId) tab.classList.add('active');
    if (doc.dirty) tab.classList.add('dirty');
    tab.dataset.documentId = doc.id;
    const title = documentTabTitle(doc);
    tab.title = doc.currentFilePath || title;
    tab.setAttribute('data-i18n-skip', '');
    const label = document.createElement('span');
    label.className = 'document-tab-title';
    label.textContent = title;
    const close = document.createElement('span');
    close.className = 'document-tab-close';
    close.textContent = '×';
    tab.append(label, close);
    root.appendChild(tab);
  }
  const add = document.createElement('button');
  add.type = 'button';
  add.className = 'document-tab-add';
  add.title = translateRuntimeUiText('새 문서 탭 추가');
  add.textContent = '+';
  root.appendChild(add);
}
