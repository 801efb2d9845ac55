// The route store: the current page lives in the address hash ("#/" plus the page id), the
// narrow layout's "more" and settings pages in the history state, so a reload keeps the page
// and the history's back step closes what a tap opened.

import { useSyncExternalStore } from 'react';
import type { MessageKey } from '../../i18n';
import {
  defaultNavigationPrefs,
  isViewId,
  readNavigationMirror,
  resolveHomePage,
  viewIds,
  type ViewId,
} from '../../data/navigationPrefs';

export type RouteId = ViewId;

export interface NavItem {
  id: RouteId;
  label: MessageKey;
  shortLabel: MessageKey;
}

/** The seven pages in their fixed order. */
export const navItems: readonly NavItem[] = Object.freeze(
  viewIds.map((id) => ({ id, label: `app.nav.${id}` as MessageKey, shortLabel: `views.nav.${id}` as MessageKey })),
);

export const NAVIGATION_EVENT = 'tovimar:navigation';
export const MOBILE_NAVIGATION_KEY = 'tovimarMobileNavigation';

export type MobileNavigation =
  | { page: 'more' }
  | { page: 'settings' }
  | { page: 'settings-detail'; section: string };

/** The page of the hash; an unknown or empty hash is the home page of the local mirror (the hash stays). */
export function currentRoute(hash: string = window.location.hash): RouteId {
  const id = hash.slice(2);
  if (hash.startsWith('#/') && isViewId(id)) return id;
  return resolveHomePage(readNavigationMirror() ?? defaultNavigationPrefs);
}

export function subscribeRoute(listener: () => void): () => void {
  window.addEventListener('hashchange', listener);
  window.addEventListener('popstate', listener);
  window.addEventListener(NAVIGATION_EVENT, listener);
  return () => {
    window.removeEventListener('hashchange', listener);
    window.removeEventListener('popstate', listener);
    window.removeEventListener(NAVIGATION_EVENT, listener);
  };
}

function parseMobileNavigation(value: unknown): MobileNavigation | null {
  if (typeof value !== 'object' || value === null) return null;
  const page = (value as Record<string, unknown>).page;
  if (page === 'more' || page === 'settings') return { page };
  const section = (value as Record<string, unknown>).section;
  if (page === 'settings-detail' && typeof section === 'string') return { page, section };
  return null;
}

// useSyncExternalStore compares snapshots by identity: keep one object per history state.
let lastState: unknown;
let lastParsed: MobileNavigation | null = null;

export function readMobileNavigation(): MobileNavigation | null {
  const state: unknown = window.history.state;
  const value = typeof state === 'object' && state !== null ? (state as Record<string, unknown>)[MOBILE_NAVIGATION_KEY] : undefined;
  if (value !== lastState) {
    lastState = value;
    lastParsed = parseMobileNavigation(value);
  }
  return lastParsed;
}

/** Pushes a history entry for a narrow-layout page; pushing raises no event of its own, so one is sent. */
export function pushMobileNavigation(state: MobileNavigation, address: string = window.location.href): void {
  window.history.pushState({ [MOBILE_NAVIGATION_KEY]: state }, '', address);
  window.dispatchEvent(new Event(NAVIGATION_EVENT));
}

const readRoute = (): RouteId => currentRoute();

export function useRoute(): RouteId {
  return useSyncExternalStore(subscribeRoute, readRoute, readRoute);
}

export function useMobileNavigation(): MobileNavigation | null {
  return useSyncExternalStore(subscribeRoute, readMobileNavigation, readMobileNavigation);
}
