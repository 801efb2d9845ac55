// The focus page's state and actions: the chosen mode, length and target, the habit links and
// the live note of this device, the sheets and pickers that are open, the abandon arming, and
// the page's own writes (relinking, manual logs, deletion).

import { useEffect, useMemo, useReducer, useState } from 'react';
import type { FocusMode, FocusSessionRecord } from '../../ground/entities';
import type { HabitView } from '../../domain/habits';
import { defaultPomodoroMinutes, focusDisplaySeconds } from '../../domain/focusRules';
import { readHabitLinks, readLiveNote, removeLiveNote, setHabitLink } from '../../data/focusStorage';
import { addTaskLogComment, type TaskView } from '../../domain/taskRules';
import { describeError } from '../../data/errorTexts';
import { useI18n } from '../../i18n';
import { focusPageReducer, initialFocusView, type PickerFor } from './focusPageState';
import { sessionTarget, type FocusTarget } from './focusTarget';
import { useNow, type FocusController } from './useFocusController';

const ABANDON_ARM_MS = 3_000;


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
  const [view, dispatch] = useReducer(focusPageReducer, props.initialTaskId, initialFocusView);
  const { mode, minutes, target, detail, manualOpen, manualTarget, pickerFor, armed, breakMinutes } = view;
  // Setters in the shape the parts call them.
  const set = useMemo(
    () => ({
      mode: (value: FocusMode) => dispatch({ type: 'mode', mode: value }),
      minutes: (value: number) => dispatch({ type: 'minutes', minutes: value }),
      detail: (session: FocusSessionRecord | null) => dispatch({ type: 'detail', session }),
      manualOpen: (open: boolean) => dispatch({ type: 'manual', open }),
      manualTarget: (value: FocusTarget | null) => dispatch({ type: 'manualTarget', target: value }),
      pickerFor: (value: PickerFor | null) => dispatch({ type: 'picker', for: value }),
      breakMinutes: (value: number) => dispatch({ type: 'breakMinutes', minutes: value }),
    }),
    [],
  );
  const [links, setLinks] = useState(() => readHabitLinks());
  const [note, setNote] = useState('');
  const [pageBusy, setPageBusy] = useState(false);
  const busy = controller.busy || pageBusy;
  // The arming ends with the session.
  const abandonArmed = armed && Boolean(active);

  // A task chosen elsewhere becomes the target when it changes.
  const [seenInitialTask, setSeenInitialTask] = useState(props.initialTaskId);
  if (seenInitialTask !== props.initialTaskId) {
    setSeenInitialTask(props.initialTaskId);
    if (props.initialTaskId) dispatch({ type: 'target', target: { kind: 'task', id: props.initialTaskId } });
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
    const timer = setTimeout(() => dispatch({ type: 'arm', armed: false }), ABANDON_ARM_MS);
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
    if (pickerFor === 'timer' && active && !busy) void relink(active, value);
    else if (pickerFor === 'detail' && detail) void relink(detail, value);
    dispatch({ type: 'chosen', target: value });
  };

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
      dispatch({ type: 'arm', armed: true });
      return;
    }
    dispatch({ type: 'arm', armed: false });
    const id = active?.id;
    if (id && (await controller.abandon())) {
      removeLiveNote(id);
      setNote('');
    }
  };

  return {
    mode,
    setMode: set.mode,
    setMinutes: set.minutes,
    target,
    links,
    setLinks,
    note,
    setNote,
    detail,
    setDetail: set.detail,
    manualOpen,
    setManualOpen: set.manualOpen,
    pickerFor,
    setPickerFor: set.pickerFor,
    breakMinutes,
    setBreakMinutes: set.breakMinutes,
    manualTarget,
    setManualTarget: set.manualTarget,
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
