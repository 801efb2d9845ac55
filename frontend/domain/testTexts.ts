// Test support: the texts the planner rules show, merged under the real dictionaries so the
// rules can be tested before every text exists. Where the real dictionary has a key, its text
// wins. Texts written here as ⟨key …⟩ stand for texts whose wording is not fixed; tests compare
// those through translateIn, never as literals.

import type * as MessagesModule from '../i18n/messages';

type Pair = readonly [en: string, zh: string];

const fixed: Record<string, Pair> = {
  'calendar.newYear': ['New Year’s Day', '元旦'],
  'calendar.laborDay': ['Labor Day', '劳动节'],
  'calendar.childrensDay': ['Children’s Day', '儿童节'],
  'calendar.nationalDay': ['National Day', '国庆节'],
  'calendar.christmas': ['Christmas Day', '圣诞节'],
  'calendar.today': ['Today', '今天'],
  'calendar.tomorrow': ['Tomorrow', '明天'],
  'repeat.none': ['Does not repeat', '不重复'],
  'repeat.daily': ['Every day', '每天'],
  'repeat.weekly': ['Every week', '每周'],
  'repeat.monthly': ['Every month', '每月'],
  'repeat.ebbinghaus': ['Ebbinghaus forgetting curve', '艾宾浩斯记忆曲线'],
  'repeat.ebbinghausDescription': ['Review after 1, 2, 4, 7, 15, and 30 days', '1/2/4/7/15/30 天科学复习'],
  'repeat.workday': ['Statutory workdays', '法定工作日'],
  'repeat.holiday': ['Public holidays', '法定节假日'],
  'repeat.lunarMonthly': ['Every lunar month', '农历每月'],
  'repeat.lunarYearly': ['Every lunar year', '农历每年'],
  'repeat.everyDays': ['Every {count} days', '每 {count} 天'],
  'repeat.everyWeeks': ['Every {count} weeks', '每 {count} 周'],
  'repeat.everyMonths': ['Every {count} months', '每 {count} 个月'],
  'repeat.everyYears': ['Every {count} years', '每 {count} 年'],
  'repeat.yearly': ['Every year', '每年'],
  'repeat.onWeekday': ['Every {weekday}', '每周{weekday}'],
  'repeat.ebbinghausShort': ['Ebbinghaus', '艾宾浩斯'],
  'repeat.parsed': ['{schedule} · Repeats', '{schedule} · 重复'],
  'tasks.custom': ['Custom', '自定义'],
  'tasks.activityCompleted': ['Completed the task', '完成了任务'],
  'tasks.reminderAtStart': ['At start time', '准时提醒'],
  'tasks.reminder5Minutes': ['5 min before', '提前 5 分钟'],
  'tasks.reminder15Minutes': ['15 min before', '提前 15 分钟'],
  'tasks.reminder30Minutes': ['30 min before', '提前 30 分钟'],
  'tasks.reminder1Hour': ['1 hr before', '提前 1 小时'],
  'tasks.reminder1Day': ['1 day before', '提前 1 天'],
  'views.habits.daily': ['Daily', '每天'],
  'views.habits.weekdays': ['Weekdays', '工作日'],
  'views.habits.weekends': ['Weekends', '周末'],
  'views.habits.everyWeek': ['Every {days}', '每周{days}'],
  'views.habits.customDays': ['Custom days', '自定义星期'],
  'views.habits.daysEachWeek': ['{count} days per week', '每周 {count} 天'],
  'views.habits.oneDayEachWeek': ['{count} day per week', '每周 {count} 天'],
  'views.habits.everyDays': ['Every {count} days', '每 {count} 天'],
  'views.habits.timesDaily': ['{count} times per day', '每天 {count} 次'],
  'views.habits.morning': ['Morning', '上午'],
  'views.habits.afternoon': ['Afternoon', '下午'],
  'views.habits.evening': ['Evening', '晚上'],
  'views.habits.other': ['Other', '其他'],
  'views.habits.forever': ['Forever', '永远'],
  'views.habits.oneDay': ['{count} day', '{count}天'],
  'views.habits.dayCount': ['{count} days', '{count}天'],
  'views.focus.minuteCount': ['⟨views.focus.minuteCount {count}⟩', '{count} 分钟'],
  'views.focus.hourMinutes': ['⟨views.focus.hourMinutes {hours} {minutes}⟩', '{hours} 小时 {minutes} 分钟'],
};

/** Keys whose wording is the dictionaries' own. */
const open: readonly string[] = [
  'calendar.dayAfterTomorrow',
  'calendar.nextWeek',
  'calendar.thisWeek',
  'tasks.activityReopened',
  'tasks.activityAbandoned',
  'tasks.activityRestored',
  'tasks.systemAuthor',
  'tasks.me',
  'tasks.none',
  'tasks.noDate',
  'tasks.date',
  'tasks.reminderSummary {count} {status}',
  'tasks.persistentReminderSuffix',
  'tasks.reminderOnTime',
  'tasks.reminderDayBefore',
  'tasks.reminderHourBefore',
  'tasks.reminderMinutesBefore {count}',
  'tasks.reminderCount {count}',
  'tasks.reminderAtEnd',
  'tasks.persistentReminderSummary {label}',
  'tasks.all',
  'tasks.filterNextSevenDays',
  'tasks.overdue',
  'tasks.high',
  'tasks.medium',
  'tasks.low',
  'tasks.incomplete',
  'tasks.completed',
  'tasks.abandoned',
  'tasks.inbox',
  'tasks.priorityFilterSummary {priority}',
  'tasks.defaultHabitCategory',
  'tasks.habitProgress {period} {completed} {target}',
  'tasks.freeFocus',
  'views.common.today',
  'workspace.habitNameRequired',
];

function column(index: 0 | 1): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [key, pair] of Object.entries(fixed)) out[key] = pair[index];
  for (const entry of open) {
    const [key = '', ...names] = entry.split(' ');
    out[key] = `⟨${index === 0 ? 'en' : 'zh'} ${key}${names.map((n) => ` ${n}`).join('')}⟩`;
  }
  return out;
}

/** The messages module with these texts under the real ones. */
export function withDomainTexts(real: typeof MessagesModule): typeof MessagesModule {
  const messagesEnUS = Object.freeze({ ...column(0), ...real.messagesEnUS });
  const messagesZhCN = Object.freeze({ ...column(1), ...real.messagesZhCN });
  return { ...real, messagesEnUS, messagesZhCN, dictionaries: { 'en-US': messagesEnUS, 'zh-CN': messagesZhCN } };
}
