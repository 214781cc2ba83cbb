// The list of all hits that find all writes into the find and replace window's result panel.
import { formatCount, setStatusMessage } from '../statusBar.js';
import { getRuntimeUiLanguage } from '../uiLanguageRuntime.js';
import { makeLineLocator, snippetAround } from './engine.js';
import { session } from './session.js';
import * as store from '../state.js';
import { showRange, viewOf, clearMirrorOverlay } from './marker.js';

export const RESULT_ROW_LIMIT = 500;
const EMPTY_PANEL_TEXT = '모두 찾기를 누르면 결과가 여기에 표시됩니다.';

const english = () => {
  try {
    return getRuntimeUiLanguage() === 'en';
  } catch {
    return false;
  }
};

function controls() {
  return session.controls;
}

export function locationText(line, column) {
  return english() ? `Line ${line}, Column ${column}` : `${line}행 ${column}열`;
}

function movedStatus(line, column, tabLabel) {
  if (english()) {
    return tabLabel === undefined
      ? `Moved to line ${line}, column ${column}`
      : `Moved to ${tabLabel}: line ${line}, column ${column}`;
  }
  return tabLabel === undefined ? `${line}행 ${column}열로 이동` : `${tabLabel}: ${line}행 ${column}열로 이동`;
}

// After the list changes the window follows its content and stays above the page's bottom.
export function fitFindWindow() {
  const win = session.findWindow;
  if (!win) return;
  win.style.height = 'auto';
  const pageHeight = document.documentElement.clientHeight || window.innerHeight;
  const rect = win.getBoundingClientRect();
  if (rect.bottom > pageHeight - 8) win.style.top = `${Math.max(8, pageHeight - rect.height - 8)}px`;
}

export function resetResultPanel() {
  const c = controls();
  if (!c) return;
  c.resultPanel.hidden = true;
  c.resultPanel.classList.remove('fr-results-all-tabs');
  const empty = document.createElement('div');
  empty.className = 'fr-results-empty';
  empty.textContent = EMPTY_PANEL_TEXT;
  c.resultPanel.replaceChildren(empty);
  c.countLine.hidden = true;
}

function showPanel(count) {
  const c = controls();
  c.countValue.textContent = `${formatCount(count)}개`;
  c.countLine.hidden = false;
  c.resultPanel.hidden = false;
}

function rowElement(number, label, location, snippet, onPick) {
  const row = document.createElement('div');
  row.className = 'fr-result-row';
  row.setAttribute('role', 'option');
  const place = document.createElement('span');
  place.className = 'fr-result-place';
  place.textContent = `${number}. ${label === undefined ? '' : `${label} · `}${location}`;
  const text = document.createElement('span');
  text.className = 'fr-result-snippet';
  text.setAttribute('data-i18n-skip', '');
  text.textContent = snippet;
  row.append(place, text);
  row.addEventListener('mousedown', (event) => event.preventDefault());
  row.addEventListener('click', () => {
    for (const other of row.parentElement ? row.parentElement.querySelectorAll('.fr-result-row.selected') : []) {
      other.classList.remove('selected');
    }
    row.classList.add('selected');
    onPick();
  });
  return row;
}

function finish(summaryText, rows, total) {
  const c = controls();
  const summary = document.createElement('div');
  summary.className = 'fr-results-summary';
  summary.textContent = summaryText;
  const body = document.createElement('div');
  body.className = 'fr-results-list';
  body.setAttribute('role', 'listbox');
  body.append(...rows);
  const parts = [summary, body];
  if (total > RESULT_ROW_LIMIT) {
    const more = document.createElement('div');
    more.className = 'fr-results-more';
    more.textContent = `표시는 ${RESULT_ROW_LIMIT}개까지만 합니다. 나머지 ${total - RESULT_ROW_LIMIT}개는 생략.`;
    parts.push(more);
  }
  c.resultPanel.replaceChildren(...parts);
  showPanel(total);
  fitFindWindow();
}

function noHits() {
  const c = controls();
  const empty = document.createElement('div');
  empty.className = 'fr-results-empty';
  empty.textContent = '찾는 문자열 없음';
  c.resultPanel.replaceChildren(empty);
  showPanel(0);
  fitFindWindow();
}

const HIT_GONE_STATUS = '결과 위치의 문자열이 바뀌었거나 없어졌습니다';

function documentExists(documentId) {
  try {
    return store.listDocuments().some((doc) => doc.id === documentId);
  } catch {
    return false;
  }
}

// The list is not recomputed after edits: a row whose document is gone, is not the active one, or
// no longer holds the hit's text at its offsets marks nothing (a box over whatever stands there
// now would point at the wrong text) and moves nothing.
function hitStillThere(target, documentId, match, hitText) {
  if (!documentExists(documentId) || store.getActiveDocumentId() !== documentId) return false;
  const view = viewOf(target);
  return !!view && String(view.value ?? '').slice(match.start, match.end) === hitText;
}

function reportHitGone() {
  clearMirrorOverlay();
  setStatusMessage(HIT_GONE_STATUS);
}

function pick(target, match, backwards, documentId, location, tabLabel, hitText) {
  if (!hitStillThere(target, documentId, match, hitText)) {
    reportHitGone();
    return;
  }
  session.searchCursor[target] = backwards ? match.start : match.end;
  session.activeMatch = { target, documentId, start: match.start, end: match.end };
  showRange(target, match.start, match.end, movedStatus(location.line, location.column, tabLabel), 'find-current');
}

// matches: hits of text in the active document, as find all computed them
export function renderResults(matches, { text, target, backwards, documentId }) {
  if (!controls()) return;
  controls().resultPanel.classList.remove('fr-results-all-tabs');
  if (!matches.length) {
    noHits();
    return;
  }
  const locate = makeLineLocator(text, target);
  const rows = [];
  const shown = Math.min(matches.length, RESULT_ROW_LIMIT);
  for (let i = 0; i < shown; i += 1) {
    const match = matches[i];
    const location = locate(match.start);
    rows.push(rowElement(i + 1, undefined, locationText(location.line, location.column), snippetAround(text, match.start, match.end),
      () => pick(target, match, backwards, documentId, location, undefined, text.slice(match.start, match.end))));
  }
  finish(`총 ${formatCount(matches.length)}개`, rows, matches.length);
}

// groups: { document, position, label, text, matches } in tab order, only documents with hits
export function renderAllTabResults(groups, total, { target, backwards, activate }) {
  if (!controls()) return;
  controls().resultPanel.classList.add('fr-results-all-tabs');
  if (!total) {
    noHits();
    return;
  }
  const rows = [];
  let number = 0;
  for (const group of groups) {
    if (number >= RESULT_ROW_LIMIT) break;
    const locate = makeLineLocator(group.text, target);
    for (const match of group.matches) {
      if (number >= RESULT_ROW_LIMIT) break;
      number += 1;
      const location = locate(match.start);
      const documentId = group.document.id;
      rows.push(rowElement(number, group.label, locationText(location.line, location.column),
        snippetAround(group.text, match.start, match.end), () => {
          if (!documentExists(documentId)) {
            reportHitGone();
            return;
          }
          if (activate(documentId)) setStatusMessage('모든 탭 찾기 결과 이동');
          pick(target, match, backwards, documentId, location, group.label, group.text.slice(match.start, match.end));
        }));
    }
  }
  finish(`총 ${formatCount(total)}개 · ${formatCount(groups.length)}개 탭`, rows, total);
}

export function isResultPanelShown() {
  const c = controls();
  return !!(c && !c.resultPanel.hidden);
}
