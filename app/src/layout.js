// Pane layouts of the document area and the splitter between the two views.
export function initLayout() {}
export function applyLayoutMode() {}
export function applyDefaultLayoutMode() {}
export function getLayoutModeLabels() { return []; }
