import { describe, expect, it } from 'vitest';
import type { TaskStatus } from '../../domain/taskRules';
import { breakdownSeries, kpiValue, type StatsContext } from '../stats/statsModel';
import { pageTasks } from './pageTasks';

const task = (id: string, status: TaskStatus) => ({ id, status, completed: status === 'completed', dueDate: '', listId: 'inbox' });
const tasks = [task('a', 'completed'), task('b', 'completed'), task('c', 'todo'), task('d', 'abandoned')];

describe('pageTasks', () => {
  it.each([
    ['stats', ['a', 'b', 'c']],
    ['focus', ['a', 'b', 'c']],
    ['tasks', ['a', 'b', 'c', 'd']],
    ['calendar', ['a', 'b', 'c', 'd']],
  ] as const)('%s is handed %j', (route, ids) => {
    expect(pageTasks(route, tasks).map((view) => view.id)).toEqual(ids);
  });

  it('statistics count two completed of three, not of four, when one task is abandoned', () => {
    const ctx: StatsContext = { tasks: pageTasks('stats', tasks), habits: [], focusLogs: [], customLists: [], checkins: [], now: new Date() };
    expect(kpiValue('tasks_done', ctx)).toEqual({ value: '2', unit: '/ 3' });
    expect(breakdownSeries({ metric: 'task_completion_rate', color: '#000000' }, ctx).map((slice) => slice.value)).toEqual([2, 1]);
  });
});
