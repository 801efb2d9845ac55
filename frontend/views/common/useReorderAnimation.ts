// Slides reordered items from their old places to their new ones (a FLIP animation).

import { useCallback, useLayoutEffect, useRef } from 'react';

export const REORDER_MS = 220;
export const REORDER_EASING = 'cubic-bezier(0.22, 1, 0.36, 1)';

function prefersReducedMotion(): boolean {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
}

function clearStyles(element: HTMLElement): void {
  element.style.transition = '';
  element.style.transform = '';
}

/** Puts the element back at its old place at once, then lets it slide to the new one. */
function slideFrom(element: HTMLElement, dx: number, dy: number): void {
  element.style.transition = 'none';
  element.style.transform = `translate(${dx}px, ${dy}px)`;
  requestAnimationFrame(() => {
    element.style.transition = `transform ${REORDER_MS}ms ${REORDER_EASING}`;
    element.style.transform = '';
    element.addEventListener('transitionend', () => clearStyles(element), { once: true });
  });
}

/**
 * `ref(id)` registers an item's element; `snapshot()` records where every item is now. After
 * the layout that follows a change of `key`, items that moved by a pixel or more slide there.
 */
export function useReorderAnimation(key: unknown): {
  ref(id: string): (element: HTMLElement | null) => void;
  snapshot(): void;
} {
  const elements = useRef(new Map<string, HTMLElement>());
  const rects = useRef(new Map<string, DOMRect>());
  const callbacks = useRef(new Map<string, (element: HTMLElement | null) => void>());

  const ref = useCallback((id: string) => {
    let callback = callbacks.current.get(id);
    if (!callback) {
      callback = (element) => {
        if (element) elements.current.set(id, element);
        else elements.current.delete(id);
      };
      callbacks.current.set(id, callback);
    }
    return callback;
  }, []);

  const snapshot = useCallback(() => {
    rects.current = new Map([...elements.current].map(([id, element]) => [id, element.getBoundingClientRect()]));
  }, []);

  useLayoutEffect(() => {
    const before = rects.current;
    rects.current = new Map();
    if (before.size === 0) return;
    const reduced = prefersReducedMotion();
    for (const [id, element] of elements.current) {
      const old = before.get(id);
      clearStyles(element);
      if (!old || reduced) continue;
      const now = element.getBoundingClientRect();
      const dx = old.left - now.left;
      const dy = old.top - now.top;
      if (Math.abs(dx) < 1 && Math.abs(dy) < 1) continue;
      slideFrom(element, dx, dy);
    }
  }, [key]);

  return { ref, snapshot };
}
