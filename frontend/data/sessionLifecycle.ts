// What happens around the end and the start of a session: sign-out, forced revocation, the
// messages that carry both to the other windows, the wipe of local data and the check that the
// local caches belong to the user who signs in.

import { FOCUS_HABIT_LINKS_KEY, LIVE_NOTE_PREFIX } from './focusStorage';
import { PENDING_PREFERENCES_PREFIX } from './pendingPreferences';
import { ACCOUNT_LANGUAGE_PREFIX, useI18nStore } from '../i18n';
import { APPEARANCE_KEY, useAppearanceStore } from '../theme/appearanceStore';
import { ACCOUNT_THEME_PREFIX, ACTIVE_THEME_SCOPE_KEY, CUSTOM_THEME_KEY, THEME_VARS_KEY, useCustomThemeStore } from '../theme/paletteStore';
import { api, SESSION_KEY } from './apiClient';
import { databaseNameFor, db, LocalDatabase } from './localDatabase';
import { platform, readStorage, writeStorage } from '../ground/platform';
import { activeSyncEngine } from './syncEngine';

export const CACHE_OWNER_KEY = 'tovimar-cache-owner-user-id';
export const REVOCATION_EVENT_KEY = 'tovimar-session-revocation-event';
export const LIFECYCLE_CHANNEL = 'tovimar-session-lifecycle';

// The keys of the modules that exist are imported from them; the others are named here until
// their modules exist.
export const accountStorageKeys = {
  exact: [
    CACHE_OWNER_KEY,
    SESSION_KEY,
    APPEARANCE_KEY,
    CUSTOM_THEME_KEY,
    ACTIVE_THEME_SCOPE_KEY,
    THEME_VARS_KEY,
    'tovimar-nav-prefs',
    'tovimar-stats-canvas',
    FOCUS_HABIT_LINKS_KEY,
    'tovimar:recent-colors',
  ],
  prefixes: [
    PENDING_PREFERENCES_PREFIX,
    ACCOUNT_THEME_PREFIX,
    ACCOUNT_LANGUAGE_PREFIX,
    LIVE_NOTE_PREFIX,
    'tovimar-avatar:',
    'tovimar-tag-order:',
  ],
};

// Beside the fields the other windows act on, every message names its sending window and the
// workspace whose session ended: the sender ignores its own echo, and a window that has since
// started another session ignores a late message about an older one.
type LifecycleMessage = { sender?: string; workspace?: string; session?: string } & (
  | { type: 'logout'; clearCache: boolean; ownerId?: string; nonce?: number }
  | { type: 'revoked'; nonce: number }
);

const windowId = platform().randomUUID();

// The workspace of the latest signed-in session: when the server client drops a session
// (revocation) it no longer knows which database belonged to it.
let lastWorkspaceKey = api.getWorkspaceKey();
let lastSessionId = api.getSessionId();
api.subscribeSession(() => {
  const key = api.getWorkspaceKey();
  if (!key) return;
  lastWorkspaceKey = key;
  lastSessionId = api.getSessionId();
});

// ---- revoked flag ----

let revoked = false;
const revokedListeners = new Set<() => void>();

function setRevoked(value: boolean): void {
  if (revoked === value) return;
  revoked = value;
  for (const listener of [...revokedListeners]) listener();
}

export function isSessionRevoked(): boolean {
  return revoked;
}

export function subscribeSessionRevoked(listener: () => void): () => void {
  revokedListeners.add(listener);
  return () => revokedListeners.delete(listener);
}

// ---- account appearance ----

/** Puts the appearance, the palette and the language back to the account-free defaults. */
export function resetAccountAppearance(): void {
  for (const reset of [() => useAppearanceStore.getState().resetAppearance(), () => useCustomThemeStore.getState().resetTheme()]) {
    try {
      reset();
    } catch (error) {
      console.error('Tovimar appearance reset failed', error);
    }
  }
  useI18nStore.getState().selectScope(null);
}

// ---- wipe ----

export type WipeOccasion = 'session-end' | 'owner-change';

async function deleteDatabase(occasion: WipeOccasion, endedWorkspace: string): Promise<void> {
  if (!platform().indexedDB()) return;
  const current = db;
  try {
    if (occasion === 'owner-change') {
      await current.delete({ disableAutoOpen: false });
      await current.open();
    } else {
      const name = databaseNameFor(endedWorkspace);
      if (name === current.name) {
        await current.delete({ disableAutoOpen: false });
        await current.open();
      } else {
        await new LocalDatabase(name).delete();
      }
    }
  } catch (error) {
    console.warn('Tovimar local database cleanup failed.', error);
    try {
      if (!current.isOpen()) await current.open();
    } catch {
      // Ignored: the next access reports it.
    }
  }
}

function clearAccountKeys(storage: Storage | null, keep: ReadonlySet<string>): void {
  if (!storage) return;
  try {
    const keys: string[] = [];
    for (let i = 0; i < storage.length; i += 1) {
      const key = storage.key(i);
      if (key !== null) keys.push(key);
    }
    for (const key of keys) {
      if (keep.has(key)) continue;
      const exact = (accountStorageKeys.exact as readonly string[]).includes(key);
      if (exact || accountStorageKeys.prefixes.some((prefix) => key.startsWith(prefix))) storage.removeItem(key);
    }
  } catch {
    // Storage unavailable.
  }
}

/** Deletes the local data of the ended workspace (or, at a change of owner, the current one). */
export async function wipeLocalData(
  occasion: WipeOccasion = 'session-end',
  endedWorkspace: string = lastWorkspaceKey,
): Promise<void> {
  activeSyncEngine.stop();
  await deleteDatabase(occasion, endedWorkspace);
  try {
    const caches = platform().caches();
    if (caches) for (const name of await caches.keys()) await caches.delete(name).catch(() => false);
  } catch {
    // Cache Storage unavailable.
  }
  // The stored session stays at a change of owner (it is the incoming user's), and also when a
  // new session began while this wipe ran (a sign-in in another window reached this one): the
  // session that ended was already removed when it was dropped.
  const keep = new Set<string>(occasion === 'owner-change' || api.getAccessToken() ? [SESSION_KEY] : []);
  clearAccountKeys(platform().localStorage(), keep);
  clearAccountKeys(platform().sessionStorage(), keep);
}

// ---- messages to the other windows ----

function sendMessage(message: LifecycleMessage): void {
  message.sender = windowId;
  try {
    const channel = platform().broadcastChannel(LIFECYCLE_CHANNEL);
    channel?.postMessage(message);
    channel?.close();
  } catch {
    // No channel: the storage path still carries the message.
  }
  const stored = message.type === 'logout' ? { ...message, nonce: Date.now() } : message;
  writeStorage(REVOCATION_EVENT_KEY, JSON.stringify(stored));
  writeStorage(REVOCATION_EVENT_KEY, null);
}

function receiveMessage(data: unknown): void {
  let message: unknown = data;
  if (typeof data === 'string') {
    try {
      message = JSON.parse(data);
    } catch {
      return;
    }
  }
  if (typeof message !== 'object' || message === null) return;
  const { type, clearCache, sender, workspace, session } = message as Record<string, unknown>;
  if (sender === windowId) return;
  if (api.getWorkspaceKey()) {
    // Signed in again since: a message about an older session does not end this one.
    if (typeof workspace === 'string' && workspace !== api.getWorkspaceKey()) return;
    const sid = api.getSessionId();
    if (typeof session === 'string' && sid && session !== sid) return;
  }
  if (type === 'revoked') void forceSessionRevocation({ broadcast: false });
  else if (type === 'logout') void signOutLocally(clearCache === true, false);
}

const channel = platform().broadcastChannel(LIFECYCLE_CHANNEL);
if (channel) channel.onmessage = (event: MessageEvent) => receiveMessage(event.data);
platform()
  .windowEvents()
  ?.addEventListener('storage', (event) => {
    const { key, newValue } = event as StorageEvent;
    if (key === REVOCATION_EVENT_KEY && newValue) receiveMessage(newValue);
  });

// ---- sign-out and revocation ----

export async function signOutLocally(clearCache: boolean, broadcast: boolean, wasRevoked = false): Promise<void> {
  const userId = api.getUserId();
  const workspace = api.getWorkspaceKey() || lastWorkspaceKey;
  const session = api.getWorkspaceKey() ? api.getSessionId() : lastSessionId;
  api.setTokens(null);
  resetAccountAppearance();
  if (clearCache) {
    await wipeLocalData('session-end', workspace);
    writeStorage(CACHE_OWNER_KEY, null);
  } else if (userId) {
    writeStorage(CACHE_OWNER_KEY, userId);
  }
  if (broadcast) {
    const about = session ? { workspace, session } : { workspace };
    if (wasRevoked) sendMessage({ type: 'revoked', nonce: Date.now(), ...about });
    else sendMessage(userId ? { type: 'logout', clearCache, ownerId: userId, ...about } : { type: 'logout', clearCache, ...about });
  }
}

let revocation: Promise<void> | null = null;

export function forceSessionRevocation(options: { broadcast?: boolean } = {}): Promise<void> {
  if (revocation) return revocation;
  const run = (async () => {
    setRevoked(true);
    await signOutLocally(true, options.broadcast !== false, true);
  })();
  revocation = run.finally(() => {
    revocation = null;
  });
  return revocation;
}

// Every revocation this window notices reaches the server client: a refused token or refresh,
// and the live channel closed with a revocation code.
api.subscribeRevocation(() => {
  void forceSessionRevocation();
});

export async function signOut(options: { clearCache: boolean }): Promise<void> {
  const sessionId = api.getSessionId();
  // Started before the local sign-out so that the request still carries the token.
  const serverRevocation = sessionId ? api.revokeSession(sessionId).catch(() => undefined) : Promise.resolve();
  await signOutLocally(options.clearCache, true);
  await serverRevocation;
}

// ---- pending changes ----

export async function countPendingChanges(userId: string | undefined = api.getUserId()): Promise<number> {
  if (!userId) return 0;
  const database = db;
  const pending = await database.outbox.where('status').equals('pending').toArray();
  let count = 0;
  for (const entry of pending) {
    const record = (await database.entityTable(entry.entityType)?.get(entry.entityId)) as { userId?: unknown } | undefined;
    if (record?.userId === userId) count += 1;
  }
  return count;
}

export const DRAIN_LIMIT_MS = 30000;

export async function drainPendingChanges(): Promise<void> {
  const userId = api.getUserId();
  if (!userId) return;
  if (!platform().isOnline()) {
    if ((await countPendingChanges(userId)) > 0) throw new Error('Pending changes cannot synchronize while offline.');
    return;
  }
  const started = Date.now();
  while (Date.now() - started < DRAIN_LIMIT_MS && (await countPendingChanges(userId)) > 0) {
    activeSyncEngine.syncNow();
    await new Promise((resolve) => setTimeout(resolve, 250));
    if (api.getUserId() !== userId) return;
  }
  if (api.getUserId() === userId && (await countPendingChanges(userId)) > 0) {
    throw new Error('Pending changes could not be synchronized yet.');
  }
}

// ---- cache owner ----

let ownerCheck: { userId: string; promise: Promise<void> } | null = null;

async function claimCacheOwner(userId: string): Promise<void> {
  if (readStorage(CACHE_OWNER_KEY) !== userId) {
    await wipeLocalData('owner-change');
    resetAccountAppearance();
    writeStorage(CACHE_OWNER_KEY, userId);
  }
  if (api.getUserId() === userId) {
    setRevoked(false);
    activeSyncEngine.start();
  }
}

export async function ensureCacheOwner(userId: string | undefined): Promise<void> {
  if (!userId) return;
  while (ownerCheck) {
    if (ownerCheck.userId === userId) return ownerCheck.promise;
    await ownerCheck.promise.catch(() => undefined);
  }
  const promise = claimCacheOwner(userId).finally(() => {
    if (ownerCheck?.promise === promise) ownerCheck = null;
  });
  ownerCheck = { userId, promise };
  return promise;
}

// ---- the main window's session listener ----

/** The per-account loops of the palette and the language; each start returns its stop. */
export interface AccountLoops {
  syncCustomTheme?: (scope: string) => () => void;
  syncLanguagePreference?: (scope: string) => () => void;
}

export function accountScope(userId: string): string {
  return JSON.stringify([api.resolveUrl(''), userId]);
}

/** Registers the main window's session listener; returns its removal, which also stops what it started. */
export function installSessionHandler(loops: AccountLoops = {}): () => void {
  let stopLoops: (() => void)[] = [];
  let removed = false;
  const stopAll = (): void => {
    for (const stop of stopLoops) stop();
    stopLoops = [];
    activeSyncEngine.stop();
  };
  const handleSessionChange = async (signedIn: boolean): Promise<void> => {
    stopAll();
    if (!signedIn) {
      useI18nStore.getState().selectScope(null);
      return;
    }
    const userId = api.getUserId();
    if (userId) {
      await ensureCacheOwner(userId);
      if (removed || api.getUserId() !== userId) return;
      const scope = accountScope(userId);
      if (loops.syncCustomTheme) stopLoops.push(loops.syncCustomTheme(scope));
      if (loops.syncLanguagePreference) stopLoops.push(loops.syncLanguagePreference(scope));
    }
    activeSyncEngine.start();
  };
  const unsubscribe = api.subscribeSession((signedIn) => {
    handleSessionChange(signedIn).catch((error: unknown) => console.error('Tovimar session change failed', error));
  });
  return () => {
    removed = true;
    unsubscribe();
    stopAll();
  };
}
