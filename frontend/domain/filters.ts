// Task selection: smart filters (saved queries from the server), the Filters page's panel and
// the built-in lists of the task screens, the search, and the open/done split. All pure.

import type { ProjectRecord, SmartFilterRecord, TaskRecord } from '../ground/entities';
import { translate, type MessageKey } from '../i18n';
import { dayKeyToDate, localDateKey, addDays, taskDateKey, todayKey } from './dayKeys';
import { listSubtree, type TaskView } from './taskRules';

type QueryTask = Pick<TaskRecord, 'priority' | 'projectId' | 'tagIds' | 'status' | 'dueAt' | 'startAt' | 'isAllDay' | 'timezone'>;

/** An own member of an outside object (never an inherited one). */
function own(query: object, name: string): unknown {
  return Object.hasOwn(query, name) ? (query as Record<string, unknown>)[name] : undefined;
}

/** The camelCase member when present, else the snake_case one. */
function either(query: object, camel: string, snake: string): unknown {
  const value = own(query, camel);
  return value !== undefined ? value : own(query, snake);
}

/** T + 6: noon of T plus six calendar days, read in the device's zone. */
export function weekEndKey(today: string): string {
  const noon = dayKeyToDate(today);
  return noon ? localDateKey(addDays(noon, 6)) : '';
}

/** True when every condition of a smart filter's query holds; members of the wrong type set no condition. */
export function matchesSmartFilter(task: QueryTask, query: unknown, today: string = todayKey()): boolean {
  if (query === null || typeof query !== 'object' || Array.isArray(query)) return true;

  const priority = own(query, 'priority');
  if (typeof priority === 'number' && task.priority !== priority) return false;

  const projectId = either(query, 'projectId', 'project_id');
  if (typeof projectId === 'string' && task.projectId !== projectId) return false;

  const tagIds = either(query, 'tagIds', 'tag_ids');
  if (Array.isArray(tagIds)) {
    const held: readonly unknown[] = Array.isArray(task.tagIds) ? task.tagIds : [];
    if (!tagIds.every((id) => typeof id === 'string' && held.includes(id))) return false;
  }

  const status = own(query, 'status');
  if (typeof status === 'string' && task.status !== status) return false;

  const when = own(query, 'when');
  if (when === 'today' || when === 'next7' || when === 'overdue') {
    const day = taskDateKey(task);
    if (!day) return false;
    if (when === 'today' && day !== today) return false;
    if (when === 'next7' && (day < today || day > weekEndKey(today))) return false;
    if (when === 'overdue' && !(day < today && task.status === 'todo')) return false;
  }
  return true;
}

/** The sidebar count of a smart filter: open tasks that pass it. */
export function smartFilterCount(tasks: readonly (QueryTask & { deletedAt?: string | null })[], query: unknown, today: string = todayKey()): number {
  return tasks.filter((task) => !task.deletedAt && task.status === 'todo' && matchesSmartFilter(task, query, today)).length;
}

export type TaskFilterDate = 'all' | 'today' | 'tomorrow' | 'next7' | 'overdue' | 'none';
export type TaskFilterPriority = 'all' | 'high' | 'medium' | 'low' | 'none';
export type TaskFilterStatus = 'todo' | 'completed' | 'abandoned';

export interface TaskFilter {
  date: TaskFilterDate;
  priority: TaskFilterPriority;
  /** Tag labels ("#" and name). */
  tags: string[];
  /** "all", "inbox" or a list id. */
  list: string;
  status: TaskFilterStatus;
}

export function defaultTaskFilter(): TaskFilter {
  return { date: 'all', priority: 'all', tags: [], list: 'all', status: 'todo' };
}

export interface FilterChoice<T extends string> {
  value: T;
  key: MessageKey;
}

export const dateFilterChoices: readonly FilterChoice<TaskFilterDate>[] = Object.freeze([
  { value: 'all', key: 'tasks.all' },
  { value: 'today', key: 'calendar.today' },
  { value: 'tomorrow', key: 'calendar.tomorrow' },
  { value: 'next7', key: 'tasks.filterNextSevenDays' },
  { value: 'overdue', key: 'tasks.overdue' },
  { value: 'none', key: 'tasks.noDate' },
]);

export const priorityFilterChoices: readonly FilterChoice<TaskFilterPriority>[] = Object.freeze([
  { value: 'all', key: 'tasks.all' },
  { value: 'high', key: 'tasks.high' },
  { value: 'medium', key: 'tasks.medium' },
  { value: 'low', key: 'tasks.low' },
  { value: 'none', key: 'tasks.none' },
]);

export const statusFilterChoices: readonly FilterChoice<TaskFilterStatus>[] = Object.freeze([
  { value: 'todo', key: 'tasks.incomplete' },
  { value: 'completed', key: 'tasks.completed' },
  { value: 'abandoned', key: 'tasks.abandoned' },
]);

function choiceLabel<T extends string>(choices: readonly FilterChoice<T>[], value: T): string {
  const choice = choices.find((c) => c.value === value);
  return choice ? translate(choice.key) : value;
}

export interface FilterDays {
  today: string;
  tomorrow: string;
  weekEnd: string;
}

type FilterView = Pick<TaskView, 'status' | 'completed' | 'dueDate' | 'priority' | 'tags' | 'listId'>;

function passesStatus(view: FilterView, status: TaskFilterStatus): boolean {
  const abandoned = view.status === 'abandoned';
  if (status === 'abandoned') return abandoned;
  if (status === 'completed') return view.completed && !abandoned;
  return !view.completed && !abandoned;
}

function passesDate(day: string, date: TaskFilterDate, days: FilterDays): boolean {
  switch (date) {
    case 'today':
      return day === days.today;
    case 'tomorrow':
      return day === days.tomorrow;
    case 'next7':
      return day !== '' && day >= days.today && day <= days.weekEnd;
    case 'overdue':
      return day !== '' && day < days.today;
    case 'none':
      return day === '';
    default:
      return true;
  }
}

/** The views that pass the panel's status, date, priority, tag and list tests, in their order. */
export function applyTaskFilter<V extends FilterView>(views: readonly V[], filter: TaskFilter, days: FilterDays): V[] {
  return views.filter(
    (view) =>
      passesStatus(view, filter.status) &&
      passesDate(view.dueDate, filter.date, days) &&
      (filter.priority === 'all' || view.priority === filter.priority) &&
      filter.tags.every((label) => view.tags.includes(label)) &&
      (filter.list === 'all' || view.listId === filter.list),
  );
}

export function isTaskFilterActive(filter: TaskFilter): boolean {
  return filter.date !== 'all' || filter.priority !== 'all' || filter.tags.length > 0 || filter.list !== 'all' || filter.status !== 'todo';
}

/** The texts of the panel's non-default choices: status, date, priority, list, then each tag. */
export function taskFilterSummary(filter: TaskFilter, lists: readonly Pick<ProjectRecord, 'id' | 'name'>[]): string[] {
  const out: string[] = [];
  if (filter.status !== 'todo') out.push(choiceLabel(statusFilterChoices, filter.status));
  if (filter.date !== 'all') out.push(choiceLabel(dateFilterChoices, filter.date));
  if (filter.priority !== 'all') {
    out.push(translate('tasks.priorityFilterSummary', { priority: choiceLabel(priorityFilterChoices, filter.priority) }));
  }
  if (filter.list !== 'all') {
    out.push(filter.list === 'inbox' ? translate('tasks.inbox') : (lists.find((l) => l.id === filter.list)?.name ?? filter.list));
  }
  out.push(...filter.tags);
  return out;
}

export interface ListContext {
  today: string;
  weekEnd: string;
  lists: readonly Pick<ProjectRecord, 'id' | 'parentId'>[];
  smartFilters: readonly Pick<SmartFilterRecord, 'id' | 'query'>[];
  /** The task records behind the views, for smart filters. */
  tasksById: ReadonlyMap<string, QueryTask>;
  /** The Filters page's panel. */
  filter: TaskFilter;
  tomorrow: string;
}

const TAG_LIST_PREFIX = 'tag:';

/** The views a list of the task screens shows: a tag, a built-in list, a smart filter or a list with the lists below it. */
export function viewsOfList<V extends FilterView & { id: string }>(views: readonly V[], listId: string, context: ListContext): V[] {
  if (listId.startsWith(TAG_LIST_PREFIX)) {
    const label = listId.slice(TAG_LIST_PREFIX.length);
    return views.filter((view) => view.tags.includes(label));
  }
  const open = (view: FilterView) => !view.completed && view.status !== 'abandoned';
  switch (listId) {
    case 'inbox':
      return views.filter((view) => view.listId === 'inbox');
    case 'today':
      return views.filter((view) => view.dueDate === context.today || (open(view) && view.dueDate !== '' && view.dueDate < context.today));
    case 'next7':
      return views.filter((view) => view.dueDate !== '' && view.dueDate >= context.today && view.dueDate <= context.weekEnd);
    case 'abandoned':
      return views.filter((view) => view.status === 'abandoned');
    case 'filter':
      return applyTaskFilter(views, context.filter, { today: context.today, tomorrow: context.tomorrow, weekEnd: context.weekEnd });
    default:
      break;
  }
  const smart = context.smartFilters.find((f) => f.id === listId);
  if (smart) {
    return views.filter((view) => {
      const record = context.tasksById.get(view.id);
      return record !== undefined && matchesSmartFilter(record, smart.query, context.today);
    });
  }
  const ids = listSubtree(context.lists, listId);
  return views.filter((view) => ids.has(view.listId));
}

type SearchView = Pick<TaskView, 'title' | 'tags' | 'description'>;

/** Views whose title, a tag label or description holds the trimmed text, ignoring case; matched as plain text. */
export function searchViews<V extends SearchView>(views: readonly V[], text: string): V[] {
  const needle = text.trim().toLowerCase();
  if (!needle) return [...views];
  return views.filter(
    (view) =>
      view.title.toLowerCase().includes(needle) ||
      view.tags.some((label) => label.toLowerCase().includes(needle)) ||
      view.description.toLowerCase().includes(needle),
  );
}

/** Open views (neither completed nor abandoned) and done views, each in the given order. */
export function splitOpenDone<V extends Pick<TaskView, 'completed' | 'status'>>(views: readonly V[]): { open: V[]; done: V[] } {
  const open: V[] = [];
  const done: V[] = [];
  for (const view of views) (view.completed || view.status === 'abandoned' ? done : open).push(view);
  return { open, done };
}

/** Today's open views split into overdue (day before today) and today's. */
export function splitOverdue<V extends Pick<TaskView, 'dueDate'>>(open: readonly V[], today: string): { overdue: V[]; today: V[] } {
  const overdue: V[] = [];
  const rest: V[] = [];
  for (const view of open) (view.dueDate !== '' && view.dueDate < today ? overdue : rest).push(view);
  return { overdue, today: rest };
}
