// The calendar endpoints (subscription feed token and feed, iCalendar import and export) and the
// TickTick CSV task import. Imported tasks are ordinary synced records, so clients see them by
// pull or snapshot.

import { randomUUID } from 'node:crypto';
import type { IncomingMessage, ServerResponse } from 'node:http';
import type { DevContext } from './context';
import { HttpError, readBody, sendJson, type Json } from './http';
import { CalendarFormatError, parseCalendar, taskUid, writeCalendar } from './ical';
import type { Call, Route } from './routes';
import type { UserRecord, WireChange } from './store';
import { writeRecord } from './sync';
import { CsvFormatError, CsvLimitError, parseTickTickCsv } from './ticktickCsv';
import { randomToken, sha256 } from './tokens';

/** Largest iCalendar or CSV file accepted. */
export const MAX_IMPORT_BYTES = 10 * 1024 * 1024;
const FEED_PREFIX = '/api/v1/calendar/feed/';
const FEED_PATH = /^\/api\/v1\/calendar\/feed\/([A-Za-z0-9_-]{20,100})\.ics$/;

/** The request path as it may be logged: a subscription feed's path is its secret. */
export function loggablePath(path: string): string {
  return path.startsWith(FEED_PREFIX) ? `${FEED_PREFIX}…` : path;
}

function liveRecords(ctx: DevContext, userId: string, type: string): Json[] {
  const prefix = `${type}:`;
  const found: Json[] = [];
  for (const [key, record] of ctx.store.userSync(userId).records) {
    if (key.startsWith(prefix) && !record.deleted_at) found.push(record);
  }
  return found;
}

function nextSortOrder(records: Json[]): number {
  return records.reduce((top, r) => (typeof r.sort_order === 'number' && Number.isFinite(r.sort_order) ? Math.max(top, r.sort_order) : top), 0) + 1;
}

/** The field `file` of a multipart form, within the import size limit. */
async function uploadedFile(req: IncomingMessage): Promise<Uint8Array> {
  const contentType = req.headers['content-type'] ?? '';
  if (!/^multipart\/form-data;/i.test(contentType)) {
    req.resume();
    throw new HttpError(400, 'Upload a multipart form with the field file');
  }
  // Room for the form's boundaries and headers around the file.
  const raw = await readBody(req, MAX_IMPORT_BYTES + 64 * 1024);
  let form: FormData;
  try {
    form = await new Request('http://upload.invalid/', { method: 'POST', headers: { 'content-type': contentType }, body: new Uint8Array(raw) }).formData();
  } catch {
    throw new HttpError(400, 'The multipart form could not be read');
  }
  const file = form.get('file');
  // A file part is whatever is not text (not `instanceof Blob`: a test page's Blob is another realm's).
  if (file === null || typeof file === 'string') throw new HttpError(400, 'Upload a multipart form with the field file');
  if (file.size > MAX_IMPORT_BYTES) throw new HttpError(413, 'The file must not exceed 10 MiB');
  if (file.size === 0) throw new HttpError(400, 'The file is empty');
  return new Uint8Array(await file.arrayBuffer());
}

function sendCalendar(res: ServerResponse, text: string, headers: Record<string, string>): void {
  const bytes = Buffer.from(text, 'utf8');
  res.writeHead(200, { 'Content-Type': 'text/calendar; charset=utf-8', 'Content-Length': bytes.length, 'X-Content-Type-Options': 'nosniff', ...headers });
  res.end(bytes);
}

function calendarOf(ctx: DevContext, user: UserRecord): string {
  const tasks = liveRecords(ctx, user.id, 'task').sort((a, b) => String(a.created_at).localeCompare(String(b.created_at)));
  return writeCalendar(tasks, 'Tovimar', ctx.now());
}

// ---- subscription feed ----

function feedStatus({ ctx, req, res }: Call): void {
  const { user } = ctx.authenticate(req);
  sendJson(res, 200, { active: Boolean(user.calendar_feed), created_at: user.calendar_feed?.created_at ?? null });
}

/** Makes a new feed secret (replacing any old one) and answers its path, the only time it is given. */
function createFeed({ ctx, req, res }: Call): void {
  const { user } = ctx.authenticate(req);
  const token = randomToken();
  const createdAt = ctx.nowIso();
  // Only the hash is kept: the data folder never holds a working feed address.
  user.calendar_feed = { token_hash: sha256(token), created_at: createdAt };
  ctx.store.save();
  sendJson(res, 201, { created_at: createdAt, feed_path: `${FEED_PREFIX}${token}.ics` });
}

function revokeFeed({ ctx, req, res }: Call): void {
  const { user } = ctx.authenticate(req);
  user.calendar_feed = null;
  ctx.store.save();
  sendJson(res, 204, undefined);
}

/** The feed itself: the secret in the path is the only credential. */
function serveFeed({ ctx, res, url }: Call): void {
  const token = FEED_PATH.exec(url.pathname)?.[1];
  const hash = token ? sha256(token) : '';
  const user = token ? ctx.store.state.users.find((u) => u.calendar_feed?.token_hash === hash) : undefined;
  if (!user || !user.is_active) throw new HttpError(404, 'Not found');
  sendCalendar(res, calendarOf(ctx, user), { 'Cache-Control': 'private, no-cache', 'Referrer-Policy': 'no-referrer' });
}

// ---- iCalendar export and import ----

function exportCalendar({ ctx, req, res }: Call): void {
  const { user } = ctx.authenticate(req, 'read');
  sendCalendar(res, calendarOf(ctx, user), { 'Cache-Control': 'private, no-store', 'Content-Disposition': 'attachment; filename="tovimar.ics"' });
}

const UID_OF_OURS = /^(.+)@tovimar$/;

async function importCalendar({ ctx, req, res }: Call): Promise<void> {
  const { user } = ctx.authenticate(req, 'write');
  const bytes = await uploadedFile(req);
  let parsed;
  try {
    parsed = parseCalendar(bytes);
  } catch (error) {
    if (error instanceof CalendarFormatError) throw new HttpError(400, error.message);
    throw error;
  }
  const { items, warnings } = parsed;
  let { skipped } = parsed;
  const changes: WireChange[] = [];
  let created = 0;
  let updated = 0;
  ctx.store.transaction(() => {
    const tasks = liveRecords(ctx, user.id, 'task');
    const byUid = new Map<string, Json>();
    for (const task of tasks) byUid.set(taskUid(task), task);
    let sortOrder = nextSortOrder(tasks);
    const seen = new Set<string>();
    for (const item of items) {
      if (item.uid && seen.has(item.uid)) {
        skipped += 1;
        warnings.push(`${JSON.stringify(item.fields.title.slice(0, 80))}: its UID appears earlier in the file; skipped`);
        continue;
      }
      if (item.uid) seen.add(item.uid);
      const own = item.uid ? UID_OF_OURS.exec(item.uid)?.[1] : undefined;
      const existing = item.uid ? (byUid.get(item.uid) ?? (own ? tasks.find((t) => t.id === own) : undefined)) : undefined;
      if (existing) {
        const done = writeRecord(ctx, user.id, 'task', String(existing.id), { ...item.fields });
        changes.push(done.change);
        updated += 1;
        continue;
      }
      const fields: Json = {
        ...item.fields,
        project_id: null,
        tag_ids_json: [],
        sort_order: sortOrder++,
        rrule_json: null,
        reminder_offsets_json: [],
      };
      if (item.uid) fields.ical_uid = item.uid;
      const done = writeRecord(ctx, user.id, 'task', randomUUID(), fields);
      changes.push(done.change);
      created += 1;
    }
  });
  sendJson(res, 200, { created, updated, skipped, warnings });
  ctx.announceChanges(user.id, changes);
}

// ---- TickTick CSV ----

async function importCsv({ ctx, req, res }: Call): Promise<void> {
  const { user } = ctx.authenticate(req, 'write');
  const bytes = await uploadedFile(req);
  let parsed;
  try {
    parsed = parseTickTickCsv(bytes);
  } catch (error) {
    if (error instanceof CsvFormatError) throw new HttpError(400, error.message);
    if (error instanceof CsvLimitError) throw new HttpError(413, error.message);
    throw error;
  }
  const changes: WireChange[] = [];
  let imported = 0;
  let { skipped } = parsed;
  ctx.store.transaction(() => {
    const tasks = liveRecords(ctx, user.id, 'task');
    const projects = liveRecords(ctx, user.id, 'project');
    const tags = liveRecords(ctx, user.id, 'tag');
    const sources = new Set(tasks.map((t) => t.import_source_id).filter((s) => typeof s === 'string'));
    const byName = (records: Json[]) => new Map(records.filter((r) => typeof r.name === 'string').map((r) => [String(r.name).trim().toLowerCase(), String(r.id)]));
    const projectIds = byName(projects);
    const tagIds = byName(tags);
    let taskOrder = nextSortOrder(tasks);
    let projectOrder = nextSortOrder(projects);
    let tagOrder = nextSortOrder(tags);
    const made = (type: 'project' | 'tag', fields: Json): string => {
      const id = randomUUID();
      changes.push(writeRecord(ctx, user.id, type, id, fields).change);
      return id;
    };
    for (const task of parsed.tasks) {
      const sourceId = task.sourceId ? `ticktick:${task.sourceId}` : null;
      // The same backup imported again (after a time-out, say) adds nothing twice.
      if (sourceId && sources.has(sourceId)) {
        skipped += 1;
        continue;
      }
      let projectId: string | null = null;
      if (task.listName) {
        const key = task.listName.toLowerCase();
        projectId = projectIds.get(key) ?? null;
        if (!projectId) {
          projectId = made('project', { name: task.listName, parent_id: null, color_hex: null, icon: null, sort_order: projectOrder++, is_folder: false });
          projectIds.set(key, projectId);
        }
      }
      const taskTags = task.tags.map((name) => {
        const key = name.toLowerCase();
        let id = tagIds.get(key);
        if (!id) {
          id = made('tag', { name, color_hex: null, opacity: 1, sort_order: tagOrder++ });
          tagIds.set(key, id);
        }
        return id;
      });
      const fields: Json = { ...task.fields, project_id: projectId, tag_ids_json: taskTags, sort_order: taskOrder++, rrule_json: null, reminder_offsets_json: [] };
      if (sourceId) {
        fields.import_source_id = sourceId;
        sources.add(sourceId);
      }
      changes.push(writeRecord(ctx, user.id, 'task', randomUUID(), fields).change);
      imported += 1;
    }
  });
  sendJson(res, 200, { imported, skipped });
  ctx.announceChanges(user.id, changes);
}

export const calendarRoutes: Route[] = [
  { method: 'GET', path: '/api/v1/calendar/feed-token', handle: feedStatus },
  { method: 'POST', path: '/api/v1/calendar/feed-token', handle: createFeed },
  { method: 'DELETE', path: '/api/v1/calendar/feed-token', handle: revokeFeed },
  { method: 'GET', path: '/api/v1/calendar/feed/:file', handle: serveFeed },
  { method: 'GET', path: '/api/v1/calendar/export.ics', handle: exportCalendar },
  { method: 'POST', path: '/api/v1/calendar/import-ics', handle: importCalendar },
  { method: 'POST', path: '/api/v1/import/ticktick-csv', handle: importCsv },
];
