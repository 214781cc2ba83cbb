// Timings, labels and key sets shared by the parts of the views.

// The two document views (code view with the raw code, editor view with the visible text),
// kept equal to the active document, and the one path every command edit takes.

export const COMPOSITION_CODE_SYNC_DELAY_MS = 260;
// typed keys: the code view follows once the keys pause this long, and at most this far behind
export const CODE_VIEW_TYPING_PAUSE_MS = 150;
export const CODE_VIEW_MAX_LAG_MS = 700;
export const TYPING_GROUP_IDLE_MS = 650;
export const LARGE_DEFERRED_UNDO_IDLE_MS = 1100;
export const LARGE_INPUT_STATUS_THROTTLE_MS = 180;
export const CODE_PANE_PAUSED_STATUS = 'Live 중지 (대용량모드)';
export const CODE_PANE_PAUSED_STATUS_DETAIL = '편집/저장은 정상처리됨';
export const COMPOSITION_GUARD_UNITS = 32;
export const SEAM_GUARD_UNITS = 6;
export const CODE_LABEL = '코드창';
export const EDITOR_LABEL = '편집창';

export const NAVIGATION_KEYS = new Set([
  'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown', 'Escape',
]);
