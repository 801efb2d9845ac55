// Rules of the time block creation sheet: tag names, reminder choices and their summary.

import { cleanTagName, normalizeTagNames } from '../../domain/taskRules';
import type { MessageKey } from '../../i18n';

export interface ReminderChoice {
  minutes: number;
  label: MessageKey;
}

export const reminderChoices: readonly ReminderChoice[] = Object.freeze([
  { minutes: 0, label: 'tasks.reminderAtStart' },
  { minutes: 5, label: 'tasks.reminder5Minutes' },
  { minutes: 15, label: 'tasks.reminder15Minutes' },
  { minutes: 30, label: 'tasks.reminder30Minutes' },
  { minutes: 60, label: 'tasks.reminder1Hour' },
  { minutes: 1440, label: 'tasks.reminder1Day' },
]);

/** A tag name as compared: every leading "#" removed, trimmed, lower case. */
export function tagNameKey(name: string): string {
  return cleanTagName(name).toLowerCase();
}

/** Whether a name is already among `names`, compared as tag names. */
export function hasTagName(names: readonly string[], name: string): boolean {
  const key = tagNameKey(name);
  return key !== '' && names.some((other) => tagNameKey(other) === key);
}

/** The selection with `name` added (no duplicates) or, when it is selected, removed. */
export function toggleTagName(selected: readonly string[], name: string): string[] {
  if (hasTagName(selected, name)) return selected.filter((other) => tagNameKey(other) !== tagNameKey(name));
  return normalizeTagNames(selected, cleanTagName(name));
}

/** Reminder offsets with one choice toggled, in ascending order. */
export function toggleReminder(offsets: readonly number[], minutes: number): number[] {
  const next = offsets.includes(minutes) ? offsets.filter((m) => m !== minutes) : [...offsets, minutes];
  return next.sort((a, b) => a - b);
}

/** The reminder summary: none, a count, or the one chosen offset's label. */
export function reminderSummary(offsets: readonly number[]): { key: MessageKey; count?: number } {
  if (offsets.length === 0) return { key: 'tasks.noReminder' };
  if (offsets.length > 1) return { key: 'tasks.reminderCount', count: offsets.length };
  return { key: reminderChoices.find((choice) => choice.minutes === offsets[0])?.label ?? 'tasks.custom' };
}
