// The calendar page's state hook: the reducer with its clocks (the 30 s tick, the toast and undo
// timers), paging, and the page's writes (completion with undo, creation, block opacity, colour
// mode and tag colours).

import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from 'react';
import { calendarDay, calendarDayIndex } from '../../domain/dayKeys';
import { describeError } from '../../data/errorTexts';
import { savePreferences } from '../../data/preferencesStore';
import type { TaskTimingDraft } from '../../domain/taskTiming';
import { useI18n } from '../../i18n';
import type { Workspace } from '../workspace/useWorkspace';
import type { TaskDraft } from '../workspace/workspaceActions';
import { useCalendarBlocks, type CalendarBlock } from './calendarBlocks';
import { calendarPageReducer, initialCalendarState } from './calendarPageState';
import { dateOfDay, dayCountLimit, isHourGridView, pageAnchor, visibleDayIndexes, type CalendarViewMode } from './calendarViews';
import { usePreparedDays } from './dayLayoutCache';
import { bareTagName } from '../../domain/taskRules';

const TOAST_MS = 1500;
const UNDO_MS = 3000;
const OPACITY_SAVE_MS = 180;

export function useCalendarPage(workspace: Workspace, isMobile: boolean) {
  const { t, intlLocale } = useI18n();
  const { byDay, abandonedByDay, tags, preferences } = useCalendarBlocks();

  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(new Date()), 30_000);
    return () => window.clearInterval(timer);
  }, []);
  const today = calendarDayIndex(now);

  const storedOpacity = typeof preferences.weekViewOpacity === 'number' && Number.isFinite(preferences.weekViewOpacity) ? preferences.weekViewOpacity : 0.68;
  const [state, dispatch] = useReducer(calendarPageReducer, undefined, () => initialCalendarState(today, now, isMobile, Math.round(storedOpacity * 100)));
  const { view, anchor, dayCount, weeks, toast, undo } = state;
  useEffect(() => dispatch({ type: 'opacity', percent: Math.round(storedOpacity * 100) }), [storedOpacity]);
  const limit = dayCountLimit(isMobile);
  useEffect(() => dispatch({ type: 'limit', limit }), [limit]);

  useEffect(() => {
    if (toast === null) return;
    const timer = window.setTimeout(() => dispatch({ type: 'toast', text: null }), TOAST_MS);
    return () => window.clearTimeout(timer);
  }, [toast]);
  useEffect(() => {
    if (!undo) return;
    const timer = window.setTimeout(() => dispatch({ type: 'undo', undo: null }), Math.max(0, undo.expiresAt - Date.now()));
    return () => window.clearTimeout(timer);
  }, [undo]);

  const report = useCallback((error: unknown) => dispatch({ type: 'notice', text: typeof error === 'string' ? error : describeError(error) }), []);
  const dateLabel = useCallback((dayIndex: number) => new Intl.DateTimeFormat(intlLocale, { month: 'long', day: 'numeric', weekday: 'short' }).format(dateOfDay(dayIndex)), [intlLocale]);

  const days = useMemo(() => (isHourGridView(view) ? visibleDayIndexes(view, anchor, dayCount).map((index) => calendarDay(index, now)) : []), [view, anchor, dayCount, now]);
  // The pages either side are laid out while the page is idle, so a turn finds them ready.
  const neighbours = useMemo(
    () => (isHourGridView(view) ? ([-1, 1] as const).flatMap((direction) => visibleDayIndexes(view, pageAnchor(view, anchor, direction, { dayCount, weeks }), dayCount)) : []),
    [view, anchor, dayCount, weeks],
  );
  usePreparedDays(neighbours, byDay, abandonedByDay);

  // The direction of the last page step, read once by the slide animation.
  const slideDirection = useRef<1 | -1 | 0>(0);
  const moveAnchor = useCallback((next: number, direction: 1 | -1 | 0) => {
    slideDirection.current = direction;
    dispatch({ type: 'anchor', anchor: next });
  }, []);
  const pageBy = useCallback(
    (direction: 1 | -1) => {
      const next = pageAnchor(view, anchor, direction, { dayCount, weeks });
      moveAnchor(next, direction);
      if (isHourGridView(view)) dispatch({ type: 'toast', text: dateLabel(next) });
    },
    [view, anchor, dayCount, weeks, moveAnchor, dateLabel],
  );
  const goToToday = useCallback(() => {
    moveAnchor(today, 0);
    dispatch({ type: 'toast', text: t('calendar.returnedToday', { date: dateLabel(today) }) });
  }, [today, moveAnchor, t, dateLabel]);
  const selectDay = useCallback((index: number) => moveAnchor(index, 0), [moveAnchor]);
  const openView = useCallback((mode: CalendarViewMode, index: number) => {
    slideDirection.current = 0;
    dispatch({ type: 'open', view: mode, anchor: index });
  }, []);

  // The live opacity applies at once; it is saved 180 ms after the last change.
  const opacityTimer = useRef<number | null>(null);
  const setOpacity = useCallback(
    (percent: number): void => {
      dispatch({ type: 'opacity', percent });
      if (opacityTimer.current !== null) window.clearTimeout(opacityTimer.current);
      opacityTimer.current = window.setTimeout(() => {
        opacityTimer.current = null;
        savePreferences({ weekViewOpacity: percent / 100 }).catch(report);
      }, OPACITY_SAVE_MS);
    },
    [report],
  );
  useEffect(
    () => () => {
      if (opacityTimer.current !== null) window.clearTimeout(opacityTimer.current);
    },
    [],
  );
  const { opacityPercent } = state;
  const opacityFor = useCallback((block: CalendarBlock) => (block.opacity * opacityPercent) / 100 / (storedOpacity || 1), [opacityPercent, storedOpacity]);
  const setColorMode = useCallback((mode: 'tag' | 'project' | 'priority'): void => void savePreferences({ weekColorMode: mode }).catch(report), [report]);
  // The workspace finds an existing tag case-insensitively and gives a new one the next sort
  // order, so "work" never lands beside "Work".
  const setTagColor = useCallback(
    (key: string, color: string): Promise<void> =>
      workspace.upsertTag(bareTagName(key), color).then(
        () => undefined,
        (error: unknown) => report(error),
      ),
    [workspace, report],
  );

  const toggling = useRef(new Set<string>());
  const toggleBlock = useCallback(
    (id: string, completed: boolean) => {
      if (toggling.current.has(id)) return;
      toggling.current.add(id);
      dispatch({ type: 'notice', text: '' });
      workspace
        .toggleTask(id, completed)
        .then(() => dispatch({ type: 'undo', undo: completed ? { count: 1, duration: UNDO_MS, expiresAt: Date.now() + UNDO_MS, undo: () => workspace.toggleTask(id, false) } : null }), report)
        .finally(() => toggling.current.delete(id));
    },
    [workspace, report],
  );
  const undoCompletion = useCallback((): void => {
    dispatch({ type: 'undo', undo: null });
    if (undo) Promise.resolve(undo.undo()).catch(report);
  }, [undo, report]);
  const addTask = useCallback(
    async (draft: TaskDraft, timing: TaskTimingDraft) => {
      try {
        return await workspace.addTask(draft, timing);
      } catch (error) {
        workspace.report(error);
        throw error;
      }
    },
    [workspace],
  );
  const restoreTask = useCallback((id: string) => void workspace.reopenTask(id).catch(report), [workspace, report]);

  return {
    state,
    dispatch,
    now,
    days,
    limit,
    byDay,
    abandonedByDay,
    tags,
    colorMode: preferences.weekColorMode === 'project' || preferences.weekColorMode === 'priority' ? preferences.weekColorMode : ('tag' as const),
    slideDirectionRef: slideDirection,
    report,
    pageBy,
    goToToday,
    moveAnchor,
    selectDay,
    openView,
    setOpacity,
    opacityFor,
    setColorMode,
    setTagColor,
    toggleBlock,
    undoCompletion,
    addTask,
    restoreTask,
  };
}

export type CalendarPageModel = ReturnType<typeof useCalendarPage>;
