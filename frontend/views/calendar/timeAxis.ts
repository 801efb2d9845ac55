// Geometry of the hour grid: folded night hours, hour heights, minute <-> pixel mapping, drag
// edits with snapping, lanes for overlapping blocks. Plain functions of their arguments: the
// pointer layer calls them on every move.

import type { MessageKey } from '../../i18n';
import type { MinuteRange } from './calendarBlocks';

export { splitAcrossDays } from './calendarBlocks';
export type { MinuteRange, DayPiece } from './calendarBlocks';

export const DAY_MINUTES = 1440;
export const FOLD_BAND = 18;
export const DEFAULT_HOUR_HEIGHT = 58;
export const NARROW_HOUR_HEIGHT = 46;
export const MIN_ZOOM = 30;
export const MAX_ZOOM = 144;
export const MIN_RANGE = 15;
export const CREATE_STEP = 15;
export const MAX_LANES = 3;

export interface DragRange {
  day: number;
  start: number;
  end: number;
  endDay?: number;
}

export interface NightFold {
  start: number;
  end: number;
}

export interface AxisSegment {
  start: number;
  end: number;
  top: number;
  height: number;
  folded: boolean;
  expansion: number;
}

export interface LaidOutBlock<T> {
  item: T;
  lane: number;
  lanes: number;
  overflow: boolean;
  zeroDuration: boolean;
}

export interface DayLayout<T> {
  blocks: LaidOutBlock<T>[];
  overflowCount: number;
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/** Snap step in minutes of a zoom tier. */
export function snapMinutes(tier: number): number {
  return tier >= 2 ? 5 : tier === 1 ? 15 : 30;
}

/** Zoom tier of an hour height: coarse below 42 px, fine from 105 px. */
export function zoomTier(hourHeight: number): number {
  if (hourHeight < 42) return 0;
  return hourHeight >= 105 ? 2 : 1;
}

/** The minute rounded to the nearest step, halves up. */
export function roundToStep(minute: number, step = 15): number {
  return Math.floor(minute / step + 0.5) * step;
}

/** Hour height after a pinch of `ratio`, damped by the exponent and clamped. */
export function pinchHeight(startHeight: number, ratio: number, min: number, max: number, exponent = 0.9): number {
  const r = Number.isFinite(ratio) && ratio > 0 ? ratio : 1;
  return clamp(startHeight * r ** exponent, min, max);
}

/** The folds of empty night hours for the ranges of every visible day. */
export function foldNightHours(ranges: readonly MinuteRange[], currentHourStart: number | null): NightFold[] {
  const open = Array.from({ length: 24 }, (_, hour) => hour >= 8 && hour < 22);
  for (const range of ranges) {
    if (!Number.isFinite(range.start) || !Number.isFinite(range.end) || range.end < 0 || range.start >= DAY_MINUTES) continue;
    const start = clamp(range.start, 0, DAY_MINUTES);
    const end = clamp(range.end, 0, DAY_MINUTES);
    if (end < start || (start === DAY_MINUTES && end === DAY_MINUTES)) continue;
    const first = Math.floor(start / 60);
    const bound = end > start ? Math.ceil(end / 60) : first + 1;
    for (let hour = first; hour < bound && hour < 24; hour += 1) open[hour] = true;
  }
  if (currentHourStart !== null && Number.isFinite(currentHourStart)) {
    const hour = Math.floor(clamp(currentHourStart, 0, 1439) / 60);
    if (hour >= 8) {
      open[hour] = true;
      for (let h = 22; h < hour; h += 1) open[h] = true;
    }
  }
  const folds: NightFold[] = [];
  let hour = 0;
  while (hour < 24) {
    const night = hour < 8 || hour >= 22;
    if (open[hour] || !night) {
      hour += 1;
      continue;
    }
    const runStart = hour;
    const limit = hour < 8 ? 8 : 24;
    while (hour < limit && !open[hour]) hour += 1;
    folds.push({ start: runStart * 60, end: hour * 60 });
  }
  return folds;
}

/** Whole pixels per hour that fit the visible hours and bands into the viewport. */
export function fitHourHeight(viewport: number, visibleHours: number, bands: number, band = FOLD_BAND, max = MAX_ZOOM): number {
  if (!Number.isFinite(viewport) || !Number.isFinite(visibleHours) || viewport <= 0 || visibleHours <= 0) return 24;
  return clamp(Math.floor((viewport - bands * band - 2) / visibleHours), 18, max);
}

export interface HourHeightInput {
  defaultHeight: number;
  zoomHeight: number;
  viewportHeight: number;
  folds: readonly NightFold[];
  expanded: ReadonlySet<string>;
  fitMode: boolean;
}

export interface HourHeightResult {
  hourHeight: number;
  zoomShown: number;
  zoomPercent: number;
  visibleHours: number;
  fitActive: boolean;
}

/** Key of a fold in the expanded set. */
export function foldKey(fold: NightFold): string {
  return `${fold.start}:${fold.end}`;
}

/** The hour height from the default, the zoom and the fit-to-window rule. */
export function effectiveHourHeight(input: HourHeightInput): HourHeightResult {
  const foldedHours = input.folds.filter((fold) => !input.expanded.has(foldKey(fold))).reduce((sum, fold) => sum + (fold.end - fold.start) / 60, 0);
  const fit = fitHourHeight(input.viewportHeight, 24 - foldedHours, input.folds.length);
  const base = Math.max(input.defaultHeight, fit);
  const fitActive = input.fitMode && input.viewportHeight > 0;
  const hourHeight = fitActive ? fit : Math.round((base * input.zoomHeight) / input.defaultHeight);
  const zoomShown = fitActive ? Math.round((hourHeight / base) * input.defaultHeight) : input.zoomHeight;
  return {
    hourHeight,
    zoomShown,
    zoomPercent: Math.round((zoomShown / input.defaultHeight) * 100),
    visibleHours: clamp(Math.round(520 / hourHeight), 3, 24),
    fitActive,
  };
}

/** Segments tiling the day: one per open hour and one per fold with its current expansion. */
export function axisSegments(hourHeight: number, folds: readonly (NightFold & { expansion?: number })[]): AxisSegment[] {
  const byStart = new Map(folds.map((fold) => [fold.start, fold]));
  const segments: AxisSegment[] = [];
  let top = 0;
  let minute = 0;
  while (minute < DAY_MINUTES) {
    const fold = byStart.get(minute);
    if (fold && fold.end > fold.start) {
      const expansion = fold.expansion ?? 0;
      const height = FOLD_BAND + hourHeight * ((fold.end - fold.start) / 60) * expansion;
      segments.push({ start: fold.start, end: fold.end, top, height, folded: expansion === 0, expansion });
      top += height;
      minute = fold.end;
    } else {
      segments.push({ start: minute, end: minute + 60, top, height: hourHeight, folded: false, expansion: 1 });
      top += hourHeight;
      minute += 60;
    }
  }
  return segments;
}

/** Total height of the axis. */
export function axisHeight(segments: readonly AxisSegment[]): number {
  const last = segments[segments.length - 1];
  return last ? last.top + last.height : 0;
}

function headerOf(segment: AxisSegment): number {
  return !segment.folded && segment.end - segment.start > 60 ? FOLD_BAND : 0;
}

/** Minute at a vertical position measured from the top of the columns. */
export function minuteAtY(segments: readonly AxisSegment[], y: number): number {
  const segment = segments.find((s) => y < s.top + s.height) ?? segments[segments.length - 1];
  if (!segment) return 0;
  const header = headerOf(segment);
  const share = segment.height - header > 0 ? clamp((y - segment.top - header) / (segment.height - header), 0, 1) : 0;
  return segment.start + share * (segment.end - segment.start);
}

/** Vertical position of a minute. */
export function yAtMinute(segments: readonly AxisSegment[], minute: number): number {
  const segment = segments.find((s) => s.end > minute) ?? segments[segments.length - 1];
  if (!segment) return 0;
  const header = headerOf(segment);
  return segment.top + header + clamp((minute - segment.start) / (segment.end - segment.start), 0, 1) * (segment.height - header);
}

/** Hour labels and lines of the open segments. */
export function hourMarks(segments: readonly AxisSegment[], hourHeight: number): { minute: number; top: number }[] {
  const marks: { minute: number; top: number }[] = [];
  for (const segment of segments) {
    if (segment.folded) continue;
    const n = (segment.end - segment.start) / 60;
    const header = n > 1 ? FOLD_BAND : 0;
    const row = n > 1 ? (segment.height - header) / n : hourHeight;
    for (let i = 0; i < n; i += 1) marks.push({ minute: segment.start + 60 * i, top: segment.top + header + i * row });
  }
  return marks;
}

/** New range of a resize (`end`) or a move within one day, snapped to the step. */
export function applyDragEdit(mode: 'end' | 'move', range: MinuteRange, minute: number, offset = 0, step = 15, snapped?: number): MinuteRange {
  const at = snapped ?? roundToStep(minute - offset, step);
  if (mode === 'end') return { start: range.start, end: clamp(at, range.start + MIN_RANGE, DAY_MINUTES) };
  const length = range.end - range.start;
  const start = Math.floor(clamp(at, 0, DAY_MINUTES - length) / step) * step;
  return { start, end: start + length };
}

/** Range being created from `origin` while the pointer is on `column` at `minute`. */
export function createRangeAcrossDays(origin: DragRange, column: number, minute: number, step = CREATE_STEP): DragRange {
  const s = origin.start;
  const m = clamp(roundToStep(minute, step), 0, DAY_MINUTES);
  if (column < origin.day) return { day: column, start: clamp(m, 0, DAY_MINUTES - MIN_RANGE), end: Math.max(s, MIN_RANGE), endDay: origin.day };
  if (column > origin.day) return { day: origin.day, start: s, end: m, endDay: column };
  if (m >= s) return { day: origin.day, start: s, end: clamp(Math.max(s + MIN_RANGE, m), s + MIN_RANGE, DAY_MINUTES) };
  const start = clamp(m, 0, DAY_MINUTES - MIN_RANGE);
  return { day: origin.day, start, end: clamp(Math.max(start + MIN_RANGE, s), start + MIN_RANGE, DAY_MINUTES) };
}

export interface DragTarget {
  mode: 'create' | 'move' | 'end';
  origin: DragRange;
  offset: number;
  /** The dragged piece continues from the day before or into the next day. */
  continues: boolean;
}

/** The range a drag points at for a located column and minute. */
export function dragTargetRange(drag: DragTarget, column: number, minute: number, step: number): DragRange {
  if (drag.mode === 'create') return createRangeAcrossDays(drag.origin, column, minute, CREATE_STEP);
  if (drag.mode === 'move' && drag.continues) {
    const start = clamp(roundToStep(minute - drag.offset, step), 0, DAY_MINUTES - MIN_RANGE);
    return { day: column, start, end: start + (drag.origin.end - drag.origin.start) };
  }
  const range = applyDragEdit(drag.mode, drag.origin, minute, drag.offset, step);
  return { day: drag.mode === 'end' ? drag.origin.day : column, ...range };
}

/** Whether two drag ranges differ in any column or minute. */
export function sameDragRange(a: DragRange | null | undefined, b: DragRange | null | undefined): boolean {
  if (!a || !b) return a === b;
  return a.day === b.day && a.start === b.start && a.end === b.end && (a.endDay ?? a.day) === (b.endDay ?? b.day);
}

/** Lanes of one day's blocks: overlap groups share the width, lanes past the third overflow. */
export function layoutDayBlocks<T extends { range: MinuteRange }>(items: readonly T[]): DayLayout<T> {
  const zero = items.filter((item) => !(item.range.end > item.range.start));
  const timed = items.filter((item) => item.range.end > item.range.start).sort((a, b) => a.range.start - b.range.start || b.range.end - a.range.end);
  const blocks: LaidOutBlock<T>[] = [];
  let group: { item: T; lane: number }[] = [];
  let laneEnds: number[] = [];
  let latest = -Infinity;
  const close = (): void => {
    const lanes = laneEnds.length;
    for (const member of group) {
      blocks.push({ item: member.item, lane: Math.min(member.lane, MAX_LANES - 1), lanes: Math.min(lanes, MAX_LANES), overflow: member.lane >= MAX_LANES, zeroDuration: false });
    }
    group = [];
    laneEnds = [];
    latest = -Infinity;
  };
  for (const item of timed) {
    if (item.range.start >= latest) close();
    let lane = laneEnds.findIndex((end) => end <= item.range.start);
    if (lane < 0) {
      lane = laneEnds.length;
      laneEnds.push(item.range.end);
    } else {
      laneEnds[lane] = item.range.end;
    }
    latest = Math.max(latest, item.range.end);
    group.push({ item, lane });
  }
  close();
  for (const item of zero) blocks.push({ item, lane: 0, lanes: 1, overflow: false, zeroDuration: true });
  return { blocks, overflowCount: blocks.filter((block) => block.overflow).length };
}

/** "HH:MM" of a minute count; 1440 is "24:00". */
export function formatClock(minutes: number): string {
  const total = Math.round(minutes);
  const h = Math.floor(total / 60);
  const m = total - h * 60;
  return `${String(h).padStart(2, '0')}:${String(m).padStart(2, '0')}`;
}

/** The message and values naming a length given in hours. */
export function blockDurationLabel(hours: number): { key: MessageKey; values: Record<string, number> } {
  const total = Math.round(hours * 60);
  const h = Math.floor(total / 60);
  const m = total - h * 60;
  if (h === 0) return { key: 'calendar.durationMinutes', values: { minutes: m } };
  if (m === 0) return { key: 'calendar.durationHours', values: { hours: h } };
  return { key: 'calendar.durationHoursMinutes', values: { hours: h, minutes: m } };
}

/** The instant of a local date ("YYYY-MM-DD") at midnight plus minutes, as UTC ISO text. */
export function localInstantAt(date: string, minutes: number): string {
  const [y, mo, d] = date.split('-').map(Number);
  const whole = Math.round(minutes);
  return new Date(y!, mo! - 1, d! + Math.floor(whole / DAY_MINUTES), 0, whole % DAY_MINUTES).toISOString();
}
