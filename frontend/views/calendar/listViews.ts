// Rules of the agenda and the timeline: which abandoned blocks show in place, which days are
// listed, and the timeline's rows grouped by list.

import type { ProjectRecord, TaskRecord } from '../../ground/entities';
import { formatZonedDateTime, taskZone } from '../../domain/dayKeys';
import type { CalendarBlock } from './calendarBlocks';
import { dayIndexOfKey } from './calendarBlocks';

export const AGENDA_PAST = 7;
export const AGENDA_AHEAD = 30;
export const TIMELINE_DAYS = 14;

const byStart = (a: CalendarBlock, b: CalendarBlock): number => Number(b.allDay) - Number(a.allDay) || a.range.start - b.range.start;

/** A day's abandoned blocks: up to three timed ones at least 30 minutes apart in place, the rest in the chip. */
export function splitAbandoned(blocks: readonly CalendarBlock[]): { allDay: CalendarBlock[]; inPlace: CalendarBlock[]; chip: CalendarBlock[] } {
  const inPlace: CalendarBlock[] = [];
  const chip: CalendarBlock[] = [];
  for (const block of [...blocks].sort(byStart)) {
    const last = inPlace[inPlace.length - 1];
    if (!block.allDay && inPlace.length < 3 && (!last || block.range.start - last.range.start >= 30)) inPlace.push(block);
    else chip.push(block);
  }
  return { allDay: [], inPlace, chip };
}

export interface AgendaDay {
  dayIndex: number;
  rows: { block: CalendarBlock; ghost: boolean }[];
  chip: CalendarBlock[];
  inPlaceCount: number;
}

/** The agenda's days from a week ago to thirty days ahead of today: those with something, and today. */
export function agendaDays(today: number, byDay: ReadonlyMap<number, readonly CalendarBlock[]>, abandonedByDay: ReadonlyMap<number, readonly CalendarBlock[]>): AgendaDay[] {
  const days: AgendaDay[] = [];
  for (let dayIndex = today - AGENDA_PAST; dayIndex <= today + AGENDA_AHEAD; dayIndex += 1) {
    const split = splitAbandoned(abandonedByDay.get(dayIndex) ?? []);
    const rows = [...(byDay.get(dayIndex) ?? []).map((block) => ({ block, ghost: false })), ...split.inPlace.map((block) => ({ block, ghost: true }))].sort((a, b) => byStart(a.block, b.block));
    if (rows.length > 0 || split.chip.length > 0 || dayIndex === today) days.push({ dayIndex, rows, chip: split.chip, inPlaceCount: split.inPlace.length });
  }
  return days;
}

export interface TimelineItem {
  task: TaskRecord;
  first: number;
  last: number;
}

export interface TimelineGroup {
  id: string;
  name: string;
  color: string;
  order: number;
  items: TimelineItem[];
}

function dayOf(value: string | null | undefined, zone: string): number | null {
  if (!value) return null;
  const text = formatZonedDateTime(value, zone);
  return text ? dayIndexOfKey(text.slice(0, 10)) : null;
}

/** The timeline's groups for the fourteen days from `anchor`; an all-day task is read in its own zone. */
export function timelineGroups(tasks: readonly TaskRecord[], projects: readonly ProjectRecord[], anchor: number, accent: string, inboxName: string): TimelineGroup[] {
  const lists = new Map(projects.filter((p) => !p.deletedAt).map((project) => [project.id, project]));
  const groups = new Map<string, TimelineGroup>();
  const lastVisible = anchor + TIMELINE_DAYS - 1;
  for (const task of tasks) {
    if (task.deletedAt || task.status === 'abandoned') continue;
    const zone = taskZone(task);
    const first = dayOf(task.startAt, zone) ?? dayOf(task.dueAt, zone);
    if (first === null) continue;
    const last = Math.max(first, dayOf(task.endAt, zone) ?? dayOf(task.dueAt, zone) ?? first);
    if (last < anchor || first > lastVisible) continue;
    const list = task.projectId ? lists.get(task.projectId) : undefined;
    const id = list ? list.id : 'inbox';
    let group = groups.get(id);
    if (!group) {
      group = list
        ? { id, name: list.name, color: list.colorHex || accent, order: (list.sortOrder ?? 0) + 1, items: [] }
        : { id, name: inboxName, color: accent, order: 0, items: [] };
      groups.set(id, group);
    }
    group.items.push({ task, first, last });
  }
  const sorted = [...groups.values()].sort((a, b) => a.order - b.order);
  for (const group of sorted) group.items.sort((a, b) => a.first - b.first || a.last - b.last);
  return sorted;
}
