// The main window's focus sessions: the active one, start, pause, resume, finish and abandon,
// the automatic end of a pomodoro at its planned instant (on any page, also with the window
// hidden), the break countdown, and the short texts the focus page shows. The shell makes one.

import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { FocusMode, FocusSessionRecord, FocusStatus } from '../../ground/entities';
import type { EntityWrites } from '../../domain/entityWrites';
import {
  activeFocusSession,
  AutoEndGuard,
  autoEndAt,
  breakEndsAt,
  FOCUS_CLOCK_TICK_MS,
  FOCUS_TOAST_MS,
  finishFocusPlan,
  finishNote,
  focusCompletionTitle,
  focusStartError,
  formatFocusDuration,
  inactiveBreak,
  isBreakOver,
  newFocusSessionFields,
  nextCheckDelay,
  pomodoroEndsAt,
  startBreak as startBreakState,
  toggleBreakPaused as toggleBreakState,
  togglePausedFields,
  type FocusBreakState,
} from '../../domain/focusRules';
import { notifyBreakEnd, notifyFocusComplete, playBreakEndBeep, playFocusCompleteChime, requestFocusNotificationPermission } from './focusSignals';
import { readLiveNote, removeLiveNote } from '../../data/focusStorage';
import { addTaskLogComment } from '../../domain/taskRules';
import { describeError } from '../../data/errorTexts';
import { translate } from '../../i18n';
import { useTimedNotice } from '../common/useNotice';

export interface FocusCompletion {
  sessionId: string;
  title: string;
  duration: string;
}

export interface FocusController {
  active: FocusSessionRecord | undefined;
  sessions: FocusSessionRecord[];
  busy: boolean;
  notice: string;
  toast: string;
  setNotice: (text: string) => void;
  completionState: FocusCompletion | null;
  dismissCompletion: () => void;
  breakState: FocusBreakState;
  startBreak: (minutes: number) => void;
  toggleBreakPaused: () => void;
  skipBreak: () => void;
  start: (mode: FocusMode, minutes: number | null, taskId: string | null) => Promise<boolean>;
  togglePaused: () => Promise<boolean>;
  finish: (session: FocusSessionRecord, status?: Extract<FocusStatus, 'completed' | 'abandoned'>, note?: string | null, at?: number) => Promise<boolean>;
  updateNote: (sessionId: string, text: string | null) => Promise<boolean>;
  linkTask: (taskId: string | null) => Promise<boolean>;
  abandon: () => Promise<boolean>;
  /** The writes the page uses for its own records (relinking, manual logs, deletion). */
  writes: EntityWrites;
  userId: string;
}

export interface FocusControllerInput {
  sessions: readonly FocusSessionRecord[];
  userId: string;
  writes: EntityWrites;
  /** The current time; tests inject a fake clock through Date.now. */
  now?: () => number;
}

const RETRY_MS = 5_000;

/** Calls `check` at once, when the page becomes visible again, and after `delay` (re-armed by the caller). */
function useDeadlineCheck(deadline: number | null, check: () => void, now: () => number): void {
  const checkRef = useRef(check);
  useLayoutEffect(() => {
    checkRef.current = check;
  });
  useEffect(() => {
    if (deadline === null) return undefined;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const run = (): void => {
      if (timer !== undefined) clearTimeout(timer);
      checkRef.current();
      // Re-armed in steps of at most 120 s so a sleeping machine or a changed clock is noticed.
      // Once the deadline has passed the check only repeats as a retry after a failed write.
      const delay = nextCheckDelay(deadline, now());
      timer = setTimeout(run, delay > 0 ? delay : RETRY_MS);
    };
    const onVisible = (): void => {
      if (document.visibilityState === 'visible') run();
    };
    run();
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      if (timer !== undefined) clearTimeout(timer);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [deadline, now]);
}

export function useFocusController({ sessions, userId, writes, now = Date.now }: FocusControllerInput): FocusController {
  const live = useMemo(() => sessions.filter((s) => !s.deletedAt), [sessions]);
  const active = useMemo(() => activeFocusSession(live, userId || undefined), [live, userId]);
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const [notice, setNotice] = useState('');
  const { notice: toast, show: showNotice } = useTimedNotice('');
  const [completionState, setCompletion] = useState<FocusCompletion | null>(null);
  const [breakState, setBreakState] = useState<FocusBreakState>(inactiveBreak);
  const guard = useRef(new AutoEndGuard());
  // A failed automatic end waits a little before the next try, so a refused write cannot spin.
  const failedAt = useRef(Number.NEGATIVE_INFINITY);

  const showToast = useCallback((text: string) => showNotice(text, FOCUS_TOAST_MS), [showNotice]);

  /** Runs one write at a time; a request while one runs is refused. */
  const writeSession = useCallback(async (work: () => Promise<void>): Promise<boolean> => {
    if (busyRef.current) return false;
    busyRef.current = true;
    setBusy(true);
    try {
      await work();
      return true;
    } catch (error) {
      setNotice(describeError(error));
      return false;
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  }, []);

  const start = useCallback(
    async (mode: FocusMode, minutes: number | null, taskId: string | null): Promise<boolean> => {
      if (active || busyRef.current) return false;
      const error = focusStartError(mode, minutes);
      if (error) {
        setNotice(translate(error));
        return false;
      }
      // The permission prompt runs beside the start: a session never waits on it.
      void requestFocusNotificationPermission();
      const fields = newFocusSessionFields(mode, minutes, taskId, new Date(now()));
      return writeSession(async () => {
        await writes.upsertEntity('focusSession', crypto.randomUUID(), fields);
      });
    },
    [active, now, writeSession, writes],
  );

  const togglePaused = useCallback(async (): Promise<boolean> => {
    if (!active) return false;
    const fields = togglePausedFields(active, new Date(now()));
    if (!fields) return false;
    const id = active.id;
    return writeSession(async () => {
      await writes.upsertEntity('focusSession', id, fields);
    });
  }, [active, now, writeSession, writes]);

  const finish = useCallback(
    async (session: FocusSessionRecord, status: Extract<FocusStatus, 'completed' | 'abandoned'> = 'completed', note: string | null = session.note, at: number = now()): Promise<boolean> => {
      const plan = finishFocusPlan(session, status, note, at);
      const result: { completed: FocusCompletion | null } = { completed: null };
      const ok = await writeSession(async () => {
        if (plan.kind === 'delete') {
          await writes.deleteEntity('focusSession', session.id);
          return;
        }
        await writes.upsertEntity('focusSession', session.id, plan.fields);
        if (status === 'completed' && session.mode === 'pomodoro') {
          result.completed = { sessionId: session.id, title: focusCompletionTitle(session), duration: formatFocusDuration(plan.seconds) };
        }
      });
      if (!ok) return false;
      if (plan.kind === 'delete') showToast(translate('views.focus.shortSession'));
      else if (result.completed) setCompletion(result.completed);
      else if (status === 'completed') showToast(translate('views.focus.sessionComplete'));
      return true;
    },
    [now, showToast, writeSession, writes],
  );

  const abandon = useCallback(async (): Promise<boolean> => (active ? finish(active, 'abandoned', active.note) : false), [active, finish]);

  const updateNote = useCallback(
    (sessionId: string, text: string | null) =>
      writeSession(async () => {
        await writes.upsertEntity('focusSession', sessionId, { note: text });
      }),
    [writeSession, writes],
  );

  const linkTask = useCallback(
    async (taskId: string | null): Promise<boolean> => {
      if (!active) return false;
      const id = active.id;
      return writeSession(async () => {
        await writes.upsertEntity('focusSession', id, { taskId });
      });
    },
    [active, writeSession, writes],
  );

  // ---- the automatic end of a pomodoro ----
  const endsAt = active ? pomodoroEndsAt(active) : null;
  const autoEnd = useCallback(() => {
    if (!active || busyRef.current || now() - failedAt.current < RETRY_MS) return;
    const plannedEnd = autoEndAt(active, now());
    if (plannedEnd === null || !guard.current.begin(active.id)) return;
    const session = active;
    const liveNote = readLiveNote(session.id).trim();
    void finish(session, 'completed', finishNote(liveNote, session.note), plannedEnd).then(async (ok) => {
      if (!ok) {
        failedAt.current = now();
        guard.current.failed(session.id);
        return;
      }
      if (session.taskId && liveNote) {
        try {
          await addTaskLogComment(writes, userId, session.taskId, liveNote);
        } catch {
          setNotice(translate('views.focus.noteTaskSyncFailed'));
        }
      }
      removeLiveNote(session.id);
      playFocusCompleteChime();
      notifyFocusComplete(focusCompletionTitle(session), formatFocusDuration((session.plannedMinutes ?? 0) * 60));
    });
  }, [active, finish, now, userId, writes]);
  useDeadlineCheck(busy ? null : endsAt, autoEnd, now);

  // ---- the break ----
  const breakEnd = breakState.active && !breakState.paused ? breakEndsAt(breakState) : null;
  const breakCheck = useCallback(() => {
    if (!isBreakOver(breakState, now())) return;
    playBreakEndBeep();
    notifyBreakEnd();
    setBreakState(inactiveBreak);
  }, [breakState, now]);
  useDeadlineCheck(breakEnd, breakCheck, now);

  const startBreak = useCallback((minutes: number) => setBreakState(startBreakState(minutes, now())), [now]);
  const toggleBreakPaused = useCallback(() => setBreakState((state) => toggleBreakState(state, now())), [now]);
  const skipBreak = useCallback(() => setBreakState(inactiveBreak), []);
  const dismissCompletion = useCallback(() => setCompletion(null), []);

  return {
    active,
    sessions: live,
    busy,
    notice,
    toast,
    setNotice,
    completionState,
    dismissCompletion,
    breakState,
    startBreak,
    toggleBreakPaused,
    skipBreak,
    start,
    togglePaused,
    finish,
    updateNote,
    linkTask,
    abandon,
    writes,
    userId,
  };
}

/** The current time in milliseconds, refreshed every 250 ms and on becoming visible while enabled; restarts when the key changes. */
export function useNow(enabled: boolean, key?: string | null): number {
  const [value, setValue] = useState(() => Date.now());
  useEffect(() => {
    if (!enabled) return undefined;
    const tick = (): void => setValue(Date.now());
    tick();
    const timer = setInterval(tick, FOCUS_CLOCK_TICK_MS);
    const onVisible = (): void => {
      if (document.visibilityState === 'visible') tick();
    };
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      clearInterval(timer);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [enabled, key]);
  return value;
}
