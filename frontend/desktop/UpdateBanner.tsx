// The update card at the bottom right of the main window: a newer desktop release that the
// planner server reports, with download, later and close.

import { X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useI18n } from '../i18n';
import { checkAppUpdateOnce, dismissUpdate, withoutV, type AppRelease } from './appRelease';
import { openReleaseDownload } from './trustedRelease';

export const updateNoticeMs = 4200;

export function AppUpdateBanner({ release, onClose }: { release: AppRelease; onClose: () => void }) {
  const { t } = useI18n();
  const [busy, setBusy] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const noticeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(noticeTimer.current), []);

  const dismiss = () => {
    dismissUpdate(release.version);
    onClose();
  };

  const download = async () => {
    setBusy(true);
    try {
      const outcome = await openReleaseDownload(release);
      setNotice(outcome.message);
      clearTimeout(noticeTimer.current);
      noticeTimer.current = setTimeout(() => setNotice(null), updateNoticeMs);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div
      role="dialog"
      aria-label={t('app.update.available')}
      className="fixed right-4 bottom-20 z-50 flex w-[min(22rem,calc(100vw-2rem))] flex-col gap-2 md:bottom-5"
    >
      {notice && (
        <p
          role="status"
          className="rounded-[var(--radius-control)] bg-[var(--text-primary)] px-3 py-2 text-13 text-[var(--canvas)] shadow-md"
        >
          {notice}
        </p>
      )}
      <div className="rounded-[var(--radius-card)] border border-[var(--border-hairline)] bg-[var(--surface)] p-4 text-[var(--text-primary)] shadow-[var(--card-shadow)]">
        <div className="flex items-start gap-2">
          <h2 className="flex-1 text-14 font-semibold">
            {t('app.update.availableVersion', { version: withoutV(release.version) })}
          </h2>
          <button
            type="button"
            aria-label={t('app.close')}
            onClick={dismiss}
            className="rounded-[var(--radius-control)] p-1 text-[var(--text-muted)] hover:bg-[var(--surface-hover)]"
          >
            <X size={16} aria-hidden="true" />
          </button>
        </div>
        {release.notes && (
          <p className="mt-1 line-clamp-4 whitespace-pre-line text-13 text-[var(--text-secondary)]">{release.notes}</p>
        )}
        <div className="mt-3 flex justify-end gap-2">
          <button
            type="button"
            onClick={dismiss}
            className="rounded-[var(--radius-control)] px-3 py-1.5 text-13 text-[var(--text-secondary)] hover:bg-[var(--surface-hover)]"
          >
            {t('app.update.later')}
          </button>
          <button
            type="button"
            onClick={() => void download()}
            disabled={busy}
            className="rounded-[var(--radius-control)] bg-[var(--accent)] px-3 py-1.5 text-13 font-medium text-[var(--on-accent)] hover:bg-[var(--accent-hover)] disabled:opacity-60"
          >
            {busy ? t('app.update.installing') : t('app.update.download')}
          </button>
        </div>
      </div>
    </div>
  );
}

/** Runs the page's one update check when first mounted and shows the card for its release. */
export function UpdateBanner() {
  const [release, setRelease] = useState<AppRelease | null>(null);
  useEffect(() => {
    // The page marks when its one check has been answered and decided, shown or not, so that an
    // observer can tell "no card" from "not yet".
    void checkAppUpdateOnce(setRelease).finally(() => {
      document.documentElement.dataset.updateChecked = 'true';
    });
  }, []);
  if (!release) return null;
  return <AppUpdateBanner release={release} onClose={() => setRelease(null)} />;
}

export default UpdateBanner;
