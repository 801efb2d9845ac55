// The palette store: the custom theme in force, the per-account stamped copies in local storage
// and the derived variables the pre-paint script reads. All windows follow each other through
// storage events (`reload`); the account reconciliation watches `editCount` and calls
// `acceptCloudTheme`.

import { create } from 'zustand';
import { readStorage, writeStorage } from '../ground/platform';
import type { ResolvedTheme } from './appearanceStore';
import {
  deriveThemeVariables,
  emptyTheme,
  isEmptyTheme,
  parseThemeJson,
  sameTheme,
  sanitizeTheme,
  themePresets,
  type CustomTheme,
  type ThemeParseResult,
  type ThemePresetId,
  type ThemeSlot,
} from './customPalette';
import { normalizeHexColor } from './colors';

export const CUSTOM_THEME_KEY = 'tovimar-custom-theme';
export const THEME_VARS_KEY = 'tovimar-theme-vars';
export const ACTIVE_THEME_SCOPE_KEY = `${CUSTOM_THEME_KEY}:active-scope`;
/** The account copies: one key per account scope after this prefix. */
export const ACCOUNT_THEME_PREFIX = `${CUSTOM_THEME_KEY}:account:`;

export function accountThemeKey(scope: string): string {
  return `${ACCOUNT_THEME_PREFIX}${scope}`;
}

/** A stamped copy of the theme; `updatedAt` in ms since the epoch, null when never edited. */
export interface ThemeRecord {
  theme: CustomTheme;
  updatedAt: number | null;
}

export interface CustomThemeState extends ThemeRecord {
  scope: string | null;
  /** Local edits since the page started. */
  editCount: number;
  setColor(mode: ResolvedTheme, slot: ThemeSlot, color: string): void;
  applyPreset(preset: ThemePresetId): void;
  resetMode(mode: ResolvedTheme): void;
  importJson(text: string): ThemeParseResult;
  selectScope(scope: string | null): void;
  acceptCloudTheme(scope: string, record: ThemeRecord): void;
  /** Another window changed `key` in storage (null: the storage was cleared). */
  reload(key: string | null): void;
  /** The account-free state: the empty theme, no scope (sign-out). */
  resetTheme(): void;
}

function validTime(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

function parseJson(text: string | null): unknown {
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

/** A stored account copy; null when absent or unreadable. */
export function readAccountCopy(scope: string): ThemeRecord | null {
  const value = parseJson(readStorage(accountThemeKey(scope)));
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  return { theme: sanitizeTheme(record.theme), updatedAt: validTime(record.updatedAt) };
}

/** The state storage holds: the active scope's account copy when there is one, else the device copy untimed. */
export function readStoredThemeState(): ThemeRecord & { scope: string | null } {
  const scope = readStorage(ACTIVE_THEME_SCOPE_KEY) || null;
  const account = scope === null ? null : readAccountCopy(scope);
  if (account) return { scope, ...account };
  return { scope, theme: sanitizeTheme(parseJson(readStorage(CUSTOM_THEME_KEY))), updatedAt: null };
}

/** Writes the copy in force: the account copy and active scope (with a scope), the device copy and the variables. */
function saveTheme(record: ThemeRecord, scope: string | null): void {
  // A full or unavailable storage does not stop the change in this page.
  if (scope !== null) {
    writeStorage(accountThemeKey(scope), JSON.stringify({ theme: record.theme, updatedAt: record.updatedAt }));
    writeStorage(ACTIVE_THEME_SCOPE_KEY, scope);
  } else {
    writeStorage(ACTIVE_THEME_SCOPE_KEY, null);
  }
  if (isEmptyTheme(record.theme)) {
    writeStorage(CUSTOM_THEME_KEY, null);
    writeStorage(THEME_VARS_KEY, null);
    return;
  }
  writeStorage(CUSTOM_THEME_KEY, JSON.stringify(record.theme));
  writeStorage(
    THEME_VARS_KEY,
    JSON.stringify({ light: deriveThemeVariables('light', record.theme.light), dark: deriveThemeVariables('dark', record.theme.dark) }),
  );
}

export const useCustomThemeStore = create<CustomThemeState>()((set, get) => {
  const take = (record: ThemeRecord, scope: string | null): void => {
    saveTheme(record, scope);
    set({ theme: record.theme, updatedAt: record.updatedAt, scope });
  };

  /** Steps shared by every edit: unchanged → nothing; else stamp, save and count. */
  const edit = (next: CustomTheme): void => {
    const state = get();
    if (sameTheme(next, state.theme)) return;
    const updatedAt = Math.max(Date.now(), (state.updatedAt ?? 0) + 1);
    take({ theme: next, updatedAt }, state.scope);
    set({ editCount: state.editCount + 1 });
  };

  return {
    ...readStoredThemeState(),
    editCount: 0,

    setColor(mode, slot, color) {
      const normalized = normalizeHexColor(color);
      if (!normalized) return;
      const theme = get().theme;
      edit({ ...theme, [mode]: { ...theme[mode], [slot]: normalized } });
    },

    applyPreset(id) {
      const preset = themePresets.find((entry) => entry.id === id);
      if (!preset) return;
      const theme = get().theme;
      edit({ version: 1, light: { ...theme.light, accent: preset.light }, dark: { ...theme.dark, accent: preset.dark } });
    },

    resetMode(mode) {
      edit({ ...get().theme, [mode]: {} });
    },

    importJson(text) {
      const result = parseThemeJson(text);
      if (result.ok) {
        const theme = get().theme;
        const has = (mode: ResolvedTheme) => Object.keys(result.theme[mode]).length > 0;
        edit({ version: 1, light: has('light') ? result.theme.light : theme.light, dark: has('dark') ? result.theme.dark : theme.dark });
      }
      return result;
    },

    selectScope(scope) {
      const state = get();
      if (scope === state.scope) return;
      const account = scope === null ? null : readAccountCopy(scope);
      const record: ThemeRecord =
        account ?? (state.scope === null ? { theme: state.theme, updatedAt: state.updatedAt } : { theme: emptyTheme(), updatedAt: null });
      take(record, scope);
    },

    acceptCloudTheme(scope, record) {
      const state = get();
      const updatedAt = validTime(record.updatedAt);
      if (scope !== state.scope || updatedAt === null) return;
      if (state.updatedAt !== null && state.updatedAt > updatedAt) return;
      const theme = sanitizeTheme(record.theme);
      if (updatedAt === state.updatedAt && sameTheme(theme, state.theme)) return;
      take({ theme, updatedAt }, scope);
    },

    reload(key) {
      const state = get();
      const inForce = state.scope === null ? CUSTOM_THEME_KEY : accountThemeKey(state.scope);
      if (key !== null && key !== ACTIVE_THEME_SCOPE_KEY && key !== inForce) return;
      const next = readStoredThemeState();
      if (next.scope === state.scope) {
        if (state.updatedAt !== null && (next.updatedAt === null || next.updatedAt < state.updatedAt)) return;
        if (next.updatedAt === state.updatedAt && sameTheme(next.theme, state.theme)) return;
      }
      set({ theme: next.theme, updatedAt: next.updatedAt, scope: next.scope });
    },

    resetTheme() {
      // Already account-free: nothing to write.
      const state = get();
      if (state.scope === null && state.updatedAt === null && sameTheme(state.theme, emptyTheme())) return;
      take({ theme: emptyTheme(), updatedAt: null }, null);
    },
  };
});
