// What the workspace actions are given (the data layer, injected so tests can run them against
// a simulated window) and the shapes of what they take and return.

import type {
  AttachmentRecord,
  HabitCheckinRecord,
  HabitRecord,
  ProjectRecord,
  TagRecord,
  TaskRecord,
} from '../../ground/entities';
import type { LocalDatabase } from '../../data/localDatabase';
import type { EntityWrites } from '../../domain/entityWrites';
import type * as habitRules from '../../domain/habits';
import type { TaskView } from '../../domain/taskRules';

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

/** The injected clock, or the wall clock. */
export function clockOf(deps: WorkspaceDeps): () => Date {
  return (): Date => deps.now?.() ?? new Date();
}
