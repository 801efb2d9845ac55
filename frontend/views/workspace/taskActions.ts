// The task actions: add, complete, abandon, reopen, edit (with subtasks and comments) and
// reschedule. Tag names given with a task are resolved to tag ids here, creating missing tags.

import type { SubtaskRecord, TaskCommentRecord, TaskRecord } from '../../ground/entities';
import { todayKey } from '../../domain/dayKeys';
import { isLiveRecord } from '../../domain/entityWrites';
import {
  findTagByName,
  logTaskActivity,
  newTagFields,
  newTaskRecord,
  nextSortOrder,
  normalizeTagNames,
  priorityIndex,
  type TaskActivityKind,
} from '../../domain/taskRules';
import { emptyTimingDraft, rescheduleTasks as rescheduleRule, timingPatch, type TaskTimingDraft } from '../../domain/taskTiming';
import { clockOf, type RescheduleOutcome, type TaskChanges, type TaskDraft, type WorkspaceDeps } from './workspaceDeps';

async function writeSubtasks(deps: WorkspaceDeps, taskId: string, entries: NonNullable<TaskChanges['subtasks']>): Promise<void> {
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

async function appendComments(deps: WorkspaceDeps, taskId: string, entries: NonNullable<TaskChanges['comments']>): Promise<void> {
  const stored = await deps.database().taskComments.where('taskId').equals(taskId).toArray();
  const known = new Set(stored.filter((c) => !c.deletedAt).map((c: TaskCommentRecord) => c.id));
  for (const entry of entries) {
    if (known.has(entry.id)) continue;
    await deps.writes.upsertEntity('taskComment', crypto.randomUUID(), { taskId, content: entry.content, kind: 'comment' });
  }
}

export function createTaskActions(deps: WorkspaceDeps) {
  const now = clockOf(deps);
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
    if (changes.subtasks !== undefined) await writeSubtasks(deps, id, changes.subtasks);
    if (changes.comments !== undefined) await appendComments(deps, id, changes.comments);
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

  return { addTask, toggleTask, abandonTask, reopenTask, updateTask, rescheduleTasks };
}
