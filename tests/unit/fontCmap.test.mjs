import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { fileURLToPath } from 'node:url';
import { parseFontCmap, loadFontCmapCodes, loadFontCoverage, dataUrlToBytes } from '../../app/src/fontCmap.js';
import * as sfnt from '../harness/sfnt.mjs';
import { overlappingFaces } from '../harness/craftedFonts.mjs';

const MiB = 1048576;

const asset = (name) => fs.readFileSync(fileURLToPath(new URL(`../../app/assets/${name}`, import.meta.url)));
const parseOne = (subtable, records = [sfnt.windowsBmp()]) => parseFontCmap(sfnt.font(sfnt.characterMap([subtable], records)));

// A font whose character map has `records` encoding records, all on one format 12 table of
// `count` groups that each cover the whole code space.
function fullRangeGroups(count, records = 1) {
  const length = 16 + 12 * count;
  const cmapAt = 28;
  const subOffset = 4 + 8 * records;
  const subAt = cmapAt + subOffset;
  const bytes = new Uint8Array(subAt + length);
  const v = new DataView(bytes.buffer);
  v.setUint32(0, 0x00010000);
  v.setUint16(4, 1);
  v.setUint32(12, 0x636d6170);
  v.setUint32(20, cmapAt);
  v.setUint16(cmapAt + 2, records);
  for (let r = 0; r < records; r += 1) {
    v.setUint16(cmapAt + 4 + 8 * r, r % 2 ? 0 : 3);
    v.setUint16(cmapAt + 6 + 8 * r, r % 2 ? 3 : 10);
    v.setUint32(cmapAt + 8 + 8 * r, subOffset);
  }
  v.setUint16(subAt, 12);
  v.setUint32(subAt + 4, length);
  v.setUint32(subAt + 12, count);
  for (let i = 0; i < count; i += 1) {
    const g = subAt + 16 + 12 * i;
    v.setUint32(g + 4, 0x10ffff);
    v.setUint32(g + 8, 1 + i);
  }
  return bytes;
}

const ALL_VALID_CODES = 0x110000 - 2048 - 1;

test('input checks: too short, no buffer, broken collections', () => {
  assert.throws(() => parseFontCmap(new Uint8Array(11)), /invalid font data/);
  assert.throws(() => parseFontCmap('not bytes'), /invalid font data/);
  const ttc = (count, size = 16) => {
    const b = new Uint8Array(size);
    b.set([0x74, 0x74, 0x63, 0x66]);
    new DataView(b.buffer).setUint32(8, count);
    return b;
  };
  assert.throws(() => parseFontCmap(ttc(0)), /invalid font collection/);
  assert.throws(() => parseFontCmap(ttc(4097, 20000)), /invalid font collection/);
  assert.throws(() => parseFontCmap(ttc(2)), /invalid font collection/);
  // A face whose table records run past the file is skipped, not a failure.
  assert.deepEqual(parseFontCmap(new Uint8Array([0, 1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0])), []);
});

test('subtable formats 0, 6 and 10 cover the codes whose glyph is not 0', () => {
  const glyphs = [];
  glyphs[0x41] = 5;
  glyphs[0x43] = 0;
  glyphs[0xff] = 9;
  assert.deepEqual(parseOne(sfnt.format0(glyphs)), [0x41, 0xff]);
  assert.deepEqual(parseOne(sfnt.format6(0xac00, [1, 0, 2])), [0xac00, 0xac02]);
  assert.deepEqual(parseOne(sfnt.format10(0x1f600, [3, 0, 4]), [[3, 10, 0]]), [0x1f600, 0x1f602]);
});

test('format 4: delta segments, glyph arrays, an entry past the end, the final segment', () => {
  const table = sfnt.format4([
    { start: 0x20, end: 0x22, delta: -0x21 }, // 0x21 lands on glyph 0
    { start: 0x100, end: 0x103, delta: 1, glyphs: [7, 0, 65535, 4] }, // 65535 + 1 wraps to glyph 0
  ]);
  assert.deepEqual(parseOne(table), [0x20, 0x22, 0x100, 0x103]);

  const cut = sfnt.format4([{ start: 0x300, end: 0x302, glyphs: [1, 2, 3] }], { cutGlyphArray: 2 });
  assert.deepEqual(parseOne(cut), [0x300, 0x301], 'the glyph entry past the subtable end leaves only its code out');
});

test('formats 12 and 13: a group starting at glyph 0', () => {
  assert.deepEqual(parseOne(sfnt.groupsTable(12, [[0x41, 0x43, 0]]), [[3, 10, 0]]), [0x42, 0x43]);
  assert.deepEqual(parseOne(sfnt.groupsTable(13, [[0x41, 0x43, 0]]), [[3, 10, 0]]), []);
  assert.deepEqual(parseOne(sfnt.groupsTable(13, [[0x41, 0x43, 7], [0x50, 0x40, 1], [0x110000, 0x110005, 1]]), [[0, 4, 0]]), [0x41, 0x42, 0x43]);
  // U+FFFF, surrogates and codes above U+10FFFF never appear.
  const codes = parseOne(sfnt.groupsTable(12, [[0xd7ff, 0xe000, 1], [0xfffe, 0x10000, 1], [0x10fffe, 0x1100ff, 1]]), [[0, 4, 0]]);
  assert.deepEqual(codes, [0xd7ff, 0xe000, 0xfffe, 0x10000, 0x10fffe, 0x10ffff]);
});

test('encodings: Unicode and Windows BMP or full repertoire only; one subtable under two records is read once', () => {
  const a = sfnt.format6(0x41, [1]);
  const b = sfnt.format6(0x61, [1]);
  assert.deepEqual(parseFontCmap(sfnt.font(sfnt.characterMap([a, b], [[3, 0, 0], [1, 0, 1]]))), [], 'symbol and Mac records are ignored');
  assert.deepEqual(parseFontCmap(sfnt.font(sfnt.characterMap([a, b], [[0, 3, 0], [3, 10, 1]]))), [0x41, 0x61]);

  // 4096 (3, 10) and (0, 3) records on one table of 400,000 groups: read once it takes tens of
  // milliseconds, read per record it would take well over a minute. The bound leaves room for a
  // loaded machine; bench/fontBench.mjs prints the real figure.
  const shared = fullRangeGroups(400000, 4096);
  const started = performance.now();
  assert.equal(parseFontCmap(shared).length, ALL_VALID_CODES);
  assert.ok(performance.now() - started < 3000);
});

test('a collection unites its faces', () => {
  const first = sfnt.characterMap([sfnt.format6(0x41, [1, 1])], [sfnt.windowsBmp()]);
  const second = sfnt.characterMap([sfnt.groupsTable(12, [[0xac00, 0xac01, 5]])], [[0, 4, 0]]);
  assert.deepEqual(parseFontCmap(sfnt.collection([first, second])), [0x41, 0x42, 0xac00, 0xac01]);
});

test('a crafted font with 2,097,152 full-range groups is read as ranges, not code by code', () => {
  const bytes = fullRangeGroups(0x200000);
  const started = performance.now();
  const codes = parseFontCmap(bytes);
  const elapsed = performance.now() - started;
  assert.equal(codes.length, ALL_VALID_CODES);
  // About 0.2 s on an idle machine (bench/fontBench.mjs); code by code it would never finish.
  // The bound leaves room for a machine loaded by parallel tests.
  assert.ok(elapsed < 3000, `took ${Math.round(elapsed)} ms`);
  // One group more than the limit: the table is skipped.
  assert.deepEqual(parseFontCmap(fullRangeGroups(0x200001)), []);
});

test('the shipped fonts cover Latin and the Hangul syllables', () => {
  for (const name of ['embedded_vanilla.ttf', 'embedded_fallback.ttf']) {
    const codes = parseFontCmap(asset(name));
    const set = new Set(codes);
    assert.ok(set.has(0x41) && set.has(0x7a) && set.has(0xac00) && set.has(0xd7a3), name);
    assert.ok(codes.length > 10000, name);
    assert.ok(codes.every((c, i) => i === 0 || c > codes[i - 1]), `${name}: ascending without repeats`);
  }
});

// ---- loading through the host ----------------------------------------------------------------

function installHost(answer) {
  const calls = [];
  globalThis.window = {
    glsmHost: {
      invoke(command, args) {
        calls.push({ command, args });
        if (command === 'list_system_fonts') return Promise.resolve([{ family_name: 'Listed', file_name: 'listed.ttf', path: '/fonts/listed.ttf' }]);
        if (command === 'read_font_file_data_url') return typeof answer === 'function' ? answer(args) : Promise.resolve(answer);
        return Promise.reject(`unexpected ${command}`);
      },
    },
  };
  return calls;
}

beforeEach(() => {
  delete globalThis.window;
});

const dataUrl = (bytes) => `data:font/ttf;base64,${Buffer.from(bytes).toString('base64')}`;

test('data URLs: Base64 or percent-encoded text, no comma fails', () => {
  assert.deepEqual(Array.from(dataUrlToBytes('data:font/ttf;BASE64,AAEC')), [0, 1, 2]);
  assert.deepEqual(Array.from(dataUrlToBytes('data:text/plain,%EA%B0%80a')), [0xea, 0xb0, 0x80, 0x61]);
  assert.throws(() => dataUrlToBytes('data:font/ttf;base64'), /invalid font data url/);
});

test('loading: hex codes, one shared reading per font, a failed reading tried again', async () => {
  const bytes = sfnt.font(sfnt.characterMap([sfnt.format10(0xa0, [1, 0, 1]), sfnt.groupsTable(12, [[0x1f600, 0x1f600, 3]])], [[3, 10, 0], [0, 4, 1]]));
  let reads = 0;
  const calls = installHost(() => {
    reads += 1;
    return Promise.resolve(reads === 1 ? 'no comma here' : dataUrl(bytes));
  });
  const entry = { source: 'system', path: '/Fonts/Face.ttf', familyName: 'Face' };
  await assert.rejects(loadFontCmapCodes(entry), /invalid font data url/);
  const [a, b] = await Promise.all([loadFontCmapCodes(entry), loadFontCmapCodes({ ...entry, path: ' /fonts/face.TTF ' })]);
  assert.deepEqual(a, ['00A0', '00A2', '1F600']);
  assert.deepEqual(b, a);
  a.push('changed');
  assert.deepEqual(await loadFontCmapCodes(entry), ['00A0', '00A2', '1F600'], 'every caller gets a copy');
  assert.equal(reads, 2);
  assert.deepEqual(calls.filter((c) => c.command === 'read_font_file_data_url').map((c) => c.args.path), ['/Fonts/Face.ttf', '/Fonts/Face.ttf']);

  // Without a path the system list gives one; without a match the reading fails.
  await loadFontCmapCodes({ source: 'system', familyName: 'Listed' });
  assert.equal(calls.at(-1).args.path, '/fonts/listed.ttf');
  await assert.rejects(loadFontCmapCodes({ source: 'system', familyName: 'Unknown', fileName: 'unknown.ttf' }), /font file path unavailable/);
});

test('host errors end the request with their text', async () => {
  installHost(() => Promise.reject(new Error('font file is too large')));
  await assert.rejects(loadFontCmapCodes({ source: 'custom', path: '/x/big.ttf' }), /font file is too large/);
});

test('a file with no readable character map fails with its reason; a symbol font draws nothing; a crafted one says it was read in part', async () => {
  const symbolOnly = sfnt.font(sfnt.characterMap([sfnt.format6(0x41, [1])], [[3, 0, 0]]));
  const files = {
    '/x/notes.ttf': new TextEncoder().encode('This is a text file that was named like a font.\n'),
    '/x/cut.ttf': sfnt.font(sfnt.characterMap([sfnt.format6(0x41, [1])], [[3, 1, 0]])).subarray(0, 30),
    '/x/symbol.ttf': symbolOnly,
  };
  installHost((args) => Promise.resolve(dataUrl(files[args.path])));
  await assert.rejects(loadFontCmapCodes({ source: 'custom', path: '/x/notes.ttf' }), /no character map in the font file/);
  await assert.rejects(loadFontCoverage({ source: 'custom', path: '/x/cut.ttf' }), /no character map in the font file/);
  assert.deepEqual(await loadFontCmapCodes({ source: 'custom', path: '/x/symbol.ttf' }), []);
  files['/x/whole.ttf'] = sfnt.font(sfnt.characterMap([sfnt.format6(0x41, [1, 0, 1])], [[3, 1, 0]]));
  const coverage = await loadFontCoverage({ source: 'custom', path: '/x/whole.ttf' });
  assert.ok(coverage.codes instanceof Uint32Array);
  assert.deepEqual([Array.from(coverage.codes), coverage.complete], [[0x41, 0x43], true]);
  files['/x/crafted.ttf'] = overlappingFaces(MiB).bytes;
  const crafted = await loadFontCoverage({ source: 'custom', path: '/x/crafted.ttf' });
  assert.deepEqual([crafted.codes.length, crafted.complete], [26, false], 'read as far as its size allows');
});
