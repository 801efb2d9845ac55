// @vitest-environment node
// The synchronisation paths against the development planner server.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createApplication, eventually, type TestWindow } from './testing/harness';
import { requestLog, signedInWindow, startTestServer, taskFields, type TestServer, type TestUser } from './testing/server';

let server: TestServer;

beforeAll(async () => {
  server = await startTestServer();
});

afterAll(async () => {
  await server?.close();
});

const now = (): string => new Date().toISOString();

const task = taskFields;

/** Waits until the window's engine has nothing pending and no run or retry is due. */
async function settled(window: TestWindow): Promise<void> {
  await eventually(
    async () =>
      window.sync.activeSyncEngine.isIdle() &&
      (await window.local.db.outbox.where('status').equals('pending').count()) === 0,
    10000,
    'the outbox to drain',
  );
}

/** An engine of the window's workspace whose runs happen only when the test asks. */
function manualEngine(window: TestWindow): InstanceType<TestWindow['sync']['SyncEngine']> {
  return new window.sync.SyncEngine({ debounceMs: 3_600_000 });
}

async function serverTasks(user: TestUser): Promise<Map<string, Record<string, unknown>>> {
  const snapshot = await server.call<{ entities: Record<string, Record<string, unknown>[]> }>(user, '/api/v1/sync/snapshot');
  const list = snapshot.entities.tasks ?? snapshot.entities.task ?? [];
  return new Map(list.map((record) => [record.id as string, record]));
}

describe('push', () => {
  it('a write reaches the server from an engine that was never started, and the record is acknowledged', async () => {
    const user = await server.createUser();
    const window = await signedInWindow(createApplication(), server, user);
    await window.data.upsertEntity('task', 't-push', task('Buy milk', { tagIds: ['x'], rrule: { freq: 'DAILY' } }));
    await settled(window);
    const local = await window.local.db.tasks.get('t-push');
    expect(local!.version).toBeGreaterThan(0);
    const remote = (await serverTasks(user)).get('t-push')!;
    expect(remote).toMatchObject({ title: 'Buy milk', tag_ids_json: ['x'], rrule_json: { freq: 'DAILY' }, version: local!.version });
  });

  it('ten writes within the debounce go out as one request; three edits of one record as three, oldest first', async () => {
    const user = await server.createUser();
    const log = requestLog();
    const window = await signedInWindow(createApplication(), server, user, { fetch: log.fetch });
    await Promise.all(Array.from({ length: 10 }, (_, i) => window.data.upsertEntity('task', `burst-${i}`, task(`T${i}`))));
    await settled(window);
    const pushes = log.entries.filter((entry) => entry.path === '/api/v1/sync/push');
    expect(pushes.map((push) => (push.body as { mutations: unknown[] }).mutations.length)).toEqual([10]);

    const engine = manualEngine(window);
    for (const title of ['one', 'two', 'three']) {
      await engine.enqueueMutation({ entityType: 'task', entityId: 'burst-0', op: 'upsert', payload: { title } });
    }
    const before = log.count('/api/v1/sync/push');
    await engine.pushOutbox();
    const sent = log.entries
      .filter((entry) => entry.path === '/api/v1/sync/push')
      .slice(before)
      .map((push) => (push.body as { mutations: { payload: { title: string }; base_version: number }[] }).mutations);
    expect(sent.map((mutations) => mutations.map((m) => m.payload.title))).toEqual([['one'], ['two'], ['three']]);
    // Each is based on the version the previous acknowledgement gave.
    expect(sent[1]![0]!.base_version).toBeGreaterThan(sent[0]![0]!.base_version);
    const local = await window.local.db.tasks.get('burst-0');
    expect(local).toMatchObject({ title: 'three' });
    expect(local!.version).toBe((await serverTasks(user)).get('burst-0')!.version);
  });

  it('an acknowledgement folds the server copy and the still-queued edits into the record', async () => {
    const user = await server.createUser();
    const window = await signedInWindow(createApplication(), server, user);
    const engine = manualEngine(window);
    await engine.enqueueMutation({ entityType: 'task', entityId: 'r', op: 'upsert', payload: { ...task('base'), userId: user.user.id } });
    await engine.pushOutbox();
    await engine.enqueueMutation({ entityType: 'task', entityId: 'r', op: 'upsert', payload: { priority: 2 } });
    await engine.enqueueMutation({ entityType: 'task', entityId: 'r', op: 'upsert', payload: { title: 'final' } });
    // Meanwhile another device changed a field that the queued edits do not touch.
    await server.control('records', { user_id: user.user.id, entity_type: 'task', entity_id: 'r', payload: { content: 'from the other device' } });
    await engine.pushOutbox();
    expect(await window.local.db.tasks.get('r')).toMatchObject({ title: 'final', priority: 2, content: 'from the other device' });
    expect(await window.local.db.outbox.count()).toBe(0);
  });

  it('60 pending entities go out as 50 and then 10', async () => {
    const user = await server.createUser();
    const log = requestLog();
    const window = await signedInWindow(createApplication(), server, user, { fetch: log.fetch });
    const engine = manualEngine(window);
    for (let i = 0; i < 60; i += 1) {
      await engine.enqueueMutation({ entityType: 'task', entityId: `b${i}`, op: 'upsert', payload: { ...task(`B${i}`), userId: user.user.id } });
    }
    await engine.pushOutbox();
    const sizes = log.entries
      .filter((entry) => entry.path === '/api/v1/sync/push')
      .map((push) => (push.body as { mutations: unknown[] }).mutations.length);
    expect(sizes).toEqual([50, 10]);
    expect((await serverTasks(user)).size).toBe(60);
  });

  it('a resent mutation that the server already applied is answered as a duplicate and applied once', async () => {
    const user = await server.createUser();
    const window = await signedInWindow(createApplication(), server, user);
    const engine = manualEngine(window);
    await engine.enqueueMutation({ entityType: 'task', entityId: 'dup', op: 'upsert', payload: { ...task('once'), userId: user.user.id } });
    const [entry] = await window.local.db.outbox.toArray();
    // The first send reached the server, but its answer never came back.
    await server.call(user, '/api/v1/sync/push', { json: { mutations: [window.sync.toWireMutation(entry!)] } });
    const before = await server.call<{ last_seq: number }>(user, '/api/v1/sync/pull?since_seq=0');
    await engine.pushOutbox();
    const after = await server.call<{ last_seq: number }>(user, '/api/v1/sync/pull?since_seq=0');
    expect(after.last_seq).toBe(before.last_seq);
    expect(await window.local.db.outbox.count()).toBe(0);
    expect((await window.local.db.tasks.get('dup'))!.version).toBe((await serverTasks(user)).get('dup')!.version);
  });
});

describe('answers of other forms', () => {
  it('a 409 that carries results is settled like a 200; a malformed result stops only its own entry', async () => {
    const user = await server.createUser();
    const window = await signedInWindow(createApplication(), server, user);
    const engine = manualEngine(window);
    const good = await engine.enqueueMutation({ entityType: 'task', entityId: 'g', op: 'upsert', payload: { ...task('good'), userId: user.user.id } });
    const bad = await engine.enqueueMutation({ entityType: 'task', entityId: 'b', op: 'upsert', payload: { ...task('bad'), userId: user.user.id } });
    const results = [
      { client_mutation_id: good, status: 'applied', version: 4, entity: { id: 'g', version: 4, user_id: user.user.id, title: 'good' } },
      { client_mutation_id: bad, status: 'applied', version: 4, change: { entity_type: 'task', entity_id: 'other', op: 'upsert', payload: { id: 'other', version: 4 } } },
    ];
    await server.control('fault', { path: '/api/v1/sync/push', status: 409, body: { results }, times: 1 });
    await engine.pushOutbox();
    expect(await window.local.db.tasks.get('g')).toMatchObject({ version: 4, title: 'good' });
    const entries = await window.local.db.outbox.toArray();
    expect(entries).toHaveLength(1);
    expect(entries[0]).toMatchObject({ clientMutationId: bad, status: 'failed', error: 'Invalid sync entity' });
  });
});

describe('refusals and conflicts', () => {
  it('a conflict stops the entry; the next push purges it and a full pull restores the server copy', async () => {
    const user = await server.createUser();
    const window = await signedInWindow(createApplication(), server, user);
    const engine = manualEngine(window);
    await engine.enqueueMutation({ entityType: 'task', entityId: 'c', op: 'upsert', payload: { ...task('server'), userId: user.user.id } });
    await engine.pushOutbox();
    const id = await engine.enqueueMutation({ entityType: 'task', entityId: 'c', op: 'upsert', payload: { title: 'mine' } });
    await server.control('mutation-result', { client_mutation_id: id, status: 'conflict', reason: 'stale', error: 'stale base' });
    await engine.pushOutbox();
    expect((await window.local.db.outbox.toArray())[0]).toMatchObject({ status: 'conflict', error: 'stale base' });
    expect((await window.local.db.tasks.get('c'))!.title).toBe('mine');
    await engine.pushOutbox();
    expect(await window.local.db.outbox.count()).toBe(0);
    expect((await window.local.db.tasks.get('c'))!.title).toBe('server');
  });

  it('a rejected edit gives way to the server copy', async () => {
    const user = await server.createUser();
    const window = await signedInWindow(createApplication(), server, user);
    const engine = manualEngine(window);
    await engine.enqueueMutation({ entityType: 'task', entityId: 'rj', op: 'upsert', payload: { ...task('kept'), userId: user.user.id } });
    await engine.pushOutbox();
    const id = await engine.enqueueMutation({ entityType: 'task', entityId: 'rj', op: 'upsert', payload: { title: 'refused' } });
    await server.control('mutation-result', { client_mutation_id: id, status: 'rejected' });
    await engine.pushOutbox();
    expect(await window.local.db.outbox.count()).toBe(0);
    expect((await window.local.db.tasks.get('rj'))!.title).toBe('kept');
  });

  it.each(['rejected', 'invalid_entity', 'not_found'])(
    'a never-acknowledged record refused as %s does not stay behind on this device',
    async (status) => {
      const user = await server.createUser();
      const window = await signedInWindow(createApplication(), server, user);
      const engine = manualEngine(window);
      await server.control('records', { user_id: user.user.id, entity_type: 'task', entity_id: 'seen', payload: { title: 'x' } });
      await engine.pullDelta();
      expect((await window.local.db.syncMeta.get('sync'))!.lastSeq).toBeGreaterThan(0);
      const id = await engine.enqueueMutation({ entityType: 'task', entityId: `ghost-${status}`, op: 'upsert', payload: { ...task('ghost'), userId: user.user.id } });
      await server.control('mutation-result', { client_mutation_id: id, status });
      await engine.pushOutbox();
      // Refused without any server copy: the next pull reads everything again.
      if (status === 'rejected') expect((await window.local.db.syncMeta.get('sync'))!.lastSeq).toBe(0);
      // A stopped entry is purged by the next push.
      await engine.pushOutbox();
      expect(await window.local.db.tasks.get(`ghost-${status}`)).toBeUndefined();
      expect(await window.local.db.outbox.count()).toBe(0);
    },
  );

  it('a second running focus session, never acknowledged, is removed locally with its queued changes', async () => {
    const user = await server.createUser();
    const window = await signedInWindow(createApplication(), server, user);
    const engine = manualEngine(window);
    const focus = (status: string) => ({
      taskId: null,
      mode: 'stopwatch',
      status,
      plannedMinutes: null,
      actualSeconds: 0,
      note: null,
      startedAt: now(),
      endedAt: null,
      userId: user.user.id,
    });
    await server.control('records', { user_id: user.user.id, entity_type: 'focus_session', entity_id: 'f-other', payload: { ...focus('running'), user_id: user.user.id } });
    await engine.enqueueMutation({ entityType: 'focusSession', entityId: 'f-mine', op: 'upsert', payload: focus('running') });
    await engine.enqueueMutation({ entityType: 'focusSession', entityId: 'f-mine', op: 'upsert', payload: { note: 'x' } });
    await engine.pushOutbox();
    expect(await window.local.db.focusSessions.get('f-mine')).toBeUndefined();
    expect(await window.local.db.outbox.count()).toBe(0);
  });

  it('a new tag merged into an existing one takes its id everywhere, in tasks and in queued changes', async () => {
    const user = await server.createUser();
    const window = await signedInWindow(createApplication(), server, user);
    const engine = manualEngine(window);
    await server.control('records', { user_id: user.user.id, entity_type: 'tag', entity_id: 'tag-server', payload: { name: 'Work', sort_order: 1, opacity: 1, color_hex: null } });
    await engine.pullDelta();
    const tag = { colorHex: null, opacity: 1, sortOrder: 2, userId: user.user.id };
    await engine.enqueueMutation({ entityType: 'tag', entityId: 'tag-local', op: 'upsert', payload: { ...tag, name: 'work' } });
    await engine.enqueueMutation({ entityType: 'task', entityId: 'tt', op: 'upsert', payload: { ...task('tagged', { tagIds: ['tag-server', 'tag-local'] }), userId: user.user.id } });
    await engine.enqueueMutation({ entityType: 'tag', entityId: 'tag-local', op: 'upsert', payload: { colorHex: '#ff0000' } });
    await engine.pushOutbox();
    await engine.pullDelta();
    expect(await window.local.db.tags.get('tag-local')).toBeUndefined();
    expect(await window.local.db.tags.get('tag-server')).toMatchObject({ colorHex: '#ff0000' });
    expect((await window.local.db.tasks.get('tt'))!.tagIds).toEqual(['tag-server']);
    expect((await serverTasks(user)).get('tt')!.tag_ids_json).toEqual(['tag-server']);
    expect(await window.local.db.outbox.count()).toBe(0);
  });
});

describe('pull, snapshot and live channel', () => {
  it('pulls server changes page by page; a change for a record with a pending edit waits in the entry', async () => {
    const user = await server.createUser();
    const window = await signedInWindow(createApplication(), server, user);
    const engine = manualEngine(window);
    await server.control('config', { pull_page_size: 2 });
    try {
      for (let i = 0; i < 5; i += 1) {
        await server.control('records', { user_id: user.user.id, entity_type: 'task', entity_id: `p${i}`, payload: { title: `P${i}` } });
      }
      await engine.enqueueMutation({ entityType: 'task', entityId: 'p0', op: 'upsert', payload: { title: 'local edit' } });
      await server.control('records', { user_id: user.user.id, entity_type: 'task', entity_id: 'p0', payload: { title: 'remote 2' } });
      await engine.pullDelta();
    } finally {
      await server.control('config', { pull_page_size: 500 });
    }
    expect((await window.local.db.tasks.toArray()).map((t) => t.id).sort()).toEqual(['p0', 'p1', 'p2', 'p3', 'p4']);
    expect((await window.local.db.tasks.get('p0'))!.title).toBe('local edit');
    const [entry] = await window.local.db.outbox.toArray();
    expect(entry!.remoteChange).toMatchObject({ op: 'upsert', payload: { title: 'remote 2' } });
    expect((await window.local.db.syncMeta.get('sync'))!.lastSeq).toBeGreaterThanOrEqual(6);
  });

  it('410 resync_required takes a snapshot: records without pending changes are replaced, preferences and profile stay', async () => {
    const user = await server.createUser();
    const window = await signedInWindow(createApplication(), server, user);
    const engine = manualEngine(window);
    await server.control('records', { user_id: user.user.id, entity_type: 'task', entity_id: 's1', payload: { title: 'on server' } });
    await window.local.db.tasks.put({ id: 'stale', version: 3, userId: user.user.id, title: 'server forgot it' } as never);
    await engine.enqueueMutation({ entityType: 'task', entityId: 'pending', op: 'upsert', payload: { ...task('unsent'), userId: user.user.id } });
    await window.data.savePreferences({ theme: 'dark' });
    await server.control('force-resync', { user_id: user.user.id });
    await engine.pullDelta();
    expect(await window.local.db.tasks.get('stale')).toBeUndefined();
    expect(await window.local.db.tasks.get('s1')).toMatchObject({ title: 'on server' });
    expect(await window.local.db.tasks.get('pending')).toMatchObject({ title: 'unsent' });
    expect(await window.local.db.userPreferences.get(user.user.id)).toMatchObject({ theme: 'dark' });
  });

  it('the live channel carries a server change inline, without a pull', async () => {
    const user = await server.createUser();
    const log = requestLog();
    const window = await signedInWindow(createApplication(), server, user, { fetch: log.fetch });
    const engine = window.sync.activeSyncEngine;
    engine.start();
    try {
      await eventually(() => engine.socketConnected, 5000, 'the live channel');
      await settled(window);
      const pulls = log.count('/api/v1/sync/pull');
      await server.control('records', { user_id: user.user.id, entity_type: 'task', entity_id: 'live', payload: { title: 'from elsewhere' } });
      await eventually(async () => (await window.local.db.tasks.get('live')) !== undefined, 5000, 'the inline change');
      await settled(window);
      expect(log.count('/api/v1/sync/pull')).toBe(pulls);
    } finally {
      engine.stop();
    }
  });

  it('a socket closed as revoked signs the window out and deletes its database', async () => {
    const user = await server.createUser();
    const window = await signedInWindow(createApplication(), server, user);
    const engine = window.sync.activeSyncEngine;
    const name = window.local.db.name;
    await window.data.upsertEntity('task', 'gone-soon', task('x'));
    await settled(window);
    engine.start();
    await eventually(() => engine.socketConnected, 5000, 'the live channel');
    await server.control('drop-sockets', { user_id: user.user.id, code: 4401 });
    await eventually(() => window.lifecycle.isSessionRevoked() && window.api.api.getAccessToken() === undefined, 5000, 'revocation');
    await eventually(async () => !(await window.platform.indexedDB()!.indexedDB.databases()).some((d) => d.name === name), 5000, 'deletion');
  });
});

describe('retries', () => {
  it('a failed push keeps its entries with a raised retry count, arms the retry, and the resend succeeds', async () => {
    const user = await server.createUser();
    const window = await signedInWindow(createApplication(), server, user);
    const engine = manualEngine(window);
    const writer = manualEngine(window);
    engine.lifecycle = new AbortController();
    try {
      await writer.enqueueMutation({ entityType: 'task', entityId: 'retry', op: 'upsert', payload: { ...task('again'), userId: user.user.id } });
      const [queued] = await window.local.db.outbox.toArray();
      await server.control('fault', { path: '/api/v1/sync/push', status: 503, times: 1 });
      await engine.synchronize();
      const [entry] = await window.local.db.outbox.toArray();
      expect(entry).toMatchObject({ clientMutationId: queued!.clientMutationId, retryCount: 1, status: 'pending' });
      expect(engine.retryCount).toBe(1);
      expect(engine.isIdle()).toBe(false);
      await engine.synchronize();
      expect(await window.local.db.outbox.count()).toBe(0);
      expect(engine.retryCount).toBe(0);
    } finally {
      engine.stop();
    }
  });

  it('a 422 of the push arms no retry and the pull of the same run still runs', async () => {
    const user = await server.createUser();
    const log = requestLog();
    const window = await signedInWindow(createApplication(), server, user, { fetch: log.fetch });
    const engine = manualEngine(window);
    const writer = manualEngine(window);
    engine.lifecycle = new AbortController();
    try {
      await writer.enqueueMutation({ entityType: 'task', entityId: 'bad', op: 'upsert', payload: { ...task('x'), userId: user.user.id } });
      await server.control('fault', { path: '/api/v1/sync/push', status: 422, times: 1 });
      const pulls = log.count('/api/v1/sync/pull');
      await engine.synchronize();
      expect(log.count('/api/v1/sync/pull')).toBe(pulls + 1);
      expect(engine.retryCount).toBe(0);
      expect(engine.isIdle()).toBe(true);
    } finally {
      engine.stop();
    }
  });
});
