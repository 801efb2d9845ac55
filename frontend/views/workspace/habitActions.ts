// The habit actions, over the pure habit rules with the data layer's writes.

import * as habitRules from '../../domain/habits';
import { clockOf, type HabitForm, type WorkspaceDeps } from './workspaceDeps';

export function createHabitActions(deps: WorkspaceDeps) {
  const now = clockOf(deps);

  async function toggleHabitDate(habitId: string, dayKey: string): Promise<void> {
    const live = deps.live();
    await habitRules.toggleHabitDate(deps.writes, { habits: live.habits, checkins: live.checkins, habitId, dayKey, days: live.habitDays });
  }

  function saveHabit(form: HabitForm): Promise<string> {
    return habitRules.saveHabit(
      deps.writes,
      {
        id: form.id,
        name: form.name,
        category: form.category ? form.category.trim() : null,
        colorHex: form.color,
        targetCount: form.targetCount,
        reminderTime: form.reminderTime,
        schedule: form.schedule,
      },
      deps.live().habits,
    );
  }

  return {
    toggleHabitDate,
    saveHabit,
    setHabitArchived: (id: string, archived: boolean) => habitRules.setHabitArchived(deps.writes, id, archived, now()).then(() => undefined),
    removeHabit: (id: string) => habitRules.removeHabit(deps.writes, id).then(() => undefined),
  };
}
