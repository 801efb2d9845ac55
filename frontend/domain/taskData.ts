// What the views use to read and write synced data: record writes through the outbox, live
// lists of the user's records, the preferences and profile records, and failure texts.

import { startTransition, useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { translate, type MessageKey } from '../i18n';
import { api, ApiError } from '../data/apiClient';
import type { EntityRecordMap, EntityType, UserPreferencesRecord, UserProfileRecord } from '../data/entities';
import { liveEntityRecords } from '../data/liveQueries';
import { db, subscribeDatabase, type LocalDatabase } from '../data/localDatabase';
import { platform } from '../data/platform';
import { activeSyncEngine } from '../data/syncEngine';
import { readPendingPreferences, writePendingPreferences } from './pendingPreferences';

export { PENDING_PREFERENCES_PREFIX, readPendingPreferences } from './pendingPreferences';
export { isVisibleRecord } from '../data/liveQueries';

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

// ---- seams for the appearance subsystem ----

const appearanceAppliers = new Set<(record: UserPreferencesRecord) => void>();

/** The appearance module registers the function that applies a record's appearance keys. */
export function registerAppearanceApplier(apply: (record: UserPreferencesRecord) => void): () => void {
  appearanceAppliers.add(apply);
  return () => appearanceAppliers.delete(apply);
}

function applyAppearancePreferences(record: UserPreferencesRecord): void {
  for (const apply of [...appearanceAppliers]) apply(record);
}

// ---- writes ----

function signedInUser(loginKey: MessageKey): string {
  const userId = api.getUserId();
  if (!userId) throw new Error(translate(loginKey));
  return userId;
}

/** Queues an upsert of a synced record owned by the signed-in user; -> the mutation id. */
export function upsertEntity<T extends EntityType>(
  entityType: T,
  id: string,
  fields: Partial<EntityRecordMap[T]> | Record<string, unknown>,
): Promise<string> {
  let userId: string;
  try {
    userId = signedInUser('runtime.syncLogin');
  } catch (error) {
    return Promise.reject(error as Error);
  }
  return activeSyncEngine.enqueueMutation({ entityType, entityId: id, op: 'upsert', payload: { ...fields, userId } });
}

/** Queues a delete; like a write, it needs a signed-in user. */
export function deleteEntity(entityType: EntityType, id: string): Promise<string> {
  try {
    signedInUser('runtime.syncLogin');
  } catch (error) {
    return Promise.reject(error as Error);
  }
  return activeSyncEngine.enqueueMutation({ entityType, entityId: id, op: 'delete' });
}

// ---- hooks ----

const subscribeUser = (onChange: () => void): (() => void) => api.subscribeSession(() => onChange());
const readUser = (): string => api.getUserId() ?? '';

export function useCurrentUserId(): string {
  return useSyncExternalStore(subscribeUser, readUser, readUser);
}

const subscribeDb = (onChange: () => void): (() => void) => subscribeDatabase(() => onChange());
const readDb = (): LocalDatabase => db;

function useCurrentDatabase(): LocalDatabase {
  return useSyncExternalStore(subscribeDb, readDb, readDb);
}

const noRecords: never[] = [];

/** Whether a list from `useEntityRecords` is its table's first result or later, not the empty stand-in before it. */
export function hasFirstResult(records: readonly unknown[]): boolean {
  return records !== noRecords;
}

/** The live list of the signed-in user's live records of a type, in table key order. */
export function useEntityRecords<T extends EntityType>(entityType: T): EntityRecordMap[T][] {
  const database = useCurrentDatabase();
  const userId = useCurrentUserId();
  const [state, setState] = useState<{ key: unknown[]; records: EntityRecordMap[T][] }>({ key: [], records: [] });
  useEffect(() => {
    if (!userId || !database.entityTable(entityType)) return undefined;
    const key = [database, entityType, userId];
    // A new list renders as a transition: the render of thousands of records yields to input
    // and to the database's own events, so a burst of writes is not held up by the lists it changes.
    return liveEntityRecords(database, entityType, userId).subscribe((records) =>
      startTransition(() => setState({ key, records: records as EntityRecordMap[T][] })),
    );
  }, [database, entityType, userId]);
  const current = state.key[0] === database && state.key[1] === entityType && state.key[2] === userId;
  return userId && current ? state.records : noRecords;
}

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

export function usePreferences(): UserPreferencesRecord {
  const userId = useCurrentUserId();
  const [state, setState] = useState<{ userId: string; record: UserPreferencesRecord } | null>(null);
  useEffect(() => {
    if (!userId) return undefined;
    let live = true;
    const database = db;
    const workspaceKey = api.getWorkspaceKey();
    const show = (record: UserPreferencesRecord): void => {
      if (live) setState({ userId, record });
    };
    // A switch of account closes this workspace's database under a view that is going away.
    const onUpdated = (): void => {
      database.userPreferences.get(userId).then((record) => {
        if (record) show(withUnsent(record, workspaceKey));
      }, () => undefined);
    };
    const events = platform().windowEvents();
    events?.addEventListener(PREFERENCES_UPDATED_EVENT, onUpdated);
    void (async () => {
      try {
        // Inside the try: a database closed by the end of the session rejects here too.
        const stored = await database.userPreferences.get(userId);
        if (!live) return;
        if (stored) {
          const local = withUnsent(stored, workspaceKey);
          show(local);
          applyAppearancePreferences(local);
        }
        const answer = await api.request('/api/v1/preferences');
        if (!live) return;
        const record = await storeServerCopy(database, userId, answer, workspaceKey);
        if (!live) return;
        show(record);
        applyAppearancePreferences(record);
      } catch {
        // The local or default record stays.
      }
    })();
    return () => {
      live = false;
      events?.removeEventListener(PREFERENCES_UPDATED_EVENT, onUpdated);
    };
  }, [userId]);
  const defaults = useMemo(() => preferencesRecord(userId), [userId]);
  return state && state.userId === userId ? state.record : defaults;
}

export async function reloadPreferences(userId: string | undefined = api.getUserId()): Promise<UserPreferencesRecord | undefined> {
  if (!userId || userId !== api.getUserId()) return undefined;
  const database = db;
  const workspaceKey = api.getWorkspaceKey();
  const answer = await api.request('/api/v1/preferences');
  const record = await storeServerCopy(database, userId, answer, workspaceKey);
  if (database === db) applyAppearancePreferences(record);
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
  if (database === db) applyAppearancePreferences(record);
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

// ---- profile ----

function text(value: unknown): string | null {
  return value === null || value === undefined ? null : String(value);
}

export async function saveProfile(changes: Partial<UserProfileRecord>): Promise<UserProfileRecord> {
  const userId = signedInUser('runtime.profileLogin');
  const database = db;
  const workspaceKey = api.getWorkspaceKey();
  const local = await database.userProfiles.get(userId);
  const now = new Date().toISOString();
  const pick = (key: 'nickname' | 'bio' | 'avatarFileId'): string | null =>
    Object.hasOwn(changes, key) ? (changes[key] ?? null) : (local?.[key] ?? null);
  const record: UserProfileRecord = {
    ...local,
    ...changes,
    id: userId,
    version: local?.version ?? 0,
    phoneE164: changes.phoneE164 ?? local?.phoneE164 ?? '',
    nickname: pick('nickname'),
    bio: pick('bio'),
    avatarFileId: pick('avatarFileId'),
    createdAt: local?.createdAt ?? now,
    updatedAt: now,
    deletedAt: null,
  };
  await database.userProfiles.put(record);
  if (workspaceKey !== api.getWorkspaceKey()) return record;
  const body = Object.fromEntries(
    Object.entries(changes).map(([key, value]) => [key.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`), value]),
  );
  const answer = (await api.request<Record<string, unknown> | undefined>('/api/v1/me', { method: 'PATCH', json: body })) ?? {};
  const updated: UserProfileRecord = {
    ...record,
    id: text(answer.id) ?? userId,
    phoneE164: text(answer.phone_e164) ?? record.phoneE164,
    nickname: text(answer.nickname),
    bio: text(answer.bio),
    avatarFileId: text(answer.avatar_file_id),
    version: answer.version !== undefined && answer.version !== null ? Number(answer.version) : record.version,
    updatedAt: text(answer.updated_at) ?? new Date().toISOString(),
  };
  await database.userProfiles.put(updated);
  return updated;
}

export async function loadProfile(): Promise<UserProfileRecord | undefined> {
  const userId = api.getUserId();
  if (!userId) return undefined;
  const database = db;
  const answer = (await api.request<Record<string, unknown> | undefined>('/api/v1/me')) ?? {};
  const now = new Date().toISOString();
  const record: UserProfileRecord = {
    id: userId,
    version: answer.version !== undefined && answer.version !== null ? Number(answer.version) || 0 : 0,
    createdAt: text(answer.created_at) ?? now,
    updatedAt: text(answer.updated_at) ?? now,
    deletedAt: null,
    phoneE164: text(answer.phone_e164) ?? '',
    nickname: text(answer.nickname),
    bio: text(answer.bio),
    avatarFileId: text(answer.avatar_file_id),
  };
  await database.userProfiles.put(record);
  return record;
}

// ---- failure texts ----

function looksLikeHtml(value: string): boolean {
  const lower = value.toLowerCase();
  return (
    value.trimStart().startsWith('<') ||
    lower.includes('<!doctype') ||
    lower.includes('<html') ||
    lower.includes('<head') ||
    lower.includes('<body')
  );
}

/** White space collapsed; longer than 120 characters cut to 119 plus an ellipsis. */
export function shortenMessage(message: string): string {
  const collapsed = message.replace(/\s+/g, ' ').trim();
  return collapsed.length > 120 ? `${collapsed.slice(0, 119)}…` : collapsed;
}

function serverMessage(body: unknown): string | undefined {
  let value = body;
  if (typeof value === 'string') {
    const trimmed = value.trim();
    if (!trimmed) return undefined;
    if (!trimmed.startsWith('{')) return trimmed;
    try {
      value = JSON.parse(trimmed);
    } catch {
      return trimmed;
    }
  }
  if (typeof value !== 'object' || value === null) return undefined;
  const object = value as Record<string, unknown>;
  const candidate = object.detail === undefined || object.detail === null ? object.message : object.detail;
  return typeof candidate === 'string' && candidate.trim() ? candidate.trim() : undefined;
}

/**
 * The text for a failed request. 401 and 429 are named before the service-down check, so a
 * session that expired shows that whatever page the server sent with it.
 */
export function describeRequestError(status: number | undefined, body: unknown): string {
  const suffix = status !== undefined ? ` (${status})` : '';
  if (status === 401) return translate('error.sessionExpired');
  if (status === 429) return translate('error.rateLimit');
  if (status === 502 || status === 503 || status === 504 || (typeof body === 'string' && looksLikeHtml(body))) {
    return `${translate('error.serviceDown')}${suffix}`;
  }
  const message = serverMessage(body);
  if (message && !looksLikeHtml(message)) return shortenMessage(message);
  if (status !== undefined) return `${translate('error.requestFailed')}${suffix}`;
  return translate('error.network');
}

export function describeError(error: unknown): string {
  if (typeof error === 'object' && error !== null && 'body' in error) {
    const status = (error as { status?: unknown }).status;
    return describeRequestError(typeof status === 'number' ? status : undefined, (error as ApiError).body);
  }
  if (error instanceof Error || error instanceof DOMException) return shortenMessage(error.message);
  return shortenMessage(translate('runtime.offline'));
}
