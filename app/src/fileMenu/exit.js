// Exit: the close request, tray hiding, the exit question and the unsaved-documents walk.

import { exitApp, hideMainWindowToTray, isHostAvailable } from '../fileApi.js';
import { showModal } from '../modal.js';
import { syncRecoveryStore } from '../recoveryStore.js';
import { closeDocument, getActiveDocument, getDirtyDocuments, listDocuments } from '../state.js';
import { setErrorMessage, setStatusMessage } from '../statusBar.js';
import {
  activateDocumentInViews,
  saveActiveDocumentViewState,
  syncTextAreasFromState,
} from '../syncViews.js';
import { askSaveChanges, ensureActiveUntitledDocumentName, saveFile } from './openSave.js';
import { showPreferences } from './recent.js';
import { errorText, hostListen, persistOpenDocuments, safePreferences } from './support.js';
import { findDocument } from './tabs.js';

let exitGuardRegistered = false;
let windowCloseInProgress = false;

function listenOrWarn(event, handler) {
  try {
    const pending = hostListen(event, handler);
    if (pending && typeof pending.catch === 'function') pending.catch((error) => console.warn(event, error));
    return !!pending;
  } catch (error) {
    console.warn(event, error);
    return false;
  }
}

export async function minimizeApplicationToTray() {
  if (!isHostAvailable()) {
    setErrorMessage('시스템 트레이는 데스크톱 앱에서만 사용할 수 있습니다.');
    return false;
  }
  persistOpenDocuments();
  try {
    await hideMainWindowToTray();
  } catch (error) {
    setErrorMessage('시스템 트레이 최소화 실패: ' + errorText(error));
    return false;
  }
  setStatusMessage('시스템 트레이로 최소화');
  return true;
}

function dirtyDocuments() {
  try {
    return getDirtyDocuments();
  } catch {
    return listDocuments().filter((doc) => doc.dirty);
  }
}

// The unsaved documents one by one, the shown one first, then in tab order. The list is read again after every
// answer: a document typed into while a save of the walk was on its way is asked about too.
export async function confirmExitWithUnsavedDocument() {
  const active = getActiveDocument();
  if (dirtyDocuments().length === 0) return true;
  const rememberedId = active.id;
  saveActiveDocumentViewState();
  for (let round = 0; ; round += 1) {
    const dirty = dirtyDocuments();
    const doc = (round === 0 && dirty.find((d) => d.id === rememberedId)) || dirty[0];
    if (!doc) break;
    activateDocumentInViews(doc.id, '저장할 문서 전환');
    const answer = await askSaveChanges(doc);
    if (!findDocument(doc.id)) continue;
    if (answer === 'discard') {
      closeDocument(doc.id);
      ensureActiveUntitledDocumentName();
      syncTextAreasFromState('수정내용 폐기');
      persistOpenDocuments();
      continue;
    }
    if (answer === 'save') {
      // the save is of the document asked about, even when another came forward meanwhile
      if (getActiveDocument().id !== doc.id) activateDocumentInViews(doc.id, '저장할 문서 전환');
      const ok = await saveFile();
      const saved = findDocument(doc.id);
      // the walk goes on only when this document (not whichever is shown now) holds no unsaved text
      if (ok && !(saved && saved.dirty)) continue;
      return false;
    }
    if (findDocument(rememberedId)) activateDocumentInViews(rememberedId, '종료 취소');
    syncTextAreasFromState('종료 취소');
    persistOpenDocuments();
    return false;
  }
  persistOpenDocuments();
  return true;
}

// The walk, the last copies, and the exit; typing while the copies are written sends the walk
// round again rather than ending the program over unsaved text.
async function walkAndExit() {
  for (;;) {
    if (!(await confirmExitWithUnsavedDocument())) return false;
    persistOpenDocuments();
    await syncRecoveryStore();  // copies of the documents just discarded go too
    if (dirtyDocuments().length === 0) break;
  }
  await exitApp();
  return true;
}

export async function exitApplication({ showModePrompt = true } = {}) {
  if (showModePrompt) {
    const answer = await showModal({
      title: '프로그램 종료',
      body: '프로그램을 종료하시겠습니까?',
      buttons: [
        { text: '종료', value: 'exit', shortcutKey: 'y' },
        { text: '취소', value: 'cancel', default: true, shortcutKey: 'c' },
        { text: '트레이로 최소화', value: 'tray', shortcutKey: 't' },
      ],
      soundOnOpen: true,
    });
    if (answer === 'tray') {
      await minimizeApplicationToTray();
      return false;
    }
    if (answer !== 'exit') {
      setStatusMessage('종료 취소');
      return false;
    }
  }
  if (isHostAvailable()) return walkAndExit();
  if (!(await confirmExitWithUnsavedDocument())) return false;
  persistOpenDocuments();
  if (typeof window !== 'undefined') window.close();
  return true;
}

// The host's answer to a hide when the desktop has no notification area: the window stays where
// it is and nothing could bring it back from a tray, so a close then means exit.
const NO_TRAY_ANSWER = /system tray not available/i;
const NO_TRAY_WARNING = '알림 영역이 없어 트레이 대신 종료합니다';
let noTrayWarned = false;

// Hides to the tray for a close request; answers 'hidden', 'failed' or 'no-tray'.
async function hideForClose() {
  persistOpenDocuments();
  try {
    await hideMainWindowToTray();
  } catch (error) {
    const text = errorText(error);
    if (NO_TRAY_ANSWER.test(text)) return 'no-tray';
    setErrorMessage('시스템 트레이 최소화 실패: ' + text);
    return 'failed';
  }
  setStatusMessage('시스템 트레이로 최소화');
  return 'hidden';
}

async function handleWindowCloseRequest() {
  if (windowCloseInProgress) return;
  windowCloseInProgress = true;
  try {
    const trayWanted = safePreferences().systemTrayEnabled !== false;
    if (!trayWanted || (await hideForClose()) === 'no-tray') {
      if (trayWanted && !noTrayWarned) {
        noTrayWarned = true;
        setStatusMessage(NO_TRAY_WARNING, { type: 'warning', timeout: 3500 });
      }
      await walkAndExit();
    }
  } catch (error) {
    setErrorMessage('종료 실패: ' + errorText(error));
  } finally {
    windowCloseInProgress = false;
  }
}

export function initExitGuard() {
  if (exitGuardRegistered || typeof window === 'undefined') return;
  if (!isHostAvailable()) return;
  exitGuardRegistered = true;
  const installClose = (retry) => {
    if (!listenOrWarn('glsm-window-close-requested', () => handleWindowCloseRequest()) && retry) {
      setTimeout(() => installClose(false), 150);
    }
  };
  installClose(true);
  listenOrWarn('glsm-tray-open-preferences', () => showPreferences());
  listenOrWarn('glsm-tray-exit-requested', () => exitApplication({ showModePrompt: false }));
  const win = window.glsmHost && window.glsmHost.currentWindow;
  if (win && typeof win.onCloseRequested === 'function') {
    Promise.resolve(
      win.onCloseRequested((event) => {
        if (event && typeof event.preventDefault === 'function') event.preventDefault();
        handleWindowCloseRequest();
      }),
    ).catch((error) => console.warn('close listener not installed', error));
  }
}

