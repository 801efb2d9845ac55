// Test support: simulated windows of one application. Every window gets its own module graph
// (its own server client, database binding and engine) and its own window events, while all
// windows share one IndexedDB factory, one storage area (a write raises a storage event in the
// other windows only), one lock manager and the process's BroadcastChannel.

import { vi } from 'vitest';
import { IDBFactory } from 'fake-indexeddb';
import WebSocket from 'ws';
import type { DataPlatform, WebSocketFactory } from '../../ground/platform';

type LockCallback = (lock: { name: string; mode: 'exclusive' }) => unknown;

/** An in-process stand-in for the Web Locks API (exclusive locks, abortable while waiting). */
export class TestLockManager {
  private readonly queues = new Map<string, { run: () => void; cancelled: boolean }[]>();
  private readonly held = new Set<string>();
  readonly requests: string[] = [];

  request(name: string, optionsOrCallback: LockOptions | LockCallback, maybeCallback?: LockCallback): Promise<unknown> {
    const callback = (typeof optionsOrCallback === 'function' ? optionsOrCallback : maybeCallback) as LockCallback;
    const options = typeof optionsOrCallback === 'function' ? {} : optionsOrCallback;
    const signal = options.signal;
    this.requests.push(name);
    return new Promise((resolve, reject) => {
      if (signal?.aborted) {
        reject(signal.reason);
        return;
      }
      const waiter = {
        cancelled: false,
        run: () => {
          signal?.removeEventListener('abort', onAbort);
          this.held.add(name);
          Promise.resolve()
            .then(() => callback({ name, mode: 'exclusive' }))
            .then(resolve, reject)
            .finally(() => {
              this.held.delete(name);
              this.next(name);
            });
        },
      };
      const onAbort = (): void => {
        waiter.cancelled = true;
        reject(signal?.reason);
      };
      signal?.addEventListener('abort', onAbort, { once: true });
      const queue = this.queues.get(name) ?? [];
      queue.push(waiter);
      this.queues.set(name, queue);
      if (!this.held.has(name)) this.next(name);
    });
  }

  private next(name: string): void {
    const queue = this.queues.get(name) ?? [];
    while (queue.length > 0) {
      const waiter = queue.shift()!;
      if (waiter.cancelled) continue;
      waiter.run();
      return;
    }
  }

  query(): Promise<LockManagerSnapshot> {
    return Promise.resolve({ held: [], pending: [] });
  }
}

/** One storage area shared by the windows; writes notify the other windows. */
export class SharedStorageArea {
  readonly data = new Map<string, string>();
  readonly windows = new Set<{ events: EventTarget; storage: Storage }>();

  storageFor(owner: { events: EventTarget }): Storage {
    const { data, windows } = this;
    const notify = (key: string | null, oldValue: string | null, newValue: string | null): void => {
      for (const window of windows) {
        if (window.events === owner.events) continue;
        const event = Object.assign(new Event('storage'), { key, oldValue, newValue, storageArea: window.storage });
        window.events.dispatchEvent(event);
      }
    };
    return {
      get length() {
        return data.size;
      },
      key: (index: number) => [...data.keys()][index] ?? null,
      getItem: (key: string) => data.get(key) ?? null,
      setItem: (key: string, value: string) => {
        const old = data.get(key) ?? null;
        data.set(key, String(value));
        notify(key, old, String(value));
      },
      removeItem: (key: string) => {
        if (!data.has(key)) return;
        const old = data.get(key) ?? null;
        data.delete(key);
        notify(key, old, null);
      },
      clear: () => {
        data.clear();
        notify(null, null, null);
      },
    };
  }
}

function memoryStorage(): Storage {
  const data = new Map<string, string>();
  return {
    get length() {
      return data.size;
    },
    key: (index: number) => [...data.keys()][index] ?? null,
    getItem: (key: string) => data.get(key) ?? null,
    setItem: (key: string, value: string) => void data.set(key, String(value)),
    removeItem: (key: string) => void data.delete(key),
    clear: () => data.clear(),
  };
}

/** One installation of the application: its windows share these; two applications share nothing. */
export interface Application {
  locks: TestLockManager;
  storage: SharedStorageArea;
  sockets: Set<WebSocket>;
  indexedDB: IDBFactory;
  /** Scopes the process-wide BroadcastChannel names to this application. */
  channelPrefix: string;
}

let applications = 0;

export function createApplication(): Application {
  applications += 1;
  return {
    locks: new TestLockManager(),
    storage: new SharedStorageArea(),
    sockets: new Set(),
    indexedDB: new IDBFactory(),
    channelPrefix: `app${applications}:`,
  };
}

export interface TestWindow {
  platform: DataPlatform;
  events: EventTarget;
  documentEvents: EventTarget;
  localStorage: Storage;
  setOnline(online: boolean): void;
  /** Closes every socket this window opened, as a dropped network would. */
  dropSockets(): void;
  api: typeof import('../apiClient');
  local: typeof import('../localDatabase');
  sync: typeof import('../syncEngine');
  lifecycle: typeof import('../sessionLifecycle');
  /** What the views use: record writes and lists, the preferences and the profile. */
  data: typeof import('../entityAccess') & typeof import('../preferencesStore') & typeof import('../userProfile');
  uploads: typeof import('../attachmentUploads');
}

/** Loads the data modules once more as a new window of the application. */
export interface WindowOptions {
  pageUrl?: string;
  random?: () => number;
  fetch?: (input: RequestInfo | URL, init?: RequestInit) => Promise<Response>;
}

export async function openWindow(app: Application, options: WindowOptions = {}): Promise<TestWindow> {
  const events = new EventTarget();
  const documentEvents = new EventTarget();
  const owner = { events, storage: undefined as unknown as Storage };
  const localStorage = app.storage.storageFor(owner);
  owner.storage = localStorage;
  app.storage.windows.add(owner);
  const sessionStorage = memoryStorage();
  let online = true;
  const sockets = new Set<WebSocket>();
  class TrackedSocket extends WebSocket {
    constructor(url: string) {
      super(url);
      sockets.add(this);
      app.sockets.add(this);
      this.on('close', () => {
        sockets.delete(this);
        app.sockets.delete(this);
      });
      this.on('error', () => undefined);
    }
  }
  const platform: DataPlatform = {
    pageUrl: () => options.pageUrl ?? 'tovimar://app/desktop.html',
    localStorage: () => localStorage,
    sessionStorage: () => sessionStorage,
    windowEvents: () => events,
    documentEvents: () => documentEvents,
    isDocumentVisible: () => true,
    isOnline: () => online,
    locks: () => app.locks as unknown as LockManager,
    broadcastChannel: (name) => {
      const channel = new BroadcastChannel(`${app.channelPrefix}${name}`) as BroadcastChannel & { unref?: () => void };
      channel.unref?.();
      return channel as unknown as globalThis.BroadcastChannel;
    },
    webSocket: () => TrackedSocket as unknown as WebSocketFactory,
    indexedDB: () => ({ indexedDB: app.indexedDB, IDBKeyRange: globalThis.IDBKeyRange }),
    caches: () => null,
    fetch: (input, init) => (options.fetch ?? globalThis.fetch)(input, init),
    randomUUID: () => crypto.randomUUID(),
    random: options.random ?? (() => 0.5),
  };
  vi.resetModules();
  const platformModule = await import('../../ground/platform');
  platformModule.setPlatform(platform);
  const api = await import('../apiClient');
  const local = await import('../localDatabase');
  const sync = await import('../syncEngine');
  const lifecycle = await import('../sessionLifecycle');
  const data = { ...(await import('../entityAccess')), ...(await import('../preferencesStore')), ...(await import('../userProfile')) };
  const uploads = await import('../attachmentUploads');
  return {
    platform,
    events,
    documentEvents,
    localStorage,
    setOnline(next) {
      online = next;
      events.dispatchEvent(new Event(next ? 'online' : 'offline'));
    },
    dropSockets() {
      for (const socket of [...sockets]) socket.terminate();
    },
    api,
    local,
    sync,
    lifecycle,
    data,
    uploads,
  };
}

/** Polls until the check passes (for effects that follow asynchronous events), failing after the limit. */
export async function eventually(check: () => boolean | Promise<boolean>, limitMs = 10000, what = 'condition'): Promise<void> {
  const start = Date.now();
  for (;;) {
    if (await check()) return;
    if (Date.now() - start > limitMs) throw new Error(`Timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

/** An access token with the given claims (the signature part is not checked by the client). */
export function makeToken(claims: Record<string, unknown>): string {
  const part = (value: unknown): string => Buffer.from(JSON.stringify(value)).toString('base64url');
  return `${part({ alg: 'none' })}.${part(claims)}.sig`;
}
