// The synchronisation engine of one workspace: the outbox and push, the pull, the snapshot and
// the live channel, run as exclusive units of work that are serialised inside the window and,
// through a named lock, across the windows that share the database. The work itself lives in
// its own modules (syncScheduling, syncPush, syncPull, liveChannel); the engine holds the state
// of one workspace and wires them together.

import { api as sharedApi, type ApiClient } from './apiClient';
import { db as currentDb, type LocalDatabase, type OutboxEntry } from './localDatabase';
import { LiveChannel, type SyncEvent } from './liveChannel';
import { platform } from '../ground/platform';
import {
  acknowledge,
  purgeDirtyTags,
  purgeLegacyOutbox,
  pushPending,
  queueMutations,
  recordRetries,
  type Mutation,
} from './syncPush';
import {
  commitChanges,
  commitInlineChanges,
  fetchPage,
  parseInlineChanges,
  pullPages,
  pullSnapshot,
  type SyncBatch,
} from './syncPull';
import { installSyncTriggers, isRetriableSyncError, RunScheduler, UnitChain, type Unit } from './syncScheduling';
import type { SyncChange } from '../ground/entities';

export { LASTING_SOCKET_MS, LiveChannel, PING_INTERVAL_MS, reconnectDelayMs, type LiveChannelOptions, type SyncEvent } from './liveChannel';
export { isDirtyTagMutation, PUSH_BATCH_SIZE, toWireMutation, type Mutation } from './syncPush';
export { continuesCursor, isResyncRequired, type SyncBatch } from './syncPull';
export { isRetriableSyncError, PERIODIC_SYNC_MS, retryDelayMs } from './syncScheduling';

export interface SyncEngineOptions {
  db?: LocalDatabase;
  workspace?: string;
  api?: ApiClient;
  debounceMs?: number;
  onEvent?: (event: SyncEvent) => void;
  onError?: (error: unknown) => void;
}

function abortError(message: string): DOMException {
  return new DOMException(message, 'AbortError');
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
  private readonly work = new UnitChain();
  private pushFlight: Promise<void> | null = null;
  private pullFlight: Promise<void> | null = null;
  private readonly runs: RunScheduler;
  initialPull = false;
  socketConnected = false;
  private readonly eventListeners = new Set<(event: SyncEvent) => void>();
  private readonly connectionListeners = new Set<(connected: boolean) => void>();
  private removeTriggers: (() => void) | null = null;

  constructor(options: SyncEngineOptions = {}) {
    this.db = options.db ?? currentDb;
    this.api = options.api ?? sharedApi;
    this.workspace = options.workspace ?? this.api.getWorkspaceKey();
    this.debounceMs = options.debounceMs ?? 30;
    this.onEvent = options.onEvent;
    this.onError = options.onError;
    this.runs = new RunScheduler({
      debounceMs: this.debounceMs,
      canRun: () => platform().isOnline() && Boolean(this.api.getAccessToken()),
      run: () => this.synchronize(),
    });
    this.socket = new LiveChannel({
      api: this.api,
      onEvent: (event) => this.handleEvent(event),
      onConnectionChange: (connected) => this.handleConnectionChange(connected),
      // Reported through the server client, whose revocation listeners end the session.
      onRevoked: (code) => this.api.revokeLocally(code === 4403 ? 'account-suspended' : 'unauthorized'),
    });
  }

  /** The one pending synchronisation timer, if any. */
  get timer(): ReturnType<typeof setTimeout> | null {
    return this.runs.timer;
  }

  /** The synchronisation run in progress, if any. */
  get backgroundRun(): Promise<void> | null {
    return this.runs.backgroundRun;
  }

  /** A trigger arrived during the run: another run follows it. */
  get runAgain(): boolean {
    return this.runs.runAgain;
  }

  /** Consecutive failed runs with a retriable error. */
  get retryCount(): number {
    return this.runs.retryCount;
  }

  // ---- frame: scheduling, units of work, start and stop ----

  assertWorkspace(): void {
    if (this.workspace !== this.api.getWorkspaceKey()) throw abortError('The active workspace changed');
  }

  /** Runs a unit after the previous one settled, inside the database's named lock. */
  exclusive<T>(unit: Unit<T>): Promise<T> {
    const signal = this.lifecycle?.signal ?? new AbortController().signal;
    return this.work.run(`tovimar-sync:${this.db.name}`, signal, async () => {
      this.assertWorkspace();
      if (signal.aborted) throw signal.reason;
      return unit(signal);
    });
  }

  schedule(delay: number): void {
    this.runs.schedule(delay);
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
    this.runs.settle(failures.some(isRetriableSyncError) && this.workspace === this.api.getWorkspaceKey());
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
    this.removeTriggers = installSyncTriggers({
      online: () => {
        if (p.isOnline() && this.api.getAccessToken()) {
          this.socket.start();
          this.syncNow();
        }
      },
      offline: () => this.socket.stop(),
      focus: () => this.syncNow(),
      visible: () => this.syncNow(),
      periodic: () => {
        if (this.api.getAccessToken()) this.syncNow();
      },
    });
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
    this.runs.cancel();
    this.lifecycle?.abort(abortError('The synchronisation engine stopped'));
    this.lifecycle = null;
    this.removeTriggers?.();
    this.removeTriggers = null;
    this.socket.stop();
  }

  /** Whether a run or a retry is pending (for the views' sync status and tests). */
  isIdle(): boolean {
    return this.runs.isIdle();
  }

  // ---- outbox and push ----

  // Writes asked for while a write is being committed wait and go together in the next
  // transaction: a burst of edits costs a few transactions, not one each.
  private queued: { mutation: Mutation; resolve(id: string): void; reject(error: unknown): void }[] = [];
  private queueing = false;

  enqueueMutation(mutation: Mutation): Promise<string> {
    try {
      this.assertWorkspace();
    } catch (error) {
      return Promise.reject(error as Error);
    }
    return new Promise<string>((resolve, reject) => {
      this.queued.push({ mutation, resolve, reject });
      if (!this.queueing) void this.writeQueued();
    });
  }

  private async writeQueued(): Promise<void> {
    this.queueing = true;
    try {
      while (this.queued.length > 0) {
        const burst = this.queued.splice(0);
        let results: PromiseSettledResult<string>[];
        try {
          results = await queueMutations(this.db, burst.map((item) => item.mutation));
        } catch (error) {
          results = burst.map(() => ({ status: 'rejected', reason: error }));
        }
        if (results.some((result) => result.status === 'fulfilled')) this.schedule(this.debounceMs);
        burst.forEach((item, i) => {
          const result = results[i]!;
          if (result.status === 'fulfilled') item.resolve(result.value);
          else item.reject(result.reason);
        });
      }
    } finally {
      this.queueing = false;
    }
  }

  /** Removes queued tag upserts without a name, and local blank-named tags the server never had. */
  purgeDirtyTags(): Promise<void> {
    return purgeDirtyTags(this.db);
  }

  /** Removes stopped entries; the next pull then reads everything from 0. */
  async purgeLegacyOutbox(): Promise<boolean> {
    const removed = await purgeLegacyOutbox(this.db);
    if (removed) this.initialPull = true;
    return removed;
  }

  recordRetries(entries: readonly OutboxEntry[]): Promise<void> {
    return recordRetries(this.db, entries);
  }

  /** The push unit. */
  async flush(signal: AbortSignal): Promise<void> {
    await this.purgeDirtyTags();
    if (await this.purgeLegacyOutbox()) await this.pull(signal);
    await pushPending(this.db, this.api, signal, this.syncNow);
  }

  /** Folds the server's verdict into the local record; inside the push transaction. */
  acknowledge(entry: OutboxEntry, version: number, change: SyncChange | undefined): Promise<void> {
    return acknowledge(this.db, entry, version, change);
  }

  // ---- pull, snapshot, live channel ----

  /** The pull unit. */
  async pull(signal: AbortSignal): Promise<void> {
    await pullPages(this.db, this.api, signal, this.initialPull);
    this.initialPull = false;
  }

  fetchPage(cursor: number, signal: AbortSignal): Promise<{ lastSeq: number; hasMore: boolean; changes: SyncChange[] }> {
    return fetchPage(this.api, cursor, signal);
  }

  /** Writes a batch and its cursor in one transaction. */
  commitChanges(batch: SyncBatch, isSnapshot: boolean): Promise<void> {
    return commitChanges(this.db, batch, isSnapshot);
  }

  /** The snapshot unit. */
  pullSnapshot(signal: AbortSignal): Promise<void> {
    return pullSnapshot(this.db, this.api, signal);
  }

  /** Commits the changes a live event carries when they continue the cursor; false when a pull is needed. */
  async applyInlineChanges(event: SyncEvent): Promise<boolean> {
    const inline = parseInlineChanges(event);
    if (!inline) return false;
    return this.exclusive(() => commitInlineChanges(this.db, inline));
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

/** The engine of the current workspace. Read it at the moment of use: it is replaced on a change of workspace. */
export let activeSyncEngine = new SyncEngine();

sharedApi.subscribeSession(() => {
  if (sharedApi.getWorkspaceKey() === activeSyncEngine.workspace) return;
  activeSyncEngine.stop();
  // `currentDb` is the live binding of the shared database, already replaced for the new workspace.
  activeSyncEngine = new SyncEngine({ db: currentDb, workspace: sharedApi.getWorkspaceKey() });
});
