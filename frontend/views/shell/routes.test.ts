import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NAV_PREFS_KEY } from '../../data/navigationPrefs';
import { currentRoute, NAVIGATION_EVENT, pushMobileNavigation, readMobileNavigation, subscribeRoute } from './routes';

describe('currentRoute', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ['#/calendar', 'calendar'],
    ['#/settings', 'settings'],
    ['', 'tasks'],
    ['#/', 'tasks'],
    ['#/nowhere', 'tasks'],
    ['#/constructor', 'tasks'],
    ['#/__proto__', 'tasks'],
    ['#calendar', 'tasks'],
    ['#/calendar/extra', 'tasks'],
  ])('%s -> %s', (hash, route) => {
    expect(currentRoute(hash)).toBe(route);
  });

  it('resolves an unknown hash through the local mirror only', () => {
    localStorage.setItem(NAV_PREFS_KEY, JSON.stringify({ homePage: 'first', navOrder: ['focus', 'tasks'], navPinned: ['tasks', 'focus'] }));
    expect(currentRoute('#/nope')).toBe('focus');
    localStorage.setItem(NAV_PREFS_KEY, JSON.stringify({ homePage: 'habits' }));
    expect(currentRoute('')).toBe('habits');
  });
});

describe('history of the narrow layout', () => {
  afterEach(() => window.history.replaceState(null, '', '#/'));

  it('pushes an entry, tells the route store, and reads it back', () => {
    const listener = vi.fn();
    const stop = subscribeRoute(listener);
    const before = window.history.length;
    pushMobileNavigation({ page: 'settings' }, '#/settings');
    expect(window.history.length).toBe(before + 1);
    expect(window.location.hash).toBe('#/settings');
    expect(listener).toHaveBeenCalledTimes(1);
    expect(readMobileNavigation()).toEqual({ page: 'settings' });
    expect(readMobileNavigation()).toBe(readMobileNavigation());
    stop();
    window.dispatchEvent(new Event(NAVIGATION_EVENT));
    window.dispatchEvent(new Event('hashchange'));
    window.dispatchEvent(new Event('popstate'));
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it.each([
    [{ tovimarMobileNavigation: { page: 'more' } }, { page: 'more' }],
    [{ tovimarMobileNavigation: { page: 'settings-detail', section: 'about' } }, { page: 'settings-detail', section: 'about' }],
    [{ tovimarMobileNavigation: { page: 'settings-detail' } }, null],
    [{ tovimarMobileNavigation: { page: 'drawer' } }, null],
    [{ other: 1 }, null],
    [null, null],
  ])('state %j reads as %j', (state, expected) => {
    window.history.replaceState(state, '', '#/tasks');
    expect(readMobileNavigation()).toEqual(expected);
  });
});
