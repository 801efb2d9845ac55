// What the sidebar, the drawer and the "more" page count and in which order they list things.
// Pure: tasks come in as their views, the day keys as text.

import type { SmartFilterRecord, TagRecord, TaskRecord } from '../../ground/entities';
import { platform } from '../../ground/platform';
import { smartFilterCount, weekEndKey } from '../../domain/filters';
import { tagKey } from '../../domain/taskRules';

export interface CountedTask {
  status: string;
  completed: boolean;
  priority: string;
  listId: string;
  dueDate: string;
  tags: readonly string[];
}

export interface TagItem {
  id: string;
  label: string;
  color: string | null;
  count: number;
}

export interface SidebarCounts {
  today: number;
  next7: number;
  inbox: number;
  filter: number;
  abandoned: number;
  smart: Map<string, number>;
  lists: Map<string, number>;
  tags: Map<string, number>;
}

const isOpen = (task: CountedTask): boolean => !task.completed && task.status !== 'abandoned';

/** Every count of the sidebar: open tasks, except the abandoned entry and the smart filters (todo records). */
export function sidebarCounts(
  tasks: readonly CountedTask[],
  records: readonly TaskRecord[],
  filters: readonly SmartFilterRecord[],
  today: string,
): SidebarCounts {
  const counts: SidebarCounts = { today: 0, next7: 0, inbox: 0, filter: 0, abandoned: 0, smart: new Map(), lists: new Map(), tags: new Map() };
  const weekEnd = weekEndKey(today);
  for (const task of tasks) countTask(counts, task, 1, today, weekEnd);
  for (const filter of filters) counts.smart.set(filter.id, smartFilterCount(records, filter.query, today));
  return counts;
}

function bump(map: Map<string, number>, key: string, by: number): void {
  const next = (map.get(key) ?? 0) + by;
  if (next === 0) map.delete(key);
  else map.set(key, next);
}

/** Adds (sign 1) or takes away (sign -1) one task's share of the counts. */
function countTask(counts: SidebarCounts, task: CountedTask, sign: 1 | -1, today: string, weekEnd: string): void {
  if (task.status === 'abandoned') counts.abandoned += sign;
  if (!isOpen(task)) return;
  if (task.dueDate === today) counts.today += sign;
  if (task.dueDate && task.dueDate >= today && task.dueDate <= weekEnd) counts.next7 += sign;
  if (task.listId === 'inbox') counts.inbox += sign;
  if (task.priority === 'high') counts.filter += sign;
  bump(counts.lists, task.listId, sign);
  for (const label of new Set(task.tags)) bump(counts.tags, label, sign);
}

/** Above this many changed items a full count is as cheap as a correction. */
const CHANGE_LIMIT = 256;

/**
 * The items of `before` no longer in `after` and the new ones of `after`, by identity, or null
 * when more than the limit changed. Equal lengths are compared by place (an edit keeps the
 * list's order and the objects of unchanged items).
 */
export function changedItems<T>(before: readonly T[], after: readonly T[]): { removed: T[]; added: T[] } | null {
  const removed: T[] = [];
  const added: T[] = [];
  if (before.length === after.length) {
    for (let i = 0; i < after.length; i += 1) {
      if (before[i] === after[i]) continue;
      removed.push(before[i]!);
      added.push(after[i]!);
      if (added.length > CHANGE_LIMIT) return null;
    }
    return { removed, added };
  }
  if (Math.abs(before.length - after.length) > CHANGE_LIMIT) return null;
  const kept = new Set(after);
  for (const item of before) if (!kept.has(item)) removed.push(item);
  const was = new Set(before);
  for (const item of after) if (!was.has(item)) added.push(item);
  return removed.length + added.length > 2 * CHANGE_LIMIT ? null : { removed, added };
}

/**
 * The sidebar counts kept up to date from what changed: the previous counts corrected by the
 * tasks and records that left or arrived, so one edit costs its own share, not a recount of
 * every task. Equal to `sidebarCounts` of the same inputs.
 */
export class SidebarCounter {
  private tasks: readonly CountedTask[] | null = null;
  private records: readonly TaskRecord[] = [];
  private filters: readonly SmartFilterRecord[] = [];
  private today = '';
  private counts: SidebarCounts | null = null;

  update(tasks: readonly CountedTask[], records: readonly TaskRecord[], filters: readonly SmartFilterRecord[], today: string): SidebarCounts {
    const previous = this.counts;
    const sameBasis = previous && this.tasks && this.filters === filters && this.today === today;
    const taskChange = sameBasis ? changedItems(this.tasks!, tasks) : null;
    const recordChange = taskChange && (filters.length === 0 ? { removed: [], added: [] } : changedItems(this.records, records));
    let counts: SidebarCounts;
    if (!previous || !taskChange || !recordChange) counts = sidebarCounts(tasks, records, filters, today);
    else if (taskChange.added.length === 0 && taskChange.removed.length === 0 && recordChange.added.length === 0 && recordChange.removed.length === 0) counts = previous;
    else {
      counts = { ...previous, smart: new Map(previous.smart), lists: new Map(previous.lists), tags: new Map(previous.tags) };
      const weekEnd = weekEndKey(today);
      for (const task of taskChange.removed) countTask(counts, task, -1, today, weekEnd);
      for (const task of taskChange.added) countTask(counts, task, 1, today, weekEnd);
      for (const filter of filters) {
        const delta = smartFilterCount(recordChange.added, filter.query, today) - smartFilterCount(recordChange.removed, filter.query, today);
        counts.smart.set(filter.id, (previous.smart.get(filter.id) ?? 0) + delta);
      }
    }
    this.tasks = tasks;
    this.records = records;
    this.filters = filters;
    this.today = today;
    this.counts = counts;
    return counts;
  }
}

/** Tasks not completed per list (the "more" page counts abandoned ones too). */
export function unfinishedPerList(tasks: readonly CountedTask[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const task of tasks) if (!task.completed) counts.set(task.listId, (counts.get(task.listId) ?? 0) + 1);
  return counts;
}

/** Items sorted by their place in `ids`; unlisted items after the listed ones, in their own order. */
export function orderByIds<T extends { id: string }>(items: readonly T[], ids: readonly string[] | null | undefined): T[] {
  if (!ids || ids.length === 0) return [...items];
  const place = new Map<string, number>();
  ids.forEach((id, index) => {
    if (!place.has(id)) place.set(id, index);
  });
  return items
    .map((item, index) => ({ item, index, rank: place.get(item.id) ?? Infinity }))
    .sort((a, b) => a.rank - b.rank || a.index - b.index)
    .map((entry) => entry.item);
}

/** The ids with the dragged one taken out and put where the target was. */
export function moveId(ids: readonly string[], dragged: string, target: string): string[] {
  const to = ids.indexOf(target);
  if (dragged === target || to < 0 || !ids.includes(dragged)) return [...ids];
  const rest = ids.filter((id) => id !== dragged);
  rest.splice(to, 0, dragged);
  return rest;
}

export const TAG_ORDER_PREFIX = 'tovimar-tag-order:';

/** The string entries of a value that is an array, else null. */
function stringArray(value: unknown): string[] | null {
  return Array.isArray(value) ? value.filter((id): id is string => typeof id === 'string') : null;
}

/** This user's local copy of the tag order, or null when there is none. */
export function readLocalTagOrder(userId: string): string[] | null {
  if (!userId) return null;
  try {
    return stringArray(JSON.parse(platform().localStorage()?.getItem(`${TAG_ORDER_PREFIX}${userId}`) ?? 'null'));
  } catch {
    return null;
  }
}

export function writeLocalTagOrder(userId: string, ids: readonly string[]): void {
  try {
    platform().localStorage()?.setItem(`${TAG_ORDER_PREFIX}${userId}`, JSON.stringify(ids));
  } catch {
    // Storage unavailable: the synced copy still carries the order.
  }
}

/** The order in force: the synced preference when set, else the user's local copy. */
export function tagOrderInForce(preference: unknown, userId: string): string[] | null {
  return stringArray(preference) ?? readLocalTagOrder(userId);
}

/** The tag items every view shares, in the order in force. */
export function tagItems(tags: readonly TagRecord[], counts: ReadonlyMap<string, number>, order: readonly string[] | null): TagItem[] {
  const items = tags.map((tag) => {
    const label = tagKey(tag.name);
    return { id: tag.id, label, color: tag.colorHex, count: counts.get(label) ?? 0 };
  });
  return orderByIds(items, order);
}


/** A menu's position at (x, y), kept inside the window. */
export function clampMenu(x: number, y: number, width: number, height: number): { x: number; y: number } {
  return { x: Math.min(Math.max(x, 8), Math.max(8, width - 148)), y: Math.min(Math.max(y, 8), Math.max(8, height - 96)) };
}
