// Tab commands: activate, reorder, close, rename and duplicate.

import { showInputModal } from '../modal.js';
import {
  closeDocument,
  createDocument,
  getActiveDocument,
  listDocuments,
  reorderDocument,
} from '../state.js';
import { setStatusMessage } from '../statusBar.js';
import {
  activateDocumentInViews,
  focusActiveDocumentTextArea,
  refreshStatus,
  saveActiveDocumentViewState,
  syncTextAreasFromState,
} from '../syncViews.js';
import { translateRuntimeUiText } from '../uiLanguageRuntime.js';
import {
  UNTITLED_LABEL,
  displayNameFromInput,
  localizedDocumentName,
  makeNewDocumentName,
  sanitizeBaseName,
  setDocumentTabName,
} from './documentNames.js';
import {
  confirmSaveOrDiscardActiveDocument,
  ensureActiveUntitledDocumentName,
  saveFileAs,
} from './openSave.js';
import { persistOpenDocuments } from './support.js';

export function findDocument(id) {
  return listDocuments().find((doc) => doc.id === id) || null;
}

export function activateDocumentTab(id) {
  if (!findDocument(id)) return false;
  saveActiveDocumentViewState();
  const ok = activateDocumentInViews(id, '문서 탭 전환');
  persistOpenDocuments();
  // as with Ctrl+PageDown, the next key goes to the document the tab brought to the front
  try {
    focusActiveDocumentTextArea();
  } catch {
    // focusing is a courtesy
  }
  return ok;
}

export function activateAdjacentDocumentTab(delta = 1) {
  const docs = listDocuments();
  if (docs.length <= 1) return false;
  saveActiveDocumentViewState();
  const activeId = getActiveDocument().id;
  let index = docs.findIndex((doc) => doc.id === activeId);
  if (index < 0) index = 0;
  const step = Number(delta) < 0 ? -1 : 1;
  const next = docs[(index + step + docs.length) % docs.length];
  activateDocumentInViews(next.id, '문서 탭 전환');
  try {
    focusActiveDocumentTextArea();
  } catch {
    // focusing is a courtesy
  }
  return true;
}

export function reorderDocumentTabs(id, beforeId = null) {
  saveActiveDocumentViewState();
  const moved = reorderDocument(id, beforeId || null);
  if (!moved) return false;
  persistOpenDocuments();
  syncTextAreasFromState('문서 탭 순서 변경');
  return true;
}

async function closeDocumentWithQuestion(doc, { switchLabel, cancelLabel, doneLabel }) {
  const previousId = getActiveDocument().id;
  let switched = false;
  if (doc.dirty) {
    if (doc.id !== previousId) {
      saveActiveDocumentViewState();
      activateDocumentInViews(doc.id, switchLabel);
      switched = true;
    }
    const answer = await confirmSaveOrDiscardActiveDocument();
    if (answer === 'cancel') {
      if (switched && findDocument(previousId)) activateDocumentInViews(previousId, cancelLabel);
      return false;
    }
  }
  closeDocument(doc.id);
  ensureActiveUntitledDocumentName();
  syncTextAreasFromState(doneLabel);
  persistOpenDocuments();
  refreshStatus(doneLabel);
  return true;
}

export async function closeDocumentTab(id) {
  const doc = findDocument(id);
  if (!doc) return false;
  return closeDocumentWithQuestion(doc, {
    switchLabel: '닫을 문서 확인',
    cancelLabel: '문서 탭 전환 취소',
    doneLabel: '문서 탭 닫기',
  });
}

export async function closeCurrentFile() {
  const doc = getActiveDocument();
  if (listDocuments().length === 1 && !doc.currentFilePath && !doc.documentText) {
    setStatusMessage('닫을 현재 문서 없음');
    return false;
  }
  return closeDocumentWithQuestion(doc, {
    switchLabel: '닫을 문서 확인',
    cancelLabel: '문서 탭 전환 취소',
    doneLabel: '현재 문서 닫기',
  });
}

export async function renameDocumentTab(id) {
  const doc = findDocument(id);
  if (!doc) return false;
  if (doc.currentFilePath) {
    if (getActiveDocument().id !== doc.id) {
      saveActiveDocumentViewState();
      activateDocumentInViews(doc.id, '문서명 변경');
    }
    return saveFileAs();
  }
  const current = displayNameFromInput(localizedDocumentName(doc) || makeNewDocumentName());
  const typed = await showInputModal({
    title: '(문서명 변경)',
    label: '문서명',
    placeholder: '문서명',
    defaultValue: current,
    maxLength: 90,
  });
  if (typed === null || typed === undefined) {
    setStatusMessage('문서명 변경 취소');
    return false;
  }
  setDocumentTabName(doc, typed);
  refreshStatus('문서명 변경');
  persistOpenDocuments();
  return true;
}

export async function duplicateDocumentTab(id) {
  const source = findDocument(id);
  if (!source) return false;
  saveActiveDocumentViewState();
  const shown = displayNameFromInput(localizedDocumentName(source) || translateRuntimeUiText(UNTITLED_LABEL));
  const typed = await showInputModal({
    title: '(복제할 문서명)',
    label: '복제할 문서명',
    placeholder: '복제할 문서명',
    defaultValue: sanitizeBaseName(shown + translateRuntimeUiText(' - 복제')),
    maxLength: 90,
  });
  if (typed === null || typed === undefined) {
    setStatusMessage('문서 복제 취소');
    return false;
  }
  const doc = createDocument({
    content: source.documentText,
    name: sanitizeBaseName(displayNameFromInput(typed)),
    dirty: true,
    activeView: source.activeView,
    rendering: source.rendering,
    renderingExplicit: !!source.renderingExplicit,
    systemGeneratedName: false,
  });
  // the copy starts where its source stood (the saved state above holds the shown document's)
  const copy = (part) => (part && typeof part === 'object' ? { ...part } : null);
  const selection = source.selection || {};
  const scroll = source.scroll || {};
  doc.selection = { code: copy(selection.code), editor: copy(selection.editor) };
  doc.scroll = { code: copy(scroll.code) || { top: 0, left: 0 }, editor: copy(scroll.editor) || { top: 0, left: 0 } };
  activateDocumentInViews(doc.id, '문서 복제');
  syncTextAreasFromState('문서 복제');
  persistOpenDocuments();
  try {
    focusActiveDocumentTextArea();
  } catch {
    // focusing is a courtesy
  }
  return true;
}
