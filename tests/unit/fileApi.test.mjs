import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import * as api from '../../app/src/fileApi.js';

// A fake host that records every call and answers from a table.
function installHost(answers = {}) {
  const calls = [];
  globalThis.window = {
    glsmHost: {
      invoke(command, args) {
        calls.push({ command, args });
        const answer = answers[command];
        if (answer instanceof Error) return Promise.reject(answer.message);
        return Promise.resolve(typeof answer === 'function' ? answer(args) : answer === undefined ? null : answer);
      },
      listen: async () => () => {},
      currentWindow: { label: 'main', onCloseRequested: async () => () => {}, onFileDrop: async () => () => {} },
    },
  };
  return calls;
}

beforeEach(() => {
  delete globalThis.window;
  api.resetRememberedDialogFolder();
});

test('host presence is evaluated at every call', () => {
  assert.equal(api.isHostAvailable(), false);
  installHost();
  assert.equal(api.isHostAvailable(), true);
  globalThis.window = { glsmHost: { invoke: 'not a function' } };
  assert.equal(api.isHostAvailable(), false);
});

test('without the host every operation fails before reaching anything', async () => {
  const operations = [
    () => api.openFileDialog('C:\\x'),
    () => api.readFileAtPath('a'),
    () => api.takePendingOpenFilePaths(),
    () => api.saveFileAtPath('a', 'b'),
    () => api.fileExists('a'),
    () => api.saveFileDialog('c'),
    () => api.revealInExplorer('a'),
    () => api.exitApp(),
    () => api.openMainDevtools(),
    () => api.openExternalUrl('https://example.com'),
    () => api.setSystemTrayEnabled(true),
    () => api.setShellContextMenuEnabled(true),
    () => api.setNativeUiLanguage('en'),
    () => api.hideMainWindowToTray(),
    () => api.setStartupSplashProgress(10),
    () => api.finishStartupSplash(),
    () => api.readClipboardText(),
    () => api.writeClipboardText('x'),
    () => api.readSettingsJson(),
    () => api.writeSettingsJson('{}'),
    () => api.exportSettingsJsonDialog('{}'),
    () => api.importSettingsJsonDialog(),
    () => api.getDefaultSaveDirectory(),
    () => api.selectDefaultSaveDirectoryDialog(),
    () => api.listSystemFonts(),
    () => api.getUserFontDirectory(),
    () => api.selectFontFileDialog(),
    () => api.readFontFileDataUrl('a'),
    () => api.cacheCustomFont('a', 'primary'),
    () => api.cleanupUserDataAndExit(),
  ];
  for (const run of operations) {
    await assert.rejects(run(), /host interface/);
  }
  assert.equal(api.getRememberedDialogFolder(), '');
});

test('each operation sends its command name and argument keys', async () => {
  const calls = installHost({ read_file_at_path: { path: 'p', content: 'c' } });
  const cases = [
    [() => api.readFileAtPath('C:\\a.txt'), 'read_file_at_path', { path: 'C:\\a.txt' }],
    [() => api.takePendingOpenFilePaths(), 'take_pending_open_file_paths', {}],
    [() => api.saveFileAtPath('p', 'text'), 'save_file_at_path', { path: 'p', content: 'text' }],
    [() => api.fileExists('p'), 'file_exists', { path: 'p' }],
    [() => api.revealInExplorer('p'), 'reveal_in_explorer', { path: 'p' }],
    [() => api.exitApp(), 'exit_app', {}],
    [() => api.openMainDevtools(), 'open_main_devtools', {}],
    [() => api.openExternalUrl('https://x'), 'open_external_url', { url: 'https://x' }],
    [() => api.setSystemTrayEnabled(), 'set_system_tray_enabled', { enabled: true }],
    [() => api.setSystemTrayEnabled(0), 'set_system_tray_enabled', { enabled: true }],
    [() => api.setSystemTrayEnabled(false), 'set_system_tray_enabled', { enabled: false }],
    [() => api.setShellContextMenuEnabled('no'), 'set_shell_context_menu_enabled', { enabled: true }],
    [() => api.setShellContextMenuEnabled(false), 'set_shell_context_menu_enabled', { enabled: false }],
    [() => api.setNativeUiLanguage('en'), 'set_ui_language', { language: 'en' }],
    [() => api.setNativeUiLanguage(''), 'set_ui_language', { language: 'ko' }],
    [() => api.setNativeUiLanguage(), 'set_ui_language', { language: 'ko' }],
    [() => api.hideMainWindowToTray(), 'hide_main_window_to_tray', {}],
    [() => api.setStartupSplashProgress(86), 'set_startup_splash_progress', { progress: 86 }],
    [() => api.finishStartupSplash(), 'finish_startup_splash', { startMaximized: true }],
    [() => api.finishStartupSplash(null), 'finish_startup_splash', { startMaximized: true }],
    [() => api.finishStartupSplash(false), 'finish_startup_splash', { startMaximized: false }],
    [() => api.readClipboardText(), 'read_clipboard_text', {}],
    [() => api.writeClipboardText('t'), 'write_clipboard_text', { text: 't' }],
    [() => api.readSettingsJson(), 'read_settings_json', {}],
    [() => api.writeSettingsJson('{"a":1}'), 'write_settings_json', { content: '{"a":1}' }],
    [() => api.getDefaultSaveDirectory(), 'get_default_save_directory', {}],
    [() => api.listSystemFonts(), 'list_system_fonts', {}],
    [() => api.getUserFontDirectory(), 'get_user_font_directory', {}],
    [() => api.readFontFileDataUrl('f.ttf'), 'read_font_file_data_url', { path: 'f.ttf' }],
    [() => api.cacheCustomFont('f.ttf', 'fallback'), 'cache_custom_font', { path: 'f.ttf', role: 'fallback' }],
    [() => api.cleanupUserDataAndExit(), 'cleanup_user_data_and_exit', {}],
    [() => api.openFileDialog('  D:\\Docs  '), 'open_file_dialog', { startDir: 'D:\\Docs' }],
    [() => api.openFileDialog('   '), 'open_file_dialog', { startDir: null }],
    [() => api.saveFileDialog('body'), 'save_file_dialog', { content: 'body', currentPath: null, startDir: null, suggestedName: null }],
    [() => api.saveFileDialog('b', 'C:\\x.txt', 'D:\\', 'x.txt'), 'save_file_dialog', { content: 'b', currentPath: 'C:\\x.txt', startDir: 'D:\\', suggestedName: 'x.txt' }],
    [() => api.exportSettingsJsonDialog('{}', 'E:\\s'), 'export_settings_json_dialog', { content: '{}', startDir: 'E:\\s' }],
    [() => api.importSettingsJsonDialog(undefined), 'import_settings_json_dialog', { startDir: null }],
    [() => api.selectDefaultSaveDirectoryDialog('F:\\'), 'select_default_save_directory_dialog', { startDir: 'F:\\' }],
    [() => api.selectFontFileDialog(' G:\\fonts '), 'select_font_file_dialog', { startDir: 'G:\\fonts' }],
  ];
  for (const [run, command, args] of cases) {
    calls.length = 0;
    await run();
    api.resetRememberedDialogFolder();
    assert.equal(calls.length, 1, command);
    assert.equal(calls[0].command, command);
    assert.deepEqual(calls[0].args, args, command);
  }
});

test('a host error text reaches the caller unchanged', async () => {
  installHost({ read_file_at_path: new Error('The system cannot find the file specified. (os error 2)') });
  await assert.rejects(api.readFileAtPath('x'), (error) => error === 'The system cannot find the file specified. (os error 2)');
});

test('an opened file sets the start folder of the next dialogs, except the font dialog', async () => {
  const calls = installHost({ open_file_dialog: { path: 'C:\\Docs\\a.txt', content: 'x' } });
  await api.openFileDialog('D:\\Other');
  assert.equal(api.getRememberedDialogFolder(), 'C:\\Docs');
  await api.saveFileDialog('x', null, 'D:\\Other');
  assert.equal(calls.at(-1).args.startDir, 'C:\\Docs');
  await api.selectFontFileDialog('D:\\Fonts');
  assert.equal(calls.at(-1).args.startDir, 'D:\\Fonts');
  await api.selectFontFileDialog();
  assert.equal(calls.at(-1).args.startDir, null);
});

test('dialog answers update the remembered folder', async () => {
  const answers = {};
  const calls = installHost(answers);
  const cases = [
    ['save_file_dialog', 'E:\\out\\b.txt', () => api.saveFileDialog('x'), 'E:\\out'],
    ['export_settings_json_dialog', '/home/u/set.json', () => api.exportSettingsJsonDialog('{}'), '/home/u'],
    ['select_default_save_directory_dialog', 'F:\\Work\\Texts', () => api.selectDefaultSaveDirectoryDialog(), 'F:\\Work'],
    ['select_font_file_dialog', 'G:\\f\\x.ttf', () => api.selectFontFileDialog('H:\\'), 'G:\\f'],
    ['save_file_dialog', 'plainname', () => api.saveFileDialog('x'), 'plainname'],
    ['save_file_dialog', '\\root.txt', () => api.saveFileDialog('x'), '\\root.txt'],
    // a file in a drive root keeps the root's separator
    ['save_file_dialog', 'C:\\a.txt', () => api.saveFileDialog('x'), 'C:\\'],
    ['select_default_save_directory_dialog', 'D:\\', () => api.selectDefaultSaveDirectoryDialog(), 'D:\\'],
  ];
  for (const [command, answer, run, remembered] of cases) {
    api.resetRememberedDialogFolder();
    answers[command] = answer;
    await run();
    assert.equal(api.getRememberedDialogFolder(), remembered, `${command} ${answer}`);
  }
  // a cancelled dialog (null) keeps what was remembered
  answers.save_file_dialog = null;
  await api.saveFileDialog('x');
  assert.equal(api.getRememberedDialogFolder(), 'D:\\');
  await api.openFileDialog('Z:\\ignored');
  assert.equal(calls.at(-1).args.startDir, 'D:\\');
});

test('import answers the chosen file text, null when cancelled', async () => {
  const answers = { import_settings_json_dialog: { path: 'C:\\cfg\\glsm_settings.json', content: '{\n  "version": 3\n}' } };
  installHost(answers);
  assert.equal(await api.importSettingsJsonDialog(), '{\n  "version": 3\n}');
  assert.equal(api.getRememberedDialogFolder(), 'C:\\cfg');
  answers.import_settings_json_dialog = null;
  assert.equal(await api.importSettingsJsonDialog(), null);
});

test('parentFolderOf cuts at the last separator of either kind', () => {
  const cases = [
    ['C:\\Docs\\a.txt', 'C:\\Docs'],
    ['C:/Docs/sub/a.txt', 'C:/Docs/sub'],
    ['C:\\Docs/mixed\\a.txt', 'C:\\Docs/mixed'],
    ['a.txt', 'a.txt'],
    ['/a.txt', '/a.txt'],
    ['C:\\a.txt', 'C:\\'],
    ['\\\\server\\share\\a.txt', '\\\\server\\share'],
  ];
  for (const [path, parent] of cases) assert.equal(api.parentFolderOf(path), parent, path);
});
