import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'Asia/Shanghai';
});

import { endReminderOffset, persistentReminderOffset } from '../domain/taskTiming';
import { task } from '../domain/testRecords';
import { useI18nStore } from '../i18n';
import {
  MAX_TIMER_DELAY_MS,
  computeTaskReminders,
  deliverReminder,
  formatReminderTiming,
  reminderBodyWithTiming,
  scheduleReminders,
  taskReminderTiming,
  type ReminderOccurrence,
} from './reminderSchedule';
import { getReminderWarning, setReminderWarning } from './reminderWarning';
import { installFakeShell, removeFakeShell, type FakeShell } from './testing/fakeShell';

const NOW = Date.parse('2026-03-10T02:00:00.000Z'); // 10:00 in Shanghai
const inMinutes = (m: number) => new Date(NOW + m * 60000).toISOString();

describe('computeTaskReminders', () => {
  it.each([
    ['a timed task without offsets: at its start', task({ startAt: inMinutes(60) }), ['t1:0']],
    ['an all-day task without offsets: none', task({ dueAt: inMinutes(600), isAllDay: true }), []],
    [
      'offsets ascending, then the end',
      task({ startAt: inMinutes(60), endAt: inMinutes(120), reminderOffsets: [15, 5, endReminderOffset] }),
      ['t1:5', 't1:15', 't1:end'],
    ],
    ['only the end', task({ startAt: inMinutes(60), reminderOffsets: [endReminderOffset] }), ['t1:end']],
    ['the persistent flag alone adds the start reminder', task({ startAt: inMinutes(60), reminderOffsets: [persistentReminderOffset] }), ['t1:0']],
    ['an all-day task with an offset', task({ dueAt: inMinutes(600), isAllDay: true, reminderOffsets: [60] }), ['t1:60']],
    ['a past instant is dropped', task({ startAt: inMinutes(10), reminderOffsets: [5, 15] }), ['t1:5']],
    ['a completed task has none', task({ startAt: inMinutes(60), status: 'completed' }), []],
    ['a deleted task has none', task({ startAt: inMinutes(60), deletedAt: inMinutes(-1) }), []],
    ['no timing, no reminders', task({}), []],
    ['an unreadable start gives none', task({ startAt: 'soon' }), []],
  ])('%s', (_name, record, ids) => {
    expect(computeTaskReminders([record], NOW).map((o) => o.id)).toEqual(ids);
  });

  it('carries instants, texts and the timing', () => {
    const [o] = computeTaskReminders(
      [task({ id: 'x', title: 'Call', content: 'notes', version: 7, startAt: inMinutes(60), dueAt: inMinutes(90), reminderOffsets: [10] })],
      NOW,
    );
    expect(o).toEqual({
      id: 'x:10',
      taskId: 'x',
      title: 'Call',
      body: 'notes',
      at: NOW + 50 * 60000,
      version: 7,
      persistent: false,
      timing: { startAt: inMinutes(60), endAt: inMinutes(90), isAllDay: false, timezone: null },
    });
  });

  it.each([
    ['start falls back to the due instant, no end', { dueAt: 'D' }, { startAt: 'D', endAt: null, isAllDay: false, timezone: null }],
    ['a start with a due instant ends at it', { startAt: 'S', dueAt: 'D' }, { startAt: 'S', endAt: 'D', isAllDay: false, timezone: null }],
    ['all-day keeps its zone', { dueAt: 'D', isAllDay: true, timezone: 'Europe/Paris' }, { startAt: 'D', endAt: null, isAllDay: true, timezone: 'Europe/Paris' }],
  ])('taskReminderTiming: %s', (_name, fields, timing) => {
    expect(taskReminderTiming(task(fields))).toEqual(timing);
  });
});

describe('scheduleReminders', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
  });
  afterEach(() => vi.useRealTimers());

  const occurrence = (id: string, at: number): ReminderOccurrence => ({
    id,
    taskId: 't',
    title: 'x',
    body: '',
    at,
    version: 1,
    persistent: false,
    timing: { startAt: new Date(at).toISOString(), endAt: null, isAllDay: false, timezone: null },
  });

  it('fires each reminder at its instant and not before', async () => {
    const deliver = vi.fn(async (_o: ReminderOccurrence) => undefined);
    scheduleReminders([occurrence('a', NOW + 1000), occurrence('b', NOW + 5000)], deliver);
    await vi.advanceTimersByTimeAsync(999);
    expect(deliver).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(deliver.mock.calls.map(([o]) => o.id)).toEqual(['a']);
    await vi.advanceTimersByTimeAsync(4000);
    expect(deliver).toHaveBeenCalledTimes(2);
  });

  it('waits beyond the timer limit in chunks', async () => {
    const deliver = vi.fn(async (_o: ReminderOccurrence) => undefined);
    const setTimer = vi.spyOn(globalThis, 'setTimeout');
    const thirtyDays = 30 * 86400000;
    scheduleReminders([occurrence('far', NOW + thirtyDays)], deliver);
    expect(setTimer.mock.calls[0]?.[1]).toBe(MAX_TIMER_DELAY_MS);
    await vi.advanceTimersByTimeAsync(MAX_TIMER_DELAY_MS);
    expect(deliver).not.toHaveBeenCalled();
    expect(setTimer.mock.calls[1]?.[1]).toBe(thirtyDays - MAX_TIMER_DELAY_MS);
    await vi.advanceTimersByTimeAsync(thirtyDays - MAX_TIMER_DELAY_MS);
    expect(deliver).toHaveBeenCalledTimes(1);
    setTimer.mockRestore();
  });

  it('cancels every pending timer', async () => {
    const deliver = vi.fn(async (_o: ReminderOccurrence) => undefined);
    const cancel = scheduleReminders([occurrence('a', NOW + 1000), occurrence('far', NOW + 40 * 86400000)], deliver);
    cancel();
    await vi.advanceTimersByTimeAsync(41 * 86400000);
    expect(deliver).not.toHaveBeenCalled();
  });
});

describe('formatReminderTiming', () => {
  beforeEach(() => useI18nStore.getState().setLanguage('en-US'));

  it.each([
    ['today with an end', { startAt: inMinutes(240), endAt: inMinutes(300), isAllDay: false, timezone: null }, 'Today, 14:00 - 15:00'],
    ['tomorrow', { startAt: inMinutes(1440), endAt: null, isAllDay: false, timezone: null }, 'Tomorrow, 10:00'],
    ['yesterday', { startAt: inMinutes(-1440), endAt: null, isAllDay: false, timezone: null }, 'Yesterday, 10:00'],
    ['an end on another day names it', { startAt: inMinutes(780), endAt: inMinutes(900), isAllDay: false, timezone: null }, 'Today, 23:00 - Tomorrow 01:00'],
    ['an end before the start is left out', { startAt: inMinutes(60), endAt: inMinutes(0), isAllDay: false, timezone: null }, 'Today, 11:00'],
    ['a later date', { startAt: '2026-03-20T02:00:00.000Z', endAt: null, isAllDay: false, timezone: null }, 'Mar 20, 10:00'],
    ['all day from a bare date', { startAt: '2026-03-10', endAt: null, isAllDay: true, timezone: null }, 'Today, all day'],
    // Both days are read in the task's zone: in New York it is still the 9th at 10:00 in Shanghai.
    ['all day in its own zone', { startAt: '2026-03-10T04:00:00.000Z', endAt: null, isAllDay: true, timezone: 'America/New_York' }, 'Tomorrow, all day'],
    ['all day in its own zone, same day', { startAt: '2026-03-09T04:00:00.000Z', endAt: null, isAllDay: true, timezone: 'America/New_York' }, 'Today, all day'],
    ['an unknown zone falls back to the local day', { startAt: '2026-03-11T00:00:00.000Z', endAt: null, isAllDay: true, timezone: 'Mars/Base' }, 'Tomorrow, all day'],
    ['an unreadable start', { startAt: 'later', endAt: null, isAllDay: false, timezone: null }, ''],
  ])('%s', (_name, timing, text) => {
    expect(formatReminderTiming(timing, NOW)).toBe(text);
  });

  it('joins the timing line and the notes, leaving out empty parts', () => {
    const timing = { startAt: inMinutes(60), endAt: null, isAllDay: false, timezone: null };
    expect(reminderBodyWithTiming(timing, 'notes', NOW)).toBe('Today, 11:00\nnotes');
    expect(reminderBodyWithTiming(timing, '', NOW)).toBe('Today, 11:00');
    expect(reminderBodyWithTiming(null, 'notes', NOW)).toBe('notes');
  });

  it('speaks Chinese', () => {
    useI18nStore.getState().setLanguage('zh-CN');
    expect(formatReminderTiming({ startAt: '2026-03-10', endAt: null, isAllDay: true, timezone: null }, NOW)).toBe('今天, 全天');
    useI18nStore.getState().setLanguage('en-US');
  });
});

describe('deliverReminder', () => {
  let shell: FakeShell;
  const due = NOW + 60000;
  const o: ReminderOccurrence = {
    id: 't1:0',
    taskId: 't1',
    title: 'Call',
    body: 'notes',
    at: due,
    version: 1,
    persistent: false,
    timing: { startAt: new Date(due).toISOString(), endAt: null, isAllDay: false, timezone: null },
  };
  beforeEach(() => {
    useI18nStore.getState().setLanguage('en-US');
    shell = installFakeShell();
    setReminderWarning(null);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterEach(() => {
    removeFakeShell();
    vi.restoreAllMocks();
  });

  it('shows a toast as a native task notification', async () => {
    await deliverReminder(o, 'toast', NOW);
    expect(shell.calls).toEqual([{ command: 'show_task_reminder', args: { taskId: 't1', title: 'Call', body: 'Today, 10:01\nnotes' } }]);
  });

  it('shows a card keyed by the occurrence and its instant, and clears the warning', async () => {
    setReminderWarning('old');
    shell.answer('show_desktop_reminder_card', () => ({ fallback: false }));
    await deliverReminder(o, 'card', NOW);
    expect(shell.commands('show_desktop_reminder_card')).toEqual([
      {
        payload: { id: `t1:0:${due}`, taskId: 't1', title: 'Call', body: 'notes', dueAt: new Date(due).toISOString(), timing: o.timing },
        fallbackBody: undefined,
      },
    ]);
    expect(getReminderWarning()).toBeNull();
  });

  it.each([
    ['the shell answers a reason', { fallback: true, reason: '无法创建提醒窗口：x' }, '无法创建提醒窗口：x'],
    ['the shell answers no reason', { fallback: true }, 'Couldn’t open the reminder window'],
  ])('falls back with the body when %s, and keeps the reason', async (_name, answer, reason) => {
    shell.answer('show_desktop_reminder_card', () => answer);
    await deliverReminder(o, 'card', NOW);
    const calls = shell.commands('show_desktop_reminder_card');
    expect(calls).toHaveLength(2);
    expect(calls[1]?.fallbackBody).toBe('Today, 10:01\nnotes');
    expect(getReminderWarning()?.reason).toBe(reason);
  });

  it('a rejected second call still reaches the user as a notification', async () => {
    shell.answer('show_desktop_reminder_card', () => {
      throw new Error('无法发送桌面提醒：gone');
    });
    await deliverReminder(o, 'card', NOW);
    expect(shell.commands('show_task_reminder')).toEqual([{ taskId: 't1', title: 'Call', body: 'Today, 10:01\nnotes' }]);
    expect(getReminderWarning()?.reason).toBe('无法发送桌面提醒：gone');
  });
});
