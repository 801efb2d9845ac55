// The page-turn slide: the view slides in from the side of the step, and follows a swipe up to 55 %
// of its width before it turns or springs back.

import { useCallback, useEffect, useRef, type RefObject } from 'react';

const SLIDE_MS = 240;
const SLIDE_EASE = 'cubic-bezier(0.22, 1, 0.36, 1)';

export function useSlide(anchor: number, directionRef: RefObject<1 | -1 | 0>, reduced: boolean) {
  const slideRef = useRef<HTMLDivElement | null>(null);

  // Slide the view in from the side of the page step.
  useEffect(() => {
    const el = slideRef.current;
    const step = directionRef.current;
    directionRef.current = 0;
    if (!el || step === 0 || reduced || typeof el.animate !== 'function') return;
    el.getAnimations?.().forEach((animation) => animation.cancel());
    el.animate([{ transform: `translateX(${step * 36}%)`, opacity: 0.35 }, { transform: 'translateX(0)', opacity: 1 }], { duration: SLIDE_MS, easing: SLIDE_EASE });
  }, [anchor, reduced, directionRef]);

  const onSwipeMove = useCallback((dx: number) => {
    const el = slideRef.current;
    if (!el) return;
    const width = el.clientWidth || 1;
    el.style.transition = 'none';
    el.style.transform = `translateX(${Math.max(-0.55 * width, Math.min(0.55 * width, dx))}px)`;
  }, []);
  const onSwipeRelease = useCallback(
    (turned: boolean) => {
      const el = slideRef.current;
      if (!el) return;
      const from = el.style.transform;
      el.style.transform = '';
      el.style.transition = '';
      if (!turned && !reduced && from && typeof el.animate === 'function') el.animate([{ transform: from }, { transform: 'translateX(0)' }], { duration: SLIDE_MS, easing: SLIDE_EASE });
    },
    [reduced],
  );
  return { slideRef, onSwipeMove, onSwipeRelease };
}
