// JSON key extraction window. Minimal form until the window is built.
import * as statusBar from './statusBar.js';

export function openJsonKeyExtractDialog() {
  if (typeof statusBar.setStatusMessage === 'function') statusBar.setStatusMessage('JSON 키 추출: 준비 중');
}
