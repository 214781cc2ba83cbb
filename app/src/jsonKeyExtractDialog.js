// The JSON key extraction window: pick a language key, replace the whole document with its values.
import * as statusBar from './statusBar.js';
import * as modal from './modal.js';
import * as floating from './floatingWindow.js';
import * as views from './syncViews.js';
import * as store from './state.js';
import * as preferences from './preferences.js';
import {
  normalizeJsonKeyExtractLanguage, jsonKeyExtractLanguageOptionsHtml, buildExtractedDocumentText,
} from './jsonKeyExtract.js';

const TITLE = 'JSON 키 추출';
const UNEXPECTED = '예기치 못한 오류로 인해 추출이 취소되었습니다.';

let openWindow = null;

function preferredLanguage() {
  try {
    return normalizeJsonKeyExtractLanguage(preferences.getPreferences().jsonKeyExtractLanguage);
  } catch {
    return normalizeJsonKeyExtractLanguage('');
  }
}

function buildContent() {
  const root = document.createElement('div');
  root.className = 'json-extract-content';
  const intro = document.createElement('div');
  intro.className = 'json-extract-intro';
  intro.textContent = '현재 문서에서 지정한 언어 키의 문자열 값만 추출해 문서 전체를 교체합니다.';
  const row = document.createElement('div');
  row.className = 'json-extract-row';
  const label = document.createElement('label');
  label.className = 'json-extract-label';
  label.textContent = '추출할 키의 언어를 고르세요';
  const select = document.createElement('select');
  select.className = 'json-extract-language';
  const language = preferredLanguage();
  // the option list is built from the fixed key list only
  select.innerHTML = jsonKeyExtractLanguageOptionsHtml({ selected: language, defaultLanguage: language });
  select.id = `jsonExtractLanguage${Date.now()}`;
  label.htmlFor = select.id;
  row.append(label, select);
  const footer = document.createElement('div');
  footer.className = 'json-extract-footer';
  const run = document.createElement('button');
  run.type = 'button';
  run.className = 'json-extract-run primary';
  run.textContent = '키 추출';
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'json-extract-close';
  close.textContent = '닫기';
  footer.append(run, close);
  root.append(intro, row, footer);
  return { root, select, run, close };
}

function closeWithStatus(win) {
  if (floating.closeFloatingWindow(win)) statusBar.setStatusMessage('JSON 키 추출 창 닫힘');
}

async function runExtraction(win, select) {
  statusBar.beginUserAction();
  const key = normalizeJsonKeyExtractLanguage(select.value || preferredLanguage());
  if (!(await modal.showConfirmModal('키를 추출하시겠습니까?', { title: TITLE }))) {
    await modal.showAlertModal('추출이 취소되었습니다.', { title: TITLE });
    return;
  }
  let count = 0;
  try {
    const built = buildExtractedDocumentText(store.state.rawCode, key);
    count = built.count;
    if (!count) {
      await modal.showAlertModal(`예기치 못한 오류로 인해 추출이 취소되었습니다.\n\n선택한 언어 키(${key})를 찾지 못했습니다.`, { title: TITLE });
      statusBar.setStatusMessage('JSON 키 추출 취소');
      return;
    }
    views.flushDocumentInputUndoState();
    const area = views.getActiveTextArea();
    const source = area && area === views.getCodeTextArea() && !views.isCodePaneDisplayPaused() ? 'code' : 'editor';
    views.applyDocumentTextAction(built.text, { source, label: TITLE, actionType: 'json-key-extract' });
  } catch (error) {
    console.error('JSON key extraction failed', error);
    await modal.showAlertModal(UNEXPECTED, { title: TITLE });
    statusBar.setStatusMessage('JSON 키 추출 실패');
    return;
  }
  await modal.showAlertModal(`정상적으로 추출되었습니다.\n\n추출된 항목: ${statusBar.formatCount(count)}개`, { title: TITLE });
  closeWithStatus(win);
}

export function openJsonKeyExtractDialog() {
  let content = null;
  const { win, created } = floating.openToolWindow(openWindow, {
    title: TITLE,
    width: 560,
    className: 'json-extract-window',
    build: () => {
      content = buildContent();
      return { content: content.root, onClose: () => { openWindow = null; } };
    },
  });
  if (!created) return win;
  openWindow = win;
  content.run.addEventListener('click', () => {
    runExtraction(win, content.select).catch((error) => console.error('JSON key extraction failed', error));
  });
  content.close.addEventListener('click', () => closeWithStatus(win));
  statusBar.setStatusMessage('JSON 키 추출 창 열림');
  return win;
}
