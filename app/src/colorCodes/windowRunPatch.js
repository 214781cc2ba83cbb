// Which spans of a moved editor window's paint the new paint can keep. A run is {text, hex}; the
// runs of a window follow each other from the window's start offset in the visible document. A run
// is kept where a run of the same text and colour stood at the same document offset, which keeps
// the lines both windows share; the layer then ends up exactly as a paint from scratch would leave
// it while only the runs that entered, left or were cut by the new edges are built or removed.

const sameRun = (a, b) => a.text === b.text && a.hex === b.hex;

// For each new run, the index of the shown run whose span it keeps, or -1 for a new span. Kept
// indexes rise with the new runs' order. `length` and `same` let the same match pair other pieces
// of a window that follow each other (its lines).
const runLength = (run) => run.text.length;

export function matchMovedWindowRuns(shown, shownStart, runs, runsStart, { length = runLength, same = sameRun } = {}) {
  const keep = new Array(runs.length).fill(-1);
  let i = 0;
  let at = shownStart;
  let pos = runsStart;
  for (let j = 0; j < runs.length; j += 1) {
    while (i < shown.length && at < pos) {
      at += length(shown[i]);
      i += 1;
    }
    if (i < shown.length && at === pos && same(shown[i], runs[j])) {
      keep[j] = i;
      at += length(shown[i]);
      i += 1;
    }
    pos += length(runs[j]);
  }
  return keep;
}
