// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { createApplication, eventually, makeToken, openWindow, type Application, type TestWindow } from './testing/harness';

const BASE = 'https://planner.example';

function json(status: number, body: unknown): Response {
  return new Response(body === undefined ? null : JSON.stringify(body), {
    status,
    headers: { 'content-type': 'application/json' },
  });
}

type Fake = (path: string, init: RequestInit) => Response;

async function openOffline(app: Application, fake: Fake): Promise<TestWindow> {
  const window = await openWindow(app, { fetch: async (input, init = {}) => fake(new URL(String(input)).pathname, init) });
  window.setOnline(false);
  return window;
}

function tokensFor(userId: string, sid = `sid-${userId}`) {
  return { accessToken: makeToken({ sub: userId, sid }), refreshToken: `r-${userId}`, userId };
}

async function databaseNames(app: Application): Promise<string[]> {
  return (await app.indexedDB.databases()).map((d) => d.name!);
}

describe('revocation and sign-out across windows', () => {
  it('a 401 that survives the refresh revokes in every window and deletes the ended workspace’s database', async () => {
    const app = createApplication();
    const fake: Fake = () => json(401, { detail: 'session ended' });
    const main = await openOffline(app, fake);
    main.api.api.setBaseUrl(BASE);
    main.api.api.setTokens(tokensFor('u1'));
    const widget = await openOffline(app, fake);
    expect(widget.api.api.getUserId()).toBe('u1');
    const name = main.local.db.name;
    await main.local.db.tasks.put({ id: 't', userId: 'u1', version: 1 } as never);
    expect(await databaseNames(app)).toContain(name);

    await expect(main.api.api.request('/api/v1/me')).rejects.toMatchObject({ status: 401 });
    expect(main.api.api.getAccessToken()).toBeUndefined();
    expect(main.local.db.name).toBe('TovimarDB:signed-out');
    await eventually(() => widget.lifecycle.isSessionRevoked(), 5000, 'the revoked message');
    expect(widget.api.api.getAccessToken()).toBeUndefined();
    await eventually(async () => !(await databaseNames(app)).includes(name), 5000, 'the database deletion');
    expect(main.lifecycle.isSessionRevoked()).toBe(true);

    // Signing in again (a new server session) clears the flag.
    const seen: boolean[] = [];
    main.lifecycle.subscribeSessionRevoked(() => seen.push(main.lifecycle.isSessionRevoked()));
    main.api.api.setTokens(tokensFor('u1', 'sid-again'));
    await main.lifecycle.ensureCacheOwner('u1');
    expect(main.lifecycle.isSessionRevoked()).toBe(false);
    expect(seen).toEqual([false]);
    main.sync.activeSyncEngine.stop();
  });

  it('a clearing sign-out revokes the server session, clears every account key, keeps the server address and reaches the other window', async () => {
    const app = createApplication();
    const requests: string[] = [];
    const fake: Fake = (path, init) => {
      requests.push(`${init.method ?? 'GET'} ${path} ${new Headers(init.headers).get('authorization') ? 'with token' : 'without token'}`);
      return json(204, undefined);
    };
    const main = await openOffline(app, fake);
    main.api.api.setBaseUrl(BASE);
    main.api.api.setTokens(tokensFor('u1', 's/1'));
    const other = await openOffline(app, fake);
    const name = main.local.db.name;
    await main.local.db.tasks.put({ id: 't', userId: 'u1', version: 1 } as never);
    main.localStorage.setItem('tovimar-pending-preferences:["x","u9"]', '{"theme":"dark"}');
    main.localStorage.setItem('tovimar-appearance', 'dark');
    main.localStorage.setItem('tovimar.language:local', 'en-US');

    await main.lifecycle.signOut({ clearCache: true });
    expect(requests).toEqual(['DELETE /api/v1/auth/sessions/s%2F1 with token']);
    expect(main.localStorage.getItem('tovimar-pending-preferences:["x","u9"]')).toBeNull();
    expect(main.localStorage.getItem('tovimar-appearance')).toBeNull();
    expect(main.localStorage.getItem('tovimar-cache-owner-user-id')).toBeNull();
    expect(main.localStorage.getItem('tovimar.language:local')).toBe('en-US');
    expect(main.localStorage.getItem('tovimar-api-server')).toBe(BASE);
    expect(await databaseNames(app)).not.toContain(name);
    expect(other.api.api.getAccessToken()).toBeUndefined();
    expect(other.lifecycle.isSessionRevoked()).toBe(false);
  });
});

describe('cache owner', () => {
  it('keeps a user’s data for the same user and wipes it before another user', async () => {
    const app = createApplication();
    const main = await openOffline(app, () => json(204, undefined));
    main.api.api.setBaseUrl(BASE);

    main.api.api.setTokens(tokensFor('u1'));
    await main.lifecycle.ensureCacheOwner('u1');
    expect(main.localStorage.getItem('tovimar-cache-owner-user-id')).toBe('u1');
    await main.local.db.tasks.put({ id: 'kept', userId: 'u1', version: 1 } as never);
    const pendingKey = `tovimar-pending-preferences:${main.api.api.getWorkspaceKey()}`;
    main.localStorage.setItem(pendingKey, '{"theme":"dark"}');

    await main.lifecycle.signOut({ clearCache: false });
    expect(main.localStorage.getItem('tovimar-cache-owner-user-id')).toBe('u1');
    main.api.api.setTokens(tokensFor('u1'));
    await main.lifecycle.ensureCacheOwner('u1');
    expect(await main.local.db.tasks.get('kept')).toBeDefined();
    expect(main.localStorage.getItem(pendingKey)).toBe('{"theme":"dark"}');

    await main.lifecycle.signOut({ clearCache: false });
    main.api.api.setTokens(tokensFor('u2'));
    await main.lifecycle.ensureCacheOwner('u2');
    expect(main.localStorage.getItem('tovimar-cache-owner-user-id')).toBe('u2');
    expect(main.localStorage.getItem(pendingKey)).toBeNull();
    // The session of the user who signs in survives the wipe.
    expect(main.api.api.getUserId()).toBe('u2');
    expect(main.localStorage.getItem('tovimar-api-session')).not.toBeNull();
    main.sync.activeSyncEngine.stop();
  });

  it('counts only pending changes of the user’s own existing records; draining offline fails at once', async () => {
    const app = createApplication();
    const main = await openOffline(app, () => json(204, undefined));
    main.api.api.setBaseUrl(BASE);
    main.api.api.setTokens(tokensFor('u1'));
    const engine = main.sync.activeSyncEngine;
    await engine.enqueueMutation({ entityType: 'task', entityId: 'mine', op: 'upsert', payload: { title: 'a', userId: 'u1' } });
    await engine.enqueueMutation({ entityType: 'task', entityId: 'theirs', op: 'upsert', payload: { title: 'b', userId: 'u2' } });
    await engine.enqueueMutation({ entityType: 'task', entityId: 'missing', op: 'delete' });
    expect(await main.lifecycle.countPendingChanges()).toBe(1);
    await expect(main.lifecycle.drainPendingChanges()).rejects.toThrow('Pending changes cannot synchronize while offline.');
  });
});

describe('change of workspace', () => {
  it('switches the database and engine, and closes the old database for good', async () => {
    const app = createApplication();
    const main = await openOffline(app, () => json(204, undefined));
    main.api.api.setBaseUrl(BASE);
    main.api.api.setTokens(tokensFor('u1'));
    const first = main.local.db;
    const firstEngine = main.sync.activeSyncEngine;
    await first.tasks.put({ id: 't', userId: 'u1', version: 1 } as never);
    main.api.api.setTokens(tokensFor('u2'));
    expect(main.local.db).not.toBe(first);
    expect(main.local.db.name).toContain(encodeURIComponent('"u2"'));
    expect(main.sync.activeSyncEngine).not.toBe(firstEngine);
    expect(main.sync.activeSyncEngine.db).toBe(main.local.db);
    expect(first.isOpen()).toBe(false);
    await expect(first.tasks.get('t')).rejects.toMatchObject({ name: 'DatabaseClosedError' });
    await expect(firstEngine.enqueueMutation({ entityType: 'task', entityId: 'x', op: 'delete' })).rejects.toThrow(
      'The active workspace changed',
    );
  });

  it('the main window’s session handler claims the caches, starts the account loops and the engine, and stops them again', async () => {
    const app = createApplication();
    const main = await openOffline(app, () => json(204, undefined));
    main.api.api.setBaseUrl(BASE);
    const events: string[] = [];
    const remove = main.lifecycle.installSessionHandler({
      syncCustomTheme: (scope) => {
        events.push(`theme ${scope}`);
        return () => events.push('theme stopped');
      },
      syncLanguagePreference: (scope) => {
        events.push(`language ${scope}`);
        return () => events.push('language stopped');
      },
    });
    main.api.api.setTokens(tokensFor('u1'));
    await eventually(() => main.sync.activeSyncEngine.lifecycle !== null, 5000, 'the engine to start');
    const scope = JSON.stringify([`${BASE}/`, 'u1']);
    expect(events).toEqual([`theme ${scope}`, `language ${scope}`]);
    expect(main.localStorage.getItem('tovimar-cache-owner-user-id')).toBe('u1');
    const engine = main.sync.activeSyncEngine;
    main.api.api.setTokens(null);
    expect(events.slice(2)).toEqual(['theme stopped', 'language stopped']);
    expect(engine.lifecycle).toBeNull();
    remove();
  });
});
