// Inserting a code point at the caret of the active view, shared by the Insert menu, the
// context menus and the Unicode picker.
import * as views from './syncViews.js';
import * as statusBar from './statusBar.js';
import { normalizeGlyphCode, codePointToUnicodeEscapes } from './unicodeStore.js';

// The texts a code point is inserted as: the escape form for the code view, the character itself
// for the editor view. Null for a code that is no valid code point.
export function glyphInsertForms(code) {
  const normalized = normalizeGlyphCode(code);
  if (normalized === null) return null;
  return {
    code: normalized,
    codeLiteral: codePointToUnicodeEscapes(normalized),
    editorText: String.fromCodePoint(parseInt(normalized, 16)),
    label: `U+${normalized} 입력`,
  };
}

export function insertUnicodeGlyph(code) {
  const forms = glyphInsertForms(code);
  if (!forms) {
    statusBar.setErrorMessage('유효한 유니코드 주소가 아닙니다.');
    return false;
  }
  return views.insertAtActiveView(forms);
}
