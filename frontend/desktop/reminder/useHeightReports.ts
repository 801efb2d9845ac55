import { useEffect, useRef, type RefObject } from 'react';
import { setReminderWindowHeight } from '../shellBridge';

interface ReportQueue {
  sending: boolean;
  next: { height: number; cardCount: number } | null;
}

async function pump(queue: ReportQueue): Promise<void> {
  if (queue.sending) return;
  queue.sending = true;
  while (queue.next) {
    const { height, cardCount } = queue.next;
    queue.next = null;
    await setReminderWindowHeight(height, cardCount).catch(() => null);
  }
  queue.sending = false;
}

/**
 * Reports the stack's height to the shell whenever it changes while cards are held: one
 * report at a time, a report superseded before its turn dropped, failures ignored (the shell
 * keeps the height of its own rule). A new card count starts measuring afresh.
 */
export function useHeightReports(ref: RefObject<HTMLElement | null>, cardCount: number): void {
  const queue = useRef<ReportQueue>({ sending: false, next: null });
  useEffect(() => {
    const element = ref.current;
    if (!element || cardCount === 0) return undefined;
    let last = -1;
    const measure = (): void => {
      const height = element.getBoundingClientRect().height;
      if (!(height > 0) || height === last) return;
      last = height;
      queue.current.next = { height, cardCount };
      void pump(queue.current);
    };
    measure();
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
    observer?.observe(element);
    return () => {
      observer?.disconnect();
    };
  }, [ref, cardCount]);
}
