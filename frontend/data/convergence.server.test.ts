// @vitest-environment node
// Two devices of one account edit offline, then come online through scripted server faults,
// a forced resync and dropped sockets; both must end with the server's records, and every
// device's last edit of the records only it touched must be on the server.
import { afterAll, beforeAll, expect, it } from 'vitest';
import { createApplication, eventually, type TestWindow } from './testing/harness';
import { signedInWindow, startTestServer, taskFields, type TestServer } from './testing/server';

let server: TestServer;

beforeAll(async () => {
  server = await startTestServer();
});

afterAll(async () => {
  await server?.close();
});

function mulberry32(seed: number): () => number {
  let a = seed;
  return () => {
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const baseTask = taskFields('');

interface Device {
  name: string;
  window: TestWindow;
  /** The last title and priority this device gave each task only it edits. */
  own: Map<string, { title: string; priority: number; deleted: boolean }>;
  /** The last title this device gave each shared task. */
  sharedTitles: Map<string, string>;
}

async function settled(device: Device): Promise<void> {
  const { window } = device;
  await eventually(
    async () =>
      window.sync.activeSyncEngine.isIdle() &&
      (await window.local.db.outbox.count()) === 0,
    15000,
    `${device.name} to drain`,
  );
}

async function randomEdits(device: Device, random: () => number, shared: string[], tagIds: string[], count: number): Promise<void> {
  const { data } = device.window;
  const pick = <T,>(items: readonly T[]): T => items[Math.floor(random() * items.length)]!;
  for (let i = 0; i < count; i += 1) {
    const roll = random();
    const live = [...device.own].filter(([, state]) => !state.deleted).map(([id]) => id);
    if (roll < 0.25 || live.length === 0) {
      const id = `${device.name}-task-${i}`;
      const title = `${device.name} new ${i}`;
      await data.upsertEntity('task', id, { ...baseTask, title, tagIds: random() < 0.5 ? [pick(tagIds)] : [] });
      device.own.set(id, { title, priority: 0, deleted: false });
    } else if (roll < 0.6) {
      const id = pick(live);
      const state = device.own.get(id)!;
      const title = `${device.name} edit ${i}`;
      const priority = Math.floor(random() * 4);
      await data.upsertEntity('task', id, { title, priority });
      device.own.set(id, { ...state, title, priority });
    } else if (roll < 0.7) {
      const id = pick(live);
      await data.deleteEntity('task', id);
      device.own.set(id, { ...device.own.get(id)!, deleted: true });
    } else if (roll < 0.9) {
      const id = pick(shared);
      const title = `${device.name} shared ${i}`;
      await data.upsertEntity('task', id, { title });
      device.sharedTitles.set(id, title);
    } else {
      await data.upsertEntity('task', pick(shared), { tagIds: [pick(tagIds)] });
    }
  }
}

/** Live records in a comparable form (the server's snapshot leaves tombstones out). */
function comparable(records: Record<string, unknown>[]): Record<string, unknown>[] {
  return records
    .filter((r) => !r.deletedAt)
    .map((r) => ({ id: r.id, title: r.title, priority: r.priority, tagIds: r.tagIds, version: r.version }))
    .sort((a, b) => String(a.id).localeCompare(String(b.id)));
}

it('two devices converge on the server’s records after offline edits, faults and dropped sockets', async () => {
  const account = await server.createUser();
  const second = await server.signIn(account);
  const userId = account.user.id;
  const devices: Device[] = [
    { name: 'a', window: await signedInWindow(createApplication(), server, account), own: new Map(), sharedTitles: new Map() },
    { name: 'b', window: await signedInWindow(createApplication(), server, second), own: new Map(), sharedTitles: new Map() },
  ];
  const [a, b] = devices as [Device, Device];
  for (const device of devices) device.window.sync.activeSyncEngine.start();
  try {
    // Shared starting point: a few tasks and tags made on device a.
    const shared = ['shared-1', 'shared-2', 'shared-3', 'shared-4'];
    for (const id of shared) await a.window.data.upsertEntity('task', id, { ...baseTask, title: `start ${id}` });
    for (const id of ['tag-1', 'tag-2']) {
      await a.window.data.upsertEntity('tag', id, { name: id, colorHex: null, opacity: 1, sortOrder: 1 });
    }
    await settled(a);
    await eventually(async () => (await b.window.local.db.tasks.count()) === shared.length, 10000, 'b to see the start');

    for (const device of devices) device.window.setOnline(false);
    // Both create a tag of the same name: the second to push is merged into the first.
    await a.window.data.upsertEntity('tag', 'a-tag', { name: 'Errands', colorHex: null, opacity: 1, sortOrder: 2 });
    await b.window.data.upsertEntity('tag', 'b-tag', { name: 'errands', colorHex: null, opacity: 1, sortOrder: 2 });
    await randomEdits(a, mulberry32(1), shared, ['tag-1', 'tag-2', 'a-tag'], 150);
    await randomEdits(b, mulberry32(2), shared, ['tag-1', 'tag-2', 'b-tag'], 150);

    await server.control('fault', { path: '/api/v1/sync/push', status: 503, times: 2 });
    await server.control('fault', { path: '/api/v1/sync/pull', status: 502, times: 1 });
    await server.control('force-resync', { user_id: userId });
    a.window.setOnline(true);
    await eventually(() => a.window.sync.activeSyncEngine.socketConnected, 10000, 'a to reconnect');
    a.window.dropSockets();
    b.window.setOnline(true);
    await eventually(() => b.window.sync.activeSyncEngine.socketConnected, 10000, 'b to reconnect');
    await server.control('drop-sockets', { user_id: userId, code: 4000 });
    await settled(a);
    await settled(b);
    // One more round each, so that each has taken the other's last pushes.
    for (const device of devices) {
      await device.window.sync.activeSyncEngine.pullDelta();
      await settled(device);
    }

    const snapshot = await server.call<{ entities: Record<string, Record<string, unknown>[]> }>(account, '/api/v1/sync/snapshot');
    const { fromWire } = a.window.api;
    const serverTasks = (snapshot.entities.tasks ?? []).map((r) => fromWire(r) as Record<string, unknown>);
    const serverTags = (snapshot.entities.tags ?? []).map((r) => fromWire(r) as Record<string, unknown>);
    for (const device of devices) {
      const localTasks = (await device.window.local.db.tasks.toArray()) as unknown as Record<string, unknown>[];
      expect(comparable(localTasks), `${device.name}'s tasks`).toEqual(comparable(serverTasks));
      const localTags = (await device.window.local.db.tags.toArray()).filter((t) => !t.deletedAt).map((t) => t.id).sort();
      expect(localTags, `${device.name}'s tags`).toEqual(serverTags.filter((t) => !t.deletedAt).map((t) => t.id).sort());
    }
    // The merged tag exists once, and no task names the id that was merged away.
    const errands = serverTags.filter((t) => String(t.name).toLowerCase() === 'errands');
    expect(errands).toHaveLength(1);
    const mergedAway = errands[0]!.id === 'a-tag' ? 'b-tag' : 'a-tag';
    expect(serverTasks.some((t) => (t.tagIds as string[]).includes(mergedAway))).toBe(false);

    // No edit lost: every device's last edit of its own tasks is on the server.
    const byId = new Map(serverTasks.map((t) => [t.id as string, t]));
    for (const device of devices) {
      expect(device.own.size).toBeGreaterThan(20);
      for (const [id, state] of device.own) {
        const remote = byId.get(id);
        if (state.deleted) {
          expect(remote === undefined || Boolean(remote.deletedAt), `${id} deleted`).toBe(true);
          continue;
        }
        expect(remote, `${device.name}'s ${id}`).toBeDefined();
        expect(remote!.deletedAt).toBeFalsy();
        expect({ title: remote!.title, priority: remote!.priority }).toEqual({ title: state.title, priority: state.priority });
      }
    }
    for (const id of shared) {
      const last = [a.sharedTitles.get(id), b.sharedTitles.get(id)].filter((t) => t !== undefined);
      if (last.length > 0) expect(last).toContain(byId.get(id)!.title);
    }
  } finally {
    for (const device of devices) device.window.sync.activeSyncEngine.stop();
  }
}, 60000);
