// Which tasks the tasks page shows and in which sections, and the quick-add composer's
// effective timing: pure functions over task views.

import { shiftDayKey } from '../../domain/dayKeys';
import { applyTaskFilter, searchViews, splitOpenDone, splitOverdue, type TaskFilter } from '../../domain/filters';
import type { QuickAddResult } from '../../domain/quickAdd';
import type { TaskView } from '../../domain/taskRules';
import { emptyTimingDraft, withDefaultReminders, type TaskTimingDraft } from '../../domain/taskTiming';

export interface ViewScope {
  activeList: string;
  activeFilterId?: string;
  activeTagLabel?: string;
  scopedProjectIds?: ReadonlySet<string> | readonly string[];
  filter: TaskFilter;
  today: string;
}

const isOpen = (view: Pick<TaskView, 'completed' | 'status'>): boolean => !view.completed && view.status !== 'abandoned';

/** The tasks of the page's list, in their given order. */
export function tasksOfView<V extends TaskView>(tasks: readonly V[], scope: ViewScope): V[] {
  const { today } = scope;
  if (scope.activeTagLabel) return tasks.filter((task) => task.tags.includes(scope.activeTagLabel as string));
  switch (scope.activeList) {
    case 'inbox':
      return tasks.filter((task) => task.listId === 'inbox');
    case 'today':
      return tasks.filter((task) => task.dueDate === today || (isOpen(task) && task.dueDate !== '' && task.dueDate < today));
    case 'next7': {
      const end = shiftDayKey(today, 6);
      return tasks.filter((task) => task.dueDate !== '' && task.dueDate >= today && task.dueDate <= end);
    }
    case 'abandoned':
      return tasks.filter((task) => task.status === 'abandoned');
    case 'filter':
      if (scope.activeFilterId) return [...tasks];
      return applyTaskFilter(tasks, scope.filter, { today, tomorrow: shiftDayKey(today, 1), weekEnd: shiftDayKey(today, 6) });
    default: {
      const ids = scope.scopedProjectIds ? new Set(scope.scopedProjectIds) : new Set([scope.activeList]);
      return tasks.filter((task) => ids.has(task.listId));
    }
  }
}

export interface TaskSections<V> {
  overdue: V[];
  open: V[];
  done: V[];
  completedCount: number;
  abandonedCount: number;
}

/** The view (after search) split into overdue (only on Today), open and done. */
export function taskSections<V extends TaskView>(view: readonly V[], search: string, isToday: boolean, today: string): TaskSections<V> {
  const found = searchViews(view, search);
  const { open, done } = splitOpenDone(found);
  const split = isToday ? splitOverdue(open, today) : { overdue: [], today: open };
  const abandonedCount = done.filter((task) => task.status === 'abandoned').length;
  return { overdue: split.overdue, open: split.today, done, completedCount: done.length - abandonedCount, abandonedCount };
}

/** The composer's timing before recognition: the chosen one, else today's date with default reminders on Today, else none. */
export function composerTiming(chosen: TaskTimingDraft | null, activeList: string, today: string): TaskTimingDraft {
  if (chosen) return chosen;
  if (activeList === 'today') return withDefaultReminders({ ...emptyTimingDraft, reminderOffsets: [], date: today });
  return { ...emptyTimingDraft, reminderOffsets: [] };
}

/** The composer's timing with the recognised date, start time and repeat rule laid over it; reminders stay. */
export function effectiveTiming(base: TaskTimingDraft, detected: QuickAddResult | null): TaskTimingDraft {
  if (!detected) return base;
  return {
    ...base,
    date: detected.date ?? base.date,
    startTime: detected.startTime ?? base.startTime,
    rrule: detected.rrule ?? base.rrule,
  };
}

/** The schedule a quick-add request carries, with the default reminders when it has none. */
export function requestedTiming(schedule: TaskTimingDraft): TaskTimingDraft {
  return Array.isArray(schedule.reminderOffsets) && schedule.reminderOffsets.length > 0 ? schedule : withDefaultReminders(schedule);
}

/** Rows the page draws in its first frame after a change of list; the rest follow frame by frame. */
export const FIRST_ROWS = 60;
/** Rows added in each following frame. */
export const MORE_ROWS = 120;

/**
 * The first `count` rows of the sections in the order the page shows them (overdue, open,
 * done), and how many rows there are in all.
 */
export function firstRows<V>(sections: Pick<TaskSections<V>, 'overdue' | 'open' | 'done'>, count: number): { overdue: V[]; open: V[]; done: V[]; total: number } {
  let left = Math.max(0, count);
  const take = (list: V[]): V[] => {
    const part = list.length <= left ? list : list.slice(0, left);
    left -= part.length;
    return part;
  };
  const overdue = take(sections.overdue);
  const open = take(sections.open);
  const done = take(sections.done);
  return { overdue, open, done, total: sections.overdue.length + sections.open.length + sections.done.length };
}
