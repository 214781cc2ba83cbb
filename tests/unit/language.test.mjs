import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import * as language from '../../app/src/language.js';
import * as prefs from '../../app/src/preferences.js';
import { translateRuntimeUiText, getRuntimeUiLanguage } from '../../app/src/uiLanguageRuntime.js';

const english = JSON.parse(fs.readFileSync(new URL('../../app/assets/English.lng', import.meta.url), 'utf8'));
const korean = JSON.parse(fs.readFileSync(new URL('../../app/assets/Korean.lng', import.meta.url), 'utf8'));
const realFetch = globalThis.fetch;
const realWarn = console.warn;
let requests;
let warnings;

// A fetch that answers the two table paths from the given texts (or statuses).
function stubFetch(answers) {
  globalThis.fetch = async (url, options) => {
    requests.push({ url, options });
    const answer = answers[url];
    if (typeof answer === 'number') return { ok: false, status: answer, text: async () => '' };
    if (answer === undefined) return { ok: false, status: 404, text: async () => '' };
    return { ok: true, status: 200, text: async () => (typeof answer === 'string' ? answer : JSON.stringify(answer)) };
  };
}

const tables = () => ({ './assets/English.lng': english, './assets/Korean.lng': korean });

beforeEach(() => {
  requests = [];
  warnings = [];
  console.warn = (...args) => warnings.push(args.map(String).join(' '));
  language.resetLanguageStateForTests();
  prefs.replaceSettingsRecord(prefs.makeDefaultSettings());
});

afterEach(() => {
  globalThis.fetch = realFetch;
  console.warn = realWarn;
});

test('compiling a table: broad patterns last, then by alternatives and length; broken rows dropped', () => {
  const compiled = language.compileLanguagePack({
    strings: ['not', 'an object'],
    patterns: [
      ['^(.+) 열기$', 'broad'],
      ['^a|b 열기$', 'one bar'],
      ['^([0-9]+)개 열기$', 'narrow long'],
      ['^(\\d)개$', 'narrow short'],
      ['^(.*)[\\s\\S]+ 열기$', 'two broad parts'],
      ['^(unclosed$', 'does not compile'],
      ['^\\p{Script=Hangul}+$', 'unicode class'],
      'not a row',
      ['^only one cell$'],
    ],
    replacements: [['가', 'a'], ['가나다', 'abc'], ['', 'empty'], ['나다', 'bc'], ['라마', 'lm'], 7, [1, 2]],
  });
  assert.deepEqual(compiled.strings, {});
  assert.deepEqual(compiled.patterns.map((p) => p.replacement), ['unicode class', 'narrow long', 'narrow short', 'one bar', 'broad', 'two broad parts']);
  assert.deepEqual(compiled.replacements, [['가나다', 'abc'], ['나다', 'bc'], ['라마', 'lm'], ['가', 'a'], ['1', '2']]);
});

test('pattern replacements: backslash group references become $N, missing groups give nothing', () => {
  assert.equal(language.normalizePatternReplacement('\\1 and \\\\2, \\10 but not \\0'), '$1 and $2, $10 but not \\0');
  const pack = language.compileLanguagePack({
    strings: {},
    patterns: [
      ['^(가)(나)?(다)$', '[\\3|$2|\\1]'],
      ['^(.)(.)(.)(.)(.)(.)(.)(.)(.)(.)(.) 열$', '$11-$10-$1'],
      ['^(라)$', '$12 $$ $&'],
    ],
    replacements: [],
  });
  assert.equal(language.translateWithPack(pack, '가다'), '[다||가]');
  assert.equal(language.translateWithPack(pack, '가나다라마바사아자차카 열'), '카-차-가');
  // one group: "$12" is group 1 and the digit 2; other $ forms stay as written
  assert.equal(language.translateWithPack(pack, '라'), '라2 $$ $&');
});

test('patterns match code points, not UTF-16 units', () => {
  const pack = language.compileLanguagePack({ strings: {}, patterns: [['^기호 (.)$', 'symbol $1']], replacements: [] });
  assert.equal(language.translateWithPack(pack, '기호 😀'), 'symbol 😀');
});

test('translating with the shipped English table', () => {
  const pack = language.compileLanguagePack(english);
  const cases = [
    ['비-txt 3개 제외', 'Excluded 3 non-txt file(s)'],
    ['비-txt 1,234개 제외', 'Excluded 1,234 non-txt file(s)'],
    ['  저장  ', '  Save  '],
    ['\n저장\t', '\nSave\t'],
    ['새 문서 07', 'New 07'],
    ['기본: F5 단축키 지정', 'Default: assigned shortcut F5'],
    ['빨강: F12 단축키 지정', 'Red: assigned shortcut F12'],
    ['파일 열기 실패: No such file (os error 2)', 'Opening the file failed: No such file (os error 2)'],
    ['12자 / 3행', '12 chars / 3 line(s)'],
    // no Hangul, empty and all-blank texts come back as they are
    ['Save', 'Save'],
    ['', ''],
    ['   ', '   '],
    // fragments, then tidying; an unmatched text stays Korean with its blanks tidied
    ['붙여넣기 실행', 'Paste 실행'],
    ['없는   문장  ( 안 )  끝 !', '없는 문장 (안) 끝!'],
    ['  없는  문장  ', '  없는 문장  '],
  ];
  for (const [source, want] of cases) assert.equal(language.translateWithPack(pack, source), want, source);
});

test('exact rows win over patterns, and only text values count', () => {
  const pack = language.compileLanguagePack({
    strings: { '가 열기': 'exact', '나 열기': 5, constructor: 'x' },
    patterns: [['^(.+) 열기$', 'pattern $1']],
    replacements: [['열기', 'open']],
  });
  assert.equal(language.translateWithPack(pack, ' 가 열기 '), ' exact ');
  assert.equal(language.translateWithPack(pack, '나 열기'), 'pattern 나');
  assert.equal(language.translateWithPack(pack, '열기만'), 'open만');
});

test('loadPack: fetches without the HTTP cache, keeps a loaded table, retries a failed one', async () => {
  stubFetch({ './assets/English.lng': 500 });
  await assert.rejects(language.loadPack('EN'), { message: 'language asset load failed: en (500)' });
  requests = [];
  stubFetch(tables());
  const pack = await language.loadPack('en');
  assert.equal(await language.loadPack('en'), pack);
  assert.deepEqual(requests.map((r) => [r.url, r.options.cache]), [['./assets/English.lng', 'no-cache']]);
  assert.equal(language.translateUiText('저장', 'en'), 'Save');
  assert.equal(language.translateUiText('저장'), '저장', 'Korean is active');
});

test('loadPack refuses a table of another format or language and a body that is not JSON', async () => {
  const cases = [
    [{ ...english, format: 'GLS_LANGUAGE_V2' }, 'invalid language asset: en'],
    [{ ...english, code: 'ko' }, 'invalid language asset: en'],
    ['{"format": ', SyntaxError],
    ['\uFEFF' + JSON.stringify(english), SyntaxError],
  ];
  for (const [body, error] of cases) {
    stubFetch({ './assets/English.lng': body });
    await assert.rejects(language.loadPack('en'), typeof error === 'string' ? { message: error } : error);
  }
  stubFetch({ './assets/Korean.lng': korean });
  assert.ok(await language.loadPack('de'), 'an unknown code loads the Korean table');
  assert.equal(requests.at(-1).url, './assets/Korean.lng');
});

test('setUiLanguage: "EN" gives English, "de" Korean; the choice is stored and the runtime hook follows', async () => {
  stubFetch(tables());
  assert.equal(await language.setUiLanguage('EN'), 'en');
  assert.equal(language.getUiLanguage(), 'en');
  assert.equal(prefs.getPreferences().uiLanguage, 'en');
  assert.equal(getRuntimeUiLanguage(), 'en');
  assert.equal(translateRuntimeUiText('저장'), 'Save');
  assert.equal(await language.setUiLanguage('de'), 'ko');
  assert.equal(prefs.getPreferences().uiLanguage, 'ko');
  assert.equal(translateRuntimeUiText('저장'), '저장');
});

test('a failed English load changes nothing', async () => {
  stubFetch({ './assets/Korean.lng': korean, './assets/English.lng': 404 });
  await assert.rejects(language.setUiLanguage('en'), { message: 'language asset load failed: en (404)' });
  assert.equal(language.getUiLanguage(), 'ko');
  assert.equal(prefs.getPreferences().uiLanguage, 'ko');
  assert.equal(getRuntimeUiLanguage(), 'ko');
});

test('initLanguage: English asked for but not loadable falls back to Korean and stores it', async () => {
  prefs.setPreferences({ uiLanguage: 'en' });
  stubFetch({ './assets/Korean.lng': korean, './assets/English.lng': 404 });
  await language.initLanguage();
  assert.equal(language.getUiLanguage(), 'ko');
  assert.equal(prefs.getPreferences().uiLanguage, 'ko');
  assert.ok(warnings.some((w) => w.includes('English language asset initialization failed; falling back to Korean')));
  stubFetch(tables());
  language.resetLanguageStateForTests();
  prefs.setPreferences({ uiLanguage: 'en' });
  await language.initLanguage();
  assert.equal(language.getUiLanguage(), 'en');
});

test('help text: the active table, else the Korean one, else empty', async () => {
  assert.equal(language.getLocalizedHelpText(), '');
  stubFetch({ './assets/Korean.lng': { ...korean, help: '# 도움말' }, './assets/English.lng': { ...english, help: '  \n ' } });
  await language.loadPack('ko');
  await language.setUiLanguage('en');
  assert.equal(language.getLocalizedHelpText(), '# 도움말');
});
