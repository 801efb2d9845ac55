// View state rules of the calendar page: the views, paging steps, visible days, and the cells of
// the month, multi-week and year grids.

import { calendarDay, calendarDayIndex, daysInMonth, weekStart, type CalendarDay } from '../../domain/dayKeys';
import type { MessageKey } from '../../i18n';
import type { CalendarBlock } from './calendarBlocks';

export type CalendarViewMode = 'year' | 'month' | 'multiWeek' | 'week' | 'multiDay' | 'day' | 'agenda' | 'timeline';

export interface ViewModeEntry {
  id: CalendarViewMode;
  label: MessageKey;
  short: MessageKey;
}

export const calendarViewModes: readonly ViewModeEntry[] = Object.freeze([
  { id: 'year', label: 'calendar.yearView', short: 'calendar.year' },
  { id: 'month', label: 'calendar.monthView', short: 'calendar.month' },
  { id: 'multiWeek', label: 'calendar.multiWeekView', short: 'calendar.multiWeek' },
  { id: 'week', label: 'calendar.weekView', short: 'calendar.week' },
  { id: 'multiDay', label: 'calendar.multiDayView', short: 'calendar.multiDay' },
  { id: 'day', label: 'calendar.dayView', short: 'calendar.day' },
  { id: 'agenda', label: 'calendar.agendaView', short: 'calendar.agenda' },
  { id: 'timeline', label: 'calendar.timeline', short: 'calendar.timeline' },
]);

export function isHourGridView(view: CalendarViewMode): boolean {
  return view === 'week' || view === 'multiDay' || view === 'day';
}

/** Date of a calendar day index (local midnight). */
export function dateOfDay(dayIndex: number): Date {
  return calendarDay(dayIndex, new Date(0)).dateObj;
}

function firstOfMonth(year: number, month0: number): number {
  return calendarDayIndex(new Date(year, month0, 1));
}

export interface PageSettings {
  dayCount: number;
  weeks: number;
}

/** The anchor after one page step in a direction (+1 forward, -1 back). */
export function pageAnchor(view: CalendarViewMode, anchor: number, direction: 1 | -1, settings: PageSettings): number {
  const date = dateOfDay(anchor);
  switch (view) {
    case 'month':
      return firstOfMonth(date.getFullYear(), date.getMonth() + direction);
    case 'year':
      return firstOfMonth(date.getFullYear() + direction, date.getMonth());
    case 'multiWeek':
      return anchor + 7 * settings.weeks * direction;
    case 'multiDay':
      return anchor + settings.dayCount * direction;
    case 'day':
      return anchor + direction;
    default:
      return anchor + 7 * direction;
  }
}

/** Day indexes shown by an hour-grid view. */
export function visibleDayIndexes(view: CalendarViewMode, anchor: number, dayCount: number): number[] {
  if (view === 'week') return Array.from({ length: 7 }, (_, i) => weekStart(anchor) + i);
  if (view === 'multiDay') return Array.from({ length: dayCount }, (_, i) => anchor + i);
  return [anchor];
}

/** Largest day count of the multi-day view. */
export function dayCountLimit(isMobile: boolean): number {
  return isMobile ? 7 : 14;
}

/** Day count after the field is left: the typed number (or the old count), rounded and clamped. */
export function committedDayCount(text: string, current: number, limit: number): number {
  const typed = Number.parseInt(text, 10);
  const value = Number.isFinite(typed) ? typed : current;
  return Math.min(limit, Math.max(2, Math.round(value)));
}

/** The digits kept while typing in the day-count field and the count they apply at once, if any. */
export function typedDayCount(text: string, limit: number): { text: string; apply: number | null } {
  const digits = text.replace(/\D/g, '').slice(0, 2);
  const value = Number.parseInt(digits, 10);
  return { text: digits, apply: Number.isFinite(value) && value >= 2 && value <= limit ? value : null };
}

export interface MonthEvent {
  id: string;
  title: string;
  color: string;
  completed: boolean;
}

export interface MonthCell extends CalendarDay {
  dayNum: number;
  isCurrentMonth: boolean;
  events: MonthEvent[];
}

function eventsOf(blocks: readonly CalendarBlock[] | undefined): MonthEvent[] {
  return (blocks ?? []).map((block) => ({ id: block.task.id, title: block.task.title, color: block.color, completed: block.task.status === 'completed' }));
}

/** Cells of the month grid (whole weeks around the anchor's month) or of the multi-week grid. */
export function monthCells(view: 'month' | 'multiWeek', anchor: number, weeks: number, now: Date, byDay: ReadonlyMap<number, readonly CalendarBlock[]>): MonthCell[] {
  const date = dateOfDay(anchor);
  let first: number;
  let count: number;
  if (view === 'multiWeek') {
    first = weekStart(anchor);
    count = weeks * 7;
  } else {
    const monthStart = firstOfMonth(date.getFullYear(), date.getMonth());
    first = weekStart(monthStart);
    const last = monthStart + daysInMonth(date.getFullYear(), date.getMonth() + 1) - 1;
    count = weekStart(last) + 7 - first;
  }
  const cells: MonthCell[] = [];
  for (let i = 0; i < count; i += 1) {
    const day = calendarDay(first + i, now);
    cells.push({
      ...day,
      dayNum: day.dateNum,
      isCurrentMonth: view === 'multiWeek' || (day.year === date.getFullYear() && day.month === date.getMonth() + 1),
      events: eventsOf(byDay.get(first + i)),
    });
  }
  return cells;
}

export interface YearCell {
  dayIndex: number;
  dayNum: number;
  inMonth: boolean;
  isToday: boolean;
  density: 0 | 1 | 2;
}

export interface YearMonth {
  monthIndex: number;
  name: string;
  cells: YearCell[];
}

/** The twelve small months of a year, 42 cells each, days shaded by their block count. */
export function yearMonths(year: number, now: Date, byDay: ReadonlyMap<number, readonly CalendarBlock[]>, monthName: (date: Date) => string): YearMonth[] {
  const today = calendarDayIndex(now);
  return Array.from({ length: 12 }, (_, monthIndex) => {
    const firstDate = new Date(year, monthIndex, 1);
    const first = calendarDayIndex(firstDate);
    const lead = (firstDate.getDay() + 6) % 7;
    const length = daysInMonth(year, monthIndex + 1);
    const cells: YearCell[] = [];
    for (let i = 0; i < 42; i += 1) {
      const dayIndex = first - lead + i;
      const inMonth = dayIndex >= first && dayIndex < first + length;
      const count = inMonth ? (byDay.get(dayIndex)?.length ?? 0) : 0;
      cells.push({ dayIndex, dayNum: dateOfDay(dayIndex).getDate(), inMonth, isToday: inMonth && dayIndex === today, density: Math.min(2, count) as 0 | 1 | 2 });
    }
    return { monthIndex, name: monthName(firstDate), cells };
  });
}
