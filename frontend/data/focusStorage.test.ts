import { afterEach, describe, expect, it, vi } from 'vitest';
import { FOCUS_HABIT_LINKS_KEY, liveNoteKey, readHabitLinks, readLiveNote, removeLiveNote, setHabitLink, writeLiveNote } from './focusStorage';

afterEach(() => {
  localStorage.clear();
});

describe('local storage', () => {
  it('keeps the live note per session', () => {
    writeLiveNote('s1', 'draft');
    expect(localStorage.getItem('tovimar:focus-live-note:s1')).toBe('draft');
    expect([readLiveNote('s1'), readLiveNote('s2')]).toEqual(['draft', '']);
    removeLiveNote('s1');
    expect(readLiveNote('s1')).toBe('');
    expect(liveNoteKey('x')).toBe('tovimar:focus-live-note:x');
  });

  it.each([
    [null, []],
    ['not json', []],
    ['[1,2]', []],
    ['"text"', []],
    ['{"s1":"h1","s2":5,"s3":null}', [['s1', 'h1']]],
    ['{"__proto__":"h9","constructor":"h8"}', [['__proto__', 'h9'], ['constructor', 'h8']]],
  ])('reads the habit links %j', (stored, entries) => {
    if (stored !== null) localStorage.setItem(FOCUS_HABIT_LINKS_KEY, stored);
    expect([...readHabitLinks()]).toEqual(entries);
    expect(({} as Record<string, unknown>).h9).toBeUndefined();
  });

  it('sets and deletes one link and stores the whole object', () => {
    localStorage.setItem(FOCUS_HABIT_LINKS_KEY, '{"a":"h1"}');
    setHabitLink('__proto__', 'h2');
    setHabitLink('a', null);
    setHabitLink('b', 'h3');
    expect(JSON.parse(localStorage.getItem(FOCUS_HABIT_LINKS_KEY) ?? '')).toEqual(JSON.parse('{"__proto__":"h2","b":"h3"}'));
    expect([...readHabitLinks()]).toEqual([['__proto__', 'h2'], ['b', 'h3']]);
  });

  it('ignores a storage that throws', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('full');
    });
    expect(() => setHabitLink('a', 'h')).not.toThrow();
    expect(() => writeLiveNote('a', 'x')).not.toThrow();
    vi.restoreAllMocks();
  });
});
