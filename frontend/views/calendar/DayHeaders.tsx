// The hour grid's heads: a button per day (weekday, work or off badge, date, lunar date) and the
// all-day row with the day's all-day blocks, live and abandoned.

import { memo } from 'react';
import type { CalendarDay } from '../../domain/dayKeys';
import { useI18n } from '../../i18n';
import { blockStyle } from '../workspace/colors';
import type { CalendarBlock } from './calendarBlocks';

interface DayHeadersProps {
  days: readonly CalendarDay[];
  template: string;
  isMobile: boolean;
  onSelectDay(dayIndex: number): void;
}

/** The row of day heads above the columns. */
export const DayHeaders = memo(function DayHeaders({ days, template, isMobile, onSelectDay }: DayHeadersProps) {
  const { t } = useI18n();
  return (
    <div className="grid border-b border-(--border-hairline)" style={{ gridTemplateColumns: template }}>
      <div className="px-1 py-2 text-[11px] text-(--text-muted)">{isMobile ? '' : t('calendar.time')}</div>
      {days.map((day, column) => (
        <button key={column} type="button" onClick={() => onSelectDay(day.dayIndex)} className="flex min-w-0 flex-col items-center gap-0.5 py-1.5 text-(--text-secondary) hover:bg-(--surface-hover)" data-day={day.dateStr}>
          <span className="text-[11px]">
            {isMobile ? day.weekdayShort : day.weekday}
            {!isMobile ? <span className={`ml-1 rounded px-1 text-[10px] ${day.badge === 'off' ? 'text-[#2DBE60]' : 'text-(--text-muted)'}`}>{t(day.badge === 'off' ? 'calendar.offDay' : 'calendar.workDay')}</span> : null}
          </span>
          <span className={`grid h-7 min-w-7 place-items-center rounded-full px-1 text-sm font-semibold ${day.isToday ? 'bg-(--accent) text-(--on-accent)' : 'text-(--text-primary)'}`}>{day.dateNum}</span>
          {!isMobile ? <span className="truncate text-[10px] text-(--text-muted)">{day.lunar}</span> : null}
        </button>
      ))}
    </div>
  );
});

interface AllDayRowProps {
  days: readonly CalendarDay[];
  template: string;
  allDayByDay: ReadonlyMap<number, readonly CalendarBlock[]>;
  isDark: boolean;
  opacityFor(block: CalendarBlock): number;
  onOpenTask(id: string): void;
}

/** The all-day row, drawn only when a visible day has an all-day block. */
export const AllDayRow = memo(function AllDayRow({ days, template, allDayByDay, isDark, opacityFor, onOpenTask }: AllDayRowProps) {
  const { t } = useI18n();
  if (!days.some((day) => (allDayByDay.get(day.dayIndex)?.length ?? 0) > 0)) return null;
  return (
    <div className="grid border-b border-(--border-hairline)" style={{ gridTemplateColumns: template }}>
      <div className="px-1 py-1 text-[10px] text-(--text-muted)">{t('calendar.allDay')}</div>
      {days.map((day, column) => (
        <div key={column} className="flex min-w-0 flex-col gap-0.5 p-0.5">
          {(allDayByDay.get(day.dayIndex) ?? []).map((block) => {
            const style = blockStyle(block.color, opacityFor(block), isDark);
            const abandoned = block.task.status === 'abandoned';
            return (
              <button
                key={block.task.id}
                type="button"
                onClick={() => onOpenTask(block.task.id)}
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
  );
});
