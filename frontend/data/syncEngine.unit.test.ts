// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { ApiClient } from './apiClient';
import { applyChange, databaseNameFor, LocalDatabase, newerChange, validateChange } from './localDatabase';
import type { SyncChange } from '../ground/entities';
import { continuesCursor, reconnectDelayMs, retryDelayMs, SyncEngine } from './syncEngine';

let counter = 0;
function offlineEngine(): SyncEngine {
  counter += 1;
  const database = new LocalDatabase(`unit-${counter}-${Date.now()}`);
  return new SyncEngine({ db: database, workspace: '', api: new ApiClient({ baseUrl: 'https://planner.example' }) });
}

const upsert = (id: string, version: number, extra: Record<string, unknown> = {}): SyncChange =>
  ({ entityType: 'task', entityId: id, op: 'upsert', payload: { id, version, title: `v${version}`, ...extra } }) as never;

describe('names, versions and checks', () => {
  it('names the database after the workspace key', () => {
    const key = JSON.stringify(['https://planner.example', 'u1']);
    expect(databaseNameFor(key)).toBe('TovimarDB:%5B%22https%3A%2F%2Fplanner.example%22%2C%22u1%22%5D');
    expect(databaseNameFor('')).toBe('TovimarDB:signed-out');
  });

  it('newerChange prefers the second on a tie', () => {
    const a = upsert('t', 2);
    const b = upsert('t', 2, { title: 'b' });
    expect(newerChange(a, b)).toBe(b);
    expect(newerChange(upsert('t', 3), b)).toMatchObject({ payload: { version: 3 } });
    expect(newerChange(undefined, a)).toBe(a);
  });

  it.each([
    [null, 'Invalid sync entity'],
    [{ entityType: 'toString', entityId: 'x', op: 'upsert', payload: { id: 'x', version: 1 } }, 'Invalid sync entity'],
    [{ entityType: '__proto__', entityId: 'x', op: 'delete', version: 1, deletedAt: 'd' }, 'Invalid sync entity'],
    [{ entityType: 'task', entityId: 1, op: 'delete', version: 1, deletedAt: 'd' }, 'Invalid sync entity'],
    [{ entityType: 'task', entityId: 'x', op: 'upsert', payload: { id: 'y', version: 1 } }, 'Invalid sync change'],
    [{ entityType: 'task', entityId: 'x', op: 'upsert', payload: { id: 'x', version: -1 } }, 'Invalid sync change'],
    [{ entityType: 'task', entityId: 'x', op: 'upsert', payload: { id: 'x', version: 2 ** 53 } }, 'Invalid sync change'],
    [{ entityType: 'task', entityId: 'x', op: 'delete', version: 1 }, 'Invalid sync change'],
    [{ entityType: 'task', entityId: 'x', op: 'patch' }, 'Invalid sync change'],
  ])('validateChange(%j) fails with %s', (change, message) => {
    expect(() => validateChange(change)).toThrow(message);
  });

  it('validateChange checks the change against an expected entry', () => {
    expect(() => validateChange(upsert('a', 1), { entityType: 'task', entityId: 'b' })).toThrow('Invalid sync entity');
    expect(() => validateChange(upsert('a', 1), { entityType: 'task', entityId: 'a' })).not.toThrow();
  });
});

describe('applyChange', () => {
  it('skips strictly older changes, replaces on equal or newer, tombstones only existing records', async () => {
    const engine = offlineEngine();
    const database = engine.db;
    await database.tasks.put({ id: 't', version: 5, title: 'local', extra: 1 } as never);
    await applyChange(upsert('t', 3), database);
    expect((await database.tasks.get('t'))!.title).toBe('local');
    await applyChange(upsert('t', 5), database);
    expect(await database.tasks.get('t')).toEqual({ id: 't', version: 5, title: 'v5' });
    await applyChange({ entityType: 'task', entityId: 'gone', op: 'delete', version: 9, deletedAt: 'now' }, database);
    expect(await database.tasks.get('gone')).toBeUndefined();
    await applyChange({ entityType: 'task', entityId: 't', op: 'delete', version: 6, deletedAt: 'd' }, database);
    expect(await database.tasks.get('t')).toMatchObject({ version: 6, deletedAt: 'd', title: 'v5' });
  });
});

describe('applyChange of a change the record already holds', () => {
  it.each([
    ['the same upsert', 0, upsert('t', 4, { tagIds: ['a', 'b'], rrule: { freq: 'daily' } })],
    ['the same version with other content', 1, upsert('t', 4, { tagIds: ['b', 'a'], rrule: { freq: 'daily' } })],
    ['the same version with a field less', 1, upsert('t', 4, { tagIds: ['a', 'b'] })],
    ['a newer upsert', 1, upsert('t', 5, { tagIds: ['a', 'b'], rrule: { freq: 'daily' } })],
    ['the delete it already holds', 1, { entityType: 'task', entityId: 't', op: 'delete', version: 4, deletedAt: 'd' } as SyncChange],
  ])('%s writes %i times', async (_name, writes, change) => {
    const database = offlineEngine().db;
    await applyChange(upsert('t', 4, { tagIds: ['a', 'b'], rrule: { freq: 'daily' } }), database);
    const put = vi.spyOn(database.entityTable('task')!, 'put');
    await applyChange(change, database);
    expect(put).toHaveBeenCalledTimes(writes);
    // A repeated delete writes nothing either.
    if (change.op === 'delete') {
      await applyChange(change, database);
      expect(put).toHaveBeenCalledTimes(writes);
    }
  });
});

describe('queueing changes', () => {
  it('writes the record and its entry together; a repeated mutation id is harmless, a reused one fails', async () => {
    const engine = offlineEngine();
    const id = await engine.enqueueMutation({
      entityType: 'task',
      entityId: 't1',
      op: 'upsert',
      payload: { title: 'A', id: 'ignored', version: 7, deletedAt: 'x' },
      clientMutationId: 'm1',
    });
    expect(id).toBe('m1');
    await engine.enqueueMutation({ entityType: 'task', entityId: 't1', op: 'upsert', payload: { title: 'B' }, clientMutationId: 'm1' });
    await expect(
      engine.enqueueMutation({ entityType: 'task', entityId: 't1', op: 'delete', clientMutationId: 'm1' }),
    ).rejects.toThrow('Mutation ID already belongs to another operation');
    const entries = await engine.db.outbox.toArray();
    expect(entries).toHaveLength(1);
    expect(entries[0]).toMatchObject({ payload: { title: 'A' }, baseVersion: null, status: 'pending', retryCount: 0 });
    expect(await engine.db.tasks.get('t1')).toMatchObject({ id: 't1', title: 'A', version: 0, deletedAt: null });
  });

  it('delete without a local record queues only; delete of an unacknowledged record tombstones it', async () => {
    const engine = offlineEngine();
    await engine.enqueueMutation({ entityType: 'task', entityId: 'none', op: 'delete' });
    expect(await engine.db.tasks.get('none')).toBeUndefined();
    await engine.enqueueMutation({ entityType: 'task', entityId: 't', op: 'upsert', payload: { title: 'x' } });
    await engine.enqueueMutation({ entityType: 'task', entityId: 't', op: 'delete' });
    expect((await engine.db.tasks.get('t'))!.deletedAt).toEqual(expect.any(String));
    const entries = await engine.db.outbox.toArray();
    expect(entries.map((e) => [e.op, e.baseVersion, e.payload])).toEqual([
      ['delete', null, null],
      ['upsert', null, { title: 'x' }],
      ['delete', null, null],
    ]);
  });

  it('tags: the stored name fills in, a blank name is refused and changes nothing', async () => {
    const engine = offlineEngine();
    await engine.db.tags.put({ id: 'g', version: 2, name: 'Work' } as never);
    await engine.enqueueMutation({ entityType: 'tag', entityId: 'g', op: 'upsert', payload: { colorHex: '#fff' } });
    expect((await engine.db.outbox.toArray())[0]).toMatchObject({ baseVersion: 2, payload: { colorHex: '#fff', name: 'Work' } });
    await expect(engine.enqueueMutation({ entityType: 'tag', entityId: 'n', op: 'upsert', payload: { name: '  ' } })).rejects.toThrow(
      'Tag name is required',
    );
    expect(await engine.db.tags.get('n')).toBeUndefined();
    expect(await engine.db.outbox.count()).toBe(1);
  });
});

describe('schedules', () => {
  it.each([
    [[11, 12], 12, 10, true],
    [[12, 13], 13, 10, false],
    [[11, 12], 12, 12, true],
    [[], 12, 12, true],
    [[], 13, 12, false],
    [[11, 12], 9, 12, false],
    [[11, 12, 13], 12, 10, false],
  ])('changes %j latest %s cursor %s -> %s', (seqs, latest, cursor, expected) => {
    expect(continuesCursor(seqs.map((seq) => ({ seq })), latest, cursor)).toBe(expected);
  });

  it('retries after 1, 2, 4, 8, 16 and then 30 seconds; reconnects with jitter', () => {
    expect([0, 1, 2, 3, 4, 5, 6, 20].map(retryDelayMs)).toEqual([1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000]);
    expect(reconnectDelayMs(0, 0)).toBe(375);
    expect(reconnectDelayMs(0, 0.999999)).toBeCloseTo(500, 0);
    expect(reconnectDelayMs(2, 0)).toBe(1500);
    expect(reconnectDelayMs(2, 1)).toBe(2000);
    expect(reconnectDelayMs(10, 1)).toBe(30000);
  });
});

describe('inline changes and the cursor', () => {
  const event = (seqs: number[], latest: number) => ({
    type: 'sync_available',
    payload: {
      latest_seq: latest,
      changes: seqs.map((seq) => ({ entity_type: 'task', entity_id: `t${seq}`, op: 'upsert', seq, payload: { id: `t${seq}`, version: 1 } })),
    },
  });

  it.each([
    [[11, 12], 12, 10, true, 12],
    [[12, 13], 13, 10, false, 10],
    [[11, 13], 13, 10, false, 10],
    [[11, 12], 12, 12, true, 12],
    [[11, 12], 9, 12, false, 12],
  ])('changes %j latest %s over cursor %s -> %s, cursor %s', async (seqs, latest, cursor, expected, after) => {
    const engine = offlineEngine();
    await engine.db.syncMeta.put({ id: 'sync', lastSeq: cursor });
    expect(await engine.applyInlineChanges(event(seqs, latest))).toBe(expected);
    expect((await engine.db.syncMeta.get('sync'))!.lastSeq).toBe(after);
  });

  it('fails on a change that is not an object or has no valid seq', async () => {
    const engine = offlineEngine();
    await expect(engine.applyInlineChanges({ type: 'sync_available', payload: { latest_seq: 1, changes: [7] } })).rejects.toThrow(
      'Invalid inline sync change',
    );
    const noSeq = event([1], 1);
    delete (noSeq.payload.changes[0] as { seq?: number }).seq;
    await expect(engine.applyInlineChanges(noSeq)).rejects.toThrow('Invalid inline sync sequence');
  });

  it('decides continuity against the cursor as it is when its turn comes, not when the event arrived', async () => {
    const engine = offlineEngine();
    await engine.db.syncMeta.put({ id: 'sync', lastSeq: 10 });
    let release: () => void = () => undefined;
    const gate = new Promise<void>((resolve) => (release = resolve));
    // A unit queued ahead (a push whose result reset the cursor to 0).
    const ahead = engine.exclusive(async () => {
      await gate;
      await engine.db.syncMeta.put({ id: 'sync', lastSeq: 0 });
    });
    const inline = engine.applyInlineChanges(event([11, 12], 12));
    await new Promise((resolve) => setTimeout(resolve, 0));
    release();
    await ahead;
    expect(await inline).toBe(false);
    expect((await engine.db.syncMeta.get('sync'))!.lastSeq).toBe(0);
  });
});

describe('clean-up and snapshots', () => {
  it('a server tag with a blank name stays and keeps the cursor; a queued nameless tag change is purged and resets it', async () => {
    const engine = offlineEngine();
    await engine.db.tags.bulkPut([
      { id: 'server-blank', version: 3, name: ' ' },
      { id: 'local-blank', version: 0, name: '' },
    ] as never);
    await engine.db.syncMeta.put({ id: 'sync', lastSeq: 42 });
    await engine.purgeDirtyTags();
    expect(await engine.db.tags.get('server-blank')).toBeDefined();
    expect(await engine.db.tags.get('local-blank')).toBeUndefined();
    expect((await engine.db.syncMeta.get('sync'))!.lastSeq).toBe(42);

    await engine.db.outbox.add({
      clientMutationId: 'dirty',
      entityType: 'tag',
      entityId: 'x',
      op: 'upsert',
      baseVersion: null,
      payload: { colorHex: '#000' },
      createdAt: new Date().toISOString(),
      status: 'pending',
      retryCount: 0,
    });
    await engine.purgeDirtyTags();
    expect(await engine.db.outbox.count()).toBe(0);
    expect((await engine.db.syncMeta.get('sync'))!.lastSeq).toBe(0);
  });

  it.each([
    ['nothing to clean', [{ id: 'named', version: 0, name: 'Work' }], [], false],
    ['a local blank-named tag', [{ id: 'blank', version: 0, name: ' ' }], [], true],
    ['a queued nameless tag change', [], [{ op: 'upsert', payload: { colorHex: '#000' } }], true],
    ['a stopped outbox entry', [], [{ op: 'delete', status: 'failed' }], true],
  ])('the clean-up before a push takes a write lock only when it has something to remove: %s', async (_name, tags, entries, writes) => {
    const engine = offlineEngine();
    await engine.db.tags.bulkPut(tags as never);
    for (const [i, entry] of entries.entries()) {
      await engine.db.outbox.add({
        clientMutationId: `m${i}`,
        entityType: 'tag',
        entityId: `x${i}`,
        baseVersion: null,
        createdAt: new Date().toISOString(),
        status: 'pending',
        retryCount: 0,
        ...entry,
      } as never);
    }
    const transaction = vi.spyOn(engine.db, 'transaction');
    await engine.purgeDirtyTags();
    await engine.purgeLegacyOutbox();
    const modes = transaction.mock.calls.map((call) => call[0]);
    expect(modes.includes('rw')).toBe(writes);
    expect(await engine.db.outbox.count()).toBe(0);
  });

  it('a snapshot that does not list preferences or the profile leaves them; listed types are replaced', async () => {
    counter += 1;
    const snapshot = {
      entities: {
        tasks: [{ id: 'kept', version: 2, user_id: 'u', title: 'server' }, { id: 'no-version', title: 'dropped' }],
        task_comments: [{ id: 'c2', version: 1, task_id: 'kept', kind: 'comment', content: 'hi' }],
        widgets: [{ id: 'w', version: 1 }],
      },
      last_seq: 7,
    };
    const client = new ApiClient({
      baseUrl: 'https://planner.example',
      fetch: async () => new Response(JSON.stringify(snapshot), { headers: { 'content-type': 'application/json' } }),
    });
    const engine = new SyncEngine({ db: new LocalDatabase(`unit-snap-${counter}`), workspace: '', api: client });
    await engine.db.userPreferences.put({ id: 'u', userId: 'u', version: 1, theme: 'dark' } as never);
    await engine.db.userProfiles.put({ id: 'u', version: 1, nickname: 'me' } as never);
    await engine.db.tasks.put({ id: 'old', version: 1 } as never);
    await engine.db.taskComments.put({ id: 'c', version: 1 } as never);
    await engine.pullSnapshot(new AbortController().signal);
    expect(await engine.db.userPreferences.get('u')).toMatchObject({ theme: 'dark' });
    expect(await engine.db.userProfiles.get('u')).toMatchObject({ nickname: 'me' });
    expect((await engine.db.tasks.toArray()).map((t) => t.id)).toEqual(['kept']);
    expect((await engine.db.taskComments.toArray()).map((c) => [c.id, c.taskId])).toEqual([['c2', 'kept']]);
    expect((await engine.db.syncMeta.get('sync'))!.lastSeq).toBe(7);
  });

  it('a snapshot that lists preferences under user_preference replaces the local record', async () => {
    counter += 1;
    const snapshot = { entities: { user_preference: [{ id: 'u', version: 3, user_id: 'u', theme: 'light' }] }, latest_seq: 2 };
    const client = new ApiClient({
      baseUrl: 'https://planner.example',
      fetch: async () => new Response(JSON.stringify(snapshot), { headers: { 'content-type': 'application/json' } }),
    });
    const engine = new SyncEngine({ db: new LocalDatabase(`unit-snap-${counter}`), workspace: '', api: client });
    await engine.db.userPreferences.put({ id: 'u', userId: 'u', version: 1, theme: 'dark', extra: 1 } as never);
    await engine.pullSnapshot(new AbortController().signal);
    expect(await engine.db.userPreferences.get('u')).toEqual({ id: 'u', version: 3, userId: 'u', theme: 'light' });
    expect((await engine.db.syncMeta.get('sync'))!.lastSeq).toBe(2);
  });

  it('a preferences record that arrives with its keys under prefs_json is stored flat', async () => {
    const engine = offlineEngine();
    await applyChange(
      { entityType: 'userPreferences', entityId: 'u', op: 'upsert', payload: { id: 'u', version: 4, prefsJson: { theme: 'dark' } } } as never,
      engine.db,
    );
    expect(await engine.db.userPreferences.get('u')).toEqual({ id: 'u', version: 4, theme: 'dark', userId: 'u' });
  });
});
