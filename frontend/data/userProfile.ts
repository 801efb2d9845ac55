// The profile record: loaded from and saved to the server, kept in the local database.

import type { UserProfileRecord } from '../ground/entities';
import { api } from './apiClient';
import { signedInUser } from './sessionUser';
import { db } from './localDatabase';

function text(value: unknown): string | null {
  return value === null || value === undefined ? null : String(value);
}

export async function saveProfile(changes: Partial<UserProfileRecord>): Promise<UserProfileRecord> {
  const userId = signedInUser('runtime.profileLogin');
  const database = db;
  const workspaceKey = api.getWorkspaceKey();
  const local = await database.userProfiles.get(userId);
  const now = new Date().toISOString();
  const pick = (key: 'nickname' | 'bio' | 'avatarFileId'): string | null =>
    Object.hasOwn(changes, key) ? (changes[key] ?? null) : (local?.[key] ?? null);
  const record: UserProfileRecord = {
    ...local,
    ...changes,
    id: userId,
    version: local?.version ?? 0,
    phoneE164: changes.phoneE164 ?? local?.phoneE164 ?? '',
    nickname: pick('nickname'),
    bio: pick('bio'),
    avatarFileId: pick('avatarFileId'),
    createdAt: local?.createdAt ?? now,
    updatedAt: now,
    deletedAt: null,
  };
  await database.userProfiles.put(record);
  if (workspaceKey !== api.getWorkspaceKey()) return record;
  const body = Object.fromEntries(
    Object.entries(changes).map(([key, value]) => [key.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`), value]),
  );
  const answer = (await api.request<Record<string, unknown> | undefined>('/api/v1/me', { method: 'PATCH', json: body })) ?? {};
  const updated: UserProfileRecord = {
    ...record,
    id: text(answer.id) ?? userId,
    phoneE164: text(answer.phone_e164) ?? record.phoneE164,
    nickname: text(answer.nickname),
    bio: text(answer.bio),
    avatarFileId: text(answer.avatar_file_id),
    version: answer.version !== undefined && answer.version !== null ? Number(answer.version) : record.version,
    updatedAt: text(answer.updated_at) ?? new Date().toISOString(),
  };
  await database.userProfiles.put(updated);
  return updated;
}

export async function loadProfile(): Promise<UserProfileRecord | undefined> {
  const userId = api.getUserId();
  if (!userId) return undefined;
  const database = db;
  const answer = (await api.request<Record<string, unknown> | undefined>('/api/v1/me')) ?? {};
  const now = new Date().toISOString();
  const record: UserProfileRecord = {
    id: userId,
    version: answer.version !== undefined && answer.version !== null ? Number(answer.version) || 0 : 0,
    createdAt: text(answer.created_at) ?? now,
    updatedAt: text(answer.updated_at) ?? now,
    deletedAt: null,
    phoneE164: text(answer.phone_e164) ?? '',
    nickname: text(answer.nickname),
    bio: text(answer.bio),
    avatarFileId: text(answer.avatar_file_id),
  };
  await database.userProfiles.put(record);
  return record;
}

