// Pointer wiring of the hour grid over the pure machine: hold timers, edge auto-scroll, swipe
// paging, pinch zoom and the window listeners that end a drag cleanly.

import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { runPointerEffects, type Creation, type Flight, type GridPointerCallbacks, type PointerRuntime, type Rect } from './pointerEffects';
import { HOLD_MS, idlePointer, reducePointer, swipeLocks, swipeTurn, type PointerEvent, type PointerKind } from './pointerMachine';

export type { Creation, Flight, GridPointerCallbacks, Rect } from './pointerEffects';

function kindOf(event: { pointerType: string }): PointerKind {
  return event.pointerType === 'touch' ? 'touch' : event.pointerType === 'pen' ? 'pen' : 'mouse';
}

export function useGridPointer(callbacks: GridPointerCallbacks) {
  const cb = useRef(callbacks);
  useEffect(() => {
    cb.current = callbacks;
  });
  const state = useRef(idlePointer);
  const hold = useRef<number | null>(null);
  const frame = useRef<number | null>(null);
  const press = useRef<{ rect: Rect; scrollTop: number } | null>(null);
  const swipe = useRef<{ id: number; x: number; y: number; locked: boolean } | null>(null);
  const touches = useRef(new Map<number, { x: number; y: number }>());
  const pinch = useRef<{ span: number; height: number; minute: number } | null>(null);
  const flightCounter = useRef(0);
  const landing = useRef(false);
  const [flight, setFlight] = useState<Flight | null>(null);
  const [creation, setCreation] = useState<Creation | null>(null);

  const stopTimers = (): void => {
    if (hold.current !== null) window.clearTimeout(hold.current);
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    hold.current = null;
    frame.current = null;
  };

  const finishFlight = useCallback((id: number): void => {
    landing.current = false;
    const area = cb.current.viewport();
    if (area) delete area.dataset.landing;
    setFlight((old) => (old && old.id === id ? null : old));
  }, []);

  const lastPoint = useRef({ x: 0, y: 0 });
  const runtime = (): PointerRuntime => ({ cb, state, frame, press, swipe, lastPoint, flightCounter, landing, dispatch: (event) => dispatchRef.current(event), stopTimers, finishFlight, setFlight, setCreation });

  function dispatch(event: PointerEvent): void {
    const out = reducePointer(state.current, event);
    state.current = out.state;
    runPointerEffects(runtime(), out.effects);
  }
  const dispatchRef = useRef(dispatch);
  useEffect(() => {
    dispatchRef.current = dispatch;
  });

  const cancelAll = useCallback((): void => {
    dispatchRef.current({ type: 'cancel' });
    stopTimers();
    swipe.current = null;
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent): void => {
      if (event.key === 'Escape' && state.current.record) cancelAll();
    };
    const onBlur = (): void => {
      if (swipe.current?.locked) cb.current.onSwipeRelease?.(false);
      cancelAll();
    };
    const onTouchMove = (event: TouchEvent): void => {
      const area = cb.current.viewport();
      if (!event.cancelable || !area || !(event.target instanceof Node) || !area.contains(event.target)) return;
      if (pinch.current || state.current.record?.active) event.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('blur', onBlur);
    window.addEventListener('touchmove', onTouchMove, { passive: false });
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('blur', onBlur);
      window.removeEventListener('touchmove', onTouchMove);
      stopTimers();
    };
  }, [cancelAll]);

  const onPointerDown = (event: ReactPointerEvent<HTMLElement>): void => {
    if (event.button !== 0) return;
    const kind = kindOf(event);
    if (kind === 'touch') {
      touches.current.set(event.pointerId, { x: event.clientX, y: event.clientY });
      if (touches.current.size > 1) {
        const points = [...touches.current.values()];
        if (points.length === 2) {
          const [a, b] = points as [{ x: number; y: number }, { x: number; y: number }];
          const mid = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
          pinch.current = { span: Math.max(12, Math.hypot(a.x - b.x, a.y - b.y)), height: cb.current.zoomHeight(), minute: cb.current.locate(mid.x, mid.y).minute };
        }
        cancelAll();
        return;
      }
    }
    if (landing.current || state.current.record || pinch.current) return;
    const target = event.target as HTMLElement;
    const blockEl = target.closest<HTMLElement>('[data-task-id]');
    if (kind === 'touch') swipe.current = { id: event.pointerId, x: event.clientX, y: event.clientY, locked: false };
    if (target.closest('[data-fold-control], [data-complete-toggle], [data-dense-overflow], [data-abandoned-block]')) return;
    const location = cb.current.locate(event.clientX, event.clientY);
    if (location.column < 0 || location.folded) return;
    const taskId = blockEl?.dataset.taskId;
    const block = taskId ? cb.current.pressedBlock(location.column, taskId) : null;
    const resize = Boolean(target.closest('[data-resize="end"]'));
    const area = cb.current.viewport();
    const rect = (blockEl ?? target).getBoundingClientRect();
    press.current = { rect: { left: rect.left, top: rect.top, width: rect.width, height: rect.height }, scrollTop: area?.scrollTop ?? 0 };
    lastPoint.current = { x: event.clientX, y: event.clientY };
    const id = event.pointerId;
    dispatch({ type: 'press', id, kind, x: event.clientX, y: event.clientY, at: event.timeStamp, location, block, resize, step: cb.current.step() });
    if (!state.current.record) return;
    hold.current = window.setTimeout(() => {
      hold.current = null;
      dispatchRef.current({ type: 'hold', id, at: performance.now() });
    }, HOLD_MS[kind]);
  };

  const onPointerMove = (event: ReactPointerEvent<HTMLElement>): void => {
    if (touches.current.has(event.pointerId)) {
      touches.current.set(event.pointerId, { x: event.clientX, y: event.clientY });
      if (pinch.current) {
        const points = [...touches.current.values()];
        if (points.length !== 2) {
          pinch.current = null;
          return;
        }
        const [a, b] = points as [{ x: number; y: number }, { x: number; y: number }];
        cb.current.onPinch((a.y + b.y) / 2, Math.max(12, Math.hypot(a.x - b.x, a.y - b.y)) / pinch.current.span, pinch.current.height, pinch.current.minute);
        return;
      }
    }
    const sw = swipe.current;
    if (sw && sw.id === event.pointerId) {
      const dx = event.clientX - sw.x;
      if (!sw.locked && swipeLocks(dx, event.clientY - sw.y)) {
        sw.locked = true;
        if (state.current.record && !state.current.record.active) dispatch({ type: 'cancel' });
        stopTimers();
      }
      if (sw.locked) {
        cb.current.onSwipeMove?.(dx);
        return;
      }
    }
    const record = state.current.record;
    if (!record || record.id !== event.pointerId) return;
    lastPoint.current = { x: event.clientX, y: event.clientY };
    const location = cb.current.locate(event.clientX, event.clientY);
    if (record.active && location.fold) cb.current.expand(location.fold);
    dispatch({ type: 'move', id: event.pointerId, x: event.clientX, y: event.clientY, at: event.timeStamp, location, step: cb.current.step() });
    const now = state.current.record;
    if (now?.active && now.block) cb.current.onFlightPoint?.(event.clientX - now.initial.x, event.clientY - now.initial.y);
    if (!state.current.record) stopTimers();
  };

  const release = (event: ReactPointerEvent<HTMLElement>, cancel: boolean): void => {
    if (touches.current.delete(event.pointerId) && pinch.current) {
      if (touches.current.size < 2) pinch.current = null;
      return;
    }
    const sw = swipe.current;
    if (sw && sw.id === event.pointerId) {
      swipe.current = null;
      const dx = event.clientX - sw.x;
      const turn = cancel ? 0 : swipeTurn(dx, event.clientY - sw.y);
      if (sw.locked || turn !== 0) cb.current.onSwipeRelease?.(turn !== 0);
      if (turn !== 0) {
        cancelAll();
        cb.current.onPage(turn);
        return;
      }
      if (sw.locked) {
        cancelAll();
        return;
      }
    }
    const record = state.current.record;
    if (!record || record.id !== event.pointerId) return;
    const location = cb.current.locate(event.clientX, event.clientY);
    dispatch({ type: 'release', id: event.pointerId, x: event.clientX, y: event.clientY, at: event.timeStamp, location, step: cb.current.step(), cancel });
    stopTimers();
  };

  const handlers = {
    onPointerDown,
    onPointerMove,
    onPointerUp: (event: ReactPointerEvent<HTMLElement>) => release(event, false),
    onPointerCancel: (event: ReactPointerEvent<HTMLElement>) => release(event, true),
    onLostPointerCapture: (event: ReactPointerEvent<HTMLElement>) => {
      if (state.current.record?.active && state.current.record.id === event.pointerId) release(event, true);
    },
    onPointerLeave: (event: ReactPointerEvent<HTMLElement>) => {
      const record = state.current.record;
      if (record && !record.active && record.kind === 'mouse' && record.id === event.pointerId) {
        dispatch({ type: 'cancel' });
        stopTimers();
      }
    },
  };

  const handleTaskClick = useCallback((taskId: string) => dispatchRef.current({ type: 'click', taskId, at: performance.now() }), []);

  return { flight, creation, finishFlight, handleTaskClick, handlers };
}
