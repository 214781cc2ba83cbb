import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  classifyOverlayReason,
  mergeOverlayOptions,
  overlayRequestOptions,
  overlayDocumentWeight,
  decideOverlayPaintMode,
  computeLargeColorViewportWindow,
  overlayPaletteKey,
  isSameOverlayPaint,
  checkedOverlayHex,
  makeOverlayColorResolver,
  activeColorBeforeRawOffset,
  HEAVY_OVERLAY_RUN_LIMIT,
  HARD_OVERLAY_RUN_LIMIT,
} from '../../app/src/colorCodes.js';
import { activeColorAtRawOffset } from '../../app/src/rawCodeModel.js';

const Y = '\u00ff';

test('change kind of a repaint request, first match wins', () => {
  const cases = [
    ['색상 적용: 빨강', 'color', 90, true, 'prefer-full'],
    ['색상변환', 'color', 90, true, 'prefer-full'],
    ['색상연결 변경', 'color', 90, true, 'prefer-full'],
    ['rendering changed', 'color', 90, true, 'prefer-full'],
    ['Rendering changed', 'other', 420, false, 'default-deferred'], // letter case as written: no match
    ['붙여넣기', 'paste', 320, false, 'paste-deferred'],
    ['외부 색상 근사 붙여넣기', 'paste', 320, false, 'paste-deferred'],
    ['PASTE-html', 'paste', 320, false, 'paste-deferred'],
    ['잘라내기', 'delete', 90, false, 'delete-quick-restore'],
    ['모든 U+2060 삭제', 'delete', 90, false, 'delete-quick-restore'],
    ['Cut', 'delete', 90, false, 'delete-quick-restore'],
    ['편집창 입력', 'edit', 90, false, 'edit-quick-restore'],
    ['코드창 수정', 'edit', 90, false, 'edit-quick-restore'],
    ['색상 입력 정책 변경', 'edit', 90, false, 'edit-quick-restore'],
    ['탭 입력', 'edit', 90, false, 'edit-quick-restore'],
    ['색상 서로 바꾸기', 'other', 420, false, 'default-deferred'],
    ['문서 탭 전환', 'other', 420, false, 'default-deferred'],
    ['file', 'other', 420, false, 'default-deferred'],
    ['', 'other', 420, false, 'default-deferred'],
    [undefined, 'other', 420, false, 'default-deferred'],
  ];
  for (const [reason, kind, delay, preferFull, policy] of cases) {
    const got = classifyOverlayReason(reason);
    assert.deepEqual([got.kind, got.fullDelayMs, got.preferFull, got.policy, got.deferHeavy],
      [kind, delay, preferFull, policy, true], String(reason));
  }
});

test('merging option sets', () => {
  assert.deepEqual(mergeOverlayOptions({ deferHeavy: true, preferFull: true, fullDelayMs: 320, policy: 'a' },
    { deferHeavy: false, preferFull: false, fullDelayMs: 90 }), { deferHeavy: false, preferFull: true, fullDelayMs: 90, policy: 'a' });
  assert.deepEqual(mergeOverlayOptions({}, {}), { deferHeavy: true, preferFull: false, fullDelayMs: 420, policy: 'merged' });
  assert.equal(mergeOverlayOptions({ fullDelayMs: 500 }, {}).fullDelayMs, 420, 'a missing delay counts as 420');
  assert.equal(mergeOverlayOptions({ policy: 'a' }, { policy: 'b' }).policy, 'b');
  // a request's own preferFull false does not undo its kind's true; its policy wins
  const req = overlayRequestOptions({ reason: '색상 적용: 빨강', preferFull: false, policy: 'mine' });
  assert.equal(req.preferFull, true);
  assert.equal(req.policy, 'mine');
  assert.equal(overlayRequestOptions({ reason: '편집창 입력' }).policy, 'edit-quick-restore');
  assert.equal(overlayRequestOptions({ reason: '붙여넣기', deferHeavy: false }).deferHeavy, false);
});

test('heavy and hard thresholds are inclusive', () => {
  const cases = [
    [0, HEAVY_OVERLAY_RUN_LIMIT - 1, false, false],
    [0, HEAVY_OVERLAY_RUN_LIMIT, true, false],
    [0, HARD_OVERLAY_RUN_LIMIT - 1, true, false],
    [0, HARD_OVERLAY_RUN_LIMIT, true, true],
    [79999, 0, false, false],
    [80000, 0, true, false],
    [259999, 0, true, false],
    [260000, 0, true, true],
  ];
  for (const [raw, runs, heavy, hard] of cases) {
    assert.deepEqual(overlayDocumentWeight(raw, runs), { heavy, hard }, `${raw}/${runs}`);
  }
});

test('paint mode decisions', () => {
  const cases = [
    [{ heavy: false, hard: false, deferHeavy: true }, 'full'],
    [{ heavy: true, hard: false, deferHeavy: true }, 'lightweight-deferred'],
    [{ heavy: true, hard: false, deferHeavy: true, preferFull: true }, 'full'],
    [{ heavy: true, hard: true, deferHeavy: true, preferFull: true }, 'lightweight-deferred'],
    [{ heavy: true, hard: true, deferHeavy: false, preferFull: false }, 'full'],
    [{ heavy: false, hard: false, large: true }, 'large-color-viewport'],
  ];
  for (const [input, mode] of cases) assert.equal(decideOverlayPaintMode(input).mode, mode, JSON.stringify(input));
});

test('large colour viewport window arithmetic', () => {
  const lineStarts = Array.from({ length: 5000 }, (_, i) => i * 4); // "abc\n" x 5000 (last line without LF)
  const visibleLength = 5000 * 4 - 1;
  const top = computeLargeColorViewportWindow({ lineStarts, visibleLength, scrollTop: 0, lineHeight: 20, clientHeight: 600 });
  assert.deepEqual([top.startLine, top.endLine, top.visibleStart, top.topSpacer], [0, 160, 0, 0]);
  assert.equal(top.visibleEnd, 161 * 4);
  assert.equal(top.bottomSpacer, (5000 - 161) * 20);
  // capacity grows with the view: 2,000 px / 20 px = 100 lines visible
  const mid = computeLargeColorViewportWindow({ lineStarts, visibleLength, scrollTop: 20 * 1000 + 5, lineHeight: 20, clientHeight: 2000 });
  assert.deepEqual([mid.firstVisibleLine, mid.startLine, mid.endLine], [1000, 920, 1180]);
  assert.equal(mid.topSpacer, 920 * 20);
  assert.equal(mid.key, `920:1180:${920 * 4}:${1181 * 4}:20`);
  const end = computeLargeColorViewportWindow({ lineStarts, visibleLength, scrollTop: 20 * 4990, lineHeight: 20, clientHeight: 200 });
  assert.equal(end.endLine, 4999);
  assert.equal(end.visibleEnd, visibleLength);
  assert.equal(end.bottomSpacer, 0);
  const single = computeLargeColorViewportWindow({ lineStarts: [0], visibleLength: 0, lineHeight: 0 });
  assert.deepEqual([single.startLine, single.endLine, single.visibleEnd], [0, 0, 0]);
  assert.ok(single.key.endsWith(':24'), 'an unreadable line height counts as 24');
});

test('paint signature and reuse', () => {
  const base = { rawCode: 'a', mode: 'full', paletteKey: 'k', wrap: 'enabled', viewportKey: '' };
  assert.equal(isSameOverlayPaint(base, { ...base }), true);
  for (const field of Object.keys(base)) {
    assert.equal(isSameOverlayPaint(base, { ...base, [field]: 'x' }), false, field);
  }
  assert.equal(overlayPaletteKey([{ code: `${Y}c1`, hex: '#FF5151' }, { code: `${Y}c0`, hex: '#FFFFFF' }]),
    `${Y}c1:#FF5151|${Y}c0:#FFFFFF`);
});

test('colours reach styles only as checked #RRGGBB', () => {
  assert.equal(checkedOverlayHex('#ff5151'), '#FF5151');
  for (const bad of ['red', '#FFF', '#GGGGGG', 'url(x)', '#FF5151;background:red', '', null]) {
    assert.equal(checkedOverlayHex(bad), null, String(bad));
  }
  const resolve = makeOverlayColorResolver([
    { code: `${Y}c1`, hex: '#FF5151' },
    { code: `${Y}c0`, hex: '#EEEEEE' },
    { code: `${Y}c2`, hex: 'expression(alert(1))' },
  ]);
  assert.equal(resolve(`${Y}c1`), '#FF5151');
  assert.equal(resolve(`${Y}c9`), '#EEEEEE', 'missing code takes the palette colour of ÿc0');
  assert.equal(resolve(`${Y}c2`), '#EEEEEE', 'an unchecked colour is never used');
  assert.equal(makeOverlayColorResolver([])(`${Y}c1`), '#FFFFFF');
});

test('local colour lookup agrees with the model', () => {
  const texts = [
    `a${Y}c1bc${Y}c2de`,
    `${Y}c${Y}c1xy`, // the code is ÿcÿ, then visible c and 1
    `a\\u00ffc1b${Y}c3z`, // an escape is no colour code
    `x${Y}c\n${Y}c4y`,
    `\\\\n${Y}c5q\\n${Y}`,
    'plain',
    '',
    `${Y}c2${'long plain stretch '.repeat(40)}\\u00ff${Y}c${Y}c3 and after`,
  ];
  // texts of the units that make codes, escapes and line feeds, in every order a seed gives
  const units = [Y, 'c', '1', '3', '\\', 'n', 'u', '0', 'f', 'x', '\n'];
  let seed = 7;
  const next = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed;
  };
  for (let k = 0; k < 300; k += 1) {
    let raw = '';
    const length = next() % 24;
    for (let i = 0; i < length; i += 1) raw += units[next() % units.length];
    texts.push(raw);
  }
  for (const raw of texts) {
    for (let offset = 0; offset <= raw.length; offset += 1) {
      assert.equal(activeColorBeforeRawOffset(raw, offset), activeColorAtRawOffset(raw, offset), `${JSON.stringify(raw)} @${offset}`);
    }
  }
});
