// The tasks page's state: the view state reducer, rows that move at once when toggled, the
// completion and rollover undo notices, the rows that slide in after a rollover and the
// quick-add requests of the shell.

import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from 'react';
import { useI18n } from '../../i18n';
import type { TaskView } from '../../domain/taskRules';
import type { TaskTimingDraft } from '../../domain/taskTiming';
import { useUndoNotice } from '../common/useNotice';
import type { QuickAddHandle } from './QuickAddComposer';
import { requestedTiming, taskSections, tasksOfView } from './taskListView';
import { initialTasksView, tasksViewReducer } from './tasksPageState';
import type { TasksPageProps } from './tasksPageProps';

const COMPLETION_TOAST_MS = 3000;
const ROLLOVER_TOAST_MS = 5000;
const ENTRANCE_FORGET_MS = 1200;

/** The view as the toggle leaves it: completed, or open again (which also restores an abandoned task). */
function withCompletion(task: TaskView, completed: boolean): TaskView {
  return { ...task, completed, status: completed ? 'completed' : 'todo' };
}

export function useTasksPage(props: TasksPageProps, today: string) {
  const { tasks, activeList, activeFilterId, activeTagLabel, scopedProjectIds, onToggleTask, onRescheduleTask, quickAddRequest, isMobile } = props;
  const { t } = useI18n();
  const [ui, dispatch] = useReducer(tasksViewReducer, undefined, initialTasksView);
  const [error, setError] = useState('');
  const [rolling, setRolling] = useState(false);
  const [entering, setEntering] = useState<ReadonlyMap<string, number>>(new Map());
  const completion = useUndoNotice();
  const rolloverUndo = useUndoNotice();
  const toggling = useRef(new Set<string>());
  const composer = useRef<QuickAddHandle>(null);

  // A toggled row moves at once; the live lists catch up when the local write has been read back.
  const [pending, setPending] = useState<ReadonlyMap<string, boolean>>(new Map());
  const settled = [...pending].filter(([id, completed]) => {
    const live = tasks.find((task) => task.id === id);
    return !live || (completed ? live.completed : !live.completed && live.status !== 'abandoned');
  });
  if (settled.length > 0) {
    const next = new Map(pending);
    for (const [id] of settled) next.delete(id);
    setPending(next);
  }
  const shownTasks = useMemo(
    () => (pending.size === 0 ? tasks : tasks.map((task) => (pending.has(task.id) ? withCompletion(task, pending.get(task.id) as boolean) : task))),
    [tasks, pending],
  );

  const isToday = activeList === 'today' && !activeTagLabel;
  const { filter, search } = ui;
  const view = useMemo(
    () => tasksOfView(shownTasks, { activeList, activeFilterId, activeTagLabel, scopedProjectIds, filter, today }),
    [shownTasks, activeList, activeFilterId, activeTagLabel, scopedProjectIds, filter, today],
  );
  const sections = useMemo(() => taskSections(view, search, isToday, today), [view, search, isToday, today]);
  const openCount = useMemo(() => view.filter((task) => !task.completed && task.status !== 'abandoned').length, [view]);

  useEffect(() => {
    if (entering.size === 0) return undefined;
    const timer = setTimeout(() => setEntering(new Map()), ENTRANCE_FORGET_MS);
    return () => clearTimeout(timer);
  }, [entering]);

  // A quick-add request from the shell: take its schedule, then open or focus the composer.
  const [seenRequest, setSeenRequest] = useState(0);
  const [requested, setRequested] = useState<{ id: number; timing: TaskTimingDraft } | null>(null);
  const requestId = quickAddRequest?.request ?? 0;
  // The shell sets its request back to 0 once handled, so its next request is 1 again: a 0 is
  // taken as "none", and the page forgets the one it saw.
  if (requestId === 0 && seenRequest !== 0) setSeenRequest(0);
  if (requestId !== 0 && requestId !== seenRequest) {
    setSeenRequest(requestId);
    if (quickAddRequest?.schedule) setRequested({ id: requestId, timing: requestedTiming(quickAddRequest.schedule) });
    if (isMobile) dispatch({ type: 'sheet', open: true });
  }
  useEffect(() => {
    if (seenRequest === 0) return;
    if (!isMobile) composer.current?.focus();
    props.onQuickAddHandled?.();
  }, [seenRequest]); // eslint-disable-line react-hooks/exhaustive-deps

  const offerCompletionUndo = completion.offer;
  const toggle = useCallback(
    async (task: TaskView) => {
      if (toggling.current.has(task.id)) return;
      toggling.current.add(task.id);
      setError('');
      const completing = !task.completed && task.status !== 'abandoned';
      setPending((current) => new Map(current).set(task.id, completing));
      try {
        await onToggleTask(task.id, completing);
        if (completing) offerCompletionUndo(1, COMPLETION_TOAST_MS, () => onToggleTask(task.id, false));
      } catch {
        setPending((current) => {
          const next = new Map(current);
          next.delete(task.id);
          return next;
        });
        setError(t('tasks.updateFailed'));
      } finally {
        toggling.current.delete(task.id);
      }
    },
    [onToggleTask, offerCompletionUndo, t],
  );

  const runUndo = async (kind: 'completion' | 'rollover'): Promise<void> => {
    const notice = (kind === 'completion' ? completion : rolloverUndo).take();
    if (!notice) return;
    try {
      await notice.undo();
    } catch {
      setError(t('tasks.undoFailed'));
    }
  };

  const rollover = async (): Promise<void> => {
    if (!isToday || !onRescheduleTask || rolling || sections.overdue.length === 0) return;
    const overdue = sections.overdue;
    const positions = new Map(overdue.map((task, i) => [task.id, i]));
    setRolling(true);
    setError('');
    try {
      const result = await onRescheduleTask(overdue.map((task) => task.id));
      if (result.count > 0) {
        rolloverUndo.offer(result.count, ROLLOVER_TOAST_MS, result.undo);
        setEntering(positions);
      }
      if (result.count < overdue.length) setError(t('tasks.partialRollover'));
    } catch {
      setError(t('tasks.rolloverFailed'));
    } finally {
      setRolling(false);
    }
  };

  return {
    ui,
    dispatch,
    error,
    setError,
    rolling,
    entering,
    composer,
    requested,
    isToday,
    view,
    sections,
    openCount,
    toggle,
    rollover,
    runUndo,
    toasts: { completion: completion.notice, rollover: rolloverUndo.notice },
  };
}
