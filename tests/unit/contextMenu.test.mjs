import test from 'node:test';
import assert from 'node:assert/strict';
import { paneMenuItems, defaultGlyphLabel, clampMenuPosition, inputMenuItems } from '../../app/src/contextMenu.js';

const toChar = (code) => String.fromCodePoint(parseInt(code, 16));
const base = {
  view: 'editor', hasSelection: true, floatingOpen: false, clipboardHasText: true,
  hasCopiedColor: true, defaultCode: '2060', newInputDefaultColor: false,
};
const enabledRuns = (context) => paneMenuItems({ ...base, ...context }, toChar)
  .filter((item) => item.kind !== 'separator' && !item.disabled)
  .map((item) => item.run);

test('which pane items can be used, by view, selection, tool window, clipboard and copied colour', () => {
  const cases = [
    [{}, ['insertDefaultGlyph', 'removeZeroWidth', 'unicodeDialog', 'textCleanup', 'toggleNewInputDefaultColor',
      'cut', 'copy', 'copyFontColor', 'pasteFontColor', 'pastePlain', 'selectAll', 'gotoLine']],
    [{ view: 'code' }, ['removeZeroWidth', 'cut', 'copy', 'pastePlain', 'selectAll']],
    [{ view: 'code', clipboardHasText: false }, ['removeZeroWidth', 'cut', 'copy', 'selectAll']],
    [{ floatingOpen: true }, ['insertDefaultGlyph', 'cut', 'copy', 'pastePlain', 'selectAll']],
    [{ hasSelection: false }, ['insertDefaultGlyph', 'removeZeroWidth', 'unicodeDialog', 'textCleanup',
      'toggleNewInputDefaultColor', 'pastePlain', 'selectAll', 'gotoLine']],
    [{ hasCopiedColor: false }, ['insertDefaultGlyph', 'removeZeroWidth', 'unicodeDialog', 'textCleanup',
      'toggleNewInputDefaultColor', 'cut', 'copy', 'copyFontColor', 'pastePlain', 'selectAll', 'gotoLine']],
    [{ floatingOpen: true, defaultCode: '00A0' }, ['insertDefaultGlyph', 'insertZeroWidth', 'cut', 'copy', 'pastePlain', 'selectAll']],
  ];
  for (const [context, expected] of cases) assert.deepEqual(enabledRuns(context), expected, JSON.stringify(context));
  // the ordinary paste item is never enabled
  for (const [context] of cases) {
    const paste = paneMenuItems({ ...base, ...context }, toChar).find((item) => item.run === 'paste');
    assert.equal(paste.disabled, true);
  }
});

test('the default character item, the extra zero-width item and the check mark', () => {
  const zero = paneMenuItems(base, toChar);
  assert.equal(zero[0].label, '"0 너비 문자" 입력 (기본값)');
  assert.equal(zero.some((item) => item.run === 'insertZeroWidth'), false);
  const other = paneMenuItems({ ...base, defaultCode: '2605' }, toChar);
  assert.equal(other[0].label, '"★" 입력 (기본값)');
  assert.equal(other[1].label, '0 너비 문자(U+2060) 입력');
  assert.equal(defaultGlyphLabel('00FF', toChar), '"ÿ" 입력 (기본값)');
  const check = (on) => paneMenuItems({ ...base, newInputDefaultColor: on }, toChar).find((item) => item.kind === 'check');
  assert.equal(check(true).checked, true);
  assert.equal(check(false).checked, false);
  const labels = paneMenuItems(base, toChar).map((item) => item.label || '-');
  assert.deepEqual(labels.slice(1), ['모든 0 너비 문자(U+2060) 삭제', '-', '유니코드 입력기..', '텍스트 정리..', '-',
    '새 입력 시 기본 색상', '-', '잘라내기', '복사', '글꼴 색상 복사', '복사한 색상 붙여넣기',
    '일반 붙여넣기는 단축키(Ctrl+V)로만 이용', '텍스트로 붙여넣기', '모두 선택', '-', '행 번호 찾아가기..']);
});

test('a menu is kept 4 px inside the window and never placed before its origin', () => {
  assert.deepEqual(clampMenuPosition(100, 50, 200, 300, 1000, 800), { left: 100, top: 50 });
  assert.deepEqual(clampMenuPosition(990, 790, 200, 300, 1000, 800), { left: 796, top: 496 });
  assert.deepEqual(clampMenuPosition(50, 50, 1200, 900, 1000, 800), { left: 0, top: 0 });
});

test('the input menu disables cut and copy without a selection and select all on an empty field', () => {
  const state = (items) => items.filter((item) => item.kind !== 'separator').map((item) => [item.label, item.disabled]);
  assert.deepEqual(state(inputMenuItems({ hasSelection: false, isEmpty: true })), [
    ['색상기호(ÿ) 입력', false], ['잘라내기', true], ['복사', true], ['붙여넣기', false],
    ['텍스트로 붙여넣기', false], ['모두 선택', true],
  ]);
  assert.equal(inputMenuItems({ hasSelection: true, isEmpty: false }).every((item) => !item.disabled), true);
});
