// The colour layer's whole-text paint, one block element per line: each line holds the coloured
// spans of its part of the runs, its line feed in its last span. A key then changes the text of
// one line's block and the engine lays out that line alone (in one block for the whole text it
// shapes every line again); a split or a join of lines adds or removes one block. Lines break
// where the text control breaks them: a line feed ends a block as it ends a line there, and wrapped
// lines wrap within their block by the same rules.
import { diffSpan } from '../syncViews/textMerge.js';
import { checkedOverlayHex } from './overlayPolicy.js';

export const LINE_CLASS = 'editor-color-line';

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

// True when `inner` holds exactly the blocks of `shown` (another paint may have replaced them).
function holdsBlocks(inner, shown) {
  if (!shown || inner.childNodes.length !== shown.length || !shown.length) return false;
  return inner.firstChild === shown[0].el && inner.lastChild === shown[shown.length - 1].el;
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

// Brings `inner` from the blocks `shown` ([{pieces, el}] or null) to the lines `lines` and returns
// the new records. Lines equal at the head and the tail keep their blocks untouched; the lines
// between are edited in place pair by pair, and those left over are removed or built. The result
// equals a paint from scratch.
export function patchLineBlocks(inner, shown, lines) {
  if (!holdsBlocks(inner, shown)) {
    const fragment = document.createDocumentFragment();
    const next = lines.map((pieces) => {
      const el = lineBlock(pieces);
      fragment.appendChild(el);
      return { pieces, el };
    });
    inner.replaceChildren(fragment);
    return next;
  }
  let head = 0;
  while (head < shown.length && head < lines.length && sameLine(shown[head].pieces, lines[head])) head += 1;
  let tail = 0;
  while (tail < shown.length - head && tail < lines.length - head
    && sameLine(shown[shown.length - 1 - tail].pieces, lines[lines.length - 1 - tail])) tail += 1;
  const was = shown.slice(head, shown.length - tail);
  const now = lines.slice(head, lines.length - tail);
  const paired = Math.min(was.length, now.length);
  const middle = [];
  for (let i = 0; i < paired; i += 1) {
    patchLine(was[i].el, was[i].pieces, now[i]);
    middle.push({ pieces: now[i], el: was[i].el });
  }
  for (let i = paired; i < was.length; i += 1) was[i].el.remove();
  if (now.length > paired) {
    const before = tail > 0 ? shown[shown.length - tail].el : null;
    const fragment = document.createDocumentFragment();
    for (let i = paired; i < now.length; i += 1) {
      const el = lineBlock(now[i]);
      fragment.appendChild(el);
      middle.push({ pieces: now[i], el });
    }
    inner.insertBefore(fragment, before);
  }
  return shown.slice(0, head).concat(middle, shown.slice(shown.length - tail));
}
