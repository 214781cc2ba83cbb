import test from 'node:test';
import assert from 'node:assert/strict';
import {
  effectiveNewDocumentPrefix,
  newDocumentSequenceDigits,
  nextNewDocumentName,
  sanitizeBaseName,
  displayNameFromInput,
  suggestedSaveName,
  localizedDocumentName,
  saveWarningsFor,
  uniqueTxtPaths,
  prepareOpenedText,
  chooseSaveRoute,
  saveStatusText,
} from '../../app/src/fileMenu.js';
import { fileNameRuleFor, currentFileNameRule, samePath } from '../../app/src/fileMenu/paths.js';
import { openSummaryText } from '../../app/src/fileMenu/handOver.js';

const generated = (name) => ({ currentFileName: name, currentFilePath: null, systemGeneratedName: true });
const saved = (name) => ({ currentFileName: name, currentFilePath: 'C:\\d\\' + name, systemGeneratedName: false });

test('effective prefix: system prefixes follow the language, forbidden characters become _', () => {
  const cases = [
    ['새 문서 ', 'ko', '새 문서 '],
    ['새 문서 ', 'en', 'New '],
    ['New Document ', 'ko', '새 문서 '],
    ['New ', 'en', 'New '],
    ['', 'ko', '새 문서 '],
    ['   ', 'en', 'New '],
    [undefined, 'ko', '새 문서 '],
    ['a/b:c ', 'ko', 'a_b_c '],
    [' Draft ', 'en', ' Draft '],
    ['New', 'en', 'New'],
  ];
  for (const [base, lang, want] of cases) assert.equal(effectiveNewDocumentPrefix(base, lang), want, JSON.stringify([base, lang]));
});

test('sequence digits are read as an integer and clamped', () => {
  const cases = [[2, 2], ['3', 3], [0, 2], ['x', 2], [undefined, 2], [7, 4], [-3, 1], [1, 1], ['4.9', 4]];
  for (const [value, want] of cases) assert.equal(newDocumentSequenceDigits(value), want, String(value));
});

test('the next generated name is the first free number', () => {
  const ko = '새 문서 ';
  assert.equal(
    nextNewDocumentName({ baseName: ko, digits: 2, language: 'ko', documents: [generated(ko + '01'), saved(ko + '02.txt')] }),
    ko + '03',
  );
  const nine = Array.from({ length: 9 }, (_, i) => generated(ko + (i + 1)));
  assert.equal(nextNewDocumentName({ baseName: ko, digits: 1, language: 'ko', documents: nine }), ko + '10');
  // English interface with the Korean default: New 01, and generated Korean names count as New ..
  assert.equal(nextNewDocumentName({ baseName: ko, digits: 2, language: 'en', documents: [] }), 'New 01');
  assert.equal(nextNewDocumentName({ baseName: ko, digits: 2, language: 'en', documents: [generated(ko + '01')] }), 'New 02');
  // a gap is filled; comparison is case-sensitive; a saved file with ".TXT" counts
  assert.equal(
    nextNewDocumentName({ baseName: 'Doc ', digits: 2, language: 'ko', documents: [saved('Doc 01.TXT'), saved('doc 02'), saved('Doc 03')] }),
    'Doc 02',
  );
  // digits beyond the width
  assert.equal(nextNewDocumentName({ baseName: 'N', digits: 3, language: 'ko', documents: [] }), 'N001');
});

test('when every number is taken the time in base 36 is used', () => {
  const docs = Array.from({ length: 9999 }, (_, i) => generated('X' + String(i + 1).padStart(2, '0')));
  assert.equal(nextNewDocumentName({ baseName: 'X', digits: 2, language: 'ko', documents: docs, now: () => 35 }), 'Xz');
});

test('name rule for typed names and save suggestions', () => {
  const cases = [
    ['  a*b?  ', 'ko', 'a_b_'],
    ['', 'ko', '새 문서'],
    ['   ', 'en', 'New'],
    ['<>|"', 'ko', '____'],
  ];
  for (const [text, lang, want] of cases) assert.equal(sanitizeBaseName(text, lang), want);
  assert.equal(displayNameFromInput('report.TXT'), 'report');
  assert.equal(displayNameFromInput('report.txt.txt'), 'report.txt');
  assert.equal(suggestedSaveName(saved('a.txt'), 'ko'), 'a.txt');
  assert.equal(suggestedSaveName({ currentFileName: 'b: c', currentFilePath: null }, 'ko'), 'b_ c.txt');
  assert.equal(suggestedSaveName(generated('새 문서 04'), 'en'), 'New 04.txt');
  assert.equal(localizedDocumentName(generated('New 07.txt'), 'ko'), '새 문서 07.txt');
  assert.equal(localizedDocumentName({ currentFileName: null }, 'ko'), '');
});

test('save warnings: tab first, then U+2060, each switchable', () => {
  const titles = (raw, prefs) => saveWarningsFor(raw, prefs).map((w) => w.title);
  assert.deepEqual(titles('a\tb\u2060', {}), ['탭 문자 저장 확인', '0 너비 문자 저장 확인']);
  assert.deepEqual(titles('a\\u2060', {}), ['0 너비 문자 저장 확인']);
  assert.deepEqual(titles('a\tb\u2060', { showTabSaveWarning: false }), ['0 너비 문자 저장 확인']);
  assert.deepEqual(titles('a\tb\u2060', { showTabSaveWarning: false, showZeroWidthSaveWarning: false }), []);
  assert.deepEqual(titles('plain', {}), []);
});

test('opened text: block removed always, settings only with the preference', () => {
  const block = [
    '-----BEGIN GLS DISPLAY SETTINGS-----', '※ a', '※ b', '※ c',
    '{"fontSource":"builtin","fontSizePt":30,"lineHeightPt":32.5,"textAlign":"center"}',
    '-----END GLS DISPLAY SETTINGS-----',
  ].join('\n');
  const on = prepareOpenedText('x\r\ny\n\n' + block, {});
  assert.equal(on.content, 'x\ny');
  assert.equal(on.renderingExplicit, true);
  assert.equal(on.rendering.fontSizePt, 30);
  assert.equal(on.metadataError, null);
  const off = prepareOpenedText('x\n\n' + block, { saveDisplaySettingsInFile: false });
  assert.equal(off.content, 'x');
  assert.equal(off.rendering, null);
  assert.equal(off.renderingExplicit, false);
  const broken = prepareOpenedText('x\n\n' + block.replace('"textAlign"', 'textAlign'), {});
  assert.equal(broken.content, 'x');
  assert.equal(broken.rendering, null);
  assert.equal(typeof broken.metadataError, 'string');
  assert.equal(prepareOpenedText('abc', { codePaneExplicitDefaultColor: true }).content, 'ÿc0abc');
});

test('path lists: .txt only, duplicates by the platform rule, natural order by file name', () => {
  const given = ['C:\\b.txt', ' C:\\a10.txt ', 'C:\\a2.TXT', 'c:\\B.TXT', 'x.doc', ''];
  assert.deepEqual(uniqueTxtPaths(given, 'caseless'), ['C:\\a2.TXT', 'C:\\a10.txt', 'C:\\b.txt']);
  assert.deepEqual(uniqueTxtPaths(['/d/a.txt', '/d/A.txt', '/d/a.txt'], 'exact'), ['/d/a.txt', '/d/A.txt']);
  assert.deepEqual(uniqueTxtPaths(['/d/a.txt', '/d/A.txt'], 'caseless'), ['/d/a.txt']);
});

test('file-name rule: caseless only on Windows, chosen by the host or the engine platform', () => {
  const cases = [['Win32', 'caseless'], ['windows', 'caseless'], ['Linux x86_64', 'exact'], ['linux', 'exact'], ['MacIntel', 'exact'], ['', 'exact'], [undefined, 'exact']];
  for (const [platform, want] of cases) assert.equal(fileNameRuleFor(platform), want, String(platform));
  assert.equal(samePath('/d/a.txt', '/d/A.txt', 'exact'), false);
  assert.equal(samePath('C:\\d\\a.txt', 'c:\\D\\A.TXT', 'caseless'), true);
  assert.equal(samePath(null, null, 'exact'), false);
  const saved = globalThis.window;
  try {
    globalThis.window = { glsmHost: { platform: 'windows' } };
    assert.equal(currentFileNameRule(), 'caseless');
    assert.deepEqual(uniqueTxtPaths(['a.txt', 'A.txt']), ['a.txt']);
    globalThis.window = { glsmHost: { platform: 'linux' } };
    assert.equal(currentFileNameRule(), 'exact');
  } finally {
    if (saved === undefined) delete globalThis.window;
    else globalThis.window = saved;
  }
});

test('summary after opening a list of paths, in both languages', () => {
  const cases = [
    ['Windows 쉘 열기', 3, 0, 0, 'ko', 'Windows 쉘 열기: txt 3개 열기 완료'],
    ['드래그앤드롭', 1, 2, 1, 'ko', '드래그앤드롭: txt 1개 열기 완료 (비-txt 1개 제외, 열기 실패 2개)'],
    ['드래그앤드롭', 1234, 0, 0, 'ko', '드래그앤드롭: txt 1,234개 열기 완료'],
    ['Windows 쉘 열기', 2, 0, 0, 'en', 'Windows 쉘 열기: opened 2 txt file(s)'],
  ];
  for (const [label, opened, failed, ignored, language, want] of cases) {
    assert.equal(openSummaryText(label, opened, failed, ignored, language), want);
  }
});

test('save route and status texts', () => {
  const cases = [
    [{ path: 'C:\\a.txt', hostAvailable: true, fileExists: true }, 'write'],
    [{ path: 'C:\\a.txt', hostAvailable: true, fileExists: false }, 'missing'],
    [{ path: null, hostAvailable: true }, 'dialog'],
    [{ path: 'C:\\a.txt', hostAvailable: false, fileExists: true }, 'download'],
    [{ path: null, hostAvailable: false }, 'download'],
  ];
  for (const [input, want] of cases) assert.equal(chooseSaveRoute(input), want, JSON.stringify(input));
  assert.equal(saveStatusText('write', 3), '저장 완료 (색상코드 3개 정리)');
  assert.equal(saveStatusText('write', 0), '저장 완료');
  assert.equal(saveStatusText('dialog', 1), '다른이름으로 저장 완료 (색상코드 1개 정리)');
  assert.equal(saveStatusText('download', 0), '다운로드 방식으로 저장');
  assert.match(saveStatusText('write', 1234), /^저장 완료 \(색상코드 1,234개 정리\)$/);
});
