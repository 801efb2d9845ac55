import { motion, useReducedMotion } from 'framer-motion';
import { Bell, Check, Clock, ExternalLink, X } from 'lucide-react';
import { useI18n } from '../../i18n';
import { formatReminderTiming } from '../reminderSchedule';
import type { ReminderCardPayload, ReminderTiming } from '../shellBridge';

export interface ReminderCardProps {
  card: ReminderCardPayload;
  /** Cards waiting beyond the visible ones. */
  overflow: number;
  onOpen(): void;
  onComplete(): void;
  onSnooze(): void;
  onClose(): void;
}

const ease = [0.22, 1, 0.36, 1] as const;

/** The card's time: its timing, else a timed start at its instant (now when it has none). */
function cardTiming(card: ReminderCardPayload): ReminderTiming {
  if (card.timing) return card.timing;
  const due = card.dueAt ? Date.parse(card.dueAt) : Number.NaN;
  const at = Number.isFinite(due) ? due : Date.now();
  return { startAt: new Date(at).toISOString(), endAt: null, isAllDay: false, timezone: null };
}

export function ReminderCard({ card, overflow, onOpen, onComplete, onSnooze, onClose }: ReminderCardProps) {
  const { t } = useI18n();
  const reduced = useReducedMotion();
  const body = card.body.trim() ? card.body : '';
  return (
    <motion.section
      role="alertdialog"
      aria-label={t('views.reminder.taskTitle', { title: card.title })}
      layout={!reduced}
      initial={reduced ? false : { opacity: 0, y: 28, scale: 0.98 }}
      animate={{ opacity: 1, y: 0, scale: 1 }}
      exit={reduced ? { opacity: 0, transition: { duration: 0 } } : { opacity: 0, y: 20, scale: 0.98 }}
      transition={{ duration: 0.22, ease }}
      className="reminder-card-shadow w-full rounded-[16px] border border-slate-200 bg-white p-4 text-[#16171a] dark:border-slate-700 dark:bg-[#1E222B] dark:text-slate-100"
    >
      <div className="flex items-center gap-2">
        <span className="grid size-6 shrink-0 place-items-center rounded-md bg-accent text-on-accent">
          <Bell size={14} aria-hidden="true" />
        </span>
        <span className="min-w-0 flex-1 truncate text-[12px] font-medium text-slate-500 dark:text-slate-400">
          {formatReminderTiming(cardTiming(card))}
        </span>
        <button
          type="button"
          title={t('views.reminder.openTask')}
          aria-label={t('views.reminder.openTask')}
          onClick={onOpen}
          className="grid size-7 place-items-center rounded-md text-slate-500 hover:bg-slate-100 dark:hover:bg-slate-700"
        >
          <ExternalLink size={15} aria-hidden="true" />
        </button>
        <button
          type="button"
          title={t('views.common.close')}
          aria-label={t('views.reminder.closeReminder')}
          onClick={onClose}
          className="grid size-7 place-items-center rounded-md text-slate-500 hover:bg-slate-100 dark:hover:bg-slate-700"
        >
          <X size={15} aria-hidden="true" />
        </button>
      </div>
      <button type="button" onClick={onOpen} className="mt-2 block w-full text-left">
        <span className="block break-words text-[16px] font-semibold leading-snug">{card.title}</span>
        {body && (
          <span className="mt-1 line-clamp-2 block whitespace-pre-line text-[13px] text-slate-600 dark:text-slate-300">{body}</span>
        )}
      </button>
      {overflow > 0 && (
        <p className="mt-2 text-[12px] text-slate-500 dark:text-slate-400">
          {t(overflow === 1 ? 'views.reminder.oneQueued' : 'views.reminder.queued', { count: overflow })}
        </p>
      )}
      <div className="mt-3 grid grid-cols-2 gap-2">
        <button
          type="button"
          onClick={onComplete}
          className="flex items-center justify-center gap-1.5 rounded-lg bg-accent px-3 py-2 text-[13px] font-medium text-on-accent hover:bg-accent-hover"
        >
          <Check size={15} aria-hidden="true" />
          {t('views.common.done')}
        </button>
        <button
          type="button"
          onClick={onSnooze}
          className="flex items-center justify-center gap-1.5 rounded-lg border border-slate-300 px-3 py-2 text-[13px] font-medium hover:bg-slate-50 dark:border-slate-600 dark:hover:bg-slate-700"
        >
          <Clock size={15} aria-hidden="true" />
          {t('views.reminder.snooze')}
        </button>
      </div>
    </motion.section>
  );
}
