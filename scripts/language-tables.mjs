#!/usr/bin/env node
// Keeps the two language tables in shape.
//   node scripts/language-tables.mjs           lists Korean page texts that English.lng does not translate
//   node scripts/language-tables.mjs --write   rewrites both tables in their canonical form and gives
//                                               Korean.lng a row (text -> itself) for every English string
//   node scripts/language-tables.mjs --resolve  during a merge or rebase with conflicts in the tables:
//                                               merges both sides row by row, then as --write
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { collectKoreanUiTexts, HANGUL, TEMPLATE_SAMPLES } from '../tests/harness/uiTexts.mjs';
import { compileLanguagePack, translateWithPack, LANGUAGE_PACK_FORMAT } from '../app/src/language.js';

export const REPO_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const TABLE_FILES = { en: path.join(REPO_ROOT, 'app/assets/English.lng'), ko: path.join(REPO_ROOT, 'app/assets/Korean.lng') };
export const FIELD_ORDER = ['format', 'locale', 'code', 'name', 'strings', 'patterns', 'replacements', 'help'];
const EXPECTED = {
  en: { locale: 'en-US', name: 'English' },
  ko: { locale: 'ko-KR', name: '한국어' },
};

// One JSON object, two-space indentation, CR LF line ends, a final CR LF, no byte-order mark.
export function canonicalTableText(table) {
  const ordered = {};
  for (const field of FIELD_ORDER) ordered[field] = table[field];
  return `${JSON.stringify(ordered, null, 2).replace(/\n/g, '\r\n')}\r\n`;
}

// Problems of one table file's bytes, as readable lines; [] when it is in shape.
export function tableFormatProblems(code, bytes) {
  const problems = [];
  if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) problems.push('starts with a byte-order mark');
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return [...problems, 'is not valid UTF-8'];
  }
  if (/(^|[^\r])\n/.test(text) || /\r(?!\n)/.test(text)) problems.push('has line ends other than CR LF');
  let table;
  try {
    table = JSON.parse(text.replace(/^\uFEFF/, ''));
  } catch (error) {
    return [...problems, `is not valid JSON: ${error.message}`];
  }
  const keys = Object.keys(table);
  if (keys.join(',') !== FIELD_ORDER.join(',')) problems.push(`fields are [${keys.join(', ')}], wanted [${FIELD_ORDER.join(', ')}]`);
  if (table.format !== LANGUAGE_PACK_FORMAT) problems.push(`format is ${JSON.stringify(table.format)}`);
  if (table.code !== code) problems.push(`code is ${JSON.stringify(table.code)}, wanted "${code}"`);
  if (table.locale !== EXPECTED[code].locale) problems.push(`locale is ${JSON.stringify(table.locale)}`);
  if (table.name !== EXPECTED[code].name) problems.push(`name is ${JSON.stringify(table.name)}`);
  if (!table.strings || typeof table.strings !== 'object' || Array.isArray(table.strings)) problems.push('strings is not an object');
  else {
    for (const [key, value] of Object.entries(table.strings)) {
      if (typeof value !== 'string') problems.push(`strings[${JSON.stringify(key)}] is not a text`);
      if (key !== key.trim()) problems.push(`strings key ${JSON.stringify(key)} has outer blanks (keys are trimmed texts)`);
      if (code === 'ko' && value !== key) problems.push(`Korean strings[${JSON.stringify(key)}] does not map the text to itself`);
    }
  }
  for (const field of ['patterns', 'replacements']) {
    if (!Array.isArray(table[field])) {
      problems.push(`${field} is not an array`);
      continue;
    }
    table[field].forEach((row, index) => {
      if (!Array.isArray(row) || row.length !== 2 || row.some((cell) => typeof cell !== 'string')) {
        problems.push(`${field}[${index}] is not a pair of texts: ${JSON.stringify(row)}`);
      }
    });
  }
  for (const [index, row] of (Array.isArray(table.patterns) ? table.patterns : []).entries()) {
    if (!Array.isArray(row)) continue;
    const expression = String(row[0]);
    try {
      new RegExp(expression, 'u');
    } catch (error) {
      problems.push(`patterns[${index}] does not compile: ${error.message}`);
    }
    if (!expression.startsWith('^') || !expression.endsWith('$')) problems.push(`patterns[${index}] is not anchored with ^ and $: ${expression}`);
  }
  if (typeof table.help !== 'string') problems.push('help is not a text');
  if (problems.length === 0 && text !== canonicalTableText(table)) {
    problems.push('is not in the canonical layout (run: node scripts/language-tables.mjs --write)');
  }
  return problems;
}

export function readTable(code) {
  return JSON.parse(fs.readFileSync(TABLE_FILES[code], 'utf8'));
}

// Korean page texts that the English table leaves with Hangul: [{ file, line, kind, text, result }].
export function untranslatedTexts(repoRoot = REPO_ROOT, englishTable = readTable('en')) {
  const compiled = compileLanguagePack(englishTable);
  const missing = [];
  for (const item of collectKoreanUiTexts(repoRoot)) {
    const candidates = item.parts ? TEMPLATE_SAMPLES.map((sample) => item.parts.join(sample)) : [item.text];
    const results = candidates.map((text) => translateWithPack(compiled, text));
    if (results.every((result) => HANGUL.test(result))) missing.push({ ...item, result: results[0] });
  }
  return missing;
}

export function describeUntranslated(missing) {
  const lines = missing.map((m) => `  ${m.file}:${m.line} ${JSON.stringify(m.text)} -> ${JSON.stringify(m.result)}`);
  return [
    `${missing.length} Korean page text(s) have no English translation.`,
    'Add a row for each to app/assets/English.lng: "strings" for a fixed text (key = the trimmed Korean text),',
    '"patterns" for a text with counts or names (["^...([0-9,]+)...$", "...$1..."]; in template literals every ${...} is tried as ' + TEMPLATE_SAMPLES.join(', then as ') + ').',
    'Then run: node scripts/language-tables.mjs --write   (formats both tables, adds the Korean self-rows)',
    ...lines,
  ].join('\n');
}

// Three-way merge of two tables row by row: rows added on either side are kept, rows one side removed
// are dropped, a row both sides changed takes the value of `theirs`.
export function mergeTables(base, ours, theirs) {
  const merged = { ...ours };
  for (const field of FIELD_ORDER) {
    if (field === 'strings') continue;
    if (!Array.isArray(ours[field]) && JSON.stringify(theirs[field]) !== JSON.stringify(base[field])) merged[field] = theirs[field];
  }
  const baseStrings = base.strings || {};
  const strings = { ...(ours.strings || {}) };
  for (const [key, value] of Object.entries(theirs.strings || {})) {
    if (baseStrings[key] !== value) strings[key] = value;
  }
  for (const key of Object.keys(baseStrings)) {
    if (!(key in (theirs.strings || {}))) delete strings[key];
  }
  merged.strings = strings;
  for (const field of ['patterns', 'replacements']) {
    const rowKey = (row) => JSON.stringify(row);
    const baseRows = new Set((base[field] || []).map(rowKey));
    const theirRows = new Set((theirs[field] || []).map(rowKey));
    const rows = (ours[field] || []).filter((row) => !baseRows.has(rowKey(row)) || theirRows.has(rowKey(row)));
    const have = new Set(rows.map(rowKey));
    for (const row of theirs[field] || []) if (!have.has(rowKey(row)) && !baseRows.has(rowKey(row))) rows.push(row);
    merged[field] = rows;
  }
  return merged;
}

function resolveConflicts() {
  for (const file of Object.values(TABLE_FILES)) {
    const relative = path.relative(REPO_ROOT, file);
    const stage = (n) => {
      try {
        return JSON.parse(execFileSync('git', ['show', `:${n}:${relative}`], { cwd: REPO_ROOT, encoding: 'utf8' }));
      } catch {
        return null;
      }
    };
    const [base, ours, theirs] = [stage(1), stage(2), stage(3)];
    if (!ours || !theirs) continue;
    fs.writeFileSync(file, canonicalTableText(mergeTables(base || { strings: {} }, ours, theirs)));
    execFileSync('git', ['add', relative], { cwd: REPO_ROOT });
    console.log(`merged ${relative}`);
  }
}

function writeTables() {
  const en = readTable('en');
  const ko = readTable('ko');
  const koStrings = { ...(ko.strings || {}) };
  for (const key of Object.keys(en.strings || {})) koStrings[key] = key;
  for (const key of Object.keys(koStrings)) koStrings[key] = key;
  fs.writeFileSync(TABLE_FILES.en, canonicalTableText(en));
  fs.writeFileSync(TABLE_FILES.ko, canonicalTableText({ ...ko, strings: koStrings }));
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  if (process.argv.includes('--resolve')) resolveConflicts();
  if (process.argv.includes('--write') || process.argv.includes('--resolve')) writeTables();
  let failed = false;
  for (const code of ['en', 'ko']) {
    const problems = tableFormatProblems(code, fs.readFileSync(TABLE_FILES[code]));
    for (const problem of problems) console.log(`${path.relative(REPO_ROOT, TABLE_FILES[code])} ${problem}`);
    if (problems.length) failed = true;
  }
  const missing = untranslatedTexts();
  if (missing.length) {
    console.log(describeUntranslated(missing));
    failed = true;
  }
  process.exitCode = failed ? 1 : 0;
}
