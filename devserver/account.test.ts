// @vitest-environment node
import { createHash } from 'node:crypto';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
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

async function addTask(user: TestUser, id: string) {
  const answer = await t.call('POST', '/api/v1/sync/push', {
    token: user.access,
    json: { mutations: [{ client_mutation_id: `c-${id}`, entity_type: 'task', entity_id: id, op: 'upsert', base_version: null, payload: { title: id }, created_at: new Date().toISOString() }] },
  });
  expect(answer.body.results[0].status).toBe('applied');
}

function upload(user: TestUser, taskId: string | undefined, content: string | undefined, name = 'notes.txt', type = 'text/plain') {
  const form = new FormData();
  if (content !== undefined) form.append('file', new Blob([content], { type }), name);
  if (taskId !== undefined) form.append('task_id', taskId);
  return t.call('POST', '/files/upload', { token: user.access, body: form });
}

describe('profile and preferences', () => {
  it('answers the profile and changes it as a synced record', async () => {
    expect((await t.call('GET', '/api/v1/me', { token: a.access })).body).toMatchObject({ id: a.id, phone_e164: '', nickname: null, bio: null, avatar_file_id: null, version: 1 });
    const patched = await t.call('PATCH', '/api/v1/me', { token: a.access, json: { nickname: 'Al', bio: null } });
    expect(patched.body).toMatchObject({ id: a.id, nickname: 'Al', bio: null, version: 2 });
    const change = (await t.call('GET', '/api/v1/sync/pull?since_seq=1', { token: a.access })).body.changes[0];
    expect(change).toMatchObject({ entity_type: 'user_profile', entity_id: a.id, payload: { nickname: 'Al', version: 2 } });
    expect(change.payload.user_id).toBeUndefined();
  });

  it.each([
    [{ nickname: 5 }],
    [{ nickname: 'n'.repeat(81) }],
    [{ bio: 'b'.repeat(301) }],
    [{ avatar_file_id: 'not-my-file' }],
  ])('refuses the profile change %j', async (json) => {
    expect((await t.call('PATCH', '/api/v1/me', { token: a.access, json })).status).toBe(422);
  });

  it('merges preference keys as written and refuses server fields', async () => {
    expect((await t.call('GET', '/api/v1/preferences', { token: a.access })).body).toEqual({ prefs_json: {}, version: 0, updated_at: null });
    await t.call('PATCH', '/api/v1/preferences', { token: a.access, json: { prefs_json: { theme: 'dark', navOrder: ['tasks', 'calendar'] } } });
    const second = await t.call('PATCH', '/api/v1/preferences', { token: a.access, json: { prefs_json: { language: 'en-US', language_updated_at: '2026-12-01T00:00:00.000Z' } } });
    expect(second.body).toMatchObject({ prefs_json: { theme: 'dark', navOrder: ['tasks', 'calendar'], language: 'en-US', language_updated_at: '2026-12-01T00:00:00.000Z' }, version: 2 });
    expect((await t.call('GET', '/api/v1/preferences', { token: a.access })).body.prefs_json).toEqual(second.body.prefs_json);
    for (const json of [{ prefs_json: 'dark' }, { prefs_json: { version: 9 } }, { prefs_json: { user_id: 'x' } }, { prefs_json: { 'bad key': 1 } }]) {
      expect((await t.call('PATCH', '/api/v1/preferences', { token: a.access, json })).status, JSON.stringify(json)).toBe(422);
    }
  });

  it('keeps one user’s preferences from another', async () => {
    const b = await t.user('bob');
    const socket = await openSocket(t.server.url, b.access);
    await t.call('PATCH', '/api/v1/preferences', { token: a.access, json: { prefs_json: { theme: 'dark' } } });
    expect((await t.call('GET', '/api/v1/preferences', { token: b.access })).body.prefs_json).toEqual({});
    await t.call('PATCH', '/api/v1/preferences', { token: b.access, json: { prefs_json: { theme: 'light' } } });
    await socket.next('preferences_updated');
    expect(socket.texts.filter((m) => m.includes('preferences_updated'))).toHaveLength(1);
    socket.ws.close();
  });
});

describe('files', () => {
  it('takes an upload for an own task, creates the attachment record and serves the bytes to the owner only', async () => {
    const b = await t.user('bob');
    await addTask(a, 't1');
    const answer = await upload(a, 't1', 'hello file', '../../etc/notes.txt');
    expect(answer.status).toBe(201);
    const sha256 = createHash('sha256').update('hello file').digest('hex');
    expect(answer.body).toMatchObject({ id: expect.any(String), filename: 'notes.txt', mime_type: 'text/plain', size_bytes: 10, sha256 });

    const snapshot = (await t.call('GET', '/api/v1/sync/snapshot', { token: a.access })).body;
    expect(snapshot.entities.attachments).toEqual([expect.objectContaining({ id: answer.body.id, task_id: 't1', user_id: a.id, sha256, version: 1 })]);

    const download = await t.call('GET', `/files/${encodeURIComponent(answer.body.id)}`, { token: a.access });
    expect([download.status, download.body]).toEqual([200, 'hello file']);
    expect(download.headers.get('content-disposition')).toMatch(/^attachment;/);
    expect(download.headers.get('x-content-type-options')).toBe('nosniff');

    expect((await t.call('GET', `/files/${answer.body.id}`, { token: b.access })).status).toBe(404);
    expect((await t.call('GET', `/files/${answer.body.id}`)).status).toBe(401);
    expect((await t.call('GET', '/files/..%2F..%2Fstate.json', { token: a.access })).status).toBe(404);
    expect((await t.call('GET', '/files/%E0%A4%A', { token: a.access })).status).toBe(404);
    // Bob has no task t1 of his own to attach to.
    expect((await upload(b, 't1', 'sneaky')).status).toBe(404);

    // An attachment may be used as the avatar; deleting it through sync ends the download.
    expect((await t.call('PATCH', '/api/v1/me', { token: a.access, json: { avatar_file_id: answer.body.id } })).status).toBe(200);
    const del = await t.call('POST', '/api/v1/sync/push', {
      token: a.access,
      json: { mutations: [{ client_mutation_id: 'del-file', entity_type: 'attachment', entity_id: answer.body.id, op: 'delete', base_version: 1, payload: {}, created_at: new Date().toISOString() }] },
    });
    expect(del.body.results[0].status).toBe('applied');
    expect((await t.call('GET', `/files/${answer.body.id}`, { token: a.access })).status).toBe(404);
  });

  it.each([
    ['no file', 't1', undefined, 422],
    ['no task id', undefined, 'x', 422],
    ['an unknown task', 'nope', 'x', 404],
  ])('refuses an upload with %s', async (_name, taskId, content, status) => {
    await addTask(a, 't1');
    expect((await upload(a, taskId, content)).status).toBe(status);
  });

  it.each([
    ['an object', { toString: 1 }, 'invalid_entity', 'notes.txt'],
    ['a lone surrogate', '\ud800', 'applied', '\ufffd'],
    ['a character cut at the length limit', `${'a'.repeat(254)}\u{1F600}.txt`, 'applied', `${'a'.repeat(254)}\ufffd`],
    ['a path', '../../etc/passwd', 'applied', 'passwd'],
  ])('takes a pushed file name that is %s only as a valid name, and the file stays downloadable', async (_name, filename, status, stored) => {
    await addTask(a, 't1');
    const { id } = (await upload(a, 't1', 'bytes')).body;
    const push = await t.call('POST', '/api/v1/sync/push', {
      token: a.access,
      json: { mutations: [{ client_mutation_id: `rename-${id}`, entity_type: 'attachment', entity_id: id, op: 'upsert', base_version: 1, payload: { filename }, created_at: new Date().toISOString() }] },
    });
    expect(push.body.results[0].status).toBe(status);
    const download = await t.call('GET', `/files/${id}`, { token: a.access });
    expect(download.status).toBe(200);
    expect(download.headers.get('content-disposition')).toBe(`attachment; filename*=UTF-8''${encodeURIComponent(stored)}`);
    await t.restart();
    expect((await t.call('GET', `/files/${id}`, { token: a.access })).status).toBe(200);
  });

  it('refuses a body that is not a multipart form', async () => {
    expect((await t.call('POST', '/files/upload', { token: a.access, json: { task_id: 't1' } })).status).toBe(415);
  });
});

describe('announcements, health and releases', () => {
  it('answers health with the version and releases from the data folder only', async () => {
    expect((await t.call('GET', '/api/v1/healthz')).body).toEqual({ status: 'ok', version: expect.stringMatching(/^\d+\.\d+\.\d+/) });
    expect((await t.call('GET', '/api/v1/releases/latest?platform=windows')).status).toBe(404);
    writeFileSync(
      join(t.dataDir, 'releases.json'),
      JSON.stringify([
        { platform: 'windows', version_name: '0.2.9', download_url: 'https://downloads.example/0.2.9.exe', changelog: 'Fixes' },
        { platform: 'linux', version_name: '0.3.0', download_url: 'https://downloads.example/0.3.0.deb' },
        { platform: 'windows', version_name: '0.3.0', download_url: 'https://downloads.example/0.3.0.exe', changelog: 'New' },
      ]),
    );
    expect((await t.call('GET', '/api/v1/releases/latest?platform=windows')).body).toMatchObject({ version_name: '0.3.0', changelog: 'New' });
    expect((await t.call('GET', '/api/v1/releases/latest?platform=macos')).status).toBe(404);
  });

  it('shows active announcements within their window, on the sign-in configuration too', async () => {
    const admin = await t.user('root', { is_admin: true });
    const now = Date.now();
    const post = (body: Record<string, unknown>) =>
      t.call('POST', '/api/v1/admin/announcements', { token: admin.access, json: { title: 'T', message: 'M', level: 'info', starts_at: null, ends_at: null, is_active: true, dismissible: true, ...body } });
    const always = (await post({ title: 'Always' })).body;
    await post({ title: 'Later', starts_at: new Date(now + 3600_000).toISOString() });
    await post({ title: 'Ending', ends_at: new Date(now + 60_000).toISOString(), level: 'maintenance' });
    const off = (await post({ title: 'Off' })).body;
    await t.call('PATCH', `/api/v1/admin/announcements/${off.id}`, { token: admin.access, json: { is_active: false } });

    const titles = async () => (await t.call('GET', '/api/v1/announcements/active')).body.map((x: { title: string }) => x.title).sort();
    expect(await titles()).toEqual(['Always', 'Ending']);
    expect((await t.call('GET', '/api/v1/auth/config')).body.announcements.map((x: { title: string }) => x.title).sort()).toEqual(['Always', 'Ending']);
    await t.control('clock', { advance_ms: 2 * 3600_000 });
    expect(await titles()).toEqual(['Always', 'Later']);
    const renewed = (await t.call('POST', '/api/v1/auth/refresh', { json: { refresh_token: admin.refresh } })).body.access_token;
    expect((await t.call('DELETE', `/api/v1/admin/announcements/${always.id}`, { token: renewed })).status).toBe(204);
    expect(await titles()).toEqual(['Later']);
  });
});

describe('administration', () => {
  it('refuses non-administrators with a 403 that does not read as a suspension', async () => {
    for (const [method, path] of [
      ['GET', '/api/v1/admin/invites'],
      ['POST', '/api/v1/admin/invites'],
      ['GET', '/api/v1/admin/users'],
      ['PATCH', `/api/v1/admin/users/${a.id}`],
      ['GET', '/api/v1/admin/announcements'],
    ] as const) {
      const answer = await t.call(method, path, { token: a.access, json: method === 'GET' ? undefined : { is_admin: true } });
      expect(answer.status, path).toBe(403);
      expect(answer.body.detail).not.toMatch(/suspend|bann|disabled/i);
    }
    expect((await t.call('GET', '/api/v1/admin/users')).status).toBe(401);
  });

  it('creates and revokes invites and validates their fields', async () => {
    const admin = await t.user('root', { is_admin: true });
    const post = (json: Record<string, unknown>) => t.call('POST', '/api/v1/admin/invites', { token: admin.access, json });
    for (const json of [{ max_uses: 0 }, { max_uses: 1.5 }, { max_uses: '2' }, { max_uses: 1, expires_at: 'soon' }, { max_uses: 1, note: 'n'.repeat(201) }]) {
      expect((await post(json)).status, JSON.stringify(json)).toBe(422);
    }
    const invite = (await post({ max_uses: 3, expires_at: null, note: '  for Bob  ' })).body;
    expect(invite).toMatchObject({ code: expect.stringMatching(/^TOVIMAR-[A-Z0-9]{4}-[A-Z0-9]{4}$/), status: 'active', used_count: 0, max_uses: 3, expires_at: null, note: 'for Bob' });
    const revoked = await t.call('POST', `/api/v1/admin/invites/${invite.id}/revoke`, { token: admin.access });
    expect(revoked.body.status).toBe('revoked');
    expect((await t.call('POST', '/api/v1/admin/invites/unknown/revoke', { token: admin.access })).status).toBe(404);
  });

  it('changes one flag at a time and keeps an active administrator', async () => {
    const root = await t.user('root', { is_admin: true });
    const patch = (id: string, json: Record<string, unknown>) => t.call('PATCH', `/api/v1/admin/users/${id}`, { token: root.access, json });
    expect((await patch(a.id, { is_admin: true, is_active: true })).status).toBe(422);
    expect((await patch(a.id, { is_admin: 'yes' })).status).toBe(422);
    expect((await patch('nobody', { is_admin: true })).status).toBe(404);
    expect((await patch(root.id, { is_active: false })).status).toBe(409);
    expect((await patch(root.id, { is_admin: false })).status).toBe(409);

    expect((await patch(a.id, { is_admin: true })).body).toMatchObject({ id: a.id, is_admin: true, is_active: true, invited_by_code: null, created_at: expect.any(String) });
    // With a second active administrator the first may step down, but never disable themselves.
    expect((await patch(root.id, { is_admin: false })).body.is_admin).toBe(false);
    expect((await t.call('GET', '/api/v1/admin/users', { token: root.access })).body.detail).toBe('Administrator access required');
    const users = (await t.call('GET', '/api/v1/admin/users', { token: a.access })).body;
    expect(users.map((u: { username: string; is_admin: boolean }) => [u.username, u.is_admin])).toEqual([
      ['alice', true],
      ['root', false],
    ]);
  });

  it('validates announcements', async () => {
    const admin = await t.user('root', { is_admin: true });
    const base = { title: 'T', message: 'M', level: 'info', starts_at: null, ends_at: null, is_active: true, dismissible: true };
    for (const json of [
      { ...base, title: '  ' },
      { ...base, title: 't'.repeat(121) },
      { ...base, message: '' },
      { ...base, message: 'm'.repeat(1001) },
      { ...base, level: 'urgent' },
    ]) {
      expect((await t.call('POST', '/api/v1/admin/announcements', { token: admin.access, json })).status, JSON.stringify(json)).toBe(422);
    }
    const backwards = await t.call('POST', '/api/v1/admin/announcements', {
      token: admin.access,
      json: { ...base, starts_at: '2026-12-02T00:00:00Z', ends_at: '2026-12-01T00:00:00Z' },
    });
    expect([backwards.status, backwards.body.detail]).toEqual([400, 'ends_at must not be before starts_at']);
    const created = (await t.call('POST', '/api/v1/admin/announcements', { token: admin.access, json: { ...base, title: ' Hello ', dismissible: false } })).body;
    expect(created).toMatchObject({ title: 'Hello', is_active: true, dismissible: false });
    // An update may not turn the window round either; an equal start and end is a window.
    const edit = (json: Record<string, unknown>) => t.call('PATCH', `/api/v1/admin/announcements/${created.id}`, { token: admin.access, json });
    expect((await edit({ starts_at: '2026-12-02T00:00:00Z', ends_at: '2026-12-02T00:00:00Z' })).status).toBe(200);
    expect((await edit({ ends_at: '2026-12-01T23:59:59Z' })).status).toBe(400);
    const restored = (await edit({ starts_at: null, ends_at: null })).body;
    expect(restored).toMatchObject({ starts_at: null, ends_at: null });
    expect((await t.call('PATCH', `/api/v1/admin/announcements/${created.id}`, { token: admin.access, json: { is_active: 'no' } })).status).toBe(422);
    expect((await t.call('GET', '/api/v1/admin/announcements', { token: admin.access })).body).toEqual([restored]);
    expect((await t.call('DELETE', '/api/v1/admin/announcements/unknown', { token: admin.access })).status).toBe(404);
  });
});

describe('errors, faults and logging', () => {
  it.each([
    ['GET', '/api/v1/nothing-here', undefined, 404],
    ['POST', '/api/v1/auth/login', '{not json', 400],
    ['POST', '/api/v1/auth/login', '[1,2]', 422],
  ])('answers %s %s with JSON detail', async (method, path, body, status) => {
    const answer = await t.call(method, path, { body, headers: body ? { 'Content-Type': 'application/json' } : {} });
    expect(answer.status).toBe(status);
    expect(answer.body).toEqual({ detail: expect.any(String) });
  });

  const UPGRADE = 'Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n';
  it.each([
    ['GET http://[/ HTTP/1.1', 'a request'],
    ['GET http://a:99999/ HTTP/1.1', 'a request'],
    ['GET http://[/ HTTP/1.1', 'a live channel handshake'],
    ['GET http://a:99999/ws HTTP/1.1', 'a live channel handshake'],
  ])('answers "%s" as %s with 400 and keeps serving', async (requestLine, kind) => {
    const headers = kind === 'a request' ? '' : UPGRADE;
    const { connect } = await import('node:net');
    const socket = connect(t.server.port, '127.0.0.1');
    let answer = '';
    socket.on('data', (chunk) => (answer += chunk.toString()));
    const closed = new Promise((resolve) => socket.on('close', resolve));
    socket.write(`${requestLine}\r\nHost: 127.0.0.1\r\n${headers}\r\n`);
    await closed;
    expect(answer).toMatch(/^HTTP\/1\.1 400 /);
    expect(answer).toContain('{"detail":"The request address cannot be read"}');
    expect((await t.call('GET', '/api/v1/healthz')).status).toBe(200);
    expect(t.lines.join('\n')).toContain('(unreadable address) 400');
  });

  it('answers a scripted status for a path, then behaves normally again', async () => {
    await t.control('fault', { path: '/api/v1/sync/pull', status: 503, times: 2 });
    await t.control('fault', { path: '/api/v1/healthz', delay_ms: 5 });
    expect((await t.call('GET', '/api/v1/sync/pull?since_seq=0', { token: a.access })).status).toBe(503);
    expect((await t.call('GET', '/api/v1/sync/pull?since_seq=0', { token: a.access })).body).toEqual({ detail: 'Injected fault' });
    expect((await t.call('GET', '/api/v1/sync/pull?since_seq=0', { token: a.access })).status).toBe(200);
    expect((await t.call('GET', '/api/v1/healthz')).status).toBe(200);

    await t.control('fault', { path: '/ws', status: 503, times: 0 });
    const refused = await openSocket(t.server.url, a.access).then(() => 'open', (e: { status?: number }) => e.status);
    expect(refused).toBe(503);
    await t.control('reset');
    const socket = await openSocket(t.server.url, a.access);
    socket.ws.close();
  });

  it('logs method, path and status, never a token, a query or a body', async () => {
    await t.call('POST', '/api/v1/auth/login', { json: { identifier: 'alice', password: 'password123' } });
    await t.call('POST', '/api/v1/auth/refresh', { json: { refresh_token: a.refresh } });
    const socket = await openSocket(t.server.url, a.access);
    socket.ws.close();
    await t.call('GET', `/api/v1/sync/pull?since_seq=0`, { token: a.access });
    const log = t.lines.join('\n');
    expect(log).toContain('POST /api/v1/auth/login 200');
    expect(log).toContain('GET /ws 101');
    for (const secret of ['password123', a.refresh, a.access, 'token=', 'since_seq']) expect(log).not.toContain(secret);
  });

  it('has no test control interface unless started for tests', async () => {
    const plain = await startTestServer({ testControl: false });
    try {
      expect((await plain.control('config', { signup_mode: 'closed' })).status).toBe(404);
      expect((await plain.control('users', { username: 'x' })).status).toBe(404);
      expect((await plain.call('GET', '/api/v1/auth/config')).body.signup_mode).toBe('open');
    } finally {
      await plain.stop();
    }
  });
});
