// Colour runs of the editor window's raw piece, parsed in chunks of lines that are kept from the
// previous paint: a key changes one chunk, and a moved window shares most of its chunks with the
// last one. The result is exactly the runs of one parse of the inherited code and the piece.
import { scanFragmentColorRuns } from '../rawCodeModel.js';

const CH_Y = 0xff;
const CH_C = 0x63;

// A cut follows about one line in 32, chosen by the line's own content so that an edit elsewhere
// or a moved window keeps the other cuts where they were; a long stretch without one is cut anyway.
const CUT_MASK = 31;
const CHUNK_MAX_UNITS = 4096;
const HASHED_TAIL_UNITS = 24;

function lineChoosesCut(piece, lineStart, lineFeed) {
  let h = (lineFeed - lineStart) | 0;
  for (let i = Math.max(lineStart, lineFeed - HASHED_TAIL_UNITS); i < lineFeed; i += 1) {
    h = Math.imul(h ^ piece.charCodeAt(i), 16777619);
  }
  return ((h >>> 11) & CUT_MASK) === 0;
}

// A line feed right after "ÿc" may be that colour code's key; the piece is never cut there.
function lineFeedStandsAlone(piece, lineFeed) {
  return !(lineFeed >= 2 && piece.charCodeAt(lineFeed - 2) === CH_Y && piece.charCodeAt(lineFeed - 1) === CH_C);
}

// Offsets after which the piece is cut (each just after a line feed that is a token by itself).
export function windowChunkEnds(piece) {
  const ends = [];
  let chunkStart = 0;
  let lineStart = 0;
  for (let lf = piece.indexOf('\n'); lf !== -1; lf = piece.indexOf('\n', lf + 1)) {
    if (lineFeedStandsAlone(piece, lf)
      && (lineChoosesCut(piece, lineStart, lf) || lf + 1 - chunkStart >= CHUNK_MAX_UNITS)) {
      ends.push(lf + 1);
      chunkStart = lf + 1;
    }
    lineStart = lf + 1;
  }
  if (chunkStart < piece.length) ends.push(piece.length);
  return ends;
}

function parseChunk(color, raw) {
  const scanned = scanFragmentColorRuns(color + raw, color);
  const text = scanned.visibleText;
  return {
    runs: scanned.colorRuns.map((run) => ({ color: run.color, text: text.slice(run.visibleStart, run.visibleEnd) })),
    endColor: scanned.endColor,
  };
}

// inherited: the colour code in effect before the piece; previous: the `chunks` of the last call.
// Returns { runs: [{color, text}], chunks }.
export function windowColorRuns(inherited, piece, previous = null) {
  const known = previous instanceof Map ? previous : null;
  const chunks = new Map();
  const runs = [];
  let color = String(inherited);
  let from = 0;
  const text = String(piece ?? '');
  for (const end of windowChunkEnds(text)) {
    const raw = text.slice(from, end);
    const key = `${color.length}:${color}${raw}`;
    let chunk = chunks.get(key) || (known && known.get(key));
    if (!chunk) chunk = parseChunk(color, raw);
    chunks.set(key, chunk);
    chunk.runs.forEach((run, i) => {
      const last = runs[runs.length - 1];
      // a run goes on over a cut while the colour stays (as in one parse of the whole piece)
      if (i === 0 && last && last.color === run.color) runs[runs.length - 1] = { color: run.color, text: last.text + run.text };
      else runs.push(run);
    });
    color = chunk.endColor;
    from = end;
  }
  return { runs, chunks };
}

export const WINDOW_RUN_CHUNK_LIMIT = CHUNK_MAX_UNITS;
