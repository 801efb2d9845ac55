// Cases whose answers depend on the device's time zone; each zone's test file sets TZ and runs them.

import { describe, expect, it } from 'vitest';
import type { TaskRecord } from '../../ground/entities';
import { calendarDayIndex, localDateKey } from '../../domain/dayKeys';
import { blockMoveFields } from './blockMove';
import { buildCalendarBlocks, type CalendarBlock } from './calendarBlocks';
import { monthCells, pageAnchor, visibleDayIndexes, yearMonths } from './calendarViews';
import { localInstantAt } from './timeAxis';

const local = (y: number, m: number, d: number, hh = 0, mm = 0) => new Date(y, m - 1, d, hh, mm).toISOString();
const day = (y: number, m: number, d: number) => calendarDayIndex(new Date(y, m - 1, d));
// The week of 8-14 March 2027 holds the spring change in New York (14 March) .
const weekDates = Array.from({ length: 7 }, (_, i) => localDateKey(new Date(2027, 2, 8 + i)));

export function runZoneCases(zone: string): void {
  describe(`in ${zone}`, () => {
    it('localInstantAt is local midnight plus minutes, 1440 the next midnight', () => {
      expect(localInstantAt('2027-03-14', 600)).toBe(local(2027, 3, 14, 10));
      expect(localInstantAt('2027-03-14', 1440)).toBe(local(2027, 3, 15));
      expect(localInstantAt('2027-11-07', 0)).toBe(local(2027, 11, 7));
    });

    it.each([
      [
        'a move two days on keeps the dropped wall-clock time across a clock change',
        { startAt: local(2027, 3, 12, 10), endAt: local(2027, 3, 12, 11), dueAt: local(2027, 3, 12, 10) },
        { day: 4, start: 600, end: 660 },
        { day: 6, start: 840, end: 900 },
        'move',
        false,
        { startAt: local(2027, 3, 14, 14), endAt: local(2027, 3, 14, 15), dueAt: local(2027, 3, 14, 14) },
      ],
      [
        'a due time that is not the start stays',
        { startAt: local(2027, 3, 9, 10), endAt: local(2027, 3, 9, 11), dueAt: local(2027, 3, 20) },
        { day: 1, start: 600, end: 660 },
        { day: 2, start: 600, end: 660 },
        'move',
        false,
        { startAt: local(2027, 3, 10, 10), endAt: local(2027, 3, 10, 11) },
      ],
      [
        'resizing a task with only a due time gives it a block and moves the due time to its start',
        { startAt: null, endAt: null, dueAt: local(2027, 3, 10, 10) },
        { day: 2, start: 600, end: 630 },
        { day: 2, start: 600, end: 690 },
        'end',
        false,
        { startAt: local(2027, 3, 10, 10), endAt: local(2027, 3, 10, 11, 30), dueAt: local(2027, 3, 10, 10) },
      ],
      [
        'resizing to 24:00 ends at the next local midnight',
        { startAt: local(2027, 3, 14, 20), endAt: local(2027, 3, 14, 21), dueAt: null },
        { day: 6, start: 1200, end: 1260 },
        { day: 6, start: 1200, end: 1440 },
        'end',
        false,
        { startAt: local(2027, 3, 14, 20), endAt: local(2027, 3, 15) },
      ],
      [
        'resizing the last piece of a two-day block moves only its end',
        { startAt: local(2027, 3, 13, 22), endAt: local(2027, 3, 14, 2), dueAt: null },
        { day: 6, start: 0, end: 120 },
        { day: 6, start: 0, end: 240 },
        'end',
        true,
        { startAt: local(2027, 3, 13, 22), endAt: local(2027, 3, 14, 4) },
      ],
    ] as const)('%s', (_name, task, origin, next, mode, continuesBefore, expected) => {
      const fields = blockMoveFields({ task, origin, next, mode, dates: weekDates, continuesBefore, zone });
      expect(fields).toEqual({ isAllDay: false, timezone: zone, ...expected });
    });

    it('moving the continuing piece of a block shifts the whole block by wall-clock time', () => {
      const task = { startAt: local(2027, 3, 13, 22), endAt: local(2027, 3, 14, 2), dueAt: null };
      const fields = blockMoveFields({ task, origin: { day: 6, start: 0, end: 120 }, next: { day: 6, start: 60, end: 180 }, mode: 'move', dates: weekDates, continuesBefore: true, zone });
      expect(fields).toMatchObject({ startAt: local(2027, 3, 13, 23), endAt: new Date(Date.parse(local(2027, 3, 13, 23)) + (Date.parse(task.endAt) - Date.parse(task.startAt))).toISOString() });
    });

    it('an all-day task is read in its own zone, whatever the device zone', () => {
      const task = { id: 't', title: 'Holiday', status: 'todo', isAllDay: true, timezone: 'Asia/Shanghai', startAt: '2027-03-09T16:00:00.000Z', dueAt: '2027-03-09T16:00:00.000Z', endAt: null, tagIds: [], priority: 0 } as unknown as TaskRecord;
      const maps = buildCalendarBlocks([task], [], [], {}, { accent: '#5A4FD8', priority: ['#A9ADB6', '#5E8BC7', '#F59E0B', '#E54D42'] });
      expect([...maps.byDay.keys()]).toEqual([day(2027, 3, 10)]);
      expect(maps.byDay.get(day(2027, 3, 10))![0]!.allDay).toBe(true);
    });

    const blocks = (entries: [number, number][]) => new Map<number, CalendarBlock[]>(entries.map(([index, count]) => [index, Array.from({ length: count }, (_, i) => ({ task: { id: `${index}-${i}`, title: `T${i}`, status: 'todo' }, color: '#5A4FD8' }) as unknown as CalendarBlock)]));
    const now = new Date(2027, 1, 10, 12);

    it.each([
      ['a 28-day February starting on a Monday', 'month', day(2027, 2, 14), 28, day(2027, 2, 1)],
      ['a 31-day month starting on a Sunday', 'month', day(2027, 8, 20), 42, day(2027, 7, 26)],
      ['three weeks from a Wednesday start on its Monday', 'multiWeek', day(2027, 3, 10), 21, day(2027, 3, 8)],
    ] as const)('monthCells: %s', (_name, view, anchor, count, first) => {
      const cells = monthCells(view, anchor, 3, now, new Map());
      expect(cells).toHaveLength(count);
      expect(cells[0]!.dayIndex).toBe(first);
      expect(cells.every((c) => c.isCurrentMonth)).toBe(view === 'multiWeek' || count === 28);
    });

    it('a task spanning three days is listed in each of its cells', () => {
      const task = { id: 'span', title: 'Trip', status: 'completed', startAt: local(2027, 2, 10, 9), endAt: local(2027, 2, 12, 18), dueAt: null, tagIds: [], priority: 0 } as unknown as TaskRecord;
      const maps = buildCalendarBlocks([task], [], [], {}, { accent: '#5A4FD8', priority: ['#A9ADB6', '#5E8BC7', '#F59E0B', '#E54D42'] });
      const cells = monthCells('month', day(2027, 2, 1), 2, now, maps.byDay);
      expect(cells.filter((c) => c.events.some((e) => e.id === 'span' && e.completed)).map((c) => c.dateNum)).toEqual([10, 11, 12]);
    });

    it('yearMonths: densities, today and the days of other months', () => {
      const months = yearMonths(2027, now, blocks([[day(2027, 2, 3), 1], [day(2027, 2, 4), 5], [day(2027, 3, 1), 4]]), (d) => String(d.getMonth()));
      const feb = months[1]!;
      expect(months).toHaveLength(12);
      expect(feb.cells).toHaveLength(42);
      expect(feb.cells[0]).toMatchObject({ dayNum: 1, inMonth: true });
      expect(feb.cells.find((c) => c.dayNum === 3 && c.inMonth)!.density).toBe(1);
      expect(feb.cells.find((c) => c.dayNum === 4 && c.inMonth)!.density).toBe(2);
      expect(feb.cells.find((c) => c.dayNum === 10 && c.inMonth)!.isToday).toBe(true);
      const march1 = feb.cells[28]!;
      expect(march1).toMatchObject({ dayNum: 1, inMonth: false, isToday: false, density: 0 });
      // A Monday-first grid: 1 March 2027 is a Monday, so March's first cell is its first day.
      expect(months[2]!.cells[0]).toMatchObject({ dayNum: 1, inMonth: true, density: 2 });
      expect(months[7]!.cells.slice(0, 7).filter((c) => !c.inMonth)).toHaveLength(6);
    });

    it.each([
      ['month from 31 January goes to 1 February', 'month', day(2027, 1, 31), 1, day(2027, 2, 1)],
      ['month back from 1 February goes to 1 January', 'month', day(2027, 2, 1), -1, day(2027, 1, 1)],
      ['year keeps the month', 'year', day(2027, 3, 14), 1, day(2028, 3, 1)],
      ['multi-day of 5 moves by 5 across the clock change', 'multiDay', day(2027, 3, 12), 1, day(2027, 3, 17)],
      ['three weeks move by 21 days', 'multiWeek', day(2027, 3, 10), -1, day(2027, 2, 17)],
      ['a week across the autumn change', 'week', day(2027, 11, 3), 1, day(2027, 11, 10)],
    ] as const)('pageAnchor: %s', (_name, view, anchor, direction, expected) => {
      expect(pageAnchor(view, anchor, direction, { dayCount: 5, weeks: 3 })).toBe(expected);
    });

    it('the week view shows Monday to Sunday of the anchor', () => {
      expect(visibleDayIndexes('week', day(2027, 3, 14), 3)).toEqual(Array.from({ length: 7 }, (_, i) => day(2027, 3, 8) + i));
    });
  });
}
