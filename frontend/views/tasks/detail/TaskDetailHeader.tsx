// The detail's header: completion, state text, focus, abandon or restore, delete and close.

import { Ban, RotateCcw, Timer, Trash2, X } from 'lucide-react';
import { useI18n } from '../../../i18n';
import type { TaskView } from '../../../domain/taskRules';
import { TaskCheckbox } from '../../common/TaskCheckbox';
import type { TaskEdits } from './useTaskEdits';

const smallButton = 'rounded-lg p-1.5 text-[var(--text-secondary)] hover:bg-[var(--surface-hover)]';

export function TaskDetailHeader({
  task,
  edits,
  onClose,
  onDeleteTask,
  onStartFocusWithTask,
}: {
  task: TaskView;
  edits: TaskEdits;
  onClose(): void;
  onDeleteTask(id: string): Promise<unknown>;
  onStartFocusWithTask?(taskId: string): void;
}) {
  const { t } = useI18n();
  const { save } = edits;
  const abandoned = task.status === 'abandoned';
  return (
    <header className="flex items-center gap-2 px-4 py-3">
      <TaskCheckbox
        checked={task.completed}
        abandoned={abandoned}
        priority={task.priority}
        label={t(abandoned ? 'tasks.restoreTask' : task.completed ? 'tasks.markIncomplete' : 'tasks.markComplete')}
        onChange={() => void save(abandoned ? { status: 'todo' } : { completed: !task.completed })}
      />
      <span className="flex-1 text-sm text-[var(--text-secondary)]">
        {t(abandoned ? 'tasks.abandoned' : task.completed ? 'tasks.completed' : 'tasks.inProgress')}
      </span>
      {onStartFocusWithTask ? (
        <button type="button" aria-label={t('tasks.focus')} title={t('tasks.startPomodoro')} onClick={() => onStartFocusWithTask(task.id)} className={smallButton}>
          <Timer aria-hidden="true" size={17} />
        </button>
      ) : null}
      {abandoned ? (
        <button type="button" aria-label={t('tasks.restoreTask')} title={t('tasks.restoreTask')} onClick={() => void save({ status: 'todo' })} className={smallButton}>
          <RotateCcw aria-hidden="true" size={17} />
        </button>
      ) : (
        <button type="button" aria-label={t('tasks.abandon')} title={t('tasks.abandonTask')} onClick={() => void save({ status: 'abandoned' })} className={smallButton}>
          <Ban aria-hidden="true" size={17} />
        </button>
      )}
      <button
        type="button"
        aria-label={t('tasks.deleteTask')}
        onClick={() => {
          edits.setError('');
          onDeleteTask(task.id).then(onClose, edits.fail);
        }}
        className={smallButton}
      >
        <Trash2 aria-hidden="true" size={17} />
      </button>
      <button type="button" aria-label={t('tasks.closeDetails')} onClick={onClose} className={smallButton}>
        <X aria-hidden="true" size={17} />
      </button>
    </header>
  );
}
