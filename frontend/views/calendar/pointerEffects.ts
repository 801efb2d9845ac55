// The effects of the grid's pointer machine on the page: pointer capture and the edge auto-scroll of
// an armed drag, the previews, the landing flight of a dropped block, and the creations, moves and
// openings it asks for.

import type { Dispatch, RefObject, SetStateAction } from 'react';
import type { DragRecord, GridLocation, PointerEffect, PointerEvent, PointerState, PressedBlock } from './pointerMachine';
import { autoScrollSpeed } from './pointerMachine';
import { readHapticsEnabled } from '../../data/devicePreferences';
import type { DragRange } from './timeAxis';

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Flight {
  id: number;
  taskId: string;
  origin: DragRange;
  current: DragRange;
  bounds: Rect;
  /** The block's rectangle at the press. */
  press: Rect;
  /** The pointer's last offset from the press. */
  offset: { dx: number; dy: number };
  phase: 'drag' | 'drop' | 'cancel';
}

export interface Creation {
  range: DragRange;
  point: { x: number; y: number };
}

export interface GridPointerCallbacks {
  viewport(): HTMLElement | null;
  step(): number;
  locate(x: number, y: number): GridLocation & { fold?: { start: number; end: number } };
  pressedBlock(column: number, taskId: string): PressedBlock | null;
  slotBounds(range: DragRange): Rect | null;
  expand(fold: { start: number; end: number }): void;
  zoomHeight(): number;
  onPinch(clientY: number, ratio: number, startHeight: number, minute: number): void;
  onCreate(range: DragRange): void;
  onMove(taskId: string, range: DragRange, origin: DragRange, piece: PressedBlock): void;
  onOpenTask(taskId: string): void;
  onPage(direction: 1 | -1): void;
  onSwipeMove?(dx: number): void;
  onSwipeRelease?(turned: boolean): void;
  /** Called with the dragged point on every move while a block flies, without a render. */
  onFlightPoint?(dx: number, dy: number): void;
}

const FLIGHT_MS = 550;

/** What the effects reach of the pointer hook: its refs, its state setters and its timers. */
export interface PointerRuntime {
  cb: RefObject<GridPointerCallbacks>;
  state: RefObject<PointerState>;
  frame: RefObject<number | null>;
  press: RefObject<{ rect: Rect; scrollTop: number } | null>;
  swipe: RefObject<{ id: number; x: number; y: number; locked: boolean } | null>;
  lastPoint: RefObject<{ x: number; y: number }>;
  flightCounter: RefObject<number>;
  landing: RefObject<boolean>;
  dispatch(event: PointerEvent): void;
  stopTimers(): void;
  finishFlight(id: number): void;
  setFlight: Dispatch<SetStateAction<Flight | null>>;
  setCreation: Dispatch<SetStateAction<Creation | null>>;
}

/** The edge auto-scroll of an armed drag: a frame loop that scrolls and moves the drag with it. */
export function startAutoScroll(rt: PointerRuntime): void {
  let last = performance.now();
  const tick = (time: number): void => {
    const record = rt.state.current.record;
    const area = rt.cb.current.viewport();
    if (!record?.active || !area) return;
    const rect = area.getBoundingClientRect();
    const speed = autoScrollSpeed(rect.top, rect.bottom, rt.lastPoint.current.y);
    const elapsed = Math.min(32, time - last);
    last = time;
    if (speed !== 0) {
      area.scrollTop += (speed * elapsed) / 1000;
      const y = Math.min(rect.bottom - 1, Math.max(rect.top + 1, rt.lastPoint.current.y));
      const location = rt.cb.current.locate(rt.lastPoint.current.x, y);
      if (location.fold) rt.cb.current.expand(location.fold);
      rt.dispatch({ type: 'move', id: record.id, x: rt.lastPoint.current.x, y: rt.lastPoint.current.y + 3, at: time, location, step: rt.cb.current.step() });
    }
    rt.frame.current = requestAnimationFrame(tick);
  };
  rt.frame.current = requestAnimationFrame(tick);
}

/** Carries out the machine's effects: capture and auto-scroll on arming, the previews, the landing flight, and the writes. */
export function runPointerEffects(rt: PointerRuntime, effects: readonly PointerEffect[]): void {
  for (const effect of effects) {
    const { record } = effect as { record?: DragRecord };
    switch (effect.kind) {
      case 'arm': {
        rt.flightCounter.current += 1;
        rt.swipe.current = null;
        const area = rt.cb.current.viewport();
        if (area) {
          area.dataset.dragging = 'true';
          area.style.touchAction = 'none';
          try {
            area.setPointerCapture(effect.record.id);
          } catch {
            // The pointer may already be gone.
          }
        }
        if (typeof navigator.vibrate === 'function' && effect.record.kind === 'touch' && readHapticsEnabled()) navigator.vibrate(25);
        startAutoScroll(rt);
        break;
      }
      case 'preview':
        if (record!.block && rt.press.current) {
          rt.setFlight({ id: rt.flightCounter.current, taskId: record!.block.taskId, origin: record!.origin, current: record!.current, bounds: rt.press.current.rect, press: rt.press.current.rect, offset: { dx: record!.point.x - record!.initial.x, dy: record!.point.y - record!.initial.y }, phase: 'drag' });
        } else if (!record!.block) {
          rt.setCreation({ range: record!.current, point: record!.point });
        }
        break;
      case 'end': {
        rt.stopTimers();
        const area = rt.cb.current.viewport();
        if (area) {
          delete area.dataset.dragging;
          area.style.touchAction = '';
        }
        if (effect.record.block) {
          if (!effect.record.active || !effect.changed) {
            rt.setFlight(null);
          } else {
            const scrolled = (area?.scrollTop ?? 0) - (rt.press.current?.scrollTop ?? 0);
            const start = rt.press.current ? { ...rt.press.current.rect, top: rt.press.current.rect.top - scrolled } : { left: 0, top: 0, width: 0, height: 0 };
            const bounds = effect.cancelled ? start : (rt.cb.current.slotBounds(effect.record.current) ?? start);
            const id = rt.flightCounter.current;
            rt.landing.current = true;
            if (area) area.dataset.landing = 'true';
            rt.setFlight({ id, taskId: effect.record.block.taskId, origin: effect.record.origin, current: effect.cancelled ? effect.record.origin : effect.record.current, bounds, press: rt.press.current?.rect ?? bounds, offset: { dx: effect.record.point.x - effect.record.initial.x, dy: effect.record.point.y - effect.record.initial.y }, phase: effect.cancelled ? 'cancel' : 'drop' });
            window.setTimeout(() => rt.finishFlight(id), FLIGHT_MS);
          }
        } else {
          rt.setCreation(null);
        }
        break;
      }
      case 'create':
        rt.cb.current.onCreate(effect.range);
        break;
      case 'move':
        rt.cb.current.onMove(effect.record.block!.taskId, effect.range, effect.record.origin, effect.record.block!);
        break;
      case 'open':
        rt.cb.current.onOpenTask(effect.taskId);
        break;
    }
  }
}
