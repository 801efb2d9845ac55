import { beforeEach, describe, expect, it } from 'vitest';
import {
  moveNavItem,
  NAV_PREFS_KEY,
  normalizeNavigationPrefs,
  pinnedNavItems,
  readNavigationMirror,
  resolveHomePage,
  togglePinnedNavItem,
  viewIds,
  writeNavigationMirror,
  type ViewId,
} from './navigationPrefs';

const all = [...viewIds];

describe('normalizeNavigationPrefs', () => {
  it.each([
    ['nothing stored', {}, { homePage: 'first', order: all, pinned: ['tasks', 'calendar', 'focus', 'habits'] }],
    [
      'an unknown id and a repeat in the order',
      { navOrder: ['stats', 'bogus', 'stats', 'tasks'] },
      { order: ['stats', 'tasks', 'calendar', 'focus', 'habits', 'filters', 'settings'] },
    ],
    ['one valid pinned id falls back to the defaults', { navPinned: ['stats', 'nope'] }, { pinned: ['tasks', 'calendar', 'focus', 'habits'] }],
    ['seven pinned ids keep the first five', { navPinned: [...all].reverse() }, { pinned: ['focus', 'habits', 'stats', 'filters', 'settings'] }],
    ['pinned listed in navigation order', { navOrder: ['habits', 'tasks'], navPinned: ['tasks', 'habits'] }, { pinned: ['habits', 'tasks'] }],
    ['settings is no start page', { homePage: 'settings' }, { homePage: 'first' }],
    ['a view is', { homePage: 'stats' }, { homePage: 'stats' }],
    ['values that are not arrays count as empty', { navOrder: 'tasks', navPinned: { 0: 'tasks' } }, { order: all, pinned: ['tasks', 'calendar', 'focus', 'habits'] }],
    ['inherited member names are no ids', { navOrder: ['constructor', '__proto__'], homePage: 'toString' }, { order: all, homePage: 'first' }],
  ])('%s', (_name, stored, expected) => {
    expect(normalizeNavigationPrefs(stored as Record<string, unknown>)).toMatchObject(expected);
  });
});

describe('start page and pinned items', () => {
  it.each([
    ['first with the default pins', {}, 'tasks'],
    ['first with calendar ordered before tasks', { navOrder: ['calendar', 'tasks'], navPinned: ['tasks', 'calendar'] }, 'calendar'],
    ['a chosen page', { homePage: 'habits' }, 'habits'],
  ])('%s', (_name, stored, home) => {
    expect(resolveHomePage(normalizeNavigationPrefs(stored))).toBe(home);
  });

  it('falls back to tasks when nothing is pinned', () => {
    expect(resolveHomePage({ homePage: 'first', order: all, pinned: [] })).toBe('tasks');
  });

  it('lists pinned items in navigation order', () => {
    expect(pinnedNavItems({ homePage: 'first', order: ['stats', 'focus', 'tasks', 'calendar', 'habits', 'filters', 'settings'], pinned: ['tasks', 'stats'] })).toEqual(['stats', 'tasks']);
  });
});

describe('moveNavItem', () => {
  it.each([
    ['up', 'calendar', -1, ['calendar', 'tasks', 'focus', 'habits', 'stats', 'filters', 'settings']],
    ['down', 'calendar', 1, ['tasks', 'focus', 'calendar', 'habits', 'stats', 'filters', 'settings']],
    ['the first item up stays', 'tasks', -1, all],
    ['the last item down stays', 'settings', 1, all],
    ['an unknown id stays', 'nope', 1, all],
  ])('%s', (_name, id, step, expected) => {
    expect(moveNavItem(all, id as string, step as -1 | 1)).toEqual(expected);
  });
});

describe('togglePinnedNavItem', () => {
  it.each<[string, ViewId[], ViewId, ViewId[]]>([
    ['unpins', ['tasks', 'focus', 'habits'], 'focus', ['tasks', 'habits']],
    ['keeps two pinned', ['tasks', 'focus'], 'focus', ['tasks', 'focus']],
    ['pins in navigation order', ['focus', 'tasks'], 'calendar', ['tasks', 'calendar', 'focus']],
    ['keeps at most five', ['tasks', 'calendar', 'focus', 'habits', 'stats'], 'filters', ['tasks', 'calendar', 'focus', 'habits', 'stats']],
  ])('%s', (_name, pinned, id, expected) => {
    expect(togglePinnedNavItem(pinned, all, id)).toEqual(expected);
  });
});

describe('local mirror', () => {
  beforeEach(() => localStorage.clear());

  it('reads what it wrote, normalised', () => {
    writeNavigationMirror(normalizeNavigationPrefs({ homePage: 'stats', navPinned: ['stats', 'habits'] }));
    expect(readNavigationMirror()).toMatchObject({ homePage: 'stats', pinned: ['habits', 'stats'] });
  });

  it.each([['not JSON', '{nope'], ['an array', '["tasks"]'], ['a number', '3']])('counts %s as absent', (_name, text) => {
    localStorage.setItem(NAV_PREFS_KEY, text);
    expect(readNavigationMirror()).toBeNull();
  });
});
