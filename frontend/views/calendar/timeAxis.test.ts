import { describe, expect, it } from 'vitest';
import {
  applyDragEdit,
  axisHeight,
  axisSegments,
  blockDurationLabel,
  createRangeAcrossDays,
  dragTargetRange,
  effectiveHourHeight,
  fitHourHeight,
  foldNightHours,
  formatClock,
  hourMarks,
  layoutDayBlocks,
  minuteAtY,
  pinchHeight,
  roundToStep,
  snapMinutes,
  splitAcrossDays,
  yAtMinute,
  zoomTier,
} from './timeAxis';

const r = (start: number, end: number) => ({ start, end });
const h = (hour: number) => hour * 60;

describe('foldNightHours', () => {
  it.each([
    ['no blocks', [], null, [r(0, h(8)), r(h(22), h(24))]],
    ['a block at 03:00-04:00 splits the early fold', [r(h(3), h(4))], null, [r(0, h(3)), r(h(4), h(8)), r(h(22), h(24))]],
    ['23:30-23:45 opens hour 23 only', [r(1410, 1425)], null, [r(0, h(8)), r(h(22), h(23))]],
    ['a zero-length block at 05:00 opens its hour', [r(h(5), h(5))], null, [r(0, h(5)), r(h(6), h(8)), r(h(22), h(24))]],
    ['today at 23:10 keeps 22 and 23 open', [], h(23), [r(0, h(8))]],
    ['today at 06:40 keeps the early fold', [], h(6), [r(0, h(8)), r(h(22), h(24))]],
    ['a block ending at 24:00 on the fold edge', [r(h(21), 1440)], null, [r(0, h(8))]],
    ['unusable ranges are skipped', [r(Number.NaN, 30), r(1440, 1440), r(-30, -10), r(h(2), h(1))], null, [r(0, h(8)), r(h(22), h(24))]],
    ['a range from before midnight clamps to 0', [r(-60, 30)], null, [r(h(1), h(8)), r(h(22), h(24))]],
  ])('%s', (_name, ranges, current, folds) => {
    expect(foldNightHours(ranges, current)).toEqual(folds);
  });
});

describe('hour heights', () => {
  it.each([
    [0, 14, 2, 24],
    [900, 14, 2, 61],
    [50, 14, 2, 18],
    [100000, 14, 2, 144],
    [900, 0, 2, 24],
    [Number.NaN, 14, 2, 24],
  ])('fitHourHeight(%s, %s, %s) is %s', (viewport, hours, bands, expected) => {
    expect(fitHourHeight(viewport, hours, bands)).toBe(expected);
  });

  it.each([
    [41, 0, 30],
    [42, 1, 15],
    [104, 1, 15],
    [105, 2, 5],
  ])('at %s px the tier is %s and the snap %s minutes', (height, tier, step) => {
    expect(zoomTier(height)).toBe(tier);
    expect(snapMinutes(tier)).toBe(step);
  });

  it.each([
    ['halves round up', () => roundToStep(7.5, 15), 15],
    ['below half rounds down', () => roundToStep(7, 15), 0],
    ['pinch is damped and clamped', () => pinchHeight(58, 4, 30, 144), 144],
    ['a bad pinch ratio counts as 1', () => pinchHeight(58, Number.NaN, 30, 144), 58],
    ['a pinch in', () => Math.round(pinchHeight(100, 0.5, 30, 144)), Math.round(100 * 0.5 ** 0.9)],
  ])('%s', (_name, run, expected) => {
    expect(run()).toBe(expected);
  });

  const folds = [r(0, h(8)), r(h(22), h(24))];
  it.each([
    ['default zoom with an unmeasured viewport', { zoomHeight: 58, viewportHeight: 0, fitMode: false }, { hourHeight: 58, zoomPercent: 100, fitActive: false }],
    ['a tall window stretches the hours at 100 %', { zoomHeight: 58, viewportHeight: 1200, fitMode: false }, { hourHeight: 83, zoomPercent: 100 }],
    ['zoomed in on a short window', { zoomHeight: 116, viewportHeight: 300, fitMode: false }, { hourHeight: 116, zoomPercent: 200 }],
    ['fit mode on a short window goes below the default', { zoomHeight: 58, viewportHeight: 500, fitMode: true }, { hourHeight: 33, zoomShown: 33, fitActive: true }],
    ['fit mode before measuring is off', { zoomHeight: 58, viewportHeight: 0, fitMode: true }, { hourHeight: 58, fitActive: false }],
  ])('%s', (_name, input, expected) => {
    expect(effectiveHourHeight({ defaultHeight: 58, expanded: new Set(), folds, ...input })).toMatchObject(expected);
  });

  it('fit mode at 900 px with both bands folded shows 08:00-22:00 whole', () => {
    const result = effectiveHourHeight({ defaultHeight: 58, zoomHeight: 58, viewportHeight: 900, folds, expanded: new Set(), fitMode: true });
    const segments = axisSegments(result.hourHeight, folds);
    expect(yAtMinute(segments, h(22)) + 18).toBeLessThanOrEqual(900);
  });
});

describe('axis segments and the minute mapping', () => {
  const folds = [{ ...r(0, h(8)), expansion: 0 }, { ...r(h(22), h(24)), expansion: 1 }];
  const segments = axisSegments(50, folds);

  it('tiles the day with one band per fold and one row per open hour', () => {
    expect(segments).toHaveLength(1 + 14 + 1);
    expect(segments[0]).toMatchObject({ start: 0, end: h(8), top: 0, height: 18, folded: true });
    expect(segments[1]).toMatchObject({ start: h(8), top: 18, height: 50 });
    expect(segments[15]).toMatchObject({ start: h(22), end: h(24), height: 18 + 100, folded: false });
    expect(axisHeight(segments)).toBe(18 + 14 * 50 + 118);
  });

  it.each([
    ['top of the folded band', 0, 0],
    ['middle of the folded band maps onto its hours', 9, h(4)],
    ['start of 08:00', 18, h(8)],
    ['half past eight', 43, h(8) + 30],
    ['the expanded fold header', 718 + 5, h(22)],
    ['inside the expanded fold', 718 + 18 + 50, h(23)],
    ['below the grid', 5000, h(24)],
  ])('minuteAtY at %s', (_name, y, minute) => {
    expect(minuteAtY(segments, y)).toBeCloseTo(minute, 6);
  });

  it.each([h(8), h(9) + 15, h(21) + 59, h(22) + 30, h(24)])('yAtMinute and minuteAtY round-trip at minute %s', (minute) => {
    expect(minuteAtY(segments, yAtMinute(segments, minute))).toBeCloseTo(minute, 6);
  });

  it('hour marks skip folded bands and spread an expanded fold under its header', () => {
    const marks = hourMarks(segments, 50);
    expect(marks[0]).toEqual({ minute: h(8), top: 18 });
    expect(marks.slice(-2)).toEqual([{ minute: h(22), top: 718 + 18 }, { minute: h(23), top: 718 + 18 + 50 }]);
    expect(marks).toHaveLength(16);
  });

  it('a one-hour expanded fold has no header', () => {
    const one = axisSegments(50, [{ ...r(h(22), h(23)), expansion: 1 }]);
    const fold = one.find((s) => s.start === h(22))!;
    expect(fold.height).toBe(68);
    expect(minuteAtY(one, fold.top)).toBe(h(22));
  });
});

describe('drag edits', () => {
  it.each([
    ['resize keeps at least 15 minutes', 'end', r(600, 660), 500, 0, 15, r(600, 615)],
    ['resize snaps the end', 'end', r(600, 660), 727, 0, 15, r(600, 720)],
    ['resize stops at 24:00', 'end', r(600, 660), 1500, 0, 15, r(600, 1440)],
    ['a move keeps the length and the offset', 'move', r(600, 660), 700, 20, 15, r(675, 735)],
    ['a 50-minute block near midnight starts at 23:00 at the latest', 'move', r(600, 650), 1439, 0, 15, r(1380, 1430)],
    ['a move starts on the step grid', 'move', r(600, 650), 614, 0, 30, r(600, 650)],
    ['a move before midnight stops at 0', 'move', r(600, 650), -100, 0, 15, r(0, 50)],
  ] as const)('%s', (_name, mode, range, minute, offset, step, expected) => {
    expect(applyDragEdit(mode, range, minute, offset, step)).toEqual(expected);
  });

  const origin = { day: 2, start: 600, end: 615 };
  it.each([
    ['dragging upward 10:00 to 09:20 makes 09:15-10:00', 2, 560, { day: 2, start: 555, end: 600 }],
    ['dragging downward', 2, 700, { day: 2, start: 600, end: 705 }],
    ['a tiny drag keeps 15 minutes', 2, 605, { day: 2, start: 600, end: 615 }],
    ['onto a later column', 4, 120, { day: 2, start: 600, end: 120, endDay: 4 }],
    ['onto an earlier column', 0, 1440, { day: 0, start: 1425, end: 600, endDay: 2 }],
  ])('create: %s', (_name, column, minute, expected) => {
    expect(createRangeAcrossDays(origin, column, minute)).toEqual(expected);
  });

  it.each([
    ['a move lands on the pointer column', { mode: 'move' as const, continues: false, offset: 0 }, 4, 900, { day: 4, start: 900, end: 960 }],
    ['a resize stays in its own column', { mode: 'end' as const, continues: false, offset: 0 }, 4, 900, { day: 1, start: 600, end: 900 }],
    ['a continuing piece keeps its length past midnight', { mode: 'move' as const, continues: true, offset: 0 }, 3, 1400, { day: 3, start: 1410, end: 1470 }],
    ['a create snaps to 15 whatever the step', { mode: 'create' as const, continues: false, offset: 0 }, 1, 607, { day: 1, start: 600, end: 615 }],
  ])('drag target: %s', (_name, drag, column, minute, expected) => {
    expect(dragTargetRange({ ...drag, origin: { day: 1, start: 600, end: 660 } }, column, minute, 30)).toEqual(expected);
  });
});

describe('layoutDayBlocks', () => {
  const item = (name: string, start: number, end: number) => ({ name, range: r(start, end) });
  const lanesOf = (items: ReturnType<typeof item>[]) =>
    Object.fromEntries(layoutDayBlocks(items).blocks.map((b) => [b.item.name, [b.lane, b.lanes, b.overflow, b.zeroDuration]]));

  it.each([
    [
      'three overlapping blocks share three lanes, longer first at equal starts',
      [item('a', 540, 600), item('b', 540, 660), item('c', 570, 630)],
      { b: [0, 3, false, false], a: [1, 3, false, false], c: [2, 3, false, false] },
    ],
    [
      'a fourth overlapping block overflows',
      [item('a', 540, 600), item('b', 540, 660), item('c', 570, 630), item('d', 580, 620)],
      { b: [0, 3, false, false], a: [1, 3, false, false], c: [2, 3, false, false], d: [2, 3, true, false] },
    ],
    ['touching blocks are separate groups', [item('a', 600, 660), item('b', 660, 720)], { a: [0, 1, false, false], b: [0, 1, false, false] }],
    ['a freed lane is reused inside the group', [item('a', 540, 720), item('b', 540, 600), item('c', 600, 660)], { a: [0, 2, false, false], b: [1, 2, false, false], c: [1, 2, false, false] }],
    ['a zero-length block is drawn full width apart', [item('z', 600, 600), item('a', 590, 620)], { a: [0, 1, false, false], z: [0, 1, false, true] }],
  ])('%s', (_name, items, expected) => {
    expect(lanesOf(items)).toEqual(expected);
  });

  it('counts the overflow', () => {
    const many = Array.from({ length: 6 }, (_, i) => item(String(i), 600, 660 + i));
    expect(layoutDayBlocks(many).overflowCount).toBe(3);
  });
});

describe('splitAcrossDays', () => {
  it.each([
    ['22:00 to next midnight is one piece', [10, 1320, 11, 0], [{ dayIndex: 10, start: 1320, end: 1440, continuesBefore: false, continuesAfter: false }]],
    [
      '22:00 to 01:00 is two pieces',
      [10, 1320, 11, 60],
      [
        { dayIndex: 10, start: 1320, end: 1440, continuesBefore: false, continuesAfter: true },
        { dayIndex: 11, start: 0, end: 60, continuesBefore: true, continuesAfter: false },
      ],
    ],
    ['a point item on one day', [10, 600, 10, 600], [{ dayIndex: 10, start: 600, end: 630, continuesBefore: false, continuesAfter: false }]],
  ])('%s', (_name, [sd, sm, ed, em], pieces) => {
    expect(splitAcrossDays(sd!, sm!, ed!, em!)).toEqual(pieces);
  });

  it('an item spanning two years stops after 401 pieces', () => {
    const pieces = splitAcrossDays(0, 600, 730, 600);
    expect(pieces).toHaveLength(401);
    expect(pieces[400]).toMatchObject({ dayIndex: 400, continuesAfter: false });
  });
});

describe('labels', () => {
  it.each([
    [0, '00:00'],
    [605.4, '10:05'],
    [1440, '24:00'],
  ])('formatClock(%s) is %s', (minutes, text) => {
    expect(formatClock(minutes)).toBe(text);
  });

  it.each([
    [0.5, 'calendar.durationMinutes', { minutes: 30 }],
    [2, 'calendar.durationHours', { hours: 2 }],
    [1.75, 'calendar.durationHoursMinutes', { hours: 1, minutes: 45 }],
  ])('blockDurationLabel(%s)', (hours, key, values) => {
    expect(blockDurationLabel(hours)).toEqual({ key, values });
  });
});
