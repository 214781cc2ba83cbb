// Scroll synchronisation: the code view follows the editor's caret and scroll.
// Minimal form: nothing follows yet.

export function initScrollSync() {}

export function handleViewActivity(kind, view) {
  void kind;
  void view;
}
