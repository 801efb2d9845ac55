// What the habits page and editor compute beyond the habit rules: a day's ring, the editor's
// weekday selection and the type that follows from it.

import type { HabitCheckinRecord } from '../../ground/entities';
import { isHabitDueOn, type HabitSchedule, type HabitScheduleType, type HabitView } from '../../domain/habits';
import { isLiveRecord } from '../../domain/entityWrites';

export type RingState = 'none' | 'pending' | 'partial' | 'done';

/** A habit's check-in days: day key -> check-in, for live check-ins counting above 0. */
export function checkinDaysOf(checkins: readonly HabitCheckinRecord[], habitId: string): Map<string, HabitCheckinRecord> {
  const out = new Map<string, HabitCheckinRecord>();
  for (const c of checkins) if (c.habitId === habitId && isLiveRecord(c) && (c.count ?? 0) > 0) out.set(c.checkinDate, c);
  return out;
}

/** Scheduled and completed counts of a day over the tab's habits. */
export function ringCounts(habits: readonly HabitView[], checkins: readonly HabitCheckinRecord[], dayKey: string): { scheduled: number; completed: number } {
  let scheduled = 0;
  let completed = 0;
  for (const habit of habits) {
    const done = checkinDaysOf(checkins, habit.id).has(dayKey);
    if (done || isHabitDueOn(habit.schedule, dayKey)) scheduled += 1;
    if (done) completed += 1;
  }
  return { scheduled, completed };
}

export function ringState(scheduled: number, completed: number): RingState {
  if (scheduled === 0) return 'none';
  if (completed >= scheduled) return 'done';
  return completed > 0 ? 'partial' : 'pending';
}

/** The weekdays (1 = Monday .. 7) a by-day schedule has selected. */
export function selectedWeekdays(schedule: Pick<HabitSchedule, 'type' | 'days'>): number[] {
  if (schedule.type === 'weekdays') return [1, 2, 3, 4, 5];
  if (schedule.type === 'weekends') return [6, 7];
  if (schedule.type === 'custom_days') return [...schedule.days].sort((a, b) => a - b);
  return [1, 2, 3, 4, 5, 6, 7];
}

/** The schedule after pressing a weekday: the type follows from the selection. */
export function toggleWeekday(schedule: HabitSchedule, day: number): HabitSchedule {
  const current = selectedWeekdays(schedule);
  const days = current.includes(day) ? current.filter((d) => d !== day) : [...current, day].sort((a, b) => a - b);
  const key = days.join(',');
  const type: HabitScheduleType = key === '1,2,3,4,5,6,7' ? 'daily' : key === '1,2,3,4,5' ? 'weekdays' : key === '6,7' ? 'weekends' : 'custom_days';
  return { ...schedule, type, days: type === 'custom_days' ? days : [] };
}

export type ScheduleKind = 'day' | 'week' | 'interval';

export function scheduleKind(type: HabitScheduleType): ScheduleKind {
  return type === 'weekly_count' ? 'week' : type === 'interval' ? 'interval' : 'day';
}

/** The schedule after choosing a kind; "day" takes the type its current selection gives. */
export function chooseScheduleKind(schedule: HabitSchedule, kind: ScheduleKind): HabitSchedule {
  if (kind === 'week') return { ...schedule, type: 'weekly_count', days: [] };
  if (kind === 'interval') return { ...schedule, type: 'interval', days: [] };
  if (scheduleKind(schedule.type) === 'day') return schedule;
  return { ...schedule, type: 'daily', days: [] };
}
