// @vitest-environment node
// Preferences, profile and attachment uploads against the development planner server.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { PREFERENCES_UPDATED_EVENT } from './preferencesStore';
import { createApplication, eventually } from './testing/harness';
import { requestLog, signedInWindow, startTestServer, taskFields, type TestServer } from './testing/server';

let server: TestServer;

beforeAll(async () => {
  server = await startTestServer();
});

afterAll(async () => {
  await server?.close();
});

describe('preferences', () => {
  it('an offline change is kept locally and unsent, then sent once online', async () => {
    const user = await server.createUser();
    const window = await signedInWindow(createApplication(), server, user);
    const pendingKey = `tovimar-pending-preferences:${window.api.api.getWorkspaceKey()}`;
    window.setOnline(false);
    expect(await window.data.savePreferences({ theme: 'dark' })).toBe(`preferences:${user.user.id}`);
    expect(await window.local.db.userPreferences.get(user.user.id)).toMatchObject({ theme: 'dark', weekViewOpacity: 0.68 });
    expect(JSON.parse(window.localStorage.getItem(pendingKey)!)).toEqual({ theme: 'dark' });
    expect((await server.call<{ prefs_json: Record<string, unknown> }>(user, '/api/v1/preferences')).prefs_json.theme).not.toBe('dark');

    // Fetching the server's older copy meanwhile does not undo the unsent change on screen.
    window.setOnline(true);
    const reloaded = await window.data.reloadPreferences();
    expect(reloaded).toMatchObject({ theme: 'dark' });

    await window.data.flushPendingPreferences();
    expect((await server.call<{ prefs_json: Record<string, unknown> }>(user, '/api/v1/preferences')).prefs_json.theme).toBe('dark');
    expect(window.localStorage.getItem(pendingKey)).toBeNull();
  });

  it('a change made while the request is under way stays unsent', async () => {
    const user = await server.createUser();
    let pendingKey = '';
    let during: (() => void) | null = null;
    const log = requestLog();
    const window = await signedInWindow(createApplication(), server, user, {
      fetch: (input, init) => {
        if (init?.method === 'PATCH' && during) {
          during();
          during = null;
        }
        return log.fetch(input, init);
      },
    });
    pendingKey = `tovimar-pending-preferences:${window.api.api.getWorkspaceKey()}`;
    during = () => window.localStorage.setItem(pendingKey, JSON.stringify({ theme: 'light', weekColorMode: 'tag' }));
    await window.data.savePreferences({ theme: 'dark', weekColorMode: 'tag' });
    expect(JSON.parse(window.localStorage.getItem(pendingKey)!)).toEqual({ theme: 'light' });
    const patch = log.entries.find((entry) => entry.method === 'PATCH');
    expect(patch!.body).toEqual({ prefs_json: { theme: 'dark', weekColorMode: 'tag' } });
  });

  it('two saves in quick succession reach the server in order, the newer value last', async () => {
    const user = await server.createUser();
    let patches = 0;
    let releaseFirst: () => void = () => undefined;
    const firstHeld = new Promise<void>((resolve) => (releaseFirst = resolve));
    const log = requestLog();
    const window = await signedInWindow(createApplication(), server, user, {
      fetch: async (input, init) => {
        // The first request is slow: without one flush at a time the second would overtake it.
        if (init?.method === 'PATCH' && ++patches === 1) await firstHeld;
        return log.fetch(input, init);
      },
    });
    let announced = 0;
    window.events.addEventListener(PREFERENCES_UPDATED_EVENT, () => (announced += 1));
    const first = window.data.savePreferences({ theme: 'dark' });
    await eventually(() => patches === 1);
    const before = announced;
    const second = window.data.savePreferences({ theme: 'light' });
    // The second save announces its stored change just before it hands the change to the flush:
    // from then on a second request could only be waiting for the first.
    await eventually(() => announced > before);
    expect(patches).toBe(1);
    releaseFirst();
    await Promise.all([first, second]);
    const bodies = log.entries.filter((entry) => entry.method === 'PATCH').map((entry) => entry.body);
    expect(bodies).toEqual([{ prefs_json: { theme: 'dark' } }, { prefs_json: { theme: 'light' } }]);
    expect((await server.call<{ prefs_json: Record<string, unknown> }>(user, '/api/v1/preferences')).prefs_json.theme).toBe('light');
  });

  // Holds the next matching request until released: before it is sent, or after the server has
  // answered it.
  function heldRequest(when: 'before' | 'after', matches: (path: string, method: string) => boolean) {
    let armed = false;
    let answered: () => void = () => undefined;
    let release: () => void = () => undefined;
    const reached = new Promise<void>((resolve) => (answered = resolve));
    const released = new Promise<void>((resolve) => (release = resolve));
    return {
      arm: () => (armed = true),
      reached,
      release: () => release(),
      fetch: async (input: RequestInfo | URL, init?: RequestInit): Promise<Response> => {
        const path = new URL(String(input instanceof Request ? input.url : input)).pathname;
        const held = armed && matches(path, init?.method ?? 'GET');
        if (held) armed = false;
        if (held && when === 'before') {
          answered();
          await released;
        }
        const response = await globalThis.fetch(input, init);
        if (held && when === 'after') {
          answered();
          await released;
        }
        return response;
      },
    };
  }

  it('a fetch the server answered before a later save, arriving after that save, does not bring the older value back', async () => {
    const user = await server.createUser();
    const hold = heldRequest('after', (path, method) => path === '/api/v1/preferences' && method === 'GET');
    const window = await signedInWindow(createApplication(), server, user, { fetch: hold.fetch });
    await window.data.savePreferences({ theme: 'dark' });
    hold.arm();
    const reload = window.data.reloadPreferences();
    await hold.reached;
    await window.data.savePreferences({ theme: 'light' });
    hold.release();
    expect(await reload).toMatchObject({ theme: 'light' });
    expect(await window.local.db.userPreferences.get(user.user.id)).toMatchObject({ theme: 'light' });
  });

  it('an older copy pulled from the change log while a save is under way does not stay once the save is accepted', async () => {
    const user = await server.createUser();
    const hold = heldRequest('before', (path, method) => path === '/api/v1/preferences' && method === 'PATCH');
    const window = await signedInWindow(createApplication(), server, user, { fetch: hold.fetch });
    await window.data.savePreferences({ theme: 'dark' });
    hold.arm();
    const saving = window.data.savePreferences({ theme: 'light' });
    await hold.reached;
    // The change log's copy of the older value arrives while the new one is still unsent, and
    // replaces the local record.
    await window.sync.activeSyncEngine.pullDelta();
    expect(await window.local.db.userPreferences.get(user.user.id)).toMatchObject({ theme: 'dark' });
    hold.release();
    await saving;
    expect(await window.local.db.userPreferences.get(user.user.id)).toMatchObject({ theme: 'light' });
    expect(await window.data.reloadPreferences()).toMatchObject({ theme: 'light' });
  });

  it('a save’s answer that repeats only the sent keys leaves the other local values in place', async () => {
    const user = await server.createUser();
    const window = await signedInWindow(createApplication(), server, user, {
      fetch: async (input, init) => {
        const response = await globalThis.fetch(input, init);
        if (init?.method !== 'PATCH') return response;
        const sent = Object.keys((JSON.parse(String(init.body)) as { prefs_json: Record<string, unknown> }).prefs_json);
        const answer = (await response.json()) as { prefs_json: Record<string, unknown>; version: number };
        const prefs = Object.fromEntries(Object.entries(answer.prefs_json).filter(([key]) => sent.includes(key)));
        return new Response(JSON.stringify({ ...answer, prefs_json: prefs }), { status: response.status, headers: { 'content-type': 'application/json' } });
      },
    });
    await window.data.savePreferences({ theme: 'dark' });
    await window.data.savePreferences({ weekColorMode: 'list' });
    expect(await window.local.db.userPreferences.get(user.user.id)).toMatchObject({ theme: 'dark', weekColorMode: 'list', version: 2 });
  });

  it('signed out, writes fail with the sign-in texts and change nothing', async () => {
    const window = await signedInWindow(createApplication(), server, await server.createUser());
    window.api.api.setTokens(null);
    await expect(window.data.savePreferences({ theme: 'dark' })).rejects.toThrow('Sign in to update preferences.');
    await expect(window.data.saveProfile({ nickname: 'x' })).rejects.toThrow('Sign in to update your profile.');
    await expect(window.data.upsertEntity('task', 't', { title: 'x' })).rejects.toThrow('Sign in to sync your data.');
    await expect(window.data.deleteEntity('task', 't')).rejects.toThrow('Sign in to sync your data.');
    expect(await window.local.db.outbox.count()).toBe(0);
  });
});

describe('profile', () => {
  it('saves changed fields in snake case and takes the server’s answer', async () => {
    const user = await server.createUser();
    const log = requestLog();
    const window = await signedInWindow(createApplication(), server, user, { fetch: log.fetch });
    const loaded = await window.data.loadProfile();
    expect(loaded).toMatchObject({ id: user.user.id, deletedAt: null });
    const saved = await window.data.saveProfile({ nickname: 'Ada', avatarFileId: null });
    expect(log.entries.at(-1)).toMatchObject({ path: '/api/v1/me', method: 'PATCH', body: { nickname: 'Ada', avatar_file_id: null } });
    expect(saved).toMatchObject({ id: user.user.id, nickname: 'Ada', avatarFileId: null });
    expect(saved.version).toBeGreaterThanOrEqual(loaded!.version);
    expect(await window.local.db.userProfiles.get(user.user.id)).toEqual(saved);
  });
});

describe('attachment uploads', () => {
  it('waits for its task to reach the server, uploads once, and removes the record when the attachment arrived', async () => {
    const user = await server.createUser();
    const log = requestLog();
    const window = await signedInWindow(createApplication(), server, user, { fetch: log.fetch });
    const engine = window.sync.activeSyncEngine;
    const database = window.local.db;
    await database.tasks.put({ id: 'local-only', userId: user.user.id, version: 0, title: 'x' } as never);
    await database.taskAttachmentUploads.add({
      id: 'u1',
      userId: user.user.id,
      taskId: 'local-only',
      file: new Blob(['hello'], { type: 'text/plain' }),
      filename: 'hello.txt',
      createdAt: new Date(0).toISOString(),
    });
    // The first pass finds the task never acknowledged and waits. (Had it uploaded, the server
    // would have refused a file for an unknown task and the later pass would upload again.)
    const stop = window.uploads.startAttachmentUploadQueue(database, window.api.api, engine, user.user.id);

    await window.data.upsertEntity('task', 'local-only', taskFields('with a file'));
    await eventually(async () => ((await database.tasks.get('local-only'))?.version ?? 0) > 0, 5000, 'the task to be acknowledged');
    window.setOnline(true);
    await eventually(async () => (await database.taskAttachmentUploads.get('u1')) === undefined, 5000, 'the upload');
    stop();
    expect(log.count('/files/upload')).toBe(1);
    expect(log.count('/api/v1/sync/snapshot')).toBeGreaterThan(0);
    const attachments = await database.attachments.where('taskId').equals('local-only').toArray();
    expect(attachments).toHaveLength(1);
    expect(attachments[0]).toMatchObject({ filename: 'hello.txt', sizeBytes: 5 });
  });
});
