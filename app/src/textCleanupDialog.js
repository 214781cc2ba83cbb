// Text clean-up window. Minimal form until the clean-up window is built.
import * as statusBar from './statusBar.js';

export function openTextCleanupDialog() {
  statusBar.setStatusMessage('텍스트 정리: 준비 중');
}
