// The tag and list actions: create, rename, recolour, delete (taking the tag or list off its
// tasks first) and reorder.

import type { ProjectRecord, TagRecord, TaskRecord } from '../../ground/entities';
import { translate } from '../../i18n';
import { isLiveRecord } from '../../domain/entityWrites';
import { cleanTagName, nextSortOrder, tagKey } from '../../domain/taskRules';
import type { WorkspaceDeps } from './workspaceDeps';

export function createListActions(deps: WorkspaceDeps) {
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

  return { upsertTag, deleteTag, upsertProject, deleteProject, reorderProjects };
}
