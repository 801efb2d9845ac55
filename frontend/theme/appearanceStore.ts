// The appearance store: theme mode and sleep mode, kept in local storage and following the
// user's synced preferences record.
import { useSyncExternalStore } from 'react';
import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';

import { platform } from '../ground/platform';

export type ThemeMode = 'system' | 'light' | 'dark';
export type ResolvedTheme = 'light' | 'dark';

export const APPEARANCE_KEY = 'tovimar-appearance';
export const DARK_QUERY = '(prefers-color-scheme: dark)';

export interface AppearanceState {
  theme: ThemeMode;
  sleepModeEnabled: boolean;
  setTheme: (theme: ThemeMode) => void;
  setSleepModeEnabled: (enabled: boolean) => void;
  /** Takes `theme` and `sleepModeEnabled` from a preferences record (defaults where unusable). */
  applyAppearancePreferences: (record: Record<string, unknown>) => void;
  /** Back to the account-free defaults (sign-out). */
  resetAppearance: () => void;
}

export function isThemeMode(value: unknown): value is ThemeMode {
  return value === 'system' || value === 'light' || value === 'dark';
}

/** A stored or synced appearance, with unusable fields replaced by the defaults. */
export function sanitizeAppearance(value: unknown): Pick<AppearanceState, 'theme' | 'sleepModeEnabled'> {
  const record = typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};
  return {
    theme: isThemeMode(record.theme) ? record.theme : 'system',
    sleepModeEnabled: typeof record.sleepModeEnabled === 'boolean' ? record.sleepModeEnabled : false,
  };
}

// zustand skips persistence when the storage getter gives undefined.
const safeLocalStorage = createJSONStorage(() => platform().localStorage() ?? (undefined as unknown as Storage));

export const useAppearanceStore = create<AppearanceState>()(
  persist(
    (set, get) => ({
      theme: 'system',
      sleepModeEnabled: false,
      setTheme: (theme) => set({ theme: isThemeMode(theme) ? theme : 'system' }),
      setSleepModeEnabled: (enabled) => set({ sleepModeEnabled: enabled === true }),
      applyAppearancePreferences: (record) => set(sanitizeAppearance(record)),
      // A store at the defaults already is left alone: a window that showed no account writes nothing.
      resetAppearance: () => {
        if (get().theme !== 'system' || get().sleepModeEnabled) set({ theme: 'system', sleepModeEnabled: false });
      },
    }),
    {
      name: APPEARANCE_KEY,
      version: 0,
      storage: safeLocalStorage,
      partialize: (state) => ({ theme: state.theme, sleepModeEnabled: state.sleepModeEnabled }),
      merge: (persisted, current) => ({ ...current, ...sanitizeAppearance(persisted) }),
    },
  ),
);

function darkQuery(): MediaQueryList | null {
  try {
    return typeof window !== 'undefined' && typeof window.matchMedia === 'function' ? window.matchMedia(DARK_QUERY) : null;
  } catch {
    return null;
  }
}

function subscribeSystemDark(onChange: () => void): () => void {
  const query = darkQuery();
  if (!query) return () => undefined;
  query.addEventListener('change', onChange);
  return () => query.removeEventListener('change', onChange);
}

function systemPrefersDark(): boolean {
  return darkQuery()?.matches === true;
}

/** Resolves a mode against the system's colour scheme. */
export function resolveTheme(mode: ThemeMode, systemDark: boolean): ResolvedTheme {
  if (mode === 'system') return systemDark ? 'dark' : 'light';
  return mode;
}

/** "dark" or "light": the stored mode, with "system" following the system's scheme live. */
export function useResolvedTheme(): ResolvedTheme {
  const mode = useAppearanceStore((state) => state.theme);
  const systemDark = useSyncExternalStore(subscribeSystemDark, systemPrefersDark, systemPrefersDark);
  return resolveTheme(mode, systemDark);
}
