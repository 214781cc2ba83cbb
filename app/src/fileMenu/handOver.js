// Paths handed over by the host (later launches, the file manager) and dropped files.

import { isHostAvailable, readFileAtPath, takePendingOpenFilePaths } from '../fileApi.js';
import { setErrorMessage, setStatusMessage } from '../statusBar.js';
import { translateRuntimeUiText } from '../uiLanguageRuntime.js';
import { loadOpenedFile } from './openSave.js';
import { TXT_SUFFIX, compareByFileName, hasTxtExtension, uniqueTxtPaths } from './paths.js';
import { countText, currentLanguage, errorText, hostListen, watchLargeModeOn } from './support.js';

export async function openTxtPaths(paths, label) {
  const given = (paths || []).filter((p) => typeof p === 'string' && p !== '');
  const selected = uniqueTxtPaths(given);
  const ignored = given.filter((p) => !hasTxtExtension(p.trim())).length;
  if (selected.length === 0) {
    if (given.length) setErrorMessage(label + ': ' + 'txt 파일이 없습니다.');
    return 0;
  }
  const reportLargeMode = watchLargeModeOn();
  let opened = 0;
  let failed = 0;
  for (const path of selected) {
    try {
      const file = await readFileAtPath(path);
      if (await loadOpenedFile(file)) opened += 1;
      else failed += 1;
    } catch (error) {
      failed += 1;
      console.warn('open failed', path, error);
    }
  }
  reportOpenCounts(label, opened, failed, ignored, reportLargeMode);
  return opened;
}

// The information line after opening a list: counts, then the notes on ignored and failed files.
export function openSummaryText(label, opened, failed, ignored, language = currentLanguage()) {
  const notes = [];
  if (ignored > 0) notes.push(translateRuntimeUiText(`비-txt ${countText(ignored)}개 제외`));
  if (failed > 0) notes.push(translateRuntimeUiText(`열기 실패 ${countText(failed)}개`));
  const suffix = notes.length ? ` (${notes.join(', ')})` : '';
  return language === 'en'
    ? `${translateRuntimeUiText(label)}: opened ${countText(opened)} txt file(s)${suffix}`
    : `${label}: txt ${countText(opened)}개 열기 완료${suffix}`;
}

function reportOpenCounts(label, opened, failed, ignored, reportLargeMode) {
  if (opened > 0) {
    const text = openSummaryText(label, opened, failed, ignored);
    if (!reportLargeMode(text, { type: 'info' })) setStatusMessage(text, { type: 'info' });
  } else if (failed > 0) {
    setErrorMessage(label + ': ' + 'txt 파일을 열지 못했습니다.');
  }
}

let drainChain = Promise.resolve();
let externalRequestsInstalled = false;

function drainPendingPaths() {
  drainChain = drainChain.then(async () => {
    try {
      const paths = await takePendingOpenFilePaths();
      await openTxtPaths(Array.isArray(paths) ? paths : [], 'Windows 쉘 열기');
    } catch (error) {
      setErrorMessage('Windows 쉘 파일 열기 실패:' + ' ' + errorText(error));
    }
  });
  return drainChain;
}

export async function initExternalFileOpenRequests() {
  if (externalRequestsInstalled || !isHostAvailable()) return;
  externalRequestsInstalled = true;
  try {
    await hostListen('glsm-open-file-paths-pending', () => drainPendingPaths());
  } catch (error) {
    console.warn('hand-over listener not installed', error);
  }
  await drainPendingPaths();
}

async function openDroppedFiles(files) {
  const txt = Array.from(files || []).filter((file) => hasTxtExtension(file.name));
  const ignored = Array.from(files || []).length - txt.length;
  if (txt.length === 0) {
    if (ignored > 0) setErrorMessage('드래그앤드롭' + ': ' + 'txt 파일이 없습니다.');
    return;
  }
  txt.sort((a, b) => compareByFileName(a.name, b.name));
  const reportLargeMode = watchLargeModeOn();
  let opened = 0;
  let failed = 0;
  for (const file of txt) {
    try {
      const content = await file.text();
      if (await loadOpenedFile({ path: null, name: file.name.replace(TXT_SUFFIX, ''), content })) opened += 1;
      else failed += 1;
    } catch (error) {
      failed += 1;
      console.warn('drop open failed', file.name, error);
    }
  }
  reportOpenCounts('드래그앤드롭', opened, failed, ignored, reportLargeMode);
}

export function installDrops() {
  const body = document.body;
  if (!body) return;
  const clear = () => body.classList.remove('drop-active');
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    body.classList.add('drop-active');
  });
  document.addEventListener('dragenter', (event) => {
    event.preventDefault();
    body.classList.add('drop-active');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.target === body || event.clientX <= 0 || event.clientY <= 0) clear();
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    clear();
    if (isHostAvailable()) return;
    const files = event.dataTransfer && event.dataTransfer.files;
    if (files && files.length) openDroppedFiles(files);
  });
  const host = typeof window !== 'undefined' ? window.glsmHost : null;
  const win = host && host.currentWindow;
  if (win && typeof win.onFileDrop === 'function') {
    Promise.resolve(
      win.onFileDrop((event) => {
        const payload = event && event.payload ? event.payload : event;
        const paths = payload && Array.isArray(payload.paths) ? payload.paths : [];
        if (payload && payload.kind === 'drop' && paths.length) openTxtPaths(paths, '드래그앤드롭');
      }),
    ).catch((error) => console.warn('file drop listener not installed', error));
  }
}
