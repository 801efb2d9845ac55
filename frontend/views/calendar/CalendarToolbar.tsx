// The calendar's toolbar: title and lunar subtitle, paging, today, the colour panel and view menu
// toggles, and the second row with the day or week count, the visible hours and the zoom controls.
// Narrow windows get a single compact row.

import { useI18n } from '../../i18n';
import { calendarViewModes, isHourGridView } from './calendarViews';
import { ColorPanel } from './ColorPanel';
import { DayCountControl, WeeksControl } from './CountControls';
import type { CalendarPageModel } from './useCalendarPage';
import type { TimeGrid } from './useTimeGrid';
import { ViewMenu } from './ViewMenu';

export const toolbarButton = 'flex h-8 items-center gap-1 rounded-lg px-2.5 text-sm text-(--text-secondary) hover:bg-(--surface-hover)';

interface ToolbarProps {
  model: CalendarPageModel;
  grid: TimeGrid;
  isMobile: boolean;
  title: string;
  subtitle: string;
  menuRef: React.RefObject<HTMLDivElement | null>;
}

function ZoomControls({ grid }: { grid: TimeGrid }) {
  const { t } = useI18n();
  return (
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
  );
}

export function CalendarToolbar({ model, grid, isMobile, title, subtitle, menuRef }: ToolbarProps) {
  const { t } = useI18n();
  const { state, dispatch, pageBy, goToToday } = model;
  const { view, menu, dayCount, weeks } = state;
  const currentMode = calendarViewModes.find((mode) => mode.id === view);
  const viewLabel = view === 'multiDay' ? t('calendar.nDayView', { count: dayCount }) : view === 'multiWeek' ? t('calendar.nWeekView', { count: weeks }) : t(currentMode?.label ?? 'calendar.weekView');
  const viewMenu = menu === 'view' ? <ViewMenu model={model} menuRef={menuRef} /> : null;
  const colorPanel = menu === 'colors' ? <ColorPanel model={model} grid={grid} isMobile={isMobile} /> : null;
  const toggle = (which: 'view' | 'colors') => () => dispatch({ type: 'toggleMenu', menu: which });

  if (isMobile) {
    return (
      <div className="relative flex items-center gap-1 px-3 py-2">
        <h1 className="flex-1 truncate text-lg font-semibold text-(--text-primary)">{title}</h1>
        {!isHourGridView(view) ? (
          <>
            <button type="button" className={toolbarButton} aria-label={t('calendar.previousPage')} onClick={() => pageBy(-1)}>
              ‹
            </button>
            <button type="button" className={toolbarButton} aria-label={t('calendar.nextPage')} onClick={() => pageBy(1)}>
              ›
            </button>
          </>
        ) : null}
        <button type="button" data-menu-toggle="" className={toolbarButton} aria-label={t('calendar.changeView')} aria-expanded={menu === 'view'} onClick={toggle('view')}>
          ▦
        </button>
        <button type="button" data-menu-toggle="" className={toolbarButton} aria-label={t('calendar.colorOpacityZoom')} aria-expanded={menu === 'colors'} onClick={toggle('colors')}>
          ◐
        </button>
        <button type="button" className={toolbarButton} aria-label={t('calendar.goToday')} onClick={goToToday}>
          ◎
        </button>
        {viewMenu}
        {colorPanel}
      </div>
    );
  }
  return (
    <div className="border-b border-(--border-hairline) px-5 pt-4 pb-2">
      <div className="relative flex items-center gap-2">
        <div className="min-w-0 flex-1">
          <h1 className="truncate text-xl font-semibold text-(--text-primary)">{title}</h1>
          <p className="truncate text-xs text-(--text-muted)">{subtitle}</p>
        </div>
        <button type="button" className={toolbarButton} aria-label={t('calendar.pageBack')} onClick={() => pageBy(-1)}>
          ‹
        </button>
        <button type="button" className={`${toolbarButton} font-medium`} onClick={goToToday}>
          {t('calendar.today')}
        </button>
        <button type="button" className={toolbarButton} aria-label={t('calendar.pageForward')} onClick={() => pageBy(1)}>
          ›
        </button>
        <div className="relative">
          <button type="button" data-menu-toggle="" className={toolbarButton} aria-expanded={menu === 'colors'} onClick={toggle('colors')}>
            ◐ {t('calendar.colorsAndTags')}
          </button>
          {colorPanel}
        </div>
        <div className="relative">
          <button type="button" data-menu-toggle="" className={`${toolbarButton} border border-(--border-hairline)`} aria-haspopup="menu" aria-expanded={menu === 'view'} onClick={toggle('view')}>
            {viewLabel} ⌄
          </button>
          {viewMenu}
        </div>
      </div>
      {isHourGridView(view) || view === 'multiWeek' ? (
        <div className="mt-2 flex flex-wrap items-center gap-3 text-xs text-(--text-secondary)">
          {view === 'multiDay' ? (
            <>
              <span>{t('calendar.sameScreen')}</span>
              <DayCountControl model={model} inMenu={false} />
            </>
          ) : null}
          {view === 'multiWeek' ? (
            <>
              <span>{t('calendar.weeksShown')}</span>
              <WeeksControl model={model} closeMenu={false} />
            </>
          ) : null}
          {isHourGridView(view) ? <ZoomControls grid={grid} /> : null}
        </div>
      ) : null}
    </div>
  );
}
