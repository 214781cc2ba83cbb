// The text clean-up window: options ticked by the user, run on the whole active document. The
// options of the last run are remembered until the page closes.
import * as statusBar from './statusBar.js';
import * as modal from './modal.js';
import * as floating from './floatingWindow.js';
import { applyTextCleanupOptions } from './textCleanupApply.js';
import { textCleanupSummary, hasAnyTextCleanupOption } from './textCleanupCore.js';
import { translateRuntimeUiText } from './uiLanguageRuntime.js';

const TITLE = '텍스트 정리';
const TOOLTIP_GAP = 6;
const TOOLTIP_EDGE = 8;
const UNSAFE_HELP = '웹페이지나 외부 문서에서 붙여넣을 때 섞일 수 있는 보이지 않는 제어문자, 방향 제어 문자, BOM, soft hyphen, 일부 0폭 문자, 줄/문단 separator, 특수 공백을 정리합니다. 의도된 \\n, \\uXXXX 리터럴, ÿc 색상코드, 일반 특수문자는 보존합니다. 일부 특수 케이스는 남아 있을 수 있습니다.';

export const TEXT_CLEANUP_WINDOW_DEFAULTS = Object.freeze({
  trimLineStart: true,
  trimLineEnd: true,
  removeSpaces: false,
  collapseSpaces: false,
  removeEol: false,
  removeDuplicateEol: false,
  cleanupUnsafe: true,
  removeTabs: false,
  replaceTabs: false,
  tabReplacement: '',
  removeZeroWidth: false,
});

// pairs of boxes where ticking one unticks the other
const EXCLUSIVE = [['removeSpaces', 'collapseSpaces'], ['removeTabs', 'replaceTabs']];

let remembered = { ...TEXT_CLEANUP_WINDOW_DEFAULTS };
let openWindow = null;
let tooltip = null;

function checkBox(key, text, options = {}) {
  const label = document.createElement('label');
  label.className = 'text-cleanup-option';
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.dataset.option = key;
  const span = document.createElement(options.help ? 'a' : 'span');
  span.textContent = text;
  if (options.help) {
    span.className = 'text-cleanup-help-link';
    span.href = '#';
    span.addEventListener('click', (event) => event.preventDefault());
  }
  if (options.title) label.title = options.title;
  label.append(box, span);
  return { label, box, text: span };
}

function group(title, rows) {
  const box = document.createElement('fieldset');
  box.className = 'text-cleanup-group';
  const legend = document.createElement('legend');
  legend.textContent = title;
  box.append(legend, ...rows);
  return box;
}

function hideTooltip() {
  if (tooltip) tooltip.hidden = true;
}

function showTooltip(anchor) {
  if (!tooltip) {
    tooltip = document.createElement('div');
    tooltip.className = 'text-cleanup-tooltip';
    tooltip.setAttribute('role', 'tooltip');
    document.body.appendChild(tooltip);
  }
  tooltip.textContent = UNSAFE_HELP;
  tooltip.hidden = false;
  tooltip.style.left = '0px';
  tooltip.style.top = '0px';
  const page = document.documentElement;
  const anchorBox = anchor.getBoundingClientRect();
  const box = tooltip.getBoundingClientRect();
  const top = anchorBox.bottom + TOOLTIP_GAP;
  if (top + box.height > page.clientHeight - TOOLTIP_EDGE) {
    tooltip.hidden = true;
    return;
  }
  const left = Math.max(TOOLTIP_EDGE, Math.min(anchorBox.left, page.clientWidth - TOOLTIP_EDGE - box.width));
  tooltip.style.left = `${Math.round(left)}px`;
  tooltip.style.top = `${Math.round(top)}px`;
}

function buildContent() {
  const root = document.createElement('div');
  root.className = 'text-cleanup-content';
  const intro = document.createElement('div');
  intro.className = 'text-cleanup-intro';
  intro.textContent = '체크한 항목만 현재 문서에 적용합니다. 설정값은 프로그램 종료 시까지만 마지막 작업값을 기억하고, 재시작하면 시스템 초기값으로 돌아갑니다.';

  const boxes = {};
  const add = (row) => {
    boxes[row.box.dataset.option] = row.box;
    return row.label;
  };
  const unsafe = checkBox('cleanupUnsafe', '불필요한 문자열', { help: true });
  const replaceRow = document.createElement('div');
  replaceRow.className = 'text-cleanup-replace-row';
  const replaceBox = checkBox('replaceTabs', '탭 문자 교체', { title: '탭 문자를 아래 문자열로 교체합니다.' });
  const replacement = document.createElement('input');
  replacement.type = 'text';
  replacement.className = 'text-cleanup-replacement';
  replacement.placeholder = '탭 대신 넣을 문자열';
  replacement.autocomplete = 'off';
  replacement.spellcheck = false;
  const warning = document.createElement('div');
  warning.className = 'text-cleanup-warning';
  warning.textContent = '⚠ 탭 문자 교체에 체크하고 문자열을 비워두면 탭 문자가 삭제됩니다.';
  const replaceLine = document.createElement('div');
  replaceLine.className = 'text-cleanup-replace-line';
  replaceLine.append(add(replaceBox), replacement);
  replaceRow.append(replaceLine, warning);

  const spaces = group('공백', [
    add(checkBox('trimLineStart', '행 시작')),
    add(checkBox('trimLineEnd', '행 꼬리')),
    add(checkBox('removeSpaces', '모든 공백')),
    add(checkBox('collapseSpaces', '다중 공백 → 단일 공백')),
  ]);
  const others = group('기타 문자', [
    add(checkBox('removeEol', '줄바꿈(EOL)')),
    add(checkBox('removeDuplicateEol', '중복 줄바꿈')),
    add(unsafe),
    add(checkBox('removeTabs', '탭 문자')),
    replaceRow,
    add(checkBox('removeZeroWidth', '0 너비 문자(U+2060)')),
  ]);
  const groups = document.createElement('div');
  groups.className = 'text-cleanup-groups';
  groups.append(spaces, others);

  const footer = document.createElement('div');
  footer.className = 'text-cleanup-footer';
  const run = document.createElement('button');
  run.type = 'button';
  run.className = 'text-cleanup-run primary';
  run.textContent = '정리';
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'text-cleanup-close';
  close.textContent = '닫기';
  footer.append(run, close);
  root.append(intro, groups, footer);

  for (const [key, box] of Object.entries(boxes)) box.checked = remembered[key] === true;
  replacement.value = remembered.tabReplacement;

  const refreshWarning = () => {
    warning.hidden = !(boxes.replaceTabs.checked && replacement.value === '');
  };
  for (const pair of EXCLUSIVE) {
    pair.forEach((key, index) => {
      const other = boxes[pair[1 - index]];
      boxes[key].addEventListener('change', () => {
        if (boxes[key].checked) other.checked = false;
        refreshWarning();
      });
    });
  }
  replacement.addEventListener('input', refreshWarning);
  refreshWarning();

  const help = unsafe.text;
  help.addEventListener('mouseenter', () => showTooltip(help));
  help.addEventListener('focus', () => showTooltip(help));
  help.addEventListener('mouseleave', () => {
    if (document.activeElement !== help) hideTooltip();
  });
  help.addEventListener('blur', hideTooltip);

  const readOptions = () => {
    const options = {};
    for (const [key, box] of Object.entries(boxes)) options[key] = box.checked;
    options.tabReplacement = replacement.value;
    return options;
  };
  return { root, run, close, readOptions };
}

async function runCleanup(win, readOptions) {
  statusBar.beginUserAction();
  const options = readOptions();
  if (!hasAnyTextCleanupOption(options)) {
    await modal.showAlertModal('정리할 항목을 하나 이상 선택하세요.', { title: TITLE });
    return;
  }
  if (!(await modal.showConfirmModal('체크한 항목에 따라 설정된 문자열들을 제거하거나 변환하시겠습니까?', { title: TITLE }))) {
    await modal.showAlertModal('텍스트 정리가 취소되었습니다.', { title: TITLE });
    return;
  }
  // the window never trims document edges and its line trims leave tabs alone
  const result = applyTextCleanupOptions({ ...options, trimDocumentEdges: false, includeTabsInLineTrim: false }, TITLE);
  remembered = { ...TEXT_CLEANUP_WINDOW_DEFAULTS, ...options };
  // each line on its own through the table, so that the message around it still translates
  const summary = textCleanupSummary(result.stats).split('\n').map((line) => translateRuntimeUiText(line)).join('\n');
  if (!result.changed) {
    await modal.showAlertModal(`반영된 변경 사항이 없습니다.\n\n${summary}`, { title: '텍스트 정리 결과' });
    return;
  }
  await modal.showAlertModal(`텍스트 정리가 반영되었습니다.\n\n${summary}`, { title: '텍스트 정리 결과' });
  floating.closeFloatingWindow(win);
}

export function openTextCleanupDialog() {
  let content = null;
  const { win, created } = floating.openToolWindow(openWindow, {
    title: TITLE,
    width: 560,
    className: 'text-cleanup-window',
    build: () => {
      content = buildContent();
      return {
        content: content.root,
        onClose: () => {
          openWindow = null;
          hideTooltip();
        },
      };
    },
  });
  if (!created) return win;
  openWindow = win;
  content.run.addEventListener('click', () => {
    runCleanup(win, content.readOptions).catch((error) => console.error('text clean-up failed', error));
  });
  content.close.addEventListener('click', () => {
    floating.closeFloatingWindow(win);
    statusBar.setStatusMessage('텍스트 정리 창 닫힘');
  });
  statusBar.setStatusMessage('텍스트 정리 창 열림');
  return win;
}

// for tests: back to the system defaults
export function resetTextCleanupDialogMemory() {
  remembered = { ...TEXT_CLEANUP_WINDOW_DEFAULTS };
}
