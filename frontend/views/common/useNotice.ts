// Short-lived notices: a value that clears itself after a while, and on it the undo notice
// whose undo can be taken only before its deadline.

import { useCallback, useEffect, useRef, useState } from 'react';
import type { UndoNotice } from './UndoToast';

export interface TimedNotice<T> {
  notice: T;
  /** Shows `value` for `ms` milliseconds; a new value replaces the shown one and starts its own time. */
  show(value: T, ms: number): void;
  clear(): void;
}

/** A notice that goes back to `empty` when its time is up. */
export function useTimedNotice<T>(empty: T): TimedNotice<T> {
  const [notice, setNotice] = useState<T>(empty);
  const emptyValue = useRef(empty);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const clear = useCallback(() => {
    clearTimeout(timer.current);
    timer.current = undefined;
    setNotice(emptyValue.current);
  }, []);
  const show = useCallback((value: T, ms: number) => {
    clearTimeout(timer.current);
    setNotice(value);
    timer.current = setTimeout(() => {
      timer.current = undefined;
      setNotice(emptyValue.current);
    }, ms);
  }, []);
  useEffect(() => () => clearTimeout(timer.current), []);
  return { notice, show, clear };
}

export interface UndoNotices {
  notice: UndoNotice | null;
  /** Offers an undo for `duration` milliseconds. */
  offer(count: number, duration: number, undo: UndoNotice['undo']): void;
  /** Removes the notice and returns it while its deadline has not passed; null otherwise. */
  take(): UndoNotice | null;
  clear(): void;
}

/** One undo notice at a time, with its deadline on the clock `now`. */
export function useUndoNotice(now: () => number = Date.now): UndoNotices {
  const { notice, show, clear } = useTimedNotice<UndoNotice | null>(null);
  const offer = useCallback(
    (count: number, duration: number, undo: UndoNotice['undo']) => show({ count, duration, expiresAt: now() + duration, undo }, duration),
    [show, now],
  );
  const take = (): UndoNotice | null => {
    if (!notice || notice.expiresAt <= now()) return null;
    clear();
    return notice;
  };
  return { notice, offer, take, clear };
}
