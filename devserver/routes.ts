import type { IncomingMessage, ServerResponse } from 'node:http';
import type { DevContext } from './context';
import { HttpError, pathId } from './http';

/** One request as a handler sees it; `params` holds the decoded `:name` parts of the path. */
export interface Call {
  ctx: DevContext;
  req: IncomingMessage;
  res: ServerResponse;
  url: URL;
  params: Record<string, string>;
}

export type Handler<Extra = unknown> = (call: Call & Extra) => Promise<void> | void;

/**
 * One row of a route table: a method ("*" for any) and a path pattern whose `:name` parts match
 * one path segment each, with a short handler.
 */
export interface Route<Extra = unknown> {
  method: string;
  path: string;
  handle: Handler<Extra>;
}

interface Compiled<Extra> {
  method: string;
  pattern: RegExp;
  names: string[];
  handle: Handler<Extra>;
}

/** Finds the route of a request: the first row whose method and pattern match. */
export class RouteTable<Extra = unknown> {
  private readonly rows: Compiled<Extra>[];

  constructor(routes: readonly Route<Extra>[]) {
    this.rows = routes.map((route) => {
      const names: string[] = [];
      const source = route.path
        .split('/')
        .map((part) => {
          if (!part.startsWith(':')) return part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
          names.push(part.slice(1));
          return '([^/]+)';
        })
        .join('/');
      return { method: route.method, pattern: new RegExp(`^${source}$`), names, handle: route.handle };
    });
  }

  /** The handler and path parameters of a request, or nothing when no row matches. */
  find(method: string, path: string): { handle: Handler<Extra>; params: Record<string, string> } | undefined {
    for (const row of this.rows) {
      if (row.method !== '*' && row.method !== method) continue;
      const match = row.pattern.exec(path);
      if (!match) continue;
      const params: Record<string, string> = {};
      row.names.forEach((name, i) => (params[name] = pathId(match[i + 1] as string)));
      return { handle: row.handle, params };
    }
    return undefined;
  }
}

/** A part of the server that answers some requests; false when the request is not its own. */
export type Dispatch = (call: Omit<Call, 'params'>) => Promise<boolean>;

/** Dispatches to a table of full paths; requests it has no row for go on to the next part. */
export function table(routes: readonly Route[]): Dispatch {
  const rows = new RouteTable(routes);
  return async (call) => {
    const found = rows.find(call.req.method ?? 'GET', call.url.pathname);
    if (!found) return false;
    await found.handle({ ...call, params: found.params });
    return true;
  };
}

/**
 * Dispatches every path under `prefix` (and the prefix itself): `enter` runs first (for a check
 * that covers the whole area, such as a sign-in) and gives what the handlers get besides the
 * call; the table holds paths below the prefix. An unknown path there answers 404.
 */
export function mount<Extra>(prefix: string, enter: (call: Omit<Call, 'params'>) => Extra | Promise<Extra>, routes: readonly Route<Extra>[]): Dispatch {
  const rows = new RouteTable(routes);
  return async (call) => {
    const path = call.url.pathname;
    if (path !== prefix && !path.startsWith(`${prefix}/`)) return false;
    const extra = await enter(call);
    const found = rows.find(call.req.method ?? 'GET', path.slice(prefix.length));
    if (!found) throw new HttpError(404, 'Not found');
    await found.handle({ ...call, ...extra, params: found.params });
    return true;
  };
}
