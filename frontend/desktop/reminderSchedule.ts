// Task reminders of the desktop: which reminders a task has, the timers that wait for them,
// their delivery as a card or a native notification, and the texts that name their time.

import type { TaskRecord } from '../ground/entities';
import { dayNumber, deviceTimeZone, zonedDayKey } from '../domain/dayKeys';
import { decodeReminderOffsets } from '../domain/taskTiming';
import { formatDate, translate } from '../i18n';
import {
  showDesktopReminderCard,
  showDesktopTaskReminder,
  type ReminderCardOutcome,
  type ReminderCardPayload,
  type ReminderTiming,
} from './shellBridge';
import { setReminderWarning } from './reminderWarning';

export type ReminderStyle = 'card' | 'toast';

export interface ReminderOccurrence {
  id: string;
  taskId: string;
  title: string;
  body: string;
  at: number;
  version: number;
  persistent: boolean;
  timing: ReminderTiming;
}

/** The longest delay the page's timers accept. */
export const MAX_TIMER_DELAY_MS = 2147483647;

type TimingTask = Pick<TaskRecord, 'startAt' | 'dueAt' | 'endAt' | 'isAllDay' | 'timezone'>;
type ReminderTask = TimingTask &
  Pick<TaskRecord, 'id' | 'title' | 'content' | 'status' | 'version' | 'reminderOffsets'> & { deletedAt?: string | null };

/** The task's timing: start = startAt, else dueAt; none without either. */
export function taskReminderTiming(task: TimingTask): ReminderTiming | null {
  const startAt = task.startAt || task.dueAt;
  if (!startAt) return null;
  const isAllDay = task.isAllDay === true;
  return {
    startAt,
    endAt: task.endAt || (task.startAt ? task.dueAt || null : null),
    isAllDay,
    timezone: isAllDay ? task.timezone || null : null,
  };
}

/** Every future reminder of the open tasks: tasks in order, offsets ascending, the end last. */
export function computeTaskReminders(tasks: readonly ReminderTask[], now: number): ReminderOccurrence[] {
  const out: ReminderOccurrence[] = [];
  for (const task of tasks) {
    if (task.deletedAt || task.status !== 'todo') continue;
    for (const occurrence of taskOccurrences(task)) if (occurrence.at > now) out.push(occurrence);
  }
  return out;
}

// The loop asks again after every change of any task; a record object that did not change
// keeps its reminders.
const occurrencesOf = new WeakMap<ReminderTask, readonly ReminderOccurrence[]>();

/** Every reminder of a task, past ones too. */
function taskOccurrences(task: ReminderTask): readonly ReminderOccurrence[] {
  const known = occurrencesOf.get(task);
  if (known) return known;
  const timing = taskReminderTiming(task);
  let found: ReminderOccurrence[] = [];
  if (timing) {
    const start = Date.parse(timing.startAt);
    const decoded = decodeReminderOffsets(task.reminderOffsets);
    const offsets = [...decoded.offsets].sort((a, b) => a - b);
    const used = offsets.length > 0 || decoded.atEnd ? offsets : timing.isAllDay ? [] : [0];
    const base = {
      taskId: task.id,
      title: task.title,
      body: task.content ?? '',
      version: task.version,
      persistent: decoded.persistent,
      timing,
    };
    found = used.map((offset) => ({ ...base, id: `${task.id}:${offset}`, at: start - offset * 60000 }));
    if (decoded.atEnd) {
      const end = timing.endAt ? Date.parse(timing.endAt) : start;
      found.push({ ...base, id: `${task.id}:end`, at: end });
    }
    found = found.filter((occurrence) => Number.isFinite(occurrence.at));
  }
  occurrencesOf.set(task, found);
  return found;
}

/** The key of one delivery, also the card's id: the occurrence id and its instant. */
export function deliveryKey(occurrence: Pick<ReminderOccurrence, 'id' | 'at'>): string {
  return `${occurrence.id}:${occurrence.at}`;
}

/** Arms one timer per occurrence (waits beyond the timer limit in chunks); -> cancel all. */
export function scheduleReminders(
  list: readonly ReminderOccurrence[],
  deliver: (occurrence: ReminderOccurrence) => Promise<void>,
): () => void {
  const timers = new Set<ReturnType<typeof setTimeout>>();
  let cancelled = false;
  const arm = (occurrence: ReminderOccurrence): void => {
    if (cancelled) return;
    const remaining = occurrence.at - Date.now();
    if (remaining > 0) {
      const timer = setTimeout(() => {
        timers.delete(timer);
        arm(occurrence);
      }, Math.min(remaining, MAX_TIMER_DELAY_MS));
      timers.add(timer);
      return;
    }
    deliver(occurrence).catch((error: unknown) => console.error('Tovimar reminder delivery failed', error));
  };
  for (const occurrence of list) arm(occurrence);
  return () => {
    cancelled = true;
    for (const timer of timers) clearTimeout(timer);
    timers.clear();
  };
}

function isAccepted(answer: unknown): boolean {
  return typeof answer === 'object' && answer !== null && (answer as ReminderCardOutcome).fallback === false;
}

/** Delivers one due reminder by the style: a native notification, or a card with its fallbacks. */
export async function deliverReminder(occurrence: ReminderOccurrence, style: ReminderStyle, now: number = Date.now()): Promise<void> {
  const body = reminderBodyWithTiming(occurrence.timing, occurrence.body, now);
  if (style === 'toast') {
    await showDesktopTaskReminder(occurrence.taskId, occurrence.title, body);
    return;
  }
  const payload: ReminderCardPayload = {
    id: deliveryKey(occurrence),
    taskId: occurrence.taskId,
    title: occurrence.title,
    body: occurrence.body,
    dueAt: new Date(occurrence.at).toISOString(),
    timing: occurrence.timing,
  };
  const first: unknown = await showDesktopReminderCard(payload).catch((error: unknown) => ({
    fallback: true,
    reason: error instanceof Error ? error.message : String(error),
  }));
  if (isAccepted(first)) {
    setReminderWarning(null);
    return;
  }
  let second: unknown;
  try {
    second = await showDesktopReminderCard(payload, body);
  } catch (error) {
    // The shell refused the call itself (a window that exists but cannot show the card), so
    // it showed no notification either: the reminder still reaches the user.
    second = { fallback: true, reason: error instanceof Error ? error.message : String(error) };
    await showDesktopTaskReminder(occurrence.taskId, occurrence.title, body).catch((notifyError: unknown) =>
      console.error('Tovimar reminder delivery failed', notifyError),
    );
  }
  if (isAccepted(second)) {
    setReminderWarning(null);
    return;
  }
  const given = (second as { reason?: unknown } | null)?.reason;
  const reason = typeof given === 'string' && given ? given : translate('views.reminder.nativeWindowFailed');
  console.warn('Tovimar self-drawn reminder window unavailable:', reason);
  setReminderWarning(reason);
}

// ---- texts ----

const BARE_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;
const DAY_MS = 86400000;

/** The calendar day of an instant in a zone (local when none or unknown), as a UTC midnight. */
function dayStamp(instant: number, zone: string | null): number {
  return dayNumber(zonedDayKey(instant, zone ?? deviceTimeZone)) * DAY_MS;
}

function dayLabel(instant: number, zone: string | null, now: number): string {
  const days = Math.round((dayStamp(instant, zone) - dayStamp(now, zone)) / DAY_MS);
  if (days === 0) return translate('views.common.today');
  if (days === 1) return translate('views.common.tomorrow');
  if (days === -1) return translate('views.common.yesterday');
  return formatDate(dayStamp(instant, zone), { month: 'short', day: 'numeric', timeZone: 'UTC' });
}

function clock(instant: number): string {
  const d = new Date(instant);
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
}

/** The line that names a reminder's time: "Today, 14:00 - 15:00", "Tomorrow, all day". */
export function formatReminderTiming(timing: ReminderTiming, now: number = Date.now()): string {
  const bare = timing.isAllDay ? BARE_DATE.exec(timing.startAt) : null;
  const start = bare ? new Date(Number(bare[1]), Number(bare[2]) - 1, Number(bare[3])).getTime() : Date.parse(timing.startAt);
  if (!Number.isFinite(start)) return '';
  const zone = timing.timezone ?? null;
  if (timing.isAllDay) return translate('views.reminder.allDay', { date: dayLabel(start, bare ? null : zone, now) });
  let text = `${dayLabel(start, zone, now)}, ${clock(start)}`;
  const end = timing.endAt ? Date.parse(timing.endAt) : Number.NaN;
  if (Number.isFinite(end) && end > start) {
    const otherDay = dayStamp(end, null) !== dayStamp(start, null);
    text += ` - ${otherDay ? `${dayLabel(end, zone, now)} ` : ''}${clock(end)}`;
  }
  return text;
}

/** The notification body: the timing line and the notes, empty parts left out. */
export function reminderBodyWithTiming(timing: ReminderTiming | null, body: string, now: number = Date.now()): string {
  return [timing ? formatReminderTiming(timing, now) : '', body].filter((part) => part !== '').join('\n');
}
