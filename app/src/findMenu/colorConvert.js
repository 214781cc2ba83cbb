// The colour tab: turn every explicit code of one colour into another, or swap two colours.
import * as views from '../syncViews.js';
import * as store from '../state.js';
import { getPreferences } from '../preferences.js';
import { getActiveColorPalette } from '../colorPalette.js';
import { setStatusMessage } from '../statusBar.js';
import { showAlertModal, showConfirmModal } from '../modal.js';
import { replaceDocumentColorCodes } from './engine.js';
import { session, DEFAULT_COLOR_CONVERT_FROM, DEFAULT_COLOR_CONVERT_TO } from './session.js';
import { attachHelpTooltip, setTitle } from './tooltip.js';
import { el, button } from './dom.js';

function palette() {
  try {
    return getActiveColorPalette(getPreferences());
  } catch {
    return getActiveColorPalette(undefined);
  }
}

function fillList(select, placeholder, remembered) {
  const rows = palette();
  const empty = el('option', '', placeholder);
  empty.value = '';
  const options = [empty];
  for (const row of rows) {
    const option = el('option', '', `${row.name} [${row.code}]`);
    option.value = row.code;
    options.push(option);
  }
  select.replaceChildren(...options);
  select.value = rows.some((row) => row.code === remembered) ? remembered : '';
}

function paintSwatch(swatch, code) {
  const row = palette().find((r) => r.code === code);
  if (!row) {
    swatch.hidden = true;
    swatch.removeAttribute('data-tooltip');
    swatch.removeAttribute('title');
    return;
  }
  swatch.hidden = false;
  swatch.style.background = row.hex;
  setTitle(swatch, `${row.name} ${row.code} ${row.hex}`);
}

export function buildColorPanel({ close }) {
  const panel = el('div', 'fr-color-panel');
  panel.hidden = true;
  const row = el('div', 'fr-color-row');
  const side = (label, id, placeholder) => {
    const box = el('div', 'fr-color-side');
    const swatch = el('span', 'fr-color-swatch');
    const select = el('select', 'fr-color-select');
    select.id = id;
    select.dataset.placeholder = placeholder;
    box.append(el('label', 'fr-color-label', label), swatch, select);
    return { box, swatch, select };
  };
  const from = side('찾을 색상', 'frColorFrom', '찾을 색상을 선택하세요');
  const to = side('바꿀 색상', 'frColorTo', '바꿀 색상을 선택하세요');
  const warning = el('div', 'fr-color-warning', '같은 색상이 선택되어 변환 결과가 없습니다. 다른 색상을 선택하세요.');
  warning.hidden = true;
  const swapCheck = el('input');
  swapCheck.type = 'checkbox';
  const swapWords = el('span', 'fr-help-link', '서로 바꾸기');
  swapWords.tabIndex = 0;
  attachHelpTooltip(swapWords, '찾을 색상과 바꿀 색상을 서로 교체해 변환합니다.');
  const swapLabel = el('label', 'fr-check fr-color-swap');
  swapLabel.append(swapCheck, swapWords);

  const refresh = () => {
    if (!from.select.options.length) fillList(from.select, '찾을 색상을 선택하세요', session.lastColorConvertFrom);
    if (!to.select.options.length) fillList(to.select, '바꿀 색상을 선택하세요', session.lastColorConvertTo);
    session.lastColorConvertFrom = from.select.value;
    session.lastColorConvertTo = to.select.value;
    paintSwatch(from.swatch, from.select.value);
    paintSwatch(to.swatch, to.select.value);
    warning.hidden = !(from.select.value && from.select.value === to.select.value);
  };
  const exchange = button('', '↔', () => {
    const a = from.select.value;
    from.select.value = to.select.value;
    to.select.value = a;
    refresh();
    from.select.focus({ preventScroll: true });
  });
  exchange.classList.add('fr-color-exchange');
  setTitle(exchange, '찾을 색상과 바꿀 색상 선택값을 서로 교환합니다.');
  row.append(from.box, exchange, to.box);

  const convert = button('', '색상변환', () => convertColors());
  const defaults = button('', '기본값', () => {
    from.select.value = DEFAULT_COLOR_CONVERT_FROM;
    to.select.value = DEFAULT_COLOR_CONVERT_TO;
    swapCheck.checked = false;
    refresh();
    from.select.focus({ preventScroll: true });
  });
  const closeButton = button('', '닫기', () => close());
  const actions = el('div', 'fr-color-actions');
  const left = el('div', 'fr-color-buttons');
  left.append(convert, defaults, closeButton);
  actions.append(left, swapLabel);
  panel.append(row, warning, actions);

  for (const node of [from.select, to.select, swapCheck]) node.addEventListener('change', refresh);
  fillList(from.select, '찾을 색상을 선택하세요', session.lastColorConvertFrom);
  fillList(to.select, '바꿀 색상을 선택하세요', session.lastColorConvertTo);
  refresh();
  return { panel, from: from.select, to: to.select, swap: swapCheck, refresh };
}

// The "색상변환" button.
export async function convertColors() {
  const c = session.controls;
  if (!c) return false;
  const { from, to, swap, refresh } = c.colorPanel;
  if (!from.value) {
    setStatusMessage('찾을 색상을 선택하세요');
    from.focus({ preventScroll: true });
    return false;
  }
  if (!to.value) {
    setStatusMessage('바꿀 색상을 선택하세요');
    to.focus({ preventScroll: true });
    return false;
  }
  refresh();
  if (from.value === to.value) {
    setStatusMessage('같은 색상이 선택되어 색상변환을 실행하지 않았습니다');
    to.focus({ preventScroll: true });
    return false;
  }
  const swapping = swap.checked;
  const ok = await showConfirmModal(swapping ? '색상을 서로 바꾸시겠습니까?' : '색상을 바꾸시겠습니까?', { title: '색상변환' });
  if (!ok) {
    setStatusMessage('색상변환 취소');
    return false;
  }
  const source = store.state.activeView === 'code' ? 'code' : 'editor';
  const snapshot = views.captureDocumentSnapshot(source);
  const { rawCode, changed } = replaceDocumentColorCodes(store.getActiveDocument().documentText, from.value, to.value, swapping);
  if (!changed) {
    await showAlertModal('변경된 색상이 없습니다.', { title: '색상변환' });
    return false;
  }
  views.applyDocumentTextAction(rawCode, {
    source,
    snapshot,
    label: swapping ? '색상 서로 바꾸기' : '색상변환',
    actionType: swapping ? 'color-swap' : 'color-convert',
  });
  await showAlertModal(swapping ? '색상이 서로 바뀌었습니다' : '색상이 적용되었습니다', { title: '색상변환' });
  return true;
}
