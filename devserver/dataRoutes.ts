import { createHash, randomUUID } from 'node:crypto';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { HttpError, isObject, readBody, readJson, sendJson, type Json } from './http';
import type { Call, Route } from './routes';
import { writeAtomic } from './durable';
import { cleanFilename, liveRecord, pullChanges, pushMutations, recordKey, snapshot, writeRecord } from './sync';

const MAX_MUTATIONS = 500;
const MAX_UPLOAD = 25 * 1024 * 1024;
const PREF_KEY = /^[A-Za-z][A-Za-z0-9_]{0,63}$/;
const RESERVED_PREFS = new Set(['id', 'user_id', 'version', 'created_at', 'updated_at', 'deleted_at']);
const MIME = /^[\w.+-]{1,100}\/[\w.+-]{1,100}$/;

function prefsAnswer(record: Json | undefined): Json {
  const prefs = Object.fromEntries(Object.entries(record ?? {}).filter(([k]) => !RESERVED_PREFS.has(k)));
  return { prefs_json: prefs, version: record?.version ?? 0, updated_at: record?.updated_at ?? null };
}

function profileAnswer(userId: string, record: Json | undefined): Json {
  return {
    id: userId,
    phone_e164: record?.phone_e164 ?? '',
    nickname: record?.nickname ?? null,
    bio: record?.bio ?? null,
    avatar_file_id: record?.avatar_file_id ?? null,
    version: record?.version ?? 0,
    created_at: record?.created_at ?? null,
    updated_at: record?.updated_at ?? null,
  };
}

function optionalLimitedText(body: Json, key: string, max: number): string | null | undefined {
  if (!(key in body)) return undefined;
  const value = body[key];
  if (value === null) return null;
  if (typeof value !== 'string' || value.length > max) throw new HttpError(422, `${key} must be text of at most ${max} characters or null`);
  return value;
}


async function pushChanges({ ctx, req, res }: Call): Promise<void> {
  const { user } = ctx.authenticate(req, 'write');
  const body = await readJson(req, 8 * 1024 * 1024);
  if (!Array.isArray(body.mutations)) throw new HttpError(422, 'mutations must be an array');
  if (body.mutations.length > MAX_MUTATIONS) throw new HttpError(413, `At most ${MAX_MUTATIONS} mutations per request`);
  const mutations = body.mutations;
  // All or nothing: a failure half way leaves neither the memory nor the data folder changed.
  const { results, changes } = ctx.store.transaction(() => pushMutations(ctx, user.id, mutations));
  sendJson(res, 200, { results, latest_seq: ctx.store.userSync(user.id).seq });
  ctx.announceChanges(user.id, changes);
}

function pullPage({ ctx, req, res, url }: Call): void {
  const { user } = ctx.authenticate(req, 'read');
  const raw = url.searchParams.get('since_seq') ?? '0';
  if (!/^\d{1,16}$/.test(raw) || !Number.isSafeInteger(Number(raw))) throw new HttpError(422, 'since_seq must be a whole number of at least 0');
  sendJson(res, 200, pullChanges(ctx, user.id, Number(raw)));
}

async function patchProfile({ ctx, req, res }: Call): Promise<void> {
  const { user } = ctx.authenticate(req, 'write');
  const sync = ctx.store.userSync(user.id);
  const body = await readJson(req);
  const fields: Json = {};
  const nickname = optionalLimitedText(body, 'nickname', 80);
  const bio = optionalLimitedText(body, 'bio', 300);
  const avatar = optionalLimitedText(body, 'avatar_file_id', 200);
  if (nickname !== undefined) fields.nickname = nickname;
  if (bio !== undefined) fields.bio = bio;
  if (avatar !== undefined) {
    if (avatar !== null && !liveRecord(sync, 'attachment', avatar)) throw new HttpError(422, 'avatar_file_id must name one of your files');
    fields.avatar_file_id = avatar;
  }
  const { record, change } = writeRecord(ctx, user.id, 'user_profile', user.id, fields);
  ctx.store.save();
  sendJson(res, 200, profileAnswer(user.id, record));
  ctx.announceChanges(user.id, [change]);
}

async function patchPreferences({ ctx, req, res }: Call): Promise<void> {
  const { user } = ctx.authenticate(req, 'write');
  const body = await readJson(req);
  if (!isObject(body.prefs_json)) throw new HttpError(422, 'prefs_json must be an object');
  for (const key of Object.keys(body.prefs_json)) {
    if (!PREF_KEY.test(key) || RESERVED_PREFS.has(key)) throw new HttpError(422, `Preference key ${JSON.stringify(key.slice(0, 64))} is not allowed`);
  }
  const { record, change } = writeRecord(ctx, user.id, 'user_preference', user.id, body.prefs_json);
  ctx.store.save();
  sendJson(res, 200, prefsAnswer(record));
  ctx.announceChanges(user.id, [change]);
  ctx.hub.send(user.id, { type: 'preferences_updated' });
}

async function upload({ ctx, req, res }: Call): Promise<void> {
  const { user } = ctx.authenticate(req, 'write');
  const contentType = req.headers['content-type'] ?? '';
  if (!/^multipart\/form-data;/i.test(contentType)) throw new HttpError(415, 'Upload a multipart form with the fields file and task_id');
  const raw = await readBody(req, MAX_UPLOAD + 64 * 1024);
  let form: FormData;
  try {
    form = await new Request('http://upload.invalid/', { method: 'POST', headers: { 'content-type': contentType }, body: new Uint8Array(raw) }).formData();
  } catch {
    throw new HttpError(400, 'The multipart form could not be read');
  }
  const file = form.get('file');
  const taskId = form.get('task_id');
  if (!(file instanceof Blob)) throw new HttpError(422, 'file is required');
  if (typeof taskId !== 'string' || taskId === '') throw new HttpError(422, 'task_id is required');
  if (file.size > MAX_UPLOAD) throw new HttpError(413, 'The file is too large');
  const sync = ctx.store.userSync(user.id);
  if (!liveRecord(sync, 'task', taskId)) throw new HttpError(404, 'Task not found');
  const bytes = Buffer.from(await file.arrayBuffer());
  const id = randomUUID();
  const dir = join(ctx.store.filesDir, user.id);
  mkdirSync(dir, { recursive: true });
  writeAtomic(join(dir, id), bytes);
  const fields = {
    task_id: taskId,
    filename: cleanFilename('name' in file ? file.name : 'file'),
    mime_type: MIME.test(file.type) ? file.type : 'application/octet-stream',
    size_bytes: bytes.length,
    sha256: createHash('sha256').update(bytes).digest('hex'),
  };
  const { record, change } = writeRecord(ctx, user.id, 'attachment', id, fields);
  ctx.store.save();
  sendJson(res, 201, { id, ...fields, version: record.version, created_at: record.created_at });
  ctx.announceChanges(user.id, [change]);
}

function download({ ctx, req, res, params }: Call): void {
  const { user } = ctx.authenticate(req, 'read');
  const id = params.id as string;
  // Files live in their owner's namespace: another user's id is simply not found.
  const record = liveRecord(ctx.store.userSync(user.id), 'attachment', id);
  if (!record || !/^[0-9a-f-]{36}$/.test(id)) throw new HttpError(404, 'File not found');
  let bytes: Buffer;
  try {
    bytes = readFileSync(join(ctx.store.filesDir, user.id, id));
  } catch {
    throw new HttpError(404, 'File not found');
  }
  res.writeHead(200, {
    'Content-Type': typeof record.mime_type === 'string' && MIME.test(record.mime_type) ? record.mime_type : 'application/octet-stream',
    'Content-Length': bytes.length,
    'Content-Disposition': `attachment; filename*=UTF-8''${encodeURIComponent(cleanFilename(record.filename))}`,
    'X-Content-Type-Options': 'nosniff',
    'Content-Security-Policy': 'sandbox',
    'Cache-Control': 'private, no-store',
  });
  res.end(bytes);
}

/** Synchronisation, the profile and preferences, and files. */
export const dataRoutes: Route[] = [
  { method: 'POST', path: '/api/v1/sync/push', handle: pushChanges },
  { method: 'GET', path: '/api/v1/sync/pull', handle: pullPage },
  { method: 'GET', path: '/api/v1/sync/snapshot', handle: ({ ctx, req, res }) => sendJson(res, 200, snapshot(ctx, ctx.authenticate(req, 'read').user.id)) },
  {
    method: 'GET',
    path: '/api/v1/me',
    handle: ({ ctx, req, res }) => {
      const { user } = ctx.authenticate(req, 'read');
      sendJson(res, 200, profileAnswer(user.id, ctx.store.userSync(user.id).records.get(recordKey('user_profile', user.id))));
    },
  },
  { method: 'PATCH', path: '/api/v1/me', handle: patchProfile },
  {
    method: 'GET',
    path: '/api/v1/preferences',
    handle: ({ ctx, req, res }) => {
      const { user } = ctx.authenticate(req, 'read');
      sendJson(res, 200, prefsAnswer(ctx.store.userSync(user.id).records.get(recordKey('user_preference', user.id))));
    },
  },
  { method: 'PATCH', path: '/api/v1/preferences', handle: patchPreferences },
  { method: 'POST', path: '/files/upload', handle: upload },
  { method: 'GET', path: '/files/:id', handle: download },
];
