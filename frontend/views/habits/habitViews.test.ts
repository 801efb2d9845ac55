import { describe, expect, it } from 'vitest';
import type { HabitCheckinRecord } from '../../ground/entities';
import { defaultHabitSchedule, type HabitSchedule, type HabitView } from '../../domain/habits';
import { checkinDaysOf, chooseScheduleKind, ringCounts, ringState, toggleWeekday } from './habitViews';

const schedule = (extra: Partial<HabitSchedule> = {}): HabitSchedule => ({ ...defaultHabitSchedule(), startDate: '2026-01-01', ...extra });
const habit = (id: string, extra: Partial<HabitSchedule> = {}) => ({ id, schedule: schedule(extra) }) as HabitView;
const checkin = (habitId: string, checkinDate: string, count = 1) => ({ id: `${habitId}-${checkinDate}`, habitId, checkinDate, count, deletedAt: null }) as HabitCheckinRecord;

describe('day rings', () => {
  // 2026-03-07 is a Saturday.
  it.each([
    ['no habits', [], [], '2026-03-07', 0, 0, 'none'],
    ['a weekday habit on Saturday', [habit('a', { type: 'weekdays' })], [], '2026-03-07', 0, 0, 'none'],
    ['a weekday habit checked in on Saturday', [habit('a', { type: 'weekdays' })], [checkin('a', '2026-03-07')], '2026-03-07', 1, 1, 'done'],
    ['one of two daily habits done', [habit('a'), habit('b')], [checkin('a', '2026-03-07')], '2026-03-07', 2, 1, 'partial'],
    ['a check-in of count 0', [habit('a')], [checkin('a', '2026-03-07', 0)], '2026-03-07', 1, 0, 'pending'],
  ])('%s', (_, habits, checkins, day, scheduled, completed, state) => {
    expect(ringCounts(habits, checkins, day)).toEqual({ scheduled, completed });
    expect(ringState(scheduled, completed)).toBe(state);
  });

  it('counts only live check-ins above 0 as check-in days', () => {
    const days = checkinDaysOf([checkin('a', '2026-03-01'), checkin('a', '2026-03-02', 0), { ...checkin('a', '2026-03-03'), deletedAt: 'x' }, checkin('b', '2026-03-04')], 'a');
    expect([...days.keys()]).toEqual(['2026-03-01']);
  });
});

describe('editor schedule rules', () => {
  it('turns Monday to Friday pressed one by one into weekdays, and adding Saturday into six custom days', () => {
    let s = schedule({ type: 'custom_days', days: [] });
    for (const day of [1, 2, 3, 4, 5]) s = toggleWeekday(s, day);
    expect(s).toMatchObject({ type: 'weekdays', days: [] });
    s = toggleWeekday(s, 6);
    expect(s).toMatchObject({ type: 'custom_days', days: [1, 2, 3, 4, 5, 6] });
    s = toggleWeekday(s, 7);
    expect(s).toMatchObject({ type: 'daily', days: [] });
  });

  it.each([
    ['daily', 3, 'custom_days', [1, 2, 4, 5, 6, 7]],
    ['weekends', 6, 'custom_days', [7]],
    ['custom_days', 6, 'weekends', []],
  ] as const)('pressing a day of a %s schedule', (type, day, next, days) => {
    const s = toggleWeekday(schedule({ type, days: type === 'custom_days' ? [7] : [] }), day);
    expect(s).toMatchObject({ type: next, days });
  });

  it('keeps the day selection when the day kind is chosen again and resets from other kinds', () => {
    const weekends = schedule({ type: 'weekends' });
    expect(chooseScheduleKind(weekends, 'day')).toBe(weekends);
    expect(chooseScheduleKind(weekends, 'week').type).toBe('weekly_count');
    expect(chooseScheduleKind(schedule({ type: 'interval' }), 'day').type).toBe('daily');
  });
});
