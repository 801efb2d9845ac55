// The calendar route: tasks as time blocks in eight views, paging through time, creating, moving,
// completing and opening blocks, and the calendar's colour settings.

import { useReducedMotion } from 'framer-motion';
import { useCallback, useRef } from 'react';
import { calendarDay, localDateKey } from '../../domain/dayKeys';
import { lunarDateLabel, lunarMonthTitle } from '../../domain/lunar';
import { useI18n } from '../../i18n';
import { TaskDetailRoute } from '../tasks/detail/TaskDetailRoute';
import type { DetailPresentation } from '../tasks/detail/TaskWorkspaceLayout';
import type { Workspace } from '../workspace/useWorkspace';
import { BlockCreationSheet } from './BlockCreationSheet';
import { CalendarBody } from './CalendarBody';
import { CalendarNotices, useMenuDismiss } from './CalendarNotices';
import { CalendarToolbar } from './CalendarToolbar';
import { dateOfDay, isHourGridView } from './calendarViews';
import { DEFAULT_TAG_COLOR } from './ColorPanel';
import { useCalendarPage } from './useCalendarPage';
import { useSlide } from './useSlide';
import { useTimeGrid } from './useTimeGrid';

export interface CalendarPageProps {
  workspace: Workspace;
  viewport: DetailPresentation;
  isMobile: boolean;
  isDark: boolean;
  selectedTaskId: string | null;
  onSelectTask(id: string | null): void;
  customLists: { id: string; name: string; color: string; description?: string }[];
  tagItems: { id: string; label: string; color: string | null }[];
  onStartFocusWithTask?(taskId: string): void;
}

export function CalendarPage(props: CalendarPageProps) {
  const { workspace, isMobile, isDark, selectedTaskId, onSelectTask, viewport } = props;
  const { t, intlLocale, locale } = useI18n();
  const reduced = useReducedMotion() ?? false;
  const model = useCalendarPage(workspace, isMobile);
  const { state, dispatch, now, days } = model;
  const { view, anchor } = state;
  const slide = useSlide(anchor, model.slideDirectionRef, reduced);
  const scrollRef = useRef<HTMLDivElement | null>(null);
  const columnsRef = useRef<HTMLDivElement | null>(null);
  const grid = useTimeGrid({ enabled: isHourGridView(view), isMobile, days, byDay: model.byDay, now, scrollRef, columnsRef });
  const menuRef = useRef<HTMLDivElement | null>(null);
  useMenuDismiss(model, menuRef);

  const titleDay = isHourGridView(view) ? (days[Math.floor(days.length / 2)]?.dayIndex ?? anchor) : anchor;
  const titleDate = dateOfDay(titleDay);
  const title =
    view === 'year'
      ? new Intl.DateTimeFormat(intlLocale, { year: 'numeric' }).format(titleDate)
      : new Intl.DateTimeFormat(intlLocale, isMobile ? { month: 'long' } : { year: 'numeric', month: 'long' }).format(titleDate);
  const subtitle = view === 'day' ? t('calendar.lunarDate', { date: locale === 'en-US' ? lunarDateLabel(titleDate) : calendarDay(titleDay, now).lunar }) : lunarMonthTitle(titleDate, locale);

  const openTask = useCallback((id: string) => onSelectTask(id), [onSelectTask]);
  const availableTags = props.tagItems.map((tag) => ({ id: tag.id, label: tag.label, color: tag.color ?? DEFAULT_TAG_COLOR }));
  return (
    <TaskDetailRoute
      workspace={workspace}
      viewport={viewport}
      selectedTaskId={selectedTaskId}
      onSelectTask={onSelectTask}
      customLists={props.customLists}
      availableTags={availableTags}
      onStartFocusWithTask={props.onStartFocusWithTask}
    >
      <div className="relative flex h-full min-h-0 flex-col overflow-hidden bg-(--surface)" data-testid="calendar-page" data-view={view} data-anchor={localDateKey(dateOfDay(anchor))}>
        <CalendarToolbar model={model} grid={grid} isMobile={isMobile} title={title} subtitle={subtitle} menuRef={menuRef} />
        <div className="relative min-h-0 flex-1 overflow-hidden">
          <CalendarBody model={model} grid={grid} slide={slide} scrollRef={scrollRef} columnsRef={columnsRef} isMobile={isMobile} isDark={isDark} onOpenTask={openTask} />
        </div>
        <CalendarNotices model={model} menuRef={menuRef} onOpenTask={openTask} />
        <BlockCreationSheet value={state.pending} isMobile={isMobile} customLists={props.customLists} availableTags={availableTags} onUpsertTag={(name, color) => workspace.upsertTag(name, color)} onAddTask={model.addTask} onClose={() => dispatch({ type: 'pending', pending: null })} />
      </div>
    </TaskDetailRoute>
  );
}
