// A long run of task rows inside the page's scroll container, mounted only in and near the
// viewport; spacers stand in for the rest. Row heights are measured once drawn and kept per task.

import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { rowHeights, rowWindow } from './rowWindow';

/** Height of a row not measured yet, when no row has been. */
const ROW_ESTIMATE_PX = 56;

export interface WindowedRowsProps<V extends { id: string }> {
  items: readonly V[];
  /** The scroll container the rows are drawn in, once mounted. */
  scroller: HTMLElement | null;
  /** Rows that stay mounted wherever they are (the selected and the focused one). */
  keepIds: ReadonlySet<string>;
  /** Rows drawn while the container has no layout yet (no height): the first ones. */
  unmeasuredCount: number;
  renderRow(item: V): ReactNode;
}

interface Viewport {
  /** The viewport's top from the top of this run of rows. */
  offset: number;
  height: number;
}

function rowIdOf(element: Element): string | null {
  return element.getAttribute('data-task-id') ?? element.querySelector('[data-task-id]')?.getAttribute('data-task-id') ?? null;
}

export function WindowedRows<V extends { id: string }>({ items, scroller, keepIds, unmeasuredCount, renderRow }: WindowedRowsProps<V>) {
  const own = useRef<HTMLDivElement>(null);
  const [measured, setMeasured] = useState<ReadonlyMap<string, number>>(() => new Map());
  const [viewport, setViewport] = useState<Viewport>({ offset: 0, height: 0 });

  // Follow the scroll position and the container's size.
  useLayoutEffect(() => {
    const container = scroller;
    const list = own.current;
    if (!container || !list) return undefined;
    const read = (): void => {
      const offset = container.getBoundingClientRect().top - list.getBoundingClientRect().top;
      const height = container.clientHeight;
      setViewport((v) => (Math.abs(v.offset - offset) < 1 && v.height === height ? v : { offset, height }));
    };
    read();
    container.addEventListener('scroll', read, { passive: true });
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(read) : null;
    observer?.observe(container);
    observer?.observe(list);
    return () => {
      container.removeEventListener('scroll', read);
      observer?.disconnect();
    };
  }, [scroller]);

  const windowed = viewport.height > 0;
  const ids = items.map((item) => item.id);
  const heights = rowHeights(ids, measured, ROW_ESTIMATE_PX);
  const keep: number[] = [];
  if (keepIds.size > 0) ids.forEach((id, i) => keepIds.has(id) && keep.push(i));
  const segments = windowed
    ? rowWindow({ offset: viewport.offset, viewport: viewport.height, heights, keep }).segments
    : [{ kind: 'rows' as const, from: 0, to: Math.min(items.length, Math.max(0, unmeasuredCount)) }];

  // Measure the drawn rows, and where the list now starts (rows above it may have come or
  // gone); a change draws again with the true spacer sizes.
  useLayoutEffect(() => {
    const container = scroller;
    const list = own.current;
    if (!container || !list || !windowed) return;
    const offset = container.getBoundingClientRect().top - list.getBoundingClientRect().top;
    setViewport((v) => (Math.abs(v.offset - offset) < 1 ? v : { ...v, offset }));
    let next: Map<string, number> | null = null;
    for (const child of list.children) {
      const id = rowIdOf(child);
      if (!id) continue;
      const height = child.getBoundingClientRect().height;
      const known = measured.get(id);
      if (height > 0 && (known === undefined || Math.abs(known - height) > 0.5)) (next ??= new Map(measured)).set(id, height);
    }
    if (next) setMeasured(next);
  }, [scroller, windowed, items, viewport, measured]);

  return (
    <div ref={own} data-row-list="" className="flex flex-col">
      {segments.flatMap((segment, i): ReactNode[] =>
        segment.kind === 'gap'
          ? [<div key={`gap:${i}`} aria-hidden="true" data-row-gap="" style={{ height: segment.height }} />]
          : items.slice(segment.from, segment.to).map(renderRow),
      )}
    </div>
  );
}
