// A backdrop closes its surface on a click that also began on it: a drag from inside the panel
// that ends on the backdrop (selecting text, pulling a slider) never closes it.

import { useEffect, useRef, type MouseEvent, type PointerEvent } from 'react';

export interface BackdropHandlers {
  onPointerDown(event: PointerEvent<HTMLElement>): void;
  onPointerCancel(): void;
  onClick(event: MouseEvent<HTMLElement>): void;
}

export function useBackdropDismiss(active: boolean, onDismiss: () => void): BackdropHandlers {
  const pressed = useRef(false);
  const dismissRef = useRef(onDismiss);
  useEffect(() => {
    dismissRef.current = onDismiss;
  });
  useEffect(() => {
    pressed.current = false;
  }, [active]);
  return {
    onPointerDown(event) {
      pressed.current = active && event.target === event.currentTarget;
    },
    onPointerCancel() {
      pressed.current = false;
    },
    onClick(event) {
      const wasPressed = pressed.current;
      pressed.current = false;
      if (active && wasPressed && event.target === event.currentTarget) dismissRef.current();
    },
  };
}
