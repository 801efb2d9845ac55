import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { WebSocket } from 'ws';
import { startDevServer, type DevServer } from './server';

/** Helpers for tests that run the server in-process on a free port with a fresh data folder. */
export interface Answer {
  status: number;
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  body: any;
  headers: Headers;
}

export interface TestServer {
  server: DevServer;
  dataDir: string;
  lines: string[];
  call(method: string, path: string, options?: { token?: string; json?: unknown; body?: BodyInit; headers?: Record<string, string> }): Promise<Answer>;
  control(path: string, json?: unknown): Promise<Answer>;
  user(name: string, extra?: Record<string, unknown>): Promise<TestUser>;
  restart(): Promise<void>;
  stop(): Promise<void>;
}

export interface TestUser {
  id: string;
  access: string;
  refresh: string;
  sessionId: string;
}

export async function startTestServer(options: { testControl?: boolean; dataDir?: string } = {}): Promise<TestServer> {
  const dataDir = options.dataDir ?? mkdtempSync(join(tmpdir(), 'tovimar-devserver-'));
  const lines: string[] = [];
  const start = () => startDevServer({ port: 0, dataDir, testControl: options.testControl ?? true, log: (line) => lines.push(line) });
  let server = await start();

  const t: TestServer = {
    get server() {
      return server;
    },
    dataDir,
    lines,
    async call(method, path, opts = {}) {
      const headers: Record<string, string> = { ...opts.headers };
      if (opts.token) headers.Authorization = `Bearer ${opts.token}`;
      let body = opts.body;
      if (opts.json !== undefined) {
        headers['Content-Type'] = 'application/json';
        body = JSON.stringify(opts.json);
      }
      const response = await fetch(server.url + path, { method, headers, body, redirect: 'manual' });
      const text = await response.text();
      const type = response.headers.get('content-type') ?? '';
      return { status: response.status, body: type.includes('json') && text ? JSON.parse(text) : text, headers: response.headers };
    },
    control(path, json = {}) {
      return t.call(path.startsWith('GET ') ? 'GET' : 'POST', `/__test__/${path.replace(/^GET /, '')}`, path.startsWith('GET ') ? {} : { json });
    },
    async user(name, extra = {}) {
      const answer = await t.control('users', { username: name, ...extra });
      if (answer.status !== 201) throw new Error(`could not create ${name}: ${JSON.stringify(answer.body)}`);
      return { id: answer.body.user.id, access: answer.body.access_token, refresh: answer.body.refresh_token, sessionId: answer.body.session_id };
    },
    async restart() {
      await server.close();
      server = await start();
    },
    async stop() {
      await server.close();
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
  return t;
}

export function claimsOf(token: string): Record<string, unknown> {
  return JSON.parse(Buffer.from(token.split('.')[1] ?? '', 'base64url').toString('utf8')) as Record<string, unknown>;
}

export interface TestSocket {
  ws: WebSocket;
  /** The next JSON message of the given type (earlier ones of other types are skipped). */
  next(type: string): Promise<Record<string, unknown>>;
  texts: string[];
  closed: Promise<{ code: number; reason: string }>;
}

/** Opens the live channel; resolves once open, or rejects with the refused handshake's status. */
export function openSocket(url: string, token: string): Promise<TestSocket> {
  const ws = new WebSocket(`${url.replace(/^http/, 'ws')}/ws?token=${encodeURIComponent(token)}`);
  const messages: Record<string, unknown>[] = [];
  const texts: string[] = [];
  const waiters: { type: string; resolve: (m: Record<string, unknown>) => void }[] = [];
  ws.on('message', (data) => {
    const text = data.toString();
    texts.push(text);
    let message: Record<string, unknown>;
    try {
      message = JSON.parse(text) as Record<string, unknown>;
    } catch {
      return;
    }
    const waiter = waiters.findIndex((w) => w.type === message.type);
    if (waiter >= 0) waiters.splice(waiter, 1)[0]?.resolve(message);
    else messages.push(message);
  });
  const closed = new Promise<{ code: number; reason: string }>((resolve) => ws.on('close', (code, reason) => resolve({ code, reason: reason.toString() })));
  return new Promise((resolve, reject) => {
    ws.on('unexpected-response', (_req, res) => reject(Object.assign(new Error(`handshake refused: ${res.statusCode}`), { status: res.statusCode })));
    ws.on('error', reject);
    ws.on('open', () =>
      resolve({
        ws,
        texts,
        closed,
        next(type) {
          const index = messages.findIndex((m) => m.type === type);
          if (index >= 0) return Promise.resolve(messages.splice(index, 1)[0] as Record<string, unknown>);
          return new Promise((r) => waiters.push({ type, resolve: r }));
        },
      }),
    );
  });
}
