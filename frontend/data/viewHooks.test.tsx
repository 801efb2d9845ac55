import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { api } from './apiClient';
import { db } from './localDatabase';
import { PENDING_PREFERENCES_PREFIX, PREFERENCES_UPDATED_EVENT, preferencesRecord, usePreferences } from './preferencesStore';
import { useCurrentUserId } from './sessionUser';
import { useEntityRecords } from './entityAccess';
import { makeToken } from './testing/harness';

function signIn(userId: string): void {
  api.setTokens({ accessToken: makeToken({ sub: userId, sid: `s-${userId}` }), refreshToken: 'r', userId });
}

afterEach(() => {
  act(() => api.setTokens(null));
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('view hooks', () => {
  it('lists only the signed-in user’s live records and follows changes', async () => {
    signIn('hook-u1');
    await db.tasks.bulkPut([
      { id: 'a', userId: 'hook-u1', version: 1, deletedAt: null, title: 'mine' },
      { id: 'b', userId: 'hook-u1', version: 1, deletedAt: '2026-01-01T00:00:00.000Z', title: 'deleted' },
      { id: 'c', userId: 'someone-else', version: 1, deletedAt: null, title: 'theirs' },
    ] as never);
    const { result } = renderHook(() => useEntityRecords('task'));
    await waitFor(() => expect(result.current.map((t) => t.id)).toEqual(['a']));
    await act(async () => {
      await db.tasks.put({ id: 'd', userId: 'hook-u1', version: 0, deletedAt: null, title: 'new' } as never);
    });
    await waitFor(() => expect(result.current.map((t) => t.id)).toEqual(['a', 'd']));
  });

  it('shows the profile whose id is the user, hides blank-named tags, and is empty while signed out', async () => {
    signIn('hook-u2');
    await db.userProfiles.bulkPut([
      { id: 'hook-u2', version: 1, deletedAt: null, phoneE164: '', nickname: 'me', bio: null, avatarFileId: null },
      { id: 'other', version: 1, deletedAt: null, phoneE164: '', nickname: 'x', bio: null, avatarFileId: null },
    ] as never);
    await db.tags.bulkPut([
      { id: 't1', userId: 'hook-u2', version: 3, deletedAt: null, name: 'Work' },
      { id: 't2', userId: 'hook-u2', version: 3, deletedAt: null, name: '  ' },
    ] as never);
    const profiles = renderHook(() => useEntityRecords('userProfile'));
    const tags = renderHook(() => useEntityRecords('tag'));
    const user = renderHook(() => useCurrentUserId());
    await waitFor(() => expect(profiles.result.current.map((p) => p.id)).toEqual(['hook-u2']));
    await waitFor(() => expect(tags.result.current.map((t) => t.id)).toEqual(['t1']));
    expect(user.result.current).toBe('hook-u2');
    act(() => api.setTokens(null));
    expect(user.result.current).toBe('');
    expect(tags.result.current).toEqual([]);
  });

  it('shows the unsent preference changes over a stored server copy that lacks them', async () => {
    signIn('hook-u3');
    // The server cannot be reached: the stored record is what the view has.
    vi.spyOn(api, 'request').mockRejectedValue(new TypeError('offline'));
    localStorage.setItem(`${PENDING_PREFERENCES_PREFIX}${api.getWorkspaceKey()}`, JSON.stringify({ theme: 'light' }));
    // A copy pulled from the change log, written without the change this device has not sent yet.
    await db.userPreferences.put(preferencesRecord('hook-u3', { theme: 'dark', weekColorMode: 'list' }, 4));
    const { result } = renderHook(() => usePreferences());
    await waitFor(() => expect(result.current).toMatchObject({ theme: 'light', weekColorMode: 'list', version: 4 }));
    await act(async () => {
      await db.userPreferences.put(preferencesRecord('hook-u3', { theme: 'dark', weekColorMode: 'tag' }, 5));
      window.dispatchEvent(new Event(PREFERENCES_UPDATED_EVENT));
    });
    await waitFor(() => expect(result.current).toMatchObject({ theme: 'light', weekColorMode: 'tag', version: 5 }));
  });
});
