// Reverse line-order display: line reversal and offset mapping between the two orders.
// The adapter on the editor control is not installed yet (minimal form).

function splitLines(text) {
  return String(text ?? '').replace(/\r\n?/g, '\n').split('\n');
}

export function reverseVisibleLines(text) {
  return splitLines(text).reverse().join('\n');
}

export function mapOffsetThroughLineReverse(text, offset, side = 'start') {
  const lines = splitLines(text);
  const total = lines.reduce((sum, line) => sum + line.length, 0) + lines.length - 1;
  const value = Math.max(0, Math.min(total, Number(offset) || 0));
  if (lines.length === 1) return value;
  const starts = [];
  let pos = 0;
  for (const line of lines) {
    starts.push(pos);
    pos += line.length + 1;
  }
  const reversedStarts = new Array(lines.length);
  pos = 0;
  for (let i = lines.length - 1; i >= 0; i -= 1) {
    reversedStarts[i] = pos;
    pos += lines[i].length + 1;
  }
  for (let i = 0; i < lines.length; i += 1) {
    const end = starts[i] + lines[i].length;
    const last = i === lines.length - 1;
    if (value < end || (value === end && (last || side === 'end'))) {
      return reversedStarts[i] + (value - starts[i]);
    }
    if (value === end) {
      // end of a line that is not the last, start side: in front of the same line feed
      return reversedStarts[i + 1] + lines[i + 1].length;
    }
  }
  return value;
}

export function mapRangeThroughLineReverse(text, start, end) {
  const a = Math.min(Number(start) || 0, Number(end) || 0);
  const b = Math.max(Number(start) || 0, Number(end) || 0);
  if (a === b) {
    const mapped = mapOffsetThroughLineReverse(text, a, 'end');
    return { start: mapped, end: mapped };
  }
  const s = mapOffsetThroughLineReverse(text, a, 'start');
  const e = mapOffsetThroughLineReverse(text, b, 'end');
  return { start: Math.min(s, e), end: Math.max(s, e) };
}

export function installNewlineOrderAdapter() {
  return null;
}
