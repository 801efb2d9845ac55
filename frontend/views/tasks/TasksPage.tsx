// The tasks page: the active list's header with search, the quick-add composer, the overdue,
// open, habit and done sections, rollover and the undo toasts.

import { AnimatePresence, motion, useReducedMotion } from 'framer-motion';
import { ChevronDown, Menu as MenuIcon, MoreHorizontal, Plus, RotateCcw, Search, X } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { SmartFilterRecord } from '../../data/entities';
import { formatDate, useI18n } from '../../i18n';
import { dayKeyToDate, localDateKey } from '../../domain/dayKeys';
import { defaultTaskFilter, type TaskFilter } from '../../domain/filters';
import type { HabitView } from '../../domain/habits';
import type { TaskView } from '../../domain/taskRules';
import type { TaskTimingDraft } from '../../domain/taskTiming';
import { Menu } from '../common/Menu';
import type { TagItem } from '../common/tagSuggestions';
import { UndoToast, type UndoNotice } from '../common/UndoToast';
import { normalizeHex, tagColorFallback } from '../workspace/colors';
import { COMPLETED_GREEN } from '../common/TaskCheckbox';
import type { CustomList } from '../workspace/useWorkspace';
import type { RescheduleOutcome, TaskDraft } from '../workspace/workspaceActions';
import { QuickAddComposer, type QuickAddHandle } from './QuickAddComposer';
import { QuickAddSheet } from './QuickAddSheet';
import { TaskFilterPanel } from './TaskFilterPanel';
import { DoneRow, listInfoFor, TaskRow, type ListInfo } from './TaskRow';
import { FIRST_ROWS, firstRows, MORE_ROWS, requestedTiming, taskSections, tasksOfView } from './taskListView';
import { WindowedRows } from './WindowedRows';

export interface QuickAddRequest {
  request: number;
  schedule?: TaskTimingDraft;
}

export interface TasksPageProps {
  tasks: TaskView[];
  activeList: string;
  activeFilterId?: string;
  selectedTaskId: string | null;
  onSelectTask(id: string | null): void;
  onToggleTask(id: string, completed?: boolean): Promise<void>;
  onAddTask(draft: TaskDraft, timing: TaskTimingDraft): Promise<unknown>;
  onRescheduleTask?(ids: string[]): Promise<RescheduleOutcome>;
  customLists: CustomList[];
  customFilters: readonly Pick<SmartFilterRecord, 'id' | 'name'>[];
  quickAddRequest?: QuickAddRequest;
  initialSchedule?: TaskTimingDraft;
  onQuickAddHandled?(): void;
  scopedProjectIds?: ReadonlySet<string> | readonly string[];
  tagColors: Readonly<Record<string, string>>;
  tagLabels?: readonly string[];
  isMobile: boolean;
  activeTagLabel?: string;
  tagItems: readonly TagItem[];
  onEditTag?(id: string): void;
  onDeleteTag?(id: string): void;
  todayHabits?: readonly HabitView[];
  onToggleHabit?(habitId: string): void;
  onOpenMenu?(): void;
  /** The shell's clock; today is its day. */
  now?: Date;
}

const COMPLETION_TOAST_MS = 3000;
const ROLLOVER_TOAST_MS = 5000;
const ENTRANCE_FORGET_MS = 1200;

interface Toasts {
  completion: UndoNotice | null;
  rollover: UndoNotice | null;
}

/** The view as the toggle leaves it: completed, or open again (which also restores an abandoned task). */
function withCompletion(task: TaskView, completed: boolean): TaskView {
  return { ...task, completed, status: completed ? 'completed' : 'todo' };
}

function Section({
  title,
  expanded,
  onToggle,
  action,
  children,
}: {
  title: string;
  expanded: boolean;
  onToggle(): void;
  action?: ReactNode;
  children: ReactNode;
}) {
  const reduced = useReducedMotion();
  return (
    <section className="mt-4">
      <div className="flex items-center gap-2 px-2">
        <button
          type="button"
          aria-expanded={expanded}
          onClick={onToggle}
          className="flex items-center gap-1 text-xs font-semibold text-[var(--text-secondary)] hover:text-[var(--text-primary)]"
        >
          <ChevronDown aria-hidden="true" size={14} className={`transition-transform ${expanded ? '' : '-rotate-90'}`} />
          {title}
        </button>
        <span className="flex-1" />
        {action}
      </div>
      <motion.div
        initial={false}
        animate={{ height: expanded ? 'auto' : 0, opacity: expanded ? 1 : 0 }}
        transition={{ duration: reduced ? 0 : 0.2 }}
        className="overflow-hidden"
        inert={!expanded}
      >
        <div className="mt-1 flex flex-col">{children}</div>
      </motion.div>
    </section>
  );
}

export function TasksPage(props: TasksPageProps) {
  const {
    tasks,
    activeList,
    activeFilterId,
    selectedTaskId,
    onSelectTask,
    onToggleTask,
    onAddTask,
    onRescheduleTask,
    customLists,
    customFilters,
    quickAddRequest,
    onQuickAddHandled,
    scopedProjectIds,
    tagColors,
    isMobile,
    activeTagLabel,
    tagItems,
    onEditTag,
    onDeleteTag,
    todayHabits = [],
    onToggleHabit,
    onOpenMenu,
  } = props;
  const { t } = useI18n();
  const reduced = useReducedMotion();
  const today = localDateKey(props.now ?? new Date());
  const [search, setSearch] = useState('');
  const [searchOpen, setSearchOpen] = useState(false);
  const [filter, setFilter] = useState<TaskFilter>(defaultTaskFilter);
  const [expanded, setExpanded] = useState({ overdue: true, habits: true, done: true });
  const [toasts, setToasts] = useState<Toasts>({ completion: null, rollover: null });
  const [error, setError] = useState('');
  const [rolling, setRolling] = useState(false);
  const [entering, setEntering] = useState<ReadonlyMap<string, number>>(new Map());
  const [tagMenuOpen, setTagMenuOpen] = useState(false);
  const [sheetOpen, setSheetOpen] = useState(false);
  const toggling = useRef(new Set<string>());
  const composer = useRef<QuickAddHandle>(null);
  const searchInput = useRef<HTMLInputElement>(null);
  // The scroll container, as state: the windowed sections follow it once it is mounted.
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const [focusedId, setFocusedId] = useState<string | null>(null);

  // A toggled row moves at once; the live lists catch up when the local write has been read back.
  const [pending, setPending] = useState<ReadonlyMap<string, boolean>>(new Map());
  const settled = [...pending].filter(([id, completed]) => {
    const live = tasks.find((task) => task.id === id);
    return !live || (completed ? live.completed : !live.completed && live.status !== 'abandoned');
  });
  if (settled.length > 0) {
    const next = new Map(pending);
    for (const [id] of settled) next.delete(id);
    setPending(next);
  }
  const shownTasks = useMemo(
    () => (pending.size === 0 ? tasks : tasks.map((task) => (pending.has(task.id) ? withCompletion(task, pending.get(task.id) as boolean) : task))),
    [tasks, pending],
  );

  const isToday = activeList === 'today' && !activeTagLabel;
  const view = useMemo(
    () => tasksOfView(shownTasks, { activeList, activeFilterId, activeTagLabel, scopedProjectIds, filter, today }),
    [shownTasks, activeList, activeFilterId, activeTagLabel, scopedProjectIds, filter, today],
  );
  const sections = useMemo(() => taskSections(view, search, isToday, today), [view, search, isToday, today]);
  const openCount = useMemo(() => view.filter((task) => !task.completed && task.status !== 'abandoned').length, [view]);

  // Long sections mount only the rows in and near the viewport (WindowedRows). Until the page
  // has a layout to measure, a long list is drawn in parts instead: its first rows at once, the
  // rest over the following frames, so a change of list is on screen before thousands of rows are built.
  const listKey = [activeList, activeFilterId ?? '', activeTagLabel ?? ''].join('\n');
  const [drawn, setDrawn] = useState({ key: listKey, count: FIRST_ROWS });
  if (drawn.key !== listKey) setDrawn({ key: listKey, count: FIRST_ROWS });
  const rows = firstRows(sections, drawn.key === listKey ? drawn.count : FIRST_ROWS);
  useEffect(() => {
    if (drawn.key !== listKey || rows.total <= drawn.count) return undefined;
    let timer: ReturnType<typeof setTimeout> | undefined;
    // After the frame that shows the rows so far, so each part is painted before the next is built.
    const frame = requestAnimationFrame(() => {
      if ((scroller?.clientHeight ?? 0) > 0) return;
      timer = setTimeout(() => setDrawn((d) => (d.key === listKey ? { key: listKey, count: d.count + MORE_ROWS } : d)), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [drawn, listKey, rows.total, scroller]);
  // The selected and the focused row stay mounted when scrolled away, so focus is not lost.
  const keepIds = useMemo(() => new Set([selectedTaskId, focusedId].filter((id): id is string => !!id)), [selectedTaskId, focusedId]);

  const listsById = useMemo(() => new Map(customLists.map((list) => [list.id, list])), [customLists]);
  const inboxName = t('tasks.inbox');
  // One info object per list, so memoised rows keep their props.
  const listInfos = useMemo(() => {
    const out = new Map<string, ListInfo>([['inbox', listInfoFor('inbox', listsById, inboxName, inboxName)]]);
    for (const id of listsById.keys()) out.set(id, listInfoFor(id, listsById, inboxName, inboxName));
    return out;
  }, [listsById, inboxName]);
  const listInfo = (listId: string): ListInfo => listInfos.get(listId) ?? (listInfos.get('inbox') as ListInfo);
  // One stable lookup per change of tags, so memoised rows keep their props.
  const tagColor = useMemo(() => {
    const byLabel = new Map<string, string>();
    for (const item of tagItems) byLabel.set(item.label, normalizeHex(tagColorFallback(item.id, item.color), '#8A94A6'));
    return (label: string): string | null => {
      const own = byLabel.get(label);
      if (own) return own;
      return Object.hasOwn(tagColors, label) ? normalizeHex(tagColors[label], '') || null : null;
    };
  }, [tagItems, tagColors]);

  // Undo toasts end at their deadline.
  useEffect(() => {
    const deadlines = [toasts.completion?.expiresAt, toasts.rollover?.expiresAt].filter((x): x is number => typeof x === 'number');
    if (deadlines.length === 0) return undefined;
    const timer = setTimeout(
      () => {
        const now = Date.now();
        setToasts((current) => ({
          completion: current.completion && current.completion.expiresAt > now ? current.completion : null,
          rollover: current.rollover && current.rollover.expiresAt > now ? current.rollover : null,
        }));
      },
      Math.max(0, Math.min(...deadlines) - Date.now()),
    );
    return () => clearTimeout(timer);
  }, [toasts]);

  useEffect(() => {
    if (entering.size === 0) return undefined;
    const timer = setTimeout(() => setEntering(new Map()), ENTRANCE_FORGET_MS);
    return () => clearTimeout(timer);
  }, [entering]);

  // A quick-add request from the shell: take its schedule, then open or focus the composer.
  const [seenRequest, setSeenRequest] = useState(0);
  const [requested, setRequested] = useState<{ id: number; timing: TaskTimingDraft } | null>(null);
  const requestId = quickAddRequest?.request ?? 0;
  if (requestId !== 0 && requestId !== seenRequest) {
    setSeenRequest(requestId);
    if (quickAddRequest?.schedule) setRequested({ id: requestId, timing: requestedTiming(quickAddRequest.schedule) });
    if (isMobile) setSheetOpen(true);
  }
  useEffect(() => {
    if (seenRequest === 0) return;
    if (!isMobile) composer.current?.focus();
    onQuickAddHandled?.();
  }, [seenRequest]); // eslint-disable-line react-hooks/exhaustive-deps

  const toggle = useCallback(
    async (task: TaskView) => {
      if (toggling.current.has(task.id)) return;
      toggling.current.add(task.id);
      setError('');
      const completing = !task.completed && task.status !== 'abandoned';
      setPending((current) => new Map(current).set(task.id, completing));
      try {
        await onToggleTask(task.id, completing);
        if (completing) {
          setToasts((current) => ({
            ...current,
            completion: {
              count: 1,
              duration: COMPLETION_TOAST_MS,
              expiresAt: Date.now() + COMPLETION_TOAST_MS,
              undo: () => onToggleTask(task.id, false),
            },
          }));
        }
      } catch {
        setPending((current) => {
          const next = new Map(current);
          next.delete(task.id);
          return next;
        });
        setError(t('tasks.updateFailed'));
      } finally {
        toggling.current.delete(task.id);
      }
    },
    [onToggleTask, t],
  );

  const runUndo = async (kind: keyof Toasts): Promise<void> => {
    const notice = toasts[kind];
    if (!notice || notice.expiresAt <= Date.now()) return;
    setToasts((current) => ({ ...current, [kind]: null }));
    try {
      await notice.undo();
    } catch {
      setError(t('tasks.undoFailed'));
    }
  };

  const rollover = async (): Promise<void> => {
    if (!isToday || !onRescheduleTask || rolling || sections.overdue.length === 0) return;
    const overdue = sections.overdue;
    const positions = new Map(overdue.map((task, i) => [task.id, i]));
    setRolling(true);
    setError('');
    try {
      const result = await onRescheduleTask(overdue.map((task) => task.id));
      if (result.count > 0) {
        setToasts((current) => ({
          ...current,
          rollover: { count: result.count, duration: ROLLOVER_TOAST_MS, expiresAt: Date.now() + ROLLOVER_TOAST_MS, undo: result.undo },
        }));
        setEntering(positions);
      }
      if (result.count < overdue.length) setError(t('tasks.partialRollover'));
    } catch {
      setError(t('tasks.rolloverFailed'));
    } finally {
      setRolling(false);
    }
  };

  // Header texts.
  let title: string;
  let subtitle = '';
  if (activeTagLabel) {
    title = `# ${activeTagLabel.replace(/^#+/, '')}`;
    subtitle = t('tasks.taggedDescription');
  } else if (activeFilterId) {
    title = customFilters.find((f) => f.id === activeFilterId)?.name ?? t('tasks.customFilter');
  } else if (activeList === 'today') {
    title = t('calendar.today');
    const day = dayKeyToDate(today);
    subtitle = day ? formatDate(day, { month: 'long', day: 'numeric', weekday: 'long' }) : '';
  } else if (activeList === 'inbox' || activeList === 'next7' || activeList === 'filter' || activeList === 'abandoned') {
    const keys = {
      inbox: ['tasks.inbox', 'tasks.inboxDescription'],
      next7: ['tasks.nextSevenDays', 'tasks.nextSevenDescription'],
      filter: ['tasks.filters', 'tasks.filtersDescription'],
      abandoned: ['tasks.abandoned', 'tasks.abandonedDescription'],
    } as const;
    title = t(keys[activeList][0]);
    subtitle = t(keys[activeList][1]);
  } else {
    title = listsById.get(activeList)?.name ?? t('tasks.title');
  }
  const activeTagItem = activeTagLabel ? tagItems.find((item) => item.label === activeTagLabel) : undefined;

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
          onToggle={toggle}
        />
      );
      if (delay === undefined || reduced) return row;
      return (
        <motion.div
          key={task.id}
          initial={{ opacity: 0, y: -10 }}
          animate={{ opacity: 1, y: 0 }}
          transition={{ delay: Math.min(0.2, delay * 0.025), duration: 0.2 }}
        >
          {row}
        </motion.div>
      );
  };
  const overdueRow = (task: TaskView): ReactNode => openRow(task, true);
  const todayRow = (task: TaskView): ReactNode => openRow(task, false);
  const doneRow = (task: TaskView): ReactNode => (
    <DoneRow
      key={task.id}
      task={task}
      selected={task.id === selectedTaskId}
      list={listInfo(task.listId)}
      onSelect={onSelectTask}
      onToggle={toggle}
    />
  );

  const composerProps = {
    placeholder: t('tasks.addToList', { title }),
    activeList,
    activeTagLabel,
    today,
    tagItems,
    tagColors,
    lists: customLists,
    initialTiming: props.initialSchedule ?? null,
    requested,
    onAdd: onAddTask,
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
        <header className="flex items-start gap-3">
          {isMobile ? (
            <button type="button" aria-label={t('tasks.openNavigation')} onClick={onOpenMenu} className="mt-1 rounded-lg p-1.5 hover:bg-[var(--surface-hover)]">
              <MenuIcon aria-hidden="true" size={20} />
            </button>
          ) : null}
          <div className="min-w-0 flex-1">
            <h1 className="flex items-baseline gap-2 text-2xl font-semibold text-[var(--text-primary)]">
              <span className="truncate">{title}</span>
              <span className="text-base font-normal text-[var(--text-muted)]">{openCount}</span>
            </h1>
            {subtitle && !isMobile ? <p className="mt-0.5 text-sm text-[var(--text-muted)]">{subtitle}</p> : null}
          </div>
          {activeTagItem && (onEditTag || onDeleteTag) ? (
            <div className="relative">
              <button
                type="button"
                aria-label={t('tasks.tagActions')}
                aria-expanded={tagMenuOpen}
                onClick={() => setTagMenuOpen((open) => !open)}
                className="rounded-lg p-1.5 hover:bg-[var(--surface-hover)]"
              >
                <MoreHorizontal aria-hidden="true" size={18} />
              </button>
              {tagMenuOpen ? (
                <>
                  <div className="fixed inset-0 z-20" aria-hidden="true" onClick={() => setTagMenuOpen(false)} />
                  <Menu
                    label={t('tasks.tagActions')}
                    onClose={() => setTagMenuOpen(false)}
                    className="absolute right-0 z-30 mt-1 w-40 rounded-xl border border-[var(--border-hairline)] bg-[var(--surface)] p-1 shadow-lg"
                  >
                    <button
                      type="button"
                      role="menuitem"
                      onClick={() => {
                        setTagMenuOpen(false);
                        onEditTag?.(activeTagItem.id);
                      }}
                      className="w-full rounded-lg px-2 py-1.5 text-left text-sm hover:bg-[var(--surface-hover)]"
                    >
                      {t('tasks.editTag')}
                    </button>
                    <button
                      type="button"
                      role="menuitem"
                      onClick={() => {
                        setTagMenuOpen(false);
                        onDeleteTag?.(activeTagItem.id);
                      }}
                      className="w-full rounded-lg px-2 py-1.5 text-left text-sm text-[var(--priority-high)] hover:bg-[var(--surface-hover)]"
                    >
                      {t('tasks.deleteTag')}
                    </button>
                  </Menu>
                </>
              ) : null}
            </div>
          ) : null}
          {isMobile ? (
            <button
              type="button"
              aria-label={t(searchOpen ? 'tasks.closeSearch' : 'tasks.search')}
              onClick={() => {
                if (searchOpen) setSearch('');
                setSearchOpen((open) => !open);
                requestAnimationFrame(() => searchInput.current?.focus());
              }}
              className="mt-1 rounded-lg p-1.5 hover:bg-[var(--surface-hover)]"
            >
              {searchOpen ? <X aria-hidden="true" size={20} /> : <Search aria-hidden="true" size={20} />}
            </button>
          ) : (
            <label className="relative mt-1 flex w-56 items-center">
              <Search aria-hidden="true" size={15} className="pointer-events-none absolute left-2.5 text-[var(--text-muted)]" />
              <input
                ref={searchInput}
                type="search"
                value={search}
                onChange={(event) => setSearch(event.target.value)}
                aria-label={t('tasks.searchPlaceholder')}
                placeholder={t('tasks.searchPlaceholder')}
                className="h-9 w-full rounded-xl bg-[var(--surface-inset)] pr-3 pl-8 text-sm text-[var(--text-primary)] outline-none placeholder:text-[var(--text-muted)]"
              />
            </label>
          )}
        </header>
        {isMobile && searchOpen ? (
          <input
            ref={searchInput}
            type="search"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
            aria-label={t('tasks.searchPlaceholder')}
            placeholder={t('tasks.searchPlaceholder')}
            className="mt-3 h-10 w-full rounded-xl bg-[var(--surface-inset)] px-3 text-sm outline-none"
          />
        ) : null}
        {activeList === 'filter' && !activeFilterId ? (
          <div className="mt-4">
            <TaskFilterPanel filter={filter} onChange={setFilter} matchCount={view.length} tags={tagItems} lists={customLists} />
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
          <Section
            title={t('tasks.overdueCount', { count: sections.overdue.length })}
            expanded={expanded.overdue}
            onToggle={() => setExpanded((e) => ({ ...e, overdue: !e.overdue }))}
            action={
              onRescheduleTask ? (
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
          </Section>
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
          <Section
            title={t('tasks.habitCount', { completed: habitsDone, total: todayHabits.length })}
            expanded={expanded.habits}
            onToggle={() => setExpanded((e) => ({ ...e, habits: !e.habits }))}
          >
            {todayHabits.map((habit) => {
              const color = normalizeHex(habit.color, COMPLETED_GREEN);
              return (
                <button
                  key={habit.id}
                  type="button"
                  aria-label={`${t('tasks.checkInHabit')} ${habit.name}`}
                  aria-pressed={habit.completedToday}
                  onClick={() => onToggleHabit?.(habit.id)}
                  className="flex items-center gap-3 rounded-xl px-4 py-2 text-left hover:bg-[var(--surface-hover)]"
                >
                  <span
                    aria-hidden="true"
                    className="flex h-5 w-5 items-center justify-center rounded-full text-[11px] text-white"
                    style={habit.completedToday ? { background: color } : { border: `1.75px solid ${color}` }}
                  >
                    {habit.completedToday ? '✓' : ''}
                  </span>
                  <span className={`flex-1 truncate text-sm ${habit.completedToday ? 'text-[var(--text-muted)] line-through' : 'text-[var(--text-primary)]'}`}>
                    {habit.name}
                  </span>
                  <span className="text-xs text-[var(--text-muted)]">{habit.note}</span>
                </button>
              );
            })}
          </Section>
        ) : null}

        {sections.done.length > 0 ? (
          <Section title={doneTitle} expanded={expanded.done} onToggle={() => setExpanded((e) => ({ ...e, done: !e.done }))}>
            <WindowedRows items={sections.done} scroller={scroller} keepIds={keepIds} unmeasuredCount={rows.done.length} renderRow={doneRow} />
          </Section>
        ) : null}
      </div>

      <div className="pointer-events-none absolute inset-x-0 bottom-4 z-40 flex flex-col items-center gap-2">
        <AnimatePresence>
          {toasts.completion ? (
            <motion.div key={`c${toasts.completion.expiresAt}`} initial={{ opacity: 0, y: 8 }} animate={{ opacity: 1, y: 0 }} exit={{ opacity: 0 }}>
              <UndoToast
                label={t('tasks.completionNotice', { count: toasts.completion.count })}
                notice={toasts.completion}
                onUndo={() => void runUndo('completion')}
              />
            </motion.div>
          ) : null}
          {toasts.rollover ? (
            <motion.div key={`r${toasts.rollover.expiresAt}`} initial={{ opacity: 0, y: 8 }} animate={{ opacity: 1, y: 0 }} exit={{ opacity: 0 }}>
              <UndoToast
                label={t('tasks.rolloverNotice', { count: toasts.rollover.count })}
                notice={toasts.rollover}
                onUndo={() => void runUndo('rollover')}
              />
            </motion.div>
          ) : null}
        </AnimatePresence>
      </div>

      {isMobile ? (
        <>
          <button
            type="button"
            aria-label={t('tasks.quickAdd')}
            onClick={() => setSheetOpen(true)}
            className="absolute right-5 bottom-5 z-30 flex h-14 w-14 items-center justify-center rounded-full bg-[var(--accent)] text-[var(--on-accent)] shadow-lg"
          >
            <Plus aria-hidden="true" size={26} />
          </button>
          <QuickAddSheet open={sheetOpen} onClose={() => setSheetOpen(false)} title={t('tasks.newTask')}>
            <QuickAddComposer ref={composer} {...composerProps} narrow wide={false} onAdded={() => setSheetOpen(false)} />
          </QuickAddSheet>
        </>
      ) : null}
    </div>
  );
}
