// Test support: the development planner server started in-process on a free port, with its
// test-control interface, and signed-in simulated windows.

import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startDevServer } from '../../../devserver/server';
import { openWindow, type Application, type TestWindow, type WindowOptions } from './harness';

export interface TestUser {
  user: { id: string; [key: string]: unknown };
  access_token: string;
  refresh_token: string;
  session_id: string;
}

export interface TestServer {
  url: string;
  control<T = Record<string, unknown>>(path: string, body?: unknown): Promise<T>;
  createUser(username?: string): Promise<TestUser>;
  /** A further sign-in of an existing user (another device). */
  signIn(user: TestUser): Promise<TestUser>;
  /** A request as another device of the user would make it. */
  call<T = Record<string, unknown>>(user: TestUser, path: string, init?: { method?: string; json?: unknown }): Promise<T>;
  close(): Promise<void>;
}

let users = 0;

export async function startTestServer(): Promise<TestServer> {
  const dataDir = await mkdtemp(join(tmpdir(), 'tovimar-data-'));
  const server = await startDevServer({ port: 0, host: '127.0.0.1', dataDir, testControl: true });
  const control = async <T,>(path: string, body: unknown = {}): Promise<T> => {
    const response = await fetch(`${server.url}/__test__/${path}`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`test control ${path} failed: ${response.status} ${await response.text()}`);
    const text = await response.text();
    return (text ? JSON.parse(text) : {}) as T;
  };
  return {
    url: server.url,
    control,
    createUser: (username) => {
      users += 1;
      return control<TestUser>('users', { username: username ?? `user${users}${Date.now()}` });
    },
    signIn: async (user) => {
      const response = await fetch(`${server.url}/api/v1/auth/login`, {
        method: 'POST',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify({
          identifier: user.user.username,
          password: 'password123',
          device_name: 'test device',
          platform: 'linux',
          client_id: crypto.randomUUID(),
        }),
      });
      if (!response.ok) throw new Error(`sign-in failed: ${response.status} ${await response.text()}`);
      return (await response.json()) as TestUser;
    },
    call: async <T,>(user: TestUser, path: string, init: { method?: string; json?: unknown } = {}): Promise<T> => {
      const response = await fetch(`${server.url}${path}`, {
        method: init.method ?? (init.json === undefined ? 'GET' : 'POST'),
        headers: { authorization: `Bearer ${user.access_token}`, 'content-type': 'application/json' },
        body: init.json === undefined ? undefined : JSON.stringify(init.json),
      });
      const text = await response.text();
      if (!response.ok) throw new Error(`${path} failed: ${response.status} ${text}`);
      return (text ? JSON.parse(text) : {}) as T;
    },
    close: async () => {
      await server.close();
      await rm(dataDir, { recursive: true, force: true });
    },
  };
}

/** Opens a window of the application and signs it in as the user (the first window of a session). */
export async function signedInWindow(
  app: Application,
  server: TestServer,
  user: TestUser,
  options: WindowOptions = {},
): Promise<TestWindow> {
  const window = await openWindow(app, options);
  window.api.api.setBaseUrl(server.url);
  window.api.api.setTokens({ accessToken: user.access_token, refreshToken: user.refresh_token, userId: user.user.id });
  return window;
}

/** Records the server requests of a window (path, method, parsed JSON body). */
export function requestLog(): {
  fetch: (input: RequestInfo | URL, init?: RequestInit) => Promise<Response>;
  entries: { path: string; method: string; body: unknown }[];
  count(path: string): number;
} {
  const entries: { path: string; method: string; body: unknown }[] = [];
  return {
    entries,
    fetch: (input, init) => {
      const url = new URL(String(input instanceof Request ? input.url : input));
      let body: unknown;
      if (typeof init?.body === 'string') {
        try {
          body = JSON.parse(init.body);
        } catch {
          body = init.body;
        }
      }
      entries.push({ path: url.pathname, method: init?.method ?? 'GET', body });
      return globalThis.fetch(input, init);
    },
    count: (path) => entries.filter((entry) => entry.path === path).length,
  };
}

/** The fields of a new task as the views create it, with the given ones laid over them. */
export function taskFields(title: string, extra: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    title,
    content: null,
    projectId: null,
    priority: 0,
    tagIds: [],
    sortOrder: 1,
    status: 'todo',
    completedAt: null,
    isAllDay: false,
    startAt: null,
    endAt: null,
    dueAt: null,
    timezone: 'UTC',
    rrule: null,
    reminderOffsets: [],
    ...extra,
  };
}
