// The subtask checklist with its progress bar; every change writes the whole list.

import { Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useI18n } from '../../../i18n';
import type { TaskView } from '../../../domain/taskRules';
import { TaskCheckbox } from '../../common/TaskCheckbox';
import { isComposingKey } from '../../common/useTagSuggestions';
import type { TaskEdits } from './useTaskEdits';

export function SubtaskSection({ task, edits, className }: { task: TaskView; edits: TaskEdits; className: string }) {
  const { t } = useI18n();
  const { save } = edits;
  const [input, setInput] = useState('');
  const subtasks = task.subtasks;
  const completed = subtasks.filter((s) => s.completed).length;
  return (
    <div className={className}>
      <div className="mb-2 flex items-center gap-2">
        <h3 className="flex-1 text-xs font-semibold text-[var(--text-secondary)]">{t('tasks.subtaskChecklist')}</h3>
        {subtasks.length > 0 ? (
          <span className="text-xs text-[var(--text-muted)]">
            {completed}/{subtasks.length}
          </span>
        ) : null}
      </div>
      {subtasks.length > 0 ? (
        <div className="mb-2 h-1 overflow-hidden rounded-full bg-[var(--surface-inset)]">
          <div className="h-full rounded-full bg-[var(--sage)]" style={{ width: `${(completed / subtasks.length) * 100}%` }} />
        </div>
      ) : null}
      <ul className="flex flex-col">
        {subtasks.map((subtask) => (
          <li key={subtask.id} className="group flex items-center gap-2 rounded-lg px-1 py-1 hover:bg-[var(--surface-hover)]">
            <TaskCheckbox
              size="sm"
              checked={subtask.completed}
              priority="none"
              label={t('tasks.namedSubtask', { title: subtask.title })}
              onChange={() => void save({ subtasks: subtasks.map((s) => (s.id === subtask.id ? { ...s, completed: !s.completed } : s)) })}
            />
            <span className={`flex-1 text-sm ${subtask.completed ? 'text-[var(--text-muted)] line-through' : ''}`}>{subtask.title}</span>
            <button
              type="button"
              aria-label={t('tasks.deleteSubtask')}
              onClick={() => void save({ subtasks: subtasks.filter((s) => s.id !== subtask.id) })}
              className="rounded p-1 text-[var(--text-muted)] opacity-0 group-hover:opacity-100 focus:opacity-100"
            >
              <Trash2 aria-hidden="true" size={14} />
            </button>
          </li>
        ))}
      </ul>
      <form
        className="mt-1 flex gap-2"
        onSubmit={(event) => {
          event.preventDefault();
          const text = input.trim();
          if (!text) return;
          void save({ subtasks: [...subtasks, { id: crypto.randomUUID(), title: text, completed: false }] }).then((ok) => {
            if (ok) setInput('');
          });
        }}
      >
        <input
          value={input}
          onChange={(event) => setInput(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && isComposingKey(event)) event.preventDefault();
          }}
          aria-label={t('tasks.addSubtaskPlaceholder')}
          placeholder={t('tasks.addSubtaskPlaceholder')}
          className="min-w-0 flex-1 rounded-lg bg-[var(--surface-inset)] px-2 py-1.5 text-sm outline-none"
        />
        {input.trim() ? (
          <button type="submit" className="rounded-lg bg-[var(--accent)] px-3 text-sm text-[var(--on-accent)]">
            {t('tasks.add')}
          </button>
        ) : null}
      </form>
    </div>
  );
}
