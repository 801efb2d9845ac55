import { describe, expect, it } from 'vitest';
import { rowHeights, rowWindow, type RowSegment } from './rowWindow';

const rows = (count: number, height = 50): number[] => Array.from({ length: count }, () => height);

describe('rowWindow', () => {
  it.each<[string, { offset: number; viewport: number; heights: number[]; keep?: number[]; overscan?: number }, { start: number; end: number; segments: RowSegment[] }]>([
    ['an empty list', { offset: 0, viewport: 500, heights: [] }, { start: 0, end: 0, segments: [] }],
    [
      'the top of a long list',
      { offset: 0, viewport: 200, heights: rows(100), overscan: 100 },
      { start: 0, end: 6, segments: [{ kind: 'rows', from: 0, to: 6 }, { kind: 'gap', height: 94 * 50 }] },
    ],
    [
      'the middle: spacers above and below',
      { offset: 1000, viewport: 200, heights: rows(100), overscan: 100 },
      {
        start: 18,
        end: 26,
        segments: [{ kind: 'gap', height: 18 * 50 }, { kind: 'rows', from: 18, to: 26 }, { kind: 'gap', height: 74 * 50 }],
      },
    ],
    [
      'a row cut by the window edge is mounted',
      { offset: 1020, viewport: 200, heights: rows(100), overscan: 0 },
      { start: 20, end: 25, segments: [{ kind: 'gap', height: 1000 }, { kind: 'rows', from: 20, to: 25 }, { kind: 'gap', height: 75 * 50 }] },
    ],
    [
      'the end of the list: no spacer below',
      { offset: 4800, viewport: 200, heights: rows(100), overscan: 100 },
      { start: 94, end: 100, segments: [{ kind: 'gap', height: 94 * 50 }, { kind: 'rows', from: 94, to: 100 }] },
    ],
    [
      'a list that starts below the viewport',
      { offset: -2000, viewport: 500, heights: rows(10), overscan: 100 },
      { start: 0, end: 0, segments: [{ kind: 'gap', height: 500 }] },
    ],
    [
      'a list scrolled past',
      { offset: 900, viewport: 500, heights: rows(10), overscan: 100 },
      { start: 10, end: 10, segments: [{ kind: 'gap', height: 500 }] },
    ],
    [
      'rows of differing heights',
      { offset: 100, viewport: 100, heights: [30, 80, 40, 200, 10, 10], overscan: 0 },
      { start: 1, end: 4, segments: [{ kind: 'gap', height: 30 }, { kind: 'rows', from: 1, to: 4 }, { kind: 'gap', height: 20 }] },
    ],
    [
      'a kept row far below stays mounted between spacers',
      { offset: 0, viewport: 100, heights: rows(50), keep: [40], overscan: 0 },
      {
        start: 0,
        end: 2,
        segments: [
          { kind: 'rows', from: 0, to: 2 },
          { kind: 'gap', height: 38 * 50 },
          { kind: 'rows', from: 40, to: 41 },
          { kind: 'gap', height: 9 * 50 },
        ],
      },
    ],
    [
      'a kept row next to the window joins its run; kept indexes out of range are ignored',
      { offset: 0, viewport: 100, heights: rows(10), keep: [2, -1, 99, 1.5], overscan: 0 },
      { start: 0, end: 2, segments: [{ kind: 'rows', from: 0, to: 3 }, { kind: 'gap', height: 7 * 50 }] },
    ],
  ])('%s', (_, input, expected) => {
    expect(rowWindow(input)).toEqual(expected);
  });

  it('keeps the summed height of the list whatever the scroll offset', () => {
    const heights = [52, 52, 70, 52, 44, 44, 44, 90, 52, 52, 52, 52];
    const total = heights.reduce((a, b) => a + b, 0);
    for (let offset = -300; offset <= total + 300; offset += 37) {
      const { segments } = rowWindow({ offset, viewport: 120, heights, keep: [3], overscan: 40 });
      const drawn = segments.reduce((sum, s) => sum + (s.kind === 'gap' ? s.height : heights.slice(s.from, s.to).reduce((a, b) => a + b, 0)), 0);
      expect(drawn).toBe(total);
    }
  });
});

describe('rowHeights', () => {
  it.each<[string, string[], [string, number][], number[]]>([
    ['nothing measured: the estimate', ['a', 'b'], [], [56, 56]],
    ['measured rows keep their height, the rest take the mean', ['a', 'b', 'c'], [['a', 40], ['c', 60]], [40, 50, 60]],
    ['measurements of rows no longer listed still count towards the mean', ['x'], [['gone', 80]], [80]],
  ])('%s', (_, ids, measured, expected) => {
    expect(rowHeights(ids, new Map(measured), 56)).toEqual(expected);
  });
});
