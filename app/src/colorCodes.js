// Colour layer under the editor view (and, in its own section, the colour toolbar).
// (Being filled in; exported names are final.)
export const HEAVY_OVERLAY_RAW_LENGTH = 80000;
export const HEAVY_OVERLAY_RUN_LIMIT = 1200;
export const HARD_OVERLAY_RAW_LENGTH = 260000;
export const HARD_OVERLAY_RUN_LIMIT = 5200;
export const QUICK_OVERLAY_FULL_RENDER_IDLE_MS = 90;
export const PASTE_OVERLAY_FULL_RENDER_IDLE_MS = 320;
export const HEAVY_OVERLAY_FULL_RENDER_IDLE_MS = 420;
export const HARD_OVERLAY_FULL_RENDER_IDLE_MS = 720;
export const LARGE_VIEWPORT_OVERLAY_OVERSCAN_LINES = 80;
export const LARGE_VIEWPORT_OVERLAY_MIN_LINES = 80;

export function ensureEditorColorLayer() {}
export function renderOverlay() {}
export function scheduleOverlayRender() {}
export function invalidateOverlayPaintCache() {}
export function flushEditorColorOverlayNow() { return false; }
export function syncOverlayMetrics() {}
export function syncOverlayScroll() {}
export function syncOverlayTransformOnly() {}
export function syncRecognizedColorCodes() {}
export function setZeroWidthPresentState() {}

// ---- colour toolbar (placeholder until the toolbar section lands) ----
export function initColorToolbar() { ensureEditorColorLayer(); }
