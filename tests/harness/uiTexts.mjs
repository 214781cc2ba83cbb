// Collects the Korean texts the page can show: text nodes and translated attributes of the markup, and
// the string and template literals of the page modules. Used by the language coverage test and by
// scripts/language-tables.mjs.
import fs from 'node:fs';
import path from 'node:path';

export const HANGUL = /[\uAC00-\uD7A3]/;
// Values tried for the `${...}` of a template literal, all substitutions alike: a template passes when one
// of them gives a translation without Hangul. A count passes patterns written for numbers and names.
export const TEMPLATE_SAMPLES = ['3', 'F3', 'v1.1.1'];

const TRANSLATED_ATTRIBUTES = ['title', 'aria-label', 'placeholder', 'data-tooltip', 'data-tip', 'data-input-hint'];

const ESCAPES = { n: '\n', r: '\r', t: '\t', b: '\b', f: '\f', v: '\v', 0: '\0' };

function readEscape(source, i) {
  // source[i] is the character after the backslash; returns [text, next index]
  const c = source[i];
  if (c === '\r') return ['', source[i + 1] === '\n' ? i + 2 : i + 1];
  if (c === '\n' || c === '\u2028' || c === '\u2029') return ['', i + 1];
  if (c === 'x') return [String.fromCharCode(parseInt(source.slice(i + 1, i + 3), 16)), i + 3];
  if (c === 'u') {
    if (source[i + 1] === '{') {
      const end = source.indexOf('}', i);
      return [String.fromCodePoint(parseInt(source.slice(i + 2, end), 16)), end + 1];
    }
    return [String.fromCharCode(parseInt(source.slice(i + 1, i + 5), 16)), i + 5];
  }
  if (Object.prototype.hasOwnProperty.call(ESCAPES, c) && !(c === '0' && /[0-9]/.test(source[i + 1] || ''))) {
    return [ESCAPES[c], i + 1];
  }
  return [c, i + 1];
}

function lineAt(source, index) {
  let line = 1;
  for (let i = 0; i < index; i += 1) if (source.charCodeAt(i) === 10) line += 1;
  return line;
}

const REGEX_AFTER_WORDS = new Set(['return', 'typeof', 'case', 'in', 'of', 'void', 'delete', 'throw', 'new', 'else', 'do', 'yield', 'await', 'instanceof']);

// Lexes JavaScript far enough to find every string and template literal (comments and regular
// expression literals skipped). Template literals come back with each substitution as TEMPLATE_SAMPLES[0] in `text`
// and with the literal pieces around the substitutions in `parts`.
export function scanJsLiterals(source) {
  const found = [];
  let i = 0;
  let lastToken = '';  // last significant token kind: 'value' (operand end) or 'op'
  let lastWord = '';

  function readString(quote) {
    const start = i;
    i += 1;
    let text = '';
    while (i < source.length && source[i] !== quote) {
      if (source[i] === '\\') {
        const [part, next] = readEscape(source, i + 1);
        text += part;
        i = next;
      } else {
        text += source[i];
        i += 1;
      }
    }
    i += 1;
    found.push({ kind: 'string', text, line: lineAt(source, start) });
  }

  function readTemplate() {
    const start = i;
    i += 1;
    const parts = [];
    let text = '';
    while (i < source.length && source[i] !== '`') {
      if (source[i] === '\\') {
        const [part, next] = readEscape(source, i + 1);
        text += part;
        i = next;
      } else if (source[i] === '$' && source[i + 1] === '{') {
        i += 2;
        lexCode(true);
        parts.push(text);
        text = '';
      } else {
        text += source[i];
        i += 1;
      }
    }
    i += 1;
    parts.push(text);
    found.push({ kind: 'template', text: parts.join(TEMPLATE_SAMPLES[0]), parts, line: lineAt(source, start) });
  }

  function readRegex() {
    i += 1;
    let inClass = false;
    while (i < source.length) {
      const c = source[i];
      if (c === '\\') { i += 2; continue; }
      if (c === '\n') break;
      if (inClass) { if (c === ']') inClass = false; } else if (c === '[') inClass = true; else if (c === '/') break;
      i += 1;
    }
    i += 1;
    while (i < source.length && /[a-z]/i.test(source[i])) i += 1;
  }

  // Lexes code; with untilBrace, stops after the brace that closes a template substitution.
  function lexCode(untilBrace) {
    let depth = 0;
    while (i < source.length) {
      const c = source[i];
      const n = source[i + 1];
      if (c === '/' && n === '/') {
        const end = source.indexOf('\n', i);
        i = end < 0 ? source.length : end;
      } else if (c === '/' && n === '*') {
        const end = source.indexOf('*/', i + 2);
        i = end < 0 ? source.length : end + 2;
      } else if (c === '"' || c === "'") {
        readString(c);
        lastToken = 'value';
      } else if (c === '`') {
        readTemplate();
        lastToken = 'value';
      } else if (c === '/') {
        if (lastToken === 'value' && !REGEX_AFTER_WORDS.has(lastWord)) {
          i += 1;
          lastToken = 'op';
        } else {
          readRegex();
          lastToken = 'value';
        }
        lastWord = '';
      } else if (/[A-Za-z0-9_$\u0080-\uFFFF]/.test(c)) {
        let j = i;
        while (j < source.length && /[A-Za-z0-9_$\u0080-\uFFFF]/.test(source[j])) j += 1;
        lastWord = source.slice(i, j);
        lastToken = 'value';
        i = j;
      } else if (/\s/.test(c)) {
        i += 1;
      } else {
        if (c === '{') depth += 1;
        if (c === '}') {
          if (untilBrace && depth === 0) { i += 1; return; }
          depth -= 1;
        }
        lastToken = c === ')' || c === ']' || c === '}' ? 'value' : 'op';
        lastWord = '';
        i += 1;
      }
    }
  }

  lexCode(false);
  return found;
}

const ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };

function decodeEntities(text) {
  return text.replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (whole, name) => {
    if (name[0] === '#') return String.fromCodePoint(name[1] === 'x' || name[1] === 'X' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10));
    return Object.prototype.hasOwnProperty.call(ENTITIES, name) ? ENTITIES[name] : whole;
  });
}

const VOID_ELEMENTS = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'param', 'source', 'track', 'wbr']);
// Elements the page never translates (their module sets their texts per language, or they hold document text).
const SKIPPED_TAGS = new Set(['textarea', 'code', 'pre']);
const SKIPPED_CLASSES = ['recent-item-name', 'recent-item-path', 'document-tab', 'document-tab-title', 'editor-file-name', 'recent-open-button', 'recent-item-row'];

function isSkippedTag(name, attributes) {
  if (SKIPPED_TAGS.has(name)) return true;
  if (/(^|\s)data-i18n-skip(\s|=|$)/.test(attributes)) return true;
  const classes = /\sclass\s*=\s*(?:"([^"]*)"|'([^']*)')/.exec(attributes);
  const list = classes ? (classes[1] ?? classes[2]).split(/\s+/) : [];
  return SKIPPED_CLASSES.some((name) => list.includes(name));
}

// Text nodes and translated attribute values of a markup text, as the page's text nodes split them;
// the contents of skipped elements are left out.
export function scanMarkupTexts(html) {
  const found = [];
  const withoutComments = html.replace(/<!--[\s\S]*?-->/g, (c) => c.replace(/[^\n]/g, ' '));
  const tag = /<(\/?)([a-zA-Z][\w-]*)((?:[^>"']|"[^"]*"|'[^']*')*)>/g;
  const open = [];  // [{ name, skipped }]
  let skipDepth = 0;
  let last = 0;
  let rawTextEnd = null;
  const lineOf = (index) => lineAt(withoutComments, index);
  const addText = (from, to) => {
    const between = decodeEntities(withoutComments.slice(from, to));
    if (skipDepth === 0 && between.trim()) found.push({ kind: 'text', text: between, line: lineOf(from) });
  };
  let match;
  while ((match = tag.exec(withoutComments))) {
    const name = match[2].toLowerCase();
    if (rawTextEnd) {
      if (match[1] && name === rawTextEnd) { rawTextEnd = null; last = tag.lastIndex; }
      continue;
    }
    addText(last, match.index);
    last = tag.lastIndex;
    if (match[1]) {
      const at = open.map((o) => o.name).lastIndexOf(name);
      if (at >= 0) {
        for (const closed of open.splice(at)) if (closed.skipped) skipDepth -= 1;
      }
      continue;
    }
    if (name === 'script' || name === 'style') { rawTextEnd = name; continue; }
    const skipped = isSkippedTag(name, match[3]);
    if (skipped) skipDepth += 1;
    if (skipDepth === 0) {
      const attribute = /([^\s=/]+)\s*=\s*("([^"]*)"|'([^']*)'|([^\s>]+))/g;
      let a;
      while ((a = attribute.exec(match[3]))) {
        if (!TRANSLATED_ATTRIBUTES.includes(a[1].toLowerCase())) continue;
        const value = decodeEntities(a[3] ?? a[4] ?? a[5] ?? '');
        found.push({ kind: `attribute ${a[1]}`, text: value, line: lineOf(match.index) });
      }
    }
    if (VOID_ELEMENTS.has(name) || /\/\s*$/.test(match[3])) {
      if (skipped) skipDepth -= 1;
    } else {
      open.push({ name, skipped });
    }
  }
  addText(last, withoutComments.length);
  return found;
}

function listJsFiles(dir) {
  const out = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) out.push(...listJsFiles(full));
    else if (entry.name.endsWith('.js')) out.push(full);
  }
  return out.sort();
}

// Every Korean text of the page: [{ file, line, kind, text }], file relative to the repository.
export function collectKoreanUiTexts(repoRoot) {
  const texts = [];
  const add = (file, items) => {
    for (const item of items) if (HANGUL.test(item.text)) texts.push({ file: path.relative(repoRoot, file), ...item });
  };
  const html = path.join(repoRoot, 'app', 'index.html');
  add(html, scanMarkupTexts(fs.readFileSync(html, 'utf8')));
  for (const file of listJsFiles(path.join(repoRoot, 'app', 'src'))) {
    for (const literal of scanJsLiterals(fs.readFileSync(file, 'utf8'))) {
      // Markup built in a module becomes text nodes, each translated on its own.
      const parts = /<[a-zA-Z/][^>]*>/.test(literal.text) ? scanMarkupTexts(literal.text).map((p) => ({ ...p, line: literal.line, kind: `${literal.kind} ${p.kind}` })) : [literal];
      add(file, parts);
    }
  }
  return texts;
}
