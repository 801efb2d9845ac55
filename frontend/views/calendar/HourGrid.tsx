// The day, multi-day and week views: day columns on a shared time axis with folded night bands,
// blocks in lanes, the now line, and the previews of a drag or a creation.

import { useCallback, useEffect, useMemo, useRef } from 'react';
import { upsertEntity } from '../../data/entityAccess';
import { describeError } from '../../data/errorTexts';
import type { CalendarDay } from '../../domain/dayKeys';
import type { TaskTimingDraft } from '../../domain/taskTiming';
import { useI18n } from '../../i18n';
import { blockMoveFields } from './blockMove';
import type { CalendarBlock } from './calendarBlocks';
import { DayColumn } from './DayColumn';
import { AllDayRow, DayHeaders } from './DayHeaders';
import { NO_BLOCKS, timedBlocks } from './dayLayoutCache';
import { ACCENT, DragTip, findBlock, FloatingCopy, Previews } from './DragOverlays';
import { formatClock, pinchHeight, MAX_ZOOM, MIN_ZOOM, type DragRange } from './timeAxis';
import { useGridPointer } from './useGridPointer';
import type { TimeGrid } from './useTimeGrid';
import { newWheelPagerState, wheelPage } from './wheelPager';
import { readWheelDirection } from '../../data/devicePreferences';

export interface HourGridProps {
  grid: TimeGrid;
  scrollRef: React.RefObject<HTMLDivElement | null>;
  columnsRef: React.RefObject<HTMLDivElement | null>;
  days: readonly CalendarDay[];
  abandonedByDay: ReadonlyMap<number, readonly CalendarBlock[]>;
  allDayByDay: ReadonlyMap<number, readonly CalendarBlock[]>;
  isMobile: boolean;
  isDark: boolean;
  opacityFor(block: CalendarBlock): number;
  onCreateTask(draft: TaskTimingDraft): void;
  onOpenTask(id: string): void;
  onToggleTask(id: string, completed: boolean): void;
  onPage(direction: 1 | -1): void;
  onError(text: string): void;
  onSelectDay(dayIndex: number): void;
  onOverflow(blocks: readonly CalendarBlock[], anchor: DOMRect): void;
  onSwipeMove?(dx: number): void;
  onSwipeRelease?(turned: boolean): void;
}

/** The creation draft of a range on the visible days. */
export function creationDraft(range: DragRange, days: readonly CalendarDay[]): TaskTimingDraft | null {
  const startDay = days[range.day];
  const endColumn = range.endDay ?? range.day;
  const endDay = days[endColumn];
  if (!startDay || !endDay) return null;
  let endDate = endDay.dateStr !== startDay.dateStr ? endDay.dateStr : undefined;
  let endTime = formatClock(range.end);
  if (range.end >= 1440) {
    endTime = '00:00';
    const next = new Date(endDay.dateObj.getFullYear(), endDay.dateObj.getMonth(), endDay.dateObj.getDate() + 1);
    endDate = `${next.getFullYear()}-${String(next.getMonth() + 1).padStart(2, '0')}-${String(next.getDate()).padStart(2, '0')}`;
  }
  return { date: startDay.dateStr, startTime: formatClock(range.start), endTime, ...(endDate ? { endDate } : {}), reminderOffsets: [], rrule: null };
}

export function HourGrid(props: HourGridProps) {
  const { grid, days, isMobile, isDark, scrollRef, columnsRef } = props;
  const { t } = useI18n();
  const floating = useRef<HTMLDivElement | null>(null);
  // The pointer's offset from the press: the floating copy follows it without a render, and
  // springs from there to its slot on the drop.
  const offset = useRef({ dx: 0, dy: 0 });
  const placeFloating = useCallback((el: HTMLDivElement | null) => {
    floating.current = el;
    if (el) el.style.transform = `translate(${offset.current.dx}px, ${offset.current.dy}px)`;
  }, []);
  const dates = useMemo(() => days.map((day) => day.dateStr), [days]);
  const latest = useRef(props);
  useEffect(() => {
    latest.current = props;
  });

  const pointer = useGridPointer({
    viewport: () => scrollRef.current,
    step: () => grid.step,
    locate: grid.locate,
    pressedBlock: (column, taskId) => {
      const block = grid.tasks[column]?.find((b) => b.task.id === taskId);
      return block ? { taskId, range: block.range, continuesBefore: block.continuesBefore, continuesAfter: block.continuesAfter } : null;
    },
    slotBounds: grid.slotBounds,
    expand: (fold) => grid.setFold(fold, true),
    zoomHeight: () => grid.zoomHeight,
    onPinch: (clientY, ratio, start, minute) => grid.zoomAt(clientY, pinchHeight(start, ratio, MIN_ZOOM, MAX_ZOOM), minute),
    onCreate: (range) => {
      const draft = creationDraft(range, days);
      if (draft) latest.current.onCreateTask(draft);
    },
    onMove: (taskId, range, origin, piece) => {
      const block = grid.tasks[origin.day]?.find((b) => b.task.id === taskId);
      if (!block) return;
      const fields = blockMoveFields({ task: block.task, origin, next: range, mode: range.start === origin.start && range.day === origin.day && range.end !== origin.end ? 'end' : 'move', dates, continuesBefore: piece.continuesBefore });
      if (!fields) return;
      upsertEntity('task', taskId, fields).catch((error) => latest.current.onError(describeError(error)));
    },
    onOpenTask: (id) => latest.current.onOpenTask(id),
    onPage: (direction) => latest.current.onPage(direction),
    onSwipeMove: (dx) => latest.current.onSwipeMove?.(dx),
    onSwipeRelease: (turned) => latest.current.onSwipeRelease?.(turned),
    onFlightPoint: (dx, dy) => {
      offset.current = { dx, dy };
      if (floating.current) floating.current.style.transform = `translate(${dx}px, ${dy}px)`;
    },
  });

  // Wheel: Ctrl zooms around the minute under the pointer, a sideways wheel pages.
  const wheelState = useRef(newWheelPagerState());
  useEffect(() => {
    const area = scrollRef.current;
    if (!area) return;
    const onWheel = (event: WheelEvent): void => {
      const { grid } = latest.current;
      if (event.ctrlKey || event.metaKey) {
        event.preventDefault();
        const minute = grid.locate(event.clientX, event.clientY).minute;
        grid.zoomAt(event.clientY, grid.zoomHeight + (event.deltaY < 0 ? 10 : -10), minute);
        return;
      }
      const result = wheelPage(wheelState.current, event, performance.now(), readWheelDirection());
      if (result.handled) event.preventDefault();
      if (result.page !== 0) latest.current.onPage(result.page);
    };
    area.addEventListener('wheel', onWheel, { passive: false });
    return () => area.removeEventListener('wheel', onWheel);
  }, [scrollRef]);

  // The same array for the same day's list, so a drag that only changes the preview, or a page
  // turn, leaves the columns whose blocks did not change alone.
  const abandonedTimed = useMemo(() => days.map((day) => timedBlocks(props.abandonedByDay.get(day.dayIndex))), [days, props.abandonedByDay]);
  const template = `${isMobile ? 28 : 54}px repeat(${days.length}, minmax(0, 1fr))`;
  const dense = isMobile ? days.length >= 4 : days.length >= 9;
  const draggingId = pointer.flight && pointer.flight.phase === 'drag' ? pointer.flight.taskId : null;
  const lastMark = grid.hours[grid.hours.length - 1];
  const nowFolded = grid.folds.some((fold) => fold.folded && fold.start <= grid.nowMinute && grid.nowMinute < fold.end);
  const flown = pointer.flight ? findBlock(grid.tasks, pointer.flight) : undefined;

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="hour-grid">
      <DayHeaders days={days} template={template} isMobile={isMobile} onSelectDay={props.onSelectDay} />
      <AllDayRow days={days} template={template} allDayByDay={props.allDayByDay} isDark={isDark} opacityFor={props.opacityFor} onOpenTask={props.onOpenTask} />
      <div ref={scrollRef} className="relative min-h-0 flex-1 touch-pan-y overflow-y-auto overscroll-contain select-none" {...pointer.handlers} data-testid="time-grid-scroll">
        <div className="grid" style={{ gridTemplateColumns: template, height: grid.height }}>
          <div className="relative">
            {grid.hours.map((mark) => (
              <span key={mark.minute} className="absolute right-1 text-[10px] text-(--text-muted) tabular-nums" style={{ top: Math.max(4, mark.top - 7) }}>
                {isMobile ? formatClock(mark.minute).slice(0, 2) : formatClock(mark.minute)}
              </span>
            ))}
            {lastMark && lastMark.minute === 1380 ? (
              <span className="absolute right-1 text-[10px] text-(--text-muted) tabular-nums" style={{ top: grid.yFor(1440) - 12 }}>
                {isMobile ? '24' : '24:00'}
              </span>
            ) : null}
          </div>
          <div ref={columnsRef} className="relative grid" style={{ gridColumn: '2 / -1', gridTemplateColumns: `repeat(${days.length}, minmax(0, 1fr))` }}>
            {days.map((day, column) => (
              // Keyed by place, not by date: a page turn keeps the mounted columns and their hour rows.
              <DayColumn
                key={column}
                day={day}
                blocks={grid.tasks[column] ?? NO_BLOCKS}
                abandoned={abandonedTimed[column] ?? NO_BLOCKS}
                hours={grid.hours}
                hourHeight={grid.hourHeight}
                yFor={grid.yFor}
                nowMinute={grid.nowMinute}
                nowFolded={nowFolded}
                isMobile={isMobile}
                isDark={isDark}
                dense={dense}
                draggingId={draggingId}
                opacityFor={props.opacityFor}
                onTaskClick={pointer.handleTaskClick}
                onOpenTask={props.onOpenTask}
                onToggleTask={props.onToggleTask}
                onOverflow={props.onOverflow}
              />
            ))}
            {/* Contained: a preview moved inside the grid container itself makes WebKit lay out and
                repaint the whole grid on every step. */}
            <div className="pointer-events-none absolute inset-0 z-[8]" style={{ contain: 'strict' }}>
              <Previews flight={pointer.flight} creation={pointer.creation} columns={days.length} yFor={grid.yFor} color={flown?.color ?? ACCENT} />
            </div>
            {grid.folds.map((fold) => (
              <button
                key={`${fold.start}:${fold.end}`}
                type="button"
                data-fold-control=""
                aria-expanded={!fold.folded}
                onClick={() => grid.setFold(fold)}
                className="absolute inset-x-0 z-10 flex h-[18px] items-center gap-1.5 border-y border-(--border-hairline) bg-(--surface-subtle) px-2 text-[10px] text-(--text-muted)"
                style={{ top: fold.top }}
              >
                <span aria-hidden>≡</span>
                <span className="tabular-nums">
                  {formatClock(fold.start)}–{formatClock(fold.end)}
                </span>
                {fold.folded && days.some((day) => day.isToday) && fold.start <= grid.nowMinute && grid.nowMinute < fold.end ? (
                  <span data-now-dot="" aria-label={t('calendar.currentTimeHere')} className="h-1.5 w-1.5 rounded-full bg-(--priority-high)" />
                ) : null}
                <span aria-hidden className={`ml-auto transition-transform ${fold.folded ? '' : 'rotate-180'}`}>
                  ⌄
                </span>
              </button>
            ))}
          </div>
        </div>
      </div>
      {pointer.flight ? <FloatingCopy ref={placeFloating} flight={pointer.flight} block={flown} isDark={isDark} opacityFor={props.opacityFor} /> : null}
      {pointer.creation || pointer.flight?.phase === 'drag' ? <DragTip creation={pointer.creation} flight={pointer.flight} days={days} step={grid.step} title={pointer.flight ? (flown?.task.title ?? '') : t('tasks.newTask')} color={flown?.color ?? ACCENT} /> : null}
    </div>
  );
}
