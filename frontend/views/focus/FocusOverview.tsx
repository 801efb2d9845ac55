// The focus page without a running session: the totals and the history by day.

import type { FocusSessionRecord } from '../../ground/entities';
import { focusHistoryByDay, focusSessionSpan, focusTotals, formatFocusDuration } from '../../domain/focusRules';
import { useI18n } from '../../i18n';

export function FocusOverview({ sessions, today, titleOf, onOpen }: { sessions: FocusSessionRecord[]; today: string; titleOf: (s: FocusSessionRecord) => string; onOpen: (s: FocusSessionRecord) => void }) {
  const { t } = useI18n();
  const totals = focusTotals(sessions, today);
  const history = focusHistoryByDay(sessions, today);
  const tiles = [
    ['views.focus.todayPomodoros', String(totals.todayCount)],
    ['views.focus.totalPomodoros', String(totals.totalCount)],
    ['views.focus.todayDuration', formatFocusDuration(totals.todaySeconds, true)],
    ['views.focus.totalDuration', formatFocusDuration(totals.totalSeconds, true)],
  ] as const;
  return (
    <div className="flex flex-col gap-6">
      <h2 className="sr-only">{t('views.focus.overview')}</h2>
      <div className="grid grid-cols-2 gap-3 xl:grid-cols-4">
        {tiles.map(([label, value]) => (
          <div key={label} className="rounded-(--radius-card) bg-(--surface) p-4 shadow-[var(--card-shadow)]">
            <p className="text-xs text-(--text-secondary)">{t(label)}</p>
            <p className="mt-1 text-xl font-semibold whitespace-nowrap">{value}</p>
          </div>
        ))}
      </div>
      <div>
        <h2 className="mb-2 font-semibold">{t('views.focus.history')}</h2>
        {history.length === 0 ? <p className="text-sm text-(--text-secondary)">{t('views.focus.emptyHistory')}</p> : null}
        {history.map((day) => (
          <div key={day.day} className="mb-4">
            <h3 className="mb-1 text-sm text-(--text-secondary)">{day.label}</h3>
            <ul className="flex flex-col gap-1">
              {day.sessions.map((session) => {
                const span = focusSessionSpan(session);
                return (
                  <li key={session.id}>
                    <button type="button" onClick={() => onOpen(session)} className="flex w-full items-center gap-3 rounded-(--radius-control) bg-(--surface) px-3 py-2 text-left text-sm hover:bg-(--surface-hover)">
                      <span className="tabular-nums text-(--text-secondary)">{`${span.start} - ${span.end}`}</span>
                      <span className="tabular-nums">{formatFocusDuration(session.actualSeconds)}</span>
                      <span className="min-w-0 flex-1 truncate font-medium" title={titleOf(session)}>{titleOf(session)}</span>
                      {session.note ? <span className="min-w-0 max-w-[40%] truncate text-(--text-secondary)" title={session.note}>{session.note}</span> : null}
                    </button>
                  </li>
                );
              })}
            </ul>
          </div>
        ))}
      </div>
    </div>
  );
}
