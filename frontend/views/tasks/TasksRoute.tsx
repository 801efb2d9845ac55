// The tasks and filters routes: the tasks page inside the workspace layout, with the selected
// task's detail, wired to the workspace actions the shell hands down.

import { useCallback, useMemo } from 'react';
import { localDateKey } from '../../domain/dayKeys';
import { matchesSmartFilter } from '../../domain/filters';
import { isHabitDueOn } from '../../domain/habits';
import type { TaskTimingDraft } from '../../domain/taskTiming';
import type { Workspace } from '../workspace/useWorkspace';
import type { TaskDraft } from '../workspace/workspaceActions';
import { TaskDetailRoute } from './detail/TaskDetailRoute';
import type { DetailPresentation } from './detail/TaskWorkspaceLayout';
import { TasksPage, type TasksPageProps } from './TasksPage';

export type TasksRouteProps = Omit<TasksPageProps, 'onToggleTask' | 'onAddTask' | 'onRescheduleTask' | 'todayHabits' | 'onToggleHabit' | 'tagColors'> & {
  tagColors?: TasksPageProps['tagColors'];
  workspace: Workspace;
  viewport: DetailPresentation;
  route: string;
  now: Date;
  onStartFocusWithTask?(taskId: string): void;
};

export function TasksRoute(props: TasksRouteProps) {
  const { workspace, viewport, route, now, selectedTaskId, onSelectTask, isMobile, activeFilterId } = props;
  const today = localDateKey(now);
  const { records, filters, tasks, report } = workspace;

  // A smart filter chosen on the tasks route narrows the tasks to the records it matches.
  const shownTasks = useMemo(() => {
    const smart = activeFilterId ? filters.find((filter) => filter.id === activeFilterId) : undefined;
    if (!smart) return tasks;
    const byId = new Map(records.map((record) => [record.id, record]));
    return tasks.filter((task) => {
      const record = byId.get(task.id);
      return record !== undefined && matchesSmartFilter(record, smart.query, today);
    });
  }, [activeFilterId, filters, tasks, records, today]);

  const todayHabits = useMemo(
    () => workspace.habits.filter((habit) => !habit.archived && habit.schedule.showInToday && isHabitDueOn(habit.schedule, today)),
    [workspace.habits, today],
  );

  const addTaskAndSelect = useCallback(
    async (draft: TaskDraft, timing: TaskTimingDraft) => {
      try {
        const id = await workspace.addTask(draft, timing);
        if (!isMobile && route === 'tasks') onSelectTask(id);
        return id;
      } catch (error) {
        report(error);
        throw error;
      }
    },
    [workspace, isMobile, route, onSelectTask, report],
  );
  const toggleHabit = useCallback(
    (habitId: string) => {
      workspace.toggleHabitDate(habitId, today).catch(report);
    },
    [workspace, today, report],
  );
  return (
    <TaskDetailRoute
      workspace={workspace}
      viewport={viewport}
      selectedTaskId={selectedTaskId}
      onSelectTask={onSelectTask}
      customLists={props.customLists}
      availableTags={props.tagItems}
      onStartFocusWithTask={props.onStartFocusWithTask}
    >
      <TasksPage
        {...props}
        tagColors={props.tagColors ?? workspace.tagColors}
        tasks={shownTasks}
        onToggleTask={workspace.toggleTask}
        onAddTask={addTaskAndSelect}
        onRescheduleTask={workspace.rescheduleTasks}
        todayHabits={todayHabits}
        onToggleHabit={toggleHabit}
      />
    </TaskDetailRoute>
  );
}
