import { assertFree, createUser } from './accounts';
import { HttpError, isObject, readJson, sendJson, type Json } from './http';
import { mount, type Call, type Route } from './routes';
import { AUTH_MODES, SIGNUP_MODES, type CaptchaProvider, type Settings } from './store';
import { deleteRecord, isWireType, writeRecord } from './sync';
import { randomToken } from './tokens';
import { randomUUID } from 'node:crypto';

const SIGNUP_MODE_SET = new Set<string>(SIGNUP_MODES);
const AUTH_MODE_SET = new Set<string>(AUTH_MODES);
const CAPTCHAS = new Set<CaptchaProvider>(['none', 'aliyun', 'turnstile']);

function positiveInt(value: unknown, key: string): number {
  if (typeof value !== 'number' || !Number.isInteger(value) || value < 1) throw new HttpError(422, `${key} must be a whole number of at least 1`);
  return value;
}

type ControlCall = Call & { body: Json };

/** A control request: every one but the code lookup is a POST with a JSON body. */
function post(path: string, handle: (call: ControlCall) => Promise<void> | void): Route {
  return { method: 'POST', path, handle: async (call) => handle({ ...call, body: await readJson(call.req, 8 * 1024 * 1024) }) };
}

function reply(call: Call, body: unknown, status = 200): void {
  sendJson(call.res, status, body);
}

function addFault(call: ControlCall): void {
  const { ctx, body } = call;
  if (typeof body.path !== 'string' || !body.path.startsWith('/')) throw new HttpError(422, 'path must begin with "/"');
  const status = body.status === undefined ? undefined : body.status;
  if (status !== undefined && (typeof status !== 'number' || !Number.isInteger(status) || status < 200 || status > 599)) {
    throw new HttpError(422, 'status must be an HTTP status');
  }
  const delay = body.delay_ms ?? 0;
  if (typeof delay !== 'number' || delay < 0) throw new HttpError(422, 'delay_ms must be 0 or more');
  const times = body.times ?? 1;
  if (typeof times !== 'number' || !Number.isInteger(times) || times < 0) throw new HttpError(422, 'times must be a whole number');
  ctx.faults.push({
    path: body.path,
    method: typeof body.method === 'string' ? body.method.toUpperCase() : undefined,
    status,
    body: body.body === undefined ? { detail: 'Injected fault' } : body.body,
    delayMs: delay,
    remaining: times,
  });
  reply(call, { ok: true });
}

function dropSockets(call: ControlCall): void {
  const { ctx, body } = call;
  if (typeof body.user_id !== 'string') throw new HttpError(422, 'user_id is required');
  const code = body.code;
  if (typeof code !== 'number' || !Number.isInteger(code) || !(code === 1000 || (code >= 3000 && code <= 4999))) {
    throw new HttpError(422, 'code must be 1000 or 3000–4999');
  }
  reply(call, { closed: ctx.hub.close(body.user_id, code, typeof body.reason === 'string' ? body.reason.slice(0, 100) : '') });
}

function scriptResult(call: ControlCall): void {
  const { ctx, body } = call;
  if (typeof body.client_mutation_id !== 'string' || typeof body.status !== 'string') {
    throw new HttpError(422, 'client_mutation_id and status are required');
  }
  ctx.scriptedResults.set(body.client_mutation_id, {
    status: body.status,
    reason: typeof body.reason === 'string' ? body.reason : undefined,
    error: body.error,
  });
  reply(call, { ok: true });
}

function configure(call: ControlCall): void {
  const { ctx, body } = call;
  const next: Settings = { ...ctx.settings };
  if (body.signup_mode !== undefined) {
    if (!SIGNUP_MODE_SET.has(String(body.signup_mode))) throw new HttpError(422, 'signup_mode must be open, invite or closed');
    next.signup_mode = body.signup_mode as Settings['signup_mode'];
  }
  if (body.auth_mode !== undefined) {
    if (!AUTH_MODE_SET.has(String(body.auth_mode))) throw new HttpError(422, 'auth_mode must be password or sms');
    next.auth_mode = body.auth_mode as Settings['auth_mode'];
  }
  if (body.captcha !== undefined) {
    if (!CAPTCHAS.has(body.captcha as CaptchaProvider)) throw new HttpError(422, 'captcha must be none, aliyun or turnstile');
    next.captcha = body.captcha as CaptchaProvider;
  }
  if (body.oidc_enabled !== undefined) {
    if (typeof body.oidc_enabled !== 'boolean') throw new HttpError(422, 'oidc_enabled must be true or false');
    next.oidc_enabled = body.oidc_enabled;
  }
  if (body.pull_page_size !== undefined) next.pull_page_size = positiveInt(body.pull_page_size, 'pull_page_size');
  if (body.change_log_limit !== undefined) next.change_log_limit = positiveInt(body.change_log_limit, 'change_log_limit');
  ctx.store.state.settings = next;
  ctx.store.save();
  reply(call, next);
}

async function createTestUser(call: ControlCall): Promise<void> {
  const { ctx, body } = call;
  const text = (key: string) => (typeof body[key] === 'string' ? body[key] : null);
  const username = text('username');
  const email = text('email');
  if (!username && !email && text('phone') === null) throw new HttpError(422, 'username, email or phone is required');
  assertFree(ctx, username, email);
  const user = await createUser(ctx, {
    username,
    email,
    phone: text('phone'),
    password: text('password') ?? 'password123',
    is_admin: body.is_admin === true,
    is_active: body.is_active !== false,
  });
  const tokens = ctx.issueSession(user, { device_name: text('device_name') ?? 'Test device', platform: text('platform') ?? 'test', client_id: null });
  reply(call, tokens, 201);
}

function writeTestRecord(call: ControlCall): void {
  const { ctx, body } = call;
  const userId = body.user_id;
  if (typeof userId !== 'string' || !ctx.findUser(userId)) throw new HttpError(422, 'user_id must name a user');
  if (!isWireType(body.entity_type)) throw new HttpError(422, 'entity_type must be a wire type');
  const id = typeof body.entity_id === 'string' && body.entity_id !== '' ? body.entity_id : randomUUID();
  let change;
  if (body.op === 'delete') {
    const done = deleteRecord(ctx, userId, body.entity_type, id);
    if (!done) throw new HttpError(404, 'No such record');
    change = done.change;
  } else {
    change = writeRecord(ctx, userId, body.entity_type, id, isObject(body.payload) ? (body.payload as Json) : {}).change;
  }
  ctx.store.save();
  reply(call, { change });
  ctx.announceChanges(userId, [change]);
}

function advanceClock(call: ControlCall): void {
  const advance = call.body.advance_ms;
  if (typeof advance !== 'number' || !Number.isFinite(advance) || advance < 0) throw new HttpError(422, 'advance_ms must be 0 or more');
  call.ctx.clockOffsetMs += advance;
  reply(call, { now: call.ctx.nowIso() });
}

/** The fault-scripting interface for tests, under /__test__/; without test control it is not there. */
export const testControlRoutes = mount(
  '/__test__',
  ({ ctx }) => {
    if (!ctx.testControl) throw new HttpError(404, 'Not found');
  },
  [
    {
      method: 'GET',
      path: '/sms-code',
      handle: (call) => {
        const entry = call.ctx.smsCodes.get(call.url.searchParams.get('phone') ?? '');
        if (!entry) throw new HttpError(404, 'No code was sent to that phone');
        reply(call, { code: entry.code });
      },
    },
    post('/reset', (call) => {
      call.ctx.faults = [];
      call.ctx.forcedResync.clear();
      call.ctx.scriptedResults.clear();
      reply(call, { ok: true });
    }),
    post('/fault', addFault),
    post('/drop-sockets', dropSockets),
    post('/mutation-result', scriptResult),
    post('/force-resync', (call) => {
      call.ctx.forcedResync.add(typeof call.body.user_id === 'string' ? call.body.user_id : '*');
      reply(call, { ok: true });
    }),
    post('/config', configure),
    post('/captcha-token', (call) => {
      const token = `test-captcha-${randomToken(12)}`;
      call.ctx.captchaTokens.add(token);
      reply(call, { token });
    }),
    post('/users', createTestUser),
    post('/records', writeTestRecord),
    post('/clock', advanceClock),
  ],
);
