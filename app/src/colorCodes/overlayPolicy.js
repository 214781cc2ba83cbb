// Decisions of the colour layer (pure): paint modes, request merging, the large-document window
// and colour resolution.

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

export const OV_DEFAULT_CODE = '\u00ffc0';
const OV_WHITE = '#FFFFFF';
const OV_HEX = /^#[0-9A-Fa-f]{6}$/;

// Properties of the editor that the layer copies so that both lay out the same glyphs.
export const OV_MIRRORED = ['box-sizing', 'padding-top', 'padding-right', 'padding-bottom', 'padding-left', 'font-family',
  'font-size', 'font-style', 'font-weight', 'font-stretch', 'line-height', 'letter-spacing', 'word-spacing',
  'text-align', 'text-indent', 'text-rendering', 'text-transform', 'white-space', 'overflow-wrap', 'word-break',
  'tab-size', 'direction', 'unicode-bidi', 'font-kerning', 'font-variant-ligatures', 'font-variant-caps',
  'font-feature-settings', 'font-variation-settings', 'font-optical-sizing', 'font-size-adjust',
  '-webkit-font-smoothing'];

// ---- decisions (pure) ----

// The change kind of a repaint request, from the label of the change.
export function classifyOverlayReason(reason) {
  const text = String(reason ?? '');
  const lower = text.toLowerCase();
  const has = (list, anyCase) => list.some((word) => (anyCase ? lower.includes(word.toLowerCase()) : text.includes(word)));
  if (has(['색상 적용', '색상변환', '색상연결', '렌더링', '팔레트', 'rendering'], false)) {
    return { kind: 'color', deferHeavy: true, preferFull: true, fullDelayMs: QUICK_OVERLAY_FULL_RENDER_IDLE_MS, policy: 'prefer-full' };
  }
  if (has(['붙여넣기', 'paste'], true)) {
    return { kind: 'paste', deferHeavy: true, preferFull: false, fullDelayMs: PASTE_OVERLAY_FULL_RENDER_IDLE_MS, policy: 'paste-deferred' };
  }
  if (has(['삭제', '잘라내기', 'cut', 'delete'], true)) {
    return { kind: 'delete', deferHeavy: true, preferFull: false, fullDelayMs: QUICK_OVERLAY_FULL_RENDER_IDLE_MS, policy: 'delete-quick-restore' };
  }
  if (has(['수정', '입력', 'typing', 'input'], true)) {
    return { kind: 'edit', deferHeavy: true, preferFull: false, fullDelayMs: QUICK_OVERLAY_FULL_RENDER_IDLE_MS, policy: 'edit-quick-restore' };
  }
  return { kind: 'other', deferHeavy: true, preferFull: false, fullDelayMs: HEAVY_OVERLAY_FULL_RENDER_IDLE_MS, policy: 'default-deferred' };
}

export function ovDelay(value) {
  const n = Number(value);
  return value === undefined || value === null || !Number.isFinite(n) ? HEAVY_OVERLAY_FULL_RENDER_IDLE_MS : n;
}

// Two option sets merged: false wins for deferHeavy, true for preferFull, the smaller delay, b's policy.
export function mergeOverlayOptions(a = {}, b = {}, fallbackPolicy = 'merged') {
  return {
    deferHeavy: !(a.deferHeavy === false || b.deferHeavy === false),
    preferFull: a.preferFull === true || b.preferFull === true,
    fullDelayMs: Math.min(ovDelay(a.fullDelayMs), ovDelay(b.fullDelayMs)),
    policy: b.policy || a.policy || fallbackPolicy,
  };
}

// The options a request paints with: its kind's options merged with its own.
export function overlayRequestOptions(request = {}) {
  const kind = classifyOverlayReason(request.reason);
  const own = {};
  if (request.deferHeavy !== undefined) own.deferHeavy = request.deferHeavy;
  if (request.preferFull !== undefined) own.preferFull = request.preferFull;
  if (request.fullDelayMs !== undefined) own.fullDelayMs = request.fullDelayMs;
  own.policy = request.policy || kind.policy;
  return mergeOverlayOptions(kind, own);
}

export function overlayDocumentWeight(rawLength, runCount) {
  const raw = Number(rawLength) || 0;
  const runs = Number(runCount) || 0;
  return {
    heavy: raw >= HEAVY_OVERLAY_RAW_LENGTH || runs >= HEAVY_OVERLAY_RUN_LIMIT,
    hard: raw >= HARD_OVERLAY_RAW_LENGTH || runs >= HARD_OVERLAY_RUN_LIMIT,
  };
}

// Mode of a paint outside the editor-window mode.
export function decideOverlayPaintMode({ heavy, hard, deferHeavy = false, preferFull = false, large = false } = {}) {
  const deferred = Boolean(heavy && deferHeavy && !(preferFull && !hard));
  if (large) return { mode: 'large-color-viewport', deferred };
  return { mode: deferred ? 'lightweight-deferred' : 'full', deferred };
}

// The window of lines painted in the large colour viewport.
// lineStarts: visible offset of every line start (first 0); visibleLength: length of the visible text.
export function computeLargeColorViewportWindow({ lineStarts, visibleLength, scrollTop = 0, lineHeight, clientHeight = 0 }) {
  const starts = lineStarts && lineStarts.length ? lineStarts : [0];
  const lh = Number(lineHeight) > 0 ? Number(lineHeight) : 24;
  const lineCount = Math.max(1, starts.length);
  const visibleHeight = Math.max(lh, Number(clientHeight) || 0);
  const firstVisibleLine = Math.max(0, Math.floor((Number(scrollTop) || 0) / lh));
  const capacity = Math.max(LARGE_VIEWPORT_OVERLAY_MIN_LINES, Math.ceil(visibleHeight / lh));
  const startLine = Math.min(lineCount - 1, Math.max(0, firstVisibleLine - LARGE_VIEWPORT_OVERLAY_OVERSCAN_LINES));
  const endLine = Math.max(startLine, Math.min(lineCount - 1, firstVisibleLine + capacity + LARGE_VIEWPORT_OVERLAY_OVERSCAN_LINES));
  const visibleStart = starts[startLine] || 0;
  const visibleEnd = endLine + 1 < lineCount ? starts[endLine + 1] : Number(visibleLength) || 0;
  const topSpacer = startLine * lh;
  const bottomSpacer = (lineCount - startLine - (endLine - startLine + 1)) * lh;
  return {
    startLine,
    endLine,
    firstVisibleLine,
    visibleStart,
    visibleEnd,
    lineCount,
    topSpacer,
    bottomSpacer,
    key: `${startLine}:${endLine}:${visibleStart}:${visibleEnd}:${Math.round(lh * 100) / 100}`,
  };
}

export function overlayPaletteKey(palette) {
  return (Array.isArray(palette) ? palette : []).map((row) => `${row && row.code}:${row && row.hex}`).join('|');
}

// A paint whose five values equal the last paint's reuses the layer's content.
export function isSameOverlayPaint(last, next) {
  if (!last || !next) return false;
  return last.rawCode === next.rawCode && last.mode === next.mode && last.paletteKey === next.paletteKey
    && last.wrap === next.wrap && last.viewportKey === next.viewportKey;
}

// Only a checked #RRGGBB colour reaches a style attribute.
export function checkedOverlayHex(value) {
  const text = String(value ?? '').trim();
  return OV_HEX.test(text) ? text.toUpperCase() : null;
}

// Hex of each colour code: the palette's, else the palette's ÿc0, else white.
export function makeOverlayColorResolver(palette) {
  const byCode = new Map();
  for (const row of Array.isArray(palette) ? palette : []) {
    if (row && row.code && !byCode.has(row.code)) {
      const hex = checkedOverlayHex(row.hex);
      if (hex) byCode.set(row.code, hex);
    }
  }
  const fallback = byCode.get(OV_DEFAULT_CODE) || OV_WHITE;
  const cache = new Map();
  return (code) => {
    let hex = cache.get(code);
    if (!hex) {
      hex = byCode.get(code) || fallback;
      cache.set(code, hex);
    }
    return hex;
  };
}

// The colour in force before a raw offset, found from the nearby text only (no parse of the
// whole document): the last colour code that starts below the offset.
export function activeColorBeforeRawOffset(rawCode, offset) {
  const raw = String(rawCode ?? '');
  const limit = Math.max(0, Math.min(raw.length, Number(offset) || 0));
  let searchFrom = limit - 1;
  while (searchFrom >= 0) {
    const candidate = raw.lastIndexOf('\u00ffc', searchFrom);
    if (candidate === -1) return OV_DEFAULT_CODE;
    // a token boundary: six units before it hold no ÿ and no backslash
    let safe = candidate;
    while (safe > 0) {
      const window = raw.slice(Math.max(0, safe - 6), safe);
      if (window.indexOf('\u00ff') === -1 && window.indexOf('\\') === -1) break;
      safe -= 1;
    }
    let found = null;
    let i = safe;
    // no code begins after the candidate below the offset: the reading stops past it, not at the
    // offset (a long stretch without codes, a paste of plain text, lies between them)
    while (i < limit && i <= candidate) {
      if (raw.charCodeAt(i) === 0xff && raw[i + 1] === 'c' && i + 3 <= raw.length) {
        found = raw.slice(i, i + 3);
        i += 3;
      } else if (raw[i] === '\\' && raw[i + 1] === 'n') {
        i += 2;
      } else if (raw[i] === '\\' && raw[i + 1] === 'u' && i + 6 <= raw.length && /^[0-9a-fA-F]{4}$/.test(raw.slice(i + 2, i + 6))) {
        i += 6;
      } else {
        i += 1;
      }
    }
    if (found) return found;
    searchFrom = safe - 1;
  }
  return OV_DEFAULT_CODE;
}
