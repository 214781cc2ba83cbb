// The whole-text paint's lines as the colour layer keeps them between paints, and their patch from
// a document change record: where each line starts in the raw code, the colour in force there and
// how many of the text's colour runs it adds. A key then parses the lines around its change only,
// and the lines after them as far as the colour in force differs from before; the lines it gives
// are those a parse of the whole text gives there.
import { parseNormalized, colorAtIn } from '../rawCodeModel/parse.js';
import { DEFAULT_COLOR_CODE } from '../colorPalette.js';
import { lineOfOffset } from '../largeEditorViewport.js';

// A unit reads the next five at most (an escape is six units long): a change can make another
// token of the units up to this many before it.
const TOKEN_REACH = 6;
// A longer stretch to parse again is painted from the whole text.
const PATCH_MAX_UNITS = 32768;

// The lines of a parse (`offset`: units of a colour code put in front of the text, `color` the
// colour in force at its start, `rawStart` where it stands in the raw code, `first` whether its
// first line is the text's first). Returns { lines: [[{text, hex}]], starts, colors, weights }
// with one entry per line that shows a unit (the empty line after a last line feed shows none).
// A line's weight: its colour runs less the one it continues from the line before.
export function paintedLines(model, { offset = 0, color = DEFAULT_COLOR_CODE, rawStart = 0, first = true } = {}, resolve) {
  const text = model.visibleText;
  const index = model.lineIndex;
  let count = index.length;
  if (count && index[count - 1].visibleOffset >= text.length) count -= 1;
  const lines = new Array(count);
  const starts = new Array(count);
  const colors = new Array(count);
  const weights = new Array(count);
  for (let j = 0; j < count; j += 1) {
    starts[j] = j === 0 ? rawStart : rawStart + index[j].rawOffset - offset;
    colors[j] = j === 0 ? color : colorAtIn(model, index[j].rawOffset, color);
    lines[j] = [];
    weights[j] = 0;
  }
  let line = 0;
  for (const run of model.colorRuns) {
    const hex = resolve(run.color);
    let from = run.visibleStart;
    while (from < run.visibleEnd && line < count) {
      const lineEnd = line + 1 < index.length ? index[line + 1].visibleOffset : text.length;
      const to = Math.min(run.visibleEnd, lineEnd);
      const pieces = lines[line];
      if (!pieces.length && !(line === 0 && first) && run.color === colors[line]) weights[line] -= 1;
      pieces.push({ text: text.slice(from, to), hex });
      weights[line] += 1;
      from = to;
      if (to === lineEnd) line += 1;
    }
  }
  return { lines, starts, colors, weights };
}

// ---- the patch ----

// The lines [a, b) of the painted lines `kept` ({starts, colors, weights, rawLength}) made new for
// the change `change` of the raw code, now `raw`: { a, b, lines, starts, colors, weights }, the
// entries that take the place of lines a to b; or null when the change needs a paint of the whole
// text. The lines after b stand as before, moved by the change's length.
export function changedLines(kept, change, raw, resolve) {
  const { starts } = kept;
  const total = starts.length;
  if (!total) return null;
  const delta = change.insertedLength - (change.removedEnd - change.start);
  if (raw.length !== kept.rawLength + delta) return null;
  const a = lineOfOffset(starts, Math.max(0, change.start - TOKEN_REACH));
  let b = lineOfOffset(starts, change.removedEnd) + 1;
  for (;;) {
    const oldEnd = b < total ? starts[b] : kept.rawLength;
    const from = starts[a];
    const to = oldEnd + delta;
    if (to - from > PATCH_MAX_UNITS || to < from) return null;
    const color = kept.colors[a];
    const model = parseNormalized(color + raw.slice(from, to));
    let follows = b >= total;
    if (!follows) {
      // the stretch ends with a line feed of its own, and the colour then in force is the one the
      // next line had: the lines after it read as before
      const index = model.lineIndex;
      follows = index.length > 1 && index[index.length - 1].rawOffset === model.rawLength
        && colorAtIn(model, model.rawLength + 1, color) === kept.colors[b];
    }
    if (follows) {
      const got = paintedLines(model, { offset: color.length, color, rawStart: from, first: a === 0 }, resolve);
      return { a, b, delta, ...got };
    }
    b = Math.min(total, b + Math.max(1, b - a));
  }
}

// The kept lines with lines [a, b) replaced by the patch's (its `lines` go to the blocks).
export function applyChangedLines(kept, patch) {
  const { a, b, delta } = patch;
  let weight = 0;
  for (let i = a; i < b; i += 1) weight -= kept.weights[i];
  for (const w of patch.weights) weight += w;
  kept.starts.splice(a, b - a, ...patch.starts);
  kept.colors.splice(a, b - a, ...patch.colors);
  kept.weights.splice(a, b - a, ...patch.weights);
  if (delta) for (let i = a + patch.starts.length; i < kept.starts.length; i += 1) kept.starts[i] += delta;
  kept.rawLength += delta;
  kept.runCount += weight;
}
