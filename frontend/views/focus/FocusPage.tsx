// The focus page: the timer panel (mode, target, dial, controls) and, beside it, either the live
// panel of the running session or the overview and history. All session work goes through the
// shell's focus controller; the page writes records itself only for relinking, manual logs and
// deletion.

import { motion, useReducedMotion } from 'framer-motion';
import { Pause, Play, Plus, Square, Trash2, X } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import type { FocusMode, FocusSessionRecord } from '../../ground/entities';
import { localDateKey } from '../../domain/dayKeys';
import {
  breakDurationOptions,
  checkManualSession,
  countsAsFocus,
  DEFAULT_BREAK_MINUTES,
  defaultPomodoroMinutes,
  focusDayLabel,
  focusDisplaySeconds,
  focusElapsedSeconds,
  focusHistoryByDay,
  focusSessionDay,
  focusSessionSpan,
  focusTotals,
  formatFocusClock,
  formatFocusDuration,
  manualSessionDefaults,
  manualSessionFields,
} from '../../domain/focusRules';
import { readHabitLinks, readLiveNote, removeLiveNote, setHabitLink, writeLiveNote } from '../../data/focusStorage';
import type { HabitView } from '../../domain/habits';
import { addTaskLogComment, type TaskView } from '../../domain/taskRules';
import { describeError } from '../../data/errorTexts';
import { useI18n } from '../../i18n';
import { SheetDialog, spring } from '../overlays/SheetDialog';
import { FocusDial } from './FocusDial';
import { useNow, type FocusController } from './useFocusController';
import { isHexColor } from '../../theme/colors';

export interface FocusTarget {
  kind: 'task' | 'habit';
  id: string;
}

export interface FocusPageProps {
  controller: FocusController;
  tasks: readonly TaskView[];
  habits: readonly HabitView[];
  initialTaskId?: string | null;
  defaultPomodoroMinutes?: unknown;
  isMobile?: boolean;
}

const ABANDON_ARM_MS = 3_000;

/** The target of a session: its task, else its stored habit link, else none. */
export function sessionTarget(session: Pick<FocusSessionRecord, 'id' | 'taskId'>, links: ReadonlyMap<string, string>): FocusTarget | null {
  if (session.taskId) return { kind: 'task', id: session.taskId };
  const habit = links.get(session.id);
  return habit ? { kind: 'habit', id: habit } : null;
}

export function FocusPage(props: FocusPageProps) {
  const { controller, tasks, habits } = props;
  const { t } = useI18n();
  const { active, breakState } = controller;
  const [mode, setMode] = useState<FocusMode>('pomodoro');
  const [minutes, setMinutes] = useState<number | null>(null);
  const [target, setTarget] = useState<FocusTarget | null>(props.initialTaskId ? { kind: 'task', id: props.initialTaskId } : null);
  const [links, setLinks] = useState(() => readHabitLinks());
  const [note, setNote] = useState('');
  const [detail, setDetail] = useState<FocusSessionRecord | null>(null);
  const [manualOpen, setManualOpen] = useState(false);
  const [pageBusy, setPageBusy] = useState(false);
  const [pickerFor, setPickerFor] = useState<'timer' | 'detail' | 'manual' | null>(null);
  const [armed, setAbandonArmed] = useState(false);
  const [breakMinutes, setBreakMinutes] = useState(DEFAULT_BREAK_MINUTES);
  const busy = controller.busy || pageBusy;
  // The controls slide to their new places when Finish and abandon come and go.
  const reduced = useReducedMotion();
  const buttonMotion = reduced ? { duration: 0 } : spring;
  // The arming ends with the session.
  const abandonArmed = armed && Boolean(active);

  // A task chosen elsewhere becomes the target when it changes.
  const [seenInitialTask, setSeenInitialTask] = useState(props.initialTaskId);
  if (seenInitialTask !== props.initialTaskId) {
    setSeenInitialTask(props.initialTaskId);
    if (props.initialTaskId) setTarget({ kind: 'task', id: props.initialTaskId });
  }

  const taskTitle = (id: string) => tasks.find((task) => task.id === id)?.title;
  const habitName = (id: string) => habits.find((habit) => habit.id === id)?.name;
  const targetName = (value: FocusTarget | null): string | undefined =>
    value ? (value.kind === 'task' ? taskTitle(value.id) : habitName(value.id)) : undefined;
  const sessionTitle = (session: FocusSessionRecord): string => {
    const linked = sessionTarget(session, links);
    if (!linked) return t('views.focus.freeFocus');
    if (linked.kind === 'task') return taskTitle(linked.id) ?? t('views.focus.linkedTask');
    return habitName(linked.id) ?? t('views.focus.linkedHabit');
  };

  // The live note follows the active session; a new session without a task takes the chosen habit.
  const activeId = active?.id ?? null;
  const [noteFor, setNoteFor] = useState<string | null>(null);
  if (noteFor !== activeId) {
    setNoteFor(activeId);
    setNote(active ? readLiveNote(active.id) || active.note || '' : '');
    if (active && !active.taskId && target?.kind === 'habit' && !links.has(active.id)) {
      setLinks(new Map(links).set(active.id, target.id));
    }
  }
  // The link taken above is stored once the render that took it is committed.
  const pendingLink = active && !active.taskId ? links.get(active.id) : undefined;
  useEffect(() => {
    if (activeId && pendingLink && readHabitLinks().get(activeId) !== pendingLink) setHabitLink(activeId, pendingLink);
  }, [activeId, pendingLink]);

  useEffect(() => {
    if (!abandonArmed) return undefined;
    const timer = setTimeout(() => setAbandonArmed(false), ABANDON_ARM_MS);
    return () => clearTimeout(timer);
  }, [abandonArmed]);

  const ticking = active?.status === 'running' || breakState.active;
  const now = useNow(ticking, activeId);
  const shownMode = active?.mode ?? mode;
  const plannedMinutes = active?.plannedMinutes ?? minutes ?? defaultPomodoroMinutes(props.defaultPomodoroMinutes);
  const seconds = active ? focusDisplaySeconds(active, now) : shownMode === 'pomodoro' ? plannedMinutes * 60 : 0;

  /** A write of the page itself: refused while anything is busy; errors go to the controller's notice. */
  const pageWrite = async (work: () => Promise<unknown>): Promise<boolean> => {
    if (busy) return false;
    setPageBusy(true);
    try {
      await work();
      return true;
    } catch (error) {
      controller.setNotice(describeError(error));
      return false;
    } finally {
      setPageBusy(false);
    }
  };

  const relink = (session: FocusSessionRecord, value: FocusTarget | null): Promise<boolean> => {
    setHabitLink(session.id, value?.kind === 'habit' ? value.id : null);
    setLinks(readHabitLinks());
    return pageWrite(() => controller.writes.upsertEntity('focusSession', session.id, { taskId: value?.kind === 'task' ? value.id : null }));
  };

  const chooseTarget = (value: FocusTarget | null): void => {
    if (pickerFor === 'timer') {
      setTarget(value);
      if (active && !busy) void relink(active, value);
    } else if (pickerFor === 'detail' && detail) {
      void relink(detail, value);
    } else if (pickerFor === 'manual') {
      setManualTarget(value);
    }
    setPickerFor(null);
  };
  const [manualTarget, setManualTarget] = useState<FocusTarget | null>(null);

  const startOrPause = (): void => {
    controller.setNotice('');
    if (active) void controller.togglePaused();
    else void controller.start(mode, mode === 'pomodoro' ? plannedMinutes : null, target?.kind === 'task' ? target.id : null);
  };

  const finishActive = async (): Promise<void> => {
    if (!active) return;
    const session = active;
    const typed = note.trim();
    const ok = await controller.finish(session, 'completed', typed || session.note);
    if (!ok) return;
    if (typed && session.taskId) {
      try {
        await addTaskLogComment(controller.writes, controller.userId, session.taskId, typed);
      } catch {
        controller.setNotice(t('views.focus.noteTaskSyncFailed'));
      }
    }
    removeLiveNote(session.id);
    setNote('');
  };

  const pressAbandon = async (): Promise<void> => {
    if (!abandonArmed) {
      setAbandonArmed(true);
      return;
    }
    setAbandonArmed(false);
    const id = active?.id;
    if (id && (await controller.abandon())) {
      removeLiveNote(id);
      setNote('');
    }
  };

  if (breakState.active) return <BreakCountdown controller={controller} now={now} />;

  const today = localDateKey(new Date(now));
  const completedSession = controller.completionState
    ? controller.sessions.find((s) => s.id === controller.completionState!.sessionId)
    : undefined;
  const dialSize = props.isMobile ? 232 : 256;

  return (
    <div className="flex h-full flex-col gap-6 overflow-y-auto p-6 lg:flex-row" data-testid="focus-page">
      <section className="flex flex-col items-center gap-4 rounded-(--radius-card) bg-(--surface) p-6 shadow-[var(--card-shadow)] lg:w-[380px] lg:shrink-0">
        <div className="flex w-full items-center justify-between">
          <h1 className="text-xl font-semibold">{t('views.focus.pomodoroFocus')}</h1>
          <button type="button" aria-label={t('views.focus.logSession')} title={t('views.focus.logSession')} onClick={() => setManualOpen(true)} className="rounded-full p-1.5 hover:bg-(--surface-hover)">
            <Plus size={18} aria-hidden="true" />
          </button>
        </div>
        <div className="flex rounded-full bg-(--surface-hover) p-1" role="group">
          {(['pomodoro', 'stopwatch'] as const).map((value) => (
            <button
              key={value}
              type="button"
              aria-pressed={shownMode === value}
              disabled={Boolean(active) || busy}
              onClick={() => setMode(value)}
              className="rounded-full px-4 py-1 text-sm aria-pressed:bg-(--surface) aria-pressed:shadow-sm disabled:opacity-60"
            >
              {t(value === 'pomodoro' ? 'views.focus.pomodoro' : 'views.focus.stopwatch')}
            </button>
          ))}
        </div>
        <div className="relative">
          <button
            type="button"
            disabled={busy}
            onClick={() => setPickerFor(pickerFor === 'timer' ? null : 'timer')}
            className="max-w-[300px] truncate rounded-full border border-(--border-hairline) px-4 py-1 text-sm"
          >
            {targetName(active ? sessionTarget(active, links) : target) ?? t('views.nav.focus')}
          </button>
          {pickerFor === 'timer' ? (
            <TargetPicker tasks={tasks} habits={habits} current={active ? sessionTarget(active, links) : target} onChoose={chooseTarget} onClose={() => setPickerFor(null)} />
          ) : null}
        </div>
        <FocusDial
          size={dialSize}
          mode={shownMode}
          seconds={seconds}
          plannedMinutes={plannedMinutes}
          status={active ? (active.status === 'paused' ? 'paused' : 'running') : 'idle'}
          onChooseMinutes={setMinutes}
        />
        <div className="flex items-center gap-3">
          <motion.button layout transition={buttonMotion} type="button" disabled={busy} onClick={startOrPause} className="flex items-center gap-2 rounded-full bg-(--accent) px-6 py-2 text-(--on-accent) disabled:opacity-60">
            {active?.status === 'running' ? <Pause size={16} aria-hidden="true" /> : <Play size={16} aria-hidden="true" />}
            {t(active?.status === 'running' ? 'views.focus.pause' : active ? 'views.focus.continue' : 'views.focus.start')}
          </motion.button>
          {active ? (
            <>
              <motion.button layout transition={buttonMotion} type="button" disabled={busy} title={t('views.focus.finishAndRecord')} onClick={() => void finishActive()} className="flex items-center gap-2 rounded-full border border-(--border-hairline) px-4 py-2 disabled:opacity-60">
                <Square size={14} aria-hidden="true" />
                {t('views.focus.finish')}
              </motion.button>
              <motion.button layout transition={buttonMotion} type="button" disabled={busy} title={t('views.focus.abandonSession')} aria-label={t('views.focus.abandonSession')} onClick={() => void pressAbandon()} className="rounded-full border border-(--border-hairline) p-2 disabled:opacity-60">
                <X size={16} aria-hidden="true" />
              </motion.button>
            </>
          ) : null}
        </div>
        {controller.notice ? <p role="status" className="text-sm text-(--danger,#d64545)">{controller.notice}</p> : null}
        {controller.toast ? <p role="status" className="text-sm text-(--text-secondary)">{controller.toast}</p> : null}
        {abandonArmed ? <p role="status" className="text-sm text-(--text-secondary)">{t('views.focus.abandonConfirm')}</p> : null}
      </section>
      <section className="min-w-0 flex-1">
        {active ? (
          <LivePanel
            active={active}
            sessions={controller.sessions}
            tasks={tasks}
            now={now}
            titleOf={sessionTitle}
            note={note}
            onNote={(text) => {
              setNote(text);
              writeLiveNote(active.id, text);
            }}
            onOpen={setDetail}
          />
        ) : (
          <Overview sessions={controller.sessions} today={today} titleOf={sessionTitle} onOpen={setDetail} />
        )}
      </section>
      {detail ? (
        <SessionDetail
          session={controller.sessions.find((s) => s.id === detail.id) ?? detail}
          title={sessionTitle(controller.sessions.find((s) => s.id === detail.id) ?? detail)}
          today={today}
          onRelink={() => setPickerFor('detail')}
          picker={pickerFor === 'detail' ? <TargetPicker tasks={tasks} habits={habits} current={sessionTarget(detail, links)} onChoose={chooseTarget} onClose={() => setPickerFor(null)} /> : null}
          onSaveNote={async (text) => controller.updateNote(detail.id, text)}
          onDelete={async () => {
            if (await pageWrite(() => controller.writes.deleteEntity('focusSession', detail.id))) setDetail(null);
          }}
          onClose={() => setDetail(null)}
        />
      ) : null}
      {manualOpen ? (
        <ManualLog
          targetName={targetName(manualTarget)}
          onPick={() => setPickerFor('manual')}
          picker={pickerFor === 'manual' ? <TargetPicker tasks={tasks} habits={habits} current={manualTarget} onChoose={chooseTarget} onClose={() => setPickerFor(null)} /> : null}
          onSave={async (check, text) => {
            const id = crypto.randomUUID();
            const ok = await pageWrite(() => controller.writes.upsertEntity('focusSession', id, manualSessionFields(check, manualTarget?.kind === 'task' ? manualTarget.id : null, text)));
            if (ok && manualTarget?.kind === 'habit') {
              setHabitLink(id, manualTarget.id);
              setLinks(readHabitLinks());
            }
            if (ok) {
              setManualOpen(false);
              setManualTarget(null);
            }
            return ok;
          }}
          onClose={() => setManualOpen(false)}
        />
      ) : null}
      <SheetDialog open={Boolean(controller.completionState)} onDismiss={controller.dismissCompletion} title={t('views.focus.sessionComplete')} placement="bottom">
        {controller.completionState ? (
          <div className="flex flex-col gap-4 p-4">
            <h2 className="text-lg font-semibold">{t('views.focus.sessionComplete')}</h2>
            <p>
              {completedSession ? sessionTitle(completedSession) : controller.completionState.title} · {controller.completionState.duration}
            </p>
            <div className="flex gap-2" role="group" aria-label={t('views.focus.breakDuration')}>
              {breakDurationOptions.map((value) => (
                <button key={value} type="button" aria-pressed={breakMinutes === value} onClick={() => setBreakMinutes(value)} className="rounded-full border border-(--border-hairline) px-3 py-1 text-sm aria-pressed:bg-(--accent) aria-pressed:text-(--on-accent)">
                  {t('views.focus.minuteCount', { count: value })}
                </button>
              ))}
            </div>
            <div className="flex gap-2">
              <button
                type="button"
                onClick={() => {
                  controller.dismissCompletion();
                  controller.startBreak(breakMinutes);
                }}
                className="rounded-full bg-(--accent) px-4 py-2 text-(--on-accent)"
              >
                {t('views.focus.startBreak')}
              </button>
              <button type="button" onClick={controller.dismissCompletion} className="rounded-full border border-(--border-hairline) px-4 py-2">
                {t('views.focus.skipBreak')}
              </button>
            </div>
          </div>
        ) : null}
      </SheetDialog>
    </div>
  );
}

function BreakCountdown({ controller, now }: { controller: FocusController; now: number }) {
  const { t } = useI18n();
  const state = controller.breakState;
  if (!state.active) return null;
  const at = state.paused && state.pausedAt !== null ? state.pausedAt : now;
  const elapsed = Math.floor((at - state.startedAt - state.totalPausedMs) / 1000);
  const left = Math.max(0, state.plannedMinutes * 60 - elapsed);
  return (
    <div className="flex h-full flex-col items-center justify-center gap-4 p-6" data-testid="focus-break">
      <h1 className="text-2xl font-semibold">{t('views.focus.breakTime')}</h1>
      <p className="text-(--text-secondary)">{t(state.paused ? 'views.focus.paused' : 'views.focus.relaxing')}</p>
      <p className="text-6xl font-semibold tabular-nums">{formatFocusClock(left)}</p>
      <div className="flex gap-3">
        <button type="button" onClick={controller.toggleBreakPaused} className="rounded-full bg-(--accent) px-5 py-2 text-(--on-accent)">
          {t(state.paused ? 'views.focus.continue' : 'views.focus.pause')}
        </button>
        <button type="button" onClick={controller.skipBreak} className="rounded-full border border-(--border-hairline) px-5 py-2">
          {t('views.focus.skipBreak')}
        </button>
      </div>
      <p className="text-sm text-(--text-secondary)">{t('views.focus.breakNote')}</p>
    </div>
  );
}

export function TargetPicker(props: {
  tasks: readonly TaskView[];
  habits: readonly HabitView[];
  current: FocusTarget | null;
  onChoose: (target: FocusTarget | null) => void;
  onClose: () => void;
}) {
  const { t } = useI18n();
  const [tab, setTab] = useState<'task' | 'habit'>(props.current?.kind ?? 'task');
  const [query, setQuery] = useState('');
  const box = useRef<HTMLDivElement>(null);
  const { onClose } = props;
  useEffect(() => {
    const outside = (event: PointerEvent): void => {
      if (box.current && !box.current.contains(event.target as Node)) onClose();
    };
    document.addEventListener('pointerdown', outside);
    return () => document.removeEventListener('pointerdown', outside);
  }, [onClose]);
  const needle = query.trim().toLowerCase();
  const entries =
    tab === 'task'
      ? props.tasks.filter((task) => !task.completed && task.title.toLowerCase().includes(needle)).map((task) => ({ id: task.id, label: task.title, color: null as string | null }))
      : props.habits.filter((habit) => !habit.archived && habit.name.toLowerCase().includes(needle)).map((habit) => ({ id: habit.id, label: habit.name, color: habit.color }));
  return (
    <div
      ref={box}
      role="dialog"
      aria-label={t('views.focus.linkTarget')}
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.stopPropagation();
          onClose();
        }
      }}
      className="absolute top-full left-1/2 z-40 mt-2 w-[300px] -translate-x-1/2 rounded-(--radius-card) border border-(--border-hairline) bg-(--surface) p-2 shadow-[var(--card-shadow)]"
    >
      <div className="mb-2 flex gap-1" role="tablist">
        {(['task', 'habit'] as const).map((kind) => (
          <button key={kind} type="button" role="tab" aria-selected={tab === kind} onClick={() => setTab(kind)} className="flex-1 rounded-(--radius-control) py-1 text-sm aria-selected:bg-(--surface-hover)">
            {t(kind === 'task' ? 'views.nav.tasks' : 'views.nav.habits')}
          </button>
        ))}
      </div>
      <input
        autoFocus
        value={query}
        onChange={(event) => setQuery(event.target.value)}
        placeholder={t(tab === 'task' ? 'views.focus.searchTasks' : 'views.focus.searchHabits')}
        aria-label={t(tab === 'task' ? 'views.focus.searchTasks' : 'views.focus.searchHabits')}
        className="mb-2 w-full rounded-(--radius-control) border border-(--border-hairline) bg-transparent px-2 py-1 text-sm"
      />
      <ul className="max-h-[260px] overflow-y-auto" role="listbox">
        <li role="option" aria-selected={!props.current} onClick={() => props.onChoose(null)} className="cursor-pointer rounded px-2 py-1 text-sm hover:bg-(--surface-hover) aria-selected:font-semibold">
          {t('views.focus.unlinkedFocus')}
        </li>
        {entries.map((entry) => (
          <li
            key={entry.id}
            role="option"
            aria-selected={props.current?.kind === tab && props.current.id === entry.id}
            onClick={() => props.onChoose({ kind: tab, id: entry.id })}
            className="flex cursor-pointer items-center gap-2 rounded px-2 py-1 text-sm hover:bg-(--surface-hover) aria-selected:font-semibold"
          >
            {entry.color ? <span className="h-2 w-2 shrink-0 rounded-full" style={{ backgroundColor: isHexColor(entry.color) ? entry.color : undefined }} /> : null}
            <span className="truncate">{entry.label}</span>
          </li>
        ))}
        {entries.length === 0 ? <li className="px-2 py-1 text-sm text-(--text-secondary)">{t('views.focus.noMatches')}</li> : null}
      </ul>
    </div>
  );
}

function Overview({ sessions, today, titleOf, onOpen }: { sessions: FocusSessionRecord[]; today: string; titleOf: (s: FocusSessionRecord) => string; onOpen: (s: FocusSessionRecord) => void }) {
  const { t } = useI18n();
  const totals = focusTotals(sessions, today);
  const history = focusHistoryByDay(sessions, today);
  const tiles = [
    ['views.focus.todayPomodoros', String(totals.todayCount)],
    ['views.focus.totalPomodoros', String(totals.totalCount)],
    ['views.focus.todayDuration', formatFocusDuration(totals.todaySeconds, true)],
    ['views.focus.totalDuration', formatFocusDuration(totals.totalSeconds, true)],
  ] as const;
  return (
    <div className="flex flex-col gap-6">
      <h2 className="sr-only">{t('views.focus.overview')}</h2>
      <div className="grid grid-cols-2 gap-3 xl:grid-cols-4">
        {tiles.map(([label, value]) => (
          <div key={label} className="rounded-(--radius-card) bg-(--surface) p-4 shadow-[var(--card-shadow)]">
            <p className="text-xs text-(--text-secondary)">{t(label)}</p>
            <p className="mt-1 text-xl font-semibold whitespace-nowrap">{value}</p>
          </div>
        ))}
      </div>
      <div>
        <h2 className="mb-2 font-semibold">{t('views.focus.history')}</h2>
        {history.length === 0 ? <p className="text-sm text-(--text-secondary)">{t('views.focus.emptyHistory')}</p> : null}
        {history.map((day) => (
          <div key={day.day} className="mb-4">
            <h3 className="mb-1 text-sm text-(--text-secondary)">{day.label}</h3>
            <ul className="flex flex-col gap-1">
              {day.sessions.map((session) => {
                const span = focusSessionSpan(session);
                return (
                  <li key={session.id}>
                    <button type="button" onClick={() => onOpen(session)} className="flex w-full items-center gap-3 rounded-(--radius-control) bg-(--surface) px-3 py-2 text-left text-sm hover:bg-(--surface-hover)">
                      <span className="tabular-nums text-(--text-secondary)">{`${span.start} - ${span.end}`}</span>
                      <span className="tabular-nums">{formatFocusDuration(session.actualSeconds)}</span>
                      <span className="min-w-0 flex-1 truncate font-medium">{titleOf(session)}</span>
                      {session.note ? <span className="min-w-0 max-w-[40%] truncate text-(--text-secondary)">{session.note}</span> : null}
                    </button>
                  </li>
                );
              })}
            </ul>
          </div>
        ))}
      </div>
    </div>
  );
}

const HOUR_PX = 52;

function LivePanel(props: {
  active: FocusSessionRecord;
  sessions: FocusSessionRecord[];
  tasks: readonly TaskView[];
  now: number;
  titleOf: (s: FocusSessionRecord) => string;
  note: string;
  onNote: (text: string) => void;
  onOpen: (s: FocusSessionRecord) => void;
}) {
  const { t } = useI18n();
  const { active, now } = props;
  const midnight = new Date(now);
  midnight.setHours(0, 0, 0, 0);
  const minuteOf = (ms: number) => (ms - midnight.getTime()) / 60_000;
  const today = localDateKey(new Date(now));
  const nowMinute = minuteOf(now);
  const elapsed = focusElapsedSeconds(active, now) / 60;
  const liveStart = active.status === 'paused' ? minuteOf(Date.parse(active.startedAt)) : nowMinute - elapsed;
  const liveEnd = liveStart + (active.mode === 'pomodoro' ? (active.plannedMinutes ?? 0) : elapsed);
  const past = props.sessions
    .filter((s) => s.id !== active.id && countsAsFocus(s) && focusSessionDay(s) === today && s.endedAt)
    .map((s) => ({ session: s, start: Math.max(0, minuteOf(Date.parse(s.startedAt))), end: minuteOf(Date.parse(s.endedAt!)) }));
  const markers = props.tasks
    .filter((task) => !task.completed && task.dueDate === today && /^\d{1,2}:\d{2}/.test(task.dueLabel))
    .map((task) => {
      const [h, m] = task.dueLabel.split(':');
      return { id: task.id, title: task.title, minute: Number(h) * 60 + Number(m!.slice(0, 2)) };
    });
  const all = [liveStart, liveEnd, ...past.flatMap((p) => [p.start, p.end]), ...markers.map((m) => m.minute)];
  const hour = Math.floor(nowMinute / 60);
  const first = Math.max(0, Math.min(Math.floor(Math.min(...all) / 60), hour - 2));
  const last = Math.min(24, Math.max(Math.ceil(Math.max(...all) / 60), hour + 4));
  const y = (minute: number) => ((minute - first * 60) / 60) * HOUR_PX;
  const scroller = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (scroller.current) scroller.current.scrollTop = Math.max(0, y(nowMinute) - 104);
    // Scrolls once when the panel opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [active.id]);
  const liveHeight = Math.max(2, y(liveEnd) - y(liveStart));
  const elapsedHeight = Math.min(liveHeight, Math.max(0, y(liveStart + elapsed) - y(liveStart)));
  return (
    <div className="flex flex-col gap-4 rounded-(--radius-card) bg-(--surface) p-4 shadow-[var(--card-shadow)]">
      <h2 className="font-semibold">{t('views.focus.todayTimeline')}</h2>
      <div ref={scroller} className="relative h-[312px] overflow-y-auto" data-testid="focus-timeline">
        <div className="relative ml-12" style={{ height: (last - first) * HOUR_PX }}>
          {Array.from({ length: last - first + 1 }, (_, i) => (
            <div key={i} className="absolute right-0 left-0 border-t border-(--border-hairline)" style={{ top: i * HOUR_PX }}>
              <span className="absolute -top-2 -left-12 text-xs text-(--text-secondary) tabular-nums">{`${String(first + i).padStart(2, '0')}:00`}</span>
            </div>
          ))}
          {past.map(({ session, start, end }) => {
            const height = Math.max(2, y(end) - y(start));
            const label = `${props.titleOf(session)} · ${formatFocusDuration(session.actualSeconds)}`;
            return (
              <button key={session.id} type="button" aria-label={label} title={label} onClick={() => props.onOpen(session)} className="absolute right-2 left-2 overflow-hidden rounded bg-(--accent)/40 px-2 text-left text-xs" style={{ top: y(start), height }}>
                {height >= 16 ? label : null}
              </button>
            );
          })}
          {markers.map((marker) => (
            <div key={marker.id} className="absolute right-2 left-1/2 h-[18px] truncate rounded border border-(--border-hairline) px-1 text-xs" style={{ top: y(marker.minute) - 9 }}>
              {marker.title}
            </div>
          ))}
          <div className={`absolute right-2 left-2 overflow-hidden rounded ${liveHeight < 8 ? 'bg-(--accent)' : 'bg-(--accent)/25'}`} style={{ top: y(liveStart), height: liveHeight }} data-testid="focus-live-block">
            {liveHeight >= 8 ? <div className="absolute top-0 right-0 left-0 bg-(--accent)/50" style={{ height: elapsedHeight }} /> : null}
            {liveHeight >= 18 ? <span className="relative px-2 text-xs">{t(active.status === 'paused' ? 'views.focus.paused' : 'views.focus.focusing')}</span> : null}
          </div>
          <div className="absolute right-0 left-0 border-t-2 border-(--danger,#d64545)" style={{ top: y(nowMinute) }} />
        </div>
      </div>
      <label className="flex flex-col gap-1 text-sm">
        {t('views.focus.note')}
        <textarea rows={6} value={props.note} placeholder={t('views.focus.notePlaceholder')} onChange={(event) => props.onNote(event.target.value)} className="rounded-(--radius-control) border border-(--border-hairline) bg-transparent p-2" />
      </label>
      <p className="text-xs text-(--text-secondary)">{t('views.focus.noteAutoSave')}</p>
    </div>
  );
}

function SessionDetail(props: {
  session: FocusSessionRecord;
  title: string;
  today: string;
  onRelink: () => void;
  picker: React.ReactNode;
  onSaveNote: (text: string) => Promise<boolean>;
  onDelete: () => Promise<void>;
  onClose: () => void;
}) {
  const { t } = useI18n();
  const { session } = props;
  const [text, setText] = useState(session.note ?? '');
  const span = focusSessionSpan(session);
  const close = async (): Promise<void> => {
    if (text.trim() !== (session.note ?? '').trim() && !(await props.onSaveNote(text.trim()))) return;
    props.onClose();
  };
  return (
    <SheetDialog open onDismiss={close} title={t('views.focus.history')}>
      <div className="flex flex-col gap-3 p-4">
        <div className="relative flex items-center gap-2">
          <span className="min-w-0 flex-1 truncate font-medium">{props.title}</span>
          <button type="button" onClick={props.onRelink} className="rounded-full border border-(--border-hairline) px-3 py-1 text-sm">
            {t('views.focus.changeLink')}
          </button>
          {props.picker}
        </div>
        <p className="text-sm text-(--text-secondary)">
          {`${focusDayLabel(focusSessionDay(session), props.today)} ${span.start} - ${span.end} · ${formatFocusDuration(session.actualSeconds)}`}
        </p>
        <textarea rows={5} aria-label={t('views.focus.note')} value={text} onChange={(event) => setText(event.target.value)} className="rounded-(--radius-control) border border-(--border-hairline) bg-transparent p-2 text-sm" />
        <button type="button" onClick={() => void props.onDelete()} className="flex items-center gap-2 self-start rounded-full px-3 py-1 text-sm text-(--danger,#d64545) hover:bg-(--surface-hover)">
          <Trash2 size={14} aria-hidden="true" />
          {t('views.focus.deleteSession')}
        </button>
      </div>
    </SheetDialog>
  );
}

function ManualLog(props: {
  targetName: string | undefined;
  onPick: () => void;
  picker: React.ReactNode;
  onSave: (check: Extract<ReturnType<typeof checkManualSession>, { ok: true }>, note: string) => Promise<boolean>;
  onClose: () => void;
}) {
  const { t } = useI18n();
  const initial = useMemo(() => manualSessionDefaults(new Date()), []);
  const [date, setDate] = useState(initial.date);
  const [start, setStart] = useState(initial.start);
  const [end, setEnd] = useState(initial.end);
  const [note, setNote] = useState('');
  const [error, setError] = useState('');
  const preview = checkManualSession(date, start, end, new Date(8.64e15));
  return (
    <SheetDialog open onDismiss={props.onClose} title={t('views.focus.logSession')}>
      <form
        className="flex flex-col gap-3 p-4"
        onSubmit={(event) => {
          event.preventDefault();
          const check = checkManualSession(date, start, end, new Date());
          if (!check.ok) {
            setError(t(check.error));
            return;
          }
          setError('');
          void props.onSave(check, note);
        }}
      >
        <label className="flex flex-col gap-1 text-sm">
          {t('views.focus.date')}
          <input type="date" value={date} max={initial.date} onChange={(event) => setDate(event.target.value)} className="rounded-(--radius-control) border border-(--border-hairline) bg-transparent px-2 py-1" />
        </label>
        <div className="flex gap-3">
          <label className="flex flex-1 flex-col gap-1 text-sm">
            {t('views.focus.startTime')}
            <input type="time" value={start} onChange={(event) => setStart(event.target.value)} className="rounded-(--radius-control) border border-(--border-hairline) bg-transparent px-2 py-1" />
          </label>
          <label className="flex flex-1 flex-col gap-1 text-sm">
            {t('views.focus.endTime')}
            <input type="time" value={end} onChange={(event) => setEnd(event.target.value)} className="rounded-(--radius-control) border border-(--border-hairline) bg-transparent px-2 py-1" />
          </label>
        </div>
        <p className="text-sm">
          {t('views.focus.duration', { duration: preview.ok ? formatFocusDuration(preview.actualSeconds, true) : '—' })}
        </p>
        <div className="relative">
          <button type="button" onClick={props.onPick} className="rounded-full border border-(--border-hairline) px-3 py-1 text-sm">
            {props.targetName ?? t('views.focus.optionalLink')}
          </button>
          {props.picker}
        </div>
        <textarea rows={3} aria-label={t('views.focus.note')} value={note} onChange={(event) => setNote(event.target.value)} className="rounded-(--radius-control) border border-(--border-hairline) bg-transparent p-2 text-sm" />
        {error ? (
          <p role="alert" className="text-sm text-(--danger,#d64545)">
            {error}
          </p>
        ) : null}
        <button type="submit" className="self-end rounded-full bg-(--accent) px-4 py-2 text-(--on-accent)">
          {t('views.focus.saveSession')}
        </button>
      </form>
    </SheetDialog>
  );
}

export default FocusPage;
