import test from 'node:test';
import assert from 'node:assert/strict';
import {
  sideShareBounds, clampSideShare, clampStackShare, formatShare, draggedShare, normalizeLayoutModeId,
  getLayoutModeLabels, layoutCommandLabel, shareKindForMode,
} from '../../app/src/layout.js';

test('side share bounds follow the pixel minimums of both views', () => {
  const at800 = sideShareBounds(800);
  assert.equal(at800.minimum, 18.375);
  assert.equal(at800.maximum, 71.625);
  assert.equal(formatShare(clampSideShare(5, 800)), '18.4%');
  assert.equal(formatShare(clampSideShare(99, 800)), '71.6%');
  const at1000 = sideShareBounds(1000);
  assert.equal(at1000.minimum, 15);
  assert.equal(Number(at1000.maximum.toFixed(1)), 77.3);
  assert.equal(formatShare(clampSideShare(90, 1000)), '77.3%');
  assert.equal(formatShare(clampSideShare(10, 1000)), '15.0%');
  assert.equal(formatShare(clampSideShare(42.26, 1000)), '42.3%');
});

test('a document area too narrow for both views holds the share at its minimum', () => {
  for (const width of [300, 373, 0, -5]) {
    const value = clampSideShare(50, width);
    const { minimum } = sideShareBounds(width);
    assert.equal(value, Math.min(80, minimum), `width ${width}`);
    assert.ok(value >= 15 && value <= 80);
  }
});

test('stacked shares clamp to 10..75 and fall back to 20', () => {
  assert.equal(clampStackShare(5), 10);
  assert.equal(clampStackShare(80), 75);
  assert.equal(clampStackShare(33.3), 33.3);
  assert.equal(clampStackShare('x'), 20);
});

test('dragging moves the code view share in the direction of the code view', () => {
  // right of the splitter in right-editor: dragging right makes it narrower
  assert.equal(draggedShare('right-editor', 30, 100, 1000), 20);
  assert.equal(draggedShare('split', 30, 100, 1000), 40);
  assert.equal(draggedShare('bottom-code', 20, 50, 500), 10);
  assert.equal(draggedShare('vertical', 20, 50, 500), 30);
});

test('layout ids, labels and menu texts', () => {
  assert.deepEqual(getLayoutModeLabels().map((row) => row.id),
    ['right-editor', 'split', 'bottom-code', 'vertical', 'editor-only', 'code-only']);
  assert.equal(normalizeLayoutModeId('nonsense'), 'right-editor');
  assert.equal(normalizeLayoutModeId(undefined), 'right-editor');
  assert.equal(layoutCommandLabel('right-editor', 'right-editor'), '좌측 편집창으로 보기 (현재 기본값)');
  assert.equal(layoutCommandLabel('split', 'right-editor'), '우측 편집창으로 보기');
  assert.equal(layoutCommandLabel('editor-only', 'vertical'), '편집창만 보기');
  assert.equal(layoutCommandLabel('code-only', 'code-only'), '코드창만 보기 (현재 기본값)');
  assert.deepEqual(['right-editor', 'split', 'vertical', 'bottom-code', 'editor-only', 'code-only'].map(shareKindForMode),
    ['side', 'side', 'vertical', 'bottom', null, null]);
});
