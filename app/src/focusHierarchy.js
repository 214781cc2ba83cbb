export const FOCUS_LAYERS = Object.freeze({ MODAL: "modal", FLOATING_WINDOW: "floating-window", MENU_BAR: "menu-bar", TOOLBAR_INPUT: "toolbar-input", CODE_EDITOR: "code-editor", PREVIEW_EDITOR: "preview-editor", DOCUMENT_BODY: "document-body" });

export function getFocusLayer() {
  return undefined;
}

export function isModalLayerActive() {
  return undefined;
}

export function isInsideFloatingWindow() {
  return undefined;
}

export function isInsideMenu() {
  return undefined;
}

export function isToolbarOrInputLayer() {
  return undefined;
}

export function shouldYieldGlobalShortcutToFocusLayer() {
  return undefined;
}

