// Document tab strip.
export function initDocumentTabs() {}
export function renderDocumentTabs() {}
