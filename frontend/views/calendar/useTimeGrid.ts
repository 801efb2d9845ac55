// State of the hour grid: zoom, fit to window, folded night bands with their animation, the
// measured viewport, and the mapping between client points and grid places.

import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';
import type { CalendarDay } from '../../domain/dayKeys';
import type { CalendarBlock } from './calendarBlocks';
import { timedBlocks } from './dayLayoutCache';
import {
  axisHeight,
  axisSegments,
  DEFAULT_HOUR_HEIGHT,
  effectiveHourHeight,
  foldKey,
  foldNightHours,
  hourMarks,
  MAX_ZOOM,
  MIN_ZOOM,
  minuteAtY,
  NARROW_HOUR_HEIGHT,
  snapMinutes,
  yAtMinute,
  zoomTier,
  type DragRange,
  type NightFold,
} from './timeAxis';

const FOLD_ANIMATION_MS = 220;

function prefersReducedMotion(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
}

/** Whether an expansion record draws as the targets do; a fold missing from it is drawn at its target. */
function sameExpansion(current: Record<string, number>, targets: Record<string, number>): boolean {
  return Object.keys(current).every((key) => key in targets) && Object.keys(targets).every((key) => (current[key] ?? targets[key]) === targets[key]);
}

export interface TimeGridInput {
  enabled: boolean;
  isMobile: boolean;
  days: readonly CalendarDay[];
  byDay: ReadonlyMap<number, readonly CalendarBlock[]>;
  now: Date;
  /** The scroll area and the element holding the day columns. */
  scrollRef: RefObject<HTMLDivElement | null>;
  columnsRef: RefObject<HTMLDivElement | null>;
}

export function useTimeGrid({ enabled, isMobile, days, byDay, now, scrollRef, columnsRef }: TimeGridInput) {
  const defaultHeight = isMobile ? NARROW_HOUR_HEIGHT : DEFAULT_HOUR_HEIGHT;
  const [zoom, setZoom] = useState(defaultHeight);
  const [zoomDefault, setZoomDefault] = useState(defaultHeight);
  if (zoomDefault !== defaultHeight) {
    setZoomDefault(defaultHeight);
    setZoom(defaultHeight);
  }
  const [fitMode, setFitMode] = useState(false);
  const [viewportHeight, setViewportHeight] = useState(0);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const [expansion, setExpansion] = useState<Record<string, number>>({});
  const anchor = useRef<{ minute: number; clientY: number } | null>(null);

  // The same array per day's list (see dayLayoutCache), so columns whose blocks stay are not redrawn.
  const tasks = useMemo(() => days.map((day) => timedBlocks(byDay.get(day.dayIndex))), [days, byDay]);
  const nowMinute = now.getHours() * 60 + now.getMinutes();
  const showsToday = days.some((day) => day.isToday);
  const currentHourStart = showsToday ? now.getHours() * 60 : null;
  const folds = useMemo(() => foldNightHours(tasks.flat().map((block) => block.range), currentHourStart), [tasks, currentHourStart]);
  const foldsKey = folds.map(foldKey).join(',');

  // Fold animation: each change of the expanded set eases every fold to its target.
  const expansionRef = useRef(expansion);
  useEffect(() => {
    expansionRef.current = expansion;
  });
  useEffect(() => {
    const targets = Object.fromEntries(folds.map((fold) => [foldKey(fold), expanded.has(foldKey(fold)) ? 1 : 0]));
    const from = Object.fromEntries(Object.keys(targets).map((key) => [key, expansionRef.current[key] ?? targets[key]!]));
    const differs = Object.keys(targets).some((key) => from[key] !== targets[key]);
    if (!differs || prefersReducedMotion() || typeof requestAnimationFrame !== 'function') {
      // Unchanged targets keep the old object: a new one would redraw the grid once more after
      // every page turn.
      setExpansion((old) => (sameExpansion(old, targets) ? old : targets));
      return;
    }
    const started = performance.now();
    let frame = 0;
    const step = (time: number): void => {
      const p = Math.min(1, Math.max(0, (time - started) / FOLD_ANIMATION_MS));
      const eased = 1 - (1 - p) ** 3;
      if (p >= 1) {
        setExpansion(targets);
        return;
      }
      setExpansion(Object.fromEntries(Object.keys(targets).map((key) => [key, from[key]! + (targets[key]! - from[key]!) * eased])));
      frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [expanded, foldsKey]);

  // A new range of days or switching the grid collapses every fold and scrolls to the top.
  const rangeKey = `${days[0]?.dayIndex}:${days[days.length - 1]?.dayIndex}:${enabled}`;
  const [seenRange, setSeenRange] = useState(rangeKey);
  if (seenRange !== rangeKey) {
    setSeenRange(rangeKey);
    setExpanded(new Set());
    setExpansion({});
  }
  useEffect(() => {
    if (scrollRef.current) scrollRef.current.scrollTop = 0;
  }, [rangeKey, scrollRef]);

  useEffect(() => {
    const area = scrollRef.current;
    if (!enabled || !area || typeof ResizeObserver !== 'function') return;
    const observer = new ResizeObserver(() => setViewportHeight(area.clientHeight));
    observer.observe(area);
    setViewportHeight(area.clientHeight);
    return () => observer.disconnect();
  }, [enabled, scrollRef]);

  // Everything drawn follows from these inputs; one memo keeps the geometry stable between renders.
  const geometry = useMemo(() => {
    const height = effectiveHourHeight({ defaultHeight, zoomHeight: zoom, viewportHeight, folds, expanded, fitMode });
    const segments = axisSegments(height.hourHeight, folds.map((fold) => ({ ...fold, expansion: expansion[foldKey(fold)] ?? (expanded.has(foldKey(fold)) ? 1 : 0) })));
    return {
      height,
      segments,
      total: axisHeight(segments),
      hours: hourMarks(segments, height.hourHeight),
      foldSegments: segments.filter((segment) => folds.some((fold) => fold.start === segment.start && fold.end === segment.end)),
    };
  }, [defaultHeight, zoom, viewportHeight, folds, expanded, fitMode, expansion]);
  const { height, segments, total: totalHeight, hours, foldSegments } = geometry;
  const hourHeight = height.hourHeight;
  const zoomShown = height.zoomShown;
  const tier = zoomTier(hourHeight);
  const yFor = useCallback((minute: number) => yAtMinute(geometry.segments, minute), [geometry]);

  useEffect(() => {
    if (fitMode && scrollRef.current) scrollRef.current.scrollTop = 0;
  }, [fitMode, hourHeight, scrollRef]);

  const setHourHeight = useCallback(
    (value: number | ((shown: number) => number)) => {
      setFitMode(false);
      setZoom(Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, Math.round(typeof value === 'function' ? value(zoomShown) : value))));
    },
    [zoomShown],
  );
  const toggleFit = useCallback(() => {
    setFitMode((on) => !on);
    if (scrollRef.current) scrollRef.current.scrollTop = 0;
  }, [scrollRef]);
  const setFold = useCallback((fold: NightFold, force?: boolean) => {
    const key = foldKey(fold);
    setExpanded((old) => {
      if (force && old.has(key)) return old;
      const next = new Set(old);
      if (force || !next.has(key)) next.add(key);
      else next.delete(key);
      return next;
    });
  }, []);

  const zoomAt = useCallback(
    (clientY: number, next: number, minute: number) => {
      const value = Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, Math.round(next)));
      if (value === zoomShown) return;
      anchor.current = { minute, clientY };
      setFitMode(false);
      setZoom(value);
    },
    [zoomShown],
  );
  useLayoutEffect(() => {
    const pending = anchor.current;
    const area = scrollRef.current;
    const columns = columnsRef.current;
    if (!pending || !area || !columns) return;
    anchor.current = null;
    area.scrollTop += columns.getBoundingClientRect().top + yAtMinute(segments, pending.minute) - pending.clientY;
  }, [segments, scrollRef, columnsRef]);

  const locate = useCallback(
    (x: number, y: number) => {
      const columns = columnsRef.current?.getBoundingClientRect();
      const area = scrollRef.current?.getBoundingClientRect();
      if (!columns || !area) return { column: -1, minute: 0 };
      const top = y - columns.top;
      const minute = minuteAtY(segments, top);
      if (x < columns.left || x >= columns.right || y < area.top || y >= area.bottom || top < 0 || top >= totalHeight) return { column: -1, minute };
      const column = Math.floor(((x - columns.left) / columns.width) * days.length);
      const segment = segments.find((s) => top < s.top + s.height);
      return { column, minute, folded: Boolean(segment?.folded), fold: segment?.folded ? { start: segment.start, end: segment.end } : undefined };
    },
    [segments, totalHeight, days.length, scrollRef, columnsRef],
  );

  const slotBounds = useCallback(
    (range: DragRange) => {
      const columns = columnsRef.current?.getBoundingClientRect();
      if (!columns) return null;
      const width = columns.width / days.length;
      const inset = isMobile ? 1 : 2;
      return {
        left: columns.left + range.day * width + inset,
        top: columns.top + yFor(range.start) + 1,
        width: width - inset * 2,
        height: Math.max(24, yFor(Math.min(1440, range.end)) - yFor(range.start) - 2),
      };
    },
    [days.length, isMobile, yFor, columnsRef],
  );

  return {
    hourHeight,
    zoomHeight: height.zoomShown,
    zoomPercent: height.zoomPercent,
    visibleHours: height.visibleHours,
    setHourHeight,
    fitMode: height.fitActive,
    fitOn: fitMode,
    toggleFit,
    defaultHeight,
    tier,
    step: snapMinutes(tier),
    tasks,
    hours,
    height: totalHeight,
    segments,
    folds: foldSegments,
    setFold,
    yFor,
    nowMinute,
    zoomAt,
    locate,
    slotBounds,
  };
}

export type TimeGrid = ReturnType<typeof useTimeGrid>;
