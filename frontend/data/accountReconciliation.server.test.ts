// @vitest-environment jsdom
// The language and palette loops against the development server, with fake loop timers.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { useI18nStore } from '../i18n';
import { emptyTheme } from '../theme/customPalette';
import { useCustomThemeStore } from '../theme/paletteStore';
import { syncCustomTheme, syncLanguagePreference, EDIT_SETTLE_MS, PASS_INTERVAL_MS, type ReconciliationClient } from './accountReconciliation';
import { ApiClient, type ApiRequestOptions } from './apiClient';
import { startTestServer, type TestServer, type TestUser } from './testing/server';

let server: TestServer;
let account: TestUser;
let client: ApiClient;
let sent: string[];
let gate: Promise<void> | null;
let stop: (() => void) | null;
let inFlight = 0;

/** The real client, recording every request and optionally holding it until the gate opens. */
const recorder: ReconciliationClient = {
  async request<T>(path: string, options: ApiRequestOptions = {}) {
    sent.push(`${options.method ?? 'GET'} ${path}`);
    inFlight += 1;
    try {
      if (gate) await gate;
      return await client.request<T>(path, options);
    } finally {
      inFlight -= 1;
    }
  },
};

const scope = () => JSON.stringify([`${server.url}/`, account.user.id]);
const iso = (ms: number) => new Date(ms).toISOString();
const T0 = Date.parse('2026-12-01T10:00:00.000Z');
/** Lets the loop's requests reach the server and their answers come back. */
const settled = (count: number) => vi.waitFor(() => expect(sent.length).toBeGreaterThanOrEqual(count));
const putTheme = (light: Record<string, string>, at: number) =>
  server.call(account, '/api/v1/auth/theme', { method: 'PUT', json: { custom_theme: { light, dark: {} }, updated_at: iso(at) } });
const serverTheme = () => server.call<{ custom_theme: { light: Record<string, string> }; updated_at: string | null }>(account, '/api/v1/auth/theme');
const serverPrefs = () => server.call<{ prefs_json: Record<string, unknown> }>(account, '/api/v1/preferences');
/** Waits until no request is in flight; a pass sends its next request before a macrotask can run. */
async function idle(): Promise<void> {
  await vi.waitFor(() => expect(inFlight).toBe(0));
  await new Promise((resolve) => setImmediate(resolve));
  await vi.waitFor(() => expect(inFlight).toBe(0));
}

beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.close());
beforeEach(async () => {
  // The loop's own timers; the requests run on the real clock.
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
  await server.control('reset');
  account = await server.createUser();
  client = new ApiClient({ baseUrl: server.url, tokens: { accessToken: account.access_token, refreshToken: account.refresh_token, userId: account.user.id } });
  sent = [];
  gate = null;
  stop = null;
  localStorage.clear();
  useCustomThemeStore.setState({ scope: null, theme: emptyTheme(), updatedAt: null, editCount: 0 });
  useI18nStore.setState({ scope: null, preference: 'system', updatedAt: null, editCount: 0 });
});
afterEach(() => {
  stop?.();
  vi.useRealTimers();
});

describe('palette loop', () => {
  it('sends nothing for a never-edited device and an untimed server copy, then a local edit goes out without reading first', async () => {
    stop = syncCustomTheme(recorder, scope());
    expect(useCustomThemeStore.getState().scope).toBe(scope());
    await settled(1);
    await idle();
    expect(sent).toEqual(['GET /api/v1/auth/theme']);
    // Another device wrote a copy stamped far ahead; this device's edit loses to it.
    await putTheme({ accent: '#123456' }, Date.now() + 3_600_000);
    useCustomThemeStore.getState().setColor('light', 'accent', '#2F6FED');
    vi.advanceTimersByTime(EDIT_SETTLE_MS - 1);
    expect(sent).toHaveLength(1);
    vi.advanceTimersByTime(1);
    await settled(2);
    expect(sent[1]).toBe('PUT /api/v1/auth/theme');
    await vi.waitFor(() => expect(useCustomThemeStore.getState().theme.light).toEqual({ accent: '#123456' }));
    await idle();
    expect(sent).toHaveLength(2);
  });

  it.each([
    ['a newer local copy is sent', T0 + 1000, T0, '#AAAAAA', ['GET /api/v1/auth/theme', 'PUT /api/v1/auth/theme']],
    ['a newer server copy is taken', T0, T0 + 1000, '#BBBBBB', ['GET /api/v1/auth/theme']],
    ['a tie goes to the server', T0, T0, '#BBBBBB', ['GET /api/v1/auth/theme']],
  ])('%s', async (_, localTime, serverTime, expected, requests) => {
    await putTheme({ accent: '#BBBBBB' }, serverTime);
    localStorage.setItem(`tovimar-custom-theme:account:${scope()}`, JSON.stringify({ theme: { version: 1, light: { accent: '#AAAAAA' }, dark: {} }, updatedAt: localTime }));
    stop = syncCustomTheme(recorder, scope());
    await settled(1);
    await idle();
    expect(sent).toEqual(requests);
    expect(useCustomThemeStore.getState().theme.light.accent).toBe(expected);
    expect((await serverTheme()).custom_theme.light.accent).toBe(expected);
    // The agreed copy is not echoed back by the next pass.
    vi.advanceTimersByTime(PASS_INTERVAL_MS);
    await settled(requests.length + 1);
    await idle();
    expect(sent.slice(requests.length)).toEqual(['GET /api/v1/auth/theme']);
  });

  it('runs one pass at a time with exactly one more for the triggers that came meanwhile', async () => {
    let open!: () => void;
    gate = new Promise((resolve) => (open = resolve));
    stop = syncCustomTheme(recorder, scope());
    for (let i = 0; i < 3; i += 1) window.dispatchEvent(new Event('focus'));
    expect(sent).toEqual(['GET /api/v1/auth/theme']);
    gate = null;
    open();
    await settled(2);
    await idle();
    expect(sent).toEqual(['GET /api/v1/auth/theme', 'GET /api/v1/auth/theme']);
  });

  it('aborts the request in flight when stopped and ignores its answer', async () => {
    await putTheme({ accent: '#BBBBBB' }, T0);
    let open!: () => void;
    gate = new Promise((resolve) => (open = resolve));
    stop = syncCustomTheme(recorder, scope());
    stop();
    open();
    await idle();
    expect(useCustomThemeStore.getState().theme).toEqual(emptyTheme());
    window.dispatchEvent(new Event('focus'));
    vi.advanceTimersByTime(PASS_INTERVAL_MS);
    expect(sent).toHaveLength(1);
  });
});

describe('language loop', () => {
  it('sends two choices 100 ms apart as one PATCH, 400 ms after the second, and takes nothing back', async () => {
    stop = syncLanguagePreference(recorder, scope());
    await settled(1);
    await idle();
    expect(sent).toEqual(['GET /api/v1/preferences']);
    useI18nStore.getState().setLanguage('zh-CN');
    vi.advanceTimersByTime(100);
    useI18nStore.getState().setLanguage('en-US');
    vi.advanceTimersByTime(EDIT_SETTLE_MS - 1);
    expect(sent).toHaveLength(1);
    vi.advanceTimersByTime(1);
    await settled(3);
    await idle();
    expect(sent).toEqual(['GET /api/v1/preferences', 'GET /api/v1/preferences', 'PATCH /api/v1/preferences']);
    const local = useI18nStore.getState();
    expect((await serverPrefs()).prefs_json).toMatchObject({ language: 'en-US', language_updated_at: iso(local.updatedAt!) });
    vi.advanceTimersByTime(PASS_INTERVAL_MS);
    await settled(4);
    await idle();
    expect(sent[3]).toBe('GET /api/v1/preferences');
    expect(sent).toHaveLength(4);
  });

  it.each([
    ['a tie goes to the server', T0, T0, 'en-US', false],
    ['a newer server copy is taken', T0, T0 + 1, 'en-US', false],
    ['a newer local copy is sent', T0 + 1, T0, 'zh-CN', true],
  ])('%s', async (_, localTime, serverTime, expected, patched) => {
    await server.call(account, '/api/v1/preferences', { method: 'PATCH', json: { prefs_json: { language: 'en-US', language_updated_at: iso(serverTime) } } });
    localStorage.setItem(`tovimar.language:account:${scope()}`, JSON.stringify({ preference: 'zh-CN', updatedAt: localTime }));
    stop = syncLanguagePreference(recorder, scope());
    await settled(1);
    await idle();
    expect(sent.includes('PATCH /api/v1/preferences')).toBe(patched);
    expect(useI18nStore.getState().preference).toBe(expected);
    expect((await serverPrefs()).prefs_json.language).toBe(expected);
  });

  it('sends nothing while offline and sends the choice once back online', async () => {
    await server.call(account, '/api/v1/preferences', { method: 'PATCH', json: { prefs_json: { language: 'en-US', language_updated_at: iso(T0) } } });
    const online = vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    stop = syncLanguagePreference(recorder, scope());
    useI18nStore.getState().setLanguage('zh-CN');
    vi.advanceTimersByTime(PASS_INTERVAL_MS);
    expect(sent).toEqual([]);
    online.mockRestore();
    window.dispatchEvent(new Event('online'));
    await settled(2);
    await idle();
    expect(sent).toEqual(['GET /api/v1/preferences', 'PATCH /api/v1/preferences']);
    expect((await serverPrefs()).prefs_json.language).toBe('zh-CN');
  });
});
