// The styles and the loading line that the account sections share.

import { useI18n } from '../i18n';

export const dangerButton = 'rounded-lg border border-(--priority-high) px-3 py-1.5 text-sm text-(--priority-high) disabled:opacity-60';
export const primaryButton = 'rounded-lg bg-(--accent) px-3 py-1.5 text-sm text-(--on-accent) disabled:opacity-60';
export const quietButton = 'rounded-lg px-3 py-1.5 text-sm text-(--text-secondary) hover:bg-(--surface-hover) disabled:opacity-60';
export const field = 'w-full rounded-lg border border-(--border-strong) bg-(--surface) px-3 py-2 text-sm text-(--text-primary)';

// ---- profile ----

/** The loading line of a list, or its failure with a retry button. */
export function LoadState(props: { status: 'loading' | 'error'; loadingLabel: string; onRetry: () => void }) {
  const { t } = useI18n();
  if (props.status === 'error') {
    return (
      <div className="flex items-center gap-3 text-sm">
        <p role="alert" className="text-(--priority-high)">{t('settings.security.partialFailure')}</p>
        <button type="button" className={quietButton} onClick={props.onRetry}>
          {t('settings.security.retry')}
        </button>
      </div>
    );
  }
  return (
    <div aria-busy="true" aria-label={props.loadingLabel} className="flex flex-col gap-2">
      <div className="h-12 animate-pulse rounded-lg bg-(--surface-subtle)" />
      <div className="h-12 animate-pulse rounded-lg bg-(--surface-subtle)" />
    </div>
  );
}
