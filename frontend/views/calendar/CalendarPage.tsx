// The calendar route: tasks as time blocks in eight views, paging through time, creating, moving,
// completing and opening blocks, and the calendar's colour settings.

import { useReducedMotion } from 'framer-motion';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { TagRecord } from '../../ground/entities';
import { calendarDay, calendarDayIndex, localDateKey } from '../../domain/dayKeys';
import { lunarDateLabel, lunarMonthTitle } from '../../domain/lunar';
import { describeError } from '../../data/errorTexts';
import { savePreferences } from '../../data/preferencesStore';
import type { TaskTimingDraft } from '../../domain/taskTiming';
import { bareTagName, cleanTagName, tagKey } from '../../domain/taskRules';
import { useI18n } from '../../i18n';
import { Menu } from '../common/Menu';
import { UndoToast, type UndoNotice } from '../common/UndoToast';
import { TaskDetailRoute } from '../tasks/detail/TaskDetailRoute';
import type { DetailPresentation } from '../tasks/detail/TaskWorkspaceLayout';
import type { Workspace } from '../workspace/useWorkspace';
import { isPaletteApplied, paletteAssignments, recommendedPalettes } from '../workspace/colors';
import type { TaskDraft } from '../workspace/workspaceActions';
import { BlockCreationSheet } from './BlockCreationSheet';
import { useCalendarBlocks, type CalendarBlock } from './calendarBlocks';
import { calendarViewModes, committedDayCount, dateOfDay, dayCountLimit, isHourGridView, pageAnchor, typedDayCount, visibleDayIndexes, type CalendarViewMode } from './calendarViews';
import { HourGrid } from './HourGrid';
import { AgendaView, TimelineView } from './ListViews';
import { MonthGrid, YearView } from './OverviewViews';
import { formatClock } from './timeAxis';
import { useTimeGrid } from './useTimeGrid';
import { isHexColor } from '../../theme/colors';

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

const DEFAULT_TAG_COLOR = '#5A4FD8';
const SLIDE_MS = 240;
const SLIDE_EASE = 'cubic-bezier(0.22, 1, 0.36, 1)';

/** "#name" -> colour of every tag, in tag order. */
export function tagColorMap(tags: readonly TagRecord[]): [string, string][] {
  return tags.map((tag) => [tagKey(tag.name), tag.colorHex || DEFAULT_TAG_COLOR]);
}

export function CalendarPage(props: CalendarPageProps) {
  const { workspace, isMobile, isDark, selectedTaskId, onSelectTask, viewport } = props;
  const { t, intlLocale, locale } = useI18n();
  const reduced = useReducedMotion() ?? false;
  const { byDay, abandonedByDay, tags, preferences } = useCalendarBlocks();

  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(new Date()), 30_000);
    return () => window.clearInterval(timer);
  }, []);
  const today = calendarDayIndex(now);

  const [view, setView] = useState<CalendarViewMode>('week');
  const [anchor, setAnchor] = useState(today);
  const [selectedDate, setSelectedDate] = useState(() => localDateKey(now));
  const limit = dayCountLimit(isMobile);
  const [dayCount, setDayCount] = useState(isMobile ? 4 : 3);
  const [dayText, setDayText] = useState(String(isMobile ? 4 : 3));
  const [weeks, setWeeks] = useState(2);
  const [menu, setMenu] = useState<'view' | 'colors' | null>(null);
  const [overflow, setOverflow] = useState<{ blocks: readonly CalendarBlock[]; left: number; top: number } | null>(null);
  const [toast, setToast] = useState<string | null>(null);
  const [notice, setNotice] = useState('');
  const [undo, setUndo] = useState<UndoNotice | null>(null);
  const toggling = useRef(new Set<string>());
  const [pending, setPending] = useState<TaskTimingDraft | null>(null);
  const storedOpacity = typeof preferences.weekViewOpacity === 'number' && Number.isFinite(preferences.weekViewOpacity) ? preferences.weekViewOpacity : 0.68;
  const [opacityPercent, setOpacityPercent] = useState(Math.round(storedOpacity * 100));
  useEffect(() => setOpacityPercent(Math.round(storedOpacity * 100)), [storedOpacity]);
  const [newTagName, setNewTagName] = useState('');
  const [newTagColor, setNewTagColor] = useState('#548F99');
  const slideRef = useRef<HTMLDivElement | null>(null);
  const slideDirection = useRef<1 | -1 | 0>(0);

  // A narrower window lowers the limit: the count and the field follow.
  useEffect(() => {
    setDayCount((count) => Math.min(count, limit));
    setDayText((text) => String(Math.min(limit, Number.parseInt(text, 10) || 2)));
  }, [limit]);

  const showToast = useCallback((text: string) => setToast(text), []);
  useEffect(() => {
    if (toast === null) return;
    const timer = window.setTimeout(() => setToast(null), 1500);
    return () => window.clearTimeout(timer);
  }, [toast]);
  useEffect(() => {
    if (!undo) return;
    const timer = window.setTimeout(() => setUndo(null), Math.max(0, undo.expiresAt - Date.now()));
    return () => window.clearTimeout(timer);
  }, [undo]);

  const report = useCallback((error: unknown) => setNotice(typeof error === 'string' ? error : describeError(error)), []);
  const dateLabel = useCallback((dayIndex: number) => new Intl.DateTimeFormat(intlLocale, { month: 'long', day: 'numeric', weekday: 'short' }).format(dateOfDay(dayIndex)), [intlLocale]);

  const days = useMemo(() => (isHourGridView(view) ? visibleDayIndexes(view, anchor, dayCount).map((index) => calendarDay(index, now)) : []), [view, anchor, dayCount, now]);

  const moveAnchor = useCallback(
    (next: number, direction: 1 | -1 | 0) => {
      slideDirection.current = direction;
      setAnchor(next);
      setSelectedDate(localDateKey(dateOfDay(next)));
      setOverflow(null);
    },
    [],
  );
  const pageBy = useCallback(
    (direction: 1 | -1) => {
      const next = pageAnchor(view, anchor, direction, { dayCount, weeks });
      moveAnchor(next, direction);
      if (isHourGridView(view)) showToast(dateLabel(next));
    },
    [view, anchor, dayCount, weeks, moveAnchor, showToast, dateLabel],
  );
  const goToToday = useCallback(() => {
    moveAnchor(today, 0);
    showToast(t('calendar.returnedToday', { date: dateLabel(today) }));
  }, [today, moveAnchor, showToast, t, dateLabel]);

  // Slide the view in from the side of the page step.
  useEffect(() => {
    const el = slideRef.current;
    const direction = slideDirection.current;
    slideDirection.current = 0;
    if (!el || direction === 0 || reduced || typeof el.animate !== 'function') return;
    el.getAnimations?.().forEach((animation) => animation.cancel());
    el.animate([{ transform: `translateX(${direction * 36}%)`, opacity: 0.35 }, { transform: 'translateX(0)', opacity: 1 }], { duration: SLIDE_MS, easing: SLIDE_EASE });
  }, [anchor, reduced]);
  const onSwipeMove = useCallback((dx: number) => {
    const el = slideRef.current;
    if (!el) return;
    const width = el.clientWidth || 1;
    el.style.transition = 'none';
    el.style.transform = `translateX(${Math.max(-0.55 * width, Math.min(0.55 * width, dx))}px)`;
  }, []);
  const onSwipeRelease = useCallback(
    (turned: boolean) => {
      const el = slideRef.current;
      if (!el) return;
      const from = el.style.transform;
      el.style.transform = '';
      el.style.transition = '';
      if (!turned && !reduced && from && typeof el.animate === 'function') el.animate([{ transform: from }, { transform: 'translateX(0)' }], { duration: SLIDE_MS, easing: SLIDE_EASE });
    },
    [reduced],
  );

  const scrollRef = useRef<HTMLDivElement | null>(null);
  const columnsRef = useRef<HTMLDivElement | null>(null);
  const grid = useTimeGrid({ enabled: isHourGridView(view), isMobile, days, byDay, now, scrollRef, columnsRef });

  const liveOpacity = useCallback((block: CalendarBlock) => (block.opacity * opacityPercent) / 100 / (storedOpacity || 1), [opacityPercent, storedOpacity]);

  // ---- writes ----
  const opacityTimer = useRef<number | null>(null);
  const setOpacity = (percent: number): void => {
    setOpacityPercent(percent);
    if (opacityTimer.current !== null) window.clearTimeout(opacityTimer.current);
    opacityTimer.current = window.setTimeout(() => {
      opacityTimer.current = null;
      savePreferences({ weekViewOpacity: percent / 100 }).catch(report);
    }, 180);
  };
  useEffect(() => () => {
    if (opacityTimer.current !== null) window.clearTimeout(opacityTimer.current);
  }, []);
  const setColorMode = (mode: 'tag' | 'project' | 'priority'): void => {
    savePreferences({ weekColorMode: mode }).catch(report);
  };
  // The workspace finds an existing tag case-insensitively and gives a new one the next sort
  // order, so "work" never lands beside "Work".
  const setTagColor = (key: string, color: string): Promise<void> =>
    workspace.upsertTag(bareTagName(key), color).then(
      () => undefined,
      (error: unknown) => report(error),
    );

  const toggleBlockCompletion = useCallback(
    async (id: string, completed: boolean) => {
      if (toggling.current.has(id)) return;
      toggling.current.add(id);
      setNotice('');
      try {
        await workspace.toggleTask(id, completed);
        if (completed) setUndo({ count: 1, duration: 3000, expiresAt: Date.now() + 3000, undo: () => workspace.toggleTask(id, false) });
        else setUndo(null);
      } catch (error) {
        report(error);
      } finally {
        toggling.current.delete(id);
      }
    },
    [workspace, report],
  );
  const undoCompletion = (): void => {
    const current = undo;
    setUndo(null);
    if (current) Promise.resolve(current.undo()).catch(report);
  };
  const addTask = useCallback(
    async (draft: TaskDraft, timing: TaskTimingDraft) => {
      try {
        return await workspace.addTask(draft, timing);
      } catch (error) {
        workspace.report(error);
        throw error;
      }
    },
    [workspace],
  );

  // ---- title ----
  const titleDay = isHourGridView(view) ? (days[Math.floor(days.length / 2)]?.dayIndex ?? anchor) : anchor;
  const titleDate = dateOfDay(titleDay);
  const title =
    view === 'year'
      ? new Intl.DateTimeFormat(intlLocale, { year: 'numeric' }).format(titleDate)
      : new Intl.DateTimeFormat(intlLocale, isMobile ? { month: 'long' } : { year: 'numeric', month: 'long' }).format(titleDate);
  const subtitle = view === 'day' ? t('calendar.lunarDate', { date: locale === 'en-US' ? lunarDateLabel(titleDate) : calendarDay(titleDay, now).lunar }) : lunarMonthTitle(titleDate, locale);
  const currentMode = calendarViewModes.find((mode) => mode.id === view);
  const viewLabel = view === 'multiDay' ? t('calendar.nDayView', { count: dayCount }) : view === 'multiWeek' ? t('calendar.nWeekView', { count: weeks }) : t(currentMode?.label ?? 'calendar.weekView');

  // ---- menus close on outside presses and Escape ----
  const menuRef = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    if (!menu && !overflow) return;
    const onDown = (event: PointerEvent): void => {
      const target = event.target as Node;
      if (menuRef.current?.contains(target)) return;
      if ((target as HTMLElement).closest?.('[data-menu-toggle]')) return;
      setMenu((m) => (m === 'view' ? null : m));
      setOverflow(null);
    };
    const onKey = (event: KeyboardEvent): void => {
      if (event.key !== 'Escape') return;
      setMenu((m) => (m === 'view' ? null : m));
      setOverflow(null);
    };
    const close = (): void => setOverflow(null);
    window.addEventListener('pointerdown', onDown);
    window.addEventListener('keydown', onKey);
    window.addEventListener('resize', close);
    window.addEventListener('scroll', close, true);
    return () => {
      window.removeEventListener('pointerdown', onDown);
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('resize', close);
      window.removeEventListener('scroll', close, true);
    };
  }, [menu, overflow]);
  useEffect(() => setOverflow(null), [view, anchor]);

  const chooseView = (mode: CalendarViewMode): void => {
    setView(mode);
    if (mode !== 'multiDay' && mode !== 'multiWeek') setMenu(null);
  };

  const applyDayText = (text: string): void => {
    const count = committedDayCount(text, dayCount, limit);
    setDayCount(count);
    setDayText(String(count));
  };
  const dayCountControl = (inMenu: boolean) => (
    <div className="flex items-center gap-1 text-xs text-(--text-secondary)">
      <button type="button" aria-label={t('calendar.fewerDays')} disabled={dayCount <= 2} onClick={() => applyDayText(String(dayCount - 1))} className="grid h-7 w-7 place-items-center rounded-md hover:bg-(--surface-hover) disabled:opacity-40">
        ‹
      </button>
      <input
        aria-label={t('calendar.customDayCount')}
        value={dayText}
        inputMode="numeric"
        onChange={(event) => {
          const typed = typedDayCount(event.target.value, limit);
          setDayText(typed.text);
          if (typed.apply !== null) setDayCount(typed.apply);
        }}
        onBlur={() => applyDayText(dayText)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            applyDayText(dayText);
            event.currentTarget.blur();
          } else if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
            event.preventDefault();
            applyDayText(String(dayCount + (event.key === 'ArrowUp' ? 1 : -1)));
          }
        }}
        className="h-7 w-9 rounded-md border border-(--border-hairline) bg-(--surface) text-center text-(--text-primary)"
      />
      <span>{t('calendar.days')}</span>
      <button type="button" aria-label={t('calendar.moreDays')} disabled={dayCount >= limit} onClick={() => applyDayText(String(dayCount + 1))} className="grid h-7 w-7 place-items-center rounded-md hover:bg-(--surface-hover) disabled:opacity-40">
        ›
      </button>
      {inMenu ? null : (
        <span className="text-(--text-muted)">
          {t('calendar.limit', { count: limit })} {t('calendar.days')}
        </span>
      )}
    </div>
  );
  const weeksControl = (closeMenu: boolean) => (
    <div className="flex gap-1">
      {[2, 3].map((n) => (
        <button
          key={n}
          type="button"
          aria-pressed={weeks === n}
          onClick={() => {
            setWeeks(n);
            if (closeMenu) setMenu(null);
          }}
          className={`rounded-md px-2 py-1 text-xs ${weeks === n ? 'bg-(--accent-soft) text-(--accent)' : 'text-(--text-secondary) hover:bg-(--surface-hover)'}`}
        >
          {n} {t('calendar.week')}
        </button>
      ))}
    </div>
  );

  const tagEntries = tagColorMap(tags);
  const button = 'flex h-8 items-center gap-1 rounded-lg px-2.5 text-sm text-(--text-secondary) hover:bg-(--surface-hover)';

  const viewMenu = (
    <Menu ref={menuRef} label={t('calendar.switchView')} onClose={() => setMenu(null)} className="absolute top-full right-0 z-40 mt-1 w-64 rounded-xl border border-(--border-hairline) bg-(--surface) p-2 shadow-xl">
      <div className="px-2 py-1 text-xs font-semibold text-(--text-muted)">{t('calendar.switchView')}</div>
      {calendarViewModes.map((mode) => (
        <div key={mode.id}>
          <button type="button" role="menuitemradio" aria-checked={view === mode.id} onClick={() => chooseView(mode.id)} className="flex w-full items-center gap-2 rounded-lg px-2 py-1.5 text-left text-sm text-(--text-primary) hover:bg-(--surface-hover)">
            <span aria-hidden className="w-4 text-center text-(--text-muted)">
              {mode.id === 'agenda' ? '☰' : mode.id === 'week' || mode.id === 'multiDay' ? '▥' : '▦'}
            </span>
            <span className="flex-1">{t(mode.label)}</span>
            {view === mode.id ? <span className="text-(--accent)">✓</span> : null}
          </button>
          {view === mode.id && mode.id === 'multiDay' ? (
            <div className="px-3 py-1">
              <div className="mb-1 text-[11px] text-(--text-muted)">{t('calendar.daysShown')}</div>
              {dayCountControl(true)}
            </div>
          ) : null}
          {view === mode.id && mode.id === 'multiWeek' ? (
            <div className="px-3 py-1">
              <div className="mb-1 text-[11px] text-(--text-muted)">{t('calendar.weeks')}</div>
              {weeksControl(true)}
            </div>
          ) : null}
        </div>
      ))}
    </Menu>
  );

  const mode = preferences.weekColorMode === 'project' || preferences.weekColorMode === 'priority' ? preferences.weekColorMode : 'tag';
  const colorPanel = (
    <div className="absolute top-full right-0 z-40 mt-1 max-h-[70vh] w-80 overflow-y-auto rounded-xl border border-(--border-hairline) bg-(--surface) p-3 text-sm shadow-xl" data-testid="color-panel">
      <label className="flex items-center gap-2 text-(--text-secondary)">
        <span className="shrink-0">{t('calendar.blockOpacity')}</span>
        <input type="range" min={25} max={100} value={opacityPercent} onChange={(event) => setOpacity(Number(event.target.value))} className="flex-1 accent-(--accent)" />
        <span className="w-10 text-right tabular-nums">{opacityPercent}%</span>
      </label>
      <div className="mt-2 flex gap-1">
        {(
          [
            ['tag', 'calendar.colorByTag'],
            ['project', 'calendar.colorByList'],
            ['priority', 'calendar.colorByPriority'],
          ] as const
        ).map(([id, key]) => (
          <button key={id} type="button" aria-pressed={mode === id} onClick={() => setColorMode(id)} className={`flex-1 rounded-md px-2 py-1 text-xs ${mode === id ? 'bg-(--accent) text-(--on-accent)' : 'bg-(--surface-subtle) text-(--text-secondary)'}`}>
            {t(key)}
          </button>
        ))}
        <button type="button" aria-label={t('calendar.collapseColors')} onClick={() => setMenu(null)} className="rounded-md px-2 text-(--text-muted)">
          ⌃
        </button>
      </div>
      {isMobile && isHourGridView(view) ? (
        <label className="mt-2 flex items-center gap-2 text-(--text-secondary)">
          <span className="shrink-0">{t('calendar.timelineZoom')}</span>
          <input type="range" min={30} max={144} value={grid.zoomHeight} onChange={(event) => grid.setHourHeight(Number(event.target.value))} className="flex-1 accent-(--accent)" />
          <span className="w-10 text-right tabular-nums">{grid.zoomPercent}%</span>
        </label>
      ) : null}
      <div className="mt-3 text-xs font-semibold text-(--text-muted)">{t('calendar.recommendedColors')}</div>
      <div className="mt-1 grid grid-cols-2 gap-1.5">
        {recommendedPalettes.map((choice) => {
          const applied = isPaletteApplied(choice, tagEntries.map(([key]) => ({ key, color: tags.find((tag) => tagKey(tag.name) === key)?.colorHex ?? null })));
          return (
            <button
              key={choice.id}
              type="button"
              disabled={tags.length === 0}
              aria-pressed={applied}
              onClick={() => {
                for (const [key, color] of paletteAssignments(choice, tagEntries.map(([key]) => key))) void setTagColor(key, color);
              }}
              className={`flex items-center gap-1.5 rounded-lg border px-2 py-1.5 text-xs disabled:opacity-40 ${applied ? 'border-(--accent)' : 'border-(--border-hairline)'}`}
            >
              <span className="flex">
                {choice.preview.slice(0, 4).map((color) => (
                  <span key={color} className="-ml-0.5 h-3 w-3 rounded-full border border-(--surface) first:ml-0" style={{ background: color }} />
                ))}
              </span>
              <span className="truncate text-(--text-primary)">{t(choice.nameKey)}</span>
            </button>
          );
        })}
      </div>
      <div className="mt-3 text-xs font-semibold text-(--text-muted)">{t('calendar.tagColors')}</div>
      <div className="mt-1 flex flex-col gap-1">
        {tagEntries.map(([key, color]) => (
          <label key={key} className="flex items-center justify-between gap-2 text-(--text-primary)">
            <span className="truncate">{key}</span>
            <input type="color" value={isHexColor(color) ? color : DEFAULT_TAG_COLOR} onChange={(event) => void setTagColor(key, event.target.value)} aria-label={key} />
          </label>
        ))}
      </div>
      <form
        className="mt-2 flex items-center gap-1.5"
        onSubmit={(event) => {
          event.preventDefault();
          const name = cleanTagName(newTagName);
          if (!name) return;
          void setTagColor(name, newTagColor);
          setNewTagName('');
        }}
      >
        <input type="color" value={newTagColor} onChange={(event) => setNewTagColor(event.target.value)} aria-label={t('tasks.newTagPlaceholder')} />
        <input value={newTagName} onChange={(event) => setNewTagName(event.target.value)} placeholder={t('tasks.newTagPlaceholder')} className="min-w-0 flex-1 rounded-md border border-(--border-hairline) bg-(--surface) px-2 py-1 text-(--text-primary)" />
        <button type="submit" disabled={!newTagName.trim()} className="rounded-md bg-(--accent) px-2 py-1 text-xs text-(--on-accent) disabled:opacity-40">
          {t('tasks.add')}
        </button>
      </form>
    </div>
  );

  const toolbar = isMobile ? (
    <div className="relative flex items-center gap-1 px-3 py-2">
      <h1 className="flex-1 truncate text-lg font-semibold text-(--text-primary)">{title}</h1>
      {!isHourGridView(view) ? (
        <>
          <button type="button" className={button} aria-label={t('calendar.previousPage')} onClick={() => pageBy(-1)}>
            ‹
          </button>
          <button type="button" className={button} aria-label={t('calendar.nextPage')} onClick={() => pageBy(1)}>
            ›
          </button>
        </>
      ) : null}
      <button type="button" data-menu-toggle="" className={button} aria-label={t('calendar.changeView')} aria-expanded={menu === 'view'} onClick={() => setMenu((m) => (m === 'view' ? null : 'view'))}>
        ▦
      </button>
      <button type="button" data-menu-toggle="" className={button} aria-label={t('calendar.colorOpacityZoom')} aria-expanded={menu === 'colors'} onClick={() => setMenu((m) => (m === 'colors' ? null : 'colors'))}>
        ◐
      </button>
      <button type="button" className={button} aria-label={t('calendar.goToday')} onClick={goToToday}>
        ◎
      </button>
      {menu === 'view' ? viewMenu : null}
      {menu === 'colors' ? colorPanel : null}
    </div>
  ) : (
    <div className="border-b border-(--border-hairline) px-5 pt-4 pb-2">
      <div className="relative flex items-center gap-2">
        <div className="min-w-0 flex-1">
          <h1 className="truncate text-xl font-semibold text-(--text-primary)">{title}</h1>
          <p className="truncate text-xs text-(--text-muted)">{subtitle}</p>
        </div>
        <button type="button" className={button} aria-label={t('calendar.pageBack')} onClick={() => pageBy(-1)}>
          ‹
        </button>
        <button type="button" className={`${button} font-medium`} onClick={goToToday}>
          {t('calendar.today')}
        </button>
        <button type="button" className={button} aria-label={t('calendar.pageForward')} onClick={() => pageBy(1)}>
          ›
        </button>
        <div className="relative">
          <button type="button" data-menu-toggle="" className={button} aria-expanded={menu === 'colors'} onClick={() => setMenu((m) => (m === 'colors' ? null : 'colors'))}>
            ◐ {t('calendar.colorsAndTags')}
          </button>
          {menu === 'colors' ? colorPanel : null}
        </div>
        <div className="relative">
          <button type="button" data-menu-toggle="" className={`${button} border border-(--border-hairline)`} aria-haspopup="menu" aria-expanded={menu === 'view'} onClick={() => setMenu((m) => (m === 'view' ? null : 'view'))}>
            {viewLabel} ⌄
          </button>
          {menu === 'view' ? viewMenu : null}
        </div>
      </div>
      {isHourGridView(view) || view === 'multiWeek' ? (
        <div className="mt-2 flex flex-wrap items-center gap-3 text-xs text-(--text-secondary)">
          {view === 'multiDay' ? (
            <>
              <span>{t('calendar.sameScreen')}</span>
              {dayCountControl(false)}
            </>
          ) : null}
          {view === 'multiWeek' ? (
            <>
              <span>{t('calendar.weeksShown')}</span>
              {weeksControl(false)}
            </>
          ) : null}
          {isHourGridView(view) ? (
            <>
              <span className="text-(--text-muted)">{t('calendar.visibleHours', { hours: grid.visibleHours })}</span>
              <div className="flex items-center gap-0.5">
                <button type="button" aria-label={t('calendar.zoomOut')} disabled={grid.zoomHeight <= 30} onClick={() => grid.setHourHeight((h) => Math.max(30, h - 12))} className="grid h-7 w-7 place-items-center rounded-md hover:bg-(--surface-hover) disabled:opacity-40">
                  −
                </button>
                <button type="button" onClick={() => grid.setHourHeight(grid.defaultHeight)} className="h-7 rounded-md px-1.5 tabular-nums hover:bg-(--surface-hover)">
                  {grid.zoomPercent}%
                </button>
                <button type="button" aria-label={t('calendar.zoomIn')} disabled={grid.zoomHeight >= 144} onClick={() => grid.setHourHeight((h) => Math.min(144, h + 12))} className="grid h-7 w-7 place-items-center rounded-md hover:bg-(--surface-hover) disabled:opacity-40">
                  +
                </button>
              </div>
              <button type="button" aria-pressed={grid.fitOn} title={t('calendar.fitWindowDescription')} onClick={grid.toggleFit} className={`rounded-md px-2 py-1 ${grid.fitOn ? 'bg-(--accent-soft) text-(--accent)' : 'hover:bg-(--surface-hover)'}`}>
                {t('calendar.fitWindow')}
              </button>
            </>
          ) : null}
        </div>
      ) : null}
    </div>
  );

  const openTask = useCallback((id: string) => onSelectTask(id), [onSelectTask]);
  let body: React.ReactNode;
  if (isHourGridView(view)) {
    const allDay = new Map<number, CalendarBlock[]>();
    for (const day of days) {
      const list = [...(byDay.get(day.dayIndex) ?? []), ...(abandonedByDay.get(day.dayIndex) ?? [])].filter((block) => block.allDay);
      if (list.length) allDay.set(day.dayIndex, list);
    }
    body = (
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
          opacityFor={liveOpacity}
          onCreateTask={setPending}
          onOpenTask={openTask}
          onToggleTask={(id, completed) => void toggleBlockCompletion(id, completed)}
          onPage={pageBy}
          onError={report}
          onSelectDay={(index) => moveAnchor(index, 0)}
          onOverflow={(blocks, rect) => setOverflow({ blocks, left: Math.max(8, Math.min(window.innerWidth - 256, rect.left)), top: Math.max(8, Math.min(window.innerHeight - 130, rect.bottom + 4)) })}
          onSwipeMove={onSwipeMove}
          onSwipeRelease={onSwipeRelease}
        />
      </div>
    );
  } else if (view === 'month' || view === 'multiWeek') {
    body = (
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
        onSelectDate={setSelectedDate}
        onOpenTask={openTask}
        onPage={pageBy}
        onSwipeMove={onSwipeMove}
        onSwipeRelease={onSwipeRelease}
        containerRef={slideRef}
      />
    );
  } else if (view === 'year') {
    body = (
      <YearView
        year={dateOfDay(anchor).getFullYear()}
        now={now}
        byDay={byDay}
        isMobile={isMobile}
        isDark={isDark}
        onOpenMonth={(index) => {
          setView('month');
          moveAnchor(index, 0);
        }}
        onOpenWeek={(index) => {
          setView('week');
          moveAnchor(index, 0);
        }}
      />
    );
  } else if (view === 'agenda') {
    body = <AgendaView byDay={byDay} abandonedByDay={abandonedByDay} now={now} isDark={isDark} isMobile={isMobile} opacityFor={liveOpacity} onOpenTask={openTask} onRestoreTask={(id) => void workspace.reopenTask(id).catch(report)} />;
  } else {
    body = <TimelineView anchorOffset={anchor} now={now} isMobile={isMobile} onOpenTask={openTask} onShift={(n) => moveAnchor(anchor + n, 0)} onToday={goToToday} />;
  }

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
        {toolbar}
        <div className="relative min-h-0 flex-1 overflow-hidden">{body}</div>
        {toast ? (
          <div role="status" className="pointer-events-none absolute top-24 left-1/2 z-50 -translate-x-1/2 rounded-full bg-black/75 px-3 py-1 text-xs text-white">
            {toast}
          </div>
        ) : null}
        {overflow ? (
          <Menu ref={menuRef} label={t('calendar.moreTasksCount', { count: overflow.blocks.length })} onClose={() => setOverflow(null)} className="fixed z-50 w-60 rounded-xl border border-(--border-hairline) bg-(--surface) p-2 shadow-xl" style={{ left: overflow.left, top: overflow.top }}>
            <div className="px-2 py-1 text-xs font-semibold text-(--text-muted)">{t('calendar.moreTasksCount', { count: overflow.blocks.length })}</div>
            {overflow.blocks.map((block) => (
              <button
                key={block.task.id}
                type="button"
                role="menuitem"
                onClick={() => {
                  setOverflow(null);
                  openTask(block.task.id);
                }}
                className="flex w-full items-center gap-2 rounded-lg px-2 py-1 text-left text-sm hover:bg-(--surface-hover)"
              >
                <span className="text-xs text-(--text-muted) tabular-nums">{block.allDay ? t('calendar.allDay') : formatClock(block.range.start)}</span>
                <span className="truncate text-(--text-primary)">{block.task.title}</span>
              </button>
            ))}
          </Menu>
        ) : null}
        {notice ? (
          <div role="alert" className="absolute bottom-16 left-1/2 z-50 flex -translate-x-1/2 items-center gap-2 rounded-lg bg-(--priority-high) px-3 py-2 text-sm text-white shadow-lg">
            <span>{notice}</span>
            <button type="button" onClick={() => setNotice('')} aria-label={t('calendar.dismissNotice')} className="font-bold">
              ×
            </button>
          </div>
        ) : null}
        {undo ? (
          <div className="absolute bottom-4 left-1/2 z-50 -translate-x-1/2">
            <UndoToast label={t('tasks.completed')} notice={undo} onUndo={undoCompletion} undoLabel={t('calendar.undoCompletion')} />
          </div>
        ) : null}
        <BlockCreationSheet value={pending} isMobile={isMobile} customLists={props.customLists} availableTags={availableTags} onUpsertTag={(name, color) => workspace.upsertTag(name, color)} onAddTask={addTask} onClose={() => setPending(null)} />
      </div>
    </TaskDetailRoute>
  );
}
