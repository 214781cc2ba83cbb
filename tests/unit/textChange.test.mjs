import { test } from 'node:test';
import assert from 'node:assert/strict';
import { applyChange, changeFromChangeToChange } from '../../app/src/textChange.js';

const UNITS = ['a', 'b', '\n', '\u00ffc1', '\ud83d\ude00', '한'];

function randomText(rand, n) {
  let s = '';
  for (let i = 0; i < n; i += 1) s += UNITS[Math.floor(rand() * UNITS.length)];
  return s;
}

function randomChange(rand, base) {
  const a = Math.floor(rand() * (base.length + 1));
  const b = Math.min(base.length, a + Math.floor(rand() * 4));
  return { start: a, removedEnd: b, inserted: randomText(rand, Math.floor(rand() * 3)) };
}

const apply = (base, c) => base.slice(0, c.start) + c.inserted + base.slice(c.removedEnd);

test('a change from one change of a text to another turns the first result into the second', () => {
  let seed = 7;
  const rand = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  for (let round = 0; round < 2000; round += 1) {
    const base = randomText(rand, Math.floor(rand() * 12));
    const first = randomChange(rand, base);
    const second = rand() < 0.3 ? { ...first, inserted: first.inserted + randomText(rand, 1) } : randomChange(rand, base);
    const record = changeFromChangeToChange(base, first, second);
    const from = apply(base, first);
    assert.equal(applyChange(from, record), apply(base, second), JSON.stringify({ base, first, second, record }));
    assert.ok(record.start >= 0 && record.start + record.removedLength <= from.length);
  }
  // a step that only adds to the composed text replaces nothing before it
  assert.deepEqual(changeFromChangeToChange('ab|cd', { start: 3, removedEnd: 3, inserted: 'ㅎ' }, { start: 3, removedEnd: 3, inserted: '하' }),
    { start: 3, removedLength: 1, insertedText: '하' });
});
