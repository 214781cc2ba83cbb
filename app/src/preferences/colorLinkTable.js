// The colour-link tab of the preferences window: one table row per colour link, edited through
// small dialogs, with tools to add, delete, move and sort. Nothing is stored until the tab applies.
import {
  normalizeColorLinks, normalizeColorKey, normalizeFnShortcut, normalizeColorMemo, defaultColorLinks,
  COLOR_NAME_MAX_LENGTH,
} from '../colorPalette.js';
import { showModal, showConfirmModal, showAlertModal } from '../modal.js';
import { el, button, checkbox } from './formControls.js';
import { attachInstantTooltips, hideInstantTooltip } from './instantTooltip.js';
import {
  toolbarOrder, moveCheckedRows, sortRows, nextSortState, sortStatusText, freeColorName, SORT_LABELS,
  firstBlankNameIndex, keyCandidateFromEvent, keyUsedByOtherRow, applyKeyCandidate, limitMemoWhileTyping,
} from './colorLinkRules.js';

const KEY_STATUS_START = '단일 비공백 문자 또는 F1~F12만 사용할 수 있습니다. 개발자모드가 켜져 있을 때만 F12는 개발자도구 단축키로 예약됩니다.';
const KEY_STATUS_REFUSED = '단일 비공백 문자 또는 F1~F12만 사용할 수 있습니다. Ctrl/Alt/Meta 조합은 지정하지 않습니다. 개발자모드가 켜져 있으면 F12는 개발자도구용으로 동작합니다.';

function plainRow(link) {
  return { key: link.key || '', shortcutKey: link.shortcutKey || '', name: link.name || '', hex: link.hex || '#FFFFFF', memo: link.memo || '' };
}

function isHexColor(value) {
  return /^#[0-9a-f]{6}$/i.test(String(value || ''));
}

async function editNameDialog(current) {
  const body = el('div', 'pref-dialog-body');
  const label = el('label', 'modal-input-label', '색상 이름');
  const input = el('input', 'modal-input');
  input.type = 'text';
  input.maxLength = COLOR_NAME_MAX_LENGTH;
  input.value = current.trim() ? current.trim() : '이름 없음';
  input.setAttribute('autocomplete', 'off');
  input.dataset.initialFocus = 'true';
  const hint = el('div', 'pref-dialog-hint', '최대 5자까지 입력할 수 있습니다. 공백 이름은 적용/확인 시 저장할 수 없습니다.');
  body.append(label, input, hint);
  const pending = showModal({
    title: '색상 이름 편집',
    body,
    buttons: [{ text: '확인', value: 'ok', default: true, shortcutKey: 'y' }, { text: '취소', value: 'cancel', shortcutKey: 'n' }],
  });
  // the shown name is selected, so that typing replaces it; once more in the next frame (after the
  // window's placement) unless a key, a click or an input reached the field first
  input.select();
  let touched = false;
  for (const type of ['keydown', 'beforeinput', 'pointerdown', 'compositionstart']) {
    input.addEventListener(type, () => { touched = true; }, { once: true });
  }
  requestAnimationFrame(() => {
    if (!touched && document.activeElement === input) input.select();
  });
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      event.stopPropagation();
      pending.close('ok');
    }
  });
  const answer = await pending;
  return answer === 'ok' ? [...input.value.trim()].slice(0, COLOR_NAME_MAX_LENGTH).join('') : null;
}

async function editMemoDialog(current) {
  const body = el('div', 'pref-dialog-body');
  const label = el('label', 'modal-input-label', '색상 메모');
  const area = el('textarea', 'pref-memo-input');
  area.rows = 2;
  area.value = normalizeColorMemo(current);
  area.dataset.initialFocus = 'true';
  const hint = el('div', 'pref-dialog-hint', '최대 2행, 1행 15자까지 입력할 수 있습니다. RGB HEX 값은 툴팁에 자동으로 포함됩니다.');
  area.addEventListener('input', () => {
    const limited = limitMemoWhileTyping(area.value);
    if (limited !== area.value) area.value = limited;
  });
  body.append(label, area, hint);
  const answer = await showModal({
    title: '색상 메모 편집',
    body,
    buttons: [{ text: '확인', value: 'ok', default: true, shortcutKey: 'y' }, { text: '취소', value: 'cancel', shortcutKey: 'n' }],
  });
  return answer === 'ok' ? normalizeColorMemo(area.value) : null;
}

// The key dialog; answers the confirmed candidate or null.
async function chooseKeyDialog(rows, rowIndex) {
  const row = rows[rowIndex];
  let candidate = row.shortcutKey ? { kind: 'shortcut', value: row.shortcutKey } : { kind: 'char', value: row.key || '0' };
  const body = el('div', 'pref-dialog-body pref-key-dialog');
  const prompt = el('div', 'pref-key-prompt', '새 색상 문자 또는 F1~F12를 누르세요.');
  const explain = el('div', 'pref-dialog-hint', '일반 문자는 Ctrl+Alt 단축키에 사용됩니다. F1~F12는 단독 Fn 단축키로 사용되며 실제 ÿc 색상코드는 바꾸지 않습니다.');
  const capture = el('div', 'pref-key-capture');
  capture.tabIndex = 0;
  capture.dataset.initialFocus = 'true';
  const cap = el('kbd', 'pref-key-cap');
  capture.appendChild(cap);
  const status = el('div', 'pref-key-status', KEY_STATUS_START);
  body.append(prompt, explain, capture, status);
  const showCandidate = () => {
    cap.textContent = candidate.value;
    cap.classList.toggle('pref-key-shortcut', candidate.kind === 'shortcut');
  };
  showCandidate();
  // Listened on the window in the capture phase, so that page-wide keys (F3, F12, shortcuts) come
  // here first while the capture area has the focus.
  const onKey = (event) => {
    if (event.target !== capture) return;
    const { key } = event;
    // the dialog's own keys
    if ((key === 'y' && !event.shiftKey) || key === 'n' || key === 'Enter' || key === ' ' || key === 'Escape'
      || key === 'Tab' || key === 'ArrowLeft' || key === 'ArrowRight') return;
    event.preventDefault();
    event.stopImmediatePropagation();
    const next = keyCandidateFromEvent(event);
    if (next.kind === 'refused') {
      status.textContent = KEY_STATUS_REFUSED;
      return;
    }
    if (next.kind === 'char' && keyUsedByOtherRow(rows, rowIndex, next.value)) {
      cap.textContent = next.value;
      cap.classList.remove('pref-key-shortcut');
      status.textContent = `이미 다른 색상에서 사용 중인 문자입니다: ${next.value}`;
      void showAlertModal(`이미 다른 색상 단축키와 겹치는 문자입니다.\n\n문자: ${next.value}`, { title: '색상 문자 중복' })
        .then(showCandidate);
      return;
    }
    candidate = next;
    showCandidate();
    status.textContent = `${candidate.value} 지정 대기 중입니다. 확인을 누르면 적용됩니다.`;
  };
  window.addEventListener('keydown', onKey, true);
  const pending = showModal({
    title: '색상 문자 지정',
    body,
    allowEsc: true,
    buttons: [
      { text: '기본값', value: 'default' },
      { text: '확인', value: 'ok', default: true, shortcutKey: 'y' },
      { text: '취소', value: 'cancel', shortcutKey: 'n' },
    ],
  });
  // "기본값" keeps the dialog open: it only resets the candidate.
  const defaultButton = Array.from(pending.modalLayer.querySelectorAll('.modal-footer button'))
    .find((b) => b.textContent.trim().startsWith('기본값'));
  if (defaultButton) {
    defaultButton.addEventListener('click', (event) => {
      event.stopImmediatePropagation();
      candidate = { kind: 'char', value: row.key || '0' };
      showCandidate();
      status.textContent = `기본값 불러옴: ${candidate.value}`;
      capture.focus();
    }, true);
  }
  const answer = await pending;
  window.removeEventListener('keydown', onKey, true);
  return answer === 'ok' ? candidate : null;
}

export function createColorLinkTab({ language = () => 'ko', onChange = () => {}, setStatus = () => {}, showTab = () => {} } = {}) {
  let items = [];
  let sortState = null;
  const panel = el('div', 'pref-panel pref-color-panel');
  const header = el('div', 'pref-color-header');
  const titles = el('div', 'pref-color-titles');
  titles.append(
    el('div', 'pref-color-title', '색상연결'),
    el('div', 'pref-color-explain', '도구모음 색상 순서, 이름, 색상 문자, tooltip 메모를 설정합니다.'),
    el('div', 'pref-color-explain', '옛 버전의 색상코드를 포함한 문서 내용은 바꾸기 기능으로 직접 바꿔야 합니다.'),
  );
  const count = el('div', 'pref-color-count');
  header.append(titles, count);
  const ignoreShift = checkbox('색상 단축키에서 Shift 강제 제외 (실험기능)', true);
  ignoreShift.node.dataset.tooltip = 'Shift가 필요한 색상도 충돌이 없으면 Ctrl+Alt+문자로 입력합니다. 겹치면 제외합니다.';
  ignoreShift.input.addEventListener('change', onChange);

  const table = el('div', 'pref-color-table');
  table.setAttribute('role', 'table');
  table.setAttribute('aria-label', '색상연결 목록');
  const head = el('div', 'pref-color-head');
  const headCell = (text, tip) => {
    const link = el('a', 'pref-color-head-link', text);
    link.href = '#';
    link.addEventListener('click', (event) => event.preventDefault());
    if (tip) link.dataset.tooltip = tip;
    return link;
  };
  head.append(
    headCell('선택'),
    headCell('색상', '클릭해 색상을 바꿉니다. 도구모음에도 반영됩니다.'),
    headCell('이름', '도구모음에 보이는 이름입니다. 최대 5자.'),
    headCell('문자/Fn', 'ÿc 뒤에 붙는 1글자 코드 또는 F1~F12 단축키입니다. Fn은 실제 색상코드를 바꾸지 않습니다.'),
    headCell('메모', '색상 툴팁에 보일 짧은 메모입니다.'),
  );
  const body = el('div', 'pref-color-rows');
  table.append(head, body);

  const rowsNow = () => items.map((item) => item.row);

  const render = () => {
    count.textContent = `총 색상 수: ${items.length}개`;
    body.replaceChildren(...items.map((item, index) => {
      const line = el('div', 'pref-color-row');
      line.classList.toggle('selected', item.checked);
      line.dataset.index = String(index);
      const pick = el('input');
      pick.type = 'checkbox';
      pick.className = 'pref-color-check';
      pick.checked = item.checked;
      pick.addEventListener('change', () => {
        item.checked = pick.checked;
        line.classList.toggle('selected', item.checked);
      });
      const swatch = el('label', 'pref-color-swatch');
      swatch.dataset.tooltip = '색상 선택';
      swatch.style.background = isHexColor(item.row.hex) ? item.row.hex : '#FFFFFF';
      const colour = el('input', 'pref-color-input');
      colour.type = 'color';
      colour.value = isHexColor(item.row.hex) ? item.row.hex.toLowerCase() : '#ffffff';
      colour.addEventListener('input', () => {
        item.row = { ...item.row, hex: isHexColor(colour.value) ? colour.value.toUpperCase() : '#FFFFFF' };
        swatch.style.background = item.row.hex;
        onChange();
      });
      swatch.appendChild(colour);
      // A dialog's answer (null when cancelled) becomes the row's field.
      const editsField = (target, field, dialog) => target.addEventListener('click', async () => {
        const next = await dialog(item.row[field]);
        if (next === null) return;
        item.row = { ...item.row, [field]: next };
        refill();
        onChange();
      });
      const name = button(item.row.name.trim() || '이름 없음', { className: 'pref-color-name' });
      name.dataset.tooltip = '이름 편집';
      editsField(name, 'name', editNameDialog);
      const keyButton = button(item.row.shortcutKey || item.row.key || ' ', { className: 'pref-color-key' });
      keyButton.classList.toggle('pref-key-shortcut', !!item.row.shortcutKey);
      keyButton.dataset.tooltip = '문자/Fn 편집';
      keyButton.addEventListener('click', async () => {
        const position = items.indexOf(item);
        const candidate = await chooseKeyDialog(rowsNow(), position);
        if (!candidate) return;
        const updated = applyKeyCandidate(rowsNow(), position, candidate);
        items = items.map((x, i) => ({ ...x, row: updated[i] }));
        refill();
        onChange();
      });
      const memo = button('', { className: 'pref-color-memo' });
      const memoText = normalizeColorMemo(item.row.memo);
      if (memoText) memoText.split('\n').forEach((lineText) => memo.appendChild(el('span', 'pref-color-memo-line', lineText)));
      else memo.textContent = '메모 없음';
      memo.dataset.tooltip = '메모 편집';
      editsField(memo, 'memo', editMemoDialog);
      line.append(pick, swatch, name, keyButton, memo);
      return line;
    }));
  };

  const refill = () => {
    items = toolbarOrder(items);
    render();
  };

  const needChecked = (title, message) => {
    if (items.some((item) => item.checked)) return true;
    void showAlertModal(message, { title });
    return false;
  };

  const move = (direction) => {
    if (!needChecked('색상 순서 편집', '순서를 바꿀 색상을 선택해주세요.')) return;
    items = moveCheckedRows(items, direction);
    refill();
    setStatus('색상 순서 변경');
    onChange();
  };

  const sort = (field) => {
    sortState = nextSortState(sortState, field);
    items = sortRows(items, field, sortState.descending);
    refill();
    setStatus(sortStatusText(sortState));
    onChange();
  };

  const add = () => {
    const name = freeColorName(rowsNow(), language());
    items = items.map((item) => ({ ...item, checked: false }));
    items.push({ row: { key: '', shortcutKey: '', name, hex: '#FFFFFF', memo: '' }, checked: false });
    refill();
    body.scrollTop = body.scrollHeight;
    setStatus('색상 추가');
    onChange();
  };

  const remove = async () => {
    if (!needChecked('색상 삭제', '삭제할 색상을 선택해주세요.')) return;
    const chosen = items.filter((item) => item.checked);
    const lines = chosen.map((item) => `- ${item.row.name.trim() || '색상'}`);
    const ok = await showConfirmModal(
      ['선택한 색상들을 삭제하시겠습니까?', '', `총 갯수: ${chosen.length}개`, '대상 색상:', ...lines].join('\n'),
      { title: '색상 삭제' },
    );
    if (!ok) return;
    items = items.filter((item) => !item.checked);
    refill();
    setStatus('색상 삭제');
    onChange();
    await showAlertModal('삭제되었습니다.', { title: '색상 삭제' });
  };

  const tools = el('div', 'pref-color-tools');
  const group = (label, ...buttons) => {
    const box = el('div', 'pref-color-tool-group');
    box.append(el('span', 'pref-color-tool-label', label), ...buttons);
    return box;
  };
  const sortButton = (field, tip) => {
    const b = button(SORT_LABELS[field], { onClick: () => sort(field) });
    b.dataset.tooltip = tip;
    b.dataset.sort = field;
    return b;
  };
  tools.append(
    group('선택 순서',
      button('맨 위로', { onClick: () => move('top') }), button('위로', { onClick: () => move('up') }),
      button('아래로', { onClick: () => move('down') }), button('맨 아래로', { onClick: () => move('bottom') })),
    group('', button('색상 추가', { onClick: add }), button('색상 삭제..', { onClick: () => { void remove(); } })),
    group('색상 정렬',
      sortButton('color', '색상군 기준으로 정렬합니다. 다시 누르면 반대순.'),
      sortButton('name', '이름순으로 정렬합니다. 다시 누르면 반대순.'),
      sortButton('key', '문자순으로 정렬합니다. 다시 누르면 반대순.')),
  );

  panel.append(header, ignoreShift.node, table, tools);
  attachInstantTooltips(panel);

  return {
    panel,
    fill(prefs, checked = null) {
      const links = normalizeColorLinks(prefs && Array.isArray(prefs.colorLinks) ? prefs.colorLinks : defaultColorLinks());
      items = links.map((link, index) => ({ row: plainRow(link), checked: checked ? checked.includes(index) : false }));
      ignoreShift.input.checked = !prefs || prefs.colorShortcutIgnoreShift !== false;
      refill();
    },
    read() {
      const links = normalizeColorLinks(items.map(({ row }) => ({
        key: normalizeColorKey(row.key, ''),
        shortcutKey: normalizeFnShortcut(row.shortcutKey, ''),
        name: row.name,
        hex: row.hex,
        memo: normalizeColorMemo(row.memo),
      })));
      return { colorLinks: links, colorShortcutIgnoreShift: ignoreShift.input.checked };
    },
    // False (after telling the user) when a row's name is blank.
    async validateNames() {
      const index = firstBlankNameIndex(rowsNow());
      if (index < 0) return true;
      showTab();
      const line = body.children[index];
      if (line) {
        line.classList.add('pref-color-row-invalid');
        line.scrollIntoView({ block: 'nearest' });
      }
      await showAlertModal('색상 이름은 공백일 수 없습니다.', { title: '색상연결' });
      const nameButton = line ? line.querySelector('.pref-color-name') : null;
      if (nameButton) nameButton.focus();
      return false;
    },
    hideTooltip: hideInstantTooltip,
  };
}
