import { createHash } from 'node:crypto';
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'Asia/Shanghai';
});

import { translateIn, useI18nStore, type Locale } from '../i18n';
import { trailingDays } from './dayKeys';
import {
  buildHabitView,
  checkinsByDay,
  defaultHabitSchedule,
  describeHabitSchedule,
  habitCategoryLabel,
  habitCheckinId,
  habitCheckinRecord,
  habitCountsOnDay,
  habitDayCountLabel,
  habitDurationLabel,
  habitMonthStats,
  habitSectionLabel,
  habitsForToday,
  isHabitDueOn,
  normalizeHabitSchedule,
  saveHabit,
  setHabitArchived,
  toggleHabitDate,
  writeHabitSchedule,
  type HabitSchedule,
} from './habits';
import { checkin, habit } from './testRecords';
import { recordingWrites } from './testWrites';

const setLocale = (locale: Locale) => useI18nStore.setState({ locale });
const schedule = (fields: Partial<HabitSchedule>): HabitSchedule => ({ ...defaultHabitSchedule(), ...fields });
const weekEnding = (day: number, month = 2, year = 2025) => trailingDays(new Date(year, month, day, 9), 7);

beforeEach(() => setLocale('en-US'));

describe('schedules', () => {
  it.each([
    [null, {}],
    ['daily', {}],
    [{ schedule: 'interval', intervalDays: 45 }, { type: 'interval', intervalDays: 30 }],
    [{ schedule: 'interval', intervalDays: 1.4 }, { type: 'interval', intervalDays: 2 }],
    [{ schedule: 'weekly_count', weeklyDays: '4' }, { type: 'weekly_count', weeklyDays: 3 }],
    [{ schedule: 'weekly_count', weeklyDays: 0 }, { type: 'weekly_count', weeklyDays: 1 }],
    [{ schedule: 'custom_days', days: [7, 1, 1, 9, 2.5, '3'] }, { type: 'custom_days', days: [1, 7] }],
    [{ schedule: 'custom_days', days: '1,2' }, { type: 'custom_days', days: [] }],
    [{ schedule: 'hourly' }, {}],
    [{ schedule: 'toString' }, {}],
    [{ durationDays: 99999, startDate: '2025-03-10' }, { durationDays: 3650, startDate: '2025-03-10' }],
    [{ durationDays: Number.NaN, startDate: '2025-02-30' }, {}],
    [{ section: '晚上', showInToday: false }, { section: '晚上', showInToday: false }],
    [{ section: 'Evening', showInToday: 0 }, {}],
  ])('normalises %j', (frequency, fields) => {
    expect(normalizeHabitSchedule(frequency)).toEqual(schedule(fields as Partial<HabitSchedule>));
  });

  it('writes the members of the chosen kind and keeps unrelated ones', () => {
    const previous = JSON.parse('{"type":"weekly","schedule":"interval","intervalDays":5,"days":[1],"startDate":"2025-01-01","category":"健康","icon_hint":"run","__proto__":{"x":1}}');
    const written = writeHabitSchedule(schedule({ type: 'custom_days', days: [2, 4], section: '上午', durationDays: 21 }), previous);
    expect(JSON.stringify(written)).toBe(
      '{"type":"daily","schedule":"custom_days","showInToday":true,"section":"上午","days":[2,4],"durationDays":21,"category":"健康","icon_hint":"run","__proto__":{"x":1}}',
    );
    expect(Object.getPrototypeOf(written)).toBe(Object.prototype);
    expect(writeHabitSchedule(schedule({ type: 'interval', intervalDays: 3, startDate: '2025-03-10' }), null, '  读书 ')).toEqual({
      type: 'daily', schedule: 'interval', showInToday: true, section: '其他', intervalDays: 3, startDate: '2025-03-10', category: '读书',
    });
    expect(writeHabitSchedule(schedule({ type: 'weekly_count', weeklyDays: 4 }), { category: 'old' }, 'new')).toMatchObject({ weeklyDays: 4, category: 'new' });
  });

  it.each([
    // [schedule, day, due]
    [{ type: 'interval', intervalDays: 3, startDate: '2025-03-10' }, '2025-03-09', false],
    [{ type: 'interval', intervalDays: 3, startDate: '2025-03-10' }, '2025-03-10', true],
    [{ type: 'interval', intervalDays: 3, startDate: '2025-03-10' }, '2025-03-11', false],
    [{ type: 'interval', intervalDays: 3, startDate: '2025-03-10' }, '2025-03-13', true],
    [{ type: 'interval', intervalDays: 3, startDate: '2025-03-10' }, '2025-03-16', true],
    [{ type: 'interval', intervalDays: 3 }, '2025-03-11', true],
    [{ startDate: '2025-03-10', durationDays: 7 }, '2025-03-16', true],
    [{ startDate: '2025-03-10', durationDays: 7 }, '2025-03-17', false],
    [{ durationDays: 7 }, '2030-01-01', true],
    [{ type: 'weekdays' }, '2025-03-14', true],
    [{ type: 'weekdays' }, '2025-03-15', false],
    [{ type: 'weekends' }, '2025-03-16', true],
    [{ type: 'custom_days', days: [2, 4] }, '2025-03-13', true],
    [{ type: 'custom_days', days: [2, 4] }, '2025-03-12', false],
    [{ type: 'weekly_count', weeklyDays: 2 }, '2025-03-12', true],
    [{ type: 'interval', intervalDays: 7, startDate: '2025-03-02' }, '2025-11-09', true], // 252 days later, across the changes elsewhere
  ] as [Partial<HabitSchedule>, string, boolean][])('%j due on %s: %s', (fields, day, due) => {
    expect(isHabitDueOn(schedule(fields), day)).toBe(due);
  });

  it.each([
    [{}, 1, 'Daily', '每天'],
    [{}, 3, 'Daily · 3 times per day', '每天 · 每天 3 次'],
    [{ type: 'weekdays' }, 1, 'Weekdays', '工作日'],
    [{ type: 'weekends' }, 1, 'Weekends', '周末'],
    [{ type: 'custom_days' }, 1, 'Custom days', '自定义星期'],
    [{ type: 'weekly_count', weeklyDays: 1 }, 1, '1 day per week', '每周 1 天'],
    [{ type: 'weekly_count', weeklyDays: 4 }, 1, '4 days per week', '每周 4 天'],
    [{ type: 'interval', intervalDays: 3 }, 2, 'Every 3 days · 2 times per day', '每 3 天 · 每天 2 次'],
  ] as [Partial<HabitSchedule>, number, string, string][])('labels %j with target %i', (fields, target, en, zh) => {
    expect(describeHabitSchedule(schedule(fields), target)).toBe(en);
    setLocale('zh-CN');
    expect(describeHabitSchedule(schedule(fields), target)).toBe(zh);
  });

  it('joins custom days with the platform list format', () => {
    const custom = schedule({ type: 'custom_days', days: [1, 3, 5] });
    const list = (locale: string, names: string[]) => new Intl.ListFormat(locale, { style: 'short', type: 'unit' }).format(names);
    const names = (locale: string) => [1, 3, 5].map((d) => new Intl.DateTimeFormat(locale, { weekday: 'short' }).format(new Date(2024, 0, d, 12)));
    expect(describeHabitSchedule(custom)).toBe(`Every ${list('en-US', names('en-US'))}`);
    setLocale('zh-CN');
    expect(describeHabitSchedule(custom)).toBe(`每周${list('zh-CN', names('zh-CN'))}`);
  });

  it('translates the stored words only on display', () => {
    expect(['上午', '下午', '晚上', '其他', 'Gym'].map(habitSectionLabel)).toEqual(['Morning', 'Afternoon', 'Evening', 'Other', 'Gym']);
    expect(habitCategoryLabel('日常习惯')).toBe(translateIn('en-US', 'tasks.defaultHabitCategory'));
    expect(habitCategoryLabel('健康')).toBe('健康');
    // Figures (check-ins, streaks) count days, 0 included; only the duration choice 0 runs for ever.
    expect([0, 1, 2, 21].map(habitDayCountLabel)).toEqual(['0 days', '1 day', '2 days', '21 days']);
    expect([0, 1, 2, 21].map(habitDurationLabel)).toEqual(['Forever', '1 day', '2 days', '21 days']);
    setLocale('zh-CN');
    expect([0, 1, 21].map(habitDayCountLabel)).toEqual(['0天', '1天', '21天']);
    expect([0, 1, 21].map(habitDurationLabel)).toEqual(['永远', '1天', '21天']);
  });
});

describe('check-in identity', () => {
  const reference = (habitId: string, day: string) => {
    const bytes = createHash('sha256').update(`tovimar:habit-checkin:${habitId}:${day}`, 'utf8').digest().subarray(0, 16);
    bytes[6] = (bytes[6]! & 0x0f) | 0x80;
    bytes[8] = (bytes[8]! & 0x3f) | 0x80;
    const hex = bytes.toString('hex');
    return [hex.slice(0, 8), hex.slice(8, 12), hex.slice(12, 16), hex.slice(16, 20), hex.slice(20)].join('-');
  };

  it.each([
    ['h1', '2025-03-09'],
    ['6f1c2e0a-0000-4000-8000-000000000001', '2024-02-29'],
    ['习惯', '2025-12-31'],
  ])('derives the same id for %s on %s as any other device', async (habitId, day) => {
    const id = await habitCheckinId(habitId, day);
    expect(id).toBe(reference(habitId, day));
    expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it('keeps an existing record’s id, zone and note', async () => {
    expect(await habitCheckinRecord({ id: 'h1' }, '2025-03-09', { id: 'old', timezone: 'Europe/Paris', note: 'n' })).toEqual({
      id: 'old', habitId: 'h1', checkinDate: '2025-03-09', timezone: 'Europe/Paris', note: 'n',
    });
    expect(await habitCheckinRecord({ id: 'h1' }, '2025-03-09')).toEqual({
      id: reference('h1', '2025-03-09'), habitId: 'h1', checkinDate: '2025-03-09', timezone: 'Asia/Shanghai', note: null,
    });
  });
});

describe('toggleHabitDate', () => {
  const days = weekEnding(9);
  const run = async (habits = [habit({ targetCount: 3 })], dayKey = '2025-03-09', taps = 5) => {
    const writes = recordingWrites();
    let checkins = [] as ReturnType<typeof checkin>[];
    const counts: (number | null)[] = [];
    for (let i = 0; i < taps; i += 1) {
      const written = await toggleHabitDate(writes, { habits, checkins, habitId: 'h1', dayKey, days });
      const call = writes.calls.at(-1);
      counts.push(written && call ? (call.fields?.count as number) : null);
      if (written && call) checkins = [checkin(dayKey, call.fields?.count as number, { id: call.id })];
    }
    return { counts, writes };
  };

  it('counts today up to the target, then clears it', async () => {
    const { counts, writes } = await run();
    expect(counts).toEqual([1, 2, 3, 0, 1]);
    expect(new Set(writes.calls.map((c) => c.id)).size).toBe(1);
    expect(writes.calls[0]).toMatchObject({ op: 'upsert', type: 'habitCheckin', fields: { habitId: 'h1', checkinDate: '2025-03-09', timezone: 'Asia/Shanghai', note: null } });
  });

  it('marks a past day done or not done', async () => {
    expect((await run(undefined, '2025-03-05', 3)).counts).toEqual([3, 0, 3]);
  });

  it('ignores tomorrow, unknown and tombstoned habits; toggles archived ones', async () => {
    expect((await run(undefined, '2025-03-10', 1)).counts).toEqual([null]);
    expect((await run([habit({ id: 'other' })], '2025-03-09', 1)).counts).toEqual([null]);
    expect((await run([habit({ deletedAt: '2025-03-01T00:00:00Z' })], '2025-03-09', 1)).counts).toEqual([null]);
    expect((await run([habit({ archivedAt: '2025-03-01T00:00:00Z' })], '2025-03-09', 1)).counts).toEqual([1]);
  });

  it('gives a weekly-target habit one check-in a day', async () => {
    expect((await run([habit({ targetCount: 3, frequency: { type: 'weekly' } })], '2025-03-09', 3)).counts).toEqual([1, 0, 1]);
  });
});

describe('habit views', () => {
  const met = (...days: number[]) => days.map((d) => checkin(`2025-03-${String(d).padStart(2, '0')}`, 1));

  it.each([
    // [check-in days, today, streak, best]
    [[1, 2, 4], 5, 1, 2],
    [[1, 2, 4], 6, 0, 2],
    [[1, 2, 4], 4, 1, 2],
    [[1, 2, 3, 4], 4, 4, 4],
    [[], 4, 0, 0],
    [[1, 2, 4, 6], 5, 1, 2], // a check-in after today does not end the current streak
    [[4, 5, 6, 7, 8], 5, 2, 5],
  ])('check-ins on %j with today the %i: streak %i, best %i', (days, today, streak, best) => {
    const view = buildHabitView(habit(), met(...days), weekEnding(today));
    expect([view.streak, view.bestStreak]).toEqual([streak, best]);
  });

  it('counts a day only when its total reaches the target', () => {
    const view = buildHabitView(habit({ targetCount: 2 }), [checkin('2025-03-04', 2), checkin('2025-03-05', 1), checkin('2025-03-03', 5, { deletedAt: '2025-03-06T00:00:00Z' })], weekEnding(5));
    expect([view.streak, view.bestStreak, view.completedToday]).toEqual([1, 1, false]);
    expect(view.note).toBe(translateIn('en-US', 'tasks.habitProgress', { period: translateIn('en-US', 'calendar.today'), completed: 1, target: 2 }));
    expect(view.weekHistory).toEqual([false, false, false, false, false, true, true]);
  });

  it('walks ISO weeks for a weekly-target habit', () => {
    const weekly = habit({ targetCount: 2, frequency: { type: 'weekly' } });
    // Weeks of 24 Feb, 3 Mar and 10 Mar 2025; today is Wednesday 12 March.
    const view = buildHabitView(weekly, [checkin('2025-02-24', 1), checkin('2025-03-02', 1), checkin('2025-03-03', 1), checkin('2025-03-09', 1), checkin('2025-03-12', 1)], weekEnding(12));
    expect([view.streak, view.bestStreak, view.completedToday]).toEqual([2, 2, false]);
    expect(view.note).toBe(translateIn('en-US', 'tasks.habitProgress', { period: translateIn('en-US', 'calendar.thisWeek'), completed: 1, target: 2 }));
  });

  it('derives the other fields', () => {
    const view = buildHabitView(habit({ colorHex: null, targetCount: 0, frequency: { schedule: 'weekdays', category: '健康' }, archivedAt: '2025-03-01T00:00:00Z' }), met(9), weekEnding(9));
    expect(view).toMatchObject({ color: '#2DBE60', category: '健康', targetCount: 1, archived: true, completedToday: true, note: '', targetLabel: 'Weekdays' });
    expect(buildHabitView(habit(), [], weekEnding(9)).category).toBe(translateIn('en-US', 'tasks.defaultHabitCategory'));
  });

  it.each([
    [new Date(2025, 2, 1), new Date(2025, 2, 10), 5, 50],
    [new Date(2025, 1, 1), new Date(2025, 2, 10), 2, 7], // February: 2 of 28 days
    [new Date(2025, 3, 1), new Date(2025, 2, 10), 0, 0],
    [new Date(2025, 2, 1), new Date(2025, 2, 1), 5, 100],
  ])('month stats of %s seen on %s', (month, today, done, rate) => {
    const byDay = checkinsByDay([...met(1, 2, 3, 5, 8), checkin('2025-02-10', 1), checkin('2025-02-11', 1), checkin('2025-02-12', 0), checkin('2025-03-20', 1, { habitId: 'h2' })], 'h1');
    expect(habitMonthStats(byDay, month, today)).toEqual({ prefix: month.getMonth() === 1 ? '2025-02' : month.getMonth() === 2 ? '2025-03' : '2025-04', monthDone: done, rate });
  });

  it('lists the habits of the Today list and of a day column', () => {
    const monday = new Date(2025, 2, 10, 9);
    const habits = [
      habit({ id: 'a' }),
      habit({ id: 'b', frequency: { schedule: 'weekends' } }),
      habit({ id: 'c', frequency: { showInToday: false } }),
      habit({ id: 'd', archivedAt: '2025-03-01T00:00:00Z' }),
      habit({ id: 'e', deletedAt: '2025-03-01T00:00:00Z' }),
    ];
    expect(habitsForToday(habits, monday).map((h) => h.id)).toEqual(['a']);
    expect(habitCountsOnDay(habits[1]!, new Map([['2025-03-10', {}]]), monday)).toBe(true);
    expect(habitCountsOnDay(habits[1]!, new Map(), monday)).toBe(false);
  });
});

describe('saving habits', () => {
  it.each([
    [0, 1],
    [37, 20],
    [2.6, 3],
    [Number.NaN, 1],
  ])('stores target %d as %d', async (target, stored) => {
    const writes = recordingWrites();
    await saveHabit(writes, { name: 'Run', colorHex: '#fff', targetCount: target, reminderTime: null, schedule: defaultHabitSchedule() }, []);
    expect(writes.calls[0]?.fields?.targetCount).toBe(stored);
  });

  it('creates a new habit with its defaults and updates only the edited fields', async () => {
    const writes = recordingWrites();
    const id = await saveHabit(writes, { name: '  Read ', category: '日常习惯', colorHex: null, targetCount: 1, reminderTime: '', schedule: defaultHabitSchedule() }, [habit({ sortOrder: 4 })]);
    expect(writes.calls[0]).toEqual({
      op: 'upsert', type: 'habit', id,
      fields: {
        name: 'Read', colorHex: null, targetCount: 1, reminderTime: null, icon: 'sparkles', sortOrder: 5, archivedAt: null,
        frequency: { type: 'daily', schedule: 'daily', showInToday: true, section: '其他', category: '日常习惯' },
      },
    });
    await saveHabit(writes, { id: 'h1', name: 'Walk', colorHex: '#000', targetCount: 2, reminderTime: '07:30', schedule: defaultHabitSchedule() }, [habit({ frequency: { category: '健康', extra: 1 } })]);
    expect(writes.calls[1]).toEqual({
      op: 'upsert', type: 'habit', id: 'h1',
      fields: { name: 'Walk', colorHex: '#000', targetCount: 2, reminderTime: '07:30', frequency: { type: 'daily', schedule: 'daily', showInToday: true, section: '其他', category: '健康', extra: 1 } },
    });
  });

  it('refuses an empty name with the message text', async () => {
    const writes = recordingWrites();
    await expect(saveHabit(writes, { name: '   ', colorHex: null, targetCount: 1, reminderTime: null, schedule: defaultHabitSchedule() }, [])).rejects.toThrow(
      translateIn('en-US', 'workspace.habitNameRequired'),
    );
    expect(writes.calls).toEqual([]);
  });

  it('archives and restores', async () => {
    const writes = recordingWrites();
    const now = new Date('2025-03-09T01:00:00Z');
    await setHabitArchived(writes, 'h1', true, now);
    await setHabitArchived(writes, 'h1', false, now);
    expect(writes.calls.map((c) => c.fields)).toEqual([{ archivedAt: '2025-03-09T01:00:00.000Z' }, { archivedAt: null }]);
  });
});
