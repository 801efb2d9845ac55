// The focus page's state and actions: the chosen mode, length and target, the habit links and
// the live note of this device, the sheets and pickers that are open, the abandon arming, and
// the page's own writes (relinking, manual logs, deletion).

import { useEffect, useState } from 'react';
import type { FocusMode, FocusSessionRecord } from '../../data/entities';
import type { HabitView } from '../../domain/habits';
import { DEFAULT_BREAK_MINUTES, defaultPomodoroMinutes, focusDisplaySeconds } from '../../domain/focusRules';
import { readHabitLinks, readLiveNote, removeLiveNote, setHabitLink } from '../../domain/focusEffects';
import { addTaskLogComment, type TaskView } from '../../domain/taskRules';
import { describeError } from '../../domain/taskData';
import { useI18n } from '../../i18n';
import { sessionTarget, type FocusTarget } from './focusTarget';
import { useNow, type FocusController } from './useFocusController';

const ABANDON_ARM_MS = 3_000;

export type PickerFor = 'timer' | 'detail' | 'manual';

export interface FocusPageProps {
  controller: FocusController;
  tasks: readonly TaskView[];
  habits: readonly HabitView[];
  initialTaskId?: string | null;
  defaultPomodoroMinutes?: unknown;
  isMobile?: boolean;
}

export function useFocusPage(props: FocusPageProps) {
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
  const [pickerFor, setPickerFor] = useState<PickerFor | null>(null);
  const [armed, setAbandonArmed] = useState(false);
  const [breakMinutes, setBreakMinutes] = useState(DEFAULT_BREAK_MINUTES);
  const busy = controller.busy || pageBusy;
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

  return {
    mode,
    setMode,
    setMinutes,
    target,
    links,
    setLinks,
    note,
    setNote,
    detail,
    setDetail,
    manualOpen,
    setManualOpen,
    pickerFor,
    setPickerFor,
    breakMinutes,
    setBreakMinutes,
    manualTarget,
    setManualTarget,
    busy,
    abandonArmed,
    now,
    shownMode,
    plannedMinutes,
    seconds,
    targetName,
    sessionTitle,
    pageWrite,
    chooseTarget,
    startOrPause,
    finishActive,
    pressAbandon,
  };
}

/** What the focus page's parts read and call. */
export type FocusPageState = ReturnType<typeof useFocusPage>;
