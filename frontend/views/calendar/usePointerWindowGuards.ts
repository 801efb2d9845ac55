// Window listeners that end a grid drag cleanly: Escape cancels it, losing the window's focus
// cancels it (and snaps back a swipe), and a touch move over the grid does not scroll the page
// while a pinch or an armed drag holds it.

import { useEffect, type RefObject } from 'react';
import type { GridPointerCallbacks } from './pointerEffects';
import type { PointerState } from './pointerMachine';
import type { Swipe } from './touchGestures';

export function usePointerWindowGuards(refs: { cb: RefObject<GridPointerCallbacks>; state: RefObject<PointerState>; swipe: RefObject<Swipe | null>; pinch: RefObject<unknown> }, cancelAll: () => void, stopTimers: () => void): void {
  const { cb, state, swipe, pinch } = refs;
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
  }, [cb, state, swipe, pinch, cancelAll, stopTimers]);
}
