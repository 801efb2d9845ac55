// Habits: the schedule read from and written into the synced `frequency` object, the due test,
// labels, derived check-in identities, toggling, saving, streaks and month statistics.

import type { HabitCheckinRecord, HabitRecord } from '../ground/entities';
import { getLocale, translate, type MessageKey } from '../i18n';
import { dayKeyToDate, dayNumber, deviceTimeZone, isDayKey, isoWeekday, localDateKey, shiftDayKey, weekdayName, daysInMonth } from './dayKeys';
import { isLiveRecord, type EntityWrites } from './entityWrites';
import { nextSortOrder } from './taskRules';
import { textOf } from './text';

export type HabitScheduleType = 'daily' | 'weekdays' | 'weekends' | 'custom_days' | 'weekly_count' | 'interval';
/** Stored as these Chinese words whatever the language. */
export type HabitSection = '上午' | '下午' | '晚上' | '其他';

export interface HabitSchedule {
  type: HabitScheduleType;
  days: number[];
  weeklyDays: number;
  intervalDays: number;
  startDate: string;
  durationDays: number;
  section: HabitSection;
  showInToday: boolean;
}

/** The schedule kinds in menu order, with their label keys. */
export const habitScheduleTypes: readonly { type: HabitScheduleType; key: MessageKey }[] = Object.freeze([
  { type: 'daily', key: 'views.habits.daily' },
  { type: 'weekdays', key: 'views.habits.weekdays' },
  { type: 'weekends', key: 'views.habits.weekends' },
  { type: 'custom_days', key: 'views.habits.everyWeek' },
  { type: 'weekly_count', key: 'views.habits.daysEachWeek' },
  { type: 'interval', key: 'views.habits.everyDays' },
]);

export const habitSections: readonly { word: HabitSection; key: MessageKey }[] = Object.freeze([
  { word: '上午', key: 'views.habits.morning' },
  { word: '下午', key: 'views.habits.afternoon' },
  { word: '晚上', key: 'views.habits.evening' },
  { word: '其他', key: 'views.habits.other' },
]);

export const habitDurationOptions: readonly number[] = Object.freeze([0, 7, 21, 30, 100, 365]);

/** The category a new habit gets; stored in Chinese, shown translated. */
export const DEFAULT_HABIT_CATEGORY = '日常习惯';
export const DEFAULT_HABIT_COLOR = '#2DBE60';
export const MAX_HABIT_TARGET = 20;

export function defaultHabitSchedule(): HabitSchedule {
  return { type: 'daily', days: [], weeklyDays: 3, intervalDays: 2, startDate: '', durationDays: 0, section: '其他', showInToday: true };
}

function own(value: object, name: string): unknown {
  return Object.hasOwn(value, name) ? (value as Record<string, unknown>)[name] : undefined;
}

function clampedInteger(value: unknown, min: number, max: number, fallback: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return fallback;
  return Math.min(max, Math.max(min, Math.round(value)));
}

const scheduleTypeNames: readonly string[] = habitScheduleTypes.map((t) => t.type);
const sectionWords: readonly string[] = habitSections.map((s) => s.word);

/** The schedule of a synced `frequency` object; every malformed member falls back to its default. */
export function normalizeHabitSchedule(frequency: unknown): HabitSchedule {
  const schedule = defaultHabitSchedule();
  if (frequency === null || typeof frequency !== 'object' || Array.isArray(frequency)) return schedule;
  const kind = own(frequency, 'schedule');
  if (typeof kind === 'string' && scheduleTypeNames.includes(kind)) schedule.type = kind as HabitScheduleType;
  const days = own(frequency, 'days');
  if (Array.isArray(days)) {
    const weekdays = days.filter((d): d is number => typeof d === 'number' && Number.isInteger(d) && d >= 1 && d <= 7);
    schedule.days = [...new Set(weekdays)].sort((a, b) => a - b);
  }
  schedule.weeklyDays = clampedInteger(own(frequency, 'weeklyDays'), 1, 6, 3);
  schedule.intervalDays = clampedInteger(own(frequency, 'intervalDays'), 2, 30, 2);
  schedule.durationDays = clampedInteger(own(frequency, 'durationDays'), 0, 3650, 0);
  const startDate = own(frequency, 'startDate');
  if (isDayKey(startDate)) schedule.startDate = startDate;
  const section = own(frequency, 'section');
  if (typeof section === 'string' && sectionWords.includes(section)) schedule.section = section as HabitSection;
  schedule.showInToday = own(frequency, 'showInToday') !== false;
  return schedule;
}

/** Members this module writes; the previous values of the kind-specific ones are not carried over. */
const CONTROLLED_MEMBERS = new Set(['type', 'schedule', 'showInToday', 'section', 'days', 'weeklyDays', 'intervalDays', 'startDate', 'durationDays']);

function setMember(target: Record<string, unknown>, name: string, value: unknown): void {
  // A data property even for names such as "__proto__".
  Object.defineProperty(target, name, { value, enumerable: true, writable: true, configurable: true });
}

/** The `frequency` object of a schedule; other members of the previous object are kept. */
export function writeHabitSchedule(schedule: HabitSchedule, previous: unknown, category?: string | null): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  setMember(out, 'type', 'daily');
  setMember(out, 'schedule', schedule.type);
  setMember(out, 'showInToday', schedule.showInToday);
  setMember(out, 'section', schedule.section);
  if (schedule.type === 'custom_days') setMember(out, 'days', [...schedule.days]);
  if (schedule.type === 'weekly_count') setMember(out, 'weeklyDays', schedule.weeklyDays);
  if (schedule.type === 'interval') setMember(out, 'intervalDays', schedule.intervalDays);
  if (schedule.startDate) setMember(out, 'startDate', schedule.startDate);
  if (schedule.durationDays > 0) setMember(out, 'durationDays', schedule.durationDays);
  const newCategory = typeof category === 'string' ? category.trim() : '';
  if (newCategory) setMember(out, 'category', newCategory);
  if (previous !== null && typeof previous === 'object' && !Array.isArray(previous)) {
    for (const [name, value] of Object.entries(previous)) {
      if (CONTROLLED_MEMBERS.has(name) || Object.hasOwn(out, name)) continue;
      setMember(out, name, value);
    }
  }
  return out;
}

/** Whether the schedule has the habit due on a day (a local date or a day key). */
export function isHabitDueOn(schedule: HabitSchedule, date: Date | string): boolean {
  const key = typeof date === 'string' ? date : localDateKey(date);
  const day = dayKeyToDate(key);
  if (!day) return false;
  let offset: number | null = null;
  if (schedule.startDate) {
    offset = dayNumber(key) - dayNumber(schedule.startDate);
    if (offset < 0) return false;
    if (schedule.durationDays > 0 && offset >= schedule.durationDays) return false;
  }
  const weekday = isoWeekday(day);
  switch (schedule.type) {
    case 'weekdays':
      return weekday <= 5;
    case 'weekends':
      return weekday >= 6;
    case 'custom_days':
      return schedule.days.includes(weekday);
    case 'interval':
      return offset === null || offset % schedule.intervalDays === 0;
    default:
      return true;
  }
}

function listOfNames(names: string[]): string {
  try {
    return new Intl.ListFormat(getLocale(), { style: 'short', type: 'unit' }).format(names);
  } catch {
    return names.join(' ');
  }
}

/** The schedule's label, with the times per day when the target is above 1. */
export function describeHabitSchedule(schedule: HabitSchedule, target = 1): string {
  let label: string;
  switch (schedule.type) {
    case 'weekdays':
      label = translate('views.habits.weekdays');
      break;
    case 'weekends':
      label = translate('views.habits.weekends');
      break;
    case 'custom_days':
      label = schedule.days.length
        ? translate('views.habits.everyWeek', { days: listOfNames(schedule.days.map((d) => weekdayName(d, 'short'))) })
        : translate('views.habits.customDays');
      break;
    case 'weekly_count':
      label = schedule.weeklyDays === 1
        ? translate('views.habits.oneDayEachWeek', { count: 1 })
        : translate('views.habits.daysEachWeek', { count: schedule.weeklyDays });
      break;
    case 'interval':
      label = translate('views.habits.everyDays', { count: schedule.intervalDays });
      break;
    default:
      label = translate('views.habits.daily');
  }
  return target > 1 ? `${label} · ${translate('views.habits.timesDaily', { count: target })}` : label;
}

/** The label of a day count: "1 day", else "{count} days" (0 included). */
export function habitDayCountLabel(count: number): string {
  return translate(count === 1 ? 'views.habits.oneDay' : 'views.habits.dayCount', { count });
}

/** The label of a duration choice: 0 days means the habit runs for ever. */
export function habitDurationLabel(days: number): string {
  return days === 0 ? translate('views.habits.forever') : habitDayCountLabel(days);
}

/** A stored section word in the current language; any other text unchanged. */
export function habitSectionLabel(word: string): string {
  const section = habitSections.find((s) => s.word === word);
  return section ? translate(section.key) : word;
}

/** A stored category in the current language: the default category word is translated, others shown as stored. */
export function habitCategoryLabel(category: string): string {
  return category === DEFAULT_HABIT_CATEGORY ? translate('tasks.defaultHabitCategory') : category;
}

/**
 * The identity every device derives for one habit's check-in on one day: SHA-256 of
 * "tovimar:habit-checkin:{habitId}:{dayKey}", first 16 bytes, version and variant bits set,
 * written 8-4-4-4-12 in lower-case hex.
 */
export async function habitCheckinId(habitId: string, dayKey: string): Promise<string> {
  const text = new TextEncoder().encode(`tovimar:habit-checkin:${habitId}:${dayKey}`);
  const bytes = new Uint8Array(await crypto.subtle.digest('SHA-256', text)).slice(0, 16);
  bytes[6] = ((bytes[6] as number) & 0x0f) | 0x80;
  bytes[8] = ((bytes[8] as number) & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20, 32)}`;
}

export type CheckinIdentity = Pick<HabitCheckinRecord, 'id' | 'habitId' | 'checkinDate' | 'timezone' | 'note'>;

/** The check-in record of a day without its count: an existing one keeps its id, zone and note. */
export async function habitCheckinRecord(
  habit: Pick<HabitRecord, 'id'>,
  dayKey: string,
  existing?: Pick<HabitCheckinRecord, 'id' | 'timezone' | 'note'> | null,
): Promise<CheckinIdentity> {
  if (existing) return { id: existing.id, habitId: habit.id, checkinDate: dayKey, timezone: existing.timezone, note: existing.note };
  return { id: await habitCheckinId(habit.id, dayKey), habitId: habit.id, checkinDate: dayKey, timezone: deviceTimeZone, note: null };
}

/** A habit with a weekly target (older records): one check-in a day counts towards the week. */
export function isWeeklyTargetHabit(habit: Pick<HabitRecord, 'frequency'>): boolean {
  const frequency = habit.frequency;
  return frequency !== null && typeof frequency === 'object' && own(frequency, 'type') === 'weekly';
}

function habitTarget(habit: Pick<HabitRecord, 'targetCount'>): number {
  const target = habit.targetCount;
  return typeof target === 'number' && Number.isFinite(target) ? Math.max(1, Math.round(target)) : 1;
}

function checkinCount(checkin: Pick<HabitCheckinRecord, 'count'>): number {
  return typeof checkin.count === 'number' && Number.isFinite(checkin.count) ? checkin.count : 0;
}

/** The count a tap gives: today counts up to the target and then clears; a past day is done or not; null for a future day. */
export function nextCheckinCount(current: number, target: number, dayKey: string, today: string): number | null {
  if (dayKey > today) return null;
  if (dayKey === today) return current < target ? current + 1 : 0;
  return current > 0 ? 0 : target;
}

export interface ToggleHabitInput {
  habits: readonly HabitRecord[];
  checkins: readonly HabitCheckinRecord[];
  habitId: string;
  dayKey: string;
  /** The page's seven habit days; the last is today. */
  days: readonly Date[];
}

/** Taps a habit's day; answers whether a check-in was written. A count of 0 is written, not deleted. */
export async function toggleHabitDate(writes: EntityWrites, input: ToggleHabitInput): Promise<boolean> {
  // Archived habits can be toggled; tombstoned ones cannot.
  const habit = input.habits.find((h) => h.id === input.habitId && isLiveRecord(h));
  if (!habit || !isDayKey(input.dayKey)) return false;
  const last = input.days[input.days.length - 1];
  const today = localDateKey(last ?? new Date());
  const existing = input.checkins.find((c) => c.habitId === habit.id && c.checkinDate === input.dayKey && isLiveRecord(c));
  const target = isWeeklyTargetHabit(habit) ? 1 : habitTarget(habit);
  const count = nextCheckinCount(existing ? checkinCount(existing) : 0, target, input.dayKey, today);
  if (count === null) return false;
  const record = await habitCheckinRecord(habit, input.dayKey, existing);
  await writes.upsertEntity('habitCheckin', record.id, {
    habitId: record.habitId,
    checkinDate: record.checkinDate,
    timezone: record.timezone,
    note: record.note,
    count,
  });
  return true;
}

export interface HabitInput {
  /** Absent for a new habit. */
  id?: string;
  name: string;
  category?: string | null;
  colorHex: string | null;
  targetCount: number;
  reminderTime: string | null;
  schedule: HabitSchedule;
}

/** Saves a new or edited habit; answers its id. An empty name fails with the message text. */
export async function saveHabit(writes: EntityWrites, input: HabitInput, habits: readonly HabitRecord[]): Promise<string> {
  const name = input.name.trim();
  if (!name) throw new Error(translate('workspace.habitNameRequired'));
  const existing = input.id === undefined ? undefined : habits.find((h) => h.id === input.id && isLiveRecord(h));
  const fields: Partial<HabitRecord> = {
    name,
    colorHex: input.colorHex,
    frequency: writeHabitSchedule(input.schedule, existing?.frequency ?? null, input.category),
    targetCount: clampedInteger(input.targetCount, 1, MAX_HABIT_TARGET, 1),
    reminderTime: input.reminderTime || null,
  };
  if (existing) {
    await writes.upsertEntity('habit', existing.id, fields);
    return existing.id;
  }
  const id = crypto.randomUUID();
  await writes.upsertEntity('habit', id, { ...fields, icon: 'sparkles', sortOrder: nextSortOrder(habits), archivedAt: null });
  return id;
}

export function setHabitArchived(writes: EntityWrites, habitId: string, archived: boolean, now: Date = new Date()): Promise<unknown> {
  return writes.upsertEntity('habit', habitId, { archivedAt: archived ? now.toISOString() : null });
}

export function removeHabit(writes: EntityWrites, habitId: string): Promise<unknown> {
  return writes.deleteEntity('habit', habitId);
}

export interface HabitView {
  id: string;
  name: string;
  targetCount: number;
  reminderTime: string | null;
  icon: string;
  color: string;
  category: string;
  schedule: HabitSchedule;
  targetLabel: string;
  archived: boolean;
  streak: number;
  bestStreak: number;
  completedToday: boolean;
  weekHistory: boolean[];
  note: string;
}

function mondayKey(key: string): string {
  const day = dayKeyToDate(key);
  return day ? shiftDayKey(key, 1 - isoWeekday(day)) : key;
}

function liveCheckinsOf(checkins: readonly HabitCheckinRecord[], habitId: string): HabitCheckinRecord[] {
  return checkins.filter((c) => c.habitId === habitId && isLiveRecord(c) && isDayKey(c.checkinDate) && checkinCount(c) > 0);
}

/** The view of a habit over its check-ins; `days` are the page's last seven days, today last. */
export function buildHabitView(habit: HabitRecord, checkins: readonly HabitCheckinRecord[], days: readonly Date[]): HabitView {
  const weekly = isWeeklyTargetHabit(habit);
  const target = habitTarget(habit);
  const schedule = normalizeHabitSchedule(habit.frequency);
  const mine = liveCheckinsOf(checkins, habit.id);
  const periodOf = (key: string) => (weekly ? mondayKey(key) : key);
  const previousPeriod = (period: string) => shiftDayKey(period, weekly ? -7 : -1);

  const totals = new Map<string, number>();
  for (const c of mine) {
    const period = periodOf(c.checkinDate);
    totals.set(period, (totals.get(period) ?? 0) + checkinCount(c));
  }
  const today = localDateKey(days[days.length - 1] ?? new Date());
  const current = periodOf(today);

  let running = 0;
  let best = 0;
  let lastMet: string | null = null;
  // Periods after the current one (a check-in from a zone ahead, or from the server) count for
  // the best streak but cannot end the current one.
  let runningAtCurrent = 0;
  let lastMetAtCurrent: string | null = null;
  for (const period of [...totals.keys()].sort()) {
    if ((totals.get(period) ?? 0) < target) continue;
    running = lastMet !== null && lastMet === previousPeriod(period) ? running + 1 : 1;
    lastMet = period;
    best = Math.max(best, running);
    if (period <= current) {
      runningAtCurrent = running;
      lastMetAtCurrent = period;
    }
  }
  const streak = lastMetAtCurrent !== null && (lastMetAtCurrent === current || lastMetAtCurrent === previousPeriod(current)) ? runningAtCurrent : 0;
  const currentTotal = totals.get(current) ?? 0;
  const checkedDays = new Set(mine.map((c) => c.checkinDate));
  const category = habit.frequency && typeof habit.frequency === 'object' ? own(habit.frequency, 'category') : undefined;

  return {
    id: habit.id,
    name: textOf(habit.name),
    targetCount: target,
    reminderTime: habit.reminderTime,
    icon: textOf(habit.icon),
    color: habit.colorHex || DEFAULT_HABIT_COLOR,
    category: typeof category === 'string' ? category : translate('tasks.defaultHabitCategory'),
    schedule,
    targetLabel: describeHabitSchedule(schedule, target),
    archived: Boolean(habit.archivedAt),
    streak,
    bestStreak: best,
    completedToday: currentTotal >= target,
    weekHistory: days.map((d) => checkedDays.has(localDateKey(d))),
    note:
      target > 1 || weekly
        ? translate('tasks.habitProgress', {
            period: translate(weekly ? 'calendar.thisWeek' : 'calendar.today'),
            completed: currentTotal,
            target,
          })
        : '',
  };
}

/** A habit's check-ins with a count above 0, by day key. */
export function checkinsByDay(checkins: readonly HabitCheckinRecord[], habitId: string): Map<string, HabitCheckinRecord> {
  const out = new Map<string, HabitCheckinRecord>();
  for (const c of liveCheckinsOf(checkins, habitId)) out.set(c.checkinDate, c);
  return out;
}

export interface HabitMonthStats {
  prefix: string;
  monthDone: number;
  rate: number;
}

/** Check-in days of a month and their share of the month's elapsed calendar days. */
export function habitMonthStats(byDay: ReadonlyMap<string, unknown>, month: Date, today: Date): HabitMonthStats {
  const prefix = localDateKey(month).slice(0, 7);
  let monthDone = 0;
  for (const key of byDay.keys()) if (key.startsWith(`${prefix}-`)) monthDone += 1;
  const currentPrefix = localDateKey(today).slice(0, 7);
  let elapsed: number;
  if (prefix === currentPrefix) elapsed = today.getDate();
  else if (prefix > currentPrefix) elapsed = 0;
  else elapsed = daysInMonth(month.getFullYear(), month.getMonth() + 1);
  const rate = elapsed === 0 ? 0 : Math.min(100, Math.round((monthDone / elapsed) * 100));
  return { prefix, monthDone, rate };
}

/** The active habits the Today list shows. */
export function habitsForToday(habits: readonly HabitRecord[], today: Date): HabitRecord[] {
  return habits.filter((habit) => {
    if (!isLiveRecord(habit) || habit.archivedAt) return false;
    const schedule = normalizeHabitSchedule(habit.frequency);
    return schedule.showInToday && isHabitDueOn(schedule, today);
  });
}

/** Whether a day column of the habits page counts a habit: a check-in that day, or due that day. */
export function habitCountsOnDay(habit: HabitRecord, byDay: ReadonlyMap<string, unknown>, day: Date): boolean {
  return byDay.has(localDateKey(day)) || isHabitDueOn(normalizeHabitSchedule(habit.frequency), day);
}
