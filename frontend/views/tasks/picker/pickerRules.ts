// The date and time picker's rules as pure functions: day choice, the time editor's pair,
// the duration, the dial's geometry and the wheel's index.

import { platform } from '../../../ground/platform';
import { dayNumber } from '../../../domain/dayKeys';
import type { TaskTimingDraft } from '../../../domain/taskTiming';

export interface TimePair {
  startTime: string;
  endTime: string;
}

export const LAST_END_MINUTE = 23 * 60 + 55;
export const TIME_PICKER_MODE_KEY = 'tovimar.timePickerMode';

export function toMinutes(time: string): number {
  const match = /^(\d{1,2}):(\d{2})$/.exec(time);
  return match ? Number(match[1]) * 60 + Number(match[2]) : 0;
}

export function fromMinutes(minutes: number): string {
  const m = ((Math.round(minutes) % 1440) + 1440) % 1440;
  return `${String(Math.floor(m / 60)).padStart(2, '0')}:${String(m % 60).padStart(2, '0')}`;
}

/** The draft with another day: an end date stays only while it lies after the new day. */
export function chooseDay(draft: TaskTimingDraft, day: string): TaskTimingDraft {
  const next: TaskTimingDraft = { ...draft, date: day };
  if (!(draft.endDate && draft.endDate > day)) delete next.endDate;
  return next;
}

/** The pair the time editor opens with: the draft's times, else 09:00 and one hour later. */
export function initialTimePair(draft: TaskTimingDraft): TimePair {
  const startTime = draft.startTime || '09:00';
  return { startTime, endTime: draft.endTime || fromMinutes(toMinutes(startTime) + 60) };
}

function hasLaterEndDate(date: string, endDate: string | undefined): boolean {
  return Boolean(endDate && date && endDate > date);
}

/** Minutes from start to end, counting the days to a later end date, or the next day when the end is earlier. */
export function durationMinutes(date: string, endDate: string | undefined, pair: TimePair): number {
  const base = toMinutes(pair.endTime) - toMinutes(pair.startTime);
  if (hasLaterEndDate(date, endDate)) return base + 1440 * Math.round(dayNumber(endDate as string) - dayNumber(date));
  return base < 0 ? base + 1440 : base;
}

/** "1h05" style duration text. */
export function durationText(minutes: number): string {
  return `${Math.floor(minutes / 60)}h${String(minutes % 60).padStart(2, '0')}`;
}

/** A new start; the end follows to an hour later (at most 23:55) when it would not be after the start. */
export function setStartTime(pair: TimePair, minutes: number, date: string, endDate: string | undefined): TimePair {
  const startTime = fromMinutes(minutes);
  if (!hasLaterEndDate(date, endDate) && toMinutes(pair.endTime) <= minutes) {
    return { startTime, endTime: fromMinutes(Math.min(minutes + 60, LAST_END_MINUTE)) };
  }
  return { ...pair, startTime };
}

/** The working draft with the time edit put into it (today when it has no date). */
export function withTimePair(draft: TaskTimingDraft, pair: TimePair, today: string): TaskTimingDraft {
  return { ...draft, date: draft.date || today, startTime: pair.startTime, endTime: pair.endTime };
}

/** The draft without times: an all-day task. */
export function allDay(draft: TaskTimingDraft): TaskTimingDraft {
  const next: TaskTimingDraft = { ...draft, startTime: '', endTime: '' };
  delete next.endDate;
  return next;
}

// ---- dial ----

export const DIAL_SIZE = 240;
export const DIAL_CENTER = 120;
export const INNER_RADIUS = 72;
export const OUTER_RADIUS = 103;
export const MINUTE_RADIUS = 98;
const OUTER_RING_SHARE = 0.73;
const DEAD_ZONE_SHARE = 0.2;

export type DialUnit = 'hour' | 'minute';

/** The value at a point of the dial (relative to its centre, in drawing units), or null inside the dead zone. */
export function dialValueAt(dx: number, dy: number, unit: DialUnit, fine: boolean): number | null {
  const share = Math.hypot(dx, dy) / DIAL_CENTER;
  if (share < DEAD_ZONE_SHARE) return null;
  // Clockwise from the top.
  const angle = ((Math.atan2(dx, -dy) * 180) / Math.PI + 360) % 360;
  if (unit === 'hour') {
    const position = Math.round(angle / 30) % 12;
    if (share > OUTER_RING_SHARE) return position === 0 ? 0 : position + 12;
    return position === 0 ? 12 : position;
  }
  return fine ? Math.round(angle / 6) % 60 : (Math.round(angle / 30) % 12) * 5;
}

/** Where a label or the marker of a value sits on the dial. */
export function dialPoint(value: number, unit: DialUnit): { x: number; y: number; radius: number } {
  let radius: number;
  let turn: number;
  if (unit === 'hour') {
    radius = value === 0 || value > 12 ? OUTER_RADIUS : INNER_RADIUS;
    turn = (value % 12) / 12;
  } else {
    radius = MINUTE_RADIUS;
    turn = value / 60;
  }
  const angle = turn * 2 * Math.PI;
  return { x: DIAL_CENTER + radius * Math.sin(angle), y: DIAL_CENTER - radius * Math.cos(angle), radius };
}

// ---- wheel ----

export const WHEEL_ROW = 36;

export function wheelIndex(scrollTop: number, count: number): number {
  return Math.min(count - 1, Math.max(0, Math.round(scrollTop / WHEEL_ROW)));
}

// ---- stored mode ----

export type TimeInputMode = 'dial' | 'wheel';

export function readTimeInputMode(): TimeInputMode {
  try {
    return platform().localStorage()?.getItem(TIME_PICKER_MODE_KEY) === 'wheel' ? 'wheel' : 'dial';
  } catch {
    return 'dial';
  }
}

export function writeTimeInputMode(mode: TimeInputMode): void {
  try {
    platform().localStorage()?.setItem(TIME_PICKER_MODE_KEY, mode);
  } catch {
    // Storage unavailable: the mode holds for this editor only.
  }
}
