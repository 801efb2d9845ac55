// The two-finger pinch and one-finger swipe paging of the hour grid, tracked beside the pointer
// machine: a pinch or a locked swipe takes the pointer away from the drag it would start.

import { useRef, type PointerEvent as ReactPointerEvent, type RefObject } from 'react';
import type { GridPointerCallbacks } from './pointerEffects';
import { swipeLocks, swipeTurn } from './pointerMachine';

type Point = { x: number; y: number };
export type Swipe = { id: number; x: number; y: number; locked: boolean };

function spanOf(a: Point, b: Point): number {
  return Math.max(12, Math.hypot(a.x - b.x, a.y - b.y));
}

/** Tracks touch points; a second finger starts a pinch that zooms around the midpoint's minute. */
export function usePinch(cb: RefObject<GridPointerCallbacks>) {
  const touches = useRef(new Map<number, Point>());
  const pinch = useRef<{ span: number; height: number; minute: number } | null>(null);

  /** Records a touch press; true when it is a further finger, which ends any drag. */
  const press = (event: ReactPointerEvent<HTMLElement>): boolean => {
    touches.current.set(event.pointerId, { x: event.clientX, y: event.clientY });
    if (touches.current.size <= 1) return false;
    const points = [...touches.current.values()];
    if (points.length === 2) {
      const [a, b] = points as [Point, Point];
      const mid = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
      pinch.current = { span: spanOf(a, b), height: cb.current.zoomHeight(), minute: cb.current.locate(mid.x, mid.y).minute };
    }
    return true;
  };

  /** Follows a touch; true when the move belonged to a pinch. */
  const move = (event: ReactPointerEvent<HTMLElement>): boolean => {
    if (!touches.current.has(event.pointerId)) return false;
    touches.current.set(event.pointerId, { x: event.clientX, y: event.clientY });
    if (!pinch.current) return false;
    const points = [...touches.current.values()];
    if (points.length !== 2) {
      pinch.current = null;
      return true;
    }
    const [a, b] = points as [Point, Point];
    cb.current.onPinch((a.y + b.y) / 2, spanOf(a, b) / pinch.current.span, pinch.current.height, pinch.current.minute);
    return true;
  };

  /** Forgets a lifted touch; true when it ended (part of) a pinch. */
  const release = (event: ReactPointerEvent<HTMLElement>): boolean => {
    if (!touches.current.delete(event.pointerId) || !pinch.current) return false;
    if (touches.current.size < 2) pinch.current = null;
    return true;
  };

  return { pinch, press, move, release };
}

/** Moves a swipe; `onLock` runs once when it locks horizontally. True when the swipe owns the move. */
export function moveSwipe(swipe: RefObject<Swipe | null>, cb: RefObject<GridPointerCallbacks>, event: ReactPointerEvent<HTMLElement>, onLock: () => void): boolean {
  const sw = swipe.current;
  if (!sw || sw.id !== event.pointerId) return false;
  const dx = event.clientX - sw.x;
  if (!sw.locked && swipeLocks(dx, event.clientY - sw.y)) {
    sw.locked = true;
    onLock();
  }
  if (!sw.locked) return false;
  cb.current.onSwipeMove?.(dx);
  return true;
}

/** Ends a swipe, paging when it turned; true when the swipe owned the pointer. */
export function releaseSwipe(swipe: RefObject<Swipe | null>, cb: RefObject<GridPointerCallbacks>, event: ReactPointerEvent<HTMLElement>, cancel: boolean, cancelAll: () => void): boolean {
  const sw = swipe.current;
  if (!sw || sw.id !== event.pointerId) return false;
  swipe.current = null;
  const dx = event.clientX - sw.x;
  const turn = cancel ? 0 : swipeTurn(dx, event.clientY - sw.y);
  if (sw.locked || turn !== 0) cb.current.onSwipeRelease?.(turn !== 0);
  if (turn !== 0) {
    cancelAll();
    cb.current.onPage(turn);
    return true;
  }
  if (sw.locked) {
    cancelAll();
    return true;
  }
  return false;
}
