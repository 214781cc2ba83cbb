// Small synthetic font files for the character-map reader: one face (or a collection) whose only
// table is a character map with the given subtables.

class Writer {
  constructor() {
    this.bytes = [];
  }
  u8(v) {
    this.bytes.push(v & 0xff);
    return this;
  }
  u16(v) {
    return this.u8(v >> 8).u8(v);
  }
  u32(v) {
    return this.u16(Math.floor(v / 0x10000)).u16(v);
  }
  tag(t) {
    for (const ch of t) this.u8(ch.charCodeAt(0));
    return this;
  }
  append(bytes) {
    for (const b of bytes) this.bytes.push(b);
    return this;
  }
  get length() {
    return this.bytes.length;
  }
  result() {
    return Uint8Array.from(this.bytes);
  }
}

export function format0(glyphs) {
  const w = new Writer().u16(0).u16(262).u16(0);
  for (let i = 0; i < 256; i += 1) w.u8(glyphs[i] || 0);
  return w.result();
}

// segments: { start, end, delta, glyphs } where glyphs (an array) makes a glyph-array segment.
export function format4(segments, { cutGlyphArray = 0 } = {}) {
  const segs = segments.concat([{ start: 0xffff, end: 0xffff, delta: 1 }]);
  const n = segs.length;
  const arraysEnd = 16 + 8 * n;
  const glyphWords = [];
  const rangeOffsets = segs.map((s, i) => {
    if (!s.glyphs) return 0;
    const wordAt = 16 + 6 * n + 2 * i;
    const offset = arraysEnd + 2 * glyphWords.length - wordAt;
    glyphWords.push(...s.glyphs);
    return offset;
  });
  const length = arraysEnd + 2 * glyphWords.length - cutGlyphArray;
  const w = new Writer().u16(4).u16(length).u16(0).u16(2 * n).u16(0).u16(0).u16(0);
  segs.forEach((s) => w.u16(s.end));
  w.u16(0);
  segs.forEach((s) => w.u16(s.start));
  segs.forEach((s) => w.u16(s.delta || 0));
  rangeOffsets.forEach((o) => w.u16(o));
  glyphWords.forEach((g) => w.u16(g));
  return w.result().slice(0, length);
}

export function format6(first, glyphs) {
  const w = new Writer().u16(6).u16(10 + 2 * glyphs.length).u16(0).u16(first).u16(glyphs.length);
  glyphs.forEach((g) => w.u16(g));
  return w.result();
}

export function format10(first, glyphs) {
  const w = new Writer().u16(10).u16(0).u32(20 + 2 * glyphs.length).u32(0).u32(first).u32(glyphs.length);
  glyphs.forEach((g) => w.u16(g));
  return w.result();
}

// groups: [start, end, glyph]
export function groupsTable(format, groups) {
  const w = new Writer().u16(format).u16(0).u32(16 + 12 * groups.length).u32(0).u32(groups.length);
  for (const [start, end, glyph] of groups) w.u32(start).u32(end).u32(glyph);
  return w.result();
}

// records: [platform, encoding, subtableIndex]; the subtables are laid out in order.
export function characterMap(subtables, records) {
  const headerSize = 4 + 8 * records.length;
  const offsets = [];
  let at = headerSize;
  for (const s of subtables) {
    offsets.push(at);
    at += s.length;
  }
  const w = new Writer().u16(0).u16(records.length);
  for (const [platform, encoding, index] of records) w.u16(platform).u16(encoding).u32(offsets[index]);
  subtables.forEach((s) => w.append(s));
  return w.result();
}

function faceAt(offset, cmap) {
  // Offset table, one table record, then the character map right after it.
  const cmapAt = offset + 12 + 16;
  const w = new Writer().u32(0x00010000).u16(1).u16(16).u16(0).u16(0);
  w.tag('cmap').u32(0).u32(cmapAt).u32(cmap.length);
  w.append(cmap);
  return w.result();
}

export function font(cmap) {
  return faceAt(0, cmap);
}

export function collection(cmaps) {
  const headerSize = 12 + 4 * cmaps.length;
  const w = new Writer().tag('ttcf').u32(0x00010000).u32(cmaps.length);
  const faces = [];
  let at = headerSize;
  for (const cmap of cmaps) {
    const face = faceAt(at, cmap);
    faces.push(face);
    w.u32(at);
    at += face.length;
  }
  faces.forEach((f) => w.append(f));
  return w.result();
}

export const windowsBmp = (index = 0) => [3, 1, index];
