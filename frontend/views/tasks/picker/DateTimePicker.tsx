// The date and time picker: a month calendar with time, reminder and repeat rows, or the time
// editor. It edits a copy of the draft and hands back the confirmed one.

import { AnimatePresence, motion, useReducedMotion } from 'framer-motion';
import { Bell, ChevronLeft, ChevronRight, Clock, Repeat, X } from 'lucide-react';
import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { formatDate, formatMonthYear, useI18n } from '../../../i18n';
import { dayKeyToDate, daysInMonth, fixedDateHolidayLabel, localDateKey, todayKey, weekdayName } from '../../../domain/dayKeys';
import { lunarDayLabel } from '../../../domain/lunar';
import { describeRepeatRule, isRepeatOptionSelected, repeatOptions } from '../../../domain/repeatRules';
import {
  decodeReminderOffsets,
  emptyTimingDraft,
  encodeReminderOffsets,
  reminderEditorSummary,
  reminderOptions,
  toggleEndReminder,
  togglePersistentReminder,
  toggleReminderMinutes,
  type TaskTimingDraft,
} from '../../../domain/taskTiming';
import { allDay, chooseDay, initialTimePair, withTimePair, type TimePair } from './pickerRules';
import { TimePicker } from './TimePicker';

export interface DateTimePickerProps {
  value: TaskTimingDraft;
  onChange(draft: TaskTimingDraft): void;
  onDismiss(): void;
  title?: string;
}

function ChipButton({ pressed, disabled, onClick, children }: { pressed: boolean; disabled?: boolean; onClick(): void; children: ReactNode }) {
  return (
    <button
      type="button"
      aria-pressed={pressed}
      disabled={disabled}
      onClick={onClick}
      className={`rounded-full border px-2.5 py-1 text-xs transition-colors disabled:opacity-40 ${
        pressed
          ? 'border-[var(--accent)] bg-[var(--accent-soft)] text-[var(--accent)]'
          : 'border-[var(--border-hairline)] text-[var(--text-secondary)] hover:bg-[var(--surface-hover)]'
      }`}
    >
      {children}
    </button>
  );
}

function Row({ icon, label, value, expanded, onClick }: { icon: ReactNode; label: string; value: string; expanded?: boolean; onClick(): void }) {
  return (
    <button
      type="button"
      aria-expanded={expanded}
      onClick={onClick}
      className="flex w-full items-center gap-3 rounded-xl px-3 py-2.5 text-left text-sm hover:bg-[var(--surface-hover)]"
    >
      <span className="text-[var(--text-muted)]">{icon}</span>
      <span className="flex-1 text-[var(--text-primary)]">{label}</span>
      <span className="truncate text-[var(--text-secondary)]">{value}</span>
    </button>
  );
}

function monthStart(key: string): Date {
  const day = dayKeyToDate(key) ?? new Date();
  return new Date(day.getFullYear(), day.getMonth(), 1, 12);
}

export function DateTimePicker({ value, onChange, onDismiss, title }: DateTimePickerProps) {
  const { t } = useI18n();
  const reduced = useReducedMotion();
  const [today] = useState(todayKey);
  const [draft, setDraft] = useState<TaskTimingDraft>(() => ({ ...value, date: value.date || today }));
  const [month, setMonth] = useState(() => monthStart(value.date || today));
  const [timeEdit, setTimeEdit] = useState<TimePair | null>(null);
  const [expanded, setExpanded] = useState<'reminder' | 'repeat' | null>(null);

  const confirm = (): void => {
    onChange(timeEdit ? withTimePair(draft, timeEdit, today) : draft);
    onDismiss();
  };
  const reminders = decodeReminderOffsets(draft.reminderOffsets);
  const reminderCount = reminders.offsets.length + (reminders.atEnd ? 1 : 0);
  const setOffsets = (offsets: number[]): void => setDraft((d) => ({ ...d, reminderOffsets: offsets }));

  const year = month.getFullYear();
  const monthIndex = month.getMonth();
  const blanks = month.getDay();
  const count = daysInMonth(year, monthIndex + 1);
  const cells: (Date | null)[] = [
    ...Array.from({ length: blanks }, () => null),
    ...Array.from({ length: count }, (_, i) => new Date(year, monthIndex, i + 1, 12)),
  ];
  while (cells.length % 7 !== 0) cells.push(null);
  const times = [draft.startTime, draft.endTime].filter(Boolean).join(' – ');
  const motionProps = reduced
    ? {}
    : { initial: { opacity: 0, y: 4 }, animate: { opacity: 1, y: 0 }, exit: { opacity: 0, y: -4 }, transition: { duration: 0.15 } };

  return (
    <div className="flex max-h-full flex-col">
      <header className="flex items-center gap-2 border-b border-[var(--border-hairline)] px-3 py-2">
        <button type="button" aria-label={t('tasks.close')} onClick={onDismiss} className="rounded-lg p-1.5 hover:bg-[var(--surface-hover)]">
          <X aria-hidden="true" size={18} />
        </button>
        <h2 className="flex-1 text-center text-sm font-semibold text-[var(--text-primary)]" data-picker-title>
          {title ?? t('tasks.dateTimeRange')}
        </h2>
        <button
          type="button"
          onClick={confirm}
          className="rounded-lg bg-[var(--accent)] px-3 py-1.5 text-sm font-medium text-[var(--on-accent)]"
        >
          {t('tasks.confirmDateTime')}
        </button>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto p-3">
        <AnimatePresence mode="wait" initial={false}>
          {timeEdit ? (
            <motion.div key="time" {...motionProps}>
              <TimePicker
                date={draft.date || today}
                endDate={draft.endDate}
                value={timeEdit}
                onChange={setTimeEdit}
                onDismiss={() => setTimeEdit(null)}
                onSave={(pair) => {
                  setDraft((d) => withTimePair(d, pair, today));
                  setTimeEdit(null);
                }}
                onAllDay={() => {
                  setDraft(allDay);
                  setTimeEdit(null);
                }}
              />
            </motion.div>
          ) : (
            <motion.div key="calendar" {...motionProps} className="flex flex-col gap-2">
              <div className="flex items-center justify-between px-1">
                <button
                  type="button"
                  aria-label={t('calendar.previousMonth')}
                  onClick={() => setMonth(new Date(year, monthIndex - 1, 1, 12))}
                  className="rounded-lg p-1.5 hover:bg-[var(--surface-hover)]"
                >
                  <ChevronLeft aria-hidden="true" size={18} />
                </button>
                <span className="text-sm font-semibold text-[var(--text-primary)]">{formatMonthYear(month)}</span>
                <button
                  type="button"
                  aria-label={t('calendar.nextMonth')}
                  onClick={() => setMonth(new Date(year, monthIndex + 1, 1, 12))}
                  className="rounded-lg p-1.5 hover:bg-[var(--surface-hover)]"
                >
                  <ChevronRight aria-hidden="true" size={18} />
                </button>
              </div>
              <div role="grid" className="grid grid-cols-7 gap-y-1 text-center">
                {[7, 1, 2, 3, 4, 5, 6].map((n) => (
                  <span key={n} role="columnheader" className="text-[11px] text-[var(--text-muted)]">
                    {weekdayName(n, 'short')}
                  </span>
                ))}
                {cells.map((day, i) => {
                  if (!day) return <span key={`blank-${i}`} />;
                  const key = localDateKey(day);
                  const label = fixedDateHolidayLabel(day) || lunarDayLabel(day);
                  const selected = key === draft.date;
                  return (
                    <button
                      key={key}
                      type="button"
                      aria-label={`${formatDate(day, { dateStyle: 'long' })} ${label}`}
                      aria-pressed={selected}
                      onClick={() => setDraft((d) => chooseDay(d, key))}
                      className={`mx-auto flex h-10 w-10 flex-col items-center justify-center rounded-full leading-none ${
                        selected
                          ? 'bg-[var(--accent)] text-[var(--on-accent)]'
                          : key === today
                            ? 'text-[var(--accent)] hover:bg-[var(--surface-hover)]'
                            : 'text-[var(--text-primary)] hover:bg-[var(--surface-hover)]'
                      }`}
                    >
                      <span className="text-sm">{day.getDate()}</span>
                      <span className={`mt-0.5 text-[9px] ${selected ? 'opacity-90' : 'text-[var(--text-muted)]'}`}>{label}</span>
                    </button>
                  );
                })}
              </div>
              <div className="mt-1 flex flex-col">
                <Row
                  icon={<Clock aria-hidden="true" size={16} />}
                  label={t('calendar.time')}
                  value={times || t('calendar.allDay')}
                  onClick={() => setTimeEdit(initialTimePair(draft))}
                />
                <Row
                  icon={<Bell aria-hidden="true" size={16} />}
                  label={t('tasks.reminder')}
                  value={reminderEditorSummary(draft.reminderOffsets)}
                  expanded={expanded === 'reminder'}
                  onClick={() => setExpanded((e) => (e === 'reminder' ? null : 'reminder'))}
                />
                {expanded === 'reminder' ? (
                  <div className="flex flex-wrap gap-1.5 px-3 pb-2">
                    <ChipButton pressed={reminders.atEnd} onClick={() => setOffsets(toggleEndReminder(draft.reminderOffsets))}>
                      {t('tasks.reminderEndOption')}
                    </ChipButton>
                    <ChipButton
                      pressed={reminders.persistent && reminderCount > 0}
                      disabled={reminderCount === 0}
                      onClick={() => setOffsets(togglePersistentReminder(draft.reminderOffsets))}
                    >
                      {t('tasks.persistentReminder')}
                    </ChipButton>
                    <ChipButton pressed={reminderCount === 0} onClick={() => setOffsets(encodeReminderOffsets({ offsets: [], atEnd: false, persistent: false }))}>
                      {t('tasks.noReminder')}
                    </ChipButton>
                    {reminderOptions.map((option) => (
                      <ChipButton
                        key={option.minutes}
                        pressed={reminders.offsets.includes(option.minutes)}
                        onClick={() => setOffsets(toggleReminderMinutes(draft.reminderOffsets, option.minutes))}
                      >
                        {t(option.key)}
                      </ChipButton>
                    ))}
                  </div>
                ) : null}
                <Row
                  icon={<Repeat aria-hidden="true" size={16} />}
                  label={t('repeat.label')}
                  value={describeRepeatRule(draft.rrule)}
                  expanded={expanded === 'repeat'}
                  onClick={() => setExpanded((e) => (e === 'repeat' ? null : 'repeat'))}
                />
                {expanded === 'repeat' ? (
                  <div className="flex flex-wrap gap-1.5 px-3 pb-2">
                    {repeatOptions.map((option) => (
                      <ChipButton
                        key={option.labelKey}
                        pressed={isRepeatOptionSelected(option, draft.rrule)}
                        onClick={() => setDraft((d) => ({ ...d, rrule: option.rule() }))}
                      >
                        <span>{t(option.labelKey)}</span>
                        {option.descriptionKey ? <span className="ml-1 text-[var(--text-muted)]">{t(option.descriptionKey)}</span> : null}
                      </ChipButton>
                    ))}
                  </div>
                ) : null}
              </div>
              <button
                type="button"
                onClick={() => {
                  onChange({ ...emptyTimingDraft, reminderOffsets: [] });
                  onDismiss();
                }}
                className="mt-1 self-center rounded-lg px-3 py-1.5 text-sm text-[var(--priority-high)] hover:bg-[var(--surface-hover)]"
              >
                {t('tasks.clear')}
              </button>
            </motion.div>
          )}
        </AnimatePresence>
      </div>
    </div>
  );
}

const focusableSelector =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export interface DateTimePickerDialogProps {
  open: boolean;
  value: TaskTimingDraft;
  onChange(draft: TaskTimingDraft): void;
  onDismiss(): void;
  title?: string;
}

/** The picker as a modal surface above the sheets: centred from 768 px, a bottom sheet below. */
export function DateTimePickerDialog({ open, value, onChange, onDismiss, title }: DateTimePickerDialogProps) {
  const { t } = useI18n();
  const reduced = useReducedMotion();
  const panel = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const [wide, setWide] = useState(() => typeof window === 'undefined' || window.innerWidth >= 768);
  useEffect(() => {
    if (!open) return undefined;
    const onResize = (): void => setWide(window.innerWidth >= 768);
    window.addEventListener('resize', onResize);
    const opener = document.activeElement as HTMLElement | null;
    const first = panel.current?.querySelector<HTMLElement>(focusableSelector);
    first?.focus();
    return () => {
      window.removeEventListener('resize', onResize);
      opener?.focus?.();
    };
  }, [open]);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>): void => {
    if (event.key === 'Escape' && !event.defaultPrevented) {
      event.preventDefault();
      event.stopPropagation();
      onDismiss();
      return;
    }
    if (event.key !== 'Tab' || !panel.current) return;
    const items = [...panel.current.querySelectorAll<HTMLElement>(focusableSelector)];
    if (items.length === 0) return;
    const first = items[0] as HTMLElement;
    const last = items[items.length - 1] as HTMLElement;
    if (event.shiftKey && document.activeElement === first) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  };

  if (typeof document === 'undefined') return null;
  return createPortal(
    <AnimatePresence>
      {open ? (
        <div className="fixed inset-0 z-[60]" data-sheet-dialog="60" onKeyDown={onKeyDown}>
          <motion.button
            type="button"
            tabIndex={-1}
            aria-label={t('tasks.closeDatePicker')}
            className="absolute inset-0 cursor-default bg-black/40"
            initial={reduced ? false : { opacity: 0 }}
            animate={{ opacity: 1 }}
            exit={{ opacity: 0 }}
            onClick={onDismiss}
          />
          <motion.div
            ref={panel}
            role="dialog"
            aria-modal="true"
            aria-labelledby={titleId}
            initial={reduced ? false : wide ? { opacity: 0, y: 12, scale: 0.97 } : { y: '100%' }}
            animate={wide ? { opacity: 1, y: 0, scale: 1 } : { y: 0 }}
            exit={reduced ? { opacity: 0 } : wide ? { opacity: 0, y: 12, scale: 0.97 } : { y: '100%' }}
            transition={reduced ? { duration: 0 } : { type: 'spring', stiffness: 420, damping: 32 }}
            className={`absolute flex flex-col overflow-hidden bg-[var(--surface)] text-[var(--text-primary)] shadow-2xl ${
              wide
                ? 'top-1/2 left-1/2 max-h-[86vh] w-[min(440px,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 rounded-2xl'
                : 'inset-x-0 bottom-0 mx-auto max-h-[92vh] w-full max-w-[480px] rounded-t-2xl'
            }`}
          >
            <span id={titleId} className="sr-only">
              {title ?? t('tasks.dateTimeRange')}
            </span>
            <DateTimePicker value={value} onChange={onChange} onDismiss={onDismiss} title={title} />
          </motion.div>
        </div>
      ) : null}
    </AnimatePresence>,
    document.body,
  );
}
