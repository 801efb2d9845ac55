// When the synchronisation engine runs: the chain of exclusive units of work, the one debounced
// timer with at most one background run, the retry delays, and the triggers of a started engine.

import { ApiError } from './apiClient';
import { platform } from '../ground/platform';

export const PERIODIC_SYNC_MS = 30000;

/** Delay before the retry after the n-th consecutive failed run (n from 0): 1, 2, 4, 8, 16, then 30 s. */
export function retryDelayMs(n: number): number {
  return Math.min(30000, 1000 * 2 ** Math.min(n, 5));
}

export function isRetriableSyncError(error: unknown): boolean {
  if (!(error instanceof ApiError)) return true;
  return error.status >= 500 || error.status === 408 || error.status === 425 || error.status === 429;
}

export type Unit<T> = (signal: AbortSignal) => Promise<T>;

/** Units of work one after another in this window and, under a named lock, across the windows. */
export class UnitChain {
  private tail: Promise<unknown> = Promise.resolve();

  /** Runs `inner` after the previous unit settled, whether it succeeded or failed. */
  run<T>(lockName: string, signal: AbortSignal, inner: () => Promise<T>): Promise<T> {
    const run = (): Promise<T> => {
      const locks = platform().locks();
      if (!locks) return inner();
      return locks.request(lockName, { signal }, inner) as Promise<T>;
    };
    const result = this.tail.then(run, run);
    this.tail = result.catch(() => undefined);
    return result;
  }
}

export interface RunSchedulerOptions {
  debounceMs: number;
  /** Checked when the timer fires: online and signed in. */
  canRun(): boolean;
  run(): Promise<void>;
}

/** One timer and at most one background run; a trigger during a run asks for one more after it. */
export class RunScheduler {
  timer: ReturnType<typeof setTimeout> | null = null;
  backgroundRun: Promise<void> | null = null;
  runAgain = false;
  retryCount = 0;

  constructor(private readonly options: RunSchedulerOptions) {}

  /** (Re)arms the one timer. */
  schedule(delay: number): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      if (!this.options.canRun()) return;
      if (this.backgroundRun) {
        this.runAgain = true;
        return;
      }
      this.backgroundRun = this.options.run().finally(() => {
        this.backgroundRun = null;
        if (this.runAgain) {
          this.runAgain = false;
          this.schedule(this.options.debounceMs);
        }
      });
    }, delay);
  }

  /** After a run: a retry when it failed retriably (unless a trigger armed the timer already); else the delays start over. */
  settle(retriable: boolean): void {
    if (!retriable) {
      this.retryCount = 0;
      return;
    }
    if (!this.timer) {
      this.schedule(retryDelayMs(this.retryCount));
      this.retryCount += 1;
    }
  }

  isIdle(): boolean {
    return !this.timer && !this.backgroundRun;
  }

  /** Cancels the timer and forgets the follow-up run and the retries. */
  cancel(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.runAgain = false;
    this.retryCount = 0;
  }
}

export interface SyncTriggers {
  online(): void;
  offline(): void;
  focus(): void;
  /** The document became visible. */
  visible(): void;
  /** Every PERIODIC_SYNC_MS while the document is visible. */
  periodic(): void;
}

/** Listens to the window and document events and starts the periodic timer; returns their removal. */
export function installSyncTriggers(triggers: SyncTriggers): () => void {
  const p = platform();
  const win = p.windowEvents();
  const doc = p.documentEvents();
  const onOnline = (): void => triggers.online();
  const onOffline = (): void => triggers.offline();
  const onFocus = (): void => triggers.focus();
  const onVisibility = (): void => {
    if (p.isDocumentVisible()) triggers.visible();
  };
  win?.addEventListener('online', onOnline);
  win?.addEventListener('offline', onOffline);
  win?.addEventListener('focus', onFocus);
  doc?.addEventListener('visibilitychange', onVisibility);
  const periodic = setInterval(() => {
    if (p.isDocumentVisible()) triggers.periodic();
  }, PERIODIC_SYNC_MS);
  return () => {
    clearInterval(periodic);
    win?.removeEventListener('online', onOnline);
    win?.removeEventListener('offline', onOffline);
    win?.removeEventListener('focus', onFocus);
    doc?.removeEventListener('visibilitychange', onVisibility);
  };
}
