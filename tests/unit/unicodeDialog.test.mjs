import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  buildFavoritesFileText,
  parseFavoritesFile,
  badLinesMessage,
  rebuildDisplayCodes,
  makeDisplayList,
  sortedCodeLookup,
  sortedNumberLookup,
  gridColumns,
  gridRowRange,
  scrollTargetForRow,
} from '../../app/src/unicodeDialog.js';

test('favourites file: export reads back unchanged, the old marker too', () => {
  const text = buildFavoritesFileText(['1F600', 'E031', '2060', 'E031']);
  assert.equal(
    text,
    '# GLSM_UNICODE_FAVORITES v1\n# 즐겨찾기 유니코드 주소만 저장합니다.\n# U+E031, E031, \\uE031 형식을 사용할 수 있습니다.\nU+2060\nU+E031\nU+1F600\n',
  );
  assert.deepEqual(parseFavoritesFile(text), { codes: ['2060', 'E031', '1F600'] });
  assert.equal(buildFavoritesFileText([]).split('\n').length, 4, 'three header lines and the final line feed');
  assert.deepEqual(parseFavoritesFile(buildFavoritesFileText([])), { codes: [] });
  const legacy = '\uFEFF# GLSM_UNICODE_LIST v1\r\nU+0041\rE031\r\n';
  assert.deepEqual(parseFavoritesFile(legacy), { codes: ['0041', 'E031'] });
});

test('favourites file: address forms, comments, refused lines and markers', () => {
  const text = '# GLSM_UNICODE_FAVORITES v1\nE031\n \\uE032 \n0xe033\nu+E034\n# a comment\n\n';
  assert.deepEqual(parseFavoritesFile(text), { codes: ['E031', 'E032', 'E033', 'E034'] });
  assert.deepEqual(parseFavoritesFile('# GLSM_UNICODE_FAVORITES v1\nE031\nD800\n110000\nU+\n1234567\nzz\n'), { error: 'lines', lines: [3, 4, 5, 6, 7] });
  assert.deepEqual(parseFavoritesFile('E031\n# GLSM_UNICODE_FAVORITES v1\n'), { error: 'format' });
  assert.deepEqual(parseFavoritesFile(''), { error: 'format' });
  const many = Array.from({ length: 14 }, (_, i) => i + 2);
  assert.equal(badLinesMessage(many), '잘못된 주소가 있습니다. 문제 줄: 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 ...');
  assert.equal(badLinesMessage([3]), '잘못된 주소가 있습니다. 문제 줄: 3');
});

test('grid order: favourites, the default when it is none, then the font codes not listed yet', () => {
  assert.deepEqual(rebuildDisplayCodes(['E031', '2060'], '2060', ['0041', '2060', 'E031', 'AC00']), ['2060', 'E031', '0041', 'AC00']);
  assert.deepEqual(rebuildDisplayCodes(['E031'], '0042', ['0041', '0042']), ['E031', '0042', '0041']);
});

test('grid order without a built list: positions and codes agree with the list written out', () => {
  const hex = (n) => n.toString(16).toUpperCase().padStart(4, '0');
  const range = (a, b) => Array.from({ length: b - a + 1 }, (_, i) => hex(a + i));
  // [favourites, default, supported]: favourites inside, before, after and between the supported
  // codes; the default a favourite, a supported code, or neither.
  const cases = [
    [[], '2060', []],
    [['0041', '0043', '0050'], '0041', range(0x40, 0x4f)],
    [['0040', '004F', 'E031'], '0045', range(0x40, 0x4f)],
    [['0030'], '0060', range(0x40, 0x4f)],
    [['0041', '0042', '0043'], '0044', range(0x41, 0x44)],
    [['E031', '1F600'], '2060', range(0x20, 0x7e).concat(range(0xac00, 0xac10))],
  ];
  for (const [favorites, defaultCode, supported] of cases) {
    const label = `${favorites} / ${defaultCode}`;
    const written = rebuildDisplayCodes(favorites, defaultCode, supported);
    const naive = favorites.slice();
    for (const code of [defaultCode, ...supported]) if (!naive.includes(code)) naive.push(code);
    assert.deepEqual(written, naive, label);
    const list = makeDisplayList(favorites, defaultCode, sortedCodeLookup(supported));
    assert.equal(list.length, naive.length, label);
    naive.forEach((code, i) => {
      assert.equal(list.at(i), code, `${label}: at ${i}`);
      assert.equal(list.get(code), i, `${label}: position of ${code}`);
    });
    assert.equal(list.at(naive.length), undefined);
    assert.equal(list.get('0010'), undefined, 'a code of none of the three');
  }
  // Every code point: the list is not written out, yet answers at once at both ends.
  const all = sortedNumberLookup(new Uint32Array(0x110000).map((_, i) => i));
  const list = makeDisplayList(['0041', '10FFFF'], '2060', all);
  assert.equal(list.length, 0x110000);
  assert.deepEqual([list.at(0), list.at(1), list.at(2), list.at(3), list.at(0x10ffff)], ['0041', '10FFFF', '2060', '0000', '10FFFE']);
  assert.equal(list.get('0042'), 2 + 1 + 0x41);
  assert.equal(list.get('2061'), 2 + 1 + 0x2061 - 2);
});

test('grid geometry', () => {
  assert.equal(gridColumns(0), 8, 'a grid without width counts as 700 px');
  assert.equal(gridColumns(100), 1);
  assert.equal(gridColumns(16 + 74 * 3 + 16), 3);
  assert.deepEqual(gridRowRange(65000, 8, 0, 400), { totalRows: 8125, first: 0, end: 9 });
  assert.deepEqual(gridRowRange(65000, 8, 86 * 1000, 400), { totalRows: 8125, first: 995, end: 1009 });
  assert.equal(scrollTargetForRow(0, 500, 400), 0);
  assert.equal(scrollTargetForRow(10, 0, 400), 8 + 860 + 78 - 400 + 8);
  assert.equal(scrollTargetForRow(2, 0, 400), null);
});
