import type { TaskView } from '../../domain/taskRules';
import type { RouteId } from './routes';

/** The task views a page is handed: focus and statistics leave abandoned tasks out, the other pages see every task. */
export function pageTasks<T extends Pick<TaskView, 'status'>>(route: RouteId, tasks: readonly T[]): readonly T[] {
  return route === 'focus' || route === 'stats' ? tasks.filter((task) => task.status !== 'abandoned') : tasks;
}
