// Unicode picker window. Minimal form until the picker is built.
import * as statusBar from './statusBar.js';

export function openUnicodeDialog() {
  statusBar.setStatusMessage('유니코드 입력기: 준비 중');
}
