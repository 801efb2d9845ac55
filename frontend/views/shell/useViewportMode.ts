// The window's layout mode: "mobile" under 768 px, "docked" from 1280 px, else "overlay".

import { useSyncExternalStore } from 'react';

export type ViewportMode = 'mobile' | 'overlay' | 'docked';

export const NARROW_QUERY = '(width < 768px)';
export const DOCKED_QUERY = '(width >= 1280px)';

function matches(query: string): boolean {
  return typeof window.matchMedia === 'function' ? window.matchMedia(query).matches : false;
}

export function readViewportMode(): ViewportMode {
  if (typeof window.matchMedia !== 'function') {
    const width = window.innerWidth;
    return width < 768 ? 'mobile' : width >= 1280 ? 'docked' : 'overlay';
  }
  if (matches(NARROW_QUERY)) return 'mobile';
  return matches(DOCKED_QUERY) ? 'docked' : 'overlay';
}

function subscribe(onChange: () => void): () => void {
  const lists = typeof window.matchMedia === 'function' ? [window.matchMedia(NARROW_QUERY), window.matchMedia(DOCKED_QUERY)] : [];
  for (const list of lists) list.addEventListener('change', onChange);
  window.addEventListener('resize', onChange);
  return () => {
    for (const list of lists) list.removeEventListener('change', onChange);
    window.removeEventListener('resize', onChange);
  };
}

export function useViewportMode(): ViewportMode {
  return useSyncExternalStore(subscribe, readViewportMode, readViewportMode);
}

/** True while the narrow-window media query holds. */
export function useNarrowWindow(): boolean {
  return useViewportMode() === 'mobile';
}
