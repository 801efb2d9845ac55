import { createServer, STATUS_CODES, type IncomingMessage, type ServerResponse } from 'node:http';
import { readFileSync } from 'node:fs';
import type { Duplex } from 'node:stream';
import { setTimeout as sleep } from 'node:timers/promises';
import { WebSocketServer } from 'ws';
import { adminRoutes } from './adminRoutes';
import { authRoutes } from './authRoutes';
import { calendarRoutes, loggablePath } from './calendarRoutes';
import { DevContext, type Fault } from './context';
import { lockDataFolder, type FolderLock } from './folderLock';
import { dataRoutes } from './dataRoutes';
import { HttpError, sendError, sendJson } from './http';
import { publicRoutes } from './publicRoutes';
import { table, type Dispatch } from './routes';
import { Store, type Settings } from './store';
import { testControlRoutes } from './testControl';
import { loadSecret } from './tokens';

export interface DevServerOptions {
  port?: number;
  host?: string;
  dataDir: string;
  testControl?: boolean;
  /** Sign-in and sign-up modes to keep from this start on (they stay in the data folder). */
  accountModes?: Partial<Pick<Settings, 'auth_mode' | 'signup_mode'>>;
  /** Live channels held open in all (default 1024); past it a handshake answers 503. */
  liveSocketsTotal?: number;
  /** Receives one line per request and the operator messages; without it requests are not logged. */
  log?: (line: string) => void;
}

export interface DevServer {
  url: string;
  port: number;
  close(): Promise<void>;
}

function serverVersion(): string {
  try {
    const pkg = JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8')) as { version?: unknown };
    return typeof pkg.version === 'string' ? pkg.version : '0.0.0';
  } catch {
    return '0.0.0';
  }
}

/** Takes the next scripted fault for a request, if one matches its path and method. */
function takeFault(ctx: DevContext, method: string, path: string): Fault | undefined {
  const index = ctx.faults.findIndex((f) => f.path === path && (f.method === undefined || f.method === method));
  const fault = ctx.faults[index];
  if (!fault) return undefined;
  if (fault.remaining > 0) {
    fault.remaining -= 1;
    if (fault.remaining === 0) ctx.faults.splice(index, 1);
  }
  return fault;
}

/** The address of a request, or nothing when its target is not one (`http://[/`, a port past 65535). */
function requestUrl(req: IncomingMessage): URL | undefined {
  try {
    return new URL(req.url ?? '/', 'http://devserver.invalid');
  } catch {
    return undefined;
  }
}

const BAD_ADDRESS = { detail: 'The request address cannot be read' };
const TOO_MANY_SOCKETS = { detail: 'The server holds as many live connections as it takes; try again later' };

/** Every part of the server in the order it is asked; new areas add their table here. */
const DISPATCH: Dispatch[] = [table([...publicRoutes, ...authRoutes, ...dataRoutes, ...calendarRoutes]), adminRoutes];

function refuseUpgrade(socket: Duplex, status: number, body: unknown): void {
  const text = JSON.stringify(body);
  socket.end(
    `HTTP/1.1 ${status} ${STATUS_CODES[status] ?? 'Error'}\r\nContent-Type: application/json\r\nContent-Length: ${Buffer.byteLength(text)}\r\nConnection: close\r\n\r\n${text}`,
  );
}

export async function startDevServer(options: DevServerOptions): Promise<DevServer> {
  const lock = await lockDataFolder(options.dataDir);
  let store: Store;
  try {
    store = new Store(options.dataDir, { notice: options.log });
  } catch (error) {
    await lock.release();
    throw error;
  }
  try {
    if (options.accountModes) {
      store.state.settings = { ...store.state.settings, ...options.accountModes };
      store.save();
    }
    return await serve(options, store, lock);
  } catch (error) {
    store.close();
    await lock.release();
    throw error;
  }
}

async function serve(options: DevServerOptions, store: Store, lock: FolderLock): Promise<DevServer> {
  const ctx = new DevContext({
    store,
    secret: loadSecret(options.dataDir),
    testControl: options.testControl === true,
    version: serverVersion(),
    log: options.log,
    liveSocketsTotal: options.liveSocketsTotal,
  });

  async function route(req: IncomingMessage, res: ServerResponse, url: URL): Promise<void> {
    if (await testControlRoutes({ ctx, req, res, url })) return;
    const fault = takeFault(ctx, req.method ?? 'GET', url.pathname);
    if (fault) {
      if (fault.delayMs > 0) await sleep(fault.delayMs);
      if (fault.status !== undefined) {
        req.resume();
        sendJson(res, fault.status, fault.body);
        return;
      }
    }
    for (const dispatch of DISPATCH) {
      if (await dispatch({ ctx, req, res, url })) return;
    }
    throw new HttpError(404, 'Not found');
  }

  const server = createServer((req, res) => {
    const started = performance.now();
    const url = requestUrl(req);
    res.on('finish', () => {
      // Method and path only: the query may hold a token and bodies hold passwords; a feed's
      // path is its secret.
      ctx.log?.(`${req.method} ${url ? loggablePath(url.pathname) : '(unreadable address)'} ${res.statusCode} ${Math.round(performance.now() - started)} ms`);
    });
    if (!url) {
      req.resume();
      sendJson(res, 400, BAD_ADDRESS, { Connection: 'close' });
      return;
    }
    route(req, res, url).catch((error: unknown) => {
      if (res.headersSent) {
        res.destroy();
        return;
      }
      if (error instanceof HttpError) {
        sendError(res, error);
      } else {
        ctx.notice(`Tovimar development planner server: ${req.method} ${url.pathname} failed: ${error instanceof Error ? error.message : String(error)}`);
        sendJson(res, 500, { detail: 'Internal server error' });
      }
    });
  });

  const wss = new WebSocketServer({ noServer: true, maxPayload: 64 * 1024 });
  server.on('upgrade', (req: IncomingMessage, socket: Duplex, head: Buffer) => {
    socket.on('error', () => socket.destroy());
    const url = requestUrl(req);
    if (!url) {
      ctx.log?.('GET (unreadable address) 400 (WebSocket)');
      refuseUpgrade(socket, 400, BAD_ADDRESS);
      return;
    }
    const log = (status: number) => ctx.log?.(`GET ${url.pathname} ${status} (WebSocket)`);
    void (async () => {
      if (url.pathname !== '/ws') {
        log(404);
        refuseUpgrade(socket, 404, { detail: 'Not found' });
        return;
      }
      const fault = takeFault(ctx, 'GET', '/ws');
      if (fault?.delayMs) await sleep(fault.delayMs);
      if (fault?.status !== undefined) {
        log(fault.status);
        refuseUpgrade(socket, fault.status, fault.body);
        return;
      }
      let principal;
      try {
        principal = ctx.sessionFromAccessToken(url.searchParams.get('token') ?? '');
      } catch (error) {
        const status = error instanceof HttpError ? error.status : 500;
        log(status);
        refuseUpgrade(socket, status, { detail: error instanceof HttpError ? error.detail : 'Internal server error' });
        return;
      }
      const { user, session } = principal;
      if (ctx.hub.full) {
        log(503);
        refuseUpgrade(socket, 503, TOO_MANY_SOCKETS);
        return;
      }
      wss.handleUpgrade(req, socket, head, (ws) => {
        // Another handshake may have taken the last place while this one was upgraded.
        if (ctx.hub.full) {
          log(503);
          ws.close(1013, TOO_MANY_SOCKETS.detail);
          return;
        }
        log(101);
        ctx.hub.add(user.id, { ws, sessionId: session.id });
        ws.on('error', () => ws.terminate());
        ws.on('message', (data, isBinary) => {
          if (!isBinary && data.toString() === 'ping') ws.send('pong');
        });
      });
    })().catch((error: unknown) => {
      ctx.notice(`Tovimar development planner server: the live channel handshake failed: ${error instanceof Error ? error.message : String(error)}`);
      socket.destroy();
    });
  });

  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port ?? 1420, options.host ?? '127.0.0.1', () => {
      server.off('error', reject);
      resolve();
    });
  });
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : (options.port ?? 1420);
  const host = options.host ?? '127.0.0.1';
  const url = `http://${host.includes(':') ? `[${host}]` : host}:${port}`;
  ctx.baseUrl = url;

  return {
    url,
    port,
    close: async () => {
      ctx.hub.closeAll();
      wss.close();
      await new Promise<void>((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      });
      store.close();
      await lock.release();
    },
  };
}
