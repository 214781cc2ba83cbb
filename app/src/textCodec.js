export function normalizeNewlines(text) { return String(text ?? '').replace(/\r\n?/g, '\n'); }
export function formatCopyLineBreaks(text) { return normalizeNewlines(text); }
export function documentToCodeText(text) { return normalizeNewlines(text); }
export function codeTextToDocument(text) { return normalizeNewlines(text); }
export function countEditorLines(text) { return normalizeNewlines(text).split('\n').length; }
export function lineStartOffset() { return 0; }
export function lineEndOffset() { return 0; }
export function offsetToLineNumber() { return 1; }
export function codeOffsetToEditorLine() { return 1; }
