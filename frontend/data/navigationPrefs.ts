// Navigation preferences: which page opens first, the order of the navigation items and the
// items pinned to the narrow layout's tab bar. Synced as the preferences `homePage`, `navOrder`
// and `navPinned`, mirrored in local storage so the start page is known before the server answers.

import { useEffect, useMemo, useSyncExternalStore } from 'react';
import { platform, subscribeStorageKey } from '../ground/platform';
import { usePreferences } from './preferencesStore';

export const viewIds = ['tasks', 'calendar', 'focus', 'habits', 'stats', 'filters', 'settings'] as const;
export type ViewId = (typeof viewIds)[number];
export type HomePage = 'first' | Exclude<ViewId, 'settings'>;

export interface NavigationPrefs {
  homePage: HomePage;
  order: ViewId[];
  pinned: ViewId[];
}

export const NAV_PREFS_KEY = 'tovimar-nav-prefs';
const NAV_PREFS_EVENT = 'tovimar:nav-prefs';
export const MIN_PINNED = 2;
export const MAX_PINNED = 5;

export const defaultNavigationPrefs: Readonly<NavigationPrefs> = Object.freeze({
  homePage: 'first',
  order: [...viewIds],
  pinned: ['tasks', 'calendar', 'focus', 'habits'] as ViewId[],
});

/** Start-page choices in the order the settings list shows them. */
export const homePageChoices: readonly HomePage[] = Object.freeze(['first', 'tasks', 'calendar', 'focus', 'habits', 'stats', 'filters']);

/** Whether a value is one of the view ids (matched against the list, never an object's members). */
export function isViewId(value: unknown): value is ViewId {
  return typeof value === 'string' && (viewIds as readonly string[]).includes(value);
}

function validIds(value: unknown): ViewId[] {
  if (!Array.isArray(value)) return [];
  const seen: ViewId[] = [];
  for (const id of value) if (isViewId(id) && !seen.includes(id)) seen.push(id);
  return seen;
}

function inOrder(ids: readonly ViewId[], order: readonly ViewId[]): ViewId[] {
  return order.filter((id) => ids.includes(id));
}

/** Stored or synced values -> preferences that always name every view once and 2 to 5 pinned. */
export function normalizeNavigationPrefs(stored: { homePage?: unknown; navOrder?: unknown; navPinned?: unknown }): NavigationPrefs {
  const listed = validIds(stored.navOrder);
  const order = [...listed, ...viewIds.filter((id) => !listed.includes(id))];
  let pinned = validIds(stored.navPinned);
  if (pinned.length < MIN_PINNED) pinned = [...defaultNavigationPrefs.pinned];
  else if (pinned.length > MAX_PINNED) pinned = pinned.slice(0, MAX_PINNED);
  const home = stored.homePage;
  const homePage: HomePage = home === 'first' || (isViewId(home) && home !== 'settings') ? (home as HomePage) : 'first';
  return { homePage, order, pinned: inOrder(pinned, order) };
}

/** The page opened at start and for an unknown address. */
export function resolveHomePage(prefs: NavigationPrefs): ViewId {
  if (prefs.homePage !== 'first') return prefs.homePage;
  return pinnedNavItems(prefs)[0] ?? 'tasks';
}

/** The pinned items in navigation order. */
export function pinnedNavItems(prefs: NavigationPrefs): ViewId[] {
  return inOrder(prefs.pinned, prefs.order);
}

/** The order with an item swapped with its neighbour; unchanged at either end or for an unknown id. */
export function moveNavItem(order: readonly ViewId[], id: string, step: -1 | 1): ViewId[] {
  const from = order.indexOf(id as ViewId);
  const to = from + step;
  if (from < 0 || to < 0 || to >= order.length) return [...order];
  const next = [...order];
  [next[from], next[to]] = [next[to] as ViewId, next[from] as ViewId];
  return next;
}

/** Pins or unpins an item, keeping 2 to 5 pinned; the result in navigation order. */
export function togglePinnedNavItem(pinned: readonly ViewId[], order: readonly ViewId[], id: ViewId): ViewId[] {
  if (pinned.includes(id)) {
    if (pinned.length <= MIN_PINNED) return inOrder(pinned, order);
    return inOrder(
      pinned.filter((item) => item !== id),
      order,
    );
  }
  if (pinned.length >= MAX_PINNED) return inOrder(pinned, order);
  return inOrder([...pinned, id], order);
}

// ---- local mirror ----

/** The mirror's preferences, or null when it is missing or unreadable. */
export function readNavigationMirror(): NavigationPrefs | null {
  try {
    const raw = platform().localStorage()?.getItem(NAV_PREFS_KEY);
    if (!raw) return null;
    const value: unknown = JSON.parse(raw);
    if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
    return normalizeNavigationPrefs(value as Record<string, unknown>);
  } catch {
    return null;
  }
}

/** Writes the mirror (when it differs) and tells the page's readers. */
export function writeNavigationMirror(prefs: NavigationPrefs): void {
  const text = JSON.stringify({ homePage: prefs.homePage, navOrder: prefs.order, navPinned: prefs.pinned });
  try {
    const storage = platform().localStorage();
    if (!storage || storage.getItem(NAV_PREFS_KEY) === text) return;
    storage.setItem(NAV_PREFS_KEY, text);
  } catch {
    return;
  }
  platform().windowEvents()?.dispatchEvent(new Event(NAV_PREFS_EVENT));
}

function subscribeMirror(onChange: () => void): () => void {
  return subscribeStorageKey(NAV_PREFS_KEY, NAV_PREFS_EVENT, onChange);
}

function readMirrorText(): string {
  try {
    return platform().localStorage()?.getItem(NAV_PREFS_KEY) ?? '';
  } catch {
    return '';
  }
}

/** The navigation preferences of a preferences record: its keys when any is set (also written to the mirror), else the mirror, else the defaults. */
export function useNavigationPrefsOf(record: Record<string, unknown>): NavigationPrefs {
  const mirrorText = useSyncExternalStore(subscribeMirror, readMirrorText, readMirrorText);
  const synced = Object.hasOwn(record, 'homePage') || Object.hasOwn(record, 'navOrder') || Object.hasOwn(record, 'navPinned');
  const syncedText = synced ? JSON.stringify([record.homePage ?? null, record.navOrder ?? null, record.navPinned ?? null]) : '';
  const prefs = useMemo(() => {
    if (syncedText) {
      const [homePage, navOrder, navPinned] = JSON.parse(syncedText) as unknown[];
      return normalizeNavigationPrefs({ homePage, navOrder, navPinned });
    }
    return readNavigationMirror() ?? normalizeNavigationPrefs({});
    // The mirror's text is the dependency that makes a changed mirror read again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [syncedText, mirrorText]);
  // Only a change of the record's values is written to the mirror. A save writes the mirror first
  // and the record after it; written again on the mirror's change, the record's older values
  // would undo the save's mirror until the record catches up.
  useEffect(() => {
    if (syncedText) writeNavigationMirror(prefs);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [syncedText]);
  return prefs;
}

/** The current navigation preferences of the signed-in user. */
export function useNavigationPrefs(): NavigationPrefs {
  return useNavigationPrefsOf(usePreferences() as unknown as Record<string, unknown>);
}
