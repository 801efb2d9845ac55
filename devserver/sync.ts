import { rmSync } from 'node:fs';
import { join } from 'node:path';
import type { DevContext } from './context';
import { fieldTypeError } from './entityFields';
import { HttpError, isIsoInstant, isObject, type Json } from './http';
import type { UserSync, WireChange } from './store';

/** Wire names of the synced entity types. */
export const WIRE_TYPES = [
  'user_profile',
  'user_preference',
  'project',
  'tag',
  'task',
  'subtask',
  'task_comment',
  'attachment',
  'smart_filter',
  'focus_session',
  'habit',
  'habit_checkin',
] as const;
export type WireType = (typeof WIRE_TYPES)[number];

const wireTypes = new Set<string>(WIRE_TYPES);
/** Written only through their own endpoints, never pushed. */
const ENDPOINT_ONLY = new Set<string>(['user_profile', 'user_preference']);
/** Created by the server only; a push may change or delete an existing one. */
const SERVER_MADE = new Set<string>(['attachment', 'smart_filter']);
/** Fields the server owns; a payload cannot set them. */
const RESERVED = new Set(['id', 'user_id', 'version', 'created_at', 'updated_at', 'deleted_at']);
const ATTACHMENT_FIXED = new Set(['task_id', 'mime_type', 'size_bytes', 'sha256']);
const FIELD_NAME = /^[a-z][a-z0-9_]{0,63}$/;
const ACTIVE_FOCUS = new Set(['running', 'paused']);

function isActiveFocus(record: Json): boolean {
  return typeof record.status === 'string' && ACTIVE_FOCUS.has(record.status);
}

/**
 * A file name safe to keep and to send back: text, its last path part, without control
 * characters, at most 255 UTF-16 units, and well formed (a lone surrogate becomes U+FFFD, so
 * the name can always be encoded in a header).
 */
export function cleanFilename(name: unknown): string {
  if (typeof name !== 'string') return 'file';
  // eslint-disable-next-line no-control-regex
  const base = (name.split(/[\\/]/).pop() ?? '').replace(/[\u0000-\u001f\u007f]/g, '').trim();
  return (base || 'file').slice(0, 255).replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
}

export function isWireType(value: unknown): value is WireType {
  return typeof value === 'string' && wireTypes.has(value);
}

export function recordKey(type: string, id: string): string {
  return `${type}:${id}`;
}

export function liveRecord(sync: UserSync, type: string, id: string): Json | undefined {
  const record = sync.records.get(recordKey(type, id));
  return record && !record.deleted_at ? record : undefined;
}

/**
 * Lays the fields over the stored record (reviving a tombstone), gives it the next version and
 * logs the change with the next sequence number. The owner is always the given user.
 */
export function writeRecord(ctx: DevContext, userId: string, type: WireType, id: string, fields: Json): { record: Json; change: WireChange } {
  const existing = ctx.store.userSync(userId).records.get(recordKey(type, id));
  const now = ctx.nowIso();
  const version = (typeof existing?.version === 'number' ? existing.version : 0) + 1;
  const createdAt = existing?.created_at ?? (isIsoInstant(fields.created_at) ? fields.created_at : now);
  const own = Object.fromEntries(Object.entries(fields).filter(([k]) => !RESERVED.has(k)));
  const record: Json = { ...existing, ...own, id, version, created_at: createdAt, updated_at: now, deleted_at: null };
  if (type !== 'user_profile') record.user_id = userId;
  const change = ctx.store.appendChange(userId, { entity_type: type, entity_id: id, op: 'upsert', payload: record, version }, record, ctx.settings.change_log_limit);
  return { record, change };
}

/** Turns a live record into a tombstone with the next version; nothing when there is none. */
export function deleteRecord(ctx: DevContext, userId: string, type: WireType, id: string): { record: Json; change: WireChange } | undefined {
  const sync = ctx.store.userSync(userId);
  const existing = liveRecord(sync, type, id);
  if (!existing) return undefined;
  const now = ctx.nowIso();
  const version = (existing.version as number) + 1;
  const record: Json = { ...existing, version, updated_at: now, deleted_at: now };
  const change = ctx.store.appendChange(userId, { entity_type: type, entity_id: id, op: 'delete', version, deleted_at: now }, record, ctx.settings.change_log_limit);
  // The bytes go once the tombstone is on disk: a push that fails later keeps the record and its file.
  if (type === 'attachment') ctx.store.whenSaved(() => rmSync(join(ctx.store.filesDir, userId, id), { force: true }));
  return { record, change };
}

/** The change that describes a stored record as it stands (no new sequence number). */
function currentChange(type: string, record: Json): Json {
  return record.deleted_at
    ? { entity_type: type, entity_id: record.id, op: 'delete', version: record.version, deleted_at: record.deleted_at }
    : { entity_type: type, entity_id: record.id, op: 'upsert', payload: record, version: record.version };
}

interface PushOutcome {
  results: Json[];
  changes: WireChange[];
}

/** Applies a batch of mutations in order and answers one result per mutation. */
export function pushMutations(ctx: DevContext, userId: string, mutations: unknown[]): PushOutcome {
  const results: Json[] = [];
  const changes: WireChange[] = [];
  for (const mutation of mutations) {
    const result = applyMutation(ctx, userId, mutation, changes);
    results.push(result);
  }
  return { results, changes };
}

function applyMutation(ctx: DevContext, userId: string, m: unknown, changes: WireChange[]): Json {
  if (!isObject(m)) return { client_mutation_id: null, status: 'invalid_op', error: { detail: 'A mutation must be an object' } };
  const cmid = m.client_mutation_id;
  if (typeof cmid !== 'string' || cmid.length === 0 || cmid.length > 200) {
    return { client_mutation_id: cmid ?? null, status: 'invalid_op', error: { detail: 'client_mutation_id must be text' } };
  }
  const fail = (status: string, detail: string): Json => ({ client_mutation_id: cmid, status, error: { detail } });
  const type = m.entity_type;
  const sentId = m.entity_id;
  const op = m.op;
  if (!isWireType(type)) return fail('invalid_entity', 'Unknown entity type');
  if (ENDPOINT_ONLY.has(type)) return fail('invalid_entity', `${type} is written through its own endpoint`);
  if (typeof sentId !== 'string' || sentId.length === 0 || sentId.length > 200) return fail('invalid_entity', 'entity_id must be text');
  if (op !== 'upsert' && op !== 'delete') return fail('invalid_op', 'op must be "upsert" or "delete"');
  if (op === 'upsert' && !isObject(m.payload)) return fail('invalid_op', 'An upsert needs a payload object');

  const sync = ctx.store.userSync(userId);
  const known = sync.mutations.get(cmid);
  // A tag that was merged into another lives on under that tag's id.
  const id = type === 'tag' ? (sync.tagAliases.get(sentId) ?? sentId) : sentId;
  const stored = sync.records.get(recordKey(type, id));

  if (known) {
    if (known.entity_type !== type || known.entity_id !== sentId || known.op !== op) {
      return fail('mutation_id_conflict', 'This mutation id belongs to another operation');
    }
    if (!stored) return fail('not_found', 'The record no longer exists');
    return duplicateOrApplied('duplicate', cmid, type, stored);
  }

  const scripted = ctx.scriptedResults.get(cmid);
  if (scripted) {
    ctx.scriptedResults.delete(cmid);
    const result: Json = { client_mutation_id: cmid, status: scripted.status, version: stored?.version ?? 0 };
    if (scripted.reason !== undefined) result.reason = scripted.reason;
    if (scripted.error !== undefined) result.error = scripted.error;
    if (stored) result.change = currentChange(type, stored);
    return result;
  }

  const remember = () => ctx.store.rememberMutation(userId, cmid, { entity_type: type, entity_id: sentId, op });

  if (op === 'delete') {
    if (!stored) return fail('not_found', 'No such record');
    if (stored.deleted_at) {
      remember();
      return duplicateOrApplied('applied', cmid, type, stored);
    }
    const done = deleteRecord(ctx, userId, type, id);
    if (!done) return fail('not_found', 'No such record');
    remember();
    changes.push(done.change);
    return { client_mutation_id: cmid, status: 'applied', version: done.record.version, change: done.change };
  }

  const payload = m.payload as Json;
  const fields: Json = {};
  for (const [key, value] of Object.entries(payload)) {
    if (!FIELD_NAME.test(key)) return fail('invalid_entity', `Field name ${JSON.stringify(key.slice(0, 64))} is not allowed`);
    if (RESERVED.has(key) && key !== 'created_at') continue;
    if (type === 'attachment' && ATTACHMENT_FIXED.has(key)) continue;
    const wrongType = fieldTypeError(type, key, value);
    if (wrongType) return fail('invalid_entity', wrongType);
    fields[key] = value;
  }
  if (type === 'attachment' && fields.filename !== undefined) fields.filename = cleanFilename(fields.filename);
  if (SERVER_MADE.has(type) && (!stored || stored.deleted_at)) return fail('invalid_entity', `${type} records are made by the server`);
  if (type === 'task' && Array.isArray(fields.tag_ids_json)) {
    fields.tag_ids_json = [...new Set(fields.tag_ids_json.map((t) => (typeof t === 'string' ? (sync.tagAliases.get(t) ?? t) : t)))];
  }
  const merged: Json = { ...stored, ...fields };

  if (type === 'tag') {
    if (typeof merged.name !== 'string' || merged.name.trim() === '') return fail('invalid_entity', 'Tag name is required');
    if (!stored) {
      const name = merged.name.trim().toLowerCase();
      const same = findLive(sync, 'tag', (r) => typeof r.name === 'string' && r.name.trim().toLowerCase() === name);
      if (same) {
        ctx.store.aliasTag(userId, sentId, String(same.id));
        remember();
        return duplicateOrApplied('applied', cmid, 'tag', same);
      }
    }
  }

  if (type === 'focus_session' && isActiveFocus(merged)) {
    const other = findLive(sync, 'focus_session', (r) => r.id !== id && isActiveFocus(r));
    if (other) {
      return conflict(cmid, 'focus_already_active', type, stored, { detail: 'Another focus session is already active', active_session_id: other.id });
    }
  }
  if (type === 'habit_checkin' && (!stored || stored.deleted_at)) {
    const other = findLive(sync, 'habit_checkin', (r) => r.id !== id && r.habit_id === merged.habit_id && r.checkin_date === merged.checkin_date);
    if (other) {
      return conflict(cmid, 'habit_already_checked_in', type, stored, { detail: 'This habit is already checked in on that day', checkin_id: other.id });
    }
  }

  // A new record without its own creation time was created when its first change was queued.
  if (!stored && !isIsoInstant(fields.created_at) && isIsoInstant(m.created_at)) fields.created_at = m.created_at;
  const done = writeRecord(ctx, userId, type, id, fields);
  remember();
  changes.push(done.change);
  return { client_mutation_id: cmid, status: 'applied', version: done.record.version, entity: done.record, change: done.change };
}

function duplicateOrApplied(status: string, cmid: string, type: string, record: Json): Json {
  const result: Json = { client_mutation_id: cmid, status, version: record.version, change: currentChange(type, record) };
  if (!record.deleted_at) result.entity = record;
  return result;
}

function conflict(cmid: string, reason: string, type: string, stored: Json | undefined, error: Json): Json {
  const result: Json = { client_mutation_id: cmid, status: 'conflict', reason, version: stored?.version ?? 0, error };
  if (stored) result.change = currentChange(type, stored);
  return result;
}

function findLive(sync: UserSync, type: string, test: (record: Json) => boolean): Json | undefined {
  const prefix = `${type}:`;
  for (const [key, record] of sync.records) {
    if (key.startsWith(prefix) && !record.deleted_at && test(record)) return record;
  }
  return undefined;
}

export const RESYNC_BODY = { code: 'resync_required', detail: 'resync_required' };

/** One page of the changes after `since`; 410 when the log no longer reaches back that far. */
export function pullChanges(ctx: DevContext, userId: string, since: number): Json {
  const sync = ctx.store.userSync(userId);
  const forced = ctx.forcedResync.has(userId) ? userId : ctx.forcedResync.has('*') ? '*' : undefined;
  if (forced !== undefined) {
    ctx.forcedResync.delete(forced);
    throw new HttpError(410, RESYNC_BODY.detail, { code: RESYNC_BODY.code });
  }
  if (since < sync.logBase || since > sync.seq) throw new HttpError(410, RESYNC_BODY.detail, { code: RESYNC_BODY.code });
  // The log is gap-free from logBase + 1, so the position of a seq is its distance from the base.
  const start = since - sync.logBase;
  const page = sync.changes.slice(start, start + Math.max(1, ctx.settings.pull_page_size));
  const last = page.length > 0 ? (page[page.length - 1] as WireChange).seq : since;
  return { changes: page, last_seq: last, latest_seq: sync.seq, has_more: last < sync.seq };
}

/** Every live record of the user by list name, with the sequence number it stands at. */
export function snapshot(ctx: DevContext, userId: string): Json {
  const sync = ctx.store.userSync(userId);
  const entities: Record<string, Json[]> = Object.fromEntries(WIRE_TYPES.map((t) => [`${t}s`, [] as Json[]]));
  for (const [key, record] of sync.records) {
    if (record.deleted_at) continue;
    const type = key.slice(0, key.indexOf(':'));
    entities[`${type}s`]?.push(record);
  }
  return { entities, last_seq: sync.seq };
}
