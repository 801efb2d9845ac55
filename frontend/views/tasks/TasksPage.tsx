// The tasks page: the active list's header with search, the quick-add composer, the overdue,
// open, habit and done sections, rollover and the undo toasts.

import { Plus, RotateCcw } from 'lucide-react';
import { useMemo, useState } from 'react';
import { useI18n } from '../../i18n';
import { localDateKey } from '../../domain/dayKeys';
import { pageTitle } from './pageTitle';
import { QuickAddComposer } from './QuickAddComposer';
import { QuickAddSheet } from './QuickAddSheet';
import { TaskFilterPanel } from './TaskFilterPanel';
import { TaskSection } from './TaskSection';
import { TasksHeader } from './TasksHeader';
import type { TasksPageProps } from './tasksPageProps';
import { TasksToasts } from './TasksToasts';
import { TodayHabits } from './TodayHabits';
import { useProgressiveRows } from './useProgressiveRows';
import { useTaskRows } from './useTaskRows';
import { useTasksPage } from './useTasksPage';
import { WindowedRows } from './WindowedRows';

export type { QuickAddRequest, TasksPageProps } from './tasksPageProps';

export function TasksPage(props: TasksPageProps) {
  const { activeList, activeFilterId, selectedTaskId, customLists, tagItems, tagColors, isMobile, activeTagLabel, todayHabits = [] } = props;
  const { t } = useI18n();
  const today = localDateKey(props.now ?? new Date());
  const { ui, dispatch, sections, isToday, error, setError, rolling, entering, composer, requested, view, openCount, toggle, rollover, runUndo, toasts } = useTasksPage(
    props,
    today,
  );
  // The scroll container, as state: the windowed sections follow it once it is mounted.
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const [focusedId, setFocusedId] = useState<string | null>(null);
  const rows = useProgressiveRows([activeList, activeFilterId ?? '', activeTagLabel ?? ''].join('\n'), sections, scroller);
  // The selected and the focused row stay mounted when scrolled away, so focus is not lost.
  const keepIds = useMemo(() => new Set([selectedTaskId, focusedId].filter((id): id is string => !!id)), [selectedTaskId, focusedId]);
  const { listsById, overdueRow, todayRow, doneRow } = useTaskRows({
    customLists,
    tagItems,
    tagColors,
    selectedTaskId,
    today,
    search: ui.search,
    entering: entering,
    onSelectTask: props.onSelectTask,
    onToggle: toggle,
  });

  const { title, subtitle } = pageTitle(
    {
      activeList,
      activeFilterId,
      activeTagLabel,
      today,
      filterName: (id) => props.customFilters.find((f) => f.id === id)?.name,
      listName: (id) => listsById.get(id)?.name,
    },
    t,
  );
  const activeTagItem = activeTagLabel ? tagItems.find((item) => item.label === activeTagLabel) : undefined;

  const composerProps = {
    placeholder: t('tasks.addToList', { title }),
    activeList,
    activeTagLabel,
    today,
    tagItems,
    tagColors,
    lists: customLists,
    initialTiming: props.initialSchedule ?? null,
    requested: requested,
    onAdd: props.onAddTask,
    onError: setError,
  };

  const doneTitle = [
    sections.completedCount > 0 ? t('tasks.completedCount', { count: sections.completedCount }) : '',
    sections.abandonedCount > 0 ? t('tasks.abandonedCount', { count: sections.abandonedCount }) : '',
  ]
    .filter(Boolean)
    .join(' · ');
  const showHabits = isToday && !activeFilterId && todayHabits.length > 0;
  const habitsDone = todayHabits.filter((habit) => habit.completedToday).length;

  return (
    <div className="relative flex h-full min-h-0 flex-col">
      <div
        ref={setScroller}
        onFocus={(event) => setFocusedId((event.target as Element).closest('[data-task-id]')?.getAttribute('data-task-id') ?? null)}
        onBlur={(event) => {
          if (!(event.relatedTarget instanceof Element && event.currentTarget.contains(event.relatedTarget))) setFocusedId(null);
        }}
        className="min-h-0 flex-1 overflow-y-auto px-4 pt-5 pb-24 md:px-8"
      >
        <TasksHeader
          title={title}
          subtitle={subtitle}
          openCount={openCount}
          isMobile={isMobile}
          ui={ui}
          dispatch={dispatch}
          activeTagItem={activeTagItem}
          onEditTag={props.onEditTag}
          onDeleteTag={props.onDeleteTag}
          onOpenMenu={props.onOpenMenu}
        />
        {activeList === 'filter' && !activeFilterId ? (
          <div className="mt-4">
            <TaskFilterPanel filter={ui.filter} onChange={(filter) => dispatch({ type: 'filter', filter })} matchCount={view.length} tags={tagItems} lists={customLists} />
          </div>
        ) : null}
        {!isMobile ? (
          <div className="mt-4">
            <QuickAddComposer ref={composer} {...composerProps} wide />
          </div>
        ) : null}
        {error ? (
          <p role="alert" className="mt-2 px-2 text-sm text-[var(--priority-high)]">
            {error}
          </p>
        ) : null}

        {isToday && sections.overdue.length > 0 ? (
          <TaskSection
            title={t('tasks.overdueCount', { count: sections.overdue.length })}
            expanded={ui.expanded.overdue}
            onToggle={() => dispatch({ type: 'fold', section: 'overdue' })}
            action={
              props.onRescheduleTask ? (
                <button
                  type="button"
                  disabled={rolling}
                  onClick={() => void rollover()}
                  className="flex items-center gap-1 rounded-lg px-2 py-1 text-xs font-medium text-[var(--accent)] hover:bg-[var(--accent-soft)] disabled:opacity-50"
                >
                  <RotateCcw aria-hidden="true" size={13} />
                  {t('tasks.rollover')}
                </button>
              ) : null
            }
          >
            <WindowedRows items={sections.overdue} scroller={scroller} keepIds={keepIds} unmeasuredCount={rows.overdue.length} renderRow={overdueRow} />
          </TaskSection>
        ) : null}

        <section className="mt-4 flex flex-col" aria-label={title}>
          {sections.open.length === 0 && sections.overdue.length === 0 ? (
            <div className="flex flex-col items-center py-12 text-center">
              <p className="text-sm font-medium text-[var(--text-secondary)]">{t('tasks.empty')}</p>
              <p className="mt-1 text-xs text-[var(--text-muted)]">{t('tasks.emptyDescription')}</p>
            </div>
          ) : (
            <WindowedRows items={sections.open} scroller={scroller} keepIds={keepIds} unmeasuredCount={rows.open.length} renderRow={todayRow} />
          )}
        </section>

        {showHabits ? (
          <TaskSection
            title={t('tasks.habitCount', { completed: habitsDone, total: todayHabits.length })}
            expanded={ui.expanded.habits}
            onToggle={() => dispatch({ type: 'fold', section: 'habits' })}
          >
            <TodayHabits habits={todayHabits} onToggleHabit={props.onToggleHabit} />
          </TaskSection>
        ) : null}

        {sections.done.length > 0 ? (
          <TaskSection title={doneTitle} expanded={ui.expanded.done} onToggle={() => dispatch({ type: 'fold', section: 'done' })}>
            <WindowedRows items={sections.done} scroller={scroller} keepIds={keepIds} unmeasuredCount={rows.done.length} renderRow={doneRow} />
          </TaskSection>
        ) : null}
      </div>

      <TasksToasts completion={toasts.completion} rollover={toasts.rollover} onUndo={(kind) => void runUndo(kind)} />

      {isMobile ? (
        <>
          <button
            type="button"
            aria-label={t('tasks.quickAdd')}
            onClick={() => dispatch({ type: 'sheet', open: true })}
            className="absolute right-5 bottom-5 z-30 flex h-14 w-14 items-center justify-center rounded-full bg-[var(--accent)] text-[var(--on-accent)] shadow-lg"
          >
            <Plus aria-hidden="true" size={26} />
          </button>
          <QuickAddSheet open={ui.sheetOpen} onClose={() => dispatch({ type: 'sheet', open: false })} title={t('tasks.newTask')}>
            <QuickAddComposer ref={composer} {...composerProps} narrow wide={false} onAdded={() => dispatch({ type: 'sheet', open: false })} />
          </QuickAddSheet>
        </>
      ) : null}
    </div>
  );
}
