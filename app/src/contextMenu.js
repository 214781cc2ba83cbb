// Pane context menus. Minimal form: the browser's own context menu is kept off everywhere;
// the program's pane menu comes with its issue.
let installed = false;

export function initContextMenu() {
  if (installed || typeof document === 'undefined') return;
  installed = true;
  document.addEventListener('contextmenu', (event) => {
    event.preventDefault();
  });
}
