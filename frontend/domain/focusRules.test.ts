import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'Asia/Shanghai';
});

import { translateIn, useI18nStore } from '../i18n';
import {
  activeFocusSession,
  AutoEndGuard,
  autoEndAt,
  breakEndsAt,
  checkManualSession,
  completedFocusRecords,
  countsAsFocus,
  defaultPomodoroMinutes,
  finishFocusPlan,
  finishNote,
  focusCompletionTitle,
  focusDayLabel,
  focusDisplaySeconds,
  focusElapsedSeconds,
  focusHistoryByDay,
  focusSessionDay,
  focusSessionSpan,
  focusStartError,
  focusTotals,
  formatFocusClock,
  formatFocusDuration,
  isBreakOver,
  manualSessionDefaults,
  manualSessionFields,
  newFocusSessionFields,
  nextCheckDelay,
  pomodoroEndsAt,
  readCustomFocusMinutes,
  startBreak,
  toggleBreakPaused,
  togglePausedFields,
} from './focusRules';
import { session } from './testRecords';

const start = Date.parse('2025-03-09T01:00:00.000Z');
const min = 60_000;

beforeEach(() => useI18nStore.setState({ locale: 'en-US' }));

describe('session arithmetic', () => {
  it('follows a 25-minute pomodoro paused after 10 minutes and resumed 5 minutes later', () => {
    let s = session();
    expect(pomodoroEndsAt(s)).toBe(start + 25 * min);
    const paused = togglePausedFields(s, new Date(start + 10 * min));
    expect(paused).toEqual({ status: 'paused', actualSeconds: 600 });
    s = { ...s, ...paused };
    expect(pomodoroEndsAt(s)).toBeNull();
    expect(focusDisplaySeconds(s, start + 14 * min)).toBe(900);
    const resumedAt = new Date(start + 15 * min);
    s = { ...s, ...togglePausedFields(s, resumedAt) };
    expect(s.startedAt).toBe(resumedAt.toISOString());
    expect(pomodoroEndsAt(s)).toBe(start + 30 * min);
    const plan = finishFocusPlan(s, 'completed', null, pomodoroEndsAt(s)!);
    expect(plan).toEqual({ kind: 'update', seconds: 1500, fields: { status: 'completed', actualSeconds: 1500, endedAt: '2025-03-09T01:30:00.000Z', note: null } });
  });

  it.each([
    // [session fields, now offset ms, elapsed, display]
    [{}, 0, 0, 1500],
    [{}, 1_999, 1, 1499], // elapsed floors, remaining rounds up
    [{}, -5_000, 0, 1505], // a start ahead of this clock: no negative elapsed time, the end stays where it is
    [{ actualSeconds: 100, status: 'paused' }, 60_000, 100, 1400],
    [{ mode: 'stopwatch', plannedMinutes: null }, 61_500, 61, 61],
    [{}, 30 * min, 1800, 0],
    [{ startedAt: 'garbage', actualSeconds: 42 }, 60_000, 42, 1458],
    [{ actualSeconds: Number.NaN }, 10_000, 10, 1490],
  ] as const)('%j at +%i ms: elapsed %i, shown %i', (fields, offset, elapsed, display) => {
    const s = session(fields as object);
    expect(focusElapsedSeconds(s, start + offset)).toBe(elapsed);
    expect(focusDisplaySeconds(s, start + offset)).toBe(display);
  });

  it('pauses an unreadable start without writing NaN', () => {
    expect(togglePausedFields(session({ startedAt: '', actualSeconds: 30 }), new Date(start))).toEqual({ status: 'paused', actualSeconds: 30 });
    expect(togglePausedFields(session({ status: 'completed' }))).toBeNull();
  });

  it.each([
    [0, '00:00'],
    [59.9, '00:59'],
    [61, '01:01'],
    [3600, '60:00'],
    [-5, '00:00'],
    [6000, '100:00'],
  ])('formatFocusClock(%d) is %s', (seconds, text) => {
    expect(formatFocusClock(seconds)).toBe(text);
  });

  it.each([
    [3660, false, '1h01m', '1 小时 1 分钟'],
    [3660, true, '1h 1m', '1 小时 1 分钟'],
    [29, false, '0m', '0 分钟'],
    [30, false, '1m', '1 分钟'],
    [1500, false, '25m', '25 分钟'],
    [-100, false, '0m', '0 分钟'],
    [7200, false, '2h00m', '2 小时 0 分钟'],
  ])('formatFocusDuration(%d, spaced %s)', (seconds, spaced, en, zh) => {
    expect(formatFocusDuration(seconds, spaced)).toBe(en);
    useI18nStore.setState({ locale: 'zh-CN' });
    expect(formatFocusDuration(seconds, spaced)).toBe(zh);
  });

  it.each([
    ['0', 1],
    ['500', 180],
    ['25', 25],
    ['12.7', 12],
    [' 45 ', 45],
    ['abc', null],
    [90.9, 90],
  ])('reads the custom minutes %j as %j', (typed, minutes) => {
    expect(readCustomFocusMinutes(typed)).toBe(minutes);
  });

  it('starts the dial at the preference', () => {
    expect([undefined, 40, 0, 181, 2.5, '30'].map(defaultPomodoroMinutes)).toEqual([25, 40, 25, 25, 25, 25]);
  });
});

describe('start, finish and the automatic end', () => {
  it.each([
    ['pomodoro', 25, null],
    ['pomodoro', 0, 'views.focus.invalidDuration'],
    ['pomodoro', 181, 'views.focus.invalidDuration'],
    ['pomodoro', 2.5, 'views.focus.invalidDuration'],
    ['pomodoro', null, 'views.focus.invalidDuration'],
    ['stopwatch', null, null],
  ] as const)('a %s of %j minutes: %j', (mode, minutes, error) => {
    expect(focusStartError(mode, minutes)).toBe(error);
  });

  it('writes a new session', () => {
    const now = new Date(start);
    expect(newFocusSessionFields('pomodoro', 25, 't1', now)).toEqual({
      taskId: 't1', mode: 'pomodoro', status: 'running', plannedMinutes: 25, actualSeconds: 0, note: null, startedAt: '2025-03-09T01:00:00.000Z', endedAt: null,
    });
    expect(newFocusSessionFields('stopwatch', 25, null, now).plannedMinutes).toBeNull();
  });

  it.each([
    ['an abandoned session after 40 s', session(), 'abandoned', 40_000, { kind: 'delete', seconds: 40 }],
    ['a stopwatch of 59 s', session({ mode: 'stopwatch', plannedMinutes: null }), 'completed', 59_000, { kind: 'delete', seconds: 59 }],
    ['a stopwatch of 61 s', session({ mode: 'stopwatch', plannedMinutes: null }), 'completed', 61_000, { kind: 'update', seconds: 61 }],
    ['a pomodoro an hour late', session(), 'completed', 60 * min, { kind: 'update', seconds: 1500 }],
    ['an abandoned pomodoro of 5 min', session(), 'abandoned', 5 * min, { kind: 'update', seconds: 300 }],
  ] as const)('finishing %s', (_name, s, status, offset, expected) => {
    expect(finishFocusPlan(s, status, 'n', start + offset)).toMatchObject(expected);
  });

  it('finishes a pomodoro left past its end at the planned end, once per session until it fails', () => {
    const s = session();
    expect(autoEndAt(s, start + 25 * min - 1)).toBeNull();
    const at = autoEndAt(s, start + 70 * min);
    expect(at).toBe(start + 25 * min);
    expect(finishFocusPlan(s, 'completed', null, at!)).toMatchObject({ fields: { endedAt: '2025-03-09T01:25:00.000Z', actualSeconds: 1500 } });
    expect(autoEndAt(session({ status: 'paused' }), start + 70 * min)).toBeNull();
    expect(autoEndAt(session({ mode: 'stopwatch', plannedMinutes: null }), start + 70 * min)).toBeNull();
    const guard = new AutoEndGuard();
    expect([guard.begin('s1'), guard.begin('s1'), guard.begin('s2')]).toEqual([true, false, true]);
    guard.failed('s1');
    expect(guard.begin('s1')).toBe(true);
  });

  it('re-arms timers at most 120 s ahead', () => {
    expect([nextCheckDelay(start + 25 * min, start), nextCheckDelay(start + 30_000, start), nextCheckDelay(start - 1, start)]).toEqual([120_000, 30_000, 0]);
  });

  it('keeps the typed note over the stored one', () => {
    expect([finishNote('  typed ', 'stored'), finishNote('   ', 'stored'), finishNote(null, null)]).toEqual(['typed', 'stored', null]);
  });

  it('picks the latest started live session as the active one', () => {
    const sessions = [
      session({ id: 'a', startedAt: '2025-03-09T01:00:00.500Z', status: 'paused' }),
      session({ id: 'b', startedAt: '2025-03-09T01:00:01Z' }),
      session({ id: 'c', startedAt: '2025-03-09T09:30:00+08:00' }), // 01:30Z
      session({ id: 'd', startedAt: '2025-03-09T02:00:00Z', deletedAt: '2025-03-09T03:00:00Z' }),
      session({ id: 'e', startedAt: '2025-03-09T05:00:00Z', status: 'completed' }),
      session({ id: 'f', startedAt: '2025-03-09T06:00:00Z', userId: 'u2' }),
    ];
    expect(activeFocusSession(sessions, 'u1')?.id).toBe('c');
    expect(activeFocusSession(sessions)?.id).toBe('f');
    expect(activeFocusSession([])).toBeUndefined();
  });

  it('titles a completion by its task', () => {
    expect(focusCompletionTitle({ taskId: 't1' })).toBe(translateIn('en-US', 'views.focus.linkedTask'));
    expect(focusCompletionTitle({ taskId: null })).toBe(translateIn('en-US', 'views.focus.freeFocus'));
  });
});

describe('breaks', () => {
  it('ends a 5-minute break paused for 2 minutes 7 minutes after it started', () => {
    let state = startBreak(5, start);
    state = toggleBreakPaused(state, start + 1 * min);
    expect(isBreakOver(state, start + 10 * min)).toBe(false); // paused breaks do not end
    state = toggleBreakPaused(state, start + 3 * min);
    expect(breakEndsAt(state)).toBe(start + 7 * min);
    expect([isBreakOver(state, start + 7 * min - 1), isBreakOver(state, start + 7 * min)]).toEqual([false, true]);
    expect(breakEndsAt({ active: false })).toBeNull();
  });
});

describe('manual log', () => {
  const now = new Date('2025-03-09T12:00:00+08:00');
  it.each([
    ['2025-03-09', '10:00', '10:30', { ok: true, startedAt: '2025-03-09T02:00:00.000Z', endedAt: '2025-03-09T02:30:00.000Z', actualSeconds: 1800 }],
    ['2025-03-09', '23:50', '00:10', { ok: false, error: 'views.focus.invalidTimeRange' }],
    ['2025-03-09', '10:00', '10:00', { ok: false, error: 'views.focus.invalidTimeRange' }],
    ['2025-03-09', '10:00', '10:01', { ok: true, actualSeconds: 60 }],
    ['2025-03-09', '25:00', '10:00', { ok: false, error: 'views.focus.invalidTimeRange' }],
    ['2025-03-09', '9:00', '10:00', { ok: false, error: 'views.focus.invalidTimeRange' }],
    ['2025-03-09', '11:30', '12:01', { ok: false, error: 'views.focus.futureSession' }],
    ['2025-03-10', '08:00', '09:00', { ok: false, error: 'views.focus.futureSession' }],
  ])('on %s from %s to %s', (date, from, to, expected) => {
    expect(checkManualSession(date, from, to, now)).toMatchObject(expected);
  });

  it('starts from the later of 25 minutes ago and midnight', () => {
    expect(manualSessionDefaults(now)).toEqual({ date: '2025-03-09', start: '11:35', end: '12:00' });
    expect(manualSessionDefaults(new Date('2025-03-09T00:10:00+08:00'))).toEqual({ date: '2025-03-09', start: '00:00', end: '00:10' });
  });

  it('writes a completed stopwatch', () => {
    const check = checkManualSession('2025-03-09', '10:00', '10:30', now);
    if (!check.ok) throw new Error('refused');
    expect(manualSessionFields(check, null, '  ')).toEqual({
      taskId: null, mode: 'stopwatch', status: 'completed', plannedMinutes: null, actualSeconds: 1800, note: null,
      startedAt: '2025-03-09T02:00:00.000Z', endedAt: '2025-03-09T02:30:00.000Z',
    });
  });
});

describe('totals and history', () => {
  const done = (id: string, endedAt: string, actualSeconds: number, fields = {}) =>
    session({ id, status: 'completed', endedAt, actualSeconds, startedAt: new Date(Date.parse(endedAt) - actualSeconds * 1000).toISOString(), ...fields });
  const sessions = [
    done('midnight', '2025-03-09T16:03:00Z', 600, { taskId: 't1', note: 'n' }), // 00:03 on the 10th in Shanghai, started 23:53
    done('morning', '2025-03-10T01:00:00Z', 1500),
    done('short', '2025-03-10T02:00:00Z', 59),
    done('yesterday', '2025-03-09T03:00:00Z', 1200, { taskId: 'gone', mode: 'stopwatch' }),
    session({ id: 'abandoned', status: 'abandoned', endedAt: '2025-03-10T03:00:00Z', actualSeconds: 900 }),
    session({ id: 'running', actualSeconds: 900 }),
    done('tombstone', '2025-03-10T04:00:00Z', 900, { deletedAt: '2025-03-10T05:00:00Z' }),
  ];

  it('counts completed sessions of a minute or more on the day they end', () => {
    expect(sessions.map(countsAsFocus)).toEqual([true, true, false, true, false, false, true]);
    expect(focusSessionDay(sessions[0]!)).toBe('2025-03-10');
    expect(focusSessionSpan(sessions[0]!)).toEqual({ start: '23:53', end: '00:03', startMinute: 1433, endMinute: 3 });
    expect(focusTotals(sessions, '2025-03-10')).toEqual({ todayCount: 2, todaySeconds: 2100, totalCount: 3, totalSeconds: 3300 });
  });

  it('groups history by day, newest first', () => {
    const history = focusHistoryByDay(sessions, '2025-03-10');
    expect(history.map((d) => [d.day, d.label, d.sessions.map((s) => s.id)])).toEqual([
      ['2025-03-10', translateIn('en-US', 'views.common.today'), ['morning', 'midnight']],
      ['2025-03-09', 'Mar 9', ['yesterday']],
    ]);
    useI18nStore.setState({ locale: 'zh-CN' });
    expect(focusDayLabel('2025-03-09', '2025-03-10')).toBe(new Intl.DateTimeFormat('zh-CN', { month: 'short', day: 'numeric' }).format(new Date(2025, 2, 9, 12)));
  });

  it('lists finished sessions as records', () => {
    expect(completedFocusRecords(sessions, [{ id: 't1', title: 'Write' }])).toEqual([
      { id: 'morning', taskTitle: translateIn('en-US', 'tasks.freeFocus'), durationMinutes: 25, mode: 'pomodoro', timestamp: '2025-03-10T01:00:00Z' },
      { id: 'midnight', taskId: 't1', taskTitle: 'Write', durationMinutes: 10, mode: 'pomodoro', timestamp: '2025-03-09T16:03:00Z', note: 'n' },
      { id: 'yesterday', taskId: 'gone', taskTitle: translateIn('en-US', 'tasks.freeFocus'), durationMinutes: 20, mode: 'stopwatch', timestamp: '2025-03-09T03:00:00Z' },
    ]);
  });
});
