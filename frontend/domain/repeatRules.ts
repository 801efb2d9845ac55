// Repeat rules: the objects this client writes into a task's `rrule`, the repeat menu and the
// labels of any rule, including rules written by the server or other clients. Occurrences are
// the server's business; the client only stores and labels rules.

import { getLocale, translate, type MessageKey } from '../i18n';
import { weekdayName } from './dayKeys';

/** A stored repeat rule; members beyond `freq` depend on the kind. */
export type RepeatRule = Readonly<Record<string, unknown>>;

/** Weekday codes by ISO weekday 1-7. */
export const repeatWeekdayCodes = ['MO', 'TU', 'WE', 'TH', 'FR', 'SA', 'SU'] as const;
export type RepeatWeekdayCode = (typeof repeatWeekdayCodes)[number];

// Member order matters: the menu matches rules by their JSON text.
export const dailyRule = (): RepeatRule => ({ freq: 'daily', interval: 1 });
export const weeklyRule = (): RepeatRule => ({ freq: 'weekly', interval: 1 });
export const weeklyOnRule = (code: RepeatWeekdayCode): RepeatRule => ({ freq: 'weekly', interval: 1, byday: [code] });
export const monthlyRule = (): RepeatRule => ({ freq: 'monthly', interval: 1 });
export const ebbinghausRule = (): RepeatRule => ({ freq: 'ebbinghaus', ebbinghaus_step: 0 });
export const workdayRule = (): RepeatRule => ({ freq: 'workday' });
export const holidayRule = (): RepeatRule => ({ freq: 'holiday' });
export const lunarMonthlyRule = (): RepeatRule => ({ freq: 'monthly', calendar: 'lunar' });
export const lunarYearlyRule = (): RepeatRule => ({ freq: 'yearly', calendar: 'lunar' });

export interface RepeatOption {
  labelKey: MessageKey;
  descriptionKey?: MessageKey;
  /** A fresh rule object for the task (null: does not repeat). */
  rule(): RepeatRule | null;
}

/** The repeat menu, in order. */
export const repeatOptions: readonly RepeatOption[] = Object.freeze([
  { labelKey: 'repeat.none', rule: () => null },
  { labelKey: 'repeat.daily', rule: dailyRule },
  { labelKey: 'repeat.weekly', rule: weeklyRule },
  { labelKey: 'repeat.monthly', rule: monthlyRule },
  { labelKey: 'repeat.ebbinghaus', descriptionKey: 'repeat.ebbinghausDescription', rule: ebbinghausRule },
  { labelKey: 'repeat.workday', rule: workdayRule },
  { labelKey: 'repeat.holiday', rule: holidayRule },
  { labelKey: 'repeat.lunarMonthly', rule: lunarMonthlyRule },
  { labelKey: 'repeat.lunarYearly', rule: lunarYearlyRule },
]);

function jsonText(value: unknown): string | undefined {
  try {
    return JSON.stringify(value ?? null);
  } catch {
    return undefined;
  }
}

/** True when the option's rule serialises to the same JSON text as `rule` (member order included). */
export function isRepeatOptionSelected(option: RepeatOption, rule: unknown): boolean {
  const text = jsonText(rule);
  return text !== undefined && jsonText(option.rule()) === text;
}

function member(rule: object, name: string): unknown {
  return Object.hasOwn(rule, name) ? (rule as Record<string, unknown>)[name] : undefined;
}

function isWeekdayCode(value: unknown): value is RepeatWeekdayCode {
  return typeof value === 'string' && (repeatWeekdayCodes as readonly string[]).includes(value);
}

/** The label of a repeat rule; anything that is not a rule object reads as no rule. */
export function describeRepeatRule(rule: unknown): string {
  if (rule === null || typeof rule !== 'object' || Array.isArray(rule)) return translate('repeat.none');
  const freqValue = member(rule, 'freq');
  const freq = typeof freqValue === 'string' ? freqValue : '';
  const lunar = member(rule, 'calendar') === 'lunar' || member(rule, 'lunar') === true;
  const intervalValue = member(rule, 'interval');
  const n = typeof intervalValue === 'number' && intervalValue > 1 ? intervalValue : 1;

  if (freq === 'ebbinghaus') return translate('repeat.ebbinghaus');
  if (freq === 'workday') return translate('repeat.workday');
  if (freq === 'holiday') return translate('repeat.holiday');
  if (freq === 'monthly' && lunar) return translate('repeat.lunarMonthly');
  if (freq === 'yearly' && lunar) return translate('repeat.lunarYearly');

  switch (freq) {
    case 'daily':
      return n > 1 ? translate('repeat.everyDays', { count: n }) : translate('repeat.daily');
    case 'weekly': {
      const byday = member(rule, 'byday');
      const days = Array.isArray(byday) ? byday.filter(isWeekdayCode) : [];
      if (days.length === 1 && n === 1) {
        const iso = repeatWeekdayCodes.indexOf(days[0] as RepeatWeekdayCode) + 1;
        const style = getLocale() === 'zh-CN' ? 'narrow' : 'long';
        return translate('repeat.onWeekday', { weekday: weekdayName(iso, style) });
      }
      return n > 1 ? translate('repeat.everyWeeks', { count: n }) : translate('repeat.weekly');
    }
    case 'monthly':
      return n > 1 ? translate('repeat.everyMonths', { count: n }) : translate('repeat.monthly');
    case 'yearly':
      return n > 1 ? translate('repeat.everyYears', { count: n }) : translate('repeat.yearly');
    default:
      return translate('tasks.custom');
  }
}
