// The body of the calendar page: the view chosen in the view menu over the page's blocks.

import { useCallback, useMemo } from 'react';
import type { TaskTimingDraft } from '../../domain/taskTiming';
import type { CalendarBlock } from './calendarBlocks';
import { dateOfDay, isHourGridView } from './calendarViews';
import { allDayBlocks } from './dayLayoutCache';
import { HourGrid } from './HourGrid';
import { AgendaView, TimelineView } from './ListViews';
import { MonthGrid, YearView } from './OverviewViews';
import type { CalendarPageModel } from './useCalendarPage';
import type { useSlide } from './useSlide';
import type { TimeGrid } from './useTimeGrid';

interface CalendarBodyProps {
  model: CalendarPageModel;
  grid: TimeGrid;
  slide: ReturnType<typeof useSlide>;
  scrollRef: React.RefObject<HTMLDivElement | null>;
  columnsRef: React.RefObject<HTMLDivElement | null>;
  isMobile: boolean;
  isDark: boolean;
  onOpenTask(id: string): void;
}

export function CalendarBody({ model, grid, slide, scrollRef, columnsRef, isMobile, isDark, onOpenTask }: CalendarBodyProps) {
  const { state, dispatch, now, days, byDay, abandonedByDay, opacityFor, pageBy, goToToday, moveAnchor, selectDay, openView, report, toggleBlock, restoreTask } = model;
  const { view, anchor, weeks, selectedDate, opacityPercent } = state;
  const { slideRef, onSwipeMove, onSwipeRelease } = slide;
  const allDay = useMemo(() => {
    const map = new Map<number, CalendarBlock[]>();
    for (const day of days) {
      const list = [...allDayBlocks(byDay.get(day.dayIndex)), ...allDayBlocks(abandonedByDay.get(day.dayIndex))];
      if (list.length) map.set(day.dayIndex, list);
    }
    return map;
  }, [days, byDay, abandonedByDay]);
  const onCreateTask = useCallback((pending: TaskTimingDraft) => dispatch({ type: 'pending', pending }), [dispatch]);
  const onOverflow = useCallback(
    (blocks: readonly CalendarBlock[], rect: DOMRect) => dispatch({ type: 'overflow', overflow: { blocks, left: Math.max(8, Math.min(window.innerWidth - 256, rect.left)), top: Math.max(8, Math.min(window.innerHeight - 130, rect.bottom + 4)) } }),
    [dispatch],
  );

  if (isHourGridView(view)) {
    return (
      <div ref={slideRef} className="h-full">
        <HourGrid
          grid={grid}
          scrollRef={scrollRef}
          columnsRef={columnsRef}
          days={days}
          abandonedByDay={abandonedByDay}
          allDayByDay={allDay}
          isMobile={isMobile}
          isDark={isDark}
          opacityFor={opacityFor}
          onCreateTask={onCreateTask}
          onOpenTask={onOpenTask}
          onToggleTask={toggleBlock}
          onPage={pageBy}
          onError={report}
          onSelectDay={selectDay}
          onOverflow={onOverflow}
          onSwipeMove={onSwipeMove}
          onSwipeRelease={onSwipeRelease}
        />
      </div>
    );
  }
  if (view === 'month' || view === 'multiWeek') {
    return (
      <MonthGrid
        view={view}
        anchor={anchor}
        weeks={weeks}
        now={now}
        byDay={byDay}
        selectedDate={selectedDate}
        isMobile={isMobile}
        isDark={isDark}
        sliderOpacity={opacityPercent}
        onSelectDate={(date) => dispatch({ type: 'selectDate', date })}
        onOpenTask={onOpenTask}
        onPage={pageBy}
        onSwipeMove={onSwipeMove}
        onSwipeRelease={onSwipeRelease}
        containerRef={slideRef}
      />
    );
  }
  if (view === 'year') {
    return <YearView year={dateOfDay(anchor).getFullYear()} now={now} byDay={byDay} isMobile={isMobile} isDark={isDark} onOpenMonth={(index) => openView('month', index)} onOpenWeek={(index) => openView('week', index)} />;
  }
  if (view === 'agenda') {
    return <AgendaView byDay={byDay} abandonedByDay={abandonedByDay} now={now} isDark={isDark} isMobile={isMobile} opacityFor={opacityFor} onOpenTask={onOpenTask} onRestoreTask={restoreTask} />;
  }
  return <TimelineView anchorOffset={anchor} now={now} isMobile={isMobile} onOpenTask={onOpenTask} onShift={(n) => moveAnchor(anchor + n, 0)} onToday={goToToday} />;
}
