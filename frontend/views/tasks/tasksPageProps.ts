// What the shell hands the tasks page.

import type { SmartFilterRecord } from '../../ground/entities';
import type { HabitView } from '../../domain/habits';
import type { TaskView } from '../../domain/taskRules';
import type { TaskTimingDraft } from '../../domain/taskTiming';
import type { TagItem } from '../common/tagSuggestions';
import type { CustomList } from '../workspace/useWorkspace';
import type { RescheduleOutcome, TaskDraft } from '../workspace/workspaceActions';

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
