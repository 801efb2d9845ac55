// Every change the main window's screens make to planner data. Each action writes the local
// record and queues it for the server in one step (the data layer's upsert/delete); only
// opening an attachment talks to the server. The data layer is injected so tests can run the
// actions against a simulated window.

import type {
  AttachmentRecord,
  HabitCheckinRecord,
  HabitRecord,
  ProjectRecord,
  SubtaskRecord,
  TagRecord,
  TaskCommentRecord,
  TaskRecord,
} from '../../ground/entities';
import type { LocalDatabase } from '../../data/localDatabase';
import { translate } from '../../i18n';
import { todayKey } from '../../domain/dayKeys';
import { isLiveRecord, type EntityWrites } from '../../domain/entityWrites';
import * as habitRules from '../../domain/habits';
import {
  cleanTagName,
  findTagByName,
  logTaskActivity,
  newTagFields,
  newTaskRecord,
  nextSortOrder,
  normalizeTagNames,
  priorityIndex,
  tagKey,
  type TaskActivityKind,
  type TaskView,
} from '../../domain/taskRules';
import { emptyTimingDraft, rescheduleTasks as rescheduleRule, timingPatch, type TaskTimingDraft } from '../../domain/taskTiming';

/** The live lists the actions look things up in (the hook's latest render). */
export interface LiveRecords {
  tasks: readonly TaskRecord[];
  projects: readonly ProjectRecord[];
  tags: readonly TagRecord[];
  attachments: readonly AttachmentRecord[];
  habits: readonly HabitRecord[];
  checkins: readonly HabitCheckinRecord[];
  habitDays: readonly Date[];
  /** The workspace key the hook last rendered with. */
  workspaceKey: string;
}

export interface WorkspaceDeps {
  userId(): string;
  database(): LocalDatabase;
  writes: EntityWrites;
  live(): LiveRecords;
  workspaceKey(): string;
  requestBlob(path: string): Promise<Blob>;
  /** Starts the upload queue's pass at once. */
  requestUploadPass(): void;
  /** Shows a failure in the shell's notice. */
  report(error: unknown): void;
  /** Offers a blob as a download under the given name. */
  download(blob: Blob, filename: string): void;
  now?(): Date;
}

/** The task fields a new task is made from (a task view without its derived parts). */
export type TaskDraft = Pick<TaskView, 'title' | 'description' | 'priority' | 'listId' | 'dueDate' | 'tags'> &
  Partial<Pick<TaskView, 'completed' | 'dueLabel' | 'lunarTag'>>;

export interface TaskChanges {
  title?: string;
  description?: string;
  priority?: string;
  listId?: string;
  tags?: readonly string[];
  completed?: boolean;
  status?: 'abandoned' | 'todo';
  subtasks?: readonly { id: string; title: string; completed: boolean }[];
  comments?: readonly { id: string; content: string }[];
}

export interface RescheduleOutcome {
  count: number;
  undo(): Promise<void>;
}

export interface HabitForm {
  id?: string;
  name: string;
  color: string | null;
  schedule: habitRules.HabitSchedule;
  category?: string | null;
  targetCount: number;
  reminderTime: string | null;
}

const MAX_DOWNLOAD_NAME = 120;

/**
 * A file name safe to offer as a download: the last path part only, no control characters,
 * separators or leading dots, at most 120 characters; "download" when nothing is left.
 */
export function cleanDownloadName(name: string): string {
  const base = String(name ?? '').split(/[/\\]/).pop() ?? '';
  // eslint-disable-next-line no-control-regex
  const cleaned = base.replace(/[\u0000-\u001f\u007f:*?"<>|]/g, '_').replace(/^[.\s]+/, '').trim();
  const cut = Array.from(cleaned).slice(0, MAX_DOWNLOAD_NAME).join('');
  return cut || 'download';
}

export type WorkspaceActions = ReturnType<typeof createWorkspaceActions>;

export function createWorkspaceActions(deps: WorkspaceDeps) {
  const now = (): Date => deps.now?.() ?? new Date();
  let lastTaskSortOrder = 0;

  async function readOwnTask(id: string): Promise<TaskRecord | null> {
    const record = await deps.database().tasks.get(id);
    return record && isLiveRecord(record, deps.userId()) ? record : null;
  }

  /**
   * Tag names to ids, creating the missing tags. The stored table is read (not the rendered
   * list), so a tag created a moment ago is found rather than created twice.
   */
  let tagResolution: Promise<unknown> = Promise.resolve();

  /** One resolution at a time: two actions started together would both miss a new tag and create it twice. */
  function resolveTagIds(names: readonly string[], countEveryStoredTag: boolean): Promise<string[]> {
    const run = tagResolution.then(() => resolveTagIdsNow(names, countEveryStoredTag));
    tagResolution = run.catch(() => undefined);
    return run;
  }

  async function resolveTagIdsNow(names: readonly string[], countEveryStoredTag: boolean): Promise<string[]> {
    const userId = deps.userId();
    const all = await deps.database().tags.toArray();
    const tags = all.filter((tag) => isLiveRecord(tag, userId) && typeof tag.name === 'string' && tag.name.trim() !== '');
    const ids: string[] = [];
    const base = nextSortOrder(countEveryStoredTag ? all : tags);
    for (const name of normalizeTagNames(names)) {
      const found = findTagByName(tags, name);
      if (found) {
        if (!ids.includes(found.id)) ids.push(found.id);
        continue;
      }
      const id = crypto.randomUUID();
      await deps.writes.upsertEntity('tag', id, newTagFields(name, base + ids.length));
      ids.push(id);
    }
    return ids;
  }

  async function logActivity(taskId: string, kind: TaskActivityKind): Promise<void> {
    try {
      await logTaskActivity(deps.writes, deps.userId(), taskId, kind);
    } catch (error) {
      deps.report(error);
    }
  }

  async function setStatus(task: TaskRecord, status: TaskRecord['status'], kind: TaskActivityKind): Promise<void> {
    await deps.writes.upsertEntity('task', task.id, {
      status,
      completedAt: status === 'completed' ? now().toISOString() : null,
    });
    await logActivity(task.id, kind);
  }

  async function reopenTask(id: string): Promise<void> {
    const task = await readOwnTask(id);
    if (!task || task.status === 'todo') return;
    await setStatus(task, 'todo', task.status === 'abandoned' ? 'restored' : 'reopened');
  }

  async function abandonTask(id: string): Promise<void> {
    const task = await readOwnTask(id);
    if (!task || task.status === 'abandoned') return;
    await setStatus(task, 'abandoned', 'abandoned');
  }

  async function toggleTask(id: string, completed?: boolean): Promise<void> {
    const task = await readOwnTask(id);
    if (!task) return;
    const isCompleted = task.status === 'completed';
    const wanted = completed ?? !isCompleted;
    if (!wanted && task.status === 'abandoned') {
      await setStatus(task, 'todo', 'restored');
      return;
    }
    if (wanted === isCompleted) return;
    await setStatus(task, wanted ? 'completed' : 'todo', wanted ? 'completed' : 'reopened');
  }

  async function addTask(draft: TaskDraft, timing?: TaskTimingDraft): Promise<string> {
    const userId = deps.userId();
    const live = deps.live();
    const tagIds = await resolveTagIds(draft.tags ?? [], false);
    const id = crypto.randomUUID();
    // Two adds in quick succession would otherwise share a sort order: the second runs before
    // the live list shows the first.
    const sortOrder = Math.max(nextSortOrder(live.tasks), lastTaskSortOrder + 1);
    lastTaskSortOrder = sortOrder;
    const listId = draft.listId && draft.listId !== 'inbox' ? draft.listId : null;
    const description = draft.description ?? '';
    const fields = {
      ...newTaskRecord(userId, draft.title.trim(), listId, Math.max(0, priorityIndex(draft.priority)), draft.dueDate ?? '', tagIds, sortOrder),
      content: description ? description : null,
      ...timingPatch(timing ?? { ...emptyTimingDraft, date: draft.dueDate ?? '' }, 'create'),
    };
    await deps.writes.upsertEntity('task', id, fields);
    return id;
  }

  async function writeSubtasks(taskId: string, entries: NonNullable<TaskChanges['subtasks']>): Promise<void> {
    const userId = deps.userId();
    const stored = (await deps.database().subtasks.where('taskId').equals(taskId).toArray()).filter((s) => isLiveRecord(s, userId));
    const byId = new Map<string, SubtaskRecord>(stored.map((s) => [s.id, s]));
    const kept = new Set(entries.map((entry) => entry.id));
    for (const subtask of stored) {
      if (!kept.has(subtask.id)) await deps.writes.deleteEntity('subtask', subtask.id);
    }
    for (const [position, entry] of entries.entries()) {
      const existing = byId.get(entry.id);
      if (
        existing &&
        existing.title === entry.title &&
        existing.isCompleted === entry.completed &&
        existing.sortOrder === position
      ) {
        continue;
      }
      await deps.writes.upsertEntity('subtask', existing ? existing.id : crypto.randomUUID(), {
        taskId,
        title: entry.title,
        isCompleted: entry.completed,
        sortOrder: position,
      });
    }
  }

  async function appendComments(taskId: string, entries: NonNullable<TaskChanges['comments']>): Promise<void> {
    const stored = await deps.database().taskComments.where('taskId').equals(taskId).toArray();
    const known = new Set(stored.filter((c) => !c.deletedAt).map((c: TaskCommentRecord) => c.id));
    for (const entry of entries) {
      if (known.has(entry.id)) continue;
      await deps.writes.upsertEntity('taskComment', crypto.randomUUID(), { taskId, content: entry.content, kind: 'comment' });
    }
  }

  async function updateTask(id: string, changes: TaskChanges, timing?: TaskTimingDraft, mode: 'due' | 'block' = 'due'): Promise<void> {
    const task = await readOwnTask(id);
    if (!task) return;
    const patch: Partial<TaskRecord> = {};
    if (changes.tags !== undefined) {
      patch.tagIds = await resolveTagIds(changes.tags, true)
    }
    if (changes.title !== undefined) {
      const title = changes.title.trim();
      if (title && title !== task.title) patch.title = title;
    }
    if (changes.description !== undefined && changes.description !== (task.content ?? '')) {
      patch.content = changes.description ? changes.description : null;
    }
    if (changes.priority !== undefined) patch.priority = Math.max(0, priorityIndex(changes.priority));
    if (changes.listId !== undefined) patch.projectId = changes.listId === 'inbox' ? null : changes.listId;
    if (timing) Object.assign(patch, timingPatch(timing, mode, task));
    if (Object.keys(patch).length > 0) await deps.writes.upsertEntity('task', id, patch);

    if (changes.completed !== undefined) await toggleTask(id, changes.completed);
    if (changes.status === 'abandoned') await abandonTask(id);
    else if (changes.status === 'todo') await reopenTask(id);
    if (changes.subtasks !== undefined) await writeSubtasks(id, changes.subtasks);
    if (changes.comments !== undefined) await appendComments(id, changes.comments);
  }

  async function rescheduleTasks(ids: readonly string[]): Promise<RescheduleOutcome> {
    const userId = deps.userId();
    const result = await rescheduleRule(
      ids,
      { userId, readTask: (taskId) => deps.database().tasks.get(taskId), writes: deps.writes },
      todayKey(),
    );
    if (result.error) deps.report(result.error);
    return { count: result.count, undo: result.undo };
  }

  async function uploadAttachments(taskId: string, files: readonly File[]): Promise<void> {
    if (files.length === 0) return;
    const userId = deps.userId();
    const createdAt = now().toISOString();
    await deps.database().taskAttachmentUploads.bulkAdd(
      files.map((file) => ({ id: crypto.randomUUID(), userId, taskId, file, filename: file.name, sizeBytes: file.size, createdAt })),
    );
    deps.requestUploadPass();
  }

  async function openAttachment(taskId: string, attachmentId: string): Promise<void> {
    const live = deps.live();
    const attachment = live.attachments.find((a) => a.id === attachmentId && a.taskId === taskId);
    if (!attachment || deps.workspaceKey() !== live.workspaceKey) return;
    const blob = await deps.requestBlob(`/files/${encodeURIComponent(attachment.id)}`);
    // As an opaque type the file can only be saved, never shown by the web view as a page of
    // the application's own origin.
    deps.download(new Blob([blob], { type: 'application/octet-stream' }), cleanDownloadName(attachment.filename));
  }

  async function upsertTag(name: string, color: string | null, id?: string): Promise<string> {
    const cleaned = cleanTagName(name);
    if (!cleaned) throw new Error(translate('workspace.tagNameRequired'));
    const tags = deps.live().tags.filter((tag) => isLiveRecord(tag));
    const key = tagKey(cleaned).toLowerCase();
    const sameKey = (tag: TagRecord): boolean => tagKey(tag.name).toLowerCase() === key;
    if (id !== undefined) {
      if (!tags.some((tag) => tag.id === id)) throw new Error(translate('workspace.tagMissing'));
      if (tags.some((tag) => tag.id !== id && sameKey(tag))) throw new Error(translate('workspace.tagDuplicate'));
      await deps.writes.upsertEntity('tag', id, { name: cleaned, colorHex: color });
      return id;
    }
    const existing = tags.find(sameKey);
    if (existing) {
      await deps.writes.upsertEntity('tag', existing.id, { colorHex: color });
      return existing.id;
    }
    const newId = crypto.randomUUID();
    await deps.writes.upsertEntity('tag', newId, { name: cleaned, colorHex: color, opacity: 1, sortOrder: nextSortOrder(tags) });
    return newId;
  }

  async function ownStoredTasks(): Promise<TaskRecord[]> {
    const userId = deps.userId();
    return (await deps.database().tasks.toArray()).filter((task) => isLiveRecord(task, userId));
  }

  async function deleteTag(id: string): Promise<void> {
    for (const task of await ownStoredTasks()) {
      if (Array.isArray(task.tagIds) && task.tagIds.includes(id)) {
        await deps.writes.upsertEntity('task', task.id, { tagIds: task.tagIds.filter((tagId) => tagId !== id) });
      }
    }
    await deps.writes.deleteEntity('tag', id);
  }

  async function upsertProject(name: string, color: string | null, id?: string, extra: Partial<ProjectRecord> = {}): Promise<string> {
    const cleaned = name.trim();
    if (!cleaned) throw new Error(translate('workspace.listNameRequired'));
    const projects = deps.live().projects;
    if (id !== undefined) {
      if (!projects.some((project) => project.id === id)) throw new Error(translate('workspace.listMissing'));
      await deps.writes.upsertEntity('project', id, { name: cleaned, colorHex: color, ...extra });
      return id;
    }
    const newId = crypto.randomUUID();
    await deps.writes.upsertEntity('project', newId, {
      name: cleaned,
      parentId: null,
      colorHex: color,
      icon: null,
      sortOrder: nextSortOrder(projects),
      isFolder: false,
      ...extra,
    });
    return newId;
  }

  async function deleteProject(id: string): Promise<void> {
    const project = deps.live().projects.find((p) => p.id === id);
    if (!project) return;
    for (const task of await ownStoredTasks()) {
      if (task.projectId === id) await deps.writes.upsertEntity('task', task.id, { projectId: null });
    }
    const userId = deps.userId();
    const children = (await deps.database().projects.toArray()).filter((p) => isLiveRecord(p, userId) && p.parentId === id);
    for (const child of children) await deps.writes.upsertEntity('project', child.id, { parentId: project.parentId ?? null });
    await deps.writes.deleteEntity('project', id);
  }

  async function reorderProjects(ids: readonly string[]): Promise<void> {
    const byId = new Map(deps.live().projects.map((p) => [p.id, p]));
    for (const [position, id] of ids.entries()) {
      const project = byId.get(id);
      if (project && project.sortOrder !== position) await deps.writes.upsertEntity('project', id, { sortOrder: position });
    }
  }

  async function toggleHabitDate(habitId: string, dayKey: string): Promise<void> {
    const live = deps.live();
    await habitRules.toggleHabitDate(deps.writes, { habits: live.habits, checkins: live.checkins, habitId, dayKey, days: live.habitDays });
  }

  function saveHabit(form: HabitForm): Promise<string> {
    return habitRules.saveHabit(
      deps.writes,
      {
        id: form.id,
        name: form.name,
        category: form.category ? form.category.trim() : null,
        colorHex: form.color,
        targetCount: form.targetCount,
        reminderTime: form.reminderTime,
        schedule: form.schedule,
      },
      deps.live().habits,
    );
  }

  return {
    addTask,
    toggleTask,
    abandonTask,
    reopenTask,
    updateTask,
    rescheduleTasks,
    uploadAttachments,
    openAttachment,
    upsertTag,
    deleteTag,
    upsertProject,
    deleteProject,
    reorderProjects,
    toggleHabitDate,
    saveHabit,
    setHabitArchived: (id: string, archived: boolean) => habitRules.setHabitArchived(deps.writes, id, archived, now()).then(() => undefined),
    removeHabit: (id: string) => habitRules.removeHabit(deps.writes, id).then(() => undefined),
  };
}
