// Keeps the keyboard inside the topmost modal surface: Escape closes it, Tab wraps inside it,
// and the focus goes back to where it was when the surface closes. Surfaces mark their level
// with data-sheet-dialog (45 sheets, 60 the date picker), so a picker over a sheet takes the keys.

import { useEffect, useRef, type RefObject } from 'react';

export const SHEET_LEVEL = 45;
export const PICKER_LEVEL = 60;

const FOCUSABLE = 'button:not([disabled]), input:not([disabled]), textarea:not([disabled]), select:not([disabled]), a[href], [tabindex]';

function rendered(element: HTMLElement): boolean {
  if (element.closest('[inert], [hidden]')) return false;
  const check = (element as HTMLElement & { checkVisibility?: () => boolean }).checkVisibility;
  return typeof check === 'function' ? check.call(element) : true;
}

/** The elements Tab may reach inside a surface, in document order. */
export function focusableIn(surface: HTMLElement): HTMLElement[] {
  return [...surface.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((element) => element.tabIndex >= 0 && rendered(element));
}

/** The surface that owns the keyboard: the highest level outside inert parts, the last of equals. */
export function topmostSurface(doc: Document = document): HTMLElement | null {
  let top: HTMLElement | null = null;
  let topLevel = -Infinity;
  for (const surface of doc.querySelectorAll<HTMLElement>('[data-sheet-dialog]')) {
    if (surface.closest('[inert]')) continue;
    const level = Number(surface.dataset.sheetDialog);
    if (Number.isFinite(level) && level >= topLevel) {
      top = surface;
      topLevel = level;
    }
  }
  return top;
}

export function useSheetFocusTrap(
  surfaceRef: RefObject<HTMLElement | null>,
  active: boolean,
  onEscape: () => void,
  autofocus = true,
): void {
  const escapeRef = useRef(onEscape);
  useEffect(() => {
    escapeRef.current = onEscape;
  });
  useEffect(() => {
    const surface = surfaceRef.current;
    if (!active || !surface) return undefined;
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (autofocus && !surface.contains(document.activeElement)) {
      const mark = surface.querySelector<HTMLElement>('[data-sheet-autofocus]');
      (mark ?? surface).focus({ preventScroll: true });
    }
    const onKey = (event: KeyboardEvent): void => {
      if (event.defaultPrevented || topmostSurface(surface.ownerDocument) !== surface) return;
      if (event.key === 'Escape') {
        event.preventDefault();
        escapeRef.current();
        return;
      }
      if (event.key !== 'Tab') return;
      const items = focusableIn(surface);
      const focused = document.activeElement;
      const first = items[0];
      const last = items[items.length - 1];
      const outside = !focused || !surface.contains(focused) || focused === surface;
      if (outside || focused === (event.shiftKey ? first : last)) {
        event.preventDefault();
        const target = event.shiftKey ? last : first;
        (target ?? surface).focus({ preventScroll: true });
      }
    };
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      if (surface.contains(document.activeElement) && previous && previous.isConnected && previous !== document.body) {
        previous.focus({ preventScroll: true });
      }
    };
  }, [surfaceRef, active, autofocus]);
}
