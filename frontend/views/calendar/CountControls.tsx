// The count controls of the multi-day and multi-week views, in the toolbar and in the view menu.

import { useI18n } from '../../i18n';
import type { CalendarPageModel } from './useCalendarPage';

/** The day-count control of the multi-day view: fewer, a typed count, more, and the limit. */
export function DayCountControl({ model, inMenu }: { model: CalendarPageModel; inMenu: boolean }) {
  const { t } = useI18n();
  const { state, dispatch, limit } = model;
  const { dayCount, dayText } = state;
  const apply = (text: string) => dispatch({ type: 'applyDayText', text, limit });
  return (
    <div className="flex items-center gap-1 text-xs text-(--text-secondary)">
      <button type="button" aria-label={t('calendar.fewerDays')} disabled={dayCount <= 2} onClick={() => apply(String(dayCount - 1))} className="grid h-7 w-7 place-items-center rounded-md hover:bg-(--surface-hover) disabled:opacity-40">
        ‹
      </button>
      <input
        aria-label={t('calendar.customDayCount')}
        value={dayText}
        inputMode="numeric"
        onChange={(event) => dispatch({ type: 'dayText', text: event.target.value, limit })}
        onBlur={() => apply(dayText)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            apply(dayText);
            event.currentTarget.blur();
          } else if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
            event.preventDefault();
            apply(String(dayCount + (event.key === 'ArrowUp' ? 1 : -1)));
          }
        }}
        className="h-7 w-9 rounded-md border border-(--border-hairline) bg-(--surface) text-center text-(--text-primary)"
      />
      <span>{t('calendar.days')}</span>
      <button type="button" aria-label={t('calendar.moreDays')} disabled={dayCount >= limit} onClick={() => apply(String(dayCount + 1))} className="grid h-7 w-7 place-items-center rounded-md hover:bg-(--surface-hover) disabled:opacity-40">
        ›
      </button>
      {inMenu ? null : (
        <span className="text-(--text-muted)">
          {t('calendar.limit', { count: limit })} {t('calendar.days')}
        </span>
      )}
    </div>
  );
}

/** The two- or three-week choice of the multi-week view. */
export function WeeksControl({ model, closeMenu }: { model: CalendarPageModel; closeMenu: boolean }) {
  const { t } = useI18n();
  const { weeks } = model.state;
  return (
    <div className="flex gap-1">
      {[2, 3].map((n) => (
        <button
          key={n}
          type="button"
          aria-pressed={weeks === n}
          onClick={() => model.dispatch({ type: 'weeks', weeks: n, closeMenu })}
          className={`rounded-md px-2 py-1 text-xs ${weeks === n ? 'bg-(--accent-soft) text-(--accent)' : 'text-(--text-secondary) hover:bg-(--surface-hover)'}`}
        >
          {n} {t('calendar.week')}
        </button>
      ))}
    </div>
  );
}
