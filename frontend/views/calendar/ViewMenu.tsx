// The view menu: the eight views, with the day or week count under the multi-day and multi-week
// items while they are chosen.

import { useI18n } from '../../i18n';
import { calendarViewModes } from './calendarViews';
import { DayCountControl, WeeksControl } from './CountControls';
import type { CalendarPageModel } from './useCalendarPage';
import { Menu } from '../common/Menu';

export function ViewMenu({ model, menuRef }: { model: CalendarPageModel; menuRef: React.RefObject<HTMLDivElement | null> }) {
  const { t } = useI18n();
  const { view } = model.state;
  return (
    <Menu ref={menuRef} label={t('calendar.switchView')} onClose={() => model.dispatch({ type: 'menu', menu: null })} className="absolute top-full right-0 z-40 mt-1 w-64 rounded-xl border border-(--border-hairline) bg-(--surface) p-2 shadow-xl">
      <div className="px-2 py-1 text-xs font-semibold text-(--text-muted)">{t('calendar.switchView')}</div>
      {calendarViewModes.map((mode) => (
        <div key={mode.id}>
          <button type="button" role="menuitemradio" aria-checked={view === mode.id} onClick={() => model.dispatch({ type: 'view', view: mode.id })} className="flex w-full items-center gap-2 rounded-lg px-2 py-1.5 text-left text-sm text-(--text-primary) hover:bg-(--surface-hover)">
            <span aria-hidden className="w-4 text-center text-(--text-muted)">
              {mode.id === 'agenda' ? '☰' : mode.id === 'week' || mode.id === 'multiDay' ? '▥' : '▦'}
            </span>
            <span className="flex-1">{t(mode.label)}</span>
            {view === mode.id ? <span className="text-(--accent)">✓</span> : null}
          </button>
          {view === mode.id && mode.id === 'multiDay' ? (
            <div className="px-3 py-1">
              <div className="mb-1 text-[11px] text-(--text-muted)">{t('calendar.daysShown')}</div>
              <DayCountControl model={model} inMenu />
            </div>
          ) : null}
          {view === mode.id && mode.id === 'multiWeek' ? (
            <div className="px-3 py-1">
              <div className="mb-1 text-[11px] text-(--text-muted)">{t('calendar.weeks')}</div>
              <WeeksControl model={model} closeMenu />
            </div>
          ) : null}
        </div>
      ))}
    </Menu>
  );
}
