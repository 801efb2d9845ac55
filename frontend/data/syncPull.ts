// Reading the server's changes: the delta pull page by page, the snapshot that replaces the
// local data when the cursor is too old, and the changes a live event carries inline. Changes for
// an entity with a pending local change are kept with that change instead of being applied.

import { ApiError, type ApiClient } from './apiClient';
import { isEntityType, type EntityType, type SyncChange } from '../ground/entities';
import type { SyncEvent } from './liveChannel';
import {
  applyChange,
  changedRecord,
  entityKey,
  isValidVersion,
  newerChange,
  putByKeys,
  upsertRecord,
  validateChange,
  type AnyEntityTable,
  type LocalDatabase,
  type OutboxEntry,
} from './localDatabase';
import { camelCase, entityTypeFromWire, fromWire } from './wire';

export interface SyncBatch {
  lastSeq: number;
  changes: SyncChange[];
  /** For a snapshot: the types the server listed. */
  listedTypes?: ReadonlySet<EntityType>;
}

export function isResyncRequired(error: unknown): boolean {
  if (!(error instanceof ApiError) || error.status !== 410) return false;
  const body = error.body as Record<string, unknown> | null | undefined;
  if (typeof body !== 'object' || body === null) return false;
  const detail = body.detail as Record<string, unknown> | string | null | undefined;
  return (
    body.code === 'resync_required' ||
    detail === 'resync_required' ||
    (typeof detail === 'object' && detail !== null && detail.code === 'resync_required')
  );
}

/** The tables a unit that moves the cursor writes. */
export function syncTables(database: LocalDatabase): (AnyEntityTable | LocalDatabase['outbox'] | LocalDatabase['syncMeta'])[] {
  return [database.syncMeta, database.outbox, ...database.allEntityTables()];
}

export async function setCursor(database: LocalDatabase, lastSeq: number): Promise<void> {
  await database.syncMeta.put({ id: 'sync', lastSeq });
}

export async function storedCursor(database: LocalDatabase): Promise<number> {
  const meta = await database.syncMeta.get('sync');
  return isValidVersion(meta?.lastSeq) ? meta.lastSeq : 0;
}

/** The pages after the cursor (after 0 when `fromZero`), each committed with its cursor; a cursor too old for the server takes the snapshot instead. */
export async function pullPages(database: LocalDatabase, api: ApiClient, signal: AbortSignal, fromZero: boolean): Promise<void> {
  let cursor: number;
  if (fromZero) {
    await setCursor(database, 0);
    cursor = 0;
  } else {
    cursor = await storedCursor(database);
  }
  for (;;) {
    let page: SyncBatch & { hasMore: boolean };
    try {
      page = await fetchPage(api, cursor, signal);
    } catch (error) {
      if (!isResyncRequired(error)) throw error;
      await pullSnapshot(database, api, signal);
      return;
    }
    if (signal.aborted) throw signal.reason;
    await commitChanges(database, page, false);
    if (!page.hasMore) return;
    cursor = page.lastSeq;
  }
}

export async function fetchPage(
  api: ApiClient,
  cursor: number,
  signal: AbortSignal,
): Promise<{ lastSeq: number; hasMore: boolean; changes: SyncChange[] }> {
  const answer = await api.request<Record<string, unknown> | undefined>(
    `/api/v1/sync/pull?since_seq=${cursor}`,
    { cache: 'no-store', signal },
  );
  const page = typeof answer === 'object' && answer !== null ? answer : {};
  const lastSeq = page.lastSeq !== undefined ? page.lastSeq : page.last_seq !== undefined ? page.last_seq : page.latest_seq;
  const hasMore = (page.hasMore !== undefined ? page.hasMore : page.has_more) === true;
  if (!isValidVersion(lastSeq) || lastSeq < cursor || (hasMore && lastSeq <= cursor) || !Array.isArray(page.changes)) {
    throw new Error('Invalid sync pull cursor or changes');
  }
  const changes = (page.changes as unknown[]).map((raw) => {
    const change = fromWire(raw);
    validateChange(change);
    return change;
  });
  return { lastSeq, hasMore, changes };
}

/** Writes a batch and its cursor in one transaction. */
export async function commitChanges(database: LocalDatabase, batch: SyncBatch, isSnapshot: boolean): Promise<void> {
  await database.transaction('rw', syncTables(database), async () => {
    if (!isSnapshot && (await storedCursor(database)) > batch.lastSeq) return;
    const pending = new Map<string, OutboxEntry>();
    for (const entry of await database.outbox.where('status').equals('pending').toArray()) {
      const key = entityKey(entry);
      if (!pending.has(key)) pending.set(key, entry);
    }
    if (isSnapshot) {
      // Records the snapshot writes again are overwritten in place rather than deleted first,
      // which spares their index entries a removal and a re-insertion.
      const upserted = new Set(batch.changes.filter((change) => change.op === 'upsert').map(entityKey));
      for (const [type, table] of database.entityTables) {
        // Preferences and the profile are written through their own endpoints and never
        // queued; a snapshot that does not list them leaves them in place.
        if ((type === 'userPreferences' || type === 'userProfile') && !batch.listedTypes?.has(type)) continue;
        const ids = (await table.toCollection().primaryKeys()) as string[];
        await table.bulkDelete(
          ids.filter((id) => {
            const key = entityKey({ entityType: type, entityId: id });
            return !pending.has(key) && !upserted.has(key);
          }),
        );
      }
      // Every record without a pending change was removed or is about to be overwritten, so
      // applying an upsert is a plain write: done table by table in bulk.
      const writes = new Map<AnyEntityTable, Record<string, unknown>[]>();
      for (const change of batch.changes) {
        const entry = pending.get(entityKey(change));
        if (entry) {
          entry.remoteChange = newerChange(entry.remoteChange, change);
        } else if (change.op === 'upsert') {
          const table = database.entityTable(change.entityType)!;
          const record = upsertRecord(change);
          if (!record) continue;
          const list = writes.get(table) ?? [];
          list.push(record);
          writes.set(table, list);
        } else {
          await applyChange(change, database);
        }
      }
      for (const [table, records] of writes) await table.bulkPut(records as never[]);
      for (const entry of pending.values()) if (entry.remoteChange) await database.outbox.put(entry);
    } else {
      // The touched records of each table are read at once, the changes applied to them in
      // order, and what changed is written back in bulk.
      const local = new Map<AnyEntityTable, Map<string, Record<string, unknown> | undefined>>();
      for (const change of batch.changes) {
        if (pending.has(entityKey(change))) continue;
        const table = database.entityTable(change.entityType)!;
        const ids = local.get(table) ?? new Map<string, Record<string, unknown> | undefined>();
        ids.set(change.entityId, undefined);
        local.set(table, ids);
      }
      for (const [table, records] of local) {
        const ids = [...records.keys()];
        const found = await table.bulkGet(ids);
        ids.forEach((id, i) => records.set(id, found[i]));
      }
      const written = new Map<AnyEntityTable, Set<string>>();
      for (const change of batch.changes) {
        const entry = pending.get(entityKey(change));
        if (entry) {
          entry.remoteChange = newerChange(entry.remoteChange, change);
          await database.outbox.put(entry);
          continue;
        }
        const table = database.entityTable(change.entityType)!;
        const records = local.get(table)!;
        const record = changedRecord(records.get(change.entityId), change);
        if (!record) continue;
        records.set(change.entityId, record);
        const ids = written.get(table) ?? new Set<string>();
        ids.add(change.entityId);
        written.set(table, ids);
      }
      for (const [table, ids] of written) await putByKeys(table, [...ids].map((id) => local.get(table)!.get(id)!));
    }
    await setCursor(database, batch.lastSeq);
  });
}

/** The snapshot unit. */
export async function pullSnapshot(database: LocalDatabase, api: ApiClient, signal: AbortSignal): Promise<void> {
  const answer = await api.request<Record<string, unknown> | undefined>('/api/v1/sync/snapshot', {
    cache: 'no-store',
    signal,
  });
  const entities = answer?.entities;
  if (typeof entities !== 'object' || entities === null || Array.isArray(entities)) {
    throw new Error('Invalid sync snapshot');
  }
  const cursor = answer?.last_seq !== undefined ? answer.last_seq : answer?.latest_seq !== undefined ? answer.latest_seq : 0;
  if (!isValidVersion(cursor)) throw new Error('Invalid sync snapshot cursor');
  const changes: SyncChange[] = [];
  const listedTypes = new Set<EntityType>();
  for (const key of Object.keys(entities)) {
    const list = (entities as Record<string, unknown>)[key];
    const rest = key.endsWith('s') ? key.slice(0, -1) : key;
    const type = entityTypeFromWire(rest) ?? camelCase(rest);
    if (!isEntityType(type) || !Array.isArray(list)) continue;
    listedTypes.add(type);
    for (const raw of list) {
      const record = fromWire(raw) as Record<string, unknown> | null;
      if (typeof record !== 'object' || record === null) continue;
      if (typeof record.id !== 'string' || !isValidVersion(record.version)) continue;
      changes.push({ entityType: type, entityId: record.id, op: 'upsert', payload: record as never });
    }
  }
  if (signal.aborted) throw signal.reason;
  await commitChanges(database, { lastSeq: cursor, changes, listedTypes }, true);
}

/** Inline changes of a live event, consecutive by `seq`. */
export interface InlineChanges {
  latest: number;
  changes: (SyncChange & { seq: number })[];
}

/** The changes a "sync_available" event carries; null when there are none or they are not consecutive (a pull is needed). Fails on a malformed change. */
export function parseInlineChanges(event: SyncEvent): InlineChanges | null {
  const body = (event.payload ?? event.data) as Record<string, unknown> | null | undefined;
  if (typeof body !== 'object' || body === null) return null;
  const latest = body.latest_seq;
  if (!isValidVersion(latest) || !Array.isArray(body.changes)) return null;
  const changes: (SyncChange & { seq: number })[] = [];
  for (const raw of body.changes as unknown[]) {
    if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) throw new Error('Invalid inline sync change');
    const change = fromWire(raw) as Record<string, unknown>;
    validateChange(change);
    if (!isValidVersion(change.seq)) throw new Error('Invalid inline sync sequence');
    changes.push(change as SyncChange & { seq: number });
  }
  for (let i = 1; i < changes.length; i += 1) if (changes[i]!.seq !== changes[i - 1]!.seq + 1) return null;
  return { latest, changes };
}

/**
 * Commits inline changes when they continue the cursor; false when a pull is needed. Run inside
 * a unit: the continuity is decided against the cursor as it is then, since a push queued ahead
 * may have reset it to 0, and storing `latest_seq` over that reset would skip the re-read it asked for.
 */
export async function commitInlineChanges(database: LocalDatabase, { latest, changes }: InlineChanges): Promise<boolean> {
  const c = await storedCursor(database);
  if (!continuesCursor(changes, latest, c)) return false;
  const fresh = changes.filter((change) => change.seq > c);
  if (fresh.length > 0 || latest > c) await commitChanges(database, { lastSeq: latest, changes: fresh }, false);
  return true;
}

/** Whether inline changes (consecutive by `seq`) continue cursor c up to `latest`. */
export function continuesCursor(changes: readonly { seq: number }[], latest: number, c: number): boolean {
  if (changes.length > 0 && changes[0]!.seq > c + 1) return false;
  const fresh = changes.filter((change) => change.seq > c);
  if (fresh.length > 0 && fresh[0]!.seq !== c + 1) return false;
  if (latest > c && (fresh.length === 0 || fresh[fresh.length - 1]!.seq !== latest)) return false;
  if (latest < c) return false;
  if (changes.length > 0 && changes[changes.length - 1]!.seq > latest) return false;
  return true;
}
