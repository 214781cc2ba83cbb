import test from 'node:test';
import assert from 'node:assert/strict';
import {
  DISPLAY_METADATA_BEGIN,
  DISPLAY_METADATA_END,
  composeTextForSave,
  splitDisplayMetadata,
  displayRenderingEquals,
  isDefaultDisplayRendering,
  metadataPayloadFromRendering,
  normalizeMetadataRendering,
} from '../../app/src/displayMetadata.js';

const DEFAULTS = {
  fontSource: 'builtin', fontFamily: 'GLS Embedded Vanilla', fontPath: '', fontFileName: '',
  fontSizePt: 25, lineHeightPt: 27, textAlign: 'left', tabWidth: 4,
};
const CENTRED_30 = { ...DEFAULTS, fontSizePt: 30, lineHeightPt: 32.5, textAlign: 'center' };

const EXAMPLE_BLOCK = [
  '-----BEGIN GLS DISPLAY SETTINGS-----',
  '※ 아래 블록은 Quillmark가 다음에 이 파일을 열 때 표시 설정(글꼴, 크기, 줄 간격, 줄 맞춤)을 복원하기 위한 정보입니다.',
  '※ 파일을 다시 열었을 때 같은 표시 설정을 유지하려면 이 블록을 지우지 마세요.',
  '※ GLS에서는 이 블록을 본문으로 표시하지 않습니다.',
  '{',
  '  "version": 1,',
  '  "fontSource": "builtin",',
  '  "fontFamily": "GLS Embedded Vanilla",',
  '  "fontPath": "",',
  '  "fontFileName": "embedded_vanilla.ttf",',
  '  "fontSizePt": 30,',
  '  "lineHeightPt": 32.5,',
  '  "textAlign": "center"',
  '}',
  '-----END GLS DISPLAY SETTINGS-----',
].join('\n');

const save = (body, rendering = CENTRED_30, opts = {}) =>
  composeTextForSave(body, rendering, { defaults: DEFAULTS, ...opts });

test('the block is written exactly as documented, after two line feeds', () => {
  assert.equal(save('abc'), 'abc\n\n' + EXAMPLE_BLOCK);
  assert.equal(save(''), EXAMPLE_BLOCK);
});

test('bodies come back exactly, whatever their trailing line feeds', () => {
  const bodies = ['', 'abc', 'ÿc1a\\nb'];
  for (let n = 0; n <= 5; n += 1) bodies.push('abc' + '\n'.repeat(n), '\n'.repeat(n), 'a \n'.repeat(n) + ' ');
  for (const body of bodies) {
    const written = save(body);
    assert.ok(written.includes(DISPLAY_METADATA_BEGIN), JSON.stringify(body));
    const read = splitDisplayMetadata(written);
    assert.equal(read.body, body, JSON.stringify(body));
    assert.equal(read.hadBlock, true);
    assert.equal(read.parseError, null);
    assert.ok(displayRenderingEquals(read.metadata, CENTRED_30));
    // a second save of what was read is stable
    assert.equal(save(read.body, read.metadata), written);
  }
});

test('files written before keep reading as they did', () => {
  // older writer: no separator after a trailing line feed, so up to four line feeds go
  assert.equal(splitDisplayMetadata('abc\n' + EXAMPLE_BLOCK).body, 'abc');
  assert.equal(splitDisplayMetadata('abc\n\n\n\n\n' + EXAMPLE_BLOCK).body, 'abc\n');
  assert.equal(splitDisplayMetadata('abc' + EXAMPLE_BLOCK).body, 'abc');
});

test('default rendering or the preference off writes the body alone', () => {
  assert.equal(save('abc\n', DEFAULTS), 'abc\n');
  assert.equal(save('abc', { ...DEFAULTS, tabWidth: 9 }), 'abc', 'tab width does not count');
  assert.equal(save('abc', CENTRED_30, { includeMetadata: false }), 'abc');
  assert.equal(save('abc', null), 'abc');
  // a body that itself ends in a block loses it, also with the preference off
  assert.equal(save('x\n\n' + EXAMPLE_BLOCK, CENTRED_30, { includeMetadata: false }), 'x');
  assert.equal(save('x\n\n' + EXAMPLE_BLOCK, CENTRED_30), 'x\n\n' + EXAMPLE_BLOCK);
  assert.equal(save('a\r\nb\rc', DEFAULTS), 'a\nb\nc');
});

test('reader: trailing white space, broken JSON, missing parts', () => {
  const cases = [
    { text: 'abc\n\n' + EXAMPLE_BLOCK + '\n  \n', body: 'abc', ok: true },
    { text: ('abc\n\n' + EXAMPLE_BLOCK).replace(/\n/g, '\r\n'), body: 'abc', ok: true },
    { text: 'abc\n\n' + EXAMPLE_BLOCK.replace('"version": 1,', '"version": 1'), body: 'abc', ok: false },
    { text: 'abc\n\n' + DISPLAY_METADATA_BEGIN + '\nno json here\n' + DISPLAY_METADATA_END, body: 'abc', ok: false, error: 'metadata JSON payload not found' },
    { text: 'abc\n\n' + DISPLAY_METADATA_BEGIN + '\n} {\n' + DISPLAY_METADATA_END, body: 'abc', ok: false, error: 'metadata JSON payload not found' },
    { text: 'abc\n\n' + EXAMPLE_BLOCK + 'x', body: 'abc\n\n' + EXAMPLE_BLOCK + 'x', block: false },
    { text: 'abc\n' + DISPLAY_METADATA_BEGIN + '\n{}', body: 'abc\n' + DISPLAY_METADATA_BEGIN + '\n{}', block: false },
    { text: 'a\n\n' + EXAMPLE_BLOCK + '\n\n' + EXAMPLE_BLOCK, body: 'a', ok: false },
  ];
  for (const c of cases) {
    const r = splitDisplayMetadata(c.text);
    assert.equal(r.body, c.body, JSON.stringify(c.text.slice(0, 40)));
    if (c.block === false) {
      assert.equal(r.hadBlock, false);
      assert.equal(r.metadata, null);
      continue;
    }
    assert.equal(r.hadBlock, true);
    if (c.ok) {
      assert.equal(r.parseError, null);
      assert.ok(displayRenderingEquals(r.metadata, CENTRED_30));
    } else {
      assert.equal(r.metadata, null);
      assert.equal(typeof r.parseError, 'string');
      if (c.error) assert.equal(r.parseError, c.error);
    }
  }
});

test('a body holding a begin marker of its own is never swallowed', () => {
  const body = 'x\n' + DISPLAY_METADATA_BEGIN + '\nnotes';
  const written = save(body);
  assert.equal(splitDisplayMetadata(written).body, body);
});

test('payload values: sources, rounding, texts', () => {
  assert.deepEqual(metadataPayloadFromRendering({ ...DEFAULTS, fontSource: 'builtinFallback', fontSizePt: 25.44 }), {
    version: 1, fontSource: 'builtinFallback', fontFamily: 'GLS Embedded Fallback', fontPath: '',
    fontFileName: 'embedded_fallback.ttf', fontSizePt: 25.4, lineHeightPt: 27, textAlign: 'left',
  });
  const custom = metadataPayloadFromRendering({ fontSource: 'custom', fontFamily: 'My "Font"', fontPath: 'C:\\f\\a.ttf', fontFileName: 'a.ttf', fontSizePt: 20 });
  assert.equal(custom.fontPath, 'C:\\f\\a.ttf');
  assert.equal(custom.fontFileName, 'a.ttf');
  const system = metadataPayloadFromRendering({ fontSource: 'system', fontFamily: '  ', fontFileName: 'x.ttf' });
  assert.equal(system.fontFamily, 'Malgun Gothic');
  assert.equal(system.fontFileName, '');
  // quotes and backslashes survive the JSON
  const r = splitDisplayMetadata(composeTextForSave('b', { fontSource: 'custom', fontFamily: 'My "Font"', fontPath: 'C:\\f\\a.ttf', fontFileName: 'a.ttf' }, { defaults: DEFAULTS }));
  assert.equal(r.metadata.fontPath, 'C:\\f\\a.ttf');
  assert.equal(r.metadata.fontFamily, 'My "Font"');
});

test('parsed payloads are normalised, never refused', () => {
  const r = normalizeMetadataRendering({ fontSource: 'weird', fontSizePt: 5000, textAlign: 'justify', version: 'x' });
  assert.equal(r.fontSource, 'builtin');
  assert.equal(r.fontSizePt, 999);
  assert.equal(r.textAlign, 'left');
  assert.equal(r.tabWidth, 4);
});

test('comparison ignores tab width and rounds to one decimal', () => {
  assert.ok(displayRenderingEquals(DEFAULTS, { ...DEFAULTS, tabWidth: 8 }));
  assert.ok(displayRenderingEquals(DEFAULTS, { ...DEFAULTS, fontSizePt: 25.04, lineHeightPt: 27 }));
  assert.ok(!displayRenderingEquals(DEFAULTS, { ...DEFAULTS, textAlign: 'right' }));
  assert.ok(!displayRenderingEquals(DEFAULTS, { ...DEFAULTS, fontSource: 'system', fontFamily: 'Arial' }));
  assert.ok(isDefaultDisplayRendering({ ...DEFAULTS }, DEFAULTS));
  assert.ok(!isDefaultDisplayRendering(CENTRED_30, DEFAULTS));
});
