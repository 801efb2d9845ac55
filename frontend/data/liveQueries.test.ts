import { afterEach, describe, expect, it, vi } from 'vitest';
import type { EntityType } from '../ground/entities';
import { isVisibleRecord, liveEntityRecords } from './liveQueries';
import { LocalDatabase } from './localDatabase';
import { queueMutations } from './syncPush';

type Row = Record<string, unknown> & { id: string };
const USER = 'u1';
const opened: LocalDatabase[] = [];

function openDatabase(): LocalDatabase {
  const database = new LocalDatabase(`live-queries-${opened.length}-${Math.random()}`);
  opened.push(database);
  return database;
}

afterEach(async () => {
  for (const database of opened.splice(0)) await database.delete();
});

const base = { version: 1, createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z', deletedAt: null };

/** A generated workspace: two users' tasks (some deleted), tags (some blank), sessions and profiles. */
async function seed(database: LocalDatabase): Promise<void> {
  const tasks = Array.from({ length: 300 }, (_, i) => ({
    ...base,
    id: `task-${String(i).padStart(3, '0')}`,
    userId: i % 5 === 0 ? 'u2' : USER,
    title: `Task ${i}`,
    status: i % 4 === 0 ? 'completed' : 'todo',
    projectId: i % 3 === 0 ? null : `p${i % 3}`,
    tagIds: i % 2 ? ['g1'] : [],
    dueAt: i % 6 ? null : '2026-03-10T01:00:00.000Z',
    deletedAt: i % 11 === 0 ? '2026-02-01T00:00:00.000Z' : null,
  }));
  await database.tasks.bulkPut(tasks as never[]);
  await database.tags.bulkPut([
    { ...base, id: 'g1', userId: USER, name: 'Work' },
    { ...base, id: 'g2', userId: USER, name: '   ' },
    { ...base, id: 'g3', userId: 'u2', name: 'Theirs' },
  ] as never[]);
  await database.focusSessions.bulkPut([
    { ...base, id: 's1', userId: USER, status: 'running', startedAt: '2026-03-10T00:00:00.000Z' },
    { ...base, id: 's2', userId: 'u2', status: 'running', startedAt: '2026-03-10T00:00:00.000Z' },
  ] as never[]);
  await database.userProfiles.bulkPut([
    { ...base, id: USER, nickname: 'me' },
    { ...base, id: 'u2', nickname: 'other' },
  ] as never[]);
}

const newTask = (id: string, fields: Record<string, unknown> = {}): Row => ({ ...base, id, userId: USER, title: id, status: 'todo', tagIds: [], ...fields });

// Each change is followed by a marker write of the same table; the lists read in order, so once
// the marker shows, the change before it has been taken in.
const changes: [string, EntityType, (database: LocalDatabase) => Promise<unknown>][] = [
  ['a new task', 'task', (d) => d.tasks.put(newTask('task-new') as never)],
  ['an edit', 'task', async (d) => d.tasks.put({ ...(await d.tasks.get('task-001'))!, title: 'edited' })],
  ['a tombstone', 'task', (d) => d.tasks.update('task-002', { deletedAt: '2026-03-01T00:00:00.000Z' })],
  ['a revived task', 'task', (d) => d.tasks.update('task-000', { deletedAt: null, userId: USER })],
  ['a record removed', 'task', (d) => d.tasks.delete('task-003')],
  ['a task given to another user', 'task', (d) => d.tasks.update('task-004', { userId: 'u2' })],
  ['another user’s new task', 'task', (d) => d.tasks.put(newTask('task-theirs', { userId: 'u2' }) as never)],
  ['a bulk write of 80', 'task', (d) => d.tasks.bulkPut(Array.from({ length: 80 }, (_, i) => newTask(`bulk-${i}`)) as never[])],
  ['a bulk delete', 'task', (d) => d.tasks.bulkDelete(['task-001', 'task-006', 'task-007', 'missing'])],
  [
    'several writes in one transaction',
    'task',
    (d) =>
      d.transaction('rw', d.tasks, async () => {
        await d.tasks.put(newTask('aaa-first') as never);
        await d.tasks.put(newTask('zzz-last') as never);
        await d.tasks.delete('task-008');
      }),
  ],
  ['the table cleared', 'task', (d) => d.tasks.clear()],
  ['a tag renamed blank', 'tag', (d) => d.tags.update('g1', { name: ' ' })],
  ['a blank tag named', 'tag', (d) => d.tags.update('g2', { name: 'Home' })],
  ['a session ended', 'focusSession', (d) => d.focusSessions.update('s1', { status: 'completed' })],
  ['the profile deleted', 'userProfile', (d) => d.userProfiles.update(USER, { deletedAt: '2026-03-01T00:00:00.000Z' })],
  ['a write to another table only', 'task', (d) => d.projects.put({ ...base, id: 'p1', userId: USER, name: 'List' } as never)],
];

let markers = 0;
async function marker(database: LocalDatabase, entityType: EntityType): Promise<string> {
  markers += 1;
  const id = entityType === 'userProfile' ? USER : `marker-${markers}`;
  const record = entityType === 'userProfile' ? { ...base, id, nickname: `m${markers}` } : { ...newTask(id), name: `marker ${markers}` };
  await database.entityTable(entityType)!.put(record as never);
  return id;
}

async function wholeTable(database: LocalDatabase, entityType: EntityType): Promise<Row[]> {
  return ((await database.entityTable(entityType)!.toArray()) as Row[]).filter((record) => isVisibleRecord(entityType, record, USER));
}

describe('live record lists', () => {
  it.each(changes)('after %s, the list equals the whole table read and filtered', async (_label, entityType, change) => {
    const database = openDatabase();
    await seed(database);
    const live = liveEntityRecords(database, entityType, USER);
    let latest: readonly Row[] = [];
    const stop = live.subscribe((records) => {
      latest = records as unknown as readonly Row[];
    });
    await vi.waitFor(() => expect(live.current()).not.toBeNull());
    expect(latest).toEqual(await wholeTable(database, entityType));
    await change(database);
    const seen = await marker(database, entityType);
    await vi.waitFor(() => expect(latest.some((record) => record.id === seen && (entityType !== 'userProfile' || record.nickname === `m${markers}`))).toBe(true));
    expect(latest).toEqual(await wholeTable(database, entityType));
    stop();
  });

  it('keeps the objects of records a change did not touch', async () => {
    const database = openDatabase();
    await seed(database);
    const live = liveEntityRecords(database, 'task', USER);
    const lists: (readonly Row[])[] = [];
    const stop = live.subscribe((records) => lists.push(records as unknown as readonly Row[]));
    await vi.waitFor(() => expect(lists.length).toBe(1));
    await database.tasks.update('task-001', { title: 'edited' });
    await vi.waitFor(() => expect(lists.length).toBe(2));
    const [before, after] = lists as [readonly Row[], readonly Row[]];
    const changed = after.filter((record, i) => record !== before[i]).map((record) => record.id);
    expect(changed).toEqual(['task-001']);
    stop();
  });

  it('reads only the changed record after one write, however many readers share the list', async () => {
    const database = openDatabase();
    const reads = new Map<string, number>();
    const count = (table: string, n: number): void => void reads.set(table, (reads.get(table) ?? 0) + n);
    database.use({
      stack: 'dbcore',
      name: 'count-reads',
      create: (down) => ({
        ...down,
        table: (name) => {
          const table = down.table(name);
          return {
            ...table,
            get: async (request) => {
              const found = await table.get(request);
              count(name, found === undefined ? 0 : 1);
              return found;
            },
            getMany: async (request) => {
              const found = await table.getMany(request);
              count(name, found.filter((record) => record !== undefined).length);
              return found;
            },
            query: async (request) => {
              const found = await table.query(request);
              count(name, found.result.length);
              return found;
            },
            openCursor: async (request) => {
              const cursor = await table.openCursor(request);
              if (cursor) count(name, 1);
              return cursor;
            },
          };
        },
      }),
    });
    await seed(database);
    const readers = [0, 1, 2].map(() => {
      let latest: readonly Row[] = [];
      const stop = liveEntityRecords(database, 'task', USER).subscribe((records) => {
        latest = records as unknown as readonly Row[];
      });
      return { stop, latest: () => latest };
    });
    await vi.waitFor(() => expect(readers.every((reader) => reader.latest().length > 0)).toBe(true));
    reads.clear();
    const [result] = await queueMutations(database, [{ entityType: 'task', entityId: 'task-001', op: 'upsert', payload: { title: 'one edit' } }]);
    expect(result?.status).toBe('fulfilled');
    await vi.waitFor(() => expect(readers.every((reader) => reader.latest().find((r) => r.id === 'task-001')?.title === 'one edit')).toBe(true));
    // The write reads its own record once; the shared list reads that record once more.
    expect(reads.get('tasks')).toBe(2);
    for (const reader of readers) reader.stop();
  });
});
