// @vitest-environment jsdom
import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { APPEARANCE_KEY, useAppearanceStore } from './appearanceStore';
import { ThemeProvider } from './ThemeProvider';
import { COLOR_TRANSITION_MS, runThemeTransition } from './themeTransition';

/** The system's media queries, switchable by the test. */
function fakeMedia(initial: { dark?: boolean; reducedMotion?: boolean } = {}) {
  const state = { '(prefers-color-scheme: dark)': initial.dark ?? false, '(prefers-reduced-motion: reduce)': initial.reducedMotion ?? false };
  const listeners = new Map<string, Set<() => void>>();
  vi.stubGlobal('matchMedia', (query: string) => ({
    get matches() {
      return state[query as keyof typeof state] ?? false;
    },
    media: query,
    addEventListener: (_: string, l: () => void) => {
      if (!listeners.has(query)) listeners.set(query, new Set());
      listeners.get(query)!.add(l);
    },
    removeEventListener: (_: string, l: () => void) => listeners.get(query)?.delete(l),
  }));
  return {
    set(query: keyof typeof state, value: boolean) {
      state[query] = value;
      for (const l of listeners.get(query) ?? []) l();
    },
  };
}

const root = () => document.documentElement;

beforeEach(() => {
  root().className = '';
  document.head.innerHTML = '<meta name="theme-color" content="#fafafa">';
  act(() => useAppearanceStore.getState().resetAppearance());
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('ThemeProvider', () => {
  it('follows the system scheme live in mode "system", with the colour cross-fade after the first paint', () => {
    vi.useFakeTimers();
    const media = fakeMedia({ dark: false });
    render(<ThemeProvider />);
    expect(root().classList.contains('dark')).toBe(false);
    // The first application in a page is never animated.
    expect(root().classList.contains('theme-color-transition')).toBe(false);
    act(() => media.set('(prefers-color-scheme: dark)', true));
    expect(root().classList.contains('dark')).toBe(true);
    expect(root().classList.contains('theme-color-transition')).toBe(true);
    act(() => vi.advanceTimersByTime(COLOR_TRANSITION_MS));
    expect(root().classList.contains('theme-color-transition')).toBe(false);
    // A chosen mode wins over the system.
    act(() => useAppearanceStore.getState().setTheme('light'));
    expect(root().classList.contains('dark')).toBe(false);
  });

  it('applies at once and leaves no transition class when reduced motion is preferred', () => {
    fakeMedia({ reducedMotion: true });
    render(<ThemeProvider />);
    act(() => useAppearanceStore.getState().setTheme('dark'));
    expect(root().classList.contains('dark')).toBe(true);
    expect(root().classList.contains('theme-color-transition')).toBe(false);
    expect(root().classList.contains('theme-view-transition')).toBe(false);
  });

  it('uses the view transition where the browser offers one, and only the newest of two changes runs', async () => {
    fakeMedia();
    const pending: { update: () => void; finish: () => void }[] = [];
    const start = vi.fn((update: () => void) => {
      let finish!: () => void;
      const finished = new Promise<void>((resolve) => (finish = resolve));
      pending.push({ update, finish });
      return { finished, skipTransition: vi.fn() };
    });
    Object.defineProperty(document, 'startViewTransition', { value: start, configurable: true });
    try {
      const changes: string[] = [];
      runThemeTransition(() => changes.push('first'), true);
      expect(root().classList.contains('theme-view-transition')).toBe(true);
      runThemeTransition(() => changes.push('second'), true);
      pending[0]!.update();
      pending[1]!.update();
      expect(changes).toEqual(['second']);
      pending[0]!.finish();
      await Promise.resolve();
      // The older transition's end does not take the class from the running one.
      expect(root().classList.contains('theme-view-transition')).toBe(true);
      pending[1]!.finish();
      await vi.waitFor(() => expect(root().classList.contains('theme-view-transition')).toBe(false));
    } finally {
      delete (document as { startViewTransition?: unknown }).startViewTransition;
    }
  });

  it('takes the colour transition inside the shell even where view transitions exist', () => {
    fakeMedia();
    const start = vi.fn();
    Object.defineProperty(document, 'startViewTransition', { value: start, configurable: true });
    (globalThis as { __TOVIMAR_IPC__?: unknown }).__TOVIMAR_IPC__ = { invoke: () => Promise.resolve(null) };
    try {
      const changes: string[] = [];
      runThemeTransition(() => changes.push('dark'), true);
      expect(start).not.toHaveBeenCalled();
      expect(changes).toEqual(['dark']);
      expect(root().classList.contains('theme-color-transition')).toBe(true);
      expect(root().classList.contains('theme-view-transition')).toBe(false);
    } finally {
      delete (globalThis as { __TOVIMAR_IPC__?: unknown }).__TOVIMAR_IPC__;
      delete (document as { startViewTransition?: unknown }).startViewTransition;
    }
  });

  it('reloads the appearance another window stored', async () => {
    fakeMedia();
    render(<ThemeProvider />);
    localStorage.setItem(APPEARANCE_KEY, JSON.stringify({ state: { theme: 'dark', sleepModeEnabled: true }, version: 0 }));
    await act(async () => {
      window.dispatchEvent(new StorageEvent('storage', { key: APPEARANCE_KEY }));
      await Promise.resolve();
    });
    expect(useAppearanceStore.getState().theme).toBe('dark');
    expect(root().classList.contains('dark')).toBe(true);
  });
});

describe('the stored appearance', () => {
  it.each([
    [{ state: { theme: 'blue' } }, { theme: 'system', sleepModeEnabled: false }],
    [{ state: { theme: 'dark', sleepModeEnabled: 'yes' } }, { theme: 'dark', sleepModeEnabled: false }],
    [{ state: { theme: 'light', sleepModeEnabled: true } }, { theme: 'light', sleepModeEnabled: true }],
  ])('%j reads as %j', async (stored, expected) => {
    localStorage.setItem(APPEARANCE_KEY, JSON.stringify({ ...stored, version: 0 }));
    await useAppearanceStore.persist.rehydrate();
    const { theme, sleepModeEnabled } = useAppearanceStore.getState();
    expect({ theme, sleepModeEnabled }).toEqual(expected);
  });

  it('takes the synced preferences record, defaults where it is unusable', () => {
    useAppearanceStore.getState().applyAppearancePreferences({ theme: 'dark', sleepModeEnabled: true });
    expect(useAppearanceStore.getState()).toMatchObject({ theme: 'dark', sleepModeEnabled: true });
    useAppearanceStore.getState().applyAppearancePreferences({ theme: 'sepia' });
    expect(useAppearanceStore.getState()).toMatchObject({ theme: 'system', sleepModeEnabled: false });
    expect(JSON.parse(localStorage.getItem(APPEARANCE_KEY)!)).toEqual({
      state: { theme: 'system', sleepModeEnabled: false },
      version: 0,
    });
  });
});
