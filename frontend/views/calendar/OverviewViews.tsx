// The month and multi-week grids and the year of small months.

import { useEffect, useRef } from 'react';
import { calendarDay, weekdayName } from '../../domain/dayKeys';
import { useI18n } from '../../i18n';
import { blockStyle } from '../workspace/colors';
import type { CalendarBlock } from './calendarBlocks';
import { monthCells, yearMonths, type MonthCell } from './calendarViews';
import { newWheelPagerState, wheelPage } from './wheelPager';
import { readWheelDirection } from '../../data/devicePreferences';
import { swipeLocks, swipeTurn } from './pointerMachine';

export interface MonthGridProps {
  view: 'month' | 'multiWeek';
  anchor: number;
  weeks: number;
  now: Date;
  byDay: ReadonlyMap<number, readonly CalendarBlock[]>;
  selectedDate: string;
  isMobile: boolean;
  isDark: boolean;
  sliderOpacity: number;
  onSelectDate(date: string): void;
  onOpenTask(id: string): void;
  onPage(direction: 1 | -1): void;
  onSwipeMove(dx: number): void;
  onSwipeRelease(turned: boolean): void;
  containerRef: React.RefObject<HTMLDivElement | null>;
}

export function MonthGrid(props: MonthGridProps) {
  const { view, anchor, weeks, now, byDay, selectedDate, isMobile, isDark, sliderOpacity, onSelectDate, onOpenTask, onPage, onSwipeMove, onSwipeRelease, containerRef } = props;
  const { t } = useI18n();
  const cells = monthCells(view, anchor, weeks, now, byDay);
  const latest = useRef(props);
  useEffect(() => {
    latest.current = props;
  });
  const wheel = useRef(newWheelPagerState());
  const swipe = useRef<{ id: number; x: number; y: number; locked: boolean } | null>(null);
  useEffect(() => {
    const area = containerRef.current;
    if (!area) return;
    const onWheel = (event: WheelEvent): void => {
      const result = wheelPage(wheel.current, event, performance.now(), readWheelDirection());
      if (result.handled) event.preventDefault();
      if (result.page !== 0) latest.current.onPage(result.page);
    };
    const onBlur = (): void => {
      if (swipe.current) latest.current.onSwipeRelease(false);
      swipe.current = null;
    };
    area.addEventListener('wheel', onWheel, { passive: false });
    window.addEventListener('blur', onBlur);
    return () => {
      area.removeEventListener('wheel', onWheel);
      window.removeEventListener('blur', onBlur);
    };
  }, [containerRef]);

  const end = (event: React.PointerEvent, cancel: boolean): void => {
    const sw = swipe.current;
    if (!sw || sw.id !== event.pointerId) return;
    swipe.current = null;
    const turn = cancel ? 0 : swipeTurn(event.clientX - sw.x, event.clientY - sw.y);
    if (sw.locked || turn !== 0) onSwipeRelease(turn !== 0);
    if (turn !== 0) onPage(turn);
  };

  const titles = view === 'multiWeek' && weeks === 2 ? 5 : 3;
  const selected = cells.find((cell) => cell.dateStr === selectedDate);
  const rows = cells.length / 7;
  return (
    <div className="flex h-full min-h-0 flex-col">
      <div
        ref={containerRef}
        data-testid="month-grid"
        className="flex min-h-0 flex-1 flex-col touch-pan-y"
        onPointerDown={(event) => {
          if (event.pointerType === 'touch') swipe.current = { id: event.pointerId, x: event.clientX, y: event.clientY, locked: false };
        }}
        onPointerMove={(event) => {
          const sw = swipe.current;
          if (!sw || sw.id !== event.pointerId) return;
          const dx = event.clientX - sw.x;
          if (!sw.locked && swipeLocks(dx, event.clientY - sw.y)) sw.locked = true;
          if (sw.locked) onSwipeMove(dx);
        }}
        onPointerUp={(event) => end(event, false)}
        onPointerCancel={(event) => end(event, true)}
        onLostPointerCapture={(event) => end(event, true)}
      >
        <div className="grid grid-cols-7 border-b border-(--border-hairline)">
          {[1, 2, 3, 4, 5, 6, 7].map((n) => (
            <div key={n} className={`py-1.5 text-center text-[11px] font-medium ${n >= 6 ? 'text-(--priority-high)' : 'text-(--text-muted)'}`}>
              {weekdayName(n, isMobile ? 'narrow' : 'short')}
            </div>
          ))}
        </div>
        <div className="grid min-h-0 flex-1 grid-cols-7" style={{ gridTemplateRows: `repeat(${rows}, minmax(0, 1fr))` }}>
          {cells.map((cell) => (
            <MonthCellButton key={cell.dayIndex} cell={cell} titles={titles} selected={cell.dateStr === selectedDate} isMobile={isMobile} isDark={isDark} sliderOpacity={sliderOpacity} onSelectDate={onSelectDate} />
          ))}
        </div>
      </div>
      {selected ? (
        <div className="max-h-[30%] shrink-0 overflow-y-auto border-t border-(--border-hairline) px-4 py-3">
          <div className="mb-2 flex items-baseline gap-2 text-sm">
            <span className="font-semibold text-(--text-primary)">{selected.dateStr}</span>
            <span className="text-xs text-(--text-muted)">{t('calendar.lunarDate', { date: selected.lunar })}</span>
          </div>
          {selected.events.length === 0 ? (
            <p className="text-sm text-(--text-muted)">{t('calendar.noSchedule')}</p>
          ) : (
            <div className="flex flex-col gap-1">
              {selected.events.map((event) => (
                <button key={event.id} type="button" onClick={() => onOpenTask(event.id)} className="flex items-center gap-2 rounded-md px-2 py-1 text-left text-sm text-(--text-primary) hover:bg-(--surface-hover)">
                  <span className="h-2 w-2 shrink-0 rounded-full" style={{ background: event.color }} />
                  <span className={event.completed ? 'line-through opacity-60' : ''}>{event.title}</span>
                </button>
              ))}
            </div>
          )}
        </div>
      ) : null}
    </div>
  );
}

function MonthCellButton({ cell, titles, selected, isMobile, isDark, sliderOpacity, onSelectDate }: Pick<MonthGridProps, 'isMobile' | 'isDark' | 'sliderOpacity' | 'onSelectDate'> & { cell: MonthCell; titles: number; selected: boolean }) {
  const { t } = useI18n();
  return (
    <button
      type="button"
      data-date={cell.dateStr}
      onClick={() => onSelectDate(cell.dateStr)}
      className="flex min-h-0 min-w-0 flex-col gap-0.5 overflow-hidden border-r border-b border-(--border-hairline) p-1 text-left"
      style={{ opacity: cell.isCurrentMonth ? 1 : 0.45, background: selected ? (isDark ? 'rgba(90,79,216,0.11)' : 'rgba(90,79,216,0.06)') : undefined }}
    >
      <span className="flex items-center gap-1">
        <span className={`grid h-6 min-w-6 place-items-center rounded-full text-xs font-semibold ${cell.isToday ? 'bg-(--accent) text-(--on-accent)' : 'text-(--text-primary)'}`}>{cell.dayNum}</span>
        {!isMobile ? (
          <span className={`rounded px-1 text-[10px] ${cell.badge === 'off' ? 'bg-[#2DBE601F] text-[#2DBE60]' : 'text-(--text-muted)'}`}>{t(cell.badge === 'off' ? 'calendar.offDay' : 'calendar.workDay')}</span>
        ) : null}
      </span>
      <span className="truncate text-[10px] text-(--text-muted)">{cell.lunar}</span>
      {cell.events.slice(0, titles).map((event) => {
        const style = blockStyle(event.color, sliderOpacity / 100, isDark);
        return (
          <span key={event.id} className="truncate rounded-sm px-1 text-[10px]" style={{ background: style.background, borderLeft: `2px solid ${style.accent}`, color: style.primary }}>
            {event.completed ? '✓ ' : ''}
            <span style={{ opacity: event.completed ? 0.6 : 1 }}>{event.title}</span>
          </span>
        );
      })}
    </button>
  );
}

export interface YearViewProps {
  year: number;
  now: Date;
  byDay: ReadonlyMap<number, readonly CalendarBlock[]>;
  isMobile: boolean;
  isDark: boolean;
  onOpenMonth(dayIndex: number): void;
  onOpenWeek(dayIndex: number): void;
}

export function YearView({ year, now, byDay, isMobile, isDark, onOpenMonth, onOpenWeek }: YearViewProps) {
  const { intlLocale } = useI18n();
  const monthName = (date: Date): string => new Intl.DateTimeFormat(intlLocale, { month: 'long' }).format(date);
  const months = yearMonths(year, now, byDay, monthName);
  return (
    <div className={`grid gap-4 overflow-y-auto p-4 ${isMobile ? 'grid-cols-1' : 'grid-cols-1 md:grid-cols-2 xl:grid-cols-3'}`} data-testid="year-view">
      {months.map((month) => {
        const first = month.cells.find((cell) => cell.inMonth)!.dayIndex;
        const current = now.getFullYear() === year && now.getMonth() === month.monthIndex;
        return (
          <section key={month.monthIndex} className="rounded-xl border border-(--border-hairline) p-3">
            <button type="button" onClick={() => onOpenMonth(first)} className={`mb-2 text-sm font-semibold ${current ? 'text-(--accent)' : 'text-(--text-primary)'}`}>
              {month.name}
            </button>
            <div className="grid grid-cols-7 gap-0.5 text-center text-[10px]">
              {[1, 2, 3, 4, 5, 6, 7].map((n) => (
                <span key={n} className="text-(--text-muted)">
                  {weekdayName(n, 'narrow')}
                </span>
              ))}
              {month.cells.map((cell) => {
                const tint = cell.isToday ? undefined : cell.density === 2 ? (isDark ? 'rgba(90,79,216,0.28)' : 'rgba(90,79,216,0.22)') : cell.density === 1 ? (isDark ? 'rgba(90,79,216,0.14)' : 'rgba(90,79,216,0.10)') : undefined;
                return (
                  <button
                    key={cell.dayIndex}
                    type="button"
                    data-year-day={calendarDay(cell.dayIndex, now).dateStr}
                    data-in-month={cell.inMonth}
                    onClick={() => (cell.inMonth ? onOpenWeek(cell.dayIndex) : onOpenMonth(first))}
                    className={`aspect-square rounded-md text-[11px] ${cell.isToday ? 'bg-(--accent) text-(--on-accent)' : cell.inMonth ? 'text-(--text-primary)' : 'text-(--text-muted) opacity-40'}`}
                    style={{ background: tint }}
                  >
                    {cell.dayNum}
                  </button>
                );
              })}
            </div>
          </section>
        );
      })}
    </div>
  );
}
