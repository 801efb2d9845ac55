// Pointer wiring of the hour grid over the pure machine: the grid's pointer handlers feed it events
// and run its effects; pinch and swipe (touchGestures), the timers (usePointerTimers) and the window
// listeners (usePointerWindowGuards) sit beside it.

import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { runPointerEffects, type Creation, type Flight, type GridPointerCallbacks, type PointerRuntime, type Rect } from './pointerEffects';
import { idlePointer, reducePointer, type PointerEvent, type PointerKind } from './pointerMachine';
import { moveSwipe, releaseSwipe, usePinch, type Swipe } from './touchGestures';
import { usePointerTimers } from './usePointerTimers';
import { usePointerWindowGuards } from './usePointerWindowGuards';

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
  const { frame, stopTimers, startHold } = usePointerTimers();
  const press = useRef<{ rect: Rect; scrollTop: number } | null>(null);
  const swipe = useRef<Swipe | null>(null);
  const pinch = usePinch(cb);
  const flightCounter = useRef(0);
  const landing = useRef(false);
  const [flight, setFlight] = useState<Flight | null>(null);
  const [creation, setCreation] = useState<Creation | null>(null);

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
  }, [stopTimers]);

  usePointerWindowGuards({ cb, state, swipe, pinch: pinch.pinch }, cancelAll, stopTimers);

  const onPointerDown = (event: ReactPointerEvent<HTMLElement>): void => {
    if (event.button !== 0) return;
    const kind = kindOf(event);
    if (kind === 'touch' && pinch.press(event)) {
      cancelAll();
      return;
    }
    if (landing.current || state.current.record || pinch.pinch.current) return;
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
    startHold(id, kind, (next) => dispatchRef.current(next));
  };

  const onPointerMove = (event: ReactPointerEvent<HTMLElement>): void => {
    if (pinch.move(event)) return;
    const locked = moveSwipe(swipe, cb, event, () => {
      if (state.current.record && !state.current.record.active) dispatch({ type: 'cancel' });
      stopTimers();
    });
    if (locked) return;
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
    if (pinch.release(event)) return;
    if (releaseSwipe(swipe, cb, event, cancel, cancelAll)) return;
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
