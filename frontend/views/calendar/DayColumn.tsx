// One day of the hour grid: hour rows, the now line, the day's blocks in lanes and the "+n" control
// of the lanes past the third.

import { memo, useMemo } from 'react';
import type { CalendarDay } from '../../domain/dayKeys';
import { useI18n } from '../../i18n';
import type { CalendarBlock } from './calendarBlocks';
import { dayLayout } from './dayLayoutCache';
import { formatClock } from './timeAxis';
import { TimeBlock, type BlockPlace } from './TimeBlock';

export interface DayColumnProps {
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

/** The hour rows of a column; the same for every day, so paging leaves them alone. */
const HourRows = memo(function HourRows({ hours, hourHeight, isMobile }: { hours: DayColumnProps['hours']; hourHeight: number; isMobile: boolean }) {
  return hours.map((mark) => (
    <div key={mark.minute} data-hour={mark.minute} className="group absolute inset-x-0 border-t border-(--border-hairline)" style={{ top: mark.top, height: hourHeight }}>
      {hourHeight >= 74 ? <div className="absolute inset-x-0 top-1/2 border-t border-dashed border-(--border-hairline)" /> : null}
      {hourHeight >= 108 ? (
        <>
          <div className="absolute inset-x-0 top-1/4 border-t border-dotted border-(--border-hairline)" />
          <div className="absolute inset-x-0 top-3/4 border-t border-dotted border-(--border-hairline)" />
        </>
      ) : null}
      {!isMobile ? <span className="pointer-events-none absolute top-0.5 left-1 hidden text-[10px] text-(--text-muted) group-hover:block">+ {formatClock(mark.minute)}</span> : null}
    </div>
  ));
});

// Memoised: a pointer move that changes only the preview does not redraw the columns.
export const DayColumn = memo(function DayColumn(props: DayColumnProps) {
  const { day, yFor, isMobile, dense } = props;
  const { t } = useI18n();
  const layout = useMemo(() => dayLayout(props.blocks, props.abandoned), [props.blocks, props.abandoned]);
  const overflow = useMemo(() => layout.blocks.filter((b) => b.overflow).map((b) => b.item), [layout]);
  const inset = isMobile ? 1 : 2;
  return (
    <div className={`relative border-l border-(--border-hairline) ${day.isToday ? 'bg-(--accent-soft)' : ''}`} data-column={day.dateStr}>
      <HourRows hours={props.hours} hourHeight={props.hourHeight} isMobile={isMobile} />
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
        const place: BlockPlace = { top, height, lane: laid.lane, lanes: laid.lanes, zeroDuration: laid.zeroDuration };
        const abandoned = block.task.status === 'abandoned';
        return (
          <TimeBlock
            key={abandoned ? `${block.task.id}-a` : block.task.id}
            block={block}
            place={place}
            inset={inset}
            dense={dense}
            isMobile={isMobile}
            isDark={props.isDark}
            opacity={props.opacityFor(block)}
            dragging={props.draggingId === block.task.id}
            onTaskClick={props.onTaskClick}
            onOpenTask={props.onOpenTask}
            onToggleTask={props.onToggleTask}
          />
        );
      })}
      {overflow.length > 0 ? (
        <button
          type="button"
          data-dense-overflow=""
          aria-label={t('calendar.expandOtherTasks', { count: overflow.length })}
          onClick={(event) => props.onOverflow(overflow, event.currentTarget.getBoundingClientRect())}
          className="absolute top-1 right-1 z-[7] rounded-full border border-(--border-hairline) bg-(--surface) px-1.5 text-[10px] font-semibold text-(--accent)"
        >
          +{overflow.length}
        </button>
      ) : null}
    </div>
  );
});
