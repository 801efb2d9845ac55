// The pickers of the new-block form: parent list and priority, tags, and reminders.

import { reminderOptions, toggleReminderMinutes } from '../../domain/taskTiming';
import { bareTagName, type PriorityName } from '../../domain/taskRules';
import { useI18n } from '../../i18n';
import { priorityPresentations } from '../common/priority';
import type { TagItem } from '../common/tagSuggestions';
import { isComposingKey } from '../common/useTagSuggestions';
import { TAG_CHIP_FALLBACK, withAlpha } from '../workspace/colors';
import { hasTagName, reminderSummary, tagNameKey, toggleTagName } from './creationRules';

export const fieldClass = 'w-full rounded-lg border border-(--border-hairline) bg-(--surface) px-3 py-2 text-sm text-(--text-primary) outline-none focus:border-(--accent)';
export const labelClass = 'mb-1 block text-xs font-medium text-(--text-secondary)';

type Update<T> = (next: T | ((old: T) => T)) => void;

export function ListAndPriority({ customLists, listId, onListId, priority, onPriority }: { customLists: readonly { id: string; name: string }[]; listId: string; onListId(id: string): void; priority: PriorityName; onPriority(value: PriorityName): void }) {
  const { t } = useI18n();
  return (
    <div className="flex flex-wrap items-end gap-3">
      <label className="min-w-40 flex-1">
        <span className={labelClass}>{t('tasks.parentList')}</span>
        <select value={listId} onChange={(event) => onListId(event.target.value)} className={fieldClass}>
          <option value="inbox">{t('tasks.inbox')}</option>
          {customLists.map((list) => (
            <option key={list.id} value={list.id}>
              {list.name}
            </option>
          ))}
        </select>
      </label>
      <div role="group" aria-label={t('tasks.priority')}>
        <span className={labelClass}>{t('tasks.priority')}</span>
        <div className="flex gap-1">
          {priorityPresentations.map((entry) => (
            <button
              key={entry.value}
              type="button"
              title={t(entry.shortKey)}
              aria-label={t(entry.shortKey)}
              aria-pressed={priority === entry.value}
              onClick={() => onPriority(entry.value)}
              className={`grid h-9 w-9 place-items-center rounded-lg border ${priority === entry.value ? 'border-(--accent) bg-(--accent-soft)' : 'border-(--border-hairline)'}`}
              style={{ color: entry.color }}
            >
              ⚑
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}

export function TagPicker({ tags, onTags, availableTags, newTag, onNewTag, onAddTag }: { tags: readonly string[]; onTags: Update<string[]>; availableTags: readonly TagItem[]; newTag: string; onNewTag(value: string): void; onAddTag(name: string): Promise<void> }) {
  const { t } = useI18n();
  const colorOf = (name: string): string => availableTags.find((tag) => tagNameKey(tag.label) === tagNameKey(name))?.color ?? TAG_CHIP_FALLBACK;
  return (
    <div>
      <span className={labelClass}>{t('tasks.tags')}</span>
      <div className="flex flex-wrap items-center gap-1.5" title={t('tasks.reorderTagsHint')}>
        {tags.map((name, index) => {
          const color = colorOf(name);
          return (
            <span key={name} className="flex items-center gap-1 rounded-full border px-2 py-0.5 text-xs" style={{ background: withAlpha(color, 0x22 / 255), borderColor: color, color, boxShadow: index === 0 ? `0 0 0 2px ${withAlpha(color, 0.35)}` : undefined }}>
              #{name}
              <button type="button" aria-label={t('tasks.removeTag', { name })} onClick={() => onTags((old) => toggleTagName(old, name))}>
                ×
              </button>
            </span>
          );
        })}
        {availableTags
          .filter((tag) => !hasTagName(tags, tag.label))
          .map((tag) => (
            <button key={tag.id} type="button" onClick={() => onTags((old) => toggleTagName(old, tag.label))} className="flex items-center gap-1 rounded-full border border-(--border-hairline) px-2 py-0.5 text-xs text-(--text-secondary)">
              <span className="h-2 w-2 rounded-full" style={{ background: tag.color }} />
              {bareTagName(tag.label)}
            </button>
          ))}
        <input
          value={newTag}
          onChange={(event) => onNewTag(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== 'Enter') return;
            event.preventDefault();
            if (isComposingKey(event)) return;
            const name = newTag;
            onNewTag('');
            void onAddTag(name);
          }}
          aria-label={t('tasks.newTag')}
          placeholder={t('tasks.addNewTag')}
          className="w-28 rounded-full border border-dashed border-(--border-strong) bg-transparent px-2 py-0.5 text-xs text-(--text-primary) outline-none"
        />
      </div>
    </div>
  );
}

export function ReminderChoices({ reminders, onReminders }: { reminders: readonly number[]; onReminders: Update<number[]> }) {
  const { t } = useI18n();
  const summary = reminderSummary(reminders);
  return (
    <div>
      <span className={labelClass}>
        {t('tasks.reminder')} · {summary.count !== undefined ? t(summary.key, { count: summary.count }) : t(summary.key)}
      </span>
      <div className="flex flex-wrap gap-1.5">
        <button type="button" aria-pressed={reminders.length === 0} onClick={() => onReminders([])} className={`rounded-full border px-2.5 py-1 text-xs ${reminders.length === 0 ? 'border-(--accent) bg-(--accent-soft) text-(--accent)' : 'border-(--border-hairline) text-(--text-secondary)'}`}>
          {t('tasks.noReminder')}
        </button>
        {reminderOptions.map((choice) => {
          const on = reminders.includes(choice.minutes);
          return (
            <button key={choice.minutes} type="button" aria-pressed={on} onClick={() => onReminders((old) => toggleReminderMinutes(old, choice.minutes))} className={`rounded-full border px-2.5 py-1 text-xs ${on ? 'border-(--accent) bg-(--accent-soft) text-(--accent)' : 'border-(--border-hairline) text-(--text-secondary)'}`}>
              {t(choice.key)}
            </button>
          );
        })}
      </div>
    </div>
  );
}
