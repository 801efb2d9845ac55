// Day keys ("YYYY-MM-DD" local calendar dates), wall times and calendar arithmetic.
// Every date comparison in the planner is made on day keys; days are counted on the
// calendar (year, month, day), never by adding 86,400,000 ms, so daylight-saving changes
// cannot shift a day.

import { formatDate, translate, type MessageKey } from '../i18n';
import { lunarCellLabel } from './lunar';

const DAY_KEY = /^(\d{4})-(\d{2})-(\d{2})$/;
const LOCAL_DATE_TIME = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?$/;
const MS_PER_DAY = 86_400_000;

function readDeviceTimeZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
  } catch {
    return 'UTC';
  }
}

/** The device's IANA time zone, read once when the page starts. */
export const deviceTimeZone: string = readDeviceTimeZone();

const zonedFormatters = new Map<string, Intl.DateTimeFormat>();

function makeZonedFormatter(zone: string): Intl.DateTimeFormat {
  return new Intl.DateTimeFormat('en-US', {
    timeZone: zone,
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
    hourCycle: 'h23',
  });
}

/** One formatter per zone; a zone the platform refuses uses the device's zone instead. */
function zonedFormatter(zone: string): Intl.DateTimeFormat {
  let found = zonedFormatters.get(zone);
  if (!found) {
    try {
      found = makeZonedFormatter(zone);
    } catch {
      found = zone === deviceTimeZone ? makeZonedFormatter('UTC') : zonedFormatter(deviceTimeZone);
    }
    zonedFormatters.set(zone, found);
  }
  return found;
}

/** The platform's canonical name of a zone (aliases folded); the device's zone when refused. */
export function canonicalTimeZone(zone: string | null | undefined): string {
  return zonedFormatter(zone || deviceTimeZone).resolvedOptions().timeZone;
}

export function isDayKey(value: unknown): value is string {
  if (typeof value !== 'string') return false;
  const m = DAY_KEY.exec(value);
  if (!m) return false;
  return isCalendarDate(Number(m[1]), Number(m[2]), Number(m[3]));
}

function isCalendarDate(year: number, month: number, day: number): boolean {
  return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

/** Number of days of a month (1-12) of a year. */
export function daysInMonth(year: number, month: number): number {
  const d = new Date(Date.UTC(2000, month, 0));
  d.setUTCFullYear(year, month, 0);
  return d.getUTCDate();
}

const pad2 = (n: number): string => String(n).padStart(2, '0');


const zonedTexts = new Map<string, string>();

/**
 * Wall time "YYYY-MM-DDTHH:MM" of an instant in `zone` (hours 00-23). A bare day key comes
 * back unchanged, an empty or unparsable value gives the empty text.
 */
export function formatZonedDateTime(value: string | number | Date | null | undefined, zone: string = deviceTimeZone): string {
  if (value === null || value === undefined || value === '') return '';
  if (typeof value === 'string' && DAY_KEY.test(value)) return value;
  const time = value instanceof Date ? value.getTime() : typeof value === 'number' ? value : Date.parse(value);
  if (!Number.isFinite(time)) return '';
  // Thousands of task views ask for a few hundred instants; the platform's formatting is the cost.
  const key = `${zone}|${time}`;
  const cached = zonedTexts.get(key);
  if (cached !== undefined) return cached;
  const parts: Record<string, string> = {};
  for (const part of zonedFormatter(zone || deviceTimeZone).formatToParts(time)) {
    if (part.type !== 'literal') parts[part.type] = part.value;
  }
  const year = (parts.year ?? '').padStart(4, '0');
  const text = `${year}-${parts.month}-${parts.day}T${parts.hour}:${parts.minute}`;
  if (zonedTexts.size >= 20000) zonedTexts.clear();
  zonedTexts.set(key, text);
  return text;
}

/** Day key of an instant in `zone` (the device's zone unless given; a refused zone reads as the device's). */
export function zonedDayKey(value: string | number | Date, zone: string = deviceTimeZone): string {
  return formatZonedDateTime(value, zone).slice(0, 10);
}

/** Minutes since 1 January 1970 of a wall time "YYYY-MM-DDTHH:MM", read as if it were UTC. */
function wallMinutes(wall: string): number {
  return dayNumber(wall.slice(0, 10)) * 1440 + Number(wall.slice(11, 13)) * 60 + Number(wall.slice(14, 16));
}

/**
 * The instant near `guess` whose wall time in `zone` is `wall` ("YYYY-MM-DDTHH:MM"): the guess
 * corrected by the wall-time difference (twice, in case the first correction itself crosses a
 * daylight-saving change). Seconds and milliseconds of the guess are kept.
 */
export function zonedWallTimeNear(wall: string, zone: string, guess: number): number {
  let result = guess;
  for (let i = 0; i < 2; i += 1) {
    const diff = wallMinutes(wall) - wallMinutes(formatZonedDateTime(result, zone));
    if (diff === 0) break;
    result += diff * 60_000;
  }
  return result;
}

/** A local date and time built from its parts, valid for years below 100 too. */
function localDate(year: number, month: number, day: number, hours = 0, minutes = 0, seconds = 0, ms = 0): Date {
  const d = new Date(2000, 0, 1, hours, minutes, seconds, ms);
  d.setFullYear(year, month - 1, day);
  return d;
}

/**
 * The instant of a local date ("YYYY-MM-DD", local midnight) or local date and time
 * ("YYYY-MM-DDTHH:MM[:SS[.mmm]]") as ISO text; null for an empty or invalid text
 * (no 30 February, no 24:00, no minute 60).
 */
export function localDateTimeToIso(text: string | null | undefined): string | null {
  if (!text) return null;
  let fields: number[];
  if (text.length === 10) {
    const m = DAY_KEY.exec(text);
    if (!m) return null;
    fields = [Number(m[1]), Number(m[2]), Number(m[3]), 0, 0, 0, 0];
  } else {
    const m = LOCAL_DATE_TIME.exec(text);
    if (!m) return null;
    fields = [
      Number(m[1]),
      Number(m[2]),
      Number(m[3]),
      Number(m[4]),
      Number(m[5]),
      Number(m[6] ?? 0),
      Number((m[7] ?? '0').padEnd(3, '0')),
    ];
  }
  const [year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0, ms = 0] = fields;
  if (!isCalendarDate(year, month, day) || hours > 23 || minutes > 59 || seconds > 59) return null;
  const date = localDate(year, month, day, hours, minutes, seconds, ms);
  return Number.isFinite(date.getTime()) ? date.toISOString() : null;
}

/** The timing fields that decide a task's day. */
export interface DatedTask {
  dueAt: string | null;
  startAt: string | null;
  isAllDay: boolean;
  timezone?: string | null;
}

/**
 * A task's day: the day of `dueAt`, else of `startAt`; all-day tasks are read in their own
 * zone (so they keep their day on a device elsewhere), timed tasks in the device's zone.
 */
export function taskDateKey(task: DatedTask): string {
  const value = task.dueAt || task.startAt;
  return value ? zonedDayKey(value, taskZone(task)) : '';
}

/** The zone a task's instants are read in: an all-day task's own zone, else the device's. */
export function taskZone(task: Pick<DatedTask, 'isAllDay' | 'timezone'>): string {
  return task.isAllDay ? task.timezone || deviceTimeZone : deviceTimeZone;
}

/** Day key of a local date. */
export function localDateKey(date: Date): string {
  return `${String(date.getFullYear()).padStart(4, '0')}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

/** Local noon of a day key (noon exists on every day in every zone), or null for an invalid key. */
export function dayKeyToDate(key: string): Date | null {
  const m = DAY_KEY.exec(key);
  if (!m || !isDayKey(key)) return null;
  return localDate(Number(m[1]), Number(m[2]), Number(m[3]), 12);
}

/** Day key of today plus `days` calendar days. */
export function todayKey(days = 0): string {
  return localDateKey(addDays(new Date(), days));
}

/** A day key moved by `days` calendar days; the empty text for an invalid key. */
export function shiftDayKey(key: string, days: number): string {
  const date = dayKeyToDate(key);
  return date ? localDateKey(addDays(date, days)) : '';
}

/** ISO weekday of a local date: 1 = Monday ... 7 = Sunday. */
export function isoWeekday(date: Date): number {
  return date.getDay() || 7;
}

/** Whole days since 1 January 1970 of a day key's calendar date (UTC); missing parts count as 1970, January, the 1st. */
export function dayNumber(key: string): number {
  const [y, m, d] = key.split('-').map((part) => Number.parseInt(part, 10));
  const at = new Date(0);
  at.setUTCFullYear(Number.isFinite(y) ? (y as number) : 1970, Number.isFinite(m) ? (m as number) - 1 : 0, Number.isFinite(d) ? (d as number) : 1);
  return Math.round(at.getTime() / MS_PER_DAY);
}

/** A new local date `n` calendar days later (earlier for negative n), same clock time. */
export function addDays(date: Date, n: number): Date {
  const d = new Date(date.getTime());
  d.setDate(d.getDate() + n);
  return d;
}

/** The `n` consecutive local dates ending with `end`, oldest first. */
export function trailingDays(end: Date, n: number): Date[] {
  const days: Date[] = [];
  for (let i = n - 1; i >= 0; i -= 1) days.push(addDays(end, -i));
  return days;
}

/** Name of ISO weekday `n` (1 = Monday) in the current locale. */
export function weekdayName(n: number, style: 'short' | 'narrow' | 'long' = 'short'): string {
  // 1 January 2024 is a Monday.
  return formatDate(new Date(2024, 0, n, 12), { weekday: style });
}

/** Day index 0 is Monday 30 November 2026. */
const CALENDAR_EPOCH = { year: 2026, month: 11, day: 30 } as const;
const CALENDAR_EPOCH_NUMBER = dayNumber('2026-11-30');

/** Whole calendar days from Monday 30 November 2026 to the local day of `date`. */
export function calendarDayIndex(date: Date): number {
  return dayNumber(localDateKey(date)) - CALENDAR_EPOCH_NUMBER;
}

/** Day index of the Monday of the week holding `dayIndex`. */
export function weekStart(dayIndex: number): number {
  return dayIndex - (((dayIndex % 7) + 7) % 7);
}

export type DayBadge = 'work' | 'off';

/** One day cell of the calendar. */
export interface CalendarDay {
  dayIndex: number;
  dateObj: Date;
  year: number;
  month: number;
  dateNum: number;
  weekday: string;
  weekdayShort: string;
  fullDate: string;
  dateStr: string;
  badge: DayBadge;
  isToday: boolean;
  lunar: string;
}

/** "off" on Saturdays, Sundays and 1 January; "work" otherwise. */
export function dayBadge(date: Date): DayBadge {
  const weekday = isoWeekday(date);
  if (weekday >= 6) return 'off';
  return date.getMonth() === 0 && date.getDate() === 1 ? 'off' : 'work';
}

export function calendarDay(dayIndex: number, now: Date = new Date()): CalendarDay {
  const dateObj = new Date(CALENDAR_EPOCH.year, CALENDAR_EPOCH.month - 1, CALENDAR_EPOCH.day + dayIndex);
  return {
    dayIndex,
    dateObj,
    year: dateObj.getFullYear(),
    month: dateObj.getMonth() + 1,
    dateNum: dateObj.getDate(),
    weekday: formatDate(dateObj, { weekday: 'short' }),
    weekdayShort: formatDate(dateObj, { weekday: 'narrow' }),
    fullDate: formatDate(dateObj, { month: 'numeric', day: 'numeric' }),
    dateStr: localDateKey(dateObj),
    badge: dayBadge(dateObj),
    isToday: dayIndex === calendarDayIndex(now),
    lunar: lunarCellLabel(dateObj),
  };
}

/** Labels shown under the day number in the date picker, by month-day, whatever the year. */
export const fixedDateHolidays: Readonly<Record<string, MessageKey>> = Object.freeze({
  '01-01': 'calendar.newYear',
  '05-01': 'calendar.laborDay',
  '06-01': 'calendar.childrensDay',
  '10-01': 'calendar.nationalDay',
  '12-25': 'calendar.christmas',
});

/** The fixed-date holiday label of a local date, or the empty text. */
export function fixedDateHolidayLabel(date: Date): string {
  const monthDay = localDateKey(date).slice(5);
  return Object.hasOwn(fixedDateHolidays, monthDay) ? translate(fixedDateHolidays[monthDay] as MessageKey) : '';
}
