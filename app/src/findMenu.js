// Find and replace commands and the go-to-line window. Minimal forms; the search engine and
// the windows come with the find tools.
import * as statusBar from './statusBar.js';

function say(text) {
  statusBar.setStatusMessage(text);
}

export function openFindReplaceDialog(tab = 'find') {
  const label = tab === 'replace' ? '바꾸기' : tab === 'color' ? '색상변환' : '찾기';
  say(`${label}: 준비 중`);
}

export const findDialog = () => openFindReplaceDialog('find');
export const replaceDialog = () => openFindReplaceDialog('replace');
export const colorConvertDialog = () => openFindReplaceDialog('color');

export function gotoLineDialog() {
  say('행 번호 찾아가기: 준비 중');
}

export function handleFindReplaceEditCommand() {
  return false;
}

export function findNext() {
  return false;
}

export function findAll() {
  return [];
}

export function replaceOne() {
  return false;
}

export function replaceAll() {
  return 0;
}
