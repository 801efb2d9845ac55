// The quick-add composer: a title that recognises dates, times and repeat phrases, priority,
// date and time, tags (with "#" suggestions), a note, and the add button.

import { Calendar, Flag, StickyNote } from 'lucide-react';
import { forwardRef, useImperativeHandle, useMemo, useState, type FormEvent } from 'react';
import { useI18n } from '../../i18n';
import { parseQuickAdd } from '../../domain/quickAdd';
import { normalizeTagNames, type PriorityName } from '../../domain/taskRules';
import { timingSummary, type TaskTimingDraft } from '../../domain/taskTiming';
import { nextPriority, priorityPresentation } from '../common/priority';
import type { TagItem } from '../common/tagSuggestions';
import { isComposingKey, useTagSuggestions } from '../common/useTagSuggestions';
import type { TaskDraft } from '../workspace/workspaceActions';
import { DateTimePickerDialog } from './picker/DateTimePicker';
import { ComposerTagChips, ComposerTagPicker } from './ComposerTags';
import { composerTiming, effectiveTiming } from './taskListView';

export interface QuickAddComposerProps {
  placeholder: string;
  activeList: string;
  activeTagLabel?: string;
  today: string;
  tagItems: readonly TagItem[];
  tagColors: Readonly<Record<string, string>>;
  lists: readonly { id: string; name: string; color: string }[];
  /** The narrow sheet's composer: list selector, "#" chips and a create button. */
  narrow?: boolean;
  wide?: boolean;
  initialTiming?: TaskTimingDraft | null;
  /** A schedule handed over by a quick-add request; each new id replaces the chosen timing. */
  requested?: { id: number; timing: TaskTimingDraft } | null;
  onAdd(draft: TaskDraft, timing: TaskTimingDraft): Promise<unknown>;
  onError(message: string): void;
  onAdded?(): void;
}

export interface QuickAddHandle {
  focus(): void;
}

export const QuickAddComposer = forwardRef<QuickAddHandle, QuickAddComposerProps>(function QuickAddComposer(props, handle) {
  const { placeholder, activeList, activeTagLabel, today, tagItems, tagColors, lists, narrow = false, wide = true, onAdd, onError, onAdded } = props;
  const { t } = useI18n();
  const [title, setTitle] = useState('');
  const [tags, setTags] = useState<string[]>([]);
  const [priority, setPriority] = useState<PriorityName>('none');
  const [timing, setTiming] = useState<TaskTimingDraft | null>(props.requested?.timing ?? props.initialTiming ?? null);
  const [note, setNote] = useState('');
  const [noteOpen, setNoteOpen] = useState(false);
  const [listChoice, setListChoice] = useState('');
  const [dismissed, setDismissed] = useState('');
  const [pickerOpen, setPickerOpen] = useState(false);
  const [adding, setAdding] = useState(false);
  const [seenRequest, setSeenRequest] = useState(props.requested?.id ?? 0);
  if (props.requested && props.requested.id !== seenRequest) {
    setSeenRequest(props.requested.id);
    setTiming(props.requested.timing);
  }

  const addTag = (name: string): void => setTags((current) => normalizeTagNames(current, name));
  const titleSuggestions = useTagSuggestions({ value: title, tags: tagItems, onValueChange: setTitle, onSelectTag: (name) => addTag(name) });
  const noteSuggestions = useTagSuggestions({ value: note, tags: tagItems, onValueChange: setNote, onSelectTag: (name) => addTag(name) });

  useImperativeHandle(handle, () => ({
    focus: () => titleSuggestions.ref.current?.focus(),
  }));

  const detected = useMemo(() => {
    const found = title.trim() ? parseQuickAdd(title) : null;
    return found && found.label !== dismissed ? found : null;
  }, [title, dismissed]);
  const base = composerTiming(timing, activeList, today);
  const effective = effectiveTiming(base, detected);
  const present = priorityPresentation(priority);

  const reset = (): void => {
    setTitle('');
    setTags([]);
    setPriority('none');
    setTiming(null);
    setNote('');
    setNoteOpen(false);
    setListChoice('');
    setDismissed('');
  };

  const submit = async (event?: FormEvent): Promise<void> => {
    event?.preventDefault();
    const text = (detected ? detected.title : title).trim();
    if (!text || adding) return;
    const listIds = new Set(lists.map((list) => list.id));
    const listId = listChoice || (listIds.has(activeList) ? activeList : 'inbox');
    setAdding(true);
    try {
      await onAdd(
        {
          title: text,
          description: note.trim(),
          completed: false,
          priority,
          listId,
          dueDate: effective.date,
          dueLabel: effective.date ? timingSummary(effective) : '',
          lunarTag: '',
          tags: normalizeTagNames(activeTagLabel ? [activeTagLabel] : [], tags),
        },
        effective,
      );
      reset();
      onAdded?.();
    } catch {
      onError(t('tasks.addFailed'));
    } finally {
      setAdding(false);
    }
  };

  const iconButton = 'flex h-8 items-center gap-1 rounded-lg px-2 text-xs text-[var(--text-secondary)] hover:bg-[var(--surface-hover)]';

  return (
    <form onSubmit={(event) => void submit(event)} className="relative rounded-2xl border border-[var(--border-hairline)] bg-[var(--surface)] p-2 shadow-sm">
      <div className="relative">
        <input
          ref={titleSuggestions.ref as React.RefObject<HTMLInputElement>}
          value={title}
          {...titleSuggestions.bind}
          onKeyDown={(event) => {
            titleSuggestions.bind.onKeyDown(event);
            if (event.defaultPrevented) return;
            // Enter confirms an input method's candidate while composing; it is not a submit.
            if (event.key === 'Enter' && isComposingKey(event)) event.preventDefault();
          }}
          aria-label={placeholder}
          placeholder={placeholder}
          className="w-full bg-transparent px-2 py-2 text-[15px] text-[var(--text-primary)] outline-none placeholder:text-[var(--text-muted)]"
        />
        {titleSuggestions.popover}
      </div>
      <div className="flex flex-wrap items-center gap-1">
        <button
          type="button"
          onClick={() => setPriority(nextPriority(priority))}
          aria-label={t(present.labelKey)}
          title={t(present.labelKey)}
          className={iconButton}
          style={{ color: present.color }}
        >
          <Flag aria-hidden="true" size={15} />
          {wide ? <span>{t(present.shortKey)}</span> : null}
        </button>
        <button type="button" onClick={() => setPickerOpen(true)} className={iconButton}>
          <Calendar aria-hidden="true" size={15} />
          {/* The date the task will get: a date read from the title shows here as in the chip. */}
          <span>{timingSummary(effective, t('tasks.date'))}</span>
        </button>
        <ComposerTagPicker tagItems={tagItems} tags={tags} onTags={setTags} />
        <button type="button" aria-pressed={noteOpen} onClick={() => setNoteOpen((open) => !open)} className={iconButton} aria-label={t('tasks.addNote')}>
          <StickyNote aria-hidden="true" size={15} />
        </button>
        {narrow ? (
          <select
            aria-label={t('tasks.parentList')}
            value={listChoice || (lists.some((l) => l.id === activeList) ? activeList : 'inbox')}
            onChange={(event) => setListChoice(event.target.value)}
            className="h-8 rounded-lg bg-[var(--surface-inset)] px-2 text-xs text-[var(--text-primary)]"
          >
            <option value="inbox">{t('tasks.inbox')}</option>
            {lists.map((list) => (
              <option key={list.id} value={list.id}>
                {list.name}
              </option>
            ))}
          </select>
        ) : null}
        <span className="flex-1" />
        {narrow ? (
          <button
            type="submit"
            disabled={adding || !title.trim()}
            className="h-8 rounded-lg bg-[var(--accent)] px-3 text-sm font-medium text-[var(--on-accent)] disabled:opacity-50"
          >
            {t('tasks.createTask')}
          </button>
        ) : title.trim() ? (
          <button type="submit" disabled={adding} className="h-8 rounded-lg bg-[var(--accent)] px-3 text-sm font-medium text-[var(--on-accent)] disabled:opacity-50">
            {t('tasks.add')}
          </button>
        ) : null}
      </div>
      {detected ? (
        <div className="mt-1 flex items-center gap-2 px-2 text-xs">
          <span className="rounded-full bg-[var(--accent-soft)] px-2 py-0.5 text-[var(--accent)]">{t('tasks.detectedSchedule', { label: detected.label })}</span>
          <button type="button" onClick={() => setDismissed(detected.label)} className="text-[var(--text-muted)] hover:underline">
            {t('tasks.ignoreRecognition')}
          </button>
        </div>
      ) : null}
      {noteOpen ? (
        <div className="relative mt-1">
          <textarea
            ref={noteSuggestions.ref as React.RefObject<HTMLTextAreaElement>}
            value={note}
            {...noteSuggestions.bind}
            rows={2}
            aria-label={t('tasks.optionalNote')}
            placeholder={t('tasks.optionalNote')}
            className="w-full resize-none rounded-lg bg-[var(--surface-inset)] px-2 py-1.5 text-sm text-[var(--text-primary)] outline-none placeholder:text-[var(--text-muted)]"
          />
          {noteSuggestions.popover}
        </div>
      ) : null}
      <ComposerTagChips tags={tags} tagItems={tagItems} tagColors={tagColors} narrow={narrow} onRemove={(name) => setTags((current) => current.filter((value) => value !== name))} />
      <DateTimePickerDialog open={pickerOpen} value={base} onChange={(draft) => setTiming(draft)} onDismiss={() => setPickerOpen(false)} />
    </form>
  );
});
