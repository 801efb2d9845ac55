import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { cachedFormatterCount, formatDate, formatMonthYear, formatWeekday } from './format';
import { initialLanguageState, useI18nStore } from './store';

// 2026-01-05 is a Monday; 23:30 UTC is already Tuesday in Shanghai.
const instant = Date.UTC(2026, 0, 5, 23, 30);
const originalZone = process.env.TZ;

beforeAll(() => {
  process.env.TZ = 'Asia/Shanghai';
});

afterAll(() => {
  if (originalZone === undefined) delete process.env.TZ;
  else process.env.TZ = originalZone;
});

beforeEach(() => {
  localStorage.clear();
  useI18nStore.setState(initialLanguageState());
});

const setLocale = (locale: 'zh-CN' | 'en-US') => useI18nStore.getState().setLanguage(locale);

describe('formatDate', () => {
  it.each([
    ['en-US', { year: 'numeric', month: 'long', day: 'numeric' }, 'January 6, 2026'],
    ['zh-CN', { year: 'numeric', month: 'long', day: 'numeric' }, '2026年1月6日'],
    ['en-US', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }, '07:30'],
    ['zh-CN', { month: 'short', day: 'numeric', weekday: 'short' }, '1月6日周二'],
    ['en-US', { month: 'short', day: 'numeric', timeZone: 'UTC' }, 'Jan 5'],
  ] as const)('in %s with %j', (locale, options, expected) => {
    setLocale(locale);
    expect(formatDate(new Date(instant), options)).toBe(expected);
    expect(formatDate(instant, options)).toBe(expected);
  });

  it('formats weekdays and month headings in the current locale', () => {
    setLocale('en-US');
    expect(formatWeekday(instant)).toBe('Tue');
    expect(formatWeekday(instant, 'long')).toBe('Tuesday');
    expect(formatMonthYear(instant)).toBe('January 2026');
    setLocale('zh-CN');
    expect(formatWeekday(instant)).toBe('周二');
    expect(formatWeekday(instant, 'long')).toBe('星期二');
    expect(formatMonthYear(instant)).toBe('2026年1月');
  });

  it('reuses a formatter for the same locale and options, and keeps locales apart', () => {
    setLocale('en-US');
    formatDate(instant, { era: 'long' });
    const count = cachedFormatterCount();
    formatDate(instant + 1, { era: 'long' });
    expect(cachedFormatterCount()).toBe(count);
    setLocale('zh-CN');
    expect(formatDate(instant, { year: 'numeric', era: 'long' })).toContain('公元');
  });

  it('empties the cache before the 65th formatter', () => {
    setLocale('en-US');
    // Unknown option members are ignored by Intl but make distinct cache entries.
    const distinct = (i: number) => ({ day: 'numeric', probe: i }) as Intl.DateTimeFormatOptions;
    let i = 0;
    while (cachedFormatterCount() < 64) formatDate(instant, distinct(i++));
    expect(cachedFormatterCount()).toBe(64);
    expect(formatDate(instant, distinct(i))).toBe('6');
    expect(cachedFormatterCount()).toBe(1);
  });
});
