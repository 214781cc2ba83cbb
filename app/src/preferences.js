// Settings and the preferences window. The settings store is the part store.js; the window, its
// panels and the settings-file actions are the other parts of preferences/.
export * from './preferences/store.js';
export { showPreferencesDialog } from './preferences/window.js';
