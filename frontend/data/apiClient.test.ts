// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  ApiClient,
  ApiError,
  isLocalNetworkHost,
  isRevocationResponse,
  normalizeServerAddress,
  readResponseBody,
  withTimeout,
} from './apiClient';
import { createApplication, eventually, makeToken, openWindow } from './testing/harness';

const BASE = 'https://planner.example';

function json(status: number, body: unknown): Response {
  return new Response(JSON.stringify(body), { status, headers: { 'content-type': 'application/json' } });
}

function bearer(init: RequestInit): string | null {
  return new Headers(init.headers).get('Authorization');
}

/** A fake server: each token pair is valid until refreshed; refresh tokens are single-use. */
function tokenServer() {
  let generation = 1;
  const calls: { path: string; auth: string | null }[] = [];
  const fetch = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = new URL(String(input));
    calls.push({ path: url.pathname, auth: bearer(init) });
    if (url.pathname === '/api/v1/auth/refresh') {
      const body = JSON.parse(String(init.body)) as { refresh_token: string };
      if (body.refresh_token !== `r${generation}`) return json(401, { detail: 'invalid refresh token' });
      generation += 1;
      return json(200, { access_token: token(generation), refresh_token: `r${generation}` });
    }
    if (bearer(init) !== `Bearer ${token(generation)}`) return json(401, { detail: 'expired' });
    return json(200, { ok: true, generation });
  });
  const token = (n: number): string => makeToken({ sub: 'u1', sid: 's1', n });
  return {
    fetch,
    calls,
    tokens: () => ({ accessToken: token(generation), refreshToken: `r${generation}` }),
    refreshCount: () => calls.filter((c) => c.path === '/api/v1/auth/refresh').length,
    token,
    get generation() {
      return generation;
    },
    set generation(n: number) {
      generation = n;
    },
  };
}

afterEach(() => {
  vi.useRealTimers();
});

describe('server address', () => {
  it.each([
    ['planner.example:8443', 'https://planner.example:8443'],
    ['192.168.1.20:8000', 'http://192.168.1.20:8000'],
    ['10.0.0.5', 'http://10.0.0.5'],
    ['nas.local', 'http://nas.local'],
    ['172.32.0.1', 'https://172.32.0.1'],
    ['172.20.0.1', 'http://172.20.0.1'],
    ['HTTPS://Planner.Example/', 'https://planner.example'],
    ['  http://planner.example  ', 'http://planner.example'],
    ['', ''],
  ])('%s -> %s', (typed, expected) => {
    expect(normalizeServerAddress(typed)).toBe(expected);
  });

  it.each(['planner.example/api', 'planner.example?x=1', 'planner.example#top', 'user@planner.example', 'https://a:b@planner.example'])(
    'refuses %s',
    (typed) => {
      expect(() => normalizeServerAddress(typed)).toThrow(TypeError);
    },
  );

  it('knows local network hosts', () => {
    expect(['localhost', '127.0.0.1', '10.1.2.3', '192.168.0.1', '172.16.0.1', '172.31.255.255', 'x.local'].every(isLocalNetworkHost)).toBe(true);
    expect(['172.15.0.1', '172.32.0.1', '192.169.0.1', '256.1.1.1', '1.2.3', 'example.com'].some(isLocalNetworkHost)).toBe(false);
  });

  it('resolves below the base and refuses every address outside its origin', () => {
    const client = new ApiClient({ baseUrl: `${BASE}/` });
    expect(client.resolveUrl('/api/v1/x?y=1')).toBe(`${BASE}/api/v1/x?y=1`);
    expect(client.resolveUrl('//api/v1/x')).toBe(`${BASE}/api/v1/x`);
    expect(client.resolveUrl('')).toBe(`${BASE}/`);
    for (const path of ['https://evil.example/api', 'http://planner.example/api', 'javascript:alert(1)', 'data:text/plain,x']) {
      expect(() => client.resolveUrl(path)).toThrow('API requests must use the configured HTTP(S) origin');
    }
  });

  it('sends no request, and so no token, to an address outside the base origin', async () => {
    const fetch = vi.fn(async () => json(200, {}));
    const client = new ApiClient({ baseUrl: BASE, fetch, tokens: { accessToken: 'a', refreshToken: 'r' } });
    await expect(client.request('https://evil.example/api/v1/me')).rejects.toThrow(TypeError);
    await expect(client.requestBlob('//evil.example/files/x')).resolves.toBeInstanceOf(Blob);
    await expect(client.requestBlob('https://evil.example/files/x')).rejects.toThrow(TypeError);
    expect(fetch.mock.calls.map((call) => String((call as unknown[])[0]))).toEqual([`${BASE}/evil.example/files/x`]);
  });

  it('setBaseUrl keeps the session for the same effective address and drops it otherwise', () => {
    const client = new ApiClient({ baseUrl: BASE, tokens: { accessToken: 'a', refreshToken: 'r' } });
    client.setBaseUrl('');
    expect(client.getAccessToken()).toBe('a');
    client.setBaseUrl('planner.example');
    expect(client.getAccessToken()).toBe('a');
    client.setBaseUrl('other.example');
    expect(client.getAccessToken()).toBeUndefined();
  });
});

describe('bodies and revocation answers', () => {
  it('reads bodies by content type', async () => {
    expect(await readResponseBody(new Response(null, { status: 204 }))).toBeUndefined();
    expect(await readResponseBody(new Response('<html>down</html>', { status: 500, headers: { 'content-type': 'text/html' } }))).toBe(
      '<html>down</html>',
    );
    expect(await readResponseBody(new Response('{bad', { status: 500, headers: { 'content-type': 'application/json' } }))).toBe('{bad');
    await expect(readResponseBody(new Response('{bad', { status: 200, headers: { 'content-type': 'Application/JSON' } }))).rejects.toThrow();
  });

  it.each([
    [401, undefined, true],
    [401, 'anything', true],
    [403, { detail: 'Account is disabled' }, true],
    [403, { detail: 'Your ACCOUNT has been suspended' }, true],
    [403, { code: 'account_banned' }, true],
    [403, { detail: { code: 'user_suspended' } }, true],
    [403, 'user banned', true],
    [403, { detail: 'Forbidden' }, false],
    [403, { detail: 'Imports are disabled on this server' }, false],
    [403, { message: 'banner upload refused' }, false],
    [403, { other: 'account disabled' }, false],
    [500, { detail: 'account disabled' }, false],
  ])('status %s body %j -> %s', (status, body, expected) => {
    expect(isRevocationResponse(status, body)).toBe(expected);
  });
});

describe('requests and refresh', () => {
  it('refreshes once for concurrent 401s, repeats each request once and keeps the user id', async () => {
    const server = tokenServer();
    const stale = server.tokens();
    server.generation = 1;
    const client = new ApiClient({ baseUrl: BASE, fetch: server.fetch, tokens: { ...stale, userId: 'u1' } });
    // The server moves on: the client's access token is no longer accepted, its refresh token is.
    const accepted = server.token(2);
    server.fetch.mockImplementationOnce(async () => json(401, {})).mockImplementationOnce(async () => json(401, {}));
    const [a, b] = await Promise.all([client.request('/api/v1/me'), client.request('/api/v1/me')]);
    expect(a).toEqual({ ok: true, generation: 2 });
    expect(b).toEqual({ ok: true, generation: 2 });
    expect(server.refreshCount()).toBe(1);
    expect(client.getAccessToken()).toBe(accepted);
    expect(client.getUserId()).toBe('u1');
  });

  it('a second 401 after the repetition revokes with "unauthorized"', async () => {
    const fetch = vi.fn(async (input: RequestInfo | URL) =>
      new URL(String(input)).pathname === '/api/v1/auth/refresh'
        ? json(200, { access_token: 'a2', refresh_token: 'r2' })
        : json(401, { detail: 'nope' }),
    );
    const client = new ApiClient({ baseUrl: BASE, fetch, tokens: { accessToken: 'a1', refreshToken: 'r1' } });
    const reasons: string[] = [];
    client.subscribeRevocation((reason) => reasons.push(reason));
    const failure = await client.request('/api/v1/x').catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(ApiError);
    expect((failure as ApiError).status).toBe(401);
    expect(reasons).toEqual(['unauthorized']);
    expect(client.getAccessToken()).toBeUndefined();
    expect(fetch).toHaveBeenCalledTimes(3);
  });

  it('a refused refresh revokes; a refresh answer without both tokens is a type error and keeps the session', async () => {
    const refused = new ApiClient({
      baseUrl: BASE,
      tokens: { accessToken: 'a1', refreshToken: 'r1' },
      fetch: async (input) => (String(input).endsWith('/refresh') ? json(403, { detail: 'x' }) : json(401, {})),
    });
    const reasons: string[] = [];
    refused.subscribeRevocation((r) => reasons.push(r));
    await expect(refused.request('/api/v1/x')).rejects.toMatchObject({ status: 403 });
    expect(reasons).toEqual(['account-suspended']);

    const partial = new ApiClient({
      baseUrl: BASE,
      tokens: { accessToken: 'a1', refreshToken: 'r1' },
      fetch: async (input) => (String(input).endsWith('/refresh') ? json(200, { access_token: 'a2' }) : json(401, {})),
    });
    await expect(partial.request('/api/v1/x')).rejects.toThrow('Refresh response must include both rotated session tokens');
    expect(partial.getAccessToken()).toBe('a1');
  });

  it('takes the token when the call is made and refuses results of a replaced session', async () => {
    let release: (r: Response) => void = () => undefined;
    const seen: (string | null)[] = [];
    const client = new ApiClient({
      baseUrl: BASE,
      tokens: { accessToken: 'a1', refreshToken: 'r1' },
      fetch: (_input, init = {}) => {
        seen.push(bearer(init));
        return new Promise<Response>((resolve) => (release = resolve));
      },
    });
    const pending = client.request('/api/v1/auth/sessions/s1', { method: 'DELETE' });
    client.setTokens(null);
    await eventually(() => seen.length === 1);
    release(json(200, {}));
    await expect(pending).rejects.toMatchObject({ name: 'AbortError', message: 'The active session changed' });
    expect(seen).toEqual(['Bearer a1']);
  });

  it('refuses body and json together, and sends json with its content type', async () => {
    const fetch = vi.fn(async (_input: RequestInfo | URL, _init?: RequestInit) => json(200, {}));
    const client = new ApiClient({ baseUrl: BASE, fetch });
    await expect(client.request('/api/v1/x', { json: {}, body: 'x' })).rejects.toThrow('API request accepts either body or json');
    await client.request('/api/v1/x', { method: 'POST', json: { a: 1 } });
    const init = fetch.mock.calls[0]![1] as RequestInit;
    expect(new Headers(init.headers).get('content-type')).toBe('application/json');
    expect(init.body).toBe('{"a":1}');
  });

  it('revokeSession: own session treats 404 as done; another session passes 404 on', async () => {
    const token = makeToken({ sub: 'u1', sid: 'own/1' });
    const paths: string[] = [];
    const client = new ApiClient({
      baseUrl: BASE,
      tokens: { accessToken: token, refreshToken: 'r' },
      fetch: async (input) => {
        paths.push(new URL(String(input)).pathname);
        return json(404, { detail: 'gone' });
      },
    });
    await expect(client.revokeSession('other')).rejects.toMatchObject({ status: 404 });
    expect(client.getAccessToken()).toBe(token);
    await client.revokeSession();
    expect(client.getAccessToken()).toBeUndefined();
    expect(paths).toEqual(['/api/v1/auth/sessions/other', '/api/v1/auth/sessions/own%2F1']);
  });

  it('bounds a request by 15 seconds', async () => {
    vi.useFakeTimers();
    const operation = withTimeout(undefined, (signal) => new Promise((_resolve, reject) => signal.addEventListener('abort', () => reject(new Error('late')))));
    const outcome = operation.catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(15000);
    expect(await outcome).toMatchObject({ name: 'TimeoutError' });
  });
});

describe('session across windows', () => {
  it('two windows meeting 401 together cause one refresh; the second adopts the rotated tokens', async () => {
    const server = tokenServer();
    const app = createApplication();
    const first = await openWindow(app, { fetch: server.fetch });
    first.api.api.setBaseUrl(BASE);
    first.api.api.setTokens({ ...server.tokens(), userId: 'u1' });
    const second = await openWindow(app, { fetch: server.fetch });
    expect(second.api.api.getAccessToken()).toBe(first.api.api.getAccessToken());
    server.generation = 1;
    // Both windows hold generation 1; the server now wants a refresh from both.
    server.fetch.mockImplementationOnce(async () => json(401, {})).mockImplementationOnce(async () => json(401, {}));
    const [a, b] = await Promise.all([first.api.api.request('/api/v1/me'), second.api.api.request('/api/v1/me')]);
    expect(a).toEqual({ ok: true, generation: 2 });
    expect(b).toEqual({ ok: true, generation: 2 });
    expect(server.refreshCount()).toBe(1);
    expect(second.api.api.getRefreshToken()).toBe('r2');
    expect(app.locks.requests.filter((name) => name === `tovimar-session:${BASE}/`)).toHaveLength(2);
  });

  it('follows another window’s sign-out and sign-in through storage events', async () => {
    const app = createApplication();
    const first = await openWindow(app);
    const second = await openWindow(app);
    first.api.api.setBaseUrl(BASE);
    const seen: boolean[] = [];
    second.api.api.subscribeSession((signedIn) => seen.push(signedIn));
    first.api.api.setTokens({ accessToken: makeToken({ sub: 'u1' }), refreshToken: 'r' });
    expect(second.api.api.getUserId()).toBe('u1');
    first.api.api.setTokens(null);
    expect(second.api.api.getUserId()).toBeUndefined();
    expect(seen).toEqual([false, true, false]);
  });
});
