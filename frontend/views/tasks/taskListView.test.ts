import { describe, expect, it } from 'vitest';
import { defaultTaskFilter } from '../../domain/filters';
import { parseQuickAdd } from '../../domain/quickAdd';
import type { TaskView } from '../../domain/taskRules';
import { composerTiming, effectiveTiming, firstRows, taskSections, tasksOfView } from './taskListView';

const today = '2026-06-10';

function view(id: string, extra: Partial<TaskView> = {}): TaskView {
  return {
    id,
    title: id,
    status: 'todo',
    rrule: null,
    reminderOffsets: [],
    description: '',
    completed: false,
    priority: 'none',
    listId: 'inbox',
    dueDate: '',
    dueLabel: '',
    lunarTag: '',
    tags: [],
    subtasks: [],
    comments: [],
    attachments: [],
    ...extra,
  };
}

const done = { completed: true, status: 'completed' as const };
const tasks = [
  view('overdue', { dueDate: '2026-06-09' }),
  view('overdue-done', { dueDate: '2026-06-09', ...done }),
  view('today-done', { dueDate: today, ...done }),
  view('today', { dueDate: today, listId: 'L1', tags: ['#Work'] }),
  view('week-end', { dueDate: '2026-06-16', status: 'abandoned' }),
  view('later', { dueDate: '2026-06-17', listId: 'L2', description: 'Call the bank' }),
  view('undated', { listId: 'L1' }),
];

const scope = (activeList: string, extra = {}) => ({ activeList, filter: defaultTaskFilter(), today, ...extra });
const ids = (list: readonly TaskView[]) => list.map((t) => t.id);

describe('the page’s tasks', () => {
  it.each([
    ['today', {}, ['overdue', 'today-done', 'today']],
    ['next7', {}, ['today-done', 'today', 'week-end']],
    ['inbox', {}, ['overdue', 'overdue-done', 'today-done', 'week-end']],
    ['abandoned', {}, ['week-end']],
    ['L1', {}, ['today', 'undated']],
    ['L1', { scopedProjectIds: ['L1', 'L2'] }, ['today', 'later', 'undated']],
    ['filter', {}, ['overdue', 'today', 'later', 'undated']],
    ['filter', { activeFilterId: 'smart' }, ids(tasks)],
    ['today', { activeTagLabel: '#Work' }, ['today']],
  ])('%s %j', (list, extra, expected) => {
    expect(ids(tasksOfView(tasks, scope(list, extra)))).toEqual(expected);
  });

  it('sections on Today: overdue open tasks apart, completed today in done, search by tag label and description', () => {
    const view = tasksOfView(tasks, scope('today'));
    const sections = taskSections(view, '', true, today);
    expect([ids(sections.overdue), ids(sections.open), ids(sections.done)]).toEqual([['overdue'], ['today'], ['today-done']]);
    expect(ids(taskSections(tasks, '#work', false, today).open)).toEqual(['today']);
    expect(ids(taskSections(tasks, 'BANK', false, today).open)).toEqual(['later']);
    const next7 = taskSections(tasksOfView(tasks, scope('next7')), '', false, today);
    expect([next7.completedCount, next7.abandonedCount]).toEqual([1, 1]);
  });
});

describe('the composer’s effective timing', () => {
  const now = new Date(2026, 5, 10, 12, 0);

  it('on Today keeps the default reminders when a date and time are recognised; on the Inbox none', () => {
    const detected = parseQuickAdd('明天 15:00 开会', now);
    const onToday = effectiveTiming(composerTiming(null, 'today', today), detected);
    expect(onToday).toMatchObject({ date: '2026-06-11', startTime: '15:00', reminderOffsets: [0, 5] });
    const onInbox = effectiveTiming(composerTiming(null, 'inbox', today), detected);
    expect(onInbox).toMatchObject({ date: '2026-06-11', startTime: '15:00', reminderOffsets: [] });
  });

  it('a recognised repeat rule lays over a chosen timing without touching its end or reminders', () => {
    const chosen = { date: '2026-06-20', startTime: '08:00', endTime: '09:00', reminderOffsets: [15], rrule: null };
    const detected = parseQuickAdd('每周一 9:30 例会', now);
    expect(effectiveTiming(chosen, detected)).toMatchObject({
      date: detected!.date ?? '2026-06-20',
      startTime: '09:30',
      endTime: '09:00',
      reminderOffsets: [15],
      rrule: { freq: 'weekly', interval: 1, byday: ['MO'] },
    });
    expect(effectiveTiming(chosen, null)).toBe(chosen);
  });

  it('English phrases are recognised too', () => {
    const detected = parseQuickAdd('tomorrow 8:05 standup', now);
    expect(effectiveTiming(composerTiming(null, 'inbox', today), detected)).toMatchObject({ date: '2026-06-11', startTime: '08:05' });
    expect(detected!.title).toBe('standup');
  });
});

describe('firstRows', () => {
  const sections = { overdue: ['o1', 'o2'], open: ['a1', 'a2', 'a3'], done: ['d1'] };
  it.each([
    [0, [], [], []],
    [1, ['o1'], [], []],
    [4, ['o1', 'o2'], ['a1', 'a2'], []],
    [6, ['o1', 'o2'], ['a1', 'a2', 'a3'], ['d1']],
    [99, ['o1', 'o2'], ['a1', 'a2', 'a3'], ['d1']],
  ])('%i rows fill overdue, then open, then done', (count, overdue, open, done) => {
    expect(firstRows(sections, count)).toEqual({ overdue, open, done, total: 6 });
  });
});
