import test from 'node:test';
import assert from 'node:assert/strict';
import * as n from '../../app/src/documentName.js';

test('untitled document prefixes', () => {
  assert.equal(n.DEFAULT_NEW_DOCUMENT_PREFIX_KO, '새 문서 ');
  assert.equal(n.localizedDefaultNewDocumentPrefix('en'), 'New ');
  assert.equal(n.localizedDefaultNewDocumentPrefix('ko'), '새 문서 ');
  assert.equal(n.localizedDefaultNewDocumentPrefix(undefined), '새 문서 ');
  for (const [value, want] of [['새 문서 ', true], ['New ', true], ['New Document ', true], ['New', false], ['새 문서', false], [null, false]]) {
    assert.equal(n.isSystemDefaultNewDocumentPrefix(value), want, String(value));
  }
});

test('renaming generated names for the interface language', () => {
  const cases = [
    ['새 문서 03.txt', 'en', 'New 03.txt'],
    ['New Document 7', 'ko', '새 문서 7'],
    ['새 문서 A1', 'en', '새 문서 A1'],
    ['New 2a.TXT', 'ko', '새 문서 2a.TXT'],
    ['New .txt', 'ko', 'New .txt'],
    ['Notes.txt', 'ko', 'Notes.txt'],
    ['새 문서 1 2', 'en', '새 문서 1 2'],
    ['New 5', 'en', 'New 5'],
  ];
  for (const [name, language, want] of cases) assert.equal(n.localizeSystemGeneratedNewDocumentName(name, language), want, name);
  assert.equal(n.localizeSystemGeneratedNewDocumentName(null, 'en'), null);
  assert.equal(n.isSystemGeneratedNewDocumentName('새 문서 7.txt'), true);
  assert.equal(n.isSystemGeneratedNewDocumentName('새 문서 .txt'), false);
});
