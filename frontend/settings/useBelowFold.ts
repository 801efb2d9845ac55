// Whether an element lies below the visible part of the area that scrolls it, kept current as the
// area scrolls, resizes or its content grows: a short window hides the end of a long form, and the
// overlay scroll bars of GTK show nothing until the pointer moves.
import { useEffect, useState, type RefObject } from 'react';

/** True while the target's foot is more than a few pixels below the foot of the area's view. */
export function useBelowFold(area: RefObject<HTMLElement | null>, target: RefObject<HTMLElement | null>): boolean {
  const [below, setBelow] = useState(false);
  useEffect(() => {
    const element = area.current;
    if (!element) return;
    const measure = (): void => {
      const foot = target.current?.getBoundingClientRect().bottom;
      setBelow(foot !== undefined && foot > element.getBoundingClientRect().bottom + 4);
    };
    measure();
    element.addEventListener('scroll', measure, { passive: true });
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
    observer?.observe(element);
    for (const child of element.children) observer?.observe(child);
    return () => {
      element.removeEventListener('scroll', measure);
      observer?.disconnect();
    };
  }, [area, target]);
  return below;
}
