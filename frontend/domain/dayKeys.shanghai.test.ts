import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'Asia/Shanghai';
});

import { useI18nStore } from '../i18n';
import {
  calendarDay,
  calendarDayIndex,
  canonicalTimeZone,
  dayBadge,
  dayKeyToDate,
  dayNumber,
  fixedDateHolidayLabel,
  formatZonedDateTime,
  isDayKey,
  isoWeekday,
  localDateTimeToIso,
  taskDateKey,
  trailingDays,
  weekdayName,
  weekStart,
} from './dayKeys';

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2025-03-09T04:00:00Z'));
  useI18nStore.setState({ locale: 'en-US' });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('formatZonedDateTime', () => {
  it.each([
    ['2025-03-09', 'America/New_York', '2025-03-09'],
    ['2025-03-09', 'Asia/Shanghai', '2025-03-09'],
    ['2025-03-09T23:30:00Z', 'Asia/Shanghai', '2025-03-10T07:30'],
    ['2025-03-09T16:00:00Z', 'Asia/Shanghai', '2025-03-10T00:00'], // midnight is 00, never 24
    ['2025-03-09T16:00:00Z', 'UTC', '2025-03-09T16:00'],
    ['2025-03-09T16:00:00Z', 'Mars/Olympus', '2025-03-10T00:00'], // unknown zone: the device's
    ['2025-03-09T16:00:00Z', '', '2025-03-10T00:00'],
    ['', 'UTC', ''],
    ['not a date', 'UTC', ''],
  ])('%s in %s is %s', (value, zone, expected) => {
    expect(formatZonedDateTime(value, zone)).toBe(expected);
  });

  it('takes dates, epoch milliseconds and null', () => {
    expect(formatZonedDateTime(new Date('2025-03-09T23:30:00Z'))).toBe('2025-03-10T07:30');
    expect(formatZonedDateTime(Date.UTC(2025, 2, 9, 23, 30))).toBe('2025-03-10T07:30');
    expect(formatZonedDateTime(null)).toBe('');
  });

  it('folds zone aliases and refused zones', () => {
    expect(canonicalTimeZone('Asia/Calcutta')).toBe(canonicalTimeZone('Asia/Kolkata'));
    expect(canonicalTimeZone('Mars/Olympus')).toBe(canonicalTimeZone('Asia/Shanghai'));
  });
});

describe('localDateTimeToIso', () => {
  it.each([
    ['2025-03-09', '2025-03-08T16:00:00.000Z'],
    ['2025-03-09T09:30', '2025-03-09T01:30:00.000Z'],
    ['2025-03-09T09:30:45', '2025-03-09T01:30:45.000Z'],
    ['2025-03-09 23:59', '2025-03-09T15:59:00.000Z'],
    ['2024-02-29', '2024-02-28T16:00:00.000Z'],
    ['2025-03-09T24:61', null],
    ['2025-03-09T24:00', null],
    ['2025-03-09T23:60', null],
    ['2025-02-30', null],
    ['2025-02-29', null],
    ['2025-13-01', null],
    ['2025-3-9', null],
    ['', null],
    ['tomorrow', null],
    ['2025-03-09Z', null],
  ])('%s gives %s', (text, expected) => {
    expect(localDateTimeToIso(text)).toBe(expected);
  });
});

describe('day keys', () => {
  it('reads a task day from dueAt, else startAt', () => {
    const base = { isAllDay: false, timezone: 'Asia/Shanghai' };
    expect(taskDateKey({ ...base, dueAt: '2025-03-09T02:00:00Z', startAt: '2025-03-10T02:00:00Z' })).toBe('2025-03-09');
    expect(taskDateKey({ ...base, dueAt: null, startAt: '2025-03-10T02:00:00Z' })).toBe('2025-03-10');
    expect(taskDateKey({ ...base, dueAt: null, startAt: null })).toBe('');
    expect(taskDateKey({ dueAt: '2025-03-09T05:00:00.000Z', startAt: null, isAllDay: true, timezone: 'America/New_York' })).toBe('2025-03-09');
  });

  it.each([
    ['1970-01-01', 0],
    ['1970-01-02', 1],
    ['1969-12-31', -1],
    ['2025-03-10', 20157],
    ['2025', 20089],
    ['2025-03', 20148],
    ['', 0],
  ])('dayNumber(%s) is %i', (key, n) => {
    expect(dayNumber(key)).toBe(n);
  });

  it('validates day keys', () => {
    expect(['2025-03-09', '2024-02-29'].map(isDayKey)).toEqual([true, true]);
    expect(['2025-02-29', '2025-3-9', '2025-03-09T00:00', 20250309, null].map(isDayKey)).toEqual([false, false, false, false, false]);
    expect(dayKeyToDate('2025-02-30')).toBeNull();
  });

  it('lists trailing days oldest first, across a month end', () => {
    const days = trailingDays(new Date(2025, 2, 2, 8), 7).map((d) => d.toDateString());
    expect(days).toEqual(['Mon Feb 24 2025', 'Tue Feb 25 2025', 'Wed Feb 26 2025', 'Thu Feb 27 2025', 'Fri Feb 28 2025', 'Sat Mar 01 2025', 'Sun Mar 02 2025']);
  });

  it.each([
    [new Date(2025, 2, 10), 1],
    [new Date(2025, 2, 15), 6],
    [new Date(2025, 2, 16), 7],
  ])('isoWeekday(%s) is %i', (date, n) => {
    expect(isoWeekday(date)).toBe(n);
  });

  it('names weekdays from Monday in both languages', () => {
    expect([1, 7].map((n) => weekdayName(n, 'long'))).toEqual(['Monday', 'Sunday']);
    expect(weekdayName(3)).toBe('Wed');
    useI18nStore.setState({ locale: 'zh-CN' });
    const intl = (style: 'short' | 'narrow', day: number) =>
      new Intl.DateTimeFormat('zh-CN', { weekday: style }).format(new Date(2024, 0, day, 12));
    expect([1, 2, 3, 4, 5, 6, 7].map((n) => weekdayName(n))).toEqual([1, 2, 3, 4, 5, 6, 7].map((d) => intl('short', d)));
    expect(weekdayName(1)).toBe('周一');
    expect(weekdayName(7, 'narrow')).toBe(intl('narrow', 7));
  });
});

describe('calendar day index', () => {
  it.each([
    [new Date(2026, 10, 30), 0],
    [new Date(2026, 11, 1, 23, 59), 1],
    [new Date(2026, 10, 29), -1],
    [new Date(2026, 10, 23), -7],
    [new Date(2027, 0, 1), 32],
  ])('calendarDayIndex(%s) is %i', (date, index) => {
    expect(calendarDayIndex(date)).toBe(index);
  });

  it.each([
    [0, 0],
    [6, 0],
    [7, 7],
    [-1, -7],
    [-7, -7],
    [-8, -14],
  ])('weekStart(%i) is %i', (index, monday) => {
    expect(weekStart(index)).toBe(monday);
  });

  it('describes a cell', () => {
    const day = calendarDay(32, new Date(2027, 0, 1, 9));
    expect(day).toMatchObject({ dayIndex: 32, year: 2027, month: 1, dateNum: 1, dateStr: '2027-01-01', badge: 'off', isToday: true });
    expect(day.weekday).toBe('Fri');
    expect(day.weekdayShort).toBe('F');
    expect(day.fullDate).toBe('1/1');
    expect(day.dateObj.getHours()).toBe(0);
    expect(calendarDay(33, new Date(2027, 0, 1, 9)).isToday).toBe(false);
  });

  it.each([
    [new Date(2025, 0, 1), 'off'], // a Wednesday
    [new Date(2023, 0, 2), 'work'], // a Monday
    [new Date(2025, 2, 8), 'off'],
    [new Date(2025, 2, 9), 'off'],
    [new Date(2025, 9, 1), 'work'], // no other holiday table on the client
  ])('badge of %s is %s', (date, badge) => {
    expect(dayBadge(date)).toBe(badge);
  });

  it('labels the fixed-date holidays in both languages', () => {
    expect(fixedDateHolidayLabel(new Date(2025, 11, 25))).toBe('Christmas Day');
    expect(fixedDateHolidayLabel(new Date(2025, 11, 24))).toBe('');
    useI18nStore.setState({ locale: 'zh-CN' });
    expect(fixedDateHolidayLabel(new Date(2031, 9, 1))).toBe('国庆节');
    expect(fixedDateHolidayLabel(new Date(2031, 0, 1))).toBe('元旦');
  });
});
