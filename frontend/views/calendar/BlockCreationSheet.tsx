// The sheet that turns a range drawn on the hour grid into a new task.

import { useEffect, useRef, useState, type FormEvent } from 'react';
import { defaultReminderOffsets, reminderOptions, timingSummary, toggleReminderMinutes, type TaskTimingDraft } from '../../domain/taskTiming';
import { bareTagName, cleanTagName, type PriorityName } from '../../domain/taskRules';
import { useI18n } from '../../i18n';
import { priorityPresentations } from '../common/priority';
import type { TagItem } from '../common/tagSuggestions';
import { isComposingKey, useTagSuggestions } from '../common/useTagSuggestions';
import { useKeyboardInset } from '../common/useKeyboardInset';
import { SheetDialog } from '../overlays/SheetDialog';
import { TAG_CHIP_FALLBACK, withAlpha } from '../workspace/colors';
import type { TaskDraft } from '../workspace/workspaceActions';
import { hasTagName, reminderSummary, tagNameKey, toggleTagName } from './creationRules';

export interface BlockCreationSheetProps {
  value: TaskTimingDraft | null;
  isMobile: boolean;
  customLists: readonly { id: string; name: string }[];
  availableTags: readonly TagItem[];
  onUpsertTag(name: string, color: string | null): Promise<unknown>;
  onAddTask(draft: TaskDraft, timing: TaskTimingDraft): Promise<unknown>;
  onClose(): void;
}

export function BlockCreationSheet(props: BlockCreationSheetProps) {
  const { t } = useI18n();
  const value = props.value;
  return (
    <SheetDialog open={value !== null} onDismiss={props.onClose} title={t('calendar.newBlock')} placement="bottom" initialFocus={false}>
      {value ? <CreationForm key={`${value.date} ${value.startTime} ${value.endTime} ${value.endDate ?? ''}`} {...props} value={value} /> : null}
    </SheetDialog>
  );
}

function CreationForm({ value, isMobile, customLists, availableTags, onUpsertTag, onAddTask, onClose }: BlockCreationSheetProps & { value: TaskTimingDraft }) {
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
  const { ref: titleRef, bind: titleBind, popover: titlePopover } = useTagSuggestions({ value: title, tags: availableTags, onValueChange: setTitle, onSelectTag: (name) => void addTag(name) });
  const { ref: noteRef, bind: noteBind, popover: notePopover } = useTagSuggestions({ value: note, tags: availableTags, onValueChange: setNote, onSelectTag: (name) => void addTag(name) });

  useEffect(() => {
    const timer = window.setTimeout(() => {
      const field = titleRef.current;
      field?.focus();
      field?.scrollIntoView?.({ block: 'nearest' });
    }, 120);
    return () => window.clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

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

  const coarse = typeof window.matchMedia === 'function' && window.matchMedia('(pointer: coarse)').matches;
  const colorOf = (name: string): string => availableTags.find((tag) => tagNameKey(tag.label) === tagNameKey(name))?.color ?? TAG_CHIP_FALLBACK;
  const summary = reminderSummary(reminders);
  const disabled = !title.trim() || busy;
  const field = 'w-full rounded-lg border border-(--border-hairline) bg-(--surface) px-3 py-2 text-sm text-(--text-primary) outline-none focus:border-(--accent)';
  const label = 'mb-1 block text-xs font-medium text-(--text-secondary)';

  return (
    <form onSubmit={(event) => void submit(event)} className="flex flex-col gap-3 overflow-y-auto p-4" style={{ paddingBottom: 16 + keyboardInset, maxHeight: availableHeight ?? undefined }} data-testid="block-creation">
      <div className="flex items-center justify-between">
        <button type="button" onClick={onClose} className="text-sm text-(--text-secondary)">
          {t('tasks.cancel')}
        </button>
        <span className="text-sm font-semibold text-(--text-primary)">{t('calendar.newBlock')}</span>
        <button type="submit" disabled={disabled} className="text-sm font-semibold text-(--accent) disabled:opacity-40">
          {t('tasks.create')}
        </button>
      </div>
      <div className="rounded-lg bg-(--accent-soft) px-3 py-2 text-sm text-(--accent) tabular-nums">
        {value.date} · {value.startTime}–{value.endDate ? `${value.endDate} ` : ''}
        {value.endTime}
      </div>
      <div className="relative">
        <input
          ref={titleRef as React.RefObject<HTMLInputElement>}
          value={title}
          {...titleBind}
          onKeyDown={(event) => {
            titleBind.onKeyDown(event);
            if (event.defaultPrevented || event.key !== 'Enter') return;
            event.preventDefault();
            if (isComposingKey(event)) return;
            if (isMobile || coarse) event.currentTarget.blur();
            else void submit();
          }}
          aria-label={t('tasks.taskTitle')}
          placeholder={t('tasks.titleEnter')}
          className={field}
        />
        {titlePopover}
      </div>
      <div className="flex flex-wrap items-end gap-3">
        <label className="min-w-40 flex-1">
          <span className={label}>{t('tasks.parentList')}</span>
          <select value={listId} onChange={(event) => setListId(event.target.value)} className={field}>
            <option value="inbox">{t('tasks.inbox')}</option>
            {customLists.map((list) => (
              <option key={list.id} value={list.id}>
                {list.name}
              </option>
            ))}
          </select>
        </label>
        <div role="group" aria-label={t('tasks.priority')}>
          <span className={label}>{t('tasks.priority')}</span>
          <div className="flex gap-1">
            {priorityPresentations.map((entry) => (
              <button
                key={entry.value}
                type="button"
                title={t(entry.shortKey)}
                aria-label={t(entry.shortKey)}
                aria-pressed={priority === entry.value}
                onClick={() => setPriority(entry.value)}
                className={`grid h-9 w-9 place-items-center rounded-lg border ${priority === entry.value ? 'border-(--accent) bg-(--accent-soft)' : 'border-(--border-hairline)'}`}
                style={{ color: entry.color }}
              >
                ⚑
              </button>
            ))}
          </div>
        </div>
      </div>
      <div>
        <span className={label}>{t('tasks.tags')}</span>
        <div className="flex flex-wrap items-center gap-1.5" title={t('tasks.reorderTagsHint')}>
          {tags.map((name, index) => {
            const color = colorOf(name);
            return (
              <span key={name} className="flex items-center gap-1 rounded-full border px-2 py-0.5 text-xs" style={{ background: withAlpha(color, 0x22 / 255), borderColor: color, color, boxShadow: index === 0 ? `0 0 0 2px ${withAlpha(color, 0.35)}` : undefined }}>
                #{name}
                <button type="button" aria-label={t('tasks.removeTag', { name })} onClick={() => setTags((old) => toggleTagName(old, name))}>
                  ×
                </button>
              </span>
            );
          })}
          {availableTags
            .filter((tag) => !hasTagName(tags, tag.label))
            .map((tag) => (
              <button key={tag.id} type="button" onClick={() => setTags((old) => toggleTagName(old, tag.label))} className="flex items-center gap-1 rounded-full border border-(--border-hairline) px-2 py-0.5 text-xs text-(--text-secondary)">
                <span className="h-2 w-2 rounded-full" style={{ background: tag.color }} />
                {bareTagName(tag.label)}
              </button>
            ))}
          <input
            value={newTag}
            onChange={(event) => setNewTag(event.target.value)}
            onKeyDown={(event) => {
              if (event.key !== 'Enter') return;
              event.preventDefault();
              if (isComposingKey(event)) return;
              const name = newTag;
              setNewTag('');
              void addTag(name);
            }}
            aria-label={t('tasks.newTag')}
            placeholder={t('tasks.addNewTag')}
            className="w-28 rounded-full border border-dashed border-(--border-strong) bg-transparent px-2 py-0.5 text-xs text-(--text-primary) outline-none"
          />
        </div>
      </div>
      <div className="relative">
        <span className={label}>{t('tasks.note')}</span>
        <textarea
          ref={noteRef as React.RefObject<HTMLTextAreaElement>}
          value={note}
          rows={2}
          {...noteBind}
          aria-label={t('tasks.note')}
          placeholder={t('tasks.optionalNote')}
          className={field}
        />
        {notePopover}
      </div>
      <div>
        <span className={label}>
          {t('tasks.reminder')} · {summary.count !== undefined ? t(summary.key, { count: summary.count }) : t(summary.key)}
        </span>
        <div className="flex flex-wrap gap-1.5">
          <button type="button" aria-pressed={reminders.length === 0} onClick={() => setReminders([])} className={`rounded-full border px-2.5 py-1 text-xs ${reminders.length === 0 ? 'border-(--accent) bg-(--accent-soft) text-(--accent)' : 'border-(--border-hairline) text-(--text-secondary)'}`}>
            {t('tasks.noReminder')}
          </button>
          {reminderOptions.map((choice) => {
            const on = reminders.includes(choice.minutes);
            return (
              <button key={choice.minutes} type="button" aria-pressed={on} onClick={() => setReminders((old) => toggleReminderMinutes(old, choice.minutes))} className={`rounded-full border px-2.5 py-1 text-xs ${on ? 'border-(--accent) bg-(--accent-soft) text-(--accent)' : 'border-(--border-hairline) text-(--text-secondary)'}`}>
                {t(choice.key)}
              </button>
            );
          })}
        </div>
      </div>
      {error ? (
        <p role="alert" className="text-sm text-(--priority-high)">
          {error}
        </p>
      ) : null}
      <div className="flex justify-end gap-2">
        <button type="button" onClick={onClose} className="rounded-lg px-4 py-2 text-sm text-(--text-secondary) hover:bg-(--surface-hover)">
          {t('tasks.cancel')}
        </button>
        <button type="submit" disabled={disabled} className="rounded-lg bg-(--accent) px-4 py-2 text-sm font-semibold text-(--on-accent) disabled:opacity-40">
          {t('tasks.create')}
        </button>
      </div>
    </form>
  );
}
