import { describe, expect, it, vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'America/New_York';
});

import { task } from '../domain/testRecords';
import { runtimeTasks } from './widgetAndReminderLoop';
import { computeTaskReminders } from './reminderSchedule';
import { widgetFeedSignature } from './widgetFeed';

const NOW = Date.parse('2026-03-10T03:30:00.000Z');
const hours = (h: number) => new Date(NOW + h * 3600000).toISOString();
const statuses = ['todo', 'completed', 'abandoned'] as const;

// A generated workspace: every status, dates from two days back to two days ahead (and none),
// due or start times, offsets, all-day tasks and tombstones.
const tasks = Array.from({ length: 240 }, (_, i) =>
  task({
    id: `t${String(i).padStart(3, '0')}`,
    title: `Task ${i}`,
    status: statuses[i % 3],
    dueAt: i % 4 === 0 ? null : hours((i % 97) - 48),
    startAt: i % 5 === 0 ? hours((i % 61) - 30) : null,
    isAllDay: i % 9 === 0,
    reminderOffsets: i % 7 === 0 ? [0, 30] : i % 11 === 0 ? [1440] : [],
    sortOrder: 240 - i,
    deletedAt: i % 13 === 0 ? '2026-03-01T00:00:00.000Z' : null,
  }),
);

describe('the desktop runtime’s narrowed task list', () => {
  it.each([
    ['now', NOW],
    ['an hour ago', NOW - 3600000],
    ['late in the evening', NOW + 20 * 3600000],
    ['a day later', NOW + 24 * 3600000],
  ])('gives the same reminders and widget list as the whole table, %s', (_label, now) => {
    const live = tasks.filter((t) => !t.deletedAt);
    const narrowed = runtimeTasks(tasks, now);
    expect(narrowed.length).toBeLessThan(live.length);
    expect(computeTaskReminders(narrowed, now)).toEqual(computeTaskReminders(live, now));
    expect(widgetFeedSignature(narrowed, 'idle', new Date(now))).toBe(widgetFeedSignature(live, 'idle', new Date(now)));
  });
});
