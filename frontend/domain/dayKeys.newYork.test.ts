import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'America/New_York';
});

import { useI18nStore } from '../i18n';
import {
  addDays,
  calendarDay,
  calendarDayIndex,
  deviceTimeZone,
  formatZonedDateTime,
  localDateKey,
  localDateTimeToIso,
  shiftDayKey,
  taskDateKey,
  todayKey,
} from './dayKeys';

beforeEach(() => {
  vi.useFakeTimers();
  useI18nStore.setState({ locale: 'en-US' });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('device zone America/New_York', () => {
  it('is read from the platform', () => {
    expect(deviceTimeZone).toBe('America/New_York');
  });

  it.each([
    // [now (UTC instant), days, expected]: the day before and the night of the March and November changes
    ['2025-03-09T04:30:00Z', 1, '2025-03-09'], // 23:30 EST on the 8th; +24 h would land on the 10th
    ['2025-03-10T03:30:00Z', -1, '2025-03-08'], // 23:30 EDT on the 9th
    ['2025-11-02T04:30:00Z', 1, '2025-11-03'], // 00:30 EDT on the 2nd; +24 h stays on the 2nd
    ['2025-11-03T04:30:00Z', -1, '2025-11-01'], // 23:30 EST on the 2nd, a 25-hour day; -24 h stays on the 2nd
    ['2025-12-31T23:00:00Z', 1, '2026-01-01'],
    ['2026-01-01T17:00:00Z', -1, '2025-12-31'],
    ['2025-03-09T04:30:00Z', 0, '2025-03-08'],
  ])('todayKey at %s plus %i is %s', (now, days, expected) => {
    vi.setSystemTime(new Date(now));
    expect(todayKey(days)).toBe(expected);
  });

  it.each([
    ['2025-03-09', '2025-03-09T05:00:00.000Z'],
    ['2025-03-10', '2025-03-10T04:00:00.000Z'],
    ['2025-11-02T01:30', '2025-11-02T05:30:00.000Z'], // the first of the two 01:30s, as the platform takes it
    ['2025-03-09T02:30', '2025-03-09T07:30:00.000Z'], // a time that does not exist moves forward to 03:30
    ['2025-03-09T23:00', '2025-03-10T03:00:00.000Z'],
  ])('localDateTimeToIso(%s) is %s', (text, iso) => {
    expect(localDateTimeToIso(text)).toBe(iso);
  });

  it('reads instants at the changes as 24-hour wall times', () => {
    expect(formatZonedDateTime('2025-03-09T07:00:00Z')).toBe('2025-03-09T03:00');
    expect(formatZonedDateTime('2025-11-02T05:30:00Z')).toBe('2025-11-02T01:30');
    expect(formatZonedDateTime('2025-11-02T06:30:00Z')).toBe('2025-11-02T01:30');
    expect(formatZonedDateTime('2025-03-10T04:00:00Z')).toBe('2025-03-10T00:00');
  });

  it('keeps an all-day task of Shanghai on its Shanghai day, a timed one on the local day', () => {
    const shanghaiMidnight = '2025-03-08T16:00:00.000Z'; // 00:00 on 9 March in Shanghai, 11:00 on the 8th here
    expect(taskDateKey({ dueAt: shanghaiMidnight, startAt: null, isAllDay: true, timezone: 'Asia/Shanghai' })).toBe('2025-03-09');
    expect(taskDateKey({ dueAt: shanghaiMidnight, startAt: null, isAllDay: false, timezone: 'Asia/Shanghai' })).toBe('2025-03-08');
    expect(taskDateKey({ dueAt: shanghaiMidnight, startAt: null, isAllDay: true, timezone: 'Not/AZone' })).toBe('2025-03-08');
  });

  it('moves dates by calendar days across both changes', () => {
    const before = new Date(2025, 2, 8, 9, 30);
    const after = addDays(before, 1);
    expect([after.getDate(), after.getHours(), after.getMinutes()]).toEqual([9, 9, 30]);
    const back = addDays(new Date(2025, 10, 3, 0, 15), -1);
    expect([back.getDate(), back.getHours(), back.getMinutes()]).toEqual([2, 0, 15]);
    expect(shiftDayKey('2025-03-08', 2)).toBe('2025-03-10');
    expect(shiftDayKey('2025-11-01', 1)).toBe('2025-11-02');
    expect(shiftDayKey('2025-11-02', -1)).toBe('2025-11-01');
  });

  it('numbers calendar cells across the changes of 2027', () => {
    // 14 March 2027 and 7 November 2027 are change days.
    expect(calendarDayIndex(new Date(2027, 2, 15, 0, 30))).toBe(105);
    expect(calendarDay(105, new Date(2027, 2, 15, 0, 30))).toMatchObject({ dateStr: '2027-03-15', isToday: true, dateNum: 15 });
    const november = calendarDayIndex(new Date(2027, 10, 8, 23, 59));
    expect(localDateKey(calendarDay(november).dateObj)).toBe('2027-11-08');
    expect(calendarDay(november - 1).dateStr).toBe('2027-11-07');
  });
});
