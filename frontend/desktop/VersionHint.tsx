// The version hint at the bottom left of the main window: upgrade the server, download a
// newer client, or note that the client is ahead of its server.

import { Check, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { platform } from '../ground/platform';
import { useI18n } from '../i18n';
import { openTrustedRelease } from './trustedRelease';
import { useVersionCheck } from './useVersionCheck';
import { VERSION_HINT_DISMISSED_KEY, versionHint } from './versionCheck';

export const copiedNoticeMs = 1800;

function storedDismissal(): string | null {
  try {
    return platform().localStorage()?.getItem(VERSION_HINT_DISMISSED_KEY) ?? null;
  } catch {
    return null;
  }
}

export function VersionHintBanner() {
  const { t } = useI18n();
  const { result } = useVersionCheck();
  const [closedId, setClosedId] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);
  const [linkFailed, setLinkFailed] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  const hint = result ? versionHint(result) : null;
  if (!hint || closedId === hint.id || storedDismissal() === hint.id) return null;

  const close = () => {
    try {
      platform().localStorage()?.setItem(VERSION_HINT_DISMISSED_KEY, hint.id);
    } catch {
      // storage unavailable: closed for this view only
    }
    setClosedId(hint.id);
  };

  const copy = async (command: string) => {
    try {
      await navigator.clipboard.writeText(command);
    } catch {
      return;
    }
    setCopied(true);
    clearTimeout(copiedTimer.current);
    copiedTimer.current = setTimeout(() => setCopied(false), copiedNoticeMs);
  };

  const open = async (url: string) => {
    setLinkFailed(!(await openTrustedRelease(url)));
  };

  const tone =
    hint.tone === 'warn'
      ? 'border-[var(--priority-medium)] bg-[var(--surface)]'
      : 'border-[var(--border-hairline)] bg-[var(--surface)]';

  return (
    <div
      role="status"
      aria-label={t('views.version.notice')}
      className={`fixed bottom-20 left-4 z-40 w-[min(26rem,calc(100vw-2rem))] rounded-[var(--radius-card)] border p-3 text-13 text-[var(--text-primary)] shadow-[var(--card-shadow)] md:bottom-5 ${tone}`}
    >
      <div className="flex items-start gap-2">
        <p className="flex-1">{hint.message}</p>
        <button
          type="button"
          aria-label={t('views.common.close')}
          onClick={close}
          className="rounded-[var(--radius-control)] p-1 text-[var(--text-muted)] hover:bg-[var(--surface-hover)]"
        >
          <X size={14} aria-hidden="true" />
        </button>
      </div>
      {(hint.copyCommand || hint.linkUrl) && (
        <div className="mt-2 flex flex-wrap items-center gap-2">
          {hint.copyCommand && (
            <button
              type="button"
              onClick={() => void copy(hint.copyCommand!)}
              className="rounded-[var(--radius-control)] border border-[var(--border-strong)] px-2.5 py-1 hover:bg-[var(--surface-hover)]"
            >
              {t('views.version.copyUpgrade')}
            </button>
          )}
          {copied && (
            <span className="flex items-center gap-1 text-[var(--sage)]">
              <Check size={14} aria-hidden="true" />
              {t('views.version.copied')}
            </span>
          )}
          {hint.linkUrl && hint.linkLabel && (
            <button
              type="button"
              onClick={() => void open(hint.linkUrl!)}
              className="rounded-[var(--radius-control)] px-2.5 py-1 text-[var(--accent)] hover:bg-[var(--accent-soft)]"
            >
              {hint.linkLabel}
            </button>
          )}
        </div>
      )}
      {linkFailed && <p className="mt-2 text-[var(--priority-high)]">{t('settings.updater.linkFailed')}</p>}
    </div>
  );
}

export { VersionHintBanner as VersionHint };
export default VersionHintBanner;
