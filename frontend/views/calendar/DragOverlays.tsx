// What a drag draws over the grid: the preview of the target range in each column it covers, the
// floating copy of the dragged block (following the pointer, then landing in its slot) and the tip
// with the time, the snap step and the length.

import { motion } from 'framer-motion';
import type { CalendarDay } from '../../domain/dayKeys';
import { useI18n } from '../../i18n';
import { blockStyle, withAlpha } from '../workspace/colors';
import type { CalendarBlock } from './calendarBlocks';
import { blockDurationLabel, formatClock, type DragRange, type MinuteRange } from './timeAxis';
import type { Creation, Flight } from './useGridPointer';

export const ACCENT = '#5A4FD8';

// After a drop the task's record may already sit in its new column (or, with a write that failed,
// still in its old one): the floating copy looks for it in either, then anywhere.
export function findBlock(tasks: readonly (readonly CalendarBlock[])[], flight: Flight): CalendarBlock | undefined {
  const own = (column: number) => tasks[column]?.find((block) => block.task.id === flight.taskId);
  return own(flight.origin.day) ?? own(flight.current.day) ?? tasks.flat().find((block) => block.task.id === flight.taskId);
}

function pieceOn(range: DragRange, column: number): MinuteRange | null {
  const last = range.endDay ?? range.day;
  if (column < range.day || column > last) return null;
  return { start: column === range.day ? range.start : 0, end: column === last ? Math.min(range.end, 1440) : 1440 };
}

/** The dashed preview of a drag or creation range, one piece per column. */
export function Previews({ flight, creation, columns, yFor, color }: { flight: Flight | null; creation: Creation | null; columns: number; yFor(m: number): number; color: string }) {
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
        className="pointer-events-none absolute rounded-md"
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
  ref: React.Ref<HTMLDivElement>;
}

/** The dragged block's copy: moved by transform while the drag lasts, then sprung to its slot. */
export function FloatingCopy({ flight, block, isDark, opacityFor, ref }: FloatingCopyProps) {
  const from = flight.offset;
  if (!block) return null;
  const style = blockStyle(block.color, opacityFor(block), isDark);
  const body = (
    <div className="flex h-full flex-col rounded-md px-1.5 py-0.5 text-[11px] shadow-lg" style={{ background: style.background, border: `1px solid ${style.border}`, borderLeft: `3px solid ${style.accent}`, color: style.primary }}>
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

/** The tip beside a drag or creation: the days and times, the snap step and the length. */
export function DragTip({ creation, flight, days, step, title, color }: { creation: Creation | null; flight: Flight | null; days: readonly CalendarDay[]; step: number; title: string; color: string }) {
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
