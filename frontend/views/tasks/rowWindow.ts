// Which rows of a long list are mounted: the ones in and near the scroll viewport, plus rows that
// must stay (the focused one, one that is animating in); the rest are stood in for by spacers of
// their summed heights, so the scroll height and the positions of the mounted rows stay true.

/** Pixels above and below the viewport whose rows are mounted too, so a short scroll shows rows at once. */
export const OVERSCAN_PX = 600;

export type RowSegment = { kind: 'rows'; from: number; to: number } | { kind: 'gap'; height: number };

export interface RowWindowInput {
  /** Scroll offset of the viewport's top from the list's top (negative while the list starts below the viewport's top). */
  offset: number;
  /** Height of the viewport. */
  viewport: number;
  /** Height of every row, in order. */
  heights: readonly number[];
  /** Indexes of rows that stay mounted wherever they are. */
  keep?: Iterable<number>;
  overscan?: number;
}

export interface RowWindow {
  /** Rows mounted for the viewport: [start, end). */
  start: number;
  end: number;
  /** Mounted runs of rows and the spacers between them, top to bottom. */
  segments: RowSegment[];
}

/** The rows of the list that meet the viewport widened by the overscan, and the segments to draw. */
export function rowWindow({ offset, viewport, heights, keep = [], overscan = OVERSCAN_PX }: RowWindowInput): RowWindow {
  const top = offset - overscan;
  const bottom = offset + Math.max(0, viewport) + overscan;
  let start = heights.length;
  let end = heights.length;
  let y = 0;
  for (let i = 0; i < heights.length; i++) {
    const next = y + Math.max(0, heights[i] ?? 0);
    if (start === heights.length && next > top) start = i;
    if (y >= bottom) {
      end = i;
      break;
    }
    y = next;
  }
  if (start > end) start = end;

  const mounted = new Set<number>();
  for (let i = start; i < end; i++) mounted.add(i);
  for (const i of keep) if (Number.isInteger(i) && i >= 0 && i < heights.length) mounted.add(i);
  const order = [...mounted].sort((a, b) => a - b);

  const segments: RowSegment[] = [];
  let at = 0;
  const gap = (from: number, to: number): void => {
    let height = 0;
    for (let i = from; i < to; i++) height += Math.max(0, heights[i] ?? 0);
    if (to > from) segments.push({ kind: 'gap', height });
  };
  for (let k = 0; k < order.length; ) {
    const from = order[k] as number;
    let to = from + 1;
    while (k + 1 < order.length && order[k + 1] === to) {
      k++;
      to++;
    }
    k++;
    gap(at, from);
    segments.push({ kind: 'rows', from, to });
    at = to;
  }
  gap(at, heights.length);
  return { start, end, segments };
}

/** Each row's height: its measured one, else the mean of the measured rows, else the estimate. */
export function rowHeights(ids: readonly string[], measured: ReadonlyMap<string, number>, estimate: number): number[] {
  let sum = 0;
  let count = 0;
  for (const height of measured.values()) {
    sum += height;
    count++;
  }
  const fallback = count > 0 ? sum / count : estimate;
  return ids.map((id) => measured.get(id) ?? fallback);
}
