// Find and replace: the find and replace window with its three tabs, the search engine behind
// it, the hit marker and result list, colour conversion and the go-to-line window.
import { openFindReplaceDialog } from './findMenu/window.js';

export { openFindReplaceDialog, handleFindReplaceEditCommand, setActiveFindTab, closeFindReplaceWindow } from './findMenu/window.js';
export { findNext, findAll, replaceOne, replaceAll, resetCursorForTarget } from './findMenu/commands.js';
export { convertColors } from './findMenu/colorConvert.js';
export { gotoLineDialog } from './findMenu/gotoLine.js';
export { showRange, setFindMarker, clearMirrorOverlay, drawFindMarker, getFindMarker } from './findMenu/marker.js';
export { renderResults, renderAllTabResults, resetResultPanel } from './findMenu/results.js';
export { DEFAULT_COLOR_CONVERT_FROM, DEFAULT_COLOR_CONVERT_TO } from './findMenu/session.js';

export const findDialog = () => openFindReplaceDialog('find');
export const replaceDialog = () => openFindReplaceDialog('replace');
export const colorConvertDialog = () => openFindReplaceDialog('color');
