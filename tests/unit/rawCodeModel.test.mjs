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

function refIndex(raw) {
  const { s, vis } = refTokens(raw);
  const cps = vis.filter((t) => t.visibleStart % 512 === 0);
  return {
    rawCode: s,
    rawLength: s.length,
    visibleText: vis.map((t) => t.visibleText).join(''),
    visibleLength: vis.length,
    cpVisible: cps.map((t) => t.visibleStart),
    cpRawStart: cps.map((t) => t.rawStart),
    cpPrevRawEnd: cps.map((t) => (t.visibleStart === 0 ? -1 : vis[t.visibleStart - 1].rawEnd)),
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
    assert.deepEqual(m.getRawIndex(raw), refIndex(raw), JSON.stringify(raw));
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
    assert.deepEqual(m.getRawIndex(raw), refIndex(raw));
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

// Deletes, line breaks and typed text patched on the lines they touch: the index of the new text
// moves the checkpoints after the stretch, keeps those before it and gives the stretch its own.
test('local patches of a long text keep the index exact', () => {
  const rand = rng(5);
  const pieces = ALPHABET.concat(Array(30).fill('k'), Array(6).fill('\n'));
  let local = 0;
  for (let round = 0; round < 4; round += 1) {
    let raw = m.normalizeRawCode(randomText(rand, 3000 + Math.floor(rand() * 3000), pieces));
    for (let step = 0; step < 40; step += 1) {
      const visibleLength = m.getRawIndex(raw).visibleLength;
      const lo = Math.floor(rand() * (visibleLength + 1));
      const hi = rand() < 0.5 ? lo : Math.min(visibleLength, lo + Math.floor(rand() * 3));
      const fragment = ['', '', '\n', 'x', 'kk'][Math.floor(rand() * 5)];
      const patch = m.patchRawCodeLocally(raw, lo, hi, fragment);
      if (!patch) continue;
      local += 1;
      raw = patch.rawCode;
      const model = m.parseRawCode(raw);
      const index = m.getRawIndex(raw);
      const at = [lo - 1, lo, lo + 1, hi + 1, model.visibleLength];
      for (const v of index.cpVisible) at.push(v - 1, v, v + 1);
      for (let n = 0; n < 200; n += 1) at.push(Math.floor(rand() * (model.visibleLength + 1)));
      for (const v of at.filter((x) => x >= 0 && x <= model.visibleLength)) {
        for (const side of ['start', 'end']) {
          assert.equal(m.rawOffsetAtVisibleOffset(raw, v, side), m.visibleOffsetToRawOffset(model, v, side), `round ${round} step ${step}: v=${v} ${side}`);
        }
      }
      assert.equal(index.visibleText, model.visibleText);
    }
  }
  assert.ok(local > 60, `local patches: ${local}`);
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

test('an index primed from a change record agrees with a new reading of the changed text', () => {
  const rand = rng(2024);
  const alphabet = ALPHABET.filter((unit) => unit !== '\r').concat(Array(30).fill('k'), Array(3).fill('\n'), [C1, C2, `${BS}n`, `${BS}u00e9`]);
  let accepted = 0;
  for (let round = 0; round < 4; round += 1) {
    let raw = randomText(rand, 2000 + Math.floor(rand() * 2000), alphabet);
    m.getRawIndex(raw);
    for (let step = 0; step < 25; step += 1) {
      const start = Math.floor(rand() * (raw.length + 1));
      const removedLength = Math.min(raw.length - start, Math.floor(rand() * (rand() < 0.2 ? 900 : 30)));
      const insertedText = randomText(rand, Math.floor(rand() * (rand() < 0.2 ? 900 : 30)), alphabet);
      const next = raw.slice(0, start) + insertedText + raw.slice(start + removedLength);
      // every other change is noted and the index made when it is first asked for
      if (step % 2) {
        m.noteRawCodeChange(raw, next, { start, removedLength, insertedText });
      } else if (m.primeRawIndexAfterChange(raw, next, { start, removedLength, insertedText })) {
        accepted += 1;
      }
      raw = next;
      checkAllOffsets(raw);
    }
  }
  assert.ok(accepted > 40, `accepted ${accepted}`);
});

test('an index primed from a change record declines what it cannot carry', () => {
  const lines = Array.from({ length: 200 }, (_, i) => `${C1}line ${i} ${BS}u00e9 text${BS}nmore`).join('\n');
  const change = (text, start, removedLength, insertedText) => [text, text.slice(0, start) + insertedText + text.slice(start + removedLength), { start, removedLength, insertedText }];
  const atLine = lines.indexOf('line 100');
  const cases = [
    ['most of the text', change(lines, 10, lines.length - 20, 'x')],
    ['a code before the line feed it starts at', change(`${lines}${Y}c\nabc`, lines.length + 4, 1, 'z')],
    ['a code made with the line feed after it', change(lines, lines.indexOf('\n', atLine) - 1, 1, `${Y}c`)],
    ['a record that does not fit the texts', [lines, `${lines}zz`, { start: atLine, removedLength: 0, insertedText: 'z' }]],
    ['a record of another change', [lines, `${lines.slice(0, atLine)}Q${lines.slice(atLine + 1)}`, { start: atLine, removedLength: 1, insertedText: 'R' }]],
  ];
  for (const [label, [before, next, record]] of cases) {
    m.getRawIndex(before);
    assert.equal(m.primeRawIndexAfterChange(before, next, record), false, label);
    checkAllOffsets(next);
  }
  const [never, neverNext, neverRecord] = change(`never ${lines}`, 8, 2, 'Q');
  assert.equal(m.primeRawIndexAfterChange(never, neverNext, neverRecord), false, 'a text without an index');
  // whole lines in and out, at the head and the tail
  for (const [label, [before, next, record]] of [
    ['lines removed', change(lines, atLine, 300, '')],
    ['a line at the head', change(lines, 0, 0, `${C2}head\n`)],
    ['a line at the tail', change(lines, lines.length, 0, `\n${C2}tail`)],
  ]) {
    m.getRawIndex(before);
    assert.equal(m.primeRawIndexAfterChange(before, next, record), true, label);
    checkAllOffsets(next);
  }
});

test("a long pasted fragment's visible text is the one a reading of it gives", () => {
  const line = (i) => `line ${i}\tvalue`;
  const cases = [
    ['plain lines', Array.from({ length: 900 }, (_, i) => line(i)).join('\r\n')],
    ['with a backslash', Array.from({ length: 900 }, (_, i) => (i === 450 ? `${BS}u0041${BS}n` : line(i))).join('\n')],
    ['with a ÿ', Array.from({ length: 900 }, (_, i) => (i === 450 ? `${C1}x${Y}` : line(i))).join('\n')],
  ];
  for (const [label, text] of cases) {
    const fragment = m.normalizePlainTextToRawFragment(text);
    assert.equal(m.fragmentVisibleText(fragment), refModel(fragment).visibleText, label);
  }
});

test("an index made with the caller's visible text reads as one built alone, and a text of another length is not taken", () => {
  const raw = Array.from({ length: 300 }, (_, i) => `${C1}Item ${i}${BS}n${C2}${BS}u00e9 x`).join('\n');
  const visible = refModel(raw).visibleText;
  m.primeRawIndexWithVisibleText(raw, visible);
  assert.equal(m.getRawIndex(raw).visibleText, visible);
  checkAllOffsets(raw);
  const other = `${raw}\nlast`;
  m.primeRawIndexWithVisibleText(other, `${visible}\nlas`);
  assert.equal(m.getRawIndex(other).visibleText, refModel(other).visibleText);
  checkAllOffsets(other);
  // a long text's index made so keeps the one it replaced for that text's return (an undo)
  // (the earlier text's index primed from a change, as after an edit, so no cache holds it)
  const long = `${raw}\n`.repeat(160);
  const longer = `${long}tail`;
  const base = `x${long.slice(1)}`;
  m.getRawIndex(base);
  assert.equal(m.primeRawIndexAfterChange(base, long, { start: 0, removedLength: 1, insertedText: long[0] }), true);
  const first = m.getRawIndex(long);
  const longVisible = first.visibleText;
  m.primeRawIndexWithVisibleText(longer, `${longVisible}tail`);
  assert.equal(m.getRawIndex(longer).visibleText, `${longVisible}tail`);
  assert.equal(m.getRawIndex(long), first);
  assert.equal(m.getRawIndex(longer).rawCode, longer);
  assert.equal(longVisible, visible.concat('\n').repeat(160));
});

// ---- colour-code editing rules ----

function targetColors(raw) {
  // [visible offset, colour] of every target, by the independent reading
  return refTokens(raw).vis.filter((t) => m.isColorTargetUnit(t.visibleText)).map((t) => [t.visibleStart, t.color]);
}

function withExplicitDefault(on, fn) {
  m.setPreserveExplicitDefaultColorTokens(on);
  try { return fn(); } finally { m.setPreserveExplicitDefaultColorTokens(false); }
}

test('clean-up keeps the visible text and the colour of every target, and is stable', () => {
  const rand = rng(5);
  const alphabet = ALPHABET.concat([C1, C1, C2, C0, `${Y}cc`]);
  for (const on of [false, true]) {
    withExplicitDefault(on, () => {
      for (let n = 0; n < 800; n += 1) {
        const raw = randomText(rand, Math.floor(rand() * 30), alphabet);
        const cleaned = m.cleanupRawColorCodes(raw);
        const label = JSON.stringify(raw);
        assert.equal(refModel(cleaned).visibleText, refModel(raw).visibleText, label);
        assert.deepEqual(targetColors(cleaned), targetColors(raw), label);
        assert.equal(m.cleanupRawColorCodes(cleaned), cleaned, label);
      }
    });
  }
});

test('clean-up keeps a separating code where removing it would join a lone ÿ or backslash', () => {
  for (const raw of [`${C1}${Y}${C1}c1x`, `${C1}${BS}${C1}nx`, `${C1}${BS}u0${C1}041`, `${BS}${C1}u0041`]) {
    const cleaned = m.cleanupRawColorCodes(raw);
    assert.equal(m.rawCodeToVisibleText(cleaned), m.rawCodeToVisibleText(raw), JSON.stringify(raw));
  }
  assert.equal(m.cleanupRawColorCodes(`${C1}ab${C1}cd`), `${C1}abcd`);
});

test('clean-up examples', () => {
  const cases = [
    [`${C1} a`, ` ${C1}a`],
    [`${C1}a${C1}b`, `${C1}ab`],
    [`ab${C1}`, 'ab'],
    [`ab${C1} \n${C2}`, 'ab \n'],
    [`${C0}abc`, 'abc'],
    [`${C1}  ${C2}\t`, '  \t'],
    [`${C1}a${C2}${C1}b`, `${C1}ab`],
  ];
  for (const [raw, want] of cases) assert.equal(m.cleanupRawColorCodes(raw), want, JSON.stringify(raw));
  withExplicitDefault(true, () => {
    assert.equal(m.cleanupRawColorCodes(`${C0}abc`), `${C0}abc`);
    assert.equal(m.cleanupRawColorCodes('abc'), `${C0}abc`);
    assert.equal(m.cleanupRawColorCodes(`  ${C1}x`), `  ${C1}x`);
  });
});

test('explicit default at the head', () => {
  assert.equal(m.normalizeInitialDefaultColorToken('abc'), `${C0}abc`);
  assert.equal(m.normalizeInitialDefaultColorToken('  abc', true), `  ${C0}abc`);
  assert.equal(m.normalizeInitialDefaultColorToken(`${C1}abc`, true), `${C1}abc`);
  assert.equal(m.normalizeInitialDefaultColorToken('   ', true), '   ');
  assert.equal(m.normalizeInitialDefaultColorToken(`${C0} abc`, false), ' abc');
  assert.equal(m.normalizeInitialDefaultColorToken(`${C1}${C0} a${C0}b`, false), ` a${C0}b`);
  assert.equal(m.normalizeInitialDefaultColorToken(`${C0}${C1}abc`, false), `${C0}${C1}abc`);
  assert.equal(m.setPreserveExplicitDefaultColorTokens('yes'), undefined);
  assert.equal(m.getPreserveExplicitDefaultColorTokens(), false);
});

test('explicit default at the head of a long text: the head is read in pieces, a token across a piece\'s end counts whole', () => {
  const blanks = (n) => ' '.repeat(n);
  const cases = [
    // [text, enabled, expected]
    [`${blanks(5000)}a${'b'.repeat(40000)}`, true, `${blanks(5000)}${C0}a${'b'.repeat(40000)}`],
    [`${blanks(4094)}${C1}q${'z'.repeat(9000)}`, true, `${blanks(4094)}${C1}q${'z'.repeat(9000)}`],
    [`${blanks(4094)}${C0}q${'z'.repeat(9000)}`, false, `${blanks(4094)}q${'z'.repeat(9000)}`],
    // an escape that a cut at 4,096 units would split: the escape is the first target
    [`${blanks(4092)}${BS}u0041${'b'.repeat(9000)}`, true, `${blanks(4092)}${C0}${BS}u0041${'b'.repeat(9000)}`],
    [`${C2}${' \n'.repeat(3000)}${C0}${'z'.repeat(50000)}`, false, `${' \n'.repeat(3000)}${'z'.repeat(50000)}`],
    [blanks(70000), true, blanks(70000)],
  ];
  for (const [text, enabled, expected] of cases) {
    assert.equal(m.normalizeInitialDefaultColorToken(text, enabled), expected, `${text.length} units, ${enabled}`);
    // the text as the latest edit's, made from one that held a colour code at `start`: the head
    // before the edit may be read from that text, never what comes after the edit's start
    for (const start of [100, 4000, 4096]) {
      const previous = `${text.slice(0, start)}${C2}zz${text.slice(start)}`;
      m.noteRawCodeEdit(previous, text, { start, removedEnd: start + 5, inserted: '' });
      assert.equal(m.normalizeInitialDefaultColorToken(text, enabled), expected, `${text.length} units, ${enabled}, an edit at ${start}`);
    }
    m.noteRawCodeEdit(null, null, null);
  }
});

test('the whole visible text replaced leaves the fragment as the clean-up makes it, codes at the head kept', () => {
  const cases = [
    // [raw code, fragment, expected]
    [`Item ${C1}red\n${C2}x`, 'x', 'x'],
    [`Item ${C1}red`, `${C2}y`, `${C2}y`],
    [`Item ${C1}red`, C1, ''],
    [`a\n${C1}b`, '', ''],
    ['  lead', `a ${C2}b`, `a ${C2}b`],
    [`${C1}Item`, 'x', `${C1}x`],
    [`${C1}${C2}Item`, 'x', `${C2}x`],
  ];
  for (const [raw, fragment, expected] of cases) {
    const visible = m.rawCodeToVisibleText(raw).length;
    assert.equal(m.makeRawCodePatch(raw, 0, visible, fragment).rawCode, expected, `${raw} <- ${fragment}`);
    assert.equal(m.makeRawCodePatch(raw, visible, 0, fragment).rawCode, expected, `${raw} <- ${fragment}, reversed`);
  }
});

test('colour application', () => {
  const r = m.applyColorToRawVisibleRange('abc', 1, 2, C1);
  assert.deepEqual(r, { changed: true, rawCode: `a${C1}b${C0}c`, caretRawOffset: 5, caretVisibleOffset: 2, reason: 'applied' });
  withExplicitDefault(true, () => {
    assert.equal(m.applyColorToRawVisibleRange('abc', 2, 1, C1).rawCode, `${C0}a${C1}b${C0}c`);
  });
  const blanks = m.applyColorToRawVisibleRange(`a  ${C2}${C2}b`, 1, 3, C1);
  assert.equal(blanks.reason, 'no-target');
  assert.equal(blanks.changed, false);
  assert.equal(blanks.rawCode, `a  ${C2}b`);
  assert.equal(blanks.caretRawOffset, 1);
  assert.deepEqual(m.applyColorToRawVisibleRange(`a${C1}b`, 1, 1, C2), { changed: false, rawCode: `a${C1}b`, caretRawOffset: 4, reason: 'empty' });
  // a selection ending with line feeds puts the caret before them
  const lf = m.applyColorToRawVisibleRange(`ab${BS}n${BS}ncd`, 0, 4, C1);
  assert.equal(lf.caretVisibleOffset, 2);
  assert.equal(lf.rawCode, `${C1}ab${BS}n${BS}n${C0}cd`);
  assert.equal(lf.caretRawOffset, 5);
  // colour codes inside the selection go, the colour after the selection stays
  assert.equal(m.applyColorToRawVisibleRange(`a${C2}bc`, 0, 2, C1).rawCode, `${C1}ab${C2}c`);
  // a non-code colour means the default
  assert.equal(m.applyColorToRawVisibleRange(`${C1}abc`, 0, 3, 'red').rawCode, 'abc');
  // re-applying the same colour changes nothing
  assert.equal(m.applyColorToRawVisibleRange(`${C1}abc`, 0, 3, C1).changed, false);
});

test('colour application keeps the visible text and colours exactly the chosen range', () => {
  const rand = rng(31);
  const alphabet = ALPHABET.concat([C1, C2, C0]);
  for (let n = 0; n < 600; n += 1) {
    const raw = randomText(rand, 1 + Math.floor(rand() * 25), alphabet);
    const vis = refModel(raw).visibleLength;
    const a = Math.floor(rand() * (vis + 1));
    const b = Math.floor(rand() * (vis + 1));
    const [lo, hi] = a <= b ? [a, b] : [b, a];
    const result = m.applyColorToRawVisibleRange(raw, a, b, C2);
    const label = `${JSON.stringify(raw)} ${a}-${b}`;
    if (result.reason !== 'applied') continue;
    assert.equal(refModel(result.rawCode).visibleText, refModel(raw).visibleText, label);
    const before = new Map(targetColors(raw));
    for (const [v, color] of targetColors(result.rawCode)) {
      assert.equal(color, v >= lo && v < hi ? C2 : before.get(v), `${label} at ${v}`);
    }
  }
});

test('range replacement', () => {
  const del = m.makeRawCodePatch(`${C1}ab`, 0, 1, '');
  assert.equal(del.rawCode, `${C1}b`);
  assert.equal(del.cleanupApplied, true);
  const typed = m.makeRawCodePatch(`a${C1}b`, 1, 1, 'X');
  assert.deepEqual(typed, { rawCode: `a${C1}Xb`, rawStart: 4, rawEnd: 4, insertedRawLength: 1, trailingColorRestore: '', cleanupApplied: false });
  assert.equal(m.makeRawCodePatch('ab', 1, 1, 'X').rawCode, 'aXb');
  const pasted = m.makeRawCodePatch('ab', 1, 1, `${C2}Y`);
  assert.equal(pasted.rawCode, `a${C2}Yb`);
  assert.equal(m.activeColorAtVisibleOffset(pasted.rawCode, 2), C2);
  const over = m.makeRawCodePatch(`${C1}ab`, 0, 1, `${C2}Y`);
  assert.equal(over.trailingColorRestore, C1);
  assert.equal(over.rawCode, `${C2}Y${C1}b`);
  assert.equal(m.activeColorAtVisibleOffset(over.rawCode, 1), C1);
  // stale codes of a blank document do not colour an insertion
  const blank = m.makeRawCodePatch(`  ${C1}`, 2, 2, 'X');
  assert.equal(blank.cleanupApplied, true);
  assert.equal(blank.rawCode, '  X');
  // unless the codes were just typed for it
  const typedFor = m.makeRawCodePatch(`  ${C1}`, 2, 2, 'X', { keepBlankCodes: true });
  assert.deepEqual([typedFor.rawCode, typedFor.cleanupApplied], [`  ${C1}X`, false]);
  // reversed and clamped offsets
  assert.equal(m.makeRawCodePatch('abc', 9, 1, 'Z').rawCode, 'aZ');
  assert.equal(m.makeRawCodePatch('abc', 7, 9, 'Z').rawCode, 'abcZ');
  // replacing a range whose end colour is set again in the text after it needs no restore
  assert.equal(m.makeRawCodePatch(`${C1}ab${C2}c`, 0, 2, 'Y').trailingColorRestore, '');
});

test('copy with colours', () => {
  const raw = `ab${C1}cd ${C2}e${BS}nf${C0}g`;
  const cases = [
    [0, 2, 'ab'],
    [1, 4, `b${C1}cd`],
    [2, 6, `${C1}cd ${C2}e`],
    [5, 9, `${C2}e${BS}nf${C0}g`],
    [3, 3, ''],
    [4, 2, `${C1}cd`],
  ];
  for (const [a, b, want] of cases) assert.equal(m.rawFragmentFromVisibleRange(raw, a, b), want, `${a}-${b}`);
  // the copied text reads back as the same visible text in the same colours
  const rand = rng(77);
  const alphabet = ALPHABET.concat([C1, C2]);
  for (let n = 0; n < 400; n += 1) {
    const text = randomText(rand, 1 + Math.floor(rand() * 25), alphabet);
    const model = refModel(text);
    const lo = Math.floor(rand() * (model.visibleLength + 1));
    const hi = lo + Math.floor(rand() * (model.visibleLength - lo + 1));
    const fragment = m.rawFragmentFromVisibleRange(text, lo, hi);
    assert.equal(refModel(fragment).visibleText, model.visibleText.slice(lo, hi), JSON.stringify([text, lo, hi]));
    const want = targetColors(text).filter(([v]) => v >= lo && v < hi).map(([v, c]) => [v - lo, c]);
    assert.deepEqual(targetColors(fragment), want, JSON.stringify([text, lo, hi]));
  }
});

test('plain and pasted text to raw fragments', () => {
  assert.equal(m.normalizePlainTextToRawFragment('a\r\nb\rc\nd'), `a${BS}nb${BS}nc${BS}nd`);
  assert.equal(m.normalizeClipboardToRawFragment('one\ntwo', { activeColor: C0 }), `${C0}one${BS}ntwo`);
  assert.equal(m.normalizeClipboardToRawFragment('   ', { activeColor: C0 }), '   ');
  assert.equal(m.normalizeClipboardToRawFragment('x'), 'x');
  assert.equal(m.normalizeClipboardToRawFragment(`${C1}x`, { activeColor: C0 }), `${C1}x`);
  assert.equal(m.normalizeClipboardToRawFragment(`${C1}x`, { activeColor: C0, preserveColorCodes: false }), `${C0}${C1}x`);
  assert.equal(m.normalizeClipboardToRawFragment('x', { activeColor: 'blue' }), 'x');
  assert.equal(m.normalizeClipboardToRawFragment(`${BS}u0020`, { activeColor: C0 }), `${BS}u0020`);
});

test('the views\' latest edit is kept only when it is consistent and free of CR', () => {
  const before = 'ÿc1Item 1\nÿc0plain';
  const after = 'ÿc1Item 12\nÿc0plain';
  const cases = [
    ['an insertion', before, after, { start: 9, removedEnd: 9, inserted: '2' }, true],
    ['a length that does not add up', before, after, { start: 9, removedEnd: 10, inserted: '2' }, false],
    ['a CR typed', before, 'ÿc1Item 1\r\nÿc0plain', { start: 9, removedEnd: 9, inserted: '\r' }, false],
    ['a CR in the text before', 'a\rb', 'a\rbc', { start: 3, removedEnd: 3, inserted: 'c' }, false],
    ['no inserted text', before, after, { start: 9, removedEnd: 9, insertedLength: 1 }, false],
  ];
  for (const [label, previous, next, change, kept] of cases) {
    m.noteRawCodeEdit(previous, next, change);
    const edit = m.rawCodeEditLeadingTo(next);
    assert.equal(Boolean(edit), kept, label);
    if (kept) assert.equal(m.normalizeRawCode(next), next, label);
  }
  m.noteRawCodeEdit(before, after, null);
  assert.equal(m.rawCodeEditLeadingTo(after), null, 'an unknown change forgets the last edit');
});

test('clean-up of a cleaned text changes nothing, also where a code kept a lone ÿ apart from a dropped one', () => {
  const Y = '\u00ff';
  for (const [raw, cleaned] of [
    [`${Y}${Y}c0c${Y}c1`, `${Y}c`],
    [`a\n${Y}${Y}c0c${Y}c1`, `a\n${Y}c`],
    [`${Y}${Y}c0c5`, `${Y}${Y}c0c5`],
  ]) {
    assert.equal(m.cleanupRawColorCodes(raw), cleaned, JSON.stringify(raw));
    assert.equal(m.cleanupRawColorCodes(cleaned), cleaned, JSON.stringify(cleaned));
  }
});

test('the clean-up read from the codes alone equals the token writer on random texts', () => {
  const Y = '\u00ff';
  const atoms = [`${Y}c1`, `${Y}c2`, `${Y}c0`, `${Y}c;`, Y, 'c', '\\', 'n', 'u', '0', 'a', '\\n', '\\u0041', '\\u0020',
    ' ', '\t', 'A', '\n', `${Y}c\\`, '\u{1f600}', '\u3000'];
  let seed = 11;
  const rand = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  let listed = 0;
  for (let round = 0; round < 20000; round += 1) {
    let raw = '';
    const n = 1 + rand(12);
    for (let i = 0; i < n; i += 1) raw += atoms[rand(atoms.length)];
    assert.equal(m.cleanupRawColorCodes(raw), m.cleanupRawColorCodesByTokens(raw), JSON.stringify(raw));
    const edits = m.cleanupRawColorCodesWithEdits(raw);
    if (edits) assert.equal(edits.text, m.cleanupRawColorCodesByTokens(raw), JSON.stringify(raw));
    // the codes it lists are those of the cleaned text, when each stands right before a plain unit
    if (edits && edits.codes) {
      const { tokens } = refTokens(edits.text);
      const colors = tokens.filter((t) => t.type === 'color');
      assert.deepEqual(edits.codes, { starts: colors.map((t) => t.rawStart), colors: colors.map((t) => t.raw) }, JSON.stringify(raw));
      for (const t of colors) assert.equal(tokens[tokens.indexOf(t) + 1].type, 'char', JSON.stringify(raw));
      listed += 1;
    }
  }
  assert.ok(listed > 1000, `${listed} lists`);
});
