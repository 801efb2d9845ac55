// How task priorities are shown: label, short label and the theme's colour variable.

import type { MessageKey } from '../../i18n';
import type { PriorityName } from '../../domain/taskRules';

export interface PriorityPresentation {
  value: PriorityName;
  labelKey: MessageKey;
  shortKey: MessageKey;
  /** A CSS colour naming the theme variable (never a record value). */
  color: string;
}

/** In chooser order: none, low, medium, high. */
export const priorityPresentations: readonly PriorityPresentation[] = Object.freeze([
  { value: 'none', labelKey: 'tasks.noPriority', shortKey: 'tasks.none', color: 'var(--priority-none)' },
  { value: 'low', labelKey: 'tasks.lowPriority', shortKey: 'tasks.low', color: 'var(--priority-low)' },
  { value: 'medium', labelKey: 'tasks.mediumPriority', shortKey: 'tasks.medium', color: 'var(--priority-medium)' },
  { value: 'high', labelKey: 'tasks.highPriority', shortKey: 'tasks.high', color: 'var(--priority-high)' },
]);

export function priorityPresentation(value: string): PriorityPresentation {
  return priorityPresentations.find((p) => p.value === value) ?? (priorityPresentations[0] as PriorityPresentation);
}

/** The next priority in the cycle none → low → medium → high → none. */
export function nextPriority(value: PriorityName): PriorityName {
  const index = priorityPresentations.findIndex((p) => p.value === value);
  return (priorityPresentations[(index + 1) % priorityPresentations.length] as PriorityPresentation).value;
}
