// The detail's writes: each edit goes through the update action at once, and a failure shows
// the detail's one error line.

import { useState } from 'react';
import { useI18n } from '../../../i18n';
import { cleanTagName, type TaskView } from '../../../domain/taskRules';
import type { TaskTimingDraft } from '../../../domain/taskTiming';
import type { TagItem } from '../../common/tagSuggestions';
import type { TaskChanges } from '../../workspace/workspaceActions';
import { sameLabel } from './taskTags';

export interface TaskEdits {
  error: string;
  setError(text: string): void;
  /** Saves one edit; a failure shows the error line and reports false to the control. */
  save(changes: TaskChanges, timing?: TaskTimingDraft, mode?: 'due' | 'block'): Promise<boolean>;
  /** Adds a tag by name (creating it when no tag has the label) together with other changes. */
  addTagLabel(name: string, extra?: TaskChanges): Promise<boolean>;
  /** A handler for a failed write that is not an update (upload, delete): shows the error line. */
  fail(): void;
}

export function useTaskEdits(
  task: TaskView,
  onUpdateTask: (id: string, changes: TaskChanges, timing?: TaskTimingDraft, mode?: 'due' | 'block') => Promise<void>,
  availableTags: readonly TagItem[],
  onUpsertTag: (name: string, color: string | null) => Promise<string>,
): TaskEdits {
  const { t } = useI18n();
  const [error, setError] = useState('');
  const fail = (): void => setError(t('tasks.saveFailed'));

  const save = async (changes: TaskChanges, timing?: TaskTimingDraft, mode?: 'due' | 'block'): Promise<boolean> => {
    setError('');
    try {
      await onUpdateTask(task.id, changes, timing, mode);
      return true;
    } catch {
      fail();
      return false;
    }
  };

  const addTagLabel = async (name: string, extra: TaskChanges = {}): Promise<boolean> => {
    const clean = cleanTagName(name);
    if (!clean) return false;
    const has = task.tags.some((label) => sameLabel(label, clean));
    try {
      if (!availableTags.some((tag) => sameLabel(tag.label, clean))) await onUpsertTag(clean, null);
    } catch {
      fail();
      return false;
    }
    return save(has ? extra : { ...extra, tags: [...task.tags, `#${clean}`] });
  };

  return { error, setError, save, addTagLabel, fail };
}
