// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { WebSocket } from 'ws';
import { openSocket, startTestServer, type TestServer, type TestUser } from './testing';

let t: TestServer;
let a: TestUser;
beforeEach(async () => {
  t = await startTestServer();
  a = await t.user('alice');
});
afterEach(async () => {
  await t.stop();
});

let counter = 0;
function mutation(entity_type: string, entity_id: string, payload: Record<string, unknown> | null, extra: Record<string, unknown> = {}) {
  counter += 1;
  return {
    client_mutation_id: `m-${counter}-${entity_id}`,
    entity_type,
    entity_id,
    op: payload === null ? 'delete' : 'upsert',
    base_version: null,
    payload: payload ?? {},
    created_at: '2026-12-01T08:00:00.000Z',
    ...extra,
  };
}

async function push(user: TestUser, mutations: unknown[]) {
  const answer = await t.call('POST', '/api/v1/sync/push', { token: user.access, json: { mutations } });
  expect(answer.status).toBe(200);
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  return answer.body.results as Record<string, any>[];
}

const pull = (user: TestUser, since: number | string) => t.call('GET', `/api/v1/sync/pull?since_seq=${since}`, { token: user.access });

describe('push', () => {
  it('applies mutations in order with the next sequence numbers and answers a repeat as duplicate', async () => {
    const batch = [
      mutation('project', 'p1', { name: 'Home', parent_id: null, sort_order: 1, is_folder: false }),
      mutation('task', 't1', { title: 'Milk', project_id: 'p1', tag_ids_json: [], user_id: 'someone-else' }),
      mutation('task', 't2', { title: 'Bread', project_id: 'p1' }),
    ];
    const results = await push(a, batch);
    expect(results.map((r) => [r.client_mutation_id, r.status, r.version])).toEqual(batch.map((m) => [m.client_mutation_id, 'applied', 1]));
    // The profile made at sign-up is change 1.
    expect(results.map((r) => r.change.seq)).toEqual([2, 3, 4]);
    expect(results[1]?.entity).toMatchObject({ id: 't1', user_id: a.id, version: 1, created_at: '2026-12-01T08:00:00.000Z', deleted_at: null });

    const again = await push(a, [batch[1]]);
    expect(again[0]).toMatchObject({ status: 'duplicate', version: 1, entity: { id: 't1', title: 'Milk' } });
    expect((await pull(a, 0)).body.last_seq).toBe(4);

    const reused = await push(a, [{ ...batch[1], entity_id: 't9' }]);
    expect(reused[0]?.status).toBe('mutation_id_conflict');
  });

  it('lays partial payloads over the stored record and keeps server fields its own', async () => {
    await push(a, [mutation('task', 't1', { title: 'Milk', priority: 2, rrule_json: { freq: 'DAILY' } })]);
    const [edit] = await push(a, [mutation('task', 't1', { title: 'Oat milk', id: 'other', version: 99, deleted_at: '2026-01-01T00:00:00Z' }, { base_version: 1 })]);
    expect(edit?.entity).toMatchObject({ id: 't1', title: 'Oat milk', priority: 2, rrule_json: { freq: 'DAILY' }, version: 2, deleted_at: null });

    const [del] = await push(a, [mutation('task', 't1', null, { base_version: 2 })]);
    expect(del).toMatchObject({ status: 'applied', version: 3, change: { op: 'delete', version: 3, deleted_at: expect.any(String) } });
    const [revive] = await push(a, [mutation('task', 't1', { title: 'Back' })]);
    expect(revive?.entity).toMatchObject({ title: 'Back', priority: 2, version: 4, deleted_at: null });
  });

  it.each([
    ['an unknown type', mutation('widget', 'w1', { name: 'x' }), 'invalid_entity'],
    ['a prototype key as type', mutation('__proto__', 'w1', { name: 'x' }), 'invalid_entity'],
    ['the profile', mutation('user_profile', 'u', { nickname: 'x' }), 'invalid_entity'],
    ['the preferences', mutation('user_preference', 'u', { theme: 'dark' }), 'invalid_entity'],
    ['a new attachment', mutation('attachment', 'f1', { filename: 'a.txt' }), 'invalid_entity'],
    ['a new smart filter', mutation('smart_filter', 's1', { name: 'x' }), 'invalid_entity'],
    ['an empty id', mutation('task', '', { title: 'x' }), 'invalid_entity'],
    ['a field name that is not snake case', mutation('task', 't1', { Title: 'x' }), 'invalid_entity'],
    ['a tag without a name', mutation('tag', 'g1', { name: '  ' }), 'invalid_entity'],
    ['an unknown op', mutation('task', 't1', { title: 'x' }, { op: 'merge' }), 'invalid_op'],
    ['an upsert without payload', mutation('task', 't1', { title: 'x' }, { payload: null }), 'invalid_op'],
    ['a delete of an unknown record', mutation('task', 'nope', null), 'not_found'],
  ])('answers %s with %s and changes nothing', async (_name, m, status) => {
    const [result] = await push(a, [m]);
    expect(result).toMatchObject({ client_mutation_id: m.client_mutation_id, status, error: { detail: expect.any(String) } });
    expect((await pull(a, 0)).body.last_seq).toBe(1);
  });

  it.each([
    [{}, 422],
    [{ mutations: 'x' }, 422],
    [{ mutations: Array.from({ length: 501 }, () => ({})) }, 413],
  ])('refuses the request body %#', async (json, status) => {
    expect((await t.call('POST', '/api/v1/sync/push', { token: a.access, json })).status).toBe(status);
  });

  it.each([
    ['a focus session status that is an object', mutation('focus_session', 'f1', { mode: 'pomodoro', status: { toString: 1 } })],
    ['a focus session status that is a list', mutation('focus_session', 'f1', { mode: 'pomodoro', status: ['running'] })],
    ['a tag name that is a number', mutation('tag', 'g1', { name: 7 })],
    ['a task content that is a number', mutation('task', 'x1', { title: 'x', content: 12 })],
    ['a task content that is a list', mutation('task', 'x1', { title: 'x', content: ['a'] })],
    ['a task content that is an object', mutation('task', 'x1', { title: 'x', content: { text: 'a' } })],
    ['a task title that is an object', mutation('task', 'x1', { title: { en: 'x' } })],
    ['a task title that is null', mutation('task', 'x1', { title: null })],
    ['a task priority that is text', mutation('task', 'x1', { title: 'x', priority: 'high' })],
    ['a task priority that is a fraction', mutation('task', 'x1', { title: 'x', priority: 1.5 })],
    ['a task tag list that is text', mutation('task', 'x1', { title: 'x', tag_ids_json: 'g1' })],
    ['a task tag list holding a number', mutation('task', 'x1', { title: 'x', tag_ids_json: ['g1', 2] })],
    ['a task all-day flag that is text', mutation('task', 'x1', { title: 'x', is_all_day: 'true' })],
    ['a task start that is a number', mutation('task', 'x1', { title: 'x', start_at: 1767225600000 })],
    ['a task due that is not a date', mutation('task', 'x1', { title: 'x', due_at: 'tomorrow' })],
    ['a task repeat rule that is text', mutation('task', 'x1', { title: 'x', rrule_json: 'FREQ=DAILY' })],
    ['a task reminder list of texts', mutation('task', 'x1', { title: 'x', reminder_offsets_json: ['5'] })],
    ['a task time zone that is a number', mutation('task', 'x1', { title: 'x', timezone: 8 })],
    ['a task sort order that is text', mutation('task', 'x1', { title: 'x', sort_order: '1' })],
    ['a list name that is a list', mutation('project', 'p1', { name: ['Home'] })],
    ['a folder flag that is a number', mutation('project', 'p1', { name: 'Home', is_folder: 1 })],
    ['a tag opacity that is text', mutation('tag', 'g1', { name: 'Work', opacity: '0.5' })],
    ['a subtask title that is a number', mutation('subtask', 's1', { task_id: 't1', title: 3 })],
    ['a subtask done flag that is null', mutation('subtask', 's1', { task_id: 't1', title: 'x', is_completed: null })],
    ['a comment text that is an object', mutation('task_comment', 'c1', { task_id: 't1', kind: 'comment', content: {} })],
    ['a focus session length that is text', mutation('focus_session', 'f1', { mode: 'pomodoro', status: 'completed', planned_minutes: '25' })],
    ['a focus session start that is null', mutation('focus_session', 'f1', { mode: 'pomodoro', status: 'completed', started_at: null })],
    ['a focus session note that is a number', mutation('focus_session', 'f1', { mode: 'stopwatch', status: 'completed', note: 5 })],
    ['a habit schedule that is a list', mutation('habit', 'h1', { name: 'Read', frequency_json: ['daily'] })],
    ['a habit target that is text', mutation('habit', 'h1', { name: 'Read', target_count: 'one' })],
    ['a habit archive time that is true', mutation('habit', 'h1', { name: 'Read', archived_at: true })],
    ['a check-in count that is text', mutation('habit_checkin', 'h1:2026-12-01', { habit_id: 'h1', checkin_date: '2026-12-01', count: '1' })],
    ['a check-in day that is a number', mutation('habit_checkin', 'h1:2026-12-01', { habit_id: 'h1', checkin_date: 20261201, count: 1 })],
  ])('refuses %s within a batch, applies the rest and keeps it across a restart', async (_name, bad) => {
    const socket = await openSocket(t.server.url, a.access);
    const results = await push(a, [mutation('task', 't1', { title: 'before' }), bad, mutation('task', 't2', { title: 'after' })]);
    expect(results.map((r) => r.status)).toEqual(['applied', 'invalid_entity', 'applied']);
    expect((await socket.next('sync_available')).payload).toMatchObject({ latest_seq: 3, changes: [{ entity_id: 't1' }, { entity_id: 't2' }] });
    socket.ws.close();
    await t.restart();
    expect((await pull(a, 1)).body.changes.map((c: { entity_id: string }) => c.entity_id)).toEqual(['t1', 't2']);
  });

  it('takes a whole record of every pushable type, with its nullable fields null', async () => {
    const at = '2026-12-01T08:00:00.000Z';
    const batch = [
      mutation('project', 'p1', { name: 'Home', parent_id: null, color_hex: null, icon: null, sort_order: 1, is_folder: false }),
      mutation('tag', 'g1', { name: 'Work', color_hex: '#336699', opacity: 0.5, sort_order: 2 }),
      mutation('task', 't1', {
        title: 'Milk', content: null, project_id: 'p1', priority: 3, tag_ids_json: ['g1'], sort_order: 1, status: 'todo', completed_at: null,
        is_all_day: true, start_at: at, end_at: null, due_at: '2026-12-02T08:00:00Z', timezone: 'Asia/Shanghai', rrule_json: null, reminder_offsets_json: [0, -15],
      }),
      mutation('subtask', 's1', { task_id: 't1', title: 'Oat', is_completed: false, sort_order: 0 }),
      mutation('task_comment', 'c1', { task_id: 't1', kind: 'comment', content: '' }),
      mutation('focus_session', 'f1', { task_id: null, mode: 'stopwatch', status: 'completed', planned_minutes: null, actual_seconds: 60, note: null, started_at: at, ended_at: at }),
      mutation('habit', 'h1', { name: 'Read', icon: 'book', color_hex: null, sort_order: 0, frequency_json: { type: 'daily' }, target_count: 1, reminder_time: null, archived_at: null }),
      mutation('habit_checkin', 'h1:2026-12-01', { habit_id: 'h1', checkin_date: '2026-12-01', timezone: 'UTC', count: 1, note: null }),
    ];
    expect((await push(a, batch)).map((r) => [r.entity?.id, r.status])).toEqual(batch.map((m) => [m.entity_id, 'applied']));
  });

  it('refuses a second active focus session and a second check-in of a day', async () => {
    await push(a, [mutation('focus_session', 'f1', { mode: 'pomodoro', status: 'running' })]);
    const [second] = await push(a, [mutation('focus_session', 'f2', { mode: 'pomodoro', status: 'running' })]);
    expect(second).toMatchObject({ status: 'conflict', reason: 'focus_already_active', version: 0 });
    const [finish] = await push(a, [mutation('focus_session', 'f1', { status: 'completed' })]);
    expect(finish?.status).toBe('applied');
    expect((await push(a, [mutation('focus_session', 'f2', { mode: 'pomodoro', status: 'paused' })]))[0]?.status).toBe('applied');

    await push(a, [mutation('habit_checkin', 'h1:2026-12-01', { habit_id: 'h1', checkin_date: '2026-12-01', count: 1 })]);
    const [other] = await push(a, [mutation('habit_checkin', 'other-id', { habit_id: 'h1', checkin_date: '2026-12-01', count: 1 })]);
    expect(other).toMatchObject({ status: 'conflict', reason: 'habit_already_checked_in' });
    const [same] = await push(a, [mutation('habit_checkin', 'h1:2026-12-01', { count: 2 })]);
    expect(same).toMatchObject({ status: 'applied', version: 2 });
  });

  it('merges a new tag into a live tag of the same name and maps its id afterwards', async () => {
    await push(a, [mutation('tag', 'g1', { name: 'Work', sort_order: 1 })]);
    const [merged, task] = await push(a, [mutation('tag', 'g2', { name: ' work ' }), mutation('task', 't1', { title: 'x', tag_ids_json: ['g2', 'g1'] })]);
    expect(merged).toMatchObject({ status: 'applied', version: 1, entity: { id: 'g1', name: 'Work' } });
    expect(task?.entity.tag_ids_json).toEqual(['g1']);
    const [rename] = await push(a, [mutation('tag', 'g2', { name: 'Job' })]);
    expect(rename?.entity).toMatchObject({ id: 'g1', name: 'Job', version: 2 });
  });

  it('answers a scripted conflict or rejection with the server record, without applying', async () => {
    const [created] = await push(a, [mutation('task', 't1', { title: 'Server copy' })]);
    const edit = mutation('task', 't1', { title: 'Local edit' }, { base_version: 1 });
    await t.control('mutation-result', { client_mutation_id: edit.client_mutation_id, status: 'rejected' });
    const [rejected] = await push(a, [edit]);
    expect(rejected).toMatchObject({ status: 'rejected', version: 1, change: { op: 'upsert', payload: { title: 'Server copy' } } });

    const edit2 = mutation('task', 't1', { title: 'Local edit' }, { base_version: 1 });
    await t.control('mutation-result', { client_mutation_id: edit2.client_mutation_id, status: 'conflict', reason: 'version_mismatch', error: { detail: 'stale' } });
    expect((await push(a, [edit2]))[0]).toMatchObject({ status: 'conflict', reason: 'version_mismatch', error: { detail: 'stale' } });
    // The script is spent: the same mutation now applies.
    expect((await push(a, [edit2]))[0]).toMatchObject({ status: 'applied', version: 2 });
    expect(created?.change.seq).toBe(2);
  });
});

describe('pull and snapshot', () => {
  it('pages through the changes with has_more and a growing cursor', async () => {
    await t.control('config', { pull_page_size: 2 });
    await push(a, ['t1', 't2', 't3', 't4'].map((id) => mutation('task', id, { title: id })));
    const seen: number[] = [];
    let cursor = 0;
    for (let page = 0; page < 5; page += 1) {
      const { body } = await pull(a, cursor);
      expect(body.changes.length).toBeLessThanOrEqual(2);
      if (body.has_more) expect(body.last_seq).toBeGreaterThan(cursor);
      seen.push(...body.changes.map((c: { seq: number }) => c.seq));
      cursor = body.last_seq;
      if (!body.has_more) break;
    }
    expect(seen).toEqual([1, 2, 3, 4, 5]);
    expect(cursor).toBe(5);
    expect((await pull(a, 5)).body).toEqual({ changes: [], last_seq: 5, latest_seq: 5, has_more: false });
    const first = (await pull(a, 1)).body.changes[0];
    expect(first).toMatchObject({ seq: 2, entity_type: 'task', entity_id: 't1', op: 'upsert', version: 1, payload: { id: 't1', version: 1 } });
  });

  it.each([['-1'], ['abc'], ['1.5'], ['99999999999999999']])('refuses since_seq=%s', async (since) => {
    expect((await pull(a, since)).status).toBe(422);
  });

  it('answers 410 resync_required for a cursor the log no longer holds, beyond the newest change, or when forced', async () => {
    const resync = { code: 'resync_required', detail: 'resync_required' };
    expect(await pull(a, 7).then((r) => [r.status, r.body])).toEqual([410, resync]);

    await t.control('config', { change_log_limit: 3 });
    await push(a, ['t1', 't2', 't3', 't4'].map((id) => mutation('task', id, { title: id })));
    expect(await pull(a, 0).then((r) => [r.status, r.body])).toEqual([410, resync]);
    expect((await pull(a, 2)).body.changes.map((c: { seq: number }) => c.seq)).toEqual([3, 4, 5]);

    await t.control('force-resync', { user_id: a.id });
    expect((await pull(a, 5)).status).toBe(410);
    expect((await pull(a, 5)).status).toBe(200);
  });

  it('lists every live record by type with the cursor it stands at', async () => {
    await push(a, [mutation('task', 't1', { title: 'kept' }), mutation('task', 't2', { title: 'gone' }), mutation('task_comment', 'c1', { task_id: 't1', kind: 'comment', content: 'hi' })]);
    await push(a, [mutation('task', 't2', null)]);
    await t.call('PATCH', '/api/v1/preferences', { token: a.access, json: { prefs_json: { theme: 'dark' } } });
    const { body } = await t.call('GET', '/api/v1/sync/snapshot', { token: a.access });
    expect(body.last_seq).toBe((await pull(a, 0)).body.latest_seq);
    expect(body.entities.tasks.map((r: { id: string }) => r.id)).toEqual(['t1']);
    expect(body.entities.task_comments).toHaveLength(1);
    expect(body.entities.user_profiles).toEqual([expect.objectContaining({ id: a.id, phone_e164: '', version: 1 })]);
    expect(body.entities.user_preferences).toEqual([expect.objectContaining({ id: a.id, user_id: a.id, theme: 'dark' })]);
    expect(Object.keys(body.entities)).toContain('habit_checkins');
  });

  it('keeps the data and the sequence across a restart', async () => {
    await push(a, [mutation('task', 't1', { title: 'durable' })]);
    await t.restart();
    expect((await pull(a, 0)).body.changes.map((c: { entity_id: string }) => c.entity_id)).toEqual([a.id, 't1']);
    expect((await push(a, [mutation('task', 't2', { title: 'next' })]))[0]?.change.seq).toBe(3);
  });
});

describe('owners', () => {
  it('keeps each user in their own namespace, whatever ids or user ids the payload names', async () => {
    const b = await t.user('bob');
    await push(a, [mutation('task', 'shared-id', { title: 'Alice’s' })]);
    const [bWrite] = await push(b, [mutation('task', 'shared-id', { title: 'Bob’s', user_id: a.id })]);
    expect(bWrite?.entity).toMatchObject({ user_id: b.id, title: 'Bob’s', version: 1 });
    expect((await push(b, [mutation('task', 'only-alice', null)]))[0]?.status).toBe('not_found');

    const aliceTasks = (await t.call('GET', '/api/v1/sync/snapshot', { token: a.access })).body.entities.tasks;
    expect(aliceTasks).toEqual([expect.objectContaining({ id: 'shared-id', title: 'Alice’s', user_id: a.id, version: 1 })]);
    const bobChanges = (await pull(b, 0)).body.changes;
    expect(bobChanges.every((c: { payload?: { user_id?: string } }) => c.payload?.user_id === undefined || c.payload.user_id === b.id)).toBe(true);
    expect(JSON.stringify(bobChanges)).not.toContain('Alice’s');
  });
});

describe('live channel', () => {
  it('refuses a missing, bad or expired token at the handshake with HTTP 401', async () => {
    const status = (token: string) => openSocket(t.server.url, token).then(() => 'open', (e: { status?: number }) => e.status);
    expect(await status('')).toBe(401);
    expect(await status('a.b.c')).toBe(401);
    await t.control('clock', { advance_ms: 16 * 60_000 });
    expect(await status(a.access)).toBe(401);
  });

  it('carries new changes inline, announces focus and preference changes, and answers ping', async () => {
    const socket = await openSocket(t.server.url, a.access);
    const other = await t.call('POST', '/api/v1/auth/login', { json: { identifier: 'alice', password: 'password123' } });
    await t.call('POST', '/api/v1/sync/push', {
      token: other.body.access_token,
      json: { mutations: [mutation('task', 't1', { title: 'a' }), mutation('task', 't2', { title: 'b' })] },
    });
    const event = await socket.next('sync_available');
    expect(event.payload).toMatchObject({ latest_seq: 3, changes: [{ seq: 2, entity_id: 't1' }, { seq: 3, entity_id: 't2' }] });

    await push(a, [mutation('focus_session', 'f1', { mode: 'stopwatch', status: 'running' })]);
    expect((await socket.next('sync_available')).payload).toMatchObject({ latest_seq: 4, changes: [{ seq: 4, entity_type: 'focus_session' }] });
    await socket.next('focus_state_changed');

    await t.call('PATCH', '/api/v1/preferences', { token: a.access, json: { prefs_json: { theme: 'dark' } } });
    await socket.next('preferences_updated');
    expect((await socket.next('sync_available')).payload).toMatchObject({ changes: [{ entity_type: 'user_preference', payload: { theme: 'dark' } }] });

    await t.control('records', { user_id: a.id, entity_type: 'smart_filter', entity_id: 's1', payload: { name: 'Today', query_json: { due: 'today' } } });
    expect((await socket.next('sync_available')).payload).toMatchObject({ changes: [{ entity_type: 'smart_filter', entity_id: 's1', payload: { user_id: a.id, version: 1 } }] });

    socket.ws.send('ping');
    await expect.poll(() => socket.texts.includes('pong')).toBe(true);
    socket.ws.close();
  });

  it('keeps at most 16 sockets per user: a 17th closes that user’s oldest with 4008, the others stay open', async () => {
    const b = await t.user('bob');
    const bobSocket = await openSocket(t.server.url, b.access);
    const sockets = [];
    for (let i = 0; i < 16; i += 1) sockets.push(await openSocket(t.server.url, a.access));
    sockets.push(await openSocket(t.server.url, a.access));
    expect(await sockets[0]?.closed).toEqual({ code: 4008, reason: 'Too many live connections for this account (at most 16)' });

    await push(a, [mutation('task', 't1', { title: 'to all' })]);
    await push(b, [mutation('task', 'tb', { title: 'bob' })]);
    for (const socket of sockets.slice(1)) expect((await socket.next('sync_available')).payload).toMatchObject({ changes: [{ entity_id: 't1' }] });
    expect((await bobSocket.next('sync_available')).payload).toMatchObject({ changes: [{ entity_id: 'tb' }] });
    expect(sockets.map((s) => s.ws.readyState)).toEqual([WebSocket.CLOSED, ...Array.from({ length: 16 }, () => WebSocket.OPEN)]);
    for (const socket of [...sockets, bobSocket]) socket.ws.close();
  });

  it('refuses a handshake with 503 while the server holds its total of sockets, and takes one again once a place is free', async () => {
    const small = await startTestServer({ liveSocketsTotal: 3 });
    try {
      const users = [await small.user('u1'), await small.user('u2')];
      const open = [await openSocket(small.server.url, users[0]!.access), await openSocket(small.server.url, users[1]!.access), await openSocket(small.server.url, users[1]!.access)];
      const status = () => openSocket(small.server.url, users[0]!.access).then((s) => (open.push(s), 'open'), (e: { status?: number }) => e.status);
      expect(await status()).toBe(503);
      open[0]?.ws.close();
      await open[0]?.closed;
      await expect.poll(status).toBe('open');
      for (const socket of open) socket.ws.close();
    } finally {
      await small.stop();
    }
  });

  it('sends one user’s changes to that user’s sockets only', async () => {
    const b = await t.user('bob');
    const bobSocket = await openSocket(t.server.url, b.access);
    const aliceSocket = await openSocket(t.server.url, a.access);
    await push(a, [mutation('task', 't1', { title: 'private' })]);
    await aliceSocket.next('sync_available');
    await push(b, [mutation('task', 'tb', { title: 'bob' })]);
    const bobEvent = await bobSocket.next('sync_available');
    expect(bobEvent.payload).toMatchObject({ changes: [{ entity_id: 'tb' }] });
    expect(bobSocket.texts.join('\n')).not.toContain('private');
    bobSocket.ws.close();
    aliceSocket.ws.close();
  });

  it('closes a revoked session’s sockets with 4401 and a disabled account’s with 4403, leaving others open', async () => {
    const admin = await t.user('root', { is_admin: true });
    const other = (await t.call('POST', '/api/v1/auth/login', { json: { identifier: 'alice', password: 'password123' } })).body;
    const revoked = await openSocket(t.server.url, other.access_token);
    const kept = await openSocket(t.server.url, a.access);
    await t.call('DELETE', `/api/v1/auth/sessions/${other.session_id}`, { token: a.access });
    expect(await revoked.closed).toMatchObject({ code: 4401 });

    // Expiry of the token a socket was opened with is no revocation.
    await t.control('clock', { advance_ms: 16 * 60_000 });
    const fresh = (await t.call('POST', '/api/v1/auth/refresh', { json: { refresh_token: a.refresh } })).body;
    await push({ ...a, access: fresh.access_token }, [mutation('task', 't1', { title: 'still open' })]);
    await kept.next('sync_available');

    const adminToken = (await t.call('POST', '/api/v1/auth/refresh', { json: { refresh_token: admin.refresh } })).body.access_token;
    expect((await t.call('PATCH', `/api/v1/admin/users/${a.id}`, { token: adminToken, json: { is_active: false } })).status).toBe(200);
    expect(await kept.closed).toMatchObject({ code: 4403 });
    expect((await t.call('GET', '/api/v1/sync/pull?since_seq=0', { token: fresh.access_token })).body).toEqual({ detail: 'Account is disabled' });
  });

  it('drops a user’s sockets with the code a test asks for', async () => {
    const socket = await openSocket(t.server.url, a.access);
    expect((await t.control('drop-sockets', { user_id: a.id, code: 4000, reason: 'test' })).body).toEqual({ closed: 1 });
    expect(await socket.closed).toEqual({ code: 4000, reason: 'test' });
  });
});
