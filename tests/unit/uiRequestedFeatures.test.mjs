import test from 'node:test';
import assert from 'node:assert/strict';
import { parseFoldState, serializeFoldState, foldButtonTexts, foldStatusText, uiLanguageFromPreferences }
  from '../../app/src/uiRequestedFeatures.js';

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
