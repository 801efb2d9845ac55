// Today's habits on the tasks page: one check-in button per habit.

import { useI18n } from '../../i18n';
import type { HabitView } from '../../domain/habits';
import { COMPLETED_GREEN } from '../common/TaskCheckbox';
import { normalizeHex } from '../../theme/colors';

export function TodayHabits({ habits, onToggleHabit }: { habits: readonly HabitView[]; onToggleHabit?(habitId: string): void }) {
  const { t } = useI18n();
  return habits.map((habit) => {
    const color = normalizeHex(habit.color, COMPLETED_GREEN);
    return (
      <button
        key={habit.id}
        type="button"
        aria-label={`${t('tasks.checkInHabit')} ${habit.name}`}
        aria-pressed={habit.completedToday}
        onClick={() => onToggleHabit?.(habit.id)}
        className="flex items-center gap-3 rounded-xl px-4 py-2 text-left hover:bg-[var(--surface-hover)]"
      >
        <span
          aria-hidden="true"
          className="flex h-5 w-5 items-center justify-center rounded-full text-[11px] text-white"
          style={habit.completedToday ? { background: color } : { border: `1.75px solid ${color}` }}
        >
          {habit.completedToday ? '✓' : ''}
        </span>
        <span title={habit.name} className={`flex-1 truncate text-sm ${habit.completedToday ? 'text-[var(--text-muted)] line-through' : 'text-[var(--text-primary)]'}`}>
          {habit.name}
        </span>
        <span className="text-xs text-[var(--text-muted)]">{habit.note}</span>
      </button>
    );
  });
}
