// Labels of the Chinese lunisolar calendar. The lunar dates come from the almanac table of
// lunarCalendar; the platform's Intl Chinese calendar supplies only the words (month names, the
// year name, the order of the parts), read from a day it dates the same way as the table.

import { getLocale, type Locale } from '../i18n';
import { lunarDate, solarDate, type LunarDate } from './lunarCalendar';

/** Names of lunar days 1-30. */
export const lunarDayNames: readonly string[] = Object.freeze([
  '初一', '初二', '初三', '初四', '初五', '初六', '初七', '初八', '初九', '初十',
  '十一', '十二', '十三', '十四', '十五', '十六', '十七', '十八', '十九', '二十',
  '廿一', '廿二', '廿三', '廿四', '廿五', '廿六', '廿七', '廿八', '廿九', '三十',
]);

const LEAP = '闰';

const monthNameMap: ReadonlyMap<string, string> = new Map([
  ['一月', '正月'],
  ['十一月', '冬月'],
  ['十二月', '腊月'],
]);

// Formatters are made on first use and then kept.
const formatters = new Map<string, Intl.DateTimeFormat>();

function lunarFormatter(locale: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = `${locale}|${JSON.stringify(options)}`;
  let found = formatters.get(key);
  if (!found) {
    found = new Intl.DateTimeFormat(locale, options);
    formatters.set(key, found);
  }
  return found;
}

const MONTH_DAY: Intl.DateTimeFormatOptions = { month: 'long', day: 'numeric' };

function partsOf(locale: string, options: Intl.DateTimeFormatOptions, date: Date): Map<string, string> {
  const parts = new Map<string, string>();
  for (const part of lunarFormatter(locale, options).formatToParts(date)) {
    if (!parts.has(part.type)) parts.set(part.type, part.value);
  }
  return parts;
}

/** The 15th of the lunar date's month: a day the platform puts in the same lunar month and year as the table. */
function wordsDay(lunar: LunarDate): Date {
  return solarDate({ ...lunar, day: 15 }) as Date;
}

// Month words by formatter and month. The plain names are read in lunar year 2024, which has no
// leap month; the leap form is learnt from the leap sixth month of 2025. The platform dates both
// years as the table does, which it does not in every year.
const monthNames = new Map<string, string>();

function monthWord(locale: string, month: number, leap: boolean): string {
  const key = `${locale}|${month}|${leap}`;
  const cached = monthNames.get(key);
  if (cached !== undefined) return cached;
  const plainIn2024 = (m: number) => partsOf(locale, MONTH_DAY, wordsDay({ year: 2024, month: m, leap: false, day: 1 })).get('month') ?? '';
  let name = plainIn2024(month);
  if (leap) {
    const leapSixth = partsOf(locale, MONTH_DAY, wordsDay({ year: 2025, month: 6, leap: true, day: 1 })).get('month') ?? '';
    const sixth = plainIn2024(6);
    if (sixth !== '' && leapSixth.includes(sixth)) name = leapSixth.replace(sixth, name);
    else if (locale.startsWith('zh')) name = LEAP + name;
  }
  monthNames.set(key, name);
  return name;
}

/** The platform's text for the lunar date, with the table's month, day and year in the parts. */
function formatLunar(locale: string, options: Intl.DateTimeFormatOptions, lunar: LunarDate): string {
  return lunarFormatter(locale, options)
    .formatToParts(wordsDay(lunar))
    .map((part) => {
      // The lib's part type list predates relatedYear, the Gregorian year of a lunar year.
      const type: string = part.type;
      if (type === 'month') return monthWord(locale, lunar.month, lunar.leap);
      if (type === 'day') return String(lunar.day);
      if (type === 'relatedYear') return String(lunar.year);
      return part.value;
    })
    .join('');
}

/** Day number and month name of a date; the platform's own reading outside the table's years. */
function dayAndMonth(locale: string, date: Date): { day: number; month: string } {
  const lunar = lunarDate(date);
  if (lunar) return { day: lunar.day, month: lunar.day === 1 ? monthWord(locale, lunar.month, lunar.leap) : '' };
  const parts = partsOf(locale, MONTH_DAY, date);
  const dayText = parts.get('day');
  return { day: dayText === undefined ? 0 : Number(dayText), month: parts.get('month') ?? '' };
}

/** 一月 → 正月, 十一月 → 冬月, 十二月 → 腊月, a leading 闰 kept in front. */
export function mapLunarMonthName(month: string): string {
  const leap = month.startsWith(LEAP);
  const name = leap ? month.slice(LEAP.length) : month;
  return (leap ? LEAP : '') + (monthNameMap.get(name) ?? name);
}

function dayNameOf(day: number): string {
  return Number.isInteger(day) && day >= 1 && day <= 30 ? (lunarDayNames[day - 1] as string) : '';
}

/** The lunar date as the task views show it, in the locale's own words. */
export function lunarDateLabel(date: Date, locale: Locale = getLocale()): string {
  // Thousands of task views share a few dozen days; the platform's formatting is the cost.
  const key = `${locale}|${date.getFullYear()}-${date.getMonth()}-${date.getDate()}`;
  const cached = dateLabels.get(key);
  if (cached !== undefined) return cached;
  const tag = locale === 'en-US' ? 'en-US-u-ca-chinese' : 'zh-CN-u-ca-chinese';
  const lunar = lunarDate(date);
  const label = lunar ? formatLunar(tag, MONTH_DAY, lunar) : lunarFormatter(tag, MONTH_DAY).format(date);
  if (dateLabels.size >= 4096) dateLabels.clear();
  dateLabels.set(key, label);
  return label;
}

const dateLabels = new Map<string, string>();

/** The calendar cells' label: the month name (as the platform gives it) on day 1, else the day name. */
export function lunarCellLabel(date: Date): string {
  const { day, month } = dayAndMonth('zh-Hans-u-ca-chinese', date);
  if (day === 1) return month || '初一';
  return dayNameOf(day);
}

/** The date picker's label: the mapped month name on day 1 (初一 when the platform names months by number), else the day name. */
export function lunarDayLabel(date: Date): string {
  const { day, month } = dayAndMonth('zh-CN-u-ca-chinese', date);
  if (!day) return '';
  if (day !== 1) return dayNameOf(day);
  const leap = month.startsWith(LEAP);
  const rest = leap ? month.slice(LEAP.length) : month;
  if (rest === '' || /\d/.test(rest)) return '初一';
  return (leap ? LEAP : '') + mapLunarMonthName(rest);
}

const MONTH_YEAR: Intl.DateTimeFormatOptions = { month: 'long', year: 'numeric' };

/** The calendar page's lunar month title: the platform's English text, or year name, 年 and the mapped month. */
export function lunarMonthTitle(date: Date, locale: Locale = 'zh-CN'): string {
  const lunar = lunarDate(date);
  if (locale === 'en-US') {
    return lunar ? formatLunar('en-US-u-ca-chinese', MONTH_YEAR, lunar) : lunarFormatter('en-US-u-ca-chinese', MONTH_YEAR).format(date);
  }
  const parts = partsOf('zh-Hans-u-ca-chinese', MONTH_YEAR, lunar ? wordsDay(lunar) : date);
  const yearName = parts.get('yearName') ?? '';
  const year = yearName.endsWith('年') ? yearName : `${yearName}年`;
  const month = lunar ? monthWord('zh-Hans-u-ca-chinese', lunar.month, lunar.leap) : (parts.get('month') ?? '');
  return year + mapLunarMonthName(month);
}
