// The colour layer's whole-text paint, one block element per line: each line holds the coloured
// spans of its part of the runs, its line feed in its last span. A key then changes the text of
// one line's block and the engine lays out that line alone (in one block for the whole text it
// shapes every line again); a split or a join of lines adds or removes one block. Lines break
// where the text control breaks them: a line feed ends a block as it ends a line there, and wrapped
// lines wrap within their block by the same rules.
import { diffSpan } from '../syncViews/textMerge.js';
import { checkedOverlayHex } from './overlayPolicy.js';
import { matchMovedWindowRuns } from './windowRunPatch.js';

export const LINE_CLASS = 'editor-color-line';
// The whole text's blocks stand in chunks of lines, each chunk a compositing layer of its own: a
// key that adds or removes a line moves the chunks after it as they are, where one layer of all
// the lines would paint every line after it again in the key's frame.
export const CHUNK_CLASS = 'editor-color-chunk';
const CHUNK_LINES = 64;

export function colorRunSpan(text, hex) {
  const span = document.createElement('span');
  span.className = 'editor-color-text';
  const checked = checkedOverlayHex(hex);
  if (checked) span.style.color = checked;
  span.textContent = text;
  return span;
}

// runs: [{text, hex}] in order. Returns the lines as arrays of pieces {text, hex}; a piece ends at
// the latest with its line feed; the empty line after a last line feed has no block.
export function splitRunsIntoLines(runs) {
  const lines = [];
  let pieces = [];
  for (const run of runs) {
    const { text, hex } = run;
    let from = 0;
    for (let lf = text.indexOf('\n'); lf !== -1; lf = text.indexOf('\n', lf + 1)) {
      pieces.push({ text: text.slice(from, lf + 1), hex });
      lines.push(pieces);
      pieces = [];
      from = lf + 1;
    }
    if (from < text.length) pieces.push({ text: from ? text.slice(from) : text, hex });
  }
  if (pieces.length) lines.push(pieces);
  return lines;
}

function sameLine(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) if (a[i].text !== b[i].text || a[i].hex !== b[i].hex) return false;
  return true;
}

function lineBlock(pieces) {
  const el = document.createElement('div');
  el.className = LINE_CLASS;
  for (const piece of pieces) el.appendChild(colorRunSpan(piece.text, piece.hex));
  return el;
}

// The lines' blocks appended to `parent` (a paint from scratch between other elements).
export function appendLineBlocks(parent, lines) {
  for (const pieces of lines) parent.appendChild(lineBlock(pieces));
}

// A line's block brought from `was` to `pieces`: pieces of the same colours keep their text nodes,
// edited where they differ; else the block's spans are built anew.
function patchLine(el, was, pieces) {
  const spans = el.childNodes;
  const sameColours = spans.length === was.length && was.length === pieces.length
    && was.every((piece, i) => piece.hex === pieces[i].hex);
  if (sameColours) {
    pieces.forEach((piece, i) => {
      if (piece.text === was[i].text) return;
      const node = spans[i].firstChild;
      if (!node || node.nodeType !== 3 || node.nextSibling) {
        spans[i].textContent = piece.text;
        return;
      }
      const span = diffSpan(was[i].text, piece.text);
      node.replaceData(span.start, span.beforeEnd - span.start, piece.text.slice(span.start, span.afterEnd));
    });
    return;
  }
  const fragment = document.createDocumentFragment();
  for (const piece of pieces) fragment.appendChild(colorRunSpan(piece.text, piece.hex));
  el.replaceChildren(fragment);
}

// How many lines at the head and at the tail the blocks `shown` already show as `lines` has them.
function equalEnds(shown, lines) {
  let head = 0;
  while (head < shown.length && head < lines.length && sameLine(shown[head].pieces, lines[head])) head += 1;
  let tail = 0;
  while (tail < shown.length - head && tail < lines.length - head
    && sameLine(shown[shown.length - 1 - tail].pieces, lines[lines.length - 1 - tail])) tail += 1;
  return { head, tail };
}

// The blocks of lines[from, to) in a fragment, their records added to `records`.
function blocksOf(lines, from, to, records) {
  const fragment = document.createDocumentFragment();
  for (let i = from; i < to; i += 1) {
    const el = lineBlock(lines[i]);
    fragment.appendChild(el);
    records.push({ pieces: lines[i], el });
  }
  return fragment;
}

// A block taken out, and the chunk it leaves empty with it.
function removeBlock(el) {
  const parent = el.parentNode;
  el.remove();
  if (parent && parent.className === CHUNK_CLASS && !parent.firstChild) parent.remove();
}

// The shown blocks `was` (in place) brought to the lines `now`: edited pair by pair, those left
// over removed, and those still wanting built and handed to `insert` (a fragment, to go right after
// the last of `was` that stays). Returns the new records.
function patchRange(was, now, insert) {
  const paired = Math.min(was.length, now.length);
  const out = [];
  for (let i = 0; i < paired; i += 1) {
    patchLine(was[i].el, was[i].pieces, now[i]);
    out.push({ pieces: now[i], el: was[i].el });
  }
  for (let i = paired; i < was.length; i += 1) removeBlock(was[i].el);
  if (now.length > paired) insert(blocksOf(now, paired, now.length, out));
  return out;
}

function newChunk() {
  const chunk = document.createElement('div');
  chunk.className = CHUNK_CLASS;
  return chunk;
}

// True when `inner` holds the chunks of the blocks `shown` (another paint may have replaced them).
function holdsChunkedBlocks(inner, shown) {
  if (!shown || !shown.length) return false;
  const first = shown[0].el;
  const last = shown[shown.length - 1].el;
  return !!first.parentNode && !!last.parentNode && inner.firstChild === first.parentNode && inner.lastChild === last.parentNode
    && first.parentNode.firstChild === first && last.parentNode.lastChild === last;
}

// A chunk grown past twice its size (a paste, many keys) is cut into chunks of the usual size.
function splitChunk(chunk) {
  const blocks = Array.from(chunk.childNodes);
  const fragment = document.createDocumentFragment();
  for (let i = CHUNK_LINES; i < blocks.length; i += CHUNK_LINES) {
    const next = newChunk();
    for (let j = i; j < Math.min(blocks.length, i + CHUNK_LINES); j += 1) next.appendChild(blocks[j]);
    fragment.appendChild(next);
  }
  chunk.parentNode.insertBefore(fragment, chunk.nextSibling);
}

// The whole text's paint brought from the blocks `shown` ([{pieces, el}] or null) to the lines
// `lines`; returns the new records. Lines equal at the head and the tail keep their blocks
// untouched; the lines between are edited in place pair by pair, and those left over are removed
// or built. New lines go into the chunk of the line before them (or after them), a chunk left empty
// goes, and one grown too long is cut; the result shows what a paint from scratch shows.
export function patchChunkedLineBlocks(inner, shown, lines) {
  if (!holdsChunkedBlocks(inner, shown)) return paintChunked(inner, lines);
  const { head, tail } = equalEnds(shown, lines);
  const middle = patchChunkedRange(inner, shown, head, tail, lines.slice(head, lines.length - tail));
  return shown.slice(0, head).concat(middle, shown.slice(shown.length - tail));
}

// The blocks of `lines` from scratch, in chunks; returns their records.
function paintChunked(inner, lines) {
  const fragment = document.createDocumentFragment();
  const next = [];
  for (let i = 0; i < lines.length; i += CHUNK_LINES) {
    const chunk = newChunk();
    chunk.appendChild(blocksOf(lines, i, Math.min(lines.length, i + CHUNK_LINES), next));
    fragment.appendChild(chunk);
  }
  inner.replaceChildren(fragment);
  return next;
}

// The chunked blocks [a, b) of `shown` brought to the lines `lines`, `shown` changed in place to
// the new records: lines equal at the ends of the stretch keep their blocks untouched, as in
// patchChunkedLineBlocks.
export function patchChunkedStretch(inner, shown, a, b, lines) {
  let head = 0;
  while (a + head < b && head < lines.length && sameLine(shown[a + head].pieces, lines[head])) head += 1;
  let tail = 0;
  while (tail < b - a - head && tail < lines.length - head
    && sameLine(shown[b - 1 - tail].pieces, lines[lines.length - 1 - tail])) tail += 1;
  const middle = patchChunkedRange(inner, shown, a + head, shown.length - b + tail, lines.slice(head, lines.length - tail));
  shown.splice(a + head, b - a - head - tail, ...middle);
}

// True when `inner` still holds the chunked blocks `shown` of the last whole-text paint.
export function holdsChunkedPaint(inner, shown) {
  return holdsChunkedBlocks(inner, shown);
}

// The shown chunked blocks but the first `head` and the last `tail` brought to the lines `now`
// (the head and the tail stay as they are); returns the records of the blocks between.
function patchChunkedRange(inner, shown, head, tail, now) {
  return patchChunkedBetween(inner, shown.slice(head, shown.length - tail), now,
    head > 0 ? shown[head - 1].el : null, tail > 0 ? shown[shown.length - tail].el : null);
}

// The chunked blocks `was` brought to the lines `now`, between the block `before` and the block
// `after` that stay (either may be null); returns the new records.
function patchChunkedBetween(inner, was, now, before, after) {
  const paired = Math.min(was.length, now.length);
  const prev = paired > 0 ? was[paired - 1].el : before;
  return patchRange(was, now, (fragment) => insertChunked(inner, fragment, prev, after));
}

// New blocks follow the block `prev` that stays before them, else precede the block `next` after
// them, else stand in a chunk of their own at the end; a chunk grown too long is cut.
function insertChunked(inner, fragment, prev, next) {
  let chunk;
  if (prev) {
    chunk = prev.parentNode;
    chunk.insertBefore(fragment, prev.nextSibling);
  } else if (next) {
    chunk = next.parentNode;
    chunk.insertBefore(fragment, next);
  } else {
    chunk = newChunk();
    chunk.appendChild(fragment);
    inner.appendChild(chunk);
  }
  if (chunk.childNodes.length > 2 * CHUNK_LINES) splitChunk(chunk);
}

const lineLength = (pieces) => {
  let n = 0;
  for (const piece of pieces) n += piece.text.length;
  return n;
};

// A large document's window of lines, which starts at a line's start in the document: `shown` are
// the blocks painted for the window that started at `shownStart`, `lines` the window at `start`.
// The blocks stand in chunks as the whole text's do, so that a key that adds or removes a line
// moves the chunks after it as they are. A window that stayed keeps the blocks of the lines equal
// at its head and its tail, and when its last line changed as well (a composition lengthens the
// window for a while) the lines before that one still count as the tail; a moved window keeps the
// blocks of the lines both windows share (the same line at the same document offset). Returns the
// new records; the result shows what a paint from scratch shows.
export function patchWindowLineBlocks(inner, shown, shownStart, lines, start) {
  if (!holdsChunkedBlocks(inner, shown) || !lines.length) return paintChunked(inner, lines);
  if (shownStart !== start) {
    const keep = matchMovedWindowRuns(shown, shownStart, lines, start, {
      length: (line) => lineLength(Array.isArray(line) ? line : line.pieces),
      same: (a, b) => sameLine(a.pieces, b),
    });
    let kept = 0;
    for (const i of keep) if (i >= 0) kept += 1;
    if (kept * 2 >= lines.length) return moveLineBlocks(inner, shown, keep, lines);
    // most lines stand elsewhere in the document but not in the window (an edit of many lines
    // above and inside it, a replace of all hits): edited in place like those of a window that stayed
  }
  let head = 0;
  while (head < shown.length && head < lines.length && sameLine(shown[head].pieces, lines[head])) head += 1;
  const matchedTail = (shownEnd, linesEnd) => {
    let n = 0;
    while (n < shownEnd - head && n < linesEnd - head && sameLine(shown[shownEnd - 1 - n].pieces, lines[linesEnd - 1 - n])) n += 1;
    return n;
  };
  let shownEnd = shown.length;
  let linesEnd = lines.length;
  let tail = matchedTail(shownEnd, linesEnd);
  if (tail === 0) {
    for (const [a, b] of [[1, 0], [0, 1], [1, 1]]) {
      if (shown.length - a < head || lines.length - b < head) continue;
      const n = matchedTail(shown.length - a, lines.length - b);
      if (n > tail) {
        tail = n;
        shownEnd = shown.length - a;
        linesEnd = lines.length - b;
      }
    }
  }
  // the lines after a shorter tail (shownEnd, linesEnd short of the ends) come only with a tail
  const tailBlock = tail > 0 ? shown[shownEnd - tail].el : null;
  const middle = patchChunkedBetween(inner, shown.slice(head, shownEnd - tail), lines.slice(head, linesEnd - tail),
    head > 0 ? shown[head - 1].el : null, tailBlock);
  const end = patchChunkedBetween(inner, shown.slice(shownEnd), lines.slice(linesEnd), tail > 0 ? shown[shownEnd - 1].el : null, null);
  return shown.slice(0, head).concat(middle, shown.slice(shownEnd - tail, shownEnd), end);
}

// `keep[j]`: the shown block line j keeps, or -1; at least one is kept.
function moveLineBlocks(inner, shown, keep, lines) {
  const kept = new Uint8Array(shown.length);
  for (const i of keep) if (i >= 0) kept[i] = 1;
  for (let i = 0; i < shown.length; i += 1) if (!kept[i]) removeBlock(shown[i].el);
  const next = new Array(lines.length);
  const grown = new Set();
  let before = null;
  for (let j = lines.length - 1; j >= 0; j -= 1) {
    let el;
    if (keep[j] >= 0) {
      el = shown[keep[j]].el;
    } else {
      el = lineBlock(lines[j]);
      const chunk = before ? before.parentNode : inner.lastElementChild;
      chunk.insertBefore(el, before);
      grown.add(chunk);
    }
    next[j] = { pieces: lines[j], el };
    before = el;
  }
  for (const chunk of grown) if (chunk.childNodes.length > 2 * CHUNK_LINES) splitChunk(chunk);
  return next;
}
