import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'America/New_York';
});

import { translateIn, useI18nStore, type Locale } from '../i18n';
import { parseQuickAdd } from './quickAdd';
import {
  describeRepeatRule,
  isRepeatOptionSelected,
  repeatOptions,
} from './repeatRules';

const setLocale = (locale: Locale) => useI18nStore.setState({ locale });
const sunday = new Date(2025, 2, 9, 10); // Sunday 9 March 2025, the day of the March change
const monday = new Date(2025, 2, 10, 10);

beforeEach(() => setLocale('zh-CN'));

describe('describeRepeatRule', () => {
  it.each([
    [null, 'Does not repeat', '不重复'],
    [{ freq: 'daily', interval: 1 }, 'Every day', '每天'],
    [{ freq: 'daily', interval: 3 }, 'Every 3 days', '每 3 天'],
    [{ freq: 'daily', interval: '3' }, 'Every day', '每天'],
    [{ freq: 'weekly', interval: 1 }, 'Every week', '每周'],
    [{ freq: 'weekly', interval: 1, byday: ['MO'] }, 'Every Monday', '每周一'],
    [{ freq: 'weekly', byday: ['SU', 'xx', 5] }, 'Every Sunday', '每周日'],
    [{ freq: 'weekly', interval: 2, byday: ['MO'] }, 'Every 2 weeks', '每 2 周'],
    [{ freq: 'weekly', byday: ['MO', 'WE'] }, 'Every week', '每周'],
    [{ freq: 'weekly', byday: 'MO' }, 'Every week', '每周'],
    [{ freq: 'monthly', interval: 1 }, 'Every month', '每月'],
    [{ freq: 'monthly', interval: 6 }, 'Every 6 months', '每 6 个月'],
    [{ freq: 'yearly' }, 'Every year', '每年'],
    [{ freq: 'yearly', interval: 2 }, 'Every 2 years', '每 2 年'],
    [{ freq: 'monthly', calendar: 'lunar' }, 'Every lunar month', '农历每月'],
    [{ freq: 'yearly', lunar: true, interval: 5 }, 'Every lunar year', '农历每年'],
    [{ freq: 'ebbinghaus', ebbinghaus_step: 2 }, 'Ebbinghaus forgetting curve', '艾宾浩斯记忆曲线'],
    [{ freq: 'workday' }, 'Statutory workdays', '法定工作日'],
    [{ freq: 'holiday' }, 'Public holidays', '法定节假日'],
    [{ freq: 'hourly' }, 'Custom', '自定义'],
    [{ freq: 7 }, 'Custom', '自定义'],
    [{}, 'Custom', '自定义'],
    [JSON.parse('{"__proto__": {"freq": "daily"}}'), 'Custom', '自定义'],
    ['daily', 'Does not repeat', '不重复'],
  ])('labels %j', (rule, en, zh) => {
    setLocale('en-US');
    expect(describeRepeatRule(rule)).toBe(en);
    setLocale('zh-CN');
    expect(describeRepeatRule(rule)).toBe(zh);
  });
});

describe('repeat menu', () => {
  it('lists the nine choices in order and selects by exact JSON text', () => {
    expect(repeatOptions.map((o) => o.labelKey)).toEqual([
      'repeat.none', 'repeat.daily', 'repeat.weekly', 'repeat.monthly', 'repeat.ebbinghaus',
      'repeat.workday', 'repeat.holiday', 'repeat.lunarMonthly', 'repeat.lunarYearly',
    ]);
    expect(repeatOptions.map((o) => JSON.stringify(o.rule()))).toEqual([
      'null', '{"freq":"daily","interval":1}', '{"freq":"weekly","interval":1}', '{"freq":"monthly","interval":1}',
      '{"freq":"ebbinghaus","ebbinghaus_step":0}', '{"freq":"workday"}', '{"freq":"holiday"}',
      '{"freq":"monthly","calendar":"lunar"}', '{"freq":"yearly","calendar":"lunar"}',
    ]);
    const selected = (rule: unknown) => repeatOptions.filter((o) => isRepeatOptionSelected(o, rule)).map((o) => o.labelKey);
    expect(selected(null)).toEqual(['repeat.none']);
    expect(selected({ freq: 'daily', interval: 1 })).toEqual(['repeat.daily']);
    expect(selected({ interval: 1, freq: 'daily' })).toEqual([]);
    expect(selected({ freq: 'weekly', interval: 1, byday: ['MO'] })).toEqual([]);
    expect(repeatOptions[1]?.rule()).not.toBe(repeatOptions[1]?.rule());
  });
});

describe('parseQuickAdd', () => {
  it.each([
    // [text, now, title, date, startTime, rule, zh label, en label]
    ['每周日 晨跑', sunday, '晨跑', '2025-03-09', null, { freq: 'weekly', interval: 1, byday: ['SU'] }, '每周日 · 重复', 'Every Sunday · Repeats'],
    ['每周日 晨跑', monday, '晨跑', '2025-03-16', null, { freq: 'weekly', interval: 1, byday: ['SU'] }, '每周日 · 重复', 'Every Sunday · Repeats'],
    ['每星期三读报', monday, '读报', '2025-03-12', null, { freq: 'weekly', interval: 1, byday: ['WE'] }, '每周三 · 重复', 'Every Wednesday · Repeats'],
    ['明天 每周五 9:30 开会', sunday, '开会', '2025-03-10', '09:30', { freq: 'weekly', interval: 1, byday: ['FR'] }, '明天 每周五 09:30 · 重复', 'Tomorrow Every Friday 09:30 · Repeats'],
    ['每天 每月 读书', sunday, '每月 读书', '2025-03-09', null, { freq: 'daily', interval: 1 }, '每天 · 重复', 'Every day · Repeats'],
    ['每月 每天 读书', sunday, '每月 读书', '2025-03-09', null, { freq: 'daily', interval: 1 }, '每天 · 重复', 'Every day · Repeats'],
    ['复习 艾宾浩斯', sunday, '复习', '2025-03-09', null, { freq: 'ebbinghaus', ebbinghaus_step: 0 }, '艾宾浩斯 · 重复', 'Ebbinghaus · Repeats'],
    ['法定节假日 法定工作日 打卡', sunday, '法定节假日 打卡', '2025-03-09', null, { freq: 'workday' }, '法定工作日 · 重复', 'Statutory workdays · Repeats'],
    ['tomorrow 8：05 standup', sunday, 'standup', '2025-03-10', '08:05', null, '明天 08:05', 'Tomorrow 08:05'],
    ['123:45 report', sunday, '1 report', '2025-03-09', '23:45', null, '23:45', '23:45'],
    ['call 10:305', sunday, 'call 5', '2025-03-09', '10:30', null, '10:30', '10:30'],
    ['Next   Week review', sunday, 'review', '2025-03-16', null, null, translateIn('zh-CN', 'calendar.nextWeek'), translateIn('en-US', 'calendar.nextWeek')],
    ['下周一开会', sunday, '一开会', '2025-03-16', null, null, translateIn('zh-CN', 'calendar.nextWeek'), translateIn('en-US', 'calendar.nextWeek')],
    ['后天  交  报告 ', new Date(2025, 10, 1, 23, 30), '交 报告', '2025-11-03', null, null, translateIn('zh-CN', 'calendar.dayAfterTomorrow'), translateIn('en-US', 'calendar.dayAfterTomorrow')],
    ['TODAY today lunch', sunday, 'today lunch', '2025-03-09', null, null, '今天', 'Today'],
    ['明天 today 写作', sunday, 'today 写作', '2025-03-10', null, null, '明天', 'Tomorrow'],
  ] as const)('reads %s', (text, now, title, date, startTime, rrule, zh, en) => {
    setLocale('zh-CN');
    expect(parseQuickAdd(text, now)).toEqual({ title, date, startTime, rrule, label: zh });
    setLocale('en-US');
    expect(parseQuickAdd(text, now)?.label).toBe(en);
  });

  it.each([
    ['Meeting at 25:00 and 10:30'],
    ['今天'],
    ['tomorrowland'],
    ['nextweek plans'],
    ['plain title'],
    ['每周 开会'],
    ['   '],
    ['每天'],
  ])('gives null for %s', (text) => {
    expect(parseQuickAdd(text, sunday)).toBeNull();
  });

  it('takes the date of today from the clock by default', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date('2025-11-02T04:30:00Z')); // 00:30 EDT on the day of the November change
    expect(parseQuickAdd('9:00 run')?.date).toBe('2025-11-02');
    expect(parseQuickAdd('明天 run')?.date).toBe('2025-11-03');
    vi.useRealTimers();
  });
});
