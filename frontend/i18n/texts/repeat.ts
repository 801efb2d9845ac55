import type { TextTable } from './types';

export default {
  'repeat.daily': ['Every day', '每天'],
  'repeat.ebbinghaus': ['Ebbinghaus forgetting curve', '艾宾浩斯记忆曲线'],
  'repeat.ebbinghausDescription': ['Review after 1, 2, 4, 7, 15, and 30 days', '1/2/4/7/15/30 天科学复习'],
  'repeat.ebbinghausShort': ['Ebbinghaus', '艾宾浩斯'],
  'repeat.everyDays': ['Every {count} days', '每 {count} 天'],
  'repeat.everyMonths': ['Every {count} months', '每 {count} 个月'],
  'repeat.everyWeeks': ['Every {count} weeks', '每 {count} 周'],
  'repeat.everyYears': ['Every {count} years', '每 {count} 年'],
  'repeat.holiday': ['Public holidays', '法定节假日'],
  'repeat.label': ['Repeat', '重复'],
  'repeat.lunarMonthly': ['Every lunar month', '农历每月'],
  'repeat.lunarYearly': ['Every lunar year', '农历每年'],
  'repeat.monthly': ['Every month', '每月'],
  'repeat.none': ['Does not repeat', '不重复'],
  'repeat.onWeekday': ['Every {weekday}', '每周{weekday}'],
  'repeat.parsed': ['{schedule} · Repeats', '{schedule} · 重复'],
  'repeat.weekly': ['Every week', '每周'],
  'repeat.workday': ['Statutory workdays', '法定工作日'],
  'repeat.yearly': ['Every year', '每年'],
} as const satisfies TextTable;
