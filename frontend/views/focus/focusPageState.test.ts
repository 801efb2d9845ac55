import { describe, expect, it } from 'vitest';
import { focusPageReducer, initialFocusView, type FocusPageAction, type FocusPageView, type PickerFor } from './focusPageState';

const habit = { kind: 'habit', id: 'h1' } as const;

describe('focusPageReducer', () => {
  it('starts on the task handed over, or on nothing', () => {
    expect(initialFocusView('t1').target).toEqual({ kind: 'task', id: 't1' });
    expect(initialFocusView(null).target).toBeNull();
  });

  it.each<[PickerFor, Partial<FocusPageView>]>([
    ['timer', { target: habit, manualTarget: null }],
    ['manual', { target: { kind: 'task', id: 't1' }, manualTarget: habit }],
    ['detail', { target: { kind: 'task', id: 't1' }, manualTarget: null }],
  ])('a choice in the picker opened for %s lands there and closes the picker', (pickerFor, expected) => {
    const open = focusPageReducer(initialFocusView('t1'), { type: 'picker', for: pickerFor });
    const next = focusPageReducer(open, { type: 'chosen', target: habit });
    expect(next).toMatchObject({ ...expected, pickerFor: null });
  });

  it('an unchanged arming keeps the same state', () => {
    const state = initialFocusView(null);
    const action: FocusPageAction = { type: 'arm', armed: false };
    expect(focusPageReducer(state, action)).toBe(state);
  });
});
