import { useEffect, useRef } from 'react';

export const AUTO_DISMISS_MS = 30000;

/** Calls `onElapsed` once `duration` ms of unpaused time have passed since the first render. */
export function useAutoDismissTimer(paused: boolean, onElapsed: () => void, duration: number = AUTO_DISMISS_MS): void {
  const remaining = useRef(duration);
  const callback = useRef(onElapsed);
  useEffect(() => {
    callback.current = onElapsed;
  });
  useEffect(() => {
    if (paused || remaining.current <= 0) return undefined;
    const started = Date.now();
    const timer = setTimeout(() => {
      remaining.current = 0;
      callback.current();
    }, remaining.current);
    return () => {
      clearTimeout(timer);
      if (remaining.current > 0) remaining.current = Math.max(0, remaining.current - (Date.now() - started));
    };
  }, [paused]);
}
