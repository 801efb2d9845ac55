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

describe('lunar dates where the platform calendar is a day or a month off', () => {
  const on = (y: number, m: number, d: number) => new Date(y, m - 1, d, 9);

  it.each<[number, number, number, string]>([
    [2020, 1, 25, '庚子'],
    [2021, 2, 12, '辛丑'],
    [2022, 2, 1, '壬寅'],
    [2023, 1, 22, '癸卯'],
    [2024, 2, 10, '甲辰'],
    [2025, 1, 29, '乙巳'],
    [2026, 2, 17, '丙午'],
    [2027, 2, 6, '丁未'],
    [2028, 1, 26, '戊申'],
    [2029, 2, 13, '己酉'],
    [2030, 2, 3, '庚戌'],
    [2031, 1, 23, '辛亥'],
  ])('puts the lunar new year of %i on %i-%i', (year, month, day, yearName) => {
    const newYear = on(year, month, day);
    expect(lunarDayLabel(newYear)).toBe('正月');
    expect(lunarCellLabel(newYear)).toBe('正月');
    expect(lunarDateLabel(newYear, 'zh-CN')).toBe('正月1日');
    expect(lunarDateLabel(newYear, 'en-US')).toBe('First Month 1');
    expect(lunarMonthTitle(newYear)).toBe(`${yearName}年正月`);
    expect(lunarMonthTitle(newYear, 'en-US')).toMatch(new RegExp(`^First Month ${year}\\(`));
    const eve = on(year, month, day - 1);
    expect(lunarDateLabel(eve, 'zh-CN')).toMatch(/^腊月(29|30)日$/);
    expect(lunarMonthTitle(eve, 'en-US')).toMatch(new RegExp(`^Twelfth Month ${year - 1}\\(`));
  });

  it.each<[string, Date, string, string, string, string, string]>([
    ['七月初一 2012, a week before Qixi', on(2012, 8, 17), '七月', '七月1日', 'Seventh Month 1', '壬辰年七月', 'Seventh Month 2012(ren-chen)'],
    ['Qixi 2012', on(2012, 8, 23), '初七', '七月7日', 'Seventh Month 7', '壬辰年七月', 'Seventh Month 2012(ren-chen)'],
    ['腊月初一 of 戊寅', on(1999, 1, 17), '腊月', '腊月1日', 'Twelfth Month 1', '戊寅年腊月', 'Twelfth Month 1998(wu-yin)'],
    ['十月初一 2018', on(2018, 11, 8), '十月', '十月1日', 'Tenth Month 1', '戊戌年十月', 'Tenth Month 2018(wu-xu)'],
    ['the last day of 己酉', on(2030, 2, 2), '三十', '腊月30日', 'Twelfth Month 30', '己酉年腊月', 'Twelfth Month 2029(ji-you)'],
    ['闰四月 2020', on(2020, 5, 23), '闰四月', '闰四月1日', 'Fourth Monthbis 1', '庚子年闰四月', 'Fourth Monthbis 2020(geng-zi)'],
    ['闰六月 2025', on(2025, 7, 25), '闰六月', '闰六月1日', 'Sixth Monthbis 1', '乙巳年闰六月', 'Sixth Monthbis 2025(yi-si)'],
    ['闰六月 1987, placed a month late by the platform', on(1987, 7, 26), '闰六月', '闰六月1日', 'Sixth Monthbis 1', '丁卯年闰六月', 'Sixth Monthbis 1987(ding-mao)'],
    ['七月 1987 after its leap month', on(1987, 8, 24), '七月', '七月1日', 'Seventh Month 1', '丁卯年七月', 'Seventh Month 1987(ding-mao)'],
    ['冬月 2024', on(2024, 12, 1), '冬月', '十一月1日', 'Eleventh Month 1', '甲辰年冬月', 'Eleventh Month 2024(jia-chen)'],
    ['腊月 2024', on(2024, 12, 31), '腊月', '腊月1日', 'Twelfth Month 1', '甲辰年腊月', 'Twelfth Month 2024(jia-chen)'],
    ['闰冬月 2033', on(2033, 12, 22), '闰冬月', '闰十一月1日', 'Eleventh Monthbis 1', '癸丑年闰冬月', 'Eleventh Monthbis 2033(gui-chou)'],
  ])('labels %s', (_what, date, picker, zhTag, enTag, zhTitle, enTitle) => {
    expect(lunarDayLabel(date)).toBe(picker);
    // The cells keep the platform's month name; the picker's is that name mapped.
    expect(mapLunarMonthName(lunarCellLabel(date))).toBe(picker);
    expect(lunarDateLabel(date, 'zh-CN')).toBe(zhTag);
    expect(lunarDateLabel(date, 'en-US')).toBe(enTag);
    expect(lunarMonthTitle(date)).toBe(zhTitle);
    expect(lunarMonthTitle(date, 'zh-CN')).toBe(zhTitle);
    expect(lunarMonthTitle(date, 'en-US')).toBe(enTitle);
  });

  it('follows the platform outside the years of the table', () => {
    const early = new Date(1850, 5, 1, 9);
    expect(lunarDateLabel(early, 'zh-CN')).toBe(new Intl.DateTimeFormat('zh-CN-u-ca-chinese', { month: 'long', day: 'numeric' }).format(early));
    expect(lunarDayLabel(early)).not.toBe('');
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
