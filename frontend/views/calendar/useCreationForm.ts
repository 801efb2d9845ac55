// The state of the new-block form: the fields, the tag creation, the reminder choice and the one
// submission in flight.

import { useRef, useState, type FormEvent } from 'react';
import { defaultReminderOffsets, timingSummary, type TaskTimingDraft } from '../../domain/taskTiming';
import { cleanTagName, type PriorityName } from '../../domain/taskRules';
import { useI18n } from '../../i18n';
import type { TagItem } from '../common/tagSuggestions';
import { useKeyboardInset } from '../common/useKeyboardInset';
import type { TaskDraft } from '../workspace/workspaceActions';
import { hasTagName, tagNameKey, toggleTagName } from './creationRules';

export interface CreationFormInput {
  value: TaskTimingDraft;
  availableTags: readonly TagItem[];
  onUpsertTag(name: string, color: string | null): Promise<unknown>;
  onAddTask(draft: TaskDraft, timing: TaskTimingDraft): Promise<unknown>;
  onClose(): void;
}

export function useCreationForm({ value, availableTags, onUpsertTag, onAddTask, onClose }: CreationFormInput) {
  const { t } = useI18n();
  const [title, setTitle] = useState('');
  const [note, setNote] = useState('');
  const [tags, setTags] = useState<string[]>([]);
  const [newTag, setNewTag] = useState('');
  const [priority, setPriority] = useState<PriorityName>('none');
  const [listId, setListId] = useState('inbox');
  const [error, setError] = useState('');
  const [reminders, setReminders] = useState<number[]>(() => (value.reminderOffsets.length > 0 ? [...value.reminderOffsets] : [...defaultReminderOffsets]));
  const submitting = useRef(false);
  const [busy, setBusy] = useState(false);
  const { keyboardInset, availableHeight } = useKeyboardInset();

  const addTag = async (name: string): Promise<void> => {
    const clean = cleanTagName(name);
    if (!clean) return;
    try {
      if (!availableTags.some((tag) => tagNameKey(tag.label) === tagNameKey(clean))) await onUpsertTag(clean, null);
      setTags((old) => (hasTagName(old, clean) ? old : toggleTagName(old, clean)));
    } catch {
      setError(t('tasks.createTagFailed'));
    }
  };

  const submit = async (event?: FormEvent): Promise<void> => {
    event?.preventDefault();
    if (!title.trim() || submitting.current) return;
    submitting.current = true;
    setBusy(true);
    setError('');
    try {
      await onAddTask(
        {
          title: title.trim(),
          description: note.trim(),
          completed: false,
          priority,
          listId,
          dueDate: value.date,
          dueLabel: timingSummary(value, ''),
          lunarTag: '',
          tags,
        },
        { ...value, reminderOffsets: reminders },
      );
      onClose();
    } catch {
      setError(t('tasks.createFailed'));
    } finally {
      submitting.current = false;
      setBusy(false);
    }
  };

  return { title, setTitle, note, setNote, tags, setTags, newTag, setNewTag, priority, setPriority, listId, setListId, error, reminders, setReminders, busy, keyboardInset, availableHeight, addTag, submit };
}
