// The lanes of each day's blocks, computed once per list of blocks and kept while the list lives:
// a page turn finds the days it shows already laid out (the neighbouring pages are prepared in idle
// time), and a day that stays on screen keeps the same arrays, so its column is not redrawn.

import { useEffect } from 'react';
import type { CalendarBlock } from './calendarBlocks';
import { layoutDayBlocks, type DayLayout } from './timeAxis';

export const NO_BLOCKS: readonly CalendarBlock[] = Object.freeze([]);

const timedCache = new WeakMap<readonly CalendarBlock[], readonly CalendarBlock[]>();
const allDayCache = new WeakMap<readonly CalendarBlock[], readonly CalendarBlock[]>();
const layoutCache = new WeakMap<readonly CalendarBlock[], WeakMap<readonly CalendarBlock[], DayLayout<CalendarBlock>>>();

function filtered(cache: WeakMap<readonly CalendarBlock[], readonly CalendarBlock[]>, list: readonly CalendarBlock[] | undefined, allDay: boolean): readonly CalendarBlock[] {
  if (!list || list.length === 0) return NO_BLOCKS;
  let out = cache.get(list);
  if (!out) {
    const kept = list.filter((block) => block.allDay === allDay);
    out = kept.length ? kept : NO_BLOCKS;
    cache.set(list, out);
  }
  return out;
}

/** The timed blocks of a day's list, the same array for the same list. */
export function timedBlocks(list: readonly CalendarBlock[] | undefined): readonly CalendarBlock[] {
  return filtered(timedCache, list, false);
}

/** The all-day blocks of a day's list, the same array for the same list. */
export function allDayBlocks(list: readonly CalendarBlock[] | undefined): readonly CalendarBlock[] {
  return filtered(allDayCache, list, true);
}

/** The lanes of a day's live and abandoned timed blocks. */
export function dayLayout(blocks: readonly CalendarBlock[], abandoned: readonly CalendarBlock[]): DayLayout<CalendarBlock> {
  let inner = layoutCache.get(blocks);
  if (!inner) {
    inner = new WeakMap();
    layoutCache.set(blocks, inner);
  }
  let layout = inner.get(abandoned);
  if (!layout) {
    layout = layoutDayBlocks([...blocks, ...abandoned]);
    inner.set(abandoned, layout);
  }
  return layout;
}

type BlockMap = ReadonlyMap<number, readonly CalendarBlock[]>;

const idle: (run: () => void) => () => void =
  typeof window !== 'undefined' && typeof window.requestIdleCallback === 'function'
    ? (run) => {
        const handle = window.requestIdleCallback(run, { timeout: 1000 });
        return () => window.cancelIdleCallback(handle);
      }
    : (run) => {
        const handle = setTimeout(run, 200);
        return () => clearTimeout(handle);
      };

/** Lays out the given days when the page is idle, so turning to them finds the work done. */
export function usePreparedDays(dayIndexes: readonly number[], byDay: BlockMap, abandonedByDay: BlockMap): void {
  const key = dayIndexes.join(',');
  useEffect(() => {
    if (!key) return;
    return idle(() => {
      for (const index of key.split(',').map(Number)) dayLayout(timedBlocks(byDay.get(index)), timedBlocks(abandonedByDay.get(index)));
    });
  }, [key, byDay, abandonedByDay]);
}
