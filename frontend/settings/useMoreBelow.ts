// Whether a scrolling area holds more below what it shows, kept current as the area scrolls,
// resizes or its content grows: a short window hides the end of a long form, and the overlay
// scroll bars of GTK show nothing until the pointer moves.
import { useEffect, useState, type RefObject } from 'react';

/** True while the area's content reaches more than a few pixels below its visible part. */
export function useMoreBelow(area: RefObject<HTMLElement | null>): boolean {
  const [more, setMore] = useState(false);
  useEffect(() => {
    const element = area.current;
    if (!element) return;
    const measure = (): void => setMore(element.scrollTop + element.clientHeight < element.scrollHeight - 8);
    measure();
    element.addEventListener('scroll', measure, { passive: true });
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
    observer?.observe(element);
    for (const child of element.children) observer?.observe(child);
    return () => {
      element.removeEventListener('scroll', measure);
      observer?.disconnect();
    };
  }, [area]);
  return more;
}
