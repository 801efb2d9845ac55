// The sheet that turns a range drawn on the hour grid into a new task.

import { useEffect } from 'react';
import type { TaskTimingDraft } from '../../domain/taskTiming';
import { useI18n } from '../../i18n';
import type { TagItem } from '../common/tagSuggestions';
import { isComposingKey, useTagSuggestions } from '../common/useTagSuggestions';
import { SheetDialog } from '../overlays/SheetDialog';
import type { TaskDraft } from '../workspace/workspaceActions';
import { fieldClass, labelClass, ListAndPriority, ReminderChoices, TagPicker } from './CreationFields';
import { useCreationForm } from './useCreationForm';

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
  const form = useCreationForm({ value, availableTags, onUpsertTag, onAddTask, onClose });
  const { ref: titleRef, bind: titleBind, popover: titlePopover } = useTagSuggestions({ value: form.title, tags: availableTags, onValueChange: form.setTitle, onSelectTag: (name) => void form.addTag(name) });
  const { ref: noteRef, bind: noteBind, popover: notePopover } = useTagSuggestions({ value: form.note, tags: availableTags, onValueChange: form.setNote, onSelectTag: (name) => void form.addTag(name) });
  const submit = form.submit;

  useEffect(() => {
    const timer = window.setTimeout(() => {
      const field = titleRef.current;
      field?.focus();
      field?.scrollIntoView?.({ block: 'nearest' });
    }, 120);
    return () => window.clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const coarse = typeof window.matchMedia === 'function' && window.matchMedia('(pointer: coarse)').matches;
  const disabled = !form.title.trim() || form.busy;

  return (
    <form onSubmit={(event) => void submit(event)} className="flex flex-col gap-3 overflow-y-auto p-4" style={{ paddingBottom: 16 + form.keyboardInset, maxHeight: form.availableHeight ?? undefined }} data-testid="block-creation">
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
          value={form.title}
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
          className={fieldClass}
        />
        {titlePopover}
      </div>
      <ListAndPriority customLists={customLists} listId={form.listId} onListId={form.setListId} priority={form.priority} onPriority={form.setPriority} />
      <TagPicker tags={form.tags} onTags={form.setTags} availableTags={availableTags} newTag={form.newTag} onNewTag={form.setNewTag} onAddTag={form.addTag} />
      <div className="relative">
        <span className={labelClass}>{t('tasks.note')}</span>
        <textarea
          ref={noteRef as React.RefObject<HTMLTextAreaElement>}
          value={form.note}
          rows={2}
          {...noteBind}
          aria-label={t('tasks.note')}
          placeholder={t('tasks.optionalNote')}
          className={fieldClass}
        />
        {notePopover}
      </div>
      <ReminderChoices reminders={form.reminders} onReminders={form.setReminders} />
      {form.error ? (
        <p role="alert" className="text-sm text-(--priority-high)">
          {form.error}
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
