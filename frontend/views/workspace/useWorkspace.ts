// The main window's one seam to planner data: nine live record lists turned into the view
// records the pages draw, and the actions that change them.

import { useCallback, useLayoutEffect, useMemo, useState } from 'react';
import { api } from '../../data/apiClient';
import { requestUploadPass } from '../../data/attachmentUploads';
import { downloadNotice, saveDownload } from '../../desktop/downloads';
import type { AttachmentRecord, SubtaskRecord, TagRecord, TaskCommentRecord, TaskRecord } from '../../ground/entities';
import { db } from '../../data/localDatabase';
import { localDateKey, trailingDays } from '../../domain/dayKeys';
import { buildHabitView, type HabitView } from '../../domain/habits';
import { sortValue, tagKey, toTaskView, type TaskView } from '../../domain/taskRules';
import { deleteEntity, hasFirstResult, upsertEntity, useEntityRecords } from '../../data/entityAccess';
import { describeError } from '../../data/errorTexts';
import { useI18nStore } from '../../i18n';
import { textOf } from '../../domain/text';
import { LIST_FALLBACK_COLOR } from './colors';
import { createWorkspaceActions, type LiveRecords, type WorkspaceActions } from './workspaceActions';

export interface CustomList {
  id: string;
  name: string;
  color: string;
  description: string;
}

const bySortOrder = <T extends { sortOrder: unknown }>(records: readonly T[]): T[] =>
  [...records].sort((a, b) => sortValue(a.sortOrder) - sortValue(b.sortOrder));

/**
 * The task records by sort order, sorted again only when a change moved one: a live list keeps
 * its key order and the objects of unchanged records, so the last order is reused with the
 * changed records put in their places.
 */
class SortedTasks {
  private input: readonly TaskRecord[] = none;
  private sorted: TaskRecord[] = none;

  sort(records: readonly TaskRecord[]): TaskRecord[] {
    const before = this.input;
    let changed: Map<string, TaskRecord> | null = new Map();
    if (records.length !== before.length) changed = null;
    for (let i = 0; changed && i < records.length; i += 1) {
      const now = records[i]!;
      const was = before[i]!;
      if (now === was) continue;
      if (now.id !== was.id || sortValue(now.sortOrder) !== sortValue(was.sortOrder)) changed = null;
      else changed.set(now.id, now);
    }
    this.input = records;
    if (!changed) this.sorted = bySortOrder(records);
    else if (changed.size > 0) this.sorted = this.sorted.map((record) => changed.get(record.id) ?? record);
    return this.sorted;
  }
}

function groupByTask<T extends { taskId: string }>(records: readonly T[]): Map<string, T[]> {
  const out = new Map<string, T[]>();
  for (const record of records) {
    const list = out.get(record.taskId);
    if (list) list.push(record);
    else out.set(record.taskId, [record]);
  }
  return out;
}

const none: never[] = [];
const noViews: TaskView[] = [];

function sameFields(a: object, b: object, ignored?: ReadonlySet<string>): boolean {
  if (a === b) return true;
  const ka = Object.keys(a);
  if (ka.length !== Object.keys(b).length) return false;
  for (const key of ka) {
    if (ignored?.has(key)) continue;
    const x = (a as Record<string, unknown>)[key];
    const y = (b as Record<string, unknown>)[key];
    if (x === y) continue;
    // Arrays and rule objects of a record are small; compare them as text.
    if (typeof x !== 'object' || typeof y !== 'object' || x === null || y === null) return false;
    if (JSON.stringify(x) !== JSON.stringify(y)) return false;
  }
  return true;
}

function sameRecords(a: readonly object[], b: readonly object[]): boolean {
  return a === b || (a.length === b.length && a.every((x, i) => sameFields(x, b[i] as object)));
}

/**
 * Task fields no view reads: the server's answer to a local write brings a new version and
 * time stamp, and the views made from the local write stay valid.
 */
const BOOKKEEPING: ReadonlySet<string> = new Set(['version', 'updatedAt']);

interface CachedView {
  task: TaskRecord;
  subtasks: readonly SubtaskRecord[];
  comments: readonly TaskCommentRecord[];
  attachments: readonly AttachmentRecord[];
  tags: readonly TagRecord[];
  /** The day and the language the view's texts were made for. */
  stamp: string;
  view: TaskView;
}

/**
 * Task views rebuilt only for records whose inputs changed. A live query hands out fresh
 * objects for the whole table on every change, so records are compared by their fields: a
 * change of one task (or the clock tick within a day) keeps every other view object, and
 * memoised rows do not render again.
 */
class TaskViewCache {
  private views = new Map<string, CachedView>();
  private tags: readonly TagRecord[] = none;
  private last: TaskView[] = noViews;

  build(
    records: readonly TaskRecord[],
    tags: readonly TagRecord[],
    subtasks: readonly SubtaskRecord[],
    comments: readonly TaskCommentRecord[],
    attachments: readonly AttachmentRecord[],
    now: Date,
    locale: string,
  ): TaskView[] {
    // A view's date texts depend on the day and the language: a change of either makes them anew.
    const stamp = `${localDateKey(now)}|${locale}`;
    // Same tags by value: keep the old array so the cached views stay valid.
    if (sameRecords(this.tags, tags)) tags = this.tags;
    else this.tags = tags;
    const subtasksByTask = groupByTask(subtasks);
    const commentsByTask = groupByTask(comments);
    const attachmentsByTask = groupByTask(attachments);
    const next = new Map<string, CachedView>();
    const views = records.map((task) => {
      const ownSubtasks = subtasksByTask.get(task.id) ?? none;
      const ownComments = commentsByTask.get(task.id) ?? none;
      const ownAttachments = attachmentsByTask.get(task.id) ?? none;
      const cached = this.views.get(task.id);
      if (
        cached &&
        cached.tags === tags &&
        cached.stamp === stamp &&
        (cached.task === task || sameFields(cached.task, task, BOOKKEEPING)) &&
        sameRecords(cached.subtasks, ownSubtasks) &&
        sameRecords(cached.comments, ownComments) &&
        sameRecords(cached.attachments, ownAttachments)
      ) {
        next.set(task.id, cached.task === task ? cached : { ...cached, task });
        return cached.view;
      }
      const view = toTaskView(task, tags, ownSubtasks, ownComments, ownAttachments, now);
      next.set(task.id, { task, subtasks: ownSubtasks, comments: ownComments, attachments: ownAttachments, tags, stamp, view });
      return view;
    });
    this.views = next;
    // Every view kept in its place: the same array, so nothing drawn from the views is worked out again.
    const last = this.last;
    if (views.length === last.length && views.every((view, i) => view === last[i])) return last;
    this.last = views;
    return views;
  }
}

export interface Workspace extends WorkspaceActions {
  records: TaskRecord[];
  projects: ReturnType<typeof useEntityRecords<'project'>>;
  tags: TagRecord[];
  tasks: TaskView[];
  customLists: CustomList[];
  tagColors: Record<string, string>;
  filters: ReturnType<typeof useEntityRecords<'smartFilter'>>;
  habitDays: Date[];
  habits: HabitView[];
  allHabits: HabitView[];
  checkins: ReturnType<typeof useEntityRecords<'habitCheckin'>>;
  notice: string;
  setNotice(text: string): void;
  report(error: unknown): void;
}

/** The actions bound to the shared data layer, and the seam through which renders hand them the latest lists. */
function connectWorkspace(): {
  actions: WorkspaceActions;
  update(live: LiveRecords, report: (error: unknown) => void, notify: (text: string) => void): void;
} {
  let live: LiveRecords = { tasks: [], projects: [], tags: [], attachments: [], habits: [], checkins: [], habitDays: [], workspaceKey: '' };
  let reportTo: (error: unknown) => void = () => undefined;
  let notifyTo: (text: string) => void = () => undefined;
  const actions = createWorkspaceActions({
    userId: () => api.getUserId() ?? '',
    database: () => db,
    writes: { upsertEntity, deleteEntity },
    live: () => live,
    workspaceKey: () => api.getWorkspaceKey(),
    requestBlob: (path) => api.requestBlob(path),
    requestUploadPass,
    report: (error) => reportTo(error),
    // Where the file went is said once the shell has saved it.
    download: (blob, filename) => {
      saveDownload(blob, filename).then(
        (outcome) => {
          const text = downloadNotice(outcome);
          if (text) notifyTo(text);
        },
        (error: unknown) => reportTo(error),
      );
    },
  });
  return {
    actions,
    update(next, report, notify) {
      live = next;
      reportTo = report;
      notifyTo = notify;
    },
  };
}

export function useWorkspace(now: Date): Workspace {
  const taskRecords = useEntityRecords('task');
  const projectRecords = useEntityRecords('project');
  const tagRecords = useEntityRecords('tag');
  const subtasks = useEntityRecords('subtask');
  const comments = useEntityRecords('taskComment');
  const attachments = useEntityRecords('attachment');
  const filters = useEntityRecords('smartFilter');
  const habitRecords = useEntityRecords('habit');
  const checkins = useEntityRecords('habitCheckin');
  const [notice, setNotice] = useState('');

  const [sortedTasks] = useState(() => new SortedTasks());
  const records = useMemo(() => sortedTasks.sort(taskRecords), [sortedTasks, taskRecords]);
  const projects = useMemo(() => bySortOrder(projectRecords), [projectRecords]);
  const [viewCache] = useState(() => new TaskViewCache());
  const locale = useI18nStore((state) => state.locale);
  const day = localDateKey(now);
  // Only the day of `now` reaches the views (the "today" label): a tick within the day changes nothing.
  const dayStart = useMemo(() => new Date(now.getTime()), [day]); // eslint-disable-line react-hooks/exhaustive-deps
  // The views wait for the first result of every table they read: each table's first read comes
  // on its own, and views built before the tags arrive would all be built again with them.
  const inputsRead = [taskRecords, tagRecords, subtasks, comments, attachments].every(hasFirstResult);
  const tasks = useMemo(
    () => (inputsRead ? viewCache.build(records, tagRecords, subtasks, comments, attachments, dayStart, locale) : noViews),
    [inputsRead, viewCache, records, tagRecords, subtasks, comments, attachments, dayStart, locale],
  );
  const customLists = useMemo(
    () => projects.map((p) => ({ id: p.id, name: textOf(p.name), color: p.colorHex || LIST_FALLBACK_COLOR, description: '' })),
    [projects],
  );
  const tagColors = useMemo(() => {
    const out: Record<string, string> = Object.create(null) as Record<string, string>;
    for (const tag of tagRecords) if (tag.colorHex) out[tagKey(tag.name)] = tag.colorHex;
    return out;
  }, [tagRecords]);
  const habitDays = useMemo(() => trailingDays(new Date(now.getTime()), 7), [day]); // eslint-disable-line react-hooks/exhaustive-deps
  const sortedHabits = useMemo(() => bySortOrder(habitRecords), [habitRecords]);
  // The schedule labels are texts of the current language.
  const allHabits = useMemo(() => sortedHabits.map((h) => buildHabitView(h, checkins, habitDays)), [sortedHabits, checkins, habitDays, locale]); // eslint-disable-line react-hooks/exhaustive-deps
  const habits = useMemo(() => allHabits.filter((_, i) => !sortedHabits[i]?.archivedAt), [allHabits, sortedHabits]);

  const report = useCallback((error: unknown) => setNotice(describeError(error)), []);
  const notify = useCallback((text: string) => setNotice(text), []);
  // The actions look records up in the lists of the latest render; they are made once.
  const [workspace] = useState(connectWorkspace);
  const renderedKey = api.getWorkspaceKey();
  useLayoutEffect(() => {
    workspace.update(
      { tasks: records, projects, tags: tagRecords, attachments, habits: habitRecords, checkins, habitDays, workspaceKey: renderedKey },
      report,
      notify,
    );
  });
  const { actions } = workspace;

  return {
    ...actions,
    records,
    projects,
    tags: tagRecords,
    tasks,
    customLists,
    tagColors,
    filters,
    habitDays,
    habits,
    allHabits,
    checkins,
    notice,
    setNotice,
    report,
  };
}
