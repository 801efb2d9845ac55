import { describe, expect, it } from 'vitest';
import {
  chooseDay,
  dialValueAt,
  durationMinutes,
  durationText,
  initialTimePair,
  setStartTime,
  wheelIndex,
  withTimePair,
} from './pickerRules';

const draft = { date: '2026-06-10', startTime: '', endTime: '', reminderOffsets: [], rrule: null };

describe('picker time rules', () => {
  it.each([
    ['a day before the end date keeps it', '2026-06-12', '2026-06-11', '2026-06-12'],
    ['a day on the end date drops it', '2026-06-12', '2026-06-12', undefined],
    ['a day after the end date drops it', '2026-06-12', '2026-06-13', undefined],
  ])('%s', (_, endDate, day, kept) => {
    expect(chooseDay({ ...draft, endDate }, day).endDate).toBe(kept);
  });

  it('opens the time editor at the draft’s times, else 09:00 and an hour later, wrapping at midnight', () => {
    expect(initialTimePair(draft)).toEqual({ startTime: '09:00', endTime: '10:00' });
    expect(initialTimePair({ ...draft, startTime: '23:30' })).toEqual({ startTime: '23:30', endTime: '00:30' });
    expect(initialTimePair({ ...draft, startTime: '08:00', endTime: '08:45' })).toEqual({ startTime: '08:00', endTime: '08:45' });
  });

  it.each([
    ['across midnight without an end date', undefined, '22:30', '00:30', '2h00'],
    ['same day', undefined, '09:00', '10:15', '1h15'],
    ['to a later end date', '2026-06-12', '09:00', '08:00', '47h00'],
    ['an end date that is not later counts as none', '2026-06-10', '22:00', '01:00', '3h00'],
  ])('duration %s', (_, endDate, startTime, endTime, text) => {
    expect(durationText(durationMinutes('2026-06-10', endDate, { startTime, endTime }))).toBe(text);
  });

  it.each([
    ['the end follows to an hour later', { startTime: '09:00', endTime: '10:00' }, 10 * 60, undefined, { startTime: '10:00', endTime: '11:00' }],
    ['capped at 23:55', { startTime: '09:00', endTime: '23:00' }, 23 * 60 + 30, undefined, { startTime: '23:30', endTime: '23:55' }],
    ['a later end stays', { startTime: '09:00', endTime: '12:00' }, 10 * 60, undefined, { startTime: '10:00', endTime: '12:00' }],
    ['a later end date keeps the end', { startTime: '09:00', endTime: '08:00' }, 10 * 60, '2026-06-11', { startTime: '10:00', endTime: '08:00' }],
  ])('setting the start: %s', (_, pair, minutes, endDate, expected) => {
    expect(setStartTime(pair, minutes, '2026-06-10', endDate)).toEqual(expected);
  });

  it('confirming from the time editor fills an empty date with today', () => {
    expect(withTimePair({ ...draft, date: '' }, { startTime: '08:00', endTime: '09:00' }, '2026-06-01')).toMatchObject({
      date: '2026-06-01',
      startTime: '08:00',
      endTime: '09:00',
    });
  });
});

describe('dial', () => {
  // Points in drawing units from the centre; the half width is 120.
  it.each([
    ['dead zone', 0, -20, 'hour', false, null],
    ['inner top is 12', 0, -72, 'hour', false, 12],
    ['outer top is 00', 0, -103, 'hour', false, 0],
    ['inner right is 3', 72, 0, 'hour', false, 3],
    ['outer right is 15', 103, 0, 'hour', false, 15],
    ['just inside the ring threshold is inner', 0, 87, 'hour', false, 6],
    ['just outside it is outer', 0, 89, 'hour', false, 18],
    ['minutes snap to 5', 98 * Math.sin(0.2), -98 * Math.cos(0.2), 'minute', false, 0],
    ['fine minutes', 98 * Math.sin((7 / 60) * 2 * Math.PI), -98 * Math.cos((7 / 60) * 2 * Math.PI), 'minute', true, 7],
    ['left is 45 minutes', -98, 0, 'minute', false, 45],
  ] as const)('%s', (_, dx, dy, unit, fine, value) => {
    expect(dialValueAt(dx, dy, unit, fine)).toBe(value);
  });

  it('the wheel selects the rounded row, clamped', () => {
    expect([wheelIndex(0, 24), wheelIndex(53, 24), wheelIndex(55, 24), wheelIndex(5000, 24), wheelIndex(-40, 24)]).toEqual([0, 1, 2, 23, 0]);
  });
});
