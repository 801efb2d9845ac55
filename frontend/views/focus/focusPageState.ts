// The focus page's own choices and open surfaces as one reducer: the mode, length and target of
// the next session, the session shown in detail, the manual log, the target picker (and what it
// chooses for), the abandon arming and the break length.

import type { FocusMode, FocusSessionRecord } from '../../ground/entities';
import { DEFAULT_BREAK_MINUTES } from '../../domain/focusRules';
import type { FocusTarget } from './focusTarget';

export type PickerFor = 'timer' | 'detail' | 'manual';

export interface FocusPageView {
  mode: FocusMode;
  /** The pomodoro length chosen on the dial; null keeps the preference's. */
  minutes: number | null;
  target: FocusTarget | null;
  detail: FocusSessionRecord | null;
  manualOpen: boolean;
  manualTarget: FocusTarget | null;
  pickerFor: PickerFor | null;
  armed: boolean;
  breakMinutes: number;
}

export type FocusPageAction =
  | { type: 'mode'; mode: FocusMode }
  | { type: 'minutes'; minutes: number }
  | { type: 'target'; target: FocusTarget | null }
  | { type: 'picker'; for: PickerFor | null }
  | { type: 'chosen'; target: FocusTarget | null }
  | { type: 'detail'; session: FocusSessionRecord | null }
  | { type: 'manual'; open: boolean }
  | { type: 'manualTarget'; target: FocusTarget | null }
  | { type: 'arm'; armed: boolean }
  | { type: 'breakMinutes'; minutes: number };

/** The first view: a pomodoro for the task handed over, if any. */
export function initialFocusView(initialTaskId: string | null | undefined): FocusPageView {
  return {
    mode: 'pomodoro',
    minutes: null,
    target: initialTaskId ? { kind: 'task', id: initialTaskId } : null,
    detail: null,
    manualOpen: false,
    manualTarget: null,
    pickerFor: null,
    armed: false,
    breakMinutes: DEFAULT_BREAK_MINUTES,
  };
}

/** The next view. A choice in the picker goes to what the picker was open for (the timer's
 * target or the manual log's; a session in detail is relinked by the caller) and closes it. */
export function focusPageReducer(state: FocusPageView, action: FocusPageAction): FocusPageView {
  switch (action.type) {
    case 'mode':
      return { ...state, mode: action.mode };
    case 'minutes':
      return { ...state, minutes: action.minutes };
    case 'target':
      return { ...state, target: action.target };
    case 'picker':
      return { ...state, pickerFor: action.for };
    case 'chosen':
      if (state.pickerFor === 'timer') return { ...state, target: action.target, pickerFor: null };
      if (state.pickerFor === 'manual') return { ...state, manualTarget: action.target, pickerFor: null };
      return { ...state, pickerFor: null };
    case 'detail':
      return { ...state, detail: action.session };
    case 'manual':
      return { ...state, manualOpen: action.open };
    case 'manualTarget':
      return { ...state, manualTarget: action.target };
    case 'arm':
      return state.armed === action.armed ? state : { ...state, armed: action.armed };
    case 'breakMinutes':
      return { ...state, breakMinutes: action.minutes };
  }
}
