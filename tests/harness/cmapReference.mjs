// A reference reading of a sound font's character maps, code by code: every Unicode subtable of
// every character map of every face, each code's glyph looked up the way a text engine does
// (format 4 by a binary search over the segment ends). Far too slow for hostile files; for real
// fonts it is the answer the page's reader must give.

const isUnicode = (platform, encoding) => platform === 0 || (platform === 3 && (encoding === 1 || encoding === 10));

function readSubtable(v, at, mark) {
  const format = v.getUint16(at);
  if (format === 0) {
    for (let c = 0; c < 256; c += 1) if (v.getUint8(at + 6 + c)) mark(c);
  } else if (format === 4) {
    const end = at + v.getUint16(at + 2);
    const n = v.getUint16(at + 6) / 2;
    const ends = at + 14;
    const starts = ends + 2 * n + 2;
    const deltas = starts + 2 * n;
    const ranges = deltas + 2 * n;
    for (let c = 0; c <= 0xffff; c += 1) {
      let low = 0;
      let high = n - 1;
      while (low < high) {
        const mid = (low + high) >> 1;
        if (v.getUint16(ends + 2 * mid) < c) low = mid + 1;
        else high = mid;
      }
      const start = v.getUint16(starts + 2 * low);
      if (v.getUint16(ends + 2 * low) < c || start > c) continue;
      const delta = v.getUint16(deltas + 2 * low);
      const range = v.getUint16(ranges + 2 * low);
      let glyph;
      if (range === 0) glyph = (c + delta) & 0xffff;
      else {
        const entry = ranges + 2 * low + range + 2 * (c - start);
        glyph = entry + 2 <= end ? v.getUint16(entry) : 0;
        if (glyph) glyph = (glyph + delta) & 0xffff;
      }
      if (glyph) mark(c);
    }
  } else if (format === 6 || format === 10) {
    const wide = format === 10;
    const first = wide ? v.getUint32(at + 12) : v.getUint16(at + 6);
    const count = wide ? v.getUint32(at + 16) : v.getUint16(at + 8);
    const glyphs = at + (wide ? 20 : 10);
    for (let i = 0; i < count; i += 1) if (v.getUint16(glyphs + 2 * i)) mark(first + i);
  } else if (format === 12 || format === 13) {
    const groups = v.getUint32(at + 12);
    for (let i = 0; i < groups; i += 1) {
      const g = at + 16 + 12 * i;
      const first = v.getUint32(g);
      const last = Math.min(v.getUint32(g + 4), 0x10ffff);
      const glyph = v.getUint32(g + 8);
      for (let c = first; c <= last; c += 1) if (format === 13 ? glyph : glyph + (c - first)) mark(c);
    }
  }
}

function readFace(v, at, mark) {
  const tables = v.getUint16(at + 4);
  for (let t = 0; t < tables; t += 1) {
    const record = at + 12 + 16 * t;
    if (v.getUint32(record) !== 0x636d6170) continue;
    const cmap = v.getUint32(record + 8);
    const count = v.getUint16(cmap + 2);
    for (let r = 0; r < count; r += 1) {
      const rec = cmap + 4 + 8 * r;
      if (isUnicode(v.getUint16(rec), v.getUint16(rec + 2))) readSubtable(v, cmap + v.getUint32(rec + 4), mark);
    }
  }
}

export function referenceCodes(bytes) {
  const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const covered = new Uint8Array(0x110000);
  const mark = (c) => {
    if (c <= 0x10ffff) covered[c] = 1;
  };
  if (v.getUint32(0) === 0x74746366) {
    const faces = v.getUint32(8);
    for (let i = 0; i < faces; i += 1) readFace(v, v.getUint32(12 + 4 * i), mark);
  } else {
    readFace(v, 0, mark);
  }
  const out = [];
  for (let c = 0; c <= 0x10ffff; c += 1) if (covered[c] && c !== 0xffff && (c < 0xd800 || c > 0xdfff)) out.push(c);
  return out;
}
