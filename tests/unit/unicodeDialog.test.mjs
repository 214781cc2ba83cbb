import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  buildFavoritesFileText,
  parseFavoritesFile,
  badLinesMessage,
  rebuildDisplayCodes,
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
