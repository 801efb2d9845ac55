// Test support: small records with plain defaults.

import type {
  FocusSessionRecord,
  HabitCheckinRecord,
  HabitRecord,
  TagRecord,
  TaskRecord,
} from '../ground/entities';

const base = { version: 1, createdAt: '2025-01-01T00:00:00.000Z', updatedAt: '2025-01-01T00:00:00.000Z', deletedAt: null, userId: 'u1' };

export function task(fields: Partial<TaskRecord> = {}): TaskRecord {
  return {
    ...base,
    id: 't1',
    title: 'Task',
    content: null,
    projectId: null,
    priority: 0,
    tagIds: [],
    sortOrder: 1,
    status: 'todo',
    completedAt: null,
    isAllDay: false,
    startAt: null,
    endAt: null,
    dueAt: null,
    timezone: 'Asia/Shanghai',
    rrule: null,
    reminderOffsets: [],
    ...fields,
  };
}

export function tag(id: string, name: string, fields: Partial<TagRecord> = {}): TagRecord {
  return { ...base, id, name, colorHex: null, opacity: 1, sortOrder: 1, ...fields };
}

export function habit(fields: Partial<HabitRecord> = {}): HabitRecord {
  return {
    ...base,
    id: 'h1',
    name: 'Read',
    icon: 'sparkles',
    colorHex: null,
    sortOrder: 1,
    frequency: { type: 'daily' },
    targetCount: 1,
    reminderTime: null,
    archivedAt: null,
    ...fields,
  };
}

export function checkin(checkinDate: string, count: number, fields: Partial<HabitCheckinRecord> = {}): HabitCheckinRecord {
  return { ...base, id: `c-${checkinDate}`, habitId: 'h1', checkinDate, timezone: 'Asia/Shanghai', count, note: null, ...fields };
}

export function session(fields: Partial<FocusSessionRecord> = {}): FocusSessionRecord {
  return {
    ...base,
    id: 's1',
    taskId: null,
    mode: 'pomodoro',
    status: 'running',
    plannedMinutes: 25,
    actualSeconds: 0,
    note: null,
    startedAt: '2025-03-09T01:00:00.000Z',
    endedAt: null,
    ...fields,
  };
}
