// What the main window tells the desktop widget: the focus status and a signature of today's
// tasks, so that the widget hears of a change only when one happened.

import type { FocusSessionRecord, TaskRecord } from '../ground/entities';
import { zonedDayKey } from '../domain/dayKeys';
import { translate } from '../i18n';

export type FocusStatusText = 'running' | 'paused' | 'idle';

type FeedSession = Pick<FocusSessionRecord, 'status' | 'startedAt'> & { deletedAt?: string | null };
type FeedTask = Pick<TaskRecord, 'id' | 'title' | 'status' | 'version' | 'sortOrder' | 'dueAt' | 'startAt'>;

/** The newest running or paused session decides; "idle" without one. */
export function focusStatusOf(sessions: readonly FeedSession[]): FocusStatusText {
  let newest: FeedSession | null = null;
  for (const s of sessions) {
    if (s.deletedAt || (s.status !== 'running' && s.status !== 'paused')) continue;
    if (!newest || s.startedAt > newest.startedAt) newest = s;
  }
  return newest ? (newest.status as 'running' | 'paused') : 'idle';
}

// The day of each task record: the main window asks after every change of any task.
const taskDays = new WeakMap<FeedTask, string>();

const labelKeys = { running: 'runtime.focusRunning', paused: 'runtime.focusPaused', idle: 'runtime.focusIdle' } as const;

/** The signature of today's tasks (device zone), the focus status and its label in the current locale. */
export function widgetFeedSignature(tasks: readonly FeedTask[], status: FocusStatusText, now: Date = new Date()): string {
  const today = zonedDayKey(now);
  const dayOf = (task: FeedTask): string => {
    let day = taskDays.get(task);
    if (day === undefined) {
      const when = task.dueAt || task.startAt;
      const time = when ? Date.parse(when) : Number.NaN;
      day = Number.isFinite(time) ? zonedDayKey(time) : '';
      taskDays.set(task, day);
    }
    return day;
  };
  const items = tasks
    .filter((task) => task.status !== 'abandoned' && dayOf(task) === today)
    .map((task, index) => ({ task, index }))
    .sort((a, b) => {
      const done = Number(a.task.status === 'completed') - Number(b.task.status === 'completed');
      if (done !== 0) return done;
      const order = (a.task.sortOrder ?? 0) - (b.task.sortOrder ?? 0);
      return order !== 0 ? order : a.index - b.index;
    })
    .map(({ task }) => ({ id: task.id, title: task.title, completed: task.status === 'completed', version: task.version }));
  return JSON.stringify([items, status, translate(labelKeys[status])]);
}
