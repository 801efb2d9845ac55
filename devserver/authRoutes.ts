import { randomBytes, randomInt, randomUUID } from 'node:crypto';
import type { ServerResponse } from 'node:http';
import { assertFree, checkAccountInput, createUser, findByIdentifier, texts, usableInvite } from './accounts';
import { PAT_PREFIX, REFRESH_GRACE_MS, REFRESH_TOKEN_MS, type DevContext, type DeviceInfo, type Principal } from './context';
import { HttpError, isIsoInstant, isObject, readBody, readJson, sendJson, type Json } from './http';
import { activeAnnouncements } from './publicRoutes';
import type { Call, Handler, Route } from './routes';
import type { PatRecord, SessionRecord, UserRecord } from './store';
import { randomToken, sha256, verifyPassword } from './tokens';

const E164 = /^\+[1-9]\d{6,14}$/;
const SMS_CODE_MS = 5 * 60 * 1000;
const SMS_RESEND_MS = 60 * 1000;
const SMS_DAILY_LIMIT = 10;
const SMS_ATTEMPTS = 5;
const OIDC_MS = 5 * 60 * 1000;

function deviceInfo(body: Json): DeviceInfo {
  const text = (value: unknown, max: number) => (typeof value === 'string' && value.trim() !== '' ? value.trim().slice(0, max) : null);
  return {
    device_name: text(body.device_name, 120) ?? 'Unknown device',
    platform: text(body.platform, 40) ?? 'unknown',
    client_id: text(body.client_id, 64),
  };
}

function checkCaptcha(ctx: DevContext, param: unknown): void {
  if (ctx.settings.captcha === 'none') return;
  if (typeof param !== 'string' || param === '') throw new HttpError(400, 'CAPTCHA verification is required');
  if (!ctx.captchaTokens.delete(param)) throw new HttpError(400, 'CAPTCHA verification failed');
}

/** The phone of a text-message request, on a server that signs in by text message. */
function smsPhone(ctx: DevContext, body: Json): string {
  if (ctx.settings.auth_mode !== 'sms') throw new HttpError(403, 'SMS login is disabled');
  const phone = body.phone;
  if (typeof phone !== 'string' || !E164.test(phone)) throw new HttpError(422, 'Phone must be in E.164 format');
  return phone;
}

function assertActive(user: UserRecord): void {
  if (!user.is_active) throw new HttpError(403, texts.accountDisabled);
}

export function authConfig(ctx: DevContext): Json {
  const s = ctx.settings;
  return {
    auth_mode: s.auth_mode,
    allow_signup: s.signup_mode !== 'closed',
    signup_mode: s.signup_mode,
    needs_setup: ctx.store.state.users.length === 0,
    announcements: activeAnnouncements(ctx),
    provider: s.captcha,
    site_key: s.captcha === 'turnstile' ? 'tovimar-devserver-site-key' : '',
    version: ctx.version,
  };
}

function publicPat(pat: PatRecord): Json {
  return { id: pat.id, name: pat.name, key_prefix: pat.key_prefix, scopes: pat.scopes, created_at: pat.created_at, revoked_at: pat.revoked_at };
}

/** Where single sign-on may send the browser back: the app's own pages or a loopback page. */
function safeReturn(ctx: DevContext, value: unknown): string {
  if (typeof value === 'string' && value !== '') {
    try {
      const url = new URL(value);
      const loopback = ['127.0.0.1', 'localhost', '[::1]'].includes(url.hostname);
      if (url.protocol === 'tovimar:' || ((url.protocol === 'http:' || url.protocol === 'https:') && loopback)) {
        url.searchParams.delete('oidc_code');
        url.searchParams.delete('oidc_error');
        url.hash = '';
        return url.toString();
      }
    } catch {
      // not an address: fall through to the server's own page
    }
  }
  return `${ctx.baseUrl}/__idp__/done`;
}

function withParam(address: string, key: string, value: string): string {
  const url = new URL(address);
  url.searchParams.set(key, value);
  return url.toString();
}

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function sendHtml(res: ServerResponse, status: number, title: string, body: string): void {
  const html = `<!doctype html><html><head><meta charset="utf-8"><title>${escapeHtml(title)}</title></head><body>${body}</body></html>`;
  res.writeHead(status, {
    'Content-Type': 'text/html; charset=utf-8',
    'Cache-Control': 'no-store',
    'Content-Security-Policy': "default-src 'none'; form-action 'self'",
  });
  res.end(html);
}

function redirect(res: ServerResponse, location: string): void {
  res.writeHead(302, { Location: location, 'Cache-Control': 'no-store' });
  res.end();
}

/** The built-in identity provider's decision for a subject: a user id or an error code. */
async function oidcSignIn(ctx: DevContext, name: string, invite: string): Promise<{ userId: string } | { error: string }> {
  const subject = `dev:${name.toLowerCase()}`;
  const existing = ctx.store.state.users.find((u) => u.oidc_subject === subject);
  if (existing) return existing.is_active ? { userId: existing.id } : { error: 'account_disabled' };
  if (ctx.store.state.users.length === 0) return { error: 'setup_required' };
  const mode = ctx.settings.signup_mode;
  if (mode === 'closed') return { error: 'signup_closed' };
  const found = mode === 'invite' ? usableInvite(ctx, invite) : undefined;
  if (typeof found === 'string') return { error: found === texts.inviteRequired ? 'invite_required' : 'invite_invalid' };
  // No password to hash: the account is added without giving way to other requests.
  const user = await createUser(ctx, { username: findByIdentifier(ctx, name) ? null : name, email: null, oidc_subject: subject }, () => {
    if (!found) return {};
    found.used_count += 1;
    return { invited_by_code: found.code };
  });
  return { userId: user.id };
}

async function signIn({ ctx, req, res }: Call): Promise<void> {
  const body = await readJson(req);
  if (ctx.settings.auth_mode !== 'password') throw new HttpError(403, 'Password login is disabled');
  const identifier = typeof body.identifier === 'string' ? body.identifier : '';
  const password = typeof body.password === 'string' ? body.password : '';
  const user = findByIdentifier(ctx, identifier);
  const ok = await verifyPassword(password, user?.password_hash ?? null);
  if (!user || !ok) throw new HttpError(401, 'Invalid username, email or password');
  assertActive(user);
  sendJson(res, 200, ctx.issueSession(user, deviceInfo(body)));
}

async function signUp({ ctx, req, res }: Call): Promise<void> {
  const body = await readJson(req);
  const checkOpen = () => {
    if (ctx.settings.signup_mode === 'closed') throw new HttpError(403, texts.signupDisabled);
    if (ctx.store.state.users.length === 0) throw new HttpError(403, texts.setupRequired);
  };
  checkOpen();
  checkCaptcha(ctx, body.captcha_verify_param);
  const input = checkAccountInput(body);
  const admit = () => {
    checkOpen();
    const invite = ctx.settings.signup_mode === 'invite' ? usableInvite(ctx, body.invite_code) : undefined;
    if (typeof invite === 'string') throw new HttpError(400, invite);
    assertFree(ctx, input.username, input.email);
    return invite;
  };
  admit();
  const user = await createUser(ctx, input, () => {
    const invite = admit();
    if (!invite) return {};
    invite.used_count += 1;
    return { invited_by_code: invite.code };
  });
  sendJson(res, 201, { user: ctx.publicUser(user) });
}

async function setUp({ ctx, req, res }: Call): Promise<void> {
  const body = await readJson(req);
  const checkFirst = () => {
    if (ctx.store.state.users.length > 0) throw new HttpError(403, 'The server has already been set up');
    return {};
  };
  checkFirst();
  const input = checkAccountInput(body);
  const user = await createUser(ctx, { ...input, is_admin: true }, checkFirst);
  sendJson(res, 200, ctx.issueSession(user, deviceInfo(body)));
}

async function sendSmsCode({ ctx, req, res }: Call): Promise<void> {
  const body = await readJson(req);
  const phone = smsPhone(ctx, body);
  checkCaptcha(ctx, body.captcha_verify_param);
  const now = ctx.now();
  const day = new Date(now).toISOString().slice(0, 10);
  const previous = ctx.smsCodes.get(phone);
  if (previous && now - previous.sentAt < SMS_RESEND_MS) throw new HttpError(429, 'Please wait before requesting another code');
  const countToday = previous && previous.day === day ? previous.countToday : 0;
  if (countToday >= SMS_DAILY_LIMIT) throw new HttpError(429, 'Daily SMS limit reached');
  const code = String(randomInt(0, 1_000_000)).padStart(6, '0');
  ctx.smsCodes.set(phone, { code, expiresAt: now + SMS_CODE_MS, sentAt: now, attempts: 0, day, countToday: countToday + 1 });
  ctx.notice(`Text-message code for ${phone}: ${code}`);
  sendJson(res, 200, { sent: true });
}

async function verifySmsCode({ ctx, req, res }: Call): Promise<void> {
  const body = await readJson(req);
  const phone = smsPhone(ctx, body);
  const entry = ctx.smsCodes.get(phone);
  const valid = entry && entry.expiresAt > ctx.now() && entry.attempts < SMS_ATTEMPTS && entry.code !== '' && body.code === entry.code;
  if (!entry || !valid) {
    if (entry) entry.attempts += 1;
    throw new HttpError(400, 'Invalid or expired verification code');
  }
  entry.code = '';
  const state = ctx.store.state;
  let user = state.users.find((u) => u.phone === phone);
  if (!user) {
    if (state.users.length === 0) throw new HttpError(403, texts.setupRequired);
    if (ctx.settings.signup_mode === 'closed') throw new HttpError(403, texts.signupDisabled);
    if (ctx.settings.signup_mode === 'invite') throw new HttpError(403, texts.inviteRequired);
    user = await createUser(ctx, { username: null, email: null, phone });
  }
  assertActive(user);
  sendJson(res, 200, ctx.issueSession(user, deviceInfo(body)));
}

function startSingleSignOn({ ctx, req, res, url }: Call): void {
  if (!ctx.settings.oidc_enabled) throw new HttpError(404, 'Single sign-on is not enabled');
  const stateId = randomToken(24);
  ctx.oidcStates.set(stateId, {
    returnTo: safeReturn(ctx, url.searchParams.get('return_to') ?? req.headers.referer),
    invite: (url.searchParams.get('invite') ?? '').trim(),
    expiresAt: ctx.now() + OIDC_MS * 2,
  });
  redirect(res, `/__idp__/authorize?state=${encodeURIComponent(stateId)}`);
}

async function exchangeSingleSignOn({ ctx, req, res }: Call): Promise<void> {
  const body = await readJson(req);
  const code = typeof body.code === 'string' ? body.code : '';
  const entry = ctx.oidcCodes.get(code);
  ctx.oidcCodes.delete(code);
  if (!entry || entry.expiresAt <= ctx.now()) throw new HttpError(400, 'Invalid or expired sign-in code');
  const user = ctx.findUser(entry.userId);
  if (!user) throw new HttpError(400, 'Invalid or expired sign-in code');
  assertActive(user);
  sendJson(res, 200, ctx.issueSession(user, deviceInfo(body)));
}

async function refresh({ ctx, req, res }: Call): Promise<void> {
  const body = await readJson(req);
  const token = typeof body.refresh_token === 'string' ? body.refresh_token : '';
  const hash = sha256(token);
  const now = ctx.now();
  const sessions = ctx.store.state.sessions;
  const live = (s: SessionRecord) => !s.revoked_at && s.refresh_expires_at > now;
  let session = token ? sessions.find((s) => live(s) && s.refresh_hash === hash) : undefined;
  if (!session && token) {
    // The token just replaced, presented again within the grace: its answer was lost.
    session = sessions.find((s) => live(s) && s.previous.some((p) => p.hash === hash && p.grace_until > now));
    if (session) session.previous = session.previous.filter((p) => p.hash !== hash);
  }
  if (!session) throw new HttpError(401, 'Invalid or expired refresh token');
  const user = ctx.findUser(session.user_id);
  if (!user) throw new HttpError(401, 'Invalid or expired refresh token');
  assertActive(user);
  const next = randomToken();
  session.previous = [...session.previous.filter((p) => p.grace_until > now), { hash: session.refresh_hash, grace_until: now + REFRESH_GRACE_MS }];
  session.refresh_hash = sha256(next);
  session.refresh_expires_at = now + REFRESH_TOKEN_MS;
  session.last_active_at = ctx.nowIso();
  ctx.store.save();
  sendJson(res, 200, ctx.tokenResponse(user, session, next));
}

/** A signed-in session's request: the handler gets the principal besides the call. */
function signedIn(method: string, path: string, handle: Handler<{ principal: Principal }>): Route {
  return { method, path, handle: (call) => handle({ ...call, principal: call.ctx.authenticate(call.req) }) };
}

function listSessions({ ctx, res, principal }: Call & { principal: Principal }): void {
  const sessions = ctx.store.state.sessions
    .filter((s) => s.user_id === principal.user.id && !s.revoked_at)
    .sort((a, b) => b.last_active_at.localeCompare(a.last_active_at))
    .map((s) => ({ id: s.id, device_name: s.device_name, platform: s.platform, created_at: s.created_at, last_active_at: s.last_active_at, is_current: s.id === principal.session?.id }));
  sendJson(res, 200, sessions);
}

function revokeOtherSessions({ ctx, res, principal }: Call & { principal: Principal }): void {
  let count = 0;
  for (const s of ctx.store.state.sessions) {
    if (s.user_id === principal.user.id && s.id !== principal.session?.id && !s.revoked_at) {
      ctx.revokeSession(s);
      count += 1;
    }
  }
  ctx.store.save();
  sendJson(res, 200, { revoked_count: count });
}

function revokeSession({ ctx, res, params, principal }: Call & { principal: Principal }): void {
  const session = ctx.store.state.sessions.find((s) => s.id === params.id && s.user_id === principal.user.id && !s.revoked_at);
  if (!session) throw new HttpError(404, 'Session not found');
  ctx.revokeSession(session);
  ctx.store.save();
  sendJson(res, 204, undefined);
}

async function createPat({ ctx, req, res, principal }: Call & { principal: Principal }): Promise<void> {
  const body = await readJson(req);
  const name = typeof body.name === 'string' ? body.name.trim() : '';
  if (name.length < 1 || name.length > 120) throw new HttpError(422, 'Token name must be 1–120 characters');
  const scopes = body.scopes;
  if (!Array.isArray(scopes) || scopes.length === 0 || !scopes.every((s) => s === 'read' || s === 'write')) {
    throw new HttpError(422, 'scopes must be a non-empty list of "read" and "write"');
  }
  const keyPrefix = randomBytes(4).toString('hex');
  const token = `${PAT_PREFIX}${keyPrefix}_${randomToken(32)}`;
  const pat: PatRecord = {
    id: randomUUID(),
    user_id: principal.user.id,
    name,
    key_prefix: keyPrefix,
    token_hash: sha256(token),
    scopes: [...new Set(scopes as string[])],
    created_at: ctx.nowIso(),
    revoked_at: null,
  };
  ctx.store.state.pats.push(pat);
  ctx.store.save();
  sendJson(res, 201, { ...publicPat(pat), token });
}

function revokePat({ ctx, res, params, principal }: Call & { principal: Principal }): void {
  const pat = ctx.store.state.pats.find((p) => p.id === params.id && p.user_id === principal.user.id);
  if (!pat) throw new HttpError(404, 'Token not found');
  pat.revoked_at ??= ctx.nowIso();
  ctx.store.save();
  sendJson(res, 204, undefined);
}

async function putTheme({ ctx, req, res, principal: { user } }: Call & { principal: Principal }): Promise<void> {
  const body = await readJson(req);
  const theme = body.custom_theme;
  if (!isObject(theme) || !isObject(theme.light) || !isObject(theme.dark)) throw new HttpError(422, 'custom_theme must hold light and dark palettes');
  if (!isIsoInstant(body.updated_at)) throw new HttpError(422, 'updated_at must be an ISO-8601 time');
  // The later palette wins; on a tie the stored one stays.
  const stored = user.theme.updated_at ? Date.parse(user.theme.updated_at) : -Infinity;
  if (Date.parse(body.updated_at) > stored) {
    user.theme = { custom_theme: { light: theme.light, dark: theme.dark }, updated_at: new Date(Date.parse(body.updated_at)).toISOString() };
    ctx.store.save();
  }
  sendJson(res, 200, user.theme);
}

function singleSignOnDone({ res, url }: Call): void {
  const code = url.searchParams.get('oidc_code');
  const error = url.searchParams.get('oidc_error');
  sendHtml(res, 200, 'Single sign-on', `<p>${escapeHtml(code ? `Sign-in code: ${code}` : `Sign-in failed: ${error ?? 'unknown'}`)}</p>`);
}

const AUTH = '/api/v1/auth';

/** Sign-in, sessions, tokens and the palette, and the built-in identity provider's pages. */
export const authRoutes: Route[] = [
  { method: 'GET', path: `${AUTH}/config`, handle: ({ ctx, res }) => sendJson(res, 200, authConfig(ctx)) },
  {
    method: 'GET',
    path: `${AUTH}/providers`,
    handle: ({ ctx, res }) => sendJson(res, 200, { oidc: { enabled: ctx.settings.oidc_enabled, display_name: 'Development identity provider' } }),
  },
  {
    method: 'GET',
    path: `${AUTH}/captcha/config`,
    handle: ({ ctx, res }) =>
      sendJson(res, 200, ctx.settings.captcha === 'aliyun' ? { enabled: true, scene_id: 'tovimar-devserver', prefix: 'devserver', region: 'cn' } : { enabled: false }),
  },
  { method: 'POST', path: `${AUTH}/login`, handle: signIn },
  { method: 'POST', path: `${AUTH}/signup`, handle: signUp },
  { method: 'POST', path: `${AUTH}/setup`, handle: setUp },
  { method: 'POST', path: `${AUTH}/sms/send`, handle: sendSmsCode },
  { method: 'POST', path: `${AUTH}/verify-code`, handle: verifySmsCode },
  { method: 'GET', path: `${AUTH}/oidc/login`, handle: startSingleSignOn },
  { method: 'POST', path: `${AUTH}/oidc/exchange`, handle: exchangeSingleSignOn },
  { method: 'POST', path: `${AUTH}/refresh`, handle: refresh },
  signedIn('GET', `${AUTH}/me`, ({ ctx, res, principal }) => sendJson(res, 200, ctx.publicUser(principal.user))),
  signedIn('GET', `${AUTH}/sessions`, listSessions),
  signedIn('POST', `${AUTH}/sessions/revoke-others`, revokeOtherSessions),
  signedIn('DELETE', `${AUTH}/sessions/:id`, revokeSession),
  signedIn('GET', `${AUTH}/pats`, ({ ctx, res, principal }) =>
    sendJson(res, 200, ctx.store.state.pats.filter((p) => p.user_id === principal.user.id).sort((a, b) => b.created_at.localeCompare(a.created_at)).map(publicPat)),
  ),
  signedIn('POST', `${AUTH}/pats`, createPat),
  signedIn('DELETE', `${AUTH}/pats/:id`, revokePat),
  signedIn('GET', `${AUTH}/theme`, ({ res, principal }) => sendJson(res, 200, principal.user.theme)),
  signedIn('PUT', `${AUTH}/theme`, putTheme),
  { method: 'GET', path: '/__idp__/authorize', handle: showIdentityProvider },
  { method: 'POST', path: '/__idp__/authorize', handle: identityProviderSignIn },
  {
    method: '*',
    path: '/__idp__/authorize',
    handle: () => {
      throw new HttpError(405, 'Method not allowed');
    },
  },
  { method: '*', path: '/__idp__/done', handle: singleSignOnDone },
];

const EXPIRED_LINK = '<p>This sign-in link has expired. Start again from Tovimar.</p>';

function showIdentityProvider({ ctx, res, url }: Call): void {
  const stateId = url.searchParams.get('state') ?? '';
  if (!ctx.oidcStates.has(stateId)) {
    sendHtml(res, 400, 'Single sign-on', EXPIRED_LINK);
    return;
  }
  sendHtml(
    res,
    200,
    'Development identity provider',
    `<h1>Development identity provider</h1><form method="post"><input type="hidden" name="state" value="${escapeHtml(stateId)}">` +
      '<label>User name <input name="username" required pattern="[A-Za-z0-9._\\-]{1,64}" autofocus></label> <button type="submit">Sign in</button></form>',
  );
}

async function identityProviderSignIn({ ctx, req, res }: Call): Promise<void> {
  const form = new URLSearchParams((await readBody(req, 16 * 1024)).toString('utf8'));
  const stateId = form.get('state') ?? '';
  const entry = ctx.oidcStates.get(stateId);
  ctx.oidcStates.delete(stateId);
  if (!entry || entry.expiresAt <= ctx.now()) {
    sendHtml(res, 400, 'Single sign-on', EXPIRED_LINK);
    return;
  }
  const name = (form.get('username') ?? '').trim();
  if (!/^[A-Za-z0-9._-]{1,64}$/.test(name)) {
    sendHtml(res, 400, 'Single sign-on', `<p>${escapeHtml(texts.usernameRules)}</p>`);
    return;
  }
  const outcome = await oidcSignIn(ctx, name, entry.invite);
  if ('error' in outcome) {
    redirect(res, withParam(entry.returnTo, 'oidc_error', outcome.error));
    return;
  }
  const code = randomToken(24);
  ctx.oidcCodes.set(code, { userId: outcome.userId, expiresAt: ctx.now() + OIDC_MS });
  ctx.store.save();
  redirect(res, withParam(entry.returnTo, 'oidc_code', code));
}
