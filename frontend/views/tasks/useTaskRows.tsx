// The row renderers of the tasks page's sections, with one list info object per list and one
// tag colour lookup per change of tags, so memoised rows keep their props.

import { motion, useReducedMotion } from 'framer-motion';
import { useMemo, type ReactNode } from 'react';
import { useI18n } from '../../i18n';
import type { TaskView } from '../../domain/taskRules';
import type { TagItem } from '../common/tagSuggestions';
import { tagColorFallback, UNTAGGED_GREY } from '../workspace/colors';
import { normalizeHex } from '../../theme/colors';
import type { CustomList } from '../workspace/useWorkspace';
import { DoneRow, listInfoFor, TaskRow, type ListInfo } from './TaskRow';

export interface TaskRowsInput {
  customLists: readonly CustomList[];
  tagItems: readonly TagItem[];
  tagColors: Readonly<Record<string, string>>;
  selectedTaskId: string | null;
  today: string;
  search: string;
  /** Rows that slide in, with their place in the order they had. */
  entering: ReadonlyMap<string, number>;
  onSelectTask(id: string | null): void;
  onToggle(task: TaskView): Promise<void>;
}

export function useTaskRows({ customLists, tagItems, tagColors, selectedTaskId, today, search, entering, onSelectTask, onToggle }: TaskRowsInput) {
  const { t } = useI18n();
  const reduced = useReducedMotion();
  const listsById = useMemo(() => new Map(customLists.map((list) => [list.id, list])), [customLists]);
  const inboxName = t('tasks.inbox');
  const listInfos = useMemo(() => {
    const out = new Map<string, ListInfo>([['inbox', listInfoFor('inbox', listsById, inboxName, inboxName)]]);
    for (const id of listsById.keys()) out.set(id, listInfoFor(id, listsById, inboxName, inboxName));
    return out;
  }, [listsById, inboxName]);
  const listInfo = (listId: string): ListInfo => listInfos.get(listId) ?? (listInfos.get('inbox') as ListInfo);
  const tagColor = useMemo(() => {
    const byLabel = new Map<string, string>();
    for (const item of tagItems) byLabel.set(item.label, normalizeHex(tagColorFallback(item.id, item.color), UNTAGGED_GREY));
    return (label: string): string | null => {
      const own = byLabel.get(label);
      if (own) return own;
      return Object.hasOwn(tagColors, label) ? normalizeHex(tagColors[label], '') || null : null;
    };
  }, [tagItems, tagColors]);

  const openRow = (task: TaskView, overdue: boolean): ReactNode => {
    const delay = entering.get(task.id);
    const row = (
      <TaskRow
        key={task.id}
        task={task}
        selected={task.id === selectedTaskId}
        overdue={overdue}
        dueToday={task.dueDate === today}
        list={listInfo(task.listId)}
        tagColor={tagColor}
        search={search}
        onSelect={onSelectTask}
        onToggle={onToggle}
      />
    );
    if (delay === undefined || reduced) return row;
    return (
      <motion.div key={task.id} initial={{ opacity: 0, y: -10 }} animate={{ opacity: 1, y: 0 }} transition={{ delay: Math.min(0.2, delay * 0.025), duration: 0.2 }}>
        {row}
      </motion.div>
    );
  };
  return {
    listsById,
    overdueRow: (task: TaskView): ReactNode => openRow(task, true),
    todayRow: (task: TaskView): ReactNode => openRow(task, false),
    doneRow: (task: TaskView): ReactNode => (
      <DoneRow key={task.id} task={task} selected={task.id === selectedTaskId} list={listInfo(task.listId)} onSelect={onSelectTask} onToggle={onToggle} />
    ),
  };
}
