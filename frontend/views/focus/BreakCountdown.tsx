// The break after a pomodoro: its countdown, pause and skip.

import { formatFocusClock } from '../../domain/focusRules';
import { useI18n } from '../../i18n';
import type { FocusController } from './useFocusController';

export function BreakCountdown({ controller, now }: { controller: FocusController; now: number }) {
  const { t } = useI18n();
  const state = controller.breakState;
  if (!state.active) return null;
  const at = state.paused && state.pausedAt !== null ? state.pausedAt : now;
  const elapsed = Math.floor((at - state.startedAt - state.totalPausedMs) / 1000);
  const left = Math.max(0, state.plannedMinutes * 60 - elapsed);
  return (
    <div className="flex h-full flex-col items-center justify-center gap-4 p-6" data-testid="focus-break">
      <h1 className="text-2xl font-semibold">{t('views.focus.breakTime')}</h1>
      <p className="text-(--text-secondary)">{t(state.paused ? 'views.focus.paused' : 'views.focus.relaxing')}</p>
      <p className="text-6xl font-semibold tabular-nums">{formatFocusClock(left)}</p>
      <div className="flex gap-3">
        <button type="button" onClick={controller.toggleBreakPaused} className="rounded-full bg-(--accent) px-5 py-2 text-(--on-accent)">
          {t(state.paused ? 'views.focus.continue' : 'views.focus.pause')}
        </button>
        <button type="button" onClick={controller.skipBreak} className="rounded-full border border-(--border-hairline) px-5 py-2">
          {t('views.focus.skipBreak')}
        </button>
      </div>
      <p className="text-sm text-(--text-secondary)">{t('views.focus.breakNote')}</p>
    </div>
  );
}
