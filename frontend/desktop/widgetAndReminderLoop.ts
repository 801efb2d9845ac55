// The main window's widget and reminder loop: it watches the user's tasks and focus sessions,
// feeds the widget, arms one timer per reminder and answers "complete" and "snooze" from
// cards and notifications. The session services start it for each state of the sign-in gate and
// stop it before the next.

import type { FocusSessionRecord, TaskRecord } from '../ground/entities';
import { api } from '../data/apiClient';
import { liveEntityRecords, type LiveRecords } from '../data/liveQueries';
import { db } from '../data/localDatabase';
import { upsertEntity } from '../data/entityAccess';
import { useI18nStore } from '../i18n';
import {
  computeTaskReminders,
  deliverReminder,
  deliveryKey,
  reminderBodyWithTiming,
  scheduleReminders,
  taskReminderTiming,
  type ReminderOccurrence,
  type ReminderStyle,
} from './reminderSchedule';
import { notifyDesktopWidget, onDesktopTaskReminderAction, showDesktopTaskReminder, type TaskReminderAction, type UnlistenFn } from './shellBridge';
import { focusStatusOf, widgetFeedSignature } from './widgetFeed';

export const RECOMPUTE_INTERVAL_MS = 60000;
export const SNOOZE_MS = 900000;
const RUNTIME_SETTLE_MS = 50;

/** Where the loop reads and writes; the local database unless a test gives another. */
export interface RuntimeSource {
  workspaceKey(): string;
  readTasks(userId: string): Promise<TaskRecord[]>;
  readFocusSessions(userId: string): Promise<FocusSessionRecord[]>;
  readTask(userId: string, taskId: string): Promise<TaskRecord | undefined>;
  readReminderStyle(userId: string): Promise<ReminderStyle>;
  /** Calls back with every change of the user's tasks and focus sessions, the first at once. */
  watch(userId: string | null, onChange: () => void): () => void;
  completeTask(taskId: string, completedAt: string): Promise<unknown>;
}

/**
 * The tasks the loop can act on: open ones with a time (they may have reminders) and any dated
 * within a day of now (the widget's list of today, in whatever zone the device is).
 */
export function runtimeTasks(tasks: readonly TaskRecord[], now: number): TaskRecord[] {
  return tasks.filter((task) => {
    const when = task.dueAt || task.startAt;
    if (!when || task.deletedAt) return false;
    if (task.status === 'todo') return true;
    return Math.abs(Date.parse(when) - now) <= 36 * 3600000;
  });
}

export function localRuntimeSource(): RuntimeSource {
  // The watched lists are the ones the views share; the loop reads what they hold instead of
  // reading the tables again after each change.
  let watched: { userId: string; tasks: LiveRecords<TaskRecord>; sessions: LiveRecords<FocusSessionRecord> } | null = null;
  const held = <T>(userId: string, pick: (w: NonNullable<typeof watched>) => LiveRecords<T>): readonly T[] | null =>
    watched && watched.userId === userId ? pick(watched).current() : null;
  return {
    workspaceKey: () => api.getWorkspaceKey(),
    readTasks: async (userId) => runtimeTasks(held(userId, (w) => w.tasks) ?? (await db.tasks.where('userId').equals(userId).toArray()), Date.now()),
    readFocusSessions: async (userId) => [...(held(userId, (w) => w.sessions) ?? (await db.focusSessions.where('userId').equals(userId).toArray()))],
    readTask: (_userId, taskId) => db.tasks.get(taskId),
    readReminderStyle: async (userId) => ((await db.userPreferences.get(userId))?.reminderStyle === 'toast' ? 'toast' : 'card'),
    watch: (userId, onChange) => {
      if (!userId) {
        onChange();
        return () => undefined;
      }
      const own = { userId, tasks: liveEntityRecords(db, 'task', userId), sessions: liveEntityRecords(db, 'focusSession', userId) };
      watched = own;
      let subscribed = false;
      // A burst of writes (an edit and its acknowledgement, a page of a pull) is taken in once.
      let soon: ReturnType<typeof setTimeout> | undefined;
      const changed = (): void => {
        if (!subscribed || !own.tasks.current() || !own.sessions.current() || soon !== undefined) return;
        soon = setTimeout(() => {
          soon = undefined;
          onChange();
        }, RUNTIME_SETTLE_MS);
      };
      const stops = [own.tasks.subscribe(changed), own.sessions.subscribe(changed)];
      subscribed = true;
      changed();
      return () => {
        clearTimeout(soon);
        for (const stop of stops) stop();
        if (watched === own) watched = null;
      };
    },
    completeTask: (taskId, completedAt) => upsertEntity('task', taskId, { status: 'completed', completedAt }),
  };
}

// A task record that did not change keeps its occurrence objects, so most are the same object.
function sameOccurrences(a: readonly ReminderOccurrence[], b: readonly ReminderOccurrence[]): boolean {
  return a.length === b.length && a.every((x, i) => x === b[i] || JSON.stringify(x) === JSON.stringify(b[i]));
}

/** Starts the loop for the user (none: signed out); -> its stop function. */
export function startWidgetAndReminderLoop(userId: string | null | undefined, source: RuntimeSource = localRuntimeSource()): () => void {
  const user = userId || null;
  const workspace = source.workspaceKey();
  let active = true;
  let chain: Promise<void> = Promise.resolve();
  let cancelTimers: (() => void) | null = null;
  let armedStyle: ReminderStyle | null = null;
  let armed: ReminderOccurrence[] = [];
  let lastFeed = '';
  const delivered = new Map<string, number>();
  const snoozes = new Map<string, ReturnType<typeof setTimeout>>();
  const current = (): boolean => active && source.workspaceKey() === workspace;

  const qualifies = (task: TaskRecord | undefined): task is TaskRecord =>
    !!task && current() && task.userId === user && !task.deletedAt && task.status === 'todo';

  const deliverOnce = (occurrence: ReminderOccurrence, style: ReminderStyle): Promise<void> => {
    const key = deliveryKey(occurrence);
    if (delivered.has(key) || !current()) return Promise.resolve();
    delivered.set(key, occurrence.at);
    return deliverReminder(occurrence, style);
  };

  const recompute = async (): Promise<void> => {
    if (!current()) return;
    const tasks = user ? (await source.readTasks(user)).filter((task) => !task.deletedAt) : [];
    const sessions = user ? await source.readFocusSessions(user) : [];
    if (!current()) return;
    // A feed that fails (a widget the user closed) is retried next time; the reminders are
    // worked out all the same, so that no new reminder waits on the widget.
    try {
      const status = focusStatusOf(sessions);
      const signature = widgetFeedSignature(tasks, status);
      if (signature !== lastFeed) {
        await notifyDesktopWidget(status);
        lastFeed = signature;
      }
    } catch (error) {
      console.error('Tovimar widget or reminder update failed', error);
    }
    if (!current()) return;
    const list = computeTaskReminders(tasks, Date.now());
    const style: ReminderStyle = user ? await source.readReminderStyle(user) : 'card';
    if (!current()) return;
    if (style === armedStyle && sameOccurrences(list, armed)) return;
    cancelTimers?.();
    // An armed reminder that fell due but whose timer had not run yet when this list was read
    // is delivered now, instead of being dropped with its cancelled timer.
    const now = Date.now();
    const open = new Set(tasks.filter((task) => task.status === 'todo').map((task) => task.id));
    for (const occurrence of armed) {
      if (occurrence.at <= now && open.has(occurrence.taskId)) {
        deliverOnce(occurrence, style).catch((error: unknown) => console.error('Tovimar reminder delivery failed', error));
      }
    }
    for (const [key, at] of delivered) if (at < now - 86400000) delivered.delete(key);
    armed = list;
    armedStyle = style;
    cancelTimers = scheduleReminders(list, (occurrence) => deliverOnce(occurrence, style));
  };

  const trigger = (): void => {
    chain = chain.then(recompute).catch((error: unknown) => console.error('Tovimar widget or reminder update failed', error));
  };

  const onAction = async ({ taskId, action }: TaskReminderAction): Promise<void> => {
    const pending = snoozes.get(taskId);
    if (pending !== undefined) clearTimeout(pending);
    snoozes.delete(taskId);
    if (!user || !current()) return;
    if (action === 'complete') {
      const task = await source.readTask(user, taskId);
      if (qualifies(task)) await source.completeTask(taskId, new Date().toISOString());
    } else if (action === 'snooze') {
      const timer = setTimeout(() => {
        snoozes.delete(taskId);
        void (async () => {
          const task = await source.readTask(user, taskId);
          if (!qualifies(task)) return;
          await showDesktopTaskReminder(taskId, task.title, reminderBodyWithTiming(taskReminderTiming(task), task.content ?? ''));
        })().catch((error: unknown) => console.error('Tovimar reminder action failed', error));
      }, SNOOZE_MS);
      snoozes.set(taskId, timer);
    }
  };

  const stopWatching = source.watch(user, trigger);
  const interval = setInterval(trigger, RECOMPUTE_INTERVAL_MS);
  const stopLocale = useI18nStore.subscribe((state, previous) => {
    if (state.locale !== previous.locale) trigger();
  });
  let actionListener: Promise<UnlistenFn | null> = Promise.resolve(null);
  if (user) {
    actionListener = onDesktopTaskReminderAction((payload) => {
      onAction(payload).catch((error: unknown) => console.error('Tovimar reminder action failed', error));
    }).catch((error: unknown) => {
      console.error('Tovimar reminder action failed', error);
      return null;
    });
  }

  return () => {
    if (!active) return;
    active = false;
    clearInterval(interval);
    cancelTimers?.();
    cancelTimers = null;
    for (const timer of snoozes.values()) clearTimeout(timer);
    snoozes.clear();
    stopWatching();
    stopLocale();
    void actionListener.then((unlisten) => unlisten?.());
  };
}
