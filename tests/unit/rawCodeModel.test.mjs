import test from 'node:test';
import assert from 'node:assert/strict';
import * as m from '../../app/src/rawCodeModel.js';

const Y = '\u00FF';
const C0 = `${Y}c0`;
const C1 = `${Y}c1`;
const C2 = `${Y}c2`;
const BS = '\\';

// ---- an independent reading of the grammar (sticky regular expression, naive maps) ----
const TOKEN = new RegExp(`${Y}c[\\s\\S]|\\\\n|\\\\u[0-9a-fA-F]{4}|[\\s\\S]`, 'y');

function refTokens(raw) {
  const s = String(raw ?? '').replace(/\r\n/g, '\n').replace(/\r/g, '\n');
  const tokens = [];
  TOKEN.lastIndex = 0;
  let color = C0;
  let v = 0;
  let match;
  while (TOKEN.lastIndex < s.length && (match = TOKEN.exec(s))) {
    const text = match[0];
    const rawStart = match.index;
    const rawEnd = rawStart + text.length;
    if (text.length === 3) {
      color = text;
      tokens.push({ type: 'color', raw: text, color, rawStart, rawEnd, visibleStart: v, visibleEnd: v });
      continue;
    }
    let type = 'char';
    let unit = text;
    if (text === '\\n' || text === '\n') { type = 'lineBreak'; unit = '\n'; }
    else if (text.length === 6) { type = 'unicodeEscape'; unit = String.fromCharCode(parseInt(text.slice(2), 16)); }
    tokens.push({ type, raw: text, visibleText: unit, color, rawStart, rawEnd, visibleStart: v, visibleEnd: v + 1 });
    v += 1;
  }
  return { s, tokens, vis: tokens.filter((t) => t.type !== 'color') };
}

function refModel(raw) {
  const { s, tokens, vis } = refTokens(raw);
  const visibleText = vis.map((t) => t.visibleText).join('');
  const colorRuns = [];
  for (const t of vis) {
    const last = colorRuns[colorRuns.length - 1];
    if (last && last.color === t.color) last.visibleEnd = t.visibleEnd;
    else colorRuns.push({ color: t.color, visibleStart: t.visibleStart, visibleEnd: t.visibleEnd });
  }
  const rawToVisibleIndex = [];
  for (let r = 0; r <= s.length; r += 1) rawToVisibleIndex.push(vis.filter((t) => t.rawEnd <= r).length);
  const visibleToRawIndex = vis.map((t) => t.rawStart).concat([vis.length ? vis[vis.length - 1].rawEnd : 0]);
  const visibleToRawEndIndex = [visibleToRawIndex[0]].concat(vis.map((t) => t.rawEnd));
  const lineIndex = [{ visibleOffset: 0, rawOffset: 0 }].concat(
    vis.filter((t) => t.visibleText === '\n').map((t) => ({ visibleOffset: t.visibleStart + 1, rawOffset: t.rawEnd })));
  const colorStops = tokens.filter((t) => t.type === 'color').map((t) => ({ rawOffset: t.rawStart, color: t.raw }));
  return {
    rawCode: s, rawLength: s.length, visibleText, visibleLength: vis.length, tokens, colorRuns,
    rawToVisibleIndex, visibleToRawIndex, visibleToRawEndIndex, lineIndex, colorStops, lineCount: lineIndex.length,
  };
}

function refVisibleToRaw(raw, v, side) {
  const { s, vis } = refTokens(raw);
  if (vis.length === 0 || v >= vis.length) return s.length;
  if (side === 'end') return v === 0 ? vis[0].rawStart : vis[v - 1].rawEnd;
  return vis[v].rawStart;
}

function refRawToVisible(raw, r, side) {
  const { vis } = refTokens(raw);
  return side === 'end' ? vis.filter((t) => t.rawStart < r).length : vis.filter((t) => t.rawEnd <= r).length;
}

function refColorAtRaw(raw, r) {
  const stops = refTokens(raw).tokens.filter((t) => t.type === 'color' && t.rawStart < r);
  return stops.length ? stops[stops.length - 1].raw : C0;
}

// deterministic random texts
function rng(seed) {
  let x = seed >>> 0 || 1;
  return () => {
    x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
    return x / 4294967296;
  };
}
const ALPHABET = [Y, 'c', BS, 'n', 'u', '0', '0', 'a', 'F', '9', 'e', '\r', '\n', ' ', '\t', '\uD83D', '\uDE00', 'x', '1'];
function randomText(rand, length, alphabet = ALPHABET) {
  let s = '';
  for (let i = 0; i < length; i += 1) s += alphabet[Math.floor(rand() * alphabet.length)];
  return s;
}

test('parse agrees with an independent reading on examples and random texts', () => {
  const examples = [
    '', C1, `abc${Y}c`, `${Y}c${BS}n`, `${BS}${BS}n`, `${Y}c${Y}c1`, 'a\r\nb\rc', `${BS}u00e9${BS}u00Eg`,
    `a\n${BS}nb${BS}u000Ac`, `a${C1}b`, `a${BS}nb`, `a${Y}c2`, `${BS}uD83D${BS}uDE00`, '\uD83D\uDE00',
    `${C1} ${C1}a${C2}${C2}`, `${BS}u12`, `${BS}u123x`,
  ];
  const rand = rng(7);
  for (let n = 0; n < 300; n += 1) examples.push(randomText(rand, Math.floor(rand() * 40)));
  for (const raw of examples) {
    const got = m.parseRawCode(raw);
    assert.deepEqual(got, refModel(raw), JSON.stringify(raw));
    assert.deepEqual(Object.keys(got), ['rawCode', 'rawLength', 'visibleText', 'visibleLength', 'tokens', 'colorRuns',
      'rawToVisibleIndex', 'visibleToRawIndex', 'visibleToRawEndIndex', 'lineIndex', 'colorStops', 'lineCount']);
    assert.equal(m.rawCodeToVisibleText(raw), got.visibleText);
  }
});

test('offset and colour lookups agree with the independent reading for every offset and side', () => {
  const rand = rng(11);
  const texts = [`a${C1}b`, `a${BS}nb`, `a${Y}c2`, `${C1}`, ''];
  for (let n = 0; n < 150; n += 1) texts.push(randomText(rand, Math.floor(rand() * 30)));
  for (const raw of texts) {
    const model = m.parseRawCode(raw);
    for (let v = -1; v <= model.visibleLength + 1; v += 1) {
      for (const side of ['start', 'end']) {
        const want = refVisibleToRaw(raw, Math.max(0, v), side);
        assert.equal(m.visibleOffsetToRawOffset(model, v, side), want, `${JSON.stringify(raw)} v=${v} ${side}`);
        assert.equal(m.visibleOffsetToRawOffset(raw, v, side), want);
      }
      const vv = Math.min(Math.max(0, v), model.visibleLength);
      assert.equal(m.activeColorAtVisibleOffset(raw, v), refColorAtRaw(raw, refVisibleToRaw(raw, vv, 'start')));
    }
    for (let r = 0; r <= model.rawLength; r += 1) {
      assert.equal(m.rawOffsetToVisibleOffset(model, r, 'start'), refRawToVisible(raw, r, 'start'));
      assert.equal(m.rawOffsetToVisibleOffset(model, r, 'end'), refRawToVisible(raw, r, 'end'), `${JSON.stringify(raw)} r=${r}`);
      assert.equal(m.activeColorAtRawOffset(model, r), refColorAtRaw(raw, r));
    }
  }
});

test('edge cases of the grammar and the maps', () => {
  const empty = m.parseRawCode('');
  assert.deepEqual([empty.tokens, empty.colorRuns, empty.colorStops, empty.lineIndex, empty.lineCount],
    [[], [], [], [{ visibleOffset: 0, rawOffset: 0 }], 1]);
  for (const side of ['start', 'end']) {
    assert.equal(m.visibleOffsetToRawOffset('', 0, side), 0);
    assert.equal(m.rawOffsetAtVisibleOffset('', 3, side), 0);
    assert.equal(m.visibleOffsetToRawOffset(C1, 0, side), 3);
    assert.equal(m.rawOffsetAtVisibleOffset(C1, 0, side), 3);
  }
  const code = m.parseRawCode(C1);
  assert.equal(code.visibleLength, 0);
  assert.equal(code.colorStops.length, 1);
  assert.equal(code.colorRuns.length, 0);

  assert.equal(m.parseRawCode(`abc${Y}c`).visibleText, `abc${Y}c`);
  const bsCode = m.parseRawCode(`${Y}c${BS}n`);
  assert.equal(bsCode.tokens[0].raw, `${Y}c${BS}`);
  assert.equal(bsCode.visibleText, 'n');
  assert.equal(m.parseRawCode('a\r\nb\rc').visibleText, 'a\nb\nc');
  assert.equal(m.parseRawCode(`${BS}u00e9`).visibleText, '\u00e9');
  assert.equal(m.parseRawCode(`${BS}u123x`).visibleLength, 6);
  assert.equal(m.parseRawCode(`a\n${BS}nb${BS}u000Ac`).lineCount, 4);
  assert.equal(m.parseRawCode(`${BS}u000A`).tokens[0].type, 'unicodeEscape');

  const p = m.parseRawCode(`a${C1}b`);
  assert.equal(m.visibleOffsetToRawOffset(p, 1, 'start'), 4);
  assert.equal(m.visibleOffsetToRawOffset(p, 1, 'end'), 1);
  for (const side of ['start', 'end']) {
    assert.equal(m.rawOffsetToVisibleOffset(p, 2, side), 1);
    assert.equal(m.rawOffsetToVisibleOffset(p, 3, side), 1);
  }
  assert.equal(m.activeColorAtRawOffset(p, 2), C1);
  assert.equal(m.activeColorAtRawOffset(p, 1), C0);
  assert.equal(m.rawOffsetToVisibleOffset(`a${BS}nb`, 2, 'start'), 1);
  assert.equal(m.rawOffsetToVisibleOffset(`a${BS}nb`, 2, 'end'), 2);
  assert.equal(m.activeColorAtVisibleOffset(`a${Y}c2`, 1), C2);
  // bad arguments
  assert.equal(m.visibleOffsetToRawOffset(`a${C1}b`, 'x'), 0);
  assert.equal(m.visibleOffsetToRawOffset(`a${C1}b`, 1, 'sideways'), 4);
  assert.equal(m.parseRawCode(undefined).rawLength, 0);
});

test('small predicates', () => {
  assert.equal(m.normalizeRawCode('a\r\n\rb'), 'a\n\nb');
  assert.equal(m.rawCodeContainsZeroWidth2060('x\u2060'), true);
  assert.equal(m.rawCodeContainsZeroWidth2060(`x${BS}u2060`), true);
  assert.equal(m.rawCodeContainsZeroWidth2060(`x${BS}u2061`), false);
  assert.equal(m.isRawColorCodeAt(`a${C1}`, 1), true);
  assert.equal(m.isRawColorCodeAt(`a${Y}c`, 1), false);
  assert.equal(m.isRawLineBreakAt(`a${BS}n`, 1), true);
  assert.equal(m.isRawLineBreakAt(`a${BS}N`, 1), false);
  assert.equal(m.isRawUnicodeEscapeAt(`${BS}uabcd`, 0), true);
  assert.equal(m.isRawUnicodeEscapeAt(`${BS}Uabcd`, 0), false);
  assert.equal(m.decodeRawUnicodeEscape(`x${BS}u0041`, 1), 'A');
  for (const [unit, target] of [[' ', false], ['\t', false], ['\u00a0', false], ['\u3000', false], ['\ufeff', false],
    ['\u2060', true], ['\u200b', true], ['\uD83D', true], ['a', true], ['\u200a', false], ['\u2028', false]]) {
    assert.equal(m.isColorTargetUnit(unit), target, unit.charCodeAt(0).toString(16));
  }
});

test('caches hand out the same model and keep a bounded number of entries', () => {
  const a = m.parseRawCode('cache-a');
  assert.equal(m.parseRawCode('cache-a'), a);
  assert.equal(m.parseRawCode('cache-a\r'), m.parseRawCode('cache-a\n'));
  for (let n = 0; n < m.PARSE_CACHE_LIMIT; n += 1) m.parseRawCode(`filler-${n}`);
  assert.notEqual(m.parseRawCode('cache-a'), a);
  const idx = m.getRawIndex('index-a');
  assert.equal(m.getRawIndex('index-a'), idx);
});

test('light index has checkpoints every 512 visible units', () => {
  const raw = `${C1}${'ab'.repeat(300)}${BS}n${C2}${'x'.repeat(700)}${C1}`;
  const idx = m.getRawIndex(raw);
  const model = m.parseRawCode(raw);
  assert.deepEqual(idx.cpVisible, [0, 512, 1024]);
  assert.deepEqual(idx.cpRawStart, [0, 512, 1024].map((v) => model.visibleToRawIndex[v]));
  assert.deepEqual(idx.cpPrevRawEnd, [-1, model.visibleToRawEndIndex[512], model.visibleToRawEndIndex[1024]]);
  assert.equal(idx.visibleText, model.visibleText);
  assert.deepEqual(m.getRawIndex('').cpVisible, []);
});

test('rawOffsetAtVisibleOffset equals visibleOffsetToRawOffset for every offset and side', () => {
  const rand = rng(23);
  const plainHeavy = ALPHABET.concat(Array(30).fill('k'));
  for (let n = 0; n < 12; n += 1) {
    const raw = randomText(rand, 200 + Math.floor(rand() * 2500), n % 2 ? ALPHABET : plainHeavy);
    const model = m.parseRawCode(raw);
    for (let v = 0; v <= model.visibleLength + 1; v += 1) {
      for (const side of ['start', 'end']) {
        assert.equal(m.rawOffsetAtVisibleOffset(raw, v, side), m.visibleOffsetToRawOffset(model, v, side));
      }
    }
  }
});

function checkAllOffsets(raw) {
  const model = m.parseRawCode(raw);
  for (let v = 0; v <= model.visibleLength; v += 1) {
    for (const side of ['start', 'end']) {
      const got = m.rawOffsetAtVisibleOffset(raw, v, side);
      const want = m.visibleOffsetToRawOffset(model, v, side);
      if (got !== want) assert.fail(`v=${v} ${side}: index ${got}, parse ${want}`);
    }
  }
  assert.equal(m.getRawIndex(raw).visibleText, model.visibleText);
}

test('plain-insert patches keep the index exact', () => {
  const rand = rng(99);
  const plain = ['k', 'k', 'k', ' ', 'c', 'n', 'u', '0', 'A', 'f', '1', 'Z', '\t'];
  let accepted = 0;
  let declined = 0;
  for (let round = 0; round < 6; round += 1) {
    let raw = randomText(rand, 1500 + Math.floor(rand() * 1500), ALPHABET.concat(Array(25).fill('k')));
    m.getRawIndex(raw);
    for (let step = 0; step < 40; step += 1) {
      const visibleLength = m.getRawIndex(raw).visibleLength;
      const visibleStart = Math.floor(rand() * (visibleLength + 1));
      const rawStart = m.rawOffsetAtVisibleOffset(raw, visibleStart, 'start');
      const fragment = randomText(rand, 1 + Math.floor(rand() * 4), plain);
      const next = raw.slice(0, rawStart) + fragment + raw.slice(rawStart);
      const ok = m.primeRawIndexAfterPlainInsert(raw, next, { rawStart, rawFragment: fragment, visibleStart, insertedVisibleText: fragment });
      if (ok) accepted += 1; else declined += 1;
      raw = next;
      checkAllOffsets(raw);
    }
  }
  assert.ok(accepted > 100, `accepted ${accepted}`);
  assert.ok(declined > 0, `declined ${declined}`);
});

test('plain-insert patches decline what they cannot carry', () => {
  const base = 'k'.repeat(2000);
  const cases = [
    ['backslash in the fragment', 5, `${BS}x`],
    ['ÿ in the fragment', 5, `${Y}x`],
    ['line feed in the fragment', 5, 'a\nb'],
    ['empty fragment', 5, ''],
  ];
  for (const [label, at, fragment] of cases) {
    m.getRawIndex(base);
    const next = base.slice(0, at) + fragment + base.slice(at);
    assert.equal(m.primeRawIndexAfterPlainInsert(base, next, { rawStart: at, rawFragment: fragment, visibleStart: at, insertedVisibleText: fragment }), false, label);
  }
  // a partial escape or a colour prefix at the end must not be joined with the inserted text
  for (const [earlier, fragment] of [[`${'k'.repeat(600)}${BS}u00`, '41'], [`${'k'.repeat(600)}${Y}c`, '1'], [`${'k'.repeat(600)}${BS}`, 'n']]) {
    m.getRawIndex(earlier);
    const at = earlier.length;
    const vis = m.getRawIndex(earlier).visibleLength;
    const next = earlier + fragment;
    assert.equal(m.primeRawIndexAfterPlainInsert(earlier, next, { rawStart: at, rawFragment: fragment, visibleStart: vis, insertedVisibleText: fragment }), false);
    checkAllOffsets(next);
  }
  // widening a gap beyond 1,024 units
  const long = 'k'.repeat(1100);
  m.getRawIndex(long);
  const grown = `${long.slice(0, 600)}${'z'.repeat(600)}${long.slice(600)}`;
  assert.equal(m.primeRawIndexAfterPlainInsert(long, grown, { rawStart: 600, rawFragment: 'z'.repeat(600), visibleStart: 600, insertedVisibleText: 'z'.repeat(600) }), false);
  checkAllOffsets(grown);
  // a wrong new text or no cached index
  m.getRawIndex(long);
  assert.equal(m.primeRawIndexAfterPlainInsert(long, `${long}zz`, { rawStart: 3, rawFragment: 'zz', visibleStart: 3, insertedVisibleText: 'zz' }), false);
  assert.equal(m.primeRawIndexAfterPlainInsert('never indexed text', 'never Xindexed text', { rawStart: 6, rawFragment: 'X', visibleStart: 6, insertedVisibleText: 'X' }), false);
  // an accepted one
  const ok = `${C1}${long}`;
  m.getRawIndex(ok);
  const okNext = `${C1}${long.slice(0, 700)}Q${long.slice(700)}`;
  assert.equal(m.primeRawIndexAfterPlainInsert(ok, okNext, { rawStart: 703, rawFragment: 'Q', visibleStart: 700, insertedVisibleText: 'Q' }), true);
  checkAllOffsets(okNext);
});
