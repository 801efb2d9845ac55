import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const shell = vi.hoisted(() => ({ sendNativeToast: vi.fn(async () => true) }));
vi.mock('./shellBridge', () => shell);

import { api } from '../data/apiClient';
import { browserPlatform, setPlatform } from '../ground/platform';
import { useI18nStore } from '../i18n/store';
import {
  UPDATE_DISMISSED_KEY,
  checkAppUpdateOnce,
  compareVersions,
  dismissUpdate,
  fetchLatestAppRelease,
  requestLatestAppRelease,
  isUpdateDismissed,
  normalizeAppRelease,
  notificationBody,
  resetAppUpdateCheckForTests,
} from './appRelease';

type FetchFn = (input: RequestInfo | URL, init?: RequestInit) => Promise<Response>;
let fetchMock: ReturnType<typeof vi.fn<FetchFn>>;

beforeEach(() => {
  fetchMock = vi.fn<FetchFn>();
  setPlatform({ ...browserPlatform, fetch: fetchMock });
  localStorage.clear();
  resetAppUpdateCheckForTests();
  useI18nStore.getState().setLanguage('en-US');
});

afterEach(() => {
  setPlatform(browserPlatform);
  vi.useRealTimers();
  shell.sendNativeToast.mockClear();
});

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });

describe('compareVersions', () => {
  it.each([
    ['0.2.9', '0.2.8', 1],
    ['0.2.8', '0.2.9', -1],
    ['1.2', '1.2.0', 0],
    ['0.2.8-beta', '0.2.8', 0],
    ['0.2.8+b1', '0.2.8', 0],
    ['0.10.0', '0.9.9', 1],
    [' v0.3.0 ', '0.2.8', 1],
    ['V0.2.8', 'v0.2.8', 0],
    ['vv0.3.0', '0.3.0', 0],
    ['1.2.3.1', '1.2.3', 1],
    ['1.x.3', '1.0.3', 0],
    ['2rc.1', '2.1', 0],
    ['', '0', 0],
  ])('%s vs %s is %i', (a, b, expected) => {
    expect(compareVersions(a, b)).toBe(expected);
    expect(compareVersions(b, a)).toBe(expected === 0 ? 0 : -expected);
  });
});

describe('normalizeAppRelease', () => {
  it.each([
    ['not an object', [], null],
    ['null', null, null],
    ['no version', { download_url: 'x' }, null],
    ['empty version_name falls back to version', { version_name: '', version: '0.3.0', download_url: '' },
      { platform: 'windows', version: '0.3.0', notes: '', published_at: '', download_url: '' }],
    ['empty version_name and no version', { version_name: '', download_url: 'x' }, null],
    ['no download_url', { version: '0.3.0' }, null],
    ['download_url not text', { version: '0.3.0', download_url: 5 }, null],
    ['server names', {
      version_name: 'v0.3.0', version: '9', download_url: 'https://d', changelog: 'c', notes: 'n',
      created_at: 'c1', published_at: 'p1', is_mandatory: true, force: false, sha256: 'abc', platform: 'linux',
    }, { platform: 'linux', version: 'v0.3.0', notes: 'c', published_at: 'c1', download_url: 'https://d', sha256: 'abc', force: true }],
    ['fallback names', {
      version: '0.3.0', download_url: 'https://d', changelog: 1, notes: 'n', created_at: null, published_at: 'p',
      is_mandatory: 'yes', force: false, sha256: 7,
    }, { platform: 'windows', version: '0.3.0', notes: 'n', published_at: 'p', download_url: 'https://d', force: false }],
    ['values of other types', { version: '0.3.0', download_url: 'https://d', notes: 3, published_at: {}, force: 'no' },
      { platform: 'windows', version: '0.3.0', notes: '', published_at: '', download_url: 'https://d' }],
  ])('%s', (_, input, expected) => {
    expect(normalizeAppRelease(input, 'windows')).toEqual(expected);
  });
});

describe('fetchLatestAppRelease', () => {
  it('asks the release path without a cached answer and normalises the record', async () => {
    fetchMock.mockResolvedValueOnce(json({ version: '0.3.0', download_url: 'https://d' }));
    await expect(fetchLatestAppRelease('https://planner.example//', 'win dows')).resolves.toMatchObject({
      version: '0.3.0',
      platform: 'win dows',
    });
    const [address, init] = fetchMock.mock.calls[0]!;
    expect(address).toBe('https://planner.example/api/v1/releases/latest?platform=win%20dows');
    expect(init).toMatchObject({ cache: 'no-store', headers: { Accept: 'application/json' } });
  });

  it.each([
    ['a failure status', () => Promise.resolve(json({ version: '0.3.0', download_url: 'x' }, 500))],
    ['a redirect status', () => Promise.resolve(new Response(null, { status: 304 }))],
    ['a network failure', () => Promise.reject(new TypeError('Failed to fetch'))],
    ['a body that is not JSON', () => Promise.resolve(new Response('<html>', { status: 200 }))],
    ['an unusable record', () => Promise.resolve(json({ version: '' }))],
  ])('gives nothing for %s', async (_, answer) => {
    fetchMock.mockImplementationOnce(answer);
    await expect(fetchLatestAppRelease('https://p', 'windows')).resolves.toBeNull();
  });

  it('aborts after 8 seconds and clears its timer in every case', async () => {
    vi.useFakeTimers();
    fetchMock.mockImplementationOnce(
      (_, init) =>
        new Promise((_resolve, reject) => init?.signal?.addEventListener('abort', () => reject(new DOMException('x', 'AbortError')))),
    );
    const pending = fetchLatestAppRelease('https://p', 'windows');
    await vi.advanceTimersByTimeAsync(7999);
    expect(fetchMock.mock.calls[0]![1]!.signal!.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await expect(pending).resolves.toBeNull();
    fetchMock.mockResolvedValueOnce(json({ version: '0.3.0', download_url: '' }));
    await fetchLatestAppRelease('https://p', 'windows');
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('requestLatestAppRelease', () => {
  it.each([
    ['404', () => Promise.resolve(json({ detail: 'No release for this platform' }, 404))],
    ['a 2xx answer that is not JSON', () => Promise.resolve(new Response('<html>', { status: 200 }))],
    ['a 2xx record without a download address', () => Promise.resolve(json({ version: '0.3.0' }))],
  ])('answers "no release" for %s', async (_, answer) => {
    fetchMock.mockImplementationOnce(answer);
    await expect(requestLatestAppRelease('https://p', 'windows')).resolves.toBeNull();
  });

  it.each([
    ['a server error', () => Promise.resolve(json({ detail: 'releases.json is not valid JSON' }, 500)), { status: 500, body: { detail: 'releases.json is not valid JSON' } }],
    ['a gateway page', () => Promise.resolve(new Response('<html>bad gateway</html>', { status: 502 })), { status: 502, body: '<html>bad gateway</html>' }],
    ['a redirect status', () => Promise.resolve(new Response(null, { status: 304 })), { status: 304 }],
    ['a network failure', () => Promise.reject(new TypeError('Failed to fetch')), { message: 'Failed to fetch' }],
  ])('throws for %s, where the banner sees nothing', async (_, answer, expected) => {
    fetchMock.mockImplementationOnce(answer);
    await expect(requestLatestAppRelease('https://p', 'windows')).rejects.toMatchObject(expected);
    fetchMock.mockImplementationOnce(answer);
    await expect(fetchLatestAppRelease('https://p', 'windows')).resolves.toBeNull();
  });

  it('throws the time-out text after 8 seconds and clears its timer', async () => {
    vi.useFakeTimers();
    fetchMock.mockImplementationOnce(
      (_, init) =>
        new Promise((_resolve, reject) => init?.signal?.addEventListener('abort', () => reject(new DOMException('x', 'AbortError')))),
    );
    const pending = requestLatestAppRelease('https://p', 'windows');
    const outcome = expect(pending).rejects.toThrow('The request timed out. Try again.');
    await vi.advanceTimersByTimeAsync(8000);
    await outcome;
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('dismissal', () => {
  it('holds exactly one version text', () => {
    expect(isUpdateDismissed('v0.3.0')).toBe(false);
    dismissUpdate('v0.3.0');
    expect(localStorage.getItem(UPDATE_DISMISSED_KEY)).toBe('v0.3.0');
    expect(isUpdateDismissed('v0.3.0')).toBe(true);
    expect(isUpdateDismissed('0.3.0')).toBe(false);
    dismissUpdate('0.3.1');
    expect(isUpdateDismissed('v0.3.0')).toBe(false);
  });

  it('counts unreadable storage as not dismissed and ignores failed writes', () => {
    const broken = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('denied'); } };
    setPlatform({ ...browserPlatform, localStorage: () => broken as unknown as Storage });
    expect(isUpdateDismissed('0.3.0')).toBe(false);
    expect(() => dismissUpdate('0.3.0')).not.toThrow();
  });
});

describe('checkAppUpdateOnce', () => {
  it('checks once per page load and shows a newer release with its notification', async () => {
    fetchMock.mockImplementation(async () => json({ version_name: 'v0.2.9', download_url: 'https://d', changelog: '' }));
    const show = vi.fn();
    await Promise.all([checkAppUpdateOnce(show), checkAppUpdateOnce(show)]);
    await checkAppUpdateOnce(show);
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(fetchMock.mock.calls[0]![0]).toBe(`${api.getConfiguredBaseUrl().replace(/\/+$/, '')}/api/v1/releases/latest?platform=windows`);
    expect(show).toHaveBeenCalledWith(expect.objectContaining({ version: 'v0.2.9' }));
    expect(shell.sendNativeToast).toHaveBeenCalledWith(
      'Tovimar v0.2.9 is now available',
      'Open the update card in the app to download the new version.',
    );
  });

  it.each([
    ['the same version', '0.2.8'],
    ['the same version with a suffix', '0.2.8-hotfix'],
    ['an older version', 'v0.2.7'],
  ])('shows nothing for %s', async (_, version) => {
    fetchMock.mockResolvedValueOnce(json({ version, download_url: 'https://d' }));
    const show = vi.fn();
    await checkAppUpdateOnce(show);
    expect(show).not.toHaveBeenCalled();
    expect(shell.sendNativeToast).not.toHaveBeenCalled();
  });

  it('keeps a dismissed version hidden until another text is offered', async () => {
    dismissUpdate('v0.2.9');
    fetchMock.mockImplementation(async () => json({ version: 'v0.2.9', download_url: 'https://d' }));
    const show = vi.fn();
    await checkAppUpdateOnce(show);
    expect(show).not.toHaveBeenCalled();
    resetAppUpdateCheckForTests();
    fetchMock.mockImplementation(async () => json({ version: '0.2.9', download_url: 'https://d' }));
    await checkAppUpdateOnce(show);
    expect(show).toHaveBeenCalledTimes(1);
  });

  it('sends the first 120 code units of the notes', async () => {
    const notes = 'n'.repeat(300);
    fetchMock.mockResolvedValueOnce(json({ version: '0.3.0', download_url: 'https://d', notes }));
    await checkAppUpdateOnce(vi.fn());
    expect(shell.sendNativeToast).toHaveBeenCalledWith('Tovimar v0.3.0 is now available', 'n'.repeat(120));
  });
});

describe('notificationBody', () => {
  it('never ends in half of a surrogate pair', () => {
    const notes = `${'a'.repeat(119)}😀 more`;
    expect(notificationBody(notes)).toBe('a'.repeat(119));
    expect(notificationBody(`${'a'.repeat(118)}😀`)).toBe(`${'a'.repeat(118)}😀`);
  });
});
