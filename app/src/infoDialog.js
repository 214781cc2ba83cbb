// Help and about windows. Minimal form: the about window shows the version.
import { APP_ABOUT_TITLE } from './version.js';
import * as modal from './modal.js';

export async function showHelpDialog() {
  const body = document.createElement('div');
  body.className = 'help-dialog-body';
  body.textContent = '도움말';
  return modal.showModal({ title: '도움말', body, buttons: [{ text: '닫기', value: 'ok', default: true }], windowClass: 'help-modal-window' });
}

export async function showVersionDialog() {
  const body = document.createElement('div');
  body.textContent = APP_ABOUT_TITLE;
  return modal.showModal({ title: '버전 정보', body, buttons: [{ text: '확인', value: 'ok', default: true }] });
}
