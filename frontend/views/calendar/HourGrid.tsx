// The day, multi-day and week views: day columns on a shared time axis with folded night bands,
// blocks in lanes, the now line, and the previews of a drag or a creation.

import { motion } from 'framer-motion';
import { memo, useCallback, useEffect, useMemo, useRef, type CSSProperties } from 'react';
import { upsertEntity } from '../../data/entityAccess';
import { describeError } from '../../data/errorTexts';
import type { CalendarDay } from '../../domain/dayKeys';
import type { TaskTimingDraft } from '../../domain/taskTiming';
import { useI18n } from '../../i18n';
import { blockStyle, withAlpha } from '../workspace/colors';
import { blockMoveFields } from './blockMove';
import type { CalendarBlock } from './calendarBlocks';
import { blockDurationLabel, formatClock, layoutDayBlocks, pinchHeight, MAX_ZOOM, MIN_ZOOM, type DragRange, type MinuteRange } from './timeAxis';
import { useGridPointer, type Creation, type Flight } from './useGridPointer';
import type { TimeGrid } from './useTimeGrid';
import { newWheelPagerState, wheelPage } from './wheelPager';
import { readWheelDirection } from '../../data/devicePreferences';

const ACCENT = '#5A4FD8';
const NO_BLOCKS: readonly CalendarBlock[] = Object.freeze([]);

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

  // Stable per-column lists, so a drag that only changes the preview leaves the columns alone.
  const abandonedTimed = useMemo(() => days.map((day) => (props.abandonedByDay.get(day.dayIndex) ?? NO_BLOCKS).filter((block) => !block.allDay)), [days, props.abandonedByDay]);
  const template = `${isMobile ? 28 : 54}px repeat(${days.length}, minmax(0, 1fr))`;
  const dense = isMobile ? days.length >= 4 : days.length >= 9;
  const draggingId = pointer.flight && pointer.flight.phase === 'drag' ? pointer.flight.taskId : null;
  const hasAllDay = days.some((day) => (props.allDayByDay.get(day.dayIndex)?.length ?? 0) > 0);
  const lastMark = grid.hours[grid.hours.length - 1];

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="hour-grid">
      <div className="grid border-b border-(--border-hairline)" style={{ gridTemplateColumns: template }}>
        <div className="px-1 py-2 text-[11px] text-(--text-muted)">{isMobile ? '' : t('calendar.time')}</div>
        {days.map((day) => (
          <button
            key={day.dayIndex}
            type="button"
            onClick={() => props.onSelectDay(day.dayIndex)}
            className="flex min-w-0 flex-col items-center gap-0.5 py-1.5 text-(--text-secondary) hover:bg-(--surface-hover)"
            data-day={day.dateStr}
          >
            <span className="text-[11px]">
              {isMobile ? day.weekdayShort : day.weekday}
              {!isMobile ? <span className={`ml-1 rounded px-1 text-[10px] ${day.badge === 'off' ? 'text-[#2DBE60]' : 'text-(--text-muted)'}`}>{t(day.badge === 'off' ? 'calendar.offDay' : 'calendar.workDay')}</span> : null}
            </span>
            <span className={`grid h-7 min-w-7 place-items-center rounded-full px-1 text-sm font-semibold ${day.isToday ? 'bg-(--accent) text-(--on-accent)' : 'text-(--text-primary)'}`}>{day.dateNum}</span>
            {!isMobile ? <span className="truncate text-[10px] text-(--text-muted)">{day.lunar}</span> : null}
          </button>
        ))}
      </div>
      {hasAllDay ? (
        <div className="grid border-b border-(--border-hairline)" style={{ gridTemplateColumns: template }}>
          <div className="px-1 py-1 text-[10px] text-(--text-muted)">{t('calendar.allDay')}</div>
          {days.map((day) => (
            <div key={day.dayIndex} className="flex min-w-0 flex-col gap-0.5 p-0.5">
              {(props.allDayByDay.get(day.dayIndex) ?? []).map((block) => {
                const style = blockStyle(block.color, props.opacityFor(block), isDark);
                const abandoned = block.task.status === 'abandoned';
                return (
                  <button
                    key={block.task.id}
                    type="button"
                    onClick={() => props.onOpenTask(block.task.id)}
                    className={`truncate rounded px-1 text-left text-[11px] ${abandoned ? 'border border-dashed line-through opacity-70' : ''}`}
                    style={abandoned ? { borderLeft: `2px solid ${block.color}`, color: style.secondary } : { background: style.background, borderLeft: `3px solid ${style.accent}`, color: style.primary }}
                  >
                    {block.task.status === 'completed' ? '✓ ' : ''}
                    {block.task.title}
                  </button>
                );
              })}
            </div>
          ))}
        </div>
      ) : null}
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
              <DayColumn
                key={day.dayIndex}
                day={day}
                blocks={grid.tasks[column] ?? NO_BLOCKS}
                abandoned={abandonedTimed[column] ?? NO_BLOCKS}
                hours={grid.hours}
                hourHeight={grid.hourHeight}
                yFor={grid.yFor}
                nowMinute={grid.nowMinute}
                nowFolded={grid.folds.some((fold) => fold.folded && fold.start <= grid.nowMinute && grid.nowMinute < fold.end)}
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
            <Previews flight={pointer.flight} creation={pointer.creation} columns={days.length} yFor={grid.yFor} color={pointer.flight ? colorOf(grid.tasks, pointer.flight) : ACCENT} />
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
      {pointer.flight ? <FloatingCopy ref={placeFloating} flight={pointer.flight} block={findBlock(grid.tasks, pointer.flight)} isDark={isDark} opacityFor={props.opacityFor} finish={pointer.finishFlight} /> : null}
      {pointer.creation || pointer.flight?.phase === 'drag' ? <DragTip creation={pointer.creation} flight={pointer.flight} days={days} step={grid.step} title={pointer.flight ? (findBlock(grid.tasks, pointer.flight)?.task.title ?? '') : t('tasks.newTask')} color={pointer.flight ? colorOf(grid.tasks, pointer.flight) : ACCENT} /> : null}
    </div>
  );
}

// After a drop the task's record may already sit in its new column (or, with a write that failed,
// still in its old one): the floating copy looks for it in either, then anywhere.
function findBlock(tasks: readonly (readonly CalendarBlock[])[], flight: Flight): CalendarBlock | undefined {
  const own = (column: number) => tasks[column]?.find((block) => block.task.id === flight.taskId);
  return own(flight.origin.day) ?? own(flight.current.day) ?? tasks.flat().find((block) => block.task.id === flight.taskId);
}

function colorOf(tasks: readonly (readonly CalendarBlock[])[], flight: Flight): string {
  return findBlock(tasks, flight)?.color ?? ACCENT;
}

interface DayColumnProps {
  day: CalendarDay;
  blocks: readonly CalendarBlock[];
  abandoned: readonly CalendarBlock[];
  hours: readonly { minute: number; top: number }[];
  hourHeight: number;
  yFor(minute: number): number;
  nowMinute: number;
  nowFolded: boolean;
  isMobile: boolean;
  isDark: boolean;
  dense: boolean;
  draggingId: string | null;
  opacityFor(block: CalendarBlock): number;
  onTaskClick(id: string): void;
  onOpenTask(id: string): void;
  onToggleTask(id: string, completed: boolean): void;
  onOverflow(blocks: readonly CalendarBlock[], anchor: DOMRect): void;
}

// Memoised: a pointer move that changes only the preview does not redraw the columns.
const DayColumn = memo(function DayColumn(props: DayColumnProps) {
  const { day, hours, hourHeight, yFor, isMobile, isDark, dense } = props;
  const { t } = useI18n();
  const layout = useMemo(() => layoutDayBlocks([...props.blocks, ...props.abandoned]), [props.blocks, props.abandoned]);
  const overflow = layout.blocks.filter((b) => b.overflow).map((b) => b.item);
  const inset = isMobile ? 1 : 2;
  return (
    <div className={`relative border-l border-(--border-hairline) ${day.isToday ? 'bg-(--accent-soft)' : ''}`} data-column={day.dateStr}>
      {hours.map((mark) => (
        <div key={mark.minute} data-hour={mark.minute} className="group absolute inset-x-0 border-t border-(--border-hairline)" style={{ top: mark.top, height: hourHeight }}>
          {hourHeight >= 74 ? <div className="absolute inset-x-0 top-1/2 border-t border-dashed border-(--border-hairline)" /> : null}
          {hourHeight >= 108 ? (
            <>
              <div className="absolute inset-x-0 top-1/4 border-t border-dotted border-(--border-hairline)" />
              <div className="absolute inset-x-0 top-3/4 border-t border-dotted border-(--border-hairline)" />
            </>
          ) : null}
          {!isMobile ? (
            <span className="pointer-events-none absolute top-0.5 left-1 hidden text-[10px] text-(--text-muted) group-hover:block">+ {formatClock(mark.minute)}</span>
          ) : null}
        </div>
      ))}
      {day.isToday && !props.nowFolded ? (
        <div className="pointer-events-none absolute inset-x-0 z-20 flex items-center" style={{ top: yFor(props.nowMinute) }}>
          <span className="-ml-1 h-2 w-2 rounded-full bg-(--priority-high)" />
          <span className="h-[1.5px] flex-1 bg-(--priority-high)" />
        </div>
      ) : null}
      {layout.blocks.map((laid) => {
        if (laid.overflow) return null;
        const block = laid.item;
        const top = yFor(block.range.start) + 1;
        const height = laid.zeroDuration ? 22 : Math.max(yFor(Math.min(1440, block.range.end)) - yFor(block.range.start) - 2, 24);
        const width = laid.zeroDuration ? 100 : 100 / laid.lanes;
        const position: CSSProperties = { top, height, left: `calc(${laid.lane * width}% + ${inset}px)`, width: `calc(${width}% - ${inset * 2}px)` };
        const alone = laid.lanes === 1 && !dense && !isMobile;
        if (block.task.status === 'abandoned') {
          return (
            <button
              key={`${block.task.id}-a`}
              type="button"
              data-abandoned-block=""
              aria-label={t('calendar.abandonedTaskAction', { title: block.task.title })}
              onClick={() => props.onOpenTask(block.task.id)}
              className="absolute z-[5] overflow-hidden rounded-md px-1.5 py-0.5 text-left text-[11px] text-(--text-muted)"
              style={{
                ...position,
                border: `1px solid ${withAlpha(block.color, 0.45)}`,
                borderLeft: `${dense ? 2.5 : 3}px solid ${block.color}`,
                background: `repeating-linear-gradient(135deg, transparent 0 6px, rgba(143,149,158,0.10) 6px 7px), ${withAlpha(block.color, 0.07)}`,
              }}
            >
              <span className="line-through">⊘ {block.task.title}</span>
              {!dense && height >= 36 ? <span className="block">{t('tasks.abandoned')}</span> : null}
            </button>
          );
        }
        const style = blockStyle(block.color, props.opacityFor(block), isDark);
        const completed = block.task.status === 'completed';
        const dragging = props.draggingId === block.task.id;
        const radius = { borderTopLeftRadius: block.continuesBefore ? 0 : 6, borderTopRightRadius: block.continuesBefore ? 0 : 6, borderBottomLeftRadius: block.continuesAfter ? 0 : 6, borderBottomRightRadius: block.continuesAfter ? 0 : 6 };
        return (
          <div
            key={block.task.id}
            role="button"
            tabIndex={0}
            data-task-id={block.task.id}
            onClick={(event) => {
              if ((event.target as HTMLElement).closest('button, [data-resize]')) return;
              props.onTaskClick(block.task.id);
            }}
            onKeyDown={(event) => {
              if (event.key === 'Enter' || event.key === ' ') {
                event.preventDefault();
                props.onOpenTask(block.task.id);
              }
            }}
            className="group/block absolute z-[6] flex cursor-grab flex-col overflow-hidden px-1.5 py-0.5 text-[11px] leading-tight"
            style={{
              ...position,
              ...radius,
              ...(dragging
                ? { background: withAlpha(block.color, 0.18), border: `1px dashed ${block.color}` }
                : { background: style.background, border: `1px solid ${style.border}`, borderLeft: `${dense ? 2.5 : 3}px solid ${style.accent}`, opacity: completed ? 0.48 : 1, filter: completed ? 'saturate(0.35)' : undefined }),
              color: style.primary,
            }}
          >
            {dragging ? null : (
              <>
                {block.continuesBefore ? <span className="text-[10px]" style={{ color: style.secondary }}>{t('calendar.continued')}</span> : null}
                <span className="flex min-w-0 items-center gap-1">
                  {alone ? <span aria-hidden className="text-[9px] opacity-50">⋮⋮</span> : null}
                  <span className="min-w-0 flex-1 truncate font-medium">{block.task.title}</span>
                  <button
                    type="button"
                    data-complete-toggle=""
                    aria-pressed={completed}
                    aria-label={t(completed ? 'calendar.undoTaskCompletion' : 'calendar.completeTask', { title: block.task.title })}
                    onPointerDown={(event) => event.stopPropagation()}
                    onKeyDown={(event) => event.stopPropagation()}
                    onClick={(event) => {
                      event.stopPropagation();
                      props.onToggleTask(block.task.id, !completed);
                    }}
                    className={`grid shrink-0 place-items-center rounded-full border ${dense ? 'h-2.5 w-2.5' : 'h-4 w-4'} ${isMobile ? '' : 'opacity-0 group-hover/block:opacity-100 focus-visible:opacity-100'} ${completed ? 'opacity-100' : ''}`}
                    style={{ borderColor: style.accent, background: completed ? style.accent : 'transparent', color: '#fff' }}
                  >
                    {completed && !dense ? <span className="text-[9px] leading-none">✓</span> : null}
                  </button>
                </span>
                {height >= (dense ? 44 : 40) ? (
                  <span className="truncate tabular-nums" style={{ color: style.secondary }}>
                    {alone ? '◷ ' : ''}
                    {formatClock(block.range.start)}-{formatClock(block.range.end)}
                  </span>
                ) : null}
                {height >= 76 && alone && block.tag ? <span className="truncate" style={{ color: style.secondary }}>#{block.tag}</span> : null}
                {block.continuesAfter ? <span className="mt-auto text-[10px]" style={{ color: style.secondary }}>{t('calendar.continuesTomorrow')}</span> : null}
                {/* A piece that continues into the next day does not own the task's end. */}
                {block.continuesAfter ? null : <span data-resize="end" title={t('calendar.resizeBlock')} className="absolute inset-x-0 bottom-0 h-1.5 cursor-ns-resize" />}
              </>
            )}
          </div>
        );
      })}
      {overflow.length > 0 ? (
        <button
          type="button"
          data-dense-overflow=""
          aria-label={t('calendar.expandOtherTasks', { count: overflow.length })}
          onClick={(event) => props.onOverflow(overflow, event.currentTarget.getBoundingClientRect())}
          className="absolute top-1 right-1 z-[7] rounded-full bg-(--surface) px-1.5 text-[10px] font-semibold text-(--accent) shadow"
        >
          +{overflow.length}
        </button>
      ) : null}
    </div>
  );
});

function pieceOn(range: DragRange, column: number): MinuteRange | null {
  const last = range.endDay ?? range.day;
  if (column < range.day || column > last) return null;
  return { start: column === range.day ? range.start : 0, end: column === last ? Math.min(range.end, 1440) : 1440 };
}

function Previews({ flight, creation, columns, yFor, color }: { flight: Flight | null; creation: Creation | null; columns: number; yFor(m: number): number; color: string }) {
  const range = flight && flight.phase === 'drag' ? flight.current : creation?.range;
  if (!range) return null;
  const out = [];
  for (let column = 0; column < columns; column += 1) {
    const piece = pieceOn(range, column);
    if (!piece) continue;
    const top = yFor(piece.start) + 1;
    out.push(
      <div
        key={column}
        data-testid="drag-preview"
        className="pointer-events-none absolute z-[8] rounded-md"
        style={{
          top,
          height: Math.max(yFor(piece.end) - yFor(piece.start) - 2, 22),
          left: `calc(${(column / columns) * 100}% + 2px)`,
          width: `calc(${100 / columns}% - 4px)`,
          border: `2px dashed ${color}`,
          background: withAlpha(color, 0.22),
          boxShadow: creation ? '0 0 0 3px rgba(90,79,216,0.18), 0 6px 18px rgba(90,79,216,0.35)' : undefined,
        }}
      >
        {creation && column === range.day ? (
          <span className="absolute top-1 left-1.5 text-[10px] font-semibold text-(--accent) tabular-nums">
            {formatClock(range.start)}–{formatClock(range.end)}
          </span>
        ) : null}
      </div>,
    );
  }
  return <>{out}</>;
}

interface FloatingCopyProps {
  flight: Flight;
  block: CalendarBlock | undefined;
  isDark: boolean;
  opacityFor(block: CalendarBlock): number;
  finish(id: number): void;
  ref: React.Ref<HTMLDivElement>;
}

function FloatingCopy({ flight, block, isDark, opacityFor, ref }: FloatingCopyProps) {
  const from = flight.offset;
  if (!block) return null;
  const style = blockStyle(block.color, opacityFor(block), isDark);
  const body = (
    <div className="flex h-full flex-col overflow-hidden rounded-md px-1.5 py-0.5 text-[11px] shadow-lg" style={{ background: style.background, border: `1px solid ${style.border}`, borderLeft: `3px solid ${style.accent}`, color: style.primary }}>
      <span className="truncate font-medium">{block.task.title}</span>
    </div>
  );
  if (flight.phase === 'drag') {
    return (
      <div ref={ref} data-testid="floating-block" className="pointer-events-none fixed z-[60]" style={{ left: flight.bounds.left, top: flight.bounds.top, width: flight.bounds.width, height: flight.bounds.height }}>
        {body}
      </div>
    );
  }
  return (
    <motion.div
      data-testid="floating-block"
      className="pointer-events-none fixed z-[60]"
      initial={{ x: from.dx - (flight.bounds.left - flight.press.left), y: from.dy - (flight.bounds.top - flight.press.top), left: flight.bounds.left, top: flight.bounds.top, width: flight.press.width, height: flight.press.height }}
      animate={{ left: flight.bounds.left, top: flight.bounds.top, width: flight.bounds.width, height: flight.bounds.height, x: 0, y: 0 }}
      transition={{ type: 'spring', stiffness: 430, damping: 25 }}
    >
      {body}
    </motion.div>
  );
}

function DragTip({ creation, flight, days, step, title, color }: { creation: Creation | null; flight: Flight | null; days: readonly CalendarDay[]; step: number; title: string; color: string }) {
  const { t } = useI18n();
  const range = flight?.current ?? creation?.range;
  if (!range) return null;
  const point = creation?.point ?? { x: flight!.bounds.left + flight!.bounds.width, y: flight!.bounds.top };
  const left = Math.min(window.innerWidth - 180, point.x + 18);
  const top = Math.min(window.innerHeight - 80, Math.max(0, point.y - 26));
  const endColumn = range.endDay ?? range.day;
  const length = (endColumn - range.day) * 1440 + range.end - range.start;
  const duration = blockDurationLabel(length / 60);
  return (
    <div className="pointer-events-none fixed z-[61] max-w-44 rounded-lg bg-(--surface) px-2 py-1 text-[11px] text-(--text-primary) shadow-lg" style={{ left, top }} data-testid="drag-tip">
      <div className="flex items-center gap-1 font-medium">
        <span className="h-2 w-2 shrink-0 rounded-full" style={{ background: color }} />
        <span className="truncate">{title}</span>
      </div>
      <div className="tabular-nums">
        {days[range.day]?.weekday} {formatClock(range.start)} - {endColumn !== range.day ? `${days[endColumn]?.weekday ?? ''} ` : ''}
        {formatClock(range.end)}
      </div>
      <div className="text-(--text-muted)">{t('calendar.snapDuration', { minutes: step, duration: t(duration.key, duration.values) })}</div>
    </div>
  );
}
