// The calendar's per-day blocks: each dated task cut into pieces per day, coloured by the
// user's colour mode, sorted all-day first and then by start.

import { useEffect, useMemo, useState } from 'react';
import type { ProjectRecord, TagRecord, TaskRecord } from '../../ground/entities';
import { dayNumber, deviceTimeZone, formatZonedDateTime, isDayKey, taskZone } from '../../domain/dayKeys';
import { usePreferences } from '../../data/preferencesStore';
import { useEntityRecords } from '../../data/entityAccess';
import { useResolvedTheme } from '../../theme/appearanceStore';
import { tagColorFallback, UNTAGGED_GREY } from '../workspace/colors';
import { normalizeHex } from '../../theme/colors';

export interface MinuteRange {
  start: number;
  end: number;
}

export interface DayPiece {
  dayIndex: number;
  start: number;
  end: number;
  continuesBefore: boolean;
  continuesAfter: boolean;
}

export interface CalendarBlock {
  task: TaskRecord;
  range: MinuteRange;
  color: string;
  opacity: number;
  tag: string | null;
  dayIndex: number;
  allDay: boolean;
  continuesBefore: boolean;
  continuesAfter: boolean;
}

export interface BlockPalette {
  accent: string;
  /** None, low, medium, high. */
  priority: readonly [string, string, string, string];
}

export interface BlockPreferences {
  weekColorMode?: unknown;
  weekViewOpacity?: unknown;
  weekViewColor?: unknown;
}

export interface BlockMaps {
  byDay: Map<number, CalendarBlock[]>;
  abandonedByDay: Map<number, CalendarBlock[]>;
}

const MAX_SPAN_DAYS = 400;
const DEFAULT_LENGTH = 30;
const EPOCH_DAY_NUMBER = dayNumber('2026-11-30');

/** The calendar day index of a day key (day 0 is Monday 30 November 2026). */
export function dayIndexOfKey(key: string): number {
  return Math.round(dayNumber(key) - EPOCH_DAY_NUMBER);
}

/** A range cut into one piece per day; an end at midnight belongs to the day before; at most 400 days. */
export function splitAcrossDays(startDay: number, startMinute: number, endDay: number, endMinute: number, pointLength = DEFAULT_LENGTH): DayPiece[] {
  if (endDay <= startDay) {
    return [{ dayIndex: startDay, start: startMinute, end: Math.min(1440, startMinute + pointLength), continuesBefore: false, continuesAfter: false }];
  }
  const last = Math.min(endMinute > 0 ? endDay : endDay - 1, startDay + MAX_SPAN_DAYS);
  const pieces: DayPiece[] = [];
  for (let day = startDay; day <= last; day += 1) {
    pieces.push({
      dayIndex: day,
      start: day === startDay ? startMinute : 0,
      end: day === endDay ? endMinute : 1440,
      continuesBefore: day !== startDay,
      continuesAfter: day !== last,
    });
  }
  return pieces;
}

// The zoned wall-clock text of each anchor and end, kept across visits to the page: reading a
// thousand instants through Intl is the bulk of building the blocks.
const zonedTexts = new Map<string, string>();
const ZONED_TEXT_LIMIT = 50_000;

function zonedText(value: string, zone: string): string {
  const key = `${zone}|${value}`;
  let text = zonedTexts.get(key);
  if (text === undefined) {
    if (zonedTexts.size >= ZONED_TEXT_LIMIT) zonedTexts.clear();
    text = formatZonedDateTime(value, zone);
    zonedTexts.set(key, text);
  }
  return text;
}

function minutesOf(text: string): number {
  return Number(text.slice(11, 13)) * 60 + Number(text.slice(14, 16));
}

function push(map: Map<number, CalendarBlock[]>, block: CalendarBlock): void {
  const list = map.get(block.dayIndex);
  if (list) list.push(block);
  else map.set(block.dayIndex, [block]);
}

function finiteNumber(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

/** Block maps of the tasks, coloured by the preferences' colour mode and the theme's palette. */
export function buildCalendarBlocks(
  tasks: readonly TaskRecord[],
  projects: readonly ProjectRecord[],
  tags: readonly TagRecord[],
  preferences: BlockPreferences,
  palette: BlockPalette,
): BlockMaps {
  const tagsById = new Map(tags.map((tag) => [tag.id, tag]));
  const projectsById = new Map(projects.map((project) => [project.id, project]));
  const mode = preferences.weekColorMode === 'priority' || preferences.weekColorMode === 'project' ? preferences.weekColorMode : preferences.weekColorMode ?? 'tag';
  const baseOpacity = finiteNumber(preferences.weekViewOpacity, 0.68);
  const viewColor = typeof preferences.weekViewColor === 'string' ? normalizeHex(preferences.weekViewColor, '') : '';
  const out: BlockMaps = { byDay: new Map(), abandonedByDay: new Map() };

  for (const task of tasks) {
    const anchor = task.startAt || task.dueAt;
    if (!anchor) continue;
    const zone = taskZone(task);
    const text = zonedText(anchor, zone);
    if (!text) continue;
    const allDay = Boolean(task.isAllDay) || isDayKey(text);
    const startDay = dayIndexOfKey(text.slice(0, 10));
    const startMinute = allDay ? 0 : minutesOf(text);
    const startTime = task.startAt ? Date.parse(task.startAt) : Number.NaN;
    const endTime = task.endAt ? Date.parse(task.endAt) : Number.NaN;
    const length = Number.isFinite(startTime) && Number.isFinite(endTime) ? (endTime - startTime) / 60_000 : DEFAULT_LENGTH;
    let endDay = startDay;
    let endMinute = startMinute;
    if (!allDay && task.startAt && task.endAt && length > 0) {
      const endText = zonedText(task.endAt, deviceTimeZone);
      endDay = dayIndexOfKey(endText.slice(0, 10));
      endMinute = minutesOf(endText);
    }
    const pieces = splitAcrossDays(startDay, startMinute, endDay, endMinute, length > 0 ? length : DEFAULT_LENGTH);

    const tag = (Array.isArray(task.tagIds) ? task.tagIds : []).map((id) => tagsById.get(id)).find((t) => t !== undefined);
    const project = task.projectId ? projectsById.get(task.projectId) : undefined;
    let color: string;
    if (mode === 'priority') {
      color = palette.priority[task.priority] ?? palette.accent;
    } else if (mode === 'tag') {
      color = tag ? normalizeHex(tagColorFallback(tag.id, tag.colorHex), UNTAGGED_GREY) : UNTAGGED_GREY;
    } else {
      color = normalizeHex(project?.colorHex, '') || viewColor || palette.accent;
    }
    const opacity = mode === 'tag' && tag ? baseOpacity * finiteNumber(tag.opacity, 1) : baseOpacity;
    const target = task.status === 'abandoned' ? out.abandonedByDay : out.byDay;
    for (const piece of pieces) {
      push(target, {
        task,
        range: { start: piece.start, end: piece.end },
        color,
        opacity,
        tag: tag?.name ?? null,
        dayIndex: piece.dayIndex,
        allDay,
        continuesBefore: piece.continuesBefore,
        continuesAfter: piece.continuesAfter,
      });
    }
  }
  const order = (a: CalendarBlock, b: CalendarBlock): number => Number(b.allDay) - Number(a.allDay) || a.range.start - b.range.start;
  for (const map of [out.byDay, out.abandonedByDay]) for (const list of map.values()) list.sort(order);
  return out;
}

function cssColor(name: string, fallback: string): string {
  if (typeof document === 'undefined') return fallback;
  const value = getComputedStyle(document.documentElement).getPropertyValue(name).trim();
  return normalizeHex(value.slice(0, 7), fallback);
}

/** The active theme's accent and priority colours, read again when the theme changes. */
function useBlockPalette(): BlockPalette {
  const theme = useResolvedTheme();
  const [palette, setPalette] = useState<BlockPalette>(() => readPalette());
  useEffect(() => {
    // Only a palette that really changed replaces the old one: a new object would rebuild every
    // block, and redraw the whole grid, a frame after each visit to the page.
    const frame = requestAnimationFrame(() => {
      const next = readPalette();
      setPalette((old) => (old.accent === next.accent && old.priority.every((color, i) => color === next.priority[i]) ? old : next));
    });
    return () => cancelAnimationFrame(frame);
  }, [theme]);
  return palette;
}

function readPalette(): BlockPalette {
  return {
    accent: cssColor('--accent', '#5A4FD8'),
    priority: [
      cssColor('--priority-none', '#A9ADB6'),
      cssColor('--priority-low', '#5E8BC7'),
      cssColor('--priority-medium', '#F59E0B'),
      cssColor('--priority-high', '#E54D42'),
    ],
  };
}

/** The live block maps of the calendar page. */
export function useCalendarBlocks() {
  const tasks = useEntityRecords('task');
  const projects = useEntityRecords('project');
  const tags = useEntityRecords('tag');
  const preferences = usePreferences();
  const palette = useBlockPalette();
  const { weekColorMode, weekViewOpacity, weekViewColor } = preferences;
  const maps = useMemo(
    () => buildCalendarBlocks(tasks, projects, tags, { weekColorMode, weekViewOpacity, weekViewColor }, palette),
    [tasks, projects, tags, weekColorMode, weekViewOpacity, weekViewColor, palette],
  );
  return { ...maps, tags, preferences };
}
