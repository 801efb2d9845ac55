// The agenda (a week back to a month ahead, centred on today) and the fourteen-day timeline.

import { useEffect, useMemo, useRef, useState } from 'react';
import { calendarDay, calendarDayIndex } from '../../domain/dayKeys';
import { useEntityRecords } from '../../data/entityAccess';
import { useI18n } from '../../i18n';
import { blockStyle, withAlpha } from '../workspace/colors';
import type { CalendarBlock } from './calendarBlocks';
import { agendaDays, TIMELINE_DAYS, timelineGroups } from './listViews';
import { formatClock } from './timeAxis';
import { isHexColor } from '../../theme/colors';

export interface AgendaViewProps {
  byDay: ReadonlyMap<number, readonly CalendarBlock[]>;
  abandonedByDay: ReadonlyMap<number, readonly CalendarBlock[]>;
  now: Date;
  isDark: boolean;
  isMobile: boolean;
  opacityFor(block: CalendarBlock): number;
  onOpenTask(id: string): void;
  onRestoreTask(id: string): void;
}

function timeLabel(block: CalendarBlock, allDay: string): string {
  return block.allDay ? allDay : `${formatClock(block.range.start)}–${formatClock(block.range.end)}`;
}

export function AgendaView({ byDay, abandonedByDay, now, isDark, opacityFor, onOpenTask, onRestoreTask }: AgendaViewProps) {
  const { t } = useI18n();
  const today = calendarDayIndex(now);
  const days = useMemo(() => agendaDays(today, byDay, abandonedByDay), [today, byDay, abandonedByDay]);
  const todayRef = useRef<HTMLElement | null>(null);
  const [open, setOpen] = useState<ReadonlySet<number>>(() => new Set());
  useEffect(() => {
    todayRef.current?.scrollIntoView?.({ block: 'start' });
  }, []);

  const ghost = (block: CalendarBlock) => (
    <div key={`g-${block.task.id}`} className="flex items-center gap-2">
      <button type="button" onClick={() => onOpenTask(block.task.id)} className="flex min-w-0 flex-1 items-center gap-2 rounded-lg border border-dashed border-(--border-strong) px-3 py-2 text-left" style={{ borderLeft: `2px solid ${block.color}` }}>
        <span className="shrink-0 text-xs text-(--text-muted) tabular-nums">{timeLabel(block, t('calendar.allDay'))}</span>
        <span aria-label={t('tasks.abandoned')}>⊘</span>
        <span className="truncate text-sm text-(--text-muted) line-through">{block.task.title}</span>
      </button>
      <button type="button" onClick={() => onRestoreTask(block.task.id)} className="rounded-lg px-2 py-1 text-xs text-(--accent) hover:bg-(--accent-soft)">
        {t('tasks.restore')}
      </button>
    </div>
  );

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="agenda-view">
      <div className="flex items-center justify-between border-b border-(--border-hairline) px-4 py-2">
        <span className="text-xs text-(--text-muted)">{t('calendar.agendaRange')}</span>
        <button type="button" onClick={() => todayRef.current?.scrollIntoView?.({ block: 'start', behavior: 'smooth' })} className="rounded-lg px-2 py-1 text-xs font-medium text-(--accent) hover:bg-(--accent-soft)">
          {t('calendar.today')}
        </button>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto px-4 py-2">
        {days.map((day) => {
          const info = calendarDay(day.dayIndex, now);
          const isToday = day.dayIndex === today;
          return (
            <section
              key={day.dayIndex}
              ref={isToday ? (el) => void (todayRef.current = el) : undefined}
              className="flex gap-3 border-b border-(--border-hairline) py-3"
              data-agenda-day={info.dateStr}
            >
              <div className={`w-12 shrink-0 text-center ${isToday ? 'text-(--accent)' : 'text-(--text-secondary)'}`}>
                <div className="text-xl font-semibold">{info.dateNum}</div>
                <div className="text-[11px]">{info.weekday}</div>
              </div>
              <div className="flex min-w-0 flex-1 flex-col gap-1.5">
                {isToday && day.rows.length === 0 ? <p className="py-2 text-sm text-(--text-muted)">{t('calendar.agendaEmpty')}</p> : null}
                {day.rows.map(({ block, ghost: isGhost }) => {
                  if (isGhost) return ghost(block);
                  const style = blockStyle(block.color, opacityFor(block), isDark);
                  const completed = block.task.status === 'completed';
                  return (
                    <button key={block.task.id} type="button" onClick={() => onOpenTask(block.task.id)} className="flex items-center gap-2 rounded-lg px-3 py-2 text-left" style={{ background: style.background, border: `1px solid ${style.border}`, borderLeft: `3px solid ${style.accent}`, opacity: completed ? 0.55 : 1 }}>
                      <span className="shrink-0 text-xs tabular-nums" style={{ color: style.secondary }}>
                        {timeLabel(block, t('calendar.allDay'))}
                      </span>
                      <span className="truncate text-sm" style={{ color: style.primary }}>
                        {completed ? '✓ ' : ''}
                        {block.task.title}
                      </span>
                    </button>
                  );
                })}
                {day.chip.length > 0 ? (
                  <>
                    <button
                      type="button"
                      aria-expanded={open.has(day.dayIndex)}
                      onClick={() =>
                        setOpen((old) => {
                          const next = new Set(old);
                          if (next.has(day.dayIndex)) next.delete(day.dayIndex);
                          else next.add(day.dayIndex);
                          return next;
                        })
                      }
                      className="flex items-center gap-1 self-start rounded-full px-2 py-0.5 text-xs text-(--text-muted) hover:bg-(--surface-hover)"
                    >
                      ⊘ {day.inPlaceCount > 0 ? t('calendar.moreAbandoned', { count: day.chip.length }) : t('calendar.abandonedCount', { count: day.chip.length })}
                      <span className={`transition-transform ${open.has(day.dayIndex) ? 'rotate-180' : ''}`}>⌄</span>
                    </button>
                    {open.has(day.dayIndex) ? day.chip.map(ghost) : null}
                  </>
                ) : null}
              </div>
            </section>
          );
        })}
      </div>
    </div>
  );
}

export interface TimelineViewProps {
  anchorOffset: number;
  now: Date;
  isMobile: boolean;
  onOpenTask(id: string): void;
  onShift(days: number): void;
  onToday(): void;
}

function accentColor(): string {
  if (typeof document === 'undefined') return '#5A4FD8';
  const value = getComputedStyle(document.documentElement).getPropertyValue('--accent').trim();
  return isHexColor(value) ? value : '#5A4FD8';
}

export function TimelineView({ anchorOffset, now, isMobile, onOpenTask, onShift, onToday }: TimelineViewProps) {
  const { t } = useI18n();
  const tasks = useEntityRecords('task');
  const projects = useEntityRecords('project');
  const accent = accentColor();
  const groups = useMemo(() => timelineGroups(tasks, projects, anchorOffset, accent, t('tasks.inbox')), [tasks, projects, anchorOffset, accent, t]);
  const column = isMobile ? 40 : 48;
  const labelWidth = isMobile ? 96 : 150;
  const today = calendarDayIndex(now);
  const days = Array.from({ length: TIMELINE_DAYS }, (_, i) => calendarDay(anchorOffset + i, now));
  const todayColumn = today - anchorOffset;
  const tint = (alpha: number) => (todayColumn >= 0 && todayColumn < TIMELINE_DAYS ? { background: `linear-gradient(to right, transparent ${labelWidth + todayColumn * column}px, ${withAlpha(accent, alpha)} ${labelWidth + todayColumn * column}px ${labelWidth + (todayColumn + 1) * column}px, transparent ${labelWidth + (todayColumn + 1) * column}px)` } : {});
  const nav = 'rounded-lg px-2 py-1 text-xs text-(--text-secondary) hover:bg-(--surface-hover)';
  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="timeline-view">
      <div className="flex items-center justify-between border-b border-(--border-hairline) px-4 py-2">
        <span className="text-xs text-(--text-muted)">{t('calendar.ganttRange')}</span>
        <div className="flex gap-1">
          <button type="button" className={nav} aria-label={t('calendar.backWeek')} onClick={() => onShift(-7)}>
            ‹
          </button>
          <button type="button" className={`${nav} font-medium text-(--accent)`} onClick={onToday}>
            {t('calendar.today')}
          </button>
          <button type="button" className={nav} aria-label={t('calendar.forwardWeek')} onClick={() => onShift(7)}>
            ›
          </button>
        </div>
      </div>
      <div className="min-h-0 flex-1 overflow-auto">
        <div style={{ width: labelWidth + TIMELINE_DAYS * column }}>
          <div className="sticky top-0 z-10 flex border-b border-(--border-hairline) bg-(--surface)" style={tint(0.08)}>
            <div className="sticky left-0 shrink-0 bg-(--surface) px-2 py-1.5 text-xs text-(--text-muted)" style={{ width: labelWidth }}>
              {t('calendar.listOrTask')}
            </div>
            {days.map((day) => (
              <div key={day.dayIndex} className="shrink-0 py-1 text-center text-[10px] text-(--text-muted)" style={{ width: column }}>
                <div>{day.weekday}</div>
                <div className={`text-xs font-semibold ${day.isToday ? 'text-(--accent)' : 'text-(--text-primary)'}`}>{day.dateNum}</div>
              </div>
            ))}
          </div>
          {groups.length === 0 ? <p className="px-4 py-6 text-sm text-(--text-muted)">{t('calendar.ganttEmpty')}</p> : null}
          {groups.map((group) => (
            <div key={group.id}>
              <div className="sticky left-0 flex items-center gap-2 px-2 py-1.5 text-xs font-semibold text-(--text-secondary)" style={{ width: labelWidth }}>
                <span className="h-2 w-2 rounded-full" style={{ background: group.color }} />
                {group.name}
              </div>
              {group.items.map((item) => {
                const from = Math.max(item.first, anchorOffset);
                const to = Math.min(item.last, anchorOffset + TIMELINE_DAYS - 1);
                return (
                  <div key={item.task.id} className="relative flex h-8 items-center" style={tint(0.06)}>
                    <button type="button" onClick={() => onOpenTask(item.task.id)} className="sticky left-0 z-[1] h-full shrink-0 truncate bg-(--surface) px-2 text-left text-xs text-(--text-primary)" style={{ width: labelWidth }}>
                      {item.task.title}
                    </button>
                    <div className="relative h-full flex-1" style={{ backgroundImage: `repeating-linear-gradient(to right, transparent 0 ${column - 1}px, var(--border-hairline) ${column - 1}px ${column}px)` }}>
                      <button
                        type="button"
                        onClick={() => onOpenTask(item.task.id)}
                        data-timeline-bar={item.task.id}
                        className="absolute top-1 bottom-1 truncate rounded px-1.5 text-left text-[11px]"
                        style={{ left: (from - anchorOffset) * column + 2, width: (to - from + 1) * column - 4, background: withAlpha(group.color, 0.22), borderLeft: `3px solid ${group.color}`, color: group.color, opacity: item.task.status === 'completed' ? 0.5 : 1 }}
                      >
                        {item.task.title}
                      </button>
                    </div>
                  </div>
                );
              })}
            </div>
          ))}
        </div>
      </div>
    </div>
  );
}
