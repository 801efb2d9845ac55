import { describe, expect, it } from 'vitest';
import orderedKeys from './keys.json';
import { messagesEnUS, messagesZhCN, type Messages } from './messages';

const placeholder = /\{([A-Za-z0-9_]+)\}/g;

function placeholders(text: string): string[] {
  return [...new Set([...text.matchAll(placeholder)].map((m) => m[1] ?? ''))].sort();
}

/** Every way the two dictionaries can disagree with the ordered key list or with each other. */
function dictionaryProblems(keys: readonly string[], en: Messages, zh: Messages): string[] {
  const problems: string[] = [];
  for (const [name, dict] of [['en-US', en], ['zh-CN', zh]] as const) {
    const actual = Object.keys(dict);
    if (JSON.stringify(actual) !== JSON.stringify(keys)) {
      const missing = keys.filter((k) => !Object.hasOwn(dict, k));
      const extra = actual.filter((k) => !keys.includes(k));
      const firstOff = actual.findIndex((k, i) => k !== keys[i]);
      problems.push(`${name}: keys differ (missing ${missing.join(', ')}; extra ${extra.join(', ')}; first out of order at ${firstOff})`);
    }
    for (const key of actual) {
      const text = dict[key] ?? '';
      if (text.trim() === '') problems.push(`${name} ${key}: empty text`);
      if (text === key) problems.push(`${name} ${key}: text is the key`);
      // Plain text: braces only as placeholders, no markup.
      if (/[{}]/.test(text.replace(placeholder, ''))) problems.push(`${name} ${key}: stray brace`);
      if (/<\/?[A-Za-z]/.test(text)) problems.push(`${name} ${key}: markup`);
    }
  }
  for (const key of keys) {
    const a = placeholders(en[key] ?? '').join(',');
    const b = placeholders(zh[key] ?? '').join(',');
    if (a !== b) problems.push(`${key}: placeholders differ (en-US ${a}; zh-CN ${b})`);
  }
  return problems;
}

describe('dictionaries', () => {
  it('hold every key of the ordered list, in order, with matching placeholders and real texts', () => {
    expect(orderedKeys).toHaveLength(1177);
    expect(new Set(orderedKeys).size).toBe(orderedKeys.length);
    expect(dictionaryProblems(orderedKeys, messagesEnUS, messagesZhCN)).toEqual([]);
  });

  it('are translated: no Chinese text is the English one unless it is a name or symbol', () => {
    const words = (text: string) => /[a-z]{3}/.test(text.replace(placeholder, ''));
    const same = orderedKeys.filter((k) => messagesEnUS[k] === messagesZhCN[k] && words(messagesEnUS[k] ?? ''));
    // Product and platform names read the same in both languages.
    expect(same).toEqual(['settings.language.en', 'settings.sessions.deviceType.android']);
  });

  describe('the check itself', () => {
    const copy = (dict: Messages): Record<string, string> => ({ ...dict });

    it('reports a missing key', () => {
      const zh = copy(messagesZhCN);
      delete zh['tasks.add'];
      expect(dictionaryProblems(orderedKeys, messagesEnUS, zh).join('\n')).toMatch(/zh-CN: keys differ \(missing tasks\.add;/);
    });

    it('reports keys out of order', () => {
      const entries = Object.entries(messagesEnUS);
      [entries[0], entries[1]] = [entries[1]!, entries[0]!];
      expect(dictionaryProblems(orderedKeys, Object.fromEntries(entries), messagesZhCN).join('\n')).toMatch(
        /en-US: keys differ .*first out of order at 0/,
      );
    });

    it.each([
      ['a renamed placeholder', 'Every {n} days'],
      ['a dropped placeholder', 'Every few days'],
      ['an empty text', ' '],
      ['a stray brace', 'Every {count days'],
      ['markup', 'Every <b>{count}</b> days'],
    ])('reports %s', (_what, text) => {
      const en = copy(messagesEnUS);
      en['repeat.everyDays'] = text;
      expect(dictionaryProblems(orderedKeys, en, messagesZhCN).some((p) => p.includes('repeat.everyDays'))).toBe(true);
    });
  });

  it('cannot reach built-in members through a direct index', () => {
    for (const dict of [messagesEnUS, messagesZhCN]) {
      expect(dict['constructor']).toBeUndefined();
      expect(dict['__proto__']).toBeUndefined();
      expect(dict['toString']).toBeUndefined();
    }
  });
});
