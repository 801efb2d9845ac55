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
  const weekEnd = weekEndKey(today);
  const counts: SidebarCounts = { today: 0, next7: 0, inbox: 0, filter: 0, abandoned: 0, smart: new Map(), lists: new Map(), tags: new Map() };
  for (const task of tasks) {
    if (task.status === 'abandoned') counts.abandoned += 1;
    if (!isOpen(task)) continue;
    if (task.dueDate === today) counts.today += 1;
    if (task.dueDate && task.dueDate >= today && task.dueDate <= weekEnd) counts.next7 += 1;
    if (task.listId === 'inbox') counts.inbox += 1;
    if (task.priority === 'high') counts.filter += 1;
    counts.lists.set(task.listId, (counts.lists.get(task.listId) ?? 0) + 1);
    for (const label of new Set(task.tags)) counts.tags.set(label, (counts.tags.get(label) ?? 0) + 1);
  }
  for (const filter of filters) counts.smart.set(filter.id, smartFilterCount(records, filter.query, today));
  return counts;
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
