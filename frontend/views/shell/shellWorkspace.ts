// The records and list/tag actions the frame needs, read through the views' data access. The
// workspace hook of the task screens replaces this once it is in the tree; the members carry
// its names so the swap is a change of import.

import { useCallback, useMemo, useState } from 'react';
import type { ProjectRecord, TagRecord } from '../../data/entities';
import { platform } from '../../data/platform';
import { translate } from '../../i18n';
import { deleteEntity, describeError, upsertEntity, useEntityRecords } from '../../domain/taskData';
import { isTagLabelTaken, nextSortOrder, tagKey, toTaskView } from '../../domain/taskRules';
import { db } from '../../data/localDatabase';
import { sortedLists } from './sidebarModel';

const none: never[] = [];

export function useShellWorkspace(now: Date) {
  const taskRecords = useEntityRecords('task');
  const projectRecords = useEntityRecords('project');
  const tags = useEntityRecords('tag');
  const filters = useEntityRecords('smartFilter');
  const focusSessions = useEntityRecords('focusSession');
  const [notice, setNotice] = useState('');
  const report = useCallback((error: unknown) => setNotice(describeError(error)), []);

  const records = useMemo(() => [...taskRecords].sort((a, b) => a.sortOrder - b.sortOrder), [taskRecords]);
  const projects = useMemo(() => sortedLists(projectRecords), [projectRecords]);
  const day = now.toDateString();
  const tasks = useMemo(
    () => records.map((record) => toTaskView(record, tags, none, none, none, new Date(day))),
    [records, tags, day],
  );

  const upsertTag = useCallback(
    async (name: string, color: string | null, id?: string): Promise<string> => {
      const clean = name.replace(/^#+/, '').trim();
      if (!clean) throw new Error(translate('workspace.tagNameRequired'));
      const key = tagKey(clean).toLowerCase();
      if (id) {
        if (!tags.some((tag) => tag.id === id)) throw new Error(translate('workspace.tagMissing'));
        if (isTagLabelTaken(tags, clean, id)) throw new Error(translate('workspace.tagDuplicate'));
        await upsertEntity('tag', id, { name: clean, colorHex: color });
        return id;
      }
      const existing = tags.find((tag) => tagKey(tag.name).toLowerCase() === key);
      if (existing) {
        await upsertEntity('tag', existing.id, { colorHex: color });
        return existing.id;
      }
      const newId = platform().randomUUID();
      await upsertEntity('tag', newId, { name: clean, colorHex: color, opacity: 1, sortOrder: nextSortOrder(tags) });
      return newId;
    },
    [tags],
  );

  const deleteTag = useCallback(async (id: string): Promise<void> => {
    const stored = await db.tasks.toArray();
    for (const task of stored) {
      if (task.deletedAt || !Array.isArray(task.tagIds) || !task.tagIds.includes(id)) continue;
      await upsertEntity('task', task.id, { tagIds: task.tagIds.filter((tagId) => tagId !== id) });
    }
    await deleteEntity('tag', id);
  }, []);

  const upsertProject = useCallback(
    async (name: string, color: string | null, id?: string, extra: Partial<ProjectRecord> = {}): Promise<string> => {
      const clean = name.trim();
      if (!clean) throw new Error(translate('workspace.listNameRequired'));
      if (id) {
        if (!projects.some((list) => list.id === id)) throw new Error(translate('workspace.listMissing'));
        await upsertEntity('project', id, { name: clean, colorHex: color, ...extra });
        return id;
      }
      const newId = platform().randomUUID();
      await upsertEntity('project', newId, {
        name: clean,
        parentId: null,
        colorHex: color,
        icon: null,
        sortOrder: nextSortOrder(projects),
        isFolder: false,
        ...extra,
      });
      return newId;
    },
    [projects],
  );

  const deleteProject = useCallback(
    async (id: string): Promise<void> => {
      const list = projects.find((item) => item.id === id);
      if (!list) return;
      const stored = await db.tasks.toArray();
      for (const task of stored) if (!task.deletedAt && task.projectId === id) await upsertEntity('task', task.id, { projectId: null });
      for (const child of projects) if (child.parentId === id) await upsertEntity('project', child.id, { parentId: list.parentId });
      await deleteEntity('project', id);
    },
    [projects],
  );

  const reorderProjects = useCallback(
    async (ids: readonly string[]): Promise<void> => {
      for (const [index, id] of ids.entries()) {
        const list = projects.find((item) => item.id === id);
        if (list && list.sortOrder !== index) await upsertEntity('project', id, { sortOrder: index });
      }
    },
    [projects],
  );

  return {
    records,
    projects,
    tags: tags as TagRecord[],
    tasks,
    filters,
    focusSessions,
    notice,
    setNotice,
    report,
    upsertTag,
    deleteTag,
    upsertProject,
    deleteProject,
    reorderProjects,
  };
}

export type ShellWorkspace = ReturnType<typeof useShellWorkspace>;
