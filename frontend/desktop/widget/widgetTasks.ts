// The widget's rules: today's list and the focus status texts it accepts from the main window.

import type { TaskRecord } from '../../ground/entities';
import { taskDateKey } from '../../domain/dayKeys';

export type WidgetFocusStatus = 'running' | 'paused' | 'idle';

const statusTexts: Readonly<Record<string, WidgetFocusStatus>> = {
  running: 'running',
  专注中: 'running',
  Focusing: 'running',
  paused: 'paused',
  专注已暂停: 'paused',
  'Focus paused': 'paused',
  idle: 'idle',
  暂无专注: 'idle',
  'No active focus session': 'idle',
};

/** The status a widget-update text names, or null for a text it does not know. */
export function normalizeFocusStatus(text: unknown): WidgetFocusStatus | null {
  return typeof text === 'string' && Object.hasOwn(statusTexts, text) ? (statusTexts[text] ?? null) : null;
}

/** The tasks of a day (all-day ones in their own zone), open first, then by sort order and creation. */
export function todayTasks(tasks: readonly TaskRecord[], today: string): TaskRecord[] {
  return tasks
    .filter((task) => task.status !== 'abandoned' && taskDateKey(task) === today)
    .sort((a, b) => {
      const done = Number(a.status === 'completed') - Number(b.status === 'completed');
      if (done !== 0) return done;
      if (a.sortOrder !== b.sortOrder) return (a.sortOrder ?? 0) - (b.sortOrder ?? 0);
      return a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0;
    });
}
