// The date, time and reminder rows; each opens the date and time picker in its mode.

import { Bell, Calendar, Clock } from 'lucide-react';
import type { ReactNode } from 'react';
import { useI18n } from '../../../i18n';
import { dayKeyToDate } from '../../../domain/dayKeys';
import { lunarDateLabel } from '../../../domain/lunar';
import type { TaskView } from '../../../domain/taskRules';
import { describeReminderOffsets, emptyTimingDraft, taskTimingLabels, type TaskTimingDraft } from '../../../domain/taskTiming';

function TimingRow({ icon, label, value, sub, testId, onClick }: { icon: ReactNode; label: string; value: string; sub?: string; testId?: string; onClick(): void }) {
  const { t } = useI18n();
  return (
    <button
      type="button"
      onClick={onClick}
      aria-label={`${label}: ${value}. ${t('tasks.change')}`}
      className="flex w-full items-center gap-3 rounded-xl px-2 py-2 text-left text-sm hover:bg-[var(--surface-hover)]"
    >
      <span className="text-[var(--text-muted)]">{icon}</span>
      <span className="w-16 shrink-0 text-[var(--text-secondary)]">{label}</span>
      <span className="flex min-w-0 flex-1 flex-col">
        <span data-testid={testId} className="break-words text-[var(--text-primary)]">{value}</span>
        {sub ? <span className="text-xs text-[var(--text-muted)]">{sub}</span> : null}
      </span>
      <span className="shrink-0 text-xs text-[var(--accent)]">{t('tasks.change')}</span>
    </button>
  );
}

export function TimingRows({
  task,
  schedule,
  block,
  onOpenPicker,
  className,
}: {
  task: TaskView;
  schedule: TaskTimingDraft;
  block: TaskTimingDraft | null;
  onOpenPicker(mode: 'due' | 'block'): void;
  className: string;
}) {
  const { t } = useI18n();
  const labels = taskTimingLabels(task, block ?? emptyTimingDraft);
  const day = dayKeyToDate(task.dueDate);
  const reminderSource = block ?? schedule;
  return (
    <div className={className}>
      <TimingRow
        icon={<Calendar aria-hidden="true" size={16} />}
        label={t('tasks.date')}
        value={labels.dateLabel}
        sub={day ? lunarDateLabel(day) : undefined}
        testId="task-detail-date"
        onClick={() => onOpenPicker('due')}
      />
      <TimingRow icon={<Clock aria-hidden="true" size={16} />} label={t('tasks.time')} value={labels.timeLabel} onClick={() => onOpenPicker('block')} />
      <TimingRow
        icon={<Bell aria-hidden="true" size={16} />}
        label={t('tasks.drawerReminder')}
        value={describeReminderOffsets(reminderSource.reminderOffsets)}
        onClick={() => onOpenPicker(block?.date ? 'block' : 'due')}
      />
    </div>
  );
}
