// Writing through the outbox: the local write with its queued change, the two clean-up steps
// before every push, the push in batches and the settling of each change by the server's verdict.

import { ApiError, type ApiClient } from './apiClient';
import type { EntityType, SyncChange } from '../ground/entities';
import {
  applyChange,
  changeVersion,
  entityKey,
  isValidVersion,
  newerChange,
  putByKeys,
  validateChange,
  type AnyEntityTable,
  type LocalDatabase,
  type OutboxEntry,
} from './localDatabase';
import { platform } from '../ground/platform';
import { setCursor, syncTables } from './syncPull';
import { soundRecord } from './recordShapes';
import { fromWire, toWire, wireEntityTypes } from './wire';

export const PUSH_BATCH_SIZE = 50;

export interface Mutation {
  entityType: EntityType;
  entityId: string;
  op: 'upsert' | 'delete';
  payload?: Record<string, unknown>;
  baseVersion?: number | null;
  clientMutationId?: string;
}

interface MutationResult {
  clientMutationId?: unknown;
  status?: unknown;
  version?: unknown;
  entity?: unknown;
  change?: unknown;
  reason?: unknown;
  error?: unknown;
}

/** A tag upsert whose payload has no non-blank name. */
export function isDirtyTagMutation(entry: OutboxEntry): boolean {
  if (entry.entityType !== 'tag' || entry.op !== 'upsert') return false;
  return !isNonBlankText(entry.payload?.name);
}

function isNonBlankText(value: unknown): value is string {
  return typeof value === 'string' && value.trim() !== '';
}

export function toWireMutation(entry: OutboxEntry): Record<string, unknown> {
  return {
    client_mutation_id: entry.clientMutationId,
    entity_type: wireEntityTypes.get(entry.entityType),
    entity_id: entry.entityId,
    op: entry.op,
    base_version: entry.baseVersion,
    payload: entry.op === 'delete' ? {} : toWire(entry.payload ?? {}),
    created_at: entry.createdAt,
  };
}

function ownFields(source: Record<string, unknown>, without: readonly string[]): Record<string, unknown> {
  return Object.fromEntries(Object.entries(source).filter(([key]) => !without.includes(key)));
}

function uniqueIds(ids: readonly unknown[]): unknown[] {
  return [...new Set(ids)];
}

function uniqueById<T extends { id: string }>(records: readonly T[]): T[] {
  return [...new Map(records.map((record) => [record.id, record])).values()];
}

/**
 * Writes a burst of changes (a multi-select, an import) to their local records and the queue in
 * one transaction, in order; -> one result per change. The records are read at once and written
 * back in bulk, later changes of one record laid over earlier ones. A change refused before it
 * writes anything (an unknown type, a blank tag name, a reused mutation id) fails alone. When
 * the transaction itself fails, each change is written again in a transaction of its own, so
 * that one bad change does not take the others with it.
 */
export async function queueMutations(database: LocalDatabase, mutations: readonly Mutation[]): Promise<PromiseSettledResult<string>[]> {
  const tables = [...new Set(mutations.map((mutation) => database.entityTable(mutation.entityType)).filter((table) => table !== undefined))];
  try {
    return await database.transaction('rw', [...tables, database.outbox], () => writeMutations(database, mutations));
  } catch (error) {
    if (mutations.length === 1) return [{ status: 'rejected', reason: error }];
    const alone: PromiseSettledResult<string>[] = [];
    for (const mutation of mutations) alone.push(...(await queueMutations(database, [mutation])));
    return alone;
  }
}

/** The writes of a burst; inside the caller's transaction. */
async function writeMutations(database: LocalDatabase, mutations: readonly Mutation[]): Promise<PromiseSettledResult<string>[]> {
  // Only a mutation id given by the caller can already be queued; a new one is unique.
  const given = mutations.flatMap((mutation) => (mutation.clientMutationId ? [mutation.clientMutationId] : []));
  const queued = new Map<string, OutboxEntry>();
  if (given.length > 0) {
    for (const entry of await database.outbox.where('clientMutationId').anyOf(given).toArray()) queued.set(entry.clientMutationId, entry);
  }
  const records = new Map<AnyEntityTable, Map<string, Record<string, unknown> | undefined>>();
  for (const mutation of mutations) {
    const table = database.entityTable(mutation.entityType);
    if (!table) continue;
    const ids = records.get(table) ?? new Map<string, Record<string, unknown> | undefined>();
    ids.set(mutation.entityId, undefined);
    records.set(table, ids);
  }
  for (const [table, ids] of records) {
    const keys = [...ids.keys()];
    const found = await table.bulkGet(keys);
    keys.forEach((id, i) => ids.set(id, found[i] as Record<string, unknown> | undefined));
  }
  const written = new Map<AnyEntityTable, Set<string>>();
  const entries: OutboxEntry[] = [];
  const results = mutations.map((mutation): PromiseSettledResult<string> => {
    try {
      const table = database.entityTable(mutation.entityType);
      if (!table) throw new Error('Invalid sync entity');
      const clientMutationId = mutation.clientMutationId ?? platform().randomUUID();
      const existing = queued.get(clientMutationId);
      if (existing) {
        if (existing.entityType === mutation.entityType && existing.entityId === mutation.entityId && existing.op === mutation.op) {
          return { status: 'fulfilled', value: clientMutationId };
        }
        throw new Error('Mutation ID already belongs to another operation');
      }
      const held = records.get(table)!;
      const { record, entry } = queuedChange(mutation, clientMutationId, held.get(mutation.entityId));
      if (record) {
        held.set(mutation.entityId, record);
        const ids = written.get(table) ?? new Set<string>();
        ids.add(mutation.entityId);
        written.set(table, ids);
      }
      queued.set(clientMutationId, entry);
      entries.push(entry);
      return { status: 'fulfilled', value: clientMutationId };
    } catch (reason) {
      return { status: 'rejected', reason };
    }
  });
  for (const [table, ids] of written) await putByKeys(table, [...ids].map((id) => records.get(table)!.get(id)!));
  if (entries.length > 0) await database.outbox.bulkAdd(entries);
  return results;
}

/** One change's new local record (none for a delete of a record this device lacks) and its queue entry. */
function queuedChange(
  mutation: Mutation,
  clientMutationId: string,
  local: Record<string, unknown> | undefined,
): { record: Record<string, unknown> | undefined; entry: OutboxEntry } {
  const fields = mutation.op === 'upsert' ? ownFields(mutation.payload ?? {}, ['id', 'version', 'deletedAt']) : null;
  if (fields && mutation.entityType === 'tag') {
    const name = Object.hasOwn(fields, 'name') ? fields.name : local?.name;
    if (!isNonBlankText(name)) throw new Error('Tag name is required');
    fields.name = name;
  }
  const now = new Date().toISOString();
  const localVersion = typeof local?.version === 'number' ? local.version : 0;
  const baseVersion = mutation.baseVersion !== undefined ? mutation.baseVersion : localVersion !== 0 ? localVersion : null;
  let record: Record<string, unknown> | undefined;
  if (fields) {
    record = {
      ...local,
      ...fields,
      id: mutation.entityId,
      version: localVersion,
      deletedAt: null,
      createdAt: local?.createdAt ?? fields.createdAt ?? now,
      updatedAt: now,
    };
  } else if (local) {
    record = { ...local, deletedAt: now, updatedAt: now };
  }
  const entry: OutboxEntry = {
    clientMutationId,
    entityType: mutation.entityType,
    entityId: mutation.entityId,
    op: mutation.op,
    baseVersion,
    payload: fields,
    createdAt: now,
    status: 'pending',
    retryCount: 0,
  };
  return { record, entry };
}

const isLocalBlankTag = (tag: { name?: unknown; version: number }): boolean => !isNonBlankText(tag.name) && tag.version === 0;

/**
 * Removes queued tag upserts without a name. Local blank-named tags are removed only when the
 * server never had them; a server copy stays (the views leave blank-named tags out), since
 * deleting it and pulling from 0 again would bring it back on every pass.
 *
 * Runs before every push, and nearly always finds nothing: it looks first in a read-only pass,
 * because a write transaction on the tags table holds back every read of it queued behind, the
 * views' first read at start among them.
 */
export async function purgeDirtyTags(database: LocalDatabase): Promise<void> {
  const found = await database.transaction('r', database.tags, database.outbox, async () => {
    const dirty = (await database.outbox.where('entityType').equals('tag').toArray()).some(isDirtyTagMutation);
    return dirty || (await database.tags.filter(isLocalBlankTag).count()) > 0;
  });
  if (!found) return;
  await database.transaction('rw', database.tags, database.outbox, database.syncMeta, async () => {
    const dirty = (await database.outbox.where('entityType').equals('tag').toArray()).filter(isDirtyTagMutation);
    const junk = await database.tags.filter(isLocalBlankTag).primaryKeys();
    await database.tags.bulkDelete(junk);
    if (dirty.length === 0) return;
    await database.outbox.bulkDelete(dirty.map((entry) => entry.queueId!));
    await setCursor(database, 0);
  });
}

/**
 * Removes stopped entries and resets the cursor, so that the next pull reads everything from 0;
 * -> whether any were removed. Looks first without a write lock, which would hold back the
 * reads of every synchronised table.
 */
export async function purgeLegacyOutbox(database: LocalDatabase): Promise<boolean> {
  if ((await database.outbox.where('status').anyOf('conflict', 'failed').count()) === 0) return false;
  let removed = false;
  await database.transaction('rw', syncTables(database), async () => {
    const stopped = await database.outbox.where('status').anyOf('conflict', 'failed').toArray();
    if (stopped.length === 0) return;
    await database.outbox.bulkDelete(stopped.map((entry) => entry.queueId!));
    for (const entry of stopped) await dropNeverAcknowledged(database, entry);
    await setCursor(database, 0);
    removed = true;
  });
  return removed;
}

/**
 * After a refused change leaves the queue: a record the server never had (version 0) and that
 * has no further queued change would otherwise stay on this device for good, since no pull can
 * remove it. Inside the caller's transaction.
 */
async function dropNeverAcknowledged(database: LocalDatabase, entry: OutboxEntry): Promise<void> {
  const table = database.entityTable(entry.entityType);
  if (!table) return;
  const local = await table.get(entry.entityId);
  if (!local || local.version !== 0) return;
  const more = await database.outbox.where('[entityType+entityId]').equals([entry.entityType, entry.entityId]).count();
  if (more === 0) await table.delete(entry.entityId);
}

export async function recordRetries(database: LocalDatabase, entries: readonly OutboxEntry[]): Promise<void> {
  await database.transaction('rw', database.outbox, async () => {
    for (const entry of entries) {
      const current = await database.outbox.get(entry.queueId!);
      if (current?.status === 'pending') await database.outbox.update(current.queueId!, { retryCount: current.retryCount + 1 });
    }
  });
}

// Entries read at a time while a batch is gathered.
const OUTBOX_PAGE = 500;

async function nextBatch(database: LocalDatabase): Promise<OutboxEntry[]> {
  const seen = new Set<string>();
  const batch: OutboxEntry[] = [];
  // The queue is read in pages in its order, and only until the batch is full: later entries
  // cannot change which earlier ones go, and a long queue is not read whole for every batch.
  let after = -Infinity;
  for (;;) {
    const page = await database.outbox.where(':id').above(after).limit(OUTBOX_PAGE).toArray();
    for (const entry of page) {
      const key = entityKey(entry);
      if (seen.has(key)) continue;
      seen.add(key);
      if (entry.status === 'pending') batch.push(entry);
      if (batch.length === PUSH_BATCH_SIZE) return batch;
    }
    if (page.length < OUTBOX_PAGE) return batch;
    after = page[page.length - 1]!.queueId!;
  }
}

/**
 * Sends the pending entries in batches of PUSH_BATCH_SIZE (the oldest entry of each entity only)
 * and settles each by its result, until none is left; `onConflictRemoved` runs after a batch in
 * which a refused change took its never-acknowledged record away.
 */
export async function pushPending(
  database: LocalDatabase,
  api: ApiClient,
  signal: AbortSignal,
  onConflictRemoved: () => void,
): Promise<void> {
  for (;;) {
    const batch = await nextBatch(database);
    if (batch.length === 0) return;
    let rawResults: unknown[];
    try {
      const answer = await api.request<Record<string, unknown> | undefined>('/api/v1/sync/push', {
        method: 'POST',
        cache: 'no-store',
        json: { mutations: batch.map(toWireMutation) },
        signal,
      });
      if (!Array.isArray(answer?.results)) throw new Error('Sync push response must include results');
      rawResults = answer.results as unknown[];
    } catch (error) {
      const body = error instanceof ApiError ? (error.body as Record<string, unknown> | undefined) : undefined;
      if (error instanceof ApiError && error.status === 409 && Array.isArray(body?.results)) {
        rawResults = body.results as unknown[];
      } else {
        if (!signal.aborted) await recordRetries(database, batch);
        throw error;
      }
    }
    const results = new Map<string, MutationResult>();
    const typeOf = new Map(batch.map((entry) => [entry.clientMutationId, entry.entityType]));
    for (const raw of rawResults) {
      const result = fromWire(raw) as MutationResult;
      if (typeof result !== 'object' || result === null || typeof result.clientMutationId !== 'string') continue;
      const entity = result.entity as Record<string, unknown> | undefined;
      const type = typeOf.get(result.clientMutationId);
      if (result.change === undefined && typeof entity?.id === 'string' && type) {
        result.change = { entityType: type, entityId: entity.id, op: 'upsert', payload: entity };
      }
      results.set(result.clientMutationId, result);
    }
    if (signal.aborted) throw signal.reason;
    let unanswered = false;
    let conflictRemoved = false;
    await database.transaction('rw', syncTables(database), async () => {
      const settle = (entry: OutboxEntry) => settleEntry(database, entry, results.get(entry.clientMutationId));
      // The entries of a batch are of different records, and settling one touches only its own
      // record and queue entries, so they are settled side by side, their requests in flight
      // together. A tag merge rewrites other records and entries: a batch with a tag keeps the order.
      const outcomes = batch.some((entry) => entry.entityType === 'tag')
        ? await inOrder(batch, settle)
        : await Promise.all(batch.map(settle));
      unanswered = outcomes.includes('unanswered');
      conflictRemoved = outcomes.includes('removed-conflict');
    });
    if (conflictRemoved) onConflictRemoved();
    if (unanswered) throw new Error('Sync push did not acknowledge every mutation');
  }
}

async function inOrder<T, R>(items: readonly T[], work: (item: T) => Promise<R>): Promise<R[]> {
  const out: R[] = [];
  for (const item of items) out.push(await work(item));
  return out;
}

/** Handles one batch entry by its result; inside the push transaction. */
async function settleEntry(
  database: LocalDatabase,
  batchEntry: OutboxEntry,
  result: MutationResult | undefined,
): Promise<'done' | 'unanswered' | 'removed-conflict'> {
  const outbox = database.outbox;
  const entry = await outbox.get(batchEntry.queueId!);
  if (!entry || entry.status !== 'pending') return 'done';
  let change: SyncChange | undefined;
  if (result?.change !== undefined) {
    try {
      const candidate = result.change as { entityId?: unknown };
      if (entry.entityType === 'tag' && candidate?.entityId !== entry.entityId) validateChange(result.change);
      else validateChange(result.change, entry);
      change = result.change;
    } catch (error) {
      // A malformed answer for one entry stops that entry only; the rest of the batch is settled.
      await outbox.put({ ...entry, status: 'failed', error: (error as Error).message });
      return 'done';
    }
  }
  const status = result?.status;
  if (status === 'applied' || status === 'duplicate') {
    const version = isValidVersion(result?.version) ? result.version : change ? changeVersion(change) : undefined;
    if (version !== undefined && isValidVersion(version)) {
      await acknowledge(database, entry, version, change);
      return 'done';
    }
  } else if (status === 'rejected') {
    const chosen = newerChange(entry.remoteChange, change);
    if (chosen) {
      await acknowledge(database, entry, changeVersion(chosen), chosen);
    } else {
      await outbox.delete(entry.queueId!);
      await dropNeverAcknowledged(database, entry);
      await setCursor(database, 0);
    }
    return 'done';
  } else if (
    status === 'conflict' &&
    (result?.reason === 'focus_already_active' || result?.reason === 'habit_already_checked_in') &&
    (await database.entityTable(entry.entityType)?.get(entry.entityId))?.version === 0
  ) {
    await database.entityTable(entry.entityType)!.delete(entry.entityId);
    await outbox.where('[entityType+entityId]').equals([entry.entityType, entry.entityId]).delete();
    return 'removed-conflict';
  } else if (
    status === 'conflict' ||
    status === 'invalid_entity' ||
    status === 'invalid_op' ||
    status === 'not_found' ||
    status === 'mutation_id_conflict'
  ) {
    const stopped: OutboxEntry = {
      ...entry,
      status: status === 'conflict' ? 'conflict' : 'failed',
      error: result?.error,
    };
    const conflictVersion = isValidVersion(result?.version) ? result.version : change ? changeVersion(change) : undefined;
    if (conflictVersion !== undefined) stopped.conflictVersion = conflictVersion;
    const remote = newerChange(entry.remoteChange, change);
    if (remote) stopped.remoteChange = remote;
    await outbox.put(stopped);
    return 'done';
  }
  await outbox.update(entry.queueId!, { retryCount: entry.retryCount + 1 });
  return 'unanswered';
}

/** Folds the server's verdict into the local record; inside the push transaction. */
export async function acknowledge(
  database: LocalDatabase,
  entry: OutboxEntry,
  version: number,
  change: SyncChange | undefined,
): Promise<void> {
  const outbox = database.outbox;
  const table = database.entityTable(entry.entityType);
  if (!table) throw new Error('Invalid sync entity');
  await outbox.delete(entry.queueId!);
  const chosen = newerChange(entry.remoteChange, change);
  const finalId = entry.entityType === 'tag' && chosen?.op === 'upsert' ? chosen.payload.id : entry.entityId;
  const merged = finalId !== entry.entityId && chosen?.op === 'upsert';
  let applied = false;
  if (merged) {
    await mergeTag(database, entry.entityId, chosen.payload as unknown as Record<string, unknown>);
  } else if (chosen && changeVersion(chosen) >= version) {
    await applyChange(chosen, database);
    applied = true;
  }
  const entityId = merged ? finalId : entry.entityId;
  const next = await outbox.where('[entityType+entityId]').equals([entry.entityType, entityId]).first();
  if (next) {
    const rebased: OutboxEntry = { ...next, baseVersion: version };
    if (chosen) rebased.remoteChange = chosen;
    else delete rebased.remoteChange;
    await outbox.put(rebased);
    const local = (await table.get(entityId)) as Record<string, unknown> | undefined;
    if (local && chosen?.op === 'upsert' && !merged) {
      const queued = await outbox.where('[entityType+entityId]').equals([entry.entityType, entityId]).sortBy('queueId');
      const record: Record<string, unknown> = { ...(soundRecord(entry.entityType, chosen.payload) ?? local) };
      for (const item of queued) {
        if (item.op === 'upsert') {
          Object.assign(record, item.payload, { version });
          // A queued upsert revives the record, as it did when it was queued.
          record.deletedAt = null;
        } else {
          record.deletedAt = item.createdAt;
        }
      }
      await table.put(record as never);
    } else if (local && typeof local.version === 'number' && local.version <= version) {
      await table.put({ ...local, version } as never);
    }
  } else if (!merged && !applied) {
    // The server's version of this record is now `version`; the local record holds the content
    // that was sent. (Also when an older remote change was kept, which is not applied.)
    const local = (await table.get(entityId)) as Record<string, unknown> | undefined;
    if (local && typeof local.version === 'number' && local.version <= version) await table.put({ ...local, version } as never);
  }
}

/** The server merged the local tag `oldId` into its own tag; inside the push transaction. */
async function mergeTag(database: LocalDatabase, oldId: string, serverTag: Record<string, unknown>): Promise<void> {
  const newId = serverTag.id as string;
  await database.tags.delete(oldId);
  const tag = soundRecord('tag', serverTag);
  if (tag) await database.tags.put(tag as never);
  const replace = (ids: unknown): unknown[] =>
    uniqueIds((Array.isArray(ids) ? ids : []).map((id) => (id === oldId ? newId : id)));
  const tasks = await database.tasks.where('tagIds').equals(oldId).toArray();
  for (const task of uniqueById(tasks)) await database.tasks.put({ ...task, tagIds: replace(task.tagIds) as string[] });
  // Queued changes still name the old id: task payloads that assign it and the tag's own
  // later changes. Rewritten so they neither bring the old id back nor fail as not found.
  const queued = await database.outbox.toArray();
  for (const item of queued) {
    if (item.entityType === 'task' && Array.isArray(item.payload?.tagIds) && item.payload.tagIds.includes(oldId)) {
      await database.outbox.put({ ...item, payload: { ...item.payload, tagIds: replace(item.payload.tagIds) } });
    } else if (item.entityType === 'tag' && item.entityId === oldId) {
      await database.outbox.put({ ...item, entityId: newId });
    }
  }
}
