// The preferences window: a blocking dialog with five tabs over groups of preference keys. Forms
// are edited freely; nothing is stored until a tab is applied (Apply: the active tab, OK: all).
import {
  getPreferences, setPreferences, applyPreferencesToRuntime, persistSettings, preparePreferencesDefaultSaveDirectory,
  resolveSystemDefaultSaveDirectory, getRecentDocuments, getSearchHistory, clearRecentDocuments, clearSearchHistory,
  cacheFontPathForRole, DEFAULT_PREFS, EDITOR_THEME_COLOR_KEYS, readHexColor, readDecimal,
  normalizeToolbarFontSizePt, normalizeColorPreviewSizePx, normalizeToolbarRowHeightPx, normalizeLineNumberGutterWidthPx,
} from './store.js';
import { defaultColorLinks } from '../colorPalette.js';
import { JSON_KEY_EXTRACT_LANGUAGES } from '../jsonKeyExtract.js';
import * as host from '../fileApi.js';
import { withNativeDialogGuard } from '../nativeDialogGuard.js';
import { showModal, showConfirmModal } from '../modal.js';
import { getTopBlockingModal } from '../blockingModalManager.js';
import { setFloatingInactiveOpacity } from '../floatingWindow.js';
import { setStatusMessage, setErrorMessage } from '../statusBar.js';
import { attachFilteredInputHint, showInputHint, hideInputHint } from '../inputFilter.js';
import { el, button, row, divider, textField, numberField, checkbox, select, defaultMarkedSelect } from './formControls.js';
import {
  readGeneralForm, readSaveForm, readThemeForm, readEditorNumbers, shownBaseName, exampleDocumentName,
  followLineHeight, wholeNumberText, decimalText,
} from './readings.js';
import { createColorLinkTab } from './colorLinkTable.js';
import { createFontPickers } from './fontPickers.js';
import { exportSettings, importSettings, resetAllSettings, deleteUserData } from './settingsFile.js';

export const PREFERENCE_TABS = Object.freeze([
  { id: 'general', label: '일반' },
  { id: 'save', label: '저장' },
  { id: 'theme', label: '테마' },
  { id: 'rendering', label: '편집창' },
  { id: 'color', label: '색상연결' },
]);

const LAYOUT_OPTIONS = [
  { value: 'right-editor', label: '좌측 편집창' },
  { value: 'split', label: '우측 편집창' },
  { value: 'bottom-code', label: '상단 편집창' },
  { value: 'vertical', label: '하단 편집창' },
  { value: 'editor-only', label: '편집창만' },
  { value: 'code-only', label: '코드창만' },
];

const THEME_COLOR_LABELS = {
  EditorBg: '편집창 배경', CodeBg: '코드창 배경', Text: '글꼴 색상', Caret: '커서 색상', Marker: '블록 색상', Focus: '창 둘레 강조',
};

const APPLY_STATUS = {
  general: '일반 환경설정 적용됨', save: '저장 환경설정 적용됨', theme: '테마 환경설정 적용됨',
  rendering: '편집창 환경설정 적용됨', color: '색상연결 환경설정 적용됨',
};
const CANCEL_STATUS = {
  general: '일반 설정 변경 취소', save: '저장 설정 변경 취소', theme: '테마 설정 변경 취소',
  rendering: '편집창 설정 변경 취소', color: '색상연결 설정 변경 취소',
};
const DEFAULTS_STATUS = {
  general: '일반 설정 기본값 불러옴', save: '저장 설정 기본값 불러옴', theme: '테마 설정 기본값 불러옴',
  rendering: '편집창 설정 기본값 불러옴', color: '색상연결 기본값 불러옴',
};

let openWindow = null;
let preparing = false;

function errorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string') return error.message;
  return String(error);
}

function uiLanguage() {
  return getPreferences().uiLanguage === 'en' ? 'en' : 'ko';
}

function setRootProperty(name, value) {
  document.documentElement.style.setProperty(name, value);
}

function defaultPreferences() {
  return { ...DEFAULT_PREFS, colorLinks: defaultColorLinks(), defaultRendering: { ...DEFAULT_PREFS.defaultRendering } };
}

// ---- tabs -------------------------------------------------------------------------------------

function buildGeneralTab(ctx) {
  const panel = el('div', 'pref-panel');
  const layout = defaultMarkedSelect(LAYOUT_OPTIONS, 'right-editor', ctx.changed);
  const startMax = checkbox('실행 시 최대화된 창으로 실행', false);
  const tray = checkbox('시스템 트레이 사용 (닫기 시 트레이로 보냄)', false);
  const shell = checkbox('txt 우클릭 메뉴에 "퀼마크로 열기" 추가', false);
  const json = defaultMarkedSelect(JSON_KEY_EXTRACT_LANGUAGES.map((key) => ({ value: key, label: key })), 'koKR', ctx.changed);
  const slider = el('input', 'pref-slider');
  slider.type = 'range';
  slider.min = '10';
  slider.max = '100';
  slider.step = '1';
  const opacity = numberField('', { min: 10, max: 100, unit: '%', format: (v) => String(Math.round(readGeneralForm({ inactiveFloatingOpacity: v }).inactiveFloatingOpacity * 100)) });
  const previewOpacity = () => setFloatingInactiveOpacity(readGeneralForm({ inactiveFloatingOpacity: opacity.input.value }).inactiveFloatingOpacity);
  slider.addEventListener('input', () => {
    opacity.input.value = slider.value;
    previewOpacity();
  });
  opacity.input.addEventListener('input', () => {
    const digits = opacity.input.value.replace(/[^0-9]/g, '');
    if (digits) slider.value = String(Math.min(100, Math.max(10, parseInt(digits, 10))));
    previewOpacity();
  });
  const numbers = {
    undoHistoryLimit: numberField('', { min: 10, max: 200 }),
    toolbarFontSizePt: numberField('', { min: 8, max: 18, unit: 'pt' }),
    colorPreviewSizePx: numberField('', { min: 13, max: 32, unit: 'px' }),
    toolbarRowHeightPx: numberField('', { min: 32, max: 72, unit: 'px' }),
    recentLimit: numberField('', { min: 0, max: 10 }),
    searchHistoryLimit: numberField('', { min: 0, max: 10 }),
  };
  const readField = (key) => readGeneralForm({ [key]: numbers[key].input.value })[key];
  const fieldFormat = (key) => numbers[key].input.addEventListener('blur', () => {
    numbers[key].input.value = String(readField(key));
  });
  Object.keys(numbers).forEach(fieldFormat);
  numbers.toolbarFontSizePt.input.addEventListener('input', () => setRootProperty('--toolbar-font-size', `${normalizeToolbarFontSizePt(numbers.toolbarFontSizePt.input.value)}pt`));
  numbers.colorPreviewSizePx.input.addEventListener('input', () => setRootProperty('--color-preview-size-px', `${normalizeColorPreviewSizePx(numbers.colorPreviewSizePx.input.value)}px`));
  numbers.toolbarRowHeightPx.input.addEventListener('input', () => setRootProperty('--toolbar-row-height', `${normalizeToolbarRowHeightPx(numbers.toolbarRowHeightPx.input.value)}px`));

  const clearRecent = button('최근 파일목록 삭제', {
    onClick: async () => {
      if (!(await showConfirmModal('최근 파일목록을 삭제하시겠습니까?', { title: '최근 파일목록 삭제' }))) return;
      await clearRecentDocuments();
      ctx.onApply();
      ctx.evaluateMaintenance();
      setStatusMessage('최근 파일목록 삭제 완료');
    },
  });
  const clearSearch = button('검색기록 삭제', {
    onClick: async () => {
      if (!(await showConfirmModal('검색기록을 삭제하시겠습니까?', { title: '검색기록 삭제' }))) return;
      await clearSearchHistory();
      ctx.evaluateMaintenance();
      setStatusMessage('검색기록 삭제 완료');
    },
  });
  const deleteData = button('프로그램이 만든 사용자 데이터 삭제..', { className: 'pref-button pref-danger-button', onClick: () => { void deleteUserData(); } });
  const maintenance = el('div', 'pref-maintenance');
  const maintenanceButtons = el('div', 'pref-maintenance-buttons');
  maintenanceButtons.append(clearRecent, clearSearch);
  const dangerRow = el('div', 'pref-danger-row');
  dangerRow.appendChild(deleteData);
  maintenance.append(maintenanceButtons, dangerRow);

  panel.append(
    row('기본 레이아웃', layout),
    row('실행 시 창 상태', startMax.node),
    row('시스템 트레이', tray.node),
    row('Windows 쉘 메뉴', shell.node),
    row('JSON 키 추출 시 언어', json),
    row('창 비활성화 시 투명도', slider, opacity.node),
    row('실행취소 히스토리 횟수', numbers.undoHistoryLimit.node),
    row('도구모음 글꼴 크기', numbers.toolbarFontSizePt.node),
    row('색상 미리보기 크기', numbers.colorPreviewSizePx.node),
    row('도구모음 행 높이', numbers.toolbarRowHeightPx.node),
    row('최근 문서 저장 갯수', numbers.recentLimit.node),
    row('최근 검색어 저장 갯수', numbers.searchHistoryLimit.node),
    divider(),
    maintenance,
  );
  return {
    panel,
    fill(p) {
      layout.setMarkedValue(p.defaultLayoutMode);
      startMax.input.checked = p.startMaximized === true;
      tray.input.checked = p.systemTrayEnabled === true;
      shell.input.checked = p.windowsShellTxtContextMenu === true;
      json.setMarkedValue(p.jsonKeyExtractLanguage);
      const percent = String(Math.round(Number(p.inactiveFloatingOpacity) * 100));
      opacity.input.value = percent;
      slider.value = percent;
      for (const key of Object.keys(numbers)) numbers[key].input.value = String(p[key]);
    },
    read() {
      return readGeneralForm({
        defaultLayoutMode: layout.value,
        startMaximized: startMax.input.checked,
        systemTrayEnabled: tray.input.checked,
        windowsShellTxtContextMenu: shell.input.checked,
        jsonKeyExtractLanguage: json.value,
        inactiveFloatingOpacity: opacity.input.value,
        ...Object.fromEntries(Object.keys(numbers).map((key) => [key, numbers[key].input.value])),
      });
    },
    writeBack(reading) {
      this.fill({ ...getPreferences(), ...reading });
    },
    afterDefaults() {
      previewOpacity();
    },
    evaluateMaintenance() {
      clearRecent.disabled = getRecentDocuments().length === 0;
      clearSearch.disabled = getSearchHistory().length === 0;
    },
  };
}

function buildSaveTab(ctx) {
  const panel = el('div', 'pref-panel');
  const baseName = textField('');
  const digits = select([1, 2, 3, 4].map((n) => ({ value: String(n), label: `${n}자리` })), '2');
  const example = el('div', 'pref-example');
  const updateExample = () => {
    example.textContent = `예시명 : ${exampleDocumentName(baseName.value, digits.value)}`;
  };
  baseName.addEventListener('input', updateExample);
  digits.addEventListener('change', updateExample);
  const restore = checkbox('마지막으로 열려 있던 저장 문서 다시 열기', false);
  const inFile = checkbox('표시 설정을 파일 내부에 저장', false);
  const tabWarning = checkbox('탭 문자 포함 시 저장 확인', false);
  const zeroWarning = checkbox('0 너비 문자(U+2060) 포함 시 저장 확인', false);
  const folder = textField('');
  const browse = button('찾아보기..', {
    onClick: async () => {
      try {
        const chosen = await withNativeDialogGuard(() => host.selectDefaultSaveDirectoryDialog(getPreferences().defaultSaveDirectory));
        if (!chosen) {
          setStatusMessage('기본 저장 경로 선택 취소');
          return;
        }
        folder.value = String(chosen);
        ctx.changed();
        setStatusMessage('기본 저장 경로 선택됨');
      } catch (error) {
        setErrorMessage(`기본 저장 경로 선택 실패: ${errorText(error)}`);
      }
    },
  });
  const warnings = el('div', 'pref-stack');
  warnings.append(tabWarning.node, zeroWarning.node);
  panel.append(
    row('새 문서 제목', baseName),
    row('일련번호 자릿수', digits),
    example,
    row('시작 시 문서 복원', restore.node),
    row('문서 표시 설정', inFile.node),
    row('저장 경고', warnings),
    row('기본 저장 경로', folder, browse),
  );
  return {
    panel,
    folderField: folder,
    fill(p) {
      baseName.value = shownBaseName(p.newDocumentBaseName, p.uiLanguage);
      digits.value = String(p.newDocumentSequenceDigits);
      restore.input.checked = p.restoreOpenDocuments === true;
      inFile.input.checked = p.saveDisplaySettingsInFile === true;
      tabWarning.input.checked = p.showTabSaveWarning === true;
      zeroWarning.input.checked = p.showZeroWidthSaveWarning === true;
      const hostDefault = DEFAULT_PREFS.defaultSaveDirectory || '';
      folder.value = p.defaultSaveDirectory || hostDefault;
      folder.placeholder = hostDefault;
      updateExample();
    },
    read() {
      return readSaveForm({
        newDocumentBaseName: baseName.value,
        newDocumentSequenceDigits: digits.value,
        restoreOpenDocuments: restore.input.checked,
        saveDisplaySettingsInFile: inFile.input.checked,
        showTabSaveWarning: tabWarning.input.checked,
        showZeroWidthSaveWarning: zeroWarning.input.checked,
        defaultSaveDirectory: folder.value,
      });
    },
    writeBack(reading) {
      this.fill({ ...getPreferences(), ...reading });
    },
  };
}

function buildThemeTab() {
  const panel = el('div', 'pref-panel');
  const theme = select([{ value: 'dark', label: '다크모드' }, { value: 'day', label: '데이모드' }], 'dark');
  const note = el('div', 'pref-note', '이 항목은 다음 실행 시작 테마만 정합니다. 현재 화면 전환은 메인 패널의 테마 전환 버튼을 사용합니다.');
  const fields = {};
  const defaultsByKey = Object.fromEntries(EDITOR_THEME_COLOR_KEYS.map(([key, value]) => [key, value]));
  const colourRow = (key) => {
    const prefix = key.startsWith('day') ? '데이모드' : '다크모드';
    const label = `${prefix} ${THEME_COLOR_LABELS[key.replace(/^(day|dark)/, '')]}`;
    const picker = el('input', 'pref-color-picker');
    picker.type = 'color';
    picker.setAttribute('aria-label', `${label} 색상 선택`);
    const text = textField('', { maxLength: 6, className: 'pref-hex' });
    text.setAttribute('data-input-hint', '6자리 HEX 값(0-9, A-F)만 입력할 수 있습니다.');
    attachFilteredInputHint(text, { validKeyPattern: /^[0-9a-fA-F]$/ });
    picker.addEventListener('input', () => {
      text.value = picker.value.replace('#', '').toUpperCase();
      text.dispatchEvent(new Event('input', { bubbles: true }));
    });
    text.addEventListener('input', () => {
      const kept = text.value.replace(/[^0-9a-fA-F]/g, '').toUpperCase().slice(0, 6);
      if (kept !== text.value) {
        text.value = kept;
        showInputHint(text);
      }
      if (kept.length === 6) picker.value = `#${kept.toLowerCase()}`;
    });
    text.addEventListener('blur', () => {
      const fallback = defaultsByKey[key];
      const value = readHexColor(text.value, fallback);
      text.value = value.slice(1);
      picker.value = value.toLowerCase();
      hideInputHint(text);
    });
    fields[key] = { picker, text };
    return row(label, picker, text);
  };
  const dayKeys = EDITOR_THEME_COLOR_KEYS.map(([key]) => key).filter((key) => key.startsWith('day'));
  const darkKeys = EDITOR_THEME_COLOR_KEYS.map(([key]) => key).filter((key) => key.startsWith('dark'));
  panel.append(
    row('최초 실행 테마', theme),
    note,
    el('div', 'pref-group-title', '데이모드 색상'),
    ...dayKeys.map(colourRow),
    el('div', 'pref-group-title', '다크모드 색상'),
    ...darkKeys.map(colourRow),
  );
  return {
    panel,
    fill(p) {
      theme.value = p.themeMode === 'day' ? 'day' : 'dark';
      const colors = p.editorThemeColors || {};
      for (const key of Object.keys(fields)) {
        const value = readHexColor(colors[key], defaultsByKey[key]);
        fields[key].text.value = value.slice(1);
        fields[key].picker.value = value.toLowerCase();
      }
    },
    read() {
      const colors = {};
      for (const key of Object.keys(fields)) colors[key] = fields[key].text.value;
      return readThemeForm({ themeMode: theme.value, colors }, getPreferences().editorThemeColors);
    },
    writeBack(reading) {
      this.fill({ ...getPreferences(), ...reading });
    },
  };
}

function buildEditorTab(ctx) {
  const panel = el('div', 'pref-panel');
  const pickers = createFontPickers({
    getPreferences, setPreferences, cacheFontPathForRole, onChange: ctx.changed, dialogElement: ctx.dialogElement,
  });
  const whole = (fallback, min, max) => (v) => wholeNumberText(readDecimal(v, fallback, min, max));
  const size = numberField('', { min: 6, max: 999, unit: 'pt' });
  // the line height keeps the one decimal its scaling gives
  const lineHeight = numberField('', { min: 6, max: 2000, unit: 'pt', format: (v) => decimalText(readDecimal(v, 27, 6, 2000)) });
  const align = select([{ value: 'left', label: '왼쪽 정렬' }, { value: 'center', label: '가운데 정렬' }, { value: 'right', label: '오른쪽 정렬' }], 'left');
  const tabWidth = numberField('', { min: 1, max: 32 });
  const fallbackSize = numberField('', { min: 6, max: 999, unit: 'pt', format: whole(20, 6, 999) });
  const fallbackLine = numberField('', { min: 6, max: 2000, unit: 'pt', format: whole(24, 6, 2000) });
  const lineNumberSize = numberField('', { min: 8, max: 32, unit: 'px' });
  const gutterWidth = numberField('', { min: 32, max: 120, unit: 'px' });
  // The size and line height as an edit of the size began: every keystroke scales from these, not
  // from the clamped reading of the keystroke before (typing 22 first reads 2, which clamps to 6).
  let ratioBase = { size: 25, lineHeight: 27 };
  const takeRatioBase = () => {
    ratioBase = {
      size: readDecimal(size.input.value, 25, 6, 999),
      lineHeight: readDecimal(lineHeight.input.value, 27, 6, 2000),
    };
  };
  const follow = () => {
    const next = followLineHeight(ratioBase.size, size.input.value, ratioBase.lineHeight);
    lineHeight.input.value = decimalText(next.lineHeight === null ? ratioBase.lineHeight : next.lineHeight);
  };
  size.input.addEventListener('focus', takeRatioBase);
  size.input.addEventListener('input', follow);
  size.input.addEventListener('blur', () => {
    follow();
    size.input.value = wholeNumberText(readDecimal(size.input.value, ratioBase.size, 6, 999));
    takeRatioBase();
  });
  lineHeight.input.addEventListener('blur', takeRatioBase);
  gutterWidth.input.addEventListener('input', () => setRootProperty('--line-gutter-width', `${normalizeLineNumberGutterWidthPx(gutterWidth.input.value)}px`));

  panel.append(
    el('div', 'pref-caption', '새 문서를 열었을 때 :'),
    row('기본 글꼴', pickers.sourceSelect),
    row('기본 글꼴 크기', size.node),
    row('기본 줄 간격 크기', lineHeight.node),
    row('기본 정렬', align),
    row('기본 탭 너비', tabWidth.node),
    divider(),
    pickers.fallbackPicker.pathRow,
    pickers.fallbackPicker.pickRow,
    row('대체 글꼴 크기', fallbackSize.node),
    row('대체 줄 간격 크기', fallbackLine.node),
    divider(),
    pickers.primaryPicker.pathRow,
    pickers.primaryPicker.pickRow,
    divider(),
    row('행 번호 크기', lineNumberSize.node),
    row('행 번호 열 너비', gutterWidth.node),
  );
  const readNumbers = () => readEditorNumbers({
    fontSizePt: size.input.value,
    lineHeightPt: lineHeight.input.value,
    textAlign: align.value,
    tabWidth: tabWidth.input.value,
    zeroWidthFallbackFontSizePt: fallbackSize.input.value,
    zeroWidthFallbackLineHeightPt: fallbackLine.input.value,
    lineNumberFontSizePx: lineNumberSize.input.value,
    lineNumberGutterWidthPx: gutterWidth.input.value,
  }, getPreferences().defaultRendering);
  return {
    panel,
    pickers,
    fill(p, { fonts = true } = {}) {
      const r = p.defaultRendering || {};
      size.input.value = wholeNumberText(r.fontSizePt);
      lineHeight.input.value = decimalText(readDecimal(r.lineHeightPt, 27, 6, 2000));
      takeRatioBase();
      align.value = ['left', 'center', 'right'].includes(r.textAlign) ? r.textAlign : 'left';
      tabWidth.input.value = String(r.tabWidth);
      fallbackSize.input.value = wholeNumberText(p.zeroWidthFallbackFontSizePt);
      fallbackLine.input.value = wholeNumberText(p.zeroWidthFallbackLineHeightPt);
      lineNumberSize.input.value = String(p.lineNumberFontSizePx);
      gutterWidth.input.value = String(p.lineNumberGutterWidthPx);
      if (fonts) pickers.reset(p);
    },
    read() {
      const numbers = readNumbers();
      const font = pickers.read();
      return {
        customFontSelectionMode: font.customFontSelectionMode,
        zeroWidthFallbackFontSource: font.zeroWidthFallbackFontSource,
        zeroWidthFallbackFontFamily: font.zeroWidthFallbackFontFamily,
        zeroWidthFallbackFontPath: font.zeroWidthFallbackFontPath,
        zeroWidthFallbackFontFileName: font.zeroWidthFallbackFontFileName,
        zeroWidthFallbackFontSelectionMode: font.zeroWidthFallbackFontSelectionMode,
        zeroWidthFallbackEnabled: font.zeroWidthFallbackEnabled,
        zeroWidthFallbackFontSizePt: numbers.zeroWidthFallbackFontSizePt,
        zeroWidthFallbackLineHeightPt: numbers.zeroWidthFallbackLineHeightPt,
        lineNumberFontSizePx: numbers.lineNumberFontSizePx,
        lineNumberGutterWidthPx: numbers.lineNumberGutterWidthPx,
        defaultRendering: { ...numbers.defaultRendering, ...font.rendering },
      };
    },
    writeBack(reading) {
      this.fill({ ...getPreferences(), ...reading }, { fonts: false });
    },
  };
}

// ---- the window -------------------------------------------------------------------------------

function callbacksFrom(arg) {
  if (typeof arg === 'function') return { onApply: arg, onClose: null };
  const given = arg && typeof arg === 'object' ? arg : {};
  const onApply = typeof given.onApply === 'function' ? given.onApply
    : typeof given.renderRecent === 'function' ? given.renderRecent : null;
  return { onApply, onClose: typeof given.onClose === 'function' ? given.onClose : null };
}

export function isPreferencesDialogOpen() {
  return !!openWindow;
}

export async function showPreferencesDialog(arg) {
  if (openWindow) {
    openWindow.focusAndBlink();
    return undefined;
  }
  if (preparing) return undefined;
  preparing = true;
  try {
    await preparePreferencesDefaultSaveDirectory();
  } catch {
    // the folder field simply starts empty
  } finally {
    preparing = false;
  }
  if (openWindow) return undefined;
  const { onApply, onClose } = callbacksFrom(arg);
  return runWindow({ onApply: () => { if (onApply) onApply(); }, onClose });
}

async function runWindow({ onApply, onClose }) {
  const root = el('div', 'pref-window-content');
  let activeTab = 'general';
  const lastApplied = {};
  let modal = null;

  const ctx = {
    changed: () => evaluateApply(),
    onApply,
    evaluateMaintenance: () => tabs.general.evaluateMaintenance(),
    dialogElement: () => (modal && modal.modalLayer ? modal.modalLayer.querySelector('.modal-window') : root),
  };
  const tabs = {
    general: buildGeneralTab(ctx),
    save: buildSaveTab(ctx),
    theme: buildThemeTab(ctx),
    rendering: buildEditorTab(ctx),
    color: createColorLinkTab({
      language: uiLanguage,
      onChange: () => evaluateApply(),
      setStatus: (text) => setStatusMessage(text),
      showTab: () => switchTab('color'),
    }),
  };

  const tabList = el('div', 'pref-tab-list');
  tabList.setAttribute('role', 'tablist');
  tabList.setAttribute('aria-label', '환경설정 범주');
  const tabButtons = {};
  for (const { id, label } of PREFERENCE_TABS) {
    const tabButton = button(label, { className: 'pref-tab-button', onClick: () => switchTab(id) });
    tabButton.setAttribute('role', 'tab');
    tabButton.dataset.tab = id;
    tabButtons[id] = tabButton;
    tabList.appendChild(tabButton);
  }
  const panels = el('div', 'pref-panels');
  for (const { id } of PREFERENCE_TABS) {
    tabs[id].panel.dataset.tab = id;
    panels.appendChild(tabs[id].panel);
  }
  const main = el('div', 'pref-main');
  main.append(tabList, panels);

  const applyButton = button('적용', { className: 'pref-button pref-apply', onClick: () => { void applyActive(); } });
  const footer = el('div', 'pref-footer');
  const left = el('div', 'pref-footer-left');
  const right = el('div', 'pref-footer-right');
  left.append(
    button('설정 가져오기..', { onClick: () => { void runImport(); } }),
    button('설정 내보내기..', { onClick: () => { void exportSettings(); } }),
  );
  right.append(
    button('초기화', { onClick: () => { void runReset(); } }),
    button('기본값', { onClick: () => { void loadDefaults(); } }),
    button('확인', { className: 'pref-button pref-ok', onClick: () => { void okAll(); } }),
    button('취소', { onClick: () => cancel() }),
    applyButton,
  );
  footer.append(left, right);
  root.append(main, footer);

  const readTab = (id) => JSON.stringify(tabs[id].read());
  const takeReading = (id) => { lastApplied[id] = readTab(id); };
  const takeAllReadings = () => PREFERENCE_TABS.forEach(({ id }) => takeReading(id));
  const evaluateApply = () => {
    applyButton.disabled = readTab(activeTab) === lastApplied[activeTab];
  };
  const fillAll = () => {
    const p = getPreferences();
    tabs.general.fill(p);
    tabs.save.fill(p);
    tabs.theme.fill(p);
    tabs.rendering.fill(p);
    tabs.color.fill(p);
  };

  function switchTab(id) {
    activeTab = id;
    for (const { id: tabId } of PREFERENCE_TABS) {
      const on = tabId === id;
      tabButtons[tabId].classList.toggle('selected', on);
      tabButtons[tabId].setAttribute('aria-selected', on ? 'true' : 'false');
      tabs[tabId].panel.hidden = !on;
    }
    if (id !== 'color') tabs.color.hideTooltip();
    evaluateApply();
  }

  // Applies one tab; false when it stopped (a font cache failure or a blank colour name).
  async function applyTab(id, { quiet = false } = {}) {
    if (id === 'rendering') {
      try {
        await tabs.rendering.pickers.cachePaths();
      } catch (error) {
        setErrorMessage(`사용자 글꼴 캐시 저장 실패: ${errorText(error)}`);
        return false;
      }
    }
    if (id === 'color' && !(await tabs.color.validateNames())) return false;
    const reading = tabs[id].read();
    if (tabs[id].writeBack) tabs[id].writeBack(reading);
    else tabs[id].fill({ ...getPreferences(), ...reading });
    setPreferences(reading);
    if (id === 'general' && reading.recentLimit === 0) await clearRecentDocuments();
    onApply();
    if (id === 'general') tabs.general.evaluateMaintenance();
    if (!quiet) setStatusMessage(APPLY_STATUS[id]);
    takeReading(id);
    evaluateApply();
    return true;
  }

  async function applyActive() {
    await applyTab(activeTab);
  }

  async function okAll() {
    if (!(await tabs.color.validateNames())) return;
    for (const { id } of PREFERENCE_TABS) {
      if (!(await applyTab(id, { quiet: true }))) return;
    }
    await persistSettings();
    setStatusMessage('환경설정 적용 완료');
    close('ok');
  }

  function cancel() {
    if (readTab(activeTab) === lastApplied[activeTab]) {
      close('cancel');
      return;
    }
    const p = getPreferences();
    if (activeTab === 'color') tabs.color.fill(p);
    else tabs[activeTab].fill(p);
    if (activeTab === 'general' || activeTab === 'theme' || activeTab === 'rendering') applyPreferencesToRuntime();
    setStatusMessage(CANCEL_STATUS[activeTab]);
    evaluateApply();
  }

  async function loadDefaults() {
    const label = (PREFERENCE_TABS.find((t) => t.id === activeTab) || {}).label || '현재';
    const ok = await showConfirmModal(
      `${label} 탭의 설정값만 기본값으로 불러옵니다. 초기값으로 돌아간 뒤에도 취소를 누르면 저장된 설정값으로 되돌릴 수 있습니다. 진행하시겠습니까?`,
      { title: '기본값 확인' },
    );
    if (!ok) return;
    const defaults = { ...defaultPreferences(), uiLanguage: getPreferences().uiLanguage };
    if (activeTab === 'save') {
      const folder = await resolveSystemDefaultSaveDirectory();
      tabs.save.fill(defaults);
      tabs.save.folderField.value = folder;
    } else {
      tabs[activeTab].fill(defaults);
    }
    if (activeTab === 'general') tabs.general.afterDefaults();
    setStatusMessage(DEFAULTS_STATUS[activeTab]);
    evaluateApply();
  }

  function refreshAfterWholeRecord() {
    fillAll();
    tabs.general.evaluateMaintenance();
    takeAllReadings();
    evaluateApply();
    onApply();
  }

  async function runReset() {
    if (!(await resetAllSettings())) return;
    refreshAfterWholeRecord();
    setStatusMessage('전체 설정 초기화 완료');
  }

  async function runImport() {
    if (!(await importSettings())) return;
    refreshAfterWholeRecord();
  }

  const onKeyDown = (event) => {
    const top = getTopBlockingModal();
    if (!modal || !top || top.layer !== modal.modalLayer) return;
    if (event.key === 'Escape' && tabs.rendering.pickers.closeOpenPanel()) {
      event.preventDefault();
      event.stopImmediatePropagation();
      return;
    }
    if (event.key === 'Enter' && !event.isComposing) {
      const target = event.target;
      const tag = target && target.tagName;
      if (tag === 'TEXTAREA' || tag === 'BUTTON' || (target && target.closest && target.closest('.pref-font-panel'))) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      void okAll();
    }
  };

  function close(value) {
    if (modal) modal.close(value);
  }

  fillAll();
  for (const input of root.querySelectorAll('input, textarea')) {
    input.removeAttribute('title');
    if (input.type === 'text' || input.tagName === 'TEXTAREA') input.setAttribute('autocomplete', 'off');
  }
  root.addEventListener('input', () => evaluateApply());
  root.addEventListener('change', () => evaluateApply());

  modal = showModal({ title: '환경설정', body: root, buttons: [], allowEsc: true, windowClass: 'pref-window' });
  for (const panel of tabs.rendering.pickers.panels) modal.modalLayer.appendChild(panel);
  switchTab('general');
  takeAllReadings();
  evaluateApply();
  tabs.general.evaluateMaintenance();
  void tabs.rendering.pickers.load();
  window.addEventListener('keydown', onKeyDown, true);
  const win = modal.modalLayer.querySelector('.modal-window');
  openWindow = {
    focusAndBlink() {
      if (!win) return;
      win.focus();
      win.classList.remove('modal-blink');
      void win.offsetWidth;
      win.classList.add('modal-blink');
    },
  };
  if (win) win.focus();
  try {
    return await modal;
  } finally {
    window.removeEventListener('keydown', onKeyDown, true);
    tabs.color.hideTooltip();
    tabs.rendering.pickers.dispose();
    openWindow = null;
    applyPreferencesToRuntime();
    if (onClose) onClose();
  }
}
