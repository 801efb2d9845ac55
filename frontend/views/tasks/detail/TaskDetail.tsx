// One task's detail: every control saves at once through the update action (title and
// description when the field is left). Keyed by the task id by its users, so typed text of
// one task never reaches another.

import {
  Ban,
  Bell,
  Calendar,
  Check,
  Clock,
  File as FileIcon,
  Flag,
  Folder,
  Paperclip,
  Plus,
  RotateCcw,
  Send,
  Timer,
  Trash2,
  X,
} from 'lucide-react';
import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { useI18n } from '../../../i18n';
import { dayKeyToDate } from '../../../domain/dayKeys';
import { lunarDateLabel } from '../../../domain/lunar';
import { bareTagName, cleanTagName, type PriorityName, type TaskView } from '../../../domain/taskRules';
import { describeReminderOffsets, emptyTimingDraft, taskTimingLabels, type TaskTimingDraft } from '../../../domain/taskTiming';
import { priorityPresentation, priorityPresentations } from '../../common/priority';
import { TaskCheckbox } from '../../common/TaskCheckbox';
import type { TagItem } from '../../common/tagSuggestions';
import { useReorderAnimation } from '../../common/useReorderAnimation';
import { isComposingKey, useTagSuggestions } from '../../common/useTagSuggestions';
import { INBOX_COLOR, TAG_CHIP_FALLBACK, tagColorFallback } from '../../workspace/colors';
import type { TaskChanges } from '../../workspace/workspaceActions';
import { DateTimePickerDialog } from '../picker/DateTimePicker';
import { normalizeHex } from '../../../theme/colors';

export interface TaskDetailProps {
  task: TaskView;
  onClose(): void;
  onUpdateTask(id: string, changes: TaskChanges, timing?: TaskTimingDraft, mode?: 'due' | 'block'): Promise<void>;
  onDeleteTask(id: string): Promise<unknown>;
  onUploadAttachments?(taskId: string, files: File[]): Promise<void>;
  onRemoveAttachment?(attachmentId: string): Promise<unknown>;
  onOpenAttachment?(taskId: string, attachmentId: string): Promise<void>;
  onStartFocusWithTask?(taskId: string): void;
  customLists: readonly { id: string; name: string; color: string }[];
  availableTags: readonly TagItem[];
  onUpsertTag(name: string, color: string | null): Promise<string>;
  schedule?: TaskTimingDraft;
  blockSchedule?: TaskTimingDraft | null;
  docked?: boolean;
}

type Menu = 'list' | 'priority' | 'tag' | null;
type PickerMode = 'due' | 'block' | null;

const sameLabel = (a: string, b: string): boolean => bareTagName(a).toLowerCase() === bareTagName(b).toLowerCase();

const COMMENT_DOT: Readonly<Record<string, string>> = { 'ai-extract': '#5A4FD8', activity: '#2DBE60', note: '#A9ADB6' };

/** Moves `id` to the position of `over` in a copy of the order. */
export function moveLabel(order: readonly string[], id: string, over: string): string[] {
  const from = order.indexOf(id);
  const to = order.indexOf(over);
  if (from === -1 || to === -1 || from === to) return [...order];
  const next = [...order];
  next.splice(from, 1);
  next.splice(to, 0, id);
  return next;
}

function randomId(): string {
  return crypto.randomUUID();
}

function Popover({ children, onClose, label }: { children: ReactNode; onClose(): void; label: string }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const onDown = (event: MouseEvent): void => {
      if (box.current && !box.current.contains(event.target as Node)) onClose();
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [onClose]);
  return (
    <div
      ref={box}
      role="menu"
      aria-label={label}
      data-detail-menu
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.preventDefault();
          event.stopPropagation();
          onClose();
        }
      }}
      className="absolute top-full left-0 z-30 mt-1 max-h-72 w-60 overflow-auto rounded-xl border border-[var(--border-hairline)] bg-[var(--surface)] p-1 shadow-lg"
    >
      {children}
    </div>
  );
}

function MenuItem({ selected, onClick, children }: { selected: boolean; onClick(): void; children: ReactNode }) {
  return (
    <button
      type="button"
      role="menuitemradio"
      aria-checked={selected}
      onClick={onClick}
      className="flex w-full items-center gap-2 rounded-lg px-2 py-1.5 text-left text-sm text-[var(--text-primary)] hover:bg-[var(--surface-hover)]"
    >
      <span className="flex flex-1 items-center gap-2 truncate">{children}</span>
      {selected ? <Check aria-hidden="true" size={14} className="text-[var(--accent)]" /> : null}
    </button>
  );
}

function TimingRow({ icon, label, value, sub, onClick }: { icon: ReactNode; label: string; value: string; sub?: string; onClick(): void }) {
  const { t } = useI18n();
  return (
    <button
      type="button"
      onClick={onClick}
      aria-label={`${label}: ${value}. ${t('tasks.change')}`}
      className="flex w-full items-center gap-3 rounded-xl px-2 py-2 text-left text-sm hover:bg-[var(--surface-hover)]"
    >
      <span className="text-[var(--text-muted)]">{icon}</span>
      <span className="w-16 shrink-0 text-[var(--text-secondary)]">{label}</span>
      <span className="flex min-w-0 flex-1 flex-col">
        <span className="truncate text-[var(--text-primary)]">{value}</span>
        {sub ? <span className="text-xs text-[var(--text-muted)]">{sub}</span> : null}
      </span>
      <span className="text-xs text-[var(--accent)]">{t('tasks.change')}</span>
    </button>
  );
}

export function TaskDetail(props: TaskDetailProps) {
  const { task, onClose, onUpdateTask, onDeleteTask, customLists, availableTags, onUpsertTag, docked = false } = props;
  const { t } = useI18n();
  const [title, setTitle] = useState<string | null>(null);
  const [description, setDescription] = useState<string | null>(null);
  const [subtaskInput, setSubtaskInput] = useState('');
  const [commentInput, setCommentInput] = useState('');
  const [newTag, setNewTag] = useState('');
  const [menu, setMenu] = useState<Menu>(null);
  const [picker, setPicker] = useState<PickerMode>(null);
  const [dragged, setDragged] = useState<string | null>(null);
  const [liveOrder, setLiveOrder] = useState<string[] | null>(null);
  const [error, setError] = useState('');
  const fileInput = useRef<HTMLInputElement>(null);
  const root = useRef<HTMLDivElement>(null);
  const tagOrder = liveOrder ?? task.tags;
  const reorder = useReorderAnimation(tagOrder.join('\n'));

  const abandoned = task.status === 'abandoned';
  const schedule = props.schedule ?? emptyTimingDraft;
  const block = props.blockSchedule ?? null;

  /** Saves one edit; a failure shows the detail's error line and reports false to the control. */
  const save = async (changes: TaskChanges, timing?: TaskTimingDraft, mode?: 'due' | 'block'): Promise<boolean> => {
    setError('');
    try {
      await onUpdateTask(task.id, changes, timing, mode);
      return true;
    } catch {
      setError(t('tasks.saveFailed'));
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
      setError(t('tasks.saveFailed'));
      return false;
    }
    return save(has ? extra : { ...extra, tags: [...task.tags, `#${clean}`] });
  };

  const { ref: descriptionRef, bind: descriptionBind, popover: descriptionPopover } = useTagSuggestions({
    value: description ?? task.description,
    tags: availableTags,
    onValueChange: setDescription,
    onSelectTag: (name, text) => {
      setDescription(text);
      void addTagLabel(name, { description: text });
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

  const openMenu = (next: Menu): void => {
    setPicker(null);
    setMenu((current) => (current === next ? null : next));
  };
  const openPicker = (mode: PickerMode): void => {
    setMenu(null);
    setPicker(mode);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>): void => {
    if (event.key !== 'Escape' || event.defaultPrevented || isComposingKey(event)) return;
    if (picker) return;
    if (menu) {
      // An open menu takes the key first, wherever the focus is inside the detail.
      event.preventDefault();
      event.stopPropagation();
      setMenu(null);
      return;
    }
    if (!docked) return;
    const active = document.activeElement as HTMLElement | null;
    if (active && (active.tagName === 'INPUT' || active.tagName === 'TEXTAREA') && root.current?.contains(active)) {
      event.preventDefault();
      active.blur();
      return;
    }
    event.preventDefault();
    onClose();
  };

  const subtasks = task.subtasks;
  const completedSubtasks = subtasks.filter((s) => s.completed).length;
  const list = task.listId === 'inbox' ? undefined : customLists.find((l) => l.id === task.listId);
  const listColor = list ? normalizeHex(list.color, INBOX_COLOR) : INBOX_COLOR;
  const priority = priorityPresentation(task.priority);
  const labels = taskTimingLabels(task, block ?? emptyTimingDraft);
  const day = dayKeyToDate(task.dueDate);
  const reminderSource = block ?? schedule;
  const tagItemFor = (label: string): TagItem | undefined => availableTags.find((tag) => sameLabel(tag.label, label));

  const finishDrag = (): void => {
    const order = liveOrder;
    setDragged(null);
    setLiveOrder(null);
    if (order && order.join('\n') !== task.tags.join('\n')) void save({ tags: order });
  };

  const section = 'border-t border-[var(--border-hairline)] px-4 py-3';
  const smallButton = 'rounded-lg p-1.5 text-[var(--text-secondary)] hover:bg-[var(--surface-hover)]';

  return (
    <div ref={root} onKeyDown={onKeyDown} className="flex h-full min-h-0 flex-col bg-[var(--surface)] text-[var(--text-primary)]">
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
        {props.onStartFocusWithTask ? (
          <button type="button" aria-label={t('tasks.focus')} title={t('tasks.startPomodoro')} onClick={() => props.onStartFocusWithTask?.(task.id)} className={smallButton}>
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
            setError('');
            onDeleteTask(task.id).then(onClose, () => setError(t('tasks.saveFailed')));
          }}
          className={smallButton}
        >
          <Trash2 aria-hidden="true" size={17} />
        </button>
        <button type="button" aria-label={t('tasks.closeDetails')} onClick={onClose} className={smallButton}>
          <X aria-hidden="true" size={17} />
        </button>
      </header>

      <div className="min-h-0 flex-1 overflow-y-auto">
        {error ? (
          <p role="alert" className="mx-4 mb-2 rounded-lg bg-[var(--surface-inset)] px-3 py-2 text-sm text-[var(--priority-high)]">
            {error}
          </p>
        ) : null}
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

        <div className={section}>
          <TimingRow
            icon={<Calendar aria-hidden="true" size={16} />}
            label={t('tasks.date')}
            value={labels.dateLabel}
            sub={day ? lunarDateLabel(day) : undefined}
            onClick={() => openPicker('due')}
          />
          <TimingRow icon={<Clock aria-hidden="true" size={16} />} label={t('tasks.time')} value={labels.timeLabel} onClick={() => openPicker('block')} />
          <TimingRow
            icon={<Bell aria-hidden="true" size={16} />}
            label={t('tasks.drawerReminder')}
            value={describeReminderOffsets(reminderSource.reminderOffsets)}
            onClick={() => openPicker(block?.date ? 'block' : 'due')}
          />
        </div>

        <div className={`${section} flex flex-wrap gap-2`}>
          <div className="relative">
            <button
              type="button"
              aria-haspopup="menu"
              aria-expanded={menu === 'list'}
              aria-label={`${t('tasks.list')}: ${list?.name ?? t('tasks.inbox')}`}
              onClick={() => openMenu('list')}
              className="flex items-center gap-1.5 rounded-lg bg-[var(--surface-inset)] px-2.5 py-1.5 text-sm"
            >
              <Folder aria-hidden="true" size={15} style={{ color: listColor }} />
              {list?.name ?? t('tasks.inbox')}
            </button>
            {menu === 'list' ? (
              <Popover label={t('tasks.list')} onClose={() => setMenu(null)}>
                <MenuItem
                  selected={task.listId === 'inbox'}
                  onClick={() => {
                    setMenu(null);
                    void save({ listId: 'inbox' });
                  }}
                >
                  <span aria-hidden="true" className="h-2 w-2 rounded-full" style={{ background: INBOX_COLOR }} />
                  {t('tasks.inbox')}
                </MenuItem>
                {customLists.map((entry) => (
                  <MenuItem
                    key={entry.id}
                    selected={task.listId === entry.id}
                    onClick={() => {
                      setMenu(null);
                      void save({ listId: entry.id });
                    }}
                  >
                    <span aria-hidden="true" className="h-2 w-2 rounded-full" style={{ background: normalizeHex(entry.color, INBOX_COLOR) }} />
                    {entry.name}
                  </MenuItem>
                ))}
              </Popover>
            ) : null}
          </div>
          <div className="relative">
            <button
              type="button"
              aria-haspopup="menu"
              aria-expanded={menu === 'priority'}
              aria-label={`${t('tasks.priority')}: ${t(priority.labelKey)}`}
              onClick={() => openMenu('priority')}
              className="flex items-center gap-1.5 rounded-lg bg-[var(--surface-inset)] px-2.5 py-1.5 text-sm"
              style={{ color: priority.color }}
            >
              <Flag aria-hidden="true" size={15} />
              {t(priority.labelKey)}
            </button>
            {menu === 'priority' ? (
              <Popover label={t('tasks.priority')} onClose={() => setMenu(null)}>
                {[...priorityPresentations].reverse().map((entry) => (
                  <MenuItem
                    key={entry.value}
                    selected={task.priority === entry.value}
                    onClick={() => {
                      setMenu(null);
                      void save({ priority: entry.value as PriorityName });
                    }}
                  >
                    <Flag aria-hidden="true" size={14} style={{ color: entry.color }} />
                    {t(entry.labelKey)}
                  </MenuItem>
                ))}
              </Popover>
            ) : null}
          </div>
        </div>

        <div className={section}>
          <div className="flex flex-wrap items-center gap-1.5" title={t('tasks.reorderTagsHint')}>
            {tagOrder.map((label) => {
              const item = tagItemFor(label);
              const color = item ? normalizeHex(tagColorFallback(item.id, item.color), TAG_CHIP_FALLBACK) : TAG_CHIP_FALLBACK;
              return (
                <span
                  key={label}
                  ref={reorder.ref(label)}
                  draggable
                  onDragStart={(event) => {
                    event.dataTransfer.effectAllowed = 'move';
                    setDragged(label);
                    setLiveOrder([...task.tags]);
                  }}
                  onDragOver={(event) => {
                    if (!dragged) return;
                    event.preventDefault();
                    if (dragged !== label && liveOrder) {
                      reorder.snapshot();
                      setLiveOrder(moveLabel(liveOrder, dragged, label));
                    }
                  }}
                  onDrop={(event) => {
                    if (!dragged) return;
                    event.preventDefault();
                    finishDrag();
                  }}
                  onDragEnd={() => {
                    if (dragged) finishDrag();
                  }}
                  className={`flex cursor-grab items-center gap-1.5 rounded-full bg-[var(--surface-inset)] px-2.5 py-1 text-xs ${dragged === label ? 'opacity-50' : ''}`}
                >
                  <span aria-hidden="true" className="h-2 w-2 rounded-full" style={{ background: color }} />
                  {label}
                  <button
                    type="button"
                    aria-label={t('tasks.removeTag', { name: label })}
                    onClick={() => void save({ tags: task.tags.filter((value) => value !== label) })}
                    className="rounded-full hover:opacity-70"
                  >
                    <X aria-hidden="true" size={12} />
                  </button>
                </span>
              );
            })}
            <div className="relative">
              <button
                type="button"
                aria-haspopup="menu"
                aria-expanded={menu === 'tag'}
                onClick={() => openMenu('tag')}
                className="flex items-center gap-1 rounded-full border border-dashed border-[var(--border-strong)] px-2.5 py-1 text-xs text-[var(--text-secondary)]"
              >
                <Plus aria-hidden="true" size={12} />
                {t('tasks.addTag')}
              </button>
              {menu === 'tag' ? (
                <Popover label={t('tasks.tags')} onClose={() => setMenu(null)}>
                  {availableTags.length === 0 ? <p className="px-2 py-1.5 text-xs text-[var(--text-muted)]">{t('tasks.noTagsYet')}</p> : null}
                  {availableTags.map((tag) => {
                    const has = task.tags.some((label) => sameLabel(label, tag.label));
                    return (
                      <MenuItem
                        key={tag.id}
                        selected={has}
                        onClick={() =>
                          void save({ tags: has ? task.tags.filter((label) => !sameLabel(label, tag.label)) : [...task.tags, tag.label] })
                        }
                      >
                        <span aria-hidden="true" className="h-2 w-2 rounded-full" style={{ background: normalizeHex(tagColorFallback(tag.id, tag.color), TAG_CHIP_FALLBACK) }} />
                        {tag.label}
                      </MenuItem>
                    );
                  })}
                  <form
                    className="mt-1 flex gap-1 border-t border-[var(--border-hairline)] p-1 pt-2"
                    onSubmit={(event) => {
                      event.preventDefault();
                      void addTagLabel(newTag).then((ok) => {
                        if (ok) setNewTag('');
                      });
                    }}
                  >
                    <input
                      value={newTag}
                      onChange={(event) => setNewTag(event.target.value)}
                      onKeyDown={(event) => {
                        if (event.key === 'Enter' && isComposingKey(event)) event.preventDefault();
                      }}
                      aria-label={t('tasks.newTagEnter')}
                      placeholder={t('tasks.newTagEnter')}
                      className="min-w-0 flex-1 rounded-md bg-[var(--surface-inset)] px-2 py-1 text-sm outline-none"
                    />
                    <button type="button" onClick={() => setMenu(null)} className="rounded-md px-2 text-xs text-[var(--accent)]">
                      {t('tasks.done')}
                    </button>
                  </form>
                </Popover>
              ) : null}
            </div>
          </div>
        </div>

        <div className={section}>
          <div className="mb-2 flex items-center gap-2">
            <h3 className="flex-1 text-xs font-semibold text-[var(--text-secondary)]">{t('tasks.subtaskChecklist')}</h3>
            {subtasks.length > 0 ? (
              <span className="text-xs text-[var(--text-muted)]">
                {completedSubtasks}/{subtasks.length}
              </span>
            ) : null}
          </div>
          {subtasks.length > 0 ? (
            <div className="mb-2 h-1 overflow-hidden rounded-full bg-[var(--surface-inset)]">
              <div className="h-full rounded-full bg-[var(--sage)]" style={{ width: `${(completedSubtasks / subtasks.length) * 100}%` }} />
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
                  onChange={() =>
                    void save({ subtasks: subtasks.map((s) => (s.id === subtask.id ? { ...s, completed: !s.completed } : s)) })
                  }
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
              const text = subtaskInput.trim();
              if (!text) return;
              void save({ subtasks: [...subtasks, { id: randomId(), title: text, completed: false }] }).then((ok) => {
                if (ok) setSubtaskInput('');
              });
            }}
          >
            <input
              value={subtaskInput}
              onChange={(event) => setSubtaskInput(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === 'Enter' && isComposingKey(event)) event.preventDefault();
              }}
              aria-label={t('tasks.addSubtaskPlaceholder')}
              placeholder={t('tasks.addSubtaskPlaceholder')}
              className="min-w-0 flex-1 rounded-lg bg-[var(--surface-inset)] px-2 py-1.5 text-sm outline-none"
            />
            {subtaskInput.trim() ? (
              <button type="submit" className="rounded-lg bg-[var(--accent)] px-3 text-sm text-[var(--on-accent)]">
                {t('tasks.add')}
              </button>
            ) : null}
          </form>
        </div>

        <div className={section}>
          <div className="mb-2 flex items-center">
            <h3 className="flex-1 text-xs font-semibold text-[var(--text-secondary)]">{t('tasks.attachments')}</h3>
            {props.onUploadAttachments ? (
              <>
                <button type="button" onClick={() => fileInput.current?.click()} className="flex items-center gap-1 text-xs text-[var(--accent)]">
                  <Paperclip aria-hidden="true" size={13} />
                  {t('tasks.addFile')}
                </button>
                <input
                  ref={fileInput}
                  type="file"
                  multiple
                  hidden
                  onChange={(event) => {
                    const files = [...(event.target.files ?? [])];
                    // Reset so the same file can be chosen again.
                    event.target.value = '';
                    if (files.length > 0) props.onUploadAttachments?.(task.id, files).catch(() => setError(t('tasks.saveFailed')));
                  }}
                />
              </>
            ) : null}
          </div>
          {task.attachments.length === 0 ? <p className="text-xs text-[var(--text-muted)]">{t('tasks.noAttachments')}</p> : null}
          <ul className="flex flex-col gap-1">
            {task.attachments.map((file) => (
              <li key={file.id} className="flex items-center gap-2 rounded-lg bg-[var(--surface-inset)] px-2 py-1.5 text-sm">
                <FileIcon aria-hidden="true" size={15} className="text-[var(--text-muted)]" />
                <button
                  type="button"
                  onClick={() => props.onOpenAttachment?.(task.id, file.id).catch(() => setError(t('tasks.saveFailed')))}
                  className="min-w-0 flex-1 truncate text-left hover:underline"
                >
                  {file.name}
                </button>
                <span className="text-[11px] text-[var(--text-muted)] uppercase">{file.type}</span>
                <span className="text-[11px] text-[var(--text-muted)]">{file.size}</span>
                {props.onRemoveAttachment ? (
                  <button
                    type="button"
                    aria-label={t('tasks.deleteFile')}
                    onClick={() => props.onRemoveAttachment?.(file.id).catch(() => setError(t('tasks.saveFailed')))}
                    className="rounded p-1 text-[var(--text-muted)] hover:text-[var(--priority-high)]"
                  >
                    <Trash2 aria-hidden="true" size={13} />
                  </button>
                ) : null}
              </li>
            ))}
          </ul>
        </div>

        <div className={section}>
          <h3 className="mb-2 text-xs font-semibold text-[var(--text-secondary)]">{t('tasks.commentsCount', { count: task.comments.length })}</h3>
          {task.comments.length === 0 ? <p className="text-xs text-[var(--text-muted)]">{t('tasks.noComments')}</p> : null}
          <ul className="flex flex-col gap-2">
            {task.comments.map((comment) => (
              <li key={comment.id} className="text-sm">
                <div className="flex items-center gap-1.5 text-xs text-[var(--text-muted)]">
                  <span aria-hidden="true" className="h-1.5 w-1.5 rounded-full" style={{ background: COMMENT_DOT[comment.type] }} />
                  <span>{comment.author}</span>
                  <span aria-hidden="true">·</span>
                  <span>{comment.timestamp}</span>
                </div>
                <p className="mt-0.5 pl-3 whitespace-pre-wrap text-[var(--text-primary)]">{comment.content}</p>
              </li>
            ))}
          </ul>
        </div>
      </div>

      <form
        className="flex gap-2 border-t border-[var(--border-hairline)] px-4 py-3"
        onSubmit={(event) => {
          event.preventDefault();
          const text = commentInput.trim();
          if (!text) return;
          const now = new Date();
          const time = `${String(now.getHours()).padStart(2, '0')}:${String(now.getMinutes()).padStart(2, '0')}`;
          const entry = { id: randomId(), content: text, author: t('tasks.me'), timestamp: t('tasks.todayAt', { time }), type: 'note' as const };
          void save({ comments: [entry, ...task.comments] }).then((ok) => {
            if (ok) setCommentInput('');
          });
        }}
      >
        <input
          value={commentInput}
          onChange={(event) => setCommentInput(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && isComposingKey(event)) event.preventDefault();
          }}
          aria-label={t('tasks.commentPlaceholder')}
          placeholder={t('tasks.commentPlaceholder')}
          className="min-w-0 flex-1 rounded-lg bg-[var(--surface-inset)] px-3 py-2 text-sm outline-none"
        />
        <button
          type="submit"
          aria-label={t('tasks.sendComment')}
          disabled={!commentInput.trim()}
          className="rounded-lg bg-[var(--accent)] px-3 text-[var(--on-accent)] disabled:opacity-40"
        >
          <Send aria-hidden="true" size={16} />
        </button>
      </form>

      <DateTimePickerDialog
        open={picker !== null}
        value={picker === 'block' ? (block ?? emptyTimingDraft) : schedule}
        title={t(picker === 'block' ? 'calendar.block' : 'tasks.dateTimeRange')}
        onChange={(draft) => void save({}, draft, picker ?? 'due')}
        onDismiss={() => setPicker(null)}
      />
    </div>
  );
}

