// @vitest-environment node
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, symlinkSync, truncateSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { Store } from './store';
import { openSocket, spawnServerProcess, startTestServer, type ServerProcess, type TestServer, type TestUser } from './testing';

const servers: TestServer[] = [];
const dirs: string[] = [];
afterEach(async () => {
  for (const t of servers.splice(0)) await t.stop();
  for (const dir of dirs.splice(0)) rmSync(dir, { recursive: true, force: true });
});

async function server(): Promise<TestServer> {
  const t = await startTestServer();
  servers.push(t);
  return t;
}

let counter = 0;
function taskMutation(id: string, title: string) {
  counter += 1;
  return { client_mutation_id: `s-${counter}`, entity_type: 'task', entity_id: id, op: 'upsert', base_version: null, payload: { title }, created_at: '2026-12-01T08:00:00.000Z' };
}

async function addTasks(t: TestServer, user: TestUser, ids: string[]): Promise<void> {
  const answer = await t.call('POST', '/api/v1/sync/push', { token: user.access, json: { mutations: ids.map((id) => taskMutation(id, `Task ${id}`)) } });
  expect(answer.body.results.map((r: { status: string }) => r.status)).toEqual(ids.map(() => 'applied'));
}

async function taskIds(t: TestServer, user: TestUser): Promise<string[]> {
  const { body } = await t.call('GET', '/api/v1/sync/snapshot', { token: user.access });
  return body.entities.tasks.map((r: { id: string }) => r.id).sort();
}

const file = (t: TestServer, name: string) => join(t.dataDir, name);

function newDataDir(): string {
  const dir = mkdtempSync(join(tmpdir(), 'tovimar-store-'));
  dirs.push(dir);
  return dir;
}

async function signIn(t: TestServer, username: string): Promise<string> {
  return (await t.call('POST', '/api/v1/auth/login', { json: { identifier: username, password: 'password123' } })).body.access_token;
}

const spawned: ServerProcess[] = [];
afterEach(async () => {
  for (const p of spawned.splice(0)) await p.stop('SIGKILL');
});

/** The server as its own process, its files limited to `fileBlocks` × 512 bytes when given. */
async function spawnServer(dataDir: string, fileBlocks?: number) {
  const server = spawnServerProcess(['--data', dataDir, '--port', '0', '--test-control'], { fileBlocks });
  spawned.push(server);
  const url = await server.ready;
  return {
    url,
    dataDir,
    // eslint-disable-next-line @typescript-eslint/no-explicit-any
    async post(path: string, json: unknown, token?: string): Promise<any> {
      const headers: Record<string, string> = { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) };
      return (await fetch(url + path, { method: 'POST', headers, body: JSON.stringify(json) })).json();
    },
    /** Kills the server process itself, and proves it gone: its port no longer answers. */
    async kill(): Promise<void> {
      expect(await server.stop('SIGKILL')).toBe('SIGKILL');
      await expect(fetch(`${url}/api/v1/healthz`)).rejects.toThrow();
    },
  };
}

/** Cuts a file's last line in half, as a power cut in the middle of its write would. */
function cutLastLine(path: string): void {
  const text = readFileSync(path, 'utf8');
  const lastStart = text.lastIndexOf('\n', text.length - 2) + 1;
  truncateSync(path, Buffer.byteLength(text.slice(0, lastStart + Math.floor((text.length - lastStart) / 2))));
}

describe('journal', () => {
  it('starts again after a journal whose last line was cut, with everything before it, and goes on from there', async () => {
    const t = await server();
    const a = await t.user('alice');
    await addTasks(t, a, ['t1', 't2']);
    await addTasks(t, a, ['t3']);
    await t.server.close();
    cutLastLine(file(t, 'journal.log'));

    await t.restart();
    expect(await taskIds(t, a)).toEqual(['t1', 't2']);
    expect(t.lines.join('\n')).toMatch(/journal\.log ends in a cut line \d+ .*the journal as it was is in journal\.log\.damaged-/);
    expect(readdirSync(t.dataDir).some((name) => name.startsWith('journal.log.damaged-'))).toBe(true);

    // The sequence goes on from the last change kept, and a later start finds the new change too.
    const [next] = (await t.call('POST', '/api/v1/sync/push', { token: a.access, json: { mutations: [taskMutation('t4', 'after')] } })).body.results;
    expect(next.change.seq).toBe(4);
    await t.restart();
    expect(await taskIds(t, a)).toEqual(['t1', 't2', 't4']);
  });

  it('loses nothing that was answered when the process is killed between two writes', async () => {
    const child = await spawnServer(newDataDir());
    const { access_token: token } = await child.post('/__test__/users', { username: 'crash' });
    const answered: string[] = [];
    for (let i = 0; i < 20; i += 1) {
      const id = `k${i}`;
      const { results } = await child.post('/api/v1/sync/push', { mutations: [taskMutation(id, id)] }, token);
      if (results[0].status === 'applied') answered.push(id);
    }
    await child.kill();

    const t = await startTestServer({ dataDir: child.dataDir });
    servers.push(t);
    const { body } = await t.call('GET', '/api/v1/sync/snapshot', { token: await signIn(t, 'crash') });
    expect(body.entities.tasks.map((r: { id: string }) => r.id).sort()).toEqual([...answered].sort());
    expect(body.last_seq).toBe(21);
  }, 30_000);

  it('changes nothing and announces nothing for a push whose save fails, and goes on cleanly after it', async () => {
    // Files may grow to 64 KiB: a line of 50 tasks of 2 KB each cannot be written.
    const child = await spawnServer(newDataDir(), 128);
    const { access_token: token } = await child.post('/__test__/users', { username: 'full' });
    const socket = await openSocket(child.url, token);
    const big = Array.from({ length: 50 }, (_, i) => taskMutation(`big${i}`, 'x'.repeat(2000)));
    expect(await child.post('/api/v1/sync/push', { mutations: big }, token)).toEqual({ detail: 'Internal server error' });
    const pulled = await (await fetch(`${child.url}/api/v1/sync/pull?since_seq=0`, { headers: { Authorization: `Bearer ${token}` } })).json();
    expect([pulled.latest_seq, pulled.changes.length]).toEqual([1, 1]);

    const { results } = await child.post('/api/v1/sync/push', { mutations: [taskMutation('small', 'fits')] }, token);
    expect(results[0]).toMatchObject({ status: 'applied', change: { seq: 2 } });
    // The first announcement is the small push's: nothing of the failed batch went out.
    expect((await socket.next('sync_available')).payload).toMatchObject({ latest_seq: 2, changes: [{ seq: 2, entity_id: 'small' }] });
    socket.ws.close();
    await child.kill();

    const t = await startTestServer({ dataDir: child.dataDir });
    servers.push(t);
    const { body } = await t.call('GET', '/api/v1/sync/snapshot', { token: await signIn(t, 'full') });
    expect([body.last_seq, body.entities.tasks.map((r: { id: string }) => r.id)]).toEqual([2, ['small']]);
    // The failed write was cut away again: the journal holds only whole lines.
    expect(t.lines.join('\n')).not.toContain('journal.log');
  }, 30_000);

  it('folds the journal into a new snapshot once it grows past its size, and starts from that', () => {
    const dataDir = newDataDir();
    const record = (i: number) => ({ id: `t${i}`, title: 'x'.repeat(100), version: 1 });
    const store = new Store(dataDir, { journalLimit: 4096, notice: () => {} });
    for (let i = 0; i < 200; i += 1) {
      const r = record(i);
      store.appendChange('u1', { entity_type: 'task', entity_id: r.id, op: 'upsert', payload: r, version: 1 }, r, 50);
      store.save();
    }
    store.close();
    // The journal holds at most the lines since the snapshot before the last one.
    expect(statSync(join(dataDir, 'journal.log')).size).toBeLessThan(3 * 4096);
    expect(existsSync(join(dataDir, 'state.prev.json'))).toBe(true);

    const again = new Store(dataDir, { notice: () => {} });
    const sync = again.userSync('u1');
    expect([sync.seq, sync.logBase, sync.changes.length, sync.records.size]).toEqual([200, 150, 50, 200]);
    expect(sync.changes[0]?.seq).toBe(151);
    again.close();
  });

  it('keeps a saved change when folding the journal fails on a full disk, removes the partial snapshot and tries again only once the journal has grown by the limit', () => {
    const dataDir = newDataDir();
    const notices: string[] = [];
    const store = new Store(dataDir, { journalLimit: 4096, notice: (line) => notices.push(line) });
    // The new snapshot's temporary file lands on a device that is always full.
    symlinkSync('/dev/full', join(dataDir, 'state.json.tmp'));
    const put = (i: number) => {
      const r = { id: `t${i}`, title: 'x'.repeat(400), version: 1 };
      store.transaction(() => store.appendChange('u1', { entity_type: 'task', entity_id: r.id, op: 'upsert', payload: r, version: 1 }, r, 100));
    };
    const failures = () => notices.filter((line) => /could not be folded into state\.json/.test(line)).length;
    let i = 0;
    while (failures() === 0) put((i += 1));
    expect(store.userSync('u1').seq).toBe(i);
    expect(notices.join('\n')).toMatch(/no space left on device/i);
    expect(existsSync(join(dataDir, 'state.json.tmp'))).toBe(false);
    expect(existsSync(join(dataDir, 'state.json'))).toBe(false);

    // Saves short of another 4 KiB of journal do not try again; the one past it does, and folds.
    const failedAt = statSync(join(dataDir, 'journal.log')).size;
    while (statSync(join(dataDir, 'journal.log')).size + 500 < failedAt + 4096) put((i += 1));
    expect([failures(), existsSync(join(dataDir, 'state.json'))]).toEqual([1, false]);
    while (!existsSync(join(dataDir, 'state.json'))) put((i += 1));
    expect(failures()).toBe(1);
    store.close();
    const again = new Store(dataDir, { notice: () => {} });
    expect(again.userSync('u1').seq).toBe(i);
    again.close();
  });

  it('leaves neither memory nor disk changed when a transaction fails half way, and removes files only once saved', () => {
    const dataDir = newDataDir();
    const store = new Store(dataDir, { notice: () => {} });
    const r1 = { id: 't1', version: 1 };
    store.appendChange('u1', { entity_type: 'task', entity_id: 't1', op: 'upsert', payload: r1, version: 1 }, r1, 2);
    store.rememberMutation('u1', 'm1', { entity_type: 'task', entity_id: 't1', op: 'upsert' });
    store.save();
    const before = JSON.stringify([...store.userSync('u1').records, store.userSync('u1').changes, [...store.userSync('u1').mutations], store.userSync('u1').seq]);
    const journalSize = statSync(join(dataDir, 'journal.log')).size;
    const victim = join(dataDir, 'files', 'bytes');
    writeFileSync(victim, 'kept');

    expect(() =>
      store.transaction(() => {
        for (const id of ['t1', 't2', 't3']) {
          const r = { id, version: 2 };
          store.appendChange('u1', { entity_type: 'task', entity_id: id, op: 'upsert', payload: r, version: 2 }, r, 2);
          store.rememberMutation('u1', `m-${id}`, { entity_type: 'task', entity_id: id, op: 'upsert' });
        }
        store.aliasTag('u1', 'g2', 'g1');
        store.whenSaved(() => unlinkSync(victim));
        throw new Error('failed half way');
      }),
    ).toThrow('failed half way');

    const sync = store.userSync('u1');
    expect(JSON.stringify([...sync.records, sync.changes, [...sync.mutations], sync.seq])).toBe(before);
    expect([sync.logBase, sync.tagAliases.size]).toEqual([0, 0]);
    store.save();
    expect(statSync(join(dataDir, 'journal.log')).size).toBe(journalSize);
    expect(readFileSync(victim, 'utf8')).toBe('kept');
    store.close();
  });
});

describe('damaged files at start', () => {
  /**
   * Two starts and three writes: state.json holds alice and t1–t2, state.prev.json alice and t1,
   * and the journal the lines after state.prev.json; t3 is only in the journal.
   */
  async function layered(): Promise<{ t: TestServer; a: TestUser }> {
    const t = await server();
    const a = await t.user('alice');
    await addTasks(t, a, ['t1']);
    await t.restart();
    await addTasks(t, a, ['t2']);
    await t.restart();
    await addTasks(t, a, ['t3']);
    await t.server.close();
    expect(['state.json', 'state.prev.json', 'journal.log'].every((name) => existsSync(file(t, name)))).toBe(true);
    return { t, a };
  }

  it.each([
    ['state.json cut in half', (t: TestServer) => truncateSync(file(t, 'state.json'), Math.floor(statSync(file(t, 'state.json')).size / 2)), /state\.json cannot be read.*Starting from state\.prev\.json/s],
    ['state.json emptied', (t: TestServer) => truncateSync(file(t, 'state.json'), 0), /state\.json cannot be read/],
    ['state.json of the wrong shape', (t: TestServer) => writeFileSync(file(t, 'state.json'), '{"users": "nobody"}'), /state\.json cannot be read \(users is not a list\)/],
    ['state.json gone between the two renames of a compaction', (t: TestServer) => unlinkSync(file(t, 'state.json')), /^$/],
  ])('starts from the last good state when %s, losing nothing', async (_name, damage, message) => {
    const { t, a } = await layered();
    damage(t);
    t.lines.length = 0;
    await t.restart();
    expect(await taskIds(t, a)).toEqual(['t1', 't2', 't3']);
    expect(t.lines.filter((line) => !/^[A-Z]+ \//.test(line)).join('\n')).toMatch(message);
    // What was set aside stays there for a look, and the next start is clean.
    await t.restart();
    expect(await taskIds(t, a)).toEqual(['t1', 't2', 't3']);
  });

  it('starts with no data, and says so, when the only state.json from before the journal is cut', async () => {
    const t = await server();
    await t.user('alice');
    await t.restart();
    await t.server.close();
    // A data folder as the server left it before it kept a journal: one state file, nothing else.
    unlinkSync(file(t, 'journal.log'));
    truncateSync(file(t, 'state.json'), 20);
    await t.restart();
    expect(t.lines.join('\n')).toMatch(/state\.json cannot be read .* it is kept as state\.json\.damaged-.*Starting from the journal alone/s);
    expect((await t.call('GET', '/api/v1/auth/config')).body.needs_setup).toBe(true);
  });

  it('keeps the lines before a damaged one in the middle of the journal', async () => {
    const t = await server();
    const a = await t.user('alice');
    await addTasks(t, a, ['t1']);
    await addTasks(t, a, ['t2']);
    await addTasks(t, a, ['t3']);
    await t.server.close();
    const lines = readFileSync(file(t, 'journal.log'), 'utf8').split('\n');
    lines[lines.length - 3] = '{"n": "garbled"}';
    writeFileSync(file(t, 'journal.log'), lines.join('\n'));
    await t.restart();
    expect(await taskIds(t, a)).toEqual(['t1']);
    expect(t.lines.join('\n')).toMatch(/journal\.log is damaged at line \d+/);
  });
});
