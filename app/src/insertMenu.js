// Insert menu commands: a code point at the caret (also used by the Unicode picker and the context
// menus), the zero-width character U+2060, and the removal of all of them.
import * as views from './syncViews.js';
import * as statusBar from './statusBar.js';
import { openUnicodeDialog as openUnicodeDialogWindow } from './unicodeDialog.js';
import * as store from './state.js';
import * as modal from './modal.js';
import { normalizeRawCode } from './rawCodeModel.js';
import { glyphInsertForms, insertUnicodeGlyph } from './glyphInsert.js';

const say = (text, options) => statusBar.setStatusMessage(text, options);

export { glyphInsertForms, insertUnicodeGlyph };

export async function insertZeroWidthWithNotice() {
  await modal.showAlertModal(
    '커서 위치에 0 너비 문자(U+2060)를 삽입합니다. 이 문자가 들어있는 툴팁은 폰트가 시스템 기본폰트로 되돌아가므로, 일부 폰트 조건에서는 가독성이 살아날 수 있습니다.',
    { title: '0 너비 문자 입력' },
  );
  return insertUnicodeGlyph('2060');
}

const isColorCodeAt = (s, i) => s.charCodeAt(i) === 0xff && s.charCodeAt(i + 1) === 0x63 && i + 3 <= s.length;
const isZeroWidthEscapeAt = (s, i) => s.charCodeAt(i) === 0x5c && (s.charCodeAt(i + 1) | 0x20) === 0x75 &&
  s.startsWith('2060', i + 2);

// Every \u2060 escape (u in either case) and every U+2060 character, counted. A colour code is
// passed over whole, so its third character (a backslash or U+2060 itself) is never taken.
export function removeZeroWidthFromRawCode(rawCode) {
  const s = normalizeRawCode(rawCode);
  if (s.indexOf('\u2060') === -1 && !/\\[uU]2060/.test(s)) return { rawCode: s, removed: 0 };
  let out = '';
  let from = 0;
  let removed = 0;
  let i = 0;
  while (i < s.length) {
    if (isColorCodeAt(s, i)) {
      i += 3;
    } else if (isZeroWidthEscapeAt(s, i)) {
      out += s.slice(from, i);
      i += 6;
      from = i;
      removed += 1;
    } else if (s.charCodeAt(i) === 0x2060) {
      out += s.slice(from, i);
      i += 1;
      from = i;
      removed += 1;
    } else {
      i += 1;
    }
  }
  return { rawCode: removed ? out + s.slice(from) : s, removed };
}

export async function removeAllZeroWidthCharacters() {
  const confirmed = await modal.showConfirmModal(
    '글에 삽입된 모든 U+2060을 지웁니다. 해당 툴팁의 폰트가 인게임 구현 폰트로 정상 출력됩니다',
    { title: '0 너비 문자 삭제' },
  );
  if (!confirmed) {
    say('0 너비 문자 삭제 취소');
    return false;
  }
  views.flushDocumentInputUndoState();
  const area = views.getActiveTextArea();
  const source = area && area === views.getCodeTextArea() && !views.isCodePaneDisplayPaused() ? 'code' : 'editor';
  const snapshot = views.captureDocumentSnapshot(source);
  const result = removeZeroWidthFromRawCode(store.state.rawCode);
  if (!result.removed) {
    say('모든 U+2060 삭제: 변경 없음');
    return false;
  }
  const changed = views.applyDocumentTextAction(result.rawCode, {
    source, label: '모든 U+2060 삭제', actionType: 'remove-zero-width', snapshot,
  });
  say(`모든 U+2060 삭제: ${statusBar.formatCount(result.removed)}개`);
  return changed;
}

// Opened at once, so the key or click that asked for it finds the window in place.
export function openUnicodeDialog() {
  return openUnicodeDialogWindow();
}

export const insertZeroWidth = insertZeroWidthWithNotice;
export const removeZeroWidth = removeAllZeroWidthCharacters;
export const unicodeDialog = openUnicodeDialog;
