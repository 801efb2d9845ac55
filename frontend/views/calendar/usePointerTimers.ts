// The timers of a grid press: the hold that arms a drag and the auto-scroll frame loop.

import { useCallback, useRef } from 'react';
import { HOLD_MS, type PointerEvent, type PointerKind } from './pointerMachine';

export function usePointerTimers() {
  const hold = useRef<number | null>(null);
  const frame = useRef<number | null>(null);

  const stopTimers = useCallback((): void => {
    if (hold.current !== null) window.clearTimeout(hold.current);
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    hold.current = null;
    frame.current = null;
  }, []);

  /** Arms the hold of a press: after the kind's delay the machine hears `hold`. */
  const startHold = useCallback((id: number, kind: PointerKind, dispatch: (event: PointerEvent) => void): void => {
    hold.current = window.setTimeout(() => {
      hold.current = null;
      dispatch({ type: 'hold', id, at: performance.now() });
    }, HOLD_MS[kind]);
  }, []);

  return { frame, stopTimers, startHold };
}
