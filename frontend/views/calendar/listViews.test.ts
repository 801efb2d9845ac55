import { describe, expect, it } from 'vitest';
import type { ProjectRecord, TaskRecord } from '../../ground/entities';
import type { CalendarBlock } from './calendarBlocks';
import { agendaDays, splitAbandoned, timelineGroups } from './listViews';

const block = (id: string, start: number, allDay = false) => ({ task: { id, title: id, status: 'abandoned' }, range: { start, end: start + 30 }, allDay }) as unknown as CalendarBlock;
const ids = (blocks: readonly CalendarBlock[]) => blocks.map((b) => b.task.id);

describe('splitAbandoned', () => {
  it.each([
    ['four at 09:00, 09:15, 10:00 and 11:00', [block('a', 540), block('b', 555), block('c', 600), block('d', 660)], ['a', 'c', 'd'], ['b']],
    ['an all-day one always goes to the chip', [block('x', 0, true)], [], ['x']],
    ['at most three in place', [block('a', 60), block('b', 120), block('c', 180), block('d', 240)], ['a', 'b', 'c'], ['d']],
  ])('%s', (_name, blocks, inPlace, chip) => {
    const split = splitAbandoned(blocks);
    expect(ids(split.inPlace)).toEqual(inPlace);
    expect(ids(split.chip)).toEqual(chip);
  });
});

describe('agendaDays', () => {
  it('lists today always, a day with only abandoned tasks, and nothing else', () => {
    const days = agendaDays(100, new Map([[95, [block('live', 600)]]]), new Map([[120, [block('gone', 600)]], [140, [block('far', 600)]]]));
    expect(days.map((d) => d.dayIndex)).toEqual([95, 100, 120]);
    expect(days[2]!.rows[0]).toMatchObject({ ghost: true });
  });
});

describe('timelineGroups', () => {
  const task = (id: string, fields: Partial<TaskRecord>) => ({ id, title: id, status: 'todo', startAt: null, endAt: null, dueAt: null, projectId: null, ...fields }) as unknown as TaskRecord;
  const day = (n: number) => new Date(2026, 10, 30 + n, 9).toISOString();
  const lists = [{ id: 'l1', name: 'Work', colorHex: '#112233', sortOrder: 0 }, { id: 'gone', name: 'Old', deletedAt: '2026-01-01T00:00:00Z', sortOrder: 1 }] as unknown as ProjectRecord[];

  it('groups by list, Inbox first; a deleted list falls back to Inbox; out-of-range tasks are left out', () => {
    const groups = timelineGroups(
      [
        task('long', { startAt: day(5), endAt: day(40), projectId: 'l1' }),
        task('before', { dueAt: day(-2) }),
        task('orphan', { dueAt: day(3), projectId: 'gone' }),
        task('dropped', { dueAt: day(4), status: 'abandoned' }),
        task('none', {}),
      ],
      lists,
      0,
      '#5A4FD8',
      'Inbox',
    );
    expect(groups.map((g) => [g.id, g.name, g.order, g.items.map((i) => i.task.id)])).toEqual([
      ['inbox', 'Inbox', 0, ['orphan']],
      ['l1', 'Work', 1, ['long']],
    ]);
    expect(groups[1]!.items[0]).toMatchObject({ first: 5, last: 40 });
  });
});
