// Every change the main window's screens make to planner data. Each action writes the local
// record and queues it for the server in one step (the data layer's upsert/delete); only
// opening an attachment talks to the server. The data layer is injected so tests can run the
// actions against a simulated window.

import { createAttachmentActions } from './attachmentActions';
import { createHabitActions } from './habitActions';
import { createListActions } from './listActions';
import { createTaskActions } from './taskActions';
import type { WorkspaceDeps } from './workspaceDeps';

export type { HabitForm, LiveRecords, RescheduleOutcome, TaskChanges, TaskDraft, WorkspaceDeps } from './workspaceDeps';
export { cleanDownloadName } from './attachmentActions';

export type WorkspaceActions = ReturnType<typeof createWorkspaceActions>;

export function createWorkspaceActions(deps: WorkspaceDeps) {
  return {
    ...createTaskActions(deps),
    ...createAttachmentActions(deps),
    ...createListActions(deps),
    ...createHabitActions(deps),
  };
}
