import { afterEach, describe, expect, it } from 'vitest';
import { LocalDatabase } from './localDatabase';
import { queueMutations, type Mutation } from './syncPush';

const opened: LocalDatabase[] = [];
afterEach(async () => {
  for (const database of opened.splice(0)) await database.delete();
});

async function seeded(): Promise<LocalDatabase> {
  const database = new LocalDatabase(`queue-burst-${opened.length}-${Math.random()}`);
  opened.push(database);
  const base = { userId: 'u1', version: 3, createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z', deletedAt: null };
  await database.tasks.bulkPut([{ ...base, id: 'a', title: 'A' }, { ...base, id: 'b', title: 'B' }] as never[]);
  await database.tags.put({ ...base, id: 'g', name: 'Work' } as never);
  return database;
}

const burst: Mutation[] = [
  { entityType: 'task', entityId: 'a', op: 'upsert', payload: { title: 'A1' } },
  { entityType: 'task', entityId: 'new', op: 'upsert', payload: { title: 'New', userId: 'u1' } },
  { entityType: 'tag', entityId: 'blank', op: 'upsert', payload: { name: '  ' } },
  { entityType: 'task', entityId: 'a', op: 'upsert', payload: { priority: 2 } },
  { entityType: 'task', entityId: 'b', op: 'delete' },
  { entityType: 'task', entityId: 'missing', op: 'delete' },
  { entityType: 'tag', entityId: 'g', op: 'upsert', payload: { colorHex: '#112233' } },
  { entityType: 'task', entityId: 'new', op: 'upsert', payload: { title: 'New again' }, clientMutationId: 'given' },
  { entityType: 'task', entityId: 'new', op: 'upsert', payload: { title: 'same id, same record' }, clientMutationId: 'given' },
  { entityType: 'task', entityId: 'a', op: 'delete', clientMutationId: 'given' },
  { entityType: 'nothing' as never, entityId: 'x', op: 'upsert', payload: {} },
];

/** What a database holds, without the times and ids each run makes anew. */
async function contents(database: LocalDatabase): Promise<unknown> {
  const plain = (record: Record<string, unknown>) => ({
    ...record,
    createdAt: undefined,
    updatedAt: undefined,
    queueId: undefined,
    clientMutationId: undefined,
    deletedAt: record.deletedAt ? 'set' : record.deletedAt,
  });
  return {
    tasks: (await database.tasks.toArray()).map((record) => plain(record as never)),
    tags: (await database.tags.toArray()).map((record) => plain(record as never)),
    outbox: (await database.outbox.toArray()).map((entry) => plain(entry as never)),
  };
}

const outcome = (result: PromiseSettledResult<string>) => (result.status === 'fulfilled' ? 'queued' : String((result.reason as Error).message));

describe('a burst of writes in one transaction', () => {
  it('leaves the records, the queue and each outcome as the same writes made one by one', async () => {
    const together = await seeded();
    const alone = await seeded();
    const inOne = await queueMutations(together, burst);
    const oneByOne: PromiseSettledResult<string>[] = [];
    for (const mutation of burst) oneByOne.push(...(await queueMutations(alone, [mutation])));
    expect(inOne.map(outcome)).toEqual(oneByOne.map(outcome));
    expect(inOne.map(outcome)).toEqual([
      'queued', 'queued', 'Tag name is required', 'queued', 'queued', 'queued', 'queued', 'queued', 'queued',
      'Mutation ID already belongs to another operation', 'Invalid sync entity',
    ]);
    expect(await contents(together)).toEqual(await contents(alone));
    expect((await together.tasks.get('a'))?.priority).toBe(2);
  });
});
