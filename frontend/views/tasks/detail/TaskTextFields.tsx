// The title and the description, each saved when its field is left; "#" in the description
// suggests tags, and choosing one adds it to the task.

import { useState } from 'react';
import { useI18n } from '../../../i18n';
import type { TaskView } from '../../../domain/taskRules';
import type { TagItem } from '../../common/tagSuggestions';
import { useTagSuggestions } from '../../common/useTagSuggestions';
import type { TaskEdits } from './useTaskEdits';

export function TaskTextFields({ task, edits, availableTags }: { task: TaskView; edits: TaskEdits; availableTags: readonly TagItem[] }) {
  const { t } = useI18n();
  const { save } = edits;
  // Typed text, until it is saved; null shows the task's own.
  const [title, setTitle] = useState<string | null>(null);
  const [description, setDescription] = useState<string | null>(null);
  const abandoned = task.status === 'abandoned';

  const { ref: descriptionRef, bind: descriptionBind, popover: descriptionPopover } = useTagSuggestions({
    value: description ?? task.description,
    tags: availableTags,
    onValueChange: setDescription,
    onSelectTag: (name, text) => {
      setDescription(text);
      void edits.addTagLabel(name, { description: text });
    },
  });

  const saveTitle = async (): Promise<void> => {
    if (title === null) return;
    const trimmed = title.trim();
    if (!trimmed || trimmed === task.title) {
      setTitle(null);
      return;
    }
    if (await save({ title: trimmed })) setTitle(null);
  };
  const saveDescription = async (): Promise<void> => {
    if (description === null || description === task.description) {
      setDescription(null);
      return;
    }
    if (await save({ description })) setDescription(null);
  };

  return (
    <div className="px-4 pb-3">
      <textarea
        value={title ?? task.title}
        onChange={(event) => setTitle(event.target.value)}
        onBlur={() => void saveTitle()}
        rows={2}
        aria-label={t('tasks.taskTitle')}
        placeholder={t('tasks.titlePlaceholder')}
        className={`w-full resize-none bg-transparent text-lg font-semibold outline-none placeholder:text-[var(--text-muted)] ${
          task.completed || abandoned ? 'text-[var(--text-muted)] line-through' : ''
        }`}
      />
      <div className="relative">
        <textarea
          ref={descriptionRef as React.RefObject<HTMLTextAreaElement>}
          value={description ?? task.description}
          {...descriptionBind}
          onBlur={() => {
            descriptionBind.onBlur();
            void saveDescription();
          }}
          rows={3}
          aria-label={t('tasks.descriptionPlaceholder')}
          placeholder={t('tasks.descriptionPlaceholder')}
          className="w-full resize-none rounded-lg bg-[var(--surface-inset)] px-2 py-1.5 text-sm whitespace-pre-wrap outline-none placeholder:text-[var(--text-muted)]"
        />
        {descriptionPopover}
      </div>
    </div>
  );
}
