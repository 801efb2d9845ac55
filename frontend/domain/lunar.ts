// Labels of the Chinese lunisolar calendar. The calendar itself comes from the platform's
// Intl formatting with the Chinese calendar; only the day-name table, the month-name mapping,
// the leap prefix and the digit test are this module's own.

import { getLocale, type Locale } from '../i18n';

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
  const tag = locale === 'en-US' ? 'en-US-u-ca-chinese' : 'zh-CN-u-ca-chinese';
  return lunarFormatter(tag, MONTH_DAY).format(date);
}

/** The calendar cells' label: the month name (as the platform gives it) on day 1, else the day name. */
export function lunarCellLabel(date: Date): string {
  const parts = partsOf('zh-Hans-u-ca-chinese', MONTH_DAY, date);
  const day = Number(parts.get('day'));
  if (day === 1) return parts.get('month') || '初一';
  return dayNameOf(day);
}

/** The date picker's label: the mapped month name on day 1 (初一 when the platform names months by number), else the day name. */
export function lunarDayLabel(date: Date): string {
  const parts = partsOf('zh-CN-u-ca-chinese', MONTH_DAY, date);
  const dayText = parts.get('day');
  const day = dayText === undefined ? 0 : Number(dayText);
  if (!day) return '';
  if (day !== 1) return dayNameOf(day);
  const month = parts.get('month') ?? '';
  const leap = month.startsWith(LEAP);
  const rest = leap ? month.slice(LEAP.length) : month;
  if (rest === '' || /\d/.test(rest)) return '初一';
  return (leap ? LEAP : '') + mapLunarMonthName(rest);
}

/** The calendar page's lunar month title: the platform's English text, or year name, 年 and the mapped month. */
export function lunarMonthTitle(date: Date, locale: Locale = 'zh-CN'): string {
  if (locale === 'en-US') return lunarFormatter('en-US-u-ca-chinese', { month: 'long', year: 'numeric' }).format(date);
  const parts = partsOf('zh-Hans-u-ca-chinese', { year: 'numeric', month: 'long' }, date);
  const yearName = parts.get('yearName') ?? '';
  const year = yearName.endsWith('年') ? yearName : `${yearName}年`;
  return year + mapLunarMonthName(parts.get('month') ?? '');
}
