// The web-platform facilities every layer uses, read through one object so that a test
// can give each simulated window its own storage, events and lock manager. In the pages
// every member is the page's own facility.

export interface WebSocketLike {
  readonly readyState: number;
  onopen: ((event: unknown) => void) | null;
  onclose: ((event: { code: number }) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  onerror: ((event: unknown) => void) | null;
  send(data: string): void;
  close(code?: number, reason?: string): void;
}

export type WebSocketFactory = new (url: string) => WebSocketLike;

export interface DataPlatform {
  /** The page's address; relative server addresses resolve against it. */
  pageUrl(): string;
  localStorage(): Storage | null;
  sessionStorage(): Storage | null;
  /** The window: storage, online, offline and focus events, plus the page's own custom events. */
  windowEvents(): EventTarget | null;
  /** The document: visibilitychange events. */
  documentEvents(): EventTarget | null;
  isDocumentVisible(): boolean;
  /** False only when the device reports that it is offline. */
  isOnline(): boolean;
  locks(): LockManager | null;
  broadcastChannel(name: string): BroadcastChannel | null;
  webSocket(): WebSocketFactory | null;
  indexedDB(): { indexedDB: IDBFactory; IDBKeyRange: typeof IDBKeyRange } | null;
  caches(): CacheStorage | null;
  /** The global fetch at the moment of the call (so a later replacement applies). */
  fetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response>;
  randomUUID(): string;
  random(): number;
}

function safe<T>(read: () => T | null | undefined): T | null {
  try {
    return read() ?? null;
  } catch {
    return null;
  }
}

const g = globalThis as typeof globalThis & Record<string, unknown>;

export const browserPlatform: DataPlatform = {
  pageUrl: () => safe(() => g.location?.href) ?? 'http://localhost/',
  localStorage: () => safe(() => g.localStorage as Storage | undefined),
  sessionStorage: () => safe(() => g.sessionStorage as Storage | undefined),
  windowEvents: () => (typeof g.addEventListener === 'function' ? (g as unknown as EventTarget) : null),
  documentEvents: () => safe(() => g.document as Document | undefined),
  isDocumentVisible: () => safe(() => (g.document as Document | undefined)?.visibilityState) !== 'hidden',
  isOnline: () => safe(() => (g.navigator as Navigator | undefined)?.onLine) !== false,
  locks: () => safe(() => (g.navigator as Navigator | undefined)?.locks),
  broadcastChannel: (name) =>
    typeof g.BroadcastChannel === 'function' ? safe(() => new BroadcastChannel(name)) : null,
  webSocket: () => (typeof g.WebSocket === 'function' ? (g.WebSocket as unknown as WebSocketFactory) : null),
  indexedDB: () =>
    g.indexedDB && g.IDBKeyRange
      ? { indexedDB: g.indexedDB as IDBFactory, IDBKeyRange: g.IDBKeyRange as typeof IDBKeyRange }
      : null,
  caches: () => safe(() => g.caches as CacheStorage | undefined),
  fetch: (input, init) => globalThis.fetch(input, init),
  randomUUID: () => crypto.randomUUID(),
  random: () => Math.random(),
};

let current: DataPlatform = browserPlatform;

/** The facilities in use. */
export function platform(): DataPlatform {
  return current;
}

/** Replaces the facilities (tests: one simulated window per module graph). */
export function setPlatform(next: DataPlatform): void {
  current = next;
}

/** The local-storage item `key`; null when absent, or when the storage is unavailable or refuses. */
export function readStorage(key: string): string | null {
  try {
    return platform().localStorage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/**
 * Calls `listener` when the local-storage item `key` changes: in this window through the window
 * event `eventName`, which the writer dispatches, and in the others through the storage event.
 */
export function subscribeStorageKey(key: string, eventName: string, listener: () => void): () => void {
  const events = platform().windowEvents();
  if (!events) return () => undefined;
  const onStorage = (event: Event): void => {
    const changed = (event as StorageEvent).key;
    if (changed === null || changed === key) listener();
  };
  events.addEventListener(eventName, listener);
  events.addEventListener('storage', onStorage);
  return () => {
    events.removeEventListener(eventName, listener);
    events.removeEventListener('storage', onStorage);
  };
}

/**
 * Sets the local-storage item `key`, or removes it for null; false when the storage is
 * unavailable or refuses (full, or denied), in which case the value lives in memory only.
 */
export function writeStorage(key: string, value: string | null): boolean {
  try {
    const storage = platform().localStorage();
    if (!storage) return false;
    if (value === null) storage.removeItem(key);
    else storage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

/** A preference of this device, kept in local storage and reaching every window. */
export interface DevicePreference<T> {
  read(): T;
  write(value: unknown): void;
  /** Calls `listener` when the value changes in this window or another one. */
  subscribe(listener: () => void): () => void;
}

/**
 * The one way a device preference is shared: stored under `key`, announced in this window by the
 * window event `eventName` and to the others by the storage event. `parse` turns the stored text
 * (null when absent or unreadable) into a value, `format` a written value into the stored text.
 */
export function devicePreference<T>(
  key: string,
  eventName: string,
  parse: (text: string | null) => T,
  format: (value: unknown) => string,
): DevicePreference<T> {
  return {
    read: () => parse(readStorage(key)),
    write: (value) => {
      // A full or blocked storage keeps the old value.
      writeStorage(key, format(value));
      platform().windowEvents()?.dispatchEvent(new Event(eventName));
    },
    subscribe: (listener) => subscribeStorageKey(key, eventName, listener),
  };
}
