// String tables as the game's files have them, for tests of large documents: a key, a tab and a
// value, a third of them coloured, one in five with a `\n` literal, Korean ones among them;
// 8,000 lines make about 300 KB.
const Y = '\u00ff';

export function stringTable(count, { tag = 'ModStr', lineEnd = '\n' } = {}) {
  const lines = [];
  for (let i = 0; i < count; i += 1) {
    let value = i % 4 === 1 ? `방어력 +${i % 97}% 증가` : `Enhanced Defense +${i % 97}%`;
    if (i % 5 === 2) value = `${value}\\nAll Resistances +${i % 50}`;
    if (i % 3 === 0) value = `${Y}c${'1234'[i % 4]}${value}${Y}c0 (${i % 9})`;
    lines.push(`${tag}${i}\t${value}`);
  }
  return `${lines.join(lineEnd)}${lineEnd}`;
}

// The visible units of a raw text with the colour each is shown in (from the default colour); a
// line feed and the `\n` literal both break the line, a carriage return shows nothing.
export function colouredUnits(raw) {
  const units = [];
  let colour = '0';
  for (let i = 0; i < raw.length;) {
    if (raw.charCodeAt(i) === 0xff && raw[i + 1] === 'c' && i + 2 < raw.length) {
      colour = raw[i + 2];
      i += 3;
    } else if (raw[i] === '\\' && raw[i + 1] === 'n') {
      units.push(['\n', colour]);
      i += 2;
    } else {
      if (raw[i] !== '\r') units.push([raw[i], colour]);
      i += 1;
    }
  }
  return units;
}
