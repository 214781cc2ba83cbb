// Bringing unsaved documents back from the host's recovery copies: at a start after the program
// ended without its exit walk, and in the page reloaded after its renderer died. Each comes back
// dirty with its text, path, name and caret, the one that was in front in front again; a copy
// older than its file on disk is offered, not applied unasked. A copy never replaces unsaved text:
// when its file's document holds some, the copy opens in a tab of its own. Every document owns at
// most one copy, so closing it without saving, or saving it, removes that copy.
import { isHostAvailable, readRecoveryDocuments, removeRecoveryDocument } from './fileApi.js';
import { showModal } from './modal.js';
import { saveOpenDocumentPaths } from './preferences.js';
import {
  closeDocument,
  createDocument,
  getActiveDocument,
  getSavedOpenDocumentPaths,
  listDocuments,
  reorderDocument,
  setActiveDocumentId,
  setDocumentText,
} from './state.js';
import { formatCount, setStatusMessage, setLastingAlert } from './statusBar.js';
import { activateDocumentInViews, refreshStatus, syncTextAreasFromState } from './syncViews.js';
import { adoptRecoveredDocument, noteRecoveryWriteStatus, startRecoveryStore } from './recoveryStore.js';
import { translateRuntimeUiText } from './uiLanguageRuntime.js';

const asObject = (value) => (value && typeof value === 'object' && !Array.isArray(value) ? value : {});

function countText(n) {
  try {
    return formatCount(n);
  } catch {
    return String(n);
  }
}

function isPristine(doc) {
  return !doc.currentFilePath && !doc.documentText && !doc.dirty;
}

function entryName(entry) {
  const info = asObject(entry.info);
  if (info.path) {
    const parts = String(info.path).split(/[\\/]/).filter(Boolean);
    return parts.length ? parts[parts.length - 1] : String(info.path);
  }
  return info.name ? String(info.name) : '새 문서';
}

// Entries the host answered, in their tab order; anything malformed is left out.
export function recoveredEntries(answer) {
  const documents = Array.isArray(asObject(answer).documents) ? answer.documents : [];
  return documents
    .filter((entry) => entry && typeof entry.key === 'string' && typeof entry.text === 'string')
    .map((entry, index) => ({ ...entry, info: asObject(entry.info), index }))
    .sort((a, b) => (Number(a.info.position) || 0) - (Number(b.info.position) || 0) || a.index - b.index);
}

async function offerOlderCopy(entry) {
  const body = document.createElement('div');
  const name = document.createElement('span');
  name.setAttribute('data-i18n-skip', '');
  name.textContent = `"${entryName(entry)}"`;  // a file's name is text, never markup
  const rest = document.createElement('span');
  rest.textContent = ': 복구본을 만든 뒤에 디스크의 파일이 바뀌었습니다. 복구본을 열까요?';
  body.append(name, rest);
  return showModal({
    title: '복구본 확인',
    body,
    buttons: [
      { text: '복구본 열기', value: 'apply', default: true, shortcutKey: 'y' },
      { text: '복구본 버리기', value: 'discard', shortcutKey: 'n' },
      { text: '나중에', value: 'later', shortcutKey: 'c' },
    ],
    soundOnOpen: true,
  });
}

function caretInto(doc, caret) {
  const c = asObject(caret);
  const selection = asObject(c.selection);
  const scroll = asObject(c.scroll);
  doc.activeView = c.view === 'code' ? 'code' : 'editor';
  doc.selection = { code: selection.code || null, editor: selection.editor || null };
  doc.scroll = {
    code: scroll.code || { top: 0, left: 0 },
    editor: scroll.editor || { top: 0, left: 0 },
  };
}

// The document the copy belongs to: an open one with its path (reopened as saved on disk) takes
// the copy's text, else a new one is made under the copy's key. An open one that holds unsaved
// text keeps it: the copy then opens in a new tab without the path, named after the file.
function applyEntry(entry) {
  const info = entry.info;
  const path = typeof info.path === 'string' && info.path ? info.path : null;
  const activeId = getActiveDocument().id;
  let doc = path ? listDocuments().find((d) => d.currentFilePath === path) : null;
  if (doc && !doc.dirty) {
    setDocumentText(doc, entry.text);
    doc.dirty = true;
    doc.undoStack = [];
    doc.redoStack = [];
    doc.historyText = null;
  } else {
    const beside = !!doc;  // the file's tab holds newer unsaved text
    doc = createDocument({
      id: listDocuments().some((d) => d.id === entry.key) ? undefined : entry.key,
      content: entry.text,
      path: beside ? null : path,
      name: beside ? translateRuntimeUiText(`${entryName(entry)} (복구본)`) : path ? null : info.name,
      systemGeneratedName: beside ? false : info.generatedName === true,
      dirty: true,
      rendering: info.rendering || undefined,
      renderingExplicit: !!info.rendering,
    });
    setActiveDocumentId(activeId);  // the views still show the active one
  }
  caretInto(doc, info.caret);
  adoptRecoveredDocument(doc, entry.key, entry.text, Number(entry.sequence) || 0);
  return doc;
}

// The tab order after a restore, as ids: each restored document (`placed`: { id, position }) at
// the place its copy had among all tabs, the other documents (the files reopened as saved, which
// have no copy) filling the places between in the order they have now.
export function restoredTabOrder(ids, placed) {
  const at = placed
    .filter((p) => Number.isInteger(p.position) && p.position >= 0 && ids.includes(p.id))
    .sort((a, b) => a.position - b.position);
  const placedIds = new Set(at.map((p) => p.id));
  const others = ids.filter((id) => !placedIds.has(id));
  const order = [];
  let next = 0;
  for (const p of at) {
    while (order.length < p.position && next < others.length) order.push(others[next++]);
    order.push(p.id);
  }
  return order.concat(others.slice(next));
}

function putInTabOrder(restored) {
  const ids = listDocuments().map((d) => d.id);
  const order = restoredTabOrder(ids, restored.map((r) => ({ id: r.doc.id, position: Number(r.entry.info.position) })));
  if (order.every((id, i) => id === ids[i])) return;
  for (const id of order) reorderDocument(id, null);
}

// The document to put in front: the one that was in front when the copies were made, else the one
// written last; ties go to the later tab.
export function frontEntryIndex(entries) {
  let best = -1;
  const rank = (entry) => [entry.info && entry.info.active === true ? 1 : 0, Number(entry.savedAt) || 0];
  entries.forEach((entry, index) => {
    if (best < 0) {
      best = index;
      return;
    }
    const [a, t] = rank(entry);
    const [ba, bt] = rank(entries[best]);
    if (a > ba || (a === ba && t >= bt)) best = index;
  });
  return best;
}

function show(target, message) {
  const active = getActiveDocument();
  if (target.id !== active.id) {
    activateDocumentInViews(target.id, message);
    return;
  }
  // the active document's views are filled anew; its stored caret comes back as a pending one
  const selection = target.selection || {};
  target.pendingRestoreSelection = {
    rawCode: target.documentText,
    activeView: target.activeView,
    codeSelection: selection.code || null,
    editorSelection: selection.editor || null,
    codeScroll: null,
    editorScroll: null,
  };
  syncTextAreasFromState(message);
}

// Brings the entries back at once, the one typed in last in front, and says so. `inTabOrder`: the
// tabs take the order the copies had (at a start; a copy opened later goes last).
function bringBack(entries, { inTabOrder = false } = {}) {
  const pristine = listDocuments().length === 1 && isPristine(listDocuments()[0]) ? listDocuments()[0] : null;
  const restored = entries.map((entry) => ({ entry, doc: applyEntry(entry) }));
  if (restored.length === 0) return 0;
  const latest = restored[frontEntryIndex(entries)];
  const message = `저장하지 않은 문서 ${countText(restored.length)}개를 복구했습니다`;
  show(latest.doc, message);
  if (pristine && !restored.some((r) => r.doc === pristine) && isPristine(pristine)) closeDocument(pristine.id);
  if (inTabOrder) putInTabOrder(restored);
  Promise.resolve()
    .then(() => saveOpenDocumentPaths(getSavedOpenDocumentPaths()))
    .catch((error) => console.warn('open document list not stored', error));
  refreshStatus(message);
  setStatusMessage(message, { type: 'warning', timeout: 8000 });
  return restored.length;
}

// Copies older than their files, one question each; a copy left for later stays with the host.
async function offerOlderCopies(entries) {
  for (const entry of entries) {
    const choice = await offerOlderCopy(entry);
    if (choice === 'apply') bringBack([entry]);
    else if (choice === 'discard') {
      removeRecoveryDocument(entry.key).catch((error) => console.warn('recovery copy not removed', error));
    }
  }
}

function whenPageReady(task) {
  const root = typeof document !== 'undefined' ? document.documentElement : null;
  if (!root || root.dataset.pageReady === 'true' || typeof window === 'undefined') {
    task();
    return;
  }
  window.addEventListener('glsm-page-ready', () => task(), { once: true });
}

// Answers how many documents came back at once; the copies to be offered are asked about once the
// page is up (the start does not wait for an answer).
export async function restoreRecoveredDocuments() {
  if (!isHostAvailable()) return 0;
  let answer;
  try {
    answer = await readRecoveryDocuments();
  } catch {
    answer = null;  // a host without the store
  }
  if (!answer || typeof answer !== 'object') return 0;
  if (typeof answer.keptElsewhere === 'string') {
    // another running instance has the folder: this window keeps no copies, and says so for as
    // long as it runs (the warning outlasts later keys and commands)
    setLastingAlert('recovery-kept-elsewhere',
      `이 창은 복구 파일을 남기지 않습니다: 실행 중인 다른 창이 ${answer.keptElsewhere} 폴더를 쓰고 있습니다`, { type: 'warning' });
    return 0;
  }
  startRecoveryStore(true);
  if (typeof answer.writeFailure === 'string') noteRecoveryWriteStatus({ failing: true, message: answer.writeFailure });
  const entries = recoveredEntries(answer);
  const restored = bringBack(entries.filter((entry) => !entry.fileNewer), { inTabOrder: true });
  const offered = entries.filter((entry) => entry.fileNewer);
  if (offered.length > 0) whenPageReady(() => offerOlderCopies(offered).catch((error) => console.warn('recovery offer failed', error)));
  const unreadable = Array.isArray(answer.unreadable) ? answer.unreadable.length : 0;
  if (unreadable > 0) {
    setStatusMessage(`복구 파일 ${countText(unreadable)}개를 읽지 못해 건너뛰었습니다 (파일은 그대로 둡니다)`, {
      type: 'warning',
      sticky: true,
    });
  }
  return restored;
}
