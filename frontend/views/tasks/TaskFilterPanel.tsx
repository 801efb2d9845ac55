// The Filters page's panel: a summary of the active criteria, a reset, and five rows of chips.

import { ChevronDown } from 'lucide-react';
import { useId, useState, type ReactNode } from 'react';
import { useI18n } from '../../i18n';
import {
  dateFilterChoices,
  defaultTaskFilter,
  isTaskFilterActive,
  priorityFilterChoices,
  statusFilterChoices,
  taskFilterSummary,
  type TaskFilter,
} from '../../domain/filters';
import type { TagItem } from '../common/tagSuggestions';
import { INBOX_COLOR, TAG_CHIP_FALLBACK } from '../workspace/colors';
import { normalizeHex } from '../../theme/colors';

export interface TaskFilterPanelProps {
  filter: TaskFilter;
  onChange(filter: TaskFilter): void;
  matchCount: number;
  tags: readonly TagItem[];
  lists: readonly { id: string; name: string; color: string }[];
}

function Chip({ pressed, onClick, children }: { pressed: boolean; onClick(): void; children: ReactNode }) {
  return (
    <button
      type="button"
      aria-pressed={pressed}
      onClick={onClick}
      className={`flex shrink-0 items-center gap-1.5 rounded-full border px-2.5 py-1 text-xs transition-colors ${
        pressed
          ? 'border-[var(--accent)] bg-[var(--accent-soft)] text-[var(--accent)]'
          : 'border-[var(--border-hairline)] text-[var(--text-secondary)] hover:bg-[var(--surface-hover)]'
      }`}
    >
      {children}
    </button>
  );
}

function Dot({ color }: { color: string }) {
  return <span aria-hidden="true" className="h-2 w-2 rounded-full" style={{ background: color }} />;
}

export function TaskFilterPanel({ filter, onChange, matchCount, tags, lists }: TaskFilterPanelProps) {
  const { t } = useI18n();
  const [expanded, setExpanded] = useState(false);
  const bodyId = useId();
  const summary = taskFilterSummary(filter, lists);
  const set = (changes: Partial<TaskFilter>): void => onChange({ ...filter, ...changes });
  const toggleTag = (label: string): void =>
    set({ tags: filter.tags.includes(label) ? filter.tags.filter((tag) => tag !== label) : [...filter.tags, label] });

  const row = (label: string, chips: ReactNode, scroll = false) => (
    <div role="group" aria-label={label} className="flex items-start gap-3">
      <span className="w-14 shrink-0 pt-1 text-xs text-[var(--text-muted)]">{label}</span>
      <div className={`flex flex-wrap gap-1.5 ${scroll ? 'max-h-[4.75rem] overflow-y-auto' : ''}`}>{chips}</div>
    </div>
  );

  return (
    <section className="rounded-2xl border border-[var(--border-hairline)] bg-[var(--surface)] p-3" aria-label={t('tasks.taskFilters')}>
      <div className="flex items-center gap-2">
        <button
          type="button"
          aria-expanded={expanded}
          aria-controls={bodyId}
          aria-label={t(expanded ? 'tasks.collapseFilters' : 'tasks.expandFilters')}
          onClick={() => setExpanded((open) => !open)}
          className="flex min-w-0 flex-1 items-center gap-2 text-left text-sm"
        >
          <span className="flex min-w-0 flex-1 items-center gap-1.5 overflow-hidden">
            {summary.length === 0 ? (
              <span className="text-[var(--text-secondary)]">{t('tasks.allTasks')}</span>
            ) : (
              <>
                {summary.slice(0, 3).map((text, i) => (
                  <span key={`${i}:${text}`} className="truncate rounded-full bg-[var(--accent-soft)] px-2 py-0.5 text-xs text-[var(--accent)]">
                    {text}
                  </span>
                ))}
                {summary.length > 3 ? <span className="text-xs text-[var(--text-muted)]">+{summary.length - 3}</span> : null}
              </>
            )}
          </span>
          <span className="shrink-0 text-xs text-[var(--text-muted)]">{t('tasks.filterMatchCount', { count: matchCount })}</span>
          <ChevronDown aria-hidden="true" size={16} className={`shrink-0 transition-transform ${expanded ? 'rotate-180' : ''}`} />
        </button>
        {isTaskFilterActive(filter) ? (
          <button
            type="button"
            onClick={() => onChange(defaultTaskFilter())}
            className="shrink-0 rounded-md px-2 py-1 text-xs text-[var(--accent)] hover:bg-[var(--accent-soft)]"
          >
            {t('tasks.resetFilters')}
          </button>
        ) : null}
      </div>
      {expanded ? (
        <div id={bodyId} className="mt-3 flex flex-col gap-2.5">
          {row(
            t('tasks.date'),
            dateFilterChoices.map((choice) => (
              <Chip key={choice.value} pressed={filter.date === choice.value} onClick={() => set({ date: choice.value })}>
                {t(choice.key)}
              </Chip>
            )),
          )}
          {row(
            t('tasks.priority'),
            priorityFilterChoices.map((choice) => (
              <Chip key={choice.value} pressed={filter.priority === choice.value} onClick={() => set({ priority: choice.value })}>
                {t(choice.key)}
              </Chip>
            )),
          )}
          {row(
            t('tasks.tags'),
            <>
              <Chip pressed={filter.tags.length === 0} onClick={() => set({ tags: [] })}>
                {t('tasks.all')}
              </Chip>
              {tags.length === 0 ? <span className="py-1 text-xs text-[var(--text-muted)]">{t('tasks.noTagsFilter')}</span> : null}
              {tags.map((tag) => (
                <Chip key={tag.id} pressed={filter.tags.includes(tag.label)} onClick={() => toggleTag(tag.label)}>
                  <Dot color={normalizeHex(tag.color, TAG_CHIP_FALLBACK)} />
                  {tag.label}
                </Chip>
              ))}
            </>,
            true,
          )}
          {row(
            t('tasks.list'),
            <>
              <Chip pressed={filter.list === 'all'} onClick={() => set({ list: 'all' })}>
                {t('tasks.all')}
              </Chip>
              <Chip pressed={filter.list === 'inbox'} onClick={() => set({ list: 'inbox' })}>
                <Dot color={INBOX_COLOR} />
                {t('tasks.inbox')}
              </Chip>
              {lists.map((list) => (
                <Chip key={list.id} pressed={filter.list === list.id} onClick={() => set({ list: list.id })}>
                  <Dot color={normalizeHex(list.color, INBOX_COLOR)} />
                  {list.name}
                </Chip>
              ))}
            </>,
          )}
          {row(
            t('tasks.status'),
            statusFilterChoices.map((choice) => (
              <Chip key={choice.value} pressed={filter.status === choice.value} onClick={() => set({ status: choice.value })}>
                {t(choice.key)}
              </Chip>
            )),
          )}
        </div>
      ) : null}
    </section>
  );
}
