// One block in a day column: a live task (open, completed, or the placeholder of the one being
// dragged) or an abandoned one. Painted without a rounded clip, a filter or a shadow: the web view
// repaints the grid in software, where each of those costs far more than the block itself.

import { memo, type CSSProperties } from 'react';
import { useI18n } from '../../i18n';
import { blockStyle, withAlpha } from '../workspace/colors';
import { completedBlockStyle } from './blockPaint';
import type { CalendarBlock } from './calendarBlocks';
import { formatClock } from './timeAxis';

export interface BlockPlace {
  top: number;
  height: number;
  lane: number;
  lanes: number;
  zeroDuration: boolean;
}

export interface BlockProps {
  block: CalendarBlock;
  place: BlockPlace;
  inset: number;
  dense: boolean;
  isMobile: boolean;
  isDark: boolean;
  opacity: number;
  dragging: boolean;
  onTaskClick(id: string): void;
  onOpenTask(id: string): void;
  onToggleTask(id: string, completed: boolean): void;
}

// Plain percentages and the inset as a margin: a page turn creates a few hundred blocks, and their
// inline styles are parsed one by one.
function placement({ top, height, lane, lanes, zeroDuration }: BlockPlace, inset: number): CSSProperties {
  const width = zeroDuration ? 100 : 100 / lanes;
  return { top, height, left: `${lane * width}%`, right: `${100 - (lane + 1) * width}%`, marginLeft: inset, marginRight: inset };
}

function samePlace(p: BlockPlace, q: BlockPlace): boolean {
  return p.top === q.top && p.height === q.height && p.lane === q.lane && p.lanes === q.lanes && p.zeroDuration === q.zeroDuration;
}

/** A block of the day column, live or abandoned. Its place is compared by value, so a column that
 * re-renders leaves the blocks that did not move alone. */
export const TimeBlock = memo(
  function TimeBlock(props: BlockProps) {
    return props.block.task.status === 'abandoned' ? <AbandonedBlock {...props} /> : <LiveBlock {...props} />;
  },
  (a, b) => {
    for (const key of Object.keys(a) as (keyof BlockProps)[]) {
      if (key === 'place' ? !samePlace(a.place, b.place) : a[key] !== b[key]) return false;
    }
    return true;
  },
);

function AbandonedBlock({ block, place, inset, dense, onOpenTask }: BlockProps) {
  const { t } = useI18n();
  return (
    <button
      type="button"
      data-abandoned-block=""
      aria-label={t('calendar.abandonedTaskAction', { title: block.task.title })}
      onClick={() => onOpenTask(block.task.id)}
      className="absolute z-[5] rounded-md px-1.5 py-0.5 text-left text-[11px] text-(--text-muted)"
      style={{
        ...placement(place, inset),
        border: `1px solid ${withAlpha(block.color, 0.45)}`,
        borderLeft: `${dense ? 2.5 : 3}px solid ${block.color}`,
        background: `repeating-linear-gradient(135deg, transparent 0 6px, rgba(143,149,158,0.10) 6px 7px), ${withAlpha(block.color, 0.07)}`,
      }}
    >
      <span className="block truncate line-through">⊘ {block.task.title}</span>
      {!dense && place.height >= 36 ? <span className="block truncate">{t('tasks.abandoned')}</span> : null}
    </button>
  );
}

function LiveBlock({ block, place, inset, dense, isMobile, isDark, opacity, dragging, onTaskClick, onOpenTask, onToggleTask }: BlockProps) {
  const { t } = useI18n();
  const completed = block.task.status === 'completed';
  const open = blockStyle(block.color, opacity, isDark);
  const style = completed ? completedBlockStyle(open) : open;
  const alone = place.lanes === 1 && !dense && !isMobile;
  // In a shared lane the hidden completion toggle lies over the title's end instead of taking its
  // width, so a short title stays readable in a third of a column.
  const toggleInline = alone;
  const paint: CSSProperties = dragging
    ? { background: withAlpha(block.color, 0.18), border: `1px dashed ${block.color}` }
    : { background: style.background, border: `1px solid ${style.border}`, borderLeft: `${dense ? 2.5 : 3}px solid ${style.accent}` };
  const toggle = (
    <button
      type="button"
      data-complete-toggle=""
      aria-pressed={completed}
      aria-label={t(completed ? 'calendar.undoTaskCompletion' : 'calendar.completeTask', { title: block.task.title })}
      onPointerDown={(event) => event.stopPropagation()}
      onKeyDown={(event) => event.stopPropagation()}
      onClick={(event) => {
        event.stopPropagation();
        onToggleTask(block.task.id, !completed);
      }}
      className={`grid shrink-0 place-items-center rounded-full border ${dense ? 'h-2.5 w-2.5' : 'h-4 w-4'} ${toggleInline ? '' : 'absolute top-0.5 right-0.5'} ${isMobile || completed ? '' : 'opacity-0 group-hover/block:opacity-100 focus-visible:opacity-100'}`}
      style={{ borderColor: style.accent, background: completed ? style.accent : toggleInline ? 'transparent' : 'var(--surface)', color: '#fff' }}
    >
      {completed && !dense ? <span className="text-[9px] leading-none">✓</span> : null}
    </button>
  );
  return (
    <div
      role="button"
      tabIndex={0}
      data-task-id={block.task.id}
      onClick={(event) => {
        if ((event.target as HTMLElement).closest('button, [data-resize]')) return;
        onTaskClick(block.task.id);
      }}
      onKeyDown={(event) => {
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          onOpenTask(block.task.id);
        }
      }}
      className={`group/block absolute z-[6] cursor-grab py-0.5 text-[11px] leading-tight ${alone ? 'px-1.5' : 'px-1'} ${block.continuesBefore ? '' : 'rounded-t-md'} ${block.continuesAfter ? '' : 'rounded-b-md'}`}
      style={{
        ...placement(place, inset),
        ...paint,
        color: style.primary,
      }}
    >
      {dragging ? null : (
        <>
          {/* A rectangular clip inside the padding: cheap to paint, and the corners hold no text. */}
          <div className="flex h-full min-h-0 flex-col overflow-hidden">
            {block.continuesBefore ? (
              <span className="truncate text-[10px]" style={{ color: style.secondary }}>
                {t('calendar.continued')}
              </span>
            ) : null}
            <span className="flex min-w-0 items-center gap-1">
              {alone ? (
                <span aria-hidden className="text-[9px] opacity-50">
                  ⋮⋮
                </span>
              ) : null}
              <span className="min-w-0 flex-1 truncate font-medium">{block.task.title}</span>
              {toggleInline ? toggle : null}
            </span>
            {place.height >= (dense ? 44 : 40) ? (
              <span className="truncate tabular-nums" style={{ color: style.secondary }}>
                {alone ? '◷ ' : ''}
                {formatClock(block.range.start)}-{formatClock(block.range.end)}
              </span>
            ) : null}
            {place.height >= 76 && alone && block.tag ? (
              <span className="truncate" style={{ color: style.secondary }}>
                #{block.tag}
              </span>
            ) : null}
            {block.continuesAfter ? (
              <span className="mt-auto truncate text-[10px]" style={{ color: style.secondary }}>
                {t('calendar.continuesTomorrow')}
              </span>
            ) : null}
          </div>
          {toggleInline ? null : toggle}
          {/* A piece that continues into the next day does not own the task's end. */}
          {block.continuesAfter ? null : <span data-resize="end" title={t('calendar.resizeBlock')} className="absolute inset-x-0 bottom-0 h-1.5 cursor-ns-resize" />}
        </>
      )}
    </div>
  );
}
