import { spawn, type ChildProcess } from 'node:child_process';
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

export async function startTestServer(options: { testControl?: boolean; dataDir?: string; liveSocketsTotal?: number } = {}): Promise<TestServer> {
  const dataDir = options.dataDir ?? mkdtempSync(join(tmpdir(), 'tovimar-devserver-'));
  const lines: string[] = [];
  const start = () =>
    startDevServer({ port: 0, dataDir, testControl: options.testControl ?? true, liveSocketsTotal: options.liveSocketsTotal, log: (line) => lines.push(line) });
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

const ROOT = join(import.meta.dirname, '..');
const TSX_LOADER = join(ROOT, 'node_modules/tsx/dist/loader.mjs');

export interface ServerProcess {
  child: ChildProcess;
  /** Everything it printed so far, standard output and error. */
  output(): string;
  /** Its address once it says it listens; rejects when it ends first. */
  ready: Promise<string>;
  /** Its exit code (or signal name) once it has ended. */
  exited: Promise<number | string>;
  /** Sends the signal to the server itself and waits until it has ended. */
  stop(signal?: NodeJS.Signals): Promise<number | string>;
}

/**
 * Runs `devserver/main.ts` as its own process. Node loads the TypeScript through tsx's loader, so
 * the child's process id is the server's own and a signal reaches the server, not a wrapper.
 * With `fileBlocks`, the files it writes may grow to that many 512-byte blocks (a full disk).
 */
export function spawnServerProcess(args: string[], options: { fileBlocks?: number } = {}): ServerProcess {
  const command = [process.execPath, '--import', TSX_LOADER, 'devserver/main.ts', ...args];
  const child = options.fileBlocks
    ? spawn('sh', ['-c', `ulimit -f ${options.fileBlocks}; exec "$@"`, 'sh', ...command], { cwd: ROOT })
    : spawn(command[0] as string, command.slice(1), { cwd: ROOT });
  let text = '';
  const exited = new Promise<number | string>((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal ?? -1)));
  const ready = new Promise<string>((resolve, reject) => {
    const take = (chunk: Buffer) => {
      text += chunk.toString();
      const match = /^Tovimar development planner server listening on (http:\S+)$/m.exec(text);
      if (match) resolve(match[1] as string);
    };
    child.stdout.on('data', take);
    child.stderr.on('data', take);
    void exited.then((code) => reject(new Error(`exited with ${code}: ${text}`)));
  });
  ready.catch(() => undefined);
  return {
    child,
    output: () => text,
    ready,
    exited,
    async stop(signal = 'SIGTERM') {
      if (child.exitCode === null && child.signalCode === null) child.kill(signal);
      return exited;
    },
  };
}
