// The editor panel's two font pickers: the default font of new documents (primary) and the font
// drawn for U+2060 (fallback), each with a path row, a picker button and a drop-down list.
import {
  buildFontEntries, makeFontEntry, ensureFontFace, getFontCssFamily, getFontSource, lastPathComponent,
  fontPathKey, canMarkFavoriteFont, isFavoriteFont, toggledFavoriteFonts,
  BUILTIN_FONT_SOURCE, BUILTIN_FALLBACK_FONT_SOURCE, BUILTIN_FONT_CSS_FAMILY, FALLBACK_FONT_CSS_FAMILY,
  BUILTIN_FONT_DISPLAY_NAME, FALLBACK_FONT_DISPLAY_NAME, MALGUN_DISPLAY_NAME,
} from '../fontService.js';
import * as host from '../fileApi.js';
import { withNativeDialogGuard } from '../nativeDialogGuard.js';
import { setStatusMessage, setErrorMessage } from '../statusBar.js';
import { el, button, row, textField, select } from './formControls.js';
import { fontPanelPlacement } from './readings.js';

const FONT_EXTENSION = /\.(ttf|otf|ttc)$/i;
const PRIMARY_SOURCES = [
  { value: 'builtin', label: BUILTIN_FONT_DISPLAY_NAME },
  { value: 'builtinFallback', label: FALLBACK_FONT_DISPLAY_NAME },
  { value: 'system', label: MALGUN_DISPLAY_NAME },
  { value: 'custom', label: '대표 글꼴' },
];
const BUILTIN_SOURCES = [BUILTIN_FONT_SOURCE, BUILTIN_FALLBACK_FONT_SOURCE];

const lower = (value) => String(value ?? '').trim().toLowerCase();
const samePath = (a, b) => !!a && !!b && fontPathKey(a) === fontPathKey(b);

// The custom entry a typed or chosen path stands for (family name = file name without extension).
export function customEntryForPath(path, role, { fileName, familyName } = {}) {
  const trimmed = String(path ?? '').trim();
  const file = fileName || lastPathComponent(trimmed);
  return makeFontEntry({
    source: 'custom', path: trimmed, fileName: file,
    familyName: familyName || file.replace(FONT_EXTENSION, '') || '글꼴', aliasRole: role,
  });
}

// What the panel's font part stores, from its form state.
export function readFontForm(state, prefs) {
  const source = PRIMARY_SOURCES.some((s) => s.value === state.primarySource) ? state.primarySource : 'builtin';
  const primaryPath = String(state.primaryPath ?? '').trim();
  const fontFamily = {
    builtin: BUILTIN_FONT_CSS_FAMILY,
    builtinFallback: FALLBACK_FONT_CSS_FAMILY,
    system: 'Malgun Gothic',
    custom: primaryPath ? getFontCssFamily(customEntryForPath(primaryPath, 'custom')) : 'Malgun Gothic',
  }[source];
  const fallbackPath = String(state.fallbackPath ?? '').trim();
  const hidden = ['builtin', 'builtinFallback', 'system', 'custom'].includes(state.fallbackSource) ? state.fallbackSource : 'builtinFallback';
  let fallbackSource = hidden;
  if (!BUILTIN_SOURCES.includes(hidden) && fallbackPath) fallbackSource = 'custom';
  let fallbackFileName = '';
  if (fallbackPath) fallbackFileName = lastPathComponent(fallbackPath);
  else if (hidden === BUILTIN_FALLBACK_FONT_SOURCE) fallbackFileName = 'embedded_fallback.ttf';
  return {
    customFontSelectionMode: source === 'custom' && state.primaryMode === 'system' ? 'system' : 'path',
    rendering: {
      fontSource: source,
      fontFamily,
      fontPath: source === 'custom' ? primaryPath : '',
      fontFileName: source === 'custom' ? lastPathComponent(primaryPath) : '',
    },
    zeroWidthFallbackFontSource: fallbackSource,
    zeroWidthFallbackFontFamily: String(state.fallbackFamily ?? '').trim() || FALLBACK_FONT_CSS_FAMILY,
    zeroWidthFallbackFontPath: BUILTIN_SOURCES.includes(fallbackSource) ? '' : fallbackPath,
    zeroWidthFallbackFontFileName: fallbackFileName,
    zeroWidthFallbackFontSelectionMode: state.fallbackMode === 'system' ? 'system' : 'path',
    zeroWidthFallbackEnabled: prefs.zeroWidthFallbackEnabled,
  };
}

// The browse dialog's start folder rule.
export function fontBrowseStartFolder(pathText, defaultSaveDirectory) {
  const text = String(pathText ?? '').trim();
  const cut = Math.max(text.lastIndexOf('\\'), text.lastIndexOf('/'));
  const folder = cut > 0 ? text.slice(0, cut) : '';
  if (!folder || /\\windows\\fonts$/i.test(folder)) return { useUserFontFolder: true, fallback: String(defaultSaveDirectory || '').trim() };
  return { useUserFontFolder: false, folder };
}

export function rowMatchesSearch(entry, search) {
  const wanted = lower(search);
  if (!wanted) return true;
  const haystack = [entry.familyName, entry.fileName, entry.path, entry.displayName, entry.label].map((v) => String(v ?? '')).join(' ').toLowerCase();
  return haystack.includes(wanted);
}

export function createFontPickers({ getPreferences, setPreferences, cacheFontPathForRole, onChange, dialogElement }) {
  const prefs = getPreferences();
  const rendering = prefs.defaultRendering || {};
  const state = {
    primarySource: getFontSource(rendering.fontSource),
    primaryPath: rendering.fontSource === 'custom' ? String(rendering.fontPath || '') : '',
    primaryMode: rendering.fontSource === 'custom' && prefs.customFontSelectionMode === 'system' ? 'system' : 'path',
    fallbackPath: String(prefs.zeroWidthFallbackFontPath || ''),
    fallbackFamily: String(prefs.zeroWidthFallbackFontFamily || ''),
    fallbackSource: String(prefs.zeroWidthFallbackFontSource || 'builtinFallback'),
    fallbackMode: prefs.zeroWidthFallbackFontSelectionMode === 'system' ? 'system' : 'path',
  };
  if (!state.fallbackMode) state.fallbackMode = 'path';
  let rows = [];
  let loadSerial = 0;
  const pickers = {};

  const sourceSelect = select(PRIMARY_SOURCES, state.primarySource);
  sourceSelect.addEventListener('change', () => {
    state.primarySource = sourceSelect.value;
    refreshLabels();
    onChange();
  });

  const makePicker = (role) => {
    const primary = role === 'primary';
    const pathInput = textField(primary ? state.primaryPath : state.fallbackPath, {
      placeholder: primary ? '예: C:\\Windows\\Fonts\\custom.ttf' : '예: C:\\Windows\\Fonts\\fallback.ttf',
    });
    const browse = button('찾아보기..');
    const pathRow = row(primary ? '대표 글꼴 경로' : '대체 글꼴 경로', pathInput, browse);
    const pickButton = button('', { className: 'pref-button pref-font-pick' });
    const usePath = button('직접 경로 사용');
    const panel = el('div', 'pref-font-panel');
    panel.hidden = true;
    const search = textField('', { placeholder: '글꼴 검색', className: 'pref-font-search' });
    const status = el('div', 'pref-font-status');
    const list = el('div', 'pref-font-list');
    panel.append(search, status, list);
    const pickRow = row(primary ? '대표 글꼴 선택' : '대체 글꼴 선택', pickButton, usePath);
    const picker = { role, pathInput, browse, pathRow, pickButton, usePath, panel, search, status, list, pickRow };
    pickers[role] = picker;

    pathInput.addEventListener('input', () => {
      usePathNow(role, { focus: false });
    });
    usePath.addEventListener('click', () => usePathNow(role, { focus: true }));
    browse.addEventListener('click', () => { void browseFor(role); });
    pickButton.addEventListener('click', () => {
      if (panel.hidden) void openPanel(role);
      else closePanel(role, false);
    });
    search.addEventListener('input', () => renderList(role));
    panel.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      closePanel(role, true);
    });
    return picker;
  };

  const usePathNow = (role, { focus }) => {
    const picker = pickers[role];
    if (role === 'primary') {
      state.primarySource = 'custom';
      sourceSelect.value = 'custom';
      state.primaryMode = 'path';
      state.primaryPath = picker.pathInput.value;
    } else {
      state.fallbackMode = 'path';
      state.fallbackPath = picker.pathInput.value;
      const trimmed = state.fallbackPath.trim();
      state.fallbackSource = trimmed ? 'custom' : BUILTIN_FALLBACK_FONT_SOURCE;
      if (trimmed) {
        const entry = customEntryForPath(trimmed, 'fallback');
        state.fallbackFamily = getFontCssFamily(entry);
        if (FONT_EXTENSION.test(trimmed)) ensureFontFace(entry);
      } else {
        state.fallbackFamily = FALLBACK_FONT_CSS_FAMILY;
      }
    }
    if (focus) picker.pathInput.focus();
    refreshModes();
    refreshLabels();
    onChange();
  };

  const refreshModes = () => {
    for (const role of ['primary', 'fallback']) {
      const picker = pickers[role];
      const mode = role === 'primary' ? state.primaryMode : state.fallbackMode;
      const system = mode === 'system';
      picker.pathInput.disabled = system;
      picker.browse.disabled = system;
      picker.usePath.disabled = !system;
      if (role === 'primary') picker.pathRow.style.opacity = system ? '0.68' : '';
    }
  };

  const isFallbackAlias = (entry) => entry.isCustomAlias && entry.aliasRole === 'fallback';

  const primaryLabel = () => {
    if (state.primarySource === 'builtin') return BUILTIN_FONT_DISPLAY_NAME;
    if (state.primarySource === 'builtinFallback') return FALLBACK_FONT_DISPLAY_NAME;
    if (state.primarySource === 'system') return MALGUN_DISPLAY_NAME;
    const path = state.primaryPath.trim();
    const found = path ? rows.find((entry) => entry.source !== 'separator' && samePath(entry.path, path) && !isFallbackAlias(entry)) : null;
    if (found) return found.displayName;
    if (path) return `${lastPathComponent(path)} (대표 글꼴)`;
    return '대표 글꼴 선택';
  };

  const fallbackLabel = () => {
    if (state.fallbackSource === 'builtin') return BUILTIN_FONT_DISPLAY_NAME;
    if (state.fallbackSource === 'builtinFallback') return FALLBACK_FONT_DISPLAY_NAME;
    const path = state.fallbackPath.trim();
    const family = lower(state.fallbackFamily);
    const alias = rows.find((entry) => isFallbackAlias(entry)
      && ((path && samePath(entry.path, path)) || lower(entry.cssFamily) === family || lower(entry.familyName) === family));
    if (alias) return alias.displayName;
    const same = rows.find((entry) => entry.source === state.fallbackSource
      && (lower(entry.cssFamily) === family || lower(entry.familyName) === family || lower(entry.displayName) === family));
    if (same) return same.displayName;
    if (path) return `${lastPathComponent(path)} (대체 글꼴)`;
    return state.fallbackFamily;
  };

  // The name and the arrow are two nodes, so that the name translates as the font list's does.
  const setPickLabel = (picker, text) => {
    const name = el('span', 'pref-font-pick-name', text);
    picker.pickButton.replaceChildren(name, el('span', 'pref-font-pick-arrow', ' ▾'));
  };
  const refreshLabels = () => {
    setPickLabel(pickers.primary, primaryLabel());
    setPickLabel(pickers.fallback, fallbackLabel());
  };

  const choose = (role, entry) => {
    if (role === 'primary') {
      if (BUILTIN_SOURCES.includes(entry.source)) {
        state.primarySource = entry.source;
        state.primaryPath = '';
        state.primaryMode = 'path';
      } else {
        state.primarySource = 'custom';
        state.primaryMode = 'system';
        state.primaryPath = String(entry.path || '');
      }
      sourceSelect.value = state.primarySource;
      pickers.primary.pathInput.value = state.primaryPath;
      setStatusMessage('대표 글꼴 선택됨');
    } else {
      state.fallbackMode = entry.source === 'custom' ? 'path' : 'system';
      if (BUILTIN_SOURCES.includes(entry.source)) {
        state.fallbackSource = entry.source;
        state.fallbackFamily = entry.familyName;
        state.fallbackPath = '';
      } else if (entry.path) {
        state.fallbackSource = 'custom';
        state.fallbackPath = String(entry.path);
        const custom = customEntryForPath(entry.path, 'fallback', {
          fileName: entry.fileName, familyName: entry.familyName || entry.fileName || '글꼴',
        });
        state.fallbackFamily = getFontCssFamily(custom);
        ensureFontFace(custom);
      } else {
        state.fallbackSource = entry.source;
        state.fallbackFamily = entry.cssFamily || getFontCssFamily(entry);
        state.fallbackPath = '';
      }
      pickers.fallback.pathInput.value = state.fallbackPath;
      setStatusMessage('대체 글꼴 선택됨');
    }
    closePanel(role, false);
    refreshModes();
    refreshLabels();
    onChange();
  };

  const renderList = (role) => {
    const picker = pickers[role];
    const shown = rows.filter((entry) => entry.source !== 'separator' && rowMatchesSearch(entry, picker.search.value));
    picker.status.textContent = shown.length ? `${shown.length}개 글꼴` : '표시할 글꼴 없음';
    const current = getPreferences();
    picker.list.replaceChildren(...shown.map((entry) => {
      const item = button('', { className: 'pref-font-row' });
      if (entry.isCustomAlias) item.classList.add('pref-font-alias');
      const star = el('span', 'pref-font-star', canMarkFavoriteFont(entry) ? (isFavoriteFont(entry, current) ? '★' : '☆') : '');
      if (canMarkFavoriteFont(entry)) {
        star.addEventListener('click', (event) => {
          event.stopPropagation();
          // stars are saved at once, whatever the window does later
          setPreferences({ renderingFavoriteFonts: toggledFavoriteFonts(getPreferences(), entry) });
          renderList(role);
        });
      }
      const name = el('span', 'pref-font-name', entry.displayName);
      item.append(star, name);
      item.addEventListener('click', () => choose(role, entry));
      return item;
    }));
  };

  const loadRows = async (statusText) => {
    const serial = ++loadSerial;
    for (const role of ['primary', 'fallback']) pickers[role].status.textContent = statusText;
    const current = getPreferences();
    const withPaths = { ...current, defaultRendering: { ...current.defaultRendering } };
    if (state.primaryPath.trim()) withPaths.defaultRendering.fontPath = state.primaryPath.trim();
    if (state.fallbackPath.trim()) withPaths.zeroWidthFallbackFontPath = state.fallbackPath.trim();
    try {
      const loaded = await buildFontEntries({ prefs: withPaths, includeCustom: true });
      if (serial !== loadSerial) return;
      rows = loaded;
      refreshLabels();
      for (const role of ['primary', 'fallback']) renderList(role);
    } catch (error) {
      if (serial !== loadSerial) return;
      rows = [];
      for (const role of ['primary', 'fallback']) {
        pickers[role].list.replaceChildren();
        pickers[role].status.textContent = '시스템 글꼴 목록 조회 실패';
      }
      setErrorMessage(`글꼴 목록 조회 실패: ${errorText(error)}`);
    }
  };

  const placePanel = (role) => {
    const picker = pickers[role];
    const buttonBox = picker.pickButton.getBoundingClientRect();
    const dialogBox = dialogElement().getBoundingClientRect();
    const place = fontPanelPlacement({
      windowWidth: window.innerWidth, windowHeight: window.innerHeight, dialogLeft: dialogBox.left,
      buttonTop: buttonBox.top, buttonBottom: buttonBox.bottom,
    });
    Object.assign(picker.panel.style, {
      left: `${place.left}px`, top: `${place.top}px`, width: `${place.width}px`, maxHeight: `${place.maxHeight}px`,
    });
    picker.panel.style.setProperty('--pref-font-panel-max-height', `${place.maxHeight}px`);
    picker.list.style.maxHeight = `${place.listMaxHeight}px`;
  };

  let panelOpenSerial = 0;
  const openPanel = async (role) => {
    for (const other of ['primary', 'fallback']) if (other !== role) closePanel(other, false);
    const picker = pickers[role];
    picker.panel.hidden = false;
    placePanel(role);
    picker.search.focus();
    picker.status.textContent = '글꼴 목록을 불러오는 중...';
    const opening = ++panelOpenSerial;
    await loadRows('글꼴 목록을 불러오는 중...');
    if (picker.panel.hidden || opening !== panelOpenSerial) return;
    placePanel(role);
    // the list's rows may have taken the focus with them; a focus the user moved stays where it is
    const focused = document.activeElement;
    if (focused === picker.search || !focused || focused === document.body) picker.search.focus();
  };

  const closePanel = (role, focusButton) => {
    const picker = pickers[role];
    if (picker.panel.hidden) return;
    picker.panel.hidden = true;
    if (focusButton) picker.pickButton.focus();
  };

  const browseFor = async (role) => {
    const picker = pickers[role];
    const primary = role === 'primary';
    try {
      const start = fontBrowseStartFolder(picker.pathInput.value, getPreferences().defaultSaveDirectory);
      let folder = start.folder || '';
      if (start.useUserFontFolder) {
        try {
          folder = (await host.getUserFontDirectory()) || start.fallback || '';
        } catch {
          folder = start.fallback || '';
        }
      }
      const chosen = await withNativeDialogGuard(() => host.selectFontFileDialog(folder || undefined));
      if (!chosen) {
        setStatusMessage(primary ? '대표 글꼴 선택 취소' : '대체 글꼴 선택 취소');
        return;
      }
      const cached = await cacheFontPathForRole(chosen, primary ? 'primary' : 'fallback');
      picker.pathInput.value = cached;
      usePathNow(role, { focus: false });
      setStatusMessage(primary ? '대표 글꼴 캐시 저장됨' : '대체 글꼴 캐시 저장됨');
    } catch (error) {
      setErrorMessage(`${primary ? '대표 글꼴 선택 실패: ' : '대체 글꼴 선택 실패: '}${errorText(error)}`);
    }
  };

  const primaryPicker = makePicker('primary');
  const fallbackPicker = makePicker('fallback');
  refreshModes();
  refreshLabels();

  const onOutsidePress = (event) => {
    for (const role of ['primary', 'fallback']) {
      const picker = pickers[role];
      if (picker.panel.hidden) continue;
      if (picker.panel.contains(event.target) || picker.pickButton.contains(event.target)) continue;
      closePanel(role, false);
    }
  };
  document.addEventListener('mousedown', onOutsidePress, true);

  return {
    sourceSelect,
    primaryPicker,
    fallbackPicker,
    panels: [primaryPicker.panel, fallbackPicker.panel],
    load: () => loadRows('시스템 글꼴 목록을 불러오는 중...'),
    // Escape closes an open panel first; true when it did.
    closeOpenPanel() {
      for (const role of ['primary', 'fallback']) {
        if (!pickers[role].panel.hidden) {
          closePanel(role, true);
          return true;
        }
      }
      return false;
    },
    state: () => ({ ...state }),
    // Copies the path fields into the font cache before the panel is read; throws on failure.
    async cachePaths() {
      let changed = false;
      if (state.primarySource === 'custom' && state.primaryMode === 'path' && state.primaryPath.trim()) {
        const cached = await cacheFontPathForRole(state.primaryPath.trim(), 'primary');
        if (cached !== state.primaryPath.trim()) changed = true;
        state.primaryPath = cached;
        primaryPicker.pathInput.value = cached;
      }
      if (state.fallbackPath.trim() && state.fallbackMode !== 'system' && !BUILTIN_SOURCES.includes(state.fallbackSource)) {
        const cached = await cacheFontPathForRole(state.fallbackPath.trim(), 'fallback');
        if (cached !== state.fallbackPath.trim()) changed = true;
        fallbackPicker.pathInput.value = cached;
        usePathNow('fallback', { focus: false });
      }
      if (changed) {
        refreshLabels();
        void loadRows('시스템 글꼴 목록을 불러오는 중...');
      }
    },
    read: () => readFontForm(state, getPreferences()),
    // Back to the stored preferences (Cancel of the tab) or to given defaults.
    reset(from) {
      const r = from.defaultRendering || {};
      state.primarySource = getFontSource(r.fontSource);
      state.primaryPath = r.fontSource === 'custom' ? String(r.fontPath || '') : '';
      state.primaryMode = r.fontSource === 'custom' && from.customFontSelectionMode === 'system' ? 'system' : 'path';
      state.fallbackPath = String(from.zeroWidthFallbackFontPath || '');
      state.fallbackFamily = String(from.zeroWidthFallbackFontFamily || '');
      state.fallbackSource = String(from.zeroWidthFallbackFontSource || 'builtinFallback');
      state.fallbackMode = from.zeroWidthFallbackFontSelectionMode === 'system' ? 'system' : 'path';
      sourceSelect.value = state.primarySource;
      primaryPicker.pathInput.value = state.primaryPath;
      fallbackPicker.pathInput.value = state.fallbackPath;
      refreshModes();
      refreshLabels();
    },
    dispose() {
      document.removeEventListener('mousedown', onOutsidePress, true);
      for (const panel of [primaryPicker.panel, fallbackPicker.panel]) panel.remove();
    },
  };
}

function errorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string') return error.message;
  return String(error);
}
