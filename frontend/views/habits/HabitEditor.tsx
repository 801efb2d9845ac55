// The sheet in which a habit is created or edited: name, colour, schedule, goal per day, start
// date, duration, group, reminder and whether it shows in Today.

import { ChevronDown, Minus, Plus, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { localDateKey, weekdayName } from '../../domain/dayKeys';
import {
  DEFAULT_HABIT_CATEGORY,
  DEFAULT_HABIT_COLOR,
  defaultHabitSchedule,
  describeHabitSchedule,
  habitDurationLabel,
  habitDurationOptions,
  habitSections,
  MAX_HABIT_TARGET,
  type HabitSchedule,
  type HabitView,
} from '../../domain/habits';
import { useI18n } from '../../i18n';
import { useKeyboardInset } from '../common/useKeyboardInset';
import { ColorPicker } from '../overlays/ColorPicker';
import { SheetDialog } from '../overlays/SheetDialog';
import type { HabitForm } from '../workspace/workspaceActions';
import { chooseScheduleKind, scheduleKind, selectedWeekdays, toggleWeekday, type ScheduleKind } from './habitViews';

export function NumberStepper(props: { value: number; minimum: number; maximum: number; label: string; onChange: (value: number) => void }) {
  const { t } = useI18n();
  return (
    <span className="inline-flex items-center gap-2">
      <button type="button" aria-label={t('views.habits.decrease', { label: props.label })} disabled={props.value <= props.minimum} onClick={() => props.onChange(props.value - 1)} className="rounded-full border border-(--border-hairline) p-1 disabled:opacity-40">
        <Minus size={14} aria-hidden="true" />
      </button>
      <span className="min-w-6 text-center tabular-nums">{props.value}</span>
      <button type="button" aria-label={t('views.habits.increase', { label: props.label })} disabled={props.value >= props.maximum} onClick={() => props.onChange(props.value + 1)} className="rounded-full border border-(--border-hairline) p-1 disabled:opacity-40">
        <Plus size={14} aria-hidden="true" />
      </button>
    </span>
  );
}

export function HabitScheduleField({ schedule, onChange }: { schedule: HabitSchedule; onChange: (schedule: HabitSchedule) => void }) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  const kind = scheduleKind(schedule.type);
  const kinds: [ScheduleKind, 'views.habits.byDay' | 'views.habits.byWeek' | 'views.habits.byInterval'][] = [
    ['day', 'views.habits.byDay'],
    ['week', 'views.habits.byWeek'],
    ['interval', 'views.habits.byInterval'],
  ];
  const selected = selectedWeekdays(schedule);
  return (
    <div className="relative">
      <button type="button" onClick={() => setOpen(true)} className="flex items-center gap-1 rounded-(--radius-control) border border-(--border-hairline) px-3 py-1.5 text-sm">
        {describeHabitSchedule(schedule, 1)}
        <ChevronDown size={14} aria-hidden="true" />
      </button>
      {open ? (
        <>
          <div className="fixed inset-0 z-40" onClick={() => setOpen(false)} aria-hidden="true" />
          <div role="dialog" aria-label={t('views.habits.repeatFrequency')} className="absolute z-50 mt-1 flex w-[320px] flex-col gap-3 rounded-(--radius-card) border border-(--border-hairline) bg-(--surface) p-3 shadow-[var(--card-shadow)]">
            <div className="flex gap-1">
              {kinds.map(([value, key]) => (
                <button key={value} type="button" aria-pressed={kind === value} onClick={() => onChange(chooseScheduleKind(schedule, value))} className="flex-1 rounded-(--radius-control) py-1 text-sm aria-pressed:bg-(--accent) aria-pressed:text-(--on-accent)">
                  {t(key)}
                </button>
              ))}
            </div>
            {kind === 'day' ? (
              <div className="flex justify-between">
                {[1, 2, 3, 4, 5, 6, 7].map((day) => (
                  <button key={day} type="button" aria-label={weekdayName(day, 'long')} aria-pressed={selected.includes(day)} onClick={() => onChange(toggleWeekday(schedule, day))} className="h-8 w-8 rounded-full border border-(--border-hairline) text-xs aria-pressed:bg-(--accent) aria-pressed:text-(--on-accent)">
                    {weekdayName(day, 'short')}
                  </button>
                ))}
              </div>
            ) : kind === 'week' ? (
              <div className="flex items-center justify-between text-sm">
                <span>{schedule.weeklyDays === 1 ? t('views.habits.oneDayEachWeek', { count: 1 }) : t('views.habits.daysEachWeek', { count: schedule.weeklyDays })}</span>
                <NumberStepper value={schedule.weeklyDays} minimum={1} maximum={6} label={t('views.habits.daysPerWeek')} onChange={(weeklyDays) => onChange({ ...schedule, weeklyDays })} />
              </div>
            ) : (
              <div className="flex items-center justify-between text-sm">
                <span>{t('views.habits.eachInterval', { count: schedule.intervalDays })}</span>
                <NumberStepper value={schedule.intervalDays} minimum={2} maximum={30} label={t('views.habits.intervalDays')} onChange={(intervalDays) => onChange({ ...schedule, intervalDays })} />
              </div>
            )}
          </div>
        </>
      ) : null}
    </div>
  );
}

export function HabitEditor(props: { habit: HabitView | null; title: string; onSubmit: (form: HabitForm) => Promise<unknown>; onCancel: () => void }) {
  const { t } = useI18n();
  const { habit } = props;
  const [name, setName] = useState(habit?.name ?? '');
  const [schedule, setSchedule] = useState<HabitSchedule>(() => {
    const base = habit?.schedule ?? defaultHabitSchedule();
    return base.startDate ? base : { ...base, startDate: localDateKey(new Date()) };
  });
  const [target, setTarget] = useState(habit?.targetCount ?? 1);
  const [reminderOn, setReminderOn] = useState(Boolean(habit?.reminderTime));
  const [reminderTime, setReminderTime] = useState(habit?.reminderTime?.slice(0, 5) ?? '');
  const [color, setColor] = useState(habit?.color ?? DEFAULT_HABIT_COLOR);
  const [error, setError] = useState('');
  const [submitting, setSubmitting] = useState(false);
  const nameField = useRef<HTMLInputElement>(null);
  const colorSection = useRef<HTMLDivElement>(null);
  // Above an on-screen keyboard the form keeps its inset plus 20 px free and fits what is left.
  const keyboard = useKeyboardInset();
  useEffect(() => {
    if (habit) return undefined;
    const timer = setTimeout(() => nameField.current?.focus(), 120);
    return () => clearTimeout(timer);
  }, [habit]);

  const submit = async (): Promise<void> => {
    if (!name.trim() || submitting) return;
    if (schedule.type === 'custom_days' && schedule.days.length === 0) {
      setError(t('views.habits.pickWeekday'));
      return;
    }
    setError('');
    setSubmitting(true);
    try {
      await props.onSubmit({
        ...(habit ? { id: habit.id } : {}),
        name: name.trim(),
        category: habit?.category ?? DEFAULT_HABIT_CATEGORY,
        color,
        targetCount: target,
        reminderTime: reminderOn && reminderTime ? reminderTime : null,
        schedule,
      });
      props.onCancel();
    } catch (caught) {
      setError(caught instanceof Error && caught.message ? caught.message : t('views.habits.saveFailed'));
    } finally {
      setSubmitting(false);
    }
  };

  const row = 'flex flex-col gap-1.5 text-sm';
  return (
    <form
      className="flex flex-col gap-4 overflow-y-auto p-4"
      data-testid="habit-editor"
      style={{ paddingBottom: keyboard.keyboardInset + 20, maxHeight: keyboard.availableHeight ?? undefined }}
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <h2 className="text-lg font-semibold">{props.title}</h2>
      <div className="flex items-center gap-2">
        <button type="button" aria-label={t('views.habits.pickColor')} onClick={() => colorSection.current?.scrollIntoView({ block: 'nearest' })} className="h-6 w-6 shrink-0 rounded-full" style={{ backgroundColor: color }} />
        <input ref={nameField} value={name} onChange={(event) => setName(event.target.value)} aria-label={t('views.habits.name')} placeholder={t('views.habits.namePlaceholder')} className="min-w-0 flex-1 rounded-(--radius-control) border border-(--border-hairline) bg-transparent px-2 py-1.5" />
        <button type="button" aria-label={t('views.common.close')} onClick={props.onCancel} className="rounded-full p-1 hover:bg-(--surface-hover)">
          <X size={16} aria-hidden="true" />
        </button>
      </div>
      <div className={row}>
        <span>{t('views.habits.frequency')}</span>
        <HabitScheduleField schedule={schedule} onChange={setSchedule} />
      </div>
      <div className={row}>
        <span>{t('views.habits.target')}</span>
        <div className="flex flex-wrap gap-2">
          <button type="button" aria-pressed={target === 1} onClick={() => setTarget(1)} className="rounded-full border border-(--border-hairline) px-3 py-1 aria-pressed:bg-(--accent) aria-pressed:text-(--on-accent)">
            {t('views.habits.onceDaily')}
          </button>
          <button type="button" aria-pressed={target > 1} onClick={() => setTarget((value) => Math.max(2, value))} className="rounded-full border border-(--border-hairline) px-3 py-1 aria-pressed:bg-(--accent) aria-pressed:text-(--on-accent)">
            {t('views.habits.multipleDaily')}
          </button>
        </div>
        {target > 1 ? (
          <div className="flex items-center justify-between">
            <span>{t('views.habits.dailyCount')}</span>
            <NumberStepper value={target} minimum={2} maximum={MAX_HABIT_TARGET} label={t('views.habits.dailyCount')} onChange={setTarget} />
          </div>
        ) : null}
      </div>
      <label className={row}>
        {t('views.habits.startDate')}
        <input type="date" value={schedule.startDate} onChange={(event) => setSchedule({ ...schedule, startDate: event.target.value })} className="rounded-(--radius-control) border border-(--border-hairline) bg-transparent px-2 py-1" />
      </label>
      <label className={row}>
        {t('views.habits.duration')}
        {/* Drawn by the page, not the toolkit: WebKitGTK paints a native select in the light
            theme of GTK, white text on white in the dark theme. */}
        <span className="relative flex">
          <select value={schedule.durationDays} onChange={(event) => setSchedule({ ...schedule, durationDays: Number(event.target.value) })} className="w-full appearance-none rounded-(--radius-control) border border-(--border-hairline) bg-(--surface) py-1 pr-8 pl-2 text-(--text-primary)">
            {habitDurationOptions.map((days) => (
              <option key={days} value={days}>
                {habitDurationLabel(days)}
              </option>
            ))}
          </select>
          <ChevronDown aria-hidden="true" size={14} className="pointer-events-none absolute top-1/2 right-2.5 -translate-y-1/2 text-(--text-secondary)" />
        </span>
      </label>
      <div className={row}>
        <span>{t('views.habits.group')}</span>
        <div className="flex flex-wrap gap-2" data-testid="habit-group">
          {habitSections.map((section) => (
            <button key={section.word} type="button" aria-pressed={schedule.section === section.word} onClick={() => setSchedule({ ...schedule, section: section.word })} className="rounded-full border border-(--border-hairline) px-3 py-1 aria-pressed:bg-(--accent) aria-pressed:text-(--on-accent)">
              {t(section.key)}
            </button>
          ))}
        </div>
      </div>
      <div ref={colorSection} className={row}>
        <span>{t('views.common.color')}</span>
        <ColorPicker value={color} onChange={setColor} label={t('views.habits.habitColor')} />
      </div>
      <div className={row}>
        <span>{t('views.habits.reminder')}</span>
        {reminderOn ? (
          <span className="flex items-center gap-2">
            <input type="time" aria-label={t('views.habits.reminderTime')} value={reminderTime} onChange={(event) => setReminderTime(event.target.value)} className="rounded-(--radius-control) border border-(--border-hairline) bg-transparent px-2 py-1" />
            <button
              type="button"
              onClick={() => {
                setReminderOn(false);
                setReminderTime('');
              }}
              className="rounded-full px-2 py-1 text-(--text-secondary) hover:bg-(--surface-hover)"
            >
              {t('views.habits.clearReminder')}
            </button>
          </span>
        ) : (
          <button
            type="button"
            onClick={() => {
              setReminderOn(true);
              setReminderTime((value) => value || '09:00');
            }}
            className="self-start rounded-full border border-(--border-hairline) px-3 py-1"
          >
            {t('views.habits.addReminder')}
          </button>
        )}
      </div>
      <label className="flex items-center justify-between text-sm">
        <span>{t('views.habits.showInToday')}</span>
        <input type="checkbox" role="switch" aria-label={t('views.habits.showInTodayLabel')} checked={schedule.showInToday} onChange={(event) => setSchedule({ ...schedule, showInToday: event.target.checked })} />
      </label>
      {error ? (
        <p role="alert" className="text-sm text-(--danger,#d64545)">
          {error}
        </p>
      ) : null}
      <div className="flex justify-end gap-2">
        <button type="button" onClick={props.onCancel} className="rounded-full border border-(--border-hairline) px-4 py-2">
          {t('views.common.cancel')}
        </button>
        <button type="submit" disabled={!name.trim() || submitting} className="rounded-full bg-(--accent) px-4 py-2 text-(--on-accent) disabled:opacity-50">
          {t(habit ? 'views.common.save' : 'views.habits.create')}
        </button>
      </div>
    </form>
  );
}

export function HabitEditorSheet(props: { open: boolean; habit: HabitView | null; onSubmit: (form: HabitForm) => Promise<unknown>; onDismiss: () => void }) {
  const { t } = useI18n();
  const title = t(props.habit ? 'views.habits.editHabit' : 'views.habits.newHabit');
  return (
    <SheetDialog open={props.open} onDismiss={props.onDismiss} title={title} placement="bottom" initialFocus={false}>
      {props.open ? <HabitEditor key={props.habit?.id ?? 'new'} habit={props.habit} title={title} onSubmit={props.onSubmit} onCancel={props.onDismiss} /> : null}
    </SheetDialog>
  );
}
