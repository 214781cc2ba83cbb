// The page's module folders keep their downward order: a part never imports the face of its folder,
// and the settings parts import each other without a circle.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const SRC = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'app', 'src');
const STATIC_IMPORT = /^\s*(?:import|export)\s[^;]*?\bfrom\s+['"]([^'"]+)['"]|^\s*import\s+['"]([^'"]+)['"]/gm;

function importsOf(file) {
  const text = fs.readFileSync(file, 'utf8');
  const found = [];
  for (const match of text.matchAll(STATIC_IMPORT)) {
    const specifier = match[1] || match[2];
    if (specifier.startsWith('.')) found.push(path.resolve(path.dirname(file), specifier));
  }
  return found;
}

const relative = (file) => path.relative(SRC, file);

test('no part of a module folder imports its own face', () => {
  const offenders = [];
  for (const entry of fs.readdirSync(SRC, { withFileTypes: true })) {
    if (!entry.isDirectory()) continue;
    const face = path.join(SRC, `${entry.name}.js`);
    if (!fs.existsSync(face)) continue;
    for (const part of fs.readdirSync(path.join(SRC, entry.name)).filter((name) => name.endsWith('.js'))) {
      const file = path.join(SRC, entry.name, part);
      if (importsOf(file).includes(face)) offenders.push(`${relative(file)} -> ${relative(face)}`);
    }
  }
  assert.deepEqual(offenders, []);
});

test('the settings face and its parts form no import circle', () => {
  const files = [path.join(SRC, 'preferences.js'), ...fs.readdirSync(path.join(SRC, 'preferences'))
    .filter((name) => name.endsWith('.js')).map((name) => path.join(SRC, 'preferences', name))];
  const inSet = new Set(files);
  const edges = new Map(files.map((file) => [file, importsOf(file).filter((target) => inSet.has(target))]));
  const state = new Map();
  const circles = [];
  const visit = (file, trail) => {
    state.set(file, 'open');
    for (const next of edges.get(file)) {
      if (state.get(next) === 'open') circles.push([...trail.slice(trail.indexOf(next)), next].map(relative).join(' -> '));
      else if (!state.has(next)) visit(next, [...trail, next]);
    }
    state.set(file, 'done');
  };
  for (const file of files) if (!state.has(file)) visit(file, [file]);
  assert.deepEqual(circles, []);
});
