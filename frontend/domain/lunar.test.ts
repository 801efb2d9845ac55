import { afterEach, describe, expect, it, vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'Asia/Shanghai';
});

import { calendarDay, calendarDayIndex } from './dayKeys';
import { lunarCellLabel, lunarDateLabel, lunarDayLabel, lunarMonthTitle, mapLunarMonthName } from './lunar';

const parts = (locale: string, options: Intl.DateTimeFormatOptions, date: Date) =>
  Object.fromEntries(new Intl.DateTimeFormat(locale, options).formatToParts(date).map((p) => [p.type, p.value]));

// Lunar new year 2025, the first day of the eleventh month of 甲辰, the first day of the leap sixth month of 乙巳.
const newYear = new Date(2025, 0, 29, 9);
const eleventh = new Date(2024, 11, 1, 9);
const leapSixth = new Date(2025, 6, 25, 9);

describe('lunar labels', () => {
  it.each([
    ['一月', '正月'],
    ['十一月', '冬月'],
    ['十二月', '腊月'],
    ['六月', '六月'],
    ['闰十一月', '闰冬月'],
    ['闰六月', '闰六月'],
  ])('maps the month name %s to %s', (name, mapped) => {
    expect(mapLunarMonthName(name)).toBe(mapped);
  });

  it('names days 2-30 from the day table in the cells and in the picker', () => {
    const cases: [Date, string][] = [
      [new Date(2025, 0, 30), '初二'],
      [new Date(2025, 1, 7), '初十'],
      [new Date(2025, 1, 8), '十一'],
      [new Date(2025, 1, 17), '二十'],
      [new Date(2025, 1, 18), '廿一'],
      [new Date(2025, 1, 27), '三十'],
    ];
    for (const [date, label] of cases) {
      expect(lunarCellLabel(date)).toBe(label);
      expect(lunarDayLabel(date)).toBe(label);
    }
  });

  it('shows the month on the first day: as the platform names it in cells, mapped in the picker', () => {
    const platformEleventh = parts('zh-Hans-u-ca-chinese', { month: 'long', day: 'numeric' }, eleventh).month;
    expect(lunarCellLabel(eleventh)).toBe(platformEleventh);
    expect(lunarDayLabel(eleventh)).toBe(mapLunarMonthName(platformEleventh ?? ''));
    expect(lunarDayLabel(eleventh)).toBe('冬月');
    expect(lunarDayLabel(newYear)).toBe('正月');
    expect(lunarCellLabel(leapSixth).startsWith('闰')).toBe(true);
    expect(lunarDayLabel(leapSixth)).toBe('闰六月');
    expect(calendarDay(calendarDayIndex(eleventh)).lunar).toBe(platformEleventh);
  });

  it('formats the task lunar tag through Intl in each locale', () => {
    expect(lunarDateLabel(leapSixth, 'en-US')).toBe(new Intl.DateTimeFormat('en-US-u-ca-chinese', { month: 'long', day: 'numeric' }).format(leapSixth));
    expect(lunarDateLabel(leapSixth, 'zh-CN')).toBe(new Intl.DateTimeFormat('zh-CN-u-ca-chinese', { month: 'long', day: 'numeric' }).format(leapSixth));
    expect(lunarDateLabel(newYear, 'zh-CN')).toBe('正月1日');
  });

  it('titles the lunar month', () => {
    expect(lunarMonthTitle(newYear)).toBe('乙巳年正月');
    expect(lunarMonthTitle(eleventh)).toBe('甲辰年冬月');
    expect(lunarMonthTitle(leapSixth, 'zh-CN')).toBe('乙巳年闰六月');
    expect(lunarMonthTitle(eleventh, 'en-US')).toBe(new Intl.DateTimeFormat('en-US-u-ca-chinese', { month: 'long', year: 'numeric' }).format(eleventh));
  });
});

describe('platforms that name lunar months by number', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.resetModules();
  });

  it('gives 初一 on the first day in the picker and the number in the cells', async () => {
    const RealFormat = Intl.DateTimeFormat;
    const numeric = function (this: unknown, locale: string, options: Intl.DateTimeFormatOptions) {
      const real = new RealFormat(locale, options);
      if (!locale.includes('-u-ca-chinese')) return real;
      return {
        format: (d: Date) => real.format(d),
        formatToParts: (d: Date) =>
          real.formatToParts(d).map((p) => (p.type === 'month' ? { type: 'month', value: p.value.startsWith('闰') ? '闰11月' : '11月' } : p)),
        resolvedOptions: () => real.resolvedOptions(),
      };
    };
    vi.stubGlobal('Intl', { ...Intl, DateTimeFormat: numeric });
    vi.resetModules();
    const fresh = await import('./lunar');
    expect(fresh.lunarDayLabel(eleventh)).toBe('初一');
    expect(fresh.lunarDayLabel(leapSixth)).toBe('初一');
    expect(fresh.lunarCellLabel(eleventh)).toBe('11月');
    expect(fresh.lunarDayLabel(new Date(2024, 11, 2))).toBe('初二');
  });
});
