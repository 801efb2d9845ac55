// The synced preferences record: one store per window, fed by one subscription while anything
// reads it (the stored record, then the server's copy, then every change saved or announced),
// and the writes that save, reload and send it.

import { useMemo, useSyncExternalStore } from 'react';
import type { UserPreferencesRecord } from '../ground/entities';
import { platform } from '../ground/platform';
import { api } from './apiClient';
import { signedInUser, useCurrentUserId } from './sessionUser';
import { db, type LocalDatabase } from './localDatabase';
import { readPendingPreferences, writePendingPreferences } from './pendingPreferences';

export { PENDING_PREFERENCES_PREFIX, readPendingPreferences } from './pendingPreferences';

export const PREFERENCES_UPDATED_EVENT = 'tovimar:preferences-updated';

export const defaultPreferences = {
  theme: 'system',
  sleepModeEnabled: false,
  weekViewOpacity: 0.68,
  weekColorMode: 'tag',
  defaultPomodoroMin: 25,
  defaultShortBreakMin: 5,
  defaultLongBreakMin: 15,
  defaultLongBreakEvery: 4,
  reminderStyle: 'card',
} as const;

// ---- preferences ----

export function preferencesRecord(
  userId: string,
  values: Record<string, unknown> = {},
  version = 0,
): UserPreferencesRecord {
  const now = new Date().toISOString();
  const record: UserPreferencesRecord = {
    id: userId,
    userId,
    version,
    createdAt: now,
    updatedAt: now,
    deletedAt: null,
    ...defaultPreferences,
  };
  for (const [key, value] of Object.entries(values)) {
    Object.defineProperty(record, key, { value, enumerable: true, writable: true, configurable: true });
  }
  return record;
}

function firePreferencesUpdated(): void {
  platform().windowEvents()?.dispatchEvent(new Event(PREFERENCES_UPDATED_EVENT));
}

/**
 * The record of a fetched server copy. The workspace's unsent changes are laid over it: the
 * server does not have them yet, and showing its older values would undo the user's change on
 * screen until the next announcement, which never comes while the live channel is down.
 */
function fetchedRecord(userId: string, answer: unknown, workspaceKey: string, base: Record<string, unknown> = {}): UserPreferencesRecord {
  const body = (typeof answer === 'object' && answer !== null ? answer : {}) as Record<string, unknown>;
  const prefs = typeof body.prefs_json === 'object' && body.prefs_json !== null ? (body.prefs_json as Record<string, unknown>) : {};
  const version = typeof body.version === 'number' ? body.version : 0;
  return preferencesRecord(userId, { ...base, ...prefs, ...readPendingPreferences(workspaceKey), version }, version);
}

/**
 * A stored record as the views see it: the workspace's unsent changes laid over it. The stored
 * record may be a server copy written by the change log's pull, which knows nothing of them.
 */
function withUnsent(record: UserPreferencesRecord, workspaceKey: string): UserPreferencesRecord {
  const unsent = readPendingPreferences(workspaceKey);
  if (Object.keys(unsent).length === 0) return record;
  return preferencesRecord(record.id, { ...record, ...unsent }, record.version);
}

/**
 * Stores a server copy unless the local record already holds a newer version, and returns what
 * the views are to see. Answers arrive out of order: a fetch the server answered before a later
 * save was accepted may come back after that save's acknowledgement, and must not bring the
 * older value back. A fetched copy replaces the local record; a save's answer is laid over it,
 * as it need not repeat the keys the save did not send.
 */
async function storeServerCopy(
  database: LocalDatabase,
  userId: string,
  answer: unknown,
  workspaceKey: string,
  over: 'replace' | 'merge' = 'replace',
): Promise<UserPreferencesRecord> {
  const stored = await database.transaction('rw', database.userPreferences, async () => {
    const local = await database.userPreferences.get(userId);
    const fetched = fetchedRecord(userId, answer, workspaceKey, over === 'merge' && local ? { ...local } : {});
    if (local && local.version > fetched.version) return local;
    await database.userPreferences.put(fetched);
    return fetched;
  });
  return withUnsent(stored, workspaceKey);
}

// ---- the store ----

let shown: { userId: string; record: UserPreferencesRecord } | null = null;
const listeners = new Set<() => void>();
let stopFeed: (() => void) | null = null;
let stopSessionWatch: (() => void) | null = null;
let fedUser = '';

function show(userId: string, record: UserPreferencesRecord): void {
  shown = { userId, record };
  for (const listener of [...listeners]) listener();
}

/** Feeds the store for one user: the stored record, the server's copy, then every update event. */
function feed(userId: string): () => void {
  if (!userId) return () => undefined;
  let live = true;
  const database = db;
  const workspaceKey = api.getWorkspaceKey();
  const showLive = (record: UserPreferencesRecord): void => {
    if (live) show(userId, record);
  };
  // A switch of account closes this workspace's database under a feed that is going away.
  const onUpdated = (): void => {
    database.userPreferences.get(userId).then((record) => {
      if (record) showLive(withUnsent(record, workspaceKey));
    }, () => undefined);
  };
  const events = platform().windowEvents();
  events?.addEventListener(PREFERENCES_UPDATED_EVENT, onUpdated);
  void (async () => {
    try {
      // Inside the try: a database closed by the end of the session rejects here too.
      const stored = await database.userPreferences.get(userId);
      if (!live) return;
      if (stored) showLive(withUnsent(stored, workspaceKey));
      const answer = await api.request('/api/v1/preferences');
      if (!live) return;
      const record = await storeServerCopy(database, userId, answer, workspaceKey);
      showLive(record);
    } catch {
      // The local or default record stays.
    }
  })();
  return () => {
    live = false;
    events?.removeEventListener(PREFERENCES_UPDATED_EVENT, onUpdated);
  };
}

function refeed(): void {
  const userId = api.getUserId() ?? '';
  if (stopFeed && userId === fedUser) return;
  stopFeed?.();
  fedUser = userId;
  stopFeed = feed(userId);
}

/**
 * Calls `listener` on every change of the shown record. The first subscriber starts the feed
 * (and restarts it at every change of user), the last one stops it.
 */
export function subscribePreferences(listener: () => void): () => void {
  listeners.add(listener);
  if (listeners.size === 1) {
    stopSessionWatch = api.subscribeSession(() => refeed());
    refeed();
  }
  return () => {
    if (!listeners.delete(listener) || listeners.size > 0) return;
    stopSessionWatch?.();
    stopSessionWatch = null;
    stopFeed?.();
    stopFeed = null;
  };
}

/** The record the store shows for `userId`, or null before its first record arrived. */
export function shownPreferences(userId: string): UserPreferencesRecord | null {
  return shown && shown.userId === userId ? shown.record : null;
}

/** The signed-in user's preferences record; the defaults until the stored or server copy arrives. */
export function usePreferences(): UserPreferencesRecord {
  const userId = useCurrentUserId();
  const record = useSyncExternalStore(
    subscribePreferences,
    () => shownPreferences(userId),
    () => shownPreferences(userId),
  );
  const defaults = useMemo(() => preferencesRecord(userId), [userId]);
  return record ?? defaults;
}

export async function reloadPreferences(userId: string | undefined = api.getUserId()): Promise<UserPreferencesRecord | undefined> {
  if (!userId || userId !== api.getUserId()) return undefined;
  const database = db;
  const workspaceKey = api.getWorkspaceKey();
  const answer = await api.request('/api/v1/preferences');
  const record = await storeServerCopy(database, userId, answer, workspaceKey);
  firePreferencesUpdated();
  return record;
}

export async function savePreferences(changes: Record<string, unknown>): Promise<string> {
  const userId = signedInUser('runtime.preferencesLogin');
  const database = db;
  const workspaceKey = api.getWorkspaceKey();
  // Unsent first: a view that reads the stored record meanwhile lays them over what it finds.
  writePendingPreferences(workspaceKey, { ...readPendingPreferences(workspaceKey), ...changes });
  const local = await database.userPreferences.get(userId);
  const record = preferencesRecord(userId, { ...(local ?? {}), ...changes, version: local?.version ?? 0 }, local?.version ?? 0);
  await database.userPreferences.put(record);
  firePreferencesUpdated();
  if (workspaceKey === api.getWorkspaceKey()) await flushPendingPreferences(userId);
  firePreferencesUpdated();
  return `preferences:${userId}`;
}

// One flush at a time: two PATCH requests in flight may reach the server in either order, and an
// older value arriving last would overwrite a newer one. Each flush sends what is pending when it starts.
let flushing: Promise<void> = Promise.resolve();

export function flushPendingPreferences(userId: string | undefined = api.getUserId()): Promise<void> {
  const run = flushing.then(
    () => flushOnce(userId),
    () => flushOnce(userId),
  );
  flushing = run.catch(() => undefined);
  return run;
}

/** Whether an answer is a whole server copy of the preferences: its keys and its version. */
function isServerCopy(answer: unknown): boolean {
  if (typeof answer !== 'object' || answer === null) return false;
  const body = answer as Record<string, unknown>;
  return typeof body.version === 'number' && typeof body.prefs_json === 'object' && body.prefs_json !== null && !Array.isArray(body.prefs_json);
}

async function flushOnce(userId: string | undefined): Promise<void> {
  if (!userId || userId !== api.getUserId() || !platform().isOnline()) return;
  const database = db;
  const workspaceKey = api.getWorkspaceKey();
  const sent = readPendingPreferences(workspaceKey);
  if (Object.keys(sent).length === 0) return;
  const answer = await api.request('/api/v1/preferences', { method: 'PATCH', json: { prefs_json: sent } });
  // The answer is the server's copy with this change in it, newer than any copy the change log
  // or a fetch may have stored meanwhile. It is stored while the change still counts as unsent,
  // so no view finds such an older copy without the change laid over it.
  const stored = isServerCopy(answer);
  if (stored) await storeServerCopy(database, userId, answer, workspaceKey, 'merge');
  const now = readPendingPreferences(workspaceKey);
  const rest: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(now)) {
    if (!Object.hasOwn(sent, key) || JSON.stringify(sent[key]) !== JSON.stringify(value)) rest[key] = value;
  }
  writePendingPreferences(workspaceKey, rest);
  if (stored && database === db) firePreferencesUpdated();
}

