import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { parseHelpMarkup, parseHelpInline, isHelpKeyToken, currentHelpText } from '../../app/src/infoDialog.js';
import * as language from '../../app/src/language.js';
import * as developer from '../../app/src/developerMode.js';

const text = (t) => ({ type: 'text', text: t });

test('inline marks: code protects its content, bold holds key caps, only key tokens become caps', () => {
  const cases = [
    ['[ctrl]', [{ type: 'kbd', text: 'ctrl' }]],
    ['[Ctrl]+[Shift]+[S]', [{ type: 'kbd', text: 'Ctrl' }, text('+'), { type: 'kbd', text: 'Shift' }, text('+'), { type: 'kbd', text: 'S' }]],
    ['[Ctrl+S] and [F13] and [F12]', [text('[Ctrl+S] and [F13] and '), { type: 'kbd', text: 'F12' }]],
    ['[ Esc ] [PageDown] [x y]', [{ type: 'kbd', text: 'Esc' }, text(' '), { type: 'kbd', text: 'PageDown' }, text(' [x y]')]],
    ['`**bold**` stays', [{ type: 'code', text: '**bold**' }, text(' stays')]],
    ['`[Ctrl]`', [{ type: 'code', text: '[Ctrl]' }]],
    ['**[Alt] key**', [{ type: 'b', children: [{ type: 'kbd', text: 'Alt' }, text(' key')] }]],
    ['<b>&amp;</b> **', [text('<b>&amp;</b> **')]],
    ['a ` b ** c [', [text('a ` b ** c [')]],
  ];
  for (const [source, want] of cases) assert.deepEqual(parseHelpInline(source), want, source);
  assert.ok(['F1', 'f10', 'SPACE', 'backspace', '0', 'z'].every(isHelpKeyToken));
  assert.ok(!['F0', 'F13', 'Ctrl+S', 'ab', ''].some(isHelpKeyToken));
});

test('help blocks: sections, lists, paragraphs and comments', () => {
  const markup = [
    '\uFEFF<!-- one-line comment -->',
    'intro line one',
    'intro line two',
    '',
    '# First',
    '- item **one**',
    '- item two',
    '// not shown',
    '<!-- opened here',
    '# hidden heading',
    '  still hidden -->',
    '  - item three  ',
    '# Second',
    'para after heading',
    '- list',
    'plain after list',
    '#no blank is text',
  ].join('\r\n');
  assert.deepEqual(parseHelpMarkup(markup), [
    { heading: null, blocks: [{ type: 'p', content: [text('intro line one intro line two')] }] },
    {
      heading: [text('First')],
      blocks: [{ type: 'ul', items: [[text('item '), { type: 'b', children: [text('one')] }], [text('item two')], [text('item three')]] }],
    },
    {
      heading: [text('Second')],
      blocks: [
        { type: 'p', content: [text('para after heading')] },
        { type: 'ul', items: [[text('list')]] },
        { type: 'p', content: [text('plain after list #no blank is text')] },
      ],
    },
  ]);
  assert.deepEqual(parseHelpMarkup('<!-- only a comment\n# x\n-->\n// and this'), []);
  assert.deepEqual(parseHelpMarkup(''), []);
});

test('each shipped help text has 26 sections of headings and list items only', () => {
  for (const file of ['English.lng', 'Korean.lng']) {
    const table = JSON.parse(fs.readFileSync(new URL(`../../app/assets/${file}`, import.meta.url), 'utf8'));
    assert.match(table.help, /^<!--/, `${file} opens with a comment block`);
    const sections = parseHelpMarkup(table.help);
    assert.equal(sections.length, 26, file);
    for (const section of sections) {
      assert.ok(section.heading, `${file}: a section without heading`);
      assert.deepEqual(section.blocks.map((b) => b.type), ['ul'], `${file}: ${JSON.stringify(section.heading)}`);
    }
  }
});

test('developer mode: off at start, on only for true', () => {
  developer.initDeveloperMode();
  assert.equal(developer.isDeveloperModeEnabled(), false);
  for (const value of ['true', 1, 'on', {}, null]) {
    assert.equal(developer.setDeveloperModeEnabled(value, { showStatus: false }), false, String(value));
  }
  assert.equal(developer.setDeveloperModeEnabled(true, { showStatus: false }), true);
  assert.equal(developer.isDeveloperModeEnabled(), true);
  developer.initDeveloperMode();
  assert.equal(developer.isDeveloperModeEnabled(), false, 'every start begins with it off');
});

test('without a help text in either table the fallback of the active language is shown', async () => {
  const table = (code) => ({ format: 'GLS_LANGUAGE_V1', locale: '', code, name: '', strings: {}, patterns: [], replacements: [], help: ' ' });
  const realFetch = globalThis.fetch;
  globalThis.fetch = async (url) => ({ ok: true, status: 200, text: async () => JSON.stringify(table(url.includes('English') ? 'en' : 'ko')) });
  // the language choice is stored: give the settings a place to go
  const stored = new Map();
  globalThis.localStorage = { getItem: (k) => stored.get(k) ?? null, setItem: (k, v) => stored.set(k, String(v)), removeItem: (k) => stored.delete(k) };
  try {
    language.resetLanguageStateForTests();
    assert.equal(parseHelpMarkup(currentHelpText())[0].blocks[0].items.length, 2);
    assert.match(currentHelpText(), /^# 도움말\n\n- 도움말을 불러오지 못했습니다\./);
    await language.setUiLanguage('en');
    assert.match(currentHelpText(), /^# Help\n\n- Help could not be loaded\.\n- Restart the program or verify that English\.lng is included in the build\.$/);
  } finally {
    await new Promise((resolve) => setImmediate(resolve)); // the settings write ends while the storage stands
    globalThis.fetch = realFetch;
    delete globalThis.localStorage;
    language.resetLanguageStateForTests();
  }
});
