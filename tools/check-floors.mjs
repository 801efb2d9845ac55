#!/usr/bin/env node
// Fails when a front-end module imports from a folder on a higher floor than its own, or when two
// folders import each other. Reads the relative imports of every module (static, dynamic,
// import.meta.glob and vi.mock paths), tests included.
import fs from 'node:fs';
import path from 'node:path';

// Bottom up; folders on one floor may import each other's modules in one direction only.
const floors = [['ground'], ['i18n', 'theme'], ['domain'], ['data'], ['desktop'], ['settings'], ['views'], ['app'], ['entries']];
// Test set-up, not a part of the application.
const outside = new Set(['test', 'public']);

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..', 'frontend');
const floorOf = new Map(floors.flatMap((folders, level) => folders.map((folder) => [folder, level])));

function modules(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === 'node_modules' ? [] : modules(full);
    return /\.(ts|tsx)$/.test(entry.name) ? [full] : [];
  });
}

// import ... from '…', export ... from '…', import '…', import('…'), vi.mock('…'), and the
// strings of an import.meta.glob list.
const specifiers = /(?:\bfrom\s*|\bimport\s*\(\s*|\bimport\s+|\bvi\.mock\(\s*)(['"`])(\.{1,2}\/[^'"`]+)\1/g;
const globs = /import\.meta\.glob(?:<[^>]*>)?\(\s*\[([^\]]*)\]/g;

function importsOf(source) {
  const found = [...source.matchAll(specifiers)].map((match) => match[2]);
  for (const glob of source.matchAll(globs)) {
    for (const item of glob[1].matchAll(/(['"`])(\.{1,2}\/[^'"`]+)\1/g)) found.push(item[2]);
  }
  return found;
}

const folderOf = (file) => path.relative(root, file).split(path.sep)[0];
const problems = [];
const edges = new Map();

for (const file of modules(root)) {
  const from = folderOf(file);
  if (outside.has(from) || !path.relative(root, file).includes(path.sep)) continue;
  if (!floorOf.has(from)) {
    problems.push(`${path.relative(root, file)}: the folder ${from}/ has no floor in tools/check-floors.mjs`);
    continue;
  }
  const source = fs.readFileSync(file, 'utf8');
  for (const specifier of importsOf(source)) {
    const target = path.resolve(path.dirname(file), specifier);
    const to = folderOf(target);
    if (to === from || to.startsWith('..') || !path.relative(root, target).includes(path.sep)) continue;
    if (outside.has(to)) continue;
    const where = `${path.relative(root, file)} imports ${specifier}`;
    if (!floorOf.has(to)) problems.push(`${where}: the folder ${to}/ has no floor`);
    else if (floorOf.get(to) > floorOf.get(from)) problems.push(`${where}: ${to}/ is on a higher floor than ${from}/`);
    const key = `${from} ${to}`;
    if (!edges.has(key)) edges.set(key, where);
  }
}

for (const [key, where] of edges) {
  const [from, to] = key.split(' ');
  if (from < to && edges.has(`${to} ${from}`)) problems.push(`${from}/ and ${to}/ import each other: ${where}; ${edges.get(`${to} ${from}`)}`);
}

if (problems.length > 0) {
  console.error(problems.join('\n'));
  console.error(`${problems.length} import(s) break the floors`);
  process.exit(1);
}
console.log(`floors kept: ${edges.size} folder-to-folder import arrows, none upward, no two folders importing each other`);
