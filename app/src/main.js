// Page start-up: brings the main page up in a fixed order, reports progress to the splash,
// keeps the host's tray and Explorer-entry settings in step with the preferences, and installs
// the few page-wide behaviours that belong to no other module.
import * as host from './fileApi.js';

// Modules are loaded one after another in this order before the sequence starts, so the
// listeners they install while loading keep a fixed order (the blocking-dialog key router and
// the tool window's keys first). A module that fails to load is reported and its initialisers
// are skipped; everything else still comes up.
export const STARTUP_MODULES = [
  'blockingModalManager', 'modal', 'floatingWindow', 'focusHierarchy', 'statusBar', 'uiLanguageRuntime',
  'preferences', 'language', 'developerMode', 'state', 'editMenu', 'insertMenu', 'menuState',
  'layout', 'lineNumbers', 'rendering', 'colorCodes', 'largeEditorViewport', 'scrollSync',
  'codeLineHighlight', 'syncViews', 'uiRequestedFeatures', 'documentTabs', 'fileMenu', 'viewMenu',
  'menuBar', 'contextMenu', 'recoveryRestore',
];

export const SPLASH_PROGRESS_STEPS = [15, 25, 70, 86, 96];
export const SHELL_MENU_SYNC_WARNING = 'Windows 쉘 메뉴 설정을 적용하지 못했습니다.';

const modules = {};
const failedSteps = [];
let startupSplashFinished = false;
let lastAppliedShellContextMenuPreference = null;
let shellContextMenuSyncQueue = Promise.resolve();
let devtoolsShortcutInstalled = false;
let rangeProgressInstalled = false;
let textBoxHooksInstalled = false;
let startupStarted = false;

function win() {
  return typeof window !== 'undefined' ? window : globalThis;
}

function doc() {
  return typeof document !== 'undefined' ? document : null;
}

function byId(id) {
  const d = doc();
  return d ? d.getElementById(id) : null;
}

function fn(moduleName, name) {
  const mod = modules[moduleName];
  const value = mod ? mod[name] : undefined;
  return typeof value === 'function' ? value : null;
}

function status(text, options) {
  const setStatusMessage = fn('statusBar', 'setStatusMessage');
  if (!setStatusMessage) return;
  try {
    setStatusMessage(text, options);
  } catch (error) {
    console.error('status message failed', error);
  }
}

function currentPreferences() {
  const getPreferences = fn('preferences', 'getPreferences');
  if (!getPreferences) return {};
  try {
    return getPreferences() || {};
  } catch {
    return {};
  }
}

// ---- host synchronisation ----

export async function reportStartupProgress(progress) {
  if (!host.isHostAvailable() || startupSplashFinished) return;
  try {
    await host.setStartupSplashProgress(progress);
  } catch (error) {
    console.warn('startup splash progress failed', progress, error);
  }
}

export async function finishStartupSplashSafely() {
  if (!host.isHostAvailable() || startupSplashFinished) return;
  startupSplashFinished = true;
  const startMaximized = currentPreferences().startMaximized !== false;
  try {
    await host.finishStartupSplash(startMaximized);
  } catch (error) {
    console.warn('startup splash completion failed', error);
  }
}

export function syncSystemTrayPreference(preferences = currentPreferences()) {
  if (!host.isHostAvailable()) return Promise.resolve();
  const enabled = (preferences || {}).systemTrayEnabled !== false;
  return Promise.resolve()
    .then(() => host.setSystemTrayEnabled(enabled))
    .catch((error) => console.warn('system tray preference sync failed', error));
}

export function syncShellContextMenuPreference(preferences = currentPreferences()) {
  if (!host.isHostAvailable()) return shellContextMenuSyncQueue;
  const desired = (preferences || {}).windowsShellTxtContextMenu !== false;
  const task = async () => {
    if (desired === lastAppliedShellContextMenuPreference) return;
    try {
      await host.setShellContextMenuEnabled(desired);
      lastAppliedShellContextMenuPreference = desired;
    } catch (error) {
      console.warn('Windows shell context menu preference sync failed', error);
      status(SHELL_MENU_SYNC_WARNING, { type: 'warning', timeout: 3500 });
    }
  };
  shellContextMenuSyncQueue = shellContextMenuSyncQueue.then(task, task);
  return shellContextMenuSyncQueue;
}

// ---- page-wide behaviours ----

export function initDevtoolsShortcut() {
  const d = doc();
  if (!d || devtoolsShortcutInstalled) return;
  devtoolsShortcutInstalled = true;
  d.addEventListener('keydown', (event) => {
    if (event.key !== 'F12' && event.code !== 'F12') return;
    event.preventDefault();
    const isDeveloperModeEnabled = fn('developerMode', 'isDeveloperModeEnabled');
    let enabled = false;
    try {
      enabled = !!(isDeveloperModeEnabled && isDeveloperModeEnabled());
    } catch {
      enabled = false;
    }
    if (!enabled || !host.isHostAvailable()) return;
    event.stopPropagation();
    event.stopImmediatePropagation();
    Promise.resolve()
      .then(() => host.openMainDevtools())
      .then(() => status('개발자도구 열기'))
      .catch((error) => {
        console.warn('open devtools failed', error);
        status('개발자도구 열기 실패');
      });
  }, true);
}

function readNumberAttribute(text, fallback) {
  if (text === null || text === undefined || String(text).trim() === '') return fallback;
  const value = Number(text);
  return Number.isFinite(value) ? value : fallback;
}

// Share of a range slider's track left of its thumb, as the CSS text of --range-progress.
export function computeRangeProgress(minText, maxText, valueText) {
  const min = readNumberAttribute(minText, 0);
  const max = readNumberAttribute(maxText, 100);
  const value = readNumberAttribute(valueText, 0);
  const span = max - min;
  let ratio = 0;
  if (Number.isFinite(span) && span > 0) ratio = (value - min) / span;
  const percent = Math.min(100, Math.max(0, ratio * 100));
  return `${Number.isFinite(percent) ? percent : 0}%`;
}

export function updateRangeProgress(input) {
  if (!input || input.tagName !== 'INPUT' || String(input.type).toLowerCase() !== 'range') return;
  input.style.setProperty('--range-progress',
    computeRangeProgress(input.getAttribute('min'), input.getAttribute('max'), input.value));
}

function updateRangesInside(node) {
  if (!node || node.nodeType !== 1) return;
  if (node.tagName === 'INPUT') {
    updateRangeProgress(node);
    return;
  }
  // most added nodes (the colour layer's spans) hold no element at all
  if (node.firstElementChild) node.querySelectorAll('input[type="range"]').forEach(updateRangeProgress);
}

export function initRangeProgressStyling() {
  const d = doc();
  if (!d || rangeProgressInstalled) return;
  rangeProgressInstalled = true;
  d.querySelectorAll('input[type="range"]').forEach(updateRangeProgress);
  const onValue = (event) => updateRangeProgress(event.target);
  d.addEventListener('input', onValue, true);
  d.addEventListener('change', onValue, true);
  const Observer = win().MutationObserver;
  if (typeof Observer === 'function') {
    const observer = new Observer((mutations) => {
      for (const mutation of mutations) mutation.addedNodes.forEach(updateRangesInside);
    });
    observer.observe(d.documentElement, { childList: true, subtree: true });
  }
}

const TEXT_BOX_SELECTOR = 'input[type="text"], input[type="number"], input[type="search"], input:not([type]), textarea';

function isTextBox(element) {
  return !!(element && element.nodeType === 1 && element.matches && element.matches(TEXT_BOX_SELECTOR));
}

export function stripTextBoxTitles(target) {
  if (!target || target.nodeType !== 1 || !target.closest) return;
  const box = isTextBox(target) ? target : target.closest(TEXT_BOX_SELECTOR);
  if (!box) return;
  const scope = box.parentElement || doc();
  const boxes = scope ? Array.from(scope.querySelectorAll(TEXT_BOX_SELECTOR)) : [];
  if (!boxes.includes(box)) boxes.push(box);
  for (const each of boxes) {
    each.removeAttribute('title');
    each.setAttribute('autocomplete', 'off');
    each.setAttribute('autocorrect', 'off');
    each.setAttribute('autocapitalize', 'off');
  }
  const label = box.closest('label');
  if (label) label.removeAttribute('title');
  const row = box.closest('.form-row');
  if (row) row.removeAttribute('title');
}

export function suppressNativeTextBoxTitles() {
  const d = doc();
  if (!d || textBoxHooksInstalled) return;
  textBoxHooksInstalled = true;
  const handler = (event) => stripTextBoxTitles(event.target);
  d.addEventListener('mouseover', handler, true);
  d.addEventListener('focusin', handler, true);
}

// ---- start-up sequence ----

async function loadModules(names) {
  for (const name of names) {
    if (modules[name]) continue;
    try {
      modules[name] = await import(`./${name}.js`);
    } catch (error) {
      failedSteps.push(`module ${name}`);
      console.error(`startup: module ${name} failed to load`, error);
    }
  }
}

// One failing initialiser is reported and skipped; the ones after it still run in order, so
// the exit guard, the menus and the close handling always exist.
function runStep(label, action) {
  try {
    const result = action();
    if (result && typeof result.then === 'function') {
      result.catch((error) => {
        failedSteps.push(label);
        console.error(`startup: ${label} failed`, error);
      });
    }
    return result;
  } catch (error) {
    failedSteps.push(label);
    console.error(`startup: ${label} failed`, error);
    return undefined;
  }
}

// Arguments are given as a function so that looking up the elements is part of the step too.
function callInit(moduleName, name, args = () => []) {
  return runStep(name, () => {
    const init = fn(moduleName, name);
    if (!init) throw new Error(`${moduleName}.${name} is not available`);
    return init(...args());
  });
}

async function awaitStep(label, promise) {
  try {
    await promise;
  } catch (error) {
    if (!failedSteps.includes(label)) failedSteps.push(label);
    console.error(`startup: ${label} failed`, error);
  }
}

function markStartupStep(step) {
  const root = doc() && doc().documentElement;
  if (root) root.dataset.startupStep = String(step);
}

export function getStartupFailures() {
  return failedSteps.slice();
}

export async function start() {
  if (startupStarted) return;
  startupStarted = true;
  const w = win();
  const d = doc();

  // 1. the first uncaught failure anywhere ends the splash, so the main window always shows
  let failureHookFired = false;
  const onFailure = () => {
    if (failureHookFired) return;
    failureHookFired = true;
    w.removeEventListener('error', onFailure);
    w.removeEventListener('unhandledrejection', onFailure);
    finishStartupSplashSafely();
  };
  w.addEventListener('error', onFailure);
  w.addEventListener('unhandledrejection', onFailure);
  markStartupStep(1);

  await loadModules(STARTUP_MODULES);

  await reportStartupProgress(15);
  markStartupStep(2);
  runStep('suppressNativeTextBoxTitles', suppressNativeTextBoxTitles);
  markStartupStep(3);
  await reportStartupProgress(25);
  await reportStartupProgress(70);
  markStartupStep(4);

  try {
    const initSettingsStore = fn('preferences', 'initSettingsStore');
    if (!initSettingsStore) throw new Error('initSettingsStore is not available');
    await initSettingsStore();
  } catch (error) {
    console.warn('settings initialization failed; continuing with defaults', error);
  }
  markStartupStep(5);
  try {
    const initLanguage = fn('language', 'initLanguage');
    if (!initLanguage) throw new Error('initLanguage is not available');
    await initLanguage();
  } catch (error) {
    console.warn('language initialization failed; continuing with Korean UI', error);
  }
  markStartupStep(6);
  await reportStartupProgress(86);
  markStartupStep(7);

  // 8. tray and Explorer entry follow every preferences change (not awaited)
  d.addEventListener('glossmith:preferences-changed', (event) => {
    const prefs = event && event.detail && typeof event.detail === 'object'
      ? (event.detail.preferences && typeof event.detail.preferences === 'object' ? event.detail.preferences : event.detail)
      : currentPreferences();
    syncSystemTrayPreference(prefs);
    syncShellContextMenuPreference(prefs);
  });
  syncSystemTrayPreference(currentPreferences());
  syncShellContextMenuPreference(currentPreferences());
  markStartupStep(8);

  // 9. synchronous initialisers, in their contract order
  const editorText = byId('editorText');
  const codeText = byId('codeText');
  callInit('developerMode', 'initDeveloperMode', () => [{ versionBadge: byId('versionBadge') }]);
  runStep('initDevtoolsShortcut', initDevtoolsShortcut);
  runStep('initRangeProgressStyling', initRangeProgressStyling);
  callInit('statusBar', 'initStatusBar', () => [{
    root: byId('statusBar'),
    message: byId('statusMessage'),
    slots: byId('statusSlots'),
    codeSlots: byId('codeStatusSlots'),
    editorInfo: byId('editorFileStatus'),
  }]);
  callInit('layout', 'initLayout', () => [{
    layoutElement: byId('splitLayout'),
    splitterElement: byId('splitter'),
    modeSelect: byId('layoutModeSelect'),
  }]);
  callInit('lineNumbers', 'initLineNumbers', () => [{
    editorElement: editorText,
    gutterElement: byId('editorLineGutter'),
    innerElement: byId('editorLineGutterInner'),
  }]);
  callInit('rendering', 'initRenderingToolbar', () => [{ editorElement: editorText }]);
  callInit('colorCodes', 'initColorToolbar', () => [{ editorElement: editorText, codeElement: codeText }]);
  callInit('largeEditorViewport', 'initLargeEditorViewport', () => [{ editorElement: editorText }]);
  callInit('scrollSync', 'initScrollSync');
  callInit('codeLineHighlight', 'initCodeLineHighlight', () => [{ codeElement: codeText }]);
  callInit('syncViews', 'initViews', () => [{
    codeElement: codeText,
    editorElement: editorText,
    onChange: fn('scrollSync', 'handleViewActivity') || undefined,
  }]);
  callInit('uiRequestedFeatures', 'initRequestedUiFeatures', () => [{ editorElement: editorText }]);
  callInit('documentTabs', 'initDocumentTabs', () => [{
    rootElement: byId('documentTabs'),
    activateDocument: fn('fileMenu', 'activateDocumentTab') || undefined,
    closeDocument: fn('fileMenu', 'closeDocumentTab') || undefined,
    newDocument: fn('fileMenu', 'newFile') || undefined,
    reorderDocument: fn('fileMenu', 'reorderDocumentTabs') || undefined,
    renameDocument: fn('fileMenu', 'renameDocumentTab') || undefined,
    duplicateDocument: fn('fileMenu', 'duplicateDocumentTab') || undefined,
  }]);
  callInit('fileMenu', 'initFileMenu', () => [{
    fallbackFileInput: byId('fallbackOpenFile'),
    recentDocumentsMenu: byId('recentDocumentsMenu'),
    renderRecent: fn('fileMenu', 'renderRecentDocuments') || undefined,
  }]);
  callInit('fileMenu', 'initExitGuard');
  callInit('viewMenu', 'initWrapToggles', () => [{
    editorToggle: byId('editorWrapToggle'),
    codeToggle: byId('codeWrapToggle'),
    editorText,
    codeText,
  }]);
  callInit('viewMenu', 'initToolOptions', () => [{ scrollSyncToggle: byId('scrollSyncToggle') }]);
  callInit('menuBar', 'initMenuBar');
  callInit('menuBar', 'handleGlobalShortcuts');
  callInit('contextMenu', 'initContextMenu');
  markStartupStep(9);

  // 10. and 11. the first document: empty, untitled, named
  callInit('syncViews', 'setDocumentContent', () => ['', { path: null, dirty: false, source: 'init' }]);
  markStartupStep(10);
  callInit('fileMenu', 'ensureActiveUntitledDocumentName');
  markStartupStep(11);

  // 12. and 13. handle their own failures; guarded anyway so the sequence always ends
  await awaitStep('restoreOpenDocumentSession', callInit('fileMenu', 'restoreOpenDocumentSession'));
  // unsaved documents of a run that ended without its exit walk, or of a renderer that died
  await awaitStep('restoreRecoveredDocuments', callInit('recoveryRestore', 'restoreRecoveredDocuments'));
  markStartupStep(12);
  await awaitStep('initExternalFileOpenRequests', callInit('fileMenu', 'initExternalFileOpenRequests'));
  markStartupStep(13);

  await reportStartupProgress(96);
  markStartupStep(14);
  await finishStartupSplashSafely();
  markStartupStep(15);

  if (failedSteps.length) {
    status(`일부 기능을 초기화하지 못했습니다: ${failedSteps.join(', ')}`, { type: 'warning', sticky: true });
  }
  d.documentElement.dataset.pageReady = 'true';
  w.dispatchEvent(new w.CustomEvent('glsm-page-ready', { detail: { failures: failedSteps.slice() } }));
}

// Test hook: forget the module state between node tests.
export function resetMainStateForTests() {
  startupSplashFinished = false;
  lastAppliedShellContextMenuPreference = null;
  shellContextMenuSyncQueue = Promise.resolve();
  failedSteps.length = 0;
  for (const key of Object.keys(modules)) delete modules[key];
}

export function setStartupModuleForTests(name, mod) {
  modules[name] = mod;
}

if (typeof window !== 'undefined' && typeof document !== 'undefined' && !globalThis.__GLSM_NO_AUTOSTART__) {
  start();
}
