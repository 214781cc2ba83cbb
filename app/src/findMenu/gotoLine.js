// The go-to-line window: moves the editor's caret to the start or the end of a numbered line.
import * as views from '../syncViews.js';
import * as prefs from '../preferences.js';
import { setStatusMessage, formatCount } from '../statusBar.js';
import { showAlertModal } from '../modal.js';
import { scrollEditorToLine } from '../lineNumbers.js';
import { attachDigitInput, sanitizeDigits } from '../inputFilter.js';
import {
  createFloatingWindow, closeFloatingWindow, focusFloatingWindow, hasFloatingWindow, pokeActiveFloatingWindow,
} from '../floatingWindow.js';
import { countEditorLines, lineStartOffset, lineEndOffset } from '../textCodec.js';
import { session } from './session.js';
import { createHistoryCombo, closeCombosIn } from './histories.js';
import { el, button, choice } from './dom.js';

export const GOTO_WINDOW_WIDTH = 400;
export const LINE_INPUT_MAX_DIGITS = 6;

function focusAndSelect(input) {
  if (!input.isConnected) return;
  input.focus({ preventScroll: true });
  input.select();
}

function applyGotoLine(input, endRadio) {
  const digits = sanitizeDigits(input.value);
  if (!digits) {
    setStatusMessage('행 번호 입력 필요');
    focusAndSelect(input);
    return false;
  }
  session.lastLineInput = digits;
  prefs.addLineHistory(digits);
  const line = Number.parseInt(digits, 10) || 0;
  const editor = views.getEditorTextArea();
  const text = editor ? String(editor.value ?? '') : '';
  const total = countEditorLines(text);
  let problem = '';
  if (line < 1) problem = '행 번호는 1 이상의 숫자여야 합니다.';
  else if (line > total) problem = `전체 행수(${formatCount(total)}행)보다 큰 행 번호는 입력할 수 없습니다.`;
  if (problem) {
    showAlertModal(problem, { title: '행 번호 오류' }).then(() => focusAndSelect(input), () => focusAndSelect(input));
    return false;
  }
  const atEnd = endRadio.checked;
  const caret = atEnd ? lineEndOffset(text, line) : lineStartOffset(text, line);
  const win = session.gotoWindow;
  if (win) closeFloatingWindow(win);
  editor.focus({ preventScroll: true });
  editor.setSelectionRange(caret, caret);
  try {
    scrollEditorToLine(line, 0.5);
  } catch {
    // gutter not ready
  }
  const number = formatCount(line);
  setStatusMessage(atEnd ? `${number}행 끝으로 이동` : `${number}행 시작으로 이동`);
  return true;
}

export function gotoLineDialog() {
  if (session.gotoWindow) {
    focusFloatingWindow(session.gotoWindow);
    const input = session.gotoWindow.querySelector('#lineNumberInput');
    if (input) focusAndSelect(input);
    return;
  }
  if (hasFloatingWindow()) {
    pokeActiveFloatingWindow();
    return;
  }
  const form = el('div', 'goto-line-form');
  const field = el('div', 'goto-line-field');
  const input = el('input', 'goto-line-input');
  input.id = 'lineNumberInput';
  input.type = 'text';
  input.placeholder = '행 번호';
  input.value = session.lastLineInput;
  const combo = createHistoryCombo(input, { kind: 'line', history: () => prefs.getLineHistory() });
  combo.combo.classList.add('goto-line-combo');
  field.append(el('label', 'goto-line-label', '행 번호'), combo.combo);
  attachDigitInput(input, { maxLength: LINE_INPUT_MAX_DIGITS, allowEmpty: true });

  const place = el('div', 'goto-line-place');
  place.setAttribute('role', 'radiogroup');
  place.setAttribute('aria-label', '이동 위치');
  const makeRadio = (value, label, checked) => {
    const { wrap, box } = choice('radio', label, { name: 'gotoLinePlace', value, checked });
    place.append(wrap);
    return box;
  };
  const endRadio = makeRadio('end', '행의 끝', true);
  makeRadio('start', '행의 시작', false);

  const buttons = el('div', 'goto-line-buttons');
  const ok = button('goto-line-ok', '확인');
  const cancel = button('goto-line-cancel', '취소');
  buttons.append(ok, cancel);
  form.append(field, place, buttons);

  const win = createFloatingWindow({
    title: '행 번호 찾아가기', width: GOTO_WINDOW_WIDTH, height: null, content: form,
    onClose: () => {
      session.gotoWindow = null;
    },
  });
  if (!win) return;
  win.classList.add('goto-line-window');
  session.gotoWindow = win;
  ok.addEventListener('click', () => applyGotoLine(input, endRadio));
  cancel.addEventListener('click', () => {
    closeFloatingWindow(win);
    setStatusMessage('행 이동 창 닫힘');
  });
  win.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.isComposing || event.defaultPrevented) return;
    if (event.target && event.target.tagName === 'BUTTON') return;
    event.preventDefault();
    event.stopPropagation();
    applyGotoLine(input, endRadio);
  });
  win.addEventListener('mousedown', (event) => {
    if (!event.target.closest || !event.target.closest('.fr-combo')) closeCombosIn(win);
  });
  focusAndSelect(input);
}
