// Highlight bar over the code-view line that matches the editor's line.
// Minimal form: no bar is drawn yet.

let codeElement = null;

export function initCodeLineHighlight(options = {}) {
  codeElement = options.codeElement || null;
  return Boolean(codeElement);
}
