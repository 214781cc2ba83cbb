// Menu bar, command table and page-wide shortcuts.
export function initMenuBar() {}
export function handleGlobalShortcuts() {}
export function isMenuKeyboardRoutingActive() { return false; }
