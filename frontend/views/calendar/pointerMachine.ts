// The hour grid's press/hold/drag machine as a pure reducer: events in, a new state and the
// effects to run out. Time comes with each event, so tests drive it without timers or a browser.

import { CREATE_STEP, DAY_MINUTES, dragTargetRange, roundToStep, sameDragRange, type DragRange, type MinuteRange } from './timeAxis';

export type PointerKind = 'mouse' | 'pen' | 'touch';
export type DragMode = 'create' | 'move' | 'end';

export const HOLD_MS: Readonly<Record<PointerKind, number>> = { touch: 320, mouse: 350, pen: 350 };
export const TOLERANCE_PX: Readonly<Record<PointerKind, number>> = { mouse: 8, pen: 16, touch: 10 };
export const TAP_MS = 320;
export const CLICK_SUPPRESS_MS = 500;
export const TAP_LENGTH = 60;
export const EDGE_ZONE = 48;

/** Where a client point falls on the grid. */
export interface GridLocation {
  column: number;
  minute: number;
  folded?: boolean;
}

/** The block under a press: its task, its range on the pressed column and whether it continues. */
export interface PressedBlock {
  taskId: string;
  range: MinuteRange;
  continuesBefore: boolean;
  continuesAfter: boolean;
}

export interface DragRecord {
  id: number;
  kind: PointerKind;
  mode: DragMode;
  block: PressedBlock | null;
  origin: DragRange;
  current: DragRange;
  offset: number;
  initial: { x: number; y: number };
  point: { x: number; y: number };
  downAt: number;
  active: boolean;
  moved: boolean;
}

export interface PointerState {
  record: DragRecord | null;
  suppress: { taskId: string; until: number } | null;
}

export const idlePointer: PointerState = Object.freeze({ record: null, suppress: null });

export type PointerEffect =
  | { kind: 'arm'; record: DragRecord }
  | { kind: 'preview'; record: DragRecord }
  | { kind: 'end'; record: DragRecord; cancelled: boolean; changed: boolean }
  | { kind: 'create'; range: DragRange }
  | { kind: 'move'; record: DragRecord; range: DragRange }
  | { kind: 'open'; taskId: string };

export interface PressEvent {
  type: 'press';
  id: number;
  kind: PointerKind;
  x: number;
  y: number;
  at: number;
  location: GridLocation;
  block: PressedBlock | null;
  resize: boolean;
  step: number;
}

export type PointerEvent =
  | PressEvent
  | { type: 'hold'; id: number; at: number }
  | { type: 'move'; id: number; x: number; y: number; at: number; location: GridLocation; step: number }
  | { type: 'release'; id: number; x: number; y: number; at: number; location: GridLocation; step: number; cancel: boolean }
  | { type: 'cancel' }
  | { type: 'click'; taskId: string; at: number };

export interface Reduced {
  state: PointerState;
  effects: PointerEffect[];
}

function distance(a: { x: number; y: number }, b: { x: number; y: number }): number {
  return Math.hypot(a.x - b.x, a.y - b.y);
}

/** A tap-created range: the press slot extended to an hour, cut at midnight. */
export function tapRange(origin: DragRange): DragRange {
  return { day: origin.day, start: origin.start, end: Math.min(DAY_MINUTES, origin.start + TAP_LENGTH) };
}

function usable(record: DragRecord, location: GridLocation): boolean {
  if (location.column < 0) return false;
  return record.mode !== 'end' || location.column === record.origin.day;
}

function retarget(record: DragRecord, location: GridLocation, step: number): DragRecord {
  const target = dragTargetRange(
    { mode: record.mode, origin: record.origin, offset: record.offset, continues: Boolean(record.block && (record.block.continuesBefore || record.block.continuesAfter)) },
    location.column,
    location.minute,
    record.mode === 'create' ? CREATE_STEP : step,
  );
  return sameDragRange(target, record.current) ? record : { ...record, current: target };
}

function endDrag(state: PointerState, record: DragRecord, cancelled: boolean, at: number): Reduced {
  const effects: PointerEffect[] = [];
  const changed = record.moved && !sameDragRange(record.current, record.origin);
  let suppress = state.suppress;
  if (record.block) {
    suppress = { taskId: record.block.taskId, until: at + CLICK_SUPPRESS_MS };
    effects.push({ kind: 'end', record, cancelled, changed });
    if (changed && !cancelled) effects.push({ kind: 'move', record, range: record.current });
  } else {
    effects.push({ kind: 'end', record, cancelled, changed });
    if (!cancelled) effects.push({ kind: 'create', range: sameDragRange(record.current, record.origin) ? tapRange(record.origin) : record.current });
  }
  return { state: { record: null, suppress }, effects };
}

/** One step of the machine. */
export function reducePointer(state: PointerState, event: PointerEvent): Reduced {
  const record = state.record;
  switch (event.type) {
    case 'press': {
      if (record) return { state, effects: [] };
      const suppress = event.block && state.suppress?.taskId === event.block.taskId ? null : state.suppress;
      const { location } = event;
      if (location.column < 0 || location.folded) return { state: { ...state, suppress }, effects: [] };
      const mode: DragMode = event.block ? (event.resize ? 'end' : 'move') : 'create';
      const minute = Math.min(DAY_MINUTES - 15, Math.max(0, roundToStep(location.minute, mode === 'create' ? CREATE_STEP : event.step)));
      const origin: DragRange = event.block
        ? { day: location.column, start: event.block.range.start, end: event.block.range.end }
        : { day: location.column, start: minute, end: Math.min(DAY_MINUTES, minute + 15) };
      const offset = mode === 'move' && event.block ? Math.min(Math.max(0, location.minute - event.block.range.start), event.block.range.end - event.block.range.start) : 0;
      const next: DragRecord = {
        id: event.id,
        kind: event.kind,
        mode,
        block: event.block,
        origin,
        current: origin,
        offset,
        initial: { x: event.x, y: event.y },
        point: { x: event.x, y: event.y },
        downAt: event.at,
        active: false,
        moved: false,
      };
      return { state: { record: next, suppress }, effects: [] };
    }
    case 'hold': {
      if (!record || record.id !== event.id || record.active) return { state, effects: [] };
      const armed = { ...record, active: true };
      return { state: { ...state, record: armed }, effects: [{ kind: 'arm', record: armed }, { kind: 'preview', record: armed }] };
    }
    case 'move': {
      if (!record || record.id !== event.id) return { state, effects: [] };
      const point = { x: event.x, y: event.y };
      let current = { ...record, point };
      const effects: PointerEffect[] = [];
      if (!current.active) {
        if (distance(point, current.initial) <= TOLERANCE_PX[current.kind]) return { state: { ...state, record: current }, effects: [] };
        // A finger that travels before the hold ends is scrolling the page.
        if (current.kind === 'touch') return { state: { ...state, record: null }, effects: [] };
        current = { ...current, active: true };
        effects.push({ kind: 'arm', record: current });
      }
      if (!current.moved && distance(point, current.initial) > 2) current = { ...current, moved: true };
      if (current.moved && usable(current, event.location)) current = retarget(current, event.location, event.step);
      // Moves inside the same slot publish nothing new: the preview only changes with the range.
      if (effects.length > 0 || current.current !== record.current) effects.push({ kind: 'preview', record: current });
      return { state: { ...state, record: current }, effects };
    }
    case 'release': {
      if (!record || record.id !== event.id) return { state, effects: [] };
      if (record.active) {
        const ok = usable(record, event.location);
        const last = ok && record.moved ? retarget(record, event.location, event.step) : record;
        return endDrag(state, last, event.cancel || !ok, event.at);
      }
      const within = distance({ x: event.x, y: event.y }, record.initial) <= TOLERANCE_PX[record.kind];
      const cleared = { ...state, record: null };
      if (event.cancel || !within) return { state: cleared, effects: [] };
      if (record.block && record.mode === 'move') return reducePointer(cleared, { type: 'click', taskId: record.block.taskId, at: event.at });
      if (!record.block && (record.kind !== 'touch' || event.at - record.downAt <= TAP_MS)) return { state: cleared, effects: [{ kind: 'create', range: tapRange(record.origin) }] };
      return { state: cleared, effects: [] };
    }
    case 'cancel': {
      if (!record) return { state, effects: [] };
      if (!record.active) return { state: { ...state, record: null }, effects: [] };
      return endDrag(state, record, true, Number.NEGATIVE_INFINITY);
    }
    case 'click': {
      if (state.suppress && state.suppress.taskId === event.taskId && event.at < state.suppress.until) return { state, effects: [] };
      return { state: { ...state, suppress: { taskId: event.taskId, until: event.at + CLICK_SUPPRESS_MS } }, effects: [{ kind: 'open', taskId: event.taskId }] };
    }
  }
}

/** Auto-scroll speed in px/s for a pointer near the top or bottom edge of the scroll area. */
export function autoScrollSpeed(top: number, bottom: number, y: number): number {
  const clamp01 = (v: number): number => Math.min(1, Math.max(0, v));
  const topDepth = clamp01((top + EDGE_ZONE - y) / EDGE_ZONE);
  const bottomDepth = clamp01((y - bottom + EDGE_ZONE) / EDGE_ZONE);
  return 600 * (bottomDepth ** 2 - topDepth ** 2);
}

export const SWIPE_LOCK_PX = 28;
export const SWIPE_TURN_PX = 56;

/** Whether a horizontal offset locks a swipe. */
export function swipeLocks(dx: number, dy: number): boolean {
  return Math.abs(dx) > SWIPE_LOCK_PX && Math.abs(dx) > 1.4 * Math.abs(dy);
}

/** The page a released swipe turns to: +1 for a swipe to the left, -1 to the right, 0 for none. */
export function swipeTurn(dx: number, dy: number): -1 | 0 | 1 {
  if (Math.abs(dx) >= SWIPE_TURN_PX && Math.abs(dx) > 1.4 * Math.abs(dy)) return dx < 0 ? 1 : -1;
  return 0;
}
