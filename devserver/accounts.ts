import { randomInt, randomUUID } from 'node:crypto';
import type { DevContext } from './context';
import { HttpError, type Json } from './http';
import type { InviteRecord, UserRecord } from './store';
import { hashPassword } from './tokens';
import { writeRecord } from './sync';

const USERNAME = /^[A-Za-z0-9._-]{1,64}$/;
const EMAIL = /^[^\s@]{1,64}@[^\s@]{1,255}\.[^\s@]{1,63}$/;

export const texts = {
  usernameRules: 'Username must be 1–64 letters, numbers, dots, underscores or hyphens',
  invalidEmail: 'Invalid email address',
  passwordLength: 'Password must be 8–1024 characters',
  identifierRequired: 'Provide a username or email',
  accountExists: 'That username or email is already in use',
  signupDisabled: 'Account signup is disabled',
  inviteRequired: 'An invite code is required',
  inviteInvalid: 'Invalid invite code',
  inviteRevoked: 'Invite code has been revoked',
  inviteExpired: 'Invite code has expired',
  inviteExhausted: 'Invite code is exhausted',
  accountDisabled: 'Account is disabled',
  setupRequired: 'The server needs its first administrator: run the set-up first',
} as const;

export interface AccountInput {
  username: string | null;
  email: string | null;
  password: string;
}

/** Trims and checks the sign-up fields; throws with the texts the sign-in screen knows. */
export function checkAccountInput(body: Json): AccountInput {
  const username = typeof body.username === 'string' && body.username.trim() !== '' ? body.username.trim() : null;
  const email = typeof body.email === 'string' && body.email.trim() !== '' ? body.email.trim() : null;
  const password = body.password;
  if (!username && !email) throw new HttpError(422, texts.identifierRequired);
  if (username && !USERNAME.test(username)) throw new HttpError(422, texts.usernameRules);
  if (email && !EMAIL.test(email)) throw new HttpError(422, texts.invalidEmail);
  if (typeof password !== 'string' || password.length < 8 || password.length > 1024) throw new HttpError(422, texts.passwordLength);
  return { username, email, password };
}

export function findByIdentifier(ctx: DevContext, identifier: string): UserRecord | undefined {
  const wanted = identifier.trim().toLowerCase();
  if (!wanted) return undefined;
  return ctx.store.state.users.find((u) => u.username?.toLowerCase() === wanted || u.email?.toLowerCase() === wanted);
}

export function assertFree(ctx: DevContext, username: string | null, email: string | null): void {
  if ((username && findByIdentifier(ctx, username)) || (email && findByIdentifier(ctx, email))) {
    throw new HttpError(409, texts.accountExists);
  }
}

export function inviteStatus(ctx: DevContext, invite: InviteRecord): 'active' | 'exhausted' | 'expired' | 'revoked' {
  if (invite.revoked_at) return 'revoked';
  if (invite.expires_at && Date.parse(invite.expires_at) <= ctx.now()) return 'expired';
  if (invite.used_count >= invite.max_uses) return 'exhausted';
  return 'active';
}

/** The usable invite of a code, or the error text of why it cannot be used. */
export function usableInvite(ctx: DevContext, code: unknown): InviteRecord | string {
  if (typeof code !== 'string' || code.trim() === '') return texts.inviteRequired;
  const wanted = code.trim().toUpperCase();
  const invite = ctx.store.state.invites.find((i) => i.code === wanted);
  if (!invite) return texts.inviteInvalid;
  const status = inviteStatus(ctx, invite);
  if (status === 'revoked') return texts.inviteRevoked;
  if (status === 'expired') return texts.inviteExpired;
  if (status === 'exhausted') return texts.inviteExhausted;
  return invite;
}

export function newInviteCode(ctx: DevContext): string {
  const alphabet = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
  for (;;) {
    const part = () => Array.from({ length: 4 }, () => alphabet[randomInt(alphabet.length)]).join('');
    const code = `TOVIMAR-${part()}-${part()}`;
    if (!ctx.store.state.invites.some((i) => i.code === code)) return code;
  }
}

/**
 * Creates a user with its profile record (the first change of its sequence). Hashing the
 * password lets other requests run, so `admit` checks the state again right before the user
 * is added (and may name the invite code that the new account used).
 */
export async function createUser(
  ctx: DevContext,
  input: { username: string | null; email: string | null; phone?: string | null; password?: string | null; is_admin?: boolean; is_active?: boolean; oidc_subject?: string | null },
  admit: () => { invited_by_code?: string | null } = () => ({}),
): Promise<UserRecord> {
  const passwordHash = input.password ? await hashPassword(input.password) : null;
  const admitted = admit();
  const user: UserRecord = {
    id: randomUUID(),
    username: input.username,
    email: input.email,
    phone: input.phone ?? null,
    password_hash: passwordHash,
    is_admin: input.is_admin ?? false,
    is_active: input.is_active ?? true,
    invited_by_code: admitted.invited_by_code ?? null,
    oidc_subject: input.oidc_subject ?? null,
    created_at: ctx.nowIso(),
    theme: { custom_theme: { light: {}, dark: {} }, updated_at: null },
  };
  ctx.store.state.users.push(user);
  writeRecord(ctx, user.id, 'user_profile', user.id, { phone_e164: user.phone ?? '', nickname: null, bio: null, avatar_file_id: null });
  ctx.store.save();
  return user;
}

export function adminUserRecord(user: UserRecord): Json {
  return {
    id: user.id,
    username: user.username,
    email: user.email,
    phone: user.phone,
    is_admin: user.is_admin,
    is_active: user.is_active,
    invited_by_code: user.invited_by_code,
    created_at: user.created_at,
  };
}
