import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { api } from '../../data/apiClient';
import { db } from '../../data/localDatabase';
import { makeToken } from '../../data/testing/harness';
import { habit } from '../../domain/testRecords';
import { useI18nStore } from '../../i18n';
import { useWorkspace } from './useWorkspace';

afterEach(() => {
  vi.restoreAllMocks();
  act(() => api.setTokens(null));
});

const task = (id: string, title: string, sortOrder: number) => ({
  id,
  userId: 'ws-u1',
  version: 1,
  deletedAt: null,
  title,
  content: null,
  projectId: null,
  priority: 0,
  tagIds: ['tg'],
  sortOrder,
  status: 'todo',
  completedAt: null,
  isAllDay: false,
  startAt: null,
  endAt: null,
  dueAt: null,
  timezone: 'UTC',
  rrule: null,
  reminderOffsets: [],
});

describe('useWorkspace', () => {
  it('orders tasks, maps tag colours, and rebuilds only the views whose records changed', async () => {
    api.setTokens({ accessToken: makeToken({ sub: 'ws-u1', sid: 's' }), refreshToken: 'r', userId: 'ws-u1' });
    await db.tags.put({ id: 'tg', userId: 'ws-u1', version: 1, deletedAt: null, name: 'Work', colorHex: '#112233', opacity: 1, sortOrder: 1 } as never);
    await db.tasks.bulkPut([task('b', 'second', 2), task('a', 'first', 1), task('c', 'third', 3)] as never);
    const start = new Date(2026, 5, 1, 10, 0);
    const { result, rerender } = renderHook(({ now }) => useWorkspace(now), { initialProps: { now: start } });
    await waitFor(() => expect(result.current.tasks.map((t) => t.title)).toEqual(['first', 'second', 'third']));
    expect(result.current.tagColors['#Work']).toBe('#112233');
    expect(result.current.tasks[0]!.tags).toEqual(['#Work']);

    const before = result.current.tasks;
    // The 30 s tick within the same day keeps every view.
    rerender({ now: new Date(start.getTime() + 30_000) });
    expect(result.current.tasks).toBe(before);

    await act(async () => {
      await db.tasks.put(task('b', 'edited', 2) as never);
    });
    await waitFor(() => expect(result.current.tasks[1]!.title).toBe('edited'));
    expect(result.current.tasks[0]).toBe(before[0]);
    expect(result.current.tasks[2]).toBe(before[2]);
    expect(result.current.tasks[1]).not.toBe(before[1]);
  });

  it('keeps the same views when the server only answers with a new version and time stamp', async () => {
    api.setTokens({ accessToken: makeToken({ sub: 'ws-u1', sid: 's' }), refreshToken: 'r', userId: 'ws-u1' });
    await db.tasks.clear();
    await db.tasks.bulkPut([task('a', 'first', 1), { ...task('b', 'second', 2), updatedAt: '2026-06-01T10:00:00.000Z' }] as never);
    const { result } = renderHook(() => useWorkspace(new Date(2026, 5, 1, 10, 0)));
    await waitFor(() => expect(result.current.tasks.map((t) => t.title)).toEqual(['first', 'second']));
    const before = result.current.tasks;
    await act(async () => {
      await db.tasks.put({ ...task('b', 'second', 2), version: 2, updatedAt: '2026-06-01T10:00:01.000Z' } as never);
    });
    await waitFor(() => expect(result.current.records.find((r) => r.id === 'b')?.version).toBe(2));
    expect(result.current.tasks).toBe(before);

    await act(async () => {
      await db.tasks.put({ ...task('b', 'renamed', 2), version: 3 } as never);
    });
    await waitFor(() => expect(result.current.tasks[1]!.title).toBe('renamed'));
    expect(result.current.tasks[0]).toBe(before[0]);
  });

  it('makes the date and schedule texts anew when the language changes', async () => {
    useI18nStore.setState({ locale: 'en-US' });
    api.setTokens({ accessToken: makeToken({ sub: 'ws-u1', sid: 's' }), refreshToken: 'r', userId: 'ws-u1' });
    const now = new Date(2026, 5, 1, 10, 0);
    await db.tasks.put({ ...task('d', 'dated', 1), dueAt: new Date(2026, 5, 3, 20, 0).toISOString() } as never);
    await db.habits.put(habit({ userId: 'ws-u1' }) as never);
    const { result } = renderHook(() => useWorkspace(now));
    await waitFor(() => expect(result.current.tasks.map((t) => t.title)).toContain('dated'));
    await waitFor(() => expect(result.current.allHabits).toHaveLength(1));
    const english = { due: result.current.tasks.find((t) => t.id === 'd')!.dueLabel, habit: result.current.allHabits[0]!.targetLabel };
    expect(english.due).toContain('20:00');
    expect(english.habit).toBe('Daily');
    act(() => useI18nStore.setState({ locale: 'zh-CN' }));
    const chinese = { due: result.current.tasks.find((t) => t.id === 'd')!.dueLabel, habit: result.current.allHabits[0]!.targetLabel };
    expect(chinese.due).not.toBe(english.due);
    expect(chinese.due).toMatch(/月/);
    expect(chinese.habit).not.toBe(english.habit);
    act(() => useI18nStore.setState({ locale: 'en-US' }));
  });

  it('builds the task views once, after the tags have come, when the tags table answers last', async () => {
    api.setTokens({ accessToken: makeToken({ sub: 'ws-u1', sid: 's' }), refreshToken: 'r', userId: 'ws-u1' });
    await db.tags.put({ id: 'tg', userId: 'ws-u1', version: 1, deletedAt: null, name: 'Work', colorHex: '#112233', opacity: 1, sortOrder: 1 } as never);
    await db.tasks.clear();
    await db.tasks.bulkPut([task('a', 'first', 1), task('b', 'second', 2)] as never);
    // Hold the tags table's reads back until every other table has answered.
    let release: () => void = () => undefined;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const tags = db.entityTable('tag')!;
    const read = tags.toArray.bind(tags);
    vi.spyOn(tags, 'toArray').mockImplementation((() => gate.then(() => read())) as never);
    const seen: string[][][] = [];
    const { result } = renderHook(() => {
      const workspace = useWorkspace(new Date(2026, 5, 1, 10, 0));
      if (seen.at(-1) !== undefined || workspace.tasks.length > 0) seen.push(workspace.tasks.map((t) => t.tags));
      return workspace;
    });
    await waitFor(() => expect(result.current.records).toHaveLength(2));
    expect(result.current.tasks).toEqual([]);
    await act(async () => release());
    await waitFor(() => expect(result.current.tasks.map((t) => t.tags)).toEqual([['#Work'], ['#Work']]));
    // No render had views without their tags.
    expect(seen.filter((tags) => tags.some((labels) => labels.length === 0))).toEqual([]);
  });
});
