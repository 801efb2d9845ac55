import { randomUUID } from 'node:crypto';
import { adminUserRecord, inviteStatus, newInviteCode } from './accounts';
import { CLOSE_ACCOUNT_DISABLED, type DevContext } from './context';
import { HttpError, isIsoInstant, readJson, sendJson, type Json } from './http';
import { mount, type Call } from './routes';
import type { AnnouncementRecord, InviteRecord, UserRecord } from './store';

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
  if (startsAt && endsAt && Date.parse(endsAt) < Date.parse(startsAt)) throw new HttpError(400, 'ends_at must not be before starts_at');
}

type AdminCall = Call & { admin: UserRecord };

async function createInvite({ ctx, req, res }: AdminCall): Promise<void> {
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
  ctx.store.state.invites.push(invite);
  ctx.store.save();
  sendJson(res, 201, inviteRecord(ctx, invite));
}

function revokeInvite({ ctx, res, params }: AdminCall): void {
  const invite = ctx.store.state.invites.find((i) => i.id === params.id);
  if (!invite) throw new HttpError(404, 'Invite not found');
  invite.revoked_at ??= ctx.nowIso();
  ctx.store.save();
  sendJson(res, 200, inviteRecord(ctx, invite));
}

async function updateUser({ ctx, req, res, params, admin }: AdminCall): Promise<void> {
  const state = ctx.store.state;
  const target = state.users.find((u) => u.id === params.id);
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
}

function checkedTitle(value: unknown): string {
  const title = typeof value === 'string' ? value.trim() : '';
  if (title.length < 1 || title.length > 120) throw new HttpError(422, 'title must be 1–120 characters');
  return title;
}

function checkedMessage(value: unknown): string {
  const message = typeof value === 'string' ? value.trim() : '';
  if (message.length < 1 || message.length > 1000) throw new HttpError(422, 'message must be 1–1000 characters');
  return message;
}

function checkedLevel(value: unknown): AnnouncementRecord['level'] {
  if (typeof value !== 'string' || !LEVELS.has(value)) throw new HttpError(422, 'level must be info, warning or maintenance');
  return value as AnnouncementRecord['level'];
}

function checkedFlag(body: Json, key: string, fallback: boolean): boolean {
  const value = body[key];
  if (value === undefined) return fallback;
  if (typeof value !== 'boolean') throw new HttpError(422, `${key} must be true or false`);
  return value;
}

async function createAnnouncement({ ctx, req, res }: AdminCall): Promise<void> {
  const body = await readJson(req);
  const title = checkedTitle(body.title);
  const message = checkedMessage(body.message);
  const level = checkedLevel(body.level ?? 'info');
  const startsAt = optionalInstant(body, 'starts_at');
  const endsAt = optionalInstant(body, 'ends_at');
  checkWindow(startsAt, endsAt);
  const announcement: AnnouncementRecord = {
    id: randomUUID(),
    title,
    message,
    level,
    starts_at: startsAt,
    ends_at: endsAt,
    is_active: checkedFlag(body, 'is_active', true),
    dismissible: checkedFlag(body, 'dismissible', true),
    created_at: ctx.nowIso(),
  };
  ctx.store.state.announcements.push(announcement);
  ctx.store.save();
  sendJson(res, 201, announcementRecord(announcement));
}

function announcementIndex(ctx: DevContext, id: string): number {
  const index = ctx.store.state.announcements.findIndex((a) => a.id === id);
  if (index < 0) throw new HttpError(404, 'Announcement not found');
  return index;
}

async function updateAnnouncement({ ctx, req, res, params }: AdminCall): Promise<void> {
  const index = announcementIndex(ctx, params.id as string);
  const body = await readJson(req);
  const next = { ...(ctx.store.state.announcements[index] as AnnouncementRecord) };
  next.is_active = checkedFlag(body, 'is_active', next.is_active);
  next.dismissible = checkedFlag(body, 'dismissible', next.dismissible);
  if (body.title !== undefined) next.title = checkedTitle(body.title);
  if (body.message !== undefined) next.message = checkedMessage(body.message);
  if (body.level !== undefined) next.level = checkedLevel(body.level);
  if ('starts_at' in body) next.starts_at = optionalInstant(body, 'starts_at');
  if ('ends_at' in body) next.ends_at = optionalInstant(body, 'ends_at');
  checkWindow(next.starts_at, next.ends_at);
  ctx.store.state.announcements[index] = next;
  ctx.store.save();
  sendJson(res, 200, announcementRecord(next));
}

function deleteAnnouncement({ ctx, res, params }: AdminCall): void {
  ctx.store.state.announcements.splice(announcementIndex(ctx, params.id as string), 1);
  ctx.store.save();
  sendJson(res, 204, undefined);
}

/** Every path under /api/v1/admin needs a signed-in administrator, also an unknown one. */
function enterAdmin({ ctx, req }: Omit<Call, 'params'>): { admin: UserRecord } {
  const { user } = ctx.authenticate(req);
  // This text must never read as a suspension: the client signs out on those words.
  if (!user.is_admin) throw new HttpError(403, 'Administrator access required');
  return { admin: user };
}

export const adminRoutes = mount<{ admin: UserRecord }>('/api/v1/admin', enterAdmin, [
  { method: 'GET', path: '/invites', handle: ({ ctx, res }) => sendJson(res, 200, [...ctx.store.state.invites].reverse().map((i) => inviteRecord(ctx, i))) },
  { method: 'POST', path: '/invites', handle: createInvite },
  { method: 'POST', path: '/invites/:id/revoke', handle: revokeInvite },
  { method: 'GET', path: '/users', handle: ({ ctx, res }) => sendJson(res, 200, ctx.store.state.users.map(adminUserRecord)) },
  { method: 'PATCH', path: '/users/:id', handle: updateUser },
  { method: 'GET', path: '/announcements', handle: ({ ctx, res }) => sendJson(res, 200, [...ctx.store.state.announcements].reverse().map(announcementRecord)) },
  { method: 'POST', path: '/announcements', handle: createAnnouncement },
  { method: 'PATCH', path: '/announcements/:id', handle: updateAnnouncement },
  { method: 'DELETE', path: '/announcements/:id', handle: deleteAnnouncement },
]);
