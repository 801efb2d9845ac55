// The rules of the administration cards, free of React: the records the server answers with,
// what the forms send, which user toggles stay closed and why, and the texts of a row.

import type { MessageKey } from '../i18n';

export interface InviteRecord {
  id: string;
  code: string;
  status: string;
  used_count: number;
  max_uses: number;
  expires_at: string | null;
  note: string | null;
}

export interface AdminUserRecord {
  id: string;
  username: string | null;
  email: string | null;
  is_admin: boolean;
  is_active: boolean;
  invited_by_code: string | null;
  created_at: string;
}

export const announcementLevels = ['info', 'warning', 'maintenance'] as const;
export type AnnouncementLevel = (typeof announcementLevels)[number];

export interface AnnouncementRecord {
  id: string;
  title: string;
  message: string;
  level: string;
  starts_at: string | null;
  ends_at: string | null;
  is_active: boolean;
  dismissible: boolean;
}

export type BadgeTone = 'ok' | 'warn' | 'danger' | 'muted' | 'accent';

const inviteTones: Record<string, BadgeTone> = { active: 'ok', exhausted: 'warn', expired: 'muted', revoked: 'danger' };
const levelTones: Record<string, BadgeTone> = { info: 'accent', warning: 'warn', maintenance: 'danger' };

/** The badge colour of an invite status; an unknown status is neutral. */
export function inviteTone(status: string): BadgeTone {
  return inviteTones[status] ?? 'muted';
}

/** The badge colour of an announcement level; an unknown level is neutral. */
export function levelTone(level: string): BadgeTone {
  return levelTones[level] ?? 'muted';
}

/** The ISO instant of a date-and-time field's local value, or null when empty or not a date. */
export function toIsoOrNull(value: string): string | null {
  if (!value.trim()) return null;
  // A date and time without an offset is read in the device's own zone.
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? null : date.toISOString();
}

/** The number of uses sent for the field's text: a whole number of at least 1, 1 when unreadable. */
export function readMaxUses(value: string): number {
  const text = value.trim();
  const number = text ? Math.trunc(Number(text)) : Number.NaN;
  return Number.isFinite(number) ? Math.max(1, number) : 1;
}

/** Whether the field's text is what the form accepts: a whole number of at least 1. */
export function isValidMaxUses(value: string): boolean {
  const text = value.trim();
  const number = Number(text);
  return text !== '' && Number.isInteger(number) && number >= 1;
}

/** The body of a new invite. */
export function inviteBody(form: { maxUses: string; expiresAt: string; note: string }): { note: string | null; max_uses: number; expires_at: string | null } {
  const note = form.note.trim();
  return { note: note || null, max_uses: readMaxUses(form.maxUses), expires_at: toIsoOrNull(form.expiresAt) };
}

/** The sign-up link of an invite on the configured server: its origin, "/?invite=" and the encoded code. */
export function inviteLink(baseUrl: string, code: string): string {
  return `${new URL(baseUrl).origin}/?invite=${encodeURIComponent(code)}`;
}

export type UserFlag = 'is_admin' | 'is_active';

export interface UserRowRules {
  self: boolean;
  lastAdmin: boolean;
  /** Why the administrator toggle is closed by rule, or null when it is open. */
  adminReason: MessageKey | null;
  /** Why the active toggle is closed by rule, or null when it is open. */
  activeReason: MessageKey | null;
  /** The hint the row shows when a toggle is closed by rule. */
  hint: MessageKey | null;
}

/** The number of users that are both administrators and active. */
export function activeAdminCount(users: readonly AdminUserRecord[]): number {
  return users.filter((user) => user.is_admin === true && user.is_active === true).length;
}

/** Which toggles of a user's row the rules close: never one's own account, never the last active administrator. */
export function userRowRules(user: AdminUserRecord, users: readonly AdminUserRecord[], currentUserId: string | undefined): UserRowRules {
  const self = currentUserId !== undefined && user.id === currentUserId;
  const lastAdmin = activeAdminCount(users) <= 1 && user.is_admin === true && user.is_active === true;
  const activeReason: MessageKey | null = self ? 'settings.admin.users.selfHint' : lastAdmin ? 'settings.admin.users.lastAdminHint' : null;
  return {
    self,
    lastAdmin,
    adminReason: lastAdmin ? 'settings.admin.users.lastAdminHint' : null,
    activeReason,
    hint: activeReason,
  };
}

/** The update of one flag: exactly that flag, inverted. */
export function userPatch(user: AdminUserRecord, flag: UserFlag): Partial<Record<UserFlag, boolean>> {
  return { [flag]: user[flag] !== true };
}

/** The button text of a user's flag by its current value. */
export function userActionKey(user: AdminUserRecord, flag: UserFlag): MessageKey {
  if (flag === 'is_admin') return user.is_admin ? 'settings.admin.users.demote' : 'settings.admin.users.promote';
  return user.is_active ? 'settings.admin.users.disable' : 'settings.admin.users.enable';
}

/** The question the confirmation panel asks before a flag changes. */
export function userConfirmKey(user: AdminUserRecord, flag: UserFlag): MessageKey {
  if (flag === 'is_admin') return user.is_admin ? 'settings.admin.users.confirmDemote' : 'settings.admin.users.confirmPromote';
  return user.is_active ? 'settings.admin.users.confirmDisable' : 'settings.admin.users.confirmEnable';
}

/** The name a user row shows: the user name, else the e-mail, else none. */
export function userDisplayName(user: AdminUserRecord): string | null {
  return user.username?.trim() || user.email?.trim() || null;
}

/** The two ends of an announcement's window as texts, "…" for an open end; null when both are open. */
export function announcementWindow(
  item: Pick<AnnouncementRecord, 'starts_at' | 'ends_at'>,
  format: (iso: string) => string,
): { from: string; to: string } | null {
  if (!item.starts_at && !item.ends_at) return null;
  return { from: item.starts_at ? format(item.starts_at) : '…', to: item.ends_at ? format(item.ends_at) : '…' };
}

/** The body of a new announcement; new announcements are always active. */
export function announcementBody(form: { title: string; message: string; level: AnnouncementLevel; startsAt: string; endsAt: string; dismissible: boolean }) {
  return {
    title: form.title.trim(),
    message: form.message.trim(),
    level: form.level,
    starts_at: toIsoOrNull(form.startsAt),
    ends_at: toIsoOrNull(form.endsAt),
    is_active: true,
    dismissible: form.dismissible,
  };
}
