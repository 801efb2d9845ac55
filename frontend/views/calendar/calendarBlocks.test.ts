import { describe, expect, it } from 'vitest';
import type { TagRecord, TaskRecord } from '../../ground/entities';
import { buildCalendarBlocks, dayIndexOfKey, splitAcrossDays } from './calendarBlocks';

const palette = { accent: '#5A4FD8', priority: ['#A9ADB6', '#5E8BC7', '#F59E0B', '#E54D42'] as const };

function task(id: string, extra: Partial<TaskRecord>): TaskRecord {
  return {
    id,
    userId: 'u',
    version: 1,
    createdAt: '',
    updatedAt: '',
    deletedAt: null,
    title: id,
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
    timezone: 'UTC',
    rrule: null,
    reminderOffsets: [],
    ...extra,
  };
}

const local = (day: string, time: string) => new Date(`${day}T${time}:00`).toISOString();
const tag = (id: string, extra: Partial<TagRecord> = {}): TagRecord =>
  ({ id, userId: 'u', version: 1, createdAt: '', updatedAt: '', deletedAt: null, name: id, colorHex: null, opacity: 1, sortOrder: 1, ...extra }) as TagRecord;

describe('calendar blocks', () => {
  it('splits across days; an end at midnight belongs to the day before; at most 400 days', () => {
    expect(splitAcrossDays(3, 600, 3, 0, 45)).toEqual([{ dayIndex: 3, start: 600, end: 645, continuesBefore: false, continuesAfter: false }]);
    expect(splitAcrossDays(3, 1380, 4, 0)).toEqual([{ dayIndex: 3, start: 1380, end: 1440, continuesBefore: false, continuesAfter: false }]);
    expect(splitAcrossDays(0, 0, 1000, 60)).toHaveLength(401);
  });

  it('places due-only, multi-day, inverted and abandoned tasks', () => {
    const day = '2027-01-05';
    const index = dayIndexOfKey(day);
    const maps = buildCalendarBlocks(
      [
        task('due', { dueAt: local(day, '09:00') }),
        task('night', { startAt: local(day, '23:00'), endAt: local('2027-01-06', '01:00') }),
        task('inverted', { startAt: local(day, '10:00'), endAt: local(day, '09:00') }),
        task('gone', { dueAt: local(day, '08:00'), status: 'abandoned' }),
        task('undated', {}),
        task('allday', { dueAt: local(day, '00:00'), isAllDay: true, timezone: Intl.DateTimeFormat().resolvedOptions().timeZone }),
      ],
      [],
      [],
      {},
      palette,
    );
    const ranges = maps.byDay.get(index)!.map((b) => [b.task.id, b.range.start, b.range.end, b.allDay, b.continuesAfter]);
    expect(ranges).toEqual([
      ['allday', 0, 30, true, false],
      ['due', 540, 570, false, false],
      ['inverted', 600, 630, false, false],
      ['night', 1380, 1440, false, true],
    ]);
    expect(maps.byDay.get(index + 1)!.map((b) => [b.task.id, b.range.start, b.range.end, b.continuesBefore])).toEqual([['night', 0, 60, true]]);
    expect(maps.abandonedByDay.get(index)!.map((b) => b.task.id)).toEqual(['gone']);
  });

  it.each([
    ['tag mode: the first existing tag, its fallback colour and opacity', { weekColorMode: 'tag' }, { tagIds: ['missing', 'b'] }, null, 0.34],
    ['tag mode without a tag: grey at the plain opacity', { weekColorMode: 'tag' }, {}, '#8A94A6', 0.68],
    ['priority mode outside 0..3: the accent', { weekColorMode: 'priority' }, { priority: 9 }, '#5A4FD8', 0.68],
    ['list mode without colours: the accent', { weekColorMode: 'project' }, { projectId: 'p' }, '#5A4FD8', 0.68],
    ['list mode with the view colour', { weekColorMode: 'project', weekViewColor: '#112233' }, { projectId: 'p' }, '#112233', 0.68],
  ])('%s', (_, preferences, extra, color, opacity) => {
    const maps = buildCalendarBlocks(
      [task('t', { dueAt: local('2027-01-05', '09:00'), ...extra })],
      [{ id: 'p', colorHex: null } as never],
      [tag('b', { opacity: 0.5 })],
      preferences,
      palette,
    );
    const block = [...maps.byDay.values()][0]![0]!;
    if (color) expect(block.color).toBe(color);
    else expect(block.tag).toBe('b');
    expect(block.opacity).toBeCloseTo(opacity);
  });
});
