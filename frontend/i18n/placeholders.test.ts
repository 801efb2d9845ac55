// Every call site that names a message key in the source must give a value for each {name}
// placeholder the key's texts have: a missing one would show as a raw "{name}" to the user
// (or to a screen reader, in an aria-label).
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';
import { messagesEnUS, messagesZhCN } from './messages';

const root = join(__dirname, '..');
const placeholder = /\{([A-Za-z0-9_]+)\}/g;

function sourceFiles(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return name === 'testing' ? [] : sourceFiles(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

/** The text of the call's arguments after the key, up to the call's closing parenthesis. */
function restOfCall(source: string, from: number): string {
  let depth = 1;
  for (let i = from; i < source.length; i += 1) {
    const c = source[i];
    if (c === '(' || c === '{' || c === '[') depth += 1;
    else if (c === ')' || c === '}' || c === ']') depth -= 1;
    if (depth === 0) return source.slice(from, i);
  }
  return source.slice(from);
}

export function missingPlaceholders(source: string): { key: string; missing: string[]; line: number }[] {
  const calls = /(?:\b(?:t|translate)\(\s*|\btranslateIn\(\s*[^,()]+,\s*)'([a-z][\w.]*)'\s*([,)])/g;
  const found: { key: string; missing: string[]; line: number }[] = [];
  for (const match of source.matchAll(calls)) {
    const key = match[1]!;
    const names = new Set([...(messagesEnUS[key] ?? '').matchAll(placeholder), ...(messagesZhCN[key] ?? '').matchAll(placeholder)].map((m) => m[1]!));
    if (names.size === 0) continue;
    const params = match[2] === ')' ? '' : restOfCall(source, match.index + match[0].length);
    // A spread or a variable passes values the scan cannot see: only object literals are checked.
    if (params && !/^\s*\{/.test(params)) continue;
    if (/\.\.\./.test(params)) continue;
    const missing = [...names].filter((name) => !new RegExp(`(^|[^\\w$])${name}\\s*[:,}]|(^|[^\\w$])${name}\\s*$`).test(params.replace(/^\s*\{/, ' ')));
    if (missing.length) found.push({ key, missing, line: source.slice(0, match.index).split('\n').length });
  }
  return found;
}

describe('message placeholders', () => {
  it.each([
    ["t('tasks.removeTag')", ['name']],
    ["t('tasks.removeTag', { label })", ['name']],
    ["t('tasks.removeTag', { name })", []],
    ["t('tasks.removeTag', { name: tag.label })", []],
    ["translate('tasks.removeTag', {\n  name: label,\n})", []],
    ["t('tasks.removeTag', params)", []],
  ])('%s misses %j', (call, missing) => {
    expect(missingPlaceholders(call).flatMap((found) => found.missing)).toEqual(missing);
  });

  it('every call in the source gives a value for each placeholder of its key', () => {
    const faults = sourceFiles(root).flatMap((path) =>
      missingPlaceholders(readFileSync(path, 'utf8')).map((f) => `${relative(root, path)}:${f.line} ${f.key} misses ${f.missing.join(', ')}`),
    );
    expect(faults).toEqual([]);
  });
});
