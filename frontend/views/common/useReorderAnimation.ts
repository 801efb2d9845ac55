// Slides reordered items from their old places to their new ones (a FLIP animation).

import { useLayoutEffect, useState } from 'react';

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

interface ReorderTracker {
  ref(id: string): (element: HTMLElement | null) => void;
  snapshot(): void;
  play(): void;
}

function createReorderTracker(): ReorderTracker {
  const elements = new Map<string, HTMLElement>();
  const callbacks = new Map<string, (element: HTMLElement | null) => void>();
  let rects = new Map<string, DOMRect>();
  return {
    ref(id) {
      let callback = callbacks.get(id);
      if (!callback) {
        callback = (element) => {
          if (element) elements.set(id, element);
          else elements.delete(id);
        };
        callbacks.set(id, callback);
      }
      return callback;
    },
    snapshot() {
      rects = new Map([...elements].map(([id, element]) => [id, element.getBoundingClientRect()]));
    },
    play() {
      const before = rects;
      rects = new Map();
      if (before.size === 0) return;
      const reduced = prefersReducedMotion();
      for (const [id, element] of elements) {
        const old = before.get(id);
        clearStyles(element);
        if (!old || reduced) continue;
        const now = element.getBoundingClientRect();
        const dx = old.left - now.left;
        const dy = old.top - now.top;
        if (Math.abs(dx) < 1 && Math.abs(dy) < 1) continue;
        slideFrom(element, dx, dy);
      }
    },
  };
}

/**
 * `ref(id)` registers an item's element; `snapshot()` records where every item is now. After
 * the layout that follows a change of `key`, items that moved by a pixel or more slide there.
 */
export function useReorderAnimation(key: unknown): Pick<ReorderTracker, 'ref' | 'snapshot'> {
  const [tracker] = useState(createReorderTracker);
  useLayoutEffect(() => tracker.play(), [tracker, key]);
  return tracker;
}
