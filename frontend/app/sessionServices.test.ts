// @vitest-environment node
// startServices against the development planner server: what a session starts, and that its
// stop leaves nothing behind, whether it comes before or after the sign-out.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { createApplication, eventually, type TestWindow } from '../data/testing/harness';
import { signedInWindow, startTestServer, type TestServer, type TestUser } from '../data/testing/server';

let server: TestServer;

beforeAll(async () => {
  server = await startTestServer();
});

afterAll(async () => {
  await server?.close();
});

/** The listeners a window's events hold now, kept up to date as they are added and removed. */
function trackListeners(events: EventTarget): Set<string> {
  const live = new Set<string>();
  const ids = new WeakMap<object, number>();
  let next = 0;
  const key = (type: string, listener: unknown): string => {
    if (!ids.has(listener as object)) ids.set(listener as object, (next += 1));
    return `${type}:${ids.get(listener as object)}`;
  };
  const add = events.addEventListener.bind(events);
  const remove = events.removeEventListener.bind(events);
  events.addEventListener = (type, listener, options) => {
    live.add(key(type, listener));
    add(type, listener, options);
  };
  events.removeEventListener = (type, listener, options) => {
    live.delete(key(type, listener));
    remove(type, listener, options);
  };
  return live;
}

// The intervals running now (the upload queue's passes, the widget and reminder loop's recomputation).
const intervals = new Set<unknown>();
const { setInterval: realSetInterval, clearInterval: realClearInterval } = globalThis;

beforeEach(() => {
  intervals.clear();
  globalThis.setInterval = ((...args: Parameters<typeof setInterval>) => {
    const id = realSetInterval(...args);
    intervals.add(id);
    return id;
  }) as typeof setInterval;
  globalThis.clearInterval = ((id: Parameters<typeof clearInterval>[0]) => {
    intervals.delete(id);
    realClearInterval(id);
  }) as typeof clearInterval;
});

afterEach(() => {
  globalThis.setInterval = realSetInterval;
  globalThis.clearInterval = realClearInterval;
});

/** What a window holds running: listeners of its events, of its session and of its engine, and intervals. */
function running(window: TestWindow, listeners: Set<string>) {
  const engine = window.sync.activeSyncEngine as unknown as { lifecycle: unknown; eventListeners: Set<unknown> };
  return {
    windowListeners: [...listeners].sort(),
    sessionListeners: (window.api.api as unknown as { sessionListeners: Set<unknown> }).sessionListeners.size,
    engineListeners: engine.eventListeners.size,
    engineRunning: engine.lifecycle !== null,
    intervals: intervals.size,
  };
}

async function openSession(user: TestUser) {
  const window = await signedInWindow(createApplication(), server, user);
  // The caches already belong to the user: no wipe runs under the test.
  window.localStorage.setItem('tovimar-cache-owner-user-id', user.user.id);
  const listeners = trackListeners(window.events);
  const before = running(window, listeners);
  // Loaded after the window, so it shares the window's data modules.
  const services = await import('./sessionServices');
  const appearance = await import('../theme/appearanceStore');
  const session = { workspaceKey: window.api.api.getWorkspaceKey(), userId: user.user.id };
  return { window, listeners, before, services, appearance, session };
}

describe('session services', () => {
  it('start runs each service for the signed-in user, stop ends every one', async () => {
    const user = await server.createUser();
    await server.call(user, '/api/v1/preferences', { method: 'PATCH', json: { prefs_json: { theme: 'dark' } } });
    const { window, listeners, before, services, appearance, session } = await openSession(user);
    expect(before.engineRunning).toBe(false);

    const stop = services.startServices(session);
    // Synchronisation: the engine runs for the user.
    await eventually(() => running(window, listeners).engineRunning, 5000, 'the engine to start');
    // Account appearance: the synced theme reaches the appearance store.
    await eventually(() => appearance.useAppearanceStore.getState().theme === 'dark', 5000, 'the synced theme');
    // The profile is loaded into the local database.
    await eventually(async () => (await window.local.db.userProfiles.get(user.user.id)) !== undefined, 5000, 'the profile');
    // Preference flush: a change saved offline is sent when the device is back online.
    window.setOnline(false);
    await window.data.savePreferences({ weekColorMode: 'list' });
    const pendingKey = `tovimar-pending-preferences:${session.workspaceKey}`;
    expect(window.localStorage.getItem(pendingKey)).not.toBeNull();
    window.setOnline(true);
    await eventually(() => window.localStorage.getItem(pendingKey) === null, 5000, 'the unsent change to be sent');
    expect((await server.call<{ prefs_json: Record<string, unknown> }>(user, '/api/v1/preferences')).prefs_json.weekColorMode).toBe('list');
    const during = running(window, listeners);
    expect(during.engineListeners).toBeGreaterThan(before.engineListeners);
    // The upload queue's passes and the widget and reminder loop's recomputation.
    await eventually(() => running(window, listeners).intervals >= before.intervals + 2, 5000, 'the loops to run');

    stop();
    expect(running(window, listeners)).toEqual(before);
  });

  it('a stop after the sign-out leaves nothing running, and a signed-out session starts nothing of the account', async () => {
    const user = await server.createUser();
    const { window, listeners, before, services, session } = await openSession(user);
    const stop = services.startServices(session);
    await eventually(() => running(window, listeners).engineRunning, 5000, 'the engine to start');

    window.api.api.setTokens(null);
    stop();
    expect(running(window, listeners)).toEqual(before);

    const stopSignedOut = services.startServices({ workspaceKey: '', userId: '' });
    expect(running(window, listeners)).toMatchObject({ engineRunning: false, engineListeners: before.engineListeners });
    stopSignedOut();
    expect(running(window, listeners)).toEqual(before);
  });
});
