// The language choice and the custom palette follow the account: while a user is signed in, one
// loop per value brings the device's stamped copy and the server's copy together. The later
// stamp wins and the server wins a tie; a value equal to the server's is never sent back.

import { isLanguagePreference, useI18nStore, type LanguageRecord } from '../i18n';
import { isEmptyTheme, sanitizePalette } from '../theme/customPalette';
import { useCustomThemeStore, type ThemeRecord } from '../theme/paletteStore';
import type { ApiRequestOptions } from './apiClient';
import { platform } from '../ground/platform';

/** The part of the server client the loops use. */
export interface ReconciliationClient {
  request<T = unknown>(path: string, options?: ApiRequestOptions): Promise<T>;
}

export const PASS_INTERVAL_MS = 30000;
export const EDIT_SETTLE_MS = 400;

const PREFERENCES_PATH = '/api/v1/preferences';
const THEME_PATH = '/api/v1/auth/theme';

interface PassContext {
  signal: AbortSignal;
  /** The pass was asked for by a local edit's settled wait. */
  fromEdit: boolean;
  /** False once the loop stopped or the store's scope moved away from the loop's. */
  live(): boolean;
  editPending(): boolean;
}

interface LoopSpec {
  scope: string;
  selectScope(scope: string): void;
  currentScope(): string | null;
  /** Calls back with the store's scope whenever its edit count changes. */
  subscribeEdits(listener: (scope: string | null) => void): () => void;
  pass(context: PassContext): Promise<void>;
}

function startLoop(spec: LoopSpec): () => void {
  const controller = new AbortController();
  const events = platform().windowEvents();
  let stopped = false;
  let editTimer: ReturnType<typeof setTimeout> | null = null;
  let running = false;
  let queued: { fromEdit: boolean } | null = null;

  const live = (): boolean => !stopped && spec.currentScope() === spec.scope;
  const editPending = (): boolean => editTimer !== null;

  const run = (fromEdit: boolean): void => {
    if (!live() || editPending() || !platform().isOnline()) return;
    if (running) {
      // One more pass when the running one ends, however many were asked for meanwhile.
      queued = { fromEdit: fromEdit || queued?.fromEdit === true };
      return;
    }
    running = true;
    spec
      .pass({ signal: controller.signal, fromEdit, live, editPending })
      .catch(() => undefined)
      .finally(() => {
        running = false;
        const next = queued;
        queued = null;
        if (next) run(next.fromEdit);
      });
  };

  const onTrigger = (): void => run(false);
  spec.selectScope(spec.scope);
  const unsubscribe = spec.subscribeEdits((scope) => {
    if (stopped || scope !== spec.scope) return;
    if (editTimer !== null) clearTimeout(editTimer);
    editTimer = setTimeout(() => {
      editTimer = null;
      run(true);
    }, EDIT_SETTLE_MS);
  });
  const interval = setInterval(onTrigger, PASS_INTERVAL_MS);
  events?.addEventListener('focus', onTrigger);
  events?.addEventListener('online', onTrigger);
  run(false);

  return () => {
    if (stopped) return;
    stopped = true;
    controller.abort();
    if (editTimer !== null) clearTimeout(editTimer);
    editTimer = null;
    clearInterval(interval);
    events?.removeEventListener('focus', onTrigger);
    events?.removeEventListener('online', onTrigger);
    unsubscribe();
  };
}

function parseTime(value: unknown): number | null {
  if (typeof value !== 'string') return null;
  const time = Date.parse(value);
  return Number.isFinite(time) ? time : null;
}

function objectOf(value: unknown): Record<string, unknown> | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

/** The server's language from a preferences answer; null when it holds no valid preference. */
export function serverLanguage(answer: unknown): LanguageRecord | null {
  const prefs = objectOf(objectOf(answer)?.prefs_json);
  if (!prefs || !isLanguagePreference(prefs.language)) return null;
  return { preference: prefs.language, updatedAt: parseTime(prefs.language_updated_at) };
}

/** The server's palette from a theme answer; null unless it carries a valid time. */
export function serverTheme(answer: unknown): (ThemeRecord & { updatedAt: number }) | null {
  const record = objectOf(answer);
  const updatedAt = parseTime(record?.updated_at);
  if (updatedAt === null) return null;
  const theme = objectOf(record?.custom_theme);
  return { theme: { version: 1, light: sanitizePalette(theme?.light), dark: sanitizePalette(theme?.dark) }, updatedAt };
}

function subscribeEditCount<S extends { editCount: number; scope: string | null }>(store: {
  subscribe(listener: (state: S, previous: S) => void): () => void;
}) {
  return (listener: (scope: string | null) => void) =>
    store.subscribe((state, previous) => {
      if (state.editCount !== previous.editCount) listener(state.scope);
    });
}

export function syncLanguagePreference(client: ReconciliationClient, scope: string): () => void {
  const store = useI18nStore;
  return startLoop({
    scope,
    selectScope: (s) => store.getState().selectScope(s),
    currentScope: () => store.getState().scope,
    subscribeEdits: subscribeEditCount(store),
    async pass({ signal, live, editPending }) {
      const answer = await client.request(PREFERENCES_PATH, { signal, cache: 'no-store' });
      if (!live()) return;
      const server = serverLanguage(answer);
      const local = store.getState();
      if (server && (local.updatedAt === null || (server.updatedAt !== null && server.updatedAt >= local.updatedAt))) {
        store.getState().acceptCloudLanguage(scope, server);
        return;
      }
      if (editPending() || local.updatedAt === null) return;
      const reply = await client.request(PREFERENCES_PATH, {
        method: 'PATCH',
        signal,
        json: { prefs_json: { language: local.preference, language_updated_at: new Date(local.updatedAt).toISOString() } },
      });
      if (!live()) return;
      const accepted = serverLanguage(reply);
      if (accepted) store.getState().acceptCloudLanguage(scope, accepted);
    },
  });
}

export function syncCustomTheme(client: ReconciliationClient, scope: string): () => void {
  const store = useCustomThemeStore;
  return startLoop({
    scope,
    selectScope: (s) => store.getState().selectScope(s),
    currentScope: () => store.getState().scope,
    subscribeEdits: subscribeEditCount(store),
    async pass({ signal, fromEdit, live, editPending }) {
      // After a local edit of a stamped copy the write goes out without reading first.
      if (!(fromEdit && store.getState().updatedAt !== null)) {
        const answer = await client.request(THEME_PATH, { signal, cache: 'no-store' });
        if (!live()) return;
        const server = serverTheme(answer);
        const localTime = store.getState().updatedAt;
        if (server && (localTime === null || localTime <= server.updatedAt)) {
          store.getState().acceptCloudTheme(scope, server);
          return;
        }
        if (editPending()) return;
      }
      const local = store.getState();
      if (local.updatedAt === null && isEmptyTheme(local.theme)) return;
      const reply = await client.request(THEME_PATH, {
        method: 'PUT',
        signal,
        json: { custom_theme: { light: local.theme.light, dark: local.theme.dark }, updated_at: new Date(local.updatedAt ?? 0).toISOString() },
      });
      if (!live()) return;
      const accepted = serverTheme(reply);
      if (accepted) store.getState().acceptCloudTheme(scope, accepted);
    },
  });
}
