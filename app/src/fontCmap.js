// Which code points a font draws: reads the character maps of a font file (or of every face of a
// collection) and answers the code points that map to a glyph other than glyph 0.
//
// The reader is built for hostile files, whose counts and offsets can make every structure be
// read many times over. Every read is bounds-checked and a damaged subtable is dropped alone. A
// face reads its first character map only, and of that the few best Unicode subtables, each
// once. A format 4 table gives each code to the first segment whose end reaches it, as a lookup
// does, so its segments cannot read one glyph array over and over. Runs of codes enter as ranges
// into one difference array. Over all that, every loop draws its steps from one budget that grows
// with the file's size: a file whose structures ask for more stops there and answers what it read.
import { readFontFileDataUrl } from './fileApi.js';
import { BUILTIN_FONT_SOURCE, BUILTIN_FALLBACK_FONT_SOURCE, getFontSource, getFontCssFamily, listSystemFontEntries } from './fontService.js';

const MAX_CODE_POINT = 0x10ffff;
const MAX_COLLECTION_FACES = 4096;
const MAX_FORMAT10_COUNT = 0x110000;
const MAX_GROUPS = 0x200000;
// A real character map keeps one or two Unicode subtables (a BMP one and a full one); a few more
// leave room for odd but honest fonts.
const MAX_SUBTABLES_PER_MAP = 4;
// Of each encoding rank, the first few distinct subtable offsets are weighed.
const CANDIDATES_PER_RANK = 8;
// Steps of work per byte of the file, plus a floor for small files. A sound font reads each of
// its structures once, well under one step per byte; a step takes up to about 10 ns in the page's
// engine, so no file costs more than a few tens of milliseconds per MiB.
const WORK_PER_BYTE = 2;
const WORK_FLOOR = 1 << 20;

const BUILTIN_ASSETS = {
  [BUILTIN_FONT_SOURCE]: { key: 'builtin:vanilla', file: 'embedded_vanilla.ttf', failure: 'built-in font load failed (' },
  [BUILTIN_FALLBACK_FONT_SOURCE]: { key: 'builtin:fallback', file: 'embedded_fallback.ttf', failure: 'built-in fallback font load failed (' },
};

const readings = new Map();

// ---- the work budget ------------------------------------------------------------------------

function makeBudget(byteLength) {
  return { left: WORK_PER_BYTE * byteLength + WORK_FLOOR, used: 0, complete: true };
}

// Grants up to `steps` steps of a loop; a loop granted fewer stops early and the reading is
// marked incomplete.
function take(budget, steps) {
  const granted = Math.max(0, Math.min(steps, budget.left));
  budget.left -= granted;
  budget.used += granted;
  if (granted < steps) budget.complete = false;
  return granted;
}

// ---- coverage as a difference array ---------------------------------------------------------

function makeCoverage() {
  return new Int32Array(MAX_CODE_POINT + 2);
}

function addRange(coverage, first, last) {
  const a = Math.max(0, first);
  const b = Math.min(MAX_CODE_POINT, last);
  if (a > b) return;
  coverage[a] += 1;
  coverage[b + 1] -= 1;
}

function addCode(coverage, code) {
  if (code >= 0 && code <= MAX_CODE_POINT) {
    coverage[code] += 1;
    coverage[code + 1] -= 1;
  }
}

// Valid code points only: no surrogates, no U+FFFF.
function coveredCodes(coverage) {
  const out = [];
  let depth = 0;
  for (let code = 0; code <= MAX_CODE_POINT; code += 1) {
    depth += coverage[code];
    if (depth > 0 && code !== 0xffff && (code < 0xd800 || code > 0xdfff)) out.push(code);
  }
  return out;
}

// ---- subtables ------------------------------------------------------------------------------

function fits(view, offset, size) {
  return offset >= 0 && size >= 0 && offset + size <= view.byteLength;
}

function readFormat0(view, at, coverage, budget) {
  const length = view.getUint16(at + 2);
  if (length < 262 || !fits(view, at, length)) return;
  const count = take(budget, 256);
  for (let code = 0; code < count; code += 1) if (view.getUint8(at + 6 + code) !== 0) addCode(coverage, code);
}

function readFormat4(view, at, coverage, budget) {
  const length = view.getUint16(at + 2);
  if (length < 16 || !fits(view, at, length)) return;
  const segX2 = view.getUint16(at + 6);
  const segCount = segX2 >> 1;
  if (segCount === 0 || 16 + 4 * segX2 > length) return;
  const end = at + length;
  const ends = at + 14;
  const starts = ends + segX2 + 2;
  const deltas = starts + segX2;
  const rangeOffsets = deltas + segX2;
  const segments = take(budget, segCount);
  // Codes below `next` belong to an earlier segment (a lookup takes the first segment whose end
  // reaches the code), so each code is read at most once however the segments overlap.
  let next = 0;
  for (let i = 0; i < segments && next <= 0xffff; i += 1) {
    const last = view.getUint16(ends + 2 * i);
    if (last < next) continue;
    const segmentStart = view.getUint16(starts + 2 * i);
    const first = Math.max(next, segmentStart);
    next = last + 1;
    if (first > last) continue;
    const delta = view.getInt16(deltas + 2 * i);
    const wordAt = rangeOffsets + 2 * i;
    const rangeOffset = view.getUint16(wordAt);
    if (rangeOffset === 0) {
      // Every code maps to (code + delta) mod 65536: only the one that lands on glyph 0 is left out.
      const zero = (((-delta) % 65536) + 65536) % 65536;
      if (zero >= first && zero <= last) {
        addRange(coverage, first, zero - 1);
        addRange(coverage, zero + 1, last);
      } else {
        addRange(coverage, first, last);
      }
      continue;
    }
    // The entry of code c lies at base + 2 (c - segmentStart); codes whose entry would lie past
    // the subtable are left out, so the loop stops there.
    const base = wordAt + rangeOffset;
    const from = first - segmentStart;
    const to = Math.min(last - segmentStart + 1, Math.floor((end - base) / 2));
    const count = take(budget, Math.max(0, to - from));
    for (let k = from; k < from + count; k += 1) {
      const id = view.getUint16(base + 2 * k);
      if (id !== 0 && (id + delta) % 65536 !== 0) addCode(coverage, segmentStart + k);
    }
  }
}

function readFormat6(view, at, coverage, budget) {
  const length = view.getUint16(at + 2);
  if (length < 10 || !fits(view, at, length)) return;
  const first = view.getUint16(at + 6);
  const count = view.getUint16(at + 8);
  if (10 + 2 * count > length) return;
  const readable = take(budget, count);
  for (let i = 0; i < readable; i += 1) if (view.getUint16(at + 10 + 2 * i) !== 0) addCode(coverage, first + i);
}

function readFormat10(view, at, coverage, budget) {
  const length = view.getUint32(at + 4);
  if (length < 20 || !fits(view, at, length)) return;
  const first = view.getUint32(at + 12);
  const count = view.getUint32(at + 16);
  if (count > MAX_FORMAT10_COUNT || 20 + 2 * count > length) return;
  const readable = take(budget, Math.min(count, Math.max(0, MAX_CODE_POINT - first + 1)));
  for (let i = 0; i < readable; i += 1) if (view.getUint16(at + 20 + 2 * i) !== 0) addCode(coverage, first + i);
}

function readGroups(view, at, coverage, budget, oneGlyphPerGroup) {
  const length = view.getUint32(at + 4);
  if (length < 16 || !fits(view, at, length)) return;
  const groups = view.getUint32(at + 12);
  if (groups > MAX_GROUPS || 16 + 12 * groups > length) return;
  const readable = take(budget, groups);
  for (let i = 0; i < readable; i += 1) {
    const g = at + 16 + 12 * i;
    const first = view.getUint32(g);
    const last = view.getUint32(g + 4);
    const glyph = view.getUint32(g + 8);
    if (first > last || first > MAX_CODE_POINT) continue;
    if (oneGlyphPerGroup) {
      if (glyph !== 0) addRange(coverage, first, last);
    } else {
      // glyph + (code - first) is 0 only for the group's first code when it starts at glyph 0.
      addRange(coverage, glyph === 0 ? first + 1 : first, last);
    }
  }
}

const SUBTABLE_READERS = {
  0: readFormat0,
  4: readFormat4,
  6: readFormat6,
  10: readFormat10,
  12: (view, at, coverage, budget) => readGroups(view, at, coverage, budget, false),
  13: (view, at, coverage, budget) => readGroups(view, at, coverage, budget, true),
};

// The order in which a text engine picks a Unicode subtable: full repertoire first, then BMP;
// -1 for an encoding that is not Unicode.
const PLATFORM0_RANKS = [7, 6, 5, 4, 2, 8, 1];
const RANKS = 9;

function encodingRank(platform, encoding) {
  if (platform === 3) return encoding === 10 ? 0 : encoding === 1 ? 3 : -1;
  if (platform !== 0) return -1;
  return encoding < PLATFORM0_RANKS.length ? PLATFORM0_RANKS[encoding] : 8;
}

// ---- tables and faces -----------------------------------------------------------------------

function readCharacterMap(view, at, coverage, budget, seen) {
  if (!fits(view, at, 4)) return;
  const count = view.getUint16(at + 2);
  if (!fits(view, at + 4, 8 * count)) return;
  seen.mapsRead += 1;
  // An encoding record is weighed (read, ranked, compared): the costliest thing a step does, so
  // it counts as four.
  const records = take(budget, 4 * count) >> 2;
  // The first few distinct subtable offsets of each rank, in record order: a record costs a few
  // reads and compares however many there are (a real map has one or two per rank).
  const byRank = [];
  for (let r = 0; r < RANKS; r += 1) byRank.push([]);
  for (let i = 0; i < records; i += 1) {
    const record = at + 4 + 8 * i;
    const rank = encodingRank(view.getUint16(record), view.getUint16(record + 2));
    if (rank < 0) continue;
    const bucket = byRank[rank];
    if (bucket.length >= CANDIDATES_PER_RANK) continue;
    const sub = at + view.getUint32(record + 4);
    if (sub !== bucket[bucket.length - 1] && !bucket.includes(sub)) bucket.push(sub);
  }
  let read = 0;
  for (const sub of [].concat(...byRank)) {
    if (read >= MAX_SUBTABLES_PER_MAP) break;
    if (!fits(view, sub, 2) || seen.subtables.has(sub)) continue;
    seen.subtables.add(sub);
    const reader = SUBTABLE_READERS[view.getUint16(sub)];
    if (!reader) continue;
    read += 1;
    try {
      reader(view, sub, coverage, budget);
    } catch {
      // a read out of bounds drops this subtable; what it added so far stays
    }
  }
}

function readFace(view, at, coverage, budget, seen) {
  if (seen.faces.has(at)) return;
  seen.faces.add(at);
  if (!fits(view, at, 12)) return;
  const tables = view.getUint16(at + 4);
  if (!fits(view, at + 12, 16 * tables)) return;
  const readable = take(budget, tables);
  for (let i = 0; i < readable; i += 1) {
    const record = at + 12 + 16 * i;
    if (view.getUint32(record) !== 0x636d6170) continue; // "cmap"
    // A face has one character map; a second record of the tag is not read.
    const offset = view.getUint32(record + 8);
    if (!seen.maps.has(offset)) {
      seen.maps.add(offset);
      readCharacterMap(view, offset, coverage, budget, seen);
    }
    return;
  }
}

function toView(buffer) {
  if (buffer instanceof ArrayBuffer) return new DataView(buffer);
  if (ArrayBuffer.isView(buffer)) return new DataView(buffer.buffer, buffer.byteOffset, buffer.byteLength);
  return null;
}

// `report`, when given, receives `work` (the steps spent), `complete` (false when the file's
// structures asked for more than its size allows and the reading stopped early) and `maps` (how
// many character maps were found whole enough to read).
export function parseFontCmap(buffer, report) {
  const view = toView(buffer);
  if (!view || view.byteLength < 12) throw new Error('invalid font data');
  const coverage = makeCoverage();
  const budget = makeBudget(view.byteLength);
  const seen = { faces: new Set(), maps: new Set(), subtables: new Set(), mapsRead: 0 };
  if (view.getUint32(0) === 0x74746366) {
    // "ttcf"
    const faces = view.getUint32(8);
    if (faces === 0 || faces > MAX_COLLECTION_FACES || !fits(view, 12, 4 * faces)) throw new Error('invalid font collection');
    const readable = take(budget, faces);
    for (let i = 0; i < readable; i += 1) readFace(view, view.getUint32(12 + 4 * i), coverage, budget, seen);
  } else {
    readFace(view, 0, coverage, budget, seen);
  }
  if (report && typeof report === 'object') {
    report.work = budget.used;
    report.complete = budget.complete;
    report.maps = seen.mapsRead;
  }
  return coveredCodes(coverage);
}

// ---- font bytes -----------------------------------------------------------------------------

export function dataUrlToBytes(url) {
  const textUrl = String(url === undefined || url === null ? '' : url);
  const comma = textUrl.indexOf(',');
  if (comma < 0) throw new Error('invalid font data url');
  const head = textUrl.slice(0, comma);
  const body = textUrl.slice(comma + 1);
  if (/;base64/i.test(head)) {
    const binary = atob(body);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }
  return new TextEncoder().encode(decodeURIComponent(body));
}

export function formatCodeHex(code) {
  return code.toString(16).toUpperCase().padStart(4, '0');
}

async function fetchBuiltin(asset) {
  const response = await fetch(new URL(`../assets/${asset.file}`, import.meta.url), { cache: 'force-cache' });
  if (!response.ok) throw new Error(`${asset.failure}${response.status})`);
  return new Uint8Array(await response.arrayBuffer());
}

const trimmedLower = (value) => String(value === undefined || value === null ? '' : value).trim().toLowerCase();

async function lookUpSystemPath(entry) {
  const rows = await listSystemFontEntries();
  const file = trimmedLower(entry.fileName);
  const family = entry.familyName;
  const cssFamily = getFontCssFamily(entry);
  // The file name and the listed name belong to one file; the drawn family may be shared by several.
  const withPath = rows.filter((r) => r.path);
  const row =
    (file && withPath.find((r) => trimmedLower(r.fileName) === file)) ||
    (family && withPath.find((r) => r.familyName === family)) ||
    withPath.find((r) => r.cssFamily === cssFamily);
  return row ? row.path : '';
}

async function readCodes(entry, path) {
  const source = getFontSource(entry);
  const asset = BUILTIN_ASSETS[source];
  let bytes;
  if (asset) {
    bytes = await fetchBuiltin(asset);
  } else {
    if (!path) throw new Error('font file path unavailable');
    bytes = dataUrlToBytes(await readFontFileDataUrl(path));
  }
  const report = {};
  const codes = parseFontCmap(bytes, report);
  // A file without a readable character map is no font (or a damaged one): say so rather than
  // answer that it draws nothing.
  if (!report.maps) throw new Error('no character map in the font file');
  return { codes: Uint32Array.from(codes), complete: report.complete };
}

// The code points a font draws, ascending, as numbers (a font that draws every code point costs a
// typed array rather than a million texts): { codes, complete }, `complete` false when the file's
// character maps asked for more work than its size allows and only part of them was read.
export async function loadFontCoverage(entry) {
  const e = entry && typeof entry === 'object' ? entry : {};
  const source = getFontSource(e);
  const asset = BUILTIN_ASSETS[source];
  let path = String(e.path === undefined || e.path === null ? '' : e.path).trim();
  if (!asset && !path) path = await lookUpSystemPath(e);
  const key = asset ? asset.key : `${e.source || 'system'}:${path.toLowerCase()}`;
  let reading = readings.get(key);
  if (!reading) {
    reading = readCodes(e, path);
    readings.set(key, reading);
    reading.catch(() => {
      if (readings.get(key) === reading) readings.delete(key);
    });
  }
  const { codes, complete } = await reading;
  return { codes: codes.slice(), complete };
}

// The code points as hexadecimal texts ("00A0").
export async function loadFontCmapCodes(entry) {
  return Array.from((await loadFontCoverage(entry)).codes, formatCodeHex);
}
