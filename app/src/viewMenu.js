// View toggles of the View menu and the tool strip: word wrap of both views and scroll
// synchronisation. Neither is stored; every start begins with both on.
import * as largeText from './largeTextMode.js';
import * as lineNumbers from './lineNumbers.js';
import * as statusBar from './statusBar.js';
import * as store from './state.js';

let wrapInstalled = false;
let toolOptionsInstalled = false;

function say(text) {
  statusBar.setStatusMessage(text);
}

function largeModeActive() {
  try {
    return !!largeText.isLargeTextModeActive();
  } catch {
    return false;
  }
}

export function wrapChangeStatusText(largeActive) {
  return largeActive ? '대용량 모드: 자동 줄바꿈 변경은 임시 보류됨' : '자동 줄바꿈 설정 변경';
}

export function scrollSyncStatusText(enabled) {
  return enabled ? '스크롤 동기화 ON' : '스크롤 동기화 OFF';
}

function applyWrapFallback(editorToggle, codeToggle, editorText, codeText) {
  // Without large-document mode the check boxes drive the views directly.
  if (editorText && editorToggle) editorText.classList.toggle('wrap-enabled', !!editorToggle.checked);
  if (codeText && codeToggle) codeText.classList.toggle('wrap-enabled', !!codeToggle.checked);
}

export function initWrapToggles({ editorToggle, codeToggle, editorText, codeText } = {}) {
  if (wrapInstalled) return;
  wrapInstalled = true;
  const editorBox = editorToggle || document.getElementById('editorWrapToggle');
  const codeBox = codeToggle || document.getElementById('codeWrapToggle');
  const editor = editorText || document.getElementById('editorText');
  const code = codeText || document.getElementById('codeText');
  if (editorBox) editorBox.checked = true;
  if (codeBox) codeBox.checked = true;

  let largeModeReady = false;
  try {
    largeText.initLargeTextMode({ editorElement: editor, codeElement: code, editorToggle: editorBox, codeToggle: codeBox });
    largeModeReady = true;
  } catch (error) {
    console.error('large-document mode could not start', error);
  }

  const apply = (showStatus) => {
    let applied = false;
    if (largeModeReady) {
      try {
        largeText.applyLargeTextWrapPolicy({ showStatus });
        applied = true;
      } catch (error) {
        console.error('wrap policy failed', error);
      }
    }
    if (!applied) applyWrapFallback(editorBox, codeBox, editor, code);
    try {
      lineNumbers.updateLineNumbers();
    } catch (error) {
      console.error('line numbers update failed', error);
    }
  };
  const onChange = () => {
    apply(true);
    say(wrapChangeStatusText(largeModeActive()));
  };
  if (editorBox) editorBox.addEventListener('change', onChange);
  if (codeBox) codeBox.addEventListener('change', onChange);
  apply(true);
}

export function setScrollSyncEnabled(enabled) {
  const value = enabled !== false;
  store.state.scrollSyncEnabled = value;
  return value;
}

export function initToolOptions({ scrollSyncToggle } = {}) {
  if (toolOptionsInstalled) return;
  toolOptionsInstalled = true;
  const box = scrollSyncToggle || document.getElementById('scrollSyncToggle');
  if (!box) return;
  box.checked = true;
  setScrollSyncEnabled(true);
  box.addEventListener('change', () => {
    const on = setScrollSyncEnabled(box.checked);
    say(scrollSyncStatusText(on));
  });
}
