import { randomUUID } from 'node:crypto';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { adminUserRecord, inviteStatus, newInviteCode } from './accounts';
import { CLOSE_ACCOUNT_DISABLED, type DevContext } from './context';
import { HttpError, pathId, isIsoInstant, readJson, sendJson, type Json } from './http';
import type { AnnouncementRecord, InviteRecord } from './store';

const LEVELS = new Set(['info', 'warning', 'maintenance']);

function inviteRecord(ctx: DevContext, invite: InviteRecord): Json {
  return {
    id: invite.id,
    code: invite.code,
    status: inviteStatus(ctx, invite),
    used_count: invite.used_count,
    max_uses: invite.max_uses,
    expires_at: invite.expires_at,
    note: invite.note,
    created_at: invite.created_at,
  };
}

function announcementRecord(a: AnnouncementRecord): Json {
  return { ...a };
}

function optionalInstant(body: Json, key: string): string | null {
  const value = body[key];
  if (value === undefined || value === null || value === '') return null;
  if (!isIsoInstant(value)) throw new HttpError(422, `${key} must be an ISO-8601 time or null`);
  return new Date(Date.parse(value)).toISOString();
}

function checkWindow(startsAt: string | null, endsAt: string | null): void {
  if (startsAt && endsAt && Date.parse(endsAt) < Date.parse(startsAt)) throw new HttpError(422, 'ends_at must not be before starts_at');
}

export async function handleAdmin(ctx: DevContext, req: IncomingMessage, res: ServerResponse, url: URL): Promise<boolean> {
  const path = url.pathname;
  if (path !== '/api/v1/admin' && !path.startsWith('/api/v1/admin/')) return false;
  const { user: admin } = ctx.authenticate(req);
  // This text must never read as a suspension: the client signs out on those words.
  if (!admin.is_admin) throw new HttpError(403, 'Administrator access required');
  const state = ctx.store.state;
  const route = `${req.method ?? 'GET'} ${path.slice('/api/v1/admin'.length)}`;
  let m: RegExpExecArray | null;

  if (route === 'GET /invites') {
    sendJson(res, 200, [...state.invites].reverse().map((i) => inviteRecord(ctx, i)));
    return true;
  }
  if (route === 'POST /invites') {
    const body = await readJson(req);
    const maxUses = body.max_uses ?? 1;
    if (typeof maxUses !== 'number' || !Number.isInteger(maxUses) || maxUses < 1 || maxUses > 1_000_000) {
      throw new HttpError(422, 'max_uses must be a whole number of at least 1');
    }
    const note = body.note === undefined || body.note === null ? null : body.note;
    if (note !== null && (typeof note !== 'string' || note.trim().length > 200)) throw new HttpError(422, 'note must be text of at most 200 characters');
    const invite: InviteRecord = {
      id: randomUUID(),
      code: newInviteCode(ctx),
      max_uses: maxUses,
      used_count: 0,
      expires_at: optionalInstant(body, 'expires_at'),
      note: note === null || note.trim() === '' ? null : note.trim(),
      revoked_at: null,
      created_at: ctx.nowIso(),
    };
    state.invites.push(invite);
    ctx.store.save();
    sendJson(res, 201, inviteRecord(ctx, invite));
    return true;
  }
  if ((m = /^POST \/invites\/([^/]+)\/revoke$/.exec(route))) {
    const id = pathId(m[1] as string);
    const invite = state.invites.find((i) => i.id === id);
    if (!invite) throw new HttpError(404, 'Invite not found');
    invite.revoked_at ??= ctx.nowIso();
    ctx.store.save();
    sendJson(res, 200, inviteRecord(ctx, invite));
    return true;
  }

  if (route === 'GET /users') {
    sendJson(res, 200, state.users.map(adminUserRecord));
    return true;
  }
  if ((m = /^PATCH \/users\/([^/]+)$/.exec(route))) {
    const id = pathId(m[1] as string);
    const target = state.users.find((u) => u.id === id);
    if (!target) throw new HttpError(404, 'User not found');
    const body = await readJson(req);
    const keys = Object.keys(body).filter((k) => k === 'is_admin' || k === 'is_active');
    if (keys.length !== 1 || Object.keys(body).length !== 1 || typeof body[keys[0] as string] !== 'boolean') {
      throw new HttpError(422, 'Send exactly one of is_admin or is_active as true or false');
    }
    const key = keys[0] as 'is_admin' | 'is_active';
    const value = body[key] as boolean;
    if (key === 'is_active' && !value && target.id === admin.id) throw new HttpError(409, 'You cannot deactivate your own account');
    const activeAdmins = state.users.filter((u) => u.is_admin && u.is_active);
    if (!value && target.is_admin && target.is_active && activeAdmins.length <= 1) {
      throw new HttpError(409, 'The last active administrator must stay an active administrator');
    }
    target[key] = value;
    ctx.store.save();
    if (key === 'is_active' && !value) ctx.hub.close(target.id, CLOSE_ACCOUNT_DISABLED, 'Account disabled');
    sendJson(res, 200, adminUserRecord(target));
    return true;
  }

  if (route === 'GET /announcements') {
    sendJson(res, 200, [...state.announcements].reverse().map(announcementRecord));
    return true;
  }
  if (route === 'POST /announcements') {
    const body = await readJson(req);
    const title = typeof body.title === 'string' ? body.title.trim() : '';
    const message = typeof body.message === 'string' ? body.message.trim() : '';
    if (title.length < 1 || title.length > 120) throw new HttpError(422, 'title must be 1–120 characters');
    if (message.length < 1 || message.length > 1000) throw new HttpError(422, 'message must be 1–1000 characters');
    const level = body.level ?? 'info';
    if (typeof level !== 'string' || !LEVELS.has(level)) throw new HttpError(422, 'level must be info, warning or maintenance');
    const startsAt = optionalInstant(body, 'starts_at');
    const endsAt = optionalInstant(body, 'ends_at');
    checkWindow(startsAt, endsAt);
    const flag = (key: string) => {
      const v = body[key];
      if (v === undefined) return true;
      if (typeof v !== 'boolean') throw new HttpError(422, `${key} must be true or false`);
      return v;
    };
    const announcement: AnnouncementRecord = {
      id: randomUUID(),
      title,
      message,
      level: level as AnnouncementRecord['level'],
      starts_at: startsAt,
      ends_at: endsAt,
      is_active: flag('is_active'),
      dismissible: flag('dismissible'),
      created_at: ctx.nowIso(),
    };
    state.announcements.push(announcement);
    ctx.store.save();
    sendJson(res, 201, announcementRecord(announcement));
    return true;
  }
  if ((m = /^(PATCH|DELETE) \/announcements\/([^/]+)$/.exec(route))) {
    const id = pathId(m[2] as string);
    const index = state.announcements.findIndex((a) => a.id === id);
    const announcement = state.announcements[index];
    if (!announcement) throw new HttpError(404, 'Announcement not found');
    if (m[1] === 'DELETE') {
      state.announcements.splice(index, 1);
      ctx.store.save();
      sendJson(res, 204, undefined);
      return true;
    }
    const body = await readJson(req);
    const next = { ...announcement };
    for (const key of ['is_active', 'dismissible'] as const) {
      if (body[key] === undefined) continue;
      if (typeof body[key] !== 'boolean') throw new HttpError(422, `${key} must be true or false`);
      next[key] = body[key];
    }
    if (body.title !== undefined) {
      const title = typeof body.title === 'string' ? body.title.trim() : '';
      if (title.length < 1 || title.length > 120) throw new HttpError(422, 'title must be 1–120 characters');
      next.title = title;
    }
    if (body.message !== undefined) {
      const message = typeof body.message === 'string' ? body.message.trim() : '';
      if (message.length < 1 || message.length > 1000) throw new HttpError(422, 'message must be 1–1000 characters');
      next.message = message;
    }
    if (body.level !== undefined) {
      if (typeof body.level !== 'string' || !LEVELS.has(body.level)) throw new HttpError(422, 'level must be info, warning or maintenance');
      next.level = body.level as AnnouncementRecord['level'];
    }
    if ('starts_at' in body) next.starts_at = optionalInstant(body, 'starts_at');
    if ('ends_at' in body) next.ends_at = optionalInstant(body, 'ends_at');
    checkWindow(next.starts_at, next.ends_at);
    state.announcements[index] = next;
    ctx.store.save();
    sendJson(res, 200, announcementRecord(next));
    return true;
  }
  throw new HttpError(404, 'Not found');
}
