import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  computeLargeImeNativeBand, computeLargeImeNativeBandStartX, computeLargeImeCompositionMarker, createLargeImeBand,
  LARGE_IME_FINISH_FALLBACK_MS,
} from '../../app/src/colorCodes/compositionBand.js';

test('band line: local line inside the window, clamped offsets and floors', () => {
  const win = { start: 100, text: 'ab\ncd\n\nef\n' };
  const cases = [
    // offset, line height, padding, expected [local line, top, height]
    [100, 20, 10, [0, 9, 22]],
    [102, 20, 10, [0, 9, 22]], // just before the first line feed
    [103, 20, 10, [1, 29, 22]],
    [106, 20, 10, [2, 49, 22]], // the empty line
    [50, 20, 10, [0, 9, 22]], // before the window: clamped to its start
    [10_000, 20, 10, [4, 89, 22]], // past it: clamped to its end
    [100, 0, -5, [0, 0, 3]], // line height at least 1, padding at least 0
  ];
  for (const [offset, lh, pad, [line, top, height]] of cases) {
    const band = computeLargeImeNativeBand(offset, win, lh, pad);
    assert.deepEqual([band.localLine, band.top, band.height], [line, top, height], `offset ${offset}`);
  }
});

test('band start: measured from the line start, with border and padding, capped; unusable widths give none', () => {
  const measure = (text) => text.length * 10;
  const text = 'first\nsecond line';
  assert.equal(computeLargeImeNativeBandStartX(6, text, { measure, borderLeft: 1, paddingLeft: 12 }), 12, 'line start: border + padding - 1');
  assert.equal(computeLargeImeNativeBandStartX(9, text, { measure, borderLeft: 1, paddingLeft: 12 }), 42);
  assert.equal(computeLargeImeNativeBandStartX(9, text, { measure, borderLeft: 1, paddingLeft: 12, scrollWidth: 30 }), 30, 'at most the scroll width');
  assert.equal(computeLargeImeNativeBandStartX(9, text, { measure, paddingLeft: NaN }), 41, 'unreadable padding counts 12 px');
  assert.equal(computeLargeImeNativeBandStartX(0, text, { measure, paddingLeft: 0 }), 0, 'never negative');
  for (const bad of [() => NaN, () => -1, () => 'x', () => { throw new Error('no layout'); }]) {
    assert.equal(computeLargeImeNativeBandStartX(9, text, { measure: bad }), null);
  }
});

test('marker: spans the composed range inside the band, or is absent', () => {
  const band = { top: 49, height: 22 };
  assert.deepEqual(computeLargeImeCompositionMarker(40, 60, band), { left: 39, top: 50, width: 22, height: 20 });
  assert.deepEqual(computeLargeImeCompositionMarker(0, 0.6, { top: 0, height: 1 }), { left: 0, top: 1, width: 3, height: 3 });
  assert.equal(computeLargeImeCompositionMarker(40, 40.5, band), null, 'not more than half a pixel right');
  assert.equal(computeLargeImeCompositionMarker(40, 30, band), null);
  assert.equal(computeLargeImeCompositionMarker(null, 60, band), null);
  assert.equal(computeLargeImeCompositionMarker(40, NaN, band), null);
});

// A page of fakes: frames and timers run when the test says so.
function fakePage({ text = 'line0\nline1\nline2\n', selection = { start: 8, end: 8 }, large = true, viewport = true } = {}) {
  const page = {
    frames: [],
    timers: new Map(),
    nextTimer: 1,
    classes: new Set(),
    vars: new Map(),
    paints: [],
    drops: 0,
    drag: false,
    large,
    viewport,
    text,
    selection: { ...selection },
    native: null,
    measured: [],
    styleKey: '',
  };
  page.runFrame = () => {
    const due = page.frames;
    page.frames = [];
    due.forEach((fn) => fn());
  };
  page.runTimers = () => {
    const due = [...page.timers.values()];
    page.timers.clear();
    due.forEach(({ fn }) => fn());
  };
  const env = {
    raf: (fn) => page.frames.push(fn),
    setTimer: (fn, ms) => { const id = page.nextTimer++; page.timers.set(id, { fn, ms }); return id; },
    clearTimer: (id) => page.timers.delete(id),
    isLargeMode: () => page.large,
    isViewportActive: () => page.viewport,
    getWindow: () => ({ active: page.viewport, start: 0, text: page.text }),
    getDocumentSelection: () => ({ ...page.selection }),
    readNative: () => page.native || { value: page.text, start: page.selection.start, end: page.selection.end },
    controlText: () => page.text,
    isPointerDrag: () => page.drag,
    measure: (t) => {
      page.measured.push(t);
      return t.length * 10;
    },
    measureStyleKey: () => page.styleKey,
    controlMetrics: () => ({ borderLeft: 0, paddingLeft: 12, paddingTop: 4, scrollWidth: 0, lineHeight: 20 }),
    setClass: (name, on) => (on ? page.classes.add(name) : page.classes.delete(name)),
    setVar: (name, value) => (value == null ? page.vars.delete(name) : page.vars.set(name, value)),
    paintNow: (options) => page.paints.push(options.policy),
    paintInFrame: (options) => page.paints.push(`in-frame:${options.reason}`),
    dropPending: () => { page.drops += 1; },
    alignTransform: () => {},
    alignScroll: () => {},
  };
  page.band = createLargeImeBand(env);
  return page;
}

test('start: band on the caret line from the caret, marker once text is composed', () => {
  const page = fakePage();
  assert.equal(page.band.onCompositionStart(), true);
  assert.ok(page.classes.has('large-ime-direct-text'));
  assert.ok(!page.classes.has('large-ime-native-full-surface'));
  assert.equal(page.vars.get('--large-ime-native-band-top'), '23px');
  assert.equal(page.vars.get('--large-ime-native-band-left'), '31px');
  assert.ok(!page.classes.has('large-ime-composition-marked'), 'nothing composed yet');
  // two units composed on the same line
  page.text = 'line0\nliXXne1\nline2\n';
  page.selection = { start: 10, end: 10 };
  page.band.syncLargeImeNativeBand('input');
  assert.ok(page.classes.has('large-ime-composition-marked'));
  assert.equal(page.vars.get('--ime-composition-marker-width'), '22px');
});

test('start: full surface over a selection spanning lines, without the viewport, and when the caret leaves the line', () => {
  const spanning = fakePage({ selection: { start: 2, end: 8 } });
  spanning.band.onCompositionStart();
  assert.ok(spanning.classes.has('large-ime-native-full-surface'));
  assert.ok(!spanning.vars.has('--large-ime-native-band-left'));

  const noViewport = fakePage({ viewport: false });
  noViewport.band.onCompositionStart();
  assert.equal(noViewport.band.state.record.fullSurface, true);

  const leaving = fakePage();
  leaving.band.onCompositionStart();
  leaving.selection = { start: 13, end: 13 };
  leaving.band.syncLargeImeNativeBand('input');
  assert.ok(leaving.classes.has('large-ime-native-full-surface'));
  assert.ok(!leaving.vars.has('--large-ime-native-band-left'));
  assert.equal(leaving.band.state.record.fullSurface, true, 'kept for the rest of the composition');

  const outside = fakePage({ large: false });
  assert.equal(outside.band.onCompositionStart(), false);
  assert.equal(outside.classes.size, 0);
  outside.band.renderOverlayForComposition('composition-input-sync');
  assert.deepEqual(outside.paints, ['in-frame:composition-input-sync'], 'outside large mode every notice repaints, in the coming frame');
});

test('finish: the commit repaints at once and removes the band two frames later', () => {
  const page = fakePage();
  page.band.onCompositionStart();
  page.band.onCompositionEnd();
  page.band.renderOverlayForComposition('composition-commit-sync');
  assert.deepEqual(page.paints, ['large-ime-handoff:composition-commit-sync']);
  assert.ok(page.classes.has('large-ime-direct-text'), 'band stays over the paint');
  page.runFrame();
  assert.ok(page.classes.has('large-ime-direct-text'));
  page.runFrame();
  assert.ok(!page.classes.has('large-ime-direct-text'));
  assert.equal(page.vars.size, 0);
  assert.equal(page.band.state.record, null);
  assert.equal(page.timers.size, 0, 'the fallback timer was cancelled');
});

test('finish: a commit while the control still composes keeps the band; the fallback ends it', () => {
  const page = fakePage();
  page.band.onCompositionStart();
  page.band.renderOverlayForComposition('composition-commit-sync');
  assert.deepEqual(page.paints, ['large-ime-prepared:composition-commit-sync']);
  page.runFrame(); page.runFrame();
  assert.ok(page.classes.has('large-ime-direct-text'));
  page.band.onCompositionEnd();
  assert.deepEqual([...page.timers.values()].map((t) => t.ms), [LARGE_IME_FINISH_FALLBACK_MS]);
  page.runTimers();
  page.runFrame(); page.runFrame();
  assert.ok(!page.classes.has('large-ime-direct-text'));
});

test('finish token: a newer start voids a pending hand-off; a running composition voids it too', () => {
  const page = fakePage();
  page.band.onCompositionStart();
  page.band.onForceEnd('ArrowRight');
  assert.deepEqual(page.paints, ['large-ime-handoff:forced-navigation:ArrowRight']);
  page.band.onCompositionStart(); // the next syllable starts before the frames
  page.runFrame(); page.runFrame();
  assert.ok(page.classes.has('large-ime-direct-text'), 'the old hand-off did not remove the new band');

  page.band.state.composing = true;
  page.band.finishLargeImeDirectTextOverlay('test');
  page.runFrame(); page.runFrame();
  assert.ok(page.classes.has('large-ime-direct-text'), 'composition flag set: hand-off void');
});

test('undo during a composition ends band mode at once; leaving large mode finishes and drops the record', () => {
  const page = fakePage();
  page.band.onCompositionStart();
  page.band.onHistoryFlush('history-undo');
  assert.ok(!page.classes.has('large-ime-direct-text'));
  assert.equal(page.band.state.composing, false);
  assert.equal(page.band.state.record, null);

  const off = fakePage();
  off.band.onCompositionStart();
  off.band.onCompositionEnd();
  off.band.onLargeModeOff();
  assert.equal(off.band.state.record, null);
  off.runFrame(); off.runFrame();
  assert.ok(!off.classes.has('large-ime-direct-text'));
});

test('pointer drag: band mode never turns off during it; the reason waits for the release', () => {
  const page = fakePage();
  page.band.onCompositionStart();
  page.band.onCompositionEnd();
  page.drag = true;
  page.band.renderOverlayForComposition('composition-commit-sync');
  assert.equal(page.paints.length, 0);
  assert.equal(page.band.state.deferredReason, 'composition-commit-sync');
  assert.equal(page.band.setLargeImeDirectTextOverlay(false, 'x'), false, 'the switch refuses');
  assert.ok(page.classes.has('large-ime-direct-text'));

  // a drag that starts between the commit and the second frame
  const late = fakePage();
  late.band.onCompositionStart();
  late.band.onCompositionEnd();
  late.band.renderOverlayForComposition('composition-commit-sync');
  late.runFrame();
  late.drag = true;
  late.runFrame();
  assert.ok(late.classes.has('large-ime-direct-text'));
  assert.equal(late.band.takeDeferredFinishReason(), 'composition-commit-sync');
  late.drag = false;
  late.band.finishLargeImeDirectTextOverlay('pointer-release:composition-commit-sync');
  late.runFrame(); late.runFrame();
  assert.ok(!late.classes.has('large-ime-direct-text'));
});

test('marker: a composed text\'s width is measured once per style and added to where the composition began', () => {
  const page = fakePage();
  page.styleKey = 'font A';
  page.band.onCompositionStart();
  const markerAfter = (composed) => {
    page.text = `line0\nli${composed}ne1\nline2\n`;
    page.selection = { start: 8 + composed.length, end: 8 + composed.length };
    page.measured = [];
    page.band.syncLargeImeNativeBand('input');
    return [page.vars.get('--ime-composition-marker-left'), page.vars.get('--ime-composition-marker-width'), page.measured];
  };
  // the same widths as a measure of the line up to the caret; each text measured once
  assert.deepEqual(markerAfter('X'), ['30px', '12px', ['X']]);
  assert.deepEqual(markerAfter('XY'), ['30px', '22px', ['XY']]);
  assert.deepEqual(markerAfter('X'), ['30px', '12px', []]);
  // another style measures again; without a style known every step measures
  page.styleKey = 'font B';
  assert.deepEqual(markerAfter('X')[2], ['X']);
  page.styleKey = '';
  assert.deepEqual(markerAfter('X')[2], ['X']);
  assert.deepEqual(markerAfter('X')[2], ['X']);
});
