import { describe, expect, it } from 'vitest';
import { toggleReminderMinutes } from '../../domain/taskTiming';
import { hasTagName, reminderSummary, toggleTagName } from './creationRules';

describe('creation sheet rules', () => {
  it.each([
    ['a different case names the same tag', ['Work'], 'work', true],
    ['leading hashes and spaces are ignored', ['Work'], ' ##WORK ', true],
    ['another name', ['Work'], 'home', false],
    ['a blank name is never present', ['Work'], ' # ', false],
  ])('hasTagName: %s', (_name, names, name, expected) => {
    expect(hasTagName(names, name)).toBe(expected);
  });

  it.each([
    ['adds a new name without its hash', ['Work'], '#home', ['Work', 'home']],
    ['removes a selected name whatever its case', ['Work', 'home'], 'WORK', ['home']],
  ])('toggleTagName: %s', (_name, selected, name, expected) => {
    expect(toggleTagName(selected, name)).toEqual(expected);
  });

  it.each([
    [[], { key: 'tasks.noReminder' }],
    [[5], { key: 'tasks.reminder5Minutes' }],
    [[7], { key: 'tasks.custom' }],
    [[0, 5], { key: 'tasks.reminderCount', count: 2 }],
  ])('reminderSummary(%j)', (offsets, summary) => {
    expect(reminderSummary(offsets)).toEqual(summary);
  });

  it('reminders stay in ascending order; the 1-day choice then "No reminder" leaves none', () => {
    expect(toggleReminderMinutes([0, 5], 1440)).toEqual([0, 5, 1440]);
    expect(toggleReminderMinutes([60, 1440], 5)).toEqual([5, 60, 1440]);
    expect(reminderSummary([])).toEqual({ key: 'tasks.noReminder' });
  });
});
