import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { browserPlatform, setPlatform } from '../ground/platform';
import { useI18nStore } from '../i18n/store';
import {
  LATEST_RELEASE_CACHE_KEY,
  checkVersions,
  fetchLatestPublicRelease,
  fetchServerVersion,
  parseVersion,
  releaseFeeds,
  releaseLinkUrl,
  serverLabel,
  versionHint,
  versionState,
  type PublicRelease,
  type VersionCheckResult,
} from './versionCheck';

type FetchFn = (input: RequestInfo | URL, init?: RequestInit) => Promise<Response>;
let fetchMock: ReturnType<typeof vi.fn<FetchFn>>;

beforeEach(() => {
  fetchMock = vi.fn<FetchFn>(async () => new Response('', { status: 404 }));
  setPlatform({ ...browserPlatform, fetch: fetchMock });
  localStorage.clear();
  useI18nStore.getState().setLanguage('en-US');
});
afterEach(() => {
  setPlatform(browserPlatform);
  vi.useRealTimers();
});

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });
const latest = (version: string, source: 'github' | 'gitee' = 'github'): PublicRelease => ({
  version,
  url: `https://github.com/tovimar/tovimar/releases/tag/v${version}`,
  notes: '',
  source,
});

describe('parseVersion', () => {
  it.each([
    [' v1.4.0 ', '1.4.0'],
    ['1.4.0-rc1', '1.4.0-rc1'],
    ['V2', '2'],
    ['0.2.8 build 7', '0.2.8 build 7'],
    ['vv1.0', null],
    ['latest', null],
    ['', null],
    [140, null],
    [null, null],
  ])('%j gives %j', (input, expected) => {
    expect(parseVersion(input)).toBe(expected);
  });
});

describe('versionState', () => {
  it.each([
    ['0.2.8', '0.2.8', '0.3.0', false, 'server-upgrade'],
    ['0.2.8', '0.3.0', '0.3.0', false, 'client-upgrade'],
    ['0.2.8', '0.2.7', null, false, 'client-ahead'],
    ['0.2.8', '0.2.8', null, false, 'up-to-date'],
    ['0.2.8', '1.4.0-rc1', '1.4.0', false, 'client-upgrade'],
    ['0.2.8', '0.2.8', '0.2.8', false, 'up-to-date'],
    ['0.2.8', null, '0.1.10', true, 'server-upgrade'],
    ['0.2.8', null, '0.1.9', true, 'client-ahead'],
    ['0.2.8', null, null, true, 'client-ahead'],
    ['0.1.9', null, null, true, 'unknown'],
    ['0.2.8', null, '0.3.0', false, 'unknown'],
  ] as const)('client %s, server %s, latest %s, legacy %s: %s', (c, s, l, legacy, expected) => {
    expect(versionState(c, s, l, legacy)).toBe(expected);
  });
});

describe('fetchServerVersion', () => {
  it('stops at the health answer when it carries a version', async () => {
    const request = vi.fn(async () => ({ version: 'v1.4.0' }));
    await expect(fetchServerVersion(request)).resolves.toEqual({ version: '1.4.0', legacy: false });
    expect(request.mock.calls).toEqual([['/api/v1/healthz']]);
  });

  it.each([
    ['objects without versions', [{ ok: true }, { captcha: false }], { version: null, legacy: true }],
    ['a failure, then the configuration', [new Error('down'), { version: '0.3.0' }], { version: '0.3.0', legacy: false }],
    ['arrays and failures', [[1], new Error('down')], { version: null, legacy: false }],
    ['an unusable version, then a failure', [{ version: 'latest' }, new Error('down')], { version: null, legacy: true }],
  ])('%s', async (_, answers, expected) => {
    const request = vi.fn(async (path: string) => {
      const answer = answers[path === '/api/v1/healthz' ? 0 : 1];
      if (answer instanceof Error) throw answer;
      return answer;
    });
    await expect(fetchServerVersion(request)).resolves.toEqual(expected);
  });
});

describe('fetchLatestPublicRelease', () => {
  it('asks the first feed, then the second, and caches what it finds', async () => {
    fetchMock.mockImplementation(async (input) =>
      String(input) === releaseFeeds[0]!.latest
        ? json({}, 503)
        : json({ tag_name: 'v0.3.0', body: 'notes', html_url: 'https://elsewhere.example/x' }),
    );
    const found = await fetchLatestPublicRelease();
    expect(found).toEqual({
      release: { version: '0.3.0', url: `${releaseFeeds[1]!.tagPage}v0.3.0`, notes: 'notes', source: 'gitee' },
      fromCache: false,
    });
    expect(fetchMock.mock.calls.map(([input, init]) => [String(input), init?.cache])).toEqual([
      [releaseFeeds[0]!.latest, 'no-store'],
      [releaseFeeds[1]!.latest, 'no-store'],
    ]);
    expect(JSON.parse(localStorage.getItem(LATEST_RELEASE_CACHE_KEY)!).release).toEqual(found.release);
    fetchMock.mockClear();
    await expect(fetchLatestPublicRelease()).resolves.toEqual({ release: found.release, fromCache: true });
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it.each([
    ['an https html_url', 'https://github.com/tovimar/tovimar/releases/tag/v1.0.0', 'https://github.com/tovimar/tovimar/releases/tag/v1.0.0'],
    ['an http html_url', 'http://github.com/x', `${releaseFeeds[0]!.tagPage}v1.0.0%2Bb%2F1`],
    ['no html_url', undefined, `${releaseFeeds[0]!.tagPage}v1.0.0%2Bb%2F1`],
  ])('the first feed with %s', async (_, html_url, url) => {
    const tag = html_url?.endsWith('v1.0.0') ? 'v1.0.0' : 'v1.0.0+b/1';
    fetchMock.mockResolvedValueOnce(json({ tag_name: tag, html_url }));
    const { release } = await fetchLatestPublicRelease();
    expect(release?.url).toBe(url);
    expect(release?.source).toBe('github');
  });

  it.each([
    ['stale', { release: latest('0.3.0'), checkedAt: Date.now() - 86_400_000 }],
    ['from the future', { release: latest('0.3.0'), checkedAt: Date.now() + 60_000 }],
    ['without a usable version', { release: { ...latest('0.3.0'), version: 'x' }, checkedAt: Date.now() }],
    ['with a text time', { release: latest('0.3.0'), checkedAt: String(Date.now()) }],
    ['corrupt', '{'],
  ])('ignores a cache that is %s', async (_, cache) => {
    localStorage.setItem(LATEST_RELEASE_CACHE_KEY, typeof cache === 'string' ? cache : JSON.stringify(cache));
    await expect(fetchLatestPublicRelease()).resolves.toEqual({ release: null, fromCache: false });
    expect(fetchMock).toHaveBeenCalledTimes(2);
  });

  it('a forced ask skips a fresh cache', async () => {
    localStorage.setItem(LATEST_RELEASE_CACHE_KEY, JSON.stringify({ release: latest('0.3.0'), checkedAt: Date.now() }));
    fetchMock.mockResolvedValueOnce(json({ tag_name: 'v0.4.0' }));
    await expect(fetchLatestPublicRelease(true)).resolves.toMatchObject({ release: { version: '0.4.0' }, fromCache: false });
  });

  it('gives up on each feed after 6 seconds', async () => {
    vi.useFakeTimers();
    fetchMock.mockImplementation(
      (_, init) =>
        new Promise((_resolve, reject) => init?.signal?.addEventListener('abort', () => reject(new DOMException('x', 'AbortError')))),
    );
    const pending = fetchLatestPublicRelease();
    await vi.advanceTimersByTimeAsync(6000);
    expect(fetchMock).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(6000);
    await expect(pending).resolves.toEqual({ release: null, fromCache: false });
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('checkVersions', () => {
  it('is offline when no feed answers, and never asks the feeds in server-only mode', async () => {
    const request = vi.fn(async () => ({}));
    await expect(checkVersions(false, request)).resolves.toEqual({
      state: 'client-ahead', client: '0.2.8', server: null, legacy: true, latest: null, offline: true,
    });
    fetchMock.mockClear();
    await expect(checkVersions(true, async () => ({ version: '0.2.8' }))).resolves.toMatchObject({
      state: 'up-to-date', offline: false,
    });
    expect(fetchMock).not.toHaveBeenCalled();
  });
});

const result = (over: Partial<VersionCheckResult>): VersionCheckResult => ({
  state: 'unknown', client: '0.2.8', server: null, legacy: false, latest: null, offline: false, ...over,
});

describe('versionHint', () => {
  it.each([
    ['server upgrade with a known server', result({ state: 'server-upgrade', server: '0.2.8', latest: latest('0.3.0') }), {
      id: 'server-upgrade:0.3.0', tone: 'warn', copyCommand: 'git pull && docker compose up -d --build',
      message: 'Version 0.3.0 is available (server v0.2.8). Run git pull && docker compose up -d --build to upgrade the server before updating desktop or mobile apps.',
      linkLabel: 'View release notes', linkUrl: latest('0.3.0').url,
    }],
    ['server upgrade with a legacy server', result({ state: 'server-upgrade', legacy: true, latest: latest('0.3.0') }), {
      id: 'server-upgrade:0.3.0', tone: 'warn',
      message: 'Version 0.3.0 is available (older server version). Run git pull && docker compose up -d --build to upgrade the server before updating desktop or mobile apps.',
    }],
    ['client upgrade to a released version', result({ state: 'client-upgrade', server: '0.3.0', latest: latest('0.3.0') }), {
      id: 'client-upgrade:0.3.0', tone: 'info', copyCommand: null,
      message: 'The server is now on v0.3.0. Download the latest client.', linkLabel: 'Download', linkUrl: latest('0.3.0').url,
    }],
    ['client upgrade beyond the latest release', result({ state: 'client-upgrade', server: '0.3.0', latest: latest('0.2.9', 'gitee') }), {
      linkUrl: releaseFeeds[1]!.overview,
    }],
    ['client upgrade without a latest release', result({ state: 'client-upgrade', server: '0.3.0' }), {
      linkUrl: releaseFeeds[0]!.overview,
    }],
    ['client ahead of a legacy server', result({ state: 'client-ahead', legacy: true }), {
      id: 'client-ahead:legacy', tone: 'info', copyCommand: null, linkLabel: null, linkUrl: null,
      message: 'The client is newer than the server. Upgrade the server to use all features.',
    }],
    ['client ahead of a known server', result({ state: 'client-ahead', server: '0.2.7' }), { id: 'client-ahead:0.2.7' }],
  ])('%s', (_, input, expected) => {
    expect(versionHint(input)).toMatchObject({ state: input.state, ...expected });
  });

  it.each([
    ['up to date', result({ state: 'up-to-date', server: '0.2.8' })],
    ['unknown', result({ state: 'unknown' })],
    ['server upgrade without a latest release', result({ state: 'server-upgrade', server: '0.2.8' })],
    ['client upgrade without a server version', result({ state: 'client-upgrade' })],
    ['client ahead of nothing', result({ state: 'client-ahead' })],
  ])('no hint when %s', (_, input) => {
    expect(versionHint(input)).toBeNull();
  });

  it('speaks the current language', () => {
    useI18nStore.getState().setLanguage('zh-CN');
    expect(versionHint(result({ state: 'server-upgrade', legacy: true, latest: latest('0.3.0') }))?.message).toBe(
      '发现新版本 v0.3.0（当前服务端版本较旧），请先升级服务端（git pull && docker compose up -d --build），再更新桌面/手机客户端',
    );
    expect(serverLabel(result({ legacy: true }))).toBe('服务端 旧版本 (< 0.1.10)');
    useI18nStore.getState().setLanguage('en-US');
    expect(serverLabel(result({ server: '1.4.0' }))).toBe('Server v1.4.0');
    expect(serverLabel(result({}))).toBeNull();
  });
});

describe('releaseLinkUrl', () => {
  it('uses the release page only when it is at least the minimum', () => {
    expect(releaseLinkUrl(latest('0.3.0'))).toBe(latest('0.3.0').url);
    expect(releaseLinkUrl(latest('0.3.0'), '0.3.0')).toBe(latest('0.3.0').url);
    expect(releaseLinkUrl(latest('0.2.9'), '0.3.0')).toBe(releaseFeeds[0]!.overview);
    expect(releaseLinkUrl(latest('0.2.9', 'gitee'), '0.3.0')).toBe(releaseFeeds[1]!.overview);
    expect(releaseLinkUrl(null)).toBe(releaseFeeds[0]!.overview);
  });
});
