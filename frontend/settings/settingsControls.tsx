// Small controls every settings section shares: card, notice line, confirmation panel, switch
// and the date text.

import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { translate, useI18n } from '../i18n';

export const NOTICE_MS = 4200;

/** Medium date and short time in the interface locale, or the no-record text for a missing or bad date. */
export function formatSettingsDate(text: string | null | undefined, locale: string): string {
  const date = text ? new Date(text) : null;
  if (!date || Number.isNaN(date.getTime())) return translate('settings.noRecord');
  return new Intl.DateTimeFormat(locale, { dateStyle: 'medium', timeStyle: 'short' }).format(date);
}

export function SettingsCard(props: { id: string; icon: ReactNode; title: string; children: ReactNode }) {
  return (
    <section aria-labelledby={props.id} className="rounded-(--radius-card) bg-(--surface) p-4 shadow-[var(--card-shadow)]">
      <h3 id={props.id} className="mb-3 flex items-center gap-2 text-base font-semibold text-(--text-primary)">
        <span aria-hidden="true" className="flex size-7 items-center justify-center rounded-lg bg-(--accent-soft) text-(--accent)">
          {props.icon}
        </span>
        {props.title}
      </h3>
      {props.children}
    </section>
  );
}

/** The page's status line; it closes itself 4.2 s after a value is set, a new value restarts the wait. */
export function SettingsNotice({ value, onClose }: { value: string; onClose: () => void }) {
  useEffect(() => {
    if (!value) return undefined;
    const timer = window.setTimeout(onClose, NOTICE_MS);
    return () => window.clearTimeout(timer);
  }, [value, onClose]);
  // The line takes no room of its own: the message floats over the top of the page, so showing
  // and hiding it does not move the sections under the pointer.
  return (
    <div role="status" className="sticky top-0 z-10 h-0 text-sm text-(--text-primary)">
      {value ? (
        <p className="absolute top-0 left-1/2 w-max max-w-full -translate-x-1/2 rounded-lg border border-(--border-hairline) bg-(--surface) px-4 py-2 shadow-[var(--card-shadow)]">
          {value}
        </p>
      ) : null}
    </div>
  );
}

export function ConfirmPanel(props: {
  message: string;
  confirmLabel: string;
  busyLabel: string;
  busy: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}) {
  const { t } = useI18n();
  return (
    <div role="group" aria-label={t('settings.confirm')} className="mt-2 rounded-lg border border-(--priority-high) p-3 text-sm">
      <p className="mb-2 text-(--text-primary)">{props.message}</p>
      <div className="flex gap-2">
        <button type="button" disabled={props.busy} onClick={props.onConfirm} className="rounded-lg bg-(--priority-high) px-3 py-1.5 text-white disabled:opacity-60">
          {props.busy ? props.busyLabel : props.confirmLabel}
        </button>
        <button type="button" disabled={props.busy} onClick={props.onCancel} className="rounded-lg px-3 py-1.5 text-(--text-secondary) disabled:opacity-60">
          {t('settings.cancel')}
        </button>
      </div>
    </div>
  );
}

/** Which item of a list shows its confirmation panel: at most one at a time. */
export function useConfirm(): { pendingId: string | null; ask: (id: string) => void; cancel: () => void } {
  const [pendingId, setPendingId] = useState<string | null>(null);
  const ask = useCallback((id: string) => setPendingId(id), []);
  const cancel = useCallback(() => setPendingId(null), []);
  return { pendingId, ask, cancel };
}

export function SettingsSwitch(props: { label: string; checked: boolean; onChange: (checked: boolean) => void; disabled?: boolean }) {
  return (
    <label className="flex items-center justify-between gap-3 py-2 text-sm text-(--text-primary)">
      <span>{props.label}</span>
      <span className="relative inline-flex shrink-0">
        <input
          type="checkbox"
          role="switch"
          checked={props.checked}
          disabled={props.disabled}
          aria-checked={props.checked}
          onChange={(event) => props.onChange(event.target.checked)}
          className="peer h-5 w-9 cursor-pointer appearance-none rounded-full bg-(--border-strong) transition-colors checked:bg-(--accent) focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-(--accent) disabled:cursor-default disabled:opacity-60"
        />
        <span
          aria-hidden="true"
          className="pointer-events-none absolute top-0.5 left-0.5 size-4 rounded-full bg-white shadow-sm transition-transform peer-checked:translate-x-4 motion-reduce:transition-none"
        />
      </span>
    </label>
  );
}
