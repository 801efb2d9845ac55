import { describe, expect, it } from 'vitest';
import { initialTasksView, tasksViewReducer, type TasksViewAction, type TasksViewState } from './tasksPageState';

const run = (actions: TasksViewAction[], from: TasksViewState = initialTasksView()): TasksViewState => actions.reduce(tasksViewReducer, from);

describe('tasksViewReducer', () => {
  it.each<[string, TasksViewAction[], Partial<TasksViewState>]>([
    ['opening the search keeps the text', [{ type: 'search', text: 'rep' }, { type: 'toggleSearch' }], { searchOpen: true, search: 'rep' }],
    ['closing the search clears the text', [{ type: 'toggleSearch' }, { type: 'search', text: 'rep' }, { type: 'toggleSearch' }], { searchOpen: false, search: '' }],
    ['folding one section leaves the others', [{ type: 'fold', section: 'done' }], { expanded: { overdue: true, habits: true, done: false } }],
    ['folding twice unfolds', [{ type: 'fold', section: 'overdue' }, { type: 'fold', section: 'overdue' }], { expanded: { overdue: true, habits: true, done: true } }],
  ])('%s', (_name, actions, expected) => {
    expect(run(actions)).toMatchObject(expected);
  });

  it('an unchanged menu or sheet flag keeps the same state, so nothing renders again', () => {
    const state = initialTasksView();
    expect(tasksViewReducer(state, { type: 'tagMenu', open: false })).toBe(state);
    expect(tasksViewReducer(state, { type: 'sheet', open: false })).toBe(state);
  });
});
