// The server's announcements: one status line each, tinted by level; dismissible ones can be
// closed for the rest of the browser session.
import { useState } from 'react';
import { Info, TriangleAlert, Wrench, X } from 'lucide-react';
import { platform } from '../ground/platform';
import { useI18n } from '../i18n';
import type { Announcement } from '../data/announcements';

export const DISMISSED_ANNOUNCEMENTS_KEY = 'tovimar.announcements.dismissed';

function readDismissed(): string[] {
  try {
    const value: unknown = JSON.parse(platform().sessionStorage()?.getItem(DISMISSED_ANNOUNCEMENTS_KEY) ?? '[]');
    return Array.isArray(value) && value.every((v) => typeof v === 'string') ? value : [];
  } catch {
    return [];
  }
}

function writeDismissed(ids: string[]): void {
  try {
    platform().sessionStorage()?.setItem(DISMISSED_ANNOUNCEMENTS_KEY, JSON.stringify(ids));
  } catch {
    // kept for this view only
  }
}

const levels = {
  info: { Icon: Info, className: 'border-accent/30 bg-accent/8 text-accent' },
  warning: { Icon: TriangleAlert, className: 'border-[#C5A66A]/40 bg-[#C5A66A]/10 text-[#C5A66A]' },
  maintenance: { Icon: Wrench, className: 'border-priority-high/35 bg-priority-high/8 text-priority-high' },
} as const;

export function AnnouncementBanner({ announcements }: { announcements: readonly Announcement[] }) {
  const { t } = useI18n();
  const [dismissed, setDismissed] = useState<string[]>(readDismissed);
  const shown = announcements.filter((a) => !(a.dismissible === true && dismissed.includes(a.id)));
  if (shown.length === 0) return null;
  const dismiss = (id: string): void => {
    const next = [...dismissed, id];
    writeDismissed(next);
    setDismissed(next);
  };
  return (
    <div className="flex w-full flex-col gap-2">
      {shown.map((a) => {
        const level = Object.hasOwn(levels, a.level) ? levels[a.level as keyof typeof levels] : levels.info;
        const { Icon } = level;
        return (
          <div
            key={a.id}
            role="status"
            data-level={Object.hasOwn(levels, a.level) ? a.level : 'info'}
            className={`flex items-start gap-2 rounded-control border px-3 py-2 text-13 ${level.className}`}
          >
            <Icon aria-hidden className="mt-0.5 size-4 shrink-0" />
            <div className="min-w-0 flex-1 text-primary">
              <span className="font-semibold">{a.title}</span>
              {typeof a.message === 'string' && a.message !== '' && (
                <span className="ml-2 whitespace-pre-line text-secondary">{a.message}</span>
              )}
            </div>
            {a.dismissible === true && (
              <button
                type="button"
                aria-label={t('views.common.close')}
                onClick={() => dismiss(a.id)}
                className="rounded p-0.5 text-muted hover:bg-surface-hover hover:text-primary"
              >
                <X aria-hidden className="size-4" />
              </button>
            )}
          </div>
        );
      })}
    </div>
  );
}
