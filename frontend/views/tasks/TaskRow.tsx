// One task in a list: the open row (stripe, checkbox, title, due text, second line) and the
// done row. Memoised: rows only render again when their task view or their own props change.

import { Bell, FileText, ListChecks, Repeat } from 'lucide-react';
import { memo, type KeyboardEvent, type ReactNode } from 'react';
import { useI18n } from '../../i18n';
import { describeRepeatRule } from '../../domain/repeatRules';
import type { TaskView } from '../../domain/taskRules';
import { TaskCheckbox } from '../common/TaskCheckbox';
import { INBOX_COLOR, UNTAGGED_GREY } from '../workspace/colors';
import { normalizeHex } from '../../theme/colors';

export interface ListInfo {
  name: string;
  color: string;
}

/** The search text's matches set apart, as text: the title is never parsed as markup. */
export function Highlighted({ text, query }: { text: string; query: string }): ReactNode {
  const needle = query.trim().toLowerCase();
  if (!needle) return text;
  const parts: ReactNode[] = [];
  const lower = text.toLowerCase();
  let from = 0;
  for (let at = lower.indexOf(needle); at !== -1; at = lower.indexOf(needle, from)) {
    if (at > from) parts.push(text.slice(from, at));
    parts.push(
      <mark key={at} className="rounded-sm bg-[var(--accent-muted)] text-inherit">
        {text.slice(at, at + needle.length)}
      </mark>,
    );
    from = at + needle.length;
  }
  if (from < text.length) parts.push(text.slice(from));
  return parts;
}

function selectOnKey(event: KeyboardEvent, select: () => void): void {
  if (event.target !== event.currentTarget) return;
  if (event.key === 'Enter' || event.key === ' ') {
    event.preventDefault();
    select();
  }
}

export interface TaskRowProps {
  task: TaskView;
  selected: boolean;
  overdue: boolean;
  dueToday: boolean;
  list: ListInfo;
  /** Colour of a tag label for the stripe and the second line (already normalised), or null. */
  tagColor(label: string): string | null;
  search: string;
  onSelect(id: string): void;
  onToggle(task: TaskView): void;
}

export const TaskRow = memo(function TaskRow({ task, selected, overdue, dueToday, list, tagColor, search, onSelect, onToggle }: TaskRowProps) {
  const { t } = useI18n();
  const firstTag = task.tags[0];
  const stripe = (firstTag && tagColor(firstTag)) || UNTAGGED_GREY;
  const completedSubtasks = task.subtasks.filter((s) => s.completed).length;
  const dueColor = overdue ? 'text-[var(--priority-high)]' : dueToday ? 'text-[var(--accent)]' : 'text-[var(--text-muted)]';
  const second: ReactNode[] = [];
  for (const label of task.tags) {
    const color = tagColor(label);
    second.push(
      <span key={`tag:${label}`} style={color ? { color } : undefined}>
        {label}
      </span>,
    );
  }
  if (task.subtasks.length > 0) {
    second.push(<span key="subtasks">{t('tasks.subtaskProgress', { completed: completedSubtasks, total: task.subtasks.length })}</span>);
  }
  if (task.attachments.length > 0) second.push(<span key="attachments">📎 {task.attachments.length}</span>);
  if (task.comments.length > 0) second.push(<span key="comments">💬 {task.comments.length}</span>);
  const select = (): void => onSelect(task.id);
  return (
    <div
      role="button"
      tabIndex={0}
      aria-current={selected ? 'true' : undefined}
      data-task-id={task.id}
      onClick={select}
      onKeyDown={(event) => selectOnKey(event, select)}
      className={`group relative flex cursor-pointer gap-3 rounded-xl py-2.5 pr-3 pl-4 transition-colors ${
        selected ? 'bg-[var(--accent-soft)]' : 'hover:bg-[var(--surface-hover)]'
      }`}
    >
      <span aria-hidden="true" className="absolute top-2.5 bottom-2.5 left-1 w-[3px] rounded-full" style={{ background: stripe }} />
      <span className="pt-0.5">
        <TaskCheckbox
          checked={false}
          priority={task.priority}
          label={t('tasks.completeNamed', { title: task.title })}
          onChange={() => onToggle(task)}
        />
      </span>
      <span className="min-w-0 flex-1">
        <span className="flex items-baseline gap-3">
          <span className="min-w-0 flex-1 truncate text-[15px] text-[var(--text-primary)]" title={task.title}>
            <Highlighted text={task.title} query={search} />
          </span>
          <span className={`flex shrink-0 items-center gap-1.5 text-xs ${dueColor}`}>
            {task.rrule ? (
              <span className="flex items-center gap-0.5" title={t('tasks.repeating')}>
                <Repeat aria-hidden="true" size={12} />
                {describeRepeatRule(task.rrule)}
              </span>
            ) : null}
            {task.reminderOffsets.length > 0 ? <Bell aria-label={t('tasks.hasReminder')} size={12} /> : null}
            {task.subtasks.length > 0 ? (
              <span className="flex items-center gap-0.5">
                <ListChecks aria-hidden="true" size={12} />
                {completedSubtasks}/{task.subtasks.length}
              </span>
            ) : task.description.trim() ? (
              <FileText aria-label={t('tasks.hasNote')} size={12} />
            ) : null}
            {task.dueLabel ? <span>{task.dueLabel}</span> : null}
          </span>
        </span>
        <span className="mt-0.5 flex min-w-0 items-center gap-1.5 truncate text-xs text-[var(--text-muted)]">
          <span aria-hidden="true" className="h-1.5 w-1.5 shrink-0 rounded-full" style={{ background: list.color }} />
          <span className="truncate" title={list.name}>{list.name}</span>
          {second.map((part) => (
            <span key={(part as { key: string }).key} className="flex items-center gap-1.5">
              <span aria-hidden="true">·</span>
              {part}
            </span>
          ))}
        </span>
      </span>
    </div>
  );
});

export interface DoneRowProps {
  task: TaskView;
  selected: boolean;
  list: ListInfo;
  onSelect(id: string): void;
  onToggle(task: TaskView): void;
}

export const DoneRow = memo(function DoneRow({ task, selected, list, onSelect, onToggle }: DoneRowProps) {
  const { t } = useI18n();
  const abandoned = task.status === 'abandoned';
  const select = (): void => onSelect(task.id);
  return (
    <div
      role="button"
      tabIndex={0}
      aria-current={selected ? 'true' : undefined}
      data-task-id={task.id}
      onClick={select}
      onKeyDown={(event) => selectOnKey(event, select)}
      className={`flex cursor-pointer items-center gap-3 rounded-xl px-4 py-2 ${
        selected ? 'bg-[var(--accent-soft)]' : 'hover:bg-[var(--surface-hover)]'
      }`}
    >
      <TaskCheckbox
        checked={!abandoned}
        abandoned={abandoned}
        priority={task.priority}
        label={t(abandoned ? 'tasks.restoreNamed' : 'tasks.undoNamedCompletion', { title: task.title })}
        onChange={() => onToggle(task)}
      />
      {abandoned ? (
        <span className="shrink-0 rounded-md bg-[var(--surface-inset)] px-1.5 py-0.5 text-[11px] text-[var(--text-muted)]">
          {t('tasks.abandoned')}
        </span>
      ) : null}
      <span className="min-w-0 flex-1 truncate text-sm text-[var(--text-muted)] line-through" title={task.title}>{task.title}</span>
      <span className="shrink-0 text-xs text-[var(--text-muted)]">{list.name}</span>
    </div>
  );
});

/** The list name and colour a row shows; the Inbox and lists without a valid colour use the Inbox colour. */
export function listInfoFor(listId: string, lists: ReadonlyMap<string, { name: string; color: string }>, inboxName: string, missingName: string): ListInfo {
  if (listId === 'inbox') return { name: inboxName, color: INBOX_COLOR };
  const list = lists.get(listId);
  if (!list) return { name: missingName, color: INBOX_COLOR };
  return { name: list.name, color: normalizeHex(list.color, INBOX_COLOR) };
}
