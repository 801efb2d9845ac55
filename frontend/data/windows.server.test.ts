// @vitest-environment node
// Two windows of one application (shared database factory, storage area and lock manager)
// against the development planner server.
import { afterAll, beforeAll, expect, it } from 'vitest';
import { createApplication, eventually, openWindow } from './testing/harness';
import { requestLog, signedInWindow, startTestServer, taskFields, type TestServer } from './testing/server';

let server: TestServer;

beforeAll(async () => {
  server = await startTestServer();
});

afterAll(async () => {
  await server?.close();
});

it('expired tokens in two windows cause one refresh; both windows go on with the rotated pair', async () => {
  const user = await server.createUser();
  const app = createApplication();
  const log = requestLog();
  const main = await signedInWindow(app, server, user, { fetch: log.fetch });
  const widget = await openWindow(app, { fetch: log.fetch });
  expect(widget.api.api.getUserId()).toBe(user.user.id);
  await server.control('clock', { advance_ms: 16 * 60 * 1000 });
  const [a, b] = await Promise.all([main.api.api.request('/api/v1/me'), widget.api.api.request('/api/v1/me')]);
  expect(a).toMatchObject({ id: user.user.id });
  expect(b).toMatchObject({ id: user.user.id });
  expect(log.count('/api/v1/auth/refresh')).toBe(1);
  expect(widget.api.api.getRefreshToken()).toBe(main.api.api.getRefreshToken());
  expect(main.api.api.getRefreshToken()).not.toBe(user.refresh_token);
});

it('the widget window’s write is pushed by its own engine under the database’s lock and seen by the main window', async () => {
  const user = await server.createUser();
  const app = createApplication();
  const main = await signedInWindow(app, server, user);
  const widgetLog = requestLog();
  const widget = await openWindow(app, { fetch: widgetLog.fetch });
  main.sync.activeSyncEngine.start();
  try {
    await eventually(() => main.sync.activeSyncEngine.socketConnected, 5000, 'the live channel');
    await eventually(() => main.sync.activeSyncEngine.isIdle(), 5000, 'the main window’s first run');
    expect(widget.local.db.name).toBe(main.local.db.name);
    await widget.data.upsertEntity('task', 'from-widget', taskFields('Quick task'));
    await eventually(async () => ((await main.local.db.tasks.get('from-widget'))?.version ?? 0) > 0, 5000, 'the acknowledgement');
    expect(await widget.local.db.outbox.count()).toBe(0);
    expect(widget.sync.activeSyncEngine.lifecycle).toBeNull();
    expect(widgetLog.count('/api/v1/sync/push')).toBe(1);
    expect(app.locks.requests.filter((name) => name === `tovimar-sync:${main.local.db.name}`).length).toBeGreaterThan(1);
    const snapshot = await server.call<{ entities: Record<string, { id: string }[]> }>(user, '/api/v1/sync/snapshot');
    expect(snapshot.entities.tasks!.map((t) => t.id)).toContain('from-widget');
  } finally {
    main.sync.activeSyncEngine.stop();
  }
});

it('a sign-out in the main window ends the server session and signs the widget window out', async () => {
  const user = await server.createUser();
  const app = createApplication();
  const main = await signedInWindow(app, server, user);
  const widget = await openWindow(app);
  const name = main.local.db.name;
  await main.local.db.tasks.put({ id: 'local', userId: user.user.id, version: 0 } as never);
  await main.lifecycle.signOut({ clearCache: true });
  expect(widget.api.api.getAccessToken()).toBeUndefined();
  expect(widget.local.db.name).toBe('TovimarDB:signed-out');
  await eventually(async () => !(await app.indexedDB.databases()).some((d) => d.name === name), 5000, 'the deletion');
  // The server no longer accepts the session.
  await expect(server.call(user, '/api/v1/me')).rejects.toThrow('401');
});
