// Quick add: one repeat phrase, one relative date word and one clock time taken out of a typed
// task title (Chinese or English); the rest is the title.

import { translate, type MessageKey } from '../i18n';
import { addDays, isoWeekday, localDateKey } from './dayKeys';
import {
  dailyRule,
  describeRepeatRule,
  ebbinghausRule,
  holidayRule,
  monthlyRule,
  repeatWeekdayCodes,
  weeklyOnRule,
  workdayRule,
  type RepeatRule,
} from './repeatRules';

export interface QuickAddResult {
  title: string;
  date: string | null;
  startTime: string | null;
  rrule: RepeatRule | null;
  label: string;
}

const WEEKLY_PHRASE = /每(?:周|星期)([一二三四五六日天])/;
const WEEKDAY_BY_CHAR: Readonly<Record<string, number>> = { 一: 1, 二: 2, 三: 3, 四: 4, 五: 5, 六: 6, 日: 7, 天: 7 };

/** Tried in this order when there is no weekly phrase; the first found wins. */
const REPEAT_PHRASES: readonly { phrase: string; rule: () => RepeatRule; labelKey: MessageKey }[] = [
  { phrase: '艾宾浩斯', rule: ebbinghausRule, labelKey: 'repeat.ebbinghausShort' },
  { phrase: '法定工作日', rule: workdayRule, labelKey: 'repeat.workday' },
  { phrase: '法定节假日', rule: holidayRule, labelKey: 'repeat.holiday' },
  { phrase: '每天', rule: dailyRule, labelKey: 'repeat.daily' },
  { phrase: '每月', rule: monthlyRule, labelKey: 'repeat.monthly' },
];

/** Tried in this order; the first found wins. */
const DATE_WORDS: readonly { pattern: RegExp; days: number; labelKey: MessageKey }[] = [
  { pattern: /今天/, days: 0, labelKey: 'calendar.today' },
  { pattern: /明天/, days: 1, labelKey: 'calendar.tomorrow' },
  { pattern: /后天/, days: 2, labelKey: 'calendar.dayAfterTomorrow' },
  { pattern: /下周/, days: 7, labelKey: 'calendar.nextWeek' },
  { pattern: /\btoday\b/i, days: 0, labelKey: 'calendar.today' },
  { pattern: /\btomorrow\b/i, days: 1, labelKey: 'calendar.tomorrow' },
  { pattern: /\bnext\s+week\b/i, days: 7, labelKey: 'calendar.nextWeek' },
];

const CLOCK_TIME = /(\d{1,2})[:：](\d{2})/;

function cut(text: string, index: number, length: number): string {
  return `${text.slice(0, index)} ${text.slice(index + length)}`;
}

/** What a typed quick-add text schedules, or null when it names nothing or leaves no title. */
export function parseQuickAdd(text: string, now: Date = new Date()): QuickAddResult | null {
  let rest = text;
  let rule: RepeatRule | null = null;
  let date: string | null = null;
  let repeatLabel = '';
  let dateLabel = '';
  let startTime: string | null = null;
  let timeLabel = '';

  const weekly = WEEKLY_PHRASE.exec(rest);
  if (weekly) {
    const weekday = WEEKDAY_BY_CHAR[weekly[1] as string] as number;
    rule = weeklyOnRule(repeatWeekdayCodes[weekday - 1] as (typeof repeatWeekdayCodes)[number]);
    date = localDateKey(addDays(now, (weekday - isoWeekday(now) + 7) % 7));
    repeatLabel = describeRepeatRule(rule);
    rest = cut(rest, weekly.index, weekly[0].length);
  } else {
    for (const entry of REPEAT_PHRASES) {
      const index = rest.indexOf(entry.phrase);
      if (index < 0) continue;
      rule = entry.rule();
      repeatLabel = translate(entry.labelKey);
      rest = cut(rest, index, entry.phrase.length);
      break;
    }
  }

  for (const word of DATE_WORDS) {
    const match = word.pattern.exec(rest);
    if (!match) continue;
    date = localDateKey(addDays(now, word.days));
    dateLabel = translate(word.labelKey);
    rest = cut(rest, match.index, match[0].length);
    break;
  }

  // Only the first candidate counts: one out of range means no time at all.
  const clock = CLOCK_TIME.exec(rest);
  if (clock) {
    const hours = Number(clock[1]);
    const minutes = Number(clock[2]);
    if (hours < 24 && minutes < 60) {
      startTime = `${String(hours).padStart(2, '0')}:${clock[2]}`;
      timeLabel = startTime;
      rest = cut(rest, clock.index, clock[0].length);
    }
  }

  if (!rule && !date && !startTime) return null;
  const title = rest.replace(/\s+/g, ' ').trim();
  if (!title) return null;
  if (!date) date = localDateKey(now);
  const schedule = [dateLabel, repeatLabel, timeLabel].filter(Boolean).join(' ');
  return {
    title,
    date,
    startTime,
    rrule: rule,
    label: rule ? translate('repeat.parsed', { schedule }) : schedule,
  };
}
