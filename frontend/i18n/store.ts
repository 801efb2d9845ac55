import { create } from 'zustand';
import { readStorage, writeStorage } from '../ground/platform';
import { isLanguagePreference, resolveLocale, type LanguagePreference, type Locale } from './locale';

/** A stored or server copy of the language choice; `updatedAt` in ms since the epoch, null when unknown. */
export interface LanguageRecord {
  preference: LanguagePreference;
  updatedAt: number | null;
}

export interface I18nState {
  preference: LanguagePreference;
  locale: Locale;
  updatedAt: number | null;
  /** The account scope whose copy is in use; null means the device's own copy. */
  scope: string | null;
  /** Local choices made since the page started; the account reconciliation watches it. */
  editCount: number;
  setLanguage(preference: LanguagePreference): void;
  selectScope(scope: string | null): void;
  acceptCloudLanguage(scope: string, record: LanguageRecord): void;
  /** Takes over a change another window made while no account is selected. */
  reloadDeviceCopy(): void;
  /** Re-resolves the locale, for a change of the device language. */
  refreshLocale(): void;
}

export const LANGUAGE_KEY = 'tovimar.language';
export const DEVICE_LANGUAGE_KEY = `${LANGUAGE_KEY}:local`;
/** The account copies: one key per account scope after this prefix. */
export const ACCOUNT_LANGUAGE_PREFIX = `${LANGUAGE_KEY}:account:`;

export function accountLanguageKey(scope: string): string {
  return `${ACCOUNT_LANGUAGE_PREFIX}${scope}`;
}

/** Reads a stored {preference, updatedAt}; null when absent or its preference is not valid. */
export function parseLanguageRecord(text: string | null): LanguageRecord | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const { preference, updatedAt } = value as Record<string, unknown>;
  if (!isLanguagePreference(preference)) return null;
  return {
    preference,
    updatedAt: typeof updatedAt === 'number' && Number.isFinite(updatedAt) ? updatedAt : null,
  };
}

/** The unscoped state in storage: the preference in force and, when it agrees, the device copy's time. */
function readDeviceState(): LanguageRecord {
  const stored = readStorage(LANGUAGE_KEY);
  const preference = isLanguagePreference(stored) ? stored : 'system';
  const device = parseLanguageRecord(readStorage(DEVICE_LANGUAGE_KEY));
  return { preference, updatedAt: device?.preference === preference ? device.updatedAt : null };
}

export function initialLanguageState(): Pick<I18nState, 'preference' | 'locale' | 'updatedAt' | 'scope' | 'editCount'> {
  const { preference, updatedAt } = readDeviceState();
  return { preference, locale: resolveLocale(preference), updatedAt, scope: null, editCount: 0 };
}

export const useI18nStore = create<I18nState>()((set, get) => {
  const save = (record: LanguageRecord, scope: string | null): void => {
    // A full or unavailable storage does not stop the language change in this page.
    writeStorage(scope === null ? DEVICE_LANGUAGE_KEY : accountLanguageKey(scope), JSON.stringify(record));
    writeStorage(LANGUAGE_KEY, record.preference);
    set({
      preference: record.preference,
      updatedAt: record.updatedAt,
      scope,
      locale: resolveLocale(record.preference),
    });
  };

  return {
    ...initialLanguageState(),

    setLanguage(preference) {
      if (!isLanguagePreference(preference)) return;
      const state = get();
      if (preference === state.preference && state.updatedAt !== null) return;
      // Every local choice is strictly newer than the one before, even within one millisecond.
      const updatedAt = Math.max(Date.now(), (state.updatedAt ?? 0) + 1);
      save({ preference, updatedAt }, state.scope);
      set({ editCount: state.editCount + 1 });
    },

    selectScope(scope) {
      const state = get();
      if (scope === state.scope) return;
      if (scope === null) {
        save({ preference: state.preference, updatedAt: null }, null);
        return;
      }
      const account = parseLanguageRecord(readStorage(accountLanguageKey(scope)));
      const carryDeviceChoice =
        state.scope === null && state.updatedAt !== null && state.updatedAt > (account?.updatedAt ?? 0);
      const record: LanguageRecord = carryDeviceChoice
        ? { preference: state.preference, updatedAt: state.updatedAt }
        : (account ?? { preference: state.preference, updatedAt: null });
      save(record, scope);
      writeStorage(DEVICE_LANGUAGE_KEY, null);
    },

    acceptCloudLanguage(scope, record) {
      const state = get();
      if (scope !== state.scope || !isLanguagePreference(record.preference)) return;
      const updatedAt = typeof record.updatedAt === 'number' && Number.isFinite(record.updatedAt) ? record.updatedAt : null;
      if (state.updatedAt !== null && (updatedAt === null || updatedAt < state.updatedAt)) return;
      if (record.preference === state.preference && updatedAt === state.updatedAt) return;
      save({ preference: record.preference, updatedAt }, scope);
    },

    reloadDeviceCopy() {
      const state = get();
      const next = readDeviceState();
      if (next.preference === state.preference && next.updatedAt === state.updatedAt) return;
      set({ preference: next.preference, updatedAt: next.updatedAt, locale: resolveLocale(next.preference) });
    },

    refreshLocale() {
      const locale = resolveLocale(get().preference);
      if (locale !== get().locale) set({ locale });
    },
  };
});

/** The current locale, for code outside components. */
export function getLocale(): Locale {
  return useI18nStore.getState().locale;
}
