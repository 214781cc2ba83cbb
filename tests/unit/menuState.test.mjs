import test from 'node:test';
import assert from 'node:assert/strict';
import { computeDisabledCommands, clipboardAnswerHasText, RULED_COMMANDS } from '../../app/src/menuState.js';

const base = {
  hasPath: true, hasText: true, hasName: true, undoCount: 1, redoCount: 1, hasSelection: true,
  clipboardHasText: true, toolWindowOpen: false, rawHasTab: true,
};

const disabledIds = (record) => Object.entries(computeDisabledCommands(record)).filter(([, off]) => off).map(([id]) => id).sort();

test('with everything available only the ordinary paste is disabled', () => {
  assert.deepEqual(disabledIds(base), ['edit:paste']);
  assert.deepEqual(Object.keys(computeDisabledCommands(base)).sort(), [...RULED_COMMANDS].sort());
});

test('each rule disables its commands', () => {
  const cases = [
    [{ hasPath: false }, ['edit:paste', 'file:reveal']],
    [{ hasPath: false, hasText: false }, ['edit:paste', 'file:close', 'file:reveal']],
    [{ hasText: false }, ['edit:paste']],
    [{ undoCount: 0 }, ['edit:paste', 'edit:undo']],
    [{ redoCount: 0 }, ['edit:paste', 'edit:redo']],
    [{ hasSelection: false }, ['edit:copy', 'edit:cut', 'edit:delete', 'edit:paste']],
    [{ clipboardHasText: false }, ['edit:paste', 'edit:pastePlain']],
    [{ hasPath: false, hasName: false }, ['edit:copyPath', 'edit:paste', 'file:reveal']],
    [{ rawHasTab: false }, ['edit:implementTabs', 'edit:paste']],
    [{ toolWindowOpen: true }, ['edit:implementTabs', 'edit:jsonKeyExtract', 'edit:paste', 'edit:restoreTabs',
      'edit:textCleanup', 'find:find', 'find:gotoLine', 'find:replace', 'insert:unicodeDialog', 'settings:preferences']],
  ];
  for (const [change, expected] of cases) {
    assert.deepEqual(disabledIds({ ...base, ...change }), expected, JSON.stringify(change));
  }
});

test('an empty untitled document disables close, reveal, cut, copy and delete', () => {
  const empty = { hasPath: false, hasText: false, hasName: true, undoCount: 0, redoCount: 0, hasSelection: false,
    clipboardHasText: true, toolWindowOpen: false, rawHasTab: false };
  const off = disabledIds(empty);
  for (const id of ['file:close', 'file:reveal', 'edit:cut', 'edit:copy', 'edit:delete', 'edit:implementTabs']) {
    assert.ok(off.includes(id), id);
  }
  assert.ok(!off.includes('edit:copyPath'));
  assert.ok(!off.includes('find:colorConvert'));
});

test('the clipboard probe counts only a non-empty text as text', () => {
  assert.equal(clipboardAnswerHasText('a'), true);
  assert.equal(clipboardAnswerHasText(''), false);
  assert.equal(clipboardAnswerHasText(null), false);
});

test('the tab rule follows typed changes from their records', async () => {
  const { rawHasTab } = await import('../../app/src/menuState.js');
  const { noteRawCodeEdit } = await import('../../app/src/rawCodeModel.js');
  let raw = 'key\tvalue\nplain line\n';
  assert.equal(rawHasTab(raw), true);
  const steps = [
    // [start, removedEnd, inserted, has a tab after]
    [3, 4, '', false],
    [0, 0, 'x\ty', true],
    [1, 2, ' ', false],
    [5, 5, '\t\t', true],
    [5, 6, '', true],
  ];
  for (const [start, removedEnd, inserted, expected] of steps) {
    const next = raw.slice(0, start) + inserted + raw.slice(removedEnd);
    noteRawCodeEdit(raw, next, { start, removedEnd, inserted });
    assert.equal(rawHasTab(next), expected, JSON.stringify(next));
    raw = next;
  }
  // a text that no record leads to is counted afresh
  assert.equal(rawHasTab('no tab here'), false);
  assert.equal(rawHasTab('one\there'), true);
  // a text only seen to hold a tab: removing one of its tabs leaves the others, wherever they are
  raw = 'a\tb\tc\td';
  assert.equal(rawHasTab(raw), true);
  for (const [start, removedEnd, inserted, expected] of [
    [3, 4, '', true], [1, 2, '', true], [2, 2, 'x', true], [1, 4, '', true], [0, 3, '', false],
  ]) {
    const next = raw.slice(0, start) + inserted + raw.slice(removedEnd);
    noteRawCodeEdit(raw, next, { start, removedEnd, inserted });
    assert.equal(rawHasTab(next), expected, JSON.stringify(next));
    raw = next;
  }
  // a change that rewrites most of a long text (replace all) is not counted, and still answers
  raw = 'k\tv\n'.repeat(40000);
  assert.equal(rawHasTab(raw), true);
  const long = 'k v\n'.repeat(39999);
  for (const [inserted, expected] of [[long, true], [long.replace(/^k v/, 'k\tv'), true]]) {
    const next = `k\tv\n${inserted}`;
    noteRawCodeEdit(raw, next, { start: 4, removedEnd: raw.length, inserted });
    assert.equal(rawHasTab(next), expected);
  }
  const none = 'k v\n'.repeat(40000);
  noteRawCodeEdit(raw, none, { start: 0, removedEnd: raw.length, inserted: none });
  assert.equal(rawHasTab(none), false);
});
