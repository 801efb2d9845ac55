import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'America/New_York';
});

import type { TaskRecord } from '../ground/entities';
import { translateIn, useI18nStore, type Locale, type MessageKey } from '../i18n';
import {
  decodeReminderOffsets,
  describeReminderOffsets,
  draftFromTask,
  emptyTimingDraft,
  encodeReminderOffsets,
  reminderEditorSummary,
  rescheduleTasks,
  rolloverPatch,
  taskTimingLabels,
  timingPatch,
  timingSummary,
  toggleEndReminder,
  togglePersistentReminder,
  toggleReminderMinutes,
  withDefaultReminders,
  type TaskTimingDraft,
} from './taskTiming';
import { task } from './testRecords';
import { recordingWrites } from './testWrites';

const setLocale = (locale: Locale) => useI18nStore.setState({ locale });
const t = (key: MessageKey, params?: Record<string, unknown>) => translateIn('en-US', key, params);
const draft = (fields: Partial<TaskTimingDraft>): TaskTimingDraft => ({ ...emptyTimingDraft, reminderOffsets: [], ...fields });

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2025-03-10T14:00:00Z'));
  setLocale('en-US');
});
afterEach(() => vi.useRealTimers());

describe('reminder offsets', () => {
  it.each([
    [null, { offsets: [], atEnd: false, persistent: false }],
    [[9999001], { offsets: [], atEnd: false, persistent: true }],
    [[1440, 5, 60, 5, -1, 2.5, Number.NaN, '15', 9999002], { offsets: [2.5, 5, 60, 1440], atEnd: true, persistent: false }],
    ['0,5' as unknown as number[], { offsets: [], atEnd: false, persistent: false }],
  ])('decodes %j', (list, settings) => {
    expect(decodeReminderOffsets(list)).toEqual(settings);
  });

  it.each([
    [{ offsets: [15, 0, 15], atEnd: true, persistent: true }, [0, 15, 9999002, 9999001]],
    [{ offsets: [], atEnd: false, persistent: true }, []],
    [{ offsets: [], atEnd: true, persistent: true }, [9999002, 9999001]],
    [{ offsets: [1440, 5, 60], atEnd: false, persistent: false }, [5, 60, 1440]],
  ])('encodes %j as %j', (settings, list) => {
    expect(encodeReminderOffsets(settings)).toEqual(list);
  });

  it('edits the list as the date editor does', () => {
    expect(toggleReminderMinutes([0, 9999002], 1440)).toEqual([0, 1440, 9999002]);
    expect(toggleReminderMinutes([0, 1440, 9999001], 0)).toEqual([1440, 9999001]);
    expect(toggleReminderMinutes([5, 9999001], 5)).toEqual([]); // persistent goes with the last reminder
    expect(toggleEndReminder([5])).toEqual([5, 9999002]);
    expect(toggleEndReminder([5, 9999002])).toEqual([5]);
    expect(togglePersistentReminder([5])).toEqual([5, 9999001]);
    expect(togglePersistentReminder([])).toEqual([]);
  });

  it('adds a fresh copy of the defaults only to a dated draft', () => {
    const a = withDefaultReminders(draft({ date: '2025-03-10', reminderOffsets: [60] }));
    const b = withDefaultReminders(draft({ date: '2025-03-10' }));
    expect(a.reminderOffsets).toEqual([0, 5]);
    a.reminderOffsets.push(9);
    expect(b.reminderOffsets).toEqual([0, 5]);
    expect(withDefaultReminders(draft({ reminderOffsets: [5] })).reminderOffsets).toEqual([]);
  });

  it.each([
    [[], t('tasks.none')],
    [[9999001], t('tasks.none')],
    [[0], t('tasks.reminderOnTime')],
    [[1440], t('tasks.reminderDayBefore')],
    [[60], t('tasks.reminderHourBefore')],
    [[15], t('tasks.reminderMinutesBefore', { count: 15 })],
    [[0, 5], t('tasks.reminderSummary', { count: 2, status: '' })],
    [[9999002], t('tasks.reminderSummary', { count: 1, status: '' })],
    [[15, 9999001], t('tasks.reminderSummary', { count: 1, status: t('tasks.persistentReminderSuffix') })],
    [[0, 9999002, 9999001], t('tasks.reminderSummary', { count: 2, status: t('tasks.persistentReminderSuffix') })],
  ])('the task detail sums up %j', (list, text) => {
    expect(describeReminderOffsets(list)).toBe(text);
  });

  it.each([
    [[], t('tasks.none')],
    [[0, 5], t('tasks.reminderCount', { count: 2 })],
    [[9999002], t('tasks.reminderAtEnd')],
    [[30], '30 min before'],
    [[1440], '1 day before'],
    [[45], 'Custom'],
    [[0, 9999001], t('tasks.persistentReminderSummary', { label: 'At start time' })],
  ])('the date editor sums up %j', (list, text) => {
    expect(reminderEditorSummary(list)).toBe(text);
  });

  it('sums up in Chinese', () => {
    setLocale('zh-CN');
    expect(reminderEditorSummary([60])).toBe('提前 1 小时');
    expect(reminderEditorSummary([7])).toBe('自定义');
  });
});

describe('drafts', () => {
  it.each([
    // [task fields, due mode, expected draft fields]
    [{ startAt: '2025-03-09T13:00:00Z', endAt: '2025-03-09T14:30:00Z', dueAt: '2025-03-09T13:00:00Z' }, false, { date: '2025-03-09', startTime: '09:00', endTime: '10:30' }],
    [{ startAt: '2025-03-10T03:00:00Z', endAt: '2025-03-10T05:00:00Z' }, false, { date: '2025-03-09', startTime: '23:00', endTime: '01:00', endDate: '2025-03-10' }],
    [{ startAt: '2025-03-09T13:00:00Z', endAt: '2025-03-09T14:30:00Z', dueAt: '2025-03-11T13:00:00Z' }, true, { date: '2025-03-11', startTime: '09:00', endTime: '' }],
    [{ dueAt: '2025-03-08T16:00:00.000Z', isAllDay: true, timezone: 'Asia/Shanghai' }, true, { date: '2025-03-09', startTime: '', endTime: '' }],
    [{ dueAt: '2025-03-09T13:00:00Z' }, false, { date: '', startTime: '', endTime: '' }],
  ] as [Partial<TaskRecord>, boolean, Partial<TaskTimingDraft>][])('of %j (due mode %s)', (fields, dueMode, expected) => {
    const result = draftFromTask(task({ reminderOffsets: [5], ...fields }), dueMode);
    expect(result).toEqual({ ...expected, reminderOffsets: [5], rrule: null });
    if (!('endDate' in expected)) expect('endDate' in result).toBe(false);
  });
});

describe('timingPatch', () => {
  it('rolls an end before the start to the next day, across the March change', () => {
    const patch = timingPatch(draft({ date: '2025-03-09', startTime: '23:00', endTime: '01:00', reminderOffsets: [0, 5] }), 'create');
    expect(patch).toEqual({
      reminderOffsets: [0, 5], rrule: null, timezone: 'America/New_York',
      dueAt: '2025-03-10T03:00:00.000Z', startAt: '2025-03-10T03:00:00.000Z', endAt: '2025-03-10T05:00:00.000Z', isAllDay: false,
    });
  });

  it.each([
    [{ startTime: '09:00', endTime: '09:00' }, '2025-03-10T13:00:00.000Z', '2025-03-10T13:00:00.000Z', false],
    [{ startTime: '', endTime: '10:00' }, null, null, true],
    [{ startTime: '09:00', endTime: '01:00', endDate: '2025-03-12' }, '2025-03-10T13:00:00.000Z', '2025-03-12T05:00:00.000Z', false],
    [{ startTime: '24:00', endTime: '' }, null, null, false],
  ])('creates %j', (times, startAt, endAt, isAllDay) => {
    const patch = timingPatch(draft({ date: '2025-03-10', ...times }), 'create');
    expect([patch.startAt, patch.endAt, patch.isAllDay]).toEqual([startAt, endAt, isAllDay]);
  });

  it('creates an undated task without reminders whatever the draft held', () => {
    expect(timingPatch(draft({ reminderOffsets: [0, 5], startTime: '09:00' }), 'create')).toMatchObject({
      dueAt: null, startAt: null, endAt: null, isAllDay: false, reminderOffsets: [],
    });
  });

  it('keeps a timed task timed when the due editor gives it a day only', () => {
    const timed = task({ startAt: '2025-03-09T13:00:00Z', dueAt: '2025-03-09T13:00:00Z' });
    expect(timingPatch(draft({ date: '2025-03-11' }), 'due', timed)).toEqual({
      reminderOffsets: [], rrule: null, timezone: 'America/New_York', dueAt: '2025-03-11T04:00:00.000Z', isAllDay: false,
    });
    expect(timingPatch(draft({ date: '2025-03-11' }), 'due', task()).isAllDay).toBe(true);
    expect(timingPatch(draft({ date: '2025-03-11', startTime: '08:15' }), 'due', task())).toMatchObject({ dueAt: '2025-03-11T12:15:00.000Z', isAllDay: false });
  });

  it('moves the due instant with the block only when it was the block start', () => {
    const separate = task({ startAt: '2025-03-09T13:00:00Z', endAt: '2025-03-09T14:00:00Z', dueAt: '2025-03-12T04:00:00Z' });
    const joined = task({ startAt: '2025-03-09T13:00:00Z', endAt: '2025-03-09T14:00:00Z', dueAt: '2025-03-09T13:00:00.000Z' });
    const next = draft({ date: '2025-03-11', startTime: '10:00', endTime: '11:00' });
    expect(timingPatch(next, 'block', separate)).toMatchObject({ startAt: '2025-03-11T14:00:00.000Z', endAt: '2025-03-11T15:00:00.000Z', dueAt: '2025-03-12T04:00:00Z' });
    expect(timingPatch(next, 'block', joined)).toMatchObject({ dueAt: '2025-03-11T14:00:00.000Z', isAllDay: false });
    expect(timingPatch(next, 'some other mode', joined)).toEqual(timingPatch(next, 'block', joined));
  });

  it('makes a block without a start time all-day when the due instant moves to midnight', () => {
    const timed = task({ startAt: '2025-03-09T13:00:00Z', dueAt: '2025-03-09T13:00:00Z' });
    expect(timingPatch(draft({ date: '2025-03-11' }), 'block', timed)).toMatchObject({
      startAt: null, endAt: null, dueAt: '2025-03-11T04:00:00.000Z', isAllDay: true,
    });
    expect(timingPatch(draft({ date: '2025-03-11' }), 'block', task())).toMatchObject({ dueAt: '2025-03-11T04:00:00.000Z', isAllDay: true });
    const dueElsewhere = task({ startAt: '2025-03-09T13:00:00Z', dueAt: '2025-03-12T04:00:00Z', isAllDay: false });
    expect(timingPatch(draft({ date: '2025-03-11' }), 'block', dueElsewhere)).toMatchObject({ dueAt: '2025-03-12T04:00:00Z', isAllDay: false });
  });

  it('writes only reminders and rule when the timing is unchanged', () => {
    const timed = task({ startAt: '2025-03-09T13:00:00Z', endAt: '2025-03-09T14:00:00Z', timezone: 'Europe/Paris' });
    const same = { ...draftFromTask(timed), reminderOffsets: [15], rrule: { freq: 'daily', interval: 1 } };
    expect(timingPatch(same, 'block', timed)).toEqual({ reminderOffsets: [15], rrule: { freq: 'daily', interval: 1 } });
    expect(timingPatch({ ...same, endDate: '' }, 'block', timed)).toEqual({ reminderOffsets: [15], rrule: { freq: 'daily', interval: 1 } });
    expect(timingPatch(same, 'create', timed).timezone).toBe('America/New_York');
  });
});

describe('rolloverPatch', () => {
  it.each([
    // [fields, target, expected]
    ['a timed task across the March change keeps 09:30:45 local', { dueAt: '2025-03-07T14:30:45.250Z' }, '2025-03-10', { dueAt: '2025-03-10T13:30:45.250Z' }],
    ['a timed task across the November change', { dueAt: '2025-10-31T13:30:45Z' }, '2025-11-03', { dueAt: '2025-11-03T14:30:45.000Z' }],
    ['a block with its three fields', { startAt: '2025-03-07T14:00:00Z', endAt: '2025-03-07T15:00:00Z', dueAt: '2025-03-07T14:00:00Z' }, '2025-03-10', { startAt: '2025-03-10T13:00:00.000Z', endAt: '2025-03-10T14:00:00.000Z', dueAt: '2025-03-10T13:00:00.000Z' }],
    ['an all-day task of Shanghai stays at Shanghai midnight', { dueAt: '2025-03-06T16:00:00.000Z', isAllDay: true, timezone: 'Asia/Shanghai' }, '2025-03-10', { dueAt: '2025-03-09T16:00:00.000Z' }],
    ['an all-day task of London across its own change', { dueAt: '2025-03-29T00:00:00.000Z', isAllDay: true, timezone: 'Europe/London' }, '2025-03-31', { dueAt: '2025-03-30T23:00:00.000Z' }],
    ['an all-day task of this zone', { dueAt: '2025-03-07T05:00:00.000Z', isAllDay: true, timezone: 'America/New_York' }, '2025-03-10', { dueAt: '2025-03-10T04:00:00.000Z' }],
    ['a bare day key', { dueAt: '2025-03-07', isAllDay: true }, '2025-03-10', { dueAt: '2025-03-10' }],
    ['backwards', { dueAt: '2025-03-10T13:30:00Z' }, '2025-03-07', { dueAt: '2025-03-07T14:30:00.000Z' }],
  ] as [string, Partial<TaskRecord>, string, Partial<TaskRecord>][])('%s', (_name, fields, target, expected) => {
    expect(rolloverPatch(task(fields), target)).toEqual({ startAt: null, endAt: null, dueAt: null, ...expected });
  });

  it('leaves an unreadable field as it is', () => {
    expect(rolloverPatch(task({ dueAt: '2025-03-07T14:00:00Z', endAt: 'garbage', startAt: '2025-03-07T13:00:00Z' }), '2025-03-08')).toEqual({
      startAt: '2025-03-08T13:00:00.000Z', endAt: 'garbage', dueAt: '2025-03-08T14:00:00.000Z',
    });
  });
});

describe('rescheduleTasks', () => {
  const setup = (records: TaskRecord[]) => {
    const store = new Map(records.map((r) => [r.id, r]));
    const writes = recordingWrites();
    const apply = writes.upsertEntity;
    writes.upsertEntity = async (type, id, fields) => {
      const result = await apply(type, id, fields);
      const old = store.get(id);
      if (old) store.set(id, { ...old, ...(fields as Partial<TaskRecord>) });
      return result;
    };
    return { store, writes, deps: { userId: 'u1', readTask: async (id: string) => store.get(id), writes } };
  };

  it('moves only the user’s open live tasks and undoes only untouched ones', async () => {
    const { store, writes, deps } = setup([
      task({ id: 'a', dueAt: '2025-03-07T14:00:00Z' }),
      task({ id: 'b', dueAt: '2025-03-08T14:00:00Z' }),
      task({ id: 'done', status: 'completed', dueAt: '2025-03-08T14:00:00Z' }),
      task({ id: 'foreign', userId: 'u2', dueAt: '2025-03-08T14:00:00Z' }),
      task({ id: 'gone', deletedAt: '2025-03-09T00:00:00Z', dueAt: '2025-03-08T14:00:00Z' }),
    ]);
    const result = await rescheduleTasks(['a', 'b', 'done', 'foreign', 'gone', 'missing'], deps, '2025-03-10');
    expect([result.count, result.error]).toEqual([2, null]);
    expect(store.get('a')?.dueAt).toBe('2025-03-10T13:00:00.000Z');
    store.set('b', { ...store.get('b')!, dueAt: '2025-03-12T13:00:00.000Z' }); // moved again by the user
    writes.calls.length = 0;
    await result.undo();
    expect(writes.calls.map((c) => c.id)).toEqual(['a']);
    expect(store.get('a')?.dueAt).toBe('2025-03-07T14:00:00Z');
    expect(store.get('b')?.dueAt).toBe('2025-03-12T13:00:00.000Z');
  });

  it('throws a first failure and returns a later one with the moves made', async () => {
    const first = setup([task({ id: 'a', dueAt: '2025-03-07T14:00:00Z' })]);
    first.writes.failAt.add(0);
    await expect(rescheduleTasks(['a'], first.deps, '2025-03-10')).rejects.toThrow('write 0 failed');

    const later = setup([task({ id: 'a', dueAt: '2025-03-07T14:00:00Z' }), task({ id: 'b', dueAt: '2025-03-07T14:00:00Z' }), task({ id: 'c', dueAt: '2025-03-07T14:00:00Z' })]);
    later.writes.failAt.add(1);
    const result = await rescheduleTasks(['a', 'b', 'c'], later.deps, '2025-03-10');
    expect(result.count).toBe(1);
    expect(String(result.error)).toContain('write 1 failed');
    expect(later.store.get('c')?.dueAt).toBe('2025-03-07T14:00:00Z');
  });
});

describe('timing texts', () => {
  it.each([
    [draft({}), 'fallback'],
    [draft({ date: '2025-03-09' }), '3/9'],
    [draft({ date: '2025-03-09', startTime: '09:00' }), '3/9 · 09:00'],
    [draft({ date: '2025-03-09', startTime: '09:00', endTime: '10:30' }), '3/9 · 09:00–10:30'],
    [draft({ date: '2025-03-09', startTime: '23:00', endTime: '01:00', endDate: '2025-03-10' }), '3/9 · 23:00–3/10 01:00'],
    [draft({ date: '2025-03-09', startTime: '09:00', endTime: '10:30', endDate: '2025-03-09' }), '3/9 · 09:00–10:30'],
  ])('timingSummary of %j', (value, text) => {
    expect(timingSummary(value, 'fallback')).toBe(text);
  });

  it('uses the date message as the default fallback and the locale’s day format', () => {
    expect(timingSummary(draft({}))).toBe(t('tasks.date'));
    setLocale('zh-CN');
    const day = new Intl.DateTimeFormat('zh-CN', { month: 'numeric', day: 'numeric' }).format(new Date(2025, 2, 9, 12));
    expect(timingSummary(draft({ date: '2025-03-09', startTime: '09:00' }))).toBe(`${day} · 09:00`);
  });

  it.each([
    [{ dueDate: '2025-03-09', dueLabel: 'Sun, March 9 · 09:00' }, draft({ date: '2025-03-09', startTime: '09:00', endTime: '10:00' }), 'Sun, March 9', '09:00–10:00'],
    [{ dueDate: '2025-03-09', dueLabel: 'Sun, March 9 · 09:00' }, draft({ date: '2025-03-09', startTime: '23:00', endTime: '01:00' }), 'Sun, March 9', '3/9 · 23:00–01:00'],
    [{ dueDate: '2025-03-09', dueLabel: 'Sun, March 9 · 09:00' }, draft({ date: '2025-03-10', startTime: '09:00', endTime: '10:00' }), 'Sun, March 9 · 09:00', '3/10 · 09:00–10:00'],
    [{ dueDate: '', dueLabel: '' }, emptyTimingDraft, t('tasks.noDate'), t('tasks.none')],
  ])('taskTimingLabels of %j', (view, block, dateLabel, timeLabel) => {
    expect(taskTimingLabels(view, block)).toEqual({ dateLabel, timeLabel });
  });
});
