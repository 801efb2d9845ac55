// Rules of the time block creation sheet: tag names and the reminder summary; the reminder
// choices and their encoding are the date editor's (domain/taskTiming).

import { cleanTagName, normalizeTagNames } from '../../domain/taskRules';
import { reminderLabel } from '../../domain/taskTiming';
import type { MessageKey } from '../../i18n';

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

/** The reminder summary: "No reminder", else the label the date editor gives the list. */
export function reminderSummary(offsets: readonly number[]): { key: MessageKey; count?: number } {
  const label = reminderLabel(offsets);
  return label.key === 'tasks.none' ? { key: 'tasks.noReminder' } : label;
}
