import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  convertTabsToFillersAsync, restoreTabFillers, createTabFillerSelector, compareFillerShape, TAB_FILLER_CANDIDATES,
  createTextWidthMeasurer,
} from '../../app/src/tabConvert.js';
import { rawCodeToVisibleText } from '../../app/src/rawCodeModel.js';

const Y = '\u00FF';
const LIT = '\\n';

// Fixed-width glyphs: filler characters of 1 to 4 px, every other character 9 px, tab stops every 40 px.
const WIDTHS = { '.': 2, ',': 2, ':': 2, ';': 3, '!': 2, '|': 1, '\u00B7': 3, ' ': 4 };
const STOP = 40;
function fakeMeasure(text) {
  let x = 0;
  for (const ch of text) {
    if (ch === '\t') x = (Math.floor(x / STOP) + 1) * STOP;
    else x += WIDTHS[ch] ?? 9;
  }
  return x;
}

const FILLER = new RegExp(`${Y}c6([^${Y}]+)${Y}c.`, 'g');
const fillersOf = (raw) => [...raw.matchAll(FILLER)].map((m) => m[1]);

test('each filler ends its tab at the tab stop, on the rendered line, and holds no quote or backslash', async () => {
  const raw = `${Y}c1ab\tcd\t${Y}c2x${LIT}\tq\\u0009z\nlong word here\tend`;
  const result = await convertTabsToFillersAsync(raw, { measure: fakeMeasure });
  assert.equal(result.converted, 5);
  assert.equal(result.changed, true);
  // the colour at each tab comes back after its filler; uncoloured text ends with the default colour
  assert.match(result.rawCode, new RegExp(`^${Y}c1ab${Y}c6[^${Y}]+${Y}c1cd${Y}c6[^${Y}]+${Y}c1${Y}c2x`));
  assert.match(result.rawCode, new RegExp(`here${Y}c6[^${Y}]+${Y}c2end$`));
  for (const filler of fillersOf(result.rawCode)) {
    assert.ok(!/['"`\\]/.test(filler), filler);
    for (const ch of filler) assert.ok(TAB_FILLER_CANDIDATES.includes(ch), filler);
  }
  // with the fillers in place every former tab ends on its tab stop
  const fillers = fillersOf(result.rawCode);
  const after = rawCodeToVisibleText(result.rawCode).split('\n');
  rawCodeToVisibleText(raw).split('\n').forEach((line, index) => {
    const pieces = line.split('\t');
    let logical = pieces[0];
    let rendered = pieces[0];
    for (let k = 1; k < pieces.length; k += 1) {
      logical += '\t';
      rendered += fillers.shift();
      assert.ok(Math.abs(fakeMeasure(rendered) - fakeMeasure(logical)) <= 0.05, `line ${index}, tab ${k}: ${rendered}`);
      logical += pieces[k];
      rendered += pieces[k];
    }
    assert.equal(after[index], rendered);
  });
  assert.equal(fillers.length, 0);
});

test('control goes back every 12 tabs, or after 14 ms', async () => {
  const raw = Array.from({ length: 30 }, (_, k) => `word${k}\tb`).join(LIT);
  const reports = [];
  const ranBetween = [];
  const result = await convertTabsToFillersAsync(raw, {
    measure: fakeMeasure,
    now: () => 0, // time stands still: only the count of tabs makes it yield
    onProgress: (p) => {
      // a timer set now runs before the conversion goes on, if the converter really yields
      ranBetween.push(reports.length === 0 || reports[reports.length - 1].timerRan);
      const record = { ...p, timerRan: false };
      reports.push(record);
      setTimeout(() => { record.timerRan = true; }, 0);
    },
  });
  assert.equal(result.converted, 30);
  assert.deepEqual(reports.map((r) => `${r.phase}:${r.done}/${r.total}`),
    ['start:0/30', 'measure-ready:0/30', 'converting:12/30', 'converting:24/30', 'done:30/30']);
  assert.deepEqual(ranBetween, [true, true, true, true, true]);

  // a clock that moves 5 ms per measurement: no stretch between two yields passes one tab
  let clock = 0;
  const timed = [];
  await convertTabsToFillersAsync(raw, {
    measure: (text) => { clock += 5; return fakeMeasure(text); },
    now: () => clock,
    onProgress: (p) => timed.push(p.done),
  });
  assert.deepEqual(timed, [0, 0, ...Array.from({ length: 30 }, (_, k) => k + 1), 30]);
});

test('without measurements the fallback widths still give fillers', async () => {
  const result = await convertTabsToFillersAsync('ab\tc', { measure: () => 0, rendering: { fontSizePt: 25, tabWidth: 4 } });
  assert.equal(result.converted, 1);
  assert.match(result.rawCode, new RegExp(`^ab${Y}c6[.,:;!|\u00B7 ]+${Y}c0c$`));
  const measurer = createTextWidthMeasurer({ measure: () => NaN, rendering: { fontSizePt: 10, tabWidth: 2 } });
  const unit = 10 * (96 / 72) * 0.52;
  assert.ok(Math.abs(measurer.width('a\t') - unit * 3) < 1e-9);
  assert.equal(measurer.width(''), 0);
});

test('a document without tabs is left as it was', async () => {
  const result = await convertTabsToFillersAsync(`${Y}c1abc`, { measure: fakeMeasure });
  assert.deepEqual(result, { rawCode: `${Y}c1abc`, converted: 0, changed: false });
});

test('the selector prefers more distinct marks, then fewer characters, and breaks width ties by shape', () => {
  assert.ok(compareFillerShape('.,', '..') < 0);
  assert.ok(compareFillerShape('.,', '.,:') > 0);
  assert.ok(compareFillerShape('. ', '  ') < 0);
  const selector = createTabFillerSelector({ dotWidth: 2, spaceWidth: 4, measure: fakeMeasure, targetBound: 64 });
  const catalog = selector.ensureCatalog(64);
  for (let k = 1; k < catalog.length; k += 1) assert.ok(catalog[k].width >= catalog[k - 1].width);
  assert.equal(new Set(catalog.map((e) => Math.round(e.width / 0.25))).size, catalog.length);
  const chosen = selector.select(7, { prefix: '', prefixWidth: 0, absoluteTarget: 7 });
  assert.equal(fakeMeasure(chosen), 7);
  // a target past the catalogue grows it
  const wide = selector.select(300, { prefix: '', prefixWidth: 0, absoluteTarget: 300 });
  assert.equal(fakeMeasure(wide), 300);
});

test('restoration back to tabs and into a text of the user\'s choice', () => {
  const implemented = `${Y}c1A${Y}c6.,${Y}c1B${Y}c6:${Y}c1${Y}c6;${Y}c1${Y}c6|${Y}c1C`;
  const cases = [
    [{ mode: 'tab' }, `${Y}c1A\tB\t\t\tC`, 4],
    [{ mode: 'custom', customText: '-', customScope: 'all-consecutive' }, `${Y}c1A-B-C`, 4],
    [{ mode: 'custom', customText: '-', customScope: 'per-tab' }, `${Y}c1A-B---C`, 4],
    [{ mode: 'custom', customText: '' }, `${Y}c1ABC`, 4],
    // a replacement that changes the colour gets the colour before it written again
    [{ mode: 'custom', customText: `${Y}c3>`, customScope: 'all-consecutive' }, `${Y}c1A${Y}c3>${Y}c1B${Y}c3>${Y}c1C`, 4],
    [{ mode: 'custom', customText: 'x\r\ny' }, `${Y}c1Ax${LIT}yBx${LIT}yx${LIT}yx${LIT}yC`, 4],
  ];
  for (const [options, expected, restored] of cases) {
    const result = restoreTabFillers(implemented, options);
    assert.equal(result.rawCode, expected, JSON.stringify(options));
    assert.equal(result.restored, restored);
    assert.equal(result.changed, true);
  }
});

test('restoration edge cases: earlier fillers, user black text, nothing to restore', () => {
  // fillers of earlier versions may hold quote marks and backticks
  assert.equal(restoreTabFillers(`a${Y}c6'"\`${Y}c0b`).rawCode, 'a\tb');
  // black text of the user beginning with a filler character is taken as a filler
  assert.equal(restoreTabFillers(`${Y}c1A${Y}c6.word`).rawCode, `${Y}c1A\tword`);
  // no colour written again when nothing visible follows
  assert.equal(restoreTabFillers(`A${Y}c6..`, { mode: 'custom', customText: `${Y}c2-` }).rawCode, `A${Y}c2-`);
  // a black code not followed by a filler character is an ordinary colour code
  const untouched = restoreTabFillers(`${Y}c6abc${Y}c6`);
  assert.deepEqual([untouched.changed, untouched.restored], [false, 0]);
});

test('implementing then restoring gives back the tabs', async () => {
  const raw = `${Y}c1name\tvalue${LIT}${Y}c4x\ty\tz\nplain\tend`;
  const implemented = await convertTabsToFillersAsync(raw, { measure: fakeMeasure });
  assert.equal(restoreTabFillers(implemented.rawCode).rawCode, raw);
});
