import test from 'node:test';
import assert from 'node:assert/strict';
import { containsColorCodes, setRecognizedColorCodes, getRecognizedColorCodes } from '../../app/src/colorText.js';

const Y = '\u00FF';

test('recognised colour codes in text', () => {
  setRecognizedColorCodes(undefined);
  assert.equal(getRecognizedColorCodes().length, 22);
  assert.equal(containsColorCodes(`a${Y}c1b`), true);
  assert.equal(containsColorCodes(`a${Y}cZb`), false);
  assert.equal(containsColorCodes(`ab${Y}c`), false);
  assert.equal(containsColorCodes(`${Y}${Y}c;`), true);
  assert.equal(containsColorCodes(null), false);
  setRecognizedColorCodes([`${Y}cZ`, 'zz', `${Y}c`, `${Y}cQ9`]);
  assert.deepEqual(getRecognizedColorCodes(), [`${Y}cZ`, `${Y}cQ`]);
  assert.equal(containsColorCodes(`a${Y}cZb`), true);
  assert.equal(containsColorCodes(`a${Y}c1b`), false);
  setRecognizedColorCodes(['nothing usable']);
  assert.equal(getRecognizedColorCodes().length, 22);
});
