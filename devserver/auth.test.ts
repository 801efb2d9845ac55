// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { claimsOf, startTestServer, type TestServer } from './testing';

let t: TestServer;
beforeEach(async () => {
  t = await startTestServer();
});
afterEach(async () => {
  await t.stop();
});

const device = { device_name: 'Tovimar Desktop (Linux)', platform: 'linux', client_id: '3f8a1a9e-4a63-4c43-9d7e-2d1f3b7f0a11' };

async function setUpAdmin() {
  const answer = await t.call('POST', '/api/v1/auth/setup', { json: { username: 'admin', email: 'admin@example.test', password: 'correct horse', ...device } });
  expect(answer.status).toBe(200);
  return answer.body;
}

describe('first run and sign-in', () => {
  it('asks for set-up until the first administrator exists, then refuses a second set-up', async () => {
    expect((await t.call('GET', '/api/v1/auth/config')).body).toMatchObject({ auth_mode: 'password', signup_mode: 'open', needs_setup: true, provider: 'none' });
    expect((await t.call('POST', '/api/v1/auth/signup', { json: { username: 'early', password: 'password123' } })).status).toBe(403);

    const tokens = await setUpAdmin();
    expect(tokens.user).toMatchObject({ username: 'admin', is_admin: true, is_active: true });
    expect(claimsOf(tokens.access_token)).toMatchObject({ sub: tokens.user.id, sid: tokens.session_id });
    expect(tokens.refresh_token).toEqual(expect.any(String));

    const again = await t.call('POST', '/api/v1/auth/setup', { json: { username: 'other', password: 'password123' } });
    expect(again.status).toBe(403);
    expect((await t.call('GET', '/api/v1/auth/config')).body.needs_setup).toBe(false);
  });

  it.each([
    ['user name', 'admin', 'correct horse', 200, undefined],
    ['e-mail in another letter case', 'ADMIN@example.test', 'correct horse', 200, undefined],
    ['wrong password', 'admin', 'wrong horse', 401, 'Invalid username, email or password'],
    ['unknown user', 'nobody', 'correct horse', 401, 'Invalid username, email or password'],
  ])('password sign-in with %s answers %i', async (_name, identifier, password, status, detail) => {
    await setUpAdmin();
    const answer = await t.call('POST', '/api/v1/auth/login', { json: { identifier, password, ...device } });
    expect(answer.status).toBe(status);
    if (detail) expect(answer.body).toEqual({ detail });
    else expect(answer.body.user.username).toBe('admin');
  });

  it('refuses a disabled account and password sign-in on a text-message server', async () => {
    await t.user('sleepy', { password: 'password123', is_active: false });
    const disabled = await t.call('POST', '/api/v1/auth/login', { json: { identifier: 'sleepy', password: 'password123' } });
    expect([disabled.status, disabled.body.detail]).toEqual([403, 'Account is disabled']);
    await t.control('config', { auth_mode: 'sms' });
    const sms = await t.call('POST', '/api/v1/auth/login', { json: { identifier: 'sleepy', password: 'password123' } });
    expect([sms.status, sms.body.detail]).toEqual([403, 'Password login is disabled']);
  });

  it('makes one administrator when two set-ups race', async () => {
    const statuses = await Promise.all(
      ['first', 'second', 'third'].map((username) => t.call('POST', '/api/v1/auth/setup', { json: { username, password: 'password123' } }).then((r) => r.status)),
    );
    expect(statuses.sort()).toEqual([200, 403, 403]);
  });

  it('keeps passwords only as salted hashes', async () => {
    await t.user('salty', { password: 'plain secret 1' });
    await t.user('pepper', { password: 'plain secret 1' });
    const { readFileSync } = await import('node:fs');
    expect(readFileSync(`${t.dataDir}/journal.log`, 'utf8')).not.toContain('plain secret 1');
    // A start folds the journal into state.json.
    await t.restart();
    const state = readFileSync(`${t.dataDir}/state.json`, 'utf8');
    expect(state).not.toContain('plain secret 1');
    const hashes = [...state.matchAll(/"password_hash":"(scrypt\$[^"]+)"/g)].map((m) => m[1]);
    expect(hashes).toHaveLength(2);
    expect(hashes[0]).not.toBe(hashes[1]);
  });
});

describe('sign-up', () => {
  beforeEach(setUpAdmin);
  const signUp = (body: Record<string, unknown>) => t.call('POST', '/api/v1/auth/signup', { json: { captcha_verify_param: '', ...device, ...body } });

  it.each([
    [{ password: 'password123' }, 'Provide a username or email'],
    [{ username: 'has space', password: 'password123' }, 'Username must be 1–64 letters, numbers, dots, underscores or hyphens'],
    [{ username: 'x'.repeat(65), password: 'password123' }, 'Username must be 1–64 letters, numbers, dots, underscores or hyphens'],
    [{ email: 'not-an-email', password: 'password123' }, 'Invalid email address'],
    [{ username: 'shorty', password: 'seven77' }, 'Password must be 8–1024 characters'],
    [{ username: 'longy', password: 'p'.repeat(1025) }, 'Password must be 8–1024 characters'],
    [{ username: 'ADMIN', password: 'password123' }, 'That username or email is already in use'],
    [{ email: 'admin@EXAMPLE.test', password: 'password123' }, 'That username or email is already in use'],
  ])('refuses %j with its text', async (body, detail) => {
    const answer = await signUp(body);
    expect(answer.status).toBeGreaterThanOrEqual(400);
    expect(answer.body).toEqual({ detail });
  });

  it('creates an account that can then sign in, without signing in itself', async () => {
    const answer = await signUp({ username: '  newbie ', email: 'new@example.test', password: 'password123' });
    expect(answer.status).toBe(201);
    expect(answer.body.access_token).toBeUndefined();
    expect((await t.call('POST', '/api/v1/auth/login', { json: { identifier: 'newbie', password: 'password123' } })).status).toBe(200);
  });

  it('is refused while closed', async () => {
    await t.control('config', { signup_mode: 'closed' });
    expect((await t.call('GET', '/api/v1/auth/config')).body).toMatchObject({ signup_mode: 'closed', allow_signup: false });
    expect((await signUp({ username: 'late', password: 'password123' })).body).toEqual({ detail: 'Account signup is disabled' });
  });

  it('needs a usable invite code while invite-only, and counts its use', async () => {
    const admin = (await t.call('POST', '/api/v1/auth/login', { json: { identifier: 'admin', password: 'correct horse' } })).body.access_token;
    await t.control('config', { signup_mode: 'invite' });
    const make = async (body: Record<string, unknown>) => (await t.call('POST', '/api/v1/admin/invites', { token: admin, json: { max_uses: 1, expires_at: null, note: null, ...body } })).body;
    const once = await make({});
    const revoked = await make({});
    await t.call('POST', `/api/v1/admin/invites/${revoked.id}/revoke`, { token: admin });
    const expiring = await make({ expires_at: new Date(Date.now() + 60_000).toISOString() });
    await t.control('clock', { advance_ms: 120_000 });

    const cases: [unknown, string][] = [
      [undefined, 'An invite code is required'],
      ['  ', 'An invite code is required'],
      ['TOVIMAR-NOPE-NOPE', 'Invalid invite code'],
      [revoked.code, 'Invite code has been revoked'],
      [expiring.code, 'Invite code has expired'],
    ];
    for (const [code, detail] of cases) {
      expect((await signUp({ username: 'guest', password: 'password123', invite_code: code })).body, String(code)).toEqual({ detail });
    }
    expect((await signUp({ username: 'guest', password: 'password123', invite_code: once.code.toLowerCase() })).status).toBe(201);
    expect((await signUp({ username: 'guest2', password: 'password123', invite_code: once.code })).body).toEqual({ detail: 'Invite code is exhausted' });
    const users = (await t.call('GET', '/api/v1/admin/users', { token: admin })).body;
    expect(users.find((u: { username: string }) => u.username === 'guest').invited_by_code).toBe(once.code);
    const invites = (await t.call('GET', '/api/v1/admin/invites', { token: admin })).body;
    expect(invites.map((i: { status: string }) => i.status).sort()).toEqual(['exhausted', 'expired', 'revoked']);
  });

  it('admits one of two racing sign-ups for the same name or the last use of an invite', async () => {
    const twins = await Promise.all([1, 2].map(() => signUp({ username: 'twin', password: 'password123' }).then((r) => r.status)));
    expect(twins.sort()).toEqual([201, 409]);

    const admin = (await t.call('POST', '/api/v1/auth/login', { json: { identifier: 'admin', password: 'correct horse' } })).body.access_token;
    await t.control('config', { signup_mode: 'invite' });
    const invite = (await t.call('POST', '/api/v1/admin/invites', { token: admin, json: { max_uses: 1, expires_at: null, note: null } })).body;
    const racers = await Promise.all(['r1', 'r2'].map((username) => signUp({ username, password: 'password123', invite_code: invite.code })));
    expect(racers.map((r) => r.status).sort()).toEqual([201, 400]);
    expect(racers.find((r) => r.status === 400)?.body).toEqual({ detail: 'Invite code is exhausted' });
  });

  it('asks for a CAPTCHA when one is configured and takes each test token once', async () => {
    await t.control('config', { captcha: 'aliyun' });
    expect((await t.call('GET', '/api/v1/auth/captcha/config')).body).toMatchObject({ enabled: true, scene_id: expect.any(String), prefix: expect.any(String) });
    expect((await t.call('GET', '/api/v1/auth/config')).body.provider).toBe('aliyun');
    expect((await signUp({ username: 'robot', password: 'password123' })).body).toEqual({ detail: 'CAPTCHA verification is required' });
    expect((await signUp({ username: 'robot', password: 'password123', captcha_verify_param: 'made-up' })).body).toEqual({ detail: 'CAPTCHA verification failed' });
    const { token } = (await t.control('captcha-token')).body;
    expect((await signUp({ username: 'human', password: 'password123', captcha_verify_param: token })).status).toBe(201);
    expect((await signUp({ username: 'human2', password: 'password123', captcha_verify_param: token })).body).toEqual({ detail: 'CAPTCHA verification failed' });
  });
});

describe('text-message codes', () => {
  const phone = '+8613800138000';
  beforeEach(async () => {
    await setUpAdmin();
    await t.control('config', { auth_mode: 'sms' });
  });

  it('sends a code, limits resends, and signs in once with it', async () => {
    expect((await t.call('POST', '/api/v1/auth/sms/send', { json: { phone: '13800138000', captcha_verify_param: '' } })).body).toEqual({ detail: 'Phone must be in E.164 format' });
    expect((await t.call('POST', '/api/v1/auth/sms/send', { json: { phone, captcha_verify_param: '' } })).status).toBe(200);
    const again = await t.call('POST', '/api/v1/auth/sms/send', { json: { phone, captcha_verify_param: '' } });
    expect([again.status, again.body.detail]).toEqual([429, 'Please wait before requesting another code']);
    const { code } = (await t.control('GET sms-code?phone=' + encodeURIComponent(phone))).body;
    expect(code).toMatch(/^\d{6}$/);

    const wrong = code === '000000' ? '111111' : '000000';
    expect((await t.call('POST', '/api/v1/auth/verify-code', { json: { phone, code: wrong, ...device } })).body).toEqual({ detail: 'Invalid or expired verification code' });
    const ok = await t.call('POST', '/api/v1/auth/verify-code', { json: { phone, code, ...device } });
    expect(ok.status).toBe(200);
    expect(ok.body.user.phone).toBe(phone);
    expect((await t.call('POST', '/api/v1/auth/verify-code', { json: { phone, code, ...device } })).status).toBe(400);
    expect((await t.call('GET', '/api/v1/me', { token: ok.body.access_token })).body.phone_e164).toBe(phone);

    await t.control('clock', { advance_ms: 61_000 });
    expect((await t.call('POST', '/api/v1/auth/sms/send', { json: { phone, captcha_verify_param: '' } })).status).toBe(200);
  });

  it('is refused on a password server', async () => {
    await t.control('config', { auth_mode: 'password' });
    expect((await t.call('POST', '/api/v1/auth/sms/send', { json: { phone, captcha_verify_param: '' } })).body).toEqual({ detail: 'SMS login is disabled' });
  });
});

describe('tokens and sessions', () => {
  const refresh = (token: string) => t.call('POST', '/api/v1/auth/refresh', { json: { refresh_token: token } });

  it('rotates the refresh token on every refresh and accepts the replaced one once within the grace', async () => {
    const u = await t.user('rota');
    const first = await refresh(u.refresh);
    expect(first.status).toBe(200);
    expect(first.body.refresh_token).not.toBe(u.refresh);
    expect(claimsOf(first.body.access_token)).toMatchObject({ sub: u.id, sid: u.sessionId });

    // The answer was lost: the old token still buys a pair, once.
    const retry = await refresh(u.refresh);
    expect(retry.status).toBe(200);
    expect((await refresh(u.refresh)).status).toBe(401);

    const next = await refresh(retry.body.refresh_token);
    expect(next.status).toBe(200);
    await t.control('clock', { advance_ms: 31_000 });
    expect((await refresh(retry.body.refresh_token)).status).toBe(401);
    expect((await refresh(first.body.refresh_token)).status).toBe(401);
    expect((await refresh(next.body.refresh_token)).status).toBe(200);
  });

  it.each([
    ['an unknown token', 'not-a-token'],
    ['an empty token', ''],
  ])('refuses %s with 401', async (_name, token) => {
    const answer = await refresh(token);
    expect(answer.status).toBe(401);
    expect(answer.body.detail).toEqual(expect.any(String));
  });

  it('refuses a refresh of a disabled account with the suspension answer', async () => {
    const u = await t.user('gone', { is_active: false });
    expect((await refresh(u.refresh)).body).toEqual({ detail: 'Account is disabled' });
  });

  it('answers 401 for an expired, tampered or missing access token and accepts a refreshed one', async () => {
    const u = await t.user('clock');
    expect((await t.call('GET', '/api/v1/auth/me', { token: u.access })).body).toMatchObject({ id: u.id, is_admin: false });
    const [h, p, s] = u.access.split('.') as [string, string, string];
    const forged = Buffer.from(JSON.stringify({ ...claimsOf(u.access), sub: 'someone-else' })).toString('base64url');
    expect((await t.call('GET', '/api/v1/auth/me', { token: `${h}.${forged}.${s}` })).status).toBe(401);
    expect((await t.call('GET', '/api/v1/auth/me', { token: `${h}.${p}.${s.slice(0, -2)}xx` })).status).toBe(401);
    expect((await t.call('GET', '/api/v1/auth/me')).status).toBe(401);

    await t.control('clock', { advance_ms: 16 * 60_000 });
    expect((await t.call('GET', '/api/v1/auth/me', { token: u.access })).body).toEqual({ detail: 'Invalid or expired token' });
    const renewed = await refresh(u.refresh);
    expect((await t.call('GET', '/api/v1/auth/me', { token: renewed.body.access_token })).status).toBe(200);
  });

  it('lists sessions, revokes one or all others, and never another user’s', async () => {
    const a = await t.user('multi');
    const second = (await t.call('POST', '/api/v1/auth/login', { json: { identifier: 'multi', password: 'password123', ...device } })).body;
    const third = (await t.call('POST', '/api/v1/auth/login', { json: { identifier: 'multi', password: 'password123' } })).body;
    const stranger = await t.user('stranger');

    const list = (await t.call('GET', '/api/v1/auth/sessions', { token: a.access })).body;
    expect(list).toHaveLength(3);
    expect(list.find((s: { id: string }) => s.id === second.session_id)).toMatchObject({ device_name: 'Tovimar Desktop (Linux)', platform: 'linux', last_active_at: expect.any(String) });

    expect((await t.call('DELETE', `/api/v1/auth/sessions/${encodeURIComponent(stranger.sessionId)}`, { token: a.access })).status).toBe(404);
    expect((await t.call('GET', '/api/v1/auth/me', { token: stranger.access })).status).toBe(200);

    expect((await t.call('DELETE', `/api/v1/auth/sessions/${second.session_id}`, { token: a.access })).status).toBe(204);
    expect((await t.call('GET', '/api/v1/auth/me', { token: second.access_token })).status).toBe(401);
    expect((await refresh(second.refresh_token)).status).toBe(401);
    expect((await t.call('DELETE', `/api/v1/auth/sessions/${second.session_id}`, { token: a.access })).status).toBe(404);

    expect((await t.call('POST', '/api/v1/auth/sessions/revoke-others', { token: a.access })).body).toEqual({ revoked_count: 1 });
    expect((await t.call('GET', '/api/v1/auth/me', { token: third.access_token })).status).toBe(401);
    expect((await t.call('GET', '/api/v1/auth/sessions', { token: a.access })).body.map((s: { id: string }) => s.id)).toEqual([a.sessionId]);
  });

  it('keeps its signing secret and data across a restart', async () => {
    const u = await t.user('durable');
    await t.restart();
    expect((await t.call('GET', '/api/v1/auth/me', { token: u.access })).status).toBe(200);
    expect((await refresh(u.refresh)).status).toBe(200);
    expect((await t.call('POST', '/api/v1/auth/login', { json: { identifier: 'durable', password: 'password123' } })).status).toBe(200);
  });
});

describe('personal access tokens', () => {
  it('shows the token once, lets it use the sync API within its scopes, and stops it when revoked', async () => {
    const u = await t.user('patty');
    expect((await t.call('POST', '/api/v1/auth/pats', { token: u.access, json: { name: ' ', scopes: ['read'] } })).status).toBe(422);
    expect((await t.call('POST', '/api/v1/auth/pats', { token: u.access, json: { name: 'x', scopes: ['admin'] } })).status).toBe(422);
    const created = await t.call('POST', '/api/v1/auth/pats', { token: u.access, json: { name: 'Tovimar MCP', scopes: ['read'] } });
    expect(created.status).toBe(201);
    const { token, id, key_prefix } = created.body;
    expect(token).toMatch(new RegExp(`^tvm_${key_prefix}_`));

    const list = (await t.call('GET', '/api/v1/auth/pats', { token: u.access })).body;
    expect(list).toEqual([{ id, name: 'Tovimar MCP', key_prefix, scopes: ['read'], created_at: expect.any(String), revoked_at: null }]);

    expect((await t.call('GET', '/api/v1/sync/pull?since_seq=0', { token })).status).toBe(200);
    const write = await t.call('POST', '/api/v1/sync/push', { token, json: { mutations: [] } });
    expect(write.status).toBe(403);
    expect(write.body.detail).not.toMatch(/suspend|bann|disabled/i);
    expect((await t.call('GET', '/api/v1/auth/me', { token })).status).toBe(401);
    const ws = await import('./testing').then((m) => m.openSocket(t.server.url, token).then(() => 'open', (e: { status?: number }) => e.status));
    expect(ws).toBe(401);

    expect((await t.call('DELETE', `/api/v1/auth/pats/${id}`, { token: u.access })).status).toBe(204);
    expect((await t.call('GET', '/api/v1/sync/pull?since_seq=0', { token })).status).toBe(401);
    expect((await t.call('GET', '/api/v1/auth/pats', { token: u.access })).body[0].revoked_at).toEqual(expect.any(String));
  });
});

describe('single sign-on with the built-in identity provider', () => {
  async function signOn(name: string, query = '') {
    const start = await t.call('GET', `/api/v1/auth/oidc/login?return_to=${encodeURIComponent('tovimar://app/desktop.html')}${query}`);
    expect(start.status).toBe(302);
    const authorize = new URL(start.headers.get('location') ?? '', t.server.url);
    expect(authorize.pathname).toBe('/__idp__/authorize');
    const page = await t.call('GET', authorize.pathname + authorize.search);
    expect(page.body).toContain('<form');
    const done = await t.call('POST', '/__idp__/authorize', {
      body: new URLSearchParams({ state: authorize.searchParams.get('state') ?? '', username: name }).toString(),
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    });
    expect(done.status).toBe(302);
    return new URL(done.headers.get('location') ?? '');
  }

  it('comes back with a code that the exchange turns into a session once', async () => {
    await setUpAdmin();
    expect((await t.call('GET', '/api/v1/auth/providers')).body).toEqual({ oidc: { enabled: true, display_name: expect.any(String) } });
    const back = await signOn('ssouser');
    expect(`${back.protocol}//${back.host}${back.pathname}`).toBe('tovimar://app/desktop.html');
    const code = back.searchParams.get('oidc_code') ?? '';
    const exchange = await t.call('POST', '/api/v1/auth/oidc/exchange', { json: { code, ...device } });
    expect(exchange.status).toBe(200);
    expect(exchange.body.user.username).toBe('ssouser');
    expect((await t.call('POST', '/api/v1/auth/oidc/exchange', { json: { code, ...device } })).status).toBe(400);
    // The same identity signs in to the same account next time.
    const again = await signOn('SSOUSER');
    const second = await t.call('POST', '/api/v1/auth/oidc/exchange', { json: { code: again.searchParams.get('oidc_code'), ...device } });
    expect(second.body.user.id).toBe(exchange.body.user.id);
  });

  it.each([
    ['setup_required', async () => {}, ''],
    ['signup_closed', async () => { await setUpAdmin(); await t.control('config', { signup_mode: 'closed' }); }, ''],
    ['invite_required', async () => { await setUpAdmin(); await t.control('config', { signup_mode: 'invite' }); }, ''],
    ['invite_invalid', async () => { await setUpAdmin(); await t.control('config', { signup_mode: 'invite' }); }, '&invite=TOVIMAR-BAD0-BAD0'],
  ])('comes back with oidc_error=%s', async (error, arrange, query) => {
    await arrange();
    const back = await signOn('newcomer', query);
    expect(back.searchParams.get('oidc_error')).toBe(error);
    expect(back.searchParams.has('oidc_code')).toBe(false);
  });

  it('never sends the code to an outside address', async () => {
    await setUpAdmin();
    const start = await t.call('GET', `/api/v1/auth/oidc/login?return_to=${encodeURIComponent('https://evil.example/steal')}`);
    const state = new URL(start.headers.get('location') ?? '', t.server.url).searchParams.get('state') ?? '';
    const done = await t.call('POST', '/__idp__/authorize', {
      body: new URLSearchParams({ state, username: 'victim' }).toString(),
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    });
    expect(new URL(done.headers.get('location') ?? '').origin).toBe(t.server.url);
  });
});

describe('palette', () => {
  it('keeps the later palette and the stored one on a tie', async () => {
    const u = await t.user('painter');
    expect((await t.call('GET', '/api/v1/auth/theme', { token: u.access })).body).toEqual({ custom_theme: { light: {}, dark: {} }, updated_at: null });
    const put = (light: Record<string, string>, updated_at: string) => t.call('PUT', '/api/v1/auth/theme', { token: u.access, json: { custom_theme: { light, dark: {} }, updated_at } });
    expect((await put({ accent: '#112233' }, '2026-01-02T00:00:00.000Z')).body.custom_theme.light).toEqual({ accent: '#112233' });
    expect((await put({ accent: '#445566' }, '2026-01-02T00:00:00.000Z')).body.custom_theme.light).toEqual({ accent: '#112233' });
    expect((await put({ accent: '#778899' }, '2026-01-01T00:00:00.000Z')).body.custom_theme.light).toEqual({ accent: '#112233' });
    expect((await put({ accent: '#aabbcc' }, '2026-01-03T00:00:00.000Z')).body).toEqual({ custom_theme: { light: { accent: '#aabbcc' }, dark: {} }, updated_at: '2026-01-03T00:00:00.000Z' });
    expect((await t.call('PUT', '/api/v1/auth/theme', { token: u.access, json: { custom_theme: { light: {} }, updated_at: '2026-01-04T00:00:00Z' } })).status).toBe(422);
    expect((await t.call('PUT', '/api/v1/auth/theme', { token: u.access, json: { custom_theme: { light: {}, dark: {} }, updated_at: 'yesterday' } })).status).toBe(422);
  });
});
