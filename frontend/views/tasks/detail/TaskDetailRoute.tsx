// A page with the selected task's detail beside or over it, wired to the workspace: the tasks
// page and the calendar both show their task this way.

import { useCallback, type ReactNode } from 'react';
import { deleteEntity } from '../../../data/entityAccess';
import { draftFromTask } from '../../../domain/taskTiming';
import type { TagItem } from '../../common/tagSuggestions';
import type { Workspace } from '../../workspace/useWorkspace';
import { TaskDetail } from './TaskDetail';
import { TaskWorkspaceLayout, type DetailPresentation } from './TaskWorkspaceLayout';

export interface TaskDetailRouteProps {
  workspace: Workspace;
  viewport: DetailPresentation;
  selectedTaskId: string | null;
  onSelectTask(id: string | null): void;
  customLists: readonly { id: string; name: string; color: string }[];
  availableTags: readonly TagItem[];
  onStartFocusWithTask?(taskId: string): void;
  /** The page beside the detail. */
  children: ReactNode;
}

export function TaskDetailRoute({ workspace, viewport, selectedTaskId, onSelectTask, customLists, availableTags, onStartFocusWithTask, children }: TaskDetailRouteProps) {
  const closeDetail = useCallback(() => onSelectTask(null), [onSelectTask]);
  const selected = selectedTaskId ? workspace.tasks.find((task) => task.id === selectedTaskId) : undefined;
  const record = selected ? workspace.records.find((task) => task.id === selected.id) : undefined;
  const detail =
    selected && record ? (
      <TaskDetail
        key={selected.id}
        task={selected}
        docked={viewport === 'docked'}
        onClose={closeDetail}
        onUpdateTask={workspace.updateTask}
        onDeleteTask={(id) => deleteEntity('task', id)}
        onUploadAttachments={workspace.uploadAttachments}
        onOpenAttachment={workspace.openAttachment}
        onRemoveAttachment={(id) => deleteEntity('attachment', id)}
        onStartFocusWithTask={onStartFocusWithTask}
        customLists={customLists}
        availableTags={availableTags}
        onUpsertTag={(name, color) => workspace.upsertTag(name, color)}
        schedule={draftFromTask(record, true)}
        blockSchedule={record.startAt ? draftFromTask(record) : null}
      />
    ) : null;
  return (
    <TaskWorkspaceLayout viewport={viewport} selectedTaskId={detail ? selectedTaskId : null} detail={detail} onCloseDetail={closeDetail}>
      {children}
    </TaskWorkspaceLayout>
  );
}
