import { describe, expect, it, vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'Asia/Shanghai';
});

import type { TaskRecord } from '../ground/entities';
import { draftFromTask, rolloverPatch, timingPatch } from './taskTiming';
import { task } from './testRecords';

// A device in Shanghai (no daylight saving) moving tasks timed in zones that have it.
describe('rollover on a device in Asia/Shanghai', () => {
  it.each([
    ['an all-day task of New York across its March change', { dueAt: '2025-03-08T05:00:00.000Z', isAllDay: true, timezone: 'America/New_York' }, '2025-03-10', '2025-03-10T04:00:00.000Z'],
    ['an all-day task of New York across its November change', { dueAt: '2025-11-01T04:00:00.000Z', isAllDay: true, timezone: 'America/New_York' }, '2025-11-03', '2025-11-03T05:00:00.000Z'],
    ['an all-day task of a zone the platform does not know', { dueAt: '2025-03-08T16:00:00.000Z', isAllDay: true, timezone: 'Nowhere/Land' }, '2025-03-11', '2025-03-10T16:00:00.000Z'], // read in the device's zone,
    ['a timed task keeps its local clock time and seconds', { dueAt: '2025-03-07T01:30:45.120Z' }, '2025-03-10', '2025-03-10T01:30:45.120Z'],
  ] as [string, Partial<TaskRecord>, string, string][])('%s', (_name, fields, target, dueAt) => {
    expect(rolloverPatch(task(fields), target).dueAt).toBe(dueAt);
  });

  it('edits in device-local clock times whatever zone the task was timed in', () => {
    const timed = task({ startAt: '2025-03-09T01:00:00Z', endAt: '2025-03-09T02:00:00Z', timezone: 'America/New_York' });
    expect(draftFromTask(timed)).toMatchObject({ date: '2025-03-09', startTime: '09:00', endTime: '10:00' });
    expect(timingPatch({ ...draftFromTask(timed), startTime: '08:00' }, 'block', timed)).toMatchObject({
      startAt: '2025-03-09T00:00:00.000Z', endAt: '2025-03-09T02:00:00.000Z', timezone: 'Asia/Shanghai',
    });
  });
});
