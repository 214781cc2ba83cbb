// JSON key extraction window. Minimal form until the window is built.
import * as statusBar from './statusBar.js';

export function openJsonKeyExtractDialog() {
  statusBar.setStatusMessage('JSON 키 추출: 준비 중');
}
