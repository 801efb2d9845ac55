// The chooser of what a session is linked to: a task, a habit, or nothing; searchable, closed
// by a press outside it or Escape.

import { useRef, useState } from 'react';
import type { HabitView } from '../../domain/habits';
import type { TaskView } from '../../domain/taskRules';
import { useI18n } from '../../i18n';
import { useOutsidePress } from '../common/useOutsidePress';
import type { FocusTarget } from './focusTarget';
import { isHexColor } from '../../theme/colors';

export function TargetPicker(props: {
  tasks: readonly TaskView[];
  habits: readonly HabitView[];
  current: FocusTarget | null;
  onChoose: (target: FocusTarget | null) => void;
  onClose: () => void;
}) {
  const { t } = useI18n();
  const [tab, setTab] = useState<'task' | 'habit'>(props.current?.kind ?? 'task');
  const [query, setQuery] = useState('');
  const box = useRef<HTMLDivElement>(null);
  const { onClose } = props;
  useOutsidePress(box, onClose, true, 'pointerdown');
  const needle = query.trim().toLowerCase();
  const entries =
    tab === 'task'
      ? props.tasks.filter((task) => !task.completed && task.title.toLowerCase().includes(needle)).map((task) => ({ id: task.id, label: task.title, color: null as string | null }))
      : props.habits.filter((habit) => !habit.archived && habit.name.toLowerCase().includes(needle)).map((habit) => ({ id: habit.id, label: habit.name, color: habit.color }));
  return (
    <div
      ref={box}
      role="dialog"
      aria-label={t('views.focus.linkTarget')}
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.stopPropagation();
          onClose();
        }
      }}
      className="absolute top-full left-1/2 z-40 mt-2 w-[300px] -translate-x-1/2 rounded-(--radius-card) border border-(--border-hairline) bg-(--surface) p-2 shadow-[var(--card-shadow)]"
    >
      <div className="mb-2 flex gap-1" role="tablist">
        {(['task', 'habit'] as const).map((kind) => (
          <button key={kind} type="button" role="tab" aria-selected={tab === kind} onClick={() => setTab(kind)} className="flex-1 rounded-(--radius-control) py-1 text-sm aria-selected:bg-(--surface-hover)">
            {t(kind === 'task' ? 'views.nav.tasks' : 'views.nav.habits')}
          </button>
        ))}
      </div>
      <input
        autoFocus
        value={query}
        onChange={(event) => setQuery(event.target.value)}
        placeholder={t(tab === 'task' ? 'views.focus.searchTasks' : 'views.focus.searchHabits')}
        aria-label={t(tab === 'task' ? 'views.focus.searchTasks' : 'views.focus.searchHabits')}
        className="mb-2 w-full rounded-(--radius-control) border border-(--border-hairline) bg-transparent px-2 py-1 text-sm"
      />
      <ul className="max-h-[260px] overflow-y-auto" role="listbox">
        <li role="option" aria-selected={!props.current} onClick={() => props.onChoose(null)} className="cursor-pointer rounded px-2 py-1 text-sm hover:bg-(--surface-hover) aria-selected:font-semibold">
          {t('views.focus.unlinkedFocus')}
        </li>
        {entries.map((entry) => (
          <li
            key={entry.id}
            role="option"
            aria-selected={props.current?.kind === tab && props.current.id === entry.id}
            onClick={() => props.onChoose({ kind: tab, id: entry.id })}
            className="flex cursor-pointer items-center gap-2 rounded px-2 py-1 text-sm hover:bg-(--surface-hover) aria-selected:font-semibold"
          >
            {entry.color ? <span className="h-2 w-2 shrink-0 rounded-full" style={{ backgroundColor: isHexColor(entry.color) ? entry.color : undefined }} /> : null}
            <span className="truncate">{entry.label}</span>
          </li>
        ))}
        {entries.length === 0 ? <li className="px-2 py-1 text-sm text-(--text-secondary)">{t('views.focus.noMatches')}</li> : null}
      </ul>
    </div>
  );
}
