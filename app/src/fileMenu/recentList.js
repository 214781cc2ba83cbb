// The recent-documents list of the File menu: which entries it shows and how it is drawn.

import { revealInExplorer } from '../fileApi.js';
import { getRecentDocuments, removeRecentDocument } from '../preferences.js';
import { setErrorMessage, setStatusMessage } from '../statusBar.js';
import { fileNameOfPath, folderOfPath, hasTxtExtension } from './paths.js';
import { errorText, quietly, safePreferences } from './support.js';

let recentMenuElement = null;
let recentRenderCallback = null;
// The open action lives above this part (it loads a file); the recent-documents part hands it in.
let openRecentEntry = () => false;

export function useRecentOpener(open) {
  if (typeof open === 'function') openRecentEntry = open;
}

// The menu bar's own close (it returns the focus to the document), handed in by the menu bar.
let closeOpenMenu = () => {};

export function useRecentMenuCloser(close) {
  if (typeof close === 'function') closeOpenMenu = close;
}

export function useRecentMenu(element, render) {
  if (element) recentMenuElement = element;
  if (typeof render === 'function') recentRenderCallback = render;
}

export function getRecentRenderCallback() {
  return recentRenderCallback || renderRecentDocuments;
}

function recentItems() {
  const prefs = safePreferences();
  const limitRaw = parseInt(String(prefs.recentLimit ?? ''), 10);
  const limit = Number.isFinite(limitRaw) ? Math.max(0, limitRaw) : 0;
  if (limit === 0) return [];
  let list;
  try {
    list = getRecentDocuments() || [];
  } catch {
    list = [];
  }
  return list.filter((entry) => entry && hasTxtExtension(entry.path)).slice(0, limit);
}

function keepFocus(button) {
  button.addEventListener('mousedown', (event) => event.preventDefault());
}

export function renderRecentDocuments() {
  if (typeof document === 'undefined') return;
  const root = recentMenuElement || document.getElementById('recentDocumentsMenu');
  if (!root) return;
  const items = recentItems();
  const marks = document.querySelectorAll('.recent-only');
  root.textContent = '';
  const hidden = items.length === 0;
  root.classList.toggle('hidden', hidden);
  for (const mark of marks) mark.classList.toggle('hidden', hidden);
  if (hidden) return;
  const heading = document.createElement('div');
  heading.className = 'menu-command menu-heading';
  heading.textContent = '최근 문서 목록';
  root.appendChild(heading);
  for (const entry of items) {
    const path = String(entry.path);
    const folder = folderOfPath(path);
    const row = document.createElement('div');
    row.className = 'recent-item-row';

    const open = document.createElement('button');
    open.type = 'button';
    open.className = 'menu-command recent-open-button';
    open.tabIndex = -1;
    open.title = path;
    const nameLine = document.createElement('strong');
    nameLine.className = 'recent-file-name';
    nameLine.setAttribute('data-i18n-skip', '');
    nameLine.textContent = fileNameOfPath(path);
    const pathLine = document.createElement('span');
    pathLine.className = 'recent-file-path';
    pathLine.setAttribute('data-i18n-skip', '');
    pathLine.textContent = folder;
    open.append(nameLine, pathLine);
    open.addEventListener('click', () => {
      // closed first: the list is drawn anew in its new order, under the pointer of a second click
      closeOpenMenu();
      openRecentEntry(path);
    });

    const locate = document.createElement('button');
    locate.type = 'button';
    locate.className = 'recent-location-button';
    locate.tabIndex = -1;
    locate.title = '파일 위치 열기';
    locate.setAttribute('aria-label', '파일 위치 열기');
    locate.textContent = '📁';
    keepFocus(locate);
    locate.addEventListener('click', async (event) => {
      event.stopPropagation();
      try {
        await revealInExplorer(folder);
        setStatusMessage('최근 문서 위치 열기');
      } catch (error) {
        setErrorMessage('최근 문서 위치 열기 실패: ' + errorText(error));
      }
    });

    const remove = document.createElement('button');
    remove.type = 'button';
    remove.className = 'recent-delete-button';
    remove.tabIndex = -1;
    remove.title = '최근 문서 목록에서 삭제';
    remove.setAttribute('aria-label', '최근 문서 목록에서 삭제');
    remove.textContent = '×';
    keepFocus(remove);
    remove.addEventListener('click', (event) => {
      event.stopPropagation();
      quietly('recent entry not removed', () => removeRecentDocument(path));
      renderRecentDocuments();
      setStatusMessage('최근 문서 항목 삭제');
    });

    row.append(open, locate, remove);
    root.appendChild(row);
  }
}
