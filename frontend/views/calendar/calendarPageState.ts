// The calendar page's state as one reducer: the view and the day it is anchored on, the day-count
// and week-count controls, the open menu or overflow list, the passing notices and the pending
// creation.

import { localDateKey } from '../../domain/dayKeys';
import type { TaskTimingDraft } from '../../domain/taskTiming';
import type { UndoNotice } from '../common/UndoToast';
import type { CalendarBlock } from './calendarBlocks';
import { committedDayCount, dateOfDay, typedDayCount, type CalendarViewMode } from './calendarViews';

export type CalendarMenu = 'view' | 'colors' | null;

export interface OverflowList {
  blocks: readonly CalendarBlock[];
  left: number;
  top: number;
}

export interface CalendarPageState {
  view: CalendarViewMode;
  /** The calendar day index the view is anchored on. */
  anchor: number;
  selectedDate: string;
  dayCount: number;
  /** The day-count field's text while it is typed. */
  dayText: string;
  weeks: number;
  menu: CalendarMenu;
  overflow: OverflowList | null;
  toast: string | null;
  notice: string;
  undo: UndoNotice | null;
  pending: TaskTimingDraft | null;
  opacityPercent: number;
  /** The colour panel's form for a new tag colour. */
  newTagName: string;
  newTagColor: string;
}

export type CalendarPageAction =
  | { type: 'view'; view: CalendarViewMode }
  | { type: 'anchor'; anchor: number }
  | { type: 'selectDate'; date: string }
  | { type: 'open'; view: CalendarViewMode; anchor: number }
  | { type: 'dayText'; text: string; limit: number }
  | { type: 'applyDayText'; text: string; limit: number }
  | { type: 'limit'; limit: number }
  | { type: 'weeks'; weeks: number; closeMenu: boolean }
  | { type: 'menu'; menu: CalendarMenu }
  | { type: 'toggleMenu'; menu: 'view' | 'colors' }
  | { type: 'dismissMenus' }
  | { type: 'overflow'; overflow: OverflowList | null }
  | { type: 'toast'; text: string | null }
  | { type: 'notice'; text: string }
  | { type: 'undo'; undo: UndoNotice | null }
  | { type: 'pending'; pending: TaskTimingDraft | null }
  | { type: 'opacity'; percent: number }
  | { type: 'newTag'; name: string; color: string };

/** The state of a page opened on `today`; narrow windows start with four days in the multi-day view. */
export function initialCalendarState(today: number, now: Date, isMobile: boolean, opacityPercent: number): CalendarPageState {
  const dayCount = isMobile ? 4 : 3;
  return { view: 'week', anchor: today, selectedDate: localDateKey(now), dayCount, dayText: String(dayCount), weeks: 2, menu: null, overflow: null, toast: null, notice: '', undo: null, pending: null, opacityPercent, newTagName: '', newTagColor: '#548F99' };
}

function anchored(state: CalendarPageState, anchor: number): CalendarPageState {
  return { ...state, anchor, selectedDate: localDateKey(dateOfDay(anchor)), overflow: null };
}

/** The next state of the page. */
export function calendarPageReducer(state: CalendarPageState, action: CalendarPageAction): CalendarPageState {
  switch (action.type) {
    case 'view':
      // The multi-day and multi-week items keep the menu open for their count controls.
      return { ...state, view: action.view, overflow: null, menu: action.view === 'multiDay' || action.view === 'multiWeek' ? state.menu : null };
    case 'anchor':
      return anchored(state, action.anchor);
    case 'selectDate':
      return { ...state, selectedDate: action.date };
    case 'open':
      return { ...anchored(state, action.anchor), view: action.view };
    case 'dayText': {
      const typed = typedDayCount(action.text, action.limit);
      return { ...state, dayText: typed.text, dayCount: typed.apply ?? state.dayCount };
    }
    case 'applyDayText': {
      const count = committedDayCount(action.text, state.dayCount, action.limit);
      return { ...state, dayCount: count, dayText: String(count) };
    }
    case 'limit': {
      // A narrower window lowers the limit: the count and the field follow.
      const dayCount = Math.min(state.dayCount, action.limit);
      const dayText = String(Math.min(action.limit, Number.parseInt(state.dayText, 10) || 2));
      return dayCount === state.dayCount && dayText === state.dayText ? state : { ...state, dayCount, dayText };
    }
    case 'weeks':
      return { ...state, weeks: action.weeks, menu: action.closeMenu ? null : state.menu };
    case 'menu':
      return { ...state, menu: action.menu };
    case 'toggleMenu':
      return { ...state, menu: state.menu === action.menu ? null : action.menu };
    case 'dismissMenus':
      // An outside press or Escape closes the view menu and the overflow list; the colour panel
      // stays until its own toggle closes it.
      return state.menu !== 'view' && !state.overflow ? state : { ...state, menu: state.menu === 'view' ? null : state.menu, overflow: null };
    case 'overflow':
      return state.overflow === action.overflow ? state : { ...state, overflow: action.overflow };
    case 'toast':
      return { ...state, toast: action.text };
    case 'notice':
      return { ...state, notice: action.text };
    case 'undo':
      return { ...state, undo: action.undo };
    case 'pending':
      return { ...state, pending: action.pending };
    case 'opacity':
      return state.opacityPercent === action.percent ? state : { ...state, opacityPercent: action.percent };
    case 'newTag':
      return { ...state, newTagName: action.name, newTagColor: action.color };
  }
}
