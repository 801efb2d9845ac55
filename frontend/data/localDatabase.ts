// The local database of one workspace (server and user pair), the shared `db` that follows
// the session, and the routine that applies one server change to a local table.

import { Dexie, liveQuery, type Table } from 'dexie';
import { api } from './apiClient';
import {
  ENTITY_TABLE_NAMES,
  ENTITY_TYPES,
  isEntityType,
  type AttachmentRecord,
  type EntityRecord,
  type EntityType,
  type FocusSessionRecord,
  type HabitCheckinRecord,
  type HabitRecord,
  type IsoInstant,
  type ProjectRecord,
  type SmartFilterRecord,
  type SubtaskRecord,
  type SyncChange,
  type TagRecord,
  type TaskCommentRecord,
  type TaskRecord,
  type UserPreferencesRecord,
  type UserProfileRecord,
} from '../ground/entities';
import { platform } from '../ground/platform';
import { readableRecord, soundRecord } from './recordShapes';

export { liveQuery };

export type OutboxStatus = 'pending' | 'conflict' | 'failed';

/** One queued local change. */
export interface OutboxEntry {
  queueId?: number;
  clientMutationId: string;
  entityType: EntityType;
  entityId: string;
  op: 'upsert' | 'delete';
  baseVersion: number | null;
  payload: Record<string, unknown> | null;
  createdAt: IsoInstant;
  status: OutboxStatus;
  retryCount: number;
  remoteChange?: SyncChange;
  conflictVersion?: number;
  error?: unknown;
}

export interface SyncMetaRecord {
  id: 'sync';
  lastSeq?: number;
}

/** A file waiting to be uploaded as an attachment of a task. */
export interface PendingUpload {
  id: string;
  userId: string;
  taskId: string;
  file: Blob;
  filename: string;
  /** The file's size, kept beside it so a list of waiting files never reads the files. */
  sizeBytes?: number;
  createdAt: IsoInstant;
  uploaded?: { id: string; filename: string; mimeType: string; sizeBytes: number; sha256: string };
  error?: string;
}

/** Any entity table, typed loosely for code that works across all twelve. */
export type AnyEntityTable = Table<EntityRecord & Record<string, unknown>, string>;

const version1: Record<string, string> = {
  userProfiles: 'id',
  userPreferences: 'id, userId',
  projects: 'id, parentId, sortOrder',
  tags: 'id, name',
  tasks: 'id, projectId, status, startAt, endAt, dueAt, *tagIds',
  subtasks: 'id, taskId, [taskId+sortOrder]',
  taskComments: 'id, taskId, [taskId+createdAt]',
  attachments: 'id, taskId',
  smartFilters: 'id, sortOrder',
  focusSessions: 'id, taskId, startedAt',
  habits: 'id, sortOrder',
  habitCheckins: 'id, habitId, checkinDate, [habitId+checkinDate]',
  outbox: '++queueId, &clientMutationId, status, createdAt, [entityType+entityId]',
  syncMeta: 'id',
};

export class LocalDatabase extends Dexie {
  declare userProfiles: Table<UserProfileRecord, string>;
  declare userPreferences: Table<UserPreferencesRecord, string>;
  declare projects: Table<ProjectRecord, string>;
  declare tags: Table<TagRecord, string>;
  declare tasks: Table<TaskRecord, string>;
  declare subtasks: Table<SubtaskRecord, string>;
  declare taskComments: Table<TaskCommentRecord, string>;
  declare attachments: Table<AttachmentRecord, string>;
  declare smartFilters: Table<SmartFilterRecord, string>;
  declare focusSessions: Table<FocusSessionRecord, string>;
  declare habits: Table<HabitRecord, string>;
  declare habitCheckins: Table<HabitCheckinRecord, string>;
  declare outbox: Table<OutboxEntry, number>;
  declare syncMeta: Table<SyncMetaRecord, string>;
  declare taskAttachmentUploads: Table<PendingUpload, string>;

  /** Entity type -> its table, in table order. */
  readonly entityTables: ReadonlyMap<EntityType, AnyEntityTable>;

  constructor(name: string) {
    const idb = platform().indexedDB();
    super(name, idb ? { indexedDB: idb.indexedDB, IDBKeyRange: idb.IDBKeyRange } : {});
    this.version(1).stores(version1);
    this.version(2).stores({ taskAttachmentUploads: 'id, userId, taskId, [userId+taskId]' });
    this.version(3).stores({
      tasks: 'id, userId, projectId, status, startAt, endAt, dueAt, *tagIds',
      focusSessions: 'id, userId, taskId, startedAt',
    });
    this.entityTables = new Map(ENTITY_TYPES.map((type) => [type, this.table(ENTITY_TABLE_NAMES[type]) as AnyEntityTable]));
    // Every read gives a record of its entity's shape, also one stored before it was checked (a
    // get of a missing key reads undefined).
    for (const [type, table] of this.entityTables) table.hook('reading', (record) => (record === undefined ? record : readableRecord(type, record)));
  }

  /** The table of a type; undefined for anything that is not one of the twelve types. */
  entityTable(entityType: unknown): AnyEntityTable | undefined {
    return isEntityType(entityType) ? this.entityTables.get(entityType) : undefined;
  }

  /** The twelve entity tables, in table order. */
  allEntityTables(): AnyEntityTable[] {
    return [...this.entityTables.values()];
  }
}

export const SIGNED_OUT_DATABASE = 'TovimarDB:signed-out';

export function databaseNameFor(workspaceKey: string): string {
  return workspaceKey ? `TovimarDB:${encodeURIComponent(workspaceKey)}` : SIGNED_OUT_DATABASE;
}

/** The current workspace's database. Read it at the moment of use: it is replaced on a change of workspace. */
export let db = new LocalDatabase(databaseNameFor(api.getWorkspaceKey()));

const databaseListeners = new Set<(database: LocalDatabase) => void>();

/** Called after every replacement of `db`. */
export function subscribeDatabase(listener: (database: LocalDatabase) => void): () => void {
  databaseListeners.add(listener);
  return () => databaseListeners.delete(listener);
}

// Registered at module start, before the engine's listener (the engine module imports this one),
// so that a new engine always receives the new database.
api.subscribeSession(() => {
  const name = databaseNameFor(api.getWorkspaceKey());
  if (name === db.name) return;
  const previous = db;
  db = new LocalDatabase(name);
  // Closed explicitly so that a late reader of the old instance cannot reopen (and so recreate)
  // a database that a wipe is about to delete.
  previous.close({ disableAutoOpen: true });
  for (const listener of databaseListeners) listener(db);
});

/** A safe integer of 0 or more. */
export function isValidVersion(value: unknown): value is number {
  return typeof value === 'number' && Number.isSafeInteger(value) && value >= 0;
}

export function changeVersion(change: SyncChange): number {
  return change.op === 'upsert' ? change.payload.version : change.version;
}

/** The newer of two changes; the second wins a tie. */
export function newerChange(a: SyncChange | undefined, b: SyncChange | undefined): SyncChange | undefined {
  if (!a) return b;
  if (!b) return a;
  return changeVersion(b) >= changeVersion(a) ? b : a;
}

/** The key under which changes, entries and records of one entity are matched. */
export function entityKey(item: { entityType: string; entityId: string }): string {
  return JSON.stringify([item.entityType, item.entityId]);
}

/** Checks a change read from the server; throws "Invalid sync entity" or "Invalid sync change". */
export function validateChange(
  change: unknown,
  expectedEntry?: { entityType: string; entityId: string },
): asserts change is SyncChange {
  if (typeof change !== 'object' || change === null) throw new Error('Invalid sync entity');
  const c = change as Record<string, unknown>;
  if (!isEntityType(c.entityType) || typeof c.entityId !== 'string') throw new Error('Invalid sync entity');
  if (expectedEntry && entityKey(c as { entityType: string; entityId: string }) !== entityKey(expectedEntry)) {
    throw new Error('Invalid sync entity');
  }
  if (c.op === 'upsert') {
    const payload = c.payload as Record<string, unknown> | null | undefined;
    if (typeof payload === 'object' && payload !== null && payload.id === c.entityId && isValidVersion(payload.version)) {
      return;
    }
  } else if (c.op === 'delete') {
    if (isValidVersion(c.version) && typeof c.deletedAt === 'string') return;
  }
  throw new Error('Invalid sync change');
}

/**
 * The record an upsert writes, of its entity's shape, or null when it is set aside; a
 * preferences record sent with its keys under `prefsJson` is flattened.
 */
export function upsertRecord(change: Extract<SyncChange, { op: 'upsert' }>): Record<string, unknown> | null {
  return soundRecord(change.entityType, flattenedPayload(change));
}

function flattenedPayload(change: Extract<SyncChange, { op: 'upsert' }>): Record<string, unknown> {
  const payload = change.payload as unknown as Record<string, unknown>;
  if (change.entityType !== 'userPreferences') return payload;
  const prefs = payload.prefsJson;
  if (typeof prefs !== 'object' || prefs === null || Array.isArray(prefs)) return payload;
  const flat: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(prefs)) {
    Object.defineProperty(flat, key, { value, enumerable: true, writable: true, configurable: true });
  }
  for (const [key, value] of Object.entries(payload)) {
    if (key === 'prefsJson') continue;
    Object.defineProperty(flat, key, { value, enumerable: true, writable: true, configurable: true });
  }
  flat.userId ??= payload.id;
  return flat;
}

/** Whether two stored values are the same: plain data (records, their arrays and rule objects) compared by content. */
export function sameStoredValue(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const keysA = Object.keys(a);
  if (keysA.length !== Object.keys(b).length) return false;
  return keysA.every((key) => Object.hasOwn(b, key) && sameStoredValue((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key]));
}

/**
 * What one server change makes of a local record: the record to write, or undefined when the
 * record already holds it (or something newer). A change the record already holds writes
 * nothing: the pull from 0 at every start brings the whole change log again, and each rewritten
 * record would make the live lists read it again, page after page.
 */
export function changedRecord(local: Record<string, unknown> | undefined, change: SyncChange): Record<string, unknown> | undefined {
  const v = changeVersion(change);
  if (local && (local.version as number) > v) return undefined;
  if (change.op === 'upsert') {
    const record = upsertRecord(change);
    if (!record || (local && local.version === v && sameStoredValue(local, record))) return undefined;
    return record;
  }
  if (!local || (local.version === v && local.deletedAt === change.deletedAt)) return undefined;
  return { ...local, version: v, deletedAt: change.deletedAt };
}

/** Applies one server change to its local table; call inside the caller's transaction. */
export async function applyChange(change: SyncChange, database: LocalDatabase = db): Promise<void> {
  const table = database.entityTable(change.entityType);
  if (!table) throw new Error('Invalid sync entity');
  const record = changedRecord(await table.get(change.entityId), change);
  if (record) await table.put(record as EntityRecord & Record<string, unknown>);
}

// Dexie names the keys of a write of fewer than 50 records to its change listeners, and
// announces a larger one as a change of the whole table, which makes every live list of that
// table read it again.
const KEYED_WRITE = 49;

/** Writes records in bulk in writes small enough to be announced by their keys; inside the caller's transaction. */
export async function putByKeys(table: AnyEntityTable, records: readonly Record<string, unknown>[]): Promise<void> {
  for (let start = 0; start < records.length; start += KEYED_WRITE) {
    await table.bulkPut(records.slice(start, start + KEYED_WRITE) as (EntityRecord & Record<string, unknown>)[]);
  }
}
