import { act, renderHook } from '@testing-library/react';
import { useEffect, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FocusSessionRecord } from '../../ground/entities';
import { translate } from '../../i18n';
import { liveNoteKey } from '../../data/focusStorage';
import { useFocusController } from './useFocusController';

const T0 = Date.parse('2026-03-02T09:00:00.000Z');

interface Call {
  op: 'upsert' | 'delete';
  type: string;
  id: string;
  fields?: Record<string, unknown>;
}

/** The controller over an in-memory store that applies its writes, as the local database would. */
function setup(initial: FocusSessionRecord[] = [], failures = 0) {
  const failing = { next: failures };
  const calls: Call[] = [];
  let apply: (change: (list: FocusSessionRecord[]) => FocusSessionRecord[]) => void = () => undefined;
  const writes = {
      async upsertEntity(type: string, id: string, fields: Record<string, unknown>) {
        calls.push({ op: 'upsert', type, id, fields });
        if (failing.next > 0) {
          failing.next -= 1;
          throw new Error('offline store refused');
        }
        if (type !== 'focusSession') return;
        apply((list) => {
          const old = list.find((s) => s.id === id);
          const next = { ...(old ?? { id, userId: 'u1', version: 0, deletedAt: null }), ...fields } as FocusSessionRecord;
          return old ? list.map((s) => (s.id === id ? next : s)) : [...list, next];
        });
      },
      async deleteEntity(type: string, id: string) {
        calls.push({ op: 'delete', type, id });
        apply((list) => list.filter((s) => s.id !== id));
      },
  };
  function useHarness() {
    const [sessions, setSessions] = useState<FocusSessionRecord[]>(initial);
    useEffect(() => {
      apply = setSessions;
    }, []);
    // eslint-disable-next-line @typescript-eslint/no-explicit-any
    const controller = useFocusController({ sessions, userId: 'u1', writes: writes as any });
    return { controller, sessions, calls };
  }
  return renderHook(() => useHarness());
}

function running(extra: Partial<FocusSessionRecord> = {}): FocusSessionRecord {
  return {
    id: 's1',
    userId: 'u1',
    taskId: null,
    mode: 'pomodoro',
    status: 'running',
    plannedMinutes: 25,
    actualSeconds: 0,
    note: null,
    startedAt: new Date(T0).toISOString(),
    endedAt: null,
    ...extra,
  } as FocusSessionRecord;
}


async function flush(): Promise<void> {
  await act(async () => {
    await Promise.resolve();
    await Promise.resolve();
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
  localStorage.clear();
});
afterEach(() => vi.useRealTimers());

describe('focus controller', () => {
  it('starts, pauses and resumes a pomodoro, keeping the time left from the resume', async () => {
    const { result } = setup();
    await act(() => result.current.controller.start('pomodoro', 25, 't1'));
    const session = result.current.controller.active!;
    expect(session).toMatchObject({ mode: 'pomodoro', status: 'running', plannedMinutes: 25, actualSeconds: 0, taskId: 't1', endedAt: null });

    await act(async () => vi.advanceTimersByTime(10 * 60_000));
    await act(() => result.current.controller.togglePaused());
    expect(result.current.controller.active).toMatchObject({ status: 'paused', actualSeconds: 600 });

    vi.setSystemTime(T0 + 60 * 60_000);
    await act(() => result.current.controller.togglePaused());
    expect(result.current.controller.active).toMatchObject({ status: 'running', startedAt: new Date(T0 + 60 * 60_000).toISOString() });
    // 15 minutes left from the resume: the automatic end writes exactly the planned length.
    await act(async () => vi.advanceTimersByTime(15 * 60_000));
    await flush();
    const done = result.current.sessions.find((s) => s.id === session.id)!;
    expect(done).toMatchObject({ status: 'completed', actualSeconds: 1500, endedAt: new Date(T0 + 75 * 60_000).toISOString() });
  });

  it.each([0, 181, 2.5, null])('refuses a pomodoro of %s minutes without writing', async (minutes) => {
    const { result } = setup();
    expect(await act(() => result.current.controller.start('pomodoro', minutes, null))).toBe(false);
    expect(result.current.calls).toEqual([]);
    expect(result.current.controller.notice).toBe(translate('views.focus.invalidDuration'));
  });

  it('does not start a second session while one is active', async () => {
    const { result } = setup([running()]);
    expect(await act(() => result.current.controller.start('stopwatch', null, null))).toBe(false);
    expect(result.current.calls).toEqual([]);
  });

  it('finishes a pomodoro left running for an hour at its planned end, once, with the live note', async () => {
    // As after a reload: the session is already running when the controller mounts, long overdue.
    vi.setSystemTime(T0 + 60 * 60_000);
    localStorage.setItem(liveNoteKey('s1'), '  drafted chapter  ');
    const { result } = setup([running({ taskId: 't1' })]);
    await flush();
    await flush();
    const upserts = result.current.calls.filter((c) => c.type === 'focusSession');
    expect(upserts).toHaveLength(1);
    expect(upserts[0]!.fields).toEqual({ status: 'completed', actualSeconds: 1500, endedAt: new Date(T0 + 25 * 60_000).toISOString(), note: 'drafted chapter' });
    expect(result.current.calls.filter((c) => c.type === 'taskComment')).toEqual([
      expect.objectContaining({ fields: expect.objectContaining({ taskId: 't1', content: 'drafted chapter', kind: 'log' }) }),
    ]);
    expect(localStorage.getItem(liveNoteKey('s1'))).toBeNull();
    expect(result.current.controller.completionState).toMatchObject({ sessionId: 's1', title: translate('views.focus.linkedTask') });
    await act(async () => vi.advanceTimersByTime(10 * 60_000));
    expect(result.current.calls.filter((c) => c.type === 'focusSession')).toHaveLength(1);
  });

  it('retries an automatic end that failed to write, and shows the error', async () => {
    vi.setSystemTime(T0 + 30 * 60_000);
    const { result } = setup([running()], 1);
    await flush();
    expect(result.current.controller.notice).toContain('offline store refused');
    expect(result.current.sessions[0]!.status).toBe('running');
    await act(async () => vi.advanceTimersByTime(6_000));
    await flush();
    expect(result.current.sessions[0]).toMatchObject({ status: 'completed', endedAt: new Date(T0 + 25 * 60_000).toISOString() });
    expect(result.current.calls.filter((c) => c.type === 'focusSession')).toHaveLength(2);
  });

  it.each([
    ['finishing a stopwatch after 45 s', 'stopwatch', 45, 'finish'],
    ['abandoning a pomodoro after 30 s', 'pomodoro', 30, 'abandon'],
  ] as const)('%s deletes the session and says it was too short', async (_, mode, seconds, action) => {
    const { result } = setup([running({ mode, plannedMinutes: mode === 'pomodoro' ? 25 : null })]);
    vi.setSystemTime(T0 + seconds * 1000);
    const c = result.current.controller;
    await act(() => (action === 'finish' ? c.finish(c.active!) : c.abandon()));
    expect(result.current.calls).toEqual([{ op: 'delete', type: 'focusSession', id: 's1' }]);
    expect(result.current.controller.toast).toBe(translate('views.focus.shortSession'));
    await act(async () => vi.advanceTimersByTime(3_000));
    expect(result.current.controller.toast).toBe('');
  });

  it('finishing a stopwatch keeps its seconds and toasts completion, without a completion dialog', async () => {
    const { result } = setup([running({ mode: 'stopwatch', plannedMinutes: null })]);
    vi.setSystemTime(T0 + 5 * 60_000);
    await act(() => result.current.controller.finish(result.current.controller.active!));
    expect(result.current.sessions[0]).toMatchObject({ status: 'completed', actualSeconds: 300 });
    expect(result.current.controller.toast).toBe(translate('views.focus.sessionComplete'));
    expect(result.current.controller.completionState).toBeNull();
  });

  it('refuses a second write while one runs', async () => {
    const { result } = setup([running()]);
    let first!: Promise<boolean>;
    let second!: Promise<boolean>;
    await act(async () => {
      first = result.current.controller.togglePaused();
      second = result.current.controller.updateNote('s1', 'x');
      await first;
    });
    expect(await second).toBe(false);
    expect(result.current.calls).toHaveLength(1);
  });

  it('picks the active session by instant, not by text', () => {
    const { result } = setup([
      running({ id: 'a', startedAt: '2026-03-02T10:00:00+02:00' }),
      running({ id: 'b', startedAt: '2026-03-02T09:30:00.000Z' }),
    ]);
    // 10:00+02:00 is 08:00Z, earlier than 09:30Z although it sorts later as text.
    expect(result.current.controller.active?.id).toBe('b');
  });

  it('runs a break that a 2-minute pause lengthens to 7 minutes', async () => {
    const { result } = setup();
    act(() => result.current.controller.startBreak(5));
    await act(async () => vi.advanceTimersByTime(60_000));
    act(() => result.current.controller.toggleBreakPaused());
    await act(async () => vi.advanceTimersByTime(2 * 60_000));
    act(() => result.current.controller.toggleBreakPaused());
    await act(async () => vi.advanceTimersByTime(4 * 60_000 - 1_000));
    expect(result.current.controller.breakState.active).toBe(true);
    await act(async () => vi.advanceTimersByTime(1_000));
    expect(result.current.controller.breakState.active).toBe(false);
  });
});
