// The synchronisation engine of one workspace: the outbox and push, the pull, the snapshot and
// the live channel, run as exclusive units of work that are serialised inside the window and,
// through a named lock, across the windows that share the database.

import { api as sharedApi, ApiError, type ApiClient } from './apiClient';
import { isEntityType, type EntityType, type SyncChange } from './entities';
import {
  applyChange,
  changeVersion,
  db as currentDb,
  entityKey,
  isValidVersion,
  newerChange,
  validateChange,
  upsertRecord,
  type AnyEntityTable,
  type LocalDatabase,
  type OutboxEntry,
} from './localDatabase';
import { platform, type WebSocketLike } from './platform';
import { camelCase, entityTypeFromWire, fromWire, toWire, wireEntityTypes } from './wire';

export {
  applyChange,
  changeVersion,
  databaseNameFor,
  db,
  entityKey,
  isValidVersion,
  LocalDatabase,
  liveQuery,
  newerChange,
  validateChange,
  type OutboxEntry,
  type PendingUpload,
} from './localDatabase';

export const PUSH_BATCH_SIZE = 50;
export const PERIODIC_SYNC_MS = 30000;
export const PING_INTERVAL_MS = 25000;
export const LASTING_SOCKET_MS = 30000;
const REVOCATION_CLOSE_CODES = new Set([4001, 4401, 4403]);

export interface Mutation {
  entityType: EntityType;
  entityId: string;
  op: 'upsert' | 'delete';
  payload?: Record<string, unknown>;
  baseVersion?: number | null;
  clientMutationId?: string;
}

export interface SyncEvent {
  type: string;
  payload?: unknown;
  data?: unknown;
  [key: string]: unknown;
}

export interface SyncBatch {
  lastSeq: number;
  changes: SyncChange[];
  /** For a snapshot: the types the server listed. */
  listedTypes?: ReadonlySet<EntityType>;
}

export interface SyncEngineOptions {
  db?: LocalDatabase;
  workspace?: string;
  api?: ApiClient;
  debounceMs?: number;
  onEvent?: (event: SyncEvent) => void;
  onError?: (error: unknown) => void;
}

/** Delay before the retry after the n-th consecutive failed run (n from 0): 1, 2, 4, 8, 16, then 30 s. */
export function retryDelayMs(n: number): number {
  return Math.min(30000, 1000 * 2 ** Math.min(n, 5));
}

/** Delay before a live-channel reconnection after `attempts` reconnections, jittered by `random` in [0, 1). */
export function reconnectDelayMs(attempts: number, random: number): number {
  return Math.min(30000, 500 * 2 ** Math.min(attempts, 6)) * (0.75 + 0.25 * random);
}

export function isRetriableSyncError(error: unknown): boolean {
  if (!(error instanceof ApiError)) return true;
  return error.status >= 500 || error.status === 408 || error.status === 425 || error.status === 429;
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

function abortError(message: string): DOMException {
  return new DOMException(message, 'AbortError');
}

function uniqueIds(ids: readonly unknown[]): unknown[] {
  return [...new Set(ids)];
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

type Unit<T> = (signal: AbortSignal) => Promise<T>;

let revocationHandler: (() => void) | null = null;

/** The session lifecycle registers its forced revocation here when it loads; until then the live channel loads it on demand. */
export function setRevocationHandler(handler: () => void): void {
  revocationHandler = handler;
}

export class SyncEngine {
  readonly db: LocalDatabase;
  readonly workspace: string;
  readonly api: ApiClient;
  readonly debounceMs: number;
  readonly socket: LiveChannel;
  onEvent: ((event: SyncEvent) => void) | undefined;
  onError: ((error: unknown) => void) | undefined;

  lifecycle: AbortController | null = null;
  private work: Promise<unknown> = Promise.resolve();
  private pushFlight: Promise<void> | null = null;
  private pullFlight: Promise<void> | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private backgroundRun: Promise<void> | null = null;
  private runAgain = false;
  retryCount = 0;
  private periodicSync: ReturnType<typeof setInterval> | null = null;
  initialPull = false;
  socketConnected = false;
  private readonly eventListeners = new Set<(event: SyncEvent) => void>();
  private readonly connectionListeners = new Set<(connected: boolean) => void>();
  private removeListeners: (() => void) | null = null;

  constructor(options: SyncEngineOptions = {}) {
    this.db = options.db ?? currentDb;
    this.api = options.api ?? sharedApi;
    this.workspace = options.workspace ?? this.api.getWorkspaceKey();
    this.debounceMs = options.debounceMs ?? 30;
    this.onEvent = options.onEvent;
    this.onError = options.onError;
    this.socket = new LiveChannel({
      api: this.api,
      onEvent: (event) => this.handleEvent(event),
      onConnectionChange: (connected) => this.handleConnectionChange(connected),
      onRevoked: () => {
        if (revocationHandler) revocationHandler();
        else void import('./sessionLifecycle').then((lifecycle) => lifecycle.forceSessionRevocation());
      },
    });
  }

  // ---- frame: scheduling, units of work, start and stop ----

  assertWorkspace(): void {
    if (this.workspace !== this.api.getWorkspaceKey()) throw abortError('The active workspace changed');
  }

  /** Runs a unit after the previous one settled, inside the database's named lock. */
  exclusive<T>(unit: Unit<T>): Promise<T> {
    const signal = this.lifecycle?.signal ?? new AbortController().signal;
    const inner = async (): Promise<T> => {
      this.assertWorkspace();
      if (signal.aborted) throw signal.reason;
      return unit(signal);
    };
    const run = (): Promise<T> => {
      const locks = platform().locks();
      if (!locks) return inner();
      return locks.request(`tovimar-sync:${this.db.name}`, { signal }, inner) as Promise<T>;
    };
    const result = this.work.then(run, run);
    this.work = result.catch(() => undefined);
    return result;
  }

  schedule(delay: number): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      if (!platform().isOnline() || !this.api.getAccessToken()) return;
      if (this.backgroundRun) {
        this.runAgain = true;
        return;
      }
      this.backgroundRun = this.synchronize().finally(() => {
        this.backgroundRun = null;
        if (this.runAgain) {
          this.runAgain = false;
          this.schedule(this.debounceMs);
        }
      });
    }, delay);
  }

  readonly syncNow = (): void => {
    if (this.lifecycle && this.api.getAccessToken()) this.schedule(this.debounceMs);
  };

  async synchronize(): Promise<void> {
    const signal = this.lifecycle?.signal;
    const failures: unknown[] = [];
    await this.pushOutbox().catch((error: unknown) => failures.push(error));
    await this.pullDelta().catch((error: unknown) => failures.push(error));
    if (signal?.aborted) return;
    for (const failure of failures) this.onError?.(failure);
    // An engine whose workspace ended is dropped; it must not keep retrying.
    const retriable = failures.some(isRetriableSyncError) && this.workspace === this.api.getWorkspaceKey();
    if (!retriable) {
      this.retryCount = 0;
      return;
    }
    if (!this.timer) {
      this.schedule(retryDelayMs(this.retryCount));
      this.retryCount += 1;
    }
  }

  pushOutbox(): Promise<void> {
    this.pushFlight ??= this.exclusive((signal) => this.flush(signal)).finally(() => {
      this.pushFlight = null;
    });
    return this.pushFlight;
  }

  pullDelta(): Promise<void> {
    this.pullFlight ??= this.exclusive((signal) => this.pull(signal)).finally(() => {
      this.pullFlight = null;
    });
    return this.pullFlight;
  }

  refreshSnapshot(): Promise<void> {
    return this.exclusive((signal) => this.pullSnapshot(signal));
  }

  start(): void {
    if (this.lifecycle || !this.api.getAccessToken()) return;
    this.lifecycle = new AbortController();
    this.initialPull = true;
    const p = platform();
    const win = p.windowEvents();
    const doc = p.documentEvents();
    const onOnline = (): void => {
      if (p.isOnline() && this.api.getAccessToken()) {
        this.socket.start();
        this.syncNow();
      }
    };
    const onOffline = (): void => this.socket.stop();
    const onFocus = (): void => this.syncNow();
    const onVisibility = (): void => {
      if (p.isDocumentVisible()) this.syncNow();
    };
    win?.addEventListener('online', onOnline);
    win?.addEventListener('offline', onOffline);
    win?.addEventListener('focus', onFocus);
    doc?.addEventListener('visibilitychange', onVisibility);
    this.removeListeners = () => {
      win?.removeEventListener('online', onOnline);
      win?.removeEventListener('offline', onOffline);
      win?.removeEventListener('focus', onFocus);
      doc?.removeEventListener('visibilitychange', onVisibility);
    };
    this.periodicSync = setInterval(() => {
      if (p.isDocumentVisible() && this.api.getAccessToken()) this.syncNow();
    }, PERIODIC_SYNC_MS);
    void this.prepareAtStartup();
    if (p.isOnline()) this.socket.start();
  }

  async prepareAtStartup(): Promise<void> {
    const runSoon = (): void => {
      if (this.lifecycle && platform().isOnline()) this.schedule(0);
    };
    try {
      await this.purgeDirtyTags();
      if (await this.purgeLegacyOutbox()) await this.pullDelta();
      runSoon();
    } catch (error) {
      this.onError?.(error);
      runSoon();
    }
  }

  stop(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.lifecycle?.abort(abortError('The synchronisation engine stopped'));
    this.lifecycle = null;
    if (this.periodicSync) clearInterval(this.periodicSync);
    this.periodicSync = null;
    this.runAgain = false;
    this.retryCount = 0;
    this.removeListeners?.();
    this.removeListeners = null;
    this.socket.stop();
  }

  /** Whether a run or a retry is pending (for the views' sync status and tests). */
  isIdle(): boolean {
    return !this.timer && !this.backgroundRun;
  }

  // ---- outbox and push ----

  async enqueueMutation(mutation: Mutation): Promise<string> {
    this.assertWorkspace();
    const database = this.db;
    const table = database.entityTable(mutation.entityType);
    if (!table) throw new Error('Invalid sync entity');
    const clientMutationId = mutation.clientMutationId ?? platform().randomUUID();
    await database.transaction('rw', table, database.outbox, async () => {
      const existing = await database.outbox.where('clientMutationId').equals(clientMutationId).first();
      if (existing) {
        if (
          existing.entityType === mutation.entityType &&
          existing.entityId === mutation.entityId &&
          existing.op === mutation.op
        ) {
          return;
        }
        throw new Error('Mutation ID already belongs to another operation');
      }
      const local = (await table.get(mutation.entityId)) as Record<string, unknown> | undefined;
      const fields =
        mutation.op === 'upsert' ? ownFields(mutation.payload ?? {}, ['id', 'version', 'deletedAt']) : null;
      if (fields && mutation.entityType === 'tag') {
        const name = Object.hasOwn(fields, 'name') ? fields.name : local?.name;
        if (!isNonBlankText(name)) throw new Error('Tag name is required');
        fields.name = name;
      }
      const now = new Date().toISOString();
      const localVersion = typeof local?.version === 'number' ? local.version : 0;
      const baseVersion = mutation.baseVersion !== undefined ? mutation.baseVersion : localVersion !== 0 ? localVersion : null;
      if (fields) {
        await table.put({
          ...local,
          ...fields,
          id: mutation.entityId,
          version: localVersion,
          deletedAt: null,
          createdAt: local?.createdAt ?? fields.createdAt ?? now,
          updatedAt: now,
        } as never);
      } else if (local) {
        await table.put({ ...local, deletedAt: now, updatedAt: now } as never);
      }
      await database.outbox.add({
        clientMutationId,
        entityType: mutation.entityType,
        entityId: mutation.entityId,
        op: mutation.op,
        baseVersion,
        payload: fields,
        createdAt: now,
        status: 'pending',
        retryCount: 0,
      });
    });
    this.schedule(this.debounceMs);
    return clientMutationId;
  }

  private syncTables(): (AnyEntityTable | LocalDatabase['outbox'] | LocalDatabase['syncMeta'])[] {
    return [this.db.syncMeta, this.db.outbox, ...this.db.allEntityTables()];
  }

  private async setCursor(lastSeq: number): Promise<void> {
    await this.db.syncMeta.put({ id: 'sync', lastSeq });
  }

  private async storedCursor(): Promise<number> {
    const meta = await this.db.syncMeta.get('sync');
    return isValidVersion(meta?.lastSeq) ? meta.lastSeq : 0;
  }

  /**
   * Removes queued tag upserts without a name. Local blank-named tags are removed only when the
   * server never had them; a server copy stays (the views leave blank-named tags out), since
   * deleting it and pulling from 0 again would bring it back on every pass.
   */
  async purgeDirtyTags(): Promise<void> {
    const database = this.db;
    await database.transaction('rw', database.tags, database.outbox, database.syncMeta, async () => {
      const dirty = (await database.outbox.where('entityType').equals('tag').toArray()).filter(isDirtyTagMutation);
      if (dirty.length === 0) {
        const junk = await database.tags.filter((tag) => !isNonBlankText(tag.name) && tag.version === 0).primaryKeys();
        await database.tags.bulkDelete(junk);
        return;
      }
      await database.outbox.bulkDelete(dirty.map((entry) => entry.queueId!));
      const junk = await database.tags.filter((tag) => !isNonBlankText(tag.name) && tag.version === 0).primaryKeys();
      await database.tags.bulkDelete(junk);
      await this.setCursor(0);
    });
  }

  /** Removes stopped entries; the next pull then reads everything from 0. */
  async purgeLegacyOutbox(): Promise<boolean> {
    const database = this.db;
    let removed = false;
    await database.transaction('rw', this.syncTables(), async () => {
      const stopped = await database.outbox.where('status').anyOf('conflict', 'failed').toArray();
      if (stopped.length === 0) return;
      await database.outbox.bulkDelete(stopped.map((entry) => entry.queueId!));
      for (const entry of stopped) await this.dropNeverAcknowledged(entry);
      await this.setCursor(0);
      removed = true;
    });
    if (removed) this.initialPull = true;
    return removed;
  }

  /**
   * After a refused change leaves the queue: a record the server never had (version 0) and that
   * has no further queued change would otherwise stay on this device for good, since no pull can
   * remove it. Inside the caller's transaction.
   */
  private async dropNeverAcknowledged(entry: OutboxEntry): Promise<void> {
    const table = this.db.entityTable(entry.entityType);
    if (!table) return;
    const local = await table.get(entry.entityId);
    if (!local || local.version !== 0) return;
    const more = await this.db.outbox.where('[entityType+entityId]').equals([entry.entityType, entry.entityId]).count();
    if (more === 0) await table.delete(entry.entityId);
  }

  async recordRetries(entries: readonly OutboxEntry[]): Promise<void> {
    const database = this.db;
    await database.transaction('rw', database.outbox, async () => {
      for (const entry of entries) {
        const current = await database.outbox.get(entry.queueId!);
        if (current?.status === 'pending') await database.outbox.update(current.queueId!, { retryCount: current.retryCount + 1 });
      }
    });
  }

  private async nextBatch(): Promise<OutboxEntry[]> {
    const seen = new Set<string>();
    const batch: OutboxEntry[] = [];
    await this.db.outbox.each((entry) => {
      const key = entityKey(entry);
      if (seen.has(key)) return;
      seen.add(key);
      if (entry.status === 'pending' && batch.length < PUSH_BATCH_SIZE) batch.push(entry);
    });
    return batch;
  }

  /** The push unit. */
  async flush(signal: AbortSignal): Promise<void> {
    await this.purgeDirtyTags();
    if (await this.purgeLegacyOutbox()) await this.pull(signal);
    for (;;) {
      const batch = await this.nextBatch();
      if (batch.length === 0) return;
      let rawResults: unknown[];
      try {
        const answer = await this.api.request<Record<string, unknown> | undefined>('/api/v1/sync/push', {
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
          if (!signal.aborted) await this.recordRetries(batch);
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
      await this.db.transaction('rw', this.syncTables(), async () => {
        for (const entry of batch) {
          const outcome = await this.settleEntry(entry, results.get(entry.clientMutationId));
          if (outcome === 'unanswered') unanswered = true;
          if (outcome === 'removed-conflict') conflictRemoved = true;
        }
      });
      if (conflictRemoved) this.syncNow();
      if (unanswered) throw new Error('Sync push did not acknowledge every mutation');
    }
  }

  /** Handles one batch entry by its result; inside the push transaction. */
  private async settleEntry(
    batchEntry: OutboxEntry,
    result: MutationResult | undefined,
  ): Promise<'done' | 'unanswered' | 'removed-conflict'> {
    const outbox = this.db.outbox;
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
        await this.acknowledge(entry, version, change);
        return 'done';
      }
    } else if (status === 'rejected') {
      const chosen = newerChange(entry.remoteChange, change);
      if (chosen) {
        await this.acknowledge(entry, changeVersion(chosen), chosen);
      } else {
        await outbox.delete(entry.queueId!);
        await this.dropNeverAcknowledged(entry);
        await this.setCursor(0);
      }
      return 'done';
    } else if (
      status === 'conflict' &&
      (result?.reason === 'focus_already_active' || result?.reason === 'habit_already_checked_in') &&
      (await this.db.entityTable(entry.entityType)?.get(entry.entityId))?.version === 0
    ) {
      await this.db.entityTable(entry.entityType)!.delete(entry.entityId);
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
  async acknowledge(entry: OutboxEntry, version: number, change: SyncChange | undefined): Promise<void> {
    const database = this.db;
    const outbox = database.outbox;
    const table = database.entityTable(entry.entityType);
    if (!table) throw new Error('Invalid sync entity');
    await outbox.delete(entry.queueId!);
    const chosen = newerChange(entry.remoteChange, change);
    const finalId = entry.entityType === 'tag' && chosen?.op === 'upsert' ? chosen.payload.id : entry.entityId;
    const merged = finalId !== entry.entityId && chosen?.op === 'upsert';
    let applied = false;
    if (merged) {
      await this.mergeTag(entry.entityId, chosen.payload as unknown as Record<string, unknown>);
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
        const record: Record<string, unknown> = { ...(chosen.payload as unknown as Record<string, unknown>) };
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
  private async mergeTag(oldId: string, serverTag: Record<string, unknown>): Promise<void> {
    const database = this.db;
    const newId = serverTag.id as string;
    await database.tags.delete(oldId);
    await database.tags.put(serverTag as never);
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

  // ---- pull, snapshot, live channel ----

  /** The pull unit. */
  async pull(signal: AbortSignal): Promise<void> {
    let cursor: number;
    if (this.initialPull) {
      await this.setCursor(0);
      cursor = 0;
    } else {
      cursor = await this.storedCursor();
    }
    for (;;) {
      let page: SyncBatch & { hasMore: boolean };
      try {
        page = await this.fetchPage(cursor, signal);
      } catch (error) {
        if (!isResyncRequired(error)) throw error;
        await this.pullSnapshot(signal);
        this.initialPull = false;
        return;
      }
      if (signal.aborted) throw signal.reason;
      await this.commitChanges(page, false);
      if (!page.hasMore) {
        this.initialPull = false;
        return;
      }
      cursor = page.lastSeq;
    }
  }

  async fetchPage(cursor: number, signal: AbortSignal): Promise<{ lastSeq: number; hasMore: boolean; changes: SyncChange[] }> {
    const answer = await this.api.request<Record<string, unknown> | undefined>(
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
  async commitChanges(batch: SyncBatch, isSnapshot: boolean): Promise<void> {
    const database = this.db;
    await database.transaction('rw', this.syncTables(), async () => {
      if (!isSnapshot && (await this.storedCursor()) > batch.lastSeq) return;
      const pending = new Map<string, OutboxEntry>();
      await database.outbox.each((entry) => {
        if (entry.status !== 'pending') return;
        const key = entityKey(entry);
        if (!pending.has(key)) pending.set(key, entry);
      });
      if (isSnapshot) {
        for (const [type, table] of database.entityTables) {
          // Preferences and the profile are written through their own endpoints and never
          // queued; a snapshot that does not list them leaves them in place.
          if ((type === 'userPreferences' || type === 'userProfile') && !batch.listedTypes?.has(type)) continue;
          const ids = (await table.toCollection().primaryKeys()) as string[];
          await table.bulkDelete(ids.filter((id) => !pending.has(entityKey({ entityType: type, entityId: id }))));
        }
        // Every record without a pending change was just removed, so applying an upsert is a
        // plain write: done table by table in bulk.
        const writes = new Map<AnyEntityTable, Record<string, unknown>[]>();
        for (const change of batch.changes) {
          const entry = pending.get(entityKey(change));
          if (entry) {
            entry.remoteChange = newerChange(entry.remoteChange, change);
          } else if (change.op === 'upsert') {
            const table = database.entityTable(change.entityType)!;
            const list = writes.get(table) ?? [];
            list.push(upsertRecord(change));
            writes.set(table, list);
          } else {
            await applyChange(change, database);
          }
        }
        for (const [table, records] of writes) await table.bulkPut(records as never[]);
        for (const entry of pending.values()) if (entry.remoteChange) await database.outbox.put(entry);
      } else {
        for (const change of batch.changes) {
          const entry = pending.get(entityKey(change));
          if (entry) {
            entry.remoteChange = newerChange(entry.remoteChange, change);
            await database.outbox.put(entry);
          } else {
            await applyChange(change, database);
          }
        }
      }
      await this.setCursor(batch.lastSeq);
    });
  }

  /** The snapshot unit. */
  async pullSnapshot(signal: AbortSignal): Promise<void> {
    const answer = await this.api.request<Record<string, unknown> | undefined>('/api/v1/sync/snapshot', {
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
    await this.commitChanges({ lastSeq: cursor, changes, listedTypes }, true);
  }

  /** Commits the changes a live event carries when they continue the cursor; false when a pull is needed. */
  async applyInlineChanges(event: SyncEvent): Promise<boolean> {
    const body = (event.payload ?? event.data) as Record<string, unknown> | null | undefined;
    if (typeof body !== 'object' || body === null) return false;
    const latest = body.latest_seq;
    if (!isValidVersion(latest) || !Array.isArray(body.changes)) return false;
    const changes: (SyncChange & { seq: number })[] = [];
    for (const raw of body.changes as unknown[]) {
      if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) throw new Error('Invalid inline sync change');
      const change = fromWire(raw) as Record<string, unknown>;
      validateChange(change);
      if (!isValidVersion(change.seq)) throw new Error('Invalid inline sync sequence');
      changes.push(change as SyncChange & { seq: number });
    }
    for (let i = 1; i < changes.length; i += 1) if (changes[i]!.seq !== changes[i - 1]!.seq + 1) return false;
    // The continuity with the cursor is decided inside the unit, against the cursor as it is
    // then: a push queued ahead may have reset it to 0, and storing `latest_seq` over that reset
    // would skip the re-read it asked for.
    return this.exclusive(async () => {
      const c = await this.storedCursor();
      if (!continuesCursor(changes, latest, c)) return false;
      const fresh = changes.filter((change) => change.seq > c);
      if (fresh.length > 0 || latest > c) await this.commitChanges({ lastSeq: latest, changes: fresh }, false);
      return true;
    });
  }

  handleEvent(event: SyncEvent): void {
    if (event.type === 'sync_available') {
      this.applyInlineChanges(event).then(
        (committed) => {
          if (!committed) this.syncNow();
        },
        (error: unknown) => {
          this.onError?.(error);
          this.syncNow();
        },
      );
    } else if (event.type === 'preferences_updated' || event.type === 'focus_state_changed') {
      this.syncNow();
    }
    this.onEvent?.(event);
    for (const listener of [...this.eventListeners]) listener(event);
  }

  handleConnectionChange(connected: boolean): void {
    this.socketConnected = connected;
    if (connected) this.syncNow();
    for (const listener of [...this.connectionListeners]) listener(connected);
  }

  subscribeEvents(listener: (event: SyncEvent) => void): () => void {
    this.eventListeners.add(listener);
    return () => this.eventListeners.delete(listener);
  }

  subscribeConnection(listener: (connected: boolean) => void): () => void {
    this.connectionListeners.add(listener);
    return () => this.connectionListeners.delete(listener);
  }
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

function uniqueById<T extends { id: string }>(records: readonly T[]): T[] {
  return [...new Map(records.map((record) => [record.id, record])).values()];
}

export interface LiveChannelOptions {
  api: ApiClient;
  onEvent: (event: SyncEvent) => void;
  onConnectionChange: (connected: boolean) => void;
  onRevoked: () => void;
}

const LIVE_EVENT_TYPES = new Set(['sync_available', 'focus_state_changed', 'preferences_updated']);

/** The WebSocket that announces the server's changes. */
export class LiveChannel {
  readonly options: LiveChannelOptions;
  readonly api: ApiClient;
  socket: WebSocketLike | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private heartbeat: ReturnType<typeof setInterval> | null = null;
  running = false;
  attempts = 0;
  connectedBefore = false;

  constructor(options: LiveChannelOptions) {
    this.options = options;
    this.api = options.api;
  }

  /** The socket address: the server's /ws with the access token, ws or wss after the base scheme. */
  socketUrl(token: string): string {
    const url = new URL(this.api.resolveUrl('/ws'));
    url.searchParams.set('token', token);
    url.protocol = new URL(this.api.resolveUrl('')).protocol === 'https:' ? 'wss:' : 'ws:';
    return url.toString();
  }

  start(): void {
    if (this.running || !platform().webSocket()) return;
    this.running = true;
    this.connect();
  }

  private connect(): void {
    if (!this.running) return;
    const token = this.api.getAccessToken();
    if (!token) {
      this.stop();
      return;
    }
    const Socket = platform().webSocket();
    let socket: WebSocketLike;
    try {
      if (!Socket) throw new Error('WebSocket unavailable');
      socket = new Socket(this.socketUrl(token));
    } catch {
      this.reconnect();
      return;
    }
    const createdAt = Date.now();
    this.socket = socket;
    socket.onopen = () => {
      if (this.socket !== socket) return;
      this.connectedBefore = true;
      this.options.onConnectionChange(true);
      if (this.heartbeat) clearInterval(this.heartbeat);
      this.heartbeat = setInterval(() => {
        try {
          if (this.socket === socket && socket.readyState === 1) socket.send('ping');
        } catch {
          // A failed ping is ignored; the close handler reconnects.
        }
      }, PING_INTERVAL_MS);
    };
    socket.onmessage = (message) => {
      if (this.socket !== socket || typeof message.data !== 'string' || message.data === 'pong') return;
      let event: unknown;
      try {
        event = JSON.parse(message.data);
      } catch {
        return;
      }
      if (typeof event !== 'object' || event === null) return;
      const type = (event as SyncEvent).type;
      if (typeof type === 'string' && LIVE_EVENT_TYPES.has(type)) this.options.onEvent(event as SyncEvent);
    };
    socket.onerror = () => undefined;
    socket.onclose = (close) => {
      if (this.socket !== socket) return;
      if (this.heartbeat) clearInterval(this.heartbeat);
      this.heartbeat = null;
      this.socket = null;
      this.options.onConnectionChange(false);
      if (REVOCATION_CLOSE_CODES.has(close.code)) {
        this.running = false;
        this.options.onRevoked();
        return;
      }
      if (Date.now() - createdAt >= LASTING_SOCKET_MS) this.attempts = 0;
      this.reconnect();
    };
  }

  private reconnect(): void {
    if (!this.running) return;
    const delay = reconnectDelayMs(this.attempts, platform().random());
    this.attempts += 1;
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      this.connect();
    }, delay);
  }

  stop(): void {
    this.running = false;
    this.attempts = 0;
    this.connectedBefore = false;
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    if (this.heartbeat) clearInterval(this.heartbeat);
    this.heartbeat = null;
    const socket = this.socket;
    this.socket = null;
    if (socket) {
      try {
        socket.close();
      } catch {
        // Already closed.
      }
    }
    this.options.onConnectionChange(false);
  }
}

/** The engine of the current workspace. Read it at the moment of use: it is replaced on a change of workspace. */
export let activeSyncEngine = new SyncEngine();

sharedApi.subscribeSession(() => {
  if (sharedApi.getWorkspaceKey() === activeSyncEngine.workspace) return;
  activeSyncEngine.stop();
  // `currentDb` is the live binding of the shared database, already replaced for the new workspace.
  activeSyncEngine = new SyncEngine({ db: currentDb, workspace: sharedApi.getWorkspaceKey() });
});
