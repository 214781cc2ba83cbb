import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  normalizeInputForTarget, getMatches, pickNextMatch, cursorAfterMatch, nextAcrossAllTabs, replacementFromMatch,
  optionsSignature, planReplaceOne, replaceAllInCodeText, replaceAllInRawCode, replaceAllInRawCodeOneByOne,
  replaceDocumentColorCodes, makeLineLocator, lineColumnAt, snippetAround, historyComboValues, splitsSurrogatePair,
  patchEditorHit, editorReplacementFragment,
} from '../../app/src/findMenu/engine.js';
import {
  rawCodeToVisibleText, makeRawCodePatch, getRawIndex, rawOffsetInRawIndex,
} from '../../app/src/rawCodeModel.js';

const Y = '\u00ff';
const spans = (list) => list.map((m) => [m.start, m.end, m.text]);

test('input texts per target: escapes decode for the editor, stay literal for the code', () => {
  const cases = [
    ['a\\nb', 'editor', 'a\nb'],
    ['a\\nb', 'code', 'a\\nb'],
    ['a\r\nb\rc', 'editor', 'a\nb\nc'],
    ['a\r\nb', 'code', 'a\\nb'],
    ['\\u00e9\\u00C9', 'editor', '\u00e9\u00c9'],
    ['\\ud83d', 'editor', '\ud83d'],
    ['\\u12g4 \\', 'editor', '\\u12g4 \\'],
    [`${Y}c1`, 'editor', `${Y}c1`],
    ['\\u00e9', 'code', '\\u00e9'],
  ];
  for (const [input, target, want] of cases) assert.equal(normalizeInputForTarget(input, target), want, `${input} ${target}`);
});

test('\\n with the editor target finds literals and real line feeds; the code target only the literal', () => {
  const raw = 'a\\nb\nc';
  const editorHits = getMatches(rawCodeToVisibleText(raw), normalizeInputForTarget('\\n', 'editor'), {});
  assert.deepEqual(spans(editorHits), [[1, 2, '\n'], [3, 4, '\n']]);
  const codeHits = getMatches(raw, normalizeInputForTarget('\\n', 'code'), {});
  assert.deepEqual(spans(codeHits), [[1, 3, '\\n']]);
});

test('literal matching: hits do not overlap; case folding keeps the true offsets', () => {
  assert.deepEqual(spans(getMatches('aaaa', 'aa', { caseSensitive: true })), [[0, 2, 'aa'], [2, 4, 'aa']]);
  assert.deepEqual(spans(getMatches('Abc aBC', 'abc', {})), [[0, 3, 'Abc'], [4, 7, 'aBC']]);
  assert.deepEqual(getMatches('abc', '', {}), []);
  // U+0130 lower-cases to two units: the hit after it is still reported at offsets 2..4
  const text = '\u0130 AB';
  const hits = getMatches(text, 'ab', {});
  assert.deepEqual(spans(hits), [[2, 4, 'AB']]);
  const plan = planReplaceOne({
    text, matches: hits, match: hits[0], replacement: 'x', options: { target: 'code' }, computeMatches: () => [],
  });
  assert.equal(plan.newText, '\u0130 x');
  // a pattern that matches the dotted capital itself covers exactly that character
  assert.deepEqual(spans(getMatches('x\u0130y', '\u0130', {})), [[1, 2, '\u0130']]);
});

test('without match case a text still matches everything it matches exactly: a final sigma', () => {
  const word = '\u039f\u0394\u039f\u03a3'; // ΟΔΟΣ, its last letter a capital sigma at the end of a word
  for (const text of [word, `${word} \u0130`, `\u0130${word}`]) {
    const at = text.indexOf('\u03a3');
    assert.deepEqual(spans(getMatches(text, '\u03a3', {})), [[at, at + 1, '\u03a3']], text);
    assert.deepEqual(spans(getMatches(text, '\u03c3', {})), [[at, at + 1, '\u03a3']], text);
    assert.deepEqual(spans(getMatches(text, '\u039f\u03a3', {})), [[at - 1, at + 1, '\u039f\u03a3']], text);
  }
  // every piece of these texts that is found exactly is found without case as well
  const texts = [
    `${word} ${word}\u03a3 \u03a3\u03a3`, `${word}\u0130${word}`, 'Stra\u00dfe \u212a k \u0130i\u0131I \u1e9e\u00df',
    '\u03a3\u0391\u03a3 \u03c3\u03c2 \u1f08\u03a3', `ab\u0130\u03a3 \u{10400}\u{10428}\u03a3`,
  ];
  for (const text of texts) {
    for (let from = 0; from < text.length; from += 1) {
      for (let to = from + 1; to <= Math.min(text.length, from + 4); to += 1) {
        const piece = text.slice(from, to);
        // half of a character outside the basic plane is no piece of text
        if (splitsSurrogatePair(text, { start: from, end: to })) continue;
        if (getMatches(text, piece, { caseSensitive: true }).length === 0) continue;
        assert.notEqual(getMatches(text, piece, {}).length, 0, JSON.stringify({ text, piece }));
      }
    }
  }
});

test('the Kelvin sign: a small k in literal mode, but not in wildcard mode', () => {
  const text = 'K\u212a';
  assert.deepEqual(spans(getMatches(text, 'k', {})), [[0, 1, 'K'], [1, 2, '\u212a']]);
  assert.deepEqual(spans(getMatches(text, 'k', { wildcard: true })), [[0, 1, 'K']]);
  assert.deepEqual(spans(getMatches(text, 'k', { wildcard: true, caseSensitive: true })), []);
  // dotless i upper-cases to an ASCII I and so stays itself
  assert.deepEqual(spans(getMatches('I\u0131', 'i', { wildcard: true })), [[0, 1, 'I']]);
});

test('wildcard: ? is one unit and a capture; replacement fills ? from the captures', () => {
  const [hit] = getMatches('abc', 'a?c', { wildcard: true });
  assert.deepEqual(hit.captures, ['b']);
  assert.equal(replacementFromMatch(hit, '?-?', true), 'b-');
  assert.equal(replacementFromMatch(hit, '?-?', false), '?-?');
  assert.deepEqual(spans(getMatches('a\nc a?c', 'a?c', { wildcard: true, caseSensitive: true })), [[0, 3, 'a\nc'], [4, 7, 'a?c']]);
  assert.deepEqual(spans(getMatches('xAbC', 'a?c', { wildcard: true })), [[1, 4, 'AbC']]);
  // ? matches half of a pair
  const emoji = 'a\u{1f600}b';
  const hits = getMatches(emoji, 'a?', { wildcard: true });
  assert.deepEqual(spans(hits), [[0, 2, 'a\ud83d']]);
  assert.equal(splitsSurrogatePair(emoji, hits[0]), true);
  assert.equal(splitsSurrogatePair(emoji, { start: 0, end: 3 }), false);
});

test('next hit: forwards from the cursor, backwards before it, wrapping only when asked', () => {
  const hits = getMatches('ab ab ab', 'ab', {});
  const cases = [
    [0, {}, 0], [1, {}, 3], [7, {}, null], [7, { wrap: true }, 0],
    [5, { backwards: true }, 3], [1, { backwards: true }, null], [1, { backwards: true, wrap: true }, 6],
  ];
  for (const [cursor, options, want] of cases) {
    const found = pickNextMatch(hits, cursor, options);
    assert.equal(found ? found.start : null, want, `${cursor} ${JSON.stringify(options)}`);
  }
  assert.equal(cursorAfterMatch(hits[1], false), 5);
  assert.equal(cursorAfterMatch(hits[1], true), 3);
  assert.equal(cursorAfterMatch(hits[1], false, true), 3);
  assert.equal(cursorAfterMatch(hits[1], true, true), 5);
});

test('across tabs: the rest of the active document, the following ones, then wrap', () => {
  const texts = ['x a', 'none', 'a b a', 'a'];
  const of = (i) => getMatches(texts[i], 'a', {});
  const at = (r) => (r ? [r.index, r.match.start] : null);
  assert.deepEqual(at(nextAcrossAllTabs(4, 0, 0, {}, of)), [0, 2]);
  assert.deepEqual(at(nextAcrossAllTabs(4, 0, 3, {}, of)), [2, 0]);
  assert.deepEqual(at(nextAcrossAllTabs(4, 3, 1, {}, of)), null);
  assert.deepEqual(at(nextAcrossAllTabs(4, 3, 1, { wrap: true }, of)), [0, 2]);
  assert.deepEqual(at(nextAcrossAllTabs(4, 2, 0, { backwards: true }, of)), [0, 2]);
  assert.deepEqual(at(nextAcrossAllTabs(4, 0, 0, { backwards: true, wrap: true }, of)), [3, 0]);
  // only the active document holds hits: wrap comes back to its first
  const single = (i) => (i === 1 ? getMatches('a a', 'a', {}) : []);
  assert.deepEqual(at(nextAcrossAllTabs(3, 1, 3, { wrap: true }, single)), [1, 0]);
});

test('options signature: seven fields apart', () => {
  const base = { target: 'editor', pattern: 'a', replacement: 'b' };
  assert.equal(optionsSignature(base), ['editor', 'a', 'b', 'l', 'i', 'f', 's'].join('\u001f'));
  assert.equal(optionsSignature({ ...base, target: 'code', wildcard: true, caseSensitive: true, backwards: true, allTabs: true }),
    ['code', 'a', 'b', 'w', 'c', 'b', 'a'].join('\u001f'));
});

test('replace one: the next preview is the next old hit, shifted; the inserted text is not previewed', () => {
  const text = 'aXa';
  const compute = (t) => getMatches(t, 'a', { caseSensitive: true });
  const matches = compute(text);
  const plan = planReplaceOne({ text, matches, match: matches[0], replacement: 'aa', options: { target: 'code' }, computeMatches: compute });
  assert.equal(plan.newText, 'aaXa');
  assert.deepEqual([plan.next.start, plan.next.end], [3, 4]);
  // last hit, wrap: the first hit of the new text before the replaced one
  const last = planReplaceOne({ text, matches, match: matches[1], replacement: 'b', options: { target: 'code', wrap: true }, computeMatches: compute });
  assert.deepEqual([last.newText, last.next.start], ['aXb', 0]);
  const none = planReplaceOne({ text, matches, match: matches[1], replacement: 'b', options: { target: 'code' }, computeMatches: compute });
  assert.equal(none.next, null);
  // backwards: chosen in the new text before the replaced hit's start
  const back = planReplaceOne({ text, matches, match: matches[1], replacement: '', options: { target: 'code', backwards: true }, computeMatches: compute });
  assert.deepEqual([back.newText, back.next.start, back.deleted], ['aX', 0, true]);
  // the code rule turns the real line feeds into literals; the next hit follows them
  const withFeeds = 'a\nb a';
  const feedHits = getMatches(withFeeds, 'a', {});
  const fed = planReplaceOne({ text: withFeeds, matches: feedHits, match: feedHits[0], replacement: 'c', options: { target: 'code' }, computeMatches: compute });
  assert.equal(fed.newText, 'c\\nb a');
  assert.equal(fed.newText.slice(fed.next.start, fed.next.end), 'a');
});

test('replace all in code text: one pass, real line feeds become literals, split pairs left alone', () => {
  assert.deepEqual(replaceAllInCodeText('a\nab', getMatches('a\nab', 'a', {}), 'x', false), { text: 'x\\nxb', replaced: 2, skipped: 0 });
  const emoji = 'a\u{1f600}a\u{1f600}';
  const hits = getMatches(emoji, '?', { wildcard: true });
  const result = replaceAllInCodeText(emoji, hits, '-', true);
  assert.equal(result.replaced, 2);
  assert.equal(result.skipped, 4);
  assert.equal(result.text, `-\u{1f600}-\u{1f600}`);
});

test('replace all in the raw code equals patching hit by hit from the last to the first', () => {
  const fixed = [
    [`ab ${Y}c1ab${Y}c2 ab`, 'ab', 'x'],
    [`${Y}c1a b${Y}c2a`, 'a', ''],
    [`${Y}c1a ${Y}c2a a`, 'a', `${Y}c3z`],
    [`a${Y}c1 a`, 'a', 'bb'],
    [`${Y}c1aa${Y}c2aa`, 'a', 'b'],
    ['a\\na', '\n', ' '],
    [`${Y}c1ab${Y}c0ab`, 'b', '\\nq'],
    // codes that keep a lone unit apart near the edge of a patched stretch
    [`xaaaaa${Y}${Y}c0cu`, 'x', 'y'],
    [`\\u${Y}c00041aaaaax`, 'x', 'y'],
  ];
  for (const [raw, pattern, replacement] of fixed) {
    const hits = getMatches(rawCodeToVisibleText(raw), normalizeInputForTarget(pattern, 'editor'), {});
    const want = replaceAllInRawCodeOneByOne(raw, hits, normalizeInputForTarget(replacement, 'editor'), false);
    assert.equal(replaceAllInRawCode(raw, hits, normalizeInputForTarget(replacement, 'editor'), false).rawCode, want, raw);
  }
  // random documents of colour codes, blanks, line breaks, escapes and a few letters
  let seed = 7;
  const rand = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const atoms = ['a', 'b', 'a', ' ', '\\n', `${Y}c1`, `${Y}c2`, `${Y}c0`, '\\u2060', Y, '\\', 'c', '\u00a0'];
  const replacements = ['', 'x', 'a', ' ', `${Y}c3q`, `q${Y}c1`, '\n', `${Y}c2`, 'aa'];
  for (let round = 0; round < 1500; round += 1) {
    let raw = '';
    const n = 1 + rand(14);
    for (let i = 0; i < n; i += 1) raw += atoms[rand(atoms.length)];
    const pattern = ['a', 'b', ' ', 'a b', 'ab', '\n', '?'][rand(7)];
    const wildcard = pattern === '?' || rand(5) === 0;
    const replacement = replacements[rand(replacements.length)];
    const hits = getMatches(rawCodeToVisibleText(raw), pattern, { wildcard });
    const want = replaceAllInRawCodeOneByOne(raw, hits, replacement, wildcard);
    const result = replaceAllInRawCode(raw, hits, replacement, wildcard);
    assert.equal(result.rawCode, want, JSON.stringify({ raw, pattern, replacement, wildcard }));
    if (result.change) assert.equal(changeApplied(raw, result.change), want, JSON.stringify({ raw, pattern, replacement }));
    // the new visible text worked out from the old one and the hits, which the new index takes
    if (result.newVisibleText) assert.equal(result.newVisibleText(), rawCodeToVisibleText(want), JSON.stringify({ raw, pattern, replacement }));
  }
});

test('an editor-target replacement shows its own visible text: it never joins the text around it', () => {
  // [raw code, find, replace (as typed), expected raw code]
  const cases = [
    ['xn', 'x', '\\', `\\${Y}c0n`],
    ['x0041', 'x', '\\u', `\\${Y}c0u0041`],
    ['xn', 'x', '\\u005C', `\\${Y}c0n`],
    [`${Y}x1`, 'x', 'c', `${Y}${Y}c0c1`],
    ['xa', 'x', `${Y}c`, `${Y}${Y}c0ca`],
    ['\\xn', 'x', '', `\\${Y}c0n`],
    [`${Y}c2ab\\xnc`, 'x', '', `${Y}c2ab\\${Y}c2nc`],
    ['\\u00x41', 'x', '', `\\${Y}c0u0041`],
    [`${Y}c1\\x`, 'x', `${Y}c3n`, `${Y}c1\\${Y}c3n`],
    ['a\\xb', 'x', '\\n', 'a\\\\nb'],
  ];
  for (const [raw, find, replacement, expected] of cases) {
    const name = JSON.stringify([raw, find, replacement]);
    const visible = rawCodeToVisibleText(raw);
    const hits = getMatches(visible, normalizeInputForTarget(find, 'editor'), { caseSensitive: true });
    const value = normalizeInputForTarget(replacement, 'editor');
    const { raw: fragment, visible: shown } = editorReplacementFragment(value);
    const want = hits.reduceRight((text, hit) => text.slice(0, hit.start) + shown + text.slice(hit.end), visible);
    const one = hits.reduceRight((text, hit) => patchEditorHit(text, hit, fragment), raw);
    assert.equal(one, expected, name);
    assert.equal(rawCodeToVisibleText(one), want, name);
    assert.equal(replaceAllInRawCodeOneByOne(raw, hits, value, false), expected, name);
    assert.equal(replaceAllInRawCode(raw, hits, value, false).rawCode, expected, name);
  }
});

test('replace all in the raw code leaves a ? hit inside an emoji alone and counts it', () => {
  const raw = `${Y}c1a\u{1f600}`;
  const hits = getMatches(rawCodeToVisibleText(raw), '?', { wildcard: true });
  const result = replaceAllInRawCode(raw, hits, '-', true);
  assert.deepEqual([result.replaced, result.skipped], [1, 2]);
  assert.equal(rawCodeToVisibleText(result.rawCode), `-\u{1f600}`);
  // and a single patch of a whole hit is what one Replace does
  assert.equal(makeRawCodePatch(raw, 0, 1, 'z').rawCode, `${Y}c1z\u{1f600}`);
});

test('colour conversion: whole codes, one pass for a swap, a trailing ÿc is no code', () => {
  const raw = `x${Y}c1a${Y}c2b${Y}c1c${Y}c`;
  assert.deepEqual(replaceDocumentColorCodes(raw, `${Y}c1`, `${Y}c2`, true), { rawCode: `x${Y}c2a${Y}c1b${Y}c2c${Y}c`, changed: 3 });
  assert.deepEqual(replaceDocumentColorCodes(raw, `${Y}c1`, `${Y}c2`, false), { rawCode: `x${Y}c2a${Y}c2b${Y}c2c${Y}c`, changed: 2 });
  // the uncoloured beginning keeps its default colour: only explicit codes change
  assert.deepEqual(replaceDocumentColorCodes(`lead${Y}c0x`, `${Y}c0`, `${Y}cE`), { rawCode: `lead${Y}cEx`, changed: 1 });
  assert.deepEqual(replaceDocumentColorCodes(`a${Y}c`, `${Y}c`, `${Y}c1`), { rawCode: `a${Y}c`, changed: 0 });
  assert.equal(replaceDocumentColorCodes(`${Y}c3a`, `${Y}c1`, `${Y}c2`).changed, 0);
  // ÿcÿc1: the first code eats the second ÿ, the scan goes on after it
  assert.deepEqual(replaceDocumentColorCodes(`${Y}c${Y}c1`, `${Y}c${Y}`, `${Y}c5`), { rawCode: `${Y}c5c1`, changed: 1 });
});

test('line and column per target', () => {
  const code = 'ab\\ncd\\u005cn\\nxy\nz';
  const cases = [
    [code, 0, 'code', 1, 1], [code, 4, 'code', 2, 1], [code, 7, 'code', 2, 4], [code, 15, 'code', 3, 1],
    [code, 18, 'code', 3, 4], [code, 3, 'code', 2, 1],
    ['ab\ncd\nef', 7, 'editor', 3, 2], ['ab\ncd', 2, 'editor', 1, 3], ['ab\ncd', 3, 'editor', 2, 1],
  ];
  for (const [text, offset, target, line, column] of cases) {
    assert.deepEqual(lineColumnAt(text, offset, target), { line, column }, `${offset} ${target}`);
  }
  // the same hit on the third \n-separated line: line 3 as code, line 1 with real line feeds... in the code target
  const literal = 'a\\nb\\nhit';
  const real = 'a\nb\nhit';
  assert.equal(lineColumnAt(literal, literal.indexOf('hit'), 'code').line, 3);
  assert.equal(lineColumnAt(real, real.indexOf('hit'), 'code').line, 1);
  // a locator asked in increasing order agrees with fresh answers, and may go back
  const locate = makeLineLocator(code, 'code');
  for (const offset of [0, 4, 7, 15, 18, 3]) assert.deepEqual(locate(offset), lineColumnAt(code, offset, 'code'));
});

test('snippet: 40 units either side, ellipses where clipped, line feeds as \\n', () => {
  const text = `${'x'.repeat(50)}HIT\n${'y'.repeat(50)}`;
  const start = 50;
  const snippet = snippetAround(text, start, start + 3);
  assert.equal(snippet, `\u2026${'x'.repeat(40)}HIT\\n${'y'.repeat(39)}\u2026`);
  assert.equal(snippetAround('a\nHIT', 2, 5), 'a\\nHIT');
});

test('history drop-down: current text first, then the history without repeats, cut to the limit', () => {
  assert.deepEqual(historyComboValues('  b ', ['a', 'b', 'c'], 10), ['b', 'a', 'c']);
  assert.deepEqual(historyComboValues('', ['a', 'b', 'c'], 2), ['a', 'b']);
  assert.deepEqual(historyComboValues('typed', ['a'], 0), []);
});

// the text a replace-all change record makes of the text it was made for
const changeApplied = (raw, change) => {
  assert.equal(change.inserted.length, change.insertedLength);
  return raw.slice(0, change.start) + change.inserted + raw.slice(change.removedEnd);
};

test('replace all in a text with redundant colour codes equals patching hit by hit', () => {
  // the codes the clean-up drops or moves shift the raw offsets of every hit after them
  const noise = [`${Y}c1 ${Y}c1`, `${Y}c2${Y}c3`, ` ${Y}c4 `, `${Y}c5\\n`, `${Y}c0`, `\\u0020${Y}c1`];
  // [document, find, replace]
  const cases = [
    [`${Y}c1Glow${Y}c1 Glow Glow${Y}c2`, 'Glow', 'Gleam'],
    [`GlowGlow${Y}c2 ${Y}c2GlowGlow`, 'Glow', ''],
    [`a${Y}c1${Y}c2Glow ${Y}c3 b Glow`, 'Glow', `${Y}c2x`],
    [`${Y}c1 a\\nGlow\\n${Y}c1Glow\\n`, '\nGlow', `${Y}c3`],
    [`\u{1f600}${Y}c1 ${Y}c2\u{1f600}Glow\u{1f600}`, '?', 'x'],
    [`${Y}c1c1 c1${Y}c1 c1`, 'c1', `${Y}c`],
    [`Glow${Y}c1 ${Y}c2 \\u0041Glow`, 'AGlow', '\\u0041'],
  ];
  let recorded = 0;
  for (const [doc, find, replacement] of cases) {
    for (let round = 0; round < 4; round += 1) {
      // the same case with stretches of redundant codes between its parts
      const raw = round === 0 ? doc : doc.split(' ').join(` ${noise[(round * 3) % noise.length]}${noise[round]} `).repeat(round);
      const wildcard = find === '?';
      const hits = getMatches(rawCodeToVisibleText(raw), normalizeInputForTarget(find, 'editor'), { wildcard });
      const value = normalizeInputForTarget(replacement, 'editor');
      const want = replaceAllInRawCodeOneByOne(raw, hits, value, wildcard);
      const result = replaceAllInRawCode(raw, hits, value, wildcard);
      const name = JSON.stringify([raw, find, replacement]);
      assert.equal(result.rawCode, want, name);
      assert.equal(result.newVisibleText(), rawCodeToVisibleText(want), name);
      // the change as one record where the text is read without a parse
      if (result.change) {
        assert.equal(changeApplied(raw, result.change), want, name);
        recorded += 1;
      }
    }
  }
  assert.ok(recorded > cases.length, `${recorded} changes recorded`);
});

test('the index replace all works out for its new text answers every offset as one read from that text', () => {
  let seed = 23;
  const rand = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  // long enough for many checkpoints; redundant codes for the clean-up to move and drop
  // (lone units and escapes, in every third text, take the clean-up by a parse: no index to start from)
  const atoms = ['Glow', 'a', 'bc', ' ', '  ', '\\n', `${Y}c1`, `${Y}c2`, `${Y}c0 `, `${Y}c1${Y}c2`, '\u3000', '\\u0041', Y, '\\'];
  const replacements = ['Gleam', 'x', '', `${Y}c3q`, 'a\\nb', 'Glow Glow', ' ', `q${Y}c1`];
  let derived = 0;
  for (let round = 0; round < 60; round += 1) {
    let raw = '';
    const n = 300 + rand(1500);
    const kinds = round % 3 === 0 ? atoms.length : atoms.length - 3;
    for (let i = 0; i < n; i += 1) raw += atoms[rand(kinds)];
    const pattern = ['Glow', 'a', 'G', ' '][rand(4)];
    const value = normalizeInputForTarget(replacements[rand(replacements.length)], 'editor');
    const hits = getMatches(rawCodeToVisibleText(raw), pattern, {});
    const result = replaceAllInRawCode(raw, hits, value, false);
    const name = JSON.stringify({ round, pattern, value });
    assert.equal(result.rawCode, replaceAllInRawCodeOneByOne(raw, hits, value, false), name);
    const index = result.newIndex ? result.newIndex() : null;
    if (!index) continue;
    derived += 1;
    const fresh = getRawIndex(result.rawCode);
    assert.equal(index.rawCode, result.rawCode, name);
    assert.equal(index.visibleText, fresh.visibleText, name);
    const want = [];
    for (let v = 0; v <= fresh.visibleLength; v += 1) {
      for (const side of ['start', 'end']) {
        want.push(rawOffsetInRawIndex(fresh, v, side));
        assert.equal(rawOffsetInRawIndex(index, v, side), want[want.length - 1], `${name} ${v} ${side}`);
      }
    }
    // a walk that goes on from the one before (mostly forward, now and then back) answers the same
    const cursor = {};
    for (let v = 0; v <= fresh.visibleLength; v += 1 + rand(40)) {
      const at = rand(9) === 0 ? Math.max(0, v - rand(700)) : v;
      for (const [k, side] of ['start', 'end'].entries()) {
        assert.equal(rawOffsetInRawIndex(index, at, side, cursor), want[at * 2 + k], `${name} ${at} ${side} walked on`);
      }
    }
  }
  assert.ok(derived > 30, `${derived} derived`);
});
