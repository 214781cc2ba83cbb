// Composing in large-document mode: the colour layer is not repainted per composition step; instead the
// text control shows its own glyphs in one band, from where the composition started to the line's right
// end (or, when the composition leaves its line, over the whole control). The layer is repainted once at
// the commit and the band is removed two frames later, after that paint reached the screen.

export const LARGE_IME_FINISH_FALLBACK_MS = 160;
const DEFAULT_PADDING_PX = 12;

const BAND_VARS = ['--large-ime-native-band-top', '--large-ime-native-band-height', '--large-ime-native-band-left'];
const MARKER_VARS = ['--ime-composition-marker-left', '--ime-composition-marker-top',
  '--ime-composition-marker-width', '--ime-composition-marker-height'];

const usable = (n) => typeof n === 'number' && Number.isFinite(n);

function clamp(n, lo, hi) {
  const v = usable(n) ? Math.trunc(n) : lo;
  return Math.min(hi, Math.max(lo, v));
}

// The row of a document offset inside the editor window, as band geometry.
export function computeLargeImeNativeBand(documentOffset, window, lineHeight, paddingTop) {
  const text = String((window && window.text) || '');
  const start = usable(window && window.start) ? window.start : 0;
  const local = clamp(documentOffset - start, 0, text.length);
  let line = 0;
  for (let i = text.indexOf('\n'); i >= 0 && i < local; i = text.indexOf('\n', i + 1)) line += 1;
  const lh = Math.max(1, usable(lineHeight) ? lineHeight : 1);
  const pad = Math.max(0, usable(paddingTop) ? paddingTop : 0);
  return { localOffset: local, localLine: line, top: Math.max(0, pad + line * lh - 1), height: Math.max(1, lh + 2) };
}

// Horizontal position of an offset on its line, from the control's left edge; null when unmeasurable.
export function computeLargeImeNativeBandStartX(start, text, { measure, borderLeft = 0, paddingLeft = DEFAULT_PADDING_PX, scrollWidth = 0, capToScrollWidth = true } = {}) {
  const value = String(text ?? '');
  const at = clamp(start, 0, value.length);
  const lineStart = value.lastIndexOf('\n', at - 1) + 1;
  let width;
  try {
    width = measure(value.slice(lineStart, at));
  } catch {
    return null;
  }
  if (!usable(width) || width < 0) return null;
  const border = usable(borderLeft) ? borderLeft : 0;
  const padding = usable(paddingLeft) ? paddingLeft : DEFAULT_PADDING_PX;
  let x = Math.max(0, border + padding + width - 1);
  if (capToScrollWidth && usable(scrollWidth) && scrollWidth > 0) x = Math.min(x, scrollWidth);
  return x;
}

// The tinted rectangle over the composed range; null when there is nothing to mark.
export function computeLargeImeCompositionMarker(startX, liveX, band) {
  if (!usable(startX) || !usable(liveX) || !band || liveX <= startX + 0.5) return null;
  return {
    left: Math.max(0, startX - 1),
    top: Math.max(0, band.top + 1),
    width: Math.max(3, liveX - startX + 2),
    height: Math.max(3, band.height - 2),
  };
}

// The band's behaviour over an environment of the page (or of a test's fakes):
// raf, setTimer, clearTimer, isLargeMode, isViewportActive, getWindow, getDocumentSelection, readNative,
// controlText, isPointerDrag, measure, measureStyleKey (optional), controlMetrics, setClass, setVar, paintNow, paintInFrame, dropPending,
// dropPendingFrame, alignTransform, alignScroll, diag.
export function createLargeImeBand(env) {
  const st = {
    bandOn: false,
    composing: false,
    record: null,
    finishTimer: 0,
    token: 0,
    deferredReason: '',
  };
  const diag = (key, value) => { if (env.diag) env.diag(key, value); };

  function clearMarker(reason) {
    MARKER_VARS.forEach((name) => env.setVar(name, null));
    env.setClass('large-ime-composition-marked', false);
    diag('editorImeCompositionMarker', `clear:${reason}`);
  }

  function clearBandVisuals(reason) {
    BAND_VARS.forEach((name) => env.setVar(name, null));
    env.setClass('large-ime-native-full-surface', false);
    clearMarker(reason);
  }

  function clearLargeImeCompositionMarker(reason = '') {
    clearMarker(reason);
  }

  function clearLargeImeNativeBandSession(reason = '') {
    st.record = null;
    clearBandVisuals(reason);
    diag('editorImeNativeBandSession', `clear:${reason}`);
    diag('editorImeNativeBand', `clear:${reason}`);
  }

  function cancelFinishTimer() {
    if (st.finishTimer) env.clearTimer(st.finishTimer);
    st.finishTimer = 0;
  }

  function toFullSurface(reason, detail) {
    st.record.fullSurface = true;
    env.setClass('large-ime-native-full-surface', true);
    env.setVar('--large-ime-native-band-left', null);
    clearMarker(reason);
    diag('editorImeNativeBand', detail);
  }

  // Widths of composed texts in the style the last measure read (a syllable's steps repeat across
  // syllables): a step's marker then measures nothing, where a measure restyles and lays out the page.
  const composedWidths = new Map();
  let composedWidthsKey = '';

  function composedWidth(text) {
    const key = env.measureStyleKey ? env.measureStyleKey() : '';
    if (!key) return env.measure(text);
    if (key !== composedWidthsKey || composedWidths.size > 512) {
      composedWidths.clear();
      composedWidthsKey = key;
    }
    if (!composedWidths.has(text)) composedWidths.set(text, env.measure(text));
    return composedWidths.get(text);
  }

  // The right edge of the composed text: the composition's start plus the width of what it holds
  // while that stays on the start's line (the editor lays glyphs out without kerning or ligatures,
  // so widths add up), else a measure of its line up to the caret.
  function liveCompositionX(rec, own, m) {
    const win = env.getWindow ? env.getWindow() : null;
    const local = rec.start - (win && usable(win.start) ? win.start : 0);
    const value = String(own.value ?? '');
    if (usable(rec.startWidthX) && usable(own.end) && local >= 0 && own.end >= local && own.end <= value.length
      && value.lastIndexOf('\n', own.end - 1) < local) {
      const width = composedWidth(value.slice(local, own.end));
      if (usable(width) && width >= 0) return rec.startWidthX + width;
    }
    return computeLargeImeNativeBandStartX(own.end, own.value, { measure: env.measure, borderLeft: m.borderLeft, paddingLeft: m.paddingLeft, capToScrollWidth: false });
  }

  function syncLargeImeCompositionMarker(startLine, startX, reason = '') {
    const rec = st.record;
    if (!rec || rec.fullSurface) return;
    let liveX = null;
    try {
      liveX = liveCompositionX(rec, env.readNative(), env.controlMetrics());
    } catch {
      liveX = null;
    }
    const marker = computeLargeImeCompositionMarker(startX, liveX, startLine);
    if (!marker) {
      clearMarker(reason);
      return;
    }
    env.setVar('--ime-composition-marker-left', `${marker.left}px`);
    env.setVar('--ime-composition-marker-top', `${marker.top}px`);
    env.setVar('--ime-composition-marker-width', `${marker.width}px`);
    env.setVar('--ime-composition-marker-height', `${marker.height}px`);
    env.setClass('large-ime-composition-marked', true);
    diag('editorImeCompositionMarker', `${reason}:${marker.left}:${marker.width}:${marker.top}:${marker.height}`);
  }

  function syncLargeImeNativeBand(reason = '') {
    const rec = st.record;
    if (!rec) return;
    env.setClass('large-ime-native-full-surface', rec.fullSurface);
    if (rec.fullSurface) {
      clearMarker(reason);
      diag('editorImeNativeBand', `${reason}:full-surface`);
      return;
    }
    if (!env.isViewportActive()) return;
    const win = env.getWindow();
    const sel = env.getDocumentSelection();
    const live = sel && usable(sel.end) ? sel.end : rec.start;
    const m = env.controlMetrics();
    const startBand = computeLargeImeNativeBand(rec.start, win, m.lineHeight, m.paddingTop);
    const liveBand = computeLargeImeNativeBand(live, win, m.lineHeight, m.paddingTop);
    if (liveBand.localLine !== startBand.localLine || live < rec.start) {
      toFullSurface(reason, `${reason}:full-surface-line-change:${rec.start}:${live}`);
      return;
    }
    env.setVar('--large-ime-native-band-top', `${startBand.top}px`);
    env.setVar('--large-ime-native-band-height', `${startBand.height}px`);
    if (usable(rec.startX)) {
      env.setVar('--large-ime-native-band-left', `${rec.startX}px`);
      syncLargeImeCompositionMarker(startBand, rec.startX, reason);
    } else {
      env.setVar('--large-ime-native-band-left', null);
      clearMarker(reason);
    }
    diag('editorImeNativeBand', `${reason}:${rec.start}:${startBand.localLine}:${usable(rec.startX) ? rec.startX : 'line'}:${startBand.top}:${startBand.height}`);
  }

  function setLargeImeDirectTextOverlay(active, reason = '') {
    const on = Boolean(active);
    if (!on && st.bandOn && env.isPointerDrag()) {
      st.deferredReason = reason;
      diag('editorImePointerDeferredFinish', `setter:${reason}`);
      return false;
    }
    cancelFinishTimer();
    st.token += 1;
    st.bandOn = on;
    env.setClass('large-ime-direct-text', on);
    diag('editorImeOverlayMode', on ? `large-native-band:${reason}` : 'normal');
    if (on) syncLargeImeNativeBand(reason);
    else {
      st.deferredReason = '';
      clearLargeImeNativeBandSession(reason);
    }
    return true;
  }

  function beginLargeImeDirectTextOverlay(reason = '') {
    if (!env.isLargeMode()) return false;
    const viewport = env.isViewportActive();
    const sel = env.getDocumentSelection() || { start: 0, end: 0 };
    // With the viewport the window holds whole lines: for a selection inside it, its text gives
    // what the whole document's would, whose first read after a key copies all of it.
    const win = viewport ? env.getWindow() : null;
    const inWindow = Boolean(win && typeof win.text === 'string' && usable(win.start)
      && sel.start >= win.start && sel.end >= sel.start && sel.end <= win.start + win.text.length);
    const text = inWindow ? win.text : String(env.controlText() ?? '');
    const base = inWindow ? win.start : 0;
    const start = clamp(sel.start - base, 0, text.length);
    const end = clamp(sel.end - base, start, text.length);
    const fullSurface = !viewport || (end > start && text.slice(start, end).indexOf('\n') >= 0);
    let startX = null;
    let startWidthX = null;
    if (!fullSurface) {
      const m = env.controlMetrics();
      const place = { measure: env.measure, borderLeft: m.borderLeft, paddingLeft: m.paddingLeft, scrollWidth: m.scrollWidth };
      startX = computeLargeImeNativeBandStartX(start, text, place);
      // the same measure (one read) before the band's cap to the control's width, for the marker
      startWidthX = computeLargeImeNativeBandStartX(start, text, { ...place, capToScrollWidth: false });
    }
    const wasOn = st.bandOn;
    st.record = { start: base + start, end: base + end, startX, startWidthX, fullSurface };
    diag('editorImeNativeBandSession', `begin:${reason}:${st.record.start}:${st.record.end}`);
    syncLargeImeNativeBand(reason);
    setLargeImeDirectTextOverlay(true, reason);
    env.dropPending({ fullTimer: true });
    if (wasOn) env.alignTransform();
    else env.alignScroll();
    return true;
  }

  function finishLargeImeDirectTextOverlay(reason = '') {
    if (!st.bandOn) return;
    if (env.isPointerDrag()) {
      st.deferredReason = reason;
      return;
    }
    cancelFinishTimer();
    env.dropPending({ fullTimer: true });
    env.paintNow({ deferHeavy: false, preferFull: true, fullDelayMs: 90, policy: `large-ime-handoff:${reason}` });
    st.token += 1;
    const token = st.token;
    env.raf(() => env.raf(() => {
      if (!st.bandOn || st.composing || st.token !== token) return;
      if (env.isPointerDrag()) {
        st.deferredReason = reason;
        diag('editorImePointerDeferredFinish', `late:${reason}`);
        return;
      }
      setLargeImeDirectTextOverlay(false, reason);
    }));
  }

  function finishLargeImeDirectTextOverlaySoon(reason = '') {
    if (!st.bandOn) return;
    cancelFinishTimer();
    st.finishTimer = env.setTimer(() => {
      st.finishTimer = 0;
      finishLargeImeDirectTextOverlay(reason);
    }, LARGE_IME_FINISH_FALLBACK_MS);
  }

  function renderOverlayForComposition(reason = '') {
    const text = String(reason);
    if (st.bandOn) {
      if (text.includes('commit')) {
        if (st.composing) {
          env.dropPending({ fullTimer: true });
          env.paintNow({ deferHeavy: false, preferFull: true, fullDelayMs: 90, policy: `large-ime-prepared:${text}` });
          env.alignTransform();
        } else finishLargeImeDirectTextOverlay(text);
      } else if (text.includes('end')) finishLargeImeDirectTextOverlaySoon(text);
      else syncLargeImeNativeBand(text);
      return;
    }
    // outside the band a composition step paints in the coming frame, as a typed key does: a paint
    // here would lay out the changed control before the frame, and the layer's change once more
    env.paintInFrame({ deferHeavy: false, preferFull: false, fullDelayMs: 90, policy: 'editor-input', reason: text });
  }

  // Event entry points for the overlay's listeners.
  function onCompositionStart() {
    st.composing = true;
    return beginLargeImeDirectTextOverlay('compositionstart');
  }

  function onCompositionEnd() {
    st.composing = false;
    clearMarker('compositionend');
    finishLargeImeDirectTextOverlaySoon('compositionend');
  }

  function onForceEnd(reason = '') {
    st.composing = false;
    finishLargeImeDirectTextOverlay(`forced-navigation:${reason}`);
  }

  function onLargeModeOff() {
    finishLargeImeDirectTextOverlay('large-mode-off');
    clearLargeImeNativeBandSession('large-mode-off');
  }

  function onHistoryFlush(reason = '') {
    st.composing = false;
    setLargeImeDirectTextOverlay(false, `history:${reason}`);
  }

  // The pointer release takes the held finish; returns it, or '' when there is none.
  function takeDeferredFinishReason() {
    const reason = st.deferredReason;
    st.deferredReason = '';
    return reason;
  }

  function restoreDeferredFinishReason(reason) {
    if (reason) st.deferredReason = reason;
  }

  return {
    state: st,
    beginLargeImeDirectTextOverlay,
    renderOverlayForComposition,
    syncLargeImeNativeBand,
    syncLargeImeCompositionMarker,
    finishLargeImeDirectTextOverlay,
    finishLargeImeDirectTextOverlaySoon,
    clearLargeImeCompositionMarker,
    clearLargeImeNativeBandSession,
    setLargeImeDirectTextOverlay,
    onCompositionStart,
    onCompositionEnd,
    onForceEnd,
    onLargeModeOff,
    onHistoryFlush,
    takeDeferredFinishReason,
    restoreDeferredFinishReason,
  };
}
