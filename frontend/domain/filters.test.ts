import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'America/New_York';
});

import type { TaskRecord } from '../ground/entities';
import { translateIn, useI18nStore, type MessageKey } from '../i18n';
import {
  applyTaskFilter,
  defaultTaskFilter,
  isTaskFilterActive,
  matchesSmartFilter,
  searchViews,
  smartFilterCount,
  splitOpenDone,
  splitOverdue,
  taskFilterSummary,
  viewsOfList,
  weekEndKey,
  type ListContext,
  type TaskFilter,
} from './filters';
import { toTaskView, type TaskView } from './taskRules';
import { tag, task } from './testRecords';

const T = '2025-03-09';
const days = { today: T, tomorrow: '2025-03-10', weekEnd: '2025-03-15' };
const at = (day: string, time = '12:00') => new Date(`${day}T${time}:00-04:00`).toISOString();

beforeEach(() => useI18nStore.setState({ locale: 'en-US' }));

describe('matchesSmartFilter', () => {
  const yesterday = task({ dueAt: at('2025-03-08') });
  it.each([
    ['priority 0 counts', { priority: 0 }, task({ priority: 0 }), true],
    ['priority 0 against 2', { priority: 0 }, task({ priority: 2 }), false],
    ['priority as text is ignored', { priority: '2' }, task({ priority: 0 }), true],
    ['projectId', { projectId: 'p1' }, task({ projectId: 'p1' }), true],
    ['project_id', { project_id: 'p1' }, task({ projectId: 'p2' }), false],
    ['camelCase wins', { projectId: 'p1', project_id: 'p2' }, task({ projectId: 'p1' }), true],
    ['projectId null sets no condition', { projectId: null }, task({ projectId: 'p7' }), true],
    ['tag_ids needs all', { tag_ids: ['a', 'b'] }, task({ tagIds: ['b', 'a', 'c'] }), true],
    ['tag_ids missing one', { tag_ids: ['a', 'b'] }, task({ tagIds: ['a'] }), false],
    ['tagIds holding a number', { tagIds: ['a', 1] }, task({ tagIds: ['a', '1'] }), false],
    ['empty tagIds', { tagIds: [] }, task(), true],
    ['tagIds as text is ignored', { tagIds: 'a' }, task(), true],
    ['task tagIds unreadable', { tagIds: ['a'] }, task({ tagIds: null as unknown as string[] }), false],
    ['status', { status: 'completed' }, task({ status: 'todo' }), false],
    ['overdue: open task due yesterday', { when: 'overdue' }, yesterday, true],
    ['overdue: completed task due yesterday', { when: 'overdue' }, task({ dueAt: at('2025-03-08'), status: 'completed' }), false],
    ['overdue: undated', { when: 'overdue' }, task(), false],
    ['today: startAt only', { when: 'today' }, task({ startAt: at(T) }), true],
    ['today: dueAt today, startAt tomorrow', { when: 'today' }, task({ dueAt: at(T), startAt: at('2025-03-10') }), true],
    ['today: all-day task of Shanghai on the 9th', { when: 'today' }, task({ dueAt: '2025-03-08T16:00:00.000Z', isAllDay: true, timezone: 'Asia/Shanghai' }), true],
    ['next7: T+6', { when: 'next7' }, task({ dueAt: at('2025-03-15', '23:30') }), true],
    ['next7: T+7', { when: 'next7' }, task({ dueAt: at('2025-03-16', '00:30') }), false],
    ['next7: yesterday', { when: 'next7' }, yesterday, false],
    ['unknown when', { when: 'someday' }, task(), true],
    ['not an object', 'priority=1', task({ priority: 3 }), true],
    ['inherited members are not read', JSON.parse('{"__proto__": {"priority": 3}}'), task({ priority: 0 }), true],
  ])('%s', (_name, query, record, expected) => {
    expect(matchesSmartFilter(record, query, T)).toBe(expected);
  });

  it('counts open tasks only', () => {
    const records = [task({ priority: 1 }), task({ priority: 1, status: 'completed' }), task({ priority: 1, deletedAt: '2025-03-01T00:00:00Z' }), task({ priority: 2 })];
    expect(smartFilterCount(records, { priority: 1 }, T)).toBe(1);
  });

  it('ends the week six calendar days after today', () => {
    expect(weekEndKey('2025-03-08')).toBe('2025-03-14');
    expect(weekEndKey('2025-10-29')).toBe('2025-11-04');
  });
});

const now = new Date(at(T));
const view = (fields: Partial<TaskRecord>, id = 'v'): TaskView => toTaskView(task({ id, ...fields }), [tag('g1', 'Work'), tag('g2', 'home')], [], [], [], now);

describe('the filter panel', () => {
  const views = [
    view({ dueAt: at('2025-03-06'), status: 'completed' }, 'done-late'),
    view({ dueAt: at('2025-03-06') }, 'late'),
    view({ dueAt: at(T), priority: 3, tagIds: ['g1', 'g2'] }, 'today-high'),
    view({ dueAt: at('2025-03-10'), projectId: 'p1', tagIds: ['g1'] }, 'tomorrow'),
    view({ dueAt: at('2025-03-15'), projectId: 'child' }, 'week-end'),
    view({ status: 'abandoned' }, 'abandoned'),
    view({}, 'undated'),
  ];
  const ids = (filter: Partial<TaskFilter>) => applyTaskFilter(views, { ...defaultTaskFilter(), ...filter }, days).map((v) => v.id);

  it.each([
    [{}, ['late', 'today-high', 'tomorrow', 'week-end', 'undated']],
    [{ status: 'completed' }, ['done-late']],
    [{ status: 'completed', date: 'overdue' }, ['done-late']],
    [{ status: 'abandoned' }, ['abandoned']],
    [{ date: 'overdue' }, ['late']],
    [{ date: 'today' }, ['today-high']],
    [{ date: 'tomorrow' }, ['tomorrow']],
    [{ date: 'next7' }, ['today-high', 'tomorrow', 'week-end']],
    [{ date: 'none' }, ['undated']],
    [{ priority: 'high' }, ['today-high']],
    [{ priority: 'none' }, ['late', 'tomorrow', 'week-end', 'undated']],
    [{ tags: ['#Work'] }, ['today-high', 'tomorrow']],
    [{ tags: ['#Work', '#home'] }, ['today-high']],
    [{ tags: ['#work'] }, []],
    [{ list: 'inbox' }, ['late', 'today-high', 'undated']],
    [{ list: 'p1' }, ['tomorrow']],
  ] as [Partial<TaskFilter>, string[]][])('%j passes %j', (filter, expected) => {
    expect(ids(filter)).toEqual(expected);
  });

  it('knows its defaults and sums up the rest in order', () => {
    expect(isTaskFilterActive(defaultTaskFilter())).toBe(false);
    for (const change of [{ date: 'today' }, { priority: 'low' }, { tags: ['#a'] }, { list: 'inbox' }, { status: 'abandoned' }] as Partial<TaskFilter>[]) {
      expect(isTaskFilterActive({ ...defaultTaskFilter(), ...change })).toBe(true);
    }
    const t = (key: MessageKey, params?: Record<string, unknown>) => translateIn('en-US', key, params);
    const lists = [{ id: 'p1', name: 'Errands' }];
    expect(taskFilterSummary({ date: 'tomorrow', priority: 'high', tags: ['#a', '#b'], list: 'p1', status: 'completed' }, lists)).toEqual([
      t('tasks.completed'), 'Tomorrow', t('tasks.priorityFilterSummary', { priority: t('tasks.high') }), 'Errands', '#a', '#b',
    ]);
    expect(taskFilterSummary({ ...defaultTaskFilter(), list: 'inbox' }, lists)).toEqual([t('tasks.inbox')]);
    expect(taskFilterSummary({ ...defaultTaskFilter(), list: 'gone' }, lists)).toEqual(['gone']);
    expect(taskFilterSummary(defaultTaskFilter(), lists)).toEqual([]);
  });
});

describe('lists of the task screens', () => {
  const records = [
    task({ id: 'late', dueAt: at('2025-03-06') }),
    task({ id: 'done-late', dueAt: at('2025-03-06'), status: 'completed' }),
    task({ id: 'done-today', dueAt: at(T), status: 'completed', projectId: 'parent' }),
    task({ id: 'child-task', dueAt: at('2025-03-12'), projectId: 'child', priority: 2, tagIds: ['g1'] }),
    task({ id: 'abandoned', status: 'abandoned', dueAt: at('2025-03-06') }),
    task({ id: 'later', dueAt: at('2025-03-20'), projectId: 'other' }),
  ];
  const views = records.map((r) => toTaskView(r, [tag('g1', 'Work')], [], [], [], now));
  const context: ListContext = {
    today: T,
    tomorrow: days.tomorrow,
    weekEnd: days.weekEnd,
    lists: [{ id: 'parent', parentId: null }, { id: 'child', parentId: 'parent' }, { id: 'other', parentId: null }],
    smartFilters: [{ id: 'sf', query: { priority: 2 } }],
    tasksById: new Map(records.map((r) => [r.id, r])),
    filter: { ...defaultTaskFilter(), list: 'parent' },
  };

  it.each([
    ['today', ['late', 'done-today']],
    ['next7', ['done-today', 'child-task']],
    ['inbox', ['late', 'done-late', 'abandoned']],
    ['abandoned', ['abandoned']],
    ['tag:#Work', ['child-task']],
    ['tag:#work', []],
    ['sf', ['child-task']],
    ['parent', ['done-today', 'child-task']],
    ['filter', []],
    ['nothing', []],
  ])('%s shows %j', (listId, expected) => {
    expect(viewsOfList(views, listId, context).map((v) => v.id)).toEqual(expected);
  });

  it('searches as plain text, ignoring case', () => {
    const rows = [
      view({ title: 'Buy (milk)', content: null }, 'a'),
      view({ title: 'Plan', content: 'Call .* Bob' }, 'b'),
      view({ title: 'Other', tagIds: ['g2'] }, 'c'),
    ];
    expect(searchViews(rows, '  (MILK ').map((v) => v.id)).toEqual(['a']);
    expect(searchViews(rows, '.*').map((v) => v.id)).toEqual(['b']);
    expect(searchViews(rows, '#HOME').map((v) => v.id)).toEqual(['c']);
    expect(searchViews(rows, '   ').map((v) => v.id)).toEqual(['a', 'b', 'c']);
    expect(searchViews(rows, '[').map((v) => v.id)).toEqual([]);
  });

  it('splits open and done, then overdue and today', () => {
    const { open, done } = splitOpenDone(views);
    expect(open.map((v) => v.id)).toEqual(['late', 'child-task', 'later']);
    expect(done.map((v) => v.id)).toEqual(['done-late', 'done-today', 'abandoned']);
    const split = splitOverdue(viewsOfList(open, 'today', context), T);
    expect([split.overdue.map((v) => v.id), split.today.map((v) => v.id)]).toEqual([['late'], []]);
  });
});
