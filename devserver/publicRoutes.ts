import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { DevContext } from './context';
import { HttpError, isObject, sendJson, type Json } from './http';
import type { Route } from './routes';
import type { AnnouncementRecord } from './store';

export function publicAnnouncement(a: AnnouncementRecord): Json {
  return { id: a.id, title: a.title, message: a.message, level: a.level, dismissible: a.dismissible, starts_at: a.starts_at, ends_at: a.ends_at };
}

/** Announcements switched on whose time window holds now. */
export function activeAnnouncements(ctx: DevContext): Json[] {
  const now = ctx.now();
  return ctx.store.state.announcements
    .filter((a) => a.is_active && (!a.starts_at || Date.parse(a.starts_at) <= now) && (!a.ends_at || Date.parse(a.ends_at) > now))
    .map(publicAnnouncement);
}

/** The newest configured release of a platform, from `<data>/releases.json`. */
function latestRelease(ctx: DevContext, platform: string): Json | undefined {
  const path = join(ctx.store.dataDir, 'releases.json');
  if (!existsSync(path)) return undefined;
  let list: unknown;
  try {
    list = JSON.parse(readFileSync(path, 'utf8'));
  } catch {
    throw new HttpError(500, 'releases.json is not valid JSON');
  }
  if (!Array.isArray(list)) throw new HttpError(500, 'releases.json must hold an array of releases');
  const matching = list.filter((r): r is Json => isObject(r) && r.platform === platform);
  return matching[matching.length - 1];
}

/** What anyone may ask without signing in. */
export const publicRoutes: Route[] = [
  { method: 'GET', path: '/api/v1/healthz', handle: ({ ctx, res }) => sendJson(res, 200, { status: 'ok', version: ctx.version }) },
  { method: 'GET', path: '/api/v1/announcements/active', handle: ({ ctx, res }) => sendJson(res, 200, activeAnnouncements(ctx)) },
  {
    method: 'GET',
    path: '/api/v1/releases/latest',
    handle: ({ ctx, res, url }) => {
      const platform = url.searchParams.get('platform') ?? '';
      if (!platform) throw new HttpError(422, 'platform is required');
      const release = latestRelease(ctx, platform);
      if (!release) throw new HttpError(404, 'No release for this platform');
      sendJson(res, 200, release);
    },
  },
];
