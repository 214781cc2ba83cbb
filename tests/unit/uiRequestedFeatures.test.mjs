import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { parseFoldState, serializeFoldState, foldButtonTexts, foldStatusText, uiLanguageFromPreferences, pasteSwitchTexts, newlineOrderTexts }
  from '../../app/src/uiRequestedFeatures.js';
import { TABLE_FILES } from '../../scripts/language-tables.mjs';

test('fold state reads only exact true values', () => {
  const cases = [
    [null, { tools: false, colors: false }],
    ['', { tools: false, colors: false }],
    ['not json', { tools: false, colors: false }],
    ['{"tools":true,"colors":false}', { tools: true, colors: false }],
    ['{"tools":"true","colors":1}', { tools: false, colors: false }],
    ['{"colors":true}', { tools: false, colors: true }],
    ['[true,true]', { tools: false, colors: false }],
    ['null', { tools: false, colors: false }],
  ];
  for (const [text, expected] of cases) assert.deepEqual(parseFoldState(text), expected, String(text));
  assert.equal(serializeFoldState({ tools: true, colors: false }), '{"tools":true,"colors":false}');
});

test('fold button texts in both languages', () => {
  assert.deepEqual(foldButtonTexts('tools', false, 'ko'), { label: '도구 ▾', tooltip: '도구 및 렌더링 바 접기', expanded: 'true' });
  assert.deepEqual(foldButtonTexts('colors', true, 'ko'), { label: '색상 ▸', tooltip: '색상 팔레트 및 색상 옵션 바 펼치기', expanded: 'false' });
  assert.deepEqual(foldButtonTexts('tools', true, 'en'), { label: 'Tools ▸', tooltip: 'Expand tool and rendering bars', expanded: 'false' });
  assert.equal(foldStatusText('colors', false, 'en'), 'Color bars expanded');
  assert.equal(foldStatusText('tools', true, 'ko'), '도구 영역 접힘');
  assert.equal(uiLanguageFromPreferences({ uiLanguage: 'en' }), 'en');
  assert.equal(uiLanguageFromPreferences({ uiLanguage: 'EN' }), 'ko');
  assert.equal(uiLanguageFromPreferences(null), 'ko');
});

// These controls write their English texts themselves; the table (which help and the translation pass
// use) must give the same English for their Korean texts, or help names a control the user never sees.
test('the English the fold, paste and line-order controls show is the table\'s English', () => {
  const table = JSON.parse(fs.readFileSync(TABLE_FILES.en, 'utf8'));
  const pairs = [];
  for (const kind of ['tools', 'colors']) {
    for (const collapsed of [false, true]) {
      pairs.push([foldButtonTexts(kind, collapsed, 'ko').tooltip, foldButtonTexts(kind, collapsed, 'en').tooltip]);
      pairs.push([foldStatusText(kind, collapsed, 'ko'), foldStatusText(kind, collapsed, 'en')]);
    }
  }
  for (const texts of [pasteSwitchTexts, newlineOrderTexts]) {
    const ko = texts('ko');
    const en = texts('en');
    for (const key of Object.keys(ko)) pairs.push([ko[key], en[key]]);
  }
  const differing = pairs.filter(([ko, en]) => table.strings[ko] !== en).map(([ko, en]) => `${ko}: table ${JSON.stringify(table.strings[ko])}, shown ${JSON.stringify(en)}`);
  assert.deepEqual(differing, []);
  assert.ok(table.help.includes(`**${pasteSwitchTexts('en').label}**`), 'help names the paste switch by its label');
});
