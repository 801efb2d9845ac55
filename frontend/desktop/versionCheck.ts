// Client, server and latest public versions compared into one state, and the hint that the
// main window shows for it.
//
// Inside the shell the public release feeds are refused by the content security policy (it
// admits neither feed's host), so there the latest release stays unknown and the check is
// "offline"; the states that need it arise only where the feeds answer.

import releaseConfig from '../../config/release-hosts.json';
import { api } from '../data/apiClient';
import { platform } from '../ground/platform';
import { translate } from '../i18n';
import { clientVersion, compareVersions } from './appRelease';

export const legacyServerVersion = '0.1.10';
export const serverUpgradeCommand = 'git pull && docker compose up -d --build';
export const LATEST_RELEASE_CACHE_KEY = 'tovimar-latest-release-cache';
export const VERSION_HINT_DISMISSED_KEY = 'tovimar-version-hint-dismissed';
export const releaseCacheLifetimeMs = 86_400_000;
export const feedTimeoutMs = 6000;

export type ReleaseSource = 'github' | 'gitee';

interface ReleaseFeed {
  source: string;
  latest: string;
  tagPage: string;
  overview: string;
}

export const releaseFeeds: ReleaseFeed[] = releaseConfig.publicReleaseFeeds;

export interface PublicRelease {
  version: string;
  url: string;
  notes: string;
  source: ReleaseSource;
}

export type VersionState = 'server-upgrade' | 'client-ahead' | 'client-upgrade' | 'up-to-date' | 'unknown';

export interface VersionCheckResult {
  state: VersionState;
  client: string;
  server: string | null;
  legacy: boolean;
  latest: PublicRelease | null;
  offline: boolean;
}

export interface VersionHint {
  state: VersionState;
  id: string;
  tone: 'warn' | 'info';
  copyCommand: string | null;
  message: string;
  linkLabel: string | null;
  linkUrl: string | null;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The trimmed text without one leading "v" when it begins with dotted digits; else nothing. */
export function parseVersion(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const text = value.trim().replace(/^[vV]/, '');
  return /^\d+(\.\d+)*/.test(text) ? text : null;
}

/** The state of client `c`, server `s` and latest public release `l`. */
export function versionState(c: string, s: string | null, l: string | null, legacy: boolean): VersionState {
  if (s !== null) {
    if (l !== null && compareVersions(l, s) > 0) return 'server-upgrade';
    if (compareVersions(c, s) > 0) return 'client-ahead';
    if (compareVersions(c, s) < 0) return 'client-upgrade';
    return 'up-to-date';
  }
  if (legacy) {
    if (l !== null && compareVersions(l, legacyServerVersion) >= 0) return 'server-upgrade';
    if (compareVersions(c, legacyServerVersion) >= 0) return 'client-ahead';
    return 'unknown';
  }
  return 'unknown';
}

export type UnauthenticatedRequest = (path: string) => Promise<unknown>;

const serverRequest: UnauthenticatedRequest = (path) => api.request(path, { auth: false, cache: 'no-store' });

/** The server's version from its health answer, else from its sign-in configuration. */
export async function fetchServerVersion(
  request: UnauthenticatedRequest = serverRequest,
): Promise<{ version: string | null; legacy: boolean }> {
  let legacy = false;
  for (const path of ['/api/v1/healthz', '/api/v1/auth/config']) {
    let answer: unknown;
    try {
      answer = await request(path);
    } catch {
      continue;
    }
    if (!isRecord(answer)) continue;
    const version = parseVersion(answer.version);
    if (version !== null) return { version, legacy: false };
    legacy = true;
  }
  return { version: null, legacy };
}

function readCache(now: number): PublicRelease | null {
  try {
    const raw = platform().localStorage()?.getItem(LATEST_RELEASE_CACHE_KEY);
    if (!raw) return null;
    const cache: unknown = JSON.parse(raw);
    if (!isRecord(cache) || !isRecord(cache.release) || typeof cache.checkedAt !== 'number') return null;
    if (parseVersion(cache.release.version) === null) return null;
    const age = now - cache.checkedAt;
    if (!(age >= 0 && age < releaseCacheLifetimeMs)) return null;
    return cache.release as unknown as PublicRelease;
  } catch {
    return null;
  }
}

async function askFeed(feed: ReleaseFeed, index: number): Promise<PublicRelease | null> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), feedTimeoutMs);
  try {
    const response = await platform().fetch(feed.latest, {
      cache: 'no-store',
      headers: { Accept: 'application/json' },
      signal: controller.signal,
    });
    if (response.status < 200 || response.status > 299) return null;
    const body: unknown = await response.json();
    if (!isRecord(body) || typeof body.tag_name !== 'string') return null;
    const version = parseVersion(body.tag_name);
    if (version === null) return null;
    const tagPage = feed.tagPage + encodeURIComponent(body.tag_name);
    const url =
      index === 0 && typeof body.html_url === 'string' && body.html_url.startsWith('https://') ? body.html_url : tagPage;
    return { version, url, notes: typeof body.body === 'string' ? body.body : '', source: index === 0 ? 'github' : 'gitee' };
  } catch {
    return null;
  } finally {
    clearTimeout(timer);
  }
}

/** The latest public release, from a cache of 24 hours or from the feeds in order. */
export async function fetchLatestPublicRelease(
  force = false,
): Promise<{ release: PublicRelease | null; fromCache: boolean }> {
  if (!force) {
    const cached = readCache(Date.now());
    if (cached) return { release: cached, fromCache: true };
  }
  let release: PublicRelease | null = null;
  for (let i = 0; i < releaseFeeds.length && !release; i += 1) release = await askFeed(releaseFeeds[i]!, i);
  if (release) {
    try {
      platform().localStorage()?.setItem(LATEST_RELEASE_CACHE_KEY, JSON.stringify({ release, checkedAt: Date.now() }));
    } catch {
      // storage unavailable: the feeds are asked again next time
    }
  }
  return { release, fromCache: false };
}

/** One comparison: the server always, the public feeds unless `serverOnly`. */
export async function checkVersions(
  serverOnly: boolean,
  request: UnauthenticatedRequest = serverRequest,
  force = false,
): Promise<VersionCheckResult> {
  const [server, latest] = await Promise.all([
    fetchServerVersion(request),
    serverOnly ? Promise.resolve({ release: null, fromCache: false }) : fetchLatestPublicRelease(force),
  ]);
  const client = parseVersion(clientVersion) ?? clientVersion;
  return {
    state: versionState(client, server.version, latest.release?.version ?? null, server.legacy),
    client,
    server: server.version,
    legacy: server.legacy,
    latest: latest.release,
    offline: !serverOnly && latest.release === null,
  };
}

const memo = new Map<'full' | 'server', Promise<VersionCheckResult>>();

/** The page's check in a mode: the first ask starts it, later asks share it; `force` starts anew. */
export function sharedVersionCheck(serverOnly: boolean, force = false): Promise<VersionCheckResult> {
  const mode = serverOnly ? 'server' : 'full';
  const pending = memo.get(mode);
  if (pending && !force) return pending;
  const next = checkVersions(serverOnly, serverRequest, force);
  memo.set(mode, next);
  return next;
}

/** Tests: a new page load. */
export function resetVersionCheckForTests(): void {
  memo.clear();
}

/** The release's page when it is at least `minimum`; else the overview of its service. */
export function releaseLinkUrl(latest: PublicRelease | null, minimum?: string): string {
  if (latest && (minimum === undefined || compareVersions(latest.version, minimum) >= 0)) return latest.url;
  const feed = latest?.source === 'gitee' ? releaseFeeds[1] : releaseFeeds[0];
  return feed!.overview;
}

/** The server's version label for the about section. */
export function serverLabel(result: VersionCheckResult): string | null {
  if (result.server !== null) return translate('version.server', { version: result.server });
  if (result.legacy) return translate('version.legacy', { version: legacyServerVersion });
  return null;
}

/** The hint for a result, or nothing. */
export function versionHint(result: VersionCheckResult): VersionHint | null {
  const { state, server, legacy, latest } = result;
  if (state === 'server-upgrade' && latest && (server !== null || legacy)) {
    return {
      state,
      id: `${state}:${latest.version}`,
      tone: 'warn',
      copyCommand: serverUpgradeCommand,
      message: translate('version.serverUpgrade', {
        version: latest.version,
        host: server !== null ? translate('version.currentServer', { version: server }) : translate('version.olderServer'),
        command: serverUpgradeCommand,
      }),
      linkLabel: translate('version.changeLog'),
      linkUrl: releaseLinkUrl(latest),
    };
  }
  if (state === 'client-upgrade' && server !== null) {
    return {
      state,
      id: `${state}:${server}`,
      tone: 'info',
      copyCommand: null,
      message: translate('version.clientUpgrade', { version: server }),
      linkLabel: translate('version.download'),
      linkUrl: releaseLinkUrl(latest, server),
    };
  }
  if (state === 'client-ahead' && (server !== null || legacy)) {
    return {
      state,
      id: `${state}:${server ?? 'legacy'}`,
      tone: 'info',
      copyCommand: null,
      message: translate('version.clientAhead'),
      linkLabel: null,
      linkUrl: null,
    };
  }
  return null;
}
