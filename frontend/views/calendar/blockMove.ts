// The task fields written when a block is dropped in a new place or resized on the hour grid.

import type { TaskRecord } from '../../ground/entities';
import { deviceTimeZone } from '../../domain/dayKeys';
import { sameInstant } from '../../domain/entityWrites';
import { DAY_MINUTES, localInstantAt, type DragRange } from './timeAxis';

export type BlockMoveFields = Pick<TaskRecord, 'startAt' | 'endAt' | 'isAllDay' | 'timezone'> & { dueAt?: TaskRecord['dueAt'] };

export interface BlockMoveInput {
  task: Pick<TaskRecord, 'startAt' | 'endAt' | 'dueAt'>;
  mode: 'move' | 'end';
  /** The range at the start of the drag and the dropped one; `day` is a column. */
  origin: DragRange;
  next: DragRange;
  /** Local date ("YYYY-MM-DD") of each visible column. */
  dates: readonly string[];
  /** Whether the dragged piece continues from the day before (it does not own the task's start). */
  continuesBefore?: boolean;
  zone?: string;
}

/**
 * Fields of a moved or resized block. A move keeps the wall-clock time it was dropped at: the new
 * start is the old start's local time plus whole days and minutes (so a move across a daylight
 * saving change lands where the user let go), and the end keeps the old duration. A resize
 * changes only the end; the start stays unless the task had no time block yet.
 */
export function blockMoveFields(input: BlockMoveInput): BlockMoveFields | null {
  const { task, origin, next, dates } = input;
  const zone = input.zone ?? deviceTimeZone;
  const start = task.startAt ? new Date(task.startAt) : null;
  const end = task.endAt ? new Date(task.endAt) : null;
  const hasBlock = start !== null && end !== null && Number.isFinite(start.getTime()) && Number.isFinite(end.getTime());
  const sameLength = next.end - next.start === origin.end - origin.start && (next.endDay ?? next.day) - next.day === (origin.endDay ?? origin.day) - origin.day;
  const dueFollowsStart = sameInstant(task.dueAt ?? null, task.startAt ?? null);

  if (hasBlock && input.mode === 'move' && sameLength) {
    const shiftDays = next.day - origin.day;
    const shiftMinutes = next.start - origin.start;
    const moved = new Date(start.getFullYear(), start.getMonth(), start.getDate() + shiftDays, start.getHours(), start.getMinutes() + shiftMinutes, start.getSeconds(), start.getMilliseconds());
    const startAt = moved.toISOString();
    const endAt = new Date(moved.getTime() + (end.getTime() - start.getTime())).toISOString();
    return { startAt, endAt, isAllDay: false, timezone: zone, ...(dueFollowsStart ? { dueAt: startAt } : {}) };
  }

  const startDate = dates[next.day];
  const endDate = dates[next.endDay ?? next.day];
  if (!startDate || !endDate) return null;
  const endAt = localInstantAt(endDate, Math.min(next.end, DAY_MINUTES));
  if (hasBlock && input.mode === 'end') {
    // A piece that continues from an earlier day only owns the task's end.
    if (input.continuesBefore || next.start === origin.start) {
      if (Date.parse(endAt) <= start.getTime()) return null;
      return { startAt: task.startAt!, endAt, isAllDay: false, timezone: zone };
    }
  }
  const startAt = localInstantAt(startDate, next.start);
  return { startAt, endAt, isAllDay: false, timezone: zone, ...(!task.startAt || dueFollowsStart ? { dueAt: startAt } : {}) };
}
