// The tasks page's own view state (search, filter panel, folded sections, open menus and sheet)
// as one reducer.

import { defaultTaskFilter, type TaskFilter } from '../../domain/filters';

export type FoldableSection = 'overdue' | 'habits' | 'done';

export interface TasksViewState {
  search: string;
  searchOpen: boolean;
  filter: TaskFilter;
  expanded: Readonly<Record<FoldableSection, boolean>>;
  tagMenuOpen: boolean;
  sheetOpen: boolean;
}

export type TasksViewAction =
  | { type: 'search'; text: string }
  | { type: 'toggleSearch' }
  | { type: 'filter'; filter: TaskFilter }
  | { type: 'fold'; section: FoldableSection }
  | { type: 'tagMenu'; open: boolean }
  | { type: 'sheet'; open: boolean };

/** The state a page starts with: no search, the default filter, every section unfolded. */
export function initialTasksView(): TasksViewState {
  return { search: '', searchOpen: false, filter: defaultTaskFilter(), expanded: { overdue: true, habits: true, done: true }, tagMenuOpen: false, sheetOpen: false };
}

/** The next view state; closing the narrow search field also clears its text. */
export function tasksViewReducer(state: TasksViewState, action: TasksViewAction): TasksViewState {
  switch (action.type) {
    case 'search':
      return { ...state, search: action.text };
    case 'toggleSearch':
      return { ...state, searchOpen: !state.searchOpen, search: state.searchOpen ? '' : state.search };
    case 'filter':
      return { ...state, filter: action.filter };
    case 'fold':
      return { ...state, expanded: { ...state.expanded, [action.section]: !state.expanded[action.section] } };
    case 'tagMenu':
      return state.tagMenuOpen === action.open ? state : { ...state, tagMenuOpen: action.open };
    case 'sheet':
      return state.sheetOpen === action.open ? state : { ...state, sheetOpen: action.open };
  }
}
