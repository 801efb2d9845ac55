import { describe, expect, it } from 'vitest';
import { calendarPageReducer, initialCalendarState, type CalendarPageAction, type CalendarPageState } from './calendarPageState';
import { calendarDayIndex } from '../../domain/dayKeys';

const now = new Date(2026, 11, 9, 10, 0);
const base = (patch: Partial<CalendarPageState> = {}): CalendarPageState => ({ ...initialCalendarState(calendarDayIndex(now), now, false, 68), ...patch });
const overflow = { blocks: [], left: 0, top: 0 };

describe('calendar page state', () => {
  it.each<[string, Partial<CalendarPageState>, CalendarPageAction, Partial<CalendarPageState>]>([
    ['a view closes the menu', { menu: 'view' }, { type: 'view', view: 'month' }, { view: 'month', menu: null }],
    ['the multi-day view keeps the menu for its count', { menu: 'view' }, { type: 'view', view: 'multiDay' }, { view: 'multiDay', menu: 'view' }],
    ['a view closes the overflow list', { overflow }, { type: 'view', view: 'day' }, { overflow: null }],
    ['a new anchor selects its date and closes the overflow list', { overflow }, { type: 'anchor', anchor: calendarDayIndex(new Date(2026, 11, 24)) }, { selectedDate: '2026-12-24', overflow: null }],
    ['a typed count within the limit applies at once', {}, { type: 'dayText', text: '5', limit: 14 }, { dayText: '5', dayCount: 5 }],
    ['a committed count is clamped to the limit', {}, { type: 'applyDayText', text: '30', limit: 14 }, { dayText: '14', dayCount: 14 }],
    ['a lower limit lowers the count and the field', { dayCount: 10, dayText: '10' }, { type: 'limit', limit: 7 }, { dayCount: 7, dayText: '7' }],
    ['weeks from the menu close it', { menu: 'view' }, { type: 'weeks', weeks: 3, closeMenu: true }, { weeks: 3, menu: null }],
    ['an outside press closes the view menu and the list', { menu: 'view', overflow }, { type: 'dismissMenus' }, { menu: null, overflow: null }],
    ['an outside press leaves the colour panel open', { menu: 'colors' }, { type: 'dismissMenus' }, { menu: 'colors' }],
    ['a toggle closes its own menu', { menu: 'colors' }, { type: 'toggleMenu', menu: 'colors' }, { menu: null }],
    ['a toggle opens the other menu', { menu: 'colors' }, { type: 'toggleMenu', menu: 'view' }, { menu: 'view' }],
  ])('%s', (_name, start, action, expected) => {
    expect(calendarPageReducer(base(start), action)).toMatchObject(expected);
  });

  it('a narrow window starts with four days', () => {
    expect(initialCalendarState(0, now, true, 68)).toMatchObject({ dayCount: 4, dayText: '4' });
  });
});
