// Task timing: the date editor's draft and the task fields it becomes, reminder offsets with
// their two sentinels, the texts that summarise them, and the rollover of overdue tasks.

import type { TaskRecord } from '../ground/entities';
import { formatDate, translate, type MessageKey } from '../i18n';
import {
  canonicalTimeZone,
  dayKeyToDate,
  dayNumber,
  deviceTimeZone,
  formatZonedDateTime,
  isDayKey,
  localDateTimeToIso,
  shiftDayKey,
  taskDateKey,
  taskZone,
  todayKey,
  zonedWallTimeNear,
} from './dayKeys';
import { isLiveRecord, sameInstant, type EntityWrites } from './entityWrites';

/** Also remind at the task's end. */
export const endReminderOffset = 9999002;
/** Marks every reminder of the task as persistent. */
export const persistentReminderOffset = 9999001;
export const defaultReminderOffsets: readonly number[] = Object.freeze([0, 5]);

export interface ReminderOption {
  minutes: number;
  key: MessageKey;
}

/** The six reminder choices of the date editor and the calendar's creation form, in order. */
export const reminderOptions: readonly ReminderOption[] = Object.freeze([
  { minutes: 0, key: 'tasks.reminderAtStart' },
  { minutes: 5, key: 'tasks.reminder5Minutes' },
  { minutes: 15, key: 'tasks.reminder15Minutes' },
  { minutes: 30, key: 'tasks.reminder30Minutes' },
  { minutes: 60, key: 'tasks.reminder1Hour' },
  { minutes: 1440, key: 'tasks.reminder1Day' },
]);

export interface ReminderSettings {
  offsets: number[];
  atEnd: boolean;
  persistent: boolean;
}

export type TimingRule = TaskRecord['rrule'];

export interface TaskTimingDraft {
  date: string;
  startTime: string;
  endTime: string;
  endDate?: string;
  reminderOffsets: number[];
  rrule: TimingRule;
}

export const emptyTimingDraft: Readonly<TaskTimingDraft> = Object.freeze({
  date: '',
  startTime: '',
  endTime: '',
  reminderOffsets: [],
  rrule: null,
});

function isMinuteOffset(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 && value !== endReminderOffset && value !== persistentReminderOffset;
}

function distinctSorted(values: readonly unknown[]): number[] {
  // Numeric order: the default sort would put 1440 before 5.
  return [...new Set(values.filter(isMinuteOffset))].sort((a, b) => a - b);
}

/** The reminder settings of a stored list; anything but an array reads as empty. */
export function decodeReminderOffsets(offsets: readonly unknown[] | null | undefined): ReminderSettings {
  const list: readonly unknown[] = Array.isArray(offsets) ? offsets : [];
  return {
    offsets: distinctSorted(list),
    atEnd: list.includes(endReminderOffset),
    persistent: list.includes(persistentReminderOffset),
  };
}

/** Sorted offsets, then the at-end sentinel, then the persistent one (only when another reminder exists). */
export function encodeReminderOffsets(settings: ReminderSettings): number[] {
  const out = distinctSorted(settings.offsets);
  if (settings.atEnd) out.push(endReminderOffset);
  if (settings.persistent && out.length > 0) out.push(persistentReminderOffset);
  return out;
}

/** Adds a minute value to the list, or removes it when present. */
export function toggleReminderMinutes(offsets: readonly unknown[] | null | undefined, minutes: number): number[] {
  const settings = decodeReminderOffsets(offsets);
  const present = settings.offsets.includes(minutes);
  return encodeReminderOffsets({
    ...settings,
    offsets: present ? settings.offsets.filter((m) => m !== minutes) : [...settings.offsets, minutes],
  });
}

export function toggleEndReminder(offsets: readonly unknown[] | null | undefined): number[] {
  const settings = decodeReminderOffsets(offsets);
  return encodeReminderOffsets({ ...settings, atEnd: !settings.atEnd });
}

export function togglePersistentReminder(offsets: readonly unknown[] | null | undefined): number[] {
  const settings = decodeReminderOffsets(offsets);
  return encodeReminderOffsets({ ...settings, persistent: !settings.persistent });
}

/** The draft with a fresh copy of the default reminders when it has a date, else none. */
export function withDefaultReminders<T extends TaskTimingDraft>(draft: T): T {
  return { ...draft, reminderOffsets: draft.date ? [...defaultReminderOffsets] : [] };
}

type TimingFields = Pick<TaskRecord, 'dueAt' | 'startAt' | 'endAt' | 'isAllDay' | 'timezone' | 'reminderOffsets' | 'rrule'>;

/** The editor's draft of a task: the due day and time in due mode, the time block otherwise. */
export function draftFromTask(task: TimingFields, dueMode = false): TaskTimingDraft {
  const zone = taskZone(task);
  const startSource = dueMode ? task.dueAt : task.startAt;
  const startText = startSource ? formatZonedDateTime(startSource, zone) : '';
  const endText = dueMode || !task.endAt ? '' : formatZonedDateTime(task.endAt);
  const date = startText.slice(0, 10);
  const draft: TaskTimingDraft = {
    date,
    startTime: task.isAllDay ? '' : startText.slice(11, 16),
    endTime: task.isAllDay ? '' : endText.slice(11, 16),
    reminderOffsets: Array.isArray(task.reminderOffsets) ? [...task.reminderOffsets] : [],
    rrule: task.rrule ?? null,
  };
  const endDay = endText.slice(0, 10);
  if (endText && endDay !== date) draft.endDate = endDay;
  return draft;
}

export type TimingMode = 'create' | 'due' | 'block';

export type TimingPatch = Partial<Pick<TaskRecord, 'dueAt' | 'startAt' | 'endAt' | 'isAllDay' | 'timezone' | 'reminderOffsets' | 'rrule'>>;

type PatchTask = Pick<TaskRecord, 'dueAt' | 'startAt' | 'endAt' | 'isAllDay' | 'timezone' | 'reminderOffsets' | 'rrule'>;

/**
 * The task fields a draft gives. Modes: "create" (a new task), "due" (the due-date editor),
 * anything else the time-block editor. All clock times are the device's local times.
 */
export function timingPatch(draft: TaskTimingDraft, mode: TimingMode | string, task?: PatchTask): TimingPatch {
  const reminderOffsets = [...(Array.isArray(draft.reminderOffsets) ? draft.reminderOffsets : [])];
  const rrule = draft.rrule ?? null;

  if (task && mode !== 'create') {
    const current = draftFromTask(task, mode === 'due');
    if (
      current.date === draft.date &&
      current.startTime === draft.startTime &&
      current.endTime === draft.endTime &&
      (current.endDate || '') === (draft.endDate || '')
    ) {
      return { reminderOffsets, rrule };
    }
  }

  const { date, startTime, endTime } = draft;
  const dayInstant = date ? localDateTimeToIso(startTime ? `${date}T${startTime}` : date) : null;
  const startInstant = startTime ? dayInstant : null;
  let endDay = draft.endDate || date;
  if (endDay === date && endTime && startTime && endTime < startTime) endDay = shiftDayKey(date, 1);
  const endInstant = startInstant && endTime ? localDateTimeToIso(`${endDay}T${endTime}`) : null;

  const common: TimingPatch = {
    reminderOffsets: mode === 'create' && !date ? [] : reminderOffsets,
    rrule,
    timezone: deviceTimeZone,
  };

  if (mode === 'due') {
    return { ...common, dueAt: dayInstant, isAllDay: dayInstant !== null && !startTime && !task?.startAt };
  }
  if (mode === 'create') {
    return {
      ...common,
      dueAt: dayInstant,
      startAt: startInstant,
      endAt: endInstant,
      isAllDay: dayInstant !== null && !startTime,
    };
  }
  // Block: the due instant follows the block only when it was the block's start.
  const dueFollows = sameInstant(task?.startAt, task?.dueAt);
  return {
    ...common,
    startAt: startInstant,
    endAt: endInstant,
    dueAt: dueFollows ? dayInstant : (task?.dueAt ?? null),
    // A block without a start time whose due instant moved to the day's midnight is all-day;
    // keeping the old flag there would make it a task timed at 00:00.
    isAllDay: dueFollows ? dayInstant !== null && !startTime : !startTime && Boolean(task?.isAllDay),
  };
}

type RolloverTask = Pick<TaskRecord, 'dueAt' | 'startAt' | 'endAt' | 'isAllDay' | 'timezone'>;
export type RolloverPatch = Pick<TaskRecord, 'startAt' | 'endAt' | 'dueAt'>;

/** The task's three instants moved to `targetDay`, keeping their wall times in the task's zone. */
export function rolloverPatch(task: RolloverTask, targetDay: string): RolloverPatch {
  const fromDay = taskDateKey(task);
  if (!fromDay || !isDayKey(targetDay)) return { startAt: task.startAt, endAt: task.endAt, dueAt: task.dueAt };
  const shift = Math.round(dayNumber(targetDay) - dayNumber(fromDay));
  const zone = taskZone(task);
  const inDeviceZone = canonicalTimeZone(zone) === canonicalTimeZone(deviceTimeZone);

  const move = (value: string | null): string | null => {
    if (value === null) return null;
    if (isDayKey(value)) return shiftDayKey(value, shift);
    const wall = formatZonedDateTime(value, zone);
    const time = Date.parse(value);
    if (!wall || !Number.isFinite(time)) return value;
    const withinMinute = ((time % 60_000) + 60_000) % 60_000;
    const newDay = shiftDayKey(wall.slice(0, 10), shift);
    const wanted = `${newDay}T${wall.slice(11, 16)}`;
    if (inDeviceZone) {
      const local = dayKeyToDate(newDay);
      if (!local) return value;
      local.setHours(Number(wall.slice(11, 13)), Number(wall.slice(14, 16)), 0, 0);
      return new Date(local.getTime() + withinMinute).toISOString();
    }
    // Another zone: step whole days, then correct by what a daylight-saving change between
    // the two days left.
    const result = zonedWallTimeNear(wanted, zone, time + shift * 86_400_000);
    return new Date(result).toISOString();
  };

  return { startAt: move(task.startAt), endAt: move(task.endAt), dueAt: move(task.dueAt) };
}

export interface RescheduleDeps {
  userId: string;
  readTask(id: string): Promise<TaskRecord | undefined | null>;
  writes: EntityWrites;
}

export interface RescheduleResult {
  count: number;
  /** A later write's failure; the moves before it stay. */
  error: unknown;
  undo(): Promise<void>;
}

/**
 * Moves the user's open tasks to today. A failure before any task moved is thrown; a later one
 * is returned with the moves made so far. Undo restores only tasks still as the move left them.
 */
export async function rescheduleTasks(ids: readonly string[], deps: RescheduleDeps, targetDay: string = todayKey()): Promise<RescheduleResult> {
  const moved: { id: string; old: RolloverPatch; patch: RolloverPatch }[] = [];
  let error: unknown = null;
  for (const id of ids) {
    try {
      const task = await deps.readTask(id);
      if (!task || !isLiveRecord(task, deps.userId) || task.status !== 'todo') continue;
      const patch = rolloverPatch(task, targetDay);
      await deps.writes.upsertEntity('task', id, { ...patch });
      moved.push({ id, old: { startAt: task.startAt, endAt: task.endAt, dueAt: task.dueAt }, patch });
    } catch (failure) {
      if (moved.length === 0) throw failure;
      error = failure;
      break;
    }
  }
  const undo = async (): Promise<void> => {
    for (const { id, old, patch } of moved) {
      const task = await deps.readTask(id);
      if (!task || task.deletedAt) continue;
      const unchanged = (['startAt', 'endAt', 'dueAt'] as const).every((field) => sameInstant(task[field], patch[field]));
      if (unchanged) await deps.writes.upsertEntity('task', id, { ...old });
    }
  };
  return { count: moved.length, error, undo };
}

function reminderCount(settings: ReminderSettings): number {
  return settings.offsets.length + (settings.atEnd ? 1 : 0);
}

/** The task detail's one-line reminder summary. */
export function describeReminderOffsets(offsets: readonly unknown[] | null | undefined): string {
  const settings = decodeReminderOffsets(offsets);
  const count = reminderCount(settings);
  if (count === 0) return translate('tasks.none');
  if (count > 1 || settings.atEnd || settings.persistent) {
    return translate('tasks.reminderSummary', {
      count,
      status: settings.persistent ? translate('tasks.persistentReminderSuffix') : '',
    });
  }
  const minutes = settings.offsets[0] as number;
  if (minutes === 0) return translate('tasks.reminderOnTime');
  if (minutes === 1440) return translate('tasks.reminderDayBefore');
  if (minutes === 60) return translate('tasks.reminderHourBefore');
  return translate('tasks.reminderMinutesBefore', { count: minutes });
}

/** The message naming a reminder list without its persistent mark: none, a count, at the end, or the one choice. */
export function reminderLabel(offsets: readonly unknown[] | null | undefined): { key: MessageKey; count?: number } {
  const settings = decodeReminderOffsets(offsets);
  const count = reminderCount(settings);
  if (count === 0) return { key: 'tasks.none' };
  if (count > 1) return { key: 'tasks.reminderCount', count };
  if (settings.atEnd) return { key: 'tasks.reminderAtEnd' };
  const option = reminderOptions.find((o) => o.minutes === settings.offsets[0]);
  return { key: option ? option.key : 'tasks.custom' };
}

/** The date editor's own reminder row summary. */
export function reminderEditorSummary(offsets: readonly unknown[] | null | undefined): string {
  const label = reminderLabel(offsets);
  if (label.key === 'tasks.none') return translate(label.key);
  const text = label.count === undefined ? translate(label.key) : translate(label.key, { count: label.count });
  return decodeReminderOffsets(offsets).persistent ? translate('tasks.persistentReminderSummary', { label: text }) : text;
}

function shortDay(key: string): string {
  const day = dayKeyToDate(key);
  return day ? formatDate(day, { month: 'numeric', day: 'numeric' }) : key;
}

/** A short text of a draft's day and times; `fallback` without a date. */
export function timingSummary(draft: TaskTimingDraft, fallback: string = translate('tasks.date')): string {
  if (!draft.date) return fallback;
  const day = shortDay(draft.date);
  if (draft.endTime) {
    const endDay = draft.endDate && draft.endDate !== draft.date ? `${shortDay(draft.endDate)} ` : '';
    return `${day} · ${draft.startTime}–${endDay}${draft.endTime}`;
  }
  if (draft.startTime) return `${day} · ${draft.startTime}`;
  return day;
}

/** The task detail's date and time rows. */
export function taskTimingLabels(
  view: { dueDate: string; dueLabel: string },
  block: TaskTimingDraft = emptyTimingDraft,
): { dateLabel: string; timeLabel: string } {
  const sameDayBlock = Boolean(block.date && block.startTime && block.endTime) && block.date === view.dueDate && view.dueLabel !== '';
  const endsSameDay = (!block.endDate || block.endDate === block.date) && block.endTime >= block.startTime;
  return {
    dateLabel: sameDayBlock ? view.dueLabel.replace(/ · \d{2}:\d{2}$/, '') : view.dueLabel || translate('tasks.noDate'),
    timeLabel: sameDayBlock && endsSameDay ? `${block.startTime}–${block.endTime}` : timingSummary(block, translate('tasks.none')),
  };
}
