// The sheet at the end of a pomodoro: what was done, and a break of a chosen length or none.

import { breakDurationOptions } from '../../domain/focusRules';
import { useI18n } from '../../i18n';
import { SheetDialog } from '../overlays/SheetDialog';
import type { FocusController } from './useFocusController';

export function CompletionSheet({
  controller,
  title,
  breakMinutes,
  onBreakMinutes,
}: {
  controller: FocusController;
  /** The finished session's title, when the session is still known. */
  title: string | undefined;
  breakMinutes: number;
  onBreakMinutes(minutes: number): void;
}) {
  const { t } = useI18n();
  const completion = controller.completionState;
  return (
    <SheetDialog open={Boolean(completion)} onDismiss={controller.dismissCompletion} title={t('views.focus.sessionComplete')} placement="bottom">
      {completion ? (
        <div className="flex flex-col gap-4 p-4">
          <h2 className="text-lg font-semibold">{t('views.focus.sessionComplete')}</h2>
          <p>
            {title ?? completion.title} · {completion.duration}
          </p>
          <div className="flex gap-2" role="group" aria-label={t('views.focus.breakDuration')}>
            {breakDurationOptions.map((value) => (
              <button key={value} type="button" aria-pressed={breakMinutes === value} onClick={() => onBreakMinutes(value)} className="rounded-full border border-(--border-hairline) px-3 py-1 text-sm aria-pressed:bg-(--accent) aria-pressed:text-(--on-accent)">
                {t('views.focus.minuteCount', { count: value })}
              </button>
            ))}
          </div>
          <div className="flex gap-2">
            <button
              type="button"
              onClick={() => {
                controller.dismissCompletion();
                controller.startBreak(breakMinutes);
              }}
              className="rounded-full bg-(--accent) px-4 py-2 text-(--on-accent)"
            >
              {t('views.focus.startBreak')}
            </button>
            <button type="button" onClick={controller.dismissCompletion} className="rounded-full border border-(--border-hairline) px-4 py-2">
              {t('views.focus.skipBreak')}
            </button>
          </div>
        </div>
      ) : null}
    </SheetDialog>
  );
}
