// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';

// Far from Beijing, with daylight-saving changes: the lunar date is that of the local calendar day.
vi.hoisted(() => {
  process.env.TZ = 'America/New_York';
});

import { LunarYear, Solar } from 'lunar-javascript';
import { lunarDayLabel, lunarMonthTitle } from './lunar';
import { lunarDate, solarDate, type LunarDate } from './lunarCalendar';

// An independent source: lunar-javascript computes the months from new moons and solar terms;
// it is a development dependency used by this test only.
interface ReferenceMonth {
  lunar: Omit<LunarDate, 'day'>;
  first: Date;
  length: number;
  yearName: string;
}

function referenceMonths(fromYear: number, toYear: number): ReferenceMonth[] {
  const months: ReferenceMonth[] = [];
  for (let year = fromYear; year <= toYear; year++) {
    const lunarYear = LunarYear.fromYear(year);
    for (const month of lunarYear.getMonthsInYear()) {
      const solar = Solar.fromJulianDay(month.getFirstJulianDay());
      months.push({
        lunar: { year: month.getYear(), month: Math.abs(month.getMonth()), leap: month.isLeap() },
        first: new Date(solar.getYear(), solar.getMonth() - 1, solar.getDay()),
        length: month.getDayCount(),
        yearName: lunarYear.getGanZhi(),
      });
    }
  }
  return months;
}

const MONTH_NAMES = ['正月', '二月', '三月', '四月', '五月', '六月', '七月', '八月', '九月', '十月', '冬月', '腊月'];
const monthLabel = (m: Omit<LunarDate, 'day'>) => (m.leap ? '闰' : '') + MONTH_NAMES[m.month - 1];
const key = (d: Date) => `${d.getFullYear()}-${d.getMonth() + 1}-${d.getDate()}`;
const sameDay = (a: Date, b: Date) => a.getDate() === b.getDate() && a.getMonth() === b.getMonth() && a.getFullYear() === b.getFullYear();
const sameLunar = (a: LunarDate | null, b: LunarDate) =>
  a !== null && a.year === b.year && a.month === b.month && a.leap === b.leap && a.day === b.day;

describe('the lunar calendar table', () => {
  it('agrees with an independent calendar on every day from 1900 to 2100', () => {
    const months = referenceMonths(1899, 2101);
    const problems: string[] = [];
    const day = new Date(1900, 0, 1, 23, 30);
    let index = months.findIndex((m) => m.first > day) - 1;
    let dayOfMonth = Math.floor((day.getTime() - (months[index] as ReferenceMonth).first.getTime()) / 86_400_000);
    for (; day.getFullYear() <= 2100 && problems.length < 10; day.setDate(day.getDate() + 1)) {
      dayOfMonth++;
      if (sameDay(day, (months[index + 1] as ReferenceMonth).first)) {
        index++;
        dayOfMonth = 1;
      }
      const month = months[index] as ReferenceMonth;
      if (dayOfMonth > month.length) problems.push(`${key(day)}: past the reference month's ${month.length} days`);
      const expected: LunarDate = { ...month.lunar, day: dayOfMonth };
      const actual = lunarDate(day);
      if (!sameLunar(actual, expected)) {
        problems.push(`${key(day)}: ${JSON.stringify(actual)}, expected ${JSON.stringify(expected)}`);
        continue;
      }
      const back = solarDate(expected);
      if (!back || !sameDay(back, day)) problems.push(`${key(day)}: back to ${back && key(back)}`);
      if (expected.day === 1) {
        if (lunarDayLabel(day) !== monthLabel(expected)) problems.push(`${key(day)}: picker ${lunarDayLabel(day)}`);
        const title = `${month.yearName}年${monthLabel(expected)}`;
        if (lunarMonthTitle(day) !== title) problems.push(`${key(day)}: title ${lunarMonthTitle(day)}, expected ${title}`);
      }
    }
    expect(problems).toEqual([]);
    expect(day.getFullYear()).toBe(2101);
    // 73,000 days: about a second alone, far longer beside the other suites on a busy machine.
  }, 120_000);

  it.each<[string, Date]>([
    ['the day before lunar year 1899', new Date(1899, 1, 9)],
    ['the first day of lunar year 2101', new Date(2101, 0, 29)],
    ['an invalid date', new Date(Number.NaN)],
  ])('holds no date for %s', (_what, date) => {
    expect(lunarDate(date)).toBeNull();
  });

  it('holds the first and the last day of its range', () => {
    expect(lunarDate(new Date(1899, 1, 10))).toEqual({ year: 1899, month: 1, leap: false, day: 1 });
    expect(lunarDate(new Date(2101, 0, 28))).toEqual({ year: 2100, month: 12, leap: false, day: 29 });
  });

  it.each<[string, LunarDate]>([
    ['a leap month the year does not have', { year: 2024, month: 6, leap: true, day: 1 }],
    ['day 30 of a 29-day month', { year: 2025, month: 2, leap: false, day: 30 }],
    ['day 0', { year: 2025, month: 1, leap: false, day: 0 }],
    ['a fractional day', { year: 2025, month: 1, leap: false, day: 1.5 }],
    ['month 13', { year: 2025, month: 13, leap: false, day: 1 }],
    ['a year before the table', { year: 1898, month: 1, leap: false, day: 1 }],
    ['a year after the table', { year: 2101, month: 1, leap: false, day: 1 }],
  ])('finds no solar date for %s', (_what, lunar) => {
    expect(solarDate(lunar)).toBeNull();
  });
});
