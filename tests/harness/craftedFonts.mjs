// Hostile font files for the character-map reader, each built to about a given size in bytes.
// Each builder answers { bytes, expected }: `expected` is the exact set of code points the file's
// character maps really draw (as an array of [first, last] ranges), so a reader's answer can be
// checked for soundness as well as for speed.

const FORMAT4_WORST_LENGTH = 0xfffe;
const FORMAT4_WORST_SEGMENTS = 4096;
// the glyph array: what is left of the table after its four arrays of segments and the pad word
const FORMAT4_WORST_GLYPHS = (FORMAT4_WORST_LENGTH - 16 - 8 * FORMAT4_WORST_SEGMENTS) / 2;

function header(v, numTables) {
  v.setUint32(0, 0x00010000);
  v.setUint16(4, numTables);
}

function tableRecord(v, at, tag, offset, length) {
  for (let i = 0; i < 4; i += 1) v.setUint8(at + i, tag.charCodeAt(i));
  v.setUint32(at + 8, offset);
  v.setUint32(at + 12, length);
}

// A format 4 table filling 64 KiB with full-range segments (U+0000..U+FFFE) that all point into
// one shared glyph array of glyph 1: per segment, every code the array reaches reads an entry.
function writeWorstFormat4(v, at) {
  const segments = FORMAT4_WORST_SEGMENTS;
  const length = FORMAT4_WORST_LENGTH;
  v.setUint16(at, 4);
  v.setUint16(at + 2, length);
  v.setUint16(at + 6, 2 * segments);
  const ends = at + 14;
  const starts = ends + 2 * segments + 2;
  const ranges = starts + 4 * segments;
  for (let i = 0; i < segments; i += 1) {
    v.setUint16(ends + 2 * i, 0xfffe);
    v.setUint16(starts + 2 * i, 0);
    v.setUint16(ranges + 2 * i, 2 * (segments - i));
  }
  for (let p = ranges + 2 * segments; p + 1 < at + length; p += 2) v.setUint16(p, 1);
}

// One face, one character map, as many (3, 1) records as fit, each on its own 64 KiB format 4
// table of shared glyph arrays.
export function sharedGlyphArrayFormat4(size) {
  const tables = Math.max(1, Math.min(0xffff, Math.floor((size - 40) / (FORMAT4_WORST_LENGTH + 8))));
  const cmapAt = 28;
  const first = 4 + 8 * tables;
  const bytes = new Uint8Array(cmapAt + first + tables * FORMAT4_WORST_LENGTH);
  const v = new DataView(bytes.buffer);
  header(v, 1);
  tableRecord(v, 12, 'cmap', cmapAt, bytes.length - cmapAt);
  v.setUint16(cmapAt + 2, tables);
  for (let t = 0; t < tables; t += 1) {
    const offset = first + t * FORMAT4_WORST_LENGTH;
    v.setUint16(cmapAt + 4 + 8 * t, 3);
    v.setUint16(cmapAt + 6 + 8 * t, 1);
    v.setUint32(cmapAt + 8 + 8 * t, offset);
    writeWorstFormat4(v, cmapAt + offset);
  }
  return { bytes, expected: [[0, FORMAT4_WORST_GLYPHS - 1]] };
}

// One face whose table directory names a real character map (format 6, A..Z) first and then
// thousands of further "cmap" tables at distinct offsets, each over a region that reads as 65,535
// encoding records.
export function manyCmapTableRecords(size) {
  const region = 4 + 8 * 0xffff + 8;
  const tables = Math.max(2, Math.min(0xffff, Math.floor((size - region - 64) / 24)));
  const realAt = 12 + 16 * tables;
  const real = 4 + 8 + 10 + 2 * 26;
  const regionAt = realAt + real;
  const bytes = new Uint8Array(regionAt + 8 * tables + region);
  const v = new DataView(bytes.buffer);
  header(v, tables);
  tableRecord(v, 12, 'cmap', realAt, real);
  v.setUint16(realAt + 2, 1);
  v.setUint16(realAt + 4, 3);
  v.setUint16(realAt + 6, 1);
  v.setUint32(realAt + 8, 12);
  v.setUint16(realAt + 12, 6);
  v.setUint16(realAt + 14, 10 + 2 * 26);
  v.setUint16(realAt + 18, 0x41);
  v.setUint16(realAt + 20, 26);
  for (let i = 0; i < 26; i += 1) v.setUint16(realAt + 22 + 2 * i, 1 + i);
  for (let t = 1; t < tables; t += 1) tableRecord(v, 12 + 16 * t, 'cmap', regionAt + 8 * t, region);
  // 00 00 FF FF 00 00 00 00 repeated: read from any multiple of 8 it is a map of 65,535 records of
  // platform 0 whose subtables lie 65,535 bytes on, where the pattern reads as nothing.
  for (let p = regionAt; p + 8 <= bytes.length; p += 8) v.setUint16(p + 2, 0xffff);
  return { bytes, expected: [[0x41, 0x5a]] };
}

// One face, one character map whose first record, (3, 10), names a format 12 table of pairs of
// groups, and whose further records, (0, 4), name format 12 tables nested in it: the first group of each pair reads as
// the header of a table as long as the rest of the outer one (so together they read the outer
// groups quadratically often), the second covers a range up to U+10FFFF.
export function nestedFormat12(size) {
  const pairs = Math.max(2, Math.min(0x100000, Math.floor((size - 64) / 32)));
  const inner = Math.min(pairs, 0xfffe);
  const cmapAt = 28;
  const outerOffset = 4 + 8 * (inner + 1);
  const outerAt = cmapAt + outerOffset;
  const outerLength = 16 + 24 * pairs;
  const bytes = new Uint8Array(outerAt + outerLength);
  const v = new DataView(bytes.buffer);
  header(v, 1);
  tableRecord(v, 12, 'cmap', cmapAt, bytes.length - cmapAt);
  v.setUint16(cmapAt + 2, inner + 1);
  v.setUint16(cmapAt + 4, 3);
  v.setUint16(cmapAt + 6, 10);
  v.setUint32(cmapAt + 8, outerOffset);
  v.setUint16(outerAt, 12);
  v.setUint32(outerAt + 4, outerLength);
  v.setUint32(outerAt + 12, 2 * pairs);
  for (let k = 0; k < pairs; k += 1) {
    const h = outerAt + 16 + 24 * k;
    const groups = Math.max(0, 2 * (pairs - k) - 2);
    v.setUint32(h, 0x000c0000); // format 12 as a header; past U+10FFFF as a group
    v.setUint32(h + 4, 16 + 12 * groups);
    v.setUint32(h + 12, groups); // as a group: the first code
    v.setUint32(h + 16, 0x10ffff);
    v.setUint32(h + 20, 1);
    if (k < inner) {
      v.setUint16(cmapAt + 12 + 8 * k, 0);
      v.setUint16(cmapAt + 14 + 8 * k, 4);
      v.setUint32(cmapAt + 16 + 8 * k, h - cmapAt);
    }
  }
  // The inner tables' groups, read 4 bytes out of step, are [0x10FFFF, 1, ...] and [n, 0, ...]:
  // the first covers U+10FFFF where the glyph word is at least 0x10FFFF, which it is not here.
  return { bytes, expected: [[0, 0x10ffff]] };
}

// A collection whose first face is real (format 6, A..Z) and whose further faces are directories
// overlapping one region of table records, none of them a character map: every face reads the
// whole region.
export function overlappingFaces(size) {
  const faces = Math.max(2, Math.min(4096, Math.floor(size / 40)));
  const tables = Math.max(1, Math.min(0xffff, Math.floor((size - 20 * faces - 200) / 16)));
  const realAt = 12 + 4 * faces;
  const realCmapAt = realAt + 28;
  const real = 4 + 8 + 10 + 2 * 26;
  const regionAt = realCmapAt + real;
  const bytes = new Uint8Array(regionAt + 16 * faces + 16 * tables + 16);
  const v = new DataView(bytes.buffer);
  v.setUint32(0, 0x74746366);
  v.setUint32(4, 0x00010000);
  v.setUint32(8, faces);
  v.setUint32(12, realAt);
  header(new DataView(bytes.buffer, realAt), 1);
  tableRecord(v, realAt + 12, 'cmap', realCmapAt, real);
  v.setUint16(realCmapAt + 2, 1);
  v.setUint16(realCmapAt + 4, 3);
  v.setUint16(realCmapAt + 6, 1);
  v.setUint32(realCmapAt + 8, 12);
  v.setUint16(realCmapAt + 12, 6);
  v.setUint16(realCmapAt + 14, 10 + 2 * 26);
  v.setUint16(realCmapAt + 18, 0x41);
  v.setUint16(realCmapAt + 20, 26);
  for (let i = 0; i < 26; i += 1) v.setUint16(realCmapAt + 22 + 2 * i, 1 + i);
  for (let f = 1; f < faces; f += 1) v.setUint32(12 + 4 * f, regionAt + 16 * f);
  // Every record: tag "zzzz", a checksum whose high half (read as a face header) counts `tables`
  // tables, offset 0, length "zzzz"; read 12 bytes out of step it is still no character map.
  for (let p = regionAt; p + 16 <= bytes.length; p += 16) {
    v.setUint32(p, 0x7a7a7a7a);
    v.setUint16(p + 4, tables);
    v.setUint32(p + 12, 0x7a7a7a7a);
  }
  return { bytes, expected: [[0x41, 0x5a]] };
}

// A collection of 4,096 faces, each naming a character map of its own, each map naming four
// format 4 tables of its own: one-segment tables whose headers lie 24 bytes apart in front of one
// shared glyph array of 64 KiB (twelve such blocks), so every table reads up to 32,000 entries of
// the same array. Padded with zeros to `size`.
export function manyFacesSharedGlyphArrays(size) {
  const faces = 4096;
  const blocks = 12;
  const headersPerBlock = 1365;
  const headerBytes = 24 * headersPerBlock;
  const glyphWords = 0x8000;
  const blockBytes = headerBytes + 2 * glyphWords;
  const directoryAt = 12 + 4 * faces;
  const mapsAt = directoryAt + 28 * faces;
  const blocksAt = mapsAt + 36 * faces;
  const bytes = new Uint8Array(Math.max(size, blocksAt + blocks * blockBytes));
  const v = new DataView(bytes.buffer);
  v.setUint32(0, 0x74746366);
  v.setUint32(4, 0x00010000);
  v.setUint32(8, faces);
  let reach = 0;
  const headerAt = (n) => blocksAt + Math.floor(n / headersPerBlock) * blockBytes + 24 * (n % headersPerBlock);
  for (let b = 0; b < blocks; b += 1) {
    const glyphsAt = blocksAt + b * blockBytes + headerBytes;
    for (let w = 0; w < glyphWords; w += 1) v.setUint16(glyphsAt + 2 * w, 1);
    for (let j = 0; j < headersPerBlock; j += 1) {
      const h = headerAt(b * headersPerBlock + j);
      const length = Math.min(0xfffe, glyphsAt + 2 * glyphWords - h);
      v.setUint16(h, 4);
      v.setUint16(h + 2, length);
      v.setUint16(h + 6, 2);
      v.setUint16(h + 14, 0xfffe);
      v.setUint16(h + 22, glyphsAt - (h + 22));
      reach = Math.max(reach, Math.floor((h + length - glyphsAt) / 2));
    }
  }
  for (let f = 0; f < faces; f += 1) {
    const face = directoryAt + 28 * f;
    const map = mapsAt + 36 * f;
    v.setUint32(12 + 4 * f, face);
    header(new DataView(bytes.buffer, face), 1);
    tableRecord(v, face + 12, 'cmap', map, 36);
    v.setUint16(map + 2, 4);
    for (let r = 0; r < 4; r += 1) {
      v.setUint16(map + 4 + 8 * r, 3);
      v.setUint16(map + 6 + 8 * r, 1);
      v.setUint32(map + 8 + 8 * r, headerAt((4 * f + r) % (blocks * headersPerBlock)) - map);
    }
  }
  return { bytes, expected: [[0, reach - 1]] };
}

// A collection of up to 4,096 faces, each naming a character map at its own offset in one region
// that reads, from any multiple of 8, as a map of 65,535 Unicode records (as in
// manyCmapTableRecords): every face's map asks for 65,535 records to be weighed.
export function manyFacesManyRecords(size) {
  const region = 4 + 8 * 0xffff + 8;
  const faces = Math.max(2, Math.min(4096, Math.floor((size - region) / 36)));
  const directoryAt = 12 + 4 * faces;
  const regionAt = directoryAt + 28 * faces;
  const bytes = new Uint8Array(Math.max(size, regionAt + 8 * faces + region));
  const v = new DataView(bytes.buffer);
  v.setUint32(0, 0x74746366);
  v.setUint32(4, 0x00010000);
  v.setUint32(8, faces);
  for (let f = 0; f < faces; f += 1) {
    const face = directoryAt + 28 * f;
    v.setUint32(12 + 4 * f, face);
    header(new DataView(bytes.buffer, face), 1);
    tableRecord(v, face + 12, 'cmap', regionAt + 8 * f, region);
  }
  for (let p = regionAt; p + 8 <= bytes.length; p += 8) v.setUint16(p + 2, 0xffff);
  return { bytes, expected: [] };
}

// Counts and lengths that claim more than the file holds: a format 12 table claiming twice its
// groups, a format 4 table running past the end, a format 10 count past its length, a table
// directory and a map count past the file; only a format 6 table (A..Z) is whole. Padded with
// zeros to `size`.
export function lyingLengths(size) {
  const cmapAt = 28;
  const records = 4;
  const f6 = 4 + 8 * records;
  const f12 = f6 + 10 + 2 * 26;
  const groups = Math.max(1, Math.floor((size - 200) / 12));
  const f10 = f12 + 16 + 12 * groups;
  const f4 = f10 + 20;
  const bytes = new Uint8Array(cmapAt + f4 + 40);
  const v = new DataView(bytes.buffer);
  header(v, 1);
  tableRecord(v, 12, 'cmap', cmapAt, 0xffffffff);
  v.setUint16(cmapAt + 2, records);
  [[0, 3, f6], [3, 10, f12], [0, 4, f10], [3, 1, f4]].forEach(([p, e, o], i) => {
    v.setUint16(cmapAt + 4 + 8 * i, p);
    v.setUint16(cmapAt + 6 + 8 * i, e);
    v.setUint32(cmapAt + 8 + 8 * i, o);
  });
  let at = cmapAt + f6;
  v.setUint16(at, 6);
  v.setUint16(at + 2, 10 + 2 * 26);
  v.setUint16(at + 6, 0x41);
  v.setUint16(at + 8, 26);
  for (let i = 0; i < 26; i += 1) v.setUint16(at + 10 + 2 * i, 1 + i);
  at = cmapAt + f12;
  v.setUint16(at, 12);
  v.setUint32(at + 4, 16 + 24 * groups);
  v.setUint32(at + 12, 2 * groups);
  for (let g = 0; g < groups; g += 1) {
    v.setUint32(at + 16 + 12 * g + 4, 0x10ffff);
    v.setUint32(at + 16 + 12 * g + 8, 1);
  }
  at = cmapAt + f10;
  v.setUint16(at, 10);
  v.setUint32(at + 4, 20);
  v.setUint32(at + 12, 0x100);
  v.setUint32(at + 16, 0x10000);
  at = cmapAt + f4;
  v.setUint16(at, 4);
  v.setUint16(at + 2, 0xfff0);
  v.setUint16(at + 6, 2);
  return { bytes, expected: [[0x41, 0x5a]] };
}

export const CRAFTED = [
  ['format 4 segments sharing one glyph array', sharedGlyphArrayFormat4],
  ['thousands of table records naming distinct character maps', manyCmapTableRecords],
  ['format 12 tables nested in one of huge groups', nestedFormat12],
  ['a collection of faces overlapping one table directory', overlappingFaces],
  ['a collection of faces whose format 4 tables share glyph arrays', manyFacesSharedGlyphArrays],
  ['a collection of faces whose maps each list 65,535 records', manyFacesManyRecords],
  ['counts and lengths past the end of the file', lyingLengths],
];
