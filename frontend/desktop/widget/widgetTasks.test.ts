import { describe, expect, it, vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'Asia/Shanghai';
});

import { task } from '../../domain/testRecords';
import { normalizeFocusStatus, todayTasks } from './widgetTasks';

describe('widget rules', () => {
  it.each([
    ['running', 'running'],
    ['专注中', 'running'],
    ['Focusing', 'running'],
    ['paused', 'paused'],
    ['专注已暂停', 'paused'],
    ['Focus paused', 'paused'],
    ['idle', 'idle'],
    ['暂无专注', 'idle'],
    ['No active focus session', 'idle'],
    ['RUNNING', null],
    ['constructor', null],
    [42, null],
  ])('normalizeFocusStatus(%j) is %j', (text, status) => {
    expect(normalizeFocusStatus(text)).toBe(status);
  });

  it("lists today's tasks: all-day ones in their own zone, open first, then sort order, then creation", () => {
    const tasks = [
      task({ id: 'done', status: 'completed', sortOrder: 0, dueAt: '2026-03-10T03:00:00Z' }),
      // All day on the 10th in New York, which is the 10th at 13:00 in Shanghai too.
      task({ id: 'ny', isAllDay: true, timezone: 'America/New_York', dueAt: '2026-03-10T04:00:00Z', sortOrder: 3 }),
      // All day on the 11th in Los Angeles.
      task({ id: 'la-next', isAllDay: true, timezone: 'America/Los_Angeles', dueAt: '2026-03-11T07:00:00Z' }),
      task({ id: 'late', sortOrder: 2, createdAt: '2025-02-01T00:00:00Z', startAt: '2026-03-10T10:00:00Z' }),
      task({ id: 'early', sortOrder: 2, createdAt: '2025-01-01T00:00:00Z', dueAt: '2026-03-10T01:00:00Z' }),
      task({ id: 'abandoned', status: 'abandoned', dueAt: '2026-03-10T03:00:00Z' }),
      task({ id: 'yesterday', dueAt: '2026-03-09T03:00:00Z' }),
    ];
    expect(todayTasks(tasks, '2026-03-10').map((t) => t.id)).toEqual(['early', 'late', 'ny', 'done']);
  });

  it('an all-day task keeps its own day on a device in another zone', () => {
    // Local midnight of the 10th in Shanghai is the 9th 16:00 UTC: the 9th in New York.
    const made = task({ id: 'sh', isAllDay: true, timezone: 'Asia/Shanghai', dueAt: '2026-03-09T16:00:00Z' });
    expect(todayTasks([made], '2026-03-10').map((t) => t.id)).toEqual(['sh']);
    const madeInNy = task({ id: 'ny', isAllDay: true, timezone: 'America/New_York', dueAt: '2026-03-09T05:00:00Z' });
    expect(todayTasks([madeInNy], '2026-03-09').map((t) => t.id)).toEqual(['ny']);
  });
});
