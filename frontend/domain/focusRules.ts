// Focus sessions: elapsed and remaining time across pauses, the active session, starting,
// pausing, finishing (sessions under a minute are not kept), the automatic end of a pomodoro,
// the break timer, the manual log, and the totals and history of counted sessions.

import type { FocusMode, FocusSessionRecord, FocusStatus, TaskRecord } from '../ground/entities';
import { formatDate, getLocale, translate, type MessageKey } from '../i18n';
import { dayKeyToDate, formatZonedDateTime, localDateKey, localDateTimeToIso, zonedDayKey } from './dayKeys';
import { compareInstants, isLiveRecord } from './entityWrites';

export const focusPresetMinutes: readonly number[] = Object.freeze([15, 25, 45, 60]);
export const MIN_FOCUS_MINUTES = 1;
export const MAX_FOCUS_MINUTES = 180;
export const DEFAULT_POMODORO_MINUTES = 25;
export const minFocusSeconds = 60;
export const breakDurationOptions: readonly number[] = Object.freeze([5, 10, 15]);
export const DEFAULT_BREAK_MINUTES = 5;
/** Timers are re-armed at most this far ahead, so a sleeping machine or a changed clock is noticed. */
export const FOCUS_TIMER_STEP_MS = 120_000;
export const FOCUS_CLOCK_TICK_MS = 250;
export const FOCUS_TOAST_MS = 3_000;

export type FocusSession = Pick<
  FocusSessionRecord,
  'id' | 'taskId' | 'mode' | 'status' | 'plannedMinutes' | 'actualSeconds' | 'note' | 'startedAt' | 'endedAt'
>;

/** A typed custom length as whole minutes clamped to 1-180; null when it holds no number. */
export function readCustomFocusMinutes(value: string | number): number | null {
  const n = typeof value === 'number' ? Math.trunc(value) : Number.parseInt(value.trim(), 10);
  if (!Number.isFinite(n)) return null;
  return Math.min(MAX_FOCUS_MINUTES, Math.max(MIN_FOCUS_MINUTES, n));
}

/** The dial's starting length: the preference when it is a whole number of minutes in range, else 25. */
export function defaultPomodoroMinutes(preference: unknown): number {
  return typeof preference === 'number' && Number.isInteger(preference) && preference >= MIN_FOCUS_MINUTES && preference <= MAX_FOCUS_MINUTES
    ? preference
    : DEFAULT_POMODORO_MINUTES;
}

function timeOf(value: Date | number): number {
  return typeof value === 'number' ? value : value.getTime();
}

function storedSeconds(session: Pick<FocusSession, 'actualSeconds'>): number {
  const seconds = session.actualSeconds;
  return typeof seconds === 'number' && Number.isFinite(seconds) && seconds > 0 ? seconds : 0;
}

/** Seconds focused: the stored seconds plus, while running, the whole seconds of the current stretch. */
export function focusElapsedSeconds(session: Pick<FocusSession, 'status' | 'actualSeconds' | 'startedAt'>, now: Date | number): number {
  const before = storedSeconds(session);
  if (session.status !== 'running') return before;
  const started = Date.parse(session.startedAt);
  // An unreadable start counts as a stretch of 0 rather than writing NaN into the record.
  if (!Number.isFinite(started)) return before;
  return before + Math.max(0, Math.floor((timeOf(now) - started) / 1000));
}

/** The planned end of a running pomodoro in epoch milliseconds; null otherwise. */
export function pomodoroEndsAt(session: Pick<FocusSession, 'mode' | 'status' | 'plannedMinutes' | 'actualSeconds' | 'startedAt'>): number | null {
  if (session.mode !== 'pomodoro' || session.status !== 'running') return null;
  if (typeof session.plannedMinutes !== 'number' || !Number.isFinite(session.plannedMinutes)) return null;
  const started = Date.parse(session.startedAt);
  if (!Number.isFinite(started)) return null;
  return started + Math.max(0, session.plannedMinutes * 60 - storedSeconds(session)) * 1000;
}

/** What the clock shows: elapsed seconds for a stopwatch, remaining seconds (rounded up) for a pomodoro. */
export function focusDisplaySeconds(session: FocusSession, now: Date | number): number {
  if (session.mode === 'stopwatch') return focusElapsedSeconds(session, now);
  const ends = pomodoroEndsAt(session);
  if (ends !== null) return Math.max(0, Math.ceil((ends - timeOf(now)) / 1000));
  const planned = typeof session.plannedMinutes === 'number' && Number.isFinite(session.plannedMinutes) ? session.plannedMinutes : 0;
  return Math.max(0, planned * 60 - storedSeconds(session));
}

/** Minutes and seconds, each at least two digits; minutes are not wrapped at 60. */
export function formatFocusClock(seconds: number): string {
  const total = Number.isFinite(seconds) ? Math.max(0, Math.floor(seconds)) : 0;
  return `${String(Math.floor(total / 60)).padStart(2, '0')}:${String(total % 60).padStart(2, '0')}`;
}

/** Completed sessions of at least a minute count in totals and history. */
export function countsAsFocus(session: Pick<FocusSession, 'status' | 'actualSeconds'>): boolean {
  return session.status === 'completed' && storedSeconds(session) >= minFocusSeconds;
}

function sessionEnd(session: Pick<FocusSession, 'endedAt' | 'startedAt'>): string {
  return session.endedAt || session.startedAt;
}

/** The day a session counts on: the day of its end (else start) in the device's zone. */
export function focusSessionDay(session: Pick<FocusSession, 'endedAt' | 'startedAt'>): string {
  return zonedDayKey(sessionEnd(session));
}

export interface FocusSpan {
  start: string;
  end: string;
  startMinute: number;
  endMinute: number;
}

function minuteOfDay(clock: string): number {
  return Number(clock.slice(0, 2)) * 60 + Number(clock.slice(3, 5));
}

/** Clock times and minutes of the day of a session's start and end (the end minus its seconds); endMinute may be below startMinute across midnight. */
export function focusSessionSpan(session: Pick<FocusSession, 'endedAt' | 'startedAt' | 'actualSeconds'>): FocusSpan {
  const endTime = Date.parse(sessionEnd(session));
  if (!Number.isFinite(endTime)) return { start: '', end: '', startMinute: 0, endMinute: 0 };
  const start = formatZonedDateTime(endTime - storedSeconds(session) * 1000).slice(11, 16);
  const end = formatZonedDateTime(endTime).slice(11, 16);
  return { start, end, startMinute: minuteOfDay(start), endMinute: minuteOfDay(end) };
}

/** A length of focus in minutes and hours; Chinese through the messages, English as "1h01m" (or "1h 1m" spaced). */
export function formatFocusDuration(seconds: number, spaced = false): string {
  const totalMinutes = Math.max(0, Math.round((Number.isFinite(seconds) ? seconds : 0) / 60));
  const hours = Math.floor(totalMinutes / 60);
  const minutes = totalMinutes % 60;
  if (getLocale() === 'zh-CN') {
    return hours === 0
      ? translate('views.focus.minuteCount', { count: minutes })
      : translate('views.focus.hourMinutes', { hours, minutes });
  }
  if (hours === 0) return `${minutes}m`;
  return spaced ? `${hours}h ${minutes}m` : `${hours}h${String(minutes).padStart(2, '0')}m`;
}

/** "Today", or the day with month short and day numeric. */
export function focusDayLabel(dayKey: string, today: string): string {
  if (dayKey === today) return translate('views.common.today');
  const day = dayKeyToDate(dayKey);
  return day ? formatDate(day, { month: 'short', day: 'numeric' }) : dayKey;
}

export interface FocusTotals {
  todayCount: number;
  todaySeconds: number;
  totalCount: number;
  totalSeconds: number;
}

type LiveSession = FocusSession & { deletedAt?: string | null };

function counted<S extends LiveSession>(sessions: readonly S[]): S[] {
  return sessions.filter((s) => !s.deletedAt && countsAsFocus(s));
}

export function focusTotals(sessions: readonly LiveSession[], today: string): FocusTotals {
  const totals: FocusTotals = { todayCount: 0, todaySeconds: 0, totalCount: 0, totalSeconds: 0 };
  for (const session of counted(sessions)) {
    const seconds = storedSeconds(session);
    totals.totalCount += 1;
    totals.totalSeconds += seconds;
    if (focusSessionDay(session) === today) {
      totals.todayCount += 1;
      totals.todaySeconds += seconds;
    }
  }
  return totals;
}

const newestFirst = (a: LiveSession, b: LiveSession) => compareInstants(sessionEnd(b), sessionEnd(a));

export interface FocusHistoryDay<S> {
  day: string;
  label: string;
  sessions: S[];
}

/** Counted sessions by day, days newest first, sessions within a day newest first. */
export function focusHistoryByDay<S extends LiveSession>(sessions: readonly S[], today: string): FocusHistoryDay<S>[] {
  const byDay = new Map<string, S[]>();
  for (const session of counted(sessions)) {
    const day = focusSessionDay(session);
    const list = byDay.get(day);
    if (list) list.push(session);
    else byDay.set(day, [session]);
  }
  return [...byDay.entries()]
    .sort(([a], [b]) => (a < b ? 1 : a > b ? -1 : 0))
    .map(([day, list]) => ({ day, label: focusDayLabel(day, today), sessions: list.sort(newestFirst) }));
}

export interface FocusRecord {
  id: string;
  taskId?: string;
  taskTitle: string;
  durationMinutes: number;
  mode: FocusMode;
  timestamp: string;
  note?: string;
}

/** Counted sessions as statistics and history show them, newest first. */
export function completedFocusRecords(sessions: readonly LiveSession[], tasks: readonly Pick<TaskRecord, 'id' | 'title'>[]): FocusRecord[] {
  const titles = new Map(tasks.map((t) => [t.id, t.title]));
  return counted(sessions)
    .sort(newestFirst)
    .map((session) => {
      const record: FocusRecord = {
        id: session.id,
        taskTitle: (session.taskId && titles.get(session.taskId)) || translate('tasks.freeFocus'),
        durationMinutes: storedSeconds(session) / 60,
        mode: session.mode,
        timestamp: sessionEnd(session),
      };
      if (session.taskId) record.taskId = session.taskId;
      if (session.note !== null && session.note !== undefined) record.note = session.note;
      return record;
    });
}

/** The running or paused live session that started last (by instant), if any. */
export function activeFocusSession<S extends LiveSession & { userId?: string }>(sessions: readonly S[], userId?: string): S | undefined {
  let active: S | undefined;
  for (const session of sessions) {
    if (!isLiveRecord(session, userId) || (session.status !== 'running' && session.status !== 'paused')) continue;
    if (!active || compareInstants(session.startedAt, active.startedAt) > 0) active = session;
  }
  return active;
}

/** The notice that refuses a start, or null: a pomodoro needs a whole number of minutes from 1 to 180. */
export function focusStartError(mode: FocusMode, minutes: number | null | undefined): MessageKey | null {
  if (mode !== 'pomodoro') return null;
  return typeof minutes === 'number' && Number.isInteger(minutes) && minutes >= MIN_FOCUS_MINUTES && minutes <= MAX_FOCUS_MINUTES
    ? null
    : 'views.focus.invalidDuration';
}

export type NewFocusFields = Omit<FocusSession, 'id'>;

export function newFocusSessionFields(mode: FocusMode, minutes: number | null, taskId: string | null, now: Date = new Date()): NewFocusFields {
  return {
    taskId,
    mode,
    status: 'running',
    plannedMinutes: mode === 'pomodoro' ? minutes : null,
    actualSeconds: 0,
    note: null,
    startedAt: now.toISOString(),
    endedAt: null,
  };
}

/** Pausing keeps the seconds so far; resuming starts a new running stretch. */
export function togglePausedFields(session: FocusSession, now: Date = new Date()): Pick<FocusSession, 'status' | 'actualSeconds'> | Pick<FocusSession, 'status' | 'startedAt'> | null {
  if (session.status === 'running') return { status: 'paused', actualSeconds: focusElapsedSeconds(session, now) };
  if (session.status === 'paused') return { status: 'running', startedAt: now.toISOString() };
  return null;
}

export type FinishPlan =
  | { kind: 'delete'; seconds: number }
  | { kind: 'update'; seconds: number; fields: Pick<FocusSession, 'status' | 'actualSeconds' | 'endedAt' | 'note'> };

/** What finishing writes: below a minute the record goes, else its end. A pomodoro counts at most its planned length. */
export function finishFocusPlan(
  session: FocusSession,
  status: Extract<FocusStatus, 'completed' | 'abandoned'> = 'completed',
  note: string | null = session.note,
  at: Date | number = Date.now(),
): FinishPlan {
  let seconds = focusElapsedSeconds(session, at);
  if (session.mode === 'pomodoro' && typeof session.plannedMinutes === 'number' && Number.isFinite(session.plannedMinutes)) {
    seconds = Math.min(seconds, session.plannedMinutes * 60);
  }
  if (seconds < minFocusSeconds) return { kind: 'delete', seconds };
  return { kind: 'update', seconds, fields: { status, actualSeconds: seconds, endedAt: new Date(timeOf(at)).toISOString(), note } };
}

/** The note a finish keeps: the live note when it has text, else the session's own. */
export function finishNote(liveNote: string | null | undefined, sessionNote: string | null): string | null {
  const typed = (liveNote ?? '').trim();
  return typed ? typed : sessionNote;
}

/** The planned end when a running pomodoro's time is up at `now`; null otherwise. */
export function autoEndAt(session: FocusSession | undefined, now: Date | number): number | null {
  if (!session) return null;
  const ends = pomodoroEndsAt(session);
  return ends !== null && timeOf(now) >= ends ? ends : null;
}

/** Milliseconds until the next check of a deadline: the time left, at most 120 s. */
export function nextCheckDelay(deadline: number, now: Date | number): number {
  return Math.min(FOCUS_TIMER_STEP_MS, Math.max(0, deadline - timeOf(now)));
}

/** Lets the automatic end run once per session id until it fails. */
export class AutoEndGuard {
  private readonly running = new Set<string>();

  /** True when the session may be finished now (and marks it). */
  begin(sessionId: string): boolean {
    if (this.running.has(sessionId)) return false;
    this.running.add(sessionId);
    return true;
  }

  /** A failed finish clears the mark so that the next check tries again. */
  failed(sessionId: string): void {
    this.running.delete(sessionId);
  }
}

export type FocusBreakState =
  | { active: false }
  | { active: true; startedAt: number; plannedMinutes: number; paused: boolean; pausedAt: number | null; totalPausedMs: number };

export const inactiveBreak: FocusBreakState = Object.freeze({ active: false });

export function startBreak(minutes: number, now: number = Date.now()): FocusBreakState {
  return { active: true, startedAt: now, plannedMinutes: minutes, paused: false, pausedAt: null, totalPausedMs: 0 };
}

/** Pauses a running break or resumes a paused one (adding the paused time). */
export function toggleBreakPaused(state: FocusBreakState, now: number = Date.now()): FocusBreakState {
  if (!state.active) return state;
  if (state.paused) {
    const pausedFor = state.pausedAt === null ? 0 : Math.max(0, now - state.pausedAt);
    return { ...state, paused: false, pausedAt: null, totalPausedMs: state.totalPausedMs + pausedFor };
  }
  return { ...state, paused: true, pausedAt: now };
}

/** The end of an active break in epoch milliseconds; null for no break. */
export function breakEndsAt(state: FocusBreakState): number | null {
  return state.active ? state.startedAt + state.plannedMinutes * 60_000 + state.totalPausedMs : null;
}

/** True when a running (not paused) break has reached its end. */
export function isBreakOver(state: FocusBreakState, now: number = Date.now()): boolean {
  const ends = breakEndsAt(state);
  return ends !== null && state.active && !state.paused && now >= ends;
}

const pad2 = (n: number) => String(n).padStart(2, '0');
const clockOf = (d: Date) => `${pad2(d.getHours())}:${pad2(d.getMinutes())}`;

/** The manual log form's first values: today, from the later of 25 minutes ago and midnight, to now. */
export function manualSessionDefaults(now: Date = new Date()): { date: string; start: string; end: string } {
  const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  const start = new Date(Math.max(now.getTime() - 25 * 60_000, midnight.getTime()));
  return { date: localDateKey(now), start: clockOf(start), end: clockOf(now) };
}

export type ManualSessionCheck =
  | { ok: false; error: MessageKey }
  | { ok: true; startedAt: string; endedAt: string; actualSeconds: number };

const CLOCK = /^\d{2}:\d{2}$/;

/** Checks a hand-logged session: local times on one date, at least a minute long, not in the future. */
export function checkManualSession(date: string, start: string, end: string, now: Date = new Date()): ManualSessionCheck {
  const startIso = CLOCK.test(start) ? localDateTimeToIso(`${date}T${start}`) : null;
  const endIso = CLOCK.test(end) ? localDateTimeToIso(`${date}T${end}`) : null;
  if (!startIso || !endIso) return { ok: false, error: 'views.focus.invalidTimeRange' };
  const seconds = Math.round((Date.parse(endIso) - Date.parse(startIso)) / 1000);
  if (seconds < minFocusSeconds) return { ok: false, error: 'views.focus.invalidTimeRange' };
  if (Date.parse(endIso) > now.getTime()) return { ok: false, error: 'views.focus.futureSession' };
  return { ok: true, startedAt: startIso, endedAt: endIso, actualSeconds: seconds };
}

/** The record of a hand-logged session: a completed stopwatch. */
export function manualSessionFields(
  check: Extract<ManualSessionCheck, { ok: true }>,
  taskId: string | null,
  note: string | null | undefined,
): NewFocusFields {
  const text = (note ?? '').trim();
  return {
    taskId,
    mode: 'stopwatch',
    status: 'completed',
    plannedMinutes: null,
    actualSeconds: check.actualSeconds,
    note: text ? text : null,
    startedAt: check.startedAt,
    endedAt: check.endedAt,
  };
}

/** The title of a completed session: linked task or free focus. */
export function focusCompletionTitle(session: Pick<FocusSession, 'taskId'>): string {
  return translate(session.taskId ? 'views.focus.linkedTask' : 'views.focus.freeFocus');
}
