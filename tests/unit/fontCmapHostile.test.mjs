// The character-map reader against hostile font files: the work (and time) stays within a few
// steps per byte of the file, and the answer is still what the file's maps really draw. Against
// the fonts installed here it gives what a code-by-code reference reading gives.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseFontCmap } from '../../app/src/fontCmap.js';
import * as crafted from '../harness/craftedFonts.mjs';
import { referenceCodes } from '../harness/cmapReference.mjs';
import * as sfnt from '../harness/sfnt.mjs';

const MiB = 1048576;

function validCodes(ranges) {
  const out = [];
  for (const [first, last] of ranges) {
    for (let c = first; c <= last; c += 1) if (c !== 0xffff && (c < 0xd800 || c > 0xdfff)) out.push(c);
  }
  return out;
}

function sameCodes(actual, expected, label) {
  assert.equal(actual.length, expected.length, `${label}: ${actual.length} codes, want ${expected.length}`);
  for (let i = 0; i < expected.length; i += 1) {
    if (actual[i] !== expected[i]) assert.fail(`${label}: code ${i} is ${actual[i]}, want ${expected[i]}`);
  }
}

// [builder, read whole]: a file whose structures ask for more steps than its size allows is read
// until its budget runs out and answers part of its codes (never one it does not map); the rest
// are read whole.
const CASES = [
  [crafted.sharedGlyphArrayFormat4, true],
  [crafted.manyCmapTableRecords, true],
  [crafted.nestedFormat12, true],
  [crafted.overlappingFaces, false],
  [crafted.manyFacesSharedGlyphArrays, false],
  [crafted.manyFacesManyRecords, false],
  [crafted.lyingLengths, true],
];

const within = (ranges) => (code) => ranges.some(([first, last]) => code >= first && code <= last);

test('crafted fonts cost a few steps per byte and well under 100 ms per MiB, and answer what they map', () => {
  // On the reader that read every record and segment as often as asked, the first five took 2.7,
  // 15.8, 2.4, 0.4 and 1.0 s at 1 MiB; at 8 MiB the first three took 22, 38 and 63 s.
  for (const [build, whole] of CASES) {
    for (const size of [MiB, 8 * MiB]) {
      const { bytes, expected } = build(size);
      const label = `${build.name} at ${(bytes.length / MiB).toFixed(2)} MiB`;
      const report = {};
      const started = performance.now();
      const codes = parseFontCmap(bytes, report);
      const elapsed = performance.now() - started;
      // The work counter does not depend on the machine's load; the time does, so it gets a
      // generous floor (a full code space alone takes tens of milliseconds to list).
      assert.ok(report.work <= 4 * bytes.length + MiB, `${label}: ${report.work} steps`);
      assert.ok(elapsed < 100 * (bytes.length / MiB) + 500, `${label}: ${Math.round(elapsed)} ms`);
      assert.equal(report.complete, whole, label);
      if (whole) sameCodes(codes, validCodes(expected), label);
      else assert.ok(codes.every(within(expected)), label);
    }
  }
});

test('a truncated real font answers part of its codes and nothing else', () => {
  const font = fs.readFileSync(fileURLToPath(new URL('../../app/assets/embedded_fallback.ttf', import.meta.url)));
  const whole = new Set(parseFontCmap(font));
  for (const keep of [64, 2000, 20000, font.length >> 1, font.length - 1]) {
    const report = {};
    const codes = parseFontCmap(font.subarray(0, keep), report);
    assert.ok(codes.every((c) => whole.has(c)), `cut at ${keep}`);
    assert.ok(report.work <= 4 * keep + MiB);
  }
});

test('format 4 segments that overlap give each code to the first segment whose end reaches it', () => {
  const table = sfnt.format4([
    { start: 0x40, end: 0x44, glyphs: [1, 1, 0, 1, 1] },
    { start: 0x42, end: 0x46, glyphs: [1, 1, 1, 1, 1] }, // 0x42..0x44 belong to the first segment
    { start: 0x30, end: 0x45, delta: 1 }, // ends below the previous end: reads nothing
    { start: 0x50, end: 0x48, delta: 1 }, // start past end: no codes, but 0x47..0x48 are its
    { start: 0x47, end: 0x4a, delta: 1 }, // so only 0x49..0x4a are read here
  ]);
  assert.deepEqual(parseFontCmap(sfnt.font(sfnt.characterMap([table], [sfnt.windowsBmp()]))), [0x40, 0x41, 0x43, 0x44, 0x45, 0x46, 0x49, 0x4a]);
});

test('of many Unicode subtables the best few are read: full repertoire first, each offset once', () => {
  const tables = [];
  for (let i = 0; i < 8; i += 1) tables.push(sfnt.format6(0x100 * (i + 1), [1]));
  const full = sfnt.groupsTable(12, [[0x1f600, 0x1f601, 5]]);
  tables.push(full);
  // eight BMP tables, then the full-repertoire one named last; a repeated offset counts once, and
  // Windows BMP records come before Unicode BMP ones
  const records = [[3, 1, 0], [3, 1, 0], [0, 3, 1], [3, 1, 2], [0, 3, 3], [3, 1, 4], [3, 1, 5], [3, 1, 6], [3, 1, 7], [3, 10, 8]];
  const codes = parseFontCmap(sfnt.font(sfnt.characterMap(tables, records)));
  assert.deepEqual(codes, [0x100, 0x300, 0x500, 0x1f600, 0x1f601]);
});

function installedFonts() {
  const found = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.isFile() && /\.(ttf|otf|ttc|otc)$/i.test(entry.name)) found.push(full);
    }
  };
  walk('/usr/share/fonts');
  return found.sort();
}

test('the shipped and the installed fonts answer exactly the codes of a code-by-code reading', () => {
  const assets = ['embedded_vanilla.ttf', 'embedded_fallback.ttf'].map((name) => fileURLToPath(new URL(`../../app/assets/${name}`, import.meta.url)));
  const system = installedFonts();
  // Installed with the build's packages: the Nanum family and the colour emoji font.
  assert.ok(system.filter((f) => /\/nanum\/Nanum.*\.ttf$/.test(f)).length >= 4, 'Nanum fonts installed');
  assert.ok(system.some((f) => /NotoColorEmoji\.ttf$/.test(f)), 'colour emoji font installed');
  for (const file of [...assets, ...system]) {
    const bytes = fs.readFileSync(file);
    const report = {};
    const codes = parseFontCmap(bytes, report);
    assert.equal(report.complete, true, file);
    sameCodes(codes, referenceCodes(bytes), file);
  }
});
