// The Chinese lunisolar calendar for lunar years 1899-2100, from the compact table of month
// lengths and leap months that the Chinese almanacs publish. The platform's Intl Chinese calendar
// is not used for the dates: ICU starts some months a day early or late (new moons close to
// midnight in Beijing) and places the leap month of 1917, 1922 and 1987 one month off.

/** A lunar date: `year` is the Gregorian year in which that lunar year begins. */
export interface LunarDate {
  year: number;
  /** 1-12; a leap month carries the number of the month it follows. */
  month: number;
  leap: boolean;
  /** 1-30. */
  day: number;
}

const FIRST_YEAR = 1899;

/** Day number (days since 1970-01-01) of the first day of lunar year 1899: 10 February 1899. */
const FIRST_NEW_YEAR = Date.UTC(1899, 1, 10) / 86_400_000;

// One entry per lunar year from 1899. Bits 15..4: months 1..12, 1 = 30 days, 0 = 29 days.
// Bits 3..0: the leap month's number (0 = none). Bit 16: the leap month has 30 days.
const YEAR_INFO: readonly number[] = [
  0x0ab50, // 1899
  0x04bd8, 0x04ae0, 0x0a570, 0x054d5, 0x0d260, 0x0d950, 0x16554, 0x056a0, 0x09ad0, 0x055d2, // 1900
  0x04ae0, 0x0a5b6, 0x0a4d0, 0x0d250, 0x1d255, 0x0b540, 0x0d6a0, 0x0ada2, 0x095b0, 0x14977, // 1910
  0x04970, 0x0a4b0, 0x0b4b5, 0x06a50, 0x06d40, 0x1ab54, 0x02b60, 0x09570, 0x052f2, 0x04970, // 1920
  0x06566, 0x0d4a0, 0x0ea50, 0x16a95, 0x05ad0, 0x02b60, 0x186e3, 0x092e0, 0x1c8d7, 0x0c950, // 1930
  0x0d4a0, 0x1d8a6, 0x0b550, 0x056a0, 0x1a5b4, 0x025d0, 0x092d0, 0x0d2b2, 0x0a950, 0x0b557, // 1940
  0x06ca0, 0x0b550, 0x15355, 0x04da0, 0x0a5b0, 0x14573, 0x052b0, 0x0a9a8, 0x0e950, 0x06aa0, // 1950
  0x0aea6, 0x0ab50, 0x04b60, 0x0aae4, 0x0a570, 0x05260, 0x0f263, 0x0d950, 0x05b57, 0x056a0, // 1960
  0x096d0, 0x04dd5, 0x04ad0, 0x0a4d0, 0x0d4d4, 0x0d250, 0x0d558, 0x0b540, 0x0b6a0, 0x195a6, // 1970
  0x095b0, 0x049b0, 0x0a974, 0x0a4b0, 0x0b27a, 0x06a50, 0x06d40, 0x0af46, 0x0ab60, 0x09570, // 1980
  0x04af5, 0x04970, 0x064b0, 0x074a3, 0x0ea50, 0x06b58, 0x05ac0, 0x0ab60, 0x096d5, 0x092e0, // 1990
  0x0c960, 0x0d954, 0x0d4a0, 0x0da50, 0x07552, 0x056a0, 0x0abb7, 0x025d0, 0x092d0, 0x0cab5, // 2000
  0x0a950, 0x0b4a0, 0x0baa4, 0x0ad50, 0x055d9, 0x04ba0, 0x0a5b0, 0x15176, 0x052b0, 0x0a930, // 2010
  0x07954, 0x06aa0, 0x0ad50, 0x05b52, 0x04b60, 0x0a6e6, 0x0a4e0, 0x0d260, 0x0ea65, 0x0d530, // 2020
  0x05aa0, 0x076a3, 0x096d0, 0x04afb, 0x04ad0, 0x0a4d0, 0x1d0b6, 0x0d250, 0x0d520, 0x0dd45, // 2030
  0x0b5a0, 0x056d0, 0x055b2, 0x049b0, 0x0a577, 0x0a4b0, 0x0aa50, 0x1b255, 0x06d20, 0x0ada0, // 2040
  0x14b63, 0x09370, 0x049f8, 0x04970, 0x064b0, 0x168a6, 0x0ea50, 0x06b20, 0x1a6c4, 0x0aae0, // 2050
  // 2060: the new moon of 30 April falls at 18:11 Beijing time, so the third month has 29 days
  // and the fourth 30 (0x092e0, not the 0x0a2e0 found in some copies of this table).
  0x092e0, 0x0d2e3, 0x0c960, 0x0d557, 0x0d4a0, 0x0da50, 0x05d55, 0x056a0, 0x0a6d0, 0x055d4, // 2060
  0x052d0, 0x0a9b8, 0x0a950, 0x0b4a0, 0x0b6a6, 0x0ad50, 0x055a0, 0x0aba4, 0x0a5b0, 0x052b0, // 2070
  0x0b273, 0x06930, 0x07337, 0x06aa0, 0x0ad50, 0x14b55, 0x04b60, 0x0a570, 0x054e4, 0x0d160, // 2080
  0x0e968, 0x0d520, 0x0daa0, 0x16aa6, 0x056d0, 0x04ae0, 0x0a9d4, 0x0a2d0, 0x0d150, 0x0f252, // 2090
  0x0d520, // 2100
];

interface LunarMonth {
  month: number;
  leap: boolean;
  /** Day number of its first day. */
  start: number;
  length: number;
}

function monthsOf(info: number, yearStart: number): LunarMonth[] {
  const months: LunarMonth[] = [];
  const leapMonth = info & 0xf;
  let start = yearStart;
  for (let month = 1; month <= 12; month++) {
    const length = info & (0x10000 >> month) ? 30 : 29;
    months.push({ month, leap: false, start, length });
    start += length;
    if (month === leapMonth) {
      const leapLength = info & 0x10000 ? 30 : 29;
      months.push({ month, leap: true, start, length: leapLength });
      start += leapLength;
    }
  }
  return months;
}

// Built on first use: each year's months, and the day number of each year's first day with one
// past the end of the last year.
let yearMonths: LunarMonth[][] | null = null;
let yearStarts: number[] | null = null;

function table(): { months: LunarMonth[][]; starts: number[] } {
  if (!yearMonths || !yearStarts) {
    const months: LunarMonth[][] = [];
    const starts = [FIRST_NEW_YEAR];
    for (const info of YEAR_INFO) {
      const year = monthsOf(info, starts[starts.length - 1] as number);
      const last = year[year.length - 1] as LunarMonth;
      months.push(year);
      starts.push(last.start + last.length);
    }
    yearMonths = months;
    yearStarts = starts;
  }
  return { months: yearMonths, starts: yearStarts };
}

/** Days since 1970-01-01 of the local calendar day of `date`. */
function localDayNumber(date: Date): number {
  return Math.round(Date.UTC(date.getFullYear(), date.getMonth(), date.getDate()) / 86_400_000);
}

/** The lunar date of the local calendar day of `date`; null outside lunar years 1899-2100 or for an invalid date. */
export function lunarDate(date: Date): LunarDate | null {
  if (Number.isNaN(date.getTime())) return null;
  const day = localDayNumber(date);
  const { months, starts } = table();
  if (day < (starts[0] as number) || day >= (starts[starts.length - 1] as number)) return null;
  let low = 0;
  let high = starts.length - 2;
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    if ((starts[mid] as number) <= day) low = mid;
    else high = mid - 1;
  }
  for (const m of months[low] as LunarMonth[]) {
    if (day < m.start + m.length) return { year: FIRST_YEAR + low, month: m.month, leap: m.leap, day: day - m.start + 1 };
  }
  return null;
}

/** Local noon of a lunar date; null when the table does not hold it. */
export function solarDate(lunar: LunarDate): Date | null {
  const year = table().months[lunar.year - FIRST_YEAR];
  if (!year || !Number.isInteger(lunar.day)) return null;
  const month = year.find((m) => m.month === lunar.month && m.leap === lunar.leap);
  if (!month || lunar.day < 1 || lunar.day > month.length) return null;
  const utc = new Date((month.start + lunar.day - 1) * 86_400_000);
  return new Date(utc.getUTCFullYear(), utc.getUTCMonth(), utc.getUTCDate(), 12);
}
