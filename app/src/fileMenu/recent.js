// The recent-documents block of the File menu.

import { readFileAtPath } from '../fileApi.js';
import { showPreferencesDialog } from '../preferences.js';
import { setErrorMessage } from '../statusBar.js';
import { loadOpenedFile } from './openSave.js';
import { hasTxtExtension } from './paths.js';
import { errorText } from './support.js';
import { renderRecentDocuments, useRecentOpener } from './recentList.js';

export { useRecentMenu, useRecentMenuCloser, getRecentRenderCallback, renderRecentDocuments } from './recentList.js';

export async function openRecent(path) {
  if (!hasTxtExtension(path)) {
    setErrorMessage('최근 문서 항목이 txt 파일이 아닙니다.');
    return false;
  }
  try {
    const opened = await readFileAtPath(path);
    return !!(await loadOpenedFile(opened));
  } catch (error) {
    setErrorMessage('최근 문서 열기 실패: ' + errorText(error));
    return false;
  }
}

export async function showPreferences() {
  try {
    await showPreferencesDialog({ onClose: renderRecentDocuments, renderRecent: renderRecentDocuments });
  } finally {
    renderRecentDocuments();
  }
}

useRecentOpener(openRecent);
