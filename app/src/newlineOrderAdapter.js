// Reverse line-order display: line reversal, offset mapping between the two orders, and the
// adapter that lets the editor control display its lines last first while every reader and
// writer of its value and selection keeps speaking of the source order.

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
  // The whole text is the whole text in either order (select all, then copy or type over it).
  const total = String(text ?? '').replace(/\r\n?/g, '\n').length;
  if (a <= 0 && b >= total) return { start: 0, end: total };
  const lines = splitLines(text);
  const starts = [];
  let pos = 0;
  for (const line of lines) {
    starts.push(pos);
    pos += line.length + 1;
  }
  const lineOf = (offset) => {
    let i = 0;
    while (i + 1 < starts.length && starts[i + 1] <= offset) i += 1;
    return i;
  };
  const first = lineOf(a);
  const last = lineOf(b);
  if (first === last) {
    const s = mapOffsetThroughLineReverse(text, a, 'start');
    const e = mapOffsetThroughLineReverse(text, b, 'end');
    return { start: Math.min(s, e), end: Math.max(s, e) };
  }
  // Across lines the range is the block of the same lines in the other order: mapping each end on
  // its own would give what lies between them there (selected lines would copy as a lone line
  // feed, and typing over them would keep them). A range that starts at a line's end or ends at a
  // line's start holds that line's line feed only, which stands on the block's other side there.
  // A range that cuts into its first or last line is widened to that whole line.
  const reversedStart = (i) => pos - 1 - (starts[i] + lines[i].length);
  const startsAtLineEnd = a === starts[first] + lines[first].length;
  const endsAtLineStart = b === starts[last];
  return {
    start: reversedStart(last) + (endsAtLineStart ? lines[last].length : 0),
    end: reversedStart(first) + (startsAtLineEnd ? 0 : lines[first].length),
  };
}

const ADAPTER_KEY = Symbol('glsNewlineOrderAdapter');

function findDescriptor(object, name) {
  for (let o = object; o; o = Object.getPrototypeOf(o)) {
    const descriptor = Object.getOwnPropertyDescriptor(o, name);
    if (descriptor) return descriptor;
  }
  return null;
}

function clampOffset(value, length) {
  const n = Number(value);
  return Math.max(0, Math.min(length, Number.isFinite(n) ? Math.trunc(n) : 0));
}

// Selection after replacing [start, end) by a text of `inserted` units, by setRangeText's mode.
export function selectionAfterRangeText(selection, start, end, inserted, mode) {
  const insertedEnd = start + inserted;
  if (mode === 'select') return { start, end: insertedEnd };
  if (mode === 'start') return { start, end: start };
  if (mode === 'end') return { start: insertedEnd, end: insertedEnd };
  const delta = inserted - (end - start);
  const move = (offset) => {
    if (offset <= start) return offset;
    if (offset >= end) return offset + delta;
    return insertedEnd;
  };
  const a = move(selection.start);
  const b = move(selection.end);
  return { start: a, end: Math.max(a, b) };
}

// Wraps the control's value and selection so that, while enabled, the control holds its lines
// reversed and every reader and writer sees the source order. It wraps whatever accessors the
// control has (its own redefinitions first, then its prototype's), so it must be installed after
// any other wrapper of those properties.
export function installNewlineOrderAdapter(control) {
  if (!control) return null;
  if (control[ADAPTER_KEY]) return control[ADAPTER_KEY];
  const valueD = findDescriptor(control, 'value');
  const startD = findDescriptor(control, 'selectionStart');
  const endD = findDescriptor(control, 'selectionEnd');
  const directionD = findDescriptor(control, 'selectionDirection');
  const setSelectionD = findDescriptor(control, 'setSelectionRange');
  if (!valueD || typeof valueD.get !== 'function' || typeof valueD.set !== 'function') return null;
  if (!startD || typeof startD.get !== 'function' || !endD || typeof endD.get !== 'function') return null;
  if (!setSelectionD || typeof setSelectionD.value !== 'function') return null;
  const setRangeTextD = findDescriptor(control, 'setRangeText');
  const selectD = findDescriptor(control, 'select');

  const raw = {
    getValue: () => String(valueD.get.call(control) ?? ''),
    setValue: (text) => valueD.set.call(control, text),
    start: () => Number(startD.get.call(control)) || 0,
    end: () => Number(endD.get.call(control)) || 0,
    direction: () => (directionD && directionD.get ? directionD.get.call(control) : 'none') || 'none',
    setStart: (v) => startD.set.call(control, v),
    setEnd: (v) => endD.set.call(control, v),
    setDirection: (v) => directionD && directionD.set && directionD.set.call(control, v),
    setSelectionRange: (s, e, d) => setSelectionD.value.call(control, s, e, d),
    setRangeText: setRangeTextD && typeof setRangeTextD.value === 'function'
      ? (...args) => setRangeTextD.value.apply(control, args) : null,
    select: selectD && typeof selectD.value === 'function' ? () => selectD.value.call(control) : null,
  };

  let enabled = false;
  // The last reversal, kept while the control's text stays the same.
  let cache = { display: null, canonical: '' };

  const canonicalOf = (display) => {
    if (cache.display !== display) cache = { display, canonical: reverseVisibleLines(display) };
    return cache.canonical;
  };
  const displaySelection = () => {
    const s = raw.start();
    const e = raw.end();
    return { start: Math.min(s, e), end: Math.max(s, e), direction: raw.direction() };
  };
  const canonicalSelection = () => {
    const selection = displaySelection();
    if (!enabled) return selection;
    const mapped = mapRangeThroughLineReverse(raw.getValue(), selection.start, selection.end);
    return { start: mapped.start, end: mapped.end, direction: selection.direction };
  };
  const setCanonicalSelection = (start, end, direction) => {
    const text = canonicalOf(raw.getValue());
    const s = clampOffset(start, text.length);
    const e = Math.max(s, clampOffset(end, text.length));
    const mapped = mapRangeThroughLineReverse(text, s, e);
    raw.setSelectionRange(mapped.start, mapped.end, direction || 'none');
  };

  const adapter = {
    isEnabled: () => enabled,
    getDisplayValue: () => raw.getValue(),
    getDisplaySelection: displaySelection,
    getCanonicalValue: () => (enabled ? canonicalOf(raw.getValue()) : raw.getValue()),
    getCanonicalSelection: canonicalSelection,
    setEnabled(on) {
      const wanted = !!on;
      if (wanted === enabled) return enabled;
      if (wanted) {
        const text = raw.getValue();
        const selection = displaySelection();
        enabled = true;
        control.value = text;
        setCanonicalSelection(selection.start, selection.end, selection.direction);
      } else {
        const text = adapter.getCanonicalValue();
        const selection = canonicalSelection();
        enabled = false;
        raw.setValue(text);
        raw.setSelectionRange(selection.start, selection.end, selection.direction);
      }
      return enabled;
    },
  };

  const define = (name, descriptor) => Object.defineProperty(control, name, { configurable: true, enumerable: false, ...descriptor });
  define('value', {
    get: () => (enabled ? canonicalOf(raw.getValue()) : raw.getValue()),
    set: (text) => {
      if (!enabled) return raw.setValue(text);
      const source = String(text ?? '').replace(/\r\n?/g, '\n');
      const display = reverseVisibleLines(source);
      raw.setValue(display);
      cache = { display: raw.getValue(), canonical: source };
      return undefined;
    },
  });
  define('selectionStart', {
    get: () => canonicalSelection().start,
    set: (v) => {
      if (!enabled) return raw.setStart(v);
      const selection = canonicalSelection();
      const start = clampOffset(v, adapter.getCanonicalValue().length);
      return setCanonicalSelection(start, Math.max(start, selection.end), selection.direction);
    },
  });
  define('selectionEnd', {
    get: () => canonicalSelection().end,
    set: (v) => {
      if (!enabled) return raw.setEnd(v);
      const selection = canonicalSelection();
      const end = Math.max(selection.start, clampOffset(v, adapter.getCanonicalValue().length));
      return setCanonicalSelection(selection.start, end, selection.direction);
    },
  });
  define('selectionDirection', {
    get: () => raw.direction(),
    set: (v) => {
      if (!enabled) return raw.setDirection(v);
      const selection = canonicalSelection();
      return setCanonicalSelection(selection.start, selection.end, v);
    },
  });
  define('setSelectionRange', {
    value: (start, end, direction) => {
      if (!enabled) return raw.setSelectionRange(start, end, direction);
      return setCanonicalSelection(start, end, direction);
    },
    writable: true,
  });
  define('setRangeText', {
    value: (...args) => {
      const [replacement, start, end, mode] = args;
      if (!enabled) return raw.setRangeText ? raw.setRangeText(...args) : undefined;
      const text = adapter.getCanonicalValue();
      const selection = canonicalSelection();
      const insert = String(replacement ?? '');
      let from;
      let to;
      let how = mode;
      if (args.length < 3) {
        from = selection.start;
        to = selection.end;
        how = 'preserve';
      } else {
        from = clampOffset(start, text.length);
        to = clampOffset(end, text.length);
        if (from > to) throw new DOMException('The provided start is greater than the end.', 'IndexSizeError');
      }
      const next = text.slice(0, from) + insert + text.slice(to);
      const after = selectionAfterRangeText(selection, from, to, insert.length, how || 'preserve');
      control.value = next;
      setCanonicalSelection(after.start, after.end, selection.direction);
      return undefined;
    },
    writable: true,
  });
  define('select', {
    value: () => {
      if (!enabled) return raw.select ? raw.select() : raw.setSelectionRange(0, raw.getValue().length);
      return setCanonicalSelection(0, adapter.getCanonicalValue().length, 'none');
    },
    writable: true,
  });

  Object.defineProperty(control, ADAPTER_KEY, { value: adapter, configurable: true });
  return adapter;
}

export function getNewlineOrderAdapter(control) {
  return control ? control[ADAPTER_KEY] || null : null;
}
