// Closes a popup on a press outside it: `mousedown` by default, `pointerdown` where a touch
// should close it too.

import { useEffect, type RefObject } from 'react';

export function useOutsidePress(box: RefObject<HTMLElement | null>, onOutside: () => void, active = true, event: 'mousedown' | 'pointerdown' = 'mousedown'): void {
  useEffect(() => {
    if (!active) return undefined;
    const onDown = (press: Event): void => {
      if (box.current && !box.current.contains(press.target as Node)) onOutside();
    };
    document.addEventListener(event, onDown);
    return () => document.removeEventListener(event, onDown);
  }, [box, onOutside, active, event]);
}
