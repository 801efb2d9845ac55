// The on-screen keyboard's height, from the visual viewport, and focusing a field so that it
// stays visible above the keyboard.

import { useEffect, useState, type RefObject } from 'react';

export interface KeyboardState {
  keyboardInset: number;
  keyboardOpen: boolean;
  availableHeight: number | null;
}

const closed: KeyboardState = Object.freeze({ keyboardInset: 0, keyboardOpen: false, availableHeight: null });
const OPEN_THRESHOLD = 80;

/** The keyboard state of a viewport reading; under 80 px counts as closed. */
export function keyboardStateFor(innerHeight: number, viewportHeight: number, offsetTop: number): KeyboardState {
  const inset = Math.max(0, Math.round(innerHeight - viewportHeight - offsetTop));
  if (inset < OPEN_THRESHOLD) return closed;
  return { keyboardInset: inset, keyboardOpen: true, availableHeight: Math.max(160, Math.round(viewportHeight - 24)) };
}

export function useKeyboardInset(): KeyboardState {
  const [state, setState] = useState<KeyboardState>(closed);
  useEffect(() => {
    const viewport = window.visualViewport;
    if (!viewport) return undefined;
    const update = (): void => {
      const next = keyboardStateFor(window.innerHeight, viewport.height, viewport.offsetTop);
      setState((previous) =>
        previous.keyboardInset === next.keyboardInset && previous.availableHeight === next.availableHeight ? previous : next,
      );
    };
    update();
    viewport.addEventListener('resize', update);
    viewport.addEventListener('scroll', update);
    return () => {
      viewport.removeEventListener('resize', update);
      viewport.removeEventListener('scroll', update);
    };
  }, []);
  return state;
}

function scrollIntoView(element: Element): void {
  element.scrollIntoView({ block: 'nearest', behavior: 'smooth' });
}

const fieldSelector = 'input, textarea, select, [contenteditable="true"]';

/** The element itself when it is a field, else the first field inside it. */
function fieldOf(element: HTMLElement | null): HTMLElement | null {
  if (!element) return null;
  return element.matches(fieldSelector) ? element : (element.querySelector<HTMLElement>(fieldSelector) ?? element);
}

/**
 * Focuses the element (or the first field inside it) shortly after mounting and keeps the
 * focused field visible when the keyboard changes.
 */
export function useFocusIntoView(element: RefObject<HTMLElement | null>, keyboardInset: number, enabled = true, delay = 120): void {
  useEffect(() => {
    if (!enabled) return undefined;
    const timer = setTimeout(() => {
      const target = fieldOf(element.current);
      if (!target) return;
      target.focus({ preventScroll: true });
      scrollIntoView(target);
    }, delay);
    return () => clearTimeout(timer);
  }, [element, enabled, delay]);

  useEffect(() => {
    if (!enabled || keyboardInset <= 0) return undefined;
    const timer = setTimeout(() => {
      const target = element.current;
      const active = document.activeElement;
      const dialog = target?.closest('[role="dialog"]');
      const focused = active && dialog && dialog.contains(active) ? active : target;
      if (focused) scrollIntoView(focused);
    }, 60);
    return () => clearTimeout(timer);
  }, [element, enabled, keyboardInset]);
}
